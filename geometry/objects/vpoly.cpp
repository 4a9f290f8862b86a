#include "geometry/objects/vpoly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <typeinfo>
#include <vector>

#include "base/text/error.h"
#include "base/tree/data_tree.h"

namespace {

constexpr std::uint32_t first_capacity = 20;

bool kel_is_finite(const kel_bounds& b) { return kel_is_finite(b.min) && kel_is_finite(b.max); }

void report_not_finite(kel_error* errors, std::uint32_t index) {
    if (errors) errors->add_error("err_poly_not_finite", static_cast<std::uint64_t>(index) + 1);
}

}  // namespace

kel_vpoly::~kel_vpoly() = default;

// ------------------------------------------------------------ storage

bool kel_vpoly::reserve(std::uint32_t needed) {
    if (needed <= capacity_) return true;
    std::unique_ptr<kel_vector[]> grown(new (std::nothrow) kel_vector[needed]);
    if (!grown) return false;
    if (count_ > 0) std::memcpy(static_cast<void*>(grown.get()), points_.get(), sizeof(kel_vector) * count_);
    points_ = std::move(grown);
    capacity_ = needed;
    return true;
}

bool kel_vpoly::grow_for_one(growth rule) {
    if (count_ + 1 <= capacity_) return true;
    if (count_ == std::numeric_limits<std::uint32_t>::max()) return false;
    std::uint64_t next = first_capacity;
    if (capacity_ > 0) {
        next = rule == growth::adding ? capacity_ + (capacity_ + 2) / 3 : capacity_ + capacity_ / 2;
        next = std::max<std::uint64_t>(next, std::uint64_t{count_} + 1);
    }
    next = std::min<std::uint64_t>(next, std::numeric_limits<std::uint32_t>::max());
    return reserve(static_cast<std::uint32_t>(next));
}

kel_vector kel_vpoly::get_point(std::uint32_t index) const {
    if (index >= count_) return {};
    return index == 0 ? points_[0] : points_[0].plus(points_[index]);
}

void kel_vpoly::append_unchecked(const kel_vector& p) {
    if (count_ == 0) {
        points_[0] = p;
        bounds = kel_bounds(p, p);
    } else {
        points_[count_] = p.minus(points_[0]);
        bounds.extend_to_point(p);
    }
    ++count_;
}

bool kel_vpoly::rebase_is_finite(const kel_vector& new_first, std::uint32_t first, std::uint32_t last) const {
    if (!kel_is_finite(points_[0].minus(new_first))) return false;
    for (std::uint32_t k = first; k <= last && k < count_; ++k)
        if (!kel_is_finite(points_[k].plus(points_[0]).minus(new_first))) return false;
    return true;
}

// ------------------------------------------------------------ building

bool kel_vpoly::add_point(const kel_vector& point, kel_error* errors) {
    const kel_vector p = point;  // the point may live in this buffer
    if (!kel_is_finite(p) || (count_ > 0 && !kel_is_finite(p.minus(points_[0])))) {
        report_not_finite(errors, 0);
        return false;
    }
    shrink_bounds_by_stroke();
    const bool room = grow_for_one(growth::adding);
    if (room) append_unchecked(p);
    grow_bounds_by_stroke();
    if (room) geometry_changed();
    return room;
}

bool kel_vpoly::add_points(const kel_vector* array, std::uint32_t n, kel_error* errors) {
    if (n == 0 || !array) return true;
    // Points taken from this buffer are copied before it can move.
    const std::less<const kel_vector*> before;
    if (points_ && !before(array, points_.get()) && before(array, points_.get() + capacity_)) {
        std::vector<kel_vector> copy;
        try {
            copy.assign(array, array + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return add_points(copy.data(), n, errors);
    }
    const kel_vector origin = count_ > 0 ? points_[0] : array[0];
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!kel_is_finite(array[i]) || !kel_is_finite(array[i].minus(origin))) {
            report_not_finite(errors, i);
            return false;
        }
    }
    if (std::uint64_t{count_} + n > std::numeric_limits<std::uint32_t>::max()) return false;
    shrink_bounds_by_stroke();
    const bool room = reserve(count_ + n);
    if (room)
        for (std::uint32_t i = 0; i < n; ++i) append_unchecked(array[i]);
    grow_bounds_by_stroke();
    if (room) geometry_changed();
    return room;
}

bool kel_vpoly::add_points_xy(const double* pairs, std::uint32_t n, kel_error* errors) {
    if (n == 0 || !pairs) return true;
    std::vector<kel_vector> points;
    try {
        points.reserve(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) points.emplace_back(pairs[2 * i], pairs[2 * i + 1], 0.0);
    return add_points(points.data(), n, errors);
}

bool kel_vpoly::add_points_xy_arrays(const double* xs, const double* ys, std::uint32_t n, kel_error* errors) {
    if (n == 0 || !xs || !ys) return true;
    std::vector<kel_vector> points;
    try {
        points.reserve(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) points.emplace_back(xs[i], ys[i], 0.0);
    return add_points(points.data(), n, errors);
}

// ------------------------------------------------------------ editing

bool kel_vpoly::insert_point(const kel_vector& point, std::uint32_t index) {
    const kel_vector p = point;
    if (index > count_ || !kel_is_finite(p)) return false;
    if (count_ > 0) {
        if (index > 0 && !kel_is_finite(p.minus(points_[0]))) return false;
        if (index == 0 && !rebase_is_finite(p, 1, count_ - 1)) return false;
    }
    shrink_bounds_by_stroke();
    if (!grow_for_one(growth::inserting)) {
        grow_bounds_by_stroke();
        return false;
    }
    if (count_ == 0) {
        points_[0] = p;
        bounds = kel_bounds(p, p);
    } else if (index > 0) {
        std::memmove(static_cast<void*>(&points_[index + 1]), &points_[index], sizeof(kel_vector) * (count_ - index));
        points_[index] = p.minus(points_[0]);
        bounds.extend_to_point(p);
    } else {
        const kel_vector old_first = points_[0];
        for (std::uint32_t k = count_ - 1; k >= 1; --k) points_[k + 1] = points_[k].plus(old_first).minus(p);
        points_[1] = old_first.minus(p);
        points_[0] = p;
        bounds.extend_to_point(p);
    }
    ++count_;
    grow_bounds_by_stroke();
    geometry_changed();
    return true;
}

bool kel_vpoly::set_point(std::uint32_t index, const kel_vector& point) {
    const kel_vector p = point;
    if (index >= count_ || !kel_is_finite(p)) return false;
    if (index > 0) {
        const kel_vector o = p.minus(points_[0]);
        if (!kel_is_finite(o)) return false;
        points_[index] = o;
    } else {
        // The closing offset of a polygon stays (0, 0, 0): the closing point
        // follows the first.
        const std::uint32_t last = is_closed() ? count_ - 2 : count_ - 1;
        if (!rebase_is_finite(p, 1, last)) return false;
        const kel_vector old_first = points_[0];
        for (std::uint32_t k = 1; k <= last && k < count_; ++k) points_[k] = points_[k].plus(old_first).minus(p);
        points_[0] = p;
    }
    geometry_changed();
    return true;
}

bool kel_vpoly::replace_point(std::uint32_t index, const kel_vector& p) {
    if (index >= count_ || !kel_is_finite(p)) return false;
    shrink_bounds_by_stroke();
    const bool done = set_point(index, p);
    recompute_bounds();
    grow_bounds_by_stroke();
    return done;
}

bool kel_vpoly::remove_point(std::uint32_t index) {
    const bool closed = is_closed();
    if (closed ? (count_ <= 3 || index > count_ - 2) : (count_ <= 2 || index > count_ - 1)) return false;
    if (index == 0) {
        const kel_vector second = points_[1];
        for (std::uint32_t k = 2; k < count_; ++k) points_[k] = points_[k].minus(second);
        if (closed) points_[count_ - 1] = kel_vector{};
        points_[1] = second.plus(points_[0]);
    }
    std::memmove(static_cast<void*>(&points_[index]), &points_[index + 1], sizeof(kel_vector) * (count_ - index - 1));
    --count_;
    recompute_bounds();
    geometry_changed();
    return true;
}

void kel_vpoly::remove_flagged_points(const unsigned char* flags) {
    if (!flags || count_ == 0) return;
    const bool closed = is_closed();
    const std::uint32_t closing = closed ? count_ - 1 : count_;
    auto removed = [&](std::uint32_t k) { return flags[k] != 0 && k != closing; };

    std::uint32_t first_kept = 0;
    if (removed(0)) {
        first_kept = 1;
        while (first_kept < count_ && removed(first_kept)) ++first_kept;
        if (first_kept < count_) {
            const kel_vector base = points_[first_kept];
            for (std::uint32_t k = first_kept + 1; k < count_; ++k)
                if (!removed(k)) points_[k] = points_[k].minus(base);
            if (closed && closing != first_kept) points_[closing] = kel_vector{};
            points_[first_kept] = base.plus(points_[0]);
        }
    }
    std::uint32_t kept = 0;
    for (std::uint32_t k = first_kept; k < count_; ++k)
        if (!removed(k)) points_[kept++] = points_[k];
    count_ = kept;
    recompute_bounds();
    geometry_changed();
}

void kel_vpoly::remove_repeated_points(double scale, bool exact) {
    if (count_ <= 1) return;
    const bool closed = is_closed();
    const double tolerance = std::fabs(scale) * kel_relative_tolerance;
    std::uint32_t kept = 1;  // the first point survives; its offset is (0, 0, 0)
    for (std::uint32_t i = 1; i < count_; ++i) {
        const kel_vector v = points_[i];
        const kel_vector last = offset(kept - 1);
        const bool repeat = exact ? kel_vectors_equal(v, last) : v.minus(last).length() <= tolerance;
        if (!repeat) {
            points_[kept++] = v;
        } else if (closed && i == count_ - 1) {
            // The closing point replaces its near copy, so the polygon stays
            // exactly closed; a polygon reduced to its first point keeps it.
            if (kept > 1)
                points_[kept - 1] = v;
            else
                points_[kept++] = v;
        }
    }
    count_ = kept;
    geometry_changed();
}

void kel_vpoly::close() {
    if (count_ == 0 || is_closed()) return;
    (void)add_point(points_[0]);
}

void kel_vpoly::clear_points() {
    points_.reset();
    count_ = 0;
    capacity_ = 0;
    bounds = kel_bounds();
    geometry_changed();
}

void kel_vpoly::flatten() {
    for (std::uint32_t k = 0; k < count_; ++k) points_[k].z = 0;
    bounds.min.z = 0;
    bounds.max.z = 0;
    geometry_changed();
}

bool kel_vpoly::transform_points(const kel_space& view) {
    if (count_ == 0) return true;
    const kel_vector first = points_[0];
    kel_vector q0;
    view.project_point(first, q0);
    if (!kel_is_finite(q0)) return false;
    // A first pass checks every projected point, so a refusal changes
    // nothing.
    for (std::uint32_t k = 1; k < count_; ++k) {
        kel_vector q;
        view.project_point(first.plus(points_[k]), q);
        if (!kel_is_finite(q) || !kel_is_finite(q.minus(q0))) return false;
    }
    bounds = kel_bounds(q0, q0);
    for (std::uint32_t k = 1; k < count_; ++k) {
        kel_vector q;
        view.project_point(first.plus(points_[k]), q);
        points_[k] = q.minus(q0);
        bounds.extend_to_point(q);
    }
    points_[0] = q0;
    grow_bounds_by_stroke();
    geometry_changed();
    return true;
}

void kel_vpoly::recompute_bounds() {
    if (count_ == 0) return;
    const kel_vector first = points_[0];
    bounds = kel_bounds(first, first);
    for (std::uint32_t k = 1; k < count_; ++k) bounds.extend_to_point(first.plus(points_[k]));
}

bool kel_vpoly::assign(const kel_vpoly& other) {
    if (&other == this) return true;
    points_.reset();
    count_ = 0;
    capacity_ = 0;
    if (!kel_vect_object::assign(&other)) return false;
    if (other.count_ > 0) {
        if (!reserve(other.count_)) return false;
        std::memcpy(static_cast<void*>(points_.get()), other.points_.get(), sizeof(kel_vector) * other.count_);
        count_ = other.count_;
    }
    geometry_changed();
    return true;
}

kel_vpoly* kel_vpoly::clone() const {
    kel_vpoly* copy = kel_create<kel_vpoly>();
    if (!copy) return nullptr;
    if (!copy->assign(*this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

kel_vect_object* kel_vpoly::clone_into(kel_vect_object* spare) const {
    if (!spare || spare == this || typeid(*spare) != typeid(kel_vpoly)) return clone();
    auto* copy = static_cast<kel_vpoly*>(spare);
    // A buffer of exactly the points' number, as assign makes it.
    if (copy->capacity_ != count_) {
        copy->points_.reset();
        copy->count_ = 0;
        copy->capacity_ = 0;
        if (count_ > 0 && !copy->reserve(count_)) return nullptr;
    }
    copy->become_copy_of(this);
    if (count_ > 0) std::memcpy(static_cast<void*>(copy->points_.get()), points_.get(), sizeof(kel_vector) * count_);
    copy->count_ = count_;
    copy->handle_ = kel_vector{};
    copy->geometry_changed();
    return copy;
}

// ------------------------------------------------------------ closed rule

bool kel_vpoly::is_closed() const {
    if (count_ < 2) return false;
    const double diagonal = bounds.max.minus(bounds.min).length();
    return points_[count_ - 1].nearly_equals(kel_vector{}, diagonal);
}

// ------------------------------------------------------------ measures

double kel_vpoly::compute_length() const {
    if (count_ < 2) return 0.0;
    double sum = points_[1].length();
    for (std::uint32_t i = 2; i < count_; ++i) sum += points_[i].minus(points_[i - 1]).length();
    return sum;
}

double kel_vpoly::compute_surface() const {
    if (!is_closed()) return 0.0;
    // A fan of triangles from the first point, in the offset frame.
    double twice = 0.0;
    for (std::uint32_t i = 2; i < count_; ++i) {
        const kel_vector& a = points_[i - 1];
        const kel_vector& b = points_[i];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::fabs(twice / 2);
}

kel_vector kel_vpoly::get_anchor_point() const {
    if (count_ == 0) return {};
    if (count_ == 1) return points_[0];
    if (!is_closed()) {
        if (count_ % 2 == 1) return get_point(count_ / 2);
        return get_point(count_ / 2 - 1).plus(get_point(count_ / 2)) / 2.0;
    }

    // The average of the distinct vertices (the closing point left out).
    kel_vector sum;
    for (std::uint32_t i = 1; i + 1 < count_; ++i) sum = sum.plus(points_[i]);
    const kel_vector average = sum / static_cast<double>(count_ - 1);
    const kel_vector first = points_[0];
    const double scale = (bounds.width() + bounds.height()) / 2;
    const kel_vector candidate(first.x + average.x, first.y + average.y, first.z);
    const bool in_box = candidate.x >= bounds.min.x && candidate.x <= bounds.max.x && candidate.y >= bounds.min.y &&
                        candidate.y <= bounds.max.y;
    if (in_box && candidate.is_in_polygon_tolerant(points_.get(), count_, scale)) return first.plus(average);

    // Otherwise the horizontal line through the average is cut with the
    // outline, and the anchor is the middle of its leftmost inside span.
    const double line = average.y;
    const double tolerance = std::fabs(scale) * kel_relative_tolerance;
    auto on_line = [&](double y) { return std::fabs(line - y) <= tolerance; };

    // Which side of the line the walk is on, starting at vertex 0 (0, 0).
    bool above = true;
    if (0.0 > line) {
        above = true;
    } else if (0.0 < line) {
        above = false;
    } else {
        for (std::uint32_t k = count_ - 2; k >= 1; --k) {
            if (points_[k].y != line) {
                above = points_[k].y > line;
                break;
            }
        }
    }

    std::vector<double> crossings;
    for (std::uint32_t i = 0; i + 1 < count_; ++i) {
        const kel_vector p = offset(i);
        const kel_vector q = offset(i + 1);
        if ((p.y < line && line < q.y) || (p.y > line && line > q.y)) {
            double x;
            if (kel_nearly_equal(q.x, p.x, scale)) {
                x = p.x;
            } else {
                const double m = (q.y - p.y) / (q.x - p.x);
                x = (line - (q.y - m * q.x)) / m;
            }
            crossings.push_back(x);
            above = !above;
        } else if (on_line(q.y) && !on_line(p.y)) {
            // The outline reaches the line at q: it passes through when the
            // next vertex off the line lies on the other side.
            for (std::uint32_t step = 0; step < count_; ++step) {
                const double ry = offset((i + 2 + step) % count_).y;
                if (ry == line) continue;
                if ((ry < line && above) || (ry > line && !above)) crossings.push_back(q.x);
                break;
            }
        } else if (on_line(p.y) && !on_line(q.y)) {
            above = q.y > line;
        }
    }
    std::erase_if(crossings, [](double x) { return !std::isfinite(x); });
    if (crossings.size() < 2) return first.plus(average);
    std::partial_sort(crossings.begin(), crossings.begin() + 2, crossings.end());
    return {first.x + (crossings[0] + crossings[1]) / 2, first.y + line, first.z};
}

// ------------------------------------------------------------ moving

void kel_vpoly::move_to(const kel_vector& point) {
    if (count_ == 0) return;
    const kel_vector d = point.minus(bounds.min);
    const kel_vector first = points_[0].plus(d);
    kel_bounds moved = bounds;
    moved.translate(d);
    if (!kel_is_finite(d) || !kel_is_finite(first) || !kel_is_finite(moved)) return;
    points_[0] = first;
    bounds = moved;
    geometry_changed();
}

void kel_vpoly::fit_into_box(const kel_bounds& box) {
    if (!kel_is_finite(box)) return;
    // Scale and offset are both taken between boxes without the stroke
    // margin, so that the points fill the target exactly and the box with
    // its margin put back is the one asked for.
    const kel_bounds original = bounds;
    shrink_bounds_by_stroke();
    const kel_bounds old = bounds;
    bounds = box;
    shrink_bounds_by_stroke();
    const kel_bounds target = bounds;
    if (count_ > 0) {
        const double sx = old.max.x > old.min.x ? (target.max.x - target.min.x) / (old.max.x - old.min.x) : 1.0;
        const double sy = old.max.y > old.min.y ? (target.max.y - target.min.y) / (old.max.y - old.min.y) : 1.0;
        const kel_vector d = points_[0].minus(old.min);
        const double x0 = target.min.x + sx * d.x;
        const double y0 = target.min.y + sy * d.y;
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(x0) || !std::isfinite(y0)) {
            bounds = original;
            return;
        }
        for (std::uint32_t k = 1; k < count_; ++k) {
            points_[k].x *= sx;
            points_[k].y *= sy;
        }
        points_[0].x = x0;
        points_[0].y = y0;
    }
    grow_bounds_by_stroke();
    geometry_changed();
}
