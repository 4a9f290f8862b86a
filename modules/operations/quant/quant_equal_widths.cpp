// Equal widths: n classes of the same width between the extremes.
#include "modules/operations/quant/quant_methods.h"

bool tq_quantize_equal_widths(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                              tq_quant_progress& progress) {
    const std::uint32_t n = class_nb;
    if (sorted.empty() || n == 0) return false;
    progress.begin(4, sorted.size());
    lists.automatic.clear();
    const double first = sorted.front();
    const double width = (sorted.back() - first) / double(n);
    // Running to i = n gives n + 1 thresholds, both ends included: values from 0 to 10 in 4
    // classes have a width of 2.5 and give 0, 2.5, 5, 7.5 and 10. Equal extremes give a width of
    // 0.
    for (std::uint32_t i = 0; i <= n; ++i) lists.automatic.push_back(first + double(i) * width);
    const bool done = tq_quant_assign_classes(sorted, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}
