// The classification panel's controls read from the working tree and
// written back, without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/tree/data_tree.h"
#include "modules/statistics/cah/cah_panel_model.h"
#include "modules/statistics/cah/mod_cah.h"
#include "tests/modules/operations/test_parents.h"

namespace cah_panel_model_test {

// A missing or differently typed child gives -99, a value no test here expects, so it cannot pass
// for a stored count.
std::int32_t integer_of(kel_data_tree* tree, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_integer);
    return c ? c->get_integer() : -99;
}

TEST(CahPanelModel, ReadsTheModuleTree) {
    owned_group g;
    tq_mod_cah* cah = make_in<tq_mod_cah>(g.get());
    ASSERT_NE(cah, nullptr);
    kel_owned<kel_data_tree> tree(cah->save_parameters());
    ASSERT_TRUE(tree);
    tq_cah_form form = tq_cah_read_form(tree.get());
    EXPECT_EQ(form.criterion_item, 4);
    EXPECT_TRUE(form.centre);
    EXPECT_EQ(form.class_text, "6");
    EXPECT_EQ(form.axis_text, "1");
    EXPECT_EQ(form.drawn_nodes, 11);
    EXPECT_EQ(form.individuals, 0u);
    EXPECT_FALSE(form.from_factor_analysis);
    // Codes 701 to 705 map to items 0 to 4. Codes just outside that range, 700 and 706, fall back
    // to item 4.
    for (const auto& [code, item] : {std::pair{701, 0}, {704, 3}, {705, 4}, {700, 4}, {706, 4}}) {
        ASSERT_TRUE(tree->set_child_integer("cah_type", code));
        EXPECT_EQ(tq_cah_read_form(tree.get()).criterion_item, item) << code;
    }
}

// Counts are taken only from whole unsigned decimal texts.
TEST(CahPanelModel, WritesOnlyWholeCounts) {
    struct count_case {
        const char* text;
        std::int32_t stored;
    };
    // The value 6 is what the tree holds beforehand, so a stored 6 means the text was refused and
    // the old count kept. Blanks around a number are accepted, but "2.5" is refused whole, not cut
    // to 2.
    const count_case cases[] = {{"5", 5}, {" 12 ", 12}, {"3x", 6}, {"-3", 6}, {"abc", 6}, {"2.5", 6}, {"", 6}};
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh tree for each case keeps a count written by an earlier one from showing up here.
        kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
        ASSERT_TRUE(tree->set_child_integer("class_nb", 6));
        ASSERT_TRUE(tree->set_child_integer("axis_nb", 6));
        ASSERT_TRUE(tree->set_child_integer("draw_nb", 6));
        tq_cah_form form;
        form.criterion_item = 1;
        form.centre = false;
        form.class_text = c.text;
        form.axis_text = c.text;
        form.drawn_text = c.text;
        // The write succeeds even when the count texts are refused; the criterion is still
        // written, item 1 as 701 + 1 = 702.
        ASSERT_TRUE(tq_cah_write_form(tree.get(), form));
        EXPECT_EQ(integer_of(tree.get(), "class_nb"), c.stored);
        EXPECT_EQ(integer_of(tree.get(), "axis_nb"), c.stored);
        EXPECT_EQ(integer_of(tree.get(), "draw_nb"), c.stored);
        EXPECT_EQ(integer_of(tree.get(), "cah_type"), 702);
    }
}

// The second argument is capped at 2N - 1, the nodes of a tree of N individuals: 10 allow 19, so
// 11 stays; 4 allow 7. With no individuals the result is 1, not a negative count.
TEST(CahPanelModel, DrawnNodesStopAtTheTree) {
    EXPECT_EQ(tq_cah_drawn_count(10, 11), 11);
    EXPECT_EQ(tq_cah_drawn_count(4, 11), 7);
    EXPECT_EQ(tq_cah_drawn_count(2, 21), 3);
    EXPECT_EQ(tq_cah_drawn_count(0, 3), 1);
}

}  // namespace cah_panel_model_test
