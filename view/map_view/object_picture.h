// The picture of copied map objects that other programs paste: an enhanced
// metafile (vector) and a PNG (raster) of the same drawing, 1,500 units on
// the longer side. The window puts both on the system clipboard
// (kel_wxdom::copy_objects_as_metafile); building them needs no display.
//
// Model. The objects are cloned once into a layer of a temporary, headless
// view; the caller's list, its objects and the caller's view (mapping,
// selection) are never touched. B is the union of the objects' boxes. The
// picture is W x H units: 1500 x 1500 by default; when B has a height,
// with a = width / height, W = 1500 and H = int(1500 / a + 1) for a > 1,
// else H = 1500 and W = int(a * 1500 + 1), held to 1500 (a square B would
// otherwise give 1501 x 1500). B is shown in (0, 0)-(W, H)
// with world y upwards. A box without width or height is widened to W:H
// first (a single point or a horizontal line lands in the middle of the
// picture, a vertical line on its single column), so that such objects are
// drawn inside the picture rather than with a mapping left undefined.
//
// Metafile. Window origin (0, 0) and extent (W, H); an invisible polygon
// (hollow brush, null pen) over the whole W x H area first, so that the
// metafile's bounds are the whole picture whatever is drawn; then every
// object with its metafile drawing operation (device kind 3), y turned
// into H - y. One logical unit per pixel. (An origin of (0, -H) with y
// turned into -y is the same picture for the format, but some readers,
// emf2svg among them, do not shift by the origin and show nothing.)
//
// PNG. A white true-colour image of W x H pixels, every object drawn with
// its raster operation (device kind 5).
//
// Failures. Each picture is built on its own: when the metafile cannot be
// written (no temporary file, a failed write), its bytes stay empty; the
// same for the PNG. Nothing is reported to the user. The temporary view and
// the clones are released in every case, and no temporary file is left.
//
// Threads. Any thread. The caller holds the lock of the view that shows the
// objects (the clones are made while the objects are read).
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"

class kel_vect_list;

inline constexpr std::uint32_t kel_object_picture_side = 1500;

struct kel_picture_size {
    std::uint32_t width = kel_object_picture_side;
    std::uint32_t height = kel_object_picture_side;
    friend bool operator==(const kel_picture_size&, const kel_picture_size&) = default;
};

// W x H of the picture of the box (rule in the file comment).
kel_picture_size kel_object_picture_size(const kel_bounds& box);

struct kel_object_picture {
    kel_picture_size size;
    std::vector<std::uint8_t> metafile;  // EMF bytes; empty when it could not be made
    std::vector<std::uint8_t> png;       // PNG bytes; empty when it could not be made
};

// Draws clones of the objects into both pictures. True when the metafile
// was made (the clipboard copy needs at least that); the PNG may still be
// empty.
[[nodiscard]] bool kel_make_object_picture(const kel_vect_list& objects, kel_object_picture& out);
