// Forward and inverse formulas of the built-in projections. Every
// operation rewrites one point in place: before a forward, x is the
// longitude and y the latitude in degrees (east and north positive); after
// it, x and y are plane coordinates. An inverse does the reverse. z is
// never touched.
//
// The geographic mappings are spherical and scaled by the radius of the
// parameter set; the six French Lambert zones work on their ellipsoids
// with fixed constants and give metres; the tilted perspective gives
// units of the radius; "post_processing" maps the plane onto itself.
// Iterations are bounded; a point that cannot be mapped sets the error
// code of the parameter set to kel_proj_error_tolerance (the point then
// holds whatever the formula reached), and nothing ever clears it.
#pragma once

#include <span>

#include "base/graphics/vector.h"
#include "geometry/projections/proj_params.h"

using kel_proj_operation = void (*)(kel_proj_params& params, kel_vector& point);

struct kel_proj_formula {
    const char* code;
    kel_proj_operation forward;  // never null
    kel_proj_operation inverse;  // null when the projection has no inverse
};

// The 39 formulas, in catalogue order.
std::span<const kel_proj_formula> kel_proj_formulas();
// The formula of a code (case-sensitive); null when there is none.
const kel_proj_formula* kel_proj_find_formula(const char* code);

// Runs an operation over a run of points, in order.
void kel_proj_apply(kel_proj_operation operation, kel_proj_params& params, std::span<kel_vector> points);
