// The chart of a linear record (kel_linear_info), built as vector objects
// without a window: the drawing kel_linear_draw (linear_draw.h) shows, in
// the record's normalised units, where the largest |x| and |y| are 1 and
// X0 = min_x / max_x, Y0 = min_y / max_y:
//   - the axes, one black polyline (1, Y0), (X0, Y0), (X0, 1);
//   - six texts 0.06 high: min_x and max_x under the x axis at y = Y0 - 0.2
//     (anchor 3, baseline centred), min_y and max_y left of the y axis at
//     x = X0 - 0.1 (anchor 2, baseline right), the x name at (1.1, Y0) and
//     the y name at (X0, 1.1) (anchor 0); numbers grouped by thousands with
//     9 significant digits (kel_string::set_double_grouped);
//   - the fitted direction, a black closed line from barycenter - 2 d to
//     barycenter + 2 d, clipped to the box (X0, Y0)-(1, 1) grown by 0.1;
//   - one blue point per pair at its normalised place, named and
//     identified as the pair when the record has its texts (the view's
//     tooltips show them).
// Every object has thickness 0.
//
// Nothing is built (false) for a record not computed. Objects that cannot
// be made (memory) are left out.
#pragma once

class kel_linear_info;
class kel_vect_list;

// Height of the chart's texts, in normalised units.
inline constexpr double kel_linear_text_height = 0.06;

// Appends the chart's objects to the list (which keeps them).
[[nodiscard]] bool kel_build_linear_chart(const kel_linear_info& info, kel_vect_list& chart);
