/*
 * Turns a device reference into the painter for its kind and paints a vector object through it.
 * The kind number picks an entry in a table of maker functions. The chosen maker casts the untyped
 * pointer back to its device type, checks that there is something to draw on, and builds the
 * painter. Every refusal on the way is a null painter, which kel_draw_on_device takes as nothing
 * to do.
 */
#include "geometry/devices/device_kind.h"

#include <iterator>

#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/objects/vect_object.h"

namespace {

// A device has something to draw on.
bool usable(const kel_emf_dc& dc) { return dc.metafile != nullptr; }
bool usable(const kel_image& image) { return image.gd_image != nullptr; }
// Writers and screen devices have no inner handle to test, so a non-null pointer is enough for
// them.
bool usable(const kel_ascii_rw&) { return true; }
bool usable(const kel_pdf_dc& dc) { return dc.page != nullptr; }
bool usable(const kel_screen_device&) { return true; }
bool usable(const kel_swf_dc& dc) { return dc.movie != nullptr; }

template <class Painter, class Device>
std::unique_ptr<kel_painter> painter_on(void* device, const kel_view_model& view) {
    // The cast is unchecked: it holds only because the table pairs this Device type with the kind
    // number the caller gave.
    Device& d = *static_cast<Device*>(device);
    if (!usable(d)) return nullptr;
    return std::make_unique<Painter>(d, view);
}

}  // namespace

std::unique_ptr<kel_painter> kel_make_painter(const kel_device_ref& device, const kel_view_model& view) {
    using maker = std::unique_ptr<kel_painter> (*)(void*, const kel_view_model&);
    // By kind number from 2; null: the kind draws nothing.
    static constexpr maker makers[] = {
        nullptr,                                            // 2 GDI
        painter_on<kel_emf_painter, kel_emf_dc>,            // 3 metafile
        nullptr,                                            // 4 none
        painter_on<kel_raster_painter, kel_image>,          // 5 raster image
        painter_on<kel_ps_painter, kel_ascii_rw>,           // 6 PostScript
        painter_on<kel_pdf_painter, kel_pdf_dc>,            // 7 PDF
        painter_on<kel_screen_painter, kel_screen_device>,  // 8 screen
        painter_on<kel_swf_painter, kel_swf_dc>,            // 9 SWF
    };
    // Kind 5 gives index 3, the raster maker; kind 0 gives -2 and is refused below before the
    // table is read.
    const int index = static_cast<int>(device.kind) - 2;
    if (!device.device || index < 0 || index >= static_cast<int>(std::size(makers)) || !makers[index]) return nullptr;
    return makers[index](device.device, view);
}

void kel_draw_on_device(kel_vect_object* object, const kel_device_ref& device) {
    const kel_view_model* view = object ? object->get_view() : nullptr;
    if (!view) return;
    if (const std::unique_ptr<kel_painter> painter = kel_make_painter(device, *view)) object->paint(*painter);
}
