// The zone graph of real maps against R's spdep::poly2nb (tests/fixtures/
// geometry/zones/gen_neighbours.R): the North Carolina counties and the
// countries at 1:50m, by borders (link threshold 1 against poly2nb's rook
// contiguity) and by single points too (threshold 0 against queen
// contiguity). The colourings of these maps, and of the 35,000 cells of the
// shared data when they are there, never give two neighbours one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"

namespace {

const std::string zone_fixtures = ostrel_test::fixture_path("geometry");

using neighbour_lists = std::vector<std::vector<int>>;

// neighbours.txt: "dataset NAME RULE ZONES LINKS", one "Z: N1 N2 ..." line
// per zone, "end".
std::map<std::string, neighbour_lists> read_neighbour_reference() {
    std::ifstream in(ostrel_test::fixture_file("geometry/zones/neighbours.txt"));
    std::map<std::string, neighbour_lists> out;
    std::string line;
    neighbour_lists* current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "dataset") {
            std::string name, rule;
            int zones = 0;
            s >> name >> rule >> zones;
            current = &out[name + " " + rule];
        } else if (tag == "end") {
            current = nullptr;
        } else if (current) {
            current->emplace_back();
            int n;
            while (s >> n) current->back().push_back(n);
        }
    }
    return out;
}

struct zone_map {
    std::vector<kel_owned<kel_vpoly>> owners;
    std::vector<const kel_vpoly*> polygons;
    std::vector<std::int32_t> zones;
    int zone_count = 0;
    double scale = 0;  // width + height of the map's box
};

zone_map read_map(const std::string& shapefile) {
    zone_map m;
    const auto records = shp_test::read_polygon_rings(shapefile);
    kel_bounds box;
    bool first = true;
    for (std::size_t f = 0; f < records.size(); ++f)
        for (const shp_test::ring& r : records[f]) {
            kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
            EXPECT_TRUE(p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size())));
            if (first) box = p->bounds;
            box.extend_to_bounds(p->bounds);
            first = false;
            m.polygons.push_back(p.get());
            m.zones.push_back(static_cast<std::int32_t>(f));
            m.owners.push_back(std::move(p));
        }
    m.zone_count = static_cast<int>(records.size());
    m.scale = box.width() + box.height();
    return m;
}

neighbour_lists sorted_neighbours(const CProj2Proj3& g) {
    neighbour_lists out(static_cast<std::size_t>(g.zone_count()));
    for (int z = 0; z < g.zone_count(); ++z) {
        const auto items = g.zone(z)->neighbours.items();
        out[static_cast<std::size_t>(z)].assign(items.begin(), items.end());
        std::sort(out[static_cast<std::size_t>(z)].begin(), out[static_cast<std::size_t>(z)].end());
    }
    return out;
}

// The zones whose neighbour lists differ, with both lists.
std::string differences(const neighbour_lists& ours, const neighbour_lists& theirs) {
    std::string text;
    if (ours.size() != theirs.size()) return "zone counts differ";
    auto list = [](const std::vector<int>& v) {
        std::string s;
        for (int n : v) s += " " + std::to_string(n);
        return s;
    };
    for (std::size_t z = 0; z < ours.size(); ++z)
        if (ours[z] != theirs[z])
            text += "zone " + std::to_string(z) + ": ours" + list(ours[z]) + " | R" + list(theirs[z]) + "\n";
    return text;
}

std::string shared_colour_fault(const CProj2Proj3& g, int k) {
    for (int z = 0; z < g.zone_count(); ++z) {
        const int c = g.zone(z)->colour;
        if (c < 0 || c >= k) return "zone " + std::to_string(z) + " has colour " + std::to_string(c);
        for (const int n : g.zone(z)->neighbours.items())
            if (g.zone(n)->colour == c)
                return "zones " + std::to_string(z) + " and " + std::to_string(n) + " share a colour";
    }
    return "";
}

class ZoneGraphReference : public ::testing::TestWithParam<const char*> {};

TEST_P(ZoneGraphReference, EqualsPoly2nbAndColoursValidly) {
    const std::string name = GetParam();
    static const std::map<std::string, neighbour_lists> reference = read_neighbour_reference();
    const zone_map m = read_map(zone_fixtures + "/polygons/" + name + ".shp");
    ASSERT_GT(m.zone_count, 0);
    struct rule {
        const char* name;
        std::int32_t threshold;
    };
    for (const rule r : {rule{"rook", 1}, rule{"queen", 0}}) {
        SCOPED_TRACE(r.name);
        const auto found = reference.find(name + " " + r.name);
        ASSERT_NE(found, reference.end());
        CProj2Proj3 g;
        g.set_link_threshold(r.threshold);
        ASSERT_TRUE(build_zone_graph(g, m.polygons, m.zones, m.zone_count, m.scale, false));
        EXPECT_EQ(differences(sorted_neighbours(g), found->second), "");

        for (int asked : {1, 4}) {
            const int used = g.find_colouring(asked);
            EXPECT_EQ(shared_colour_fault(g, used), "") << asked << " colours asked";
            EXPECT_GE(used, asked);
            std::printf("%s %s: %d colours from %d asked\n", name.c_str(), r.name, used, asked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ZoneGraphReference, ::testing::Values("nc", "world50"));

// Polygons of one zone add their shared vertices up; polygons that are not
// closed, and zones below 0, take no part.
TEST(ZonePairs, WeightsAddUpOverTheRingsOfAZone) {
    auto square = [](double x, double y) {
        kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
        const double xy[] = {x, y, x + 1, y, x + 1, y + 1, x, y + 1, x, y};
        EXPECT_TRUE(p->add_points_xy(xy, 5));
        return p;
    };
    // Zone 0: squares at (0,0) and (2,0); zone 1: the square at (1,0)
    // between them; zone 2: the square at (3,1), touching (2,0) in one
    // corner; an open line of zone 3 along zone 1's top.
    std::vector<kel_owned<kel_vpoly>> owners;
    owners.push_back(square(0, 0));
    owners.push_back(square(1, 0));
    owners.push_back(square(2, 0));
    owners.push_back(square(3, 1));
    owners.push_back(kel_make<kel_vpoly>());
    const double line[] = {1, 1, 2, 1};
    ASSERT_TRUE(owners.back()->add_points_xy(line, 2));
    owners.push_back(square(1, 1));
    std::vector<const kel_vpoly*> polygons;
    for (const auto& p : owners) polygons.push_back(p.get());
    const std::vector<std::int32_t> zones = {0, 1, 0, 2, 3, -1};

    kel_zone_pairs pairs;
    ASSERT_TRUE(find_zone_pairs(polygons, zones, 4, false, pairs));
    EXPECT_EQ(pairs.zone_a, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(pairs.zone_b, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(pairs.weight, (std::vector<std::int32_t>{4, 1}));

    CProj2Proj3 borders;
    ASSERT_TRUE(build_zone_graph(borders, polygons, zones, 4, 4, false));
    EXPECT_EQ(sorted_neighbours(borders), (neighbour_lists{{1}, {0}, {}, {}}));
    CProj2Proj3 points;
    points.set_link_threshold(0);
    ASSERT_TRUE(build_zone_graph(points, polygons, zones, 4, 4, false));
    EXPECT_EQ(sorted_neighbours(points), (neighbour_lists{{1, 2}, {0}, {0}, {}}));

    const std::vector<std::int32_t> too_few = {0, 1};
    EXPECT_FALSE(find_zone_pairs(polygons, too_few, 4, false, pairs));
    EXPECT_EQ(pairs.size(), 0u);
}

// The 35,000 cells of the shared data, when present: every cell has a
// neighbour, and the colouring from four colours is valid (the search runs
// into its step limit there, and the zones are coloured without search).
TEST(ZoneGraphCells, ColouringOfTheSharedCellsIsValid) {
    const std::string shapefile = OSTREL_FIXTURES "/../../../shared/data/cells35k/cells35k.shp";
    if (!std::filesystem::exists(shapefile)) GTEST_SKIP() << "no shared cells";
    const zone_map m = read_map(shapefile);
    ASSERT_EQ(m.zone_count, 35000);
    CProj2Proj3 g;
    ASSERT_TRUE(build_zone_graph(g, m.polygons, m.zones, m.zone_count, m.scale, false));
    for (int z = 0; z < g.zone_count(); ++z) ASSERT_GT(g.zone(z)->neighbours.count(), 0) << z;
    g.set_colouring_step_limit(2'000'000);  // the search on these cells always reaches it
    const int used = g.find_colouring(4);
    EXPECT_EQ(shared_colour_fault(g, used), "");
    std::printf("cells: %d colours%s\n", used, g.colouring_was_cut() ? ", search cut at its step limit" : "");
}

}  // namespace
