/*
 * Converts points in place between longitude and latitude in degrees and plane coordinates, with
 * one function per direction for each projection. A table at the end pairs a code with its forward
 * and, where there is one, its inverse; kel_proj_apply runs the chosen function over a run of
 * points. The formulas work in radians on a unit sphere and leave scaling by the radius and the
 * return to degrees to two small helpers, except for the zone, perspective and correction
 * functions, which write the point themselves. Prepared values in the parameters, such as cos_phi1
 * or hrw, must be filled before the call. Errors go into params.error_code, which nothing here
 * clears, so a caller has to reset it before a run to learn about that run.
 */
#include "geometry/projections/proj_formulas.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Points carry degrees at the interface and radians inside the formulas, so a forward multiplies
// by this first and an inverse ends with to_degrees.
constexpr double to_radians = kel_proj_radians_per_degree;
constexpr double to_degrees = 57.29577951308232;
constexpr double half_pi = 1.5707963267948966;
constexpr double quarter_pi = 0.7853981633974483;
using std::numbers::pi;
// Limit on the size of the last Newton step in radians, not on the remaining error. Near a simple
// root the error left after such a step is far smaller.
constexpr double newton_tolerance = 1e-7;

// a when v is 0 or positive, -a otherwise.
inline double by_sign(double a, double v) { return v >= 0 ? a : -a; }

// Records the error without stopping anything: each caller decides what it still writes to the
// point. Later good points do not reset the code, so after a run it says that some point failed,
// not which one.
inline void fail(kel_proj_params& params) { params.error_code = kel_proj_error_tolerance; }

// The arcsine of an inverse. A sine beyond 1 by no more than rounding (a
// point on the pole line or the outline) gives the pole; a larger one
// lies outside the map: the error is set and the result is not a number.
inline double inverse_asin(kel_proj_params& params, double s) {
    // Not-a-number input fails both comparisons below, so it also ends in the error branch. For
    // example 1 + 1e-13 gives the pole, while 1.001 sets the error and yields not a number.
    const double a = std::fabs(s);
    if (a <= 1.0) return std::asin(s);
    if (a <= 1.0 + 1e-12) return by_sign(half_pi, s);
    fail(params);
    return std::asin(s);
}

// Geographic point in, plane coordinates scaled by R out.
inline void put_plane(const kel_proj_params& params, kel_vector& point, double x, double y) {
    // x and y arrive by value, already computed from the old point, so overwriting the point here
    // cannot disturb the formula that is calling.
    point.x = params.radius * x;
    point.y = params.radius * y;
}

inline void put_degrees(kel_vector& point, double lambda, double phi) {
    point.x = lambda * to_degrees;
    point.y = phi * to_degrees;
}

// ---- Cylindrical -------------------------------------------------------

void cea_forward(kel_proj_params& params, kel_vector& point) {
    // x grows with k while y shrinks by it, so the product of the two scales, and with it the
    // area, does not depend on k. With k = 1, latitude 30 gives y = 0.5 R, and the inverse takes
    // asin(0.5) back to 30. k must not be zero.
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, params.k * lambda, std::sin(phi) / params.k);
}

void cea_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    put_degrees(point, x / params.k, inverse_asin(params, y * params.k));
}

void merc_forward(kel_proj_params& params, kel_vector& point) {
    // The poles lie at infinity. The test reads the degrees as given, where a pole is exactly 90;
    // after conversion the tangent can round to a large finite number that reveals nothing. The
    // point is still computed and overwritten after the error is set.
    if (point.y == 90.0 || point.y == -90.0) fail(params);
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, params.k * lambda, std::log(std::tan(quarter_pi + 0.5 * phi)) / params.k);
}

void merc_inverse(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x / (params.radius * params.k);
    // The arctangent of a positive number stays between 0 and 90 degrees, so any finite y gives a
    // latitude within the poles and no error branch is needed. y = 0 gives atan(1), 45 degrees,
    // doubled and reduced to 0.
    const double phi = 2.0 * std::atan(std::exp(point.y * params.k / params.radius)) - half_pi;
    put_degrees(point, lambda, phi);
}

void mill_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // Shrinking the latitude to 0.8 of itself before the logarithm keeps the poles finite: at 90
    // degrees the tangent is taken at 45 + 36 = 81 degrees, which gives y of about 2.303 R. That
    // is why there is no pole test as in merc_forward.
    put_plane(params, point, lambda, std::log(std::tan(quarter_pi + 0.4 * phi)) / 0.8);
}

void mill_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    put_degrees(point, x, (std::atan(std::exp(0.8 * y)) - quarter_pi) / 0.4);
}

void gall_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, 0.7071067811865476 * lambda, 1.7071067811865475 * std::tan(0.5 * phi));
}

void gall_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // Both multipliers are the reciprocals of those in gall_forward, so a change to one function
    // needs the matching change in the other.
    put_degrees(point, 1.4142135623730951 * x, 2.0 * std::atan(0.585786437626905 * y));
}

// ---- Pseudocylindrical, closed form ----------------------------------

// sqrt(1 - 3 (phi / pi)^2)
inline double kav_a(double phi) {
    // Falls from 1 on the equator to 0.5 at the poles, where t is 0.5 and the root is that of
    // 0.25. kav7 and putp1 therefore draw a pole as a line half as long as the equator, while wag6
    // subtracts 0.5 and shrinks it to a point. Past about 103.9 degrees the root's argument is
    // negative and the result is not a number.
    const double t = phi / pi;
    return std::sqrt(1.0 - 3.0 * t * t);
}

void eck1_forward(kel_proj_params& params, kel_vector& point) {
    constexpr double f = 0.9213177319235613;
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, f * lambda * (1.0 - 0.3183098861837907 * std::fabs(phi)), f * phi);
}

void eck1_inverse(kel_proj_params& params, kel_vector& point) {
    constexpr double f = 0.9213177319235613;
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // y depends on the latitude alone, so the latitude is recovered first and then gives the
    // factor to divide x by. The other closed-form inverses in this section follow the same order.
    const double phi = y / f;
    put_degrees(point, x / (f * (1.0 - 0.3183098861837907 * std::fabs(phi))), phi);
}

void eck2_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // t runs from 2 on the equator to 1 at the poles, which halves the x scale there. Using the
    // absolute latitude lets one formula serve both hemispheres; the sign is put back on y
    // afterwards.
    const double t = std::sqrt(4.0 - 3.0 * std::sin(std::fabs(phi)));
    double y = 1.4472025091165353 * (2.0 - t);
    if (point.y < 0) y = -y;
    put_plane(params, point, 0.46065886596178063 * lambda * t, y);
}

void eck2_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double t = 2.0 - std::fabs(y) / 1.4472025091165353;
    const double lambda = x / (0.46065886596178063 * t);
    // Solves the forward's t for the sine of the latitude. At y = 1.4472025 R, t is 1 and s is
    // exactly or nearly 1, so the branches below allow a little rounding and take the pole. Beyond
    // 1.0000001 the error is set and s itself stands in for the latitude.
    const double s = (4.0 - t * t) * 0.3333333333333333;
    double phi;
    if (std::fabs(s) < 1.0) {
        phi = std::asin(s);
    } else if (std::fabs(s) > 1.0000001) {
        fail(params);
        phi = s;
    } else {
        phi = by_sign(half_pi, s);
    }
    if (y < 0) phi = -phi;
    put_degrees(point, lambda, phi);
}

void eck3_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double t = phi / pi;
    // At the poles t is 0.5 and the root vanishes, so the factor in brackets drops from 2 to 1 and
    // the pole line is half the length of the equator.
    put_plane(params, point, 0.422238200315771 * lambda * (1.0 + std::sqrt(1.0 - 4.0 * t * t)),
              0.844476400631543 * phi);
}

void eck3_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double phi = y / 0.844476400631543;
    const double t = phi / pi;
    put_degrees(point, x / (0.422238200315771 * (1.0 + std::sqrt(1.0 - 4.0 * t * t))), phi);
}

void eck5_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, 0.4410127717245515 * lambda * (1.0 + std::cos(phi)), 0.882025543449103 * phi);
}

void eck5_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // The two factors here are the reciprocals of the forward's 0.882025543449103 and
    // 0.4410127717245515.
    const double phi = 1.133754013619113 * y;
    put_degrees(point, 2.267508027238226 * x / (1.0 + std::cos(phi)), phi);
}

void kav7_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, 0.866025403784439 * lambda * kav_a(phi), phi);
}

void kav7_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    put_degrees(point, x / (0.866025403784439 * kav_a(y)), y);
}

void putp1_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, 0.94745 * lambda * kav_a(phi), 0.94745 * phi);
}

void putp1_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double phi = y / 0.94745;
    put_degrees(point, x / (0.94745 * kav_a(phi)), phi);
}

void wag6_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    put_plane(params, point, 1.8949 * lambda * (kav_a(phi) - 0.5), 0.94745 * phi);
}

void wag6_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double phi = y / 0.94745;
    put_degrees(point, x / (1.8949 * (kav_a(phi) - 0.5)), phi);
}

void crast_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // A third of the latitude drives both axes. At 90 degrees the x factor is 2 cos 60 - 1 = 0, so
    // the pole is a point, and y is 3.06998 times sin 30, about 1.535 R.
    put_plane(params, point, 0.9772050238058398 * lambda * (2.0 * std::cos(2.0 * phi / 3.0) - 1.0),
              3.0699801238394655 * std::sin(phi / 3.0));
}

void crast_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // u is a third of the latitude, so one arcsine is enough and the result is simply 3u.
    const double u = inverse_asin(params, 0.32573500793527993 * y);
    put_degrees(point, 1.0233267079464885 * x / (2.0 * std::cos(2.0 * u) - 1.0), 3.0 * u);
}

// "putp4p" and "weren": the same construction with their own x factor and
// y constant.
template <class K>
void putp4p_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // The factor below 1 keeps theta at or under about 62.1 degrees, so cos(theta) does not reach
    // zero and the poles are lines, not points.
    const double theta = std::asin(0.883883476 * std::sin(phi));
    const double u = 0.333333333333333 * theta;
    put_plane(params, point, K::cx * lambda * std::cos(theta) / std::cos(u), K::cy * std::sin(u));
}

template <class K>
void putp4p_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double u = inverse_asin(params, y / K::cy);
    const double lambda = x * std::cos(u) / (K::cx * std::cos(3.0 * u));
    // 3u is the forward's theta, and 1.13137085 undoes its 0.883883476. This second arcsine also
    // reports points just beyond the pole line, whose y is still small enough to pass the first
    // one.
    put_degrees(point, lambda, inverse_asin(params, 1.13137085 * std::sin(3.0 * u)));
}

void wag2_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // At the pole the inner sine is about 0.9839, so theta comes to about 60 degrees and the pole
    // line is half as long as the equator. The inverse peels off the two factors in the opposite
    // order: 0.88022 inside the arcsine, then 0.8855 outside.
    const double theta = std::asin(0.88022 * std::sin(0.8855 * phi));
    put_plane(params, point, 0.92483 * lambda * std::cos(theta), 1.38725 * theta);
}

void wag2_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double theta = y / 1.38725;
    const double lambda = x / (0.92483 * std::cos(theta));
    put_degrees(point, lambda, inverse_asin(params, std::sin(theta) / 0.88022) / 0.8855);
}

void wag3_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // Chosen so that at latitude phits the cosine of two thirds cancels and x becomes lambda times
    // cos(phits), the true length of that parallel. phits is in radians.
    const double cx = std::cos(params.phits) / std::cos(2.0 * params.phits / 3.0);
    put_plane(params, point, lambda * cx * std::cos(2.0 * phi / 3.0), phi);
}

void wag3_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double lambda = x * std::cos(2.0 * params.phits / 3.0) / (std::cos(params.phits) * std::cos(2.0 * y / 3.0));
    put_degrees(point, lambda, y);
}

void wink1_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // The mean of two x values, one with the cosine of the point's own latitude and one with that
    // of the fixed latitude phi1. With phi1 at 60 degrees the equator is drawn at 0.5 (1 + 0.5) =
    // 0.75 of its length.
    put_plane(params, point, 0.5 * lambda * (std::cos(phi) + std::cos(params.phi1)), phi);
}

void wink1_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    put_degrees(point, 2.0 * x / (std::cos(y) + std::cos(params.phi1)), y);
}

void wink2_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // Reads the prepared cos_phi1, where wink1 takes the cosine of phi1 itself. A caller that
    // changes phi1 must therefore refresh cos_phi1 too, or this pair keeps the old parallel.
    put_plane(params, point, 0.5 * lambda * (std::sqrt(pi * pi - 4.0 * phi * phi) / pi + params.cos_phi1), phi);
}

void wink2_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    put_degrees(point, 2.0 * x / (std::sqrt(pi * pi - 4.0 * y * y) / pi + params.cos_phi1), y);
}

void gins8_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double l2 = lambda * lambda;
    put_plane(params, point, lambda * (1.0 - 0.162388 * phi * phi) * (0.87 - 0.000952426 * l2 * l2),
              phi * (1.0 + 0.08333333333333333 * phi * phi));
}

void denoy_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // The absolute value makes the bracket below the same east and west of the central meridian,
    // and the cosine ignores the sign of the latitude. The map is thus mirrored across both axes,
    // with only the leading lambda giving x its sign.
    const double a = std::fabs(lambda);
    const double p4 = phi * phi * phi * phi;
    const double x = lambda * std::cos((0.95 + a * (0.0016666666666666666 * lambda * lambda - 0.08333333333333333)) *
                                       (phi * (0.9 + 0.03 * p4)));
    put_plane(params, point, x, phi);
}

void lask_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double l2 = lambda * lambda;
    const double p2 = phi * phi;
    // The longitude also enters y, through its square, so parallels are curved and y alone does
    // not give the latitude. Only even powers are used beside the leading lambda and phi, which
    // keeps the map symmetric about both axes.
    put_plane(params, point, lambda * (0.975534 + p2 * (-0.119161 - 0.0143059 * l2 - 0.0547009 * p2)),
              phi * (1.00384 + l2 * (0.0802894 - 0.02855 * p2 + 0.000199025 * l2) + p2 * (0.0998909 - 0.0491032 * p2)));
}

// ---- Pseudocylindrical with Newton steps -----------------------------

// The Mollweide form: theta + sin(theta) = Cp sin(phi), then halved.
template <class K>
void mollweide_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // Until it is halved after the loop, theta is twice the angle used for the plane coordinates.
    // With cp equal to pi the root at latitude 90 is theta = pi, where the divisor 1 + cos(theta)
    // goes to zero and Newton gains only about a third of the error per step.
    const double k = K::cp * std::sin(phi);
    double theta = phi;
    bool converged = false;
    for (int i = 0; i < 10; ++i) {
        const double v = (theta + std::sin(theta) - k) / (1.0 + std::cos(theta));
        theta -= v;
        if (std::fabs(v) < newton_tolerance) {
            converged = true;
            break;
        }
    }
    // Running out of steps is how a latitude at or very near the pole shows itself, so the final
    // angle is set to the pole of that sign and no error is raised.
    theta = converged ? 0.5 * theta : by_sign(half_pi, theta);
    put_plane(params, point, K::cx * lambda * std::cos(theta), K::cy * std::sin(theta));
}

template <class K>
void mollweide_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // No iteration is needed in this direction: y gives the halved angle directly, and the
    // forward's equation then gives the sine of the latitude. At the pole the cosine of the
    // rounded half pi is about 6e-17, not zero, so x = 0 still yields longitude 0.
    const double theta = inverse_asin(params, y / K::cy);
    const double lambda = x / (K::cx * std::cos(theta));
    put_degrees(point, lambda, inverse_asin(params, (2.0 * theta + std::sin(2.0 * theta)) / K::cp));
}

void eck4_forward(kel_proj_params& params, kel_vector& point) {
    constexpr double cp = 3.5707963267948966;
    constexpr double cx = 0.4222382003157712;
    constexpr double cy = 1.3265004281770023;
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double k = cp * std::sin(phi);
    const double p2 = phi * phi;
    // This polynomial start lies close to the root, which is why six steps are enough away from
    // the poles.
    double theta = phi * (0.895168 + p2 * (0.0218849 + 0.00826809 * p2));
    bool converged = false;
    for (int i = 0; i < 6; ++i) {
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const double v = (theta + s * (c + 2.0) - k) / (c * (c + 2.0) + 1.0 - s * s);
        theta -= v;
        if (std::fabs(v) < newton_tolerance) {
            converged = true;
            break;
        }
    }
    // At 90 degrees the root is theta = 90 degrees, where the derivative is zero and a step only
    // about halves the error, so six steps do not settle. The other branch writes the pole line
    // directly: the cosine is taken as 0 and y as plus or minus cy.
    if (converged)
        put_plane(params, point, cx * lambda * (1.0 + std::cos(theta)), cy * std::sin(theta));
    else
        put_plane(params, point, cx * lambda, by_sign(cy, theta));
}

void eck4_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double theta = inverse_asin(params, y / 1.3265004281770023);
    const double c = std::cos(theta);
    const double lambda = x / (0.4222382003157712 * (1.0 + c));
    const double phi = inverse_asin(params, (theta + std::sin(theta) * (c + 2.0)) / 3.5707963267948966);
    put_degrees(point, lambda, phi);
}

void putp2_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double k = 0.6141848493043784 * std::sin(phi);
    const double p2 = phi * phi;
    double theta = phi * (0.615709 + p2 * (0.00909953 + 0.0046292 * p2));
    bool converged = false;
    for (int i = 0; i < 10; ++i) {
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const double v = (theta + s * (c - 1.0) - k) / (c * (c - 1.0) + 1.0 - s * s);
        theta -= v;
        if (std::fabs(v) < newton_tolerance) {
            converged = true;
            break;
        }
    }
    // 1.0471975511965976 is 60 degrees, the root for latitude 90: 1.0472 + 0.8660 (0.5 - 1) =
    // 0.61418, the value of k there. The derivative vanishes at that root, so the loop does not
    // settle and the angle is set outright. cos(theta) - 0.5 is then zero and the pole becomes a
    // point.
    if (!converged) theta = by_sign(1.0471975511965976, theta);
    put_plane(params, point, 1.8949 * lambda * (std::cos(theta) - 0.5), 1.71848 * std::sin(theta));
}

void putp2_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double theta = inverse_asin(params, y / 1.71848);
    const double c = std::cos(theta);
    const double lambda = x / (1.8949 * (c - 0.5));
    const double phi = inverse_asin(params, (theta + std::sin(theta) * (c - 1.0)) / 0.6141848493043784);
    put_degrees(point, lambda, phi);
}

void hatano_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    // The two hemispheres have different constants, so the map is not symmetric about the equator.
    // Both are below pi, which keeps the root away from the zero of 1 + cos(theta); the loop
    // therefore needs no pole fallback like that of mollweide_forward.
    const double k = std::sin(phi) * (phi < 0 ? 2.43763 : 2.67595);
    double theta = phi;
    for (int i = 0; i < 20; ++i) {
        const double v = (theta + std::sin(theta) - k) / (1.0 + std::cos(theta));
        theta -= v;
        if (std::fabs(v) < newton_tolerance) break;
    }
    theta *= 0.5;
    put_plane(params, point, 0.85 * lambda * std::cos(theta), std::sin(theta) * (theta < 0 ? 1.93052 : 1.75859));
}

// Arcsine with the tolerance of the Hatano inverse: beyond 1.000001 the
// error is set and the value itself is kept.
inline double hatano_asin(kel_proj_params& params, double s) {
    if (std::fabs(s) <= 1.0) return std::asin(s);
    if (std::fabs(s) > 1.000001) {
        fail(params);
        return s;
    }
    return s > 0 ? half_pi : -half_pi;
}

void hatano_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    // The hemisphere is chosen by the sign of y here, matching the sign of theta in the forward.
    // The paired factors in this function are reciprocals of the forward's 1.93052, 1.75859,
    // 2.43763 and 2.67595, and 1.17647 is that of 0.85.
    const double theta = hatano_asin(params, y * (y < 0 ? 0.5179951515653813 : 0.5686373742600607));
    const double lambda = 1.1764705882352942 * x / std::cos(theta);
    const double t = (2.0 * theta + std::sin(2.0 * theta)) * (y < 0 ? 0.4102345310814193 : 0.3736990601468637);
    put_degrees(point, lambda, hatano_asin(params, t));
}

void fouc_s_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double n = params.n;
    const double c = std::cos(phi);
    // n blends two maps. With n = 0 the x factor is 1 and y is sin(phi); with n = 1 x is lambda
    // cos(phi) and y is phi.
    put_plane(params, point, lambda * c / (n + (1.0 - n) * c), n * phi + (1.0 - n) * std::sin(phi));
}

void fouc_s_inverse(kel_proj_params& params, kel_vector& point) {
    const double x = point.x / params.radius;
    const double y = point.y / params.radius;
    const double n = params.n;
    double phi;
    // With n = 0 y is the plain sine and can be inverted directly, which also reports a y outside
    // the map. It also avoids Newton's divisor, which would then be cos(phi) alone and vanish at
    // the poles.
    if (n == 0.0) {
        phi = inverse_asin(params, y);
    } else {
        phi = y;
        bool converged = false;
        for (int i = 0; i < 10; ++i) {
            const double v = (n * phi + (1.0 - n) * std::sin(phi) - y) / (n + (1.0 - n) * std::cos(phi));
            phi -= v;
            if (std::fabs(v) < newton_tolerance) {
                converged = true;
                break;
            }
        }
        // The sign comes from y, since phi may have wandered across the equator while failing to
        // settle.
        if (!converged) phi = by_sign(half_pi, y);
    }
    const double c = std::cos(phi);
    put_degrees(point, x * (n + (1.0 - n) * c) / c, phi);
}

// ---- Other geographic mappings ---------------------------------------

void lagrng_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    double x;
    double y;
    // At a pole the ratio below would divide by zero or have a zero numerator, and 1 / v would
    // follow it, so the two poles are placed by hand at y = 2 and y = -2.
    if (std::fabs(std::fabs(phi) - half_pi) < 1e-10) {
        x = 0.0;
        y = point.y >= 0 ? 2.0 : -2.0;
    } else {
        const double s = std::sin(phi);
        // v and c are written into the parameters, so this forward changes shared state beyond the
        // error code: threads must not run it on the same parameter object. a1, hrw and rw must be
        // prepared beforehand. With a1 = 1 and rw = 0.5, longitude 180 on the equator gives v = 1,
        // c = 1 and x = 2 R.
        params.v = params.a1 * std::pow((1.0 + s) / (1.0 - s), params.hrw);
        const double lr = params.rw * lambda;
        params.c = 0.5 * (params.v + 1.0 / params.v) + std::cos(lr);
        if (params.c <= 1e-10) {
            fail(params);
            x = lr;
            y = s;
        } else {
            x = 2.0 * std::sin(lr) / params.c;
            y = (params.v - 1.0 / params.v) / params.c;
        }
    }
    put_plane(params, point, x, y);
}

void poly_forward(kel_proj_params& params, kel_vector& point) {
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    if (std::fabs(phi) <= 1e-7) fail(params);
    if (std::fabs(phi) <= 1e-10) {
        // The limit of the formula on the equator, where the cotangent
        // would turn the result into infinities.
        put_plane(params, point, lambda, phi - params.phi0);
        return;
    }
    // The parallel is an arc of radius cot(phi), and e is the angle along it. On the central
    // meridian e is 0 and y is the plain latitude difference from phi0. As phi shrinks, sin(e)
    // times cot tends to lambda, which joins this branch to the equator case above.
    const double e = lambda * std::sin(phi);
    const double cot = 1.0 / std::tan(phi);
    // 1 - cos E, written so that it keeps its digits when E is small.
    const double half = std::sin(0.5 * e);
    put_plane(params, point, std::sin(e) * cot, phi - params.phi0 + cot * (2.0 * half * half));
}

void vandg4_forward(kel_proj_params& params, kel_vector& point) {
    constexpr double two_over_pi = 0.6366197723675814;
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    double x;
    double y;
    // These cases come first because the general formula divides by b, by b - 1 and by d, which
    // are zero on the equator, at the poles and on the central meridian.
    if (std::fabs(phi) < 1e-10) {
        x = lambda;
        y = 0.0;
    } else if (std::fabs(lambda) < 1e-10 || std::fabs(std::fabs(phi) - half_pi) < 1e-10) {
        x = 0.0;
        y = phi;
    } else {
        const double b = std::fabs(two_over_pi * phi);
        const double b2 = b * b;
        const double c = 0.5 * (b * (8.0 - b * (2.0 + b2)) - 5.0) / (b2 * (b - 1.0));
        const double c2 = c * c;
        double d = two_over_pi * lambda;
        // The root equals the absolute value of d - 1/d: zero at longitude 90, where d is 1, and
        // growing on either side. The next line restores the lost sign for longitudes within 90
        // degrees, while d itself may be negative here because only its square counts.
        d = std::sqrt((d + 1.0 / d) * (d + 1.0 / d) - 4.0);
        if (std::fabs(lambda) < half_pi) d = -d;
        const double d2 = d * d;
        const double bc2 = (b + c) * (b + c);
        const double t = b + 3.0 * c;
        const double f =
            bc2 * (b2 + c2 * d2 - 1.0) + (1.0 - b2) * (b2 * (t * t + 4.0 * c2) + c2 * (12.0 * b * c + 4.0 * c2));
        const double x1 = (d * (bc2 + c2 - 1.0) + 2.0 * std::sqrt(f)) / (4.0 * bc2 + d2);
        x = half_pi * x1;
        y = half_pi * std::sqrt(1.0 + d * std::fabs(x1) - x1 * x1);
        // The values so far belong to the north-east quadrant, since b is an absolute value and d
        // has lost the sign of the longitude. Both signs are put back here.
        if (lambda < 0) x = -x;
        if (phi < 0) y = -y;
    }
    put_plane(params, point, x, y);
}

void tpers_forward(kel_proj_params& params, kel_vector& point) {
    // The central meridian is subtracted here, in degrees, so the point must carry its full
    // longitude. The cylindrical formulas above use point.x as it stands.
    const double lr = (point.x - params.central_meridian) * to_radians;
    const double phi = point.y * to_radians;
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    const double cos_l = std::cos(lr);
    double cos_z;
    // cos_z is the cosine of the angle between the point and the centre of the view. The three
    // special modes are the default formula with its known sines and cosines filled in: for the
    // north pole, sin_phi0 = 1 and cos_phi0 = 0 leave just sin_phi.
    switch (params.mode) {
        case kel_proj_view_mode::north_polar:
            cos_z = sin_phi;
            break;
        case kel_proj_view_mode::south_polar:
            cos_z = -sin_phi;
            break;
        case kel_proj_view_mode::equatorial:
            cos_z = cos_phi * cos_l;
            break;
        default:
            cos_z = params.sin_phi0 * sin_phi + params.cos_phi0 * cos_phi * cos_l;
            break;
    }
    // rp is the smallest cosine still visible. A hidden point is left untouched, so it still holds
    // degrees beside projected neighbours, and only the error code tells the caller.
    if (params.rp > cos_z) {
        fail(params);
        return;
    }
    const double q = params.pn1 / (params.p - cos_z);
    double x = q * cos_phi * std::sin(lr);
    double y;
    switch (params.mode) {
        case kel_proj_view_mode::north_polar:
            y = -q * cos_phi * cos_l;
            break;
        case kel_proj_view_mode::south_polar:
            y = q * cos_phi * cos_l;
            break;
        case kel_proj_view_mode::equatorial:
            y = q * sin_phi;
            break;
        default:
            y = q * (params.cos_phi0 * sin_phi - params.sin_phi0 * cos_phi * cos_l);
            break;
    }
    if (params.tilt != 0.0) {
        // Turns the point by the angle behind cos_g and sin_g, then applies the perspective
        // divisor of the tilted plane. yt has to be taken before x is overwritten, because it
        // needs the old x. With no tilt none of these prepared values are read.
        const double yt = y * params.cos_g + x * params.sin_g;
        const double b = 1.0 / (yt * params.sin_w * params.h + params.cos_w);
        x = (x * params.cos_g - y * params.sin_g) * params.cos_w * b;
        y = yt * b;
    }
    // Written without put_plane, so the radius is not applied here; the scale comes from the
    // prepared pn1.
    point.x = x;
    point.y = y;
}

// ---- Plane correction -------------------------------------------------

void post_processing_forward(kel_proj_params& params, kel_vector& point) {
    // Takes plane coordinates, not degrees, so it has to run after a projection. The offsets are
    // added after the unit change and are therefore in the target unit: with factors 1 and 0.3048,
    // x = 100 becomes about 328.08 before false_easting is added.
    const double f = params.source_unit_factor / params.target_unit_factor;
    point.x = f * point.x + params.false_easting;
    point.y = f * point.y + params.false_northing;
}

// ---- French Lambert conformal conic zones ------------------------------

struct lambert_zone {
    double n;   // cone constant
    double c;   // projection constant, metres
    double xs;  // pole, metres
    double ys;
    double lambda0;  // origin meridian, radians
    double e;        // first eccentricity
    // half_e must stay e / 2 and minus_inverse_n must stay -1 / n. The forward uses n and the
    // inverse uses both forms, so a mismatch would break the round trip.
    double half_e;
    double minus_inverse_n;
};

constexpr lambert_zone lambert_1{0.7604059656,  11603796.98,   600000,        5657616.674,
                                 0.04079234433, 0.08248325676, 0.04124162838, -1.3150869998908383};
constexpr lambert_zone lambert_2{0.7289686274,  11745793.39,   600000,        6199695.768,
                                 0.04079234433, 0.08248325676, 0.04124162838, -1.3718011481052113};
constexpr lambert_zone lambert_3{0.6959127966,  11947992.52,   600000,        6791905.085,
                                 0.04079234433, 0.08248325676, 0.04124162838, -1.4369616493412243};
constexpr lambert_zone lambert_4{0.6712679322,  12136281.99,   234.358,       7239161.542,
                                 0.04079234433, 0.08248325676, 0.04124162838, -1.4897181170603817};
// Same as lambert_2 except that ys is larger by 2000000, so northings in the two zones differ by
// exactly 2000 km.
constexpr lambert_zone lambert_2_extended{0.7289686274,  11745793.39,   600000,        8199695.768,
                                          0.04079234433, 0.08248325676, 0.04124162838, -1.3718011481052113};
constexpr lambert_zone lambert_93{0.725607765,   11754255.426,  700000,        12655612.05,
                                  0.05235987756, 0.08181919106, 0.04090959553, -1.378155042207962};

// The latitude iteration settles to 1e-11 in a handful of passes for any
// finite point; the cap only stops points that never settle (not numbers).
constexpr int lambert_pass_limit = 50;

template <const lambert_zone& Z>
void lambert_forward(kel_proj_params& params, kel_vector& point) {
    if (point.y == 90.0 || point.y == -90.0) fail(params);
    const double lambda = point.x * to_radians;
    const double phi = point.y * to_radians;
    const double s = Z.e * std::sin(phi);
    // The isometric latitude on the ellipsoid: the spherical logarithm less a correction for the
    // eccentricity. The distance r from the pole of the cone then falls as it grows.
    const double l = std::log(std::tan(0.5 * phi + quarter_pi)) - Z.half_e * std::log((1.0 + s) / (1.0 - s));
    const double r = Z.c * std::exp(-Z.n * l);
    // The origin meridian belongs to the zone, so the longitude must be absolute and not already
    // reduced. The parameters serve only for the error code here: radius, units and offsets are
    // not read, as the zone constants are in metres and include the offsets.
    const double gamma = Z.n * (lambda - Z.lambda0);
    point.x = Z.xs + r * std::sin(gamma);
    point.y = Z.ys - r * std::cos(gamma);
}

template <const lambert_zone& Z>
void lambert_inverse(kel_proj_params& params, kel_vector& point) {
    // Offsets from the cone's pole, with dy counted southwards. The angle below comes from atan(dx
    // / dy), which picks the right quadrant only while dy is positive, that is for points south of
    // that pole.
    const double dx = point.x - Z.xs;
    const double dy = Z.ys - point.y;
    // At the pole itself every meridian meets: take the origin meridian
    // rather than 0/0.
    const double gamma = (dx == 0.0 && dy == 0.0) ? 0.0 : std::atan(dx / dy);
    const double lambda = gamma / Z.n + Z.lambda0;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Undoes r = c exp(-n l) of the forward; r equal to c gives l = 0. At the pole r is 0, the
    // logarithm is minus infinity and l becomes plus infinity, which the loop below can handle.
    const double l = Z.minus_inverse_n * std::log(std::fabs(r / Z.c));
    const double e = std::exp(l);
    // phi = 2 atan(t) - pi/2 throughout, so that sin(phi) = (t^2 - 1) / (t^2 + 1)
    // comes without a sine.
    double t = e;
    // The first guess ignores the eccentricity, as if the earth were a sphere. Each pass then
    // corrects it with the sine of the previous latitude.
    double phi = 2.0 * std::atan(t) - half_pi;
    bool settled = false;
    for (int pass = 0; pass < lambert_pass_limit; ++pass) {
        const double t2 = t * t;
        // For a huge or infinite t the quotient would be infinity over infinity, so the sine is
        // taken as 1. This lets the pole settle in the first pass at exactly half pi.
        const double s = Z.e * (t2 > 1e300 ? 1.0 : (t2 - 1.0) / (t2 + 1.0));
        t = std::pow((1.0 + s) / (1.0 - s), Z.half_e) * e;
        const double next = 2.0 * std::atan(t) - half_pi;
        // Not a number would compare false for ever and use up all the passes. Leaving early keeps
        // settled false, so the error is set and the not-a-number latitude is handed on.
        if (std::isnan(next)) {
            phi = next;
            break;
        }
        // Must be worked out before phi takes the new value, or the difference would be zero and
        // the loop would stop at once.
        const bool done = std::fabs(phi - next) <= 1e-11;
        phi = next;
        if (done) {
            settled = true;
            break;
        }
    }
    // The point is written even when the iteration failed, so the error code is the only sign that
    // the latitude may be unusable.
    if (!settled) fail(params);
    put_degrees(point, lambda, phi);
}

// The constants of the shared constructions, one set per projection.
struct putp4p_k {
    static constexpr double cx = 1.0;
    static constexpr double cy = 3.8832518251114;
};
struct weren_k {
    static constexpr double cx = 0.874038744473663;
    static constexpr double cy = 4.44288293815837;
};
struct moll_k {
    // With cp equal to pi the angle reaches 90 degrees at the poles, cos(theta) is zero there and
    // each pole is a single point.
    static constexpr double cp = 3.141592653589793;
    static constexpr double cx = 0.900316316157106;
    static constexpr double cy = 1.4142135623731;
};
struct wag4_k {
    static constexpr double cp = 3.141592653589793;
    static constexpr double cx = 0.863095139886258;
    static constexpr double cy = 1.56548141599934;
};
struct wag5_k {
    // Below pi, so at latitude 90 the halved angle stops at about 63 degrees. Its cosine is still
    // about 0.45, which draws the poles as lines.
    static constexpr double cp = 3.00896;
    static constexpr double cx = 0.90977;
    static constexpr double cy = 1.65014;
};

// The codes must be unique: the lookup returns the first match, while the catalogue registry would
// delete the earlier entry in favour of the later. The catalogue keeps the code pointers without
// copying, so they have to be literals or equally lasting text. A null inverse is what makes
// inverse_points answer false. A new row also needs its pj_ texts in the message catalogue.
constexpr kel_proj_formula formulas[] = {
    {"cea", cea_forward, cea_inverse},
    {"crast", crast_forward, crast_inverse},
    {"denoy", denoy_forward, nullptr},
    {"eck1", eck1_forward, eck1_inverse},
    {"eck2", eck2_forward, eck2_inverse},
    {"eck3", eck3_forward, eck3_inverse},
    {"eck4", eck4_forward, eck4_inverse},
    {"eck5", eck5_forward, eck5_inverse},
    {"fouc_s", fouc_s_forward, fouc_s_inverse},
    {"gall", gall_forward, gall_inverse},
    {"gins8", gins8_forward, nullptr},
    {"hatano", hatano_forward, hatano_inverse},
    {"kav7", kav7_forward, kav7_inverse},
    {"lagrng", lagrng_forward, nullptr},
    {"lambI", lambert_forward<lambert_1>, lambert_inverse<lambert_1>},
    {"lambII", lambert_forward<lambert_2>, lambert_inverse<lambert_2>},
    {"lambIII", lambert_forward<lambert_3>, lambert_inverse<lambert_3>},
    {"lambIV", lambert_forward<lambert_4>, lambert_inverse<lambert_4>},
    {"lambIIet", lambert_forward<lambert_2_extended>, lambert_inverse<lambert_2_extended>},
    {"lamb93", lambert_forward<lambert_93>, lambert_inverse<lambert_93>},
    {"lask", lask_forward, nullptr},
    {"merc", merc_forward, merc_inverse},
    {"mill", mill_forward, mill_inverse},
    {"moll", mollweide_forward<moll_k>, mollweide_inverse<moll_k>},
    // The polyconic has no closed inverse; it offers none rather than
    // handing the plane coordinates back as if they were degrees.
    {"poly", poly_forward, nullptr},
    {"putp1", putp1_forward, putp1_inverse},
    {"putp2", putp2_forward, putp2_inverse},
    {"putp4p", putp4p_forward<putp4p_k>, putp4p_inverse<putp4p_k>},
    {"tpers", tpers_forward, nullptr},
    {"vandg4", vandg4_forward, nullptr},
    {"wag2", wag2_forward, wag2_inverse},
    {"wag3", wag3_forward, wag3_inverse},
    {"wag4", mollweide_forward<wag4_k>, mollweide_inverse<wag4_k>},
    {"wag5", mollweide_forward<wag5_k>, mollweide_inverse<wag5_k>},
    {"wag6", wag6_forward, wag6_inverse},
    {"weren", putp4p_forward<weren_k>, putp4p_inverse<weren_k>},
    {"wink1", wink1_forward, wink1_inverse},
    {"wink2", wink2_forward, wink2_inverse},
    {"post_processing", post_processing_forward, nullptr},
};

}  // namespace

// The span views the constant table above, so it and pointers into it stay valid for the whole run
// of the program.
std::span<const kel_proj_formula> kel_proj_formulas() { return formulas; }

// A linear, case-sensitive search that works without the catalogue registry having been built. An
// unknown or null code gives null, and the result points into the table and must not be freed.
const kel_proj_formula* kel_proj_find_formula(const char* code) {
    if (!code) return nullptr;
    for (const kel_proj_formula& f : formulas)
        if (std::strcmp(f.code, code) == 0) return &f;
    return nullptr;
}

// A null operation leaves the points as they are and sets no error, so a caller that needs to know
// must test for it first, as inverse_points does. The run goes on after a failed point, and the
// points are changed in place, so the input is gone afterwards.
void kel_proj_apply(kel_proj_operation operation, kel_proj_params& params, std::span<kel_vector> points) {
    if (!operation) return;
    for (kel_vector& point : points) operation(params, point);
}
