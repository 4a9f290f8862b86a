// Recursive averages (nested means): every range is split at its mean,
// down to 2^k classes.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "modules/operations/quant/quant_methods.h"

namespace {

struct splitter {
    std::span<const double> v;
    std::vector<double>& t;
    std::vector<std::uint8_t>& set;
    tq_quant_progress& progress;
    bool stopped = false;

    // The mean of v[first..last] as the double sum over their count.
    bool range_mean(std::size_t first, std::size_t last, double& mean) {
        double sum = 0;
        for (std::size_t p = first; p <= last; ++p) {
            if (!progress.step()) {
                stopped = true;
                return false;
            }
            sum += v[p];
        }
        mean = sum / double(last - first + 1);
        return true;
    }

    // Splits v[first..last] at its mean: the threshold halfway between low
    // and high (1-based) takes that mean; false when no value of the range
    // reaches it.
    bool split(std::size_t first, std::size_t last, std::uint32_t low, std::uint32_t high, int depth) {
        if (first == last) return true;
        double mean = 0;
        if (!range_mean(first, last, mean)) return false;
        // The mean of equal values may round above them (three 0.1s give
        // 0.10000000000000002): it never lies beyond the range.
        mean = std::min(std::max(mean, v[first]), v[last]);
        std::size_t c = first;
        while (c <= last && v[c] < mean) ++c;
        if (c > last) return false;
        const std::size_t lower_last = c == first ? first : c - 1;
        const std::uint32_t m = (low + high) / 2;
        t[m - 1] = mean;
        set[m] = 1;
        if (depth <= 1) return true;
        return split(first, lower_last, low, m, depth - 1) && split(c, last, m, high, depth - 1);
    }
};

}  // namespace

bool tq_quantize_recursive_averages(std::span<const double> sorted, std::uint16_t& class_nb, tq_quant_lists& lists,
                                    tq_quant_progress& progress) {
    if (sorted.empty() || class_nb == 0) return false;
    progress.begin(4, sorted.size());

    int k = static_cast<int>(std::floor(std::log(double(class_nb)) / std::log(2.0) + 0.5));
    if (k == 0) k = 3;
    const auto n = static_cast<std::uint32_t>(std::pow(2.0, k));
    class_nb = static_cast<std::uint16_t>(n);

    lists.automatic.assign(std::size_t(n) + 1, 0.0);
    lists.automatic.front() = sorted.front();
    lists.automatic.back() = sorted.back();
    std::vector<std::uint8_t> set(std::size_t(n) + 2, 0);  // 1-based flags
    set[1] = 1;
    set[n + 1] = 1;

    splitter s{sorted, lists.automatic, set, progress};
    if (!s.split(0, sorted.size() - 1, 1, n + 1, k)) return false;
    // A range that could not be split leaves its thresholds unset: they
    // repeat the one before, giving classes of zero width.
    for (std::uint32_t i = 2; i <= n + 1; ++i)
        if (!set[i]) lists.automatic[i - 1] = lists.automatic[i - 2];

    const bool done = tq_quant_assign_classes(sorted, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}
