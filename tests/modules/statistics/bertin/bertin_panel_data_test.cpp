// What the Bertin panel builds from a computed module and writes back, and
// the print page: the size of its picture, the escaped URL, the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/statistics/bertin/bertin_panel_data.h"
#include "tests/modules/statistics/bertin/bertin_setup.h"

namespace bertin_panel_data_test {

using bertin_test::bertin_setup;
using bertin_test::ints;
using bertin_test::texts;

// Computes a real module over two lines of three entities, saves its parameters to a tree, and
// follows the data from there to the chart and back. tq_bertin_fill_data reads the module and the
// tree together, while tq_bertin_apply_data writes to the tree alone, so the module takes up a
// change through load_parameters and the next run. The tests may spoil the tree freely, since each
// builds its own fixture. The last test needs no module and checks the helpers for the print page.
struct computed {
    bertin_setup s{{{1, 2, 3}, {4, 5, 6}}, {"a", "b", "c"}, {{0, 1, 0}}};
    kel_owned<kel_data_tree> tree;
    computed() {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(s.link());
        s.load({"c", "a", "b"}, {1, 0}, {2});
        EXPECT_TRUE(s.run());
        tree.reset(s.bertin->save_parameters());
    }
};

TEST(BertinPanelData, FillsInDisplayOrderOfTheModule) {
    computed c;
    tq_bertin_chart_data d;
    ASSERT_EQ(tq_bertin_fill_data(*c.s.bertin, c.tree.get(), d), tq_bertin_fill::filled);
    EXPECT_EQ(d.lines, 2u);
    EXPECT_EQ(d.columns, 3u);
    EXPECT_EQ(d.column_ids, (texts{"c", "a", "b"}));
    EXPECT_EQ(d.column_titles, (texts{"c", "a", "b"}));
    // Only the columns are rearranged in the values: their rows stay in input order, so 3, 1, 2 is
    // input 0 although input 1 is displayed first.
    EXPECT_EQ(d.line_order, (ints{1, 0}));
    EXPECT_EQ(d.thresholds, (ints{2}));
    // Columns by the module's positions: c, a, b; b has no value on line 0.
    EXPECT_EQ(d.values, (std::vector<double>{3, 1, 2, 6, 4, 5}));
    // The flag moves with its column, from index 1 in the input to index 2 here. The value 2 is
    // still filled in beneath it, so the flag alone tells that it is missing.
    EXPECT_EQ(d.missing, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0}));
}

TEST(BertinPanelData, MalformedListsAreErrorsAndMismatchesSkipped) {
    struct bad_case {
        const char* name;
        void (*spoil)(kel_data_tree*);
        tq_bertin_fill expected;
    };
    // An entry of the wrong type or out of range is an error; well-formed entries in the wrong
    // number are only skipped.
    const bad_case cases[] = {
        {"line number beyond the lines",
         [](kel_data_tree* t) {
             kel_data_tree* l = tq_tree_put_list(t, "line_number", kel_dt_integer_list);
             ASSERT_TRUE(tq_tree_append_integer(l, 0) && tq_tree_append_integer(l, 7));
         },
         tq_bertin_fill::error},
        {"an id that is no string",
         [](kel_data_tree* t) {
             kel_data_tree* l = tq_tree_put_list(t, "col_id", kel_dt_string_list);
             // Three entries for three columns, so the count fits and only the type of the middle
             // one is wrong.
             ASSERT_TRUE(tq_tree_append_text(l, "a", 1) && tq_tree_append_integer(l, 3) &&
                         tq_tree_append_text(l, "b", 1));
         },
         tq_bertin_fill::error},
        {"a threshold that is no integer",
         [](kel_data_tree* t) {
             kel_data_tree* l = tq_tree_put_list(t, "thresholds", kel_dt_integer_list);
             ASSERT_TRUE(tq_tree_append_text(l, "x", 1));
         },
         tq_bertin_fill::error},
        {"fewer line numbers than lines",
         [](kel_data_tree* t) {
             kel_data_tree* l = tq_tree_put_list(t, "line_number", kel_dt_integer_list);
             ASSERT_TRUE(tq_tree_append_integer(l, 0));
         },
         tq_bertin_fill::skipped},
    };
    for (const bad_case& b : cases) {
        SCOPED_TRACE(b.name);
        computed c;
        b.spoil(c.tree.get());
        tq_bertin_chart_data d;
        d.lines = 9;  // what was there stays on failure
        EXPECT_EQ(tq_bertin_fill_data(*c.s.bertin, c.tree.get(), d), b.expected);
        EXPECT_EQ(d.lines, 9u);
    }
}

TEST(BertinPanelData, ApplyWritesTheListsAndKeepsThemWithoutData) {
    computed c;
    tq_bertin_chart_data d;
    ASSERT_EQ(tq_bertin_fill_data(*c.s.bertin, c.tree.get(), d), tq_bertin_fill::filled);
    d.column_ids = {"b", "c", "a"};
    d.line_order = {0, 1};
    d.thresholds = {1, 3};
    ASSERT_TRUE(tq_bertin_apply_data(c.tree.get(), d));
    ASSERT_TRUE(c.s.bertin->load_parameters(c.tree.get()));
    ASSERT_TRUE(c.s.run());
    EXPECT_EQ(c.s.bertin->order().column_ids, (texts{"b", "c", "a"}));
    EXPECT_EQ(c.s.bertin->order().thresholds, (ints{1, 3}));
    // Classes are listed by entity a, b, c, not by column. The boundary at 1 leaves b alone in
    // group 1, and the one at 3 is the right edge, so group 3 is empty.
    EXPECT_EQ(c.s.classes(), (ints{2, 1, 2}));  // b | c a

    // Empty chart data counts as success but must not wipe the saved column order.
    ASSERT_TRUE(tq_bertin_apply_data(c.tree.get(), tq_bertin_chart_data()));
    EXPECT_EQ(kel_dt_typed_child(c.tree.get(), "col_id", kel_dt_string_list)->child_count(), 3u);
}

TEST(BertinPanelData, PrintPage) {
    struct size_case {
        int w, h, pw, ph;
    };
    // The picture is shrunk to fit 600 by 600 with its proportions kept, and never enlarged: 1200
    // x 1500 takes the smaller factor 0.4 and gives 480 x 600.
    for (const size_case s : {size_case{1000, 500, 600, 300}, size_case{500, 400, 500, 400},
                              size_case{400, 1000, 240, 600}, size_case{1200, 1500, 480, 600}}) {
        const tq_bertin_print_size p = tq_bertin_print_scale(s.w, s.h);
        EXPECT_EQ(p.width, s.pw);
        EXPECT_EQ(p.height, s.ph);
    }
    // The apostrophe has to be escaped because the page puts the URL in single quotes, and a bare
    // # would start a fragment; slashes stay as separators.
    EXPECT_EQ(tq_bertin_file_url("/tmp/a b/x'y#/bertinimage.png"), "file:///tmp/a%20b/x%27y%23/bertinimage.png");
    EXPECT_EQ(tq_bertin_print_html("Bertin Matrix", "file:///t/i.png", 600, 300),
              "<html><body><p>Bertin Matrix</p><p><img src='file:///t/i.png' width='600' "
              "height='300'></p></body></html>");
}

}  // namespace bertin_panel_data_test
