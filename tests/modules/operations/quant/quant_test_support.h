// Helpers of the classification tests: a progress counter that can ask for
// a stop, and the Jenks tables filled the plain way, every candidate of
// every row, as a reference for the faster fill.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "modules/operations/quant/quant_methods.h"

class quant_steps : public tq_quant_progress {
public:
    // Asks for a stop once more than `allowed` steps were done.
    explicit quant_steps(std::uint64_t allowed = std::numeric_limits<std::uint64_t>::max()) : allowed_(allowed) {}
    bool stop_requested() const override { return done() > allowed_; }

private:
    std::uint64_t allowed_;
};

// The Jenks tables filled the plain way: for every row i, b from i down to
// 0 with the running sums, every column taking each candidate at or below
// what it holds.
struct plain_jenks {
    std::vector<std::vector<double>> var;
    std::vector<std::vector<std::size_t>> lcl;
};

inline plain_jenks plain_jenks_tables(const std::vector<double>& u, std::size_t n) {
    const std::size_t count = u.size();
    plain_jenks t{std::vector<std::vector<double>>(count, std::vector<double>(n, 0.0)),
                  std::vector<std::vector<std::size_t>>(count, std::vector<std::size_t>(n, 0))};
    for (std::size_t r = 1; r < count; ++r)
        for (std::size_t c = 0; c < n; ++c) t.var[r][c] = 1e30;
    for (std::size_t i = 1; i < count; ++i) {
        double* var = t.var[i].data();
        std::size_t* lcl = t.lcl[i].data();
        double s1 = 0, s2 = 0, w = 0, d = 0;
        for (std::size_t b = i + 1; b-- > 0;) {
            s1 += u[b];
            s2 += u[b] * u[b];
            w += 1;
            d = s2 - s1 * s1 / w;
            if (b > 0) {
                const double* before = t.var[b - 1].data();
                for (std::size_t j = 1; j < n; ++j) {
                    if (var[j] >= before[j - 1] + d) {
                        lcl[j] = b;
                        var[j] = before[j - 1] + d;
                    }
                }
            }
        }
        lcl[0] = 0;
        var[0] = d;
    }
    return t;
}

// The thresholds before clamping of n classes: the first value of each
// class of the least-squares partition, backtracked from tables of n
// columns or more, the maximum repeated up to n + 1 entries.
inline std::vector<double> plain_jenks_thresholds(const plain_jenks& tables, const std::vector<double>& u,
                                                  std::size_t n) {
    const std::size_t count = u.size();
    std::vector<double> list;
    std::size_t m = count;
    for (std::size_t t = 0; t < n && m >= 1; ++t) {
        m = tables.lcl[m - 1][n - 1 - t];
        list.insert(list.begin(), u[m]);
    }
    while (list.size() < n + 1) list.push_back(u[count - 1]);
    return list;
}

inline std::vector<double> plain_jenks_thresholds(const std::vector<double>& u, std::size_t n) {
    return plain_jenks_thresholds(plain_jenks_tables(u, n), u, n);
}

// The sum of squared deviations within the n classes that begin at the
// first values given (each at the first sorted value at or above it),
// two passes in long double.
inline long double within_deviations(const std::vector<double>& sorted, const std::vector<double>& firsts,
                                     std::size_t n) {
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < n && k < firsts.size(); ++k)
        starts.push_back(std::size_t(std::lower_bound(sorted.begin(), sorted.end(), firsts[k]) - sorted.begin()));
    starts.push_back(sorted.size());
    long double total = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        if (starts[k + 1] <= starts[k]) continue;
        long double mean = 0;
        for (std::size_t p = starts[k]; p < starts[k + 1]; ++p) mean += sorted[p];
        mean /= (long double)(starts[k + 1] - starts[k]);
        for (std::size_t p = starts[k]; p < starts[k + 1]; ++p) total += (sorted[p] - mean) * (sorted[p] - mean);
    }
    return total;
}

// Breaks that equal the plain walk's, or, where the walk's raw sums lose
// the digits that tell partitions apart (values far from zero), a
// partition whose squared deviations are no larger than the walk's.
inline ::testing::AssertionResult as_good_as_the_walk(const std::vector<double>& sorted,
                                                      const std::vector<double>& breaks,
                                                      const std::vector<double>& walked, std::size_t n,
                                                      bool walk_sums_exact) {
    if (breaks == walked) return ::testing::AssertionSuccess();
    if (walk_sums_exact) return ::testing::AssertionFailure() << "other breaks than the plain walk's";
    const long double ours = within_deviations(sorted, breaks, n);
    const long double theirs = within_deviations(sorted, walked, n);
    if (ours <= theirs * (1 + 1e-12L)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "deviations " << double(ours) << " above the walk's " << double(theirs);
}
