// How closely n pairs (x, y) follow one direction through the origin: the
// cartogram's record of its values (x) against the areas of its polygons
// (y), refilled at every pass and drawn by the cartogram's chart.
//
// Model. The pairs are normalised by the largest absolute value of each
// axis, so that the largest x and the largest y are 1; the direction is
// that of the mean of the normalised points (the barycenter); each pair's
// signed angle is its normalised point's angle from the direction, in
// radians (positive: more y than its x calls for, a polygon larger than
// its value); the quality index is 1 - sum |t xi' - yi'| / sum yi', t being
// the slope of the direction and xi', yi' the normalised pairs.
//
// Use: set_count, set_data (copies the pairs, marks the record not
// computed), set_series_names, then compute; the identifiers and names of
// the pairs (1-based, optional) label the chart's points.
//
// Failures: compute answers false and leaves the record marked not
// computed when there is no pair or no series, when every x or every y is
// 0, when the barycenter is nearly the origin (its direction is then no
// direction), when the direction is vertical, or when the normalised y add
// up to 0. The numbers then keep what the failed compute reached.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_data_tree;

class kel_linear_info : public virtual kel_object {
public:
    // No pair, every number 0, not computed; invalid when the label arrays
    // or the axis names cannot be made.
    kel_linear_info();

    // n, the number of pairs set_data takes.
    void set_count(std::uint32_t n) { data_count_ = n; }
    // Both series become n values: copies of the first n of each when both
    // hold at least n values, else zeros. The record is not computed.
    void set_data(std::span<const double> x, std::span<const double> y);
    // Copies each name given; a null one leaves its name as it is.
    void set_series_names(const kel_string* x_name, const kel_string* y_name);
    [[nodiscard]] bool compute();

    // The record as an untyped_list node named "?": "dad_name" when there
    // is one, "data_count", "unavail_count", "direction_angle", "quality",
    // "maxabsangle", "min_x", "min_y", "max_x", "max_y", "barycenter" and
    // "direction". Null when memory runs out.
    kel_owned<kel_data_tree> to_data_tree() const;

    std::uint32_t data_count() const { return data_count_; }
    std::uint32_t unavail_count() const { return unavail_count_; }
    bool computed() const { return !not_computed_; }
    const kel_vector& direction() const { return direction_; }
    const kel_vector& barycenter() const { return barycenter_; }
    std::span<const double> angles() const { return angles_; }
    double quality() const { return quality_; }
    double direction_angle() const { return direction_angle_; }
    double max_abs_angle() const { return max_abs_angle_; }
    double mean_abs_angle() const { return mean_abs_angle_; }
    double angle_deviation() const { return angle_deviation_; }
    double min_x() const { return min_x_; }
    double min_y() const { return min_y_; }
    double max_x() const { return max_x_; }
    double max_y() const { return max_y_; }
    std::span<const double> x_values() const { return x_; }
    std::span<const double> y_values() const { return y_; }

    // Texts of the pairs at their 1-based position (owned by the arrays),
    // the source's name (none by default) and the axis names.
    kel_array* identifiers() const { return identifiers_.get(); }
    kel_array* names() const { return names_.get(); }
    void set_dad_name(const kel_string* name);
    const kel_string* dad_name() const { return dad_name_.get(); }
    const kel_string* x_name() const { return x_name_.get(); }
    const kel_string* y_name() const { return y_name_.get(); }

private:
    std::uint32_t data_count_ = 0;
    std::uint32_t unavail_count_ = 0;
    kel_vector direction_;
    kel_vector barycenter_;
    std::vector<double> angles_;
    double quality_ = 0;
    double direction_angle_ = 0;
    double max_abs_angle_ = 0;
    double mean_abs_angle_ = 0;
    double angle_deviation_ = 0;
    double min_x_ = 0;
    double min_y_ = 0;
    double max_x_ = 0;
    double max_y_ = 0;
    bool has_data_ = false;
    std::vector<double> x_;
    std::vector<double> y_;
    kel_owned<kel_array> identifiers_;
    kel_owned<kel_array> names_;
    kel_owned<kel_string> dad_name_;
    kel_owned<kel_string> x_name_;
    kel_owned<kel_string> y_name_;
    bool not_computed_ = true;
};
