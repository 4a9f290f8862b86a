// Point sets and areas: scattering a number of points inside a zone (the
// clouds of the symbol cloud representation) and the convex hull of point
// objects (the default envelope of the gridding module).
//
// Scattering. n points inside a closed polygon (even-odd rule, no
// tolerance) or a rectangle, spread evenly with a random jitter: one point
// is the zone's centroid; two to five sit on a small ring around it; more
// come from a grid of square cells of the zone's box, one random point in
// the middle half of each cell, cells taken row by row and again from the
// start until n points fall inside. After 3n candidates the grid is made
// about three times as fine. The random source is a 32-bit shift register
// seeded from the clock and a process-wide call counter, so two calls give
// different clouds. At most 100n candidates are drawn: a zone so thin that
// fewer than n of them fall inside gets no points at all rather than a
// search without end.
//
// A fixed seed (scatter_set_seed) replaces the clock: the calls after it
// then draw the same clouds in every run, for tests and measurements.
//
// Hull. Gift wrapping from the lowest point (the leftmost among those as
// low), counterclockwise; points on a hull edge are left out. The tolerance
// scale is the width plus the height of the list's box.
//
// Failures. Both answer null and leave their inputs as they were.
#pragma once

#include <cstdlib>
#include <memory>

#include "base/graphics/vector.h"
#include "base/system/object.h"

class kel_vect_list;
class kel_vect_object;
class kel_vpoly;

// Releases a block of scattered points (allocated with malloc).
struct kel_point_block_free {
    void operator()(kel_vector* block) const { std::free(block); }
};
using kel_point_block = std::unique_ptr<kel_vector[], kel_point_block_free>;

// n points inside the area, z = 0. Null when n is 0, when the area's
// surface is within (width + height) x 1e-10 of 0, when the area is neither
// a rectangle nor a closed polygon, when memory runs out, or when 100n
// candidates gave fewer than n points inside.
kel_point_block scatter_points_in_polygon(kel_vect_object* area, unsigned n);

// Seeds the calls that follow with `seed` instead of the clock and numbers
// them again from 1; 0 goes back to the clock. Process-wide.
void scatter_set_seed(std::uint32_t seed);

// The closed hull polygon of the positions (anchor points) of the members,
// counterclockwise from its lowest point; a new object the caller owns.
// Null when a member is not a point object or when the hull has fewer
// than 2 points (an empty list, a single position).
kel_owned<kel_vpoly> convex_hull_of_points(const kel_vect_list* points);
