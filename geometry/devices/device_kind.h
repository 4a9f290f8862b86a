// The kinds of output device a vector object draws on, a typed handle that
// pairs a device with its kind, and the painter of each kind.
//
// Objects draw through one operation, kel_vect_object::paint, over the
// painter of a device (geometry/devices/painter.h). A caller that draws a
// whole layer names the device by its kind and passes the device pointer
// through unchanged; kel_make_painter makes the painter of that kind. The
// numbers are those the exports, the printout and the map view store and
// pass around, so they never change:
//
//   2 GDI device (no export uses it; nothing is drawn on it here)
//   3 metafile device, a kel_emf_dc
//   4 the empty drawing operation (nothing is drawn)
//   5 raster image, a kel_image
//   6 PostScript, the kel_ascii_rw writer of an EPS file
//   7 PDF page, a kel_pdf_dc
//   8 screen or printer, a kel_screen_device (the window-side library
//     implements it over a wxDC)
//   9 SWF movie, a kel_swf_dc
//
// Any other number draws nothing. A new device is one painter and one line
// in kel_make_painter. The core of the geometry library does not depend on
// the toolkit: objects reach the screen through the abstract
// kel_screen_device (geometry/devices/screen_device.h).
#pragma once

#include <cstdint>
#include <memory>

class kel_ascii_rw;
class kel_emf_dc;
class kel_image;
class kel_painter;
class kel_pdf_dc;
class kel_swf_dc;
class kel_screen_device;
class kel_vect_object;
class kel_view_model;

enum class kel_device_kind : std::int16_t {
    gdi = 2,
    metafile = 3,
    none = 4,
    raster = 5,
    postscript = 6,
    pdf = 7,
    screen = 8,
    swf = 9,
};

// A device and its kind. Built from a typed device pointer, so that a
// device cannot be handed to the drawing operation of another kind.
class kel_device_ref {
public:
    kel_device_ref(kel_emf_dc* dc) : kind(kel_device_kind::metafile), device(dc) {}
    kel_device_ref(kel_image* image) : kind(kel_device_kind::raster), device(image) {}
    kel_device_ref(kel_ascii_rw* writer) : kind(kel_device_kind::postscript), device(writer) {}
    kel_device_ref(kel_pdf_dc* dc) : kind(kel_device_kind::pdf), device(dc) {}
    kel_device_ref(kel_screen_device* dc) : kind(kel_device_kind::screen), device(dc) {}
    kel_device_ref(kel_swf_dc* dc) : kind(kel_device_kind::swf), device(dc) {}
    // The untyped form of the stored kinds and pointers: the pointer must
    // be of the type the kind names (a Win32 device handle for kind 2).
    kel_device_ref(std::int16_t kind_number, void* device_pointer)
        : kind(static_cast<kel_device_kind>(kind_number)), device(device_pointer) {}
    static kel_device_ref none() { return kel_device_ref(static_cast<std::int16_t>(kel_device_kind::none), nullptr); }

    kel_device_kind kind;
    void* device;
};

// The painter of the device's kind in the view; null for the kinds that
// draw nothing (2, 4 and numbers that name no kind), a null device, and a
// device with nothing to draw on (an image without pixels, a metafile
// device without its metafile, a PDF device without its page, an SWF
// device without its movie).
std::unique_ptr<kel_painter> kel_make_painter(const kel_device_ref& device, const kel_view_model& view);

// Paints the object on the device, in the object's view; nothing for a
// null object, an object not shown in a view or a device that draws
// nothing. No result: drawing reports nothing.
void kel_draw_on_device(kel_vect_object* object, const kel_device_ref& device);
