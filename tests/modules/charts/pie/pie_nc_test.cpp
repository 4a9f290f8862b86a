// The pies of the North Carolina counties against the values a committed
// script computed with SQLite and Python
// (tests/fixtures/modules/charts/make_nc_pies.sh): BIR74, SID74 and
// NWBIR74 of every county as pie slices (totals, end angles, proportional
// diameters), as Portions (one diameter per input), the changes from 1974
// to 1979 (counties whose births and deaths moved in opposite directions
// get no pie), and the web-map data file of the three inputs.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/charts/pie/mod_pie.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/charts/pie/pie_test_support.h"
#include "tests/support/fixtures.h"

namespace pie_nc_test {

namespace {

// One row of nc_pies.txt.
struct county_pie {
    // end1 and end2 are the angles in degrees where the first and second slices stop; the third
    // needs no column, since it ends at 360. diameter and portions are fractions of the largest
    // pie, which the tests multiply by the maximum size of 10.
    double total = 0, end1 = 0, end2 = 0, diameter = 0;
    double portions[3] = {};
    bool no_pie = false;
};

// Reads whitespace-separated columns into a map keyed by the county code, after dropping the title
// line. The code stays a string so that it can be compared with the object ids of the map.
std::map<std::string, county_pie> expected_pies() {
    std::map<std::string, county_pie> out;
    const std::string file = ostrel_test::fixture_file("modules/charts/nc_pies.txt");
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // titles
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string fips;
        county_pie p;
        int no_pie = 0;
        row >> fips >> p.total >> p.end1 >> p.end2 >> p.diameter >> p.portions[0] >> p.portions[1] >> p.portions[2] >>
            no_pie;
        p.no_pie = no_pie != 0;
        // A repeated code overwrites the earlier row, leaving fewer entries than rows, which the
        // count of 100 below then shows.
        out[fips] = p;
    }
    (void)ostrel_test::fixture_loaded(out.size() == 100, ostrel_test::fixture_path("modules/charts/nc_pies.txt"));
    return out;
}

// The difference of two columns of the county table, on the map of its
// parent.
class county_change : public tq_mod_gen {
public:
    // A data module standing between the county map and a pie: it passes on its parent's map and
    // entities and supplies later minus earlier as its values. Unlike plain counts, these values
    // can be negative, which is what the test of opposite signs needs.
    county_change(dg_mod_group* group, std::string later, std::string earlier)
        : tq_mod_gen(group), later_(std::move(later)), earlier_(std::move(earlier)) {
        set_codes(dg_family::data, dg_module_type::none);
        // Marks both arrays allocated in compute() as belonging to this module, unlike the map and
        // entities, which are borrowed from the parent.
        values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::map, 1, 0);
        set_input_totals(1, 1);
    }
    bool compute() override {
        // Comes before the new pointers are stored, so results of an earlier run are dropped
        // first.
        clear_results();
        tq_mod_gen* parent = parent_modules().first();
        output_map = parent ? parent->get_output_map() : nullptr;
        output_entities = parent ? parent->get_output_entities() : nullptr;
        // Without a parent, or with one that has no map or entities, the module fails instead of
        // publishing values that belong to no object.
        if (!output_map || !output_entities) return false;
        std::map<std::string, double> by_id;
        const auto& fips = nc_table().at("FIPS");
        // The columns hold text and share their row order, so index r picks the same county in all
        // three.
        for (std::size_t r = 0; r < fips.size(); ++r)
            by_id[fips[r]] = std::stod(nc_table().at(later_)[r]) - std::stod(nc_table().at(earlier_)[r]);
        // Sized by map objects, not by counties: a county made of several rings appears several
        // times.
        const std::uint32_t objects = output_map->count();
        output_values = new_array<double>(objects);
        output_unavailable = new_array<std::uint8_t>(objects);
        value_count = unavailable_count = objects;
        std::uint32_t i = 0;
        // Looks the difference up by object id, so each ring of a county gets the same value
        // whatever the table order. An id that is not in the table throws from at().
        for (kel_vect_object* object : *output_map) output_values[i++] = by_id.at(utf8(object->get_id()->text));
        return true;
    }

private:
    std::string later_, earlier_;
};

// The counties, their indicators (or changes) and a pie module over them.
template <class M>
struct county_pies {
    // Declared first because the map and the pie are created in this group by the initialisers
    // that follow, and members are initialised in order of declaration.
    owned_group g;
    county_map* map = make_in<county_map>(g.get());
    M* pie = make_in<M>(g.get());

    // Links map to indicator to pie for each column. The order of the columns is the order of the
    // slices, so slices[0] is the first name given.
    explicit county_pies(const std::vector<std::string>& columns) {
        for (const std::string& column : columns) {
            auto* data = make_in<county_indicator>(g.get(), column);
            EXPECT_TRUE(data && map->link_child(data) && data->link_child(pie));
        }
        // Fixes the largest pie at diameter 10, so that the fractions in the expected file become
        // diameters by a factor of 10.
        pie->is_auto_size = false;
        pie->is_max_size = true;
        pie->max_size = 10;
    }
    // Takes two changes, each as later column then earlier column. Pie sizes stay at the module's
    // defaults, since the test using this checks only which counties have a pie.
    county_pies(std::string later1, std::string earlier1, std::string later2, std::string earlier2) {
        for (auto [later, earlier] : {std::pair{later1, earlier1}, std::pair{later2, earlier2}}) {
            auto* data = make_in<county_change>(g.get(), later, earlier);
            EXPECT_TRUE(data && map->link_child(data) && data->link_child(pie));
        }
    }
};

}  // namespace

TEST(PieCounties, SlicesAndDiametersOfThe1974Counts) {
    const auto expected = expected_pies();
    county_pies<tq_mod_pie> d({"BIR74", "SID74", "NWBIR74"});
    d.pie->proportionnal = true;
    d.pie->run();
    ASSERT_TRUE(d.pie->is_done()) << ::testing::PrintToString(messages_of(*d.pie));
    const pie_drawing pies = pies_of(*d.pie);
    ASSERT_EQ(pies.pies.size(), 100u);
    for (const auto& [fips, want] : expected) {
        SCOPED_TRACE(fips);
        const std::vector<pie_slice>& slices = pies.pies.at(fips);
        ASSERT_EQ(slices.size(), 3u);
        // Slices follow on from each other, each taking its share of 360 degrees. For Mecklenburg,
        // births are 21588 of 29659, so the first ends near 262.03; deaths add 44 / 29659 * 360 =
        // 0.53, so the second ends near 262.57.
        EXPECT_NEAR(slices[0].end, want.end1, 1e-9);
        EXPECT_NEAR(slices[1].start, want.end1, 1e-9);
        EXPECT_NEAR(slices[1].end, want.end2, 1e-9);
        EXPECT_NEAR(slices[2].end, 360, 1e-9);
        EXPECT_NEAR(slices[0].diameter, 10 * want.diameter, 1e-9);
    }
    // The totals are the module's values, at every ring of a county.
    const tq_values_view totals = d.pie->results().values();
    // Advances once per map object, so the module's values must have the length and order of the
    // map, not of the sorted county codes.
    std::uint32_t i = 0;
    for (const kel_vect_object* object : *d.map->get_output_map())
        EXPECT_DOUBLE_EQ(totals[i++], expected.at(utf8(object->get_id()->text)).total);
}

TEST(PieCounties, PortionsOfThe1974Counts) {
    const auto expected = expected_pies();
    county_pies<tq_mod_port> d({"BIR74", "SID74", "NWBIR74"});
    d.pie->run();
    ASSERT_TRUE(d.pie->is_done()) << ::testing::PrintToString(messages_of(*d.pie));
    const pie_drawing pies = pies_of(*d.pie);
    ASSERT_EQ(pies.pies.size(), 100u);
    for (const auto& [fips, want] : expected) {
        SCOPED_TRACE(fips);
        const std::vector<pie_slice>& slices = pies.pies.at(fips);
        ASSERT_EQ(slices.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // In Portions the value shows in the diameter and not in the angle: each of the three
            // inputs gets 360 / 3 = 120 degrees and a size of its own.
            EXPECT_NEAR(slices[k].diameter, 10 * want.portions[k], 1e-9) << k;
            EXPECT_NEAR(slices[k].end - slices[k].start, 120, 1e-9) << k;
        }
    }
    // Smaller pies are drawn over larger ones.
    double previous = 1e300;
    for (const kel_vect_object* o : *d.pie->map_drawing()) {
        EXPECT_LE(o->bounds.width() * o->bounds.height(), previous);
        previous = o->bounds.width() * o->bounds.height();
    }
}

TEST(PieCounties, ChangesOfOppositeSignsHaveNoPie) {
    const auto expected = expected_pies();
    // Births first, then sudden deaths, each as 1979 minus 1974. A county where one rose and the
    // other fell has a positive and a negative slice, which cannot share a circle.
    county_pies<tq_mod_pie> d("BIR79", "BIR74", "SID79", "SID74");
    d.pie->run();
    ASSERT_TRUE(d.pie->is_done()) << ::testing::PrintToString(messages_of(*d.pie));
    const pie_drawing pies = pies_of(*d.pie);
    std::size_t without = 0;
    for (const auto& [fips, want] : expected) {
        EXPECT_EQ(pies.pies.count(fips), want.no_pie ? 0u : 1u) << fips;
        // The flag adds 1 or 0, counting the counties expected to have no pie. The size check
        // after the loop then rules out pies under codes that are not in the expected file.
        without += want.no_pie;
    }
    EXPECT_EQ(pies.pies.size(), 100 - without);
}

TEST(PieCounties, WebDataFile) {
    county_pies<tq_mod_pie> d({"BIR74", "SID74", "NWBIR74"});
    test_parent* view = make_in<test_parent>(d.g.get());
    kel_string name("Displaying 1");
    // The view is not linked to the pie; it is named and handed straight to the export.
    ASSERT_TRUE(view->set_name(&name));
    d.pie->run();
    ASSERT_TRUE(d.pie->is_done());
    web_package package;
    // Saved after the run and owned here, so the tree is released at the end of the test.
    kel_owned<kel_data_tree> tree(d.pie->save_parameters());
    kel_string base("nc");
    // The base name "nc" and the number 3 together give the file name read back below,
    // data/ncdata3.txt.
    ASSERT_TRUE(d.pie->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(), 3,
                                      &base));
    // Binary mode keeps line ends untouched, so the comparison is byte for byte.
    std::ifstream in(ostrel_test::fixture_file("modules/charts/nc_pies_data.txt"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable fixture would give an empty string, which could match an empty export.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(package.file_text("data/ncdata3.txt"), want);
}

}  // namespace pie_nc_test
