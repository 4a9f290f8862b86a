// One simple linear regression of y on x over n items, with every statistic
// the regression module reports and draws.
//
// The caller sets the count, then the two series, then the mask (one byte
// per item, nonzero excludes the item), fills the labels, and computes.
// The labels and titles are kept as they are by compute: they name the
// items and axes of the scatter chart drawn from the record.
// Statistics cover the used items only and take population forms: the
// covariance and the variances divide by the number of used items. The line
// is y = slope x + intercept; the residual of a used item is
// y - (slope x + intercept), that of an excluded item 0.
//
// Rounding. A number that is 0 in exact arithmetic comes out as 0, not as
// the 1e-17 its sums leave behind: the covariance when within (n + 2) ε
// of the sum of the magnitudes of its products (uncorrelated series give
// a slope and a correlation of 0), the intercept when within (n + 4) ε of
// the magnitudes of its terms (mean y and slope times mean x), and a
// residual when within (n + 4) ε of the magnitudes of y, slope x and
// those terms (the points of an exact line have residuals 0); n is the
// number of used items, ε the double's epsilon.
//
// Failures: compute gives false, with nothing computed, when there is no
// item, no series, a series shorter than the count, or a mask shorter than
// the count (no mask at all means every item is used); it gives false after
// the sums, extremes, means and variances were set when no item is used or
// when either series is constant. The line, the correlation, the deviations
// are then left as they were and the residuals are 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_reg_info : public virtual kel_object {
public:
    // Every number 0, no series and no mask, empty labels and titles.
    kel_reg_info();

    void set_count(std::uint32_t n) { count_ = n; }
    // Both series become n values: copies of the first n of each when both
    // hold at least n values, else zeros.
    void set_values(std::span<const double> x, std::span<const double> y);
    // A copy of the bytes; an empty span removes the mask.
    void set_mask(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool compute();

    std::uint32_t count() const { return count_; }
    std::uint32_t mask_length() const { return static_cast<std::uint32_t>(mask_.size()); }
    std::span<const std::uint8_t> mask() const { return mask_; }
    bool has_values() const { return has_values_; }
    std::span<const double> x_values() const { return x_; }
    std::span<const double> y_values() const { return y_; }

    std::uint32_t used() const { return used_; }
    double covariance() const { return covariance_; }
    double slope() const { return slope_; }
    double intercept() const { return intercept_; }
    std::span<const double> residuals() const { return residuals_; }
    // The residual of the point (x, y) after a successful compute (see
    // Rounding above).
    double residual(double x, double y) const;
    double sum_x() const { return sum_x_; }
    double sum_y() const { return sum_y_; }
    double mean_x() const { return mean_x_; }
    double mean_y() const { return mean_y_; }
    double variance_x() const { return variance_x_; }
    double variance_y() const { return variance_y_; }
    double minimum_x() const { return minimum_x_; }
    double maximum_x() const { return maximum_x_; }
    double minimum_y() const { return minimum_y_; }
    double maximum_y() const { return maximum_y_; }
    double correlation() const { return correlation_; }
    double deviation_x() const { return deviation_x_; }
    double deviation_y() const { return deviation_y_; }

    // Labels of the used items at their 1-based item index (texts owned by
    // the arrays), and the axis titles of the scatter chart.
    kel_array* item_ids() const { return item_ids_.get(); }
    kel_array* item_names() const { return item_names_.get(); }
    kel_string* x_title() const { return x_title_.get(); }
    kel_string* y_title() const { return y_title_.get(); }
    // Empties both label arrays.
    void clear_item_labels();
    // Copies of the identifier and the name at the 1-based item index; a
    // null text leaves that label out. False when memory runs out.
    [[nodiscard]] bool set_item_labels(std::uint32_t item, const kel_string* id, const kel_string* name);
    // Copies of the titles given; a null title leaves its title as it was.
    // False when memory runs out (the title then as it was).
    [[nodiscard]] bool set_titles(const kel_string* x, const kel_string* y);

private:
    std::uint32_t count_ = 0;
    std::uint32_t used_ = 0;
    double covariance_ = 0;
    double slope_ = 0;
    double intercept_ = 0;
    std::vector<double> residuals_;
    double sum_x_ = 0;
    double sum_y_ = 0;
    double mean_x_ = 0;
    double mean_y_ = 0;
    double variance_x_ = 0;
    double variance_y_ = 0;
    double minimum_x_ = 0;
    double maximum_x_ = 0;
    double minimum_y_ = 0;
    double maximum_y_ = 0;
    double correlation_ = 0;
    double deviation_x_ = 0;
    double deviation_y_ = 0;
    bool has_values_ = false;
    std::vector<double> x_;
    std::vector<double> y_;
    kel_owned<kel_array> item_ids_;
    kel_owned<kel_array> item_names_;
    kel_owned<kel_string> x_title_;
    kel_owned<kel_string> y_title_;
    std::vector<std::uint8_t> mask_;
};
