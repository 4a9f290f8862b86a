// The parameter set of the built-in projections. One set describes one
// projection as the user chose it (radius, weighting factor, standard
// parallels, perspective and Lagrange constants, post-processing factors)
// and carries the error code of the operations run with it. Each
// projection reads only the fields it needs; the French Lambert zones read
// none of them and only set the error code.
//
// The operations never clear the error code: a caller clears it before a
// run of points and tests it afterwards. The operations write into the
// set (the error code, the Lagrange scratch values), so a set serves one
// thread at a time.
#pragma once

#include <cstdint>
#include <span>

// Radians in one degree, as the formulas and the parameter checks convert.
inline constexpr double kel_proj_radians_per_degree = 0.017453292519943295;

// The one failure code: a point the operation cannot map (a pole of the
// Mercator or a Lambert zone, a sine out of range in an inverse, a point
// on the far side of the tilted perspective, an inverse that does not
// settle).
inline constexpr std::int32_t kel_proj_error_tolerance = -20;

// How the tilted perspective looks at the sphere.
enum class kel_proj_view_mode : std::int32_t {
    north_polar = 0,
    south_polar = 1,
    equatorial = 2,
    oblique = 3,
};

// Length units of "post_processing", as numbered in its parameter notes.
enum class kel_proj_unit : std::int32_t {
    millimetre = 0,
    centimetre = 1,
    metre = 2,
    kilometre = 3,
    mile = 4,
    yard = 5,
    foot = 6,
    inch = 7,
};

// Length of a unit in metres; 0 for a number outside 0..7.
double kel_proj_unit_length(std::int32_t unit);

struct kel_proj_params {
    std::int32_t error_code = 0;
    // "post_processing": x' = (source / target) x + false easting, the same
    // for y with the false northing.
    double source_unit_factor = 1.0;
    double target_unit_factor = 1.0;
    double false_easting = 0.0;
    double false_northing = 0.0;
    // Scale of the plane coordinates of every geographic mapping except the
    // Lambert zones and the tilted perspective.
    double radius = 1.0;
    // Degrees subtracted from the longitude ("tpers").
    double central_meridian = 0.0;
    // Weighting factor of "cea" and "merc": x stretched by k, y by 1/k.
    double k = 1.0;
    // Lagrange: scale, half exponent, longitude factor.
    double a1 = 1.0;
    double hrw = 0.25;
    double rw = 0.5;
    // Tilted perspective: tilt flag (non-zero when tilted), azimuth g and
    // tilt angle w, height over the radius pn1, p = 1 + pn1, rp = 1 / p,
    // h = 1 / pn1.
    double tilt = 0.0;
    double cos_g = 1.0;
    double sin_g = 0.0;
    double cos_w = 1.0;
    double sin_w = 0.0;
    double pn1 = 0.0;
    double p = 1.0;
    double rp = 1.0;
    double h = 0.0;
    // Radians: standard parallel of "wink1", origin latitude of "poly",
    // latitude of true scale of "wag3".
    double phi1 = 0.0;
    double phi0 = 0.0;
    double phits = 0.0;
    // Weight of the cylindrical part of "fouc_s", 0 to 1.
    double n = 0.5;
    // Cosine of the standard parallel of "wink2".
    double cos_phi1 = 1.0;
    kel_proj_view_mode mode = kel_proj_view_mode::equatorial;
    // Latitude looked at by the tilted perspective.
    double sin_phi0 = 0.0;
    double cos_phi0 = 1.0;
    // Scratch values written by the Lagrange forward.
    double v = 0.0;
    double c = 0.0;
};

// Fills `params` for the projection `code` from the user's values No1,
// No2, ... (values[0] is No1) and the sphere's radius; values beyond the
// end of the run take the defaults of the parameter notes. The radius
// scales the plane coordinates; the tilted perspective instead divides its
// distance (in the radius' unit) by it and gives results in radii.
//
//   cea, merc     No1 weighting factor k in ]0 ; 1], default 1
//   fouc_s        No1 weight n in [0 ; 1], default 0.5
//   lagrng        No1 width extension W > 0, default 2; No2 vertical shift
//                 in ]-2 ; 2[, default 0: the height of the centre of the
//                 equator in the disc of radius 2
//   poly          No1 origin latitude in [-90 ; 90], default 0
//   tpers         No1 distance > 0, default 100,000,000; No2 tilt in
//                 [0 ; 90], No3 rotation in [-180 ; 180], No4 latitude and
//                 No5 longitude looked at, all defaulting to 0
//   wag3          No1 latitude of true scale in [0 ; 90], default 45
//   wink1, wink2  No1 standard parallel in [0 ; 90], default
//                 50.459776252189812
//   post_processing  No1 false easting, No2 false northing (default 0);
//                 No3 source and No4 target unit, 0..7 (default metre)
//
// Every other projection takes no value; values beyond those a projection
// names are ignored. The error code is cleared. False, and `params`
// unchanged, for an unknown code, a radius that is not a positive finite
// number, or a value outside its range or not finite.
[[nodiscard]] bool kel_proj_params_setup(kel_proj_params& params, const char* code, std::span<const double> values,
                                         double radius);
