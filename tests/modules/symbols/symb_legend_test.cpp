#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vect_object.h"
#include "modules/symbols/mod_symb.h"
#include "tests/modules/symbols/symb_inputs.h"
#include "tests/support/fixtures.h"

namespace symb_legend_test {

using texts = std::vector<std::string>;

const kel_color* grey() { return kel_color_pool_get_rgb(178, 178, 178); }

const kel_color* fill_colour(const kel_vect_object* o) {
    return o && o->get_fill_color() ? o->get_fill_color()->color : nullptr;
}
const kel_color* stroke_colour(const kel_vect_object* o) {
    return o && o->get_stroke_color() ? o->get_stroke_color()->color : nullptr;
}

kel_data_tree* element(const tq_mod_symb& m, const char* name) { return m.legend_tree()->find_child_named(name); }

// Numeric input alone on boxes (closed polygons, or open lines), symbols
// of fixed size 10 for the largest absolute value.
struct numeric_setup : paired_setup {
    explicit numeric_setup(const std::vector<double>& values, bool lines = false)
        : paired_setup(dg_data_type::numeric) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            first->ids.push_back("e" + std::to_string(i));
            first->shapes.push_back(lines ? test_box::kind::open_poly : test_box::kind::closed_poly);
        }
        first->values = values;
        symb->is_auto_size = false;
        symb->is_max_size = true;
        symb->max_size = 10;
    }
};

// Automatic proportional values: the texts, the sizes (symbol sides or bar
// widths, in units of max_size), the fill of each entry and the values
// kept in user_values.
struct prop_case {
    const char* name;
    std::vector<double> values;
    std::int16_t steps;
    bool lines;
    texts shown;
    std::vector<double> sizes;
    std::vector<int> fills;  // 1 positive, 2 negative
    std::vector<double> kept;
};

class ProportionalValues : public ::testing::TestWithParam<prop_case> {};

TEST_P(ProportionalValues, TextsSizesFillsAndKeptValues) {
    const prop_case& c = GetParam();
    numeric_setup s(c.values, c.lines);
    s.symb->prj_steps = c.steps;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    kel_data_tree* e = element(*s.symb, c.lines ? "prop_line" : "prop");
    ASSERT_NE(e, nullptr) << ::testing::PrintToString(element_names(*s.symb));
    EXPECT_EQ(element_strings(e), c.shown);
    const auto symbols = element_symbols(*s.symb, e);
    ASSERT_EQ(symbols.size(), c.sizes.size());
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        EXPECT_NEAR(symbols[k]->bounds.width(), 10 * c.sizes[k], 1e-6) << k;
        EXPECT_NEAR(symbols[k]->bounds.height(), c.lines ? 2.5 : 10 * c.sizes[k], 1e-6) << k;
        EXPECT_EQ(fill_colour(symbols[k]), s.symb->fill_at(static_cast<std::uint32_t>(c.fills[k]))->color) << k;
    }
    EXPECT_EQ(s.symb->user_values, c.kept);
}

const double r2 = std::sqrt(0.5);

INSTANTIATE_TEST_SUITE_P(
    Cases, ProportionalValues,
    ::testing::Values(
        // Areas halve: sides 1, 0.7071, 0.5 for R, R/2, R/4.
        prop_case{"three", {100, 50, 30, 10}, 3, false, {"100", "50", "25"}, {1, r2, 0.5}, {1, 1, 1}, {100, 50, 25}},
        // Bars shrink linearly.
        prop_case{"bars", {100, 50, 10}, 3, true, {"100", "62.5", "25"}, {1, 0.625, 0.25}, {1, 1, 1}, {100, 62.5, 25}},
        prop_case{"one", {100, 40}, 1, false, {"100"}, {1}, {1}, {100}},
        // Both signs: each sign's steps reach as far as its values, the
        // negative ones to -40, not to -100 mirrored; each symbol sized by
        // the value it reads.
        prop_case{"one_mixed", {100, -40}, 1, false, {"100", "-40"}, {1, std::sqrt(0.4)}, {1, 2}, {100, 40}},
        prop_case{"mixed",
                  {-40, 100, 20},
                  3,
                  false,
                  {"100", "50", "25", "-10", "-20", "-40"},
                  {1, r2, 0.5, std::sqrt(0.1), std::sqrt(0.2), std::sqrt(0.4)},
                  {1, 1, 1, 2, 2, 2},
                  {100, 50, 25, 10, 20, 40}},
        // Bars of both signs the same way, linearly.
        prop_case{"mixed_bars",
                  {-40, 100, 20},
                  3,
                  true,
                  {"100", "62.5", "25", "-10", "-25", "-40"},
                  {1, 0.625, 0.25, 0.1, 0.25, 0.4},
                  {1, 1, 1, 2, 2, 2},
                  {100, 62.5, 25, 10, 25, 40}},
        prop_case{
            "negative", {-100, -40, -10}, 3, false, {"-100", "-50", "-25"}, {1, r2, 0.5}, {2, 2, 2}, {100, 50, 25}}),
    [](const auto& info) { return std::string(info.param.name); });

// User values keep their order and sign; a list shorter than the steps
// shows 0 for the missing ones; the list is kept.
TEST(SymbLegend, UserValues) {
    numeric_setup s({100, -40, 20});
    s.symb->is_auto_values = false;
    s.symb->user_values = {-50, 200};
    s.symb->prj_steps = 3;
    ASSERT_TRUE(s.run());
    kel_data_tree* e = element(*s.symb, "prop");
    EXPECT_EQ(element_strings(e), (texts{"-50", "200", "0"}));
    const auto symbols = element_symbols(*s.symb, e);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_NEAR(symbols[0]->bounds.width(), 10 * r2, 1e-6);
    EXPECT_NEAR(symbols[1]->bounds.width(), 10 * std::sqrt(2.0), 1e-6);
    EXPECT_EQ(fill_colour(symbols[0]), s.symb->fill_at(2)->color);
    EXPECT_EQ(fill_colour(symbols[1]), s.symb->fill_at(1)->color);
    EXPECT_EQ(s.symb->user_values, (std::vector<double>{-50, 200}));
}

// Hollow symbols: without outline there is nothing to show; with it the
// symbols are outlines only. Without fill there are no bars either.
TEST(SymbLegend, EmptySymbolsAndNoFill) {
    numeric_setup s({100, 50});
    s.symb->empty_symb = true;
    s.symb->has_stroke = false;
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(element_symbols(*s.symb, element(*s.symb, "prop")).empty());
    EXPECT_TRUE(element_strings(element(*s.symb, "prop")).empty());

    s.symb->has_stroke = true;
    s.symb->stroke()->color = kel_color_pool_get_rgb(1, 2, 3);
    ASSERT_TRUE(s.run());
    const auto symbols = element_symbols(*s.symb, element(*s.symb, "prop"));
    ASSERT_EQ(symbols.size(), 3u);
    for (const kel_vect_object* o : symbols) {
        EXPECT_EQ(fill_colour(o), nullptr);
        EXPECT_EQ(stroke_colour(o), kel_color_pool_get_rgb(1, 2, 3));
    }

    numeric_setup lines({100, 50}, true);
    lines.symb->has_fill = false;
    ASSERT_TRUE(lines.run());
    EXPECT_TRUE(element_symbols(*lines.symb, element(*lines.symb, "prop_line")).empty());
}

// A map of lines only: bars, "_line" elements only, and the keys the
// legend rewrites for it.
TEST(SymbLegend, LinesOnly) {
    paired_setup s(dg_data_type::numeric, dg_data_type::quantified);
    s.first->ids = {"a", "b", "c"};
    s.first->shapes = {test_box::kind::open_poly, test_box::kind::open_poly, test_box::kind::open_poly};
    s.first->values = {10, 20, 40};
    s.second->classes = {1, 2, 2};
    s.second->thresholds = {0, 15, 40};
    s.symb->symbol_nb = tq_symb_kind::star_5;
    s.symb->caption_pres = tq_prop_legend_pres::abacus;
    s.symb->empty_symb = true;
    s.symb->prj_delta = kel_vector{1, 2, 0};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    EXPECT_EQ(element_names(*s.symb), (texts{"prop_line", "quant_line"}));
    EXPECT_EQ(s.symb->symbol_nb, tq_symb_kind::x_rect);
    EXPECT_FALSE(s.symb->has_stroke);
    EXPECT_EQ(s.symb->caption_pres, tq_prop_legend_pres::aligned);
    EXPECT_FALSE(s.symb->empty_symb);
    EXPECT_EQ(s.symb->prj_delta.x, 0);
    EXPECT_EQ(s.symb->prj_delta.y, 0);
    // Beside classes the proportional bars are grey; class bars 2 x 1 in
    // their fill's colour, the highest class first.
    for (const kel_vect_object* o : element_symbols(*s.symb, element(*s.symb, "prop_line"))) {
        EXPECT_EQ(fill_colour(o), grey());
        EXPECT_EQ(stroke_colour(o), grey());
    }
    const auto classes = element_symbols(*s.symb, element(*s.symb, "quant_line"));
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(fill_colour(classes[0]), s.symb->fill_at(2)->color);
    EXPECT_EQ(fill_colour(classes[1]), s.symb->fill_at(1)->color);
    EXPECT_NEAR(classes[0]->bounds.width(), 2, 1e-9);
    EXPECT_NEAR(classes[0]->bounds.height(), 1, 1e-9);
}

// The elements, their keys in their order, the legend symbols in the order
// bars, symbols per kind; the automatic alignment.
TEST(SymbLegend, KeysAndOrderPinned) {
    paired_setup s(dg_data_type::numeric, dg_data_type::quantified);
    s.first->ids = {"a", "b", "c", "d"};
    s.first->shapes = {test_box::kind::closed_poly, test_box::kind::open_poly, test_box::kind::point,
                       test_box::kind::open_poly};
    s.first->values = {10, 20, 40, 5};
    s.second->classes = {1, 2, 2, 1};
    s.second->thresholds = {0, 15, 40};
    s.symb->caption_pres = tq_prop_legend_pres::encased;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    EXPECT_EQ(element_names(*s.symb), (texts{"prop", "prop_line", "quant", "quant_line"}));
    const texts common{"title",       "symb_pos",    "strings", "symb_auto_size", "text_color", "font",
                       "back_square", "auto_height", "height",  "space",          "col_nb"};
    auto with = [&](texts tail) {
        texts all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    EXPECT_EQ(child_names(element(*s.symb, "prop")), with({"invert_order", "right_pos", "pres", "halign"}));
    EXPECT_EQ(child_names(element(*s.symb, "prop_line")), with({"invert_order", "right_pos", "pres", "halign"}));
    EXPECT_EQ(child_names(element(*s.symb, "quant")), with({"invert_order", "right_pos", "inset", "halign"}));
    EXPECT_EQ(child_names(element(*s.symb, "quant_line")), with({"invert_order", "right_pos", "inset", "halign"}));
    EXPECT_EQ(element(*s.symb, "prop")->get_child_integer("pres"), 2);
    EXPECT_EQ(element(*s.symb, "prop_line")->get_child_integer("pres"), 0);
    EXPECT_EQ(element(*s.symb, "prop")->get_child_integer("halign"), 3);
    EXPECT_EQ(element(*s.symb, "prop_line")->get_child_integer("halign"), 3);
    EXPECT_EQ(element(*s.symb, "quant")->get_child_integer("halign"), 1);
    EXPECT_EQ(element(*s.symb, "quant_line")->get_child_integer("halign"), 1);
    EXPECT_EQ(element(*s.symb, "prop")->find_child_named("symb_auto_size")->get_boolean(), 0);
    EXPECT_EQ(element(*s.symb, "quant")->find_child_named("symb_auto_size")->get_boolean(), 1);
    EXPECT_EQ(utf8(element(*s.symb, "prop")->find_child_named("title")->get_string()), "Symbols");
    // Graphics: proportional bars 1-3, symbols 4-6, class bars 7-8,
    // class symbols 9-10.
    auto positions = [&](const char* name) {
        std::vector<int> out;
        kel_data_tree* p = element(*s.symb, name)->find_child_named("symb_pos");
        for (std::uint32_t i = 1; i <= p->child_count(); ++i) out.push_back(p->child_at(i)->get_integer());
        return out;
    };
    EXPECT_EQ(positions("prop_line"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(positions("prop"), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(positions("quant_line"), (std::vector<int>{7, 8}));
    EXPECT_EQ(positions("quant"), (std::vector<int>{9, 10}));
    // Automatic values are kept by the symbols: once.
    EXPECT_EQ(s.symb->user_values, (std::vector<double>{40, 20, 10}));
    // One label per class, ascending, not repeated by the second element.
    EXPECT_EQ(s.symb->prj_user_string.size(), 2u);

    // An alignment given is written as it is; the qualities have no
    // invert_order.
    paired_setup q(dg_data_type::qualitative);
    q.first->ids = {"a", "b"};
    q.first->classes = {1, 2};
    q.first->names = {"x", "y"};
    q.symb->halign = tq_legend_halign::right;
    ASSERT_TRUE(q.run()) << ::testing::PrintToString(messages_of(*q.symb));
    EXPECT_EQ(element_names(*q.symb), (texts{"qual"}));
    EXPECT_EQ(child_names(element(*q.symb, "qual")), with({"right_pos", "halign"}));
    EXPECT_EQ(element(*q.symb, "qual")->get_child_integer("halign"), 2);
}

// Qualities in fill order; fills beyond the qualities have a symbol and no
// text; user labels win; the names go into the user labels once.
TEST(SymbLegend, Qualities) {
    paired_setup s(dg_data_type::qualitative);
    s.first->ids = {"a", "b", "c"};
    s.first->classes = {1, 2, 1};
    s.first->names = {"north", "south"};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    EXPECT_EQ(element_strings(element(*s.symb, "qual")), (texts{"north", "south"}));
    EXPECT_EQ(user_texts(s.symb->prj_user_string), (texts{"north", "south"}));

    // A third fill: the legend builds only, so no compute trims it.
    s.add_fill(9, 9, 9);
    s.symb->build_legend();
    EXPECT_EQ(element_symbols(*s.symb, element(*s.symb, "qual")).size(), 3u);
    EXPECT_EQ(element_strings(element(*s.symb, "qual")), (texts{"north", "south"}));

    s.symb->prj_is_auto_strings = false;
    s.symb->prj_user_string.clear();
    s.symb->prj_user_string.push_back(kel_make<kel_string>("N"));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(element_strings(element(*s.symb, "qual")), (texts{"N", "south"}));
    EXPECT_EQ(user_texts(s.symb->prj_user_string), (texts{"N", "south"}));
}

// Class labels from the thresholds of tests/fixtures/modules/quant/
// classint.txt (R's classInt): "quant" writes them in the fixed form,
// "quant_line" as is_prec_auto says, the user labels in the automatic
// form, ascending; the highest class first in the legend.
std::vector<double> classint_breaks(const std::string& case_name, const std::string& key) {
    std::ifstream in(ostrel_test::fixture_file("modules/quant/classint.txt"));
    std::string line;
    bool in_case = false;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) in_case = line == "case " + case_name;
        if (in_case && line.rfind(key + " ", 0) == 0 && std::getline(in, line)) {
            std::istringstream values(line);
            std::vector<double> out;
            for (double v; values >> v;) out.push_back(v);
            return out;
        }
    }
    ADD_FAILURE() << key << " of " << case_name << " not in classint.txt";
    return {};
}

struct label_case {
    const char* name;
    const char* classint_case;
    tq_class_label_form form;
    bool lines;
    texts shown;  // highest first
    texts user;   // ascending
};

class ClassLabels : public ::testing::TestWithParam<label_case> {};

TEST_P(ClassLabels, FromTheThresholds) {
    const label_case& c = GetParam();
    const std::vector<double> breaks = classint_breaks(c.classint_case, "equal_breaks_3");
    ASSERT_EQ(breaks.size(), 4u);
    paired_setup s(dg_data_type::quantified);
    s.first->ids = {"a", "b", "c"};
    s.first->classes = {1, 2, 3};
    s.first->thresholds = breaks;
    if (c.lines) s.first->shapes = {test_box::kind::open_poly, test_box::kind::open_poly, test_box::kind::open_poly};
    s.symb->caption_text = c.form;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    kel_data_tree* e = element(*s.symb, c.lines ? "quant_line" : "quant");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(element_strings(e), c.shown);
    EXPECT_EQ(user_texts(s.symb->prj_user_string), c.user);
    EXPECT_EQ(e->find_child_named("inset")->get_boolean(), c.form == tq_class_label_form::between ? 1 : 0);
}

// R's bounds, written in the automatic form rounded to the digits the
// bounds need (7 361.33 reads 7 360), or in the fixed form as asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassLabels,
    ::testing::Values(label_case{"brackets",
                                 "nc_SID74",
                                 tq_class_label_form::brackets,
                                 false,
                                 {"[ 29.33 ; 44.00 ]", "[ 14.67 ; 29.33 [", "[ 0.00 ; 14.67 ["},
                                 {"[ 0 ; 14.7 [", "[ 14.7 ; 29.3 [", "[ 29.3 ; 44 ]"}},
                      label_case{"brackets_lines",
                                 "nc_SID74",
                                 tq_class_label_form::brackets,
                                 true,
                                 {"[ 29.3 ; 44 ]", "[ 14.7 ; 29.3 [", "[ 0 ; 14.7 ["},
                                 {"[ 0 ; 14.7 [", "[ 14.7 ; 29.3 [", "[ 29.3 ; 44 ]"}},
                      label_case{"from_to",
                                 "nc_BIR74",
                                 tq_class_label_form::from_to,
                                 true,
                                 {"from 14 500 to 21 600", "from 7 360 to 14 500", "from 248 to 7 360"},
                                 {"from 248 to 7 360", "from 7 360 to 14 500", "from 14 500 to 21 600"}},
                      label_case{"dash",
                                 "nc_BIR74",
                                 tq_class_label_form::dash,
                                 false,
                                 {"14 474.67 - 21 588.00", "7 361.33 - 14 474.67", "248.00 - 7 361.33"},
                                 {"248 - 7 360", "7 360 - 14 500", "14 500 - 21 600"}},
                      // Thresholds between the symbols: one text more, the highest first.
                      label_case{"inset",
                                 "nc_BIR74",
                                 tq_class_label_form::between,
                                 true,
                                 {"21 600", "14 500", "7 360", "248"},
                                 {"248", "7 360", "14 500", "21 600"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four classes with the thresholds between the symbols: five texts, the
// class count one more, the user labels ascending. In the user's mode a
// list too short for the thresholds is completed at its own slots and
// never read past; a list made for the classes (one short) gets one empty
// text for the top threshold.
TEST(SymbLegend, InsetFourClasses) {
    paired_setup s(dg_data_type::quantified);
    s.first->ids = {"a", "b", "c", "d"};
    s.first->classes = {1, 2, 3, 4};
    s.first->thresholds = {1, 2, 3, 4, 5};
    s.symb->caption_text = tq_class_label_form::between;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    EXPECT_EQ(element_symbols(*s.symb, element(*s.symb, "quant")).size(), 4u);
    EXPECT_EQ(element_strings(element(*s.symb, "quant")), (texts{"5.00", "4.00", "3.00", "2.00", "1.00"}));
    EXPECT_EQ(s.symb->class_nb, 5);
    EXPECT_EQ(user_texts(s.symb->prj_user_string), (texts{"1", "2", "3", "4", "5"}));

    struct user_case {
        texts given;
        texts shown;
        texts kept;
    };
    for (const user_case& u : {
             // Two short: the missing thresholds take their own labels.
             user_case{{"low", "b"}, {"5.00", "4.00", "3.00", "b", "low"}, {"low", "b", "3", "4", "5"}},
             // One short: the top threshold gets an empty text.
             user_case{{"p", "q", "r", "s"}, {"", "s", "r", "q", "p"}, {"p", "q", "r", "s", ""}},
             user_case{{}, {"5.00", "4.00", "3.00", "2.00", "1.00"}, {"1", "2", "3", "4", "5"}},
         }) {
        s.symb->prj_is_auto_strings = false;
        s.symb->prj_user_string.clear();
        for (const std::string& t : u.given) s.symb->prj_user_string.push_back(kel_make<kel_string>(t.c_str()));
        ASSERT_TRUE(s.run());
        EXPECT_EQ(element_strings(element(*s.symb, "quant")), u.shown) << ::testing::PrintToString(u.given);
        EXPECT_EQ(user_texts(s.symb->prj_user_string), u.kept) << ::testing::PrintToString(u.given);
        // A second run keeps them where they are.
        ASSERT_TRUE(s.run());
        EXPECT_EQ(user_texts(s.symb->prj_user_string), u.kept) << ::testing::PrintToString(u.given);
    }
}

// More fills than classes (a fill kept with no class): no threshold is
// read past the thresholds; the class without thresholds has an empty
// label.
TEST(SymbLegend, FillsBeyondTheThresholds) {
    paired_setup s(dg_data_type::quantified);
    s.first->ids = {"a", "b"};
    s.first->classes = {1, 2};
    s.first->thresholds = {0, 1, 2};
    ASSERT_TRUE(s.run());
    s.add_fill(1, 2, 3);
    s.symb->build_legend();
    EXPECT_EQ(element_strings(element(*s.symb, "quant")), (texts{"", "[ 1.00 ; 2.00 [", "[ 0.00 ; 1.00 ["}));
}

// Grey beside classes, the class symbols in their fills; the text height
// from the map.
TEST(SymbLegend, ColoursAndHeight) {
    paired_setup s(dg_data_type::numeric, dg_data_type::quantified);
    s.first->ids = {"a", "b", "c"};
    s.first->values = {10, 20, 40};
    s.second->classes = {1, 2, 2};
    s.second->thresholds = {0, 15, 40};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    // Boxes 0..5 wide and 0..1 high: 5 x 1.7 / 100.
    EXPECT_NEAR(s.symb->caption_height, 0.085, 1e-12);
    EXPECT_NEAR(element(*s.symb, "prop")->find_child_named("height")->get_double(), 0.085, 1e-12);
    for (const kel_vect_object* o : element_symbols(*s.symb, element(*s.symb, "prop")))
        EXPECT_EQ(fill_colour(o), grey());
    const auto classes = element_symbols(*s.symb, element(*s.symb, "quant"));
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(fill_colour(classes[0]), s.symb->fill_at(2)->color);
    EXPECT_EQ(fill_colour(classes[1]), s.symb->fill_at(1)->color);

    // A square legend symbol for classes.
    s.symb->caption_symb = tq_class_legend_symbol::square;
    ASSERT_TRUE(s.run());
    const auto squares = element_symbols(*s.symb, element(*s.symb, "quant"));
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_NEAR(squares[0]->bounds.width(), squares[0]->bounds.height(), 1e-9);
}

}  // namespace symb_legend_test
