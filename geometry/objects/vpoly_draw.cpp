// Drawing of polylines and polygons on every output device.
#include <vector>

#include "base/containers/hash_table.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "base/text/string.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The device points of the polygon in a buffer reused by each thread; the
// view, or null when the polygon is not shown or has no points.
const kel_view_model* device_points(const kel_vpoly& poly, std::vector<kel_vector>& out) {
    const kel_view_model* view = poly.get_view();
    out.clear();
    if (!view || poly.count() == 0) return nullptr;
    const std::span<const kel_vector> stored = poly.stored_points();
    out.resize(stored.size());
    const kel_vector& first = stored[0];
    view->world_to_device_point(first, out[0]);
    for (std::size_t i = 1; i < stored.size(); ++i)
        view->world_to_device_point({first.x + stored[i].x, first.y + stored[i].y, first.z + stored[i].z}, out[i]);
    return view;
}

std::vector<kel_vector>& scratch() {
    thread_local std::vector<kel_vector> points;
    return points;
}

}  // namespace

void kel_vpoly::draw_gd(kel_image* image) {
    if (!image || !image->gd_image) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    kel_raster_painter painter(*image, *view);
    kel_paint_shape(painter, *this, points, is_closed());
}

void kel_vpoly::draw_gdi_clipped(kel_emf_dc* dc) {
    if (!dc || !dc->metafile) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    kel_emf_painter painter(*dc, *view);
    kel_paint_shape(painter, *this, points, is_closed());
}

void kel_vpoly::draw_postscript(kel_ascii_rw* writer) {
    if (!writer) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    kel_ps_painter painter(*writer, *view);
    kel_paint_shape(painter, *this, points, is_closed());
}

void kel_vpoly::draw_swf(kel_swf_dc* dc) {
    if (!dc || !dc->movie) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    kel_swf_painter painter(*dc, *view);
    kel_paint_shape(painter, *this, points, is_closed());
}

void kel_vpoly::draw_pdf(kel_pdf_dc* dc) {
    if (!dc || !dc->page) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    kel_pdf_painter painter(*dc, *view);
    kel_paint_shape(painter, *this, points, is_closed());
}

void kel_vpoly::draw_screen(kel_screen_device* dc) {
    if (!dc) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
    const kel_color* mark = nullptr;
    if (view->edit_mode) {
        const kel_gid* id = get_id();
        const bool has_id = id && id->text && id->text->length() > 0;
        const bool known = has_id && view->edit_ids && view->edit_ids->find_entry_object_key(id->text);
        if (has_id && !known && view->edit_mark_color1 && view->edit_mark_color1_on)
            mark = view->edit_mark_color1;
        else if (!has_id && view->edit_mark_color2 && view->edit_mark_color2_on)
            mark = view->edit_mark_color2;
    }
    kel_screen_painter painter(*dc, *view);
    kel_paint_shape(painter, *this, points, is_closed(), mark);
}

void kel_vpoly::draw_screen_highlight(kel_screen_device* dc) {
    if (!dc) return;
    std::vector<kel_vector>& points = scratch();
    const kel_view_model* view = device_points(*this, points);
    if (!view) return;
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
