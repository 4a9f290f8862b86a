// The data module reading the North Carolina indicator table from each of
// its sources and joining it to the counties by identifier.
#include <gtest/gtest.h>

#include <cstring>

#include "app/panes/sheet_exports.h"
#include "base/containers/hash_container.h"
#include "data/sources/table_values.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

struct nc_case {
    const char* name;
    // How the module is linked to the table; the value column is BIR74
    // or SID79.
    void (*link)(diagram& d, bool sid79);
    bool database;  // the first row of an id wins
};

void link_text(diagram& d, bool sid79) {
    d.link_file(fixture("nc_indicators.txt"));
    d.dat->has_header = true;
    d.dat->column_nb = sid79 ? 5 : 2;
}
void link_dbf(diagram& d, bool sid79) {
    d.link_file(fixture("nc_indicators.dbf"));
    d.dat->column_nb = sid79 ? 5 : 2;
}
void link_xls(diagram& d, bool sid79) {
    d.link_workbook(fixture("nc_indicators.xls"), "indicators");
    d.dat->xls_has_header = true;
    d.dat->xls_col_id = 1;
    d.dat->xls_col_data = sid79 ? 6 : 3;
}
void link_odbc(diagram& d, bool sid79) {
    d.link_odbc(nc_odbc::name, sid79 ? "select id, sid79 from indicators" : "select id, bir74 from indicators");
}

const nc_case nc_cases[] = {
    {"text", link_text, false},
    {"dbase", link_dbf, false},
    {"excel", link_xls, false},
    {"odbc", link_odbc, true},
};

class nc_join : public ::testing::TestWithParam<nc_case> {};

// Every source gives every county the value its rule picks: the last row
// of an id for files, the first for databases; Wake has no row, Polk's
// SID79 is "----" (NULL in the database, which drops the row), the id
// 99999 matches no county.
TEST_P(nc_join, gives_each_county_the_value_of_its_source_rule) {
    const nc_case& c = GetParam();
    if (c.database) {
        ASSERT_TRUE(nc_odbc::instance().ready);
    }
    scratch_folder folder;
    const std::string map = write_nc_map(folder);
    ASSERT_FALSE(map.empty());
    const auto expected = read_table(fixture("nc_expected.txt"));
    ASSERT_EQ(expected.size(), 101u);
    for (bool sid79 : {false, true}) {
        diagram d(map);
        ASSERT_TRUE(d.dat);
        c.link(d, sid79);
        ASSERT_TRUE(d.run()) << report_of(*d.dat);
        const auto got = d.numbers();
        ASSERT_EQ(got.size(), 100u);
        const std::size_t column = (c.database ? 3 : 1) + (sid79 ? 1 : 0);
        for (std::size_t r = 1; r < expected.size(); ++r) {
            const std::string& fips = expected[r][0];
            ASSERT_TRUE(got.count(fips)) << fips;
            EXPECT_EQ(got.at(fips), expected[r][column])
                << c.name << " county " << fips << (sid79 ? " SID79" : " BIR74");
        }
        EXPECT_EQ(got.at("37183"), "----");
        EXPECT_EQ(d.dat->value_count, 100u);
        // Every row but that of 99999 met a county, and the notes say so.
        const tq_mod_dat::join_counts& counts = d.dat->last_join();
        EXPECT_EQ(counts.rows - counts.matched, 1u);
        const std::string notes = details_of(d.dat->notes());
        EXPECT_NE(notes.find("Join: " + std::to_string(counts.rows) + " rows read\n   " +
                             std::to_string(counts.matched) + " match an object of the map\n   1 matches none"),
                  std::string::npos)
            << notes;
        EXPECT_FALSE(d.dat->has_error) << report_of(*d.dat);
    }
}

INSTANTIATE_TEST_SUITE_P(sources, nc_join, ::testing::ValuesIn(nc_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An object's identifier renamed in the map the data module joins, the map
// itself kept: the next join gives the object the row of its new
// identifier, or none for an identifier without row.
TEST(mod_dat_join_renamed, an_object_takes_the_row_of_its_new_identifier) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    ASSERT_TRUE(d.dat);
    link_text(d, false);
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    kel_vect_list* map = d.dat->get_output_map();
    ASSERT_TRUE(map && map->count() == 100u);
    const std::vector<double> before(d.dat->get_output_values(), d.dat->get_output_values() + 100);
    kel_vect_object* first = kel_vect_list::get_node_data(map->node_at(1));
    const kel_vect_object* tenth = kel_vect_list::get_node_data(map->node_at(10));
    ASSERT_TRUE(first->entity_key() && tenth->entity_key());
    ASSERT_NE(before[0], before[9]);
    kel_string tenth_id;
    tenth_id.assign(tenth->entity_key());
    first->set_id(&tenth_id);
    d.dat->run();
    ASSERT_TRUE(d.dat->is_done()) << report_of(*d.dat);
    EXPECT_EQ(d.dat->get_output_values()[0], before[9]);
    EXPECT_EQ(d.dat->get_output_unavailable()[0], 0);
    kel_string unknown("00000");
    first->set_id(&unknown);
    d.dat->run();
    ASSERT_TRUE(d.dat->is_done()) << report_of(*d.dat);
    EXPECT_EQ(d.dat->get_output_unavailable()[0], 1);
    EXPECT_EQ(d.dat->get_output_values()[9], before[9]);
}

// The module's name follows its source: the value column's title, or the
// file name with the column number.
TEST(mod_dat_naming, follows_the_title_or_the_file_and_column) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    ASSERT_TRUE(d.dat);
    link_text(d, false);
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    EXPECT_EQ(utf8(d.dat->get_name()), "BIR74");
    EXPECT_FALSE(d.dat->can_rename());
    d.dat->has_header = false;
    d.dat->column_nb = 3;
    // Without a title line the title line is read as a row of id "id".
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    EXPECT_EQ(utf8(d.dat->get_name()), "nc_indicators.txt (3)");
    d.dat->auto_naming = false;
    EXPECT_TRUE(d.dat->can_rename());
}

// Text data: names of the counties, "----" where missing; the last row
// of Ashe wins.
TEST(mod_dat_types, text_column_of_the_counties) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    ASSERT_TRUE(d.dat);
    d.dat->set_output_type(dg_data_type::text);
    link_text(d, false);
    d.dat->column_nb = 1;
    ASSERT_TRUE(d.run()) << report_of(*d.dat);
    kel_string** texts = d.dat->get_output_texts();
    std::uint8_t* flags = d.dat->get_output_unavailable();
    ASSERT_TRUE(texts && flags);
    const auto expected = read_table(fixture("nc_expected.txt"));
    for (std::size_t r = 1; r < expected.size(); ++r) {
        EXPECT_EQ(utf8(texts[r - 1]), expected[r][5]) << expected[r][0];
        EXPECT_EQ(flags[r - 1] != 0, expected[r][5] == "----");
    }
}

// A small table in a scratch file, read as the output type given.
struct small_table {
    scratch_folder folder;
    std::unique_ptr<diagram> d;

    small_table(const std::vector<std::string>& map_ids, const std::string& table, dg_data_type type) {
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        int i = 0;
        for (const std::string& id : map_ids) (void)list->append_object(square(i++, 0, id, ""));
        list->update_bounds();
        const std::string map = write_vxf(list.get(), folder.file("m.vxf"));
        list->delete_all();
        d = std::make_unique<diagram>(map);
        d->dat->set_output_type(type);
        d->link_file(folder.write("t.txt", table));
    }
};

TEST(mod_dat_types, quantified_classes_are_raised_so_the_smallest_is_one) {
    small_table t({"A", "B", "C", "D"}, "A\t0\nB\t1\nC\t3\nD\t20000\n", dg_data_type::quantified);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    std::int32_t* c = t.d->dat->get_output_classes();
    std::uint8_t* f = t.d->dat->get_output_unavailable();
    ASSERT_TRUE(c && f);
    EXPECT_EQ((std::vector<std::int32_t>{c[0], c[1], c[2]}), (std::vector<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(f[3], 1);  // above the largest class
    EXPECT_EQ(t.d->dat->value_count, 5u);
    // The same for the pairs of a matrix.
    small_table pairs({"A", "B"}, "A>B\t0\nB>A\t1\nA>A\t3\nB>B\t20000\n", dg_data_type::quantified_matrix);
    ASSERT_TRUE(pairs.d->run()) << report_of(*pairs.d->dat);
    const kel_hash_container* m = pairs.d->dat->get_output_class_matrix();
    ASSERT_TRUE(m);
    std::map<std::string, std::int32_t> got;
    for (const kel_hash_entry* e = m->first_entry(); e; e = m->next_entry(e)) {
        kel_string key;
        ASSERT_TRUE(key.set_raw(e->key, e->key_length));
        std::memcpy(&got[utf8(&key)], e->value, sizeof(std::int32_t));
    }
    EXPECT_EQ(got, (std::map<std::string, std::int32_t>{{"A>B", 1}, {"B>A", 2}, {"A>A", 4}}));
    EXPECT_EQ(pairs.d->dat->value_count, 5u);
    EXPECT_EQ(t.d->dat->get_class_count(), 4);
}

TEST(mod_dat_types, qualities_are_numbered_in_map_order) {
    small_table t({"X", "Y", "Z", "W"}, "Y\tforest\nX\tlake\nZ\tforest\nW\t----\n", dg_data_type::qualitative);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    std::int32_t* c = t.d->dat->get_output_classes();
    std::uint8_t* f = t.d->dat->get_output_unavailable();
    ASSERT_TRUE(c && f);
    EXPECT_EQ((std::vector<std::int32_t>{c[0], c[1], c[2]}), (std::vector<std::int32_t>{1, 2, 2}));
    EXPECT_EQ(f[3], 1);
    ASSERT_EQ(t.d->dat->text_count, 2u);
    EXPECT_EQ(utf8(t.d->dat->get_output_texts()[0]), "lake");
    EXPECT_EQ(utf8(t.d->dat->get_output_texts()[1]), "forest");
}

// A later row replaces an earlier one even when it is missing; ids are
// cut before their first "-" and matched exactly (case counts).
TEST(mod_dat_types, file_rows_follow_the_last_row_and_exact_ids) {
    small_table t({"A", "B", "c"}, "A-first\t1\nA\t----\nB-x\t2\nB\t3\nC\t4\n", dg_data_type::numeric);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    auto got = t.d->numbers();
    EXPECT_EQ(got["A"], "----");
    EXPECT_EQ(got["B"], "3");
    EXPECT_EQ(got["c"], "----");
}

TEST(mod_dat_types, numeric_matrix_pairs_of_entities) {
    small_table t({"A", "B"}, "A>B\t1.5\nB>A\t2.5\nA>A\t----\nB>C\t9\n", dg_data_type::numeric_matrix);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    kel_hash_container* m = t.d->dat->get_output_matrix();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->entry_count(), 2u);
}

// Pairs are found from the file's keys: an identifier may itself hold a
// '>', so a key splits wherever both sides name objects of the map (and
// means the same cell either way); a later row of a pair wins, also when
// it is missing, and keys naming an object the map lacks stay out.
TEST(mod_dat_types, matrix_keys_split_wherever_both_sides_are_objects) {
    small_table t({"A", "B>C", "B", "C>A"}, "B>C>A\t7\nA>B\t1\nA>B\t2\nZ>A\t5\nB>A\t6\nA>A\t3\nA>Z>B\t4\nB>A\t----\n",
                  dg_data_type::numeric_matrix);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    const kel_hash_container* m = t.d->dat->get_output_matrix();
    ASSERT_TRUE(m);
    const auto value = [&](const char* a, const char* b) -> std::string {
        kel_string x(a, kel_charset_win), y(b, kel_charset_win);
        kel_owned<kel_string> key(kel_make_matrix_key(&x, &y));
        const kel_hash_entry* e = m->find_entry_object_key(key.get());
        if (!e) return "none";
        double v = 0;
        std::memcpy(&v, e->value, sizeof v);
        return std::to_string(v);
    };
    EXPECT_EQ(m->entry_count(), 3u);  // "B>C>A" is one cell, whichever way it is split
    EXPECT_EQ(value("B", "C>A"), std::to_string(7.0));
    EXPECT_EQ(value("B>C", "A"), std::to_string(7.0));
    EXPECT_EQ(value("A", "B"), std::to_string(2.0));
    EXPECT_EQ(value("A", "A"), std::to_string(3.0));
    EXPECT_EQ(value("B", "A"), "none");
    EXPECT_EQ(t.d->dat->last_join().rows, 8u);
    EXPECT_EQ(t.d->dat->last_join().matched, 6u);
}

// The counties' own attribute table as a data file: its identifiers are
// its first field, AREA, which no county of a map identified by FIPS
// carries. The join fails and says so, naming an identifier of each side,
// in their shortest form.
TEST(mod_dat_join_none, a_table_that_meets_no_object_fails_and_says_why) {
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    ASSERT_TRUE(d.dat);
    d.link_file(ostrel_test::fixture_file("modules/quant/nc.dbf"));
    d.dat->column_nb = 8;  // BIR74
    EXPECT_FALSE(d.run());
    EXPECT_EQ(d.dat->last_join().rows, 100u);
    EXPECT_EQ(d.dat->last_join().matched, 0u);
    const std::string report = report_of(*d.dat);
    EXPECT_NE(report.find("No row of the table matches an object of the map: the table's identifiers read like "
                          "\"0.114\", the map's like \"37009\""),
              std::string::npos)
        << report;
    EXPECT_TRUE(d.dat->has_failed());

    // The same table joined by its first column to a map identified by
    // AREA joins every row.
    diagram by_area(copy_county_shapefile(folder));
    ASSERT_TRUE(by_area.dat);
    by_area.map->id_column = 1;
    by_area.link_file(ostrel_test::fixture_file("modules/quant/nc.dbf"));
    by_area.dat->column_nb = 8;
    ASSERT_TRUE(by_area.run()) << report_of(*by_area.dat);
    EXPECT_EQ(by_area.dat->last_join().matched, 100u);
    for (const auto& [area, value] : by_area.numbers()) EXPECT_NE(value, "----") << area;
}

// The counts of every kind of join, a table without rows, and a number
// column without a number: the module succeeds and says it.
TEST(mod_dat_join_counts, rows_met_and_rows_left_as_a_table) {
    const struct {
        const char* name;
        std::vector<std::string> map_ids;
        std::string table;
        dg_data_type type;
        bool ok;
        std::uint32_t rows, with_value, matched;
        const char* message;  // in the report; empty: none
    } cases[] = {
        {"numbers", {"A", "B", "C"}, "A\t1\nB\t----\nD\t4\n", dg_data_type::numeric, true, 3, 2, 2, ""},
        {"a later row of an id", {"A"}, "A\t1\nA\t2\nB\t3\n", dg_data_type::numeric, true, 3, 3, 2, ""},
        {"texts", {"A", "B"}, "A\tx\nC\ty\n", dg_data_type::text, true, 2, 2, 1, ""},
        {"pairs",
         {"A", "B"},
         "A>B\t1.5\nB>A\t2.5\nA>A\t----\nB>C\t9\n",
         dg_data_type::numeric_matrix,
         true,
         4,
         3,
         3,
         ""},
        {"no number",
         {"A", "B"},
         "A\tAshe\nB\tWake\n",
         dg_data_type::numeric,
         true,
         2,
         0,
         2,
         "The column read holds no number"},
        {"no class",
         {"A", "B"},
         "A\tAshe\nB\t----\n",
         dg_data_type::quantified,
         true,
         2,
         0,
         2,
         "The column read holds no number"},
        {"texts need no number", {"A"}, "A\tAshe\n", dg_data_type::qualitative, true, 1, 1, 1, ""},
        {"nothing met",
         {"A", "B"},
         "a\t1\nb\t2\n",
         dg_data_type::numeric,
         false,
         2,
         2,
         0,
         "No row of the table matches an object of the map: the table's identifiers read like \"a\", the map's "
         "like \"A\""},
        {"pairs read as one column",
         {"01", "02"},
         "01>01\t0\n01>02\t812.5\n02>01\t812.5\n02>02\t0\n",
         dg_data_type::numeric,
         false,
         4,
         4,
         0,
         "The identifiers of the table are pairs (\"01>01\"): a table of pairs is read with the type \"Numeric "
         "matrix\""},
        {"no row",
         {"A"},
         "id\tvalue\n",
         dg_data_type::numeric,
         false,
         0,
         0,
         0,
         "The table holds no row to join to the map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        small_table t(c.map_ids, c.table, c.type);
        t.d->dat->has_header = std::string(c.name) == "no row";
        EXPECT_EQ(t.d->run(), c.ok) << report_of(*t.d->dat);
        const tq_mod_dat::join_counts& counts = t.d->dat->last_join();
        EXPECT_EQ(counts.rows, c.rows);
        EXPECT_EQ(counts.with_value, c.with_value);
        EXPECT_EQ(counts.matched, c.matched);
        const std::string report = report_of(*t.d->dat);
        if (*c.message) {
            EXPECT_NE(report.find(c.message), std::string::npos) << report;
            EXPECT_TRUE(t.d->dat->has_error);
        } else {
            EXPECT_FALSE(t.d->dat->has_error) << report;
        }
        if (c.ok) {
            // The counts are noted when rows were passed over; a join that
            // met every row leaves no note of them.
            const std::string met = c.matched == 1 ? "1 matches an object of the map"
                                                   : std::to_string(c.matched) + " match an object of the map";
            EXPECT_EQ(details_of(t.d->dat->notes()).find(met) != std::string::npos, c.matched < c.rows)
                << details_of(t.d->dat->notes());
        }
    }
}

// Rows that match no object are named in the notes, the first five of
// them in row order, so that the user finds them: identifiers, and pairs of
// a matrix one of whose places the map lacks ("ZZZ>B").
TEST(mod_dat_join_counts, rows_matching_no_object_are_named) {
    const struct {
        const char* name;
        std::string table;
        dg_data_type type;
        const char* named;  // empty: no such line
    } cases[] = {
        {"identifiers", "A\t1\nZ1\t2\nB\t3\nZ2\t4\n", dg_data_type::numeric, "Rows that match no object: Z1, Z2"},
        {"pairs", "A>B\t1\nZZZ>B\t2\nB>A\t3\nA>Q\t4\n", dg_data_type::numeric_matrix,
         "Rows that match no object: ZZZ>B, A>Q"},
        {"the first five", "Z1\t1\nA\t1\nZ2\t1\nZ3\t1\nZ4\t1\nZ5\t1\nZ6\t1\nZ7\t1\n", dg_data_type::numeric,
         "Rows that match no object: Z1, Z2, Z3, Z4, Z5, ..."},
        {"every row met", "A\t1\nB\t2\n", dg_data_type::numeric, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        small_table t({"A", "B"}, c.table, c.type);
        ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
        const std::string notes = details_of(t.d->dat->notes());
        if (*c.named)
            EXPECT_NE(notes.find(c.named), std::string::npos) << notes;
        else
            EXPECT_EQ(notes.find("match no object"), std::string::npos) << notes;
    }
}

// A column of shares written without their leading zero is a column of
// numbers; the texts in it that are no number are missing, and the notes
// say how many and which, with their lines.
TEST(mod_dat_join_counts, numbers_without_leading_zero_and_texts_that_are_none) {
    small_table t({"A", "B", "C", "D", "E", "F", "G", "H", "I"},
                  "id\tshare\nA\t.097\nB\t-.5\nC\t+.5\nD\tn/a\nE\t----\nF\t\nG\t?\nH\t0,25\nI\tabc\n",
                  dg_data_type::numeric);
    t.d->dat->has_header = true;
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    EXPECT_FALSE(t.d->dat->has_error) << report_of(*t.d->dat);
    const double* v = t.d->dat->get_output_values();
    const std::uint8_t* f = t.d->dat->get_output_unavailable();
    ASSERT_TRUE(v && f);
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[7]}), (std::vector<double>{0.097, -0.5, 0.5, 0.25}));
    EXPECT_EQ((std::vector<int>{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]}),
              (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(t.d->dat->last_join().unread.count, 3u);
    const std::string notes = details_of(t.d->dat->notes());
    EXPECT_NE(notes.find("3 texts in the number column are not numbers and count as missing values: line 5: \"n/a\"; "
                         "line 8: \"?\"; line 10: \"abc\""),
              std::string::npos)
        << notes;
}

// Flows between airports: a pair naming a place the map lacks and a count
// written as a word are both passed over, and the notes say each, so that
// no row vanishes without a word; a negative flow is kept as it is.
TEST(mod_dat_join_counts, flow_rows_passed_over_are_said) {
    small_table t({"ATL", "ORD", "JFK"}, "ATL>ORD\t120\nZZZ>ATL\t40\nORD>ATL\tmany\nATL>JFK\t-500\n",
                  dg_data_type::numeric_matrix);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    const std::string notes = details_of(t.d->dat->notes());
    EXPECT_NE(notes.find("Rows that match no object: ZZZ>ATL"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 text in the number column is not a number and counts as a missing value: line 3: \"many\""),
              std::string::npos)
        << notes;
    EXPECT_EQ(notes.find("ATL>JFK"), std::string::npos) << notes;
}

// ---- failures

struct failure_case {
    const char* name;
    std::string table;                 // empty: no file at all
    std::vector<std::string> details;  // in the details text, in order
};

class mod_dat_failures : public ::testing::TestWithParam<failure_case> {};

TEST_P(mod_dat_failures, report_the_reasons) {
    const failure_case& c = GetParam();
    small_table t({"A"}, "A\t1\n", dg_data_type::numeric);
    std::string file = t.folder.file("t.txt");
    if (c.table.empty())
        file = t.folder.file("absent.txt");
    else
        t.folder.write("t.txt", c.table);
    kel_owned<kel_path> p = native_path(file);
    t.d->dat->set_file_path(p.get(), true, nullptr);
    t.d->dat->has_header = true;
    EXPECT_FALSE(t.d->run());
    std::string details = details_of(*t.d->dat) + report_of(*t.d->dat);
    std::size_t at = 0;
    for (const std::string& d : c.details) {
        const std::size_t found = details.find(d, at);
        EXPECT_NE(found, std::string::npos) << d << " in " << details;
        if (found != std::string::npos) at = found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, mod_dat_failures,
    ::testing::Values(
        failure_case{
            "missing_file", "", {"This is not a regular file", "Cannot open the file", "Error while reading the file"}},
        failure_case{"one_field_title", "id\nA\t1\n", {"Cannot read the first lines", "Error while reading the file"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file is said to be empty, naming it, by the reader its name
// chooses (for a text file, a byte order mark and blank lines are
// nothing), though the dBase reader tries every file first; a file that
// neither reader reads is reported in the words of the reader its name
// chooses only.
TEST(mod_dat_failures_more, an_empty_file_is_said_to_be_empty_by_its_own_reader) {
    const struct {
        const char* file;
        std::string bytes;
        bool workbook;
        const char* cause;   // what the module's alert says
        const char* absent;  // no word of the other reader
    } cases[] = {
        {"empty.txt", "", false, "The file 'empty.txt' is empty", "DBF"},
        {"blank.txt", "\xEF\xBB\xBF\r\n  \r\n\t\n", false, "The file 'blank.txt' is empty", "DBF"},
        {"empty.dbf", "", false, "The file 'empty.dbf' is empty", "TEXT"},
        {"empty.xls", "", true, "The file 'empty.xls' is empty", "Unreadable Excel file"},
        {"title.txt", "id\nA\t1\n", false, "read TEXT: Error in column count", "DBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        small_table t({"A"}, "A\t1\n", dg_data_type::numeric);
        const std::string file = t.folder.write(c.file, c.bytes);
        if (c.workbook)
            t.d->link_workbook(file, "Sheet1");
        else
            t.d->link_file(file);
        t.d->dat->has_header = true;
        EXPECT_FALSE(t.d->run());
        kel_owned<kel_string> cause(t.d->dat->failure_cause());
        EXPECT_EQ(utf8(cause.get()), c.cause);
        const std::string report = report_of(*t.d->dat);
        EXPECT_EQ(report.find(c.absent), std::string::npos) << report;
    }
}

// The distances of a matrix module's sheet saved as text (a title line,
// then a row per pair "01>02") and read back with the default type, its
// title line taken as titles or, as when the file is chosen without the
// column wizard, read as a row: the failure names the type that reads
// pairs, and that type reads them. A table whose rows are not all pairs
// past the first is not taken for a matrix.
TEST(mod_dat_join_none, a_saved_table_of_pairs_names_the_matrix_type) {
    for (const bool titles : {true, false}) {
        SCOPED_TRACE(titles ? "titles" : "titles read as a row");
        small_table t({"01", "02", "03"}, "", dg_data_type::numeric);
        tq_sheet_contents sheet;
        sheet.names = {"Flying distances", "Distance"};
        for (const char* a : {"01", "02", "03"})
            for (const char* b : {"01", "02", "03"})
                sheet.rows.push_back({std::string(a) + ">" + b, std::string(a) == b ? "0" : "1204.5"});
        kel_owned<kel_path> saved = native_path(t.folder.file("t.txt"));
        ASSERT_TRUE(tq_write_sheet_text(sheet, saved.get()));
        t.d->dat->has_header = titles;
        t.d->dat->column_nb = 1;
        EXPECT_FALSE(t.d->run());
        kel_owned<kel_string> cause(t.d->dat->failure_cause());
        EXPECT_EQ(utf8(cause.get()),
                  "The identifiers of the table are pairs (\"01>01\"): a table of pairs is read with the type "
                  "\"Numeric matrix\"");

        t.d->dat->set_output_type(dg_data_type::numeric_matrix);
        ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
        EXPECT_EQ(t.d->dat->last_join().matched, 9u);
    }
    small_table mixed({"01", "02", "03"}, "01>02\t1\n04\t2\n02>03\t3\n", dg_data_type::numeric);
    mixed.d->dat->column_nb = 1;
    EXPECT_FALSE(mixed.d->run());
    EXPECT_EQ(report_of(*mixed.d->dat).find("Numeric matrix"), std::string::npos) << report_of(*mixed.d->dat);
}

TEST(mod_dat_paths, a_relative_path_follows_the_base_folder) {
    small_table t({"A"}, "A\t1\n", dg_data_type::numeric);
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_text("t.txt", kel_path::slash_style, 3));
    kel_owned<kel_path> base = native_path(t.folder.path());
    t.d->dat->set_file_path(relative.get(), false, base.get());
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    kel_owned<kel_path> src(t.d->dat->get_source_path());
    ASSERT_TRUE(src);
    EXPECT_EQ(std::string(src->get_native_text()), t.folder.file("t.txt"));
}

TEST(mod_dat_failures_more, a_parent_without_map_fails_with_input_message) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = make_module<tq_mod_map>(group.get());
    tq_mod_dat* dat = make_module<tq_mod_dat>(group.get());
    ASSERT_TRUE(map && dat && map->link_child(dat));
    kel_owned<kel_path> p = native_path("/nonexistent/none.vxf");
    map->set_path(p.get(), true, nullptr);
    dat->run();
    EXPECT_TRUE(dat->has_failed());
    EXPECT_NE(details_of(*dat).find("Incorrect inputs from parent modules"), std::string::npos) << report_of(*dat);
}

TEST(mod_dat_output_type, unknown_types_leave_no_output_and_children_freeze_it) {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_dat* dat = make_module<tq_mod_dat>(group.get());
    ASSERT_TRUE(dat);
    dat->set_output_type(dg_data_type::qualitative_matrix);
    EXPECT_EQ(dat->output_type(), dg_data_type::none);
    dat->set_output_type(dg_data_type::text);
    EXPECT_EQ(dat->output_type(), dg_data_type::text);
    EXPECT_EQ(dat->value_type, dg_code(dg_data_type::text));
}

// ---- ODBC

struct odbc_case {
    const char* name;
    const char* request;
    const char* login;  // null: never set
    const char* detail;
};

class mod_dat_odbc_failures : public ::testing::TestWithParam<odbc_case> {};

TEST_P(mod_dat_odbc_failures, report_the_reason) {
    ASSERT_TRUE(nc_odbc::instance().ready);
    const odbc_case& c = GetParam();
    scratch_folder folder;
    diagram d(write_nc_map(folder));
    d.link_odbc(nc_odbc::name, c.request);
    if (!c.login) d.dat->src_psswd.reset();
    EXPECT_FALSE(d.run());
    EXPECT_NE(details_of(*d.dat).find(c.detail), std::string::npos) << report_of(*d.dat);
}

INSTANTIATE_TEST_SUITE_P(
    cases, mod_dat_odbc_failures,
    ::testing::Values(odbc_case{"one_column", "select id from indicators", "", "Not enough columns in the query"},
                      odbc_case{"all_null", "select id, null from indicators", "", "Empty selection"},
                      odbc_case{"bad_request", "select nothing from nowhere", "", "Error in the query"},
                      odbc_case{"no_password", "select id, bir74 from indicators", nullptr,
                                "Incorrect parameters in the module"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text over ODBC: a NULL is an empty text, present; quantified: a NULL
// class reads 0, so every class is raised by one.
TEST(mod_dat_odbc, null_texts_are_present_and_null_classes_read_zero) {
    ASSERT_TRUE(nc_odbc::instance().ready);
    scratch_folder folder;
    {
        diagram d(write_nc_map(folder));
        d.dat->set_output_type(dg_data_type::text);
        d.link_odbc(nc_odbc::name, "select id, case when id = '37001' then null else name end from indicators");
        ASSERT_TRUE(d.run()) << report_of(*d.dat);
        kel_string** t = d.dat->get_output_texts();
        std::uint8_t* f = d.dat->get_output_unavailable();
        std::uint32_t i = 0;
        for (const auto& [fips, name] : counties()) {
            if (fips == "37001") {
                EXPECT_EQ(utf8(t[i]), "");
                EXPECT_EQ(f[i], 0);
            }
            if (fips == "37009") {
                EXPECT_EQ(utf8(t[i]), "Ashe");  // the first row
            }
            ++i;
        }
    }
    {
        diagram d(write_nc_map(folder));
        d.dat->set_output_type(dg_data_type::quantified);
        d.link_odbc(nc_odbc::name, "select id, case when id = '37001' then null else 3 end from indicators");
        ASSERT_TRUE(d.run()) << report_of(*d.dat);
        std::int32_t* c = d.dat->get_output_classes();
        std::uint32_t i = 0;
        for (const auto& [fips, name] : counties()) {
            if (fips == "37001") {
                EXPECT_EQ(c[i], 1);
            }
            if (fips == "37005") {
                EXPECT_EQ(c[i], 4);
            }
            ++i;
        }
    }
}

}  // namespace

// A key whose only split into two identifiers of the map comes after its
// first ">" ("B>C>B" with the identifiers "B" and "B>C" names the cell
// (B>C, B)): read and counted as met, kept as the own table once the
// source is let go, saved and laid again from the document.
TEST(mod_dat_types, a_key_split_only_after_its_first_sign_is_read_kept_and_saved) {
    small_table t({"B", "B>C"}, "B>C>B\t4\nB>B\t1\n", dg_data_type::numeric_matrix);
    const auto value = [](tq_mod_dat* dat, const char* a, const char* b) -> std::string {
        const kel_hash_container* m = dat->get_output_matrix();
        if (!m) return "no matrix";
        // The key of the map's two identifiers, as the module makes it.
        const auto id_of = [dat](const char* text) -> const kel_string* {
            for (const kel_vect_object* o : kel_list_view<kel_vect_object>(dat->get_output_entities()))
                if (o->entity_key() && utf8(o->entity_key()) == text) return o->entity_key();
            return nullptr;
        };
        kel_owned<kel_string> key(kel_make_matrix_key(id_of(a), id_of(b)));
        if (!key) return "no key";
        const kel_hash_entry* e = m->find_entry_object_key(key.get());
        if (!e) return "none, of " + std::to_string(m->entry_count());
        double v = 0;
        std::memcpy(&v, e->value, sizeof v);
        return std::to_string(v) + " of " + std::to_string(m->entry_count());
    };
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    EXPECT_EQ(t.d->dat->last_join().rows, 2u);
    EXPECT_EQ(t.d->dat->last_join().matched, 2u);
    EXPECT_EQ(value(t.d->dat, "B>C", "B"), std::to_string(4.0) + " of 2");
    // The own table, the source let go.
    t.d->dat->link_to_file(false);
    ASSERT_TRUE(t.d->run()) << report_of(*t.d->dat);
    EXPECT_EQ(value(t.d->dat, "B>C", "B"), std::to_string(4.0) + " of 2");
    // Saved, and laid again by another module reading the document.
    kel_owned<kel_data_tree> saved(t.d->dat->save_parameters());
    ASSERT_TRUE(saved);
    diagram again(t.folder.file("m.vxf"));
    ASSERT_TRUE(again.dat);
    again.dat->set_output_type(dg_data_type::numeric_matrix);
    ASSERT_TRUE(again.dat->load_parameters(saved.get()));
    ASSERT_TRUE(again.run()) << report_of(*again.dat);
    EXPECT_EQ(value(again.dat, "B>C", "B"), std::to_string(4.0) + " of 2");
    EXPECT_EQ(value(again.dat, "B", "B"), std::to_string(1.0) + " of 2");
}
