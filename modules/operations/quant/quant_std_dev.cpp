// Standard deviation: thresholds every f sigma on either side of the mean
// (or of zero), sigma the population standard deviation.
#include <cmath>

#include "modules/operations/quant/quant_methods.h"

// Reads the values twice, for the mean and then the squares; a refused step returns false with the
// automatic thresholds already cleared.
bool tq_quantize_standard_deviation(std::span<const double> sorted, std::uint16_t class_nb, double factor,
                                    bool zero_centred, tq_quant_lists& lists, tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::uint32_t n = class_nb;
    if (count == 0 || n == 0) return false;
    progress.begin(6, count);
    lists.automatic.clear();

    double sum = 0;
    for (double v : sorted) {
        if (!progress.step()) return false;
        sum += v;
    }
    const double mean = sum / double(count);
    double squares = 0;
    for (double v : sorted) {
        if (!progress.step()) return false;
        squares += (v - mean) * (v - mean);
    }
    const double sigma = std::sqrt(squares / double(count));
    // Only the centre moves to zero: sigma is still measured from the mean.
    const double centre = zero_centred ? 0.0 : mean;
    const double half = double(n) * 0.5;
    // Gives n + 1 thresholds, not clipped to the data. With centre 10, sigma 2 and factor 1, four
    // classes give 6, 8, 10, 12, 14; three give 7, 9, 11, 13, with the centre inside the middle
    // class.
    for (std::uint32_t i = 0; i <= n; ++i) lists.automatic.push_back(centre + (double(i) - half) * (factor * sigma));

    const bool done = tq_quant_assign_classes(sorted, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}
