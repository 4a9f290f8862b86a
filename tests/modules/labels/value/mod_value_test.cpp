/*
 * Checks the value labels module without a window: given a parent's objects and data, which labels
 * it draws, with what text, place and style, and what legend goes with them. Tests that compute
 * labels build a value_setup, fill the parent's objects, values, texts, classes or flags, set
 * parameters on the labels, run, and read the drawing, the legend and the messages back.
 * Parameters must be set before the run, because sizes and legend heights are worked out during
 * it. The county test compares with a fixture that is read once and shared, while the save and
 * load tests use modules in a group of their own and pass a parameter tree between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/work.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/value/mod_value.h"
#include "tests/modules/labels/value/value_test_support.h"
#include "tests/support/fixtures.h"

namespace mod_value_test {

using value_test::drawn_label;
using value_test::label_parent;
using value_test::label_texts;
using value_test::labels_of;
using value_test::map_object;
using value_test::value_setup;
using texts = std::vector<std::string>;

// The counties of the fixture written by GDAL and Python: a point inside
// each, its code and name, two numbers and their texts.
struct county {
    // The members stand in the column order of the fixture file, because the loader fills the
    // struct by position. Exchanging two of the strings would still compile, but would compare
    // labels with the wrong texts.
    std::string fips, name;
    double x = 0, y = 0, births = 0, rate = 0;
    std::string births_display, births_fixed, rate_display, rate_fixed;
};
// The box and the automatic size come from two lines of their own in the file. An auto_size of 0
// means that its line was not read, which the loader reports.
struct county_fixture {
    std::vector<county> counties;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0, auto_size = 0;
};

// The lambda runs on the first call and its result stays in the static, so the file is parsed once
// and the returned reference holds for the whole test program.
const county_fixture& counties() {
    static const county_fixture fixture = [] {
        county_fixture out;
        const std::string path = ostrel_test::fixture_file("modules/labels/nc_labels.txt");
        std::istringstream in(ostrel_test::fixture_bytes(path));
        std::string line;
        while (std::getline(in, line)) {
            // Skipping blank lines also protects f[0] below: splitting an empty line gives no
            // field at all.
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> f;
            std::istringstream fields(line);
            // getline yields nothing after a final tab, so a row whose last column is empty counts
            // nine fields instead of ten and is not taken as a county. The count of 100 checked
            // after the loop brings such a loss to light.
            for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
            // The number of fields is part of each test, so the indices used in a branch exist. A
            // line of another shape is passed over without a message, and stod throws on a field
            // that does not start with a number.
            if (f[0] == "extent" && f.size() == 5) {
                out.min_x = std::stod(f[1]);
                out.min_y = std::stod(f[2]);
                out.max_x = std::stod(f[3]);
                out.max_y = std::stod(f[4]);
            } else if (f[0] == "auto_size" && f.size() == 2) {
                out.auto_size = std::stod(f[1]);
            } else if (f.size() == 10) {
                out.counties.push_back({f[0], f[1], std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), std::stod(f[5]),
                                        f[6], f[7], f[8], f[9]});
            }
        }
        (void)ostrel_test::fixture_loaded(out.counties.size() == 100 && out.auto_size > 0, path);
        return out;
    }();
    return fixture;
}

// The counties as points with their codes and names, and one of their
// numbers as numeric data.
void lay_counties(label_parent& parent, bool rate) {
    // Objects and values are pushed in pairs, so the k-th value belongs to the k-th object and to
    // the k-th county of the fixture. The comparison by index in the county test rests on this
    // order.
    for (const county& c : counties().counties) {
        parent.objects.push_back({c.x, c.y, c.fips, c.name});
        parent.values.push_back(rate ? c.rate : c.births);
    }
}

// Every county gets its label at its point, in file order, with the text
// Python writes for the number (display form, or the fixed form 4.1 with
// its exponent form), the code or the name; the automatic size follows the
// points' box and the county count.
TEST(ValueLabels, CountiesAsGdalAndPythonWriteThem) {
    const county_fixture& fixture = counties();
    ASSERT_EQ(fixture.counties.size(), 100u);
    struct mode_case {
        const char* what;
        bool rate, fixed, name, id;
    };
    // With name and id both false the label shows the number; the two last rows leave rate and
    // fixed false because their texts do not depend on a number.
    const mode_case cases[] = {{"births, display form", false, false, false, false},
                               {"births, fixed 4.1", false, true, false, false},
                               {"rate, display form", true, false, false, false},
                               {"rate, fixed 4.1", true, true, false, false},
                               {"names", false, false, true, false},
                               {"identifiers", false, false, false, true}};
    for (const mode_case& mode : cases) {
        SCOPED_TRACE(mode.what);
        // A setup for each case keeps the parameters and the computed size of one case out of the
        // next.
        value_setup s(dg_data_type::numeric);
        lay_counties(*s.parent, mode.rate);
        s.labels->is_prec_auto = !mode.fixed;
        // Both precisions are set in the display cases too, where the expected text is still the
        // display form: with automatic precision they must have no effect.
        s.labels->precision_before = 4;
        s.labels->precision_after = 1;
        // Just one of the three switches is on in each case, the value being what remains when
        // neither name nor identifier is asked for.
        s.labels->val_data = !mode.name && !mode.id;
        s.labels->val_name = mode.name;
        s.labels->val_id = mode.id;
        // The shift differs in size and sign between x and y, so exchanged axes or a lost sign
        // would show in the positions below.
        s.labels->prj_delta = kel_vector(0.25, -0.125, 0);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.labels));
        EXPECT_EQ(s.labels->input_kind(), tq_value_input::numeric);
        // The run itself writes val_size here, as the test leaves automatic sizing as the module
        // sets it up.
        EXPECT_NEAR(s.labels->val_size, fixture.auto_size, 1e-12);

        const std::vector<drawn_label> drawn = labels_of(*s.labels);
        // An assertion and not an expectation, because the loop uses one index for both lists and
        // would read past the shorter one.
        ASSERT_EQ(drawn.size(), fixture.counties.size());
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            const county& c = fixture.counties[k];
            SCOPED_TRACE(c.name);
            // The identifier is looked at first, then the name, then the number, of which rate
            // picks the column and fixed the form. For a rate in fixed form the expected text is
            // rate_fixed.
            const std::string expected = mode.id     ? c.fips
                                         : mode.name ? c.name
                                         : mode.rate ? (mode.fixed ? c.rate_fixed : c.rate_display)
                                                     : (mode.fixed ? c.births_fixed : c.births_display);
            EXPECT_EQ(drawn[k].text, expected);
            // A label carries the code and name of its county whatever its text shows, so these
            // two checks are the same in all six cases.
            EXPECT_EQ(drawn[k].id, c.fips);
            EXPECT_EQ(drawn[k].name, c.name);
            EXPECT_NEAR(drawn[k].x, c.x + 0.25, 1e-9);
            EXPECT_NEAR(drawn[k].y, c.y - 0.125, 1e-9);
        }
    }
}

// Every label is a centred text of the labels' height, font and colour,
// boxed in the background colour only when not transparent; a size of the
// user's own stays.
TEST(ValueLabels, StyleOfEveryLabel) {
    for (const bool transparent : {true, false}) {
        value_setup s(dg_data_type::numeric);
        s.parent->objects = {{1, 2, "a"}, {5, 2, "b"}};
        s.parent->values = {3, 4};
        // With automatic sizing on, the run would put its own size in place of the 0.75.
        s.labels->is_auto_size = false;
        s.labels->val_size = 0.75;
        s.labels->is_transparant = transparent;
        kel_color red(200, 0, 0);
        kel_color yellow(255, 255, 0);
        s.labels->stroke()->color = kel_color_pool_get(red);
        s.labels->back_color()->color = kel_color_pool_get(yellow);
        ASSERT_TRUE(s.labels->val_font()->set_utf8("family:DejaVu Serif-face:Bold"));
        ASSERT_TRUE(s.run());
        EXPECT_DOUBLE_EQ(s.labels->val_size, 0.75);
        ASSERT_EQ(s.labels->map_drawing()->count(), 2u);
        for (const kel_vect_object* o : *s.labels->map_drawing()) {
            // The drawing holds general vector objects; the cast gives null for anything but a
            // text, and the assertion stops before it is used.
            const auto* t = dynamic_cast<const kel_vtext*>(o);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->get_anchor(), kel_anchor_centre);
            EXPECT_DOUBLE_EQ(t->get_size(), 0.75);
            ASSERT_TRUE(t->get_font());
            EXPECT_EQ(utf8(t->get_font()->text), "family:DejaVu Serif-face:Bold");
            ASSERT_TRUE(t->get_stroke_color());
            EXPECT_EQ(t->get_stroke_color()->color, s.labels->stroke()->color);
            if (transparent) {
                // Transparent means that the text has no fill attribute at all, not one with an
                // invisible colour.
                EXPECT_EQ(t->get_fill_color(), nullptr);
            } else {
                ASSERT_NE(t->get_fill_color(), nullptr);
                EXPECT_EQ(t->get_fill_color()->color, s.labels->back_color()->color);
            }
        }
    }
}

// The text of a label by the parent's data type; a map parent turns value
// labels into name labels, and the parameters keep the switch.
TEST(ValueLabels, TextByInputType) {
    // One row per data type of the parent: the input kind the module must recognise, and the texts
    // of the three labels in object order.
    struct type_case {
        dg_data_type kind;
        tq_value_input input;
        texts expected;
    };
    const type_case cases[] = {
        {dg_data_type::numeric, tq_value_input::numeric, {"1 234.5", "-0.25", "12 345 678.9"}},
        {dg_data_type::text, tq_value_input::text, {"  spaced  ", "x", "é ü"}},
        {dg_data_type::map, tq_value_input::map, {"Alpha", "", "Gamma"}},
        {dg_data_type::quantified, tq_value_input::quantified, {"3", "1", "2"}},
        {dg_data_type::qualitative, tq_value_input::qualitative, {"low", "high", "low"}},
    };
    for (const type_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        value_setup s(c.kind);
        // The second object has no name, which is why the map case expects an empty text in the
        // middle and still three labels.
        s.parent->objects = {{0, 0, "a", "Alpha"}, {2, 0, "b"}, {4, 0, "c", "Gamma"}};
        s.parent->values = {1234.5, -0.25, 12345678.9};
        // The same array has two meanings: for a text parent it holds one text per object, for a
        // qualitative one the names of the classes.
        s.parent->texts = c.kind == dg_data_type::text ? texts{"  spaced  ", "x", "é ü"} : texts{"low", "high"};
        // A quantified label prints the class number itself, so 3, 1, 2 come out as they are. A
        // qualitative label uses the number to pick a name, counting from 1: classes 1, 2, 1 with
        // the names low and high give low, high, low.
        s.parent->classes = c.kind == dg_data_type::quantified ? std::vector<std::int32_t>{3, 1, 2}
                                                               : std::vector<std::int32_t>{1, 2, 1};
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.labels));
        EXPECT_EQ(s.labels->input_kind(), c.input);
        EXPECT_EQ(label_texts(*s.labels), c.expected);
        // The tree from save_parameters belongs to the caller, and kel_owned releases it at the
        // end of the case.
        kel_owned<kel_data_tree> saved(s.labels->save_parameters());
        ASSERT_TRUE(saved);
        const bool map = c.kind == dg_data_type::map;
        // Saved after the run, so the tree shows the switches as the run left them: for a map,
        // value off and name on, although the test set neither.
        EXPECT_EQ(value_test::boolean_of(saved.get(), "val_data"), map ? 0 : 1);
        EXPECT_EQ(value_test::boolean_of(saved.get(), "val_name"), map ? 1 : 0);
        EXPECT_EQ(saved->get_child_integer("input_type"), static_cast<int>(c.input));
    }
}

// A fixed text before or after the value, one blank between; numbers are
// trimmed of the padding of their fixed form before the text is added,
// texts are not trimmed.
TEST(ValueLabels, FixedTextAroundTheValue) {
    struct text_case {
        dg_data_type kind;
        bool after, automatic;
        const char* added;
        const char* expected;
    };
    // The text " a " followed by "!" shows two blanks, its own last one and the separating one. An
    // empty addition brings no separator: " a " stays three characters long, and the number gets
    // no blank in front.
    const text_case cases[] = {
        {dg_data_type::numeric, false, true, "about", "about 1 234.5"},
        {dg_data_type::numeric, true, true, "km", "1 234.5 km"},
        {dg_data_type::numeric, true, false, "km", "1 234.50 km"},
        {dg_data_type::numeric, false, false, "", "1 234.50"},
        {dg_data_type::text, true, true, "!", " a  !"},
        {dg_data_type::text, false, true, "", " a "},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.expected);
        value_setup s(c.kind);
        s.parent->objects = {{0, 0, "a"}};
        s.parent->values = {1234.5};
        s.parent->texts = {" a "};
        ASSERT_TRUE(s.labels->add_text()->set_utf8(c.added));
        s.labels->add_text_after = c.after;
        s.labels->is_prec_auto = c.automatic;
        // Nine places before the point are more than the four digits of 1234.5 need, so the fixed
        // form has padding to lose; two places after it give 1 234.50. The rows with automatic
        // precision ignore both and show 1 234.5.
        s.labels->precision_before = 9;
        s.labels->precision_after = 2;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(label_texts(*s.labels), texts{c.expected});
    }
}

// Value labels skip what has no value; name and identifier labels label
// every polygon, point and rectangle, an object without name with an empty
// text; other objects never get a label.
TEST(ValueLabels, WhatGetsALabel) {
    // With name and id both false the case is about value labels.
    struct mode_case {
        bool name, id;
        texts expected;
    };
    // In value mode q and r drop out through their flags, which leaves 1 and 4. The name and
    // identifier modes disregard the flags, so q and r come back, q with an empty name.
    const mode_case cases[] = {
        {false, false, {"1", "4"}}, {true, false, {"P", "", "R", "S"}}, {false, true, {"p", "q", "r", "s"}}};
    for (const mode_case& c : cases) {
        value_setup s(dg_data_type::numeric);
        // One object of each kind, so that the kind alone decides in the name and identifier
        // modes. The last one, of kind plain, has an identifier, a name, a value and a clear flag,
        // and still gets no label in any mode.
        s.parent->objects = {{0, 0, "p", "P", test_box::kind::closed_poly, false},
                             {2, 0, "q", "", test_box::kind::open_poly, false},
                             {4, 0, "r", "R", test_box::kind::rect, false},
                             {6, 0, "s", "S", test_box::kind::point},
                             {8, 0, "g", "G", test_box::kind::plain, false}};
        s.parent->values = {1, 2, 3, 4, 5};
        // A flag other than 0 marks the object at the same index as having no value.
        s.parent->flags = {0, 1, 1, 0, 0};
        s.labels->val_data = !c.name && !c.id;
        s.labels->val_name = c.name;
        s.labels->val_id = c.id;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(label_texts(*s.labels), c.expected);
    }
}

// A faulty parent: items and flags beyond the parent's counts have no
// value, a class outside the class names neither; a parent that fails or
// lacks the arrays of its type fails the module with its message. Nothing
// is read out of bounds (the sanitizers watch).
TEST(ValueLabels, FaultyParents) {
    {
        value_setup s(dg_data_type::numeric);
        s.parent->objects = {{0, 0, "a"}, {1, 0, "b"}, {2, 0, "c"}, {3, 0, "d"}};
        // Object c has a flag but no value and d has neither, so the bound of each array has to be
        // checked on its own.
        s.parent->values = {10, 20};  // two values for four objects
        s.parent->flag_count = 3;     // three flags
        ASSERT_TRUE(s.run());
        EXPECT_EQ(label_texts(*s.labels), (texts{"10", "20"}));
    }
    {
        value_setup s(dg_data_type::qualitative);
        s.parent->objects = {{0, 0, "a"}, {1, 0, "b"}, {2, 0, "c"}, {3, 0, "d"}};
        s.parent->texts = {"one", "two"};
        // Class numbers count from 1 and there are two names: 2 gives "two", 7 lies above the
        // range, 0 and -1 below it. One label is left of four objects, and the run still succeeds.
        s.parent->classes = {2, 7, 0, -1};
        ASSERT_TRUE(s.run());
        EXPECT_EQ(label_texts(*s.labels), (texts{"two"}));
    }
    {
        value_setup s(dg_data_type::text);
        s.parent->objects = {{0, 0, "a"}, {1, 0, "b"}};
        // The second object has no text of its own and is left out, not labelled with an empty
        // text.
        s.parent->texts = {"only"};
        ASSERT_TRUE(s.run());
        EXPECT_EQ(label_texts(*s.labels), (texts{"only"}));
    }
    struct broken_case {
        const char* what;
        dg_data_type kind;
        bool fail, values, texts, flags;
    };
    // Each row breaks one thing. The failed parent still offers its arrays, so the failure itself
    // must be what stops the module; the other rows withhold an array that the data type needs:
    // values and flags for numbers, texts for a text parent, class names for a qualitative one.
    const broken_case broken[] = {{"failed parent", dg_data_type::numeric, true, true, true, true},
                                  {"no values", dg_data_type::numeric, false, false, true, true},
                                  {"no flags", dg_data_type::numeric, false, true, true, false},
                                  {"no texts", dg_data_type::text, false, true, false, true},
                                  {"no class names", dg_data_type::qualitative, false, true, false, true}};
    for (const broken_case& b : broken) {
        SCOPED_TRACE(b.what);
        value_setup s(b.kind);
        s.parent->objects = {{0, 0, "a"}};
        s.parent->values = {1};
        s.parent->texts = {"t"};
        s.parent->classes = {1};
        s.parent->fail = b.fail;
        s.parent->give_values = b.values;
        s.parent->give_texts = b.texts;
        s.parent->give_flags = b.flags;
        EXPECT_FALSE(s.run());
        // After a failed run the module reports no input kind and its drawing is empty, so nothing
        // half made is left for a reader of the labels.
        EXPECT_EQ(s.labels->input_kind(), tq_value_input::none);
        EXPECT_EQ(s.labels->map_drawing()->count(), 0u);
        const texts messages = messages_of(*s.labels);
        EXPECT_FALSE(messages.empty());
        // The expectation above does not end the test, so front() needs its own guard against an
        // empty list.
        if (!messages.empty()) {
            EXPECT_EQ(messages.front(), "Incorrect inputs from parent modules");
        }
    }
}

// A stop request ends the run without a message.
TEST(ValueLabels, StopFailsSilently) {
    value_setup s(dg_data_type::numeric);
    for (int i = 0; i < 5; ++i) {
        s.parent->objects.push_back({double(i), 0, "o" + std::to_string(i)});
        s.parent->values.push_back(i);
    }
    // The request is there before compute starts. The parent is run by itself first, so its data
    // are ready and the stop is the reason for the failure, not the input.
    s.labels->request_stop(false);
    s.parent->run();
    EXPECT_FALSE(s.labels->compute());
    EXPECT_TRUE(messages_of(*s.labels).empty());
    // Up to one of the five labels may have been drawn before the request is noticed; the test
    // leaves that open.
    EXPECT_LE(s.labels->map_drawing()->count(), 1u);
}

// The legend: one "dress" element with its keys in order, the sample (the
// title in the labels' style, without box, at the origin, fitted by the
// page to the legend's text height) and the caption; its automatic height
// is 1.7 % of the larger side of the labels' box. Without a caption of the
// user's, the legend names the variable: the input's name.
TEST(ValueLabels, Legend) {
    value_setup s(dg_data_type::numeric);
    // The points span 40 in x and 30 in y, so the larger side is 40 and the automatic caption
    // height 1.7 * 40 / 100 = 0.68.
    s.parent->objects = {{0, 0, "a"}, {40, 10, "b"}, {20, 30, "c"}};
    s.parent->values = {1, 2, 3};
    s.labels->prj_show_caption = true;
    // Boxes are switched on for the labels so that the sample's lack of a fill, checked below, is
    // a property of the legend and not of this setting.
    s.labels->is_transparant = false;
    s.labels->is_auto_size = false;
    s.labels->val_size = 2;
    ASSERT_TRUE(s.labels->prj_title_string()->set_utf8("123"));
    ASSERT_TRUE(s.labels->prj_user_string()->set_utf8("Births, 1974"));
    // The shift moves the labels on the map and leaves the size of their box as it is. The sample
    // must not follow it: its position is expected at 0, 0.
    s.labels->prj_delta = kel_vector(0, 10, 0);
    ASSERT_TRUE(s.run());
    EXPECT_NEAR(s.labels->caption_height, 1.7 * 40 / 100, 1e-12);

    kel_data_tree* legend = s.labels->legend_tree();
    ASSERT_EQ(legend->child_count(), 1u);
    // Children of a tree are numbered from 1, so child_at(1) is the first one here and in the
    // checks below.
    kel_data_tree* element = legend->child_at(1);
    EXPECT_EQ(utf8(element->name), "dress");
    // The element has key names of its own, which differ from those of the saved parameters:
    // caption_height, for one, is found here under "height".
    EXPECT_EQ(child_names(element), (texts{"symb_pos", "strings", "symb_auto_size", "text_color", "right_pos",
                                           "back_square", "font", "auto_height", "height", "space"}));
    EXPECT_EQ(value_test::boolean_of(element, "symb_auto_size"), 1);
    EXPECT_DOUBLE_EQ(value_test::double_of(element, "height"), s.labels->caption_height);
    EXPECT_EQ(element->get_child_integer("space"), 1);
    kel_data_tree* positions = element->find_child_named("symb_pos");
    kel_data_tree* strings = element->find_child_named("strings");
    ASSERT_EQ(positions->child_count(), 1u);
    EXPECT_EQ(positions->child_at(1)->get_integer(), 1);
    ASSERT_EQ(strings->child_count(), 1u);
    EXPECT_EQ(utf8(strings->child_at(1)->get_string()), "Births, 1974");

    ASSERT_EQ(s.labels->legend_graphics()->count(), 1u);
    const auto* sample = dynamic_cast<const kel_vtext*>(s.labels->legend_graphics()->first_object());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(utf8(sample->get_text()), "123");
    EXPECT_EQ(sample->get_anchor(), kel_anchor_centre);
    EXPECT_DOUBLE_EQ(sample->get_size(), 2);
    EXPECT_EQ(sample->get_fill_color(), nullptr);
    // A label on the map carries its object's identifier; the sample stands for no object and has
    // none.
    EXPECT_EQ(sample->get_id(), nullptr);
    EXPECT_DOUBLE_EQ(sample->get_position().x, 0);
    EXPECT_DOUBLE_EQ(sample->get_position().y, 0);

    // No caption of the user's: the input's name.
    const kel_string variable("Births 1979");
    ASSERT_TRUE(s.parent->set_name(&variable));
    // An empty caption is what makes the run fall back on the input's name, so the one set at the
    // start has to be cleared first.
    ASSERT_TRUE(s.labels->prj_user_string()->set_utf8(""));
    ASSERT_TRUE(s.run());
    // The legend is fetched from the module again after each run, not through the pointers taken
    // from the first one.
    EXPECT_EQ(utf8(s.labels->legend_tree()->child_at(1)->find_child_named("strings")->child_at(1)->get_string()),
              "Births 1979");
    // Were the name written into the parameter, the next run would take it for a caption of the
    // user's and keep it even after the input was renamed.
    EXPECT_EQ(utf8(s.labels->prj_user_string()), "") << "not kept as the user's";

    // A height of the user's own stays; no legend when it is not shown.
    s.labels->caption_auto_height = false;
    // The value 5 is far from the 0.68 the automatic rule gives for these points, so a height that
    // was recomputed would be noticed.
    s.labels->caption_height = 5;
    ASSERT_TRUE(s.run());
    EXPECT_DOUBLE_EQ(value_test::double_of(s.labels->legend_tree()->child_at(1), "height"), 5);
    s.labels->prj_show_caption = false;
    ASSERT_TRUE(s.run());
    // Hiding the caption must also clear what the run before had built, both the tree and the
    // sample drawing.
    EXPECT_EQ(s.labels->legend_tree()->child_count(), 0u);
    EXPECT_EQ(s.labels->legend_graphics()->count(), 0u);
}

// The 26 keys after the base's, in order, read back into a new module.
TEST(ValueLabels, SaveAndLoadEveryKey) {
    // Module a is changed by hand, saved, and loaded into b. Nothing sets b directly, so what it
    // holds afterwards comes from the tree or from its construction.
    owned_group g;
    tq_mod_value* a = make_in<tq_mod_value>(g.get());
    tq_mod_value* b = make_in<tq_mod_value>(g.get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(utf8(a->get_name()), "Values");
    EXPECT_EQ(utf8(a->prj_title_string()), "Values");
    a->val_data = false;
    a->val_id = true;
    ASSERT_TRUE(a->add_text()->set_utf8("hab."));
    a->add_text_after = false;
    a->is_prec_auto = false;
    a->precision_before = 5;
    a->precision_after = 3;
    a->prj_delta = kel_vector(1.5, -2, 0);
    ASSERT_TRUE(a->val_font()->set_utf8("family:Liberation Serif-face:Italic"));
    a->is_auto_size = false;
    a->val_size = 7.5;
    kel_color blue(0, 0, 200);
    a->stroke()->color = kel_color_pool_get(blue);
    a->is_transparant = false;
    a->back_color()->color = kel_color_pool_get(blue);
    a->prj_show_caption = true;
    ASSERT_TRUE(a->prj_title_string()->set_utf8("12"));
    ASSERT_TRUE(a->prj_user_string()->set_utf8("People"));
    a->text_color()->color = kel_color_pool_get(blue);
    a->right_pos = false;
    a->has_back_square = false;
    a->caption_auto_height = false;
    a->caption_height = 3.25;
    a->caption_space = 2;
    kel_owned<kel_data_tree> tree(a->save_parameters());
    ASSERT_TRUE(tree);
    const texts names = child_names(tree.get());
    // The order counts as well as the names, since the two lists are compared as sequences. A new
    // parameter of the module needs its key here at the place where it is saved.
    const texts keys = {"val_data",
                        "val_name",
                        "val_id",
                        "add_text",
                        "add_text_after",
                        "is_prec_auto",
                        "precision_before",
                        "precision_after",
                        "prj_delta",
                        "val_font",
                        "is_auto_size",
                        "val_size",
                        "stroke",
                        "is_transparant",
                        "back_color",
                        "prj_show_caption",
                        "prj_title_string",
                        "prj_user_string",
                        "text_color",
                        "right_pos",
                        "has_back_square",
                        "caption_font",
                        "caption_auto_height",
                        "caption_height",
                        "caption_space",
                        "input_type"};
    // Without this bound the iterator arithmetic in the next check would step in front of the
    // first name.
    ASSERT_GE(names.size(), keys.size());
    // The base class writes its keys first, so just the tail is compared and the number of base
    // keys does not matter.
    EXPECT_EQ(texts(names.end() - static_cast<std::ptrdiff_t>(keys.size()), names.end()), keys);
    kel_data_tree* captions = tree->find_child_named("prj_user_string");
    // The caption is saved as a list of strings even when there is one, and its single entry is
    // stored under the name "?".
    ASSERT_TRUE(captions && captions->is_type(kel_dt_string_list) && captions->child_count() == 1);
    EXPECT_EQ(utf8(captions->child_at(1)->name), "?");

    ASSERT_TRUE(b->load_parameters(tree.get()));
    // val_id is the one switch left on in a, and it must arrive in b as the one switch that is on.
    EXPECT_TRUE(!b->val_data && !b->val_name && b->val_id);
    EXPECT_EQ(utf8(b->add_text()), "hab.");
    EXPECT_FALSE(b->add_text_after);
    EXPECT_FALSE(b->is_prec_auto);
    EXPECT_EQ(b->precision_before, 5);
    EXPECT_EQ(b->precision_after, 3);
    EXPECT_DOUBLE_EQ(b->prj_delta.x, 1.5);
    EXPECT_DOUBLE_EQ(b->prj_delta.y, -2);
    EXPECT_EQ(utf8(b->val_font()), "family:Liberation Serif-face:Italic");
    EXPECT_FALSE(b->is_auto_size);
    EXPECT_DOUBLE_EQ(b->val_size, 7.5);
    EXPECT_EQ(b->stroke()->color, a->stroke()->color);
    EXPECT_FALSE(b->is_transparant);
    EXPECT_EQ(b->back_color()->color, a->back_color()->color);
    EXPECT_TRUE(b->prj_show_caption);
    EXPECT_EQ(utf8(b->prj_title_string()), "12");
    EXPECT_EQ(utf8(b->prj_user_string()), "People");
    EXPECT_EQ(b->text_color()->color, a->text_color()->color);
    EXPECT_FALSE(b->right_pos);
    EXPECT_FALSE(b->has_back_square);
    EXPECT_FALSE(b->caption_auto_height);
    EXPECT_DOUBLE_EQ(b->caption_height, 3.25);
    EXPECT_EQ(b->caption_space, 2);
}

// The icon is an XPM picture of 24 x 24 pixels whose every pixel names
// one of its colours (the toolkit refuses it otherwise).
TEST(ValueLabels, IconIsAWellFormedPicture) {
    owned_group g;
    tq_mod_value* m = make_in<tq_mod_value>(g.get());
    ASSERT_NE(m, nullptr);
    const char* const* icon = m->icon_picture();
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0, colours = 0, per_pixel = 0;
    // The first string of an XPM holds width, height, number of colours and characters per pixel;
    // sscanf must find all four before any of them serves as a bound or an index.
    ASSERT_EQ(std::sscanf(icon[0], "%d %d %d %d", &width, &height, &colours, &per_pixel), 4);
    ASSERT_EQ(width, 24);
    ASSERT_EQ(height, 24);
    // The two characters cut out per key and per pixel below depend on this.
    ASSERT_EQ(per_pixel, 2);
    std::set<std::string> keys;
    // The colour lines follow the header at indices 1 to colours, and each begins with its
    // two-character key.
    for (int c = 1; c <= colours; ++c) keys.insert(std::string(icon[c], 2));
    for (int row = 0; row < height; ++row) {
        // The pixel rows come after the header and the colours: with 10 colours, row 0 would be
        // string 11.
        const std::string pixels = icon[1 + colours + row];
        // 24 pixels of two characters make 48. An odd length would leave a last key of one
        // character.
        ASSERT_EQ(pixels.size(), 48u) << row;
        for (std::size_t x = 0; x < pixels.size(); x += 2)
            EXPECT_TRUE(keys.count(pixels.substr(x, 2))) << "row " << row << " pixel " << x / 2;
    }
    // The array ends with a null pointer straight after the last row, which also shows that the
    // header counts the strings rightly.
    EXPECT_EQ(icon[1 + colours + height], nullptr);
}

// Load repairs, each on a tree that changes one thing of the defaults.
TEST(ValueLabels, LoadRepairs) {
    // change edits the saved tree before it is loaded, and check looks at the module afterwards.
    struct repair_case {
        const char* what;
        std::function<void(kel_data_tree&)> change;
        std::function<void(const tq_mod_value&)> check;
    };
    // The returned lambdas capture by copy because they are called long after kinds has returned;
    // references to its parameters would dangle.
    auto kinds = [](bool data, bool name, bool id) {
        return [=](kel_data_tree& t) {
            EXPECT_TRUE(t.set_child_boolean("val_data", data) && t.set_child_boolean("val_name", name) &&
                        t.set_child_boolean("val_id", id));
        };
    };
    auto kind_is = [](bool data, bool name, bool id) {
        return [=](const tq_mod_value& m) {
            EXPECT_EQ(m.val_data, data);
            EXPECT_EQ(m.val_name, name);
            EXPECT_EQ(m.val_id, id);
        };
    };
    auto integer = [](const char* key, std::int32_t v) {
        // The expectation makes a setter that fails visible; otherwise a case could pass on an
        // unchanged tree.
        return [=](kel_data_tree& t) { EXPECT_TRUE(t.set_child_integer(key, v)); };
    };
    auto real = [](const char* key, double v) {
        return [=](kel_data_tree& t) { EXPECT_TRUE(t.set_child_double(key, v)); };
    };
    // When the three switches disagree, value goes before name and name before identifier, and
    // none at all gives value. Precisions are moved to the nearest bound, 1 to 10 before the point
    // and 0 to 10 after it, whereas a spacing of 7 falls back to 1. An integer stored under
    // val_size is not converted: 5 is read as 0.
    const repair_case cases[] = {
        {"no kind", kinds(false, false, false), kind_is(true, false, false)},
        {"all kinds", kinds(true, true, true), kind_is(true, false, false)},
        {"names and ids", kinds(false, true, true), kind_is(false, true, false)},
        {"ids alone", kinds(false, false, true), kind_is(false, false, true)},
        {"before 0", integer("precision_before", 0), [](const tq_mod_value& m) { EXPECT_EQ(m.precision_before, 1); }},
        {"before 15", integer("precision_before", 15),
         [](const tq_mod_value& m) { EXPECT_EQ(m.precision_before, 10); }},
        // 65541 is 5 in 16 bits: narrowed first, then in range.
        {"before 65541", integer("precision_before", 65541),
         [](const tq_mod_value& m) { EXPECT_EQ(m.precision_before, 5); }},
        {"after -2", integer("precision_after", -2), [](const tq_mod_value& m) { EXPECT_EQ(m.precision_after, 0); }},
        {"after 11", integer("precision_after", 11), [](const tq_mod_value& m) { EXPECT_EQ(m.precision_after, 10); }},
        {"size -3",
         [](kel_data_tree& t) {
             // Automatic sizing is turned off in the tree, so finding it on after the load proves
             // that the repair did it: a size below 0 becomes 0 and the module goes back to
             // computing one.
             EXPECT_TRUE(t.set_child_double("val_size", -3) && t.set_child_boolean("is_auto_size", 0));
         },
         [](const tq_mod_value& m) {
             EXPECT_EQ(m.val_size, 0);
             EXPECT_TRUE(m.is_auto_size);
         }},
        {"size nan", real("val_size", std::nan("")), [](const tq_mod_value& m) { EXPECT_EQ(m.val_size, 0); }},
        {"caption height 0",
         [](kel_data_tree& t) {
             // The same pairing for the caption: a height of 0 cannot be used, so the load turns
             // the automatic height on again.
             EXPECT_TRUE(t.set_child_double("caption_height", 0) && t.set_child_boolean("caption_auto_height", 0));
         },
         [](const tq_mod_value& m) { EXPECT_TRUE(m.caption_auto_height); }},
        {"space 7", integer("caption_space", 7), [](const tq_mod_value& m) { EXPECT_EQ(m.caption_space, 1); }},
        // 65536 is 0 in 16 bits: a valid spacing.
        {"space 65536", integer("caption_space", 65536), [](const tq_mod_value& m) { EXPECT_EQ(m.caption_space, 0); }},
        {"mistyped size", [](kel_data_tree& t) { EXPECT_TRUE(t.set_child_integer("val_size", 5)); },
         [](const tq_mod_value& m) { EXPECT_EQ(m.val_size, 0); }},
        {"hatched background",
         [](kel_data_tree& t) {
             // The background may be a plain colour but not a hatch; the load is expected to drop
             // the hatch and still succeed.
             kel_gfill hatched;
             hatched.add_line1(1.0f);
             kel_data_tree* node = t.child_for("back_color");
             EXPECT_TRUE(node && node->set_fill(&hatched));
         },
         [](const tq_mod_value& m) { EXPECT_EQ(m.back_color()->has_hatch, 0); }},
    };
    for (const repair_case& c : cases) {
        SCOPED_TRACE(c.what);
        owned_group g;
        tq_mod_value* m = make_in<tq_mod_value>(g.get());
        ASSERT_NE(m, nullptr);
        // The tree comes from the module's own defaults and goes back into the same module, so the
        // one change made in between accounts for any difference.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree);
        c.change(*tree);
        // A bad value is repaired and does not make the load fail, hence success is required in
        // every case.
        ASSERT_TRUE(m->load_parameters(tree.get()));
        c.check(*m);
    }
}

}  // namespace mod_value_test
