// The scatter chart of a regression record (kel_reg_info), built as vector
// objects without a window: the drawing kel_reg_draw (reg_draw.h) shows.
//
// World of 1000 x 1000 units, y upwards; the plotting frame spans 100 to
// 950 on both axes. The ranges are those of the complete pairs (the items
// the mask lets through): min_x .. max_x maps onto 100 .. 950 across,
// min_y .. max_y onto 100 .. 950 upwards. An item with a missing value is
// neither drawn nor widens a range. Objects, in order:
//   - the axes, one black polyline of thickness 0 through (100, 950),
//     (90, 950), (100, 950), (100, 100), (90, 100), (100, 100), (100, 100),
//     (100, 90), (100, 100), (950, 100), (950, 90), (950, 100): the
//     vertical axis from 950 down to 100, the horizontal one from 100 to
//     950, a tick of 10 outside the frame at each end;
//   - the range values, texts 40 high in the display form of numbers
//     (kel_string::set_double_grouped): min_x at (100, 40) and max_x at
//     (950, 40) centred, min_y at (80, 80) and max_y at (80, 930) ending on
//     their point (anchor baseline right);
//   - the titles, texts 40 high: the X title at (1045, 100) starting there,
//     the Y title at (100, 1045) centred;
//   - the fitted line, black, thickness 0, from (100, Y(min_x)) to (950,
//     Y(max_x)), Y(v) = (a v + b - min_y) 850 / (max_y - min_y) + 100; it
//     may leave the frame;
//   - one point (kel_vpoint) per complete pair, filled blue (0, 0, 255),
//     thickness 0, carrying the record's identifier and name of its item
//     where the record holds them (tooltips and the object search use
//     them).
//
// Nothing is built (false) when the record holds no series, no complete
// pair, or complete pairs whose X or Y are all equal (no range to scale).
// Objects that cannot be made (memory) are left out.
#pragma once

#include "base/graphics/vector.h"

class kel_reg_info;
class kel_vect_list;

// The world and the plotting frame of the chart.
inline constexpr double kel_reg_chart_world = 1000;
inline constexpr double kel_reg_chart_low = 100;
inline constexpr double kel_reg_chart_high = 950;
// The height of the chart's texts, in world units.
inline constexpr double kel_reg_chart_text_height = 40;

// The ranges of the complete pairs of the record.
struct kel_reg_chart_ranges {
    double min_x = 1e30, max_x = -1e30;
    double min_y = 1e30, max_y = -1e30;

    // Some range is empty: nothing to scale.
    bool flat() const { return !(max_x > min_x) || !(max_y > min_y); }
    // The place of a pair in the world.
    kel_vector place(double x, double y) const;
};

// The ranges over the items the mask lets through (every item without a
// mask); the starting bounds when there is none.
kel_reg_chart_ranges kel_reg_chart_ranges_of(const kel_reg_info& record);

// Appends the chart's objects to the list (which keeps them); false, with
// nothing appended, when the record gives nothing to draw.
[[nodiscard]] bool kel_build_reg_chart(const kel_reg_info& record, kel_vect_list& chart);
