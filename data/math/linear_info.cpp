/*
 * Turns two copied series into a direction through the origin, the signed angle of each pair from
 * it and a quality index, and writes the numbers out as a tree node. The count has to be set
 * before the data, because set_data sizes both copies by it, and compute reads only these copies.
 * Each set_data marks the record not computed, and only a compute that reaches its end clears the
 * mark. The tree node is filled from the fields as they stand, computed or not.
 */
#include "data/math/linear_info.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/tree/data_tree.h"

namespace {

// A barycenter this close to the origin (normalised units, where the
// largest value of each axis is 1) has no direction.
constexpr double origin_tolerance = 1e-10;

}  // namespace

kel_linear_info::kel_linear_info() {
    identifiers_ = kel_make<kel_array>();
    names_ = kel_make<kel_array>();
    x_name_ = kel_make<kel_string>();
    y_name_ = kel_make<kel_string>();
    if (!identifiers_ || !names_ || !x_name_ || !y_name_) valid = false;
}

void kel_linear_info::set_data(std::span<const double> x, std::span<const double> y) {
    x_.clear();
    y_.clear();
    has_data_ = false;
    not_computed_ = true;
    try {
        // With a count of 3 and spans of 3 and 2 values, both series become three zeros, and
        // compute then answers false because the largest x is 0.
        if (data_count_ != 0 && x.size() >= data_count_ && y.size() >= data_count_) {
            x_.assign(x.begin(), x.begin() + data_count_);
            y_.assign(y.begin(), y.begin() + data_count_);
        } else {
            x_.assign(data_count_, 0.0);
            y_.assign(data_count_, 0.0);
        }
        has_data_ = true;
    } catch (const std::bad_alloc&) {
        // Either copy may have failed, so both are emptied; has_data_ stays false and compute
        // refuses the record.
        x_.clear();
        y_.clear();
    }
}

void kel_linear_info::set_series_names(const kel_string* x_name, const kel_string* y_name) {
    if (x_name) (void)x_name_->assign(x_name);
    if (y_name) (void)y_name_->assign(y_name);
}

void kel_linear_info::set_dad_name(const kel_string* name) {
    if (!name) return;
    if (!dad_name_) dad_name_ = kel_make<kel_string>();
    if (dad_name_) (void)dad_name_->assign(name);
}

bool kel_linear_info::compute() {
    not_computed_ = true;
    const std::uint32_t n = data_count_;
    // The size tests matter when set_count raised n after set_data: the loops below would read
    // past the copies.
    if (n == 0 || !has_data_ || x_.size() < n || y_.size() < n) return false;
    try {
        angles_.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        angles_.clear();
        return false;
    }

    min_x_ = min_y_ = 1e30;
    max_x_ = max_y_ = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double ax = std::fabs(x_[i]), ay = std::fabs(y_[i]);
        max_x_ = std::max(max_x_, ax);
        max_y_ = std::max(max_y_, ay);
        min_x_ = std::min(min_x_, ax);
        min_y_ = std::min(min_y_, ay);
    }
    if (!(max_x_ > 0 && max_y_ > 0)) return false;

    kel_vector sum;
    for (std::uint32_t i = 0; i < n; ++i) sum = sum.plus(kel_vector(x_[i] / max_x_, y_[i] / max_y_));
    barycenter_ = sum / double(n);
    // Points that cancel out leave no direction to measure angles from.
    const double length = barycenter_.length();
    // Written as a negation so that a NaN length, which fails every comparison, stops here too.
    if (!(length > origin_tolerance)) return false;
    direction_ = barycenter_ / length;
    // The slope t below divides by direction_.x.
    if (direction_.x == 0) return false;

    direction_angle_ = direction_.angle();
    const kel_vector origin;
    max_abs_angle_ = 0;
    double abs_sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const kel_vector p(x_[i] / max_x_, y_[i] / max_y_);
        // Turning the point back by the direction's angle lays the direction on the x axis, so the
        // angle read is already the signed difference.
        angles_[i] = p.rotated_about(origin, -direction_angle_).angle();
        const double a = std::fabs(angles_[i]);
        max_abs_angle_ = std::max(max_abs_angle_, a);
        abs_sum += a;
    }
    mean_abs_angle_ = abs_sum / double(n);
    double squares = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double d = std::fabs(angles_[i]) - mean_abs_angle_;
        squares += d * d;
    }
    angle_deviation_ = std::sqrt(squares / double(n));

    const double t = direction_.y / direction_.x;
    double total = 0, deviation = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double y = y_[i] / max_y_;
        total += y;
        // Pairs (1, 2) and (2, 2) normalise to (0.5, 1) and (1, 1), with barycenter (0.75, 1) and
        // t = 4/3. Each misses by 1/3, total is 2, and the quality is 1 - (2/3)/2 = 0.667.
        deviation += std::fabs(t * (x_[i] / max_x_) - y);
    }
    if (total == 0) return false;
    quality_ = 1 - deviation / total;
    not_computed_ = false;
    return true;
}

kel_owned<kel_data_tree> kel_linear_info::to_data_tree() const {
    kel_owned<kel_data_tree> node(kel_create<kel_data_tree>());
    if (!node || !node->set_list_type(kel_dt_untyped_list)) return {};
    node->set_name("?");
    bool ok = true;
    if (dad_name_) ok = node->set_child_string("dad_name", dad_name_.get());
    // The chain stops at the first child that cannot be added, and a partly filled node is never
    // handed out.
    ok = ok && node->set_child_integer("data_count", static_cast<std::int32_t>(data_count_)) &&
         node->set_child_integer("unavail_count", static_cast<std::int32_t>(unavail_count_)) &&
         node->set_child_double("direction_angle", direction_angle_) && node->set_child_double("quality", quality_) &&
         node->set_child_double("maxabsangle", max_abs_angle_) && node->set_child_double("min_x", min_x_) &&
         node->set_child_double("min_y", min_y_) && node->set_child_double("max_x", max_x_) &&
         node->set_child_double("max_y", max_y_) && node->set_child_vector("barycenter", barycenter_) &&
         node->set_child_vector("direction", direction_);
    if (!ok) return {};
    return node;
}
