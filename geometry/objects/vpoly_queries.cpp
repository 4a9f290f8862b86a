// Containment, crossing and distance queries of polylines and polygons, and
// the hit tests and vertex handles the map view edits them with.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <unordered_map>

#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The system's infinity for distances.
constexpr double no_distance = 1e30;

// Edges count as inside and z is ignored.
bool inside_box_2d(const kel_vector& p, const kel_bounds& b) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
}

}  // namespace

// ------------------------------------------------------------ queries

bool kel_vpoly::touches_vpoint(const kel_vect_object& point, double s) const {
    return bounds.intersects(point.bounds) && point.get_anchor_point().is_on_polyline(points(), count(), s);
}

bool kel_vpoly::contains_vpoint(const kel_vect_object& point, double s) const {
    return bounds.intersects(point.bounds) && is_closed() &&
           point.get_anchor_point().is_in_polygon_tolerant(points(), count(), s);
}

bool kel_vpoly::contains_point(const kel_vector& point, double s) const {
    // The box test comes before the walk over the outline, so a point away from the polygon costs
    // four comparisons at most.
    return is_closed() && inside_box_2d(point, bounds) && point.is_in_polygon_tolerant(points(), count(), s);
}

bool kel_vpoly::contains_box_of(const kel_vect_object& other, double s) const {
    if (!bounds.intersects(other.bounds) || !is_closed()) return false;
    const kel_bounds& b = other.bounds;
    const kel_vector corners[] = {{b.min.x, b.min.y}, {b.min.x, b.max.y}, {b.max.x, b.max.y}, {b.max.x, b.min.y}};
    // One corner outside settles the answer.
    for (const kel_vector& c : corners)
        if (!c.is_in_polygon_tolerant(points(), count(), s)) return false;
    return true;
}

bool kel_vpoly::crosses_polygon(const kel_vpoly& other, double s) const {
    if (!bounds.intersects(other.bounds)) return false;
    // Starting at 1 pairs each point with its predecessor: an object of one point has no segment
    // and crosses nothing, and the stored closing point brings in a polygon's last side. Every
    // pair of segments may be tried, so the cost is the product of the two counts.
    for (std::uint32_t i = 1; i < count(); ++i) {
        const kel_vector a = get_point(i - 1);
        const kel_vector b = get_point(i);
        for (std::uint32_t j = 1; j < other.count(); ++j)
            if (kel_segments_intersect(a, b, other.get_point(j - 1), other.get_point(j), s)) return true;
    }
    return false;
}

bool kel_vpoly::contains_polygon(const kel_vpoly& other, bool all_vertices, bool check_midpoints, double s) const {
    if (!is_closed() || !bounds.intersects(other.bounds) || other.count() == 0) return false;
    // Midpoints only mean something once every vertex is known to be inside, so the flag is
    // dropped in the other mode.
    if (!all_vertices) check_midpoints = false;
    kel_vector previous;
    for (std::uint32_t k = 0; k < other.count(); ++k) {
        const kel_vector v = other.get_point(k);
        const bool inside = v.is_in_polygon_tolerant(points(), count(), s);
        // The two modes leave the loop on opposite findings: the first vertex inside answers true
        // here, while below the first vertex outside answers false. Reaching the end therefore
        // means false in this mode.
        if (!all_vertices) {
            if (inside) return true;
            continue;
        }
        if (!inside) return false;
        if (check_midpoints && k > 0 && !segment_clear_of_outline(previous, v, s)) return false;
        previous = v;
    }
    if (!all_vertices) return false;
    // The crossing test passes over outline segments that share an end with the tested one, so a
    // segment can join two vertices across a notch unnoticed. In a U whose tips end at (3, 10) and
    // (7, 10), the segment between them crosses no side, but its midpoint (5, 10) lies in the gap
    // and is refused here.
    if (check_midpoints) {
        for (std::uint32_t k = 1; k < other.count(); ++k) {
            const kel_vector middle = other.get_point(k - 1).plus(other.get_point(k)) / 2.0;
            if (!inside_box_2d(middle, bounds) || !middle.is_in_polygon_tolerant(points(), count(), s)) return false;
        }
    }
    return true;
}

bool kel_vpoly::segment_clear_of_outline(const kel_vector& a, const kel_vector& b, double s) const {
    for (std::uint32_t i = 1; i < count(); ++i) {
        const kel_vector c = get_point(i - 1);
        const kel_vector d = get_point(i);
        // Segments that meet at a common vertex touch without leaving the polygon, so they must
        // not count as crossings.
        if (a.nearly_equals(c, s) || a.nearly_equals(d, s) || b.nearly_equals(c, s) || b.nearly_equals(d, s)) continue;
        if (kel_segments_cross(a, b, c, d)) return false;
    }
    return true;
}

double kel_vpoly::distance_to_point(const kel_vector& p, double s) const {
    // A closed polygon answers 0 for its whole inside, an open one only on its line. The segments
    // are measured for the remaining points alone.
    const bool on =
        is_closed() ? p.is_in_polygon_tolerant(points(), count(), s) : p.is_on_polyline(points(), count(), s);
    if (on) return 0.0;
    double best = no_distance;
    for (std::uint32_t i = 1; i < count(); ++i)
        best = std::min(best, p.distance_to_segment(get_point(i - 1), get_point(i), s));
    return best;
}

double kel_vpoly::vertex_distance_to_outline(const kel_vpoly& other, double s) const {
    // The closing point repeats vertex 0 and would only measure the same distances again.
    const std::uint32_t n = is_closed() ? count() - 1 : count();
    double best = no_distance;
    for (std::uint32_t k = 0; k < n; ++k) {
        const kel_vector v = get_point(k);
        kel_vector a = other.get_point(0);
        for (std::uint32_t j = 1; j < other.count(); ++j) {
            const kel_vector b = other.get_point(j);
            best = std::min(best, v.distance_to_segment(a, b, s));
            a = b;
        }
    }
    return best;
}

// Overlap has to be ruled out first: a square from 4 to 6 inside one from 0 to 10 has a vertex
// distance of 4, yet the answer is 0. For outlines that do not meet, the shortest gap ends at a
// vertex of one of them, which may be either, so both directions are measured.
double kel_vpoly::distance_to_polygon(const kel_vpoly& other, double s) const {
    if (contains_polygon(other, false, false, s) || other.contains_polygon(*this, false, false, s) ||
        crosses_polygon(other, s))
        return 0.0;
    return std::min(vertex_distance_to_outline(other, s), other.vertex_distance_to_outline(*this, s));
}

// ------------------------------------------------------------ hit tests

bool kel_vpoly::intersects_box(const kel_bounds& box, double margin) const {
    if (!kel_vect_object::intersects_box(box, margin)) return false;
    if (box.is_degenerate()) {
        // A click.
        const kel_vector& p = box.min;
        // The margin serves here as the tolerance scale. A closed outline without real area, such
        // as a line run there and back, fails this test and is picked by distance instead.
        if (is_closed() && std::fabs(compute_surface()) > std::fabs(margin) * kel_relative_tolerance)
            return p.is_in_polygon_tolerant(points(), count(), margin);
        return distance_to_point(p, margin) <= margin;
    }
    // A rubber band: it holds a vertex, or the polygon holds a corner.
    kel_vpoly band;
    // The first corner is repeated at the end so that the band counts as closed; contains_polygon
    // answers false for an open one.
    const kel_vector corners[] = {{box.min.x, box.min.y},
                                  {box.min.x, box.max.y},
                                  {box.max.x, box.max.y},
                                  {box.max.x, box.min.y},
                                  {box.min.x, box.min.y}};
    if (!band.add_points(corners, 5)) return false;
    return band.contains_polygon(*this, false, false, margin) || contains_polygon(band, false, false, margin);
}

bool kel_vpoly::snap_to_vertex(const kel_vector& point, kel_vector& out) const {
    const kel_view_model* view = get_view();
    if (!view) return false;
    const double t = view->hit_tolerance;
    // The box grown by t on each side rejects far points before the vertices are walked.
    if (point.x < bounds.min.x - t || point.x > bounds.max.x + t || point.y < bounds.min.y - t ||
        point.y > bounds.max.y + t)
        return false;
    // The first vertex in stored order wins, not the nearest, and out is written only on success.
    for (std::uint32_t i = 0; i < count(); ++i) {
        const kel_vector v = get_point(i);
        if (std::fabs(v.x - point.x) <= t && std::fabs(v.y - point.y) <= t) {
            out = v;
            return true;
        }
    }
    return false;
}

// A closed triangle stores 4 points and has 3 handles.
int kel_vpoly::get_handle_count() const { return static_cast<int>(is_closed() ? count() - 1 : count()); }

namespace {

// The vertex records get_handle answers, by polygon: only the polygon a
// user edits asks for one, so they live here rather than in every object.
// A record stays where it is until its polygon drops it (a node of the
// map). Never destroyed: polygons may go as the process ends.
struct vertex_records {
    // Guards the map, which polygons on different threads share. It does not cover later use of a
    // record through the pointer handed out.
    std::mutex lock;
    std::unordered_map<const kel_vpoly*, kel_vector> of;
};

vertex_records& vertex_records_of_polygons() {
    static auto* records = new vertex_records;
    return *records;
}

}  // namespace

kel_vector* kel_vpoly::get_handle(int index) {
    if (index < 1 || static_cast<std::uint32_t>(index) > count()) return nullptr;
    const kel_vector vertex = get_point(static_cast<std::uint32_t>(index - 1));
    vertex_records& records = vertex_records_of_polygons();
    const std::lock_guard<std::mutex> hold(records.lock);
    try {
        // The first call inserts the node, which may throw; later calls overwrite the same record,
        // so the pointer stays the same. The note is set only after that, and drop_handle relies
        // on it.
        kel_vector& record = records.of[this];
        record = vertex;
        note_outside_record(true);
        return &record;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void kel_vpoly::drop_handle() {
    // The note spares the lock and the lookup for polygons that never gave out a handle.
    if (!holds_outside_record()) return;
    vertex_records& records = vertex_records_of_polygons();
    {
        const std::lock_guard<std::mutex> hold(records.lock);
        records.of.erase(this);
    }
    note_outside_record(false);
}

// Moving handle 1 of a closed polygon takes the closing point along through replace_point, which
// also rebuilds the box.
void kel_vpoly::move_handle(int index, double dx, double dy) {
    if (index < 1 || static_cast<std::uint32_t>(index) > count()) return;
    const auto k = static_cast<std::uint32_t>(index - 1);
    // The closing point is no handle: it follows the first.
    if (k == count() - 1 && is_closed()) return;
    (void)replace_point(k, get_point(k).plus(kel_vector(dx, dy, 0.0)));
}

void kel_vpoly::delete_vertex(int index) {
    // Rejects low indices before the subtraction and the unsigned cast; remove_point checks the
    // upper end.
    if (index < 1) return;
    (void)remove_point(static_cast<std::uint32_t>(index - 1));
}

void kel_vpoly::insert_vertex(const kel_vector& device_point) {
    const kel_view_model* view = get_view();
    if (!view) return;
    kel_vector w;
    view->device_to_world_point(device_point, w);
    // The diagonal of the map extent is the size from which the distance tolerance is scaled.
    const double scale = view->map_extent.max.minus(view->map_extent.min).length();
    double best = no_distance;
    std::uint32_t best_segment = 0;
    for (std::uint32_t i = 1; i < count(); ++i) {
        const double d = w.distance_to_segment(get_point(i - 1), get_point(i), scale);
        // The strict comparison keeps the earlier segment on a tie. The index kept is that of the
        // segment's end point, and insert_point inserts before it: for the segment from point 2 to
        // point 3, the click becomes point 3 and the old one moves to 4. Zero stays free to mean
        // no segment.
        if (d < best) {
            best = d;
            best_segment = i;
        }
    }
    if (best_segment > 0 && best < view->hit_tolerance) (void)insert_point(w, best_segment);
}
