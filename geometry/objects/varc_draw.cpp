// Drawing of ellipses, arcs and pie sectors on every output device.
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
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

const kel_view_model* convert(const kel_varc& arc, device_arc& out) {
    const kel_view_model* view = arc.get_view();
    if (!view) return nullptr;
    out.outline = arc.device_outline(*view);
    kel_arc_figure& f = out.figure;
    f.x_radius = view->world_to_device_length(arc.x_radius);
    f.y_radius = view->world_to_device_length(arc.y_radius);
    f.rotation = arc.rotation;
    f.start = arc.start_angle;
    f.end = arc.end_angle;
    arc.device_frame(*view, f.centre, f.u, f.v);
    f.pie = arc.kind() == kel_varc::shape_kind::pie;
    f.open = arc.open;
    f.outline = out.outline;
    view->world_to_device_rect(arc.bounds, out.box);
    return view;
}

}  // namespace

void kel_varc::draw_gd(kel_image* image) {
    if (!image || !image->gd_image) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_raster_painter painter(*image, *view);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_gdi_clipped(kel_emf_dc* dc) {
    if (!dc || !dc->metafile) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_emf_painter painter(*dc, *view);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_postscript(kel_ascii_rw* writer) {
    if (!writer) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_ps_painter painter(*writer, *view);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_swf(kel_swf_dc* dc) {
    if (!dc || !dc->movie) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_swf_painter painter(*dc, *view);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_pdf(kel_pdf_dc* dc) {
    if (!dc || !dc->page) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_pdf_painter painter(*dc, *view);
    kel_paint_arc(painter, *this, a.box, a.figure);
}

void kel_varc::draw_screen(kel_screen_device* dc) {
    if (!dc) return;
    device_arc a;
    const kel_view_model* view = convert(*this, a);
    if (!view) return;
    kel_screen_painter painter(*dc, *view);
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
