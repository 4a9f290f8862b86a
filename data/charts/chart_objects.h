// The vector objects the statistical charts are drawn with, made without a
// window: polylines of thickness 0 in one colour and texts placed by their
// anchor point at a height in world units. The charts build them into a
// vector list, which a map view then takes as a layer.
//
// Failures: a maker gives null when memory runs out (a polyline also when
// a point cannot be added); kel_chart_keep drops an object the list cannot
// take, so that a chart short of memory lacks objects but holds no broken
// one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"

class kel_color;
class kel_string;

// A polyline of thickness 0 through the points, stroked in the colour.
[[nodiscard]] kel_owned<kel_vpoly> kel_chart_line(std::span<const kel_vector> points, const kel_color* colour);
[[nodiscard]] inline kel_owned<kel_vpoly> kel_chart_line(std::initializer_list<kel_vector> points,
                                                         const kel_color* colour) {
    return kel_chart_line(std::span<const kel_vector>(points.begin(), points.size()), colour);
}

// A text of the height (world units) with its anchor (kel_vtext anchor
// mode) on the point; stroked in the colour when one is given.
[[nodiscard]] kel_owned<kel_vtext> kel_chart_text(const kel_string& words, const kel_vector& at, std::uint16_t anchor,
                                                  double height, const kel_color* colour = nullptr);

// Hands the object to the list; an object the list cannot take is dropped.
template <class T>
void kel_chart_keep(kel_vect_list& list, kel_owned<T> object) {
    if (object && list.append_object(object.get())) (void)object.release();
}
