// Polylines and polygons: every zone and every line of a base map, every
// outline a module computes.
//
// Model. One ordered list of points (x, y, z). The first entry is a world
// position; every later entry is the offset of its point from the first,
// so moving the whole object changes the first entry alone. An operation
// that gives the object a new first point (inserting, replacing or
// removing point 0) rebases the offsets so that the other points keep
// their world positions. get_point gives world positions back.
//
// Closed rule. The object is a polygon when its last point repeats its
// first: the last offset lies within 1e-10 x the 3D diagonal of the box of
// (0, 0, 0). A closed polygon stores its closing point and counts it: a
// closed triangle holds 4 points. Otherwise it is an open polyline, which
// has a length but no area and contains nothing. Several rings (islands,
// holes) can share one list when each is entered from the first point and
// left back to it: containment counts crossings over all rings, so a point
// in a hole is outside, and areas add up with their orientation, so a hole
// must run against its outer ring. Map readers give each ring an object of
// its own.
//
// Box. bounds is the box of the world positions grown by the stroke
// margin (half a positive thickness, on x and y). Operations that add
// points take the margin out, extend the box and put it back.
//
// Storage. The points live in a run (a buffer with its room, the number of
// points stored and a count of the objects holding it): a polygon itself
// is its box, its records and the run, 96 bytes. Copies (clone,
// clone_into, assign) hold the run of their original rather than a copy
// of it, so a drawing made of a map's polygons costs no points of its
// own. A run held by several objects is never written: an operation that
// changes the points (or their number) of such an object first gives it a
// run of its own (of the same room, or more when it grows), so an edit
// copies only the points of the object it changes, and the others keep
// theirs. The run grows by a quarter-and-a-
// bit when adding (20, 27, 36, 48 ...) and by half when inserting (20, 30,
// 45, 67 ...); the bulk adders allocate exactly what they need. Only
// clear_points gives the run back (to the other holders, when any).
//
// Coordinates. Every stored coordinate is a finite number. A point with a
// NaN or infinite coordinate, or one so far from the first that its
// offset overflows, is refused where it would enter (adders, inserts,
// replacements, projection) and the object is left as it was; the adders
// say which point in the error record they are given. Measures and
// queries therefore always end.
//
// Failures. A buffer that cannot be grown, or a run of its own that cannot
// be made, leaves the points unchanged: an operation with an answer answers
// false, the others do nothing. The measure caches of the base are dropped
// by every operation that changes the points.
//
// Threads. An object is used by one thread at a time, but the holders of
// one run may be on several (a module's result on the worker, a view's
// copy on the GUI thread): the run's count is atomic and a run held by
// more than one object is only read.
//
// Measures. The length sums the 3D lengths of the segments between
// consecutive stored points (a polygon's closing segment included). The
// surface is the absolute shoelace area of a closed polygon, 0 for an
// open polyline. The anchor point (the object's "centroid") is the middle
// vertex of a polyline; for a polygon, the average of its distinct
// vertices when that lies inside, otherwise the middle of the leftmost
// span of the horizontal line through the average that lies inside.
//
// Queries (containment, crossing, distances) take a tolerance scale s:
// values within |s| x 1e-10 count as equal, and a point that close to the
// outline counts as inside. Callers pass a size of the data, usually the
// width plus the height of a box.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "geometry/objects/vect_object.h"

class kel_error;
class kel_space;

class kel_vpoly : public kel_vect_object {
public:
    kel_vpoly() = default;
    ~kel_vpoly() override;

    // ---- the stored points
    std::uint32_t count() const { return run_ ? run_->count : 0; }
    // The room of the run (shared with the other holders).
    std::uint32_t capacity() const { return run_ ? run_->capacity : 0; }
    // Entry 0 absolute, the others offsets from it; null without points.
    // Only to be read: other objects may hold the same run.
    const kel_vector* points() const { return run_ ? run_->points() : nullptr; }
    std::span<const kel_vector> stored_points() const { return {points(), count()}; }
    // Another object holds this one's run too.
    bool shares_points() const { return run_ && run_->references.load(std::memory_order_acquire) > 1; }
    // The world position of the point at the 0-based index (below count).
    kel_vector get_point(std::uint32_t index) const;
    void get_point(kel_vector& out, std::uint32_t index) const { out = get_point(index); }

    // ---- building. False, with nothing added, for a point whose
    // coordinates are not all finite (reported in errors when given, with
    // its 1-based number among the points handed over) or when the buffer
    // cannot grow.
    [[nodiscard]] bool add_point(const kel_vector& p, kel_error* errors = nullptr);
    // All the points or none; n = 0 or a null array adds nothing (true).
    [[nodiscard]] bool add_points(const kel_vector* array, std::uint32_t n, kel_error* errors = nullptr);
    // Pairs x0, y0, x1, y1 ... as points with z = 0.
    [[nodiscard]] bool add_points_xy(const double* pairs, std::uint32_t n, kel_error* errors = nullptr);
    [[nodiscard]] bool add_points_xy_arrays(const double* xs, const double* ys, std::uint32_t n,
                                            kel_error* errors = nullptr);

    // ---- editing (indices 0-based). Each answers false, changing nothing,
    // for an index out of range or a point it cannot store.
    // Inserts before the index (at most count); index 0 makes p the first
    // point and keeps the world positions of the others.
    bool insert_point(const kel_vector& p, std::uint32_t index);
    // Replaces a point without touching the box. Replacing point 0 of a
    // closed polygon moves its closing point along; on an open polyline the
    // last point stays.
    bool set_point(std::uint32_t index, const kel_vector& p);
    // set_point, then the box rebuilt from the points with the margin.
    bool replace_point(std::uint32_t index, const kel_vector& p);
    // Refused when a closed polygon has 3 points or fewer, an open one 2
    // or fewer, or the index names a closing point or no point. The box is
    // rebuilt without the stroke margin.
    bool remove_point(std::uint32_t index);
    // One flag per stored point, non-zero to remove. A closed polygon keeps
    // its closing point (and stays closed on its new first point). The box
    // is rebuilt without the stroke margin.
    void remove_flagged_points(const unsigned char* flags);
    // Drops every point equal to the last kept one: exactly (x, y and z) or
    // within |scale| x 1e-10. A closed polygon stays exactly closed. The box
    // is not touched.
    void remove_repeated_points(double scale, bool exact);
    // Appends a copy of the first point unless already closed.
    void close();
    // No points, no buffer, box (0, 0, 0)-(0, 0, 0).
    void clear_points();
    // z of every point and of the box set to 0.
    void flatten();
    // Every point through the perspective projection of the view; the box
    // follows. False, with nothing changed, when a projected point is not
    // finite.
    bool transform_points(const kel_space& view);
    // The box of the world positions, without stroke margin. Nothing
    // without points.
    void recompute_bounds();

    // Style and box of the other, then its points (its run, shared). False
    // when the style cannot be copied, the points then left empty.
    bool assign(const kel_vpoly& other);

    // ---- queries (tolerance scale s; see the top of this file). A point
    // object is any object with a position, read as its anchor point: a
    // point symbol or a reference point.
    // The boxes meet and the position lies on the outline.
    bool touches_vpoint(const kel_vect_object& point, double s) const;
    // The boxes meet, this polygon is closed and the position is inside.
    bool contains_vpoint(const kel_vect_object& point, double s) const;
    // This polygon is closed and the world point is inside (or on it).
    bool contains_point(const kel_vector& point, double s) const;
    // The boxes meet, this polygon is closed and the four corners of the
    // other's box are inside.
    bool contains_box_of(const kel_vect_object& other, double s) const;
    // The boxes meet and two segments meet (touching and collinear overlap
    // count).
    bool crosses_polygon(const kel_vpoly& other, double s) const;
    // With all_vertices off: some stored point of the other is inside this
    // closed polygon. With it on: every one is, and with check_midpoints
    // also no segment of the other crosses this outline properly and every
    // segment's midpoint is inside.
    bool contains_polygon(const kel_vpoly& other, bool all_vertices, bool check_midpoints, double s) const;
    // No segment of this outline crosses a-b properly; segments sharing an
    // end with a-b are not asked.
    bool segment_clear_of_outline(const kel_vector& a, const kel_vector& b, double s) const;
    // 0 inside a closed polygon or on an open polyline, else the distance
    // to the nearest segment; 1e30 without segments.
    double distance_to_point(const kel_vector& p, double s) const;
    // The smallest distance from a distinct vertex of this object to a
    // segment of the other; 1e30 when there is none.
    double vertex_distance_to_outline(const kel_vpoly& other, double s) const;
    // 0 when one contains a vertex of the other or the outlines meet, else
    // the smaller vertex-to-outline distance of the two.
    double distance_to_polygon(const kel_vpoly& other, double s) const;

    // ---- the object's own operations
    kel_vpoly* clone() const override;
    // In a spare kel_vpoly (not a derived class): its records reused, its
    // run given up for the source's, shared.
    kel_vect_object* clone_into(kel_vect_object* spare) const override;
    // A click (one-point box) selects a closed polygon of some area when it
    // is inside, any other outline when it is within the margin of a
    // segment. A rubber band selects it when the band holds one of its
    // vertices or the polygon holds a corner of the band.
    bool intersects_box(const kel_bounds& box, double margin) const override;
    // The first vertex within the view's pick distance (a square window).
    bool snap_to_vertex(const kel_vector& point, kel_vector& out) const override;
    // The vertices; a closing point is no handle.
    int get_handle_count() const override;
    bool has_vertices() const override { return true; }
    // The world position of vertex index (1-based), kept for the object
    // (in a record made by the first call, held outside the object) until
    // the next call or the object goes; null for an index that names no
    // point or when the record cannot be made.
    kel_vector* get_handle(int index) override;
    void move_handle(int index, double dx, double dy) override;
    // remove_point at index - 1, with the same refusals.
    void delete_vertex(int index) override;
    // Inserts the click into the nearest segment (the earlier one on a
    // tie) when it lies within the view's pick distance of it.
    void insert_vertex(const kel_vector& device_point) override;

    // ---- drawing (vpoly_draw.cpp): every stored point at its world
    // position, converted through the view, handed to the painter
    // (kel_paint_shape): gradient and fill of a closed polygon, then the
    // outline. A closed polygon with neither fill colour nor hatch is
    // filled with the painter's edit mark (the screen's edit mode).
    // Nothing without points or without a view.
    void paint(kel_painter& painter) override;
    // The outline itself in the view's highlight style.
    void draw_screen_highlight(kel_screen_device* dc) override;

    kel_vector get_anchor_point() const override;
    double compute_length() const override;
    double compute_surface() const override;

    bool is_poly() const override { return true; }
    bool is_closed() const override;

    // The min corner of the box lands on the point; the offsets stay.
    void move_to(const kel_vector& point) override;
    // Scales and places the points so that, with the stroke margin, the
    // box becomes the given one. An axis without extent keeps its offsets.
    void fit_into_box(const kel_bounds& box) override;

private:
    // A run of points: its header (the count of objects holding it, its
    // room and the number of points stored), then the points. Written
    // (points and number) only by a sole holder: every holder of a run
    // reads the same points.
    struct alignas(kel_vector) point_run {
        std::atomic<std::uint32_t> references;
        std::uint32_t capacity;
        std::uint32_t count;
        kel_vector* points() { return reinterpret_cast<kel_vector*>(this + 1); }
        const kel_vector* points() const { return reinterpret_cast<const kel_vector*>(this + 1); }
        // A run of that room, without points, held once; null when memory
        // fails.
        static point_run* make(std::uint32_t capacity);
        // One holder more.
        point_run* share() {
            references.fetch_add(1, std::memory_order_relaxed);
            return this;
        }
        // One holder less; the last frees the run.
        static void release(point_run* run);
    };

    enum class growth { adding, inserting };
    // A run of the object's own with room for `needed` points: the current
    // one when no other object holds it and it has the room, else a new one
    // of exactly that room (or the shared one's room, when larger) with the
    // points copied. False, nothing changed, when memory fails.
    bool reserve(std::uint32_t needed);
    bool grow_for_one(growth rule);
    // The points to write, once reserve has made the run the object's own.
    kel_vector* own_points();
    // Appends a world point whose check has passed (room reserved).
    void append_unchecked(const kel_vector& p);
    // True when every offset rebased on the new first point is finite.
    bool rebase_is_finite(const kel_vector& new_first, std::uint32_t first, std::uint32_t last) const;
    // The offset of point k in the stored frame (vertex 0 is the origin).
    kel_vector offset(std::uint32_t k) const { return k == 0 ? kel_vector{} : points()[k]; }

    // The vertex record get_handle keeps for this object, if any, dropped.
    void drop_handle();

    point_run* run_ = nullptr;
};
