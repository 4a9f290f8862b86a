// Jenks natural breaks: the partition of the sorted values into n classes
// of contiguous values with the least sum of squared deviations within the
// classes, by dynamic programming over two tables of N rows and n columns:
// VAR[i][j], the least sum for the values 0..i in j + 1 classes, and
// LCL[i][j], where the last of those classes begins.
//
// Column 0 is the deviation of the values 0..i; row 0 is 0 throughout, so
// the first classes may pile up, empty, on the first value. Every other
// entry is the least of the candidates VAR[b - 1][j - 1] + d(b, i), b = 1
// .. i, with d(b, i) the sum of squared deviations of the values b..i, and
// among equal totals the smallest b (the longest last class) wins, as in
// the walk that tries b = i, i - 1, ..., 1 and keeps every candidate at or
// below what it holds.
//
// What makes it O(n N log N) instead of O(n N^2):
// - d(b, i) comes from prefix sums of the values and of their squares, in
//   constant time: d = s2 - s1 * s1 / w, s1 and s2 the sums of the values
//   and of their squares over b..i, w their count. The prefix sums are
//   compensated (each carries the rounding error of its running sum), so
//   that a difference of two of them is the sum of the range to about an
//   ulp of that sum, however long the prefix;
// - the least squares cost d is a Monge array: for rows i < i' the
//   smallest best b of row i is at or below that of row i' (the optimal
//   splits are monotone). A column is filled by divide and conquer over its
//   rows: the middle row tries every b between the best b of the nearest
//   rows already filled below and above it, then each half of the rows
//   recurses with the range cut at that b. Each level of the recursion
//   tries about N candidates, and there are log2 N levels;
// - the candidates of a row are tried eight at a time in vector lanes; a
//   lane keeps the first least candidate it meets, and the lanes then give
//   the least total at the smallest b;
// - the last row of a column tries every b, so that a column complete but
//   for its last row (what the breaks into one class more need) gives what
//   the complete column gives;
// - the tables stay with their values (tq_jenks_tables), so that another
//   class count over the same values computes only what is missing.
//
// The sums, and hence every total, are exact when the values are
// multiples of a common power of two small enough that every sum of values
// and of squares fits in 53 bits (counts and other integers, values in
// steps of 1/8, ...): then each d is the very double that the walk summing
// from value i down computes, and so is every table entry (values whose
// squares would overflow are summed scaled down by a power of two, which
// changes no decision). Other values are shifted by their median before
// they are summed, so that classes of values far from zero but close to
// one another keep their precision where sums of the raw squares cancel to
// rounding noise (values whose squares would overflow are scaled down as
// well), and a range of equal values deviates by exactly 0 where the
// walk's running sums leave a rounding residue. Both give the least squares
// partition, ties resolved by the smallest b; only candidates within
// rounding of each other may be decided otherwise than by the raw walk.
//
// Every total starts at infinity, where the walk started at 1e30 and so
// kept no candidate at all beyond it (values spread by 1e15 or more).
//
// The kernels are compiled for vectors of 8, 4 and 2 doubles and the widest
// the processor runs is chosen; every width gives the same tables.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "modules/operations/quant/quant_methods.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();
// Candidates tried between two looks at a stop request.
constexpr std::uint64_t candidates_per_poll = std::uint64_t(1) << 18;

// The least candidate of a row: its total and its b (0: none, every
// candidate being NaN or infinite).
struct best_split {
    double total = infinite;
    std::uint32_t start = 0;
};

// The prefix sums the deviations are made of, and the row being filled.
struct row_sums {
    const double* sum;           // sum of the values 0..p-1 at [p], rounded
    const double* sum_error;     // what the rounding of sum[p] left out
    const double* square;        // the same for the squares
    const double* square_error;  //
    // The first value of the run of equal values that value i ends (a
    // range of equal values deviates by exactly 0); none when the sums are
    // exact anyway.
    const std::uint32_t* run_first;
    const double* reciprocals;  // 1 / (count - p) at [p]
    std::size_t count;          // of the values
    const double* before;       // column j - 1 of VAR, at row 0
};

// Counts one progress step every `rows_per_step` rows, and looks at a stop
// request every `candidates_per_poll` candidates.
class fill_progress {
public:
    fill_progress(tq_quant_progress& progress, std::uint64_t rows_per_step)
        : progress_(progress), rows_per_step_(rows_per_step) {}

    // Rows of one candidate each; false on a stop request.
    bool rows_done(std::size_t rows) { return advance(rows, rows); }

    // One row of `candidates` candidates; false on a stop request.
    bool row_done(std::size_t candidates) { return advance(candidates, 1); }

private:
    // Candidates tried and rows done: a progress step per rows_per_step
    // rows, a look at the stop request per candidates_per_poll candidates.
    bool advance(std::size_t candidates, std::size_t rows) {
        tried_ += candidates;
        rows_ += rows;
        if (rows_ >= rows_per_step_) {
            if (!progress_.steps(rows_ / rows_per_step_)) return false;
            rows_ %= rows_per_step_;
        }
        if (tried_ >= candidates_per_poll) {
            tried_ = 0;
            if (progress_.stop_requested()) return false;
        }
        return true;
    }

    tq_quant_progress& progress_;
    std::uint64_t rows_per_step_;
    std::uint64_t rows_ = 0;
    std::uint64_t tried_ = 0;
};

// The kernels of each vector width (see quant_jenks_lanes.h).
#define JENKS_LANES 2
#define JENKS_LANES_NAMESPACE jenks_lanes_2
#define JENKS_FUSED_QUOTIENT 0
#include "modules/operations/quant/quant_jenks_lanes.h"
#undef JENKS_LANES
#undef JENKS_LANES_NAMESPACE
#undef JENKS_FUSED_QUOTIENT

#if defined(__x86_64__) && defined(__GNUC__)
// Every function of a wide width (its lambdas included) is made for that
// width's processors: GCC takes its target options, clang (which defines
// __GNUC__ too but passes over them) an attribute put on each function.
#define JENKS_WIDE_KERNELS 1
#define JENKS_FUSED_QUOTIENT 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("arch=x86-64-v3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v3")
#endif
#define JENKS_LANES 4
#define JENKS_LANES_NAMESPACE jenks_lanes_4
#include "modules/operations/quant/quant_jenks_lanes.h"
#undef JENKS_LANES
#undef JENKS_LANES_NAMESPACE
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("arch=x86-64-v4"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
#endif
#define JENKS_LANES 8
#define JENKS_LANES_NAMESPACE jenks_lanes_8
#include "modules/operations/quant/quant_jenks_lanes.h"
#undef JENKS_LANES
#undef JENKS_LANES_NAMESPACE
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef JENKS_FUSED_QUOTIENT
#endif

// The kernels for one vector width.
struct jenks_kernels {
    std::size_t width;
    bool (*fill_column)(const row_sums&, double*, std::uint32_t*, fill_progress&);
    best_split (*best_in_row)(const row_sums&, std::size_t, std::size_t, std::size_t);
};

constexpr jenks_kernels kernels_2{2, &jenks_lanes_2::column, &jenks_lanes_2::row};
#ifdef JENKS_WIDE_KERNELS
constexpr jenks_kernels kernels_4{4, &jenks_lanes_4::column, &jenks_lanes_4::row};
constexpr jenks_kernels kernels_8{8, &jenks_lanes_8::column, &jenks_lanes_8::row};
#endif

bool runs(std::size_t width) {
#ifdef JENKS_WIDE_KERNELS
    __builtin_cpu_init();
    if (width == 8)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") && runs(4);
    if (width == 4)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
#endif
    return width == 2;
}

const jenks_kernels* set_of(std::size_t width) {
#ifdef JENKS_WIDE_KERNELS
    if (width == 8) return &kernels_8;
    if (width == 4) return &kernels_4;
#endif
    return width == 2 ? &kernels_2 : nullptr;
}

const jenks_kernels* widest() {
    for (std::size_t width : {8, 4})
        if (runs(width)) return set_of(width);
    return &kernels_2;
}

std::atomic<const jenks_kernels*> chosen_kernels{nullptr};

// The set in use: the widest the processor runs unless a narrower one was
// asked for.
const jenks_kernels& kernels() {
    const jenks_kernels* set = chosen_kernels.load(std::memory_order_acquire);
    if (!set) {
        set = widest();
        chosen_kernels.store(set, std::memory_order_release);
    }
    return *set;
}

// The exponent of the lowest bit set in a finite non-zero double.
int lowest_bit(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int exponent_field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (exponent_field != 0) mantissa |= std::uint64_t(1) << 52;
    const int unit = exponent_field == 0 ? -1074 : exponent_field - 1075;
    return unit + std::countr_zero(mantissa);
}

// Whether every sum of the values and every sum of their squares, over
// any range in any order, is exact: the values are multiples of 2^g with at
// most 26 significant bits above it (so that the squares are exact
// multiples of 2^2g), and the sum of their magnitudes stays below 2^52 x
// 2^g, that of their squares below 2^52 x 2^2g. The scale is then 1, or
// 2^-g where the squares of the values themselves would overflow or fall
// below the smallest double (a scale by a power of two changes no
// decision, every operation scaling exactly).
bool exact_frame(std::span<const double> v, double& scale) {
    scale = 1;
    int g = INT_MAX;
    double largest = 0, magnitudes = 0;
    for (const double x : v) {
        if (!std::isfinite(x)) return false;
        if (x == 0) continue;
        g = std::min(g, lowest_bit(x));
        largest = std::max(largest, std::fabs(x));
        magnitudes += std::fabs(x);
    }
    if (g == INT_MAX) return true;
    const double units = std::ldexp(largest, -g);
    const double unit_sum = std::ldexp(magnitudes, -g);
    // The sum of the squares in units of 2^2g is at most units x unit_sum.
    if (!(units < 0x1p26 && unit_sum < 0x1p52 && units * unit_sum < 0x1p52)) return false;
    double squares = 0;
    for (const double x : v) squares += x * x;
    if (2 * g < -1074 || !std::isfinite(squares)) scale = std::ldexp(1.0, -g);
    return true;
}

// Adds x to the running sum and its error term: sum + error stays the sum
// of everything added to within about an ulp of the error term.
inline void add_compensated(double& sum, double& error, double x) {
    const double total = sum + x;
    const double x_part = total - sum;
    error += (sum - (total - x_part)) + (x - x_part);
    sum = total;
}

}  // namespace

std::size_t tq_jenks_vector_width(std::size_t wanted) {
    if (wanted == 0) {
        chosen_kernels.store(widest(), std::memory_order_release);
    } else if (runs(wanted)) {
        chosen_kernels.store(set_of(wanted), std::memory_order_release);
    }
    return kernels().width;
}

// ---- the kept tables

void tq_jenks_tables::clear() {
    // Swapped with empty vectors: assigning {} would keep the capacity.
    std::vector<double>().swap(values_);
    std::vector<double>().swap(sums_);
    std::vector<std::uint32_t>().swap(run_first_);
    std::vector<double>().swap(var_);
    std::vector<std::uint32_t>().swap(lcl_);
    columns_ = 0;
}

bool tq_jenks_tables::holds(std::span<const double> sorted) const {
    return sorted.size() == values_.size() &&
           (sorted.empty() || std::memcmp(sorted.data(), values_.data(), sorted.size() * sizeof(double)) == 0);
}

std::size_t tq_jenks_tables::bytes() const {
    return values_.capacity() * sizeof(double) + sums_.capacity() * sizeof(double) +
           run_first_.capacity() * sizeof(std::uint32_t) + var_.capacity() * sizeof(double) +
           lcl_.capacity() * sizeof(std::uint32_t);
}

double tq_jenks_tables::total(std::size_t row, std::size_t column) const { return var_[column * values_.size() + row]; }

std::uint32_t tq_jenks_tables::start(std::size_t row, std::size_t column) const {
    return lcl_[column * values_.size() + row];
}

bool tq_jenks_tables::prepare_sums() {
    const std::size_t count = values_.size();
    // The frame the values are summed in: raw when every sum is exact,
    // else shifted by the median and, when the squares could overflow,
    // scaled down by a power of two.
    double shift = 0, scale = 1;
    run_first_.clear();
    if (!exact_frame(values_, scale)) {
        try {
            run_first_.resize(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t p = 0; p < count; ++p)
            run_first_[p] = p > 0 && values_[p] == values_[p - 1] ? run_first_[p - 1] : static_cast<std::uint32_t>(p);
        shift = values_[count / 2];
        const double reach = std::max(std::fabs(values_.front() - shift), std::fabs(values_.back() - shift));
        if (std::isfinite(reach) && reach > 0x1p400) scale = std::ldexp(1.0, 400 - std::ilogb(reach));
    }
    try {
        sums_.assign(4 * (count + 1) + count, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    double* sum = sums_.data();
    double* sum_error = sum + (count + 1);
    double* square = sum_error + (count + 1);
    double* square_error = square + (count + 1);
    double* reciprocals = square_error + (count + 1);
    for (std::size_t p = 0; p < count; ++p) reciprocals[p] = 1.0 / static_cast<double>(count - p);
    double s = 0, se = 0, q = 0, qe = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const double x = (values_[p] - shift) * scale;
        const double x2 = x * x;
        add_compensated(s, se, x);
        add_compensated(q, qe, x2);
        sum[p + 1] = s;
        sum_error[p + 1] = se;
        square[p + 1] = q;
        square_error[p + 1] = qe;
    }
    return true;
}

namespace {

// The prefix sums kept for `count` values (four runs of count + 1 doubles)
// and column `column` - 1 of VAR.
row_sums sums_before(const std::vector<double>& sums, const std::vector<std::uint32_t>& run_first, std::size_t count,
                     const std::vector<double>& var, std::size_t column) {
    const double* p = sums.data();
    return row_sums{p,
                    p + (count + 1),
                    p + 2 * (count + 1),
                    p + 3 * (count + 1),
                    run_first.empty() ? nullptr : run_first.data(),
                    p + 4 * (count + 1),
                    count,
                    var.data() + (column - 1) * count};
}

}  // namespace

bool tq_jenks_tables::last_row_start(std::size_t column, tq_quant_progress& progress, std::uint32_t& start) const {
    const std::size_t count = values_.size();
    start = 0;
    if (column == 0 || count < 2) return true;
    const row_sums s = sums_before(sums_, run_first_, count, var_, column);
    start = kernels().best_in_row(s, count - 1, 1, count - 1).start;
    return !progress.stop_requested();
}

bool tq_jenks_tables::extend(std::size_t columns, tq_quant_progress& progress) {
    const std::size_t count = values_.size();
    const std::size_t from = columns_;
    try {
        if (sums_.empty() && !prepare_sums()) return false;
        var_.resize(columns * count, 0.0);
        lcl_.resize(columns * count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (from == 0) {
        // Column 0: one class, the deviation of the values 0..i.
        const row_sums s = sums_before(sums_, run_first_, count, var_, 1);
        for (std::size_t i = 1; i < count; ++i) {
            const double s1 = s.sum[i + 1] + s.sum_error[i + 1];
            const double s2 = s.square[i + 1] + s.square_error[i + 1];
            const bool equal = s.run_first && s.run_first[i] == 0;
            var_[i] = equal ? 0.0 : s2 - s1 * s1 / static_cast<double>(i + 1);
        }
    }
    // One progress step per row, spread over the columns made.
    const std::size_t first_column = std::max<std::size_t>(from, 1);
    const std::uint64_t made = columns - first_column;
    for (std::size_t j = first_column; j < columns; ++j) {
        double* var = var_.data() + j * count;
        std::uint32_t* lcl = lcl_.data() + j * count;
        var[0] = 0;
        lcl[0] = 0;
        if (count < 2) continue;
        const row_sums s = sums_before(sums_, run_first_, count, var_, j);
        fill_progress rows(progress, made);
        if (!kernels().fill_column(s, var, lcl, rows)) return false;
        columns_ = j + 1;
    }
    columns_ = columns;
    return true;
}

bool tq_jenks_tables::breaks(std::span<const double> sorted, std::uint16_t class_nb, std::vector<double>& firsts,
                             tq_quant_progress& progress) {
    const std::size_t count = sorted.size();
    const std::size_t n = class_nb;
    firsts.clear();
    if (count == 0 || n == 0) return false;
    if (std::uint64_t(count) * n * (sizeof(double) + sizeof(std::uint32_t)) +
            std::uint64_t(count + 1) * (6 * sizeof(double) + sizeof(std::uint32_t)) >
        tq_jenks_table_limit)
        return false;

    if (!holds(sorted)) {
        clear();
        try {
            values_.assign(sorted.begin(), sorted.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Column n - 1 is read at its last row only: from a complete column,
    // from its last row tried over the complete column before it, or from
    // columns made complete up to it.
    const std::size_t last = n - 1;
    std::uint32_t last_start = 0;
    if (last < columns_ || last == 0) {
        if (count > 1 && !progress.steps(count - 1)) return false;
        if (last > 0) last_start = start(count - 1, last);
    } else if (last == columns_) {
        if (count > 1 && !progress.steps(count - 1)) return false;
        if (!last_row_start(last, progress, last_start)) return false;
    } else {
        if (!extend(n, progress)) return false;
        last_start = start(count - 1, last);
    }

    // Back from the last value: the first value of each class, last class
    // first. A path that reaches value 0 before the first column ends the
    // list early; the missing thresholds then repeat the maximum.
    try {
        firsts.reserve(n + 1);
        std::size_t m = count;
        for (std::size_t t = 0; t < n && m >= 1; ++t) {
            const std::size_t column = n - 1 - t;
            m = t == 0 ? last_start : (column == 0 ? 0 : start(m - 1, column));
            firsts.push_back(values_[m]);
        }
        std::reverse(firsts.begin(), firsts.end());
        while (firsts.size() < n + 1) firsts.push_back(values_[count - 1]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool tq_quantize_jenks(std::span<const double> v, std::uint16_t class_nb, tq_quant_lists& lists,
                       tq_quant_progress& progress, tq_jenks_tables& tables) {
    const std::size_t count = v.size();
    if (count == 0 || class_nb == 0) return false;
    progress.begin(5, count);
    lists.automatic.clear();
    if (!tables.breaks(v, class_nb, lists.automatic, progress)) return false;
    const bool done = tq_quant_assign_classes(v, lists.automatic, class_nb, true, lists, progress);
    progress.add_to_total(lists.classes.size());
    return done;
}

bool tq_quantize_jenks(std::span<const double> v, std::uint16_t class_nb, tq_quant_lists& lists,
                       tq_quant_progress& progress) {
    tq_jenks_tables tables;
    return tq_quantize_jenks(v, class_nb, lists, progress, tables);
}
