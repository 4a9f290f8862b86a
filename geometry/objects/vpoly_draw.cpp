// Drawing of polylines and polygons: their device points handed to the
// painter (geometry/devices/painter.h).
#include <vector>

#include "geometry/devices/painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/entity_rings.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The device points of the polygon in the view, in a buffer reused by each
// thread; false when the polygon has no points.
bool device_points(const kel_vpoly& poly, const kel_view_model& view, std::vector<kel_vector>& out) {
    // Buffers are reused, so the old contents go first and a polygon without points leaves the
    // vector empty. Resizing keeps the room of earlier calls.
    out.clear();
    if (poly.count() == 0) return false;
    const std::span<const kel_vector> stored = poly.stored_points();
    out.resize(stored.size());
    // Only entry 0 is a world position. With stored entries (100, 50) and (10, 0), the second
    // point is converted from (110, 50), never from the bare offset.
    const kel_vector& first = stored[0];
    view.world_to_device_point(first, out[0]);
    for (std::size_t i = 1; i < stored.size(); ++i)
        view.world_to_device_point({first.x + stored[i].x, first.y + stored[i].y, first.z + stored[i].z}, out[i]);
    return true;
}

// One vector per thread: a second user on the same thread overwrites what the first one put there,
// so the points must be consumed before scratch is called again.
std::vector<kel_vector>& scratch() {
    thread_local std::vector<kel_vector> points;
    return points;
}

}  // namespace

void kel_vpoly::paint(kel_painter& painter) {
    std::vector<kel_vector>& points = scratch();
    if (!get_view() || !device_points(*this, painter.view(), points)) return;
    const bool closed = is_closed();
    // Rings are asked for closed polygons only; an open polyline goes on with a default-made cut.
    kel_entity_rings* rings = closed ? painter.entity_rings() : nullptr;
    const kel_entity_rings::cut ring_cut = rings ? rings->cut_of(*this) : kel_entity_rings::cut();
    // A ring that is no hole and has no inner rings needs no cut, and spares the buffers below.
    if (!ring_cut.hole && ring_cut.inner.empty()) {
        kel_paint_shape(painter, *this, points, closed, painter.edit_mark(*this));
        return;
    }
    kel_shape_cut cut;
    cut.hole = ring_cut.hole;
    // The holes' device points (the scratch buffer holds this ring's).
    std::vector<std::vector<kel_vector>> hole_points(ring_cut.inner.size());
    std::vector<std::span<const kel_vector>> holes;
    holes.reserve(ring_cut.inner.size());
    // Each span points into its element of hole_points. That vector has its final size before the
    // loop and each element is filled before its span is taken, so the spans stay valid through
    // the paint call. A ring without points adds no span.
    for (std::size_t i = 0; i < ring_cut.inner.size(); ++i)
        if (device_points(*ring_cut.inner[i], painter.view(), hole_points[i])) holes.push_back(hole_points[i]);
    cut.holes = holes;
    kel_paint_shape(painter, *this, points, closed, painter.edit_mark(*this), &cut);
}

void kel_vpoly::draw_screen_highlight(kel_screen_device* dc) {
    if (!dc) return;
    const kel_view_model* view = get_view();
    std::vector<kel_vector>& points = scratch();
    if (!view || !device_points(*this, *view, points)) return;
    // Converted once, before the callback, which only reads this list by reference.
    std::vector<kel_screen_point> outline(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) outline[i] = kel_screen_point_of(points[i]);
    const bool closed = is_closed();
    view->paint_highlight(dc, [&](kel_screen_device& d) {
        if (closed)
            d.draw_polygon(outline);
        else
            d.draw_lines(outline);
    });
}
