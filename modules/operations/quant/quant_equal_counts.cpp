// Equal counts: classes by rank, each closed at the first position at or
// beyond i N / n (the step held in single precision).
#include <algorithm>

#include "modules/operations/quant/quant_methods.h"

bool tq_quantize_equal_counts(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                              tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::uint32_t n = class_nb;
    if (count == 0 || n == 0) return false;
    progress.begin(4, count);
    lists.classes.clear();
    lists.automatic.clear();
    lists.starts.clear();
    lists.classes.reserve(count);

    const float step = static_cast<float>(double(count) / double(n));
    std::uint32_t i = 1;
    bool new_class = true;
    // The progress is told a block of steps at a time.
    constexpr std::size_t block = 4096;
    for (std::size_t p = 1; p <= count; ++p) {
        if ((p - 1) % block == 0 && !progress.steps(std::min(block, count - p + 1))) return false;
        const double v = sorted[p - 1];
        lists.classes.push_back(i);
        if (new_class) {
            lists.automatic.push_back(v);
            lists.starts.push_back(static_cast<std::uint32_t>(p - 1));
            new_class = false;
        }
        if (double(p) >= double(i) * double(step) && i < n) {
            ++i;
            new_class = true;
        }
    }
    const double last = sorted.back();
    lists.automatic.push_back(last);
    while (lists.automatic.size() < std::size_t(n) + 1) lists.automatic.push_back(last);
    while (lists.starts.size() < n) lists.starts.push_back(tq_quant_no_start);
    progress.add_to_total(lists.classes.size());
    return true;
}
