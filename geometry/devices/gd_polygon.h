// GD's filled polygon and antialiased outline written straight into a
// true-colour image.
//
// The fill: the pixels are those gdImageFilledPolygon sets: on each row y
// between the lowest and the highest point (held to the image's clip
// rectangle), every edge whose y range holds y (lower end counted, upper
// not; on the polygon's last row its upper end too) crosses the row at
// (y - y1)(x2 - x1) / (y2 - y1) rounded as GD rounds it, and the crossings,
// sorted, are joined in pairs, each run cut to the clip rectangle; a
// polygon that is one flat row is GD's line over its extent.
//
// The outline: the pixels gdImageLine sets with the gdAntiAliased pen (the
// colour and "don't blend" colour of gdImageSetAntiAliased): the ends cut
// to the clip rectangle with GD's own arithmetic, then along the longer
// axis a 16.16 fixed-point step, each position blending the pen's colour
// into the pixel on the line and the one after it by the fraction's
// weights as GD blends them (a pixel already of the pen's colour, or of the
// "don't blend" colour where the weight is not nil, left as it is); a
// point, a row or a column set plainly. A polygon's outline is its closing
// edge (first point to last) and then its edges in order, as
// gdImagePolygon draws it; overlapping pixels blend in that order.
//
// Both write only where the result cannot differ from GD's: a true-colour
// image, an opaque colour (or blending off) and a pen of at most one
// pixel; any other case is handed to GD itself. Drawing many small shapes
// this way spares GD's call per pixel. Nothing else of the image changes.
#pragma once

#include <gd.h>

#include <span>

void kel_gd_fill_polygon(gdImagePtr image, std::span<const gdPoint> points, int color);

// gdImageLine(image, x1, y1, x2, y2, gdAntiAliased).
void kel_gd_antialiased_line(gdImagePtr image, int x1, int y1, int x2, int y2);

// gdImagePolygon (closed) or gdImageOpenPolygon (open) with gdAntiAliased.
void kel_gd_antialiased_outline(gdImagePtr image, std::span<const gdPoint> points, bool closed);

// ---- drawing by rows
// The same fill and outline restricted to some rows (top, top + step ...
// up to bottom, within the clip rectangle), so that threads may draw the
// rows of one picture apart at once: each writes only the pixels of its
// rows, exactly as the whole drawing would leave them there, reads only
// those pixels and the image's clip rectangle, and calls no GD function
// nor changes the image's state. The outline's pen is the colour as
// gdImageSetAntiAliased sets it with thickness 0. Only for what
// kel_gd_draws_directly accepts; a line whose ends lie 2^31 pixels apart
// or more (drawn by GD with wrapping arithmetic) is left out.
struct kel_gd_rows {
    int top = 0, bottom = -1, step = 1;
};

// A true-colour image on which a plain pixel of the colour is the colour
// itself (blending off, or the colour opaque).
[[nodiscard]] bool kel_gd_draws_directly(gdImagePtr image, int color);

void kel_gd_fill_polygon_rows(gdImagePtr image, std::span<const gdPoint> points, int color, kel_gd_rows rows);
void kel_gd_antialiased_outline_rows(gdImagePtr image, std::span<const gdPoint> points, bool closed, int color,
                                     kel_gd_rows rows);
