// Polygons of real maps and a table of awkward shapes against values
// computed independently with shapely (tests/fixtures/geometry/polygons/
// gen_polygons.py): areas and lengths to 1e-9 relative, anchor points, and
// containment against shapely's `covers` away from the tolerance band.
// The maps are the 100 North Carolina counties (108 rings) and the 241
// Natural Earth countries at 1:50m (1,629 rings, holes among them). Each
// ring becomes a polygon of its own, as the map readers make them; a whole
// record is also built as one point list joining its rings through the
// first point. The counts of anchors inside are printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"

namespace {

// A sample point with the reference verdict. The distance is what compare_probes holds against its
// band: a probe too close to the outline is left out, because rounding alone could decide it
// either way.
struct probe {
    double x, y;
    bool covers;
    double distance;
};

// The feature and ring numbers are zero-based indexes into what read_polygon_rings returns. The
// count and the first vertex (x0, y0) identify the ring, so a row paired with the wrong ring is
// noticed before any measurement is compared. The inside flag is the reference's own verdict on
// the anchor and is only tallied.
struct ring_ref {
    int feature, ring;
    std::uint32_t count;
    double x0, y0, area, length, ax, ay;
    bool inside;
    std::vector<probe> probes;
};

// The area belongs to the whole record, but ax and ay are the anchor of its largest ring alone.
// That is why inside may be false here without being an error.
struct feature_ref {
    int feature, rings;
    double area, ax, ay;
    bool inside;
    std::vector<probe> probes;
};

// The file is a path relative to polygons_folder().
struct dataset_ref {
    std::string name, file;
    std::vector<ring_ref> rings;
    std::vector<feature_ref> features;
};

// Cases carry their own vertices, filled from the "v" lines after the case line. An ax of nan
// means that the case has no anchor to compare.
struct case_ref {
    std::string name;
    double area, length, ax, ay;
    std::vector<double> xs, ys;
    std::vector<probe> probes;
};

struct poly_reference {
    std::vector<dataset_ref> datasets;
    std::vector<case_ref> cases;
};

std::string polygons_folder() { return ostrel_test::fixture_path("geometry/polygons/"); }

// Numbers in shortest round-trip form, "nan" included.
double number(std::istringstream& in) {
    // The token goes through strtod because stream extraction into a double does not portably
    // accept "nan", which strtod does.
    std::string token;
    in >> token;
    return std::strtod(token.c_str(), nullptr);
}

// Parsed once, on the first call, and shared by all the tests here. If the file cannot be opened
// the lists stay empty: datasets.at() then throws in the map tests, and the assertion on the
// number of cases stops the other one.
const poly_reference& load_poly_reference() {
    static const poly_reference ref = [] {
        poly_reference r;
        std::ifstream in(ostrel_test::fixture_file("geometry/polygons/polygons.txt"));
        EXPECT_TRUE(in.good());
        std::string line;
        // Points to the probe list of the latest ring, feature or case, so "p" lines must follow
        // one of those. It is set again after each push_back, since a growing vector may move its
        // records and leave the old address dangling.
        std::vector<probe>* probes = nullptr;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string tag;
            ls >> tag;
            if (tag == "dataset") {
                r.datasets.emplace_back();
                ls >> r.datasets.back().name >> r.datasets.back().file;
            } else if (tag == "ring") {
                ring_ref g{};
                ls >> g.feature >> g.ring >> g.count;
                g.x0 = number(ls);
                g.y0 = number(ls);
                g.area = number(ls);
                g.length = number(ls);
                g.ax = number(ls);
                g.ay = number(ls);
                g.inside = number(ls) != 0;
                r.datasets.back().rings.push_back(g);
                // Taken from the stored element, not from g, which is a local that ends with this
                // branch.
                probes = &r.datasets.back().rings.back().probes;
            } else if (tag == "feature") {
                feature_ref f{};
                ls >> f.feature >> f.rings;
                f.area = number(ls);
                f.ax = number(ls);
                f.ay = number(ls);
                f.inside = number(ls) != 0;
                r.datasets.back().features.push_back(f);
                probes = &r.datasets.back().features.back().probes;
            } else if (tag == "case") {
                case_ref c{};
                int n;
                ls >> c.name >> n;
                c.area = number(ls);
                c.length = number(ls);
                c.ax = number(ls);
                c.ay = number(ls);
                r.cases.push_back(c);
                probes = &r.cases.back().probes;
            } else if (tag == "v") {
                r.cases.back().xs.push_back(number(ls));
                r.cases.back().ys.push_back(number(ls));
            } else if (tag == "p") {
                probe p{};
                p.x = number(ls);
                p.y = number(ls);
                p.covers = number(ls) != 0;
                p.distance = number(ls);
                probes->push_back(p);
            }
        }
        return r;
    }();
    return ref;
}

// The number of points comes from xs, so ys must be at least as long. EXPECT is used because the
// fatal ASSERT macros cannot appear in a function that returns a value.
kel_owned<kel_vpoly> from_arrays(const std::vector<double>& xs, const std::vector<double>& ys) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    EXPECT_TRUE(p->add_points_xy_arrays(xs.data(), ys.data(), static_cast<std::uint32_t>(xs.size())));
    return p;
}

// The rings of a record in one list, each ring after the first entered from
// the first point and left back to it.
kel_owned<kel_vpoly> joined(const std::vector<shp_test::ring>& rings) {
    // With rings a0 a1 a2 a0 and b0 b1 b2 b0 the list becomes a0 a1 a2 a0 b0 b1 b2 b0 a0. The
    // bridge a0-b0 is walked once each way, so it cancels in a signed area sum, and the list ends
    // where it began.
    std::vector<double> xs, ys;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        xs.insert(xs.end(), rings[r].x.begin(), rings[r].x.end());
        ys.insert(ys.end(), rings[r].y.begin(), rings[r].y.end());
        if (r > 0) {
            xs.push_back(rings[0].x[0]);
            ys.push_back(rings[0].y[0]);
        }
    }
    return from_arrays(xs, ys);
}

// The yardstick for the tolerances: a box 10 wide and 10 high gives 20, so a band of 1e-9 of it is
// 2e-8.
double scale_of(const kel_vpoly& p) { return p.bounds.width() + p.bounds.height(); }

bool inside(const kel_vpoly& p, double x, double y) {
    return kel_vector(x, y).is_in_polygon_tolerant(p.points(), p.count(), scale_of(p));
}

// Probes away from the tolerance band must agree with `covers`; returns
// the number compared.
int compare_probes(const kel_vpoly& p, const std::vector<probe>& probes, const std::string& what) {
    int compared = 0;
    const double band = 1e-9 * scale_of(p);
    for (const probe& q : probes) {
        // The comparison includes equality, so a probe exactly on the outline, at distance 0, is
        // skipped whatever the scale.
        if (q.distance <= band) continue;
        EXPECT_EQ(inside(p, q.x, q.y), q.covers) << what << " at " << q.x << " " << q.y;
        ++compared;
    }
    return compared;
}

// The allowance follows the expected value: 2000 allows 2e-6, and 0 allows no difference. A nan
// result fails too, since no comparison with nan holds.
void expect_relative(double got, double expected, const std::string& what) {
    EXPECT_LE(std::fabs(got - expected), 1e-9 * std::fabs(expected)) << what << ": " << got << " vs " << expected;
}

// The parameter is an index into the datasets, in the order their lines stand in polygons.txt.
class PolygonReference : public ::testing::TestWithParam<int> {};

TEST_P(PolygonReference, RingsAgreeWithShapely) {
    const dataset_ref& d = load_poly_reference().datasets.at(static_cast<std::size_t>(GetParam()));
    const auto records = shp_test::read_polygon_rings(polygons_folder() + d.file);
    ASSERT_FALSE(records.empty()) << d.file;
    int anchors_inside = 0;
    int anchors_covered = 0;
    int by_the_line = 0;
    int probes = 0;
    for (const ring_ref& g : d.rings) {
        const std::string what = d.name + " record " + std::to_string(g.feature) + " ring " + std::to_string(g.ring);
        const shp_test::ring& source =
            records.at(static_cast<std::size_t>(g.feature)).at(static_cast<std::size_t>(g.ring));
        auto p = from_arrays(source.x, source.y);
        // These three checks are fatal: if the ring is not the one the row describes, comparing
        // the remaining values would mean nothing.
        ASSERT_EQ(p->count(), g.count) << what;
        ASSERT_EQ(p->get_point(0), kel_vector(g.x0, g.y0)) << what;
        ASSERT_TRUE(p->is_closed()) << what;
        expect_relative(p->get_surface(), g.area, what + " area");
        expect_relative(p->get_length(), g.length, what + " length");

        const kel_vector a = p->get_centroid();
        // Scaled by the ring's extent and not by the coordinate, since an anchor coordinate near 0
        // would leave a relative test almost no room.
        const double tolerance = 1e-9 * scale_of(*p);
        EXPECT_NEAR(a.x, g.ax, tolerance) << what << " anchor";
        EXPECT_NEAR(a.y, g.ay, tolerance) << what << " anchor";
        // The library's own containment test must accept its anchor for every ring, while
        // shapely's verdict is only counted for the summary.
        const bool in = inside(*p, a.x, a.y);
        EXPECT_TRUE(in) << what << " anchor outside";
        anchors_inside += in;
        anchors_covered += g.inside;
        double sx = 0, sy = 0;
        // The loop stops one short because the last vertex repeats the first: a square stored as 5
        // points is averaged over 4.
        for (std::size_t i = 0; i + 1 < source.x.size(); ++i) {
            sx += source.x[i];
            sy += source.y[i];
        }
        const double n = static_cast<double>(source.x.size() - 1);
        // Counts the rings whose vertex average falls outside them, which the summary reports as
        // anchors placed on the line through it.
        by_the_line += !inside(*p, sx / n, sy / n);
        probes += compare_probes(*p, g.probes, what);
    }
    std::printf(
        "%s: %zu rings, anchors inside %d (shapely covers %d; %d placed on the line through the vertex "
        "average), %d probe points compared\n",
        d.name.c_str(), d.rings.size(), anchors_inside, anchors_covered, by_the_line, probes);
}

TEST_P(PolygonReference, WholeRecordsAsOneJoinedList) {
    const dataset_ref& d = load_poly_reference().datasets.at(static_cast<std::size_t>(GetParam()));
    const auto records = shp_test::read_polygon_rings(polygons_folder() + d.file);
    ASSERT_FALSE(records.empty()) << d.file;
    int anchors_covered = 0;
    int probes = 0;
    for (const feature_ref& f : d.features) {
        const std::string what = d.name + " record " + std::to_string(f.feature);
        const auto& rings = records.at(static_cast<std::size_t>(f.feature));
        ASSERT_EQ(static_cast<int>(rings.size()), f.rings) << what;
        auto whole = joined(rings);
        ASSERT_TRUE(whole->is_closed()) << what;
        expect_relative(whole->get_surface(), f.area, what + " area");
        probes += compare_probes(*whole, f.probes, what);

        // The anchor of the largest ring, as the record's label point.
        std::size_t largest = 0;
        // Starting below zero lets even a ring of area 0 be chosen; the strict comparison below
        // keeps the earliest ring on a tie.
        double largest_area = -1;
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const double area = from_arrays(rings[r].x, rings[r].y)->compute_surface();
            if (area > largest_area) {
                largest_area = area;
                largest = r;
            }
        }
        auto main_ring = from_arrays(rings[largest].x, rings[largest].y);
        const kel_vector a = main_ring->get_anchor_point();
        EXPECT_NEAR(a.x, f.ax, 1e-9 * scale_of(*main_ring)) << what;
        EXPECT_NEAR(a.y, f.ay, 1e-9 * scale_of(*main_ring)) << what;
        // The largest ring is taken alone, without the record's holes, so its anchor can fall in
        // one of them. That is printed, not failed.
        if (f.inside) {
            ++anchors_covered;
        } else {
            std::printf("%s: the anchor of the largest ring (%.6f %.6f) lies outside the whole record\n", what.c_str(),
                        a.x, a.y);
        }
    }
    std::printf("%s: %zu records, anchor of the largest ring inside the record %d, %d probe points compared\n",
                d.name.c_str(), d.features.size(), anchors_covered, probes);
}

// The suite names depend on dataset 0 being North Carolina and dataset 1 the world map; reordering
// the fixture would mislabel the results.
INSTANTIATE_TEST_SUITE_P(Maps, PolygonReference, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("NorthCarolina") : std::string("World50");
                         });

TEST(PolygonReferenceCases, HolesPartsRepeatsRunsAndTouchingRings) {
    const auto& cases = load_poly_reference().cases;
    // A fixture cut short would otherwise pass with fewer shapes tested.
    ASSERT_EQ(cases.size(), 9u);
    for (const case_ref& c : cases) {
        auto p = from_arrays(c.xs, c.ys);
        ASSERT_TRUE(p->is_closed()) << c.name;
        EXPECT_NEAR(p->compute_surface(), c.area, 1e-9 * c.area) << c.name;
        EXPECT_NEAR(p->compute_length(), c.length, 1e-9 * c.length) << c.name;
        if (!std::isnan(c.ax)) {
            const kel_vector a = p->get_anchor_point();
            EXPECT_NEAR(a.x, c.ax, 1e-12) << c.name;
            EXPECT_NEAR(a.y, c.ay, 1e-12) << c.name;
            EXPECT_TRUE(inside(*p, a.x, a.y)) << c.name;
        }
        // Requires more than 250 probes to be really compared, so that skipping those in the band
        // cannot empty the check unnoticed.
        EXPECT_GT(compare_probes(*p, c.probes, c.name), 250) << c.name;

        // Repeated points taken out change neither area nor containment.
        kel_owned<kel_vpoly> cleaned(p->clone());
        // The clone is edited, and its area and containment are held to the same reference values
        // as the polygon with its repeats.
        cleaned->remove_repeated_points(scale_of(*p), false);
        EXPECT_TRUE(cleaned->is_closed()) << c.name;
        EXPECT_NEAR(cleaned->compute_surface(), c.area, 1e-9 * c.area) << c.name;
        compare_probes(*cleaned, c.probes, c.name + " without repeats");
    }
}

}  // namespace
