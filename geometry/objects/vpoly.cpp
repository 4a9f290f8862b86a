/*
 * Stores and edits an outline as a reference-counted run of points: the first is a world position,
 * the others are offsets from it. Copies share the run, and a move rewrites one entry. Code that
 * changes points first calls reserve(), which makes the run private and large enough, then writes
 * through own_points(). Edits that take coordinates test the results for finiteness before
 * writing, so a refusal leaves the points as they were. The box may include a stroke margin, which
 * appending takes off, then puts back. The closed test reads that box as well as the last offset.
 */
#include "geometry/objects/vpoly.h"

#include <algorithm>
#include <cassert>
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

// Room of a run that grows point by point from nothing; an empty polygon without a run that is
// filled by add_points() gets exactly the room asked for.
constexpr std::uint32_t first_capacity = 20;

bool kel_is_finite(const kel_bounds& b) { return kel_is_finite(b.min) && kel_is_finite(b.max); }

// Errors number points from 1, so index 0 is reported as 1. The index is widened before the
// addition so that the largest one cannot wrap to 0. Callers may pass no error list.
void report_not_finite(kel_error* errors, std::uint32_t index) {
    if (errors) errors->add_error("err_poly_not_finite", static_cast<std::uint64_t>(index) + 1);
}

}  // namespace

// A large map holds a polygon per ring in the map and in each drawing made
// of it: what a polygon carries beyond its points stays within one
// allocator class of 96 bytes.
static_assert(sizeof(kel_vpoly) <= 96);

// Letting go of the run frees it only when no other polygon shares it.
kel_vpoly::~kel_vpoly() {
    drop_handle();
    point_run::release(run_);
}

// ------------------------------------------------------------ storage

kel_vpoly::point_run* kel_vpoly::point_run::make(std::uint32_t capacity) {
    // One block holds the header and the points behind it, so a single delete frees both.
    const std::size_t bytes = sizeof(point_run) + sizeof(kel_vector) * std::size_t{capacity};
    static_assert(alignof(point_run) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* memory = ::operator new(bytes, std::nothrow);
    if (!memory) return nullptr;
    // The run starts with one reference, which belongs to the caller, and with no points counted.
    auto* run = new (memory) point_run{{1}, capacity, 0};
    // The points are made as the memory is written (kel_vector is trivially
    // copyable); nothing reads a point before it is stored.
    return run;
}

void kel_vpoly::point_run::release(point_run* run) {
    if (!run) return;
    // The last holder sees every write the others made before they let go.
    if (run->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The block came from a plain operator new, so the destructor is called by hand and the raw
    // memory is handed back separately.
    run->~point_run();
    ::operator delete(static_cast<void*>(run));
}

// Makes the run private to this polygon with room for the needed points. Calling it with count()
// asks for no more room and merely ends the sharing. On failure the old run stays in place,
// unchanged. Pointers taken from points() before the call may dangle afterwards.
bool kel_vpoly::reserve(std::uint32_t needed) {
    const std::uint32_t room = capacity();
    // The acquire pairs with the release in point_run::release(): once the count reads 1, what
    // former holders did with the run is finished and writing in place cannot disturb them.
    const bool alone = !run_ || run_->references.load(std::memory_order_acquire) == 1;
    if (alone && needed <= room) return true;
    // Taking the larger of the two keeps the spare room when a shared run is copied only to become
    // private.
    point_run* made = point_run::make(std::max(needed, room));
    if (!made) return false;
    const std::uint32_t n = count();
    if (n > 0) std::memcpy(static_cast<void*>(made->points()), run_->points(), sizeof(kel_vector) * n);
    made->count = n;
    // This drops one reference: a shared run lives on with its other holders, an unshared one is
    // freed after its points were copied.
    point_run::release(run_);
    run_ = made;
    return true;
}

// Needs a successful reserve() beforehand on a polygon that has a run; the pointer holds until the
// run is next replaced or released.
kel_vector* kel_vpoly::own_points() {
    assert(run_ && run_->references.load(std::memory_order_relaxed) == 1);
    return run_->points();
}

// Makes room for one more point, growing by about a third when adding and by half when inserting,
// so that repeated calls do not reallocate each time.
bool kel_vpoly::grow_for_one(growth rule) {
    const std::uint32_t room = capacity();
    // Even with room to spare the call is needed, since the run may still be shared.
    if (count() + 1 <= room) return reserve(count() + 1);
    if (count() == std::numeric_limits<std::uint32_t>::max()) return false;
    std::uint64_t next = first_capacity;
    if (room > 0) {
        // From a room of 20, adding gives 20 + 22 / 3 = 27 and inserting gives 30.
        next = rule == growth::adding ? room + (room + 2) / 3 : room + room / 2;
        // Half of a room of 1 rounds down to 0, which would leave an insertion without space; the
        // room is then raised to 2.
        next = std::max<std::uint64_t>(next, std::uint64_t{count()} + 1);
    }
    next = std::min<std::uint64_t>(next, std::numeric_limits<std::uint32_t>::max());
    return reserve(static_cast<std::uint32_t>(next));
}

// An index past the end gives a default vector, so callers that must tell it from a real point
// check count() first.
kel_vector kel_vpoly::get_point(std::uint32_t index) const {
    if (index >= count()) return {};
    const kel_vector* p = points();
    return index == 0 ? p[0] : p[0].plus(p[index]);
}

// The caller has already made the run private, with a free slot, tested the point, and taken the
// stroke margin off the bounds. The first point replaces the box instead of extending it, so the
// box of an empty polygon leaves no trace.
void kel_vpoly::append_unchecked(const kel_vector& p) {
    kel_vector* points = own_points();
    std::uint32_t& n = run_->count;
    if (n == 0) {
        points[0] = p;
        bounds = kel_bounds(p, p);
    } else {
        points[n] = p.minus(points[0]);
        bounds.extend_to_point(p);
    }
    ++n;
}

// Tells whether the offsets first to last stay finite when new_first becomes the first point. It
// does the same sums in the same order as the rewriting loops, so what passes here is what they
// store. The polygon must have a point.
bool kel_vpoly::rebase_is_finite(const kel_vector& new_first, std::uint32_t first, std::uint32_t last) const {
    const kel_vector* p = points();
    if (!kel_is_finite(p[0].minus(new_first))) return false;
    for (std::uint32_t k = first; k <= last && k < count(); ++k)
        if (!kel_is_finite(p[k].plus(p[0]).minus(new_first))) return false;
    return true;
}

// ------------------------------------------------------------ building

bool kel_vpoly::add_point(const kel_vector& point, kel_error* errors) {
    const kel_vector p = point;  // the point may live in this run
    // Two finite coordinates can still differ by more than a double holds, so the offset is tested
    // as well as the point.
    if (!kel_is_finite(p) || (count() > 0 && !kel_is_finite(p.minus(points()[0])))) {
        report_not_finite(errors, 0);
        return false;
    }
    shrink_bounds_by_stroke();
    const bool room = grow_for_one(growth::adding);
    if (room) append_unchecked(p);
    // The margin goes back on whether or not there was room, because it was taken off before the
    // attempt.
    grow_bounds_by_stroke();
    if (room) geometry_changed();
    return room;
}

bool kel_vpoly::add_points(const kel_vector* array, std::uint32_t n, kel_error* errors) {
    if (n == 0 || !array) return true;
    // Points taken from this run are copied before it can move.
    const std::less<const kel_vector*> before;
    // std::less orders pointers into unrelated arrays, which the plain operator does not promise.
    // The range tested is the whole capacity of the run.
    if (run_ && !before(array, points()) && before(array, points() + capacity())) {
        std::vector<kel_vector> copy;
        try {
            copy.assign(array, array + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return add_points(copy.data(), n, errors);
    }
    // In an empty polygon array[0] will become the first point, so the offsets are tested against
    // it.
    const kel_vector origin = count() > 0 ? points()[0] : array[0];
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!kel_is_finite(array[i]) || !kel_is_finite(array[i].minus(origin))) {
            report_not_finite(errors, i);
            return false;
        }
    }
    // The sum is made in 64 bits; in 32 bits it could wrap and pass as a small count.
    if (std::uint64_t{count()} + n > std::numeric_limits<std::uint32_t>::max()) return false;
    shrink_bounds_by_stroke();
    const bool room = reserve(count() + n);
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
        // This is the allocation that can throw; the points appended afterwards fit in the
        // reserved room.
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
    if (index > count() || !kel_is_finite(p)) return false;
    if (count() > 0) {
        if (index > 0 && !kel_is_finite(p.minus(points()[0]))) return false;
        // A new first point changes the stored offset of each old point, so all of them are tested
        // before anything is touched.
        if (index == 0 && !rebase_is_finite(p, 1, count() - 1)) return false;
    }
    shrink_bounds_by_stroke();
    if (!grow_for_one(growth::inserting)) {
        grow_bounds_by_stroke();
        return false;
    }
    kel_vector* points = own_points();
    if (count() == 0) {
        points[0] = p;
        bounds = kel_bounds(p, p);
    } else if (index > 0) {
        std::memmove(static_cast<void*>(&points[index + 1]), &points[index], sizeof(kel_vector) * (count() - index));
        points[index] = p.minus(points[0]);
        bounds.extend_to_point(p);
    } else {
        const kel_vector old_first = points[0];
        // Runs from the back because each offset moves up one slot as it is rebased. With the
        // first point at x = 10 and an offset of 5, inserting x = 8 in front stores 5 + 10 - 8 =
        // 7, and the old first point becomes offset 2.
        for (std::uint32_t k = count() - 1; k >= 1; --k) points[k + 1] = points[k].plus(old_first).minus(p);
        points[1] = old_first.minus(p);
        points[0] = p;
        bounds.extend_to_point(p);
    }
    ++run_->count;
    grow_bounds_by_stroke();
    geometry_changed();
    return true;
}

// Changes the point but leaves the bounds alone; replace_point() is the variant that also renews
// them. Moving the first point rewrites the other offsets so that those points stay where they are
// in the world.
bool kel_vpoly::set_point(std::uint32_t index, const kel_vector& point) {
    const kel_vector p = point;
    if (index >= count() || !kel_is_finite(p)) return false;
    if (index > 0) {
        const kel_vector o = p.minus(points()[0]);
        if (!kel_is_finite(o) || !reserve(count())) return false;
        own_points()[index] = o;
    } else {
        // The closing offset of a polygon stays (0, 0, 0): the closing point
        // follows the first.
        const std::uint32_t last = is_closed() ? count() - 2 : count() - 1;
        if (!rebase_is_finite(p, 1, last) || !reserve(count())) return false;
        kel_vector* points = own_points();
        const kel_vector old_first = points[0];
        for (std::uint32_t k = 1; k <= last && k < count(); ++k) points[k] = points[k].plus(old_first).minus(p);
        points[0] = p;
    }
    geometry_changed();
    return true;
}

bool kel_vpoly::replace_point(std::uint32_t index, const kel_vector& p) {
    if (index >= count() || !kel_is_finite(p)) return false;
    // Without the margin, the closed test inside set_point() measures the box of the bare points.
    shrink_bounds_by_stroke();
    const bool done = set_point(index, p);
    recompute_bounds();
    grow_bounds_by_stroke();
    return done;
}

bool kel_vpoly::remove_point(std::uint32_t index) {
    const bool closed = is_closed();
    // A closed polygon keeps at least two distinct points and its closing point, which cannot be
    // removed by itself; an open one keeps at least two points.
    if (closed ? (count() <= 3 || index > count() - 2) : (count() <= 2 || index > count() - 1)) return false;
    if (!reserve(count())) return false;
    kel_vector* points = own_points();
    if (index == 0) {
        // The second point becomes the first. With the first at x = 10 and offsets 5 and 7, the 7
        // becomes 2 and slot 1 becomes the world position 15, which the shift below moves into
        // slot 0.
        const kel_vector second = points[1];
        for (std::uint32_t k = 2; k < count(); ++k) points[k] = points[k].minus(second);
        if (closed) points[count() - 1] = kel_vector{};
        points[1] = second.plus(points[0]);
    }
    std::memmove(static_cast<void*>(&points[index]), &points[index + 1], sizeof(kel_vector) * (count() - index - 1));
    --run_->count;
    recompute_bounds();
    geometry_changed();
    return true;
}

void kel_vpoly::remove_flagged_points(const unsigned char* flags) {
    if (!flags || count() == 0) return;
    const bool closed = is_closed();
    // For an open polygon this index is past the end, so no point is exempt from its flag.
    const std::uint32_t closing = closed ? count() - 1 : count();
    // flags holds one byte per point, non-zero meaning removal. The closing point's flag is
    // ignored, as it goes with the ring.
    auto removed = [&](std::uint32_t k) { return flags[k] != 0 && k != closing; };
    bool any = false;
    for (std::uint32_t k = 0; k < count() && !any; ++k) any = removed(k);
    // Nothing to remove: a shared run stays shared.
    if (any && !reserve(count())) return;
    kel_vector* points = any ? own_points() : nullptr;

    std::uint32_t first_kept = 0;
    if (any && removed(0)) {
        first_kept = 1;
        while (first_kept < count() && removed(first_kept)) ++first_kept;
        if (first_kept < count()) {
            // The first survivor becomes the base of the other offsets. In a ring with all other
            // points flagged, the survivor is the closing point itself, which must then receive
            // the world position and not a zero offset.
            const kel_vector base = points[first_kept];
            for (std::uint32_t k = first_kept + 1; k < count(); ++k)
                if (!removed(k)) points[k] = points[k].minus(base);
            if (closed && closing != first_kept) points[closing] = kel_vector{};
            points[first_kept] = base.plus(points[0]);
        }
    }
    if (any) {
        std::uint32_t kept = 0;
        // The write index never passes the read index, so packing in place loses no survivor.
        for (std::uint32_t k = first_kept; k < count(); ++k)
            if (!removed(k)) points[kept++] = points[k];
        run_->count = kept;
    }
    recompute_bounds();
    geometry_changed();
}

void kel_vpoly::remove_repeated_points(double scale, bool exact) {
    if (count() <= 1) return;
    const bool closed = is_closed();
    const double tolerance = std::fabs(scale) * kel_relative_tolerance;
    // Up to the first repeat nothing moves: a run without one stays shared.
    std::uint32_t kept = 1;  // the first point survives; its offset is (0, 0, 0)
    while (kept < count()) {
        const kel_vector v = points()[kept];
        const kel_vector last = offset(kept - 1);
        // The comparison is with the last point kept, not the previous one: at steps of 0.6
        // tolerance the second point goes, but the third, 1.2 away from the first, stays.
        if (exact ? kel_vectors_equal(v, last) : v.minus(last).length() <= tolerance) break;
        ++kept;
    }
    if (kept == count()) {
        geometry_changed();
        return;
    }
    if (!reserve(count())) return;
    kel_vector* points = own_points();
    for (std::uint32_t i = kept; i < count(); ++i) {
        const kel_vector v = points[i];
        // Read anew each round, because kept and the slot behind it change as points are packed.
        const kel_vector last = offset(kept - 1);
        const bool repeat = exact ? kel_vectors_equal(v, last) : v.minus(last).length() <= tolerance;
        if (!repeat) {
            points[kept++] = v;
        } else if (closed && i == count() - 1) {
            // The closing point replaces its near copy, so the polygon stays
            // exactly closed; a polygon reduced to its first point keeps it.
            if (kept > 1)
                points[kept - 1] = v;
            else
                points[kept++] = v;
        }
    }
    run_->count = kept;
    geometry_changed();
}

void kel_vpoly::close() {
    // The point passed below lies in the run that growing may replace; add_point() copies it
    // first. Its offset from itself is zero, which closes the ring.
    if (count() == 0 || is_closed()) return;
    (void)add_point(points()[0]);
}

void kel_vpoly::clear_points() {
    point_run::release(run_);
    run_ = nullptr;
    bounds = kel_bounds();
    geometry_changed();
}

void kel_vpoly::flatten() {
    // A run already flat stays shared.
    const std::span<const kel_vector> stored = stored_points();
    // An empty polygon counts as flat, so own_points() is not reached without a run.
    const bool flat = std::all_of(stored.begin(), stored.end(), [](const kel_vector& v) { return v.z == 0; });
    if (!flat) {
        if (!reserve(count())) return;
        kel_vector* points = own_points();
        for (std::uint32_t k = 0; k < count(); ++k) points[k].z = 0;
    }
    bounds.min.z = 0;
    bounds.max.z = 0;
    geometry_changed();
}

bool kel_vpoly::transform_points(const kel_space& view) {
    if (count() == 0) return true;
    const kel_vector first = points()[0];
    kel_vector q0;
    view.project_point(first, q0);
    if (!kel_is_finite(q0)) return false;
    // A first pass checks every projected point, so a refusal changes
    // nothing.
    for (std::uint32_t k = 1; k < count(); ++k) {
        kel_vector q;
        view.project_point(first.plus(points()[k]), q);
        if (!kel_is_finite(q) || !kel_is_finite(q.minus(q0))) return false;
    }
    if (!reserve(count())) return false;
    kel_vector* points = own_points();
    // The box restarts from the bare projected points, hence the margin is added once at the end
    // and not taken off first.
    bounds = kel_bounds(q0, q0);
    for (std::uint32_t k = 1; k < count(); ++k) {
        kel_vector q;
        view.project_point(first.plus(points[k]), q);
        points[k] = q.minus(q0);
        bounds.extend_to_point(q);
    }
    points[0] = q0;
    grow_bounds_by_stroke();
    geometry_changed();
    return true;
}

void kel_vpoly::recompute_bounds() {
    // An empty polygon keeps the box it had. Otherwise the result is the box of the points alone,
    // and a caller that wants the margin adds it.
    if (count() == 0) return;
    const kel_vector* points = this->points();
    const kel_vector first = points[0];
    bounds = kel_bounds(first, first);
    for (std::uint32_t k = 1; k < count(); ++k) bounds.extend_to_point(first.plus(points[k]));
}

bool kel_vpoly::assign(const kel_vpoly& other) {
    if (&other == this) return true;
    // The old points go before the base copy, so if that copy fails the polygon is left empty.
    clear_points();
    if (!kel_vect_object::assign(&other)) return false;
    if (other.run_) run_ = other.run_->share();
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
    // Only a spare of exactly this class is reused. In the other cases a new object, or null, is
    // returned and the spare is neither changed nor discarded here, so the caller must compare the
    // pointers.
    if (!spare || spare == this || typeid(*spare) != typeid(kel_vpoly)) return clone();
    auto* copy = static_cast<kel_vpoly*>(spare);
    // The source's run, as assign takes it (a spare made from the same
    // object before holds it already).
    if (copy->run_ != run_) {
        point_run::release(copy->run_);
        copy->run_ = run_ ? run_->share() : nullptr;
    }
    copy->become_copy_of(this);
    copy->drop_handle();
    copy->geometry_changed();
    return copy;
}

// ------------------------------------------------------------ closed rule

bool kel_vpoly::is_closed() const {
    if (count() < 2) return false;
    // The diagonal sets the scale of the comparison, so the gap that still counts as closed grows
    // with the outline. The bounds must therefore be current.
    const double diagonal = bounds.max.minus(bounds.min).length();
    return points()[count() - 1].nearly_equals(kel_vector{}, diagonal);
}

// ------------------------------------------------------------ measures

double kel_vpoly::compute_length() const {
    if (count() < 2) return 0.0;
    const kel_vector* points = this->points();
    // The first offset is itself the first segment. Slot 0 holds a world position, so it must stay
    // out of the differences.
    double sum = points[1].length();
    for (std::uint32_t i = 2; i < count(); ++i) sum += points[i].minus(points[i - 1]).length();
    return sum;
}

double kel_vpoly::compute_surface() const {
    if (!is_closed()) return 0.0;
    // A fan of triangles from the first point, in the offset frame.
    const kel_vector* points = this->points();
    double twice = 0.0;
    // Triangles touching slot 0 add nothing, as the first vertex is the origin here. A square of
    // side 2 with offsets (2, 0), (2, 2), (0, 2), (0, 0) sums to 4 + 4 + 0 = 8, giving 4.
    for (std::uint32_t i = 2; i < count(); ++i) {
        const kel_vector& a = points[i - 1];
        const kel_vector& b = points[i];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::fabs(twice / 2);
}

kel_vector kel_vpoly::get_anchor_point() const {
    if (count() == 0) return {};
    const kel_vector* points = this->points();
    if (count() == 1) return points[0];
    if (!is_closed()) {
        // Five points give the point at index 2; four give the midpoint between indices 1 and 2.
        if (count() % 2 == 1) return get_point(count() / 2);
        return get_point(count() / 2 - 1).plus(get_point(count() / 2)) / 2.0;
    }

    // The average of the distinct vertices (the closing point left out).
    kel_vector sum;
    for (std::uint32_t i = 1; i + 1 < count(); ++i) sum = sum.plus(points[i]);
    // The first vertex has offset zero, so it is missing from the sum but counted in the divisor.
    const kel_vector average = sum / static_cast<double>(count() - 1);
    const kel_vector first = points[0];
    const double scale = (bounds.width() + bounds.height()) / 2;
    const kel_vector candidate(first.x + average.x, first.y + average.y, first.z);
    const bool in_box = candidate.x >= bounds.min.x && candidate.x <= bounds.max.x && candidate.y >= bounds.min.y &&
                        candidate.y <= bounds.max.y;
    if (in_box && candidate.is_in_polygon_tolerant(points, count(), scale)) return first.plus(average);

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
        // The first vertex lies on the line itself, so the side is that of the nearest earlier
        // vertex off it.
        for (std::uint32_t k = count() - 2; k >= 1; --k) {
            if (points[k].y != line) {
                above = points[k].y > line;
                break;
            }
        }
    }

    std::vector<double> crossings;
    for (std::uint32_t i = 0; i + 1 < count(); ++i) {
        const kel_vector p = offset(i);
        const kel_vector q = offset(i + 1);
        if ((p.y < line && line < q.y) || (p.y > line && line > q.y)) {
            double x;
            if (kel_nearly_equal(q.x, p.x, scale)) {
                x = p.x;
            } else {
                // The ends lie strictly on either side of the line, so the rise is not zero. From
                // (0, 0) to (4, 2) with the line at 1, the slope 0.5 gives x = 2.
                const double m = (q.y - p.y) / (q.x - p.x);
                x = (line - (q.y - m * q.x)) / m;
            }
            crossings.push_back(x);
            above = !above;
        } else if (on_line(q.y) && !on_line(p.y)) {
            // The outline reaches the line at q: it passes through when the
            // next vertex off the line lies on the other side.
            for (std::uint32_t step = 0; step < count(); ++step) {
                const double ry = offset((i + 2 + step) % count()).y;
                if (ry == line) continue;
                // A vertex that only touches the line and turns back adds no crossing. The side is
                // not switched here but when the walk leaves the line.
                if ((ry < line && above) || (ry > line && !above)) crossings.push_back(q.x);
                break;
            }
        } else if (on_line(p.y) && !on_line(q.y)) {
            above = q.y > line;
        }
    }
    // Extreme slopes can yield infinities or NaN, and a NaN would break the ordering the sort
    // relies on.
    std::erase_if(crossings, [](double x) { return !std::isfinite(x); });
    // Without a span to halve, the average serves even though it failed the inside test.
    if (crossings.size() < 2) return first.plus(average);
    std::partial_sort(crossings.begin(), crossings.begin() + 2, crossings.end());
    return {first.x + (crossings[0] + crossings[1]) / 2, first.y + line, first.z};
}

// ------------------------------------------------------------ moving

void kel_vpoly::move_to(const kel_vector& point) {
    if (count() == 0) return;
    // The lower corner of the box, including any margin it carries, lands on the point. Shifting
    // the first point carries the others along, since their offsets do not change.
    const kel_vector d = point.minus(bounds.min);
    const kel_vector first = points()[0].plus(d);
    kel_bounds moved = bounds;
    moved.translate(d);
    if (!kel_is_finite(d) || !kel_is_finite(first) || !kel_is_finite(moved) || !reserve(count())) return;
    own_points()[0] = first;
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
    if (count() > 0) {
        // A box without extent along an axis has no ratio to scale by, so that axis is only
        // shifted.
        const double sx = old.max.x > old.min.x ? (target.max.x - target.min.x) / (old.max.x - old.min.x) : 1.0;
        const double sy = old.max.y > old.min.y ? (target.max.y - target.min.y) / (old.max.y - old.min.y) : 1.0;
        const kel_vector d = points()[0].minus(old.min);
        // With old x from 0 to 10, the first point at 4 and a target from 100 to 120, the scale is
        // 2 and the first point lands at 108; an offset of 3 becomes 6.
        const double x0 = target.min.x + sx * d.x;
        const double y0 = target.min.y + sy * d.y;
        // Every scaled offset must stay a number too (a finite offset
        // times a finite scale may overflow): the object is left as it was
        // otherwise.
        bool finite = std::isfinite(sx) && std::isfinite(sy) && std::isfinite(x0) && std::isfinite(y0);
        for (std::uint32_t k = 1; finite && k < count(); ++k)
            finite = std::isfinite(points()[k].x * sx) && std::isfinite(points()[k].y * sy);
        if (!finite || !reserve(count())) {
            bounds = original;
            return;
        }
        kel_vector* points = own_points();
        for (std::uint32_t k = 1; k < count(); ++k) {
            points[k].x *= sx;
            points[k].y *= sy;
        }
        // The first point is a world position and takes the value computed above, whereas the
        // offsets were only scaled. Its z is left as it was.
        points[0].x = x0;
        points[0].y = y0;
    }
    grow_bounds_by_stroke();
    geometry_changed();
}
