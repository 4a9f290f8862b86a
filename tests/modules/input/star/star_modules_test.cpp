// The STAR map and data modules: the layer's description on the map, and
// the data read from a SQLite database through a unixODBC data source.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/containers/typed_array.h"
#include "base/tree/data_tree.h"
#include "modules/input/star/mod_datstar.h"
#include "modules/input/star/mod_mapstar.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

// Parses the XML text into a data tree and hands it on as an owning pointer, ready to be moved
// into a group. The error object lives for this call alone, so whatever the parser puts in it is
// dropped and callers see the result through the tree.
kel_owned<kel_data_tree> request_tree(const std::string& xml) {
    kel_owned<kel_error> errors = kel_make<kel_error>();
    return kel_owned<kel_data_tree>(
        kel_data_tree_read_xml_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), errors.get()));
}

// Two layers: the first with categories T1 and T2, the second with T3.
const std::string two_layers =
    "<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d.tq\">"
    "<odbc_source name=\"SOURCE\" login=\"me\"/>"
    "<category table_name=\"T1\" label=\"Population\"><keyfield name=\"k1\"/><keyfield name=\"k2\"/>"
    "<field name=\"POP\"/><field name=\"name\" label=\"Name\" type=\"str\"/></category>"
    "<category table_name=\"T2\"><keyfield name=\"id\"/><field name=\"area\" label=\"Area\" type=\"num\"/>"
    "</category>"
    "<category table_name=\"T3\" label=\"Other\"><keyfield name=\"id\"/><field name=\"x\"/></category>"
    "<category table_name=\"T4\"><keyfield name=\"id\"/><field name=\"y\"/></category>"
    "<layer module_name=\"Communes\"><category_ref table_name=\"T1\"/><category_ref table_name=\"T2\"/>"
    "<map path=\"a.vxf\"/></layer>"
    "<layer module_name=\"Regions\"><category_ref table_name=\"T3\"/><map path=\"b.vxf\"/></layer>"
    "</open_diag>";

// Flattens the description lines of a map into (code, text) pairs, so a test can compare the whole
// list, order included, in one check. A null map gives an empty list, which lets a test compare
// without checking the map first.
std::vector<std::pair<int, std::string>> info_of(const kel_vect_list* map) {
    std::vector<std::pair<int, std::string>> out;
    if (!map) return out;
    // These lists count from 1, so the loop runs up to and including the count. Codes and texts
    // are parallel: entry i of one belongs to entry i of the other.
    for (std::uint32_t i = 1; i <= map->info_codes->count(); ++i)
        out.emplace_back(map->info_codes->get_int(i), utf8(map->info_texts->get_string(i)));
    return out;
}

// Two map modules in one group. The request is stored on the group, so one take_request() serves
// both modules. The group must stay the first member, since the two initialisers after it use
// group.get(); the module pointers are plain and are not deleted here.
struct star_diagram {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_mapstar* first = make_module<tq_mod_mapstar>(group.get());
    tq_mod_mapstar* second = make_module<tq_mod_mapstar>(group.get());

    void take_request(const std::string& xml) { group->set_extra_data(request_tree(xml)); }
    // Gives the module its file without running it, so a missing file shows up at the next run().
    // The path object is freed when this function returns.
    void read(tq_mod_mapstar* m, const std::string& file) {
        kel_owned<kel_path> p = native_path(file);
        m->set_map_path(p.get(), true, nullptr);
    }
};

TEST(star_map, describes_its_layer_and_the_description_survives_a_vxf_file) {
    scratch_folder folder;
    star_diagram d;
    ASSERT_TRUE(d.first && d.second);
    EXPECT_EQ(utf8(d.first->get_name()), "STAR Map");
    EXPECT_FALSE(d.first->can_rename());
    EXPECT_FALSE(d.first->can_delete());
    d.read(d.first, squares_map(folder, {"a", "b"}, "a.vxf"));
    d.read(d.second, squares_map(folder, {"c"}, "b.vxf"));

    // Opened from a file: no request, the module cannot run.
    d.first->run();
    // The file was set and exists at this point, so the failure comes from the missing request
    // alone; the same module succeeds below once the request is there.
    EXPECT_TRUE(d.first->has_failed());
    EXPECT_NE(details_of(*d.first).find("Incorrect parameters in the module"), std::string::npos);

    d.take_request(two_layers);
    d.first->run();
    ASSERT_TRUE(d.first->is_done()) << report_of(*d.first);
    // Code 0 opens a table as "name,label", code 1 is a key and code 2 a column as
    // "name,label,type". Gaps are filled in: T2 has no label and becomes "T2,T2", POP has neither
    // label nor type and becomes "POP,POP,num".
    const std::vector<std::pair<int, std::string>> first_layer = {
        {0, "T1,Population"}, {1, "k1"},    {1, "k2"}, {2, "POP,POP,num"},
        {2, "name,Name,str"}, {0, "T2,T2"}, {1, "id"}, {2, "area,Area,num"}};
    EXPECT_EQ(info_of(d.first->get_output_map()), first_layer);
    d.second->run();
    ASSERT_TRUE(d.second->is_done()) << report_of(*d.second);
    // T3 alone belongs to the second layer. T4 is declared in the request but no layer refers to
    // it, so it appears in neither list.
    const std::vector<std::pair<int, std::string>> second_layer = {{0, "T3,Other"}, {1, "id"}, {2, "x,x,num"}};
    EXPECT_EQ(info_of(d.second->get_output_map()), second_layer);

    // Written to a VXF file and read back by a base-map module.
    const std::string copy = write_vxf(d.first->get_output_map(), folder.file("copy.vxf"));
    ASSERT_FALSE(copy.empty());
    // A fresh group that never gets a request, so the lines read back below can come from nowhere
    // but the VXF file.
    kel_owned<dg_mod_group> other = kel_make<dg_mod_group>();
    tq_mod_map* reader = make_module<tq_mod_map>(other.get());
    kel_owned<kel_path> p = native_path(copy);
    reader->set_path(p.get(), true, nullptr);
    reader->run();
    ASSERT_TRUE(reader->is_done()) << report_of(*reader);
    EXPECT_EQ(info_of(reader->get_output_map()), first_layer);

    // The path is not saved; only the module's own keys are.
    kel_owned<kel_data_tree> saved(d.first->save_parameters());
    ASSERT_TRUE(saved);
    // The module was given a path by set_map_path() before this save, so a null child here shows
    // that it was left out, not that it was unset.
    EXPECT_EQ(saved->find_child_named("path"), nullptr);

    // A missing file.
    d.read(d.first, folder.file("absent.vxf"));
    // The request is still on the group, so this time the file is what makes the run fail, and the
    // message differs from the first failure.
    d.first->run();
    EXPECT_TRUE(d.first->has_failed());
    EXPECT_NE(details_of(*d.first).find("Cannot open the file"), std::string::npos) << report_of(*d.first);
}

// ---- the data module

// The STAR tables in the database of the test data source.
bool make_star_tables() {
    // Uses the database behind the shared ODBC test source, so the tables written here are the
    // ones the data module later selects from. When that source could not be set up, the result is
    // false and the caller's assertion stops the test.
    nc_odbc& source = nc_odbc::instance();
    if (!source.ready) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(source.folder.file("nc.db").c_str(), &db) != SQLITE_OK) return false;
    // The drop lets the table be built again in a database that already has it. Each row serves a
    // case: a second row for key 01/001, NULLs in both a number and a text column, the text
    // "----", and an empty kind.
    const char* sql =
        "drop table if exists star_people;"
        "create table star_people (k1 text, k2 text, pop real, name text, kind text);"
        "insert into star_people values ('01','001',10.5,'first','A');"
        "insert into star_people values ('01','001',99,'shadowed','Z');"
        "insert into star_people values ('02','002',NULL,NULL,'B');"
        "insert into star_people values ('03','003',-4,'----','A');"
        "insert into star_people values ('04','004',7,'x','');";
    // sqlite3_exec stops at the first statement that fails, so one result covers the whole script.
    // The connection is closed before returning, so it is gone by the time the ODBC driver opens
    // the file.
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Builds a request with one category and one layer. The table name goes into both the category and
// the reference to it, as the two must match. It is inserted without XML escaping, so a name
// holding "<", "&" or a quote would break the document.
std::string people_request(const std::string& table) {
    return "<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d.tq\">"
           "<odbc_source name=\"" +
           std::string(nc_odbc::name) +
           "\"/>"
           "<category table_name=\"" +
           table +
           "\" label=\"People\"><keyfield name=\"k1\"/><keyfield name=\"k2\"/>"
           "<field name=\"pop\" label=\"Population\"/><field name=\"name\" label=\"Name\" type=\"str\"/>"
           "<field name=\"kind\" label=\"Kind\" type=\"str\"/></category>"
           "<layer module_name=\"People\"><category_ref table_name=\"" +
           table + "\"/><map path=\"m.vxf\"/></layer></open_diag>";
}

// A map module feeding a data module, with the request already on the group. Members are destroyed
// in reverse order, so the group goes before the folder that holds its map file.
struct star_data_diagram {
    scratch_folder folder;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_mapstar* map = make_module<tq_mod_mapstar>(group.get());
    tq_mod_datstar* data = make_module<tq_mod_datstar>(group.get());

    explicit star_data_diagram(const std::string& table) {
        group->set_extra_data(request_tree(people_request(table)));
        // Six objects, in the order per_object() reports them. "01/001" to "04/004" match the two
        // keys joined with a slash; "01" is only half a key and "" has none, so objects 2 and 6
        // never find a row.
        kel_owned<kel_path> p =
            native_path(squares_map(folder, {"01/001", "01", "02/002", "03/003", "04/004", ""}, "m.vxf"));
        map->set_map_path(p.get(), true, nullptr);
        // A refused link is reported by a null data pointer, because a constructor cannot use the
        // fatal assertions. Tests must check d.data before using it.
        if (!map->can_feed(data) || !map->link_child(data)) data = nullptr;
    }
    // Chooses the column by its label, not its name in the table, and returns whether the run
    // finished. The map's results are cleared and the map is not run here, so success relies on
    // data->run() bringing its parent up to date. A wrong type is noted without stopping the test,
    // and is checked in runs expected to fail as well.
    bool run(const std::string& label, std::int16_t expected_type) {
        data->data_name = label;
        map->clear_results();
        data->run();
        EXPECT_EQ(data->data_type(), expected_type) << label;
        return data->is_done();
    }
    // Turns the output into one string per map object, whatever the type. The unavailable flag is
    // looked at first, and the type then picks the array to read: 2 for numbers, 5 for texts, and
    // class numbers otherwise.
    std::vector<std::string> per_object() {
        std::vector<std::string> out;
        const std::uint8_t* f = data->get_output_unavailable();
        for (std::uint32_t i = 0; i < data->unavailable_count; ++i) {
            if (f[i]) {
                out.push_back("----");
            } else if (data->data_type() == 2) {
                // A stream prints 10.5 as "10.5" and -4 as "-4", where std::to_string would give
                // "10.500000" and the expected lists would not match.
                std::ostringstream t;
                t << data->get_output_values()[i];
                out.push_back(t.str());
            } else if (data->data_type() == 5) {
                out.push_back(utf8(data->get_output_texts()[i]));
            } else {
                out.push_back(std::to_string(data->get_output_classes()[i]));
            }
        }
        return out;
    }
};

TEST(star_data, reads_its_column_through_odbc) {
    ASSERT_TRUE(make_star_tables()) << "the SQLite ODBC data source";
    star_data_diagram d("star_people");
    ASSERT_TRUE(d.map && d.data);
    EXPECT_FALSE(d.data->can_rename());

    // Numbers: two keys joined with "/", the first row of a key wins, a
    // NULL reads 0, objects without a row are unavailable.
    ASSERT_TRUE(d.run("Population", 2)) << report_of(*d.data);
    // Object 1 has 10.5 and not the 99 of the later row with the same key. Object 3 has a row
    // whose number is NULL, hence "0", while objects 2 and 6 have no row at all, hence "----".
    EXPECT_EQ(d.per_object(), (std::vector<std::string>{"10.5", "----", "0", "-4", "7", "----"}));
    // Both indexes count objects from 1: the minimum, -4, is in the fourth object and the maximum,
    // 10.5, in the first. The 99 of the shadowed row plays no part.
    EXPECT_EQ(d.data->minimum_index, 4);
    EXPECT_EQ(d.data->maximum_index, 1);
    // The qualified call picks the base class's version of get_name(), which gives the label of
    // the chosen column, not its name "pop" in the table.
    EXPECT_EQ(utf8(d.data->kel_dt_holder::get_name()), "Population");

    // Texts: "----" unavailable, NULL an empty text.
    ASSERT_TRUE(d.run("Name", 10)) << report_of(*d.data);
    // "str" columns are qualitative; texts on request.
    d.data->data_name = "Name";
    // The run above left the type at 10, so it has to be changed before the query is repeated;
    // per_object() then reads the texts instead of the classes.
    ASSERT_TRUE(d.data->set_data_type(5));
    ASSERT_TRUE(d.data->run_query()) << report_of(*d.data);
    // Objects 2 and 6 are unavailable for lack of a row, object 4 because its stored text is
    // "----" itself. The NULL of object 3 stays available as an empty text.
    EXPECT_EQ(d.per_object(), (std::vector<std::string>{"first", "----", "", "----", "x", "----"}));

    // Classes in order of first appearance; an empty value is unavailable.
    ASSERT_TRUE(d.run("Kind", 10)) << report_of(*d.data);
    // The kinds met are A, B, A and an empty one, giving 1, 2, 1 and "----". The Z of the shadowed
    // row opens no class, so the count below is 2.
    EXPECT_EQ(d.per_object(), (std::vector<std::string>{"1", "----", "2", "1", "----", "----"}));
    ASSERT_EQ(d.data->get_class_count(), 2);
    // Class labels count from 1, like the class numbers, and each call returns a string the caller
    // has to free.
    kel_owned<kel_string> a(d.data->get_class_label(1)), b(d.data->get_class_label(2));
    EXPECT_EQ(utf8(a.get()), "A");
    EXPECT_EQ(utf8(b.get()), "B");

    // A filter reaches the select; no row left is an empty selection.
    d.data->filter = "k1 = '9'";
    EXPECT_FALSE(d.run("Kind", 10));
    EXPECT_NE(details_of(*d.data).find("Empty selection"), std::string::npos) << report_of(*d.data);
    // The filter stays on the module from run to run until it is replaced. This one removes both
    // rows of key 01, so object 1 turns from 10.5 to unavailable and the others keep their values.
    d.data->filter = "k1 <> '01'";
    ASSERT_TRUE(d.run("Population", 2)) << report_of(*d.data);
    EXPECT_EQ(d.per_object(), (std::vector<std::string>{"----", "----", "0", "-4", "7", "----"}));

    // The saved tree lists the columns offered.
    kel_owned<kel_data_tree> saved(d.data->save_parameters());
    ASSERT_TRUE(saved);
    kel_data_tree* names = saved->find_child_named("data_names");
    ASSERT_TRUE(names);
    // Population, Name and Kind are all listed, although the last run read just one of them; the
    // chosen label and the filter are saved beside the list.
    EXPECT_EQ(names->child_count(), 3u);
    EXPECT_EQ(utf8(saved->get_child_string("data_name")), "Population");
    EXPECT_EQ(utf8(saved->get_child_string("filter")), "k1 <> '01'");
}

TEST(star_data, partner_names_enter_the_select_only_as_identifiers) {
    // A dot separates parts, and each part needs at least one character, so "a..b" and "a." are
    // refused. A digit may follow, as in "t1.c_2", but not lead, as in "1t". Spaces, quotes,
    // semicolons and dashes are refused.
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"people", true},  {"db.people", true},    {"_t1", true},    {"t1.c_2", true},
                 {"", false},       {"1t", false},          {"a..b", false},  {"a.", false},
                 {"t;drop", false}, {"t where 1=1", false}, {"\"t\"", false}, {"t--", false}};
    for (const auto& n : names) EXPECT_EQ(tq_is_sql_identifier(n.name), n.plain) << n.name;

    // A hostile table name fails before the driver: the source named does
    // not exist, so reaching the driver would say it cannot connect.
    star_data_diagram d("people;drop table star_people");
    ASSERT_TRUE(d.map && d.data);
    EXPECT_FALSE(d.run("Population", 2));
    // The two checks belong together: the first shows that the run was stopped for its parameters,
    // the second that no connection was tried before that.
    EXPECT_NE(details_of(*d.data).find("Incorrect parameters in the module"), std::string::npos) << report_of(*d.data);
    EXPECT_EQ(details_of(*d.data).find("Unable to connect"), std::string::npos) << report_of(*d.data);
}

TEST(star_data, description_lines_and_the_selection) {
    scratch_folder folder;
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_mapstar* map = make_module<tq_mod_mapstar>(group.get());
    tq_mod_datstar* data = make_module<tq_mod_datstar>(group.get());
    ASSERT_TRUE(map && data && map->link_child(data));
    // Without a request: the inputs are not there.
    kel_owned<kel_path> p = native_path(squares_map(folder, {"a"}, "m.vxf"));
    map->set_map_path(p.get(), true, nullptr);
    data->run();
    EXPECT_NE(details_of(*data).find("Incorrect inputs from parent modules"), std::string::npos) << report_of(*data);

    // A request whose layer names no category: the map carries nothing.
    group->set_extra_data(
        request_tree("<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d\"><odbc_source name=\"s\"/>"
                     "<category table_name=\"T\"><keyfield name=\"k\"/><field name=\"f\"/></category>"
                     "<layer module_name=\"L\"><map path=\"m\"/></layer></open_diag>"));
    // The map has to run again to take up the new request. Category T is declared, but the layer
    // does not refer to it, so no description line reaches the data module.
    map->run();
    data->run();
    EXPECT_NE(details_of(*data).find("The map has no STAR data."), std::string::npos) << report_of(*data);

    // Description lines of every form.
    group->set_extra_data(
        request_tree("<open_diag version=\"1\" folder_path=\"/p\" diag_name=\"d\"><odbc_source name=\"s\" login=\"u\"/>"
                     "<category table_name=\"T\"><keyfield name=\"k\"/><field name=\"f\"/></category>"
                     "<layer module_name=\"L\"><category_ref table_name=\"T\"/><map path=\"m\"/></layer></open_diag>"));
    map->run();
    ASSERT_TRUE(map->get_output_map());
    // The lines below are added straight to the map's output, after its run. The map must not run
    // again before they are read, or the additions could be lost.
    kel_vect_list* lines = map->get_output_map();
    const struct {
        int kind;
        const char* text;
    } extra[] = {{2, "sales,Sales,str"},
                 {2, "sales2,Sales,num"},
                 {2, "sales3,Sales,x"},
                 {2, "sales4,Sales 2008"},
                 {2, "name"},
                 {0, "T9,Nine"},
                 {1, "z"},
                 {2, "w,W,num"}};
    for (const auto& e : extra) {
        kel_string t(e.text);
        ASSERT_TRUE(lines->add_info(static_cast<std::int16_t>(e.kind), &t));
    }
    // Emptied so that the values checked below can come only from the description, and so that no
    // column is chosen by a name left from before.
    data->source_name.clear();
    data->data_name.clear();
    ASSERT_TRUE(data->read_star_description());
    EXPECT_EQ(data->source_name, "s");
    EXPECT_EQ(data->login, "u");
    // The first entry comes from the request, the rest from the added lines. "str" gives type 10,
    // and "num", an unknown "x" or no type gives 2. With two parts, as in "sales4,Sales 2008", the
    // label is not taken and the column name stands in. The line "T9,Nine" opens a new table, so w
    // belongs to T9 and everything before it to T.
    const struct {
        const char* column;
        const char* label;
        std::int16_t type;
        const char* table;
    } expected[] = {{"f", "f", 2, "T"},          {"sales", "Sales", 10, "T"},  {"sales2", "Sales", 2, "T"},
                    {"sales3", "Sales", 2, "T"}, {"sales4", "sales4", 2, "T"}, {"name", "name", 2, "T"},
                    {"w", "W", 2, "T9"}};
    // A fatal check, because the loop indexes columns() by the length of the expected list and
    // would read past the end of a shorter one.
    ASSERT_EQ(data->columns().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(data->columns()[i].column, expected[i].column) << i;
        EXPECT_EQ(data->columns()[i].label, expected[i].label) << i;
        EXPECT_EQ(data->columns()[i].type, expected[i].type) << i;
        EXPECT_EQ(data->columns()[i].table, expected[i].table) << i;
    }
    // Keys start afresh with each table: w has the z given after T9 and not the k of T.
    EXPECT_EQ(data->columns().back().keys, std::vector<std::string>{"z"});
    // Several columns and no name chosen: nothing is selected.
    EXPECT_TRUE(data->table.empty());
    // A label picks the first column that bears it.
    data->data_name = "Sales";
    // The choice is made while the description is read, so a new data_name takes effect only after
    // another call.
    ASSERT_TRUE(data->read_star_description());
    // Three columns bear the label "Sales". Type 10 confirms the pick, since sales2 and sales3 are
    // of type 2.
    EXPECT_EQ(data->column, "sales");
    EXPECT_EQ(data->data_type(), 10);
}

}  // namespace
