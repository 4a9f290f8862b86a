/*
 * Turns a regression record into a run of vector objects. The ranges of the used pairs are found
 * first; the points and the fitted line are both scaled by them, so they agree with the values
 * written at the ends of the axes. A record without a usable range is refused before the first
 * object is made, which leaves the list untouched. After that, a text or point that cannot be made
 * is skipped and the rest still follows.
 */
#include "data/charts/reg_chart.h"

#include <algorithm>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "data/charts/chart_objects.h"
#include "data/math/reg_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vtext.h"

namespace {

constexpr double span_of_frame = kel_reg_chart_high - kel_reg_chart_low;
// Ticks stand this far outside the frame; the y values end this far left
// of the axis.
constexpr double tick = 10;
constexpr double value_gap = 20;
// The x values stand below the axis, the titles beyond the frame.
constexpr double x_values_at = 40;
constexpr double titles_at = 1045;

// A zero byte in the mask lets the item through, any other value leaves it out. An empty mask lets
// everything through, but an item beyond the end of a shorter, non-empty mask counts as left out.
bool is_used(const kel_reg_info& record, std::uint32_t i) {
    const std::span<const std::uint8_t> mask = record.mask();
    return mask.empty() || (i < mask.size() && mask[i] == 0);
}

void add_number(kel_vect_list& chart, double value, const kel_vector& at, std::uint16_t anchor) {
    kel_string words;
    if (!words.set_double_grouped(value)) return;
    kel_chart_keep(chart, kel_chart_text(words, at, anchor, kel_reg_chart_text_height));
}

// A null title still goes on as a text without words; a title that cannot be copied adds no
// object.
void add_title(kel_vect_list& chart, const kel_string* title, const kel_vector& at, std::uint16_t anchor) {
    kel_string words;
    if (title && !words.assign(title)) return;
    kel_chart_keep(chart, kel_chart_text(words, at, anchor, kel_reg_chart_text_height));
}

}  // namespace

// Must not be called on flat ranges, which would divide by zero. With min_x 10 and max_x 30, an x
// of 20 lands at 10 * 850 / 20 + 100 = 525, the middle of the frame.
kel_vector kel_reg_chart_ranges::place(double x, double y) const {
    return {(x - min_x) * span_of_frame / (max_x - min_x) + kel_reg_chart_low,
            (y - min_y) * span_of_frame / (max_y - min_y) + kel_reg_chart_low, 0};
}

kel_reg_chart_ranges kel_reg_chart_ranges_of(const kel_reg_info& record) {
    kel_reg_chart_ranges r;
    const std::span<const double> x = record.x_values();
    const std::span<const double> y = record.y_values();
    // The shortest of the three lengths rules, so neither series is read past its end.
    const std::size_t n = std::min<std::size_t>({record.count(), x.size(), y.size()});
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!is_used(record, i)) continue;
        // The bounds start inverted (1e30 and -1e30), so the first used pair sets both ends;
        // without one they stay inverted and flat() holds.
        r.min_x = std::min(r.min_x, x[i]);
        r.max_x = std::max(r.max_x, x[i]);
        r.min_y = std::min(r.min_y, y[i]);
        r.max_y = std::max(r.max_y, y[i]);
    }
    return r;
}

bool kel_build_reg_chart(const kel_reg_info& record, kel_vect_list& chart) {
    if (!record.has_values()) return false;
    const kel_reg_chart_ranges r = kel_reg_chart_ranges_of(record);
    if (r.flat()) return false;
    constexpr double lo = kel_reg_chart_low, hi = kel_reg_chart_high;

    // The pen goes out along a tick and back again, which lets one polyline draw both axes and
    // their ticks.
    kel_chart_keep(chart, kel_chart_line({{lo, hi, 0},
                                          {lo - tick, hi, 0},
                                          {lo, hi, 0},
                                          {lo, lo, 0},
                                          {lo - tick, lo, 0},
                                          {lo, lo, 0},
                                          {lo, lo, 0},
                                          {lo, lo - tick, 0},
                                          {lo, lo, 0},
                                          {hi, lo, 0},
                                          {hi, lo - tick, 0},
                                          {hi, lo, 0}},
                                         kel_color_black));
    add_number(chart, r.min_x, {lo, x_values_at, 0}, kel_anchor_centre);
    add_number(chart, r.max_x, {hi, x_values_at, 0}, kel_anchor_centre);
    // The baseline lies 20 below the tick, half the text height, so the number stands about level
    // with it.
    add_number(chart, r.min_y, {lo - value_gap, lo - value_gap, 0}, kel_anchor_baseline_right);
    add_number(chart, r.max_y, {lo - value_gap, hi - value_gap, 0}, kel_anchor_baseline_right);
    add_title(chart, record.x_title(), {titles_at, lo, 0}, kel_anchor_baseline_left);
    add_title(chart, record.y_title(), {lo, titles_at, 0}, kel_anchor_centre);

    const double a = record.slope(), b = record.intercept();
    // The same scaling as the y of place, without clipping. With a = 2, b = 1, x from 0 to 10 and
    // y from 0 to 20, the ends come out at 142.5 and 992.5, the second above the frame's top of
    // 950.
    auto line_y = [&](double v) { return (a * v + b - r.min_y) * span_of_frame / (r.max_y - r.min_y) + lo; };
    kel_chart_keep(chart, kel_chart_line({{lo, line_y(r.min_x), 0}, {hi, line_y(r.max_x), 0}}, kel_color_black));

    const std::span<const double> x = record.x_values();
    const std::span<const double> y = record.y_values();
    const std::size_t n = std::min<std::size_t>({record.count(), x.size(), y.size()});
    const kel_array* ids = record.item_ids();
    const kel_array* names = record.item_names();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!is_used(record, i)) continue;
        auto point = kel_make<kel_vpoint>();
        if (!point) continue;
        point->move_to(r.place(x[i], y[i]));
        point->set_fill_color(kel_color_blue);
        point->set_thickness(0);
        // The series count from 0 but the string arrays from 1, hence i + 1. Either array may be
        // missing, and so may a single string; the point is then drawn without it.
        if (const kel_string* id = ids ? ids->get_string(i + 1) : nullptr) point->set_id(id);
        if (const kel_string* name = names ? names->get_string(i + 1) : nullptr) point->set_name(name);
        kel_chart_keep(chart, std::move(point));
    }
    return true;
}
