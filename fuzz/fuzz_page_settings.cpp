// Page settings (".pagesetup" files) on arbitrary bytes: the bytes are read
// as a data tree, loaded into a headless page over three squares (sizes,
// scale, page position, grid, and the undo history replayed), and the
// page must come out sound: an image size the exports take, a finite
// page of positive size and scale, an undo position within the history.
// Every record is then undone and redone, the settings written again, and
// what they write must load into a fresh page.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "view/map_view/map_view.h"

namespace {

bool set_up() {
    return kel_create_charset_tables() && kel_create_string_pool() && kel_color_pool_init() &&
           kel_data_tree_init_types();
}

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

kel_vpoly* square(double x, double y, double side, const char* id) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double pts[] = {x, y, x + side, y, x + side, y + side, x, y + side, x, y};
    if (!p || !p->add_points_xy(pts, 5)) std::abort();
    kel_string text(id);
    p->set_id(&text);
    return p;
}

// The page the tests edit: a layer "base" of the squares a, b and c, and
// the empty "Added layer", in a 500 x 400 device area.
struct page {
    kel_map_view view;
    kel_page_layout layout{&view};
    page() {
        view.input_enabled = true;
        view.editing_enabled = true;
        view.set_page_mode(true);
        view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {500, 400, 0}));
        add({square(10, 10, 10, "a"), square(40, 10, 10, "b"), square(70, 70, 10, "c")}, "base");
        add({}, "Added layer");
        layout.show_export_mode(600, 400);
    }
    void add(std::initializer_list<kel_vect_object*> objects, const char* name) {
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        for (kel_vect_object* o : objects) list->append(o);
        kel_vlayer* layer = view.adopt_layer(list.get(), false, true, false, true);
        if (!layer) std::abort();
        kel_string text(name);
        layer->set_name(&text);
    }
    void expect_sound() const {
        const kel_page_layout& l = layout;
        check(l.image_width >= 1 && l.image_width <= kel_export_max_side, "image width");
        check(l.image_height >= 1 && l.image_height <= kel_export_max_side, "image height");
        check(l.print_width >= 1 && l.print_height >= 1, "paper size");
        check(std::isfinite(l.scale) && l.scale > 0, "scale");
        const kel_bounds& P = view.page_bounds;
        check(std::isfinite(P.min.x) && std::isfinite(P.min.y) && std::isfinite(P.max.x) && std::isfinite(P.max.y),
              "page finite");
        check(P.width() > 0 && P.height() > 0, "page size");
        check(view.get_undo_list().position() <= view.get_undo_list().count(), "undo position");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = set_up();
    if (!ready) std::abort();
    if (size > 200000) return 0;

    kel_owned<kel_error> error = kel_make<kel_error>();
    kel_owned<kel_data_tree> tree(kel_data_tree_read_memory(data, static_cast<std::uint32_t>(size), error.get()));
    if (!tree) return 0;

    page first;
    first.layout.load_settings(tree.get());
    first.expect_sound();
    const std::size_t records = first.view.get_undo_list().count();
    for (std::size_t i = 0; i < records; ++i) first.view.undo_step();
    for (std::size_t i = 0; i < records; ++i) first.view.redo_step();
    first.expect_sound();

    kel_owned<kel_data_tree> again(first.layout.save_settings());
    check(again != nullptr, "settings written");
    page second;
    second.layout.load_settings(again.get());
    second.expect_sound();
    check(second.layout.mode == first.layout.mode, "mode kept");
    if (!first.layout.in_print_mode()) {
        check(second.layout.image_width == first.layout.image_width, "image width kept");
        check(second.layout.image_height == first.layout.image_height, "image height kept");
    }
    return 0;
}

// The font library keeps caches of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
