/*
 * Fits a least-squares line of y on x to stored copies of two series and keeps the figures of the
 * fit in the object. The count must be set before the series, since set_values cuts or zero-fills
 * to it. compute then passes over the used items three times: for sums and extremes, for squared
 * distances and products around the means, and for the residuals from the finished line. Labels
 * and titles take no part in the fit.
 */
#include "data/math/reg_info.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "data/math/rounding.h"

namespace {

constexpr double no_minimum = 1e30;
constexpr double no_maximum = -1e30;

}  // namespace

kel_reg_info::kel_reg_info() {
    item_ids_ = kel_make<kel_array>();
    item_names_ = kel_make<kel_array>();
    x_title_ = kel_make<kel_string>();
    y_title_ = kel_make<kel_string>();
    // One failed allocation marks the whole object invalid, because the label and title methods
    // use these pointers without testing them.
    if (!item_ids_ || !item_names_ || !x_title_ || !y_title_) valid = false;
}

void kel_reg_info::set_values(std::span<const double> x, std::span<const double> y) {
    x_.clear();
    y_.clear();
    // Lowered first and raised after both copies, so an allocation failure leaves no series and
    // compute refuses to run.
    has_values_ = false;
    try {
        if (count_ != 0 && x.size() >= count_ && y.size() >= count_) {
            x_.assign(x.begin(), x.begin() + count_);
            y_.assign(y.begin(), y.begin() + count_);
        } else {
            x_.assign(count_, 0.0);
            y_.assign(count_, 0.0);
        }
        has_values_ = true;
    } catch (const std::bad_alloc&) {
        x_.clear();
        y_.clear();
    }
}

void kel_reg_info::set_mask(std::span<const std::uint8_t> bytes) {
    try {
        mask_.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        mask_.clear();
    }
}

bool kel_reg_info::compute() {
    const std::uint32_t n = count_;
    if (n == 0 || !has_values_ || x_.size() < n || y_.size() < n) return false;
    // Without a mask every item is used; a mask that does not cover every
    // item cannot say which ones to leave out.
    if (!mask_.empty() && mask_.size() < n) return false;
    auto is_used = [&](std::uint32_t i) { return mask_.empty() || mask_[i] == 0; };

    try {
        // Zeroed before the fit, so excluded items read 0, and so does every item when the fit
        // stops early.
        residuals_.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        residuals_.clear();
        return false;
    }
    long double sx = 0, sy = 0;
    used_ = 0;
    minimum_x_ = minimum_y_ = no_minimum;
    maximum_x_ = maximum_y_ = no_maximum;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!is_used(i)) continue;
        sx += x_[i];
        sy += y_[i];
        minimum_x_ = std::min(minimum_x_, x_[i]);
        maximum_x_ = std::max(maximum_x_, x_[i]);
        minimum_y_ = std::min(minimum_y_, y_[i]);
        maximum_y_ = std::max(maximum_y_, y_[i]);
        ++used_;
    }
    sum_x_ = static_cast<double>(sx);
    sum_y_ = static_cast<double>(sy);
    if (used_ == 0) return false;

    // A series of equal values has its value as mean and no spread at all;
    // the quotient of the sum would leave rounding behind that a later
    // division blows up into a line of nonsense.
    const bool constant_x = minimum_x_ == maximum_x_;
    const bool constant_y = minimum_y_ == maximum_y_;
    // With three values of 0.1 the mean is 0.1 itself, so each distance below is exactly 0 and the
    // test for a zero variance holds.
    mean_x_ = constant_x ? minimum_x_ : static_cast<double>(sx / used_);
    mean_y_ = constant_y ? minimum_y_ : static_cast<double>(sy / used_);

    // Summing distances to the mean avoids subtracting two large, nearly equal totals; products
    // gathers the magnitudes that scale the covariance's rounding bound.
    long double sxx = 0, syy = 0, sxy = 0, products = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!is_used(i)) continue;
        const long double dx = static_cast<long double>(x_[i]) - mean_x_;
        const long double dy = static_cast<long double>(y_[i]) - mean_y_;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
        products += std::fabs(dx * dy);
    }
    covariance_ = kel_zero_within_rounding(static_cast<double>(sxy / used_), double(used_) + 2,
                                           static_cast<double>(products / used_));
    variance_x_ = static_cast<double>(sxx / used_);
    variance_y_ = static_cast<double>(syy / used_);
    if (variance_x_ == 0 || variance_y_ == 0) return false;

    deviation_x_ = std::sqrt(variance_x_);
    deviation_y_ = std::sqrt(variance_y_);
    // For x 1, 2, 3 and y 2, 4, 6 the covariance is 4/3 and the variances are 2/3 and 8/3, giving
    // slope 2, intercept 4 - 2 * 2 = 0 and correlation 1.
    slope_ = covariance_ / variance_x_;
    intercept_ = kel_zero_within_rounding(mean_y_ - slope_ * mean_x_, double(used_) + 4,
                                          std::fabs(mean_y_) + std::fabs(slope_ * mean_x_));
    correlation_ = covariance_ / std::sqrt(variance_x_ * variance_y_);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (is_used(i)) residuals_[i] = residual(x_[i], y_[i]);
    }
    return true;
}

double kel_reg_info::residual(double x, double y) const {
    // The intercept enters as mean y and slope times mean x, because it may be small itself while
    // its rounding follows those larger terms.
    const double magnitude = std::fabs(y) + std::fabs(x * slope_) + std::fabs(mean_y_) + std::fabs(slope_ * mean_x_);
    return kel_zero_within_rounding(y - (x * slope_ + intercept_), double(used_) + 4, magnitude);
}

void kel_reg_info::clear_item_labels() {
    item_ids_->clear();
    item_names_->clear();
}

bool kel_reg_info::set_item_labels(std::uint32_t item, const kel_string* id, const kel_string* name) {
    bool ok = true;
    if (id) ok = item_ids_->set_string_copy(item, id);
    // The call stands before the && so that the name is stored even when the id failed.
    if (name) ok = item_names_->set_string_copy(item, name) && ok;
    return ok;
}

bool kel_reg_info::set_titles(const kel_string* x, const kel_string* y) {
    bool ok = true;
    if (x) ok = x_title_->assign(x);
    if (y) ok = y_title_->assign(y) && ok;
    return ok;
}
