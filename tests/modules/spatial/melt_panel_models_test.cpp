// The melting panels without windows: what they show of a module before
// and after a run, the copy and the transfer, the check of the isolines'
// identifiers, and what apply writes (the precision only from a whole
// number of at least 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/spatial/melt/melt_panel_models.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "tests/modules/spatial/melt_parents.h"

namespace melt_panel_models_test {

using namespace melt_parents;

// The form is filled from a saved tree and not from the module itself, so what a run changes shows
// only after a new save_parameters. The caller owns each tree that call returns, hence the
// kel_owned.
TEST(MeltPanelModels, ShowsTheClassesOfTheLastRunAndItsIncidents) {
    owned_group g;
    auto* source = make_in<classified_source>(g.get(), true);
    auto* melt = make_in<tq_mod_groupsurf>(g.get());
    ASSERT_TRUE(source && melt && link(source, melt));
    // Never run: nothing to show.
    {
        kel_owned<kel_data_tree> tree(melt->save_parameters());
        tq_melt_form form;
        tq_melt_form_load(*tree, false, form);
        EXPECT_TRUE(form.automatic.empty());
        EXPECT_TRUE(form.user.empty());
        EXPECT_EQ(form.incidents, "");
        EXPECT_TRUE(form.is_auto);
        EXPECT_TRUE(form.infinite_std);
        EXPECT_EQ(form.precision, "10");
    }
    // Class names split at the dash: "1-North" has to come out as identifier "1" and name "North".
    // Classes count from 1, so object a, of class 1, takes the first name.
    source->names = {"1-North", "2-South"};
    source->shapes = {square("a", 0, 0), square("b", 5, 0)};
    source->classes = {1, 2};
    for (const bool is_auto : {true, false}) {
        SCOPED_TRACE(is_auto ? "automatic" : "user");
        melt->strings.is_auto = is_auto;
        // The identifiers start empty in both passes. Only the run with user strings fills them,
        // with the class numbers "1" and "2"; the automatic run leaves two blank rows.
        melt->strings.user_ids.clear();
        ASSERT_TRUE(run_ok(melt));
        kel_owned<kel_data_tree> tree(melt->save_parameters());
        tq_melt_form form;
        tq_melt_form_load(*tree, true, form);
        EXPECT_EQ(form.automatic, (std::vector<tq_melt_row>{{"1", "North"}, {"2", "South"}}));
        EXPECT_EQ(form.user, is_auto ? (std::vector<tq_melt_row>{{"", ""}, {"", ""}})
                                     : (std::vector<tq_melt_row>{{"1", ""}, {"2", ""}}));
        EXPECT_EQ(form.incidents, kel_message_utf8("groupsurf_good") + "\n");
        // The form still holds the incidents of the good run, so this load has to clear them as
        // well as add none.
        tq_melt_form_load(*tree, false, form);  // the last run failed
        EXPECT_EQ(form.incidents, "");
    }
}

TEST(MeltPanelModels, CopyAndTransferFillTheUserRowsTheyHave) {
    tq_melt_form form;
    // Three automatic rows meet two user rows, so "3" / "East" has nowhere to go and no row is
    // added. The copy replaces only identifiers ("x" becomes "2", "mine" stays), while the
    // transfer replaces names too.
    form.automatic = {{"1", "North"}, {"2", "South"}, {"3", "East"}};
    form.user = {{"", "mine"}, {"x", ""}};
    tq_melt_form copied = form;
    tq_melt_copy_auto_ids(copied);
    EXPECT_EQ(copied.user, (std::vector<tq_melt_row>{{"1", "mine"}, {"2", ""}}));
    tq_melt_form transferred = form;
    tq_melt_transfer_strings(transferred);
    EXPECT_EQ(transferred.user, (std::vector<tq_melt_row>{{"1", "North"}, {"2", "South"}}));
}

TEST(MeltPanelModels, UserStringsNeedAnIdentifierOnEveryRow) {
    tq_melt_form form;
    form.user = {{"a", ""}, {"b", "n"}, {"", "name"}, {"", ""}};
    // The result is an index from 0. Rows 2 and 3 both lack an identifier and the first is
    // reported; the name in row 2 does not make up for it.
    EXPECT_EQ(tq_melt_first_missing_id(form), std::optional<std::size_t>(2));
    form.is_auto = true;
    EXPECT_EQ(tq_melt_first_missing_id(form), std::nullopt);
    form.is_auto = false;
    form.user[2].id = form.user[3].id = "c";
    EXPECT_EQ(tq_melt_first_missing_id(form), std::nullopt);
}

TEST(MeltPanelModels, ApplyWritesTheUserRowsAndAWholePrecision) {
    const std::vector<std::pair<std::string, std::int32_t>> precisions = {
        {"7", 7}, {" 8 ", 8}, {"25", 25}, {"0", 0}, {"2.5", 10}, {"7x", 10}, {"-3", 10}, {"", 10}};
    for (const auto& [text, stored] : precisions) {
        SCOPED_TRACE("precision \"" + text + "\"");
        kel_owned<kel_data_tree> tree(kel_create<kel_data_tree>());
        // The tree starts at 10, so the rows expecting 10 show that a refused text leaves the
        // stored precision as it was. Blanks around a number are accepted, as in " 8 ".
        ASSERT_TRUE(tree && tree->set_child_integer("precision", 10));
        tq_melt_form form;
        form.user = {{"N", "Up"}, {"S", ""}};
        form.infinite_std = true;
        form.precision = text;
        ASSERT_TRUE(tq_melt_form_apply(form, true, *tree));
        std::int32_t precision = -1;
        ASSERT_TRUE(tq_read_integer(tree.get(), "precision", precision));
        EXPECT_EQ(precision, stored);
        EXPECT_EQ(tq_read_text_list(tree.get(), "user_ids_list"), (std::vector<std::string>{"N", "S"}));
        // An empty name is still written, which keeps both lists the same length and each name at
        // the index of its identifier.
        EXPECT_EQ(tq_read_text_list(tree.get(), "user_names_list"), (std::vector<std::string>{"Up", ""}));
        bool flag = false;
        EXPECT_TRUE(tq_read_boolean(tree.get(), "infinite_std", flag) && flag);
        EXPECT_TRUE(tq_read_boolean(tree.get(), "is_auto_strings", flag) && !flag);
    }
    // The isolines have no precision nor switches.
    kel_owned<kel_data_tree> tree(kel_create<kel_data_tree>());
    tq_melt_form form;
    form.precision = "5";
    // With false, apply must not create the nodes: the tree is empty beforehand, so whatever is
    // found below would come from this call.
    ASSERT_TRUE(tq_melt_form_apply(form, false, *tree));
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "precision", kel_dt_integer), nullptr);
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "prep_map", kel_dt_boolean), nullptr);
}

}  // namespace melt_panel_models_test
