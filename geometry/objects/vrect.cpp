/*
 * Clips polygons to a rectangle, turns the rectangle into a polygon and measures it. Clipping runs
 * one pass per side of the box, each taking the closed sequence the previous pass left, and works
 * on the full bounds, whereas the conversion to a polygon uses the box shrunk by half the stroke.
 * Both hand the caller a new object, or null on failure. Style changes go to the base first and
 * are then announced through geometry_changed.
 */
#include "geometry/objects/vrect.h"

#include <new>
#include <vector>

#include "geometry/objects/vpoly.h"

namespace {

// One side of the box: keep the points whose coordinate (x or y) is at
// least (or at most) the limit.
struct clip_side {
    bool on_x;
    bool keep_above;
    double limit;

    double coordinate(const kel_vector& p) const { return on_x ? p.x : p.y; }
    // The limit itself counts as inside.
    bool inside(const kel_vector& p) const { return keep_above ? coordinate(p) >= limit : coordinate(p) <= limit; }
    bool crosses(const kel_vector& a, const kel_vector& b) const {
        const double ca = coordinate(a), cb = coordinate(b);
        // Strict on both sides: an end lying on the limit is already kept as a point, and a
        // crossing there would store it twice.
        return (ca < limit && limit < cb) || (ca > limit && limit > cb);
    }
    kel_vector crossing(const kel_vector& a, const kel_vector& b) const {
        // The division cannot be by zero, as crosses has put a and b strictly on opposite sides.
        // With limit 10, a = (6, 0) and b = (14, 8), y is 0 + 4 / 8 * 8 = 4. The limit is stored
        // as given, free of rounding.
        if (on_x) return {limit, a.y + (limit - a.x) / (b.x - a.x) * (b.y - a.y), 0.0};
        return {a.x + (limit - a.y) / (b.y - a.y) * (b.x - a.x), limit, 0.0};
    }
};

// One pass over the sequence (point(i) for i below n): the kept points
// and the crossings of the side, closed on the first output point.
template <class Point>
void clip_pass(const clip_side& side, std::uint32_t n, Point point, std::vector<kel_vector>& out) {
    out.clear();
    // Reads point 0 unasked, so n must be at least 1. Each turn emits the start of a segment, then
    // its crossing; the repeated last point is not emitted but made anew at the end. Keeping x >=
    // 5 of a square from 0 to 10 that starts at (0, 0) and goes up first gives (5, 10), (10, 10),
    // (10, 0), (5, 0), (5, 10).
    kel_vector a = point(0);
    for (std::uint32_t i = 1; i < n; ++i) {
        const kel_vector b = point(i);
        if (side.inside(a)) out.push_back(a);
        if (side.crosses(a, b)) out.push_back(side.crossing(a, b));
        a = b;
    }
    if (!out.empty()) out.push_back(out.front());
}

}  // namespace

kel_bounds kel_vrect::inner_bounds() const {
    // The box as shrink_bounds_by_stroke leaves it, computed aside.
    kel_bounds b = bounds;
    const kel_gthickness* t = get_thickness();
    // Written as a negation so that a NaN width also leaves the box as it is.
    if (!t || !(t->width > 0) || b.is_degenerate()) return b;
    const double h = t->width / 2;
    b.min.x += h;
    b.min.y += h;
    b.max.x -= h;
    b.max.y -= h;
    // A stroke wider than the box would turn it inside out. For x from 0 to 4 and h = 3, min
    // becomes 3 and max 1, so max is raised to 3 and the width is 0.
    if (b.min.x > b.max.x) b.max.x = b.min.x;
    if (b.min.y > b.max.y) b.max.y = b.min.y;
    return b;
}

kel_vpoly* kel_vrect::to_polygon() const {
    const kel_bounds b = inner_bounds();
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly) return nullptr;
    const kel_vector corners[5] = {b.min, {b.min.x, b.max.y, 0.0}, b.max, {b.max.x, b.min.y, 0.0}, b.min};
    if (!poly->add_points(corners, 5)) return nullptr;
    return poly.release();
}

kel_vpoly* kel_vrect::clip_polygon(const kel_vpoly* polygon) const {
    kel_owned<kel_vpoly> result = kel_make<kel_vpoly>();
    if (!result) return nullptr;
    const std::uint32_t n = polygon ? polygon->count() : 0;
    // Nothing to clip gives an empty polygon; null is kept for failures.
    if (n <= 1) return result.release();

    const clip_side sides[4] = {{true, true, bounds.min.x},
                                {false, true, bounds.min.y},
                                {true, false, bounds.max.x},
                                {false, false, bounds.max.y}};
    std::vector<kel_vector> current, next;
    try {
        current.reserve(n);
        next.reserve(n);
        // The first pass reads the polygon's stored points directly.
        const kel_vector* stored = polygon->points();
        const kel_vector first = stored[0];
        clip_pass(
            sides[0], n, [&](std::uint32_t i) { return i == 0 ? first : first.plus(stored[i]); }, current);
        // Stops once a side has removed everything, since clip_pass needs a first point. After the
        // swap, current holds the newest result.
        for (int s = 1; s < 4 && current.size() > 1; ++s) {
            clip_pass(
                sides[s], static_cast<std::uint32_t>(current.size()), [&](std::uint32_t i) { return current[i]; },
                next);
            current.swap(next);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (current.size() <= 1) return result.release();
    if (!result->add_points(current.data(), static_cast<std::uint32_t>(current.size()))) return nullptr;
    return result.release();
}

kel_vrect* kel_vrect::clone() const {
    kel_vrect* copy = kel_create<kel_vrect>();
    if (!copy) return nullptr;
    if (!copy->assign(this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

void kel_vrect::set_thickness(double width) {
    kel_vect_object::set_thickness(width);
    geometry_changed();
}

void kel_vrect::remove_style() {
    kel_vect_object::remove_style();
    geometry_changed();
}

// Both measures take the bounds as they stand, not the inner box: 30 by 20 gives a length of 100
// and a surface of 600.
double kel_vrect::compute_length() const { return 2 * bounds.height() + 2 * bounds.width(); }

double kel_vrect::compute_surface() const { return bounds.height() * bounds.width(); }
