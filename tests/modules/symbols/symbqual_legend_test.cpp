#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vect_object.h"
#include "modules/symbols/mod_symbqual.h"
#include "tests/modules/symbols/symb_inputs.h"
#include "tests/modules/symbols/symbqual_support.h"
#include "tests/support/fixtures.h"

namespace symbqual_legend_test {

namespace {

using texts = std::vector<std::string>;

kel_data_tree* element(const tq_mod_symbqual& m, const char* name) { return m.legend_tree()->find_child_named(name); }

symb_rgb fill_of(const kel_vect_object* o) {
    return symb_rgb_of(o && o->get_fill_color() ? o->get_fill_color()->color : nullptr);
}

symb_rgb class_colour(int index) { return symb_rgb_of(tq_mod_prj::default_class_colour(index)); }

// A list of tests/fixtures/modules/quant/classint.txt (R's classInt).
std::vector<double> classint(const std::string& case_name, const std::string& key) {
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

// Quantified classes on one box each.
void classes_on_boxes(symbqual_setup& s, const std::vector<double>& thresholds) {
    for (std::size_t i = 0; i + 1 < thresholds.size(); ++i) {
        const double x = 10.0 * static_cast<double>(i);
        s.parent->shapes.push_back({test_box::kind::closed_poly, x, 0, x + 2, 2, "e" + std::to_string(i)});
        s.parent->classes.push_back(static_cast<std::int32_t>(i + 1));
    }
    s.parent->thresholds = thresholds;
}

}  // namespace

// Each kind of input gives its element, with its keys in the order the
// page composition reads them; automatic halign is 1.
TEST(QualSymbolsLegend, OneElementPerInputKindWithItsKeys) {
    const texts common = {"title", "symb_pos",    "strings",     "symb_auto_size", "text_color",
                          "font",  "back_square", "auto_height", "height",         "space"};
    struct kind_case {
        dg_data_type type;
        const char* name;
        texts tail;
    };
    for (const kind_case& c : {
             kind_case{dg_data_type::quantified, "quant", {"col_nb", "invert_order", "right_pos", "inset", "halign"}},
             kind_case{dg_data_type::qualitative, "qual", {"col_nb", "right_pos", "halign"}},
             kind_case{dg_data_type::map, "map", {"right_pos"}},
         }) {
        SCOPED_TRACE(c.name);
        symbqual_setup s(c.type);
        s.parent->shapes = {{test_box::kind::closed_poly, 0, 0, 20, 10, "a"}};
        s.parent->classes = {1};
        s.parent->names = {"A"};
        s.parent->thresholds = {0, 1};
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
        EXPECT_EQ(element_names(*s.m), texts{c.name});
        texts keys = common;
        keys.insert(keys.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(child_names(element(*s.m, c.name)), keys);
        kel_data_tree* e = element(*s.m, c.name);
        EXPECT_EQ(utf8(e->find_child_named("title")->get_string()), "Qualitative symbols");
        EXPECT_EQ(e->find_child_named("symb_auto_size")->get_boolean(), 1);
        if (kel_data_tree* h = e->find_child_named("halign")) {
            EXPECT_EQ(h->get_integer(), 1);
        }
        // Automatic height: 1.7 % of the larger side of the map.
        EXPECT_NEAR(e->find_child_named("height")->get_double(), 20 * 1.7 / 100, 1e-12);
        EXPECT_EQ(element_symbols(*s.m, e).size(), 1u);
    }
}

// The counties' births in R's five Fisher-Jenks classes (their minima and
// the largest value) as "a - b", the highest class first, in the automatic
// form (rounded alike to the four digits 20 366 and 21 588 need to read
// apart) or the fixed number form; the user labels ascending in the
// automatic form; the symbols of classes 5 down to 1.
TEST(QualSymbolsLegend, ClassLabelsHighestFirst) {
    std::vector<double> thresholds = classint("nc_BIR74", "fisher_min_5");
    ASSERT_EQ(thresholds.size(), 5u);
    thresholds.push_back(21588);
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "fixed");
        symbqual_setup s(dg_data_type::quantified);
        classes_on_boxes(s, thresholds);
        s.m->caption_text = tq_class_label_form::dash;
        s.m->is_prec_auto = automatic;
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
        kel_data_tree* e = element(*s.m, "quant");
        ASSERT_NE(e, nullptr);
        const texts shown =
            automatic ? texts{"20 370 - 21 590", "11 160 - 20 370", "5 509 - 11 160", "2 414 - 5 509", "248 - 2 414"}
                      : texts{"20 366.00 - 21 588.00", "11 158.00 - 20 366.00", "5 509.00 - 11 158.00",
                              "2 414.00 - 5 509.00", "248.00 - 2 414.00"};
        EXPECT_EQ(element_strings(e), shown);
        EXPECT_EQ(user_texts(s.m->prj_user_string),
                  (texts{"248 - 2 414", "2 414 - 5 509", "5 509 - 11 160", "11 160 - 20 370", "20 370 - 21 590"}));
        const auto symbols = element_symbols(*s.m, e);
        ASSERT_EQ(symbols.size(), 5u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(fill_of(symbols[i]), class_colour(4 - i)) << i;
    }
}

// Three classes with the thresholds between the symbols: four texts from
// the top threshold down, class_nb 4. In the user's mode a list too short
// is completed at its own slots, never read past, and kept there by the
// next run.
TEST(QualSymbolsLegend, ThresholdsBetweenTheSymbols) {
    symbqual_setup s(dg_data_type::quantified);
    classes_on_boxes(s, {1, 2, 3, 4});
    s.m->caption_text = tq_class_label_form::between;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(element_strings(element(*s.m, "quant")), (texts{"4", "3", "2", "1"}));
    EXPECT_EQ(element_symbols(*s.m, element(*s.m, "quant")).size(), 3u);
    EXPECT_EQ(s.m->class_nb, 4);
    EXPECT_EQ(element(*s.m, "quant")->find_child_named("inset")->get_boolean(), 1);

    struct user_case {
        texts given;
        texts shown;
        texts kept;
    };
    for (const user_case& u : {
             user_case{{"low"}, {"4", "3", "2", "low"}, {"low", "2", "3", "4"}},
             user_case{{"p", "q", "r"}, {"", "r", "q", "p"}, {"p", "q", "r", ""}},
             user_case{{"p", "q", "r", "s", "t"}, {"s", "r", "q", "p"}, {"p", "q", "r", "s", "t"}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(u.given));
        s.m->prj_is_auto_strings = false;
        s.m->prj_user_string.clear();
        for (const std::string& t : u.given) s.m->prj_user_string.push_back(kel_make<kel_string>(t.c_str()));
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(s.run());
            EXPECT_EQ(element_strings(element(*s.m, "quant")), u.shown);
            EXPECT_EQ(user_texts(s.m->prj_user_string), u.kept);
        }
    }
}

// Four qualities: four entries in their order, named from user_qual, the
// names copied to prj_user_string; the user's labels where given, the
// names where missing (at their own place).
TEST(QualSymbolsLegend, QualitiesInTheirOrder) {
    symbqual_setup s(dg_data_type::qualitative);
    s.parent->shapes = {{test_box::kind::closed_poly, 0, 0, 2, 2, "a"}, {test_box::kind::point, 5, 5, 5, 5, "b"}};
    s.parent->names = {"North", "South", "East", "West"};
    s.parent->classes = {3, 1};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    kel_data_tree* e = element(*s.m, "qual");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(element_strings(e), (texts{"North", "South", "East", "West"}));
    EXPECT_EQ(user_texts(s.m->prj_user_string), (texts{"North", "South", "East", "West"}));
    const auto symbols = element_symbols(*s.m, e);
    ASSERT_EQ(symbols.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fill_of(symbols[i]), class_colour(i)) << i;

    s.m->prj_is_auto_strings = false;
    s.m->prj_user_string.clear();
    s.m->prj_user_string.push_back(kel_make<kel_string>("N"));
    s.m->prj_user_string.push_back(kel_make<kel_string>("S"));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(element_strings(element(*s.m, "qual")), (texts{"N", "S", "East", "West"}));
    EXPECT_EQ(user_texts(s.m->prj_user_string), (texts{"N", "S", "East", "West"}));
}

// A base map: one entry, the first class's symbol, named after the input
// module; the user's first label in the user's mode.
TEST(QualSymbolsLegend, BaseMapEntryNamedAfterItsInput) {
    symbqual_setup s(dg_data_type::map);
    ASSERT_TRUE(s.parent->set_name(kel_make<kel_string>("Rivers").get()));
    s.parent->shapes = {{test_box::kind::point, 0, 0, 0, 0, "a"}, {test_box::kind::point, 5, 5, 5, 5, "b"}};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(element_strings(element(*s.m, "map")), texts{"Rivers"});
    EXPECT_EQ(user_texts(s.m->prj_user_string), texts{"Rivers"});
    s.m->prj_is_auto_strings = false;
    s.m->prj_user_string.front() = kel_make<kel_string>("Towns");
    ASSERT_TRUE(s.run());
    EXPECT_EQ(element_strings(element(*s.m, "map")), texts{"Towns"});
}

// Per-class lists of unequal length (a list cut short after the run): the
// entries stop with the shortest list, and each entry keeps the items of
// its own class.
TEST(QualSymbolsLegend, UnequalListsStopAtTheShortestByClass) {
    for (const dg_data_type type : {dg_data_type::quantified, dg_data_type::qualitative}) {
        const bool quantified = type == dg_data_type::quantified;
        SCOPED_TRACE(quantified ? "quant" : "qual");
        symbqual_setup s(type);
        classes_on_boxes(s, {0, 1, 2, 3, 4});
        s.parent->names = {"A", "B", "C", "D"};
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
        s.m->symb_texts.resize(2);
        s.m->symbols.resize(3);
        s.m->build_legend();
        kel_data_tree* e = element(*s.m, quantified ? "quant" : "qual");
        ASSERT_NE(e, nullptr);
        const auto symbols = element_symbols(*s.m, e);
        ASSERT_EQ(symbols.size(), 2u);
        EXPECT_EQ(fill_of(symbols[0]), class_colour(quantified ? 1 : 0));
        EXPECT_EQ(fill_of(symbols[1]), class_colour(quantified ? 0 : 1));
        const texts shown = quantified ? texts{"[ 1 ; 2 [", "[ 0 ; 1 ["} : texts{"A", "B"};
        EXPECT_EQ(element_strings(e), shown);
    }
}

}  // namespace symbqual_legend_test
