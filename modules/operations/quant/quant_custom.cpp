// Custom thresholds: the user's list, its inner entries sorted when out of
// order, its ends replaced by the extremes of the data.
#include <algorithm>
#include <cmath>

#include "modules/operations/quant/quant_methods.h"

bool tq_quantize_custom(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                        tq_quant_progress& progress) {
    const std::uint32_t n = class_nb;
    if (sorted.empty() || n == 0) return false;
    progress.begin(4, sorted.size());
    lists.custom.resize(std::size_t(n) + 1, 0.0);
    lists.automatic.resize(std::size_t(n) + 1, 0.0);

    // Only the inner entries T_2 .. T_n take part; the ends become the
    // extremes anyway. An entry that is not a number sorts last, so that
    // the order stays a strict one.
    auto before = [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
    auto inner_begin = lists.custom.begin() + 1;
    auto inner_end = lists.custom.end() - 1;
    if (inner_begin < inner_end && !std::is_sorted(inner_begin, inner_end)) std::sort(inner_begin, inner_end, before);

    const bool done = tq_quant_assign_classes(sorted, lists.custom, class_nb, false, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}
