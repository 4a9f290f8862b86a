// Hostile drawings on every export device. The bytes describe a page (its
// size in pixels, zero included, and its world rectangle) and objects as
// real files and damaged documents can hold them: polygons and lines with
// far coordinates, rectangles, arcs, points and texts whose boxes and
// positions may be any double (NaN and infinities too), widths of any
// value, and every hatch, dot screen, dash and gradient with lengths,
// angles and stops of any value. The page is then exported as PNG, EPS,
// EMF, PDF, SWF and HTML into a scratch folder (the picture and the image
// map only for pages of up to 100 x 100 pixels, so that the runs go to the
// devices rather than to compressing pixels).
//
// Nothing is promised of the pictures but that every export ends, without
// a sanitizer report, and answers; a side of 0 or above the exports' limit
// is refused.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "fuzz/map_fuzz_support.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"

namespace {

// The bytes read in turn; past the end every read gives zeros.
class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool more() const { return at_ < size_; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    // Any double, NaN and infinities included.
    double any() {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= std::uint64_t{byte()} << (8 * k);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A double that is mostly ordinary, sometimes anything.
    double number() {
        const std::uint8_t kind = byte();
        if (kind < 160) return static_cast<std::int16_t>(word()) / 64.0;
        if (kind < 200) return static_cast<std::int16_t>(word()) * 1e15;
        return any();
    }
    // A finite coordinate, from the page up to 1e300.
    double coordinate() {
        const double v = number();
        return v == v && v - v == 0 ? v : static_cast<std::int16_t>(word()) * 1e290;
    }
    float length() {
        const std::uint8_t kind = byte();
        if (kind < 200) return static_cast<float>(byte()) / 8.0f;
        const double v = any();
        return static_cast<float>(v);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const kel_color* colour(reader& in) { return kel_color_pool_get_rgb(in.byte(), in.byte(), in.byte()); }

void style(kel_vect_object& o, reader& in) {
    const std::uint8_t flags = in.byte();
    if (flags & 1) o.set_fill_color(colour(in));
    if (flags & 2) o.set_stroke_color(colour(in));
    if (flags & 4) o.set_thickness(in.number());
    if (flags & 8) {
        auto dash = kel_make<kel_gdash>();
        for (int n = in.byte() % 9; n > 0; --n) dash->add_length(in.length());
        o.set_dash(dash->desc_list);
    }
    if (flags & 16) {
        auto hatch = kel_make<kel_ghatch>();
        for (int n = in.byte() % 7; n > 0; --n) hatch->add_line1(in.length());
        for (int n = in.byte() % 7; n > 0; --n) hatch->add_line2(in.length());
        o.set_hatch(in.number(), in.number(), hatch->desc_list1, hatch->desc_list2, in.byte() & 1);
    }
    if (flags & 32) {
        auto gradient = kel_make<kel_ggrad>();
        const int stops = 2 + in.byte() % 3;
        for (int k = 1; k <= stops; ++k) {
            if (!gradient->positions->set_double(static_cast<std::uint32_t>(k), in.number()) ||
                !gradient->colors->set_color(static_cast<std::uint32_t>(k), colour(in)))
                return;
        }
        o.set_gradient(static_cast<std::int16_t>(in.byte() % 5), {in.number(), in.number(), 0}, gradient->positions,
                       gradient->colors);
    }
    if (flags & 64) {
        const kel_string id("far");
        o.set_id(&id);
    }
}

kel_vect_object* make_object(reader& in) {
    // Texts are rare: each costs a font search and, in the PDF, a font file.
    switch (in.byte() % 12) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p) return nullptr;
            const int n = 1 + in.byte() % 12;
            std::vector<double> xs, ys;
            for (int k = 0; k < n; ++k) {
                xs.push_back(in.coordinate());
                ys.push_back(in.coordinate());
            }
            if (in.byte() & 1) {  // closed
                xs.push_back(xs.front());
                ys.push_back(ys.front());
            }
            (void)p->add_points_xy_arrays(xs.data(), ys.data(), static_cast<std::uint32_t>(xs.size()));
            return p;
        }
        case 5:
        case 6: {
            kel_vrect* r = kel_create<kel_vrect>();
            if (r) r->set_box(kel_bounds({in.number(), in.number(), 0}, {in.number(), in.number(), 0}));
            return r;
        }
        case 7:
        case 8: {
            kel_varc* a = kel_create<kel_varc>();
            if (!a) return nullptr;
            a->move_to({in.coordinate(), in.coordinate(), 0});
            (void)a->set_radii(in.number(), in.number());
            (void)a->set_angles(in.number(), in.number());
            a->rotation = in.number();
            a->open = in.byte() & 1;
            return a;
        }
        case 9:
        case 10: {
            kel_vpoint* p = kel_create<kel_vpoint>();
            if (p) p->move_to({in.number(), in.number(), 0});
            return p;
        }
        default: {
            kel_vtext* t = kel_create<kel_vtext>();
            if (!t) return nullptr;
            const kel_string words("Far \xC3\xA9");
            t->set_text(&words);
            t->set_size(0, in.number());
            t->set_angle(in.number());
            t->move_to({in.number(), in.number(), 0});
            return t;
        }
    }
}

std::string scratch;

}  // namespace

// The font library keeps caches of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(fuzz_set_up_tables(), "tables");
    char pattern[] = "/tmp/ostrel-fuzz-drawing-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "scratch folder");
    scratch = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reader in(data, size);
    // A side of 0 to 100 pixels, or one of the exports' edges.
    auto side = [&in]() -> std::uint32_t {
        const std::uint8_t kind = in.byte();
        if (kind < 248) return kind % 101;
        return kind % 2 ? 10000 : 10001;
    };
    const std::uint32_t width = side(), height = side();
    kel_view_model view;
    view.set_page_bounds(kel_bounds({in.number(), in.number(), 0}, {in.number(), in.number(), 0}));
    auto list = kel_make<kel_vect_list>();
    for (int n = 1 + in.byte() % 6; n > 0 && in.more(); --n) {
        kel_vect_object* o = make_object(in);
        if (!o) continue;
        style(*o, in);
        list->append(o);
    }
    if (!view.add_layer(list.get(), false, true, true, true)) list->delete_all();
    list->remove_all();

    kel_layers_lock lock(view);
    const kel_list& layers = view.get_layers();
    kel_path png, eps, emf, pdf, swf, html;
    for (auto [p, name] : {std::pair{&png, "page.png"},
                           {&eps, "page.eps"},
                           {&emf, "page.emf"},
                           {&pdf, "page.pdf"},
                           {&swf, "page.swf"},
                           {&html, "page.html"}})
        check(p->set_native_text((scratch + "/" + name).c_str()), "path");
    const bool usable = width >= 1 && height >= 1 && width <= 10000 && height <= 10000;
    // Large pictures only where the drawing is small: the run's time goes to
    // the devices, not to compressing blank pixels.
    if (std::uint64_t{width} * height <= 100 * 100) {
        check(!export_view_as_png(view, width, height, png, layers) || usable, "png of an unusable size");
        check(!export_view_as_html(view, width, height, html) || usable, "html of an unusable size");
    }
    check(!export_view_as_eps(view, width, height, eps, kel_eps_variant::win, layers) || usable, "eps size");
    check(!export_view_as_emf(view, width, height, emf, layers) || usable, "emf size");
    check(!export_view_as_pdf(view, width, height, pdf, layers) || (usable && width >= 3 && height >= 3), "pdf size");
    check(!export_view_as_swf(view, width, height, swf, layers) || usable, "swf size");
    return 0;
}
