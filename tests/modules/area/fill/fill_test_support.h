// Helpers of the filling module's tests: a filling fed by a class parent,
// fills made from hue, lightness and saturation, and readers of results.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/fill/mod_fill.h"
#include "tests/modules/area/area_parents.h"

using rgb = std::tuple<int, int, int>;

inline rgb rgb_of(const kel_color* c) { return c ? rgb{c->red, c->green, c->blue} : rgb{-1, -1, -1}; }

// The colour of those hue, lightness and saturation, as the pool holds it.
inline const kel_color* hsl_colour(int hue, int lightness, int saturation) {
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    return kel_color_pool_get(c);
}

inline rgb hsl_rgb(int hue, int lightness, int saturation) { return rgb_of(hsl_colour(hue, lightness, saturation)); }

inline std::vector<rgb> fill_colours(const tq_mod_fill* m) {
    std::vector<rgb> out;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(m->fill_list())) out.push_back(rgb_of(fill->color));
    return out;
}

// The fill colour of every object of the drawing, in order.
inline std::vector<rgb> drawn_colours(const tq_mod_fill& m) {
    std::vector<rgb> out;
    for (const kel_vect_object* o : *m.map_drawing())
        out.push_back(rgb_of(o->get_fill_color() ? o->get_fill_color()->color : nullptr));
    return out;
}

inline std::vector<std::string> texts_of(const tq_text_list& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(utf8(t.get()));
    return out;
}

// A filling under a class parent, both in one group.
struct fill_setup {
    owned_group g;
    class_parent* parent = nullptr;
    tq_mod_fill* fill = nullptr;

    explicit fill_setup(bool qualitative = false) {
        parent = make_in<class_parent>(g.get(), qualitative);
        fill = make_in<tq_mod_fill>(g.get());
        EXPECT_TRUE(parent && fill && parent->can_feed(fill) && parent->link_child(fill));
    }
    bool run() {
        parent->clear_results();
        fill->run();
        return fill->is_done();
    }
    void add_fill(const kel_color* colour) {
        kel_gfill fill_value;
        fill_value.color = colour;
        ASSERT_TRUE(fill->append_fill(fill_value));
    }
};
