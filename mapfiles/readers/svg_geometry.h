// The geometry parts of SVG attributes, apart from the document: the
// transform attribute as one affine map, and path data as subpaths of the
// points its commands reach.
//
// Transforms. A list of matrix(a b c d e f), translate(tx [ty]),
// scale(sx [sy]), rotate(a [cx cy]), skewX(a) and skewY(a), angles in
// degrees, numbers separated by blanks or commas; the maps compose from
// left to right (the rightmost applies to the coordinates first). An item
// of an unknown name or with a count of numbers it does not take is passed
// over; the list read so far stays.
//
// Path data. Commands M L H V C S Q T A Z, upper case absolute and lower
// case relative to the current point, each repeated while numbers follow
// (after a moveto the further pairs are linetos). Every command adds the
// point it ends on: curves and arcs are not flattened, so a curved outline
// becomes the polygon of its segment ends. A relative moveto is relative to
// the current point, which after a closepath is the start of the subpath
// just closed (outlines with holes are written that way); the first moveto
// of the data is absolute either way. A closepath closes the subpath (its
// first point is added again unless it is already the last), and a drawing
// command after it starts a new subpath at the same start. Reading stops at
// the first error (data not starting with a moveto, text that is neither a
// command nor a number, an incomplete set of numbers), keeping what was
// read before it, as SVG renderers do.
#pragma once

#include <string_view>
#include <vector>

#include "base/graphics/vector.h"

struct kel_svg_affine {
    // x' = a x + c y + e, y' = b x + d y + f
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // The map that applies `inner` first, then this one (this x inner).
    kel_svg_affine then_inner(const kel_svg_affine& inner) const;
    kel_vector apply(const kel_vector& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f, 0.0}; }
};

// The transform attribute's map (identity for an empty or unreadable text).
kel_svg_affine kel_svg_parse_transform(std::string_view text);

struct kel_svg_subpath {
    std::vector<kel_vector> points;
    bool closed = false;
};

// The subpaths of path data in document order; subpaths without points are
// left out.
std::vector<kel_svg_subpath> kel_svg_parse_path(std::string_view data);
