// A headless page: a page view in page mode (the squares a, b, c of the
// view tests on it) under a page layout that records what it would show,
// and small builders of source views for the copy.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "geometry/objects/vgroup.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "tests/view/map_view_events/tool_fixture.h"
#include "tests/widgets/layers/layer_names.h"

namespace page_test {

using namespace view_test;
using layers_test::name_layer;

// The layout with its window side recorded.
class recording_layout : public kel_page_layout {
public:
    using kel_page_layout::kel_page_layout;
    int scale_shown = 0;
    int scale_applied = 0;
    int sizes_shown = 0;
    int modes_shown = 0;
    int choices_taken = 0;
    std::vector<std::string> zone_states;

protected:
    void show_scale(bool applied) override {
        ++scale_shown;
        scale_applied += applied;
    }
    void show_image_size() override { ++sizes_shown; }
    void show_mode() override { ++modes_shown; }
    void show_print_zone_state(bool selecting, bool applied) override {
        zone_states.push_back(selecting ? "selecting" : applied ? "applied" : "refused");
    }
    void take_print_choices() override { ++choices_taken; }
};

// A page view with the three squares, a 500 x 400 device area, page mode.
struct page_bench : tool_bench {
    recording_layout layout;
    page_bench() : layout(&view) {
        set_up();
        view.set_page_mode(true);
        view.editing_enabled = true;
        view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {500, 400, 0}));
    }
};

inline kel_bounds box(double x0, double y0, double x1, double y1) { return kel_bounds({x0, y0, 0}, {x1, y1, 0}); }

inline void expect_box(const kel_bounds& got, const kel_bounds& want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.min.x, want.min.x, tolerance);
    EXPECT_NEAR(got.min.y, want.min.y, tolerance);
    EXPECT_NEAR(got.max.x, want.max.x, tolerance);
    EXPECT_NEAR(got.max.y, want.max.y, tolerance);
}

// The names of a view's layers, in order.
inline std::vector<std::string> layer_names(const kel_view_model& view) {
    std::vector<std::string> out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_gname* name = kel_view_model::layer_of(n)->get_name();
        out.push_back(name ? utf8(name->text) : "<none>");
    }
    return out;
}

inline kel_vlayer* layer_at(const kel_view_model& view, std::size_t index) {
    kel_list_node* n = view.get_layers().first_node();
    for (std::size_t i = 0; n && i < index; ++i) n = view.get_layers().next_node(n);
    return kel_view_model::layer_of(n);
}

// A group of the objects (which it owns).
inline kel_vgroup* group_of(const std::vector<kel_vect_object*>& members) {
    kel_vgroup* g = kel_create<kel_vgroup>();
    for (kel_vect_object* m : members) EXPECT_TRUE(g->append(static_cast<kel_vect_object*>(m)));
    return g;
}

}  // namespace page_test
