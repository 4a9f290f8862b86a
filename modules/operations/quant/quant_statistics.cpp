// Goodness of a classification: counts per class, the Jenks and Tai
// factors and the between- and within-class variances.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "modules/operations/quant/quant_methods.h"

bool tq_quant_compute_statistics(std::span<const double> sorted, std::span<const double> thresholds,
                                 std::span<const std::uint32_t> starts, std::uint16_t class_nb,
                                 tq_quant_statistics& out, tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::size_t n = class_nb;
    if (n == 0 || starts.size() != n || count == 0 || thresholds.size() != n + 1 || starts[0] != 0) return false;

    // Counts and sums: a class begins at each value its start names.
    std::vector<std::uint32_t> counts(n, 0);
    std::vector<double> sums(n, 0.0);
    double total = 0;
    std::size_t c = 0;
    for (std::size_t p = 0; p < count; ++p) {
        while (c + 1 < n && starts[c + 1] == p) ++c;
        ++counts[c];
        sums[c] += sorted[p];
        total += sorted[p];
    }
    const double mean_all = total / double(count);

    // Class means; a class averaging exactly 0 takes half its width (so
    // that the Jenks factor stays finite), and that mean serves below too.
    // A class of zero width adds nothing (its term is 0 / m - 0 / c).
    std::vector<double> means(n, 0.0);
    double jenks = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (counts[j] == 0) continue;
        means[j] = sums[j] / double(counts[j]);
        const double width = double(thresholds[j + 1]) - double(thresholds[j]);
        if (means[j] == 0) means[j] = width / 2;
        const double middle = double(thresholds[j]) + width / 2;
        if (middle != 0 && width != 0) jenks += std::fabs(width / means[j] - width / middle);
    }

    // Tai: deviations from the class means against deviations from the
    // overall mean; within: squared deviations from the class means. One
    // walk over the values, class by class, each sum in value order, the
    // progress told a block at a time (a step per value and sum). No
    // degree of freedom is left for the within variance when there are no
    // more values than classes.
    const bool has_within = count > n;
    constexpr std::uint32_t block = 4096;
    double from_classes = 0;
    double from_mean = 0;
    double within = 0;
    {
        std::size_t p = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double mean = means[j];
            for (std::uint32_t k = 0; k < counts[j];) {
                const std::uint32_t end = std::min(counts[j], k + block);
                if (!progress.steps(std::uint64_t(end - k) * (has_within ? 2 : 1))) return false;
                for (; k < end; ++k, ++p) {
                    const double v = sorted[p];
                    from_classes += std::fabs(mean - v);
                    from_mean += std::fabs(mean_all - v);
                    within += (v - mean) * (v - mean);
                }
            }
        }
    }

    double between = 0;
    if (n > 1) {
        for (std::size_t j = 0; j < n; ++j)
            between += double(counts[j]) * (means[j] - mean_all) * (means[j] - mean_all);
        between /= double(n - 1);
    }

    if (has_within)
        within /= double(count - n);
    else {
        within = 0;
        progress.complete();
    }

    out.counts = std::move(counts);
    out.jenks_factor = jenks / double(n);
    out.tai_factor = from_mean == 0 ? 1.0 : 1.0 - from_classes / from_mean;
    out.between_class_variance = between;
    out.within_class_variance = within;
    return true;
}
