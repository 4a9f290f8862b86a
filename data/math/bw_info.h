// The box-and-whiskers record of one series of numbers: order statistics,
// moments, whiskers and exceptional points. The quantization panel, the
// calculator and filter modules, the cartogram, the 3D elevation and the
// box-and-whiskers module all take their medians and quartiles from it.
//
// The quartiles and the median are those of R's quantile(type = 5): the
// statistic at p lies at the 0-based sorted position n p - 0.5 (raised to 0,
// capped at n - 1), interpolated linearly between the two values around it,
// so for 1, 2, 3, 4 the quartiles are 1.5 and 3.5 and the median 2.5, and the
// median of 0 and 100 is 50. Moments take population forms
// (the variance divides by n). The whiskers reach the most extreme values
// within 1.5 times the interquartile range beyond the quartiles (a whisker
// with no data value there stays at its quartile); every value beyond them
// is an exception, listed low ones ascending, then high
// ones descending, each with its 0-based position in the array given.
//
// Use: reset(n) before each computation (it clears the exceptions), then
// compute_statistics or compute_box_plot on an array of at least n values;
// the caller fills the exception names (1-based, one per exception).
//
// Failures: a computation with a data count of 0 or fewer values than the
// data count gives false and changes nothing (a new record keeps minimum
// +1e30, maximum -1e30, every other number 0 and no sorted copy).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_data_tree;

class kel_bw_info : public virtual kel_object {
public:
    kel_bw_info();

    // A copy of the text becomes the data name; null is ignored.
    void set_dad_name(const kel_string* name);
    // Data count n, no exception (values, positions and names emptied).
    void reset(std::uint32_t n);
    void set_unavail_count(std::uint32_t n) { unavail_count_ = n; }

    // Sorted copy, extremes, extent, sum, mean, variance, deviation and the
    // three quartiles of the first data-count values.
    [[nodiscard]] bool compute_statistics(std::span<const double> values);
    // compute_statistics, then the whiskers and the exceptions.
    [[nodiscard]] bool compute_box_plot(std::span<const double> values);
    void add_exception(std::uint32_t position, double value);

    // The record as an untyped_list node (children dad_name when named,
    // data_count, unavail_count, min, max, extent, sum, average, variance,
    // st_dev, median, quart_inf, quart_sup, whisk_inf, whisk_sup, and with
    // exceptions except_pt, except_idx and except_names); null when memory
    // runs out. The sorted copy is not written.
    kel_owned<kel_data_tree> to_data_tree() const;
    // Reads every child present with its type (others leave their field as
    // it was); the exceptions only when the three lists are all there with
    // the same length. Always true.
    bool from_data_tree(const kel_data_tree* node);

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double extent() const { return extent_; }
    double sum() const { return sum_; }
    double average() const { return average_; }
    double variance() const { return variance_; }
    double standard_deviation() const { return standard_deviation_; }
    double median() const { return median_; }
    double lower_quartile() const { return lower_quartile_; }
    double upper_quartile() const { return upper_quartile_; }
    double lower_whisker() const { return lower_whisker_; }
    double upper_whisker() const { return upper_whisker_; }
    std::uint32_t exception_count() const { return static_cast<std::uint32_t>(exception_values_.size()); }
    std::uint32_t data_count() const { return data_count_; }
    std::uint32_t unavail_count() const { return unavail_count_; }
    std::span<const double> exception_values() const { return exception_values_; }
    std::span<const std::uint32_t> exception_positions() const { return exception_positions_; }
    std::span<const double> sorted_values() const { return sorted_values_; }
    std::span<const std::uint32_t> sorted_positions() const { return sorted_positions_; }
    // Null until set.
    const kel_string* dad_name() const { return dad_name_.get(); }
    // 1-based texts, parallel to the exceptions; items may be missing.
    kel_array* exception_names() const { return exception_names_.get(); }

private:
    double minimum_ = 1e30;
    double maximum_ = -1e30;
    double extent_ = 0;
    double sum_ = 0;
    double average_ = 0;
    double variance_ = 0;
    double standard_deviation_ = 0;
    double median_ = 0;
    double lower_quartile_ = 0;
    double upper_quartile_ = 0;
    double lower_whisker_ = 0;
    double upper_whisker_ = 0;
    std::uint32_t data_count_ = 0;
    std::uint32_t unavail_count_ = 0;
    std::vector<double> exception_values_;
    std::vector<double> sorted_values_;
    std::vector<std::uint32_t> exception_positions_;
    std::vector<std::uint32_t> sorted_positions_;
    kel_owned<kel_string> dad_name_;
    kel_owned<kel_array> exception_names_;
};
