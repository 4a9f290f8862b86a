// The metafile output device: what a vector object's draw_gdi_clipped
// receives. It pairs the metafile being recorded with the height of the
// page in device units, which turns the upward y of an export's device
// coordinates into the metafile's downward y (y becomes page_height - y).
//
// The device borrows its metafile: the export or copy that made the device
// opens the metafile before any object draws, closes it afterwards and
// then discards the device. Both fields are set by that creator before the
// first drawing; a device without a metafile draws nothing.
#pragma once

#include <cstdint>

#include "base/system/object.h"

class kel_emf_writer;

class kel_emf_dc : public virtual kel_object {
public:
    kel_emf_dc() = default;
    kel_emf_dc(kel_emf_writer* recording, std::int32_t height) : metafile(recording), page_height(height) {}

    kel_emf_writer* metafile = nullptr;  // borrowed
    std::int32_t page_height = 0;
};
