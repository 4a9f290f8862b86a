// Fill styles given to an object by the drawing tests: a hatch of one or
// two line families and a gradient between two colours. The object keeps
// copies of the descriptions; a gradient whose colours are refused fails
// the running test and leaves the object as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vect_object.h"

namespace geometry_test {

// Lines of the first family at angle a1 (their widths and gaps in l1), of
// the second at a2 (l2); `weft` draws the second family as dots.
inline void add_hatch(kel_vect_object& o, double a1, double a2, std::initializer_list<float> l1,
                      std::initializer_list<float> l2, bool weft = false) {
    auto h = kel_make<kel_ghatch>();
    for (float f : l1) h->add_line1(f);
    for (float f : l2) h->add_line2(f);
    o.set_hatch(a1, a2, h->desc_list1, h->desc_list2, weft ? 1 : 0);
}

inline void add_gradient(kel_vect_object& o, std::int16_t kind, const kel_color* from, const kel_color* to) {
    auto g = kel_make<kel_ggrad>();
    ASSERT_TRUE(g->positions->set_double(1, 0) && g->positions->set_double(2, 1) && g->colors->set_color(1, from) &&
                g->colors->set_color(2, to));
    o.set_gradient(kind, {0, 0, 0}, g->positions, g->colors);
}

}  // namespace geometry_test
