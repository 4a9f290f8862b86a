// Border smoothing: one pass of corner cutting over a set of adjacent
// polygons (computed zones such as isoline bands), so that the staircase
// and sawtooth shapes of computed outlines become smoother, while
// neighbours stay joined.
//
// Corner cutting of a stretch of vertices v(f) .. v(l): a copy of v(f) is
// inserted right after it, then each vertex from that copy up to the one
// before v(l) moves to the midpoint of itself and the vertex after it (as
// that one stood before its own move). The end vertices keep their places
// and the stretch gains one vertex. Midpoints are taken on x, y and z.
//
// Shared borders (see shared_borders.h for the vertex conventions and the
// tolerance scale) are smoothed once and written identically into both
// polygons, so that neighbours keep one common border without gap or
// overlap. The rest of each outline is then smoothed on its own while the
// shared borders, and single vertices where two polygons only touch, stay
// where they are. The polygons are changed in place; their boxes are
// refitted (with the stroke margin) after the points moved.
//
// Fixed ranges: vertex indices read two by two as (first, last); a range
// runs from first through increasing indices to last, wrapping from
// count - 2 to 0 when last < first; (v, v) fixes one vertex. The closing
// point is always fixed.
//
// Failures. Nothing is reported. Indices that name no vertex are ignored,
// and every loop is bounded by the point count, so degenerate outlines
// (repeated points, flat or tiny rings) end with some result.
#pragma once

#include <cstdint>
#include <span>

class kel_list;
class kel_vect_list;
class kel_vpoly;

// Smooths every closed polygon of the list; other members take no part and
// stay as they are. Pairs of members whose boxes at the start meet
// (touching counts) are compared, in list order: first every shared border
// is smoothed in both, then the borders and single contact vertices are
// fixed and every member's free stretches are smoothed (a member with
// nothing fixed is smoothed all round).
void smooth_polygon_borders(kel_vect_list* list, double tolerance, bool exact);

// Corner cutting of one shared border, ends as find_shared_borders gives
// them, written into both polygons: both gain one vertex. The border runs
// the same way on b when a's first end coincides with b's first end
// (within |min x| + |min y| of a's box), otherwise the other way.
void smooth_shared_border(kel_vpoly* a, kel_vpoly* b, int first_a, int last_a, int first_b, int last_b);

// Corner cutting of every vertex outside the fixed ranges: a free stretch
// between two fixed vertices becomes the midpoint of its incoming edge,
// then the midpoints of each of its outgoing edges; a stretch running
// across vertex 0 closes correctly at its end. Nothing changes when every
// vertex is fixed.
void smooth_free_stretches(kel_vpoly* polygon, const kel_list* fixed_ranges);
void smooth_free_stretches(kel_vpoly* polygon, std::span<const std::int32_t> fixed_ranges);

// Corner cutting of the stretch first .. last. With (0, count - 1) it
// smooths a whole closed outline: every vertex is replaced by the midpoint
// of its outgoing edge (same number of vertices), and the outline starts
// at the midpoint of its first edge.
void smooth_outline_stretch(kel_vpoly* polygon, int first, int last);
