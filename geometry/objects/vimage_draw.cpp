// Drawing of pictures on every output device.
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/picture_painting.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/objects/vimage.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// The view and the device box, or null when the picture is not drawn: not
// shown in a view, or (export devices) no pixels.
const kel_view_model* place(const kel_vimage& object, kel_bounds& box, bool needs_pixels = true) {
    const kel_view_model* view = object.get_view();
    if (!view) return nullptr;
    if (needs_pixels && !(object.get_picture() && object.get_picture()->gd_image)) return nullptr;
    view->world_to_device_rect(object.bounds, box);
    return view;
}

// One object on the painter: the picture, then what the device keeps with
// the object (SWF: its anchor point, identifier and name).
void paint(kel_painter& painter, const kel_vimage& object, const kel_bounds& box) {
    painter.begin_object(box);
    kel_painter_picture picture;
    picture.picture = object.get_picture();
    picture.display = object.get_display_image().get();
    picture.smooth_scaling = object.smooth_scaling;
    painter.draw_picture(picture, box);
    kel_vector anchor;
    painter.view().world_to_device_point(object.get_anchor_point(), anchor);
    painter.end_object(anchor, object.get_id() ? object.get_id()->text : nullptr,
                       object.get_name() ? object.get_name()->text : nullptr);
}

bool has_area(const kel_bounds& box) { return box.width() > 0 && box.height() > 0; }

}  // namespace

void kel_vimage::draw_gd(kel_image* image) {
    kel_bounds box;
    if (!image || !image->gd_image) return;
    const kel_view_model* view = place(*this, box);
    if (!view) return;
    kel_raster_painter painter(*image, *view);
    paint(painter, *this, box);
}

// A Win32 device context does not exist here; the metafile is drawn
// through draw_gdi_clipped.
void kel_vimage::draw_gdi(void* hdc) { (void)hdc; }

void kel_vimage::draw_gdi_clipped(kel_emf_dc* dc) {
    kel_bounds box;
    if (!dc || !dc->metafile) return;
    const kel_view_model* view = place(*this, box);
    if (!view) return;
    kel_emf_painter painter(*dc, *view);
    paint(painter, *this, box);
}

void kel_vimage::draw_postscript(kel_ascii_rw* writer) {
    kel_bounds box;
    if (!writer) return;
    const kel_view_model* view = place(*this, box);
    if (!view || !has_area(box)) return;
    kel_ps_painter painter(*writer, *view);
    paint(painter, *this, box);
}

void kel_vimage::draw_swf(kel_swf_dc* dc) {
    kel_bounds box;
    if (!dc || !dc->movie) return;
    const kel_view_model* view = place(*this, box);
    if (!view || !has_area(box)) return;
    kel_swf_painter painter(*dc, *view);
    paint(painter, *this, box);
}

void kel_vimage::draw_pdf(kel_pdf_dc* dc) {
    kel_bounds box;
    if (!dc || !dc->page) return;
    const kel_view_model* view = place(*this, box);
    if (!view || !has_area(box)) return;
    kel_pdf_painter painter(*dc, *view);
    paint(painter, *this, box);
}

// The screen shows the display image, even when the picture has no pixels
// (after a failed load it still shows the blank picture made first).
void kel_vimage::draw_screen(kel_screen_device* dc) {
    kel_bounds box;
    if (!dc || !get_display_image()) return;
    const kel_view_model* view = place(*this, box, false);
    if (!view) return;
    kel_screen_painter painter(*dc, *view);
    paint(painter, *this, box);
}
