// Class thresholds of a sorted series: the seven classification methods of
// the quantization module, each a small unit, behind one entry point keyed
// by the method code, and the goodness statistics of a classification.
//
// A classification works on N values sorted ascending, v_1 <= ... <= v_N
// (0-based here: v[0] .. v[N-1]), and n classes. It produces
// - a threshold list T_1 .. T_(n+1) of doubles, the first the smallest
//   value and the last the largest. Thresholds keep every digit of the
//   values they come from (a class's first value is its threshold to the
//   last bit), so a value never changes class through rounding and the
//   legends show the data's own numbers;
// - the class of every value (1-based), in the order of the values;
// - the start of every class: the 0-based index of the value at which the
//   class begins. Several classes may begin at the same value (the earlier
//   ones then hold nothing); a class the walk never reaches has no start
//   (tq_quant_no_start). Every method leaves exactly n starts, the first
//   being value 0.
//
// Classes are half-open, [T_c, T_(c+1)): a value equal to a threshold goes
// to the class above; the last class takes everything left, the largest
// value included. Two numbers are near when they differ by at most
// |v_N - v_1| x 1e-10; a class whose two thresholds are near each other
// (zero width, as clamping makes them) collects the values near its upper
// threshold, so a class of zero width at the minimum keeps the minimum.
//
// Methods (the codes are those the module stores):
//   801 custom thresholds       inner thresholds sorted when out of order,
//                               ends replaced by the extremes, no clamping
//   802 equal counts            classes by rank; ties may be split
//   803 equal widths            v_1 + i (v_N - v_1) / n
//   804 recursive averages      nested means; n becomes a power of two
//   805 standard deviation      mean + (i - n / 2) f sigma (population sigma)
//   806 ... around zero         (i - n / 2) f sigma
//   807 Jenks natural breaks    least sum of squared deviations within classes
// All but 801 and 802 clamp their thresholds into [v_1, v_N] before
// assigning classes.
//
// Failures: every method returns false when a stop was requested (through
// tq_quant_progress), Jenks also when its tables would pass tq_jenks_table_limit
// bytes or cannot be allocated. The entry point refuses
// an unknown code, no value or no class. The lists are then left as far as
// the method got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class tq_quant_method : std::uint16_t {
    custom = 801,
    equal_counts = 802,
    equal_widths = 803,
    recursive_averages = 804,
    standard_deviation = 805,
    standard_deviation_zero = 806,
    jenks = 807,
};

// The code as a method; false for a code outside 801..807.
[[nodiscard]] bool tq_quant_method_of(std::uint32_t code, tq_quant_method& method);
// The method is one of the seven (a value read from elsewhere may be none).
constexpr bool tq_quant_method_known(tq_quant_method method) {
    return method >= tq_quant_method::custom && method <= tq_quant_method::jenks;
}
// The code a parameter tree stores for the method.
constexpr std::uint16_t tq_quant_code(tq_quant_method method) { return static_cast<std::uint16_t>(method); }

inline constexpr std::uint32_t tq_quant_no_start = 0xFFFFFFFFu;
inline constexpr std::uint16_t tq_quant_max_classes = 16384;
// The Jenks tables (8 + 4 bytes per value and class, and 52 per value) are
// refused above this.
inline constexpr std::uint64_t tq_jenks_table_limit = std::uint64_t(2) << 30;

// What the methods read and write.
struct tq_quant_lists {
    std::vector<double> custom;          // the user's thresholds (801)
    std::vector<double> automatic;       // thresholds of the last other method
    std::vector<std::uint32_t> classes;  // class of each sorted value, 1-based
    std::vector<std::uint32_t> starts;   // first value of each class
};

// Progress of one classification. Each method announces its step total
// (base + k N, k = 4 for 801 to 804, 5 for 807, 6 for 805 and 806; one
// million when that comes to 0) and counts one step per value in its loops;
// the classes recorded are added to the total afterwards. The base is what
// the caller adds on its side (the map objects it walks after the method).
// A derived class reports the percentage and passes stop requests on.
class tq_quant_progress {
public:
    virtual ~tq_quant_progress() = default;

    void set_base(std::uint64_t steps) { base_ = steps; }
    void begin(std::uint32_t per_value, std::uint64_t values);
    void add_to_total(std::uint64_t steps);
    // One step done; false once a stop was requested.
    [[nodiscard]] bool step();
    // Several steps at once (long loops that poll less often).
    [[nodiscard]] bool steps(std::uint64_t count);
    void complete();  // done := total

    std::uint64_t total() const { return total_; }
    std::uint64_t done() const { return done_; }
    double percent() const;

    virtual bool stop_requested() const { return false; }

protected:
    // Called when the whole percentage changes.
    virtual void report(double /*percent*/) {}

private:
    void reported();

    std::uint64_t base_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    int last_percent_ = -1;
    // The percentage is looked at again once done_ reaches this (every
    // half percent at most), so that a step costs an addition and the look
    // at a stop request.
    std::uint64_t look_again_at_ = 0;
};

struct tq_quant_params {
    tq_quant_method method = tq_quant_method::equal_counts;
    std::uint16_t class_nb = 6;  // recursive averages rewrites it
    double stddev_factor = 1.0;  // f of 805 and 806
};

class tq_jenks_tables;

// Runs the method of params on the sorted values. 801 writes the custom
// list (and brings the automatic one to n + 1 entries), the others the
// automatic list. Jenks works in the tables given (kept by the caller
// between runs, see tq_jenks_tables), else in tables of its own.
[[nodiscard]] bool tq_quantize(std::span<const double> sorted, tq_quant_params& params, tq_quant_lists& lists,
                               tq_quant_progress& progress, tq_jenks_tables* jenks_tables = nullptr);

// ---- the units

// Classes of the values by the thresholds (n + 1 entries): the ends become
// v_1 and v_N (and, with clamp, every threshold is raised to its
// predecessor and lowered to v_N), then the values are walked once.
[[nodiscard]] bool tq_quant_assign_classes(std::span<const double> sorted, std::vector<double>& thresholds,
                                           std::uint16_t class_nb, bool clamp, tq_quant_lists& lists,
                                           tq_quant_progress& progress);

[[nodiscard]] bool tq_quantize_custom(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                                      tq_quant_progress& progress);
[[nodiscard]] bool tq_quantize_equal_counts(std::span<const double> sorted, std::uint16_t class_nb,
                                            tq_quant_lists& lists, tq_quant_progress& progress);
[[nodiscard]] bool tq_quantize_equal_widths(std::span<const double> sorted, std::uint16_t class_nb,
                                            tq_quant_lists& lists, tq_quant_progress& progress);
[[nodiscard]] bool tq_quantize_standard_deviation(std::span<const double> sorted, std::uint16_t class_nb, double factor,
                                                  bool zero_centred, tq_quant_lists& lists,
                                                  tq_quant_progress& progress);
// class_nb becomes 2^k, k = floor(log2(class_nb) + 0.5), 3 when that is 0.
[[nodiscard]] bool tq_quantize_recursive_averages(std::span<const double> sorted, std::uint16_t& class_nb,
                                                  tq_quant_lists& lists, tq_quant_progress& progress);
[[nodiscard]] bool tq_quantize_jenks(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                                     tq_quant_progress& progress);
[[nodiscard]] bool tq_quantize_jenks(std::span<const double> sorted, std::uint16_t class_nb, tq_quant_lists& lists,
                                     tq_quant_progress& progress, tq_jenks_tables& tables);

// The two Jenks tables of one series of sorted values, kept between
// classifications of the same values: VAR[i][j], the least sum of squared
// deviations of the values 0..i in j + 1 classes, and LCL[i][j], where the
// last of those classes begins (see quant_jenks.cpp for how a column is
// filled), with the prefix sums of the values they are made of.
//
// Column j depends only on column j - 1, so the columns made for n classes
// hold every solution for fewer classes, and the breaks into n classes need
// the columns 0 .. n - 2 and, of column n - 1, only its last row. A
// classification into n classes therefore reuses what is kept: with n
// columns or more nothing is computed; with n - 1 only the last row of
// column n - 1; otherwise the missing columns are computed in full, the
// last one included, so that one class more is again a single row. The
// tables belong to the values they were computed for, compared bitwise:
// other values start them afresh. Memory: 12 bytes per value and column,
// and 52 per value.
class tq_jenks_tables {
public:
    // The first value of each of the n classes, ascending, then the maximum
    // until there are n + 1 entries (the thresholds before clamping). About
    // one progress step per value but the first. False on a stop request,
    // for tables beyond tq_jenks_table_limit bytes, or when memory runs
    // out; the complete columns kept stay valid.
    [[nodiscard]] bool breaks(std::span<const double> sorted, std::uint16_t class_nb, std::vector<double>& firsts,
                              tq_quant_progress& progress);

    // Forgets the values and the columns, and gives their memory back.
    void clear();
    // The tables are those of these values.
    [[nodiscard]] bool holds(std::span<const double> sorted) const;
    // The complete columns (0 before any table was needed).
    std::size_t columns() const { return columns_; }
    // The memory the tables, their sums and their values take.
    std::size_t bytes() const;
    // VAR[row][column] and LCL[row][column] of a complete column.
    double total(std::size_t row, std::size_t column) const;
    std::uint32_t start(std::size_t row, std::size_t column) const;

private:
    // The prefix sums of the values (see quant_jenks.cpp); false when
    // memory runs out.
    bool prepare_sums();
    // Complete columns up to `columns` (exclusive); false on a stop request
    // or when memory runs out, the columns completed before staying.
    bool extend(std::size_t columns, tq_quant_progress& progress);
    // LCL of the last row of a column whose column before it is complete;
    // false on a stop request.
    bool last_row_start(std::size_t column, tq_quant_progress& progress, std::uint32_t& start) const;

    std::vector<double> values_;
    // Prefix sums of the values and of their squares with their rounding
    // errors, four runs of N + 1 doubles, then the reciprocals of the
    // counts N .. 1; and, unless those sums are exact, the first value of
    // the run of equal values each value ends.
    std::vector<double> sums_;
    std::vector<std::uint32_t> run_first_;
    std::size_t columns_ = 0;
    // The columns one after the other, N entries each.
    std::vector<double> var_;
    std::vector<std::uint32_t> lcl_;
};

// The Jenks tables try the candidates of a row in vector lanes of 8, 4 or 2
// doubles, the widest the processor runs unless a narrower width is asked
// for (0 asks for the widest again); the answer is the width now in use.
// Every width gives the same tables; tests and benchmarks compare them.
std::size_t tq_jenks_vector_width(std::size_t wanted);

// ---- goodness of a classification

struct tq_quant_statistics {
    std::vector<std::uint32_t> counts;  // values per class
    double jenks_factor = 0;            // mean over the classes of |w/m - w/c| (w width, m mean, c midpoint)
    double tai_factor = 0;              // 1 - sum |m - x| / sum |mean - x|; 1 when the values are all equal
    double between_class_variance = 0;  // sum count (m - mean)^2 / (n - 1); 0 for one class
    double within_class_variance = 0;   // sum (x - m)^2 / (N - n); 0 when N <= n
};

// From the class starts and the thresholds (n + 1 entries) of a
// classification of the sorted values. A class whose values average
// exactly 0 takes half its width as its mean. False, with out unchanged,
// when there are not exactly n starts, the first start is not value 0,
// there is no value or not n + 1 thresholds; false also on a stop request.
[[nodiscard]] bool tq_quant_compute_statistics(std::span<const double> sorted, std::span<const double> thresholds,
                                               std::span<const std::uint32_t> starts, std::uint16_t class_nb,
                                               tq_quant_statistics& out, tq_quant_progress& progress);
