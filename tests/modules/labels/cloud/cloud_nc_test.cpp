// The clouds of the North Carolina counties against the counts a committed
// script computed with shapely (tests/fixtures/modules/labels/cloud/
// make_nc_clouds.py): SID74 and NWBIR74 / 100 of every county shared over
// its parts by area, with the corrections. Every symbol's centre lies in
// the part it was counted for.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/objects/vpoly.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "tests/modules/labels/cloud/cloud_counties.h"
#include "tests/modules/labels/cloud/cloud_test_support.h"
#include "tests/support/fixtures.h"

namespace cloud_nc_test {

namespace {

// One line of nc_clouds.txt.
struct part_counts {
    double area = 0;
    std::uint32_t sid = 0, nwbir = 0;
};

// By FIPS, the parts in file order.
std::map<std::string, std::vector<part_counts>> expected_counts() {
    std::map<std::string, std::vector<part_counts>> out;
    const std::string name = "modules/labels/cloud/nc_clouds.txt";
    std::ifstream in(ostrel_test::fixture_file(name));
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::istringstream row(line);
        std::string fips;
        int part = 0;
        part_counts c;
        row >> fips >> part >> c.area >> c.sid >> c.nwbir;
        out[fips].push_back(c);
    }
    (void)ostrel_test::fixture_loaded(out.size() == 100 && lines >= 100, ostrel_test::fixture_path(name));
    return out;
}

}  // namespace

TEST(CloudCounties, CountsPerPartMatchTheReference) {
    const auto expected = expected_counts();
    owned_group g;
    auto* map = make_in<county_map>(g.get());
    auto* sid = make_in<county_indicator>(g.get(), "SID74");
    auto* nwbir = make_in<cloud_test::county_hundredths>(g.get(), "NWBIR74");
    auto* cloud = make_in<tq_mod_cloud>(g.get());
    ASSERT_TRUE(map && sid && nwbir && cloud);
    ASSERT_TRUE(map->link_child(sid) && map->link_child(nwbir) && sid->link_child(cloud) && nwbir->link_child(cloud));
    scatter_set_seed(11);
    cloud->run();
    scatter_set_seed(0);
    ASSERT_TRUE(cloud->is_done()) << ::testing::PrintToString(messages_of(*cloud));

    // The parts of every county in map order.
    std::map<std::string, std::vector<kel_vpoly*>> parts;
    for (kel_vect_object* object : *map->get_output_map())
        parts[utf8(object->get_id()->text)].push_back(dynamic_cast<kel_vpoly*>(object));
    ASSERT_EQ(parts.size(), 100u);

    // Symbols of input k are told apart by their fill colour.
    const kel_color* sid_colour = tq_mod_prj::default_class_colour(0);
    std::map<std::string, std::vector<part_counts>> found;
    std::size_t outside = 0;
    for (kel_vect_object* symbol : *cloud->map_drawing()) {
        const std::string fips = utf8(symbol->get_id()->text);
        const kel_bounds& b = symbol->bounds;
        const kel_vector centre{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0};
        auto& counted = found[fips];
        counted.resize(parts.at(fips).size());
        bool inside = false;
        for (std::size_t j = 0; j < parts.at(fips).size() && !inside; ++j) {
            if (!parts.at(fips)[j]->contains_point(centre, 0)) continue;
            inside = true;
            const auto* group = dynamic_cast<kel_vgroup*>(symbol);
            const kel_vect_object* member = *kel_list_view<const kel_vect_object>(group).begin();
            (member->get_fill_color()->color == sid_colour ? counted[j].sid : counted[j].nwbir) += 1;
        }
        if (!inside) ++outside;
    }
    EXPECT_EQ(outside, 0u);
    std::size_t compared = 0;
    for (const auto& [fips, want] : expected) {
        SCOPED_TRACE(fips);
        ASSERT_EQ(parts.at(fips).size(), want.size());
        std::vector<part_counts> got = found[fips];
        got.resize(want.size());
        for (std::size_t j = 0; j < want.size(); ++j) {
            EXPECT_EQ(got[j].sid, want[j].sid) << "part " << j + 1;
            EXPECT_EQ(got[j].nwbir, want[j].nwbir) << "part " << j + 1;
            EXPECT_NEAR(std::fabs(parts.at(fips)[j]->get_surface()), want[j].area, want[j].area * 1e-9);
            ++compared;
        }
    }
    EXPECT_GE(compared, 100u);
}

}  // namespace cloud_nc_test
