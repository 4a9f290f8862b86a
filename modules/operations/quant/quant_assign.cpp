// The class walk shared by every method but equal counts: one pass over the
// sorted values against the thresholds.
#include <cstddef>

#include "base/graphics/vector.h"
#include "modules/operations/quant/quant_methods.h"

bool tq_quant_assign_classes(std::span<const double> sorted, std::vector<double>& thresholds, std::uint16_t class_nb,
                             bool clamp, tq_quant_lists& lists, tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::uint32_t n = class_nb;
    if (count == 0 || n == 0 || thresholds.size() != std::size_t(n) + 1) return false;
    lists.classes.clear();
    lists.starts.clear();
    lists.classes.reserve(count);
    lists.starts.reserve(n);

    const double first = sorted.front();
    const double last = sorted.back();
    std::vector<double>& t = thresholds;
    t[0] = first;
    if (clamp) {
        for (std::uint32_t k = 1; k <= n; ++k) {
            if (t[k] < t[k - 1]) t[k] = t[k - 1];
            if (double(t[k]) > last) t[k] = last;
        }
    }
    t[n] = last;

    const double scale = last - first;
    std::uint32_t c = 1;  // current class, 1-based
    double lo = t[0];
    double hi = t[1];
    // Moves up past every threshold at or below v, v starting each class
    // entered, unless the current class has zero width at v (it then keeps
    // v); the same test ends the climb at a zero-width class.
    auto climb = [&](double v, std::uint32_t index) {
        auto zero_width_at_v = [&] { return kel_nearly_equal(lo, hi, scale) && kel_nearly_equal(v, hi, scale); };
        if (zero_width_at_v()) return;
        while (c < n && hi <= v) {
            lo = hi;
            hi = t[c + 1];
            lists.starts.push_back(index);
            ++c;
            if (zero_width_at_v()) break;
        }
    };

    climb(first, 0);  // leading empty classes
    for (std::size_t p = 0; p < count; ++p) {
        if (!progress.step()) return false;
        lists.classes.push_back(c);
        if (p == 0) lists.starts.push_back(0);
        if (p + 1 < count && c < n) climb(sorted[p + 1], static_cast<std::uint32_t>(p + 1));
    }
    while (lists.starts.size() < n) lists.starts.push_back(tq_quant_no_start);
    return true;
}
