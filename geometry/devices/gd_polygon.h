// GD's filled polygon and antialiased outline written straight into a
// true-colour image.
//
// The fill: the pixels are those gdImageFilledPolygon sets: on each row y
// between the lowest and the highest point (held to the image's clip
// rectangle), every edge whose y range holds y (lower end counted, upper
// not; on the polygon's last row its upper end too) crosses the row at
// (y - y1)(x2 - x1) / (y2 - y1) rounded as GD rounds it, and the crossings,
// sorted, are joined in pairs, each run cut to the clip rectangle.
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
// image, an opaque colour (or blending off), a pen of at most one pixel
// (and a fill polygon that is not one flat row); any other case is handed
// to GD itself. Drawing many small shapes this way spares GD's call per
// pixel. Nothing else of the image changes.
#pragma once

#include <gd.h>

#include <span>

void kel_gd_fill_polygon(gdImagePtr image, std::span<const gdPoint> points, int color);

// gdImageLine(image, x1, y1, x2, y2, gdAntiAliased).
void kel_gd_antialiased_line(gdImagePtr image, int x1, int y1, int x2, int y2);

// gdImagePolygon (closed) or gdImageOpenPolygon (open) with gdAntiAliased.
void kel_gd_antialiased_outline(gdImagePtr image, std::span<const gdPoint> points, bool closed);
