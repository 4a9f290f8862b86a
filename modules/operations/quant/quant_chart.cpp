/*
 * Turns classified values into the drawing objects of a histogram chart. The layout step checks
 * the data and the view, then fills a frame with the band heights, the class densities and the bin
 * counts. The build step reads that frame together with the same data and relies on those checks,
 * so a layout that returned true has to come first, with the data unchanged in between. Heights
 * derive from the frame's height, while x stays in the units of the values.
 */
#include "modules/operations/quant/quant_chart.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/charts/chart_objects.h"
#include "data/math/bw_info.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"

namespace {

// Value labels: 5 integer digits and 3 decimals; the Tai factor 3 and 2.
constexpr std::uint8_t value_digits = 5;
constexpr std::uint8_t value_decimals = 3;
constexpr std::uint8_t tai_digits = 3;
constexpr std::uint8_t tai_decimals = 2;

// A text of the height with its anchor on the point.
kel_owned<kel_vtext> text_at(const std::string& utf8, double x, double y, std::uint16_t anchor, double height,
                             const kel_color* colour = nullptr) {
    kel_string words;
    // A text that cannot be converted gives an empty pointer, which the callers pass on to
    // kel_chart_keep unchecked.
    if (!words.set_utf8(utf8.c_str())) return {};
    return kel_chart_text(words, {x, y, 0}, anchor, height, colour);
}

std::string fixed(double value, std::uint8_t digits, std::uint8_t decimals) {
    kel_string out;
    (void)out.set_double_fixed(value, digits, decimals);
    return out.to_utf8();
}

const kel_color* hsl(std::uint16_t hue) {
    kel_color c;
    c.set_hsl(hue, 153, 204);
    return kel_color_pool_get(c);
}

}  // namespace

// With values from 0 to 10, an inner threshold of 2 and counts 4 and 6, the widths are 2 and 8,
// the densities 2 and 0.75, and 2 is returned.
double tq_quant_class_densities(const tq_quant_chart_data& data, std::vector<double>& out) {
    const std::uint32_t n = data.class_count();
    const double min = data.minimum(), max = data.maximum();
    out.assign(n, 0.0);
    if (n == 0) return -1e30;
    // A single class has no inner threshold to read. The division has no width test here; the
    // layout calls this only once max > min holds.
    if (n < 2) {
        out[0] = data.class_counts[0] / (max - min);
        return out[0];
    }
    // Stays at this value when no class has a positive width, which the layout then refuses
    // because it is not above zero.
    double largest = -1e30;
    std::vector<std::uint32_t> noted;
    // Classes without width wait in noted, since the largest density is known only after the whole
    // pass. Thresholds 2 and 2 over 0 to 10 with counts 4, 3, 3 give 2, noted, 0.375, and the
    // noted class then becomes 2. A class without width and without values keeps the 0 set at the
    // start.
    for (std::uint32_t k = 0; k < n; ++k) {
        const double lower = k == 0 ? min : data.inner_thresholds[k - 1];
        const double upper = k + 1 == n ? max : data.inner_thresholds[k];
        const double width = upper - lower;
        if (width > 0) {
            out[k] = data.class_counts[k] / width;
            largest = std::max(largest, out[k]);
        } else if (data.class_counts[k] > 0) {
            noted.push_back(k);
        }
    }
    for (std::uint32_t k : noted) out[k] = largest;
    return largest;
}

// Needs ascending values whose first is min: that one goes into bin 1 untested, and the bin index
// only moves up, so the pass costs the number of values plus at most 49 steps. From 0 to 100 the
// bins are 2 wide: 0 and 1 fall into bin 1, 5 moves on to bin 3, and 100 matches no half-open bin,
// so the climb stops at bin 50.
std::uint32_t tq_quant_bin_counts(std::span<const double> values, double min, double max,
                                  std::array<std::uint32_t, tq_quant_bin_total>& out) {
    out.fill(0);
    const double width = (max - min) / tq_quant_bin_total;
    std::uint32_t b = 1;
    for (std::size_t j = 0; j < values.size(); ++j) {
        ++out[b - 1];
        // The last value has no successor; going on would read past the end of the span.
        if (j + 1 == values.size()) break;
        const double next = values[j + 1];
        while (b < tq_quant_bin_total && !(next >= min + (b - 1) * width && next < min + b * width)) ++b;
    }
    return *std::max_element(out.begin(), out.end());
}

// A view of 420 x 320 with values from 0 to 100 gives w = 400, h = 300, margin 15, height 97.5,
// unit 9.75 and inner 78. The bands then meet at y1 = 25.35 and y2 = 56.55, and bar_room is 31.2.
bool tq_quant_chart_layout(const tq_quant_chart_data& data, int view_width, int view_height, tq_quant_chart_frame& f) {
    const std::uint32_t n = data.class_count();
    if (data.values.empty() || n == 0 || !data.box || data.inner_thresholds.size() + 1 < n) return false;
    f.min = data.minimum();
    f.max = data.maximum();
    // Written as a negation so that a NaN extreme is refused as well.
    if (!(f.max > f.min)) return false;
    // Keeps w, the divisor of the height below, above zero.
    if (view_width <= tq_quant_view_margin || view_height <= tq_quant_view_margin) return false;
    f.width = f.max - f.min;
    f.margin = f.width * 15 / 100;
    const double w = view_width - tq_quant_view_margin, h = view_height - tq_quant_view_margin;
    // Makes one world unit equally many pixels in x and y: in the example 400 / 130 and 300 / 97.5
    // are both about 3.08.
    f.height = h * (f.width + 2 * f.margin) / w;
    f.unit = f.height * 10 / 100;
    f.inner = f.height - 2 * f.unit;
    f.extent = kel_bounds({f.min - f.margin, 0, 0}, {f.max + f.margin, f.height, 0});
    f.device_area = kel_bounds({0, 0, 0}, {w, h, 0});
    f.largest_density = tq_quant_class_densities(data, f.densities);
    // Also catches the case where the values all sit in classes without width: the classes with a
    // width then have density 0, and the build step would divide by it.
    if (!(f.largest_density > 0)) return false;
    f.y1 = f.unit + f.inner / 5;
    f.y2 = f.unit + 3 * f.inner / 5;
    f.bar_room = 2 * f.inner / 5;
    f.largest_bin = tq_quant_bin_counts(data.values, f.min, f.max, f.bins);
    return true;
}

// Dereferences data.box and divides by the largest density without a test, so the frame must come
// from a successful layout of this data.
void tq_build_quant_chart(const tq_quant_chart_data& data, const tq_quant_chart_frame& f, kel_vect_list& chart,
                          kel_vect_list& handles) {
    const double min = f.min, max = f.max, W = f.width, g = f.margin, m = f.height, o = f.unit, H = f.inner;
    // Row labels end a quarter margin left of the axis, right-aligned, so they grow away from the
    // chart.
    const double y1 = f.y1, y2 = f.y2, a = f.bar_room, text = 0.4 * o, label_x = min - g / 4;
    const double mid = min + W / 2;
    const std::uint32_t n = data.class_count();
    const std::size_t N = data.values.size();
    const kel_color* black = kel_color_black;

    // Value axis with its ticks, the vertical axis and the band separators.
    kel_chart_keep(chart, kel_chart_line({{max, 0.9 * o, 0},
                                          {max, o, 0},
                                          {mid, o, 0},
                                          {mid, 0.9 * o, 0},
                                          {mid, o, 0},
                                          {min, o, 0},
                                          {min, 0.9 * o, 0},
                                          {min, y1, 0},
                                          {max, y1, 0},
                                          {min, y1, 0},
                                          {min, y2, 0},
                                          {max, y2, 0},
                                          {min, y2, 0},
                                          {min, m - o, 0}},
                                         black));
    for (int i = 0; i < 3; ++i) {
        const double x = min + i * W / 2;
        kel_chart_keep(chart, text_at(fixed(x, value_digits, value_decimals), x, 0.3 * o, kel_anchor_centre, text));
    }

    // Class densities.
    const double density_scale = a / f.largest_density;
    // One polyline carries the bars: each ends on y2 at its upper threshold, where the next one
    // starts. A class without width shows as a vertical stroke.
    std::vector<kel_vector> bars;
    bars.reserve(4 * std::size_t(n));
    for (std::uint32_t k = 0; k < n; ++k) {
        const double lower = k == 0 ? min : data.inner_thresholds[k - 1];
        const double upper = k + 1 == n ? max : data.inner_thresholds[k];
        // The densest class reaches y2 + a, which equals m - o, the top of the vertical axis.
        const double top = y2 + f.densities[k] * density_scale;
        bars.insert(bars.end(), {{lower, y2, 0}, {lower, top, 0}, {upper, top, 0}, {upper, y2, 0}});
    }
    kel_chart_keep(chart, kel_chart_line(bars, kel_color_pool_get_rgb(255, 0, 0)));
    kel_chart_keep(chart, text_at(kel_message_utf8("uid_tqqnt_dens_lab"), label_x, ((m - 1.6 * o) + (y2 + 0.1 * o)) / 2,
                                  kel_anchor_baseline_right, text));
    kel_chart_keep(chart, text_at("0", label_x, y2 + 0.1 * o, kel_anchor_baseline_right, text));
    kel_chart_keep(chart, text_at(fixed(f.largest_density, value_digits, value_decimals), label_x, m - 1.6 * o,
                                  kel_anchor_baseline_right, text));

    // Cumulative curve: a chain of segments, each point after the first
    // given twice.
    if (N > 1) {
        // Each value lifts the curve by one step, so the last point lies at y1 + a - o / 5, a
        // fifth of a unit below the separator y2.
        const double step = (a - o / 5) / double(N);
        std::vector<kel_vector> curve;
        // The first point once and the others twice: 3 values give 5 points.
        curve.reserve(2 * N - 1);
        curve.push_back({data.values[0], y1 + step, 0});
        for (std::size_t j = 1; j < N; ++j) {
            const kel_vector p{data.values[j], y1 + double(j + 1) * step, 0};
            curve.push_back(p);
            curve.push_back(p);
        }
        kel_chart_keep(chart, kel_chart_line(curve, kel_color_pool_get_rgb(0, 0, 255)));
    }

    // Frequency staircase.
    if (f.largest_bin > 0) {
        // Same headroom as the cumulative curve: the fullest bin also ends o / 5 below y2.
        const double bin_scale = (a - o / 5) / f.largest_bin, bin_width = W / tq_quant_bin_total;
        std::vector<kel_vector> stairs;
        // Two points per bin plus the two feet on y1 make 102.
        stairs.reserve(2 * tq_quant_bin_total + 2);
        stairs.push_back({min, y1, 0});
        for (std::uint32_t b = 0; b < tq_quant_bin_total; ++b) {
            const double y = y1 + f.bins[b] * bin_scale;
            stairs.push_back({min + b * bin_width, y, 0});
            stairs.push_back({min + (b + 1) * bin_width, y, 0});
        }
        stairs.push_back({max, y1, 0});
        kel_chart_keep(chart, kel_chart_line(stairs, black));
        kel_chart_keep(chart, text_at(kel_message_utf8("uid_tqqnt_freq_lab"), label_x,
                                      ((y2 - 0.6 * o) + (y1 + 0.1 * o)) / 2, kel_anchor_baseline_right, text));
        kel_chart_keep(chart, text_at("0", label_x, y1 + 0.1 * o, kel_anchor_baseline_right, text));
        kel_chart_keep(chart,
                       text_at(std::to_string(f.largest_bin), label_x, y2 - 0.6 * o, kel_anchor_baseline_right, text));
    }

    // Box and whiskers.
    const kel_bw_info& box = *data.box;
    const kel_color* green = kel_color_pool_get_rgb(0, 127, 0);
    // e is the middle of the lowest band, which runs from o to o + H / 5; d is half the height of
    // the box and of the whisker ends.
    const double e = o + H / 10, d = o / 5;
    kel_chart_keep(
        chart, text_at(kel_message_utf8("uid_tqqnt_bw_lab"), label_x, e - d, kel_anchor_baseline_right, text, green));
    const double wl = box.lower_whisker(), q1 = box.lower_quartile(), me = box.median(), q3 = box.upper_quartile(),
                 wh = box.upper_whisker();
    // Drawn in one stroke, so some edges are retraced: lower whisker, left half of the box, down
    // the median, back along the bottom to q3, up and over to the median, then out to the upper
    // whisker.
    kel_chart_keep(chart, kel_chart_line({{wl, e - d, 0},
                                          {wl, e + d, 0},
                                          {wl, e, 0},
                                          {q1, e, 0},
                                          {q1, e - d, 0},
                                          {q1, e + d, 0},
                                          {me, e + d, 0},
                                          {me, e - d, 0},
                                          {q1, e - d, 0},
                                          {q3, e - d, 0},
                                          {q3, e + d, 0},
                                          {me, e + d, 0},
                                          {q3, e + d, 0},
                                          {q3, e, 0},
                                          {wh, e, 0},
                                          {wh, e + d, 0},
                                          {wh, e - d, 0}},
                                         green));
    // Exceptions are ticks half as tall as the whisker ends.
    for (double x : box.exception_values())
        kel_chart_keep(chart, kel_chart_line({{x, e - o / 10, 0}, {x, e + o / 10, 0}}, green));

    // The handles of the inner thresholds.
    if (data.custom) {
        const kel_color* grey = kel_color_pool_get_rgb(128, 128, 128);
        // A single class has no inner threshold and gets no handle.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double t = data.inner_thresholds[i];
            // A stem from the value axis up to a small square of side o / 5 centred on the
            // threshold, then back down the stem to close the outline.
            auto handle = kel_chart_line({{t, o, 0},
                                          {t, m - 0.8 * o, 0},
                                          {t + o / 10, m - 0.8 * o, 0},
                                          {t + o / 10, m - 0.6 * o, 0},
                                          {t - o / 10, m - 0.6 * o, 0},
                                          {t - o / 10, m - 0.8 * o, 0},
                                          {t, m - 0.8 * o, 0},
                                          {t, o, 0}},
                                         grey);
            if (handle) handle->set_fill_color(grey);
            kel_chart_keep(handles, std::move(handle));
        }
    }

    // The Tai gauge.
    auto gauge = kel_make<kel_vrect>();
    // The colour stops are numbered from 1. If one of them cannot be set, only the gauge bar is
    // left out; its marker and labels are still drawn.
    kel_array positions, colours;
    if (gauge && positions.set_double(1, 0.0) && positions.set_double(2, 0.7) && positions.set_double(3, 1.0) &&
        colours.set_color(1, hsl(0)) && colours.set_color(2, hsl(60)) && colours.set_color(3, hsl(120))) {
        gauge->set_box(kel_bounds({min, m + o, 0}, {max, m + 1.5 * o, 0}));
        gauge->set_stroke_color(black);
        gauge->set_thickness(0);
        gauge->set_gradient(kel_ggrad::left_to_right, {0, 0, 0}, &positions, &colours);
        kel_chart_keep(chart, std::move(gauge));
    }
    // Maps 0 to min and 1 to max: over values from 0 to 100 a factor of 0.85 is marked at x = 85.
    // The factor is not clamped.
    const double tai_x = min + W * data.tai;
    kel_chart_keep(chart, kel_chart_line({{tai_x, m + 0.75 * o, 0}, {tai_x, m + 1.75 * o, 0}}, black));
    kel_chart_keep(chart, text_at("TAI", label_x, m + o, kel_anchor_baseline_right, text));
    kel_chart_keep(chart, text_at("0", min, m + 0.5 * o, kel_anchor_centre, text));
    kel_chart_keep(chart,
                   text_at(fixed(data.tai, tai_digits, tai_decimals), tai_x, m + 2 * o, kel_anchor_centre, text));
    kel_chart_keep(chart, text_at("1", max, m + 0.5 * o, kel_anchor_centre, text));
}
