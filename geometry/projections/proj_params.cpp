/*
 * Checks a user's values for one projection and turns them into the constants its formulas read,
 * such as radians, sines and reciprocals. The setup refuses an unknown code, a bad radius or a
 * value that is not finite, then takes the branch of the code, reading each value by position with
 * a default for a missing one. All of it is written to a local set that replaces the caller's at
 * the very end, so a failure on the way changes nothing. The tilted perspective has a helper of
 * its own, and the unit lengths serve the plane post-processing.
 */
#include "geometry/projections/proj_params.h"

#include <cmath>
#include <cstring>

#include "geometry/projections/proj_formulas.h"

namespace {

constexpr double winkel_parallel = 50.459776252189812;

// Value i of the run, or the default when the run is shorter.
double value_or(std::span<const double> values, std::size_t i, double fallback) {
    return i < values.size() ? values[i] : fallback;
}

// Both ends belong to the range; a NaN or an infinity is outside it.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

bool is(const char* code, const char* name) { return std::strcmp(code, name) == 0; }

// The tilted perspective from the distance to the sphere (in the unit of
// the radius), the tilt and its azimuth, and the point looked at.
bool setup_perspective(kel_proj_params& p, std::span<const double> values, double radius) {
    const double distance = value_or(values, 0, 100000000.0);
    const double tilt = value_or(values, 1, 0.0);
    const double rotation = value_or(values, 2, 0.0);
    const double latitude = value_or(values, 3, 0.0);
    const double longitude = value_or(values, 4, 0.0);
    // The distance must be above 0 before the lines below run, because h divides by pn1. With a
    // distance of 3 and a radius of 1, pn1 is 3, p is 4, rp is 0.25 and h is one third.
    if (!std::isfinite(distance) || distance <= 0 || !within(tilt, 0, 90) || !within(rotation, -180, 180) ||
        !within(latitude, -90, 90) || !within(longitude, -180, 180))
        return false;
    p.pn1 = distance / radius;
    p.p = 1.0 + p.pn1;
    p.rp = 1.0 / p.p;
    p.h = 1.0 / p.pn1;
    const double w = tilt * kel_proj_radians_per_degree;
    const double g = rotation * kel_proj_radians_per_degree;
    p.tilt = w;
    p.cos_w = std::cos(w);
    p.sin_w = std::sin(w);
    p.cos_g = std::cos(g);
    p.sin_g = std::sin(g);
    const double phi0 = latitude * kel_proj_radians_per_degree;
    // The mode is chosen on the degrees as given, because the cosine of 90 degrees converted to
    // radians does not come out as exactly 0. A latitude of 89.999 is oblique.
    if (latitude == 90.0)
        p.mode = kel_proj_view_mode::north_polar;
    else if (latitude == -90.0)
        p.mode = kel_proj_view_mode::south_polar;
    else if (latitude == 0.0)
        p.mode = kel_proj_view_mode::equatorial;
    else
        p.mode = kel_proj_view_mode::oblique;
    p.sin_phi0 = std::sin(phi0);
    p.cos_phi0 = std::cos(phi0);
    p.central_meridian = longitude;
    return true;
}

}  // namespace

double kel_proj_unit_length(std::int32_t unit) {
    // There is no default case: a number without an enumerator leaves the switch and gives 0.
    switch (static_cast<kel_proj_unit>(unit)) {
        case kel_proj_unit::millimetre:
            return 0.001;
        case kel_proj_unit::centimetre:
            return 0.01;
        case kel_proj_unit::metre:
            return 1.0;
        case kel_proj_unit::kilometre:
            return 1000.0;
        case kel_proj_unit::mile:
            return 1609.344;
        case kel_proj_unit::yard:
            return 0.9144;
        case kel_proj_unit::foot:
            return 0.3048;
        case kel_proj_unit::inch:
            return 0.0254;
    }
    return 0.0;
}

bool kel_proj_params_setup(kel_proj_params& params, const char* code, std::span<const double> values, double radius) {
    if (!kel_proj_find_formula(code) || !std::isfinite(radius) || radius <= 0) return false;
    for (double v : values)
        if (!std::isfinite(v)) return false;
    // A fresh set starts from the field defaults, which also clears the error code.
    kel_proj_params p;
    p.radius = radius;
    if (is(code, "cea") || is(code, "merc")) {
        p.k = value_or(values, 0, 1.0);
        // A factor of 0 would divide y by zero.
        if (!within(p.k, 0, 1) || p.k == 0) return false;
    } else if (is(code, "fouc_s")) {
        p.n = value_or(values, 0, 0.5);
        if (!within(p.n, 0, 1)) return false;
    } else if (is(code, "lagrng")) {
        const double width = value_or(values, 0, 2.0);
        const double shift = value_or(values, 1, 0.0);
        // Limits of 2 on the shift keep both parts of the a1 quotient above 0. A shift of 1 gives
        // a1 = 3 / 1, and 2 tanh(t / 2) = 2 (3 - 1) / (3 + 1) = 1, the shift again.
        if (width <= 0 || shift <= -2 || shift >= 2) return false;
        p.rw = 1.0 / width;
        p.hrw = 0.5 * p.rw;
        // The centre of the equator lands at y = 2 tanh(t / 2) with a1 = e^t.
        p.a1 = (2.0 + shift) / (2.0 - shift);
    } else if (is(code, "poly")) {
        const double latitude = value_or(values, 0, 0.0);
        if (!within(latitude, -90, 90)) return false;
        p.phi0 = latitude * kel_proj_radians_per_degree;
    } else if (is(code, "tpers")) {
        if (!setup_perspective(p, values, radius)) return false;
    } else if (is(code, "wag3")) {
        const double latitude = value_or(values, 0, 45.0);
        if (!within(latitude, 0, 90)) return false;
        p.phits = latitude * kel_proj_radians_per_degree;
    } else if (is(code, "wink1") || is(code, "wink2")) {
        const double latitude = value_or(values, 0, winkel_parallel);
        if (!within(latitude, 0, 90)) return false;
        p.phi1 = latitude * kel_proj_radians_per_degree;
        p.cos_phi1 = std::cos(p.phi1);
    } else if (is(code, "post_processing")) {
        p.false_easting = value_or(values, 0, 0.0);
        p.false_northing = value_or(values, 1, 0.0);
        const double source = value_or(values, 2, 2.0);
        const double target = value_or(values, 3, 2.0);
        // Whole numbers from 0 to 7 all name a unit, so neither factor below can be 0. Source 3
        // and target 2 give 1000 and 1, and kilometres come out as metres.
        if (!within(source, 0, 7) || !within(target, 0, 7) || source != std::floor(source) ||
            target != std::floor(target))
            return false;
        p.source_unit_factor = kel_proj_unit_length(static_cast<std::int32_t>(source));
        p.target_unit_factor = kel_proj_unit_length(static_cast<std::int32_t>(target));
    }
    params = p;
    return true;
}
