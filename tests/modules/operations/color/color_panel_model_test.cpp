// The colouring panel's model: the statistics text as the catalogue
// formats it, load and apply of the working tree, and the check of the
// colour number (whole numbers only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/operations/color/color_panel_model.h"

namespace color_panel_model_test {

// A "color_tree" with one "color" node per (count, share).
kel_owned<kel_data_tree> colour_tree(const std::vector<std::pair<int, int>>& colours) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    tree->set_name("color_tree");
    EXPECT_TRUE(tree->set_list_type(kel_dt_untyped_list));
    for (const auto& [count, share] : colours) {
        kel_owned<kel_data_tree> c = kel_make<kel_data_tree>();
        c->set_name("color");
        EXPECT_TRUE(c->set_list_type(kel_dt_untyped_list) && c->set_child_integer("col_elem_nb", count) &&
                    c->set_child_integer("col_percent", share) && tree->add_child(c.get()));
        (void)c.release();
    }
    return tree;
}

// A working tree as the module saves it.
kel_owned<kel_data_tree> module_tree(int col_nb, bool one_point, kel_owned<kel_data_tree> colours) {
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    tree->set_name("module");
    EXPECT_TRUE(tree->set_list_type(kel_dt_untyped_list) && tree->set_child_integer("col_nb", col_nb) &&
                tree->set_child_boolean("one_point", one_point ? 1 : 0));
    if (colours) {
        EXPECT_TRUE(tree->add_child(colours.get()));
        (void)colours.release();
    }
    return tree;
}

// Each colour's line: its number, its count in the catalogue's words for
// several, one and no entity, its share, a blank and a line feed.
TEST(ColourPanelModel, StatisticsTextAsTheCatalogueFormatsIt) {
    const kel_owned<kel_data_tree> tree = colour_tree({{2, 40}, {1, 20}, {0, 0}, {5, 31}});
    const std::string expected =
        "Color 1 : 2 elements = 40 % \n"
        "Color 2 : 1 element = 20 % \n"
        "Color 3 : no element = 0 % \n"
        "Color 4 : 5 elements = 31 % \n";
    EXPECT_EQ(tq_color_statistics_text(tree.get()), expected);
    // Built from the keys, so that another catalogue reads the same way.
    EXPECT_EQ(kel_message_utf8("col_no_elem"), "no element");
    EXPECT_EQ(tq_color_statistics_text(nullptr), "");
    EXPECT_EQ(tq_color_statistics_text(colour_tree({}).get()), "");
}

// Load: the number in decimal, the check box, the statistics only after a
// successful run (the field keeps what it showed otherwise).
TEST(ColourPanelModel, LoadAndApply) {
    kel_owned<kel_data_tree> tree = module_tree(6, false, colour_tree({{3, 100}}));
    tq_color_form form;
    form.statistics = "kept";
    tq_color_form_load(*tree, false, form);
    EXPECT_EQ(form.colour_text, "6");
    EXPECT_FALSE(form.one_point);
    EXPECT_EQ(form.statistics, "kept");
    tq_color_form_load(*tree, true, form);
    EXPECT_EQ(form.statistics, "Color 1 : 3 elements = 100 % \n");

    struct apply_case {
        const char* text;
        bool one_point;
        int col_nb;  // in the tree after apply
        const char* problem;
    };
    const apply_case cases[] = {
        {"5", true, 5, nullptr},
        {" 12 ", false, 12, nullptr},
        {"70", true, 70, nullptr},  // the module brings it into 2 .. 50
        {"5a", true, 6, "col_nb_not_integer"},
        {"2.5", false, 6, "col_nb_not_integer"},
        {"abc", true, 6, "col_nb_not_integer"},
        {"-3", true, 6, "col_nb_not_integer"},
        {"", true, 6, "col_nb_not_integer"},
    };
    for (const apply_case& c : cases) {
        SCOPED_TRACE(c.text);
        kel_owned<kel_data_tree> t = module_tree(6, !c.one_point, nullptr);
        tq_color_form f;
        f.colour_text = c.text;
        f.one_point = c.one_point;
        const char* problem = tq_color_form_problem(f);
        EXPECT_EQ(problem ? std::string(problem) : "", c.problem ? std::string(c.problem) : "");
        ASSERT_TRUE(tq_color_form_apply(f, *t));
        EXPECT_EQ(t->get_child_integer("col_nb"), c.col_nb);
        const kel_data_tree* b = kel_dt_typed_child(t.get(), "one_point", kel_dt_boolean);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->get_boolean() != 0, c.one_point);
    }
}

}  // namespace color_panel_model_test
