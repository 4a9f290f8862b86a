// Jenks natural breaks: the partition of the sorted values into n classes
// of contiguous values with the least sum of squared deviations within the
// classes, found by dynamic programming over two tables of N rows and n
// columns: VAR[i][j], the least sum for the values 0..i in j + 1 classes,
// and LCL[i][j], where the last of those classes begins.
//
// Row i is filled by extending its last class downwards from value i: for
// b = i, i - 1, ..., 1, d is the sum of squared deviations of the values
// b..i (s2 - s1 * s1 / w, s1 and s2 accumulated from value i down), and
// every column j >= 1 takes VAR[b - 1][j - 1] + d when that is at or below
// what it holds. Since b runs downwards and equality also replaces, among
// equal totals the smallest b (the longest last class) wins. Column 0 is
// the deviation of the values 0..i; row 0 is 0 throughout, so the first
// classes may also pile up, empty, on the first value.
//
// Three things make it faster than the plain table walk without changing a
// single decision:
// - the deviations d of a row are computed once, and each column then
//   takes its candidates VAR[b - 1][j - 1] + d a chunk at a time (the
//   least of the chunk, and the smallest b giving it), two by two in
//   vector registers; the tables are kept column by column for that;
// - a column stops walking once no smaller b can do better: a candidate
//   below b0 is at least VAR[b0 - 1][j] + d(b0) (the best split of the
//   values 0..b0-1 in one class more, plus the deviation of b0..i, which
//   only grows as the class does), so once that, less a margin covering
//   the rounding of the sums, is beyond the column's best, the column is
//   done;
// - column 0 needs the full sums down to value 0 for every row: they are
//   run for eight rows at once, each lane adding the same values in the
//   same order as the walk of its row would.
// The candidates themselves are the same doubles, so the tables come out
// as the full walk makes them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/operations/quant/quant_methods.h"

std::vector<double> tq_jenks_leading_deviations(std::span<const double> v) {
    const std::size_t count = v.size();
    std::vector<double> out(count, 0.0);
    if (count == 0) return out;
    std::vector<double> squares(count);
    for (std::size_t p = 0; p < count; ++p) squares[p] = v[p] * v[p];

    constexpr std::size_t lanes = 8;
    std::size_t r0 = 0;
    for (; r0 + lanes <= count; r0 += lanes) {
        // Lane k holds row r0 + k and adds v[r0 + k - t] at step t.
        double s1[lanes] = {};
        double s2[lanes] = {};
        for (std::size_t t = 0; t <= r0; ++t) {
            const double* a = v.data() + (r0 - t);
            const double* q = squares.data() + (r0 - t);
            for (std::size_t k = 0; k < lanes; ++k) {
                s1[k] += a[k];
                s2[k] += q[k];
            }
        }
        for (std::size_t k = 0; k < lanes; ++k) {
            for (std::size_t p = k; p-- > 0;) {
                s1[k] += v[p];
                s2[k] += squares[p];
            }
            const double w = double(r0 + k + 1);
            out[r0 + k] = s2[k] - s1[k] * s1[k] / w;
        }
    }
    for (std::size_t i = r0; i < count; ++i) {
        double s1 = 0;
        double s2 = 0;
        for (std::size_t p = i + 1; p-- > 0;) {
            s1 += v[p];
            s2 += squares[p];
        }
        out[i] = s2 - s1 * s1 / double(i + 1);
    }
    return out;
}

namespace {

constexpr double unreached = 1e30;
// Candidates of one column compared at a time; a closed column has seen
// at most this many more than it needed.
constexpr std::size_t chunk = 64;

// The two tables, column by column (column j of VAR at var_ + j * count),
// and the deviations of the row being filled, by b.
class jenks_tables {
public:
    jenks_tables(std::span<const double> v, std::size_t n) : v_(v), count_(v.size()), n_(n) {}

    // False when memory is short.
    bool allocate() {
        try {
            var_.assign(count_ * n_, 0.0);
            lcl_.assign(count_ * n_, 0);
            squares_.resize(count_);
            margins_.resize(count_);
            d_.resize(count_ + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Bound of the rounding error of any d or table total of row i,
        // relative to the sum of the squares of the values 0..i (a generous
        // multiple of the textbook bound for running sums), so that closing
        // a column early never skips a candidate that could still win.
        const double per_square = double(n_ + 3) * 4.0 * std::numeric_limits<double>::epsilon();
        double sum_of_squares = 0;
        for (std::size_t p = 0; p < count_; ++p) {
            squares_[p] = v_[p] * v_[p];
            sum_of_squares += squares_[p];
            margins_[p] = per_square * (3.0 * double(p + 1) + 16.0) * sum_of_squares;
        }
        return true;
    }

    void set_first_column(const std::vector<double>& leading) {
        for (std::size_t i = 1; i < count_; ++i) var_[i] = leading[i];
    }

    // Row i, column by column. Each column takes its candidates in chunks
    // going down from b = i: the least total of a chunk, and among equal
    // totals the smallest b, replaces the best so far when it is at or
    // below it, as the candidate-by-candidate walk would. The column is
    // closed once no smaller b can do better: the best split of the values
    // 0..b-1 in one class more, plus d_b, is beyond its best.
    void fill_row(std::size_t i) {
        low_ = i + 1;
        s1_ = 0;
        s2_ = 0;
        w_ = 0;
        const double margin = margins_[i];
        for (std::size_t j = 1; j < n_; ++j) {
            const double* before = var_.data() + (j - 1) * count_;  // candidate b: before[b - 1] + d_[b]
            const double* more = var_.data() + j * count_;
            double best = unreached;
            std::uint32_t where = 0;
            for (std::size_t hi = i; hi >= 1;) {
                const std::size_t lo = hi >= chunk ? hi - chunk + 1 : 1;
                deviations_down_to(lo);
                const double least = least_candidate(before, lo, hi);
                if (best >= least) {
                    for (std::size_t b = lo; b <= hi; ++b) {
                        if (before[b - 1] + d_[b] == least) {
                            best = least;
                            where = static_cast<std::uint32_t>(b);
                            break;
                        }
                    }
                }
                if (more[lo - 1] + d_[lo] - margin > best) break;
                hi = lo - 1;
            }
            var_[j * count_ + i] = best;
            lcl_[j * count_ + i] = where;
        }
    }

    std::uint32_t limit(std::size_t row, std::size_t column) const { return lcl_[column * count_ + row]; }

private:
    // d_b of the current row for every b >= lo: the sums run from value i
    // down, one value at a time, as the plain walk adds them.
    void deviations_down_to(std::size_t lo) {
        while (low_ > lo) {
            const std::size_t b = --low_;
            s1_ += v_[b];
            s2_ += squares_[b];
            w_ += 1;
            d_[b] = s2_ - s1_ * s1_ / w_;
        }
    }

    double least_candidate(const double* before, std::size_t lo, std::size_t hi) const {
        std::size_t b = lo;
        double least = unreached;
#if defined(__SSE2__)
        __m128d pair = _mm_set1_pd(unreached);
        for (; b + 1 <= hi; b += 2)
            pair = _mm_min_pd(pair, _mm_add_pd(_mm_loadu_pd(before + b - 1), _mm_loadu_pd(d_.data() + b)));
        double two[2];
        _mm_storeu_pd(two, pair);
        least = std::min(two[0], two[1]);
#endif
        for (; b <= hi; ++b) least = std::min(least, before[b - 1] + d_[b]);
        return least;
    }

    std::span<const double> v_;
    std::size_t count_;
    std::size_t n_;
    std::vector<double> var_;
    std::vector<std::uint32_t> lcl_;
    std::vector<double> squares_;
    std::vector<double> margins_;
    std::vector<double> d_;
    std::size_t low_ = 0;
    double s1_ = 0;
    double s2_ = 0;
    double w_ = 0;
};

}  // namespace

bool tq_quantize_jenks(std::span<const double> v, std::uint16_t class_nb, tq_quant_lists& lists,
                       tq_quant_progress& progress) {
    const std::size_t count = v.size();
    const std::size_t n = class_nb;
    if (count == 0 || n == 0) return false;
    progress.begin(5, count);
    lists.automatic.clear();
    if (count > tq_jenks_max_values) return false;
    if (std::uint64_t(count) * n * (sizeof(double) + sizeof(std::uint32_t)) > tq_jenks_table_limit) return false;

    jenks_tables tables(v, n);
    if (!tables.allocate()) return false;
    if (n > 1) {
        try {
            tables.set_first_column(tq_jenks_leading_deviations(v));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (n > 1) tables.fill_row(i);
        if (!progress.step()) return false;
    }

    // Back from the last value: the first value of each class, last class
    // first. A path that reaches value 0 before the first column ends the
    // list early; the missing thresholds then repeat the maximum.
    std::vector<float> firsts;
    std::size_t m = count;
    for (std::size_t t = 0; t < n && m >= 1; ++t) {
        m = tables.limit(m - 1, n - 1 - t);
        firsts.push_back(static_cast<float>(v[m]));
    }
    lists.automatic.assign(firsts.rbegin(), firsts.rend());
    while (lists.automatic.size() < n + 1) lists.automatic.push_back(static_cast<float>(v[count - 1]));

    const bool done = tq_quant_assign_classes(v, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}
