/*
 * Runs the histogram module on a small map and reads back what it leaves for the legend: a tree
 * with the elements "prop" (bars for sample values) and "elem" (one square per input), and a flat
 * list of drawings. The two are tied by symb_pos, which holds places in that list counted from 1,
 * the bars first and the squares after them. The settings go on the module before run(), because
 * the tree, the drawings and the completed user lists are its results. Automatic sizing is off, so
 * bar lengths follow from 10 for the value 200.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/class_fills.h"
#include "modules/charts/hist/mod_hist.h"
#include "tests/modules/charts/hist/hist_test_support.h"

namespace hist_legend_test {

using hist_test::hist_setup;

struct legend_row {
    std::vector<std::string> texts;
    std::vector<std::int32_t> positions;
};

// Tree children are counted from 1. A missing list leaves its vector empty, so a comparison fails
// with readable values instead of a crash.
legend_row rows_of(kel_data_tree* element) {
    legend_row out;
    kel_data_tree* strings = element->find_child_named("strings");
    kel_data_tree* positions = element->find_child_named("symb_pos");
    for (std::uint32_t i = 1; strings && i <= strings->child_count(); ++i) {
        kel_string copy;
        copy.assign(strings->child_at(i)->get_string());
        out.texts.push_back(copy.get_utf8());
    }
    for (std::uint32_t i = 1; positions && i <= positions->child_count(); ++i)
        out.positions.push_back(positions->child_at(i)->get_integer());
    return out;
}

// The pointers are borrowed from the module's list: the setup must outlive them, and they come in
// drawing order, counted from 0 here but from 1 in symb_pos.
std::vector<const kel_vect_object*> graphics_of(const tq_mod_hist& h) {
    std::vector<const kel_vect_object*> out;
    for (const kel_vect_object* o : *h.legend_graphics()) out.push_back(o);
    return out;
}

// Three inputs on a map 1000 x 500 with M = 200.
struct legend_setup : hist_setup {
    legend_setup() {
        map->boxes = {{"a", test_box::kind::closed_poly, 0, 0, 10, 10},
                      {"b", test_box::kind::rect, 990, 490, 1000, 500}};
        // One value per map object in each list. The largest size is 200, and -150 stays below it
        // even without its sign, so 200 is the reference.
        add_input("Births")->list = {200, 10};
        add_input("Deaths")->list = {1, -150};
        add_input("Others")->list = {3, 4};
        // With the size fixed, a value v is drawn v * 10 / 200 long: 125 gives 6.25.
        hist->is_auto_size = false;
        hist->max_size = 10;
        hist->width = 2;
    }
};

TEST(HistogramLegend, ProportionalBarsFromTheReferenceDownAndTheInputSquares) {
    legend_setup s;
    ASSERT_TRUE(s.run()) << s.error();
    kel_data_tree* legend = s.hist->legend_tree();
    ASSERT_EQ(child_names(legend), (std::vector<std::string>{"prop", "elem"}));
    kel_data_tree* prop = legend->find_child_named("prop");
    kel_data_tree* elem = legend->find_child_named("elem");
    // Whole vectors are compared, so the order of the keys counts as well as their presence. Only
    // "prop" has pres and halign, only "elem" has invert_order.
    EXPECT_EQ(child_names(prop), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "right_pos", "pres", "halign"}));
    EXPECT_EQ(child_names(elem), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "invert_order", "right_pos"}));
    EXPECT_EQ(prop->find_child_named("pres")->get_integer(), 3);
    EXPECT_EQ(prop->find_child_named("halign")->get_integer(), 3);
    EXPECT_EQ(prop->find_child_named("symb_auto_size")->get_boolean(), 0);
    EXPECT_EQ(elem->find_child_named("symb_auto_size")->get_boolean(), 1);

    const legend_row bars = rows_of(prop);
    // Even steps from the reference down to a quarter of it: 200 / 4 = 50, and (200 - 50) / 2 = 75
    // between neighbours, hence 125.
    EXPECT_EQ(bars.texts, (std::vector<std::string>{"200", "125", "50"}));
    EXPECT_EQ(bars.positions, (std::vector<std::int32_t>{1, 2, 3}));
    // The run writes the automatic values back into user_values.
    EXPECT_EQ(s.hist->user_values, (std::vector<double>{200, 125, 50}));
    const legend_row squares = rows_of(elem);
    EXPECT_EQ(squares.texts, (std::vector<std::string>{"Births", "Deaths", "Others"}));
    // The numbering goes on after the three bars instead of starting again at 1.
    EXPECT_EQ(squares.positions, (std::vector<std::int32_t>{4, 5, 6}));

    const auto g = graphics_of(*s.hist);
    ASSERT_EQ(g.size(), 6u);
    const double heights[] = {10, 6.25, 2.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(g[i]->bounds.height(), heights[i]);
        EXPECT_DOUBLE_EQ(g[i]->bounds.width(), 2);
        // Opposite ends sum to zero: the bar is centred on y = 0, whatever its height.
        EXPECT_DOUBLE_EQ(g[i]->bounds.min.y + g[i]->bounds.max.y, 0);
        EXPECT_EQ(g[i]->get_fill_color()->color, kel_color_pool_get_rgb(178, 178, 178));
        EXPECT_EQ(g[i]->get_stroke_color()->color, s.hist->stroke()->color);
    }
    for (int i = 3; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(g[i]->bounds.width(), 1);
        EXPECT_DOUBLE_EQ(g[i]->bounds.height(), 1);
        // Fills are counted from 1 and the squares start at index 3, so i - 2 gives input 1 for
        // the first square.
        EXPECT_EQ(g[i]->get_fill_color()->color,
                  tq_fill_at(s.hist->fill_list(), static_cast<std::uint32_t>(i - 2))->color);
    }
    // 1000 x 500: 17 high.
    EXPECT_DOUBLE_EQ(s.hist->caption_height, 17);
}

TEST(HistogramLegend, EdgeCasesOfTheProportionalBars) {
    // `set` changes a fresh setup before its run; `heights` has one entry per expected bar, so it
    // also fixes how many drawings there are.
    struct edge {
        const char* what;
        std::function<void(tq_mod_hist&)> set;
        std::vector<std::string> texts;
        std::vector<double> heights;
    };
    const edge cases[] = {
        {"one step", [](tq_mod_hist& h) { h.prj_steps = 1; }, {"200"}, {10}},
        {"no step", [](tq_mod_hist& h) { h.prj_steps = 0; }, {}, {}},
        {"user values beyond the list",
         [](tq_mod_hist& h) {
             // Two values for four steps: the missing ones count as 0 and still get a text and a
             // bar of no height, so texts and drawings stay paired. 100 gives 100 * 10 / 200 = 5.
             h.is_auto_values = false;
             h.prj_steps = 4;
             h.user_values = {100, 40};
         },
         {"100", "40", "0", "0"},
         {5, 2, 0, 0}},
        // A negative value: as long as its size, the sign in its text.
        {"negative user value",
         [](tq_mod_hist& h) {
             h.is_auto_values = false;
             h.prj_steps = 1;
             h.user_values = {-100};
         },
         {"-100"},
         {5}},
        {"no fill and no outline",
         [](tq_mod_hist& h) {
             // With neither fill nor outline a bar would be invisible, so bars and texts are both
             // left out; the input squares remain.
             h.empty_symb = true;
             h.has_stroke = false;
         },
         {},
         {}},
        {"fixed digits",
         [](tq_mod_hist& h) {
             // The four digits before the point do not pad the text: 200 reads "200.0". Two steps
             // are just the ends, 200 and 50.
             h.is_prec_auto = false;
             h.precision_before = 4;
             h.precision_after = 1;
             h.prj_steps = 2;
         },
         {"200.0", "50.0"},
         {10, 2.5}},
    };
    for (const edge& c : cases) {
        SCOPED_TRACE(c.what);
        legend_setup s;
        c.set(*s.hist);
        ASSERT_TRUE(s.run()) << s.error();
        const legend_row bars = rows_of(s.hist->legend_tree()->find_child_named("prop"));
        EXPECT_EQ(bars.texts, c.texts);
        const auto g = graphics_of(*s.hist);
        // The 3 are the input squares, present in every case.
        ASSERT_EQ(g.size(), c.heights.size() + 3);
        for (std::size_t i = 0; i < c.heights.size(); ++i) EXPECT_DOUBLE_EQ(g[i]->bounds.height(), c.heights[i]);
        EXPECT_EQ(rows_of(s.hist->legend_tree()->find_child_named("elem")).texts.size(), 3u);
    }
    // Without a reference value no bar at all; the legend's both elements
    // are still written.
    legend_setup s;
    // With is_max_size off the reference comes from `value`, and 0 gives no scale to draw by.
    s.hist->is_max_size = false;
    s.hist->value = 0;
    ASSERT_TRUE(s.run()) << s.error();
    EXPECT_TRUE(rows_of(s.hist->legend_tree()->find_child_named("prop")).texts.empty());
    EXPECT_EQ(graphics_of(*s.hist).size(), 3u);
}

TEST(HistogramLegend, UserTextsAreCompletedWithTheInputNames) {
    legend_setup s;
    s.hist->auto_strings = false;
    s.hist->user_strings().clear();
    // One text for three inputs: the run must keep it and append the names of the second and
    // third.
    s.hist->user_strings().push_back(tq_copy_text(nullptr));
    ASSERT_TRUE(s.hist->user_strings().back()->set_utf8("Mine"));
    s.hist->halign = 2;
    ASSERT_TRUE(s.run()) << s.error();
    EXPECT_EQ(rows_of(s.hist->legend_tree()->find_child_named("elem")).texts,
              (std::vector<std::string>{"Mine", "Deaths", "Others"}));
    // The completion is stored in the module's own list, not just in the tree.
    ASSERT_EQ(s.hist->user_strings().size(), 3u);
    EXPECT_EQ(std::string(s.hist->user_strings()[2]->get_utf8()), "Others");
    EXPECT_EQ(s.hist->legend_tree()->find_child_named("prop")->find_child_named("halign")->get_integer(), 2);
    // halign belongs to the bars alone; the squares' element does not get the key.
    EXPECT_EQ(s.hist->legend_tree()->find_child_named("elem")->find_child_named("halign"), nullptr);

    // No legend shown: nothing built.
    legend_setup t;
    t.hist->show_caption = false;
    ASSERT_TRUE(t.run()) << t.error();
    // The tree and the drawing list still exist, only empty, so callers can read them without a
    // null check.
    EXPECT_EQ(t.hist->legend_tree()->child_count(), 0u);
    EXPECT_EQ(t.hist->legend_graphics()->count(), 0u);
}

}  // namespace hist_legend_test
