// GD's filled polygon written straight into a true-colour image.
//
// The pixels are those gdImageFilledPolygon sets: on each row y between the
// lowest and the highest point (held to the image's clip rectangle), every
// edge whose y range holds y (lower end counted, upper not; on the
// polygon's last row its upper end too) crosses the row at
// (y - y1)(x2 - x1) / (y2 - y1) rounded as GD rounds it, and the crossings,
// sorted, are joined in pairs, each run cut to the clip rectangle. Drawing
// many small polygons this way spares GD's call per pixel.
//
// Only where the result cannot differ from GD's: a true-colour image, an
// opaque colour (or blending off), a pen of at most one pixel and a polygon
// that is not one flat row; any other case is handed to GD itself. Nothing
// else of the image changes.
#pragma once

#include <gd.h>

#include <span>

void kel_gd_fill_polygon(gdImagePtr image, std::span<const gdPoint> points, int color);
