/*
 * Runs the two pie chart modules on small made-up maps and checks what they draw, what they
 * refuse, and how their parameters survive saving and loading. A test that computes fills a
 * pie_setup first: add links one input with a value per object, squares then gives the map that
 * many objects, and run computes the chain. Results are read back through pies_of, which finds
 * each pie by its object's id ("a", "b", ...), or straight from the module's drawing, flags and
 * messages. The loading test needs no inputs: it edits a saved parameter tree and loads it again.
 */
#include "modules/charts/pie/mod_pie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/charts/charts_modules.h"
#include "tests/modules/charts/pie/pie_test_support.h"

namespace mod_pie_test {

namespace {

using kind = test_box::kind;
// Serves both as an input value and as a parameter written to a tree. NaN compares unequal even to
// itself, so the tests look at flags, missing pies or kept defaults, not at the NaN.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Gives the text a message key stands for, in the same UTF-8 strings that errors_of returns, so
// the two can be compared with ==.
std::string text_of(const char* key) { return utf8(kel_message_text(key)); }

std::vector<std::string> errors_of(const tq_mod_gen& m) { return messages_of(m); }

// Matches the whole text of a message, not the key itself, so two keys with the same text would
// count as the same error here.
bool has_error(const tq_mod_gen& m, const char* key) {
    for (const std::string& e : errors_of(m))
        if (e == text_of(key)) return true;
    return false;
}

// A parent whose flags stop short of its map.
class short_flags_parent : public symb_parent {
public:
    using symb_parent::symb_parent;
    // The cap comes after the base compute, so it holds whatever count that run leaves. With two
    // objects, the count drops from 2 to 1 and the second object has no flag, while its value is
    // still there. The base result is returned unchanged, so the parent itself does not count as
    // failed.
    bool compute() override {
        const bool ok = symb_parent::compute();
        if (unavailable_count > 1) unavailable_count = 1;
        return ok;
    }
};

}  // namespace

// Both modules come from the builder, which must have the chart modules registered before it is
// asked for one.
TEST(PieModule, TheFactoryMakesBothWithTheirDefaults) {
    tq_mod_builder builder;
    ASSERT_TRUE(tq_register_charts_modules(builder));
    owned_group g;
    // tq_mod_port derives from tq_mod_pie, so this cast would also accept a portions module. The
    // names and the equal_pies checks below are what tell the two apart.
    auto* pie =
        dynamic_cast<tq_mod_pie*>(builder.create_module(dg_family::representation, dg_module_type::pies, g.get()));
    auto* port =
        dynamic_cast<tq_mod_port*>(builder.create_module(dg_family::representation, dg_module_type::portions, g.get()));
    ASSERT_TRUE(pie && port);
    EXPECT_EQ(utf8(pie->get_name()), "Pie slices");
    EXPECT_EQ(utf8(port->get_name()), "Portions");
    // Each legend titled by what it shows: the slices, the sizes.
    EXPECT_EQ(utf8(pie->prj_title_string()), "Pie slices");
    EXPECT_EQ(utf8(pie->prop_title()), "Pie sizes");
    EXPECT_EQ(utf8(port->prj_title_string()), "Portions");
    EXPECT_EQ(utf8(port->prop_title()), "Portion sizes");
    EXPECT_FALSE(pie->equal_pies);
    EXPECT_TRUE(port->equal_pies);
    EXPECT_EQ(pie->minimum_inputs(), 1);
    EXPECT_EQ(pie->maximum_inputs(), 100);
    EXPECT_EQ(pie->optional_count(dg_data_type::numeric), 101);
    EXPECT_NE(pie->icon_picture(), port->icon_picture());
    EXPECT_EQ(pie->output_type(), dg_data_type::drawing);
}

// The angles, shares and sizes of the pies, case by case.
TEST(PieModule, SlicesAnglesAndSizes) {
    struct row {
        const char* what;
        bool portions;
        bool proportional;
        // min_size also decides the flag expected for an object without a pie: with 0 the object
        // must be flagged unavailable, with more than 0 its flag must be clear. A new row should
        // therefore not mix a hidden pie with an unavailable object.
        double min_angle, max_angle, min_size;
        // The outer list is the inputs, the inner one the objects: {{8, 2}} is one input over two
        // squares, {{4}, {1}} two inputs over one. The length of the first inner list sets the
        // number of squares, so the others must match it.
        std::vector<std::vector<double>> inputs;  // per input, per square
        // Per square: the slices' (start, end, diameter); none: no pie.
        std::vector<std::vector<std::vector<double>>> pies;
    };
    // The largest total is 8 and the other 2, so the ratio is 0.25. Areas follow the totals and
    // diameters their square root: 10 * sqrt(0.25) = 5. That is also why a min_size of 5 hides the
    // second pie, since 5 is not larger than 5.
    const double r2 = std::sqrt(0.25);
    // Each slice takes its share of the span from min_angle to max_angle. In the row from 90 to
    // 450, 4 of 5 is 288 degrees, so the first slice runs from 90 to 378 and keeps that end. The
    // second would run from 378 to 450; its start is past 360, so both ends drop by 360 to 18 and
    // 90. In the row of negative values, 5 of 8 gives 225 degrees.
    const std::vector<row> rows = {
        {"shares 1, 1, 2", false, false, 0, 360, 0, {{1}, {1}, {2}}, {{{0, 90, 10}, {90, 180, 10}, {180, 360, 10}}}},
        {"a start past 360 turns back with its end, an end past 360 stays",
         false,
         false,
         90,
         450,
         0,
         {{4}, {1}},
         {{{90, 378, 10}, {18, 90, 10}}}},
        {"mixed signs: no pie; all negative: shares of the magnitudes",
         false,
         false,
         0,
         360,
         0,
         {{5, -5}, {-3, -3}},
         {{}, {{0, 225, 10}, {225, 360, 10}}}},
        {"a total of 0 has no pie", false, false, 0, 360, 0, {{0, 2}, {0, 2}}, {{}, {{0, 180, 10}, {180, 360, 10}}}},
        {"proportional: the largest total has max_size, a quarter half of it",
         false,
         true,
         0,
         360,
         0,
         {{8, 2}},
         {{{0, 360, 10}}, {{0, 360, 10 * r2}}}},
        {"a proportional pie not larger than min_size is not drawn",
         false,
         true,
         0,
         360,
         5,
         {{8, 2}},
         {{{0, 360, 10}}, {}}},
        {"fixed pies all have max_size; min_size plays no part",
         false,
         false,
         0,
         360,
         50,
         {{8, 2}},
         {{{0, 360, 10}}, {{0, 360, 10}}}},
        {"portions: equal sectors sized by their own value",
         true,
         false,
         0,
         360,
         0,
         {{4}, {1}},
         {{{0, 180, 10}, {180, 360, 5}}}},
        {"a slice of 0 is still made", false, false, 0, 360, 0, {{0}, {2}}, {{{0, 0, 10}, {0, 360, 10}}}},
    };
    // Generic in the setup because pie_setup<tq_mod_pie> and pie_setup<tq_mod_port> are different
    // types. An ASSERT in here leaves only the lambda, so the rows after a failing one still run.
    const auto check = [](const row& r, auto& s) {
        for (const auto& values : r.inputs) s.add(values);
        s.squares(r.inputs[0].size());
        // Every diameter in the table counts from this 10; with the automatic size it would follow
        // the extent of the map instead.
        s.fixed_size(10);
        s.pie->proportionnal = r.proportional;
        s.pie->min_angle = r.min_angle;
        s.pie->max_angle = r.max_angle;
        s.pie->min_size = r.min_size;
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(errors_of(*s.pie));
        const pie_drawing d = pies_of(*s.pie);
        // Walks the expected pies, not the drawn ones, so a row needs one entry per square, an
        // empty one where no pie is due. A square left out of the table is not checked.
        for (std::size_t e = 0; e < r.pies.size(); ++e) {
            // The squares are named in order, so index 0 is "a" and index 1 is "b".
            const std::string id(1, char('a' + e));
            SCOPED_TRACE(id);
            const auto found = d.pies.find(id);
            if (r.pies[e].empty()) {
                EXPECT_EQ(found, d.pies.end());
                // Hidden by min_size, an available pie keeps its flag clear.
                EXPECT_EQ(s.pie->results().values().flags()[e] != 0, r.min_size == 0);
                continue;
            }
            ASSERT_NE(found, d.pies.end());
            // Must stop the row on a mismatch, since the loop below indexes both lists with the
            // same k.
            ASSERT_EQ(found->second.size(), r.pies[e].size());
            for (std::size_t k = 0; k < r.pies[e].size(); ++k) {
                EXPECT_NEAR(found->second[k].start, r.pies[e][k][0], 1e-9) << k;
                EXPECT_NEAR(found->second[k].end, r.pies[e][k][1], 1e-9) << k;
                EXPECT_NEAR(found->second[k].diameter, r.pies[e][k][2], 1e-9) << k;
                // The squares are 2 wide and start 10 apart, so their centres lie at x = 1, 11,
                // 21. A pie sits on the centre of its object.
                EXPECT_NEAR(found->second[k].cx, 10.0 * e + 1, 1e-9);
                // No fill is appended in these rows, so slice k takes the default colour of class
                // k.
                EXPECT_EQ(found->second[k].fill, tq_mod_prj::default_class_colour(static_cast<int>(k)));
            }
        }
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.portions) {
            pie_setup<tq_mod_port> s;
            check(r, s);
        } else {
            pie_setup<tq_mod_pie> s;
            check(r, s);
        }
    }
}

// The totals are 1 + 1 = 2 for a, 9 + 7 = 16 for b and 4 + 0 = 4 for c. The test follows them
// through the automatic size, the reference value, the drawing order and the results.
TEST(PieModule, AutomaticSizeReferenceAndDrawOrder) {
    pie_setup<tq_mod_pie> s;
    s.add({1, 9, 4});
    s.add({1, 7, 0});
    s.squares(3);
    s.pie->proportionnal = true;
    s.pie->prj_delta = kel_vector(1, 2, 0);
    ASSERT_TRUE(s.run());
    // The map spans 22 x 2: max_size 1.1; value the largest total.
    EXPECT_DOUBLE_EQ(s.pie->max_size, 22.0 / 20);
    EXPECT_TRUE(s.pie->is_max_size);
    EXPECT_DOUBLE_EQ(s.pie->value, 16);
    EXPECT_DOUBLE_EQ(s.pie->reference_max(), 16);
    const pie_drawing d = pies_of(*s.pie);
    // Larger pies are drawn first, so that a small one is not covered by a larger neighbour: 16,
    // then 4, then 2.
    EXPECT_EQ(d.order, (std::vector<std::string>{"b", "c", "a"}));
    // The centre of square a is (1, 1), and prj_delta moves it by (1, 2) to (2, 3).
    EXPECT_NEAR(d.pies.at("a").front().cx, 2, 1e-12);
    EXPECT_NEAR(d.pies.at("a").front().cy, 3, 1e-12);
    // The results keep the order of the objects; only the drawing is sorted by size.
    const std::vector<double> totals(s.pie->results().values().begin(), s.pie->results().values().end());
    EXPECT_EQ(totals, (std::vector<double>{2, 16, 4}));

    // The user's reference value sizes the pies when is_max_size is off.
    s.pie->is_auto_size = false;
    // With this on, the run would replace value by the largest total, 16, as it did above.
    s.pie->is_max_size = false;
    s.pie->value = 4;
    s.pie->max_size = 2;
    ASSERT_TRUE(s.run());
    // The total of c equals the reference 4, so its diameter is max_size itself: 2 * sqrt(4 / 4) =
    // 2. Measured against the largest total it would be 1.
    EXPECT_NEAR(pies_of(*s.pie).pies.at("c").front().diameter, 2, 1e-12);
    EXPECT_DOUBLE_EQ(s.pie->value, 4);
}

// The fill list is brought to one fill per input at each run: the user's fills stay in front,
// missing ones get the default colour of their own position, and surplus ones go when inputs are
// unlinked.
TEST(PieModule, FillListFollowsTheInputs) {
    pie_setup<tq_mod_pie> s;
    for (int k = 0; k < 4; ++k) s.add({1.0 + k});
    s.squares(1);
    kel_gfill red, green;
    red.color = kel_color_pool_get_rgb(255, 0, 0);
    green.color = kel_color_pool_get_rgb(0, 255, 0);
    ASSERT_TRUE(s.pie->append_fill(red) && s.pie->append_fill(green));
    ASSERT_TRUE(s.run());
    // Colours are compared by address, so a fill has to point to the very entry the colour pool
    // handed out, not to an equal copy.
    std::vector<const kel_color*> colours;
    for (const kel_gfill* f : kel_list_view<kel_gfill>(s.pie->fill_list())) colours.push_back(f->color);
    EXPECT_EQ(colours, (std::vector<const kel_color*>{red.color, green.color, tq_mod_prj::default_class_colour(2),
                                                      tq_mod_prj::default_class_colour(3)}));
    // Slice 1 belongs to the second input and takes the second fill, so the list order is also the
    // slice order.
    EXPECT_EQ(pies_of(*s.pie).pies.at("a")[1].fill, green.color);
    // Stops before 0, so the first input stays linked: it carries the shapes of the map, and the
    // module needs at least one input.
    for (std::size_t k = 3; k >= 1; --k) s.parents[k]->unlink_child(s.pie);
    ASSERT_TRUE(s.run());
    ASSERT_EQ(s.pie->fill_list()->count(), 1u);
}

// What a run refuses: the message key, nothing drawn, no legend.
TEST(PieModule, BadInputsFailWithTheirKey) {
    struct row {
        const char* what;
        const char* key;
        // Builds the faulty inputs on a fresh setup. The row loop does the running and checking,
        // so a row must not call run itself.
        std::function<void(pie_setup<tq_mod_pie>&)> make;
    };
    const std::vector<row> rows = {
        {"two maps", "err_mod_input_not_set",
         [](auto& s) {
             s.add({1, 2});
             s.squares(2);
             // Made without the first parent as its source and given a copy of the shapes. The
             // objects look the same, yet the inputs do not share one map, and that is what is
             // refused.
             symb_parent* other = make_in<symb_parent>(s.g.get(), dg_data_type::numeric);
             other->shapes = s.parents[0]->shapes;
             other->values = {1, 2};
             ASSERT_TRUE(other->link_child(s.pie));
             s.parents.push_back(other);
         }},
        {"fewer values than objects", "err_mod_input_not_set",
         [](auto& s) {
             s.add({1, 2});
             s.add({1})->short_items = true;
             s.squares(2);
         }},
        {"fewer flags than objects", "err_mod_input_not_set",
         [](auto& s) {
             s.add({1, 2});
             s.squares(2);
             // Built on the first parent, so the map is shared and the missing flag is the only
             // thing wrong.
             auto* p = make_in<short_flags_parent>(s.g.get(), dg_data_type::numeric, s.parents[0]);
             p->values = {1, 2};
             ASSERT_TRUE(p->link_child(s.pie));
             s.parents.push_back(p);
         }},
        {"no flags", "err_mod_input_not_set",
         [](auto& s) {
             s.add({1, 2})->give_flags = false;
             s.squares(2);
         }},
        {"flags 0xFF and 0x01 stay unavailable", "err_mod_input_all_unavail",
         [](auto& s) {
             // Any flag other than 0 makes a value unavailable. With both inputs flagged for both
             // objects nothing is left to draw, although the numbers themselves are good.
             s.add({1, 2}, {0xFF, 0xFF});
             s.add({1, 2}, {0x01, 0x01});
             s.squares(2);
         }},
        {"values that are not numbers", "err_mod_input_all_unavail",
         [](auto& s) {
             s.add({nan, std::numeric_limits<double>::infinity()});
             s.squares(2);
         }},
        {"lines only", "err_map_all_lines",
         [](auto& s) {
             s.add({1, 2});
             // The values are good, but neither shape is a closed polygon, so no object can carry
             // a pie.
             s.parents[0]->shapes = {{kind::open_poly, 0, 0, 5, 5, "a"}, {kind::plain, 0, 0, 5, 5, "b"}};
         }},
        {"every total 0", "err_mod_input_all_null",
         [](auto& s) {
             // The totals are 0 + 0 and 3 - 3. The values are available, which is why the key
             // differs from the one for unavailable inputs.
             s.add({0, 3});
             s.add({0, -3});
             s.squares(2);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        pie_setup<tq_mod_pie> s;
        r.make(s);
        // A size that differs from the default and is not automatic, so the last check can tell
        // that the failed run left the user's parameter alone.
        s.pie->max_size = 7;
        s.pie->is_auto_size = false;
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(has_error(*s.pie, r.key)) << ::testing::PrintToString(errors_of(*s.pie));
        EXPECT_EQ(s.pie->map_drawing()->count(), 0u);
        EXPECT_EQ(s.pie->legend_graphics()->count(), 0u);
        EXPECT_EQ(s.pie->legend_tree()->child_count(), 0u);
        EXPECT_DOUBLE_EQ(s.pie->max_size, 7);  // parameters kept
    }
}

// A NaN beside good values flags its entity only; the others get pies.
TEST(PieModule, NonFiniteValueFlagsItsEntity) {
    // Object b has a good 1 in the second input, but one value that is not finite is enough to
    // drop the whole object; it is not summed from what remains. The others have totals of 2 and
    // 4.
    pie_setup<tq_mod_pie> s;
    s.add({1, nan, 3});
    s.add({1, 1, 1});
    s.squares(3);
    ASSERT_TRUE(s.run());
    const pie_drawing d = pies_of(*s.pie);
    EXPECT_EQ(d.pies.count("b"), 0u);
    EXPECT_EQ(d.pies.size(), 2u);
    EXPECT_NE(s.pie->results().values().flags()[1], 0);
}

// A stop or a failure leaves no pie behind and the parent cursor where it was.
TEST(PieModule, StopAndFailureKeepNothingAndPutTheCursorBack) {
    // compute is called directly after the first run, so that it starts from the parent cursor the
    // test has set. The stop and the failure are tried one after the other on the same module.
    pie_setup<tq_mod_pie> s;
    s.add({1, 2, 3});
    s.add({1, 2, 3});
    s.squares(3);
    ASSERT_TRUE(s.run());
    ASSERT_EQ(s.pie->map_drawing()->count(), 3u);

    s.pie->clear_results();
    // Moves the cursor to the second parent. Left on the first, it could not show whether compute
    // puts it back or merely rewinds it.
    s.pie->first_parent();
    kel_list_node* second = s.pie->next_parent();
    ASSERT_NE(second, nullptr);
    s.pie->request_stop(false);
    EXPECT_FALSE(s.pie->compute());
    EXPECT_EQ(s.pie->map_drawing()->count(), 0u);
    EXPECT_EQ(s.pie->parent_cursor(), second);

    // With every value 0 there is no total to draw from. The results of the parents and of the pie
    // are cleared below, so nothing from the first run can be taken for a new result.
    s.parents[1]->values = {0, 0, 0};
    s.parents[0]->values = {0, 0, 0};
    s.pie->start();
    for (symb_parent* p : s.parents) p->clear_results();
    s.pie->clear_results();
    (void)s.pie->set_parent_cursor(second);
    // The cursor was set to the second parent again just before, so this check does not depend on
    // where the stopped compute left it.
    EXPECT_FALSE(s.pie->compute());
    EXPECT_EQ(s.pie->parent_cursor(), second);
    EXPECT_EQ(s.pie->map_drawing()->count(), 0u);
}

// The order of the keys is part of what is checked, so a parameter added to the module needs its
// place in this list and a new count below.
TEST(PieModule, SaveWritesEveryKeyInOrder) {
    pie_setup<tq_mod_pie> s;
    s.add({1});
    s.add({2});
    s.squares(1);
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.pie->save_parameters());
    ASSERT_TRUE(tree);
    std::vector<std::string> names = child_names(tree.get());
    const std::vector<std::string> keys = {"proportionnal",
                                           "min_angle",
                                           "max_angle",
                                           "prj_delta",
                                           "is_auto_size",
                                           "is_max_size",
                                           "max_size",
                                           "value",
                                           "min_size",
                                           "fill_list",
                                           "stroke",
                                           "has_stroke",
                                           "prj_show_caption",
                                           "prj_title_string",
                                           "is_prec_auto",
                                           "prj_precision_before",
                                           "prj_precision_after",
                                           "halign",
                                           "col_nb",
                                           "text_color",
                                           "has_back_square",
                                           "right_pos",
                                           "caption_font",
                                           "caption_auto_height",
                                           "caption_height",
                                           "caption_space",
                                           "prop_title",
                                           "empty_symb",
                                           "prop_invert",
                                           "prj_steps",
                                           "is_auto_values",
                                           "user_values",
                                           "full_circle",
                                           "class_invert",
                                           "prj_is_auto_strings",
                                           "prj_user_string",
                                           "equal_pies",
                                           "elem_nb"};
    ASSERT_EQ(keys.size(), 38u);
    // Guards the subtraction below: with fewer than 38 names, names.end() - 38 would point before
    // the start of the vector.
    ASSERT_GE(names.size(), keys.size());
    // Only the last 38 names are compared; whatever is written ahead of them is left open.
    EXPECT_EQ(std::vector<std::string>(names.end() - 38, names.end()), keys);
    // Two inputs were linked, so the element count, the fills and the user strings each come to 2.
    EXPECT_EQ(tree->find_child_named("elem_nb")->get_integer(), 2);
    EXPECT_EQ(tree->find_child_named("fill_list")->child_count(), 2u);
    EXPECT_EQ(tree->find_child_named("prj_user_string")->child_count(), 2u);

    // Another module reads back what this one wrote.
    pie_setup<tq_mod_pie> t;
    // No input is added to t and it is never run, so its two fills and its sizes can only come
    // from the tree.
    ASSERT_TRUE(t.pie->load_parameters(tree.get()));
    kel_owned<kel_data_tree> again(t.pie->save_parameters());
    ASSERT_TRUE(again);
    for (const char* key : {"max_size", "value", "caption_height"})
        EXPECT_DOUBLE_EQ(again->find_child_named(key)->get_double(), tree->find_child_named(key)->get_double()) << key;
    EXPECT_EQ(t.pie->fill_list()->count(), 2u);
    EXPECT_EQ(t.pie->user_values, s.pie->user_values);
}

// Loading brings every value back into range, in its order.
TEST(PieModule, LoadCorrectsTheTree) {
    struct row {
        const char* what;
        std::function<void(kel_data_tree&)> write;
        std::function<void(const tq_mod_pie&)> check;
        bool portions = false;
    };
    // Each row changes a few values in a complete tree saved by a new module, so whatever it does
    // not touch still holds its default.
    const std::vector<row> rows = {
        {"angles",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_double("min_angle", -10) && t.set_child_double("max_angle", 500));
         },
         [](const tq_mod_pie& m) {
             EXPECT_EQ(m.min_angle, 0);
             EXPECT_EQ(m.max_angle, 360);
         }},
        {"a start of 360 or more",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_double("min_angle", 400) && t.set_child_double("max_angle", 100));
         },
         [](const tq_mod_pie& m) {
             // The start is corrected first, from 400 to 359.99, and stays below a full turn. The
             // end of 100 would then lie before the start, so it is raised to the same 359.99.
             EXPECT_EQ(m.min_angle, 359.99);
             EXPECT_EQ(m.max_angle, 359.99);
         }},
        {"legend numbers clamped before they narrow",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_integer("col_nb", 65536) && t.set_child_integer("prj_steps", -1) &&
                         t.set_child_integer("prj_precision_before", 70000) &&
                         t.set_child_integer("prj_precision_after", -5) && t.set_child_integer("halign", 7) &&
                         t.set_child_integer("caption_space", 9));
         },
         [](const tq_mod_pie& m) {
             // 65536 does not fit in 16 bits and would turn into 0 there, which ends up as 1
             // column. Clamping the full integer first gives the upper limit of 12.
             EXPECT_EQ(m.col_nb, 12);
             EXPECT_EQ(m.prj_steps, 0);
             EXPECT_EQ(m.prj_precision_before, 10);
             EXPECT_EQ(m.prj_precision_after, 0);
             // An alignment out of range falls back to 0 instead of the nearest limit; the next
             // row shows that 2 is kept.
             EXPECT_EQ(m.halign, 0);
             EXPECT_EQ(m.caption_space, 1);
         }},
        {"col_nb 0",
         [](kel_data_tree& t) { ASSERT_TRUE(t.set_child_integer("col_nb", 0) && t.set_child_integer("halign", 2)); },
         [](const tq_mod_pie& m) {
             EXPECT_EQ(m.col_nb, 1);
             EXPECT_EQ(m.halign, 2);
         }},
        {"sizes",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_double("max_size", -3) && t.set_child_boolean("is_auto_size", 0) &&
                         t.set_child_double("min_size", -1) && t.set_child_double("caption_height", 0) &&
                         t.set_child_boolean("caption_auto_height", 0) && t.set_child_boolean("is_max_size", 0));
         },
         [](const tq_mod_pie& m) {
             EXPECT_EQ(m.max_size, 0);
             // A max_size of 0 cannot be used as a fixed size, so the automatic size is switched
             // back on although the tree turned it off. The caption height of 0 does the same to
             // caption_auto_height.
             EXPECT_TRUE(m.is_auto_size);
             EXPECT_TRUE(m.is_max_size);  // fixed pies always refer to the largest total
             EXPECT_EQ(m.min_size, 0);
             EXPECT_TRUE(m.caption_auto_height);
         }},
        {"doubles that are not numbers are ignored",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_double("max_size", nan) &&
                         t.set_child_double("value", std::numeric_limits<double>::infinity()) &&
                         t.set_child_double("min_angle", nan));
         },
         [](const tq_mod_pie& m) {
             // The 1.0 and the zeros are the defaults: a value that is not finite is skipped, not
             // clamped to a limit.
             EXPECT_EQ(m.max_size, 1.0);
             EXPECT_EQ(m.value, 0.0);
             EXPECT_EQ(m.min_angle, 0.0);
         }},
        {"portions are never proportional",
         [](kel_data_tree& t) {
             ASSERT_TRUE(t.set_child_boolean("proportionnal", 1) && t.set_child_boolean("equal_pies", 0));
         },
         [](const tq_mod_pie& m) {
             // The tree asks for the opposite of both settings, and loading a portions module
             // overrules it.
             EXPECT_FALSE(m.proportionnal);
             EXPECT_TRUE(m.equal_pies);
         },
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        owned_group g;
        tq_mod_pie* m = r.portions ? make_in<tq_mod_port>(g.get()) : make_in<tq_mod_pie>(g.get());
        ASSERT_NE(m, nullptr);
        // The tree comes from the module that will load it, so all its keys are present and the
        // row only has to overwrite some of them.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree);
        r.write(*tree);
        ASSERT_TRUE(m->load_parameters(tree.get()));
        r.check(*m);
    }
}

}  // namespace mod_pie_test
