// Drawing of rectangles on every output device.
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
#include "geometry/objects/vrect.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The view, with the rectangle without stroke margin in device units; null
// when the rectangle is not shown.
const kel_view_model* device_box(const kel_vrect& rect, kel_bounds& out) {
    const kel_view_model* view = rect.get_view();
    if (view) view->world_to_device_rect(rect.inner_bounds(), out);
    return view;
}

}  // namespace

void kel_vrect::draw_gd(kel_image* image) {
    if (!image || !image->gd_image) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_raster_painter painter(*image, *view);
    kel_paint_rect(painter, *this, box);
}

void kel_vrect::draw_gdi_clipped(kel_emf_dc* dc) {
    if (!dc || !dc->metafile) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_emf_painter painter(*dc, *view);
    kel_paint_rect(painter, *this, box);
}

void kel_vrect::draw_postscript(kel_ascii_rw* writer) {
    if (!writer) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_ps_painter painter(*writer, *view);
    kel_paint_rect(painter, *this, box);
}

void kel_vrect::draw_swf(kel_swf_dc* dc) {
    if (!dc || !dc->movie) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_swf_painter painter(*dc, *view);
    kel_paint_rect(painter, *this, box);
}

void kel_vrect::draw_pdf(kel_pdf_dc* dc) {
    if (!dc || !dc->page) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_pdf_painter painter(*dc, *view);
    kel_paint_rect(painter, *this, box);
}

void kel_vrect::draw_screen(kel_screen_device* dc) {
    if (!dc) return;
    kel_bounds box;
    const kel_view_model* view = device_box(*this, box);
    if (!view) return;
    kel_screen_painter painter(*dc, *view);
    kel_paint_rect(painter, *this, box);
}
