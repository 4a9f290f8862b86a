// The pole panels' models: what the lists show against the parent's
// entities and the stored choice, when applying rewrites the stored keys,
// the point checks, and the polarisation's result text and checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/poles/poles_panel_models.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace poles_panel_models_test {

using namespace overlay_parents;

// Reads the "poles" list back as plain strings, in stored order. Children are numbered from 1,
// hence the <= bound; a null list gives an empty vector.
std::vector<std::string> stored_poles(const kel_data_tree& tree) {
    std::vector<std::string> out;
    const kel_data_tree* poles = kel_dt_typed_child(&tree, "poles", kel_dt_string_list);
    for (std::uint32_t i = 1; poles && i <= poles->child_count(); ++i)
        out.push_back(poles->child_at(i)->string_value()->to_utf8());
    return out;
}

// tq_select_form_apply() gets this tree and not the module, so the module sees an edit only after
// load_parameters(). Members are destroyed in reverse order: the tree goes before the group in
// which the module and its parent were made.
struct selection {
    owned_group g;
    map_source* parent = nullptr;
    tq_mod_select* module = nullptr;
    kel_owned<kel_data_tree> tree;

    // With a parent of entities A (named), B (two objects), C; the stored
    // choice "C", "Z" (gone from the map).
    explicit selection(bool with_parent, bool computed = true) {
        module = make_in<tq_mod_select>(g.get());
        module->set_poles({"C", "Z"});
        module->set_points({{"U", "Up", kel_vector(1.5, 2)}, {"V", "", kel_vector(3, 4)}});
        if (with_parent) {
            parent = make_in<map_source>(g.get());
            shape a = square("A", 0, 0);
            a.name = "Avon";
            // Four shapes but three ids: B occurs twice and must yield a single row.
            parent->shapes = {a, square("B", 2, 0), square("B", 4, 0), point("C", 9, 9)};
            EXPECT_TRUE(link(parent, module));
            if (computed) module->run();
        }
        tree.reset(module->save_parameters());
    }
};

TEST(PolesSelectionForm, RowsFollowTheParentAndTheChoice) {
    selection s(true);
    tq_select_form form;
    tq_select_form_load(*s.tree, *s.module, form);
    ASSERT_EQ(form.poles.size(), 3u);
    // The ticked C comes first although it is the parent's last shape; the rows not chosen follow.
    // With no name, its label is the bare id.
    EXPECT_EQ(form.poles[0].label, "C");
    EXPECT_TRUE(form.poles[0].ticked);
    EXPECT_EQ(form.poles[1].label, "Avon (A)");
    EXPECT_FALSE(form.poles[1].ticked);
    EXPECT_EQ(form.ticked_poles(), 1u);
    ASSERT_EQ(form.points.size(), 2u);
    // A point's tick marks it for modifying or removing and is not part of the stored settings, so
    // both points load unticked.
    EXPECT_EQ(form.ticked_points(), 0u);
    EXPECT_EQ(tq_point_label(form.points[0]), "Up (U) : x=1.5, y=2");
    EXPECT_EQ(tq_point_label(form.points[1]), "V : x=3, y=4");
    // The stored id the map lost has no row: the next apply drops it.
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
    EXPECT_EQ(stored_poles(*s.tree), std::vector<std::string>{"C"});
}

// Apply compares the ticked ids with the stored ones as sets and writes only when they differ.
// Here the rows go from C, A to A, C: a rewrite would store A, C, so finding C, A shows that the
// list was left alone.
TEST(PolesSelectionForm, TheSameSetInAnotherOrderIsLeftAsStored) {
    selection s(true);
    tq_select_form form;
    tq_select_form_load(*s.tree, *s.module, form);
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));  // {"C"}
    form.poles[1].ticked = true;                       // A
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
    EXPECT_EQ(stored_poles(*s.tree), (std::vector<std::string>{"C", "A"}));
    // Rows in another order, same ticks: untouched.
    std::swap(form.poles[0], form.poles[1]);
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
    EXPECT_EQ(stored_poles(*s.tree), (std::vector<std::string>{"C", "A"}));
}

// With no entities to list, the rows are built from the stored choice itself and all ticked, Z
// included. Were they taken from the empty parent instead, an apply made before the map is
// computed would wipe the choice.
TEST(PolesSelectionForm, WithoutParentEntitiesTheStoredChoiceIsKept) {
    for (const bool with_parent : {false, true}) {
        SCOPED_TRACE(with_parent);
        // A parent that has not given its entities (not computed), or none.
        selection s(with_parent, false);
        tq_select_form form;
        tq_select_form_load(*s.tree, *s.module, form);
        ASSERT_EQ(form.poles.size(), 2u);
        EXPECT_EQ(form.ticked_poles(), 2u);
        ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
        std::vector<std::string> kept = stored_poles(*s.tree);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (std::vector<std::string>{"C", "Z"}));
    }
}

TEST(PolesSelectionForm, PointsAddedModifiedRemoved) {
    selection s(false);
    tq_select_form form;
    tq_select_form_load(*s.tree, *s.module, form);
    // Kept only to compare addresses: the same node after an apply with unchanged points means
    // that the list was not rebuilt.
    kel_data_tree* before = s.tree->find_child_named("points");
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
    EXPECT_EQ(s.tree->find_child_named("points"), before);
    // An id already in the list is refused; a new one is appended unticked.
    EXPECT_FALSE(form.add_point(kel_vector(0, 0), "U", "again"));
    EXPECT_TRUE(form.add_point(kel_vector(7, 8), "W", "West"));
    ASSERT_EQ(form.points.size(), 3u);
    EXPECT_FALSE(form.points[2].ticked);
    // Moving one point rewrites the list with the new position.
    form.points[0].ticked = true;
    ASSERT_EQ(form.modify_check(), tq_modify_check::one);
    // The fields are a copy as text, so editing f leaves the row as it is until
    // tq_point_fields_apply() is called.
    tq_point_fields f = tq_point_fields_of(form.ticked_point().point);
    EXPECT_EQ(f.x, "1.5");
    f.x = "2,25";
    f.id = "V";  // modifying to an existing id is accepted
    EXPECT_TRUE(tq_point_fields_apply(f, form.ticked_point()));
    EXPECT_EQ(form.points[0].point.position.x, 2.25);
    // The same fields a second time return false, since the point already holds these values: the
    // result tells whether something changed.
    EXPECT_FALSE(tq_point_fields_apply(f, form.ticked_point()));
    // Rows 0 and 1 now both have the id V. Removal goes by tick, so both leave and the unticked W
    // stays.
    form.points[1].ticked = true;
    EXPECT_EQ(form.modify_check(), tq_modify_check::several);
    form.remove_ticked_points();
    ASSERT_EQ(form.points.size(), 1u);
    EXPECT_EQ(form.points[0].point.id, "W");
    ASSERT_TRUE(tq_select_form_apply(form, *s.tree));
    ASSERT_TRUE(s.module->load_parameters(s.tree.get()));
    ASSERT_EQ(s.module->points().size(), 1u);
    EXPECT_EQ(s.module->points()[0].name, "West");
    EXPECT_EQ(s.module->points()[0].position.y, 8.0);
}

TEST(PolesSelectionForm, TicksSearchAndPointChecks) {
    std::vector<tq_pole_row> rows = {{"b", "b", true}, {"a", "a", false}, {"c", "c", false}};
    tq_select_form::change_ticks(rows, tq_tick_change::invert);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const tq_pole_row& r) { return r.ticked; }), 2);
    tq_select_form::change_ticks(rows, tq_tick_change::unselect_all);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const tq_pole_row& r) { return r.ticked; }));
    const std::vector<std::string> labels = {"Ashe (37009)", "Alleghany (37005)", "Surry (37171)"};
    // Case is ignored both ways: "al" finds Alleghany and "SUR" finds Surry. The result is a
    // zero-based index; an empty text counts as not found, not as a match with the first label.
    EXPECT_EQ(tq_select_form::search(labels, "al"), 1);
    EXPECT_EQ(tq_select_form::search(labels, "SUR"), 2);
    EXPECT_EQ(tq_select_form::search(labels, ""), -1);
    EXPECT_EQ(tq_select_form::search(labels, "x"), -1);
    struct check {
        tq_point_fields fields;
        std::vector<std::string> failed;
    };
    // A name may be empty, an id may not. Numbers may use a decimal comma or an exponent. The last
    // row shows that the check collects all failures, x before y before id, and does not stop at
    // the first.
    const std::vector<check> table = {
        {{"1", "2", "P", ""}, {}},
        {{"1,5", "-2e3", "P", "n"}, {}},
        {{"one", "2", "P", ""}, {"uid_tqsel_x_not_double"}},
        {{"", "y", "", ""}, {"uid_tqsel_x_not_double", "uid_tqsel_y_not_double", "uid_tqsel_no_id"}},
    };
    for (const check& c : table) {
        std::vector<std::string> got;
        // Copied into strings so that the comparison below is by text and not by pointer.
        for (const char* key : tq_point_fields_check(c.fields)) got.emplace_back(key);
        EXPECT_EQ(got, c.failed) << c.fields.x << " " << c.fields.y << " " << c.fields.id;
    }
}

// ---- polarisation

TEST(PolarisationForm, ResultTextCountsEachClass) {
    kel_data_tree tree;
    ASSERT_TRUE(tree.set_list_type(kel_dt_untyped_list));
    for (const auto& [label, n] : std::vector<std::pair<const char*, int>>{{"Raleigh", 0}, {"Durham", 1}, {"X", 7}}) {
        kel_data_tree* pole = tq_tree_append_node(&tree, "pole", kel_dt_untyped_list);
        const kel_string text(label);
        ASSERT_TRUE(pole && pole->set_child_string("pole_id", &text) && pole->set_child_integer("pole_elem_nb", n));
    }
    EXPECT_EQ(tq_polar_result_text(&tree),
              "Pole 'Raleigh' : no element\nPole 'Durham' : 1 element\nPole 'X' : 7 elements\n");
    EXPECT_EQ(tq_polar_result_text(nullptr), "");
}

TEST(PolarisationForm, LoadApplyAndChecks) {
    owned_group g;
    auto* polar = make_in<tq_mod_polar>(g.get());
    ASSERT_TRUE(polar);
    polar->output_id_name = true;
    polar->output_name = false;
    // Saved after the two flags are set, so the form's label choice 2 below stands for
    // output_id_name; the other values are those of a fresh module.
    kel_owned<kel_data_tree> tree(polar->save_parameters());
    tq_polar_form form;
    tq_polar_form_load(*tree, false, form);
    EXPECT_EQ(form.type, 0);
    EXPECT_EQ(form.exponent, "2");
    EXPECT_TRUE(form.centroid);
    EXPECT_EQ(form.label, 2);
    EXPECT_EQ(form.result, "");
    // A comma decimal separator is read; the label choice is written back
    // whatever the type.
    form.exponent = "2,5";
    form.label = 0;
    form.type = 1;
    EXPECT_TRUE(tq_polar_form_check(form, *polar).empty());
    ASSERT_TRUE(tq_polar_form_apply(form, *tree));
    ASSERT_TRUE(polar->load_parameters(tree.get()));
    EXPECT_EQ(polar->exponent, 2.5);
    EXPECT_TRUE(polar->output_id);
    EXPECT_FALSE(polar->output_name);
    EXPECT_EQ(polar->output_type(), dg_data_type::qualitative);
    // A text that is no number is refused and leaves the exponent.
    form.exponent = "two";
    ASSERT_EQ(tq_polar_form_check(form, *polar).size(), 1u);
    EXPECT_STREQ(tq_polar_form_check(form, *polar)[0], "exponent_not_double");
    // Apply still succeeds with a bad exponent and skips only that key, so the tree keeps the 2.5
    // written by the earlier apply.
    ASSERT_TRUE(tq_polar_form_apply(form, *tree));
    ASSERT_TRUE(polar->load_parameters(tree.get()));
    EXPECT_EQ(polar->exponent, 2.5);
    // With a child, only the current type is accepted.
    ASSERT_TRUE(polar->set_output_type(2));
    auto* child = make_in<tq_mod_polar>(g.get());
    ASSERT_TRUE(child && link(polar, child));
    // A readable exponent again, so that the type is the only thing left for the check to refuse.
    form.exponent = "2";
    form.type = 1;
    std::vector<std::string> failed;
    for (const char* key : tq_polar_form_check(form, *polar)) failed.emplace_back(key);
    EXPECT_EQ(failed, std::vector<std::string>{"output_not_leaf"});
    form.type = 0;
    EXPECT_TRUE(tq_polar_form_check(form, *polar).empty());
}

}  // namespace poles_panel_models_test
