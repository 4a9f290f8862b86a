// What the data module does with a damaged table and with map objects
// without an identifier. A file join keeps the last row of an identifier;
// a county without a row, and an object whose identifier is empty, get no
// value (missing data); rows of no county, and a row without identifier,
// join nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>

#include "tests/modules/input/input_support.h"
#include "tests/support/fixtures.h"

using namespace input_test;

namespace {

// tests/fixtures/modules/input/damaged_births.txt, written by hand: Ashe
// twice (1091, then 1), Alleghany once, a row without identifier, a row of
// an identifier no county has (99999); no row for the 97 other counties.
TEST(mod_dat_damaged, a_repeated_identifier_takes_its_last_row_and_a_missing_one_no_value) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    ASSERT_TRUE(d.dat);
    d.link_file(fixture("damaged_births.txt"));
    d.dat->has_header = true;
    d.dat->column_nb = 2;  // BIR74
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    const std::map<std::string, std::string> got = d.numbers();
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.at("37009"), "1");    // Ashe: the last of its rows, even the smaller value
    EXPECT_EQ(got.at("37005"), "487");  // Alleghany
    int missing = 0;
    for (const auto& [fips, value] : got) missing += value == "----";
    EXPECT_EQ(missing, 98);  // Surry, Wake and every county without a row
    EXPECT_EQ(got.at("37171"), "----");
    EXPECT_EQ(d.dat->value_count, 100u);
}

// The counties whose identifier column is NULL for Ashe and Wake (tests/
// fixtures/shapefile/make_empty_ids.sh) joined to the births of all 100
// counties: those two take no row, though the table has their births under
// their FIPS codes; every other county takes its own.
TEST(mod_dat_damaged, an_object_without_identifier_joins_no_row) {
    diagram d(ostrel_test::fixture_file("shapefile/nc_empty_ids.shp"));
    ASSERT_TRUE(d.dat);
    d.map->id_column = 1;    // FIPS
    d.map->name_column = 2;  // NAME
    d.link_file(ostrel_test::fixture_file("modules/area/nc_births.txt"));
    d.dat->has_header = true;
    d.dat->column_nb = 2;  // BIR74
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    kel_vect_list* map = d.dat->get_output_map();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->count(), 108u);
    const std::uint8_t* missing = d.dat->get_output_unavailable();
    ASSERT_EQ(d.dat->unavailable_count, 108u);
    std::uint32_t i = 0;
    std::vector<std::string> without_value;
    for (kel_vect_object* o : *map) {
        if (missing[i++]) without_value.push_back(utf8(o->get_name()->text));
        if (!o->get_id()->text->length()) {
            EXPECT_TRUE(missing[i - 1]) << utf8(o->get_name()->text);
        }
    }
    EXPECT_EQ(without_value, (std::vector<std::string>{"Ashe", "Wake"}));
}

// A database may give a row an empty identifier (an empty text is a present
// text): it joins no object either, neither the objects whose identifier
// is empty nor any other. The first row of an identifier wins there.
TEST(mod_dat_damaged, an_empty_identifier_of_a_database_row_joins_nothing) {
    ASSERT_TRUE(nc_odbc::instance().ready);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(nc_odbc::instance().folder.file("nc.db").c_str(), &db), SQLITE_OK);
    const char* sql =
        "DROP TABLE IF EXISTS empty_ids; CREATE TABLE empty_ids (id TEXT, bir74 REAL);"
        "INSERT INTO empty_ids VALUES ('', 7), ('37005', 487), ('37005', 1), ('', 8);";
    const int made = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(made, SQLITE_OK);

    diagram d(ostrel_test::fixture_file("shapefile/nc_empty_ids.shp"));
    ASSERT_TRUE(d.dat);
    d.map->id_column = 1;
    d.map->name_column = 2;
    d.link_odbc(nc_odbc::name, "select id, bir74 from empty_ids");
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    kel_vect_list* map = d.dat->get_output_map();
    ASSERT_TRUE(map);
    const double* values = d.dat->get_output_values();
    const std::uint8_t* missing = d.dat->get_output_unavailable();
    std::uint32_t i = 0;
    std::map<std::string, std::string> by_name;
    for (kel_vect_object* o : *map) {
        by_name[utf8(o->get_name()->text)] = missing[i] ? "----" : std::to_string(int(values[i]));
        ++i;
    }
    EXPECT_EQ(by_name.at("Ashe"), "----");
    EXPECT_EQ(by_name.at("Wake"), "----");
    EXPECT_EQ(by_name.at("Alleghany"), "487");
    EXPECT_EQ(by_name.at("Surry"), "----");
}

}  // namespace
