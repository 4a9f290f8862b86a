// Pictures on the output devices. Every device stretches the whole picture
// over the device box without keeping its proportions, and embeds it from
// memory (no temporary file). The painters' draw_picture are defined with
// this file's functions in picture_painting.cpp.
//
// Alpha. GD's alpha runs from 0 (opaque) to 127 (fully transparent). The
// raster and SWF devices blend every level; PostScript, PDF, the metafile
// and the screen show a pixel only when its alpha is 0.
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/vector.h"

class kel_emf_writer;
class kel_image;

// The largest bitmap, in pixels, the metafile receives for one picture
// (64 MB): a larger device box gets a bitmap of that many pixels with the
// box's proportions, which alpha blending stretches over the box.
inline constexpr std::uint64_t kel_emf_picture_cap = std::uint64_t(1) << 24;

// The metafile (the metafile painter's draw_picture, after its
// begin_object made the background mode transparent): for a box of
// w = trunc(width) by h = trunc(height) device units (each held to 65535)
// with neither 0, a bottom-up 32-bit bitmap of the picture scaled to w x h
// by nearest pixel (within kel_emf_picture_cap), each pixel (blue, green,
// red, 255) or, when its alpha is not 0, (0, 0, 0, 0), alpha-blended at
// (trunc(min x), trunc(page height - min y - height)). Nothing without
// pixels or when the bitmap cannot be made.
void kel_emf_draw_picture(kel_emf_writer& metafile, std::int32_t page_height, const kel_image& picture,
                          const kel_bounds& device_box, std::uint64_t bitmap_cap = kel_emf_picture_cap);

// The PostScript of a picture in the box: "gs", the hexadecimal masked
// samples, the three image dictionaries, the box's corner and scale, the
// RGB colour space, the image and "gr". Appended to out; nothing for a box without width or
// height or a picture without pixels.
void kel_ps_append_picture(std::string& out, const kel_image& picture, const kel_bounds& device_box);
