/*
 * Turns numbers into lines, texts, bars and points appended to a list that the caller owns. Both
 * builders work in fixed world coordinates about 1000 wide, and neither needs a window. The bar
 * builder also returns the world and pixel areas to show it with, and can refuse a view; the plane
 * builder first scans all points for their range, then places each one through
 * tq_factor_plane_place. An object that cannot be made is skipped and the rest keep their places.
 */
#include "modules/statistics/factor/factor_charts.h"

#include <algorithm>

#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/charts/chart_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vrect.h"

namespace {

// Texts are anchored at their baseline's right end.
constexpr std::uint16_t text_anchor = kel_anchor_baseline_right;
constexpr double scale_text_height = 24;
constexpr double axis_text_height = 39;
// The scale's values: 5 integer digits and 3 decimals.
constexpr std::uint8_t scale_digits = 5;
constexpr std::uint8_t scale_decimals = 3;
// The plane's drawing runs from 25 to 950 on both axes.
constexpr double plane_low = 25;
constexpr double plane_span = 925;
// Halfway along the span: 25 + 925 / 2.
constexpr double plane_middle = 487.5;

void keep_text(kel_vect_list& chart, const std::string& utf8, double x, double y, double height) {
    kel_string words;
    // A text that cannot be converted is dropped without failing the chart.
    if (!words.set_utf8(utf8.c_str())) return;
    kel_chart_keep(chart, kel_chart_text(words, {x, y, 0}, text_anchor, height));
}

std::string fixed(double value) {
    kel_string out;
    (void)out.set_double_fixed(value, scale_digits, scale_decimals);
    return out.to_utf8();
}

}  // namespace

bool tq_build_eigenvalue_chart(std::span<const double> eigenvalues, int view_width, int view_height,
                               kel_vect_list& chart, tq_factor_bar_frame& frame) {
    // The width test also protects the division below, which would be by zero at exactly 20
    // pixels.
    if (view_width <= tq_factor_bar_margin || view_height <= 0 || eigenvalues.empty()) return false;
    // Gives the world the same scale both ways. A 520 x 400 view has d = 1000 x 400 / 500 = 800
    // and c = 720, leaving h = 620 for the bars.
    const double d = 1000.0 * view_height / (view_width - tq_factor_bar_margin);
    const double c = 0.9 * d;
    // The bars start at y = 100, so a lower top leaves them no height. A 1020 x 100 view gives c =
    // 90 and is refused, with chart and frame still untouched.
    if (c <= 100) return false;
    frame.extent = kel_bounds({0, 0, 0}, {1000, d, 0});
    frame.device_area = kel_bounds({0, 0, 0}, {double(view_width - tq_factor_bar_margin), double(view_height), 0});

    const auto m = static_cast<std::uint32_t>(eigenvalues.size());
    // The first value is taken as the largest without a search, so the caller must pass them in
    // descending order; a larger one later would run past x = 950.
    const double largest = eigenvalues[0];
    if (largest == 0) {
        kel_chart_keep(chart, kel_chart_line({{25, 80, 0}, {25, 64, 0}}, kel_color_black));
        keep_text(chart, fixed(largest), 25, 24, scale_text_height);
    } else {
        // One unbroken line draws the base and its three ticks, going down each tick and back up
        // before moving on.
        kel_chart_keep(chart, kel_chart_line({{25, 80, 0},
                                              {25, 64, 0},
                                              {25, 80, 0},
                                              {487.5, 80, 0},
                                              {487.5, 64, 0},
                                              {487.5, 80, 0},
                                              {950, 80, 0},
                                              {950, 64, 0},
                                              {950, 80, 0}},
                                             kel_color_black));
        keep_text(chart, "0", 25, 24, scale_text_height);
        keep_text(chart, fixed(largest / 2), 487.5, 24, scale_text_height);
        keep_text(chart, fixed(largest), 950, 24, scale_text_height);
    }
    const double h = c - 100;
    // There are m bars and m - 1 gaps. With h = 620 and m = 3 each slot is 124 high, the bars
    // start at 100, 348 and 596, and the last ends at 720, which is c.
    const double slots = 2.0 * m - 1;
    const std::string prefix = kel_message_utf8("prop_val");
    for (std::uint32_t i = 1; i <= m; ++i) {
        auto bar = kel_make<kel_vrect>();
        if (!bar) continue;
        // Bars are built from the bottom up while the values run from the largest down, hence the
        // reversed index. With m = 3 the first bar takes eigenvalues[2] and is numbered 3.
        const double lambda = eigenvalues[m - i];
        // With a largest value of 4, a value of 1 gives 231.25. The zero case avoids dividing by
        // zero and leaves bars without width.
        const double width = largest == 0 ? 0 : lambda * 925 / largest;
        const double y = 100 + h * 2 * (i - 1) / slots;
        bar->set_box(kel_bounds({25, y, 0}, {25 + width, y + h / slots, 0}));
        bar->set_stroke_color(kel_color_red);
        bar->set_thickness(0);
        kel_string id;
        if (id.set_utf8((prefix + std::to_string(m - i + 1)).c_str())) bar->set_id(&id);
        kel_chart_keep(chart, std::move(bar));
    }
    return true;
}

double tq_factor_plane_place(double value, double low, double high) {
    // Equal ends would divide by zero, so a single point, or points that share this coordinate, go
    // to the middle. Otherwise, for a range of -2 to 3, the value 0 lands at 25 + 2 x 925 / 5 =
    // 395.
    if (high == low) return plane_middle;
    return plane_low + (value - low) * plane_span / (high - low);
}

void tq_build_factor_plane(const tq_factor_plane_data& data, kel_vect_list& chart) {
    // Starts inverted so that the first point replaces both ends. Without points the range stays
    // inverted, but then nothing is placed with it.
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (const auto* set : {&data.variables, &data.individuals})
        for (const tq_factor_point& p : *set) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    // The axes cross at the centre of the drawing whatever the data, so the crossing need not be
    // where coordinate 0 lands. The ticks reach 24.375 to each side.
    kel_chart_keep(chart, kel_chart_line({{25, 487.5, 0},
                                          {25, 463.125, 0},
                                          {25, 511.875, 0},
                                          {25, 487.5, 0},
                                          {950, 487.5, 0},
                                          {950, 463.125, 0},
                                          {950, 511.875, 0},
                                          {950, 487.5, 0}},
                                         kel_color_black));
    kel_chart_keep(chart, kel_chart_line({{487.5, 950, 0},
                                          {463.125, 950, 0},
                                          {511.875, 950, 0},
                                          {487.5, 950, 0},
                                          {487.5, 25, 0},
                                          {463.125, 25, 0},
                                          {511.875, 25, 0},
                                          {487.5, 25, 0}},
                                         kel_color_black));
    const std::string axis = kel_message_utf8("axis");
    keep_text(chart, axis + std::to_string(data.axis1), 950, 419.25, axis_text_height);
    keep_text(chart, axis + std::to_string(data.axis2), 448.5, 930.5, axis_text_height);
    // Red, as the panel's caption under the plane says.
    const kel_color* individual_fill = kel_color_pool_get_rgb(255, 0, 0);
    // Reads the ranges found above, so it can only run after the scan of both sets.
    const auto add_points = [&](const std::vector<tq_factor_point>& points, const kel_color* fill) {
        for (const tq_factor_point& p : points) {
            auto point = kel_make<kel_vpoint>();
            if (!point) continue;
            point->move_to({tq_factor_plane_place(p.x, xmin, xmax), tq_factor_plane_place(p.y, ymin, ymax), 0});
            point->set_fill_color(fill);
            point->set_thickness(0);
            kel_string text;
            // An empty id or name is not set at all, which is how variables go without a name.
            if (!p.id.empty() && text.set_utf8(p.id.c_str())) point->set_id(&text);
            if (!p.name.empty() && text.set_utf8(p.name.c_str())) point->set_name(&text);
            kel_chart_keep(chart, std::move(point));
        }
    };
    add_points(data.variables, kel_color_blue);
    add_points(data.individuals, individual_fill);
}
