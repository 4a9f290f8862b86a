// Helpers of the page composition tests: a representation module whose
// drawing and legend the test decides, a headless page view (a device area
// of the page's size), legend elements built key by key, and readers of
// the view's layers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "tests/modules/area/area_parents.h"

namespace page_test {

inline kel_vpoly* rectangle(double x0, double y0, double x1, double y1) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    if (!p || !p->add_points_xy(xy, 5)) std::abort();
    p->set_fill_color(kel_color_pool_get_rgb(200, 60, 60));
    return p;
}

inline kel_owned<kel_string> text_of(const std::string& utf8_text) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_utf8(utf8_text.c_str())) std::abort();
    return s;
}

// A representation module whose drawing is a set of rectangles (the whole
// map by default), each with an identifier, and whose legend is whatever
// `legend` builds. Its output map is its own drawing's box as one
// rectangle, so it always "has a map" unless `no_map` is set.
class drawing_parent : public tq_mod_prj {
public:
    drawing_parent(dg_mod_group* group, std::uint16_t type, const std::string& name) : tq_mod_prj(group) {
        set_codes(dg_family::representation, dg_module_type{type});
        (void)set_name(text_of(name).get());
        map_owned = true;
    }
    bool compute() override {
        if (repaint_with && output_map) {
            // The same objects, another fill: no clearing, the shape kept.
            ++computes;
            for (kel_vect_object* o : *map_drawing()) o->set_fill_color(repaint_with);
            return true;
        }
        clear_results();
        ++computes;
        if (on_compute) on_compute();
        if (no_map) return true;
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        output_map->append_object(rectangle(box.min.x, box.min.y, box.max.x, box.max.y));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            kel_vpoly* p = rectangle(parts[i].min.x, parts[i].min.y, parts[i].max.x, parts[i].max.y);
            p->set_id(text_of("id" + std::to_string(i + 1)).get());
            map_drawing()->append_object(p);
        }
        if (legend) legend(*this);
        if (finish) finish(*this);
        return true;
    }
    // The rectangles drawn; the map's box.
    std::vector<kel_bounds> parts{kel_bounds({0, 0, 0}, {1000, 500, 0})};
    kel_bounds box{{0, 0, 0}, {1000, 500, 0}};
    bool no_map = false;
    int computes = 0;
    std::function<void()> on_compute;
    std::function<void(drawing_parent&)> legend;
    // Set: a compute after one that made a map only gives every object of
    // the drawing this fill, as a filling does after another class count.
    const kel_color* repaint_with = nullptr;
    // Called once a compute made its drawing.
    std::function<void(drawing_parent&)> finish;

    kel_vect_list* graphics() { return legend_graphics(); }
    kel_data_tree* tree() { return legend_tree(); }
};

// A legend element with `rows` square symbols of the given sides and their
// texts; the keys given as (name, value) afterwards by the test.
inline kel_data_tree* add_element(drawing_parent& m, const char* kind, const std::vector<double>& sides,
                                  const std::vector<std::string>& strings) {
    kel_data_tree* element = tq_legend_add_element(m.tree(), kind);
    EXPECT_NE(tq_tree_put_list(element, "symb_pos", kel_dt_integer_list), nullptr);
    EXPECT_NE(tq_tree_put_list(element, "strings", kel_dt_string_list), nullptr);
    for (double side : sides)
        EXPECT_TRUE(tq_legend_add_symbol(element, m.graphics(), rectangle(-side / 2, -side / 2, side / 2, side / 2)));
    for (const std::string& t : strings) {
        EXPECT_TRUE(tq_legend_add_text(element, text_of(t).get()));
    }
    return element;
}

// A view as a headless page shows it: a device area of 1000 x 600 pixels.
struct page_view {
    kel_view_model view;
    page_view() { view.set_device_area(kel_bounds({0, 0, 0}, {1000, 600, 0})); }
};

// A Displaying module in its group, composing into a headless page view
// that outlives it, as a result pane does.
struct module_on_page {
    page_view page;
    owned_group g;
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    module_on_page() {
        EXPECT_NE(m, nullptr);
        if (m) m->set_view(&page.view);
    }
};

// The view's layers in drawing order: number and name.
inline std::vector<std::string> layer_names(const kel_view_model& view) {
    std::vector<std::string> out;
    for (kel_list_node* n = view.get_layers().first_node(); n; n = view.get_layers().next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        const kel_gname* name = layer->get_name();
        out.push_back(name && name->text ? utf8(name->text) : std::string());
    }
    return out;
}

inline kel_vlayer* layer(const kel_view_model& view, std::int32_t number) {
    return number > 0 ? view.find_layer(static_cast<std::uint16_t>(number)) : nullptr;
}

// The first object of a layer, as a group (null when it is none).
inline kel_vgroup* group_of(const kel_view_model& view, std::int32_t number) {
    kel_vlayer* l = layer(view, number);
    if (!l || !l->objects || l->objects->count() == 0) return nullptr;
    return dynamic_cast<kel_vgroup*>(l->objects->first_object());
}

// The members of a group of a kind, in member order.
template <class T>
std::vector<T*> members_of(kel_vgroup* group) {
    std::vector<T*> out;
    if (!group) return out;
    for (kel_vect_object* o : static_cast<kel_vect_list&>(*group))
        if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
    return out;
}

inline std::vector<std::string> texts_of(kel_vgroup* group) {
    std::vector<std::string> out;
    for (kel_vtext* t : members_of<kel_vtext>(group)) out.push_back(utf8(t->get_text()));
    return out;
}

inline kel_vect_object* reference_in(kel_vgroup* group) {
    for (kel_vect_object* o : static_cast<kel_vect_list&>(*group))
        if (o->is_ref()) return o;
    return nullptr;
}

inline bool near(const kel_vector& a, const kel_vector& b, double tolerance = 1e-9) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

}  // namespace page_test
