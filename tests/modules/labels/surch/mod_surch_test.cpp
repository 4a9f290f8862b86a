// The sea urchins module: the lines drawn from a link table in each kind
// of source against SQLite's join of the table with the county points, the
// matching rules, the failures and the legend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/array_set.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/labels/labels_modules.h"
#include "modules/labels/surch/mod_surch.h"
#include "modules/labels/surch/surch_links.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/scratch_folder.h"

namespace mod_surch_test {

using namespace surch_test;

const std::string in_module = "An error occurred in module 'Sea urchins'";

// Every kind of source gives the lines of the join: the rows in table
// order, a pair given twice drawn twice, and no line for a county linked
// to itself, an unknown id, an empty cell or an id with a blank before it.
TEST(SeaUrchins, EachSourceDrawsTheJoinOfLinksAndPoints) {
    const std::vector<line> want = expected_lines();
    ASSERT_GT(want.size(), 200u);
    for (const source_kind kind : {source_kind::text, source_kind::dbase, source_kind::excel, source_kind::odbc}) {
        SCOPED_TRACE("source " + std::to_string(static_cast<int>(kind)));
        surch_setup s;
        describe_links(*s.surch->link_source(), kind);
        ASSERT_TRUE(s.run()) << (messages_of(*s.surch).empty() ? "" : messages_of(*s.surch).front());
        expect_same_lines(lines_of(s.surch->map_drawing()), want);
        // The table read whole, and the source closed again.
        EXPECT_EQ(tq_link_row_count(s.surch->link_table()), tsv_rows(fixture("links.txt")).size());
        EXPECT_FALSE(s.surch->link_source()->is_open());
    }
}

// What isql reads through the same driver is what the module read.
TEST(SeaUrchins, OdbcTableEqualsIsql) {
    surch_setup s;
    describe_links(*s.surch->link_source(), source_kind::odbc);
    ASSERT_TRUE(s.run());
    const auto reference = tsv_rows(fixture("links_isql.tsv"));
    kel_array_set* table = s.surch->link_table();
    ASSERT_EQ(tq_link_row_count(s.surch->link_table()), reference.size());
    for (std::uint32_t r = 1; r <= reference.size(); ++r) {
        for (std::uint32_t c = 1; c <= 2; ++c) {
            kel_string* cell = table->get_string(r, c);
            const bool unread = !cell || s.surch->link_states()->get_char(r, c) != 0;
            EXPECT_EQ(unread ? std::string() : std::string(cell->get_utf8()), reference[r - 1][c - 1])
                << "row " << r << " column " << c;
        }
    }
}

struct match_case {
    const char* name;
    std::vector<named_point> points;
    bool latin_ids;
    std::string table;  // tab-separated, UTF-8
    std::vector<line> lines;
};

// Identifiers match by their characters whatever charset map and table
// were read in; case and blanks count.
TEST(SeaUrchins, IdentifiersMatchAsExactText) {
    const std::vector<match_case> cases = {
        {"case and blanks count",
         {{"a", 0, 0}, {"b", 1, 0}, {"B", 2, 0}},
         false,
         "a\tB\nA\tb\na\t b\na \tb\na\tb\n",
         {{0, 0, 2, 0}, {0, 0, 1, 0}}},
        {"accented identifiers of a code page 1252 map, table in UTF-8",
         {{"Gen\xC3\xA8ve", 0, 0}, {"Z\xC3\xBCrich", 3, 4}, {"\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2", 7, 1}},
         true,
         "Gen\xC3\xA8ve\tZ\xC3\xBCrich\n\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2\tGen\xC3\xA8ve\nGeneve\tZurich\n",
         {{0, 0, 3, 4}, {7, 1, 0, 0}}},
    };
    for (const match_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder folder;
        const std::string file = folder.write("links.txt", c.table);
        surch_setup s;
        s.map->points = c.points;
        s.map->latin_ids = c.latin_ids;
        kel_data_import& d = *s.surch->link_source();
        d.set_type(static_cast<std::int32_t>(kel_source_type::text));
        d.set_read_charset(1);  // UTF-8
        ASSERT_TRUE(d.set_path(native_path(file).get()));
        select_columns(d, 2);
        ASSERT_TRUE(s.run());
        expect_same_lines(lines_of(s.surch->map_drawing()), c.lines);
    }
}

struct failure_case {
    const char* name;
    std::function<void(surch_setup&)> arrange;
    std::vector<std::string> messages;
};

// Each failure names its reason (both when the parent and the source are
// missing), a stop fails without one, and nothing of the run is left.
TEST(SeaUrchins, FailuresSayWhyAndLeaveNoResult) {
    const std::string not_set = "Incorrect inputs from parent modules";
    const std::string none = "No selected data";
    const std::string unreadable = "Error while reading the file";
    const std::string one_column = "The data file must have at least two columns";
    const std::vector<failure_case> cases = {
        {"no source under a failed parent", [](surch_setup& s) { s.map->fail = true; }, {not_set, none}},
        {"no source", [](surch_setup&) {}, {none}},
        {"a failed parent",
         [](surch_setup& s) {
             s.map->fail = true;
             describe_links(*s.surch->link_source(), source_kind::text);
         },
         {not_set}},
        {"one column read",
         [](surch_setup& s) { describe_links(*s.surch->link_source(), source_kind::text, 1); },
         {one_column}},
        {"a missing file",
         [](surch_setup& s) {
             describe_links(*s.surch->link_source(), source_kind::text);
             ASSERT_TRUE(s.surch->link_source()->set_path(native_path("/nonexistent/links.txt").get()));
         },
         {unreadable}},
        {"a missing sheet",
         [](surch_setup& s) {
             describe_links(*s.surch->link_source(), source_kind::excel);
             ASSERT_TRUE(s.surch->link_source()->set_sheet_name(text_of("no such sheet").get()));
         },
         {unreadable}},
        {"an ODBC request that fails",
         [](surch_setup& s) {
             describe_links(*s.surch->link_source(), source_kind::odbc);
             ASSERT_TRUE(s.surch->link_source()->set_select(text_of("SELECT o, d FROM no_table").get()));
         },
         {unreadable}},
        {"a stop while the rows are drawn",
         [](surch_setup& s) {
             describe_links(*s.surch->link_source(), source_kind::text);
             // The stop comes once the module has started: it reads its
             // parent's map.
             s.map->on_compute = [m = s.surch] { m->request_stop(false); };
         },
         {}},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        surch_setup s;
        s.surch->show_caption = true;
        c.arrange(s);
        EXPECT_FALSE(s.run());
        std::vector<std::string> expected = c.messages;
        expected.push_back(in_module);
        EXPECT_EQ(messages_of(*s.surch), expected);
        EXPECT_EQ(s.surch->map_drawing()->count(), 0u);
        EXPECT_EQ(s.surch->legend_graphics()->count(), 0u);
        EXPECT_EQ(s.surch->legend_tree()->child_count(), 0u);
        EXPECT_FALSE(s.surch->link_source()->is_open());
    }
}

// The legend: one "seaurchin" element without title, its one row the line
// (0, 0)-(5, 0) in the links' style beside the caption title, and the text
// height from the lines' box (0 when no line was drawn).
TEST(SeaUrchins, LegendIsOneLineAndTheTitle) {
    for (const bool any_line : {true, false}) {
        SCOPED_TRACE(any_line ? "lines drawn" : "no line drawn");
        surch_setup s;
        describe_links(*s.surch->link_source(), source_kind::text);
        if (!any_line) s.map->points = {{"nowhere", 0, 0}};
        s.surch->show_caption = true;
        s.surch->thickness = 0.25;
        s.surch->color()->set_color(kel_color_red);
        ASSERT_TRUE(s.surch->title()->set_utf8("Neighbours"));
        ASSERT_TRUE(s.run());

        kel_data_tree* legend = s.surch->legend_tree();
        ASSERT_EQ(legend->child_count(), 1u);
        kel_data_tree* element = legend->child_at(1);
        EXPECT_EQ(utf8(element->name), "seaurchin");
        EXPECT_EQ(child_names(element),
                  (std::vector<std::string>{"symb_pos", "strings", "symb_auto_size", "text_color", "right_pos",
                                            "back_square", "font", "auto_height", "height", "space"}));
        EXPECT_EQ(element->find_child_named("symb_pos")->child_at(1)->get_integer(), 1);
        EXPECT_EQ(utf8(element->find_child_named("strings")->child_at(1)->get_string()), "Neighbours");

        ASSERT_EQ(s.surch->legend_graphics()->count(), 1u);
        const std::vector<line> sample = lines_of(s.surch->legend_graphics());
        expect_same_lines(sample, {{0, 0, 5, 0}});
        kel_vect_object* drawn = *s.surch->legend_graphics()->begin();
        EXPECT_EQ(drawn->get_thickness()->width, 0.25);
        EXPECT_EQ(drawn->get_stroke_color()->color, kel_color_red);

        const kel_bounds box = s.surch->map_drawing()->bounds;
        const double height = any_line ? std::max(box.width(), box.height()) * 1.7 / 100 : 0.0;
        EXPECT_EQ(s.surch->map_drawing()->count() > 0, any_line);
        EXPECT_DOUBLE_EQ(element->find_child_named("height")->get_double(), height);
        if (any_line) {
            EXPECT_GT(height, 0.05);
        }
        // Every line in the links' style.
        for (kel_vect_object* o : *s.surch->map_drawing()) {
            EXPECT_EQ(o->get_thickness()->width, 0.25);
            EXPECT_EQ(o->get_stroke_color()->color, kel_color_red);
        }
    }
}

// The family registers the module: the factory makes it from its codes,
// named from the catalogue, with one map parent.
TEST(SeaUrchins, FactoryMakesTheModule) {
    tq_mod_builder builder;
    ASSERT_TRUE(tq_register_labels_modules(builder));
    owned_group g;
    auto* m = dynamic_cast<tq_mod_surch*>(
        builder.create_module(dg_family::representation, dg_module_type::sea_urchins, g.get()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(utf8(m->get_name()), "Sea urchins");
    EXPECT_EQ(utf8(m->title()), "Sea urchins");
    EXPECT_EQ(m->output_type(), dg_data_type::drawing);
    EXPECT_EQ(m->minimum_inputs(), 1);
    EXPECT_EQ(m->link_source()->type(), 0);
    EXPECT_EQ(utf8(m->caption_font()), "family:Arial-face:medium-size:12");
}

}  // namespace mod_surch_test
