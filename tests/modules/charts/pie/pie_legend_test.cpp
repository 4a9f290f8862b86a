/*
 * Builds legends from small made-up inputs and compares the resulting tree with worked-out rows.
 * Each case sets members on a fresh pie module, runs it, then reads the "prop" element (the circle
 * sizes) and the "elem" element (one symbol per input) through rows_of or directly by key.
 * Parameters go in before run(), because the legend is read from what that run left behind. The
 * cases cover the automatic and user steps, the texts, fill and outline, a zero reference,
 * Portions, and the order of keys inside an element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/charts/pie/mod_pie.h"
#include "tests/modules/charts/pie/pie_test_support.h"

namespace pie_legend_test {

namespace {

// One element of the legend tree as the tests compare it: its rows'
// symbols (diameter, end angle, fill, stroke) and texts.
struct legend_rows {
    // The four symbol vectors grow together, one entry per arc, while texts is filled from another
    // branch of the tree. Their lengths can therefore differ, and the tests check symbols and
    // texts separately.
    std::vector<double> diameters;
    std::vector<double> ends;
    std::vector<const kel_color*> fills;
    std::vector<bool> stroked;
    std::vector<std::string> texts;
};

// The integers under "symb_pos" are positions in legend_graphics(), so each row is followed from
// the tree to its arc there. child_at counts from 1. An element that is absent gives empty
// vectors, the same as an element without rows, so a test that must tell them apart also checks
// kinds_of.
legend_rows rows_of(const tq_mod_pie& m, const char* kind) {
    legend_rows out;
    kel_data_tree* element = m.legend_tree()->find_child_named(kind);
    if (!element) return out;
    kel_data_tree* positions = element->find_child_named("symb_pos");
    kel_data_tree* strings = element->find_child_named("strings");
    for (std::uint32_t i = 1; positions && i <= positions->child_count(); ++i) {
        const auto* arc = dynamic_cast<const kel_varc*>(
            kel_vect_list::get_node_data(m.legend_graphics()->node_at(positions->child_at(i)->get_integer())));
        // A node that is not a kel_varc adds nothing, so it shows up as a length mismatch in the
        // comparison rather than as a zero diameter.
        if (!arc) continue;
        out.diameters.push_back(arc->x_radius * 2);
        out.ends.push_back(arc->end_angle);
        out.fills.push_back(arc->get_fill_color() ? arc->get_fill_color()->color : nullptr);
        out.stroked.push_back(arc->get_stroke_color() != nullptr);
    }
    for (std::uint32_t i = 1; strings && i <= strings->child_count(); ++i)
        out.texts.push_back(utf8(strings->child_at(i)->get_string()));
    return out;
}

std::vector<std::string> kinds_of(const tq_mod_pie& m) { return child_names(m.legend_tree()); }

// The ASSERT leaves only this helper, not the calling test. It keeps the loop from indexing past a
// shorter result.
void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

// Proportional pies whose largest total is 1000, pies of diameter 10.
struct thousand : pie_setup<tq_mod_pie> {
    // Three named inputs over two squares. The names matter because they become the automatic
    // legend texts.
    thousand() {
        for (const char* name : {"births", "deaths", "others"}) {
            symb_parent* p = add({});
            kel_string text(name);
            EXPECT_TRUE(p->set_name(&text));
        }
        // Values run by input, then by square: the first square totals 600 + 300 + 100 = 1000 and
        // the second 100 + 50 + 50 = 200. The 1000 is the reference that gets diameter 10.
        parents[0]->values = {600, 100};
        parents[1]->values = {300, 50};
        parents[2]->values = {100, 50};
        squares(2);
        fixed_size(10);
        pie->proportionnal = true;
    }
};

// Fills are compared by address, which relies on the pool handing back the same object for the
// same red, green and blue.
const kel_color* grey() { return kel_color_pool_get_rgb(178, 178, 178); }

}  // namespace

TEST(PieLegend, ProportionalSteps) {
    struct row {
        const char* what;
        std::function<void(tq_mod_pie&)> set;
        std::vector<double> diameters;
        std::vector<std::string> texts;
        std::vector<double> user_values;  // after the build
    };
    // Areas, not diameters, follow the values: 500 of 1000 gives 10 * sqrt(0.5) = 7.0710678, and
    // 250 gives 10 * sqrt(0.25) = 5. The automatic steps go down by a constant factor to a quarter
    // of the largest, so three steps are 1000, 500, 250 and two are 1000, 250.
    const std::vector<row> rows = {
        {"three automatic steps", [](tq_mod_pie&) {}, {10, 7.0710678, 5}, {"1 000", "500", "250"}, {1000, 500, 250}},
        {"one step", [](tq_mod_pie& m) { m.prj_steps = 1; }, {10}, {"1 000"}, {1000}},
        {"no step", [](tq_mod_pie& m) { m.prj_steps = 0; }, {}, {}, {}},
        {"user values, one missing",
         [](tq_mod_pie& m) {
             m.is_auto_values = false;
             m.prj_steps = 3;
             // Two values for three steps: the third row is drawn with diameter 0 and text "0",
             // the rows keep the user's order instead of being sorted, and the list itself is not
             // lengthened.
             m.user_values = {250, 1000};
         },
         {5, 10, 0},
         {"250", "1 000", "0"},
         {250, 1000}},
        {"fixed digits",
         [](tq_mod_pie& m) {
             m.prj_steps = 2;
             m.is_prec_auto = false;
             // Five digits before the point do not pad the text: 250 is written "250.0", without
             // leading zeros.
             m.prj_precision_before = 5;
             m.prj_precision_after = 1;
         },
         {10, 5},
         {"1 000.0", "250.0"},
         {1000, 250}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        thousand s;
        r.set(*s.pie);
        ASSERT_TRUE(s.run());
        // Holds for the row without steps too: "prop" stays in the tree, just without rows.
        EXPECT_EQ(kinds_of(*s.pie), (std::vector<std::string>{"prop", "elem"}));
        const legend_rows prop = rows_of(*s.pie, "prop");
        expect_near(prop.diameters, r.diameters);
        EXPECT_EQ(prop.texts, r.texts);
        // Automatic steps are written back into user_values, so the list matches the rows shown,
        // and it ends up empty when there is no step.
        EXPECT_EQ(s.pie->user_values, r.user_values);
        for (const kel_color* fill : prop.fills) EXPECT_EQ(fill, grey());
    }
}

TEST(PieLegend, InputSymbolsAndTexts) {
    thousand s;
    // Without a full circle the input symbols stop at 270 degrees; the second run below expects
    // 360.
    s.pie->full_circle = false;
    s.pie->prj_is_auto_strings = false;
    const kel_string mine("Mine");
    // One text for three inputs. The run keeps "Mine" and fills the two missing entries with the
    // names of the second and third inputs, so the list grows to 3.
    s.pie->prj_user_string.push_back(tq_copy_text(&mine));
    ASSERT_TRUE(s.run());
    const legend_rows elem = rows_of(*s.pie, "elem");
    expect_near(elem.diameters, {1, 1, 1});
    expect_near(elem.ends, {270, 270, 270});
    EXPECT_EQ(elem.texts, (std::vector<std::string>{"Mine", "deaths", "others"}));
    ASSERT_EQ(s.pie->prj_user_string.size(), 3u);
    EXPECT_EQ(utf8(s.pie->prj_user_string[2].get()), "others");
    EXPECT_EQ(elem.fills,
              (std::vector<const kel_color*>{tq_mod_prj::default_class_colour(0), tq_mod_prj::default_class_colour(1),
                                             tq_mod_prj::default_class_colour(2)}));

    // Automatic texts are the inputs' names, copied for the user.
    s.pie->prj_is_auto_strings = true;
    s.pie->full_circle = true;
    // Second run of the same module: the automatic texts must replace "Mine", and the legend must
    // be rebuilt rather than added to.
    ASSERT_TRUE(s.run());
    EXPECT_EQ(rows_of(*s.pie, "elem").texts, (std::vector<std::string>{"births", "deaths", "others"}));
    expect_near(rows_of(*s.pie, "elem").ends, {360, 360, 360});
}

TEST(PieLegend, WhichElementsAndSymbols) {
    // Fixed pies: only "elem".
    {
        thousand s;
        s.pie->proportionnal = false;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(kinds_of(*s.pie), (std::vector<std::string>{"elem"}));
        EXPECT_EQ(s.pie->legend_tree()->find_child_named("elem")->find_child_named("halign"), nullptr);
    }
    // Neither filled nor outlined: no proportional symbol; outlined only:
    // symbols without fill.
    for (const bool stroke : {false, true}) {
        SCOPED_TRACE(stroke);
        thousand s;
        s.pie->empty_symb = true;
        s.pie->has_stroke = stroke;
        ASSERT_TRUE(s.run());
        const legend_rows prop = rows_of(*s.pie, "prop");
        EXPECT_EQ(prop.diameters.size(), stroke ? 3u : 0u);
        // Runs zero times when there is no stroke, where the size check above is the whole test.
        for (std::size_t i = 0; i < prop.fills.size(); ++i) {
            EXPECT_EQ(prop.fills[i], nullptr);
            EXPECT_TRUE(prop.stroked[i]);
        }
        // The input symbols stay at three in both cases; only their outline follows has_stroke.
        EXPECT_EQ(rows_of(*s.pie, "elem").stroked, std::vector<bool>(3, stroke));
    }
    // No reference: neither element has rows.
    {
        thousand s;
        // With the automatic maximum off, the reference is the given value, here 0, which no
        // circle can be scaled against.
        s.pie->is_max_size = false;
        s.pie->value = 0;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(kinds_of(*s.pie), (std::vector<std::string>{"prop", "elem"}));
        EXPECT_TRUE(rows_of(*s.pie, "prop").texts.empty());
        EXPECT_TRUE(rows_of(*s.pie, "elem").texts.empty());
    }
    // Portions: a "prop" element on the largest single value.
    {
        // Each add() is one input, so the squares hold 40 and 90, then 10 and 10. The single step
        // reads 90, the largest single value, and not 130, the largest total.
        pie_setup<tq_mod_port> s;
        s.add({40, 10});
        s.add({90, 10});
        s.squares(2);
        s.fixed_size(10);
        s.pie->prj_steps = 1;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(rows_of(*s.pie, "prop").texts, (std::vector<std::string>{"90"}));
    }
}

TEST(PieLegend, ElementKeys) {
    thousand s;
    s.pie->halign = 0;
    s.pie->col_nb = 2;
    // Moves the far corner of the first input's second shape to (2000, 1000), which sets the map
    // extent the caption height is derived from.
    s.parents[0]->shapes[1] = {test_box::kind::closed_poly, 1990, 990, 2000, 1000, "b"};
    s.pie->prop_invert = true;
    ASSERT_TRUE(s.run());
    // The map spans 2000 x 1000: text height 34.
    EXPECT_NEAR(s.pie->caption_height, 34, 1e-9);
    kel_data_tree* prop = s.pie->legend_tree()->find_child_named("prop");
    kel_data_tree* elem = s.pie->legend_tree()->find_child_named("elem");
    ASSERT_TRUE(prop && elem);
    // The comparison includes the order of the keys. "prop" has one key more than "elem", the
    // closing "halign".
    EXPECT_EQ(child_names(prop), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "invert_order", "right_pos", "halign"}));
    EXPECT_EQ(child_names(elem), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "invert_order", "right_pos"}));
    // The module's halign of 0 is stored as 3 in the element, so the two numberings must not be
    // mixed up.
    EXPECT_EQ(prop->find_child_named("halign")->get_integer(), 3);
    EXPECT_EQ(prop->find_child_named("col_nb")->get_integer(), 2);
    EXPECT_EQ(prop->find_child_named("invert_order")->get_boolean(), 1);
    EXPECT_EQ(elem->find_child_named("invert_order")->get_boolean(), 0);
    // The proportional symbols keep their own diameters, so automatic sizing is off for them,
    // while the input symbols, all of diameter 1, have it on.
    EXPECT_EQ(prop->find_child_named("symb_auto_size")->get_boolean(), 0);
    EXPECT_EQ(elem->find_child_named("symb_auto_size")->get_boolean(), 1);
    EXPECT_DOUBLE_EQ(elem->find_child_named("height")->get_double(), 34);
    // Positions count the graphics: proportional symbols first.
    kel_data_tree* positions = elem->find_child_named("symb_pos");
    ASSERT_EQ(positions->child_count(), 3u);
    // Three automatic steps take positions 1 to 3, so the three inputs take 4 to 6.
    EXPECT_EQ(positions->child_at(1)->get_integer(), 4);
    EXPECT_EQ(positions->child_at(3)->get_integer(), 6);
}

}  // namespace pie_legend_test
