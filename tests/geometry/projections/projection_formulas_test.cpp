// The projection formulas on their own: round trips, the poles and limits
// each formula treats apart, the points they refuse, the parameter set's
// set-up and points that are not numbers. Agreement with PROJ is tested
// in projection_reference_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/projections/proj_formulas.h"
#include "geometry/projections/proj_params.h"

namespace {

constexpr double to_radians = 0.017453292519943295;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const kel_proj_formula& formula(const char* code) {
    const kel_proj_formula* f = kel_proj_find_formula(code);
    if (!f) throw std::runtime_error(std::string("no formula ") + code);
    return *f;
}

kel_proj_params params_for(const char* code, std::vector<double> values = {}, double radius = 1.0) {
    kel_proj_params p;
    if (!kel_proj_params_setup(p, code, values, radius)) throw std::runtime_error(std::string("setup ") + code);
    return p;
}

bool is_lambert(const std::string& code) { return code.rfind("lamb", 0) == 0; }

// Every inverse gives back the point its forward mapped, over the
// projection's domain, with the parameters of a user who changed them all.
TEST(ProjectionFormulas, EveryInverseUndoesItsForward) {
    int with_inverse = 0;
    for (const kel_proj_formula& f : kel_proj_formulas()) {
        if (!f.inverse) continue;
        ++with_inverse;
        SCOPED_TRACE(f.code);
        const std::string code = f.code;
        std::vector<double> values;
        if (code == "cea" || code == "merc") values = {0.8};
        if (code == "fouc_s") values = {0.4};
        if (code == "wag3") values = {30};
        if (code == "wink1" || code == "wink2") values = {35};
        kel_proj_params p = params_for(f.code, values, 2.0);
        // The inverse constant of these two is 1 - 4.6e-10 times the
        // reciprocal of the forward's, which costs 4.6e-10 tan(latitude).
        const double tolerance = (code == "putp4p" || code == "weren") ? 2e-7 : 1e-9;
        std::vector<kel_vector> grid;
        if (is_lambert(code)) {
            for (double lon = -5; lon <= 10; lon += 1.5)
                for (double lat = 41; lat <= 51.5; lat += 0.5) grid.emplace_back(lon, lat);
        } else {
            for (double lon = -175; lon <= 175; lon += 12.5)
                for (double lat = -80; lat <= 80; lat += 8) grid.emplace_back(lon, lat);
            grid.emplace_back(10, 20);
        }
        double worst = 0;
        for (const kel_vector& start : grid) {
            kel_vector v = start;
            f.forward(p, v);
            f.inverse(p, v);
            worst = std::max({worst, std::fabs(v.x - start.x), std::fabs(v.y - start.y)});
        }
        EXPECT_LE(worst, tolerance);
        EXPECT_EQ(p.error_code, 0);
        if (is_lambert(code) || code == "merc") continue;  // no poles to map
        // The poles come back as poles, without an error: where an inverse
        // takes the arcsine of a number that rounding put just beyond 1.
        for (const double lat : {-90.0, 90.0})
            for (const double lon : {-180.0, -30.0, 0.0, 145.0}) {
                kel_vector v(lon, lat);
                f.forward(p, v);
                f.inverse(p, v);
                EXPECT_NEAR(v.y, lat, code == "putp4p" || code == "weren" ? 0.002 : 1e-5) << lon << " " << lat;
            }
        EXPECT_EQ(p.error_code, 0);
    }
    EXPECT_EQ(with_inverse, 31);
}

// Poles, the equator and the other places where a formula leaves its
// general case.
TEST(ProjectionFormulas, PolesAndLimits) {
    struct limit_case {
        const char* code;
        std::vector<double> values;
        double radius;
        double lon, lat;
        double x, y;
        bool error;
    };
    const double pi = 3.141592653589793;
    const limit_case cases[] = {
        // The Mollweide iteration does not settle at the pole in its 10
        // steps: the auxiliary angle is clamped to the pole.
        {"moll", {}, 3.0, 100, 90, 0.0, 3.0 * 1.4142135623731, false},
        {"moll", {}, 3.0, -100, -90, 0.0, -3.0 * 1.4142135623731, false},
        {"wag4", {}, 2.0, 45, -90, 0.0, -2.0 * 1.56548141599934, false},
        // Eckert IV runs out of its 6 steps at the pole: its pole line.
        {"eck4", {}, 2.0, 90, 90, 2.0 * 0.4222382003157712 * pi / 2, 2.0 * 1.3265004281770023, false},
        // Lagrange maps the poles to the top and bottom of its disc.
        {"lagrng", {}, 1.5, 30, -90, 0.0, -3.0, false},
        {"lagrng", {}, 1.5, -30, 90, 0.0, 3.0, false},
        // The shift moves the centre of the equator up the disc.
        {"lagrng", {2.0, 0.5}, 1.0, 0, 0, 0.0, 0.5, false},
        // Van der Grinten IV: the equator is straight, the central meridian
        // and the poles keep their latitude in radians.
        {"vandg4", {}, 2.0, -120, 0, 2.0 * -120 * to_radians, 0.0, false},
        {"vandg4", {}, 2.0, 0, 50, 0.0, 2.0 * 50 * to_radians, false},
        {"vandg4", {}, 2.0, 150, -90, 0.0, -2.0 * 90 * to_radians, false},
        // The Mercator has no pole: reported, yet still computed.
        {"merc", {}, 1.0, 0, 90, 0.0, std::log(std::tan(0.7853981633974483 + 0.5 * 1.5707963267948966)), true},
        // The polyconic reports the equator and maps it to its limit, a
        // straight line through the origin latitude's negative.
        {"poly", {30}, 2.0, 60, 0, 2.0 * 60 * to_radians, -2.0 * 30 * to_radians, true},
        // Next to the equator y is lambda^2 phi / 2 above phi, a term that
        // 1 - cos E would lose.
        {"poly", {0}, 1.0, -180, 5e-8, -pi, 5e-8 * to_radians * (1 + pi * pi / 2), true},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.lon) + " " + std::to_string(c.lat));
        kel_proj_params p = params_for(c.code, c.values, c.radius);
        kel_vector v(c.lon, c.lat);
        formula(c.code).forward(p, v);
        EXPECT_NEAR(v.x, c.x, 1e-9 * c.radius);
        EXPECT_NEAR(v.y, c.y, 1e-9 * c.radius);
        EXPECT_EQ(p.error_code, c.error ? kel_proj_error_tolerance : 0);
    }
}

// A Lambert zone's pole (the apex of its cone) is reported, yet maps to the
// apex; the apex maps back to the pole on the origin meridian.
TEST(ProjectionFormulas, LambertApex) {
    kel_proj_params p;
    kel_vector v(20, 90);
    formula("lamb93").forward(p, v);
    EXPECT_EQ(p.error_code, kel_proj_error_tolerance);
    EXPECT_NEAR(v.x, 700000, 1e-3);
    EXPECT_NEAR(v.y, 12655612.05, 1e-3);

    p.error_code = 0;
    kel_vector apex(700000, 12655612.05);
    formula("lamb93").inverse(p, apex);
    EXPECT_EQ(p.error_code, 0);
    EXPECT_NEAR(apex.x, 3.0, 1e-9);
    EXPECT_NEAR(apex.y, 90.0, 1e-9);
}

// Points an operation cannot map set the error code; those it maps do not.
TEST(ProjectionFormulas, RefusedPoints) {
    struct refused_case {
        const char* code;
        std::vector<double> values;
        bool inverse;
        double x, y;
    };
    const refused_case cases[] = {
        {"merc", {}, false, 10, -90},
        {"lambI", {}, false, 2, 90},
        {"lambIV", {}, false, 9, -90},
        {"eck2", {}, true, 0, 3.0},  // beyond the pole line
        {"hatano", {}, true, 0.5, 2.0},
        {"hatano", {}, true, 0.5, -2.0},
        {"lagrng", {0.5}, false, 90, 0},  // denominator 0
        {"poly", {}, false, 0, 0},
        {"tpers", {1e8, 0, 0, 0, 0}, false, 180, 0},  // far side
        {"tpers", {1e6, 10, 20, 45, 5}, false, 5, -60},
        // Beyond the outline: no silent not-a-number.
        {"moll", {}, true, 0, 1.5},
        {"cea", {0.5}, true, 0, 2.5},
        {"crast", {}, true, 0, 3.1},
        {"eck4", {}, true, 0, 1.4},
        {"putp2", {}, true, 0, 1.8},
        {"wag2", {}, true, 0, 2.5},
        {"putp4p", {}, true, 0, 4.0},
        {"fouc_s", {0}, true, 0, 1.2},
        // An inverse of a point that is not a number stops its iteration.
        {"lambII", {}, true, nan, 200000},
        {"lamb93", {}, true, 700000, nan},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.inverse ? " inverse " : " forward ") + std::to_string(c.x) + " " +
                     std::to_string(c.y));
        kel_proj_params p = params_for(c.code, c.values, 1.0);
        kel_vector v(c.x, c.y);
        const kel_proj_formula& f = formula(c.code);
        (c.inverse ? f.inverse : f.forward)(p, v);
        EXPECT_EQ(p.error_code, kel_proj_error_tolerance);
    }
    // The tilted perspective leaves a far point as it was.
    kel_proj_params p = params_for("tpers", {1e8, 0, 0, 0, 0}, 6371000);
    kel_vector far(180, 10);
    formula("tpers").forward(p, far);
    EXPECT_EQ(far.x, 180);
    EXPECT_EQ(far.y, 10);
}

TEST(ProjectionFormulas, ErrorCodeStaysUntilTheCallerClearsIt) {
    kel_proj_params p = params_for("merc");
    std::vector<kel_vector> run = {{0, 90}, {10, 20}, {20, 30}};
    kel_proj_apply(formula("merc").forward, p, run);
    EXPECT_EQ(p.error_code, kel_proj_error_tolerance);
    EXPECT_NEAR(run[1].x, 10 * to_radians, 1e-15);
    p.error_code = 0;
    kel_proj_apply(formula("merc").inverse, p, std::span(run).subspan(1));
    EXPECT_EQ(p.error_code, 0);
    EXPECT_NEAR(run[2].y, 30, 1e-12);
}

// Whatever a map holds (not-a-number, infinities, huge or tiny values),
// every operation returns and leaves z alone.
TEST(ProjectionFormulas, UnusualNumbersEndEveryOperation) {
    const double samples[] = {nan, inf, -inf, 1e308, -1e308, 0.0, -0.0, 5e-324, 90, -90, 180, 1e7};
    for (const kel_proj_formula& f : kel_proj_formulas()) {
        SCOPED_TRACE(f.code);
        kel_proj_params p = params_for(f.code);
        for (double x : samples)
            for (double y : samples) {
                kel_vector v(x, y, 3.5);
                f.forward(p, v);
                EXPECT_EQ(v.z, 3.5);
                if (f.inverse) {
                    kel_vector w(x, y, 3.5);
                    f.inverse(p, w);
                    EXPECT_EQ(w.z, 3.5);
                }
            }
    }
}

TEST(ProjectionFormulas, PostProcessingScalesThenShifts) {
    struct shift_case {
        std::vector<double> values;
        double x, y;
        double out_x, out_y;
    };
    const shift_case cases[] = {
        {{}, 3, -4, 3, -4},                    // metre to metre, no shift
        {{10, -5, 3, 2}, 1.5, 2, 1510, 1995},  // kilometres to metres, then shifted
        {{0, 0, 4, 6}, 1, -2, 5280, -10560},   // miles to feet
        {{1, 1, 7, 0}, 2, 0, 51.8, 1},         // inches to millimetres
        {{0, 0, 1, 5}, 91.44, 0, 1, 0},        // centimetres to yards
    };
    for (const shift_case& c : cases) {
        kel_proj_params p = params_for("post_processing", c.values);
        kel_vector v(c.x, c.y);
        formula("post_processing").forward(p, v);
        EXPECT_NEAR(v.x, c.out_x, 1e-9);
        EXPECT_NEAR(v.y, c.out_y, 1e-9);
    }
}

TEST(ProjectionParams, SetupTakesDefaultsAndViewModes) {
    kel_proj_params p = params_for("wink1");
    EXPECT_DOUBLE_EQ(p.phi1, 50.459776252189812 * to_radians);
    p = params_for("wink2", {20});
    EXPECT_DOUBLE_EQ(p.cos_phi1, std::cos(20 * to_radians));
    EXPECT_DOUBLE_EQ(params_for("wag3").phits, 45 * to_radians);
    EXPECT_EQ(params_for("fouc_s").n, 0.5);
    EXPECT_EQ(params_for("merc").k, 1.0);
    EXPECT_EQ(params_for("moll", {}, 7).radius, 7.0);

    const std::pair<double, kel_proj_view_mode> modes[] = {
        {90, kel_proj_view_mode::north_polar},
        {-90, kel_proj_view_mode::south_polar},
        {0, kel_proj_view_mode::equatorial},
        {-30, kel_proj_view_mode::oblique},
    };
    for (const auto& [lat, mode] : modes) EXPECT_EQ(params_for("tpers", {1e6, 0, 0, lat, 0}).mode, mode) << lat;
    p = params_for("tpers", {2e6, 15, -40, 10, 20}, 1e6);
    EXPECT_DOUBLE_EQ(p.pn1, 2.0);
    EXPECT_DOUBLE_EQ(p.rp, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.h, 0.5);
    EXPECT_DOUBLE_EQ(p.sin_w, std::sin(15 * to_radians));
    EXPECT_DOUBLE_EQ(p.sin_g, std::sin(-40 * to_radians));
    EXPECT_EQ(p.central_meridian, 20.0);
}

TEST(ProjectionParams, SetupRefusesValuesOutOfRange) {
    struct bad_case {
        const char* code;
        std::vector<double> values;
        double radius;
    };
    const bad_case cases[] = {
        {"nosuch", {}, 1},
        {"Merc", {}, 1},
        {"moll", {}, 0},
        {"moll", {}, -2},
        {"moll", {}, inf},
        {"moll", {}, nan},
        {"merc", {0}, 1},  // would divide by zero
        {"cea", {1.5}, 1},
        {"cea", {-0.2}, 1},
        {"fouc_s", {1.01}, 1},
        {"fouc_s", {nan}, 1},
        {"lagrng", {0}, 1},
        {"lagrng", {2, 2}, 1},
        {"lagrng", {2, -2.5}, 1},
        {"poly", {91}, 1},
        {"wag3", {-1}, 1},
        {"wink1", {90.5}, 1},
        {"tpers", {0}, 6371000},
        {"tpers", {1e6, 91}, 6371000},
        {"tpers", {1e6, 0, 181}, 6371000},
        {"tpers", {1e6, 0, 0, -91}, 6371000},
        {"tpers", {1e6, 0, 0, 0, 200}, 6371000},
        {"post_processing", {0, 0, 8, 2}, 1},
        {"post_processing", {0, 0, 2, 2.5}, 1},
        {"post_processing", {inf}, 1},
    };
    for (const bad_case& c : cases) {
        kel_proj_params p;
        p.radius = 42;
        p.error_code = 9;
        EXPECT_FALSE(kel_proj_params_setup(p, c.code, c.values, c.radius)) << c.code;
        EXPECT_EQ(p.radius, 42);
        EXPECT_EQ(p.error_code, 9);
    }
    kel_proj_params p;
    EXPECT_FALSE(kel_proj_params_setup(p, nullptr, {}, 1));
}

}  // namespace
