// Merging the North Carolina counties, all into one region and into groups
// by two columns, against the unions GEOS computed once
// (tests/fixtures/geometry/merge/gen_merge.py). Each county ring is a
// polygon of its own, as the map readers make them. The merge must keep
// the area to 1e-9 and give the same polygons as GEOS: as many, and each
// with the same cycle of vertices (any start, either direction) to 1e-12 of
// the map's size, which bounds the symmetric difference far below 1e-9 of
// the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"

namespace {

const std::string folder = ostrel_test::fixture_path("geometry/");

struct geos_polygon {
    int holes = 0;
    double area = 0;
    std::vector<kel_vector> ring;  // distinct vertices
};

struct geos_group {
    std::string key;
    std::vector<int> records;
    double area = 0;
    std::vector<geos_polygon> polygons;
};

struct grouping {
    std::string name;
    std::vector<geos_group> groups;
};

std::vector<grouping> read_reference() {
    std::ifstream in(ostrel_test::fixture_file("geometry/merge/merge.txt"));
    std::vector<grouping> out;
    std::string line, word;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        s >> word;
        if (word == "grouping") {
            out.emplace_back();
            s >> out.back().name;
        } else if (word == "group") {
            geos_group g;
            int records = 0, polygons = 0;
            s >> g.key >> records >> polygons >> g.area;
            out.back().groups.push_back(g);
        } else if (word == "r") {
            int r;
            while (s >> r) out.back().groups.back().records.push_back(r);
        } else if (word == "polygon") {
            geos_polygon p;
            int points = 0;
            s >> points >> p.holes >> p.area;
            out.back().groups.back().polygons.push_back(p);
        } else if (word == "v") {
            double x, y;
            s >> x >> y;
            out.back().groups.back().polygons.back().ring.emplace_back(x, y);
        }
    }
    return out;
}

// The same cycle of points: a rotation of the other, read forwards or
// backwards, each point within the distance.
bool same_cycle(const std::vector<kel_vector>& a, const std::vector<kel_vector>& b, double distance) {
    const std::size_t n = a.size();
    if (n != b.size() || n == 0) return false;
    auto near = [&](const kel_vector& p, const kel_vector& q) { return std::hypot(p.x - q.x, p.y - q.y) <= distance; };
    for (std::size_t shift = 0; shift < n; ++shift) {
        if (!near(a[0], b[shift])) continue;
        for (const int direction : {1, -1}) {
            bool all = true;
            for (std::size_t k = 0; k < n && all; ++k) {
                const std::size_t j = direction > 0 ? (shift + k) % n : (shift + n - k) % n;
                all = near(a[k], b[j]);
            }
            if (all) return true;
        }
    }
    return false;
}

std::vector<kel_vector> distinct_vertices(const kel_vpoly& p) {
    std::vector<kel_vector> v;
    for (std::uint32_t k = 0; k + 1 < p.count(); ++k) v.push_back(p.get_point(k));
    return v;
}

class merge_reference : public ::testing::Test {
protected:
    void SetUp() override { catalogue_ = kel_make<kel_local>(kel_local::table_for_language("en")); }
    kel_owned<kel_local> catalogue_;
};

}  // namespace

TEST_F(merge_reference, north_carolina_counties_merge_as_geos_unions_them) {
    const auto records = shp_test::read_polygon_rings(folder + "polygons/nc.shp");
    ASSERT_EQ(records.size(), 100u);
    const std::vector<grouping> groupings = read_reference();
    ASSERT_EQ(groupings.size(), 3u);

    for (const bool exact : {false, true})
        for (const grouping& g : groupings) {
            for (const geos_group& group : g.groups) {
                SCOPED_TRACE(g.name + " = " + group.key + (exact ? ", exact" : ", tolerant"));
                kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
                double area_before = 0;
                for (const int r : group.records)
                    for (const shp_test::ring& ring : records[static_cast<std::size_t>(r)]) {
                        kel_vpoly* p = kel_create<kel_vpoly>();
                        ASSERT_TRUE(p->add_points_xy_arrays(ring.x.data(), ring.y.data(),
                                                            static_cast<std::uint32_t>(ring.x.size())));
                        area_before += p->compute_surface();
                        list->append(p);
                    }
                const double scale = list->bounds.width() + list->bounds.height();
                kel_string* report = nullptr;
                ASSERT_EQ(merge_polygons(nullptr, nullptr, false, scale, exact, list.get(), &report), kel_merge_done);

                double area_after = 0;
                std::vector<const kel_vpoly*> ours;
                for (kel_vect_object* o : *list) {
                    ASSERT_TRUE(o->is_closed());
                    ours.push_back(static_cast<const kel_vpoly*>(o));
                    area_after += o->compute_surface();
                }
                EXPECT_NEAR(area_after, area_before, 1e-9 * area_before);
                EXPECT_NEAR(area_after, group.area, 1e-9 * group.area);
                ASSERT_EQ(ours.size(), group.polygons.size());

                // Each GEOS polygon is one of ours, with the same vertices.
                std::vector<char> used(ours.size(), 0);
                for (const geos_polygon& theirs : group.polygons) {
                    EXPECT_EQ(theirs.holes, 0);
                    bool found = false;
                    for (std::size_t k = 0; k < ours.size() && !found; ++k) {
                        if (used[k] || std::fabs(ours[k]->compute_surface() - theirs.area) > 1e-9 * theirs.area)
                            continue;
                        if (same_cycle(distinct_vertices(*ours[k]), theirs.ring, 1e-12 * scale)) used[k] = found = true;
                    }
                    EXPECT_TRUE(found) << "a GEOS polygon of " << theirs.ring.size() << " vertices and area "
                                       << theirs.area << " has no twin";
                }

                // Nothing to report but the count, when there is more than one.
                if (ours.size() >= 2) {
                    ASSERT_NE(report, nullptr);
                    EXPECT_EQ(std::string(report->get_utf8()),
                              "\"The New Group\" has " + std::to_string(ours.size()) + " elements.\n\n");
                } else {
                    EXPECT_EQ(report, nullptr);
                }
                kel_object::discard(report);
                list->delete_all();
            }
        }
}
