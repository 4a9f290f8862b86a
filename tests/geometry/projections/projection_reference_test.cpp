// The built-in projections against PROJ on grids of longitudes and
// latitudes (tests/fixtures/projections/reference.txt, made once by the
// script beside it). Each case sets up a parameter set from the user's
// values, maps every point forward and compares with PROJ, and maps PROJ's
// plane coordinates back and compares with the starting point.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/projections/proj_formulas.h"
#include "geometry/projections/proj_params.h"
#include "tests/support/fixtures.h"

namespace {

struct reference_point {
    double lon = 0;
    double lat = 0;
    double x = 0;
    double y = 0;
    bool refused = false;  // PROJ maps nothing there
};

struct reference_case {
    std::string label;
    std::string code;
    double radius = 1;
    double forward_tolerance = 0;
    double inverse_tolerance = 0;
    double pole_tolerance = 0;  // latitude of the poles back
    std::vector<double> values;
    std::vector<reference_point> points;
};

struct single_point {
    std::string code;
    double lon = 0;
    double lat = 0;
    double x = 0;
    double y = 0;
};

struct projection_reference {
    std::vector<reference_case> cases;
    std::vector<single_point> points;
};

const projection_reference& load_projection_reference() {
    static const projection_reference ref = [] {
        projection_reference r;
        std::ifstream in(ostrel_test::fixture_file("projections/reference.txt"));
        std::string line;
        reference_case* current = nullptr;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            if (kind == "case") {
                r.cases.emplace_back();
                current = &r.cases.back();
                s >> current->label >> current->code >> current->radius >> current->forward_tolerance >>
                    current->inverse_tolerance >> current->pole_tolerance;
                for (double v; s >> v;) current->values.push_back(v);
            } else if (kind == "f" || kind == "o") {
                reference_point p;
                s >> p.lon >> p.lat;
                if (kind == "f")
                    s >> p.x >> p.y;
                else
                    p.refused = true;
                if (current) current->points.push_back(p);
            } else if (kind == "point") {
                single_point p;
                s >> p.code >> p.lon >> p.lat >> p.x >> p.y;
                r.points.push_back(p);
            }
        }
        return r;
    }();
    return ref;
}

// The worst difference found in a case, with the point where it was.
struct worst {
    double value = 0;
    std::string where;
    void take(double d, const reference_point& p) {
        if (!(d <= value)) {  // a NaN difference is the worst of all
            value = std::isnan(d) ? INFINITY : d;
            where = std::to_string(p.lon) + " " + std::to_string(p.lat);
        }
    }
};

TEST(ProjectionReference, FixtureIsComplete) {
    const projection_reference& ref = load_projection_reference();
    ASSERT_GT(ref.cases.size(), 50u) << "reference.txt missing or cut short";
    std::set<std::string> covered;
    for (const reference_case& c : ref.cases) {
        covered.insert(c.code);
        EXPECT_GT(c.points.size(), 20u) << c.label;
    }
    // PROJ has nothing to compare these with: their own tests cover them.
    const std::set<std::string> without_counterpart = {"wink2", "post_processing"};
    for (const kel_proj_formula& f : kel_proj_formulas())
        EXPECT_TRUE(covered.count(f.code) || without_counterpart.count(f.code)) << f.code;
}

TEST(ProjectionReference, ForwardAndInverseAgreeWithProj) {
    for (const reference_case& c : load_projection_reference().cases) {
        SCOPED_TRACE(c.label);
        const kel_proj_formula* formula = kel_proj_find_formula(c.code.c_str());
        ASSERT_NE(formula, nullptr);
        kel_proj_params params;
        ASSERT_TRUE(kel_proj_params_setup(params, c.code.c_str(), c.values, c.radius));

        worst forward;
        worst lon_back;
        worst lat_back;
        worst pole_back;
        int refused_mapped = 0;
        int unexpected_errors = 0;
        for (const reference_point& p : c.points) {
            params.error_code = 0;
            kel_vector v(p.lon, p.lat, 7.0);
            formula->forward(params, v);
            EXPECT_EQ(v.z, 7.0);
            if (p.refused) {
                refused_mapped += params.error_code != kel_proj_error_tolerance;
                continue;
            }
            // The polyconic reports points on the equator while still
            // mapping them.
            const bool reported = c.code == "poly" && std::fabs(p.lat) <= 1e-7 * 57.29577951308232;
            if (!reported) unexpected_errors += params.error_code != 0;
            forward.take(std::max(std::fabs(v.x - p.x), std::fabs(v.y - p.y)), p);

            if (c.inverse_tolerance <= 0) continue;
            ASSERT_NE(formula->inverse, nullptr);
            params.error_code = 0;
            kel_vector back(p.x, p.y);
            formula->inverse(params, back);
            unexpected_errors += params.error_code != 0;
            if (std::fabs(p.lat) < 90) {
                lat_back.take(std::fabs(back.y - p.lat), p);
                lon_back.take(std::fabs(back.x - p.lon), p);
            } else {
                // Every meridian meets there.
                pole_back.take(std::fabs(back.y - p.lat), p);
            }
        }
        EXPECT_EQ(refused_mapped, 0) << "points PROJ refuses but that map without an error";
        EXPECT_EQ(unexpected_errors, 0);
        EXPECT_LE(forward.value, c.forward_tolerance) << "forward at " << forward.where;
        if (c.inverse_tolerance > 0) {
            EXPECT_LE(lon_back.value, c.inverse_tolerance) << "longitude back at " << lon_back.where;
            EXPECT_LE(lat_back.value, c.inverse_tolerance) << "latitude back at " << lat_back.where;
            EXPECT_LE(pole_back.value, c.pole_tolerance) << "pole back at " << pole_back.where;
        }
    }
}

// The two French cases worked with the command-line tools: 2.3 degrees
// east, 48.8 north. Lambert 93 agrees to the millimetre; Lambert I's
// rounded projection constant C puts y 1.6 mm south of PROJ's.
TEST(ProjectionReference, FrenchCasesWorkedByHand) {
    const projection_reference& ref = load_projection_reference();
    ASSERT_EQ(ref.points.size(), 2u);
    for (const single_point& p : ref.points) {
        SCOPED_TRACE(p.code);
        const kel_proj_formula* formula = kel_proj_find_formula(p.code.c_str());
        ASSERT_NE(formula, nullptr);
        kel_proj_params params;
        kel_vector v(p.lon, p.lat);
        formula->forward(params, v);
        EXPECT_EQ(params.error_code, 0);
        EXPECT_NEAR(v.x, p.x, 0.001);
        EXPECT_NEAR(v.y, p.y, p.code == "lambI" ? 0.002 : 0.001);
        formula->inverse(params, v);
        EXPECT_NEAR(v.x, p.lon, 1e-9);
        EXPECT_NEAR(v.y, p.lat, 1e-9);
        EXPECT_EQ(params.error_code, 0);
    }
}

}  // namespace
