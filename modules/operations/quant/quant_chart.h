// The class histogram of a quantization, built as vector objects without a
// window: the drawing of kel_quant_draw (quant_draw.h), which only shows
// what is built here. Four stacked pictures of the classified values, in
// world units with y upward:
//   - a box-and-whiskers plot (green) in the lowest band, from y = o to
//     y1 = o + H / 5;
//   - a 50-bin frequency staircase (black) with the cumulative curve of
//     the values (blue) from y1 to y2 = o + 3H / 5;
//   - the density of each class (red bars: count / width) from y2 to m - o;
//   - above the chart, the Tai factor on a red-yellow-green gauge;
// with the value axis, its labels and, in custom mode, one grey handle per
// inner threshold in a second list (the one the user drags).
//
// Layout for a view of w x h pixels (20 taken off each), values from min
// to max (W = max - min): margin g = 15 W / 100 each side, height
// m = (h - 20)(W + 2g) / (w - 20), unit o = m / 10 (text heights 0.4 o),
// H = m - 2o; the map extent is x from min - g to max + g, y from 0 to m,
// shown in the device area (0, 0)-(w - 20, h - 20).
//
// Nothing is built (false) without values, classes, box statistics or
// n - 1 inner thresholds, when max <= min, in a view 20 pixels wide or
// high or less, or when no class has a positive density. Objects that
// cannot be made (memory) are left out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/graphics/vector.h"

class kel_bw_info;
class kel_vect_list;

// The frequency staircase has this many bins.
inline constexpr std::uint32_t tq_quant_bin_total = 50;
// Pixels of the view's width and height left out of the device area.
inline constexpr int tq_quant_view_margin = 20;

// What the chart draws; nothing here is owned.
struct tq_quant_chart_data {
    std::span<const double> values;               // sorted ascending
    std::span<const std::uint32_t> class_counts;  // one per class (n)
    std::span<const double> inner_thresholds;     // the n - 1 between classes
    const kel_bw_info* box = nullptr;
    double tai = 0;
    bool custom = false;  // the handles are drawn

    std::uint32_t class_count() const { return static_cast<std::uint32_t>(class_counts.size()); }
    double minimum() const { return values.empty() ? 1e30 : values.front(); }
    double maximum() const { return values.empty() ? -1e30 : values.back(); }
};

// The quantities of one drawing (see the top of this file).
struct tq_quant_chart_frame {
    double min = 0, max = 0;
    double width = 0;   // W
    double margin = 0;  // g
    double height = 0;  // m
    double unit = 0;    // o
    double inner = 0;   // H
    double y1 = 0, y2 = 0;
    double bar_room = 0;            // a = 2H / 5
    std::vector<double> densities;  // per class
    double largest_density = 0;
    std::array<std::uint32_t, tq_quant_bin_total> bins{};
    std::uint32_t largest_bin = 0;
    kel_bounds extent;
    kel_bounds device_area;
};

// The density of each class (count / width) into out (n entries); class 1
// spans [min, t1], class k [t(k-1), tk], class n [t(n-1), max]. A class of
// zero or negative width that holds values gets the largest density. One
// class: count / (max - min). Returns the largest density (-1e30 when no
// class has a positive width).
double tq_quant_class_densities(const tq_quant_chart_data& data, std::vector<double>& out);

// The values counted in 50 bins of width (max - min) / 50 over the sorted
// values, the maximum in the last bin; returns the largest count.
std::uint32_t tq_quant_bin_counts(std::span<const double> values, double min, double max,
                                  std::array<std::uint32_t, tq_quant_bin_total>& out);

// The layout for a view of that size; false when nothing can be drawn
// (missing data, max <= min, a view of 20 pixels or less either way, no
// positive density).
[[nodiscard]] bool tq_quant_chart_layout(const tq_quant_chart_data& data, int view_width, int view_height,
                                         tq_quant_chart_frame& frame);

// Appends the chart's objects to chart and, in custom mode, one handle per
// inner threshold to handles (both lists keep what they are given).
void tq_build_quant_chart(const tq_quant_chart_data& data, const tq_quant_chart_frame& frame, kel_vect_list& chart,
                          kel_vect_list& handles);
