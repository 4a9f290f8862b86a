#include "geometry/devices/device_kind.h"

#include "geometry/objects/vect_object.h"

void kel_draw_on_device(kel_vect_object* object, const kel_device_ref& device) {
    if (!object) return;
    switch (device.kind) {
        case kel_device_kind::gdi:
            object->draw_gdi(device.device);
            break;
        case kel_device_kind::metafile:
            object->draw_gdi_clipped(static_cast<kel_emf_dc*>(device.device));
            break;
        case kel_device_kind::none:
            object->draw_reserved();
            break;
        case kel_device_kind::raster:
            object->draw_gd(static_cast<kel_image*>(device.device));
            break;
        case kel_device_kind::postscript:
            object->draw_postscript(static_cast<kel_ascii_rw*>(device.device));
            break;
        case kel_device_kind::pdf:
            object->draw_pdf(static_cast<kel_pdf_dc*>(device.device));
            break;
        case kel_device_kind::screen:
            object->draw_screen(static_cast<kel_screen_device*>(device.device));
            break;
        case kel_device_kind::swf:
            object->draw_swf(static_cast<kel_swf_dc*>(device.device));
            break;
    }
}
