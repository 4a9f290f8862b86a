/*
 * Finds the fewest significant digits that keep a set of numbers apart, and rounds or writes
 * numbers with such a count. tq_legend_significant_digits tries the counts upwards and lets
 * tq_round_significant do each trial; tq_legend_round then applies the count found to the whole
 * set in place. tq_legend_number_text does no search: its caller passes the count. Nothing is kept
 * between calls.
 */
#include "modules/area/prj/legend_numbers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/text/string.h"

double tq_round_significant(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) return value;
    digits = std::clamp(digits, 1, 17);
    // The power of ten of the last digit kept: 19 625 008.5 with 3 digits gives 7 - 3 + 1 = 5, so
    // it is rounded in units of 100 000 to 19 600 000.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - digits + 1;
    // Scaled by a power of ten held exactly where one can be (10^k, k up
    // to 22): dividing by 10^-k would round 0.07 to 0.07000000000000001.
    if (exponent >= 0) {
        const double q = std::pow(10.0, exponent);
        return std::round(value / q) * q;
    }
    const double q = std::pow(10.0, -exponent);
    return std::round(value * q) / q;
}

int tq_legend_significant_digits(std::span<const double> values) {
    std::vector<double> sorted;
    try {
        for (const double v : values)
            if (std::isfinite(v)) sorted.push_back(v);
    } catch (const std::bad_alloc&) {
        return tq_legend_most_digits;
    }
    if (sorted.empty()) return tq_legend_most_digits;
    std::sort(sorted.begin(), sorted.end());
    // Equal numbers must go first: a distance of 0 would leave them no room, and only an exact
    // rounding would fit.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Each number's room: a hundredth of its distance to the nearest other
    // number, or of its own size when it stands alone.
    std::vector<double> room(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        double nearest = HUGE_VAL;
        if (i > 0) nearest = sorted[i] - sorted[i - 1];
        if (i + 1 < sorted.size()) nearest = std::min(nearest, sorted[i + 1] - sorted[i]);
        if (!std::isfinite(nearest)) nearest = std::fabs(sorted[i]);
        room[i] = nearest / 100.0;
    }
    // For 14 474.67 with a room of 71.13, two digits move it by 474.67 and three by 25.33, so its
    // set needs at least three. The last count is returned untried.
    for (int digits = 1; digits < tq_legend_most_digits; ++digits) {
        bool fits = true;
        for (std::size_t i = 0; i < sorted.size() && fits; ++i)
            fits = std::fabs(tq_round_significant(sorted[i], digits) - sorted[i]) <= room[i];
        if (fits) return digits;
    }
    return tq_legend_most_digits;
}

void tq_legend_round(std::span<double> values) {
    const int digits = tq_legend_significant_digits(values);
    for (double& v : values) v = tq_round_significant(v, digits);
}

bool tq_legend_number_text(double value, bool automatic, std::int16_t digits_before, std::int16_t digits_after,
                           kel_string& out, int significant) {
    const bool ok = automatic ? out.set_double_grouped(tq_round_significant(value, significant))
                              : out.set_double_grouped_fixed(value, static_cast<std::uint8_t>(digits_before),
                                                             static_cast<std::uint8_t>(digits_after));
    out.trim();
    return ok;
}

tq_legend_scale_tops tq_legend_sign_tops(double smallest, double largest, double reference) {
    const double r = std::fabs(reference);
    // Zero as the largest value counts as both signs and gives a positive top of 0. With -500, 12
    // 000 and a reference of 10 000 the tops are 10 000 and 500.
    if (smallest < 0 && largest >= 0) return {std::min(r, largest), std::min(r, -smallest)};
    return {r, r};
}
