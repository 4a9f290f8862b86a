// Drawing of ellipses, arcs and pie sectors: the figure in device units
// handed to the painter's arc primitives (geometry/devices/figures.h).
#include "geometry/devices/figures.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/varc.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The arc in the view's device units: the figure (pointing into the
// outline) and the device box of the object's box.
struct device_arc {
    std::array<kel_vector, kel_arc_outline_count> outline;
    kel_arc_figure figure;
    kel_bounds box;
};

void convert(const kel_varc& arc, const kel_view_model& view, device_arc& out) {
    out.outline = arc.device_outline(view);
    kel_arc_figure& f = out.figure;
    f.x_radius = view.world_to_device_length(arc.x_radius);
    f.y_radius = view.world_to_device_length(arc.y_radius);
    f.rotation = arc.rotation;
    f.start = arc.start_angle;
    f.end = arc.end_angle;
    arc.device_frame(view, f.centre, f.u, f.v);
    f.pie = arc.kind() == kel_varc::shape_kind::pie;
    f.open = arc.open;
    f.outline = out.outline;
    view.world_to_device_rect(arc.bounds, out.box);
}

}  // namespace

void kel_varc::paint(kel_painter& painter) {
    if (!get_view()) return;
    device_arc a;
    convert(*this, painter.view(), a);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_screen_highlight(kel_screen_device* dc) {
    if (!dc) return;
    const kel_view_model* view = get_view();
    if (!view) return;
    const std::array<kel_vector, kel_arc_outline_count> outline = device_outline(*view);
    std::array<kel_screen_point, kel_arc_outline_count> points;
    for (std::size_t i = 0; i < outline.size(); ++i) points[i] = kel_screen_point_of(outline[i]);
    view->paint_highlight(dc, [&](kel_screen_device& d) {
        if (open)
            d.draw_lines(points);
        else
            d.draw_polygon(points);
    });
}
