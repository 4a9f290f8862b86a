// The page-composition panel without its window: the enabled state of
// every control under the rules, the load of stored values out of range,
// the six checks, the apply (numbers, texts with line breaks, fonts kept,
// force_recalc) and the layer order and shown flags applied to a composed
// page with two fillings.
#include <gtest/gtest.h>

#include <set>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "modules/area/page/draw_panel_model.h"
#include "modules/area/prj/tree_values.h"
#include "tests/modules/area/page/page_test_support.h"

using namespace page_test;

namespace {

// Members initialise in declaration order: the group must exist before the page is made in it, and
// the page before its parameters are saved into the tree. The page belongs to the group, so the
// pointer is good only while this struct lives. The tree is a separate owned object: editing it
// changes nothing in the page until load_parameters is called.
struct page_tree {
    owned_group g;
    tq_mod_export* page = make_in<tq_mod_export>(g.get());
    kel_owned<kel_data_tree> tree{page->save_parameters()};

    // A missing key fails the test with the key's name but does not stop it; the caller then gets
    // the empty default. The integer and number readers do the same and return 0.
    std::string text(const char* key) const {
        std::string value;
        EXPECT_TRUE(tq_read_text(tree.get(), key, value)) << key;
        return value;
    }
    std::int32_t integer(const char* key) const {
        std::int32_t value = 0;
        EXPECT_TRUE(tq_read_integer(tree.get(), key, value)) << key;
        return value;
    }
    double number(const char* key) const {
        double value = 0;
        EXPECT_TRUE(tq_read_double(tree.get(), key, value)) << key;
        return value;
    }
};

// Collects the ids whose control is off, walking the id range with both ends included. Comparing
// the whole set catches a control wrongly left on as well as one wrongly turned off, so a control
// added inside the range is checked without touching this function.
std::set<std::int32_t> disabled(const tq_draw_panel_model& m) {
    std::set<std::int32_t> out;
    for (std::int32_t id = tq_draw_notebook; id <= tq_draw_last_id; ++id)
        if (!m.controls.enabled(id)) out.insert(id);
    return out;
}

// What goes off together when the scale is not displayed. Form and point count are in the set too,
// so they cannot be changed while the scale is hidden.
const std::set<std::int32_t> scale_controls = {tq_draw_scale_value,
                                               tq_draw_scale_font,
                                               tq_draw_scale_size,
                                               tq_draw_scale_frame,
                                               tq_draw_form1,
                                               tq_draw_form2,
                                               tq_draw_form3,
                                               tq_draw_point_count,
                                               tq_draw_text_position,
                                               tq_draw_scale_unit,
                                               tq_draw_precision_before,
                                               tq_draw_precision_after,
                                               tq_draw_invert};
const std::set<std::int32_t> title_controls = {tq_draw_map_title, tq_draw_title_font, tq_draw_title_size,
                                               tq_draw_title_frame};
// Font, size and frame serve both comments, so they go off only when neither comment is displayed;
// with one comment shown, just the other's text field is off.
const std::set<std::int32_t> comment_shared = {tq_draw_comment_font, tq_draw_comment_size, tq_draw_comment_frame};
const std::set<std::int32_t> orientation_controls = {tq_draw_orientation, tq_draw_orientation_font,
                                                     tq_draw_orientation_size, tq_draw_orientation_frame};
// Automatic sizing turns off this set across the four elements. It overlaps the per-element sets
// above, which is why expected results are built as unions.
const std::set<std::int32_t> sizes = {tq_draw_title_size, tq_draw_scale_size, tq_draw_comment_size,
                                      tq_draw_orientation_size};

// Union of the given sets; an id present in several parts counts once.
std::set<std::int32_t> join(std::initializer_list<std::set<std::int32_t>> parts) {
    std::set<std::int32_t> out;
    for (const auto& p : parts) out.insert(p.begin(), p.end());
    return out;
}

// Each row of the table is checked along two paths: a load from a tree holding the state, and the
// reactions a user's changes would trigger. Both must end with the same controls off.
TEST(DrawPanel, RulesDecideEveryControlsEnabledState) {
    struct rule_case {
        const char* what;
        bool title, scale, comment1, comment2, orientation, auto_size;
        std::int32_t form, points;
        std::set<std::int32_t> disabled;
    };
    const std::set<std::int32_t> all_comments = join({comment_shared, {tq_draw_comment1, tq_draw_comment2}});
    // Two rules show only while the scale is displayed. Invert is off for form 1 and on for forms
    // 2 and 3. Text position is on with no point and off with one or two. So form 1 with no point
    // loses invert alone, form 2 with two points loses text position alone, and form 1 with one
    // point, in the auto size row, loses both.
    const rule_case cases[] = {
        {"nothing displayed", false, false, false, false, false, false, 2, 0,
         join({title_controls, scale_controls, all_comments, orientation_controls})},
        {"scale hidden whatever form and points", true, false, false, false, false, false, 3, 2,
         join({scale_controls, all_comments, orientation_controls})},
        {"scale, form 1, no point: invert off", false, true, false, false, false, false, 1, 0,
         join({title_controls, all_comments, orientation_controls, {tq_draw_invert}})},
        {"scale, form 2, two points: text position off", false, true, false, false, false, false, 2, 2,
         join({title_controls, all_comments, orientation_controls, {tq_draw_text_position}})},
        {"scale, form 3, no point", true, true, true, true, true, false, 3, 0, {}},
        {"comment 1 alone", false, false, true, false, false, false, 1, 1,
         join({title_controls, scale_controls, orientation_controls, {tq_draw_comment2}})},
        {"comment 2 alone", false, false, false, true, false, false, 1, 1,
         join({title_controls, scale_controls, orientation_controls, {tq_draw_comment1}})},
        {"auto size disables every size field", true, true, true, true, true, true, 1, 1,
         join({sizes, {tq_draw_invert, tq_draw_text_position}})},
        {"user size: only displayed elements' sizes", true, false, false, false, true, false, 1, 1,
         join({scale_controls, all_comments})},
    };
    for (const rule_case& c : cases) {
        // A fresh page and tree for each case, so no flag is carried over from the row before.
        page_tree t;
        ASSERT_TRUE(t.tree->set_child_boolean("drw_display_title", c.title) &&
                    t.tree->set_child_boolean("drw_display_scale", c.scale) &&
                    t.tree->set_child_boolean("drw_display_comment1", c.comment1) &&
                    t.tree->set_child_boolean("drw_display_comment2", c.comment2) &&
                    t.tree->set_child_boolean("drw_display_orientation", c.orientation) &&
                    t.tree->set_child_boolean("drw_is_auto_size", c.auto_size) &&
                    t.tree->set_child_integer("drw_scale_form", c.form) &&
                    t.tree->set_child_integer("drw_scale_pts_nb", c.points));
        tq_draw_panel_model m;
        // The null module means no layers to list; the control rules need the tree alone.
        m.load(t.tree.get(), nullptr);
        EXPECT_EQ(disabled(m), c.disabled) << c.what;
        (void)m.controls.take_applied();
        // The same state reached through the reactions from the opposite one.
        tq_draw_panel_model r;
        page_tree blank;
        r.load(blank.tree.get(), nullptr);
        // Plain field writes trigger no rule by themselves, so update_rules must follow before the
        // form and point reactions run.
        r.display_title = c.title, r.display_scale = c.scale, r.display_comment1 = c.comment1;
        r.display_comment2 = c.comment2, r.display_orientation = c.orientation, r.auto_size = c.auto_size;
        r.update_rules();
        r.on_form_selected(c.form);
        r.on_point_count_changed(c.points);
        // With the scale hidden, the form and point controls are themselves off and a user could
        // not cause these reactions, so the comparison is made just for the four rows that display
        // the scale.
        if (c.scale) {
            EXPECT_EQ(disabled(r), c.disabled) << c.what << " (reactions)";
        }
    }
}

// A typed point count is clamped to 0 to 4: 7 becomes 4 and -3 becomes 0. A form is not clamped:
// selecting 9 after 2 is ignored and 2 stays.
TEST(DrawPanel, PointCountIsHeldToItsRangeAndFormsToOneOfThree) {
    page_tree t;
    tq_draw_panel_model m;
    m.load(t.tree.get(), nullptr);
    for (const auto& [typed, kept] : std::vector<std::pair<int, int>>{{7, 4}, {-3, 0}, {2, 2}}) {
        m.on_point_count_changed(typed);
        EXPECT_EQ(m.point_count, kept) << typed;
    }
    m.on_form_selected(2);
    m.on_form_selected(9);
    EXPECT_EQ(m.form, 2);
}

// Loading treats bad values differently from typing. A stored count of 5 falls back to 0 and not
// to the nearest limit 4, and stored forms 0 and 7 both become 1. The limits themselves, form 3
// and count 4, are kept.
TEST(DrawPanel, LoadBringsStoredFormsAndPointCountsIntoRange) {
    struct load_case {
        std::int32_t stored_form, stored_points;
        std::int32_t form, points;
    };
    const load_case cases[] = {{0, 5, 1, 0}, {7, -1, 1, 0}, {3, 4, 3, 4}, {2, 0, 2, 0}};
    for (const load_case& c : cases) {
        page_tree t;
        ASSERT_TRUE(t.tree->set_child_integer("drw_scale_form", c.stored_form) &&
                    t.tree->set_child_integer("drw_scale_pts_nb", c.stored_points));
        tq_draw_panel_model m;
        // The model keeps hold of the tree it loads: apply_values takes no argument and writes
        // back into this same one, so the tree has to outlive the model's use.
        m.load(t.tree.get(), nullptr);
        EXPECT_EQ(m.form, c.form) << c.stored_form;
        EXPECT_EQ(m.point_count, c.points) << c.stored_points;
        // Applied unchanged, the values in range reach the tree.
        ASSERT_TRUE(m.apply_values());
        EXPECT_EQ(t.integer("drw_scale_form"), c.form);
        EXPECT_EQ(t.integer("drw_scale_pts_nb"), c.points);
    }
}

// The checks read the model's fields alone, so no tree is loaded here. They return message keys
// and an empty list when nothing is wrong.
TEST(DrawPanel, ChecksRefuseQuotesAndNumbersThatDoNotRead) {
    struct check_case {
        const char* what;
        std::string title, unit, comment1, comment2, scale, orientation;
        std::vector<std::string> messages;
    };
    // Orientation accepts both 0 and 360 and refuses 361 and -1. The whole text has to read as a
    // number, so 90abc, 12x and an empty orientation fail, while the decimal comma in 2,5 passes.
    // Messages come in the order title, unit, comments, and the comment key appears twice when
    // both comments hold a quote.
    const check_case cases[] = {
        {"all good, orientation 360", "T", "km", "a", "b", "0", "360", {}},
        {"orientation 0", "T", "", "", "", "2,5", "0", {}},
        {"orientation 361", "T", "", "", "", "0", "361", {"drw_orientation_not_deg"}},
        {"orientation -1", "T", "", "", "", "0", "-1", {"drw_orientation_not_deg"}},
        {"orientation 90abc", "T", "", "", "", "0", "90abc", {"drw_orientation_not_deg"}},
        {"orientation empty", "T", "", "", "", "0", "", {"drw_orientation_not_deg"}},
        {"scale 12x", "T", "", "", "", "12x", "90", {"drw_val_not_numeric"}},
        {"a quote in the title", "say \"hi\"", "", "", "", "0", "90", {"drw_quote_in_map_title"}},
        {"a quote in each text",
         "\"",
         "\"",
         "\"",
         "\"",
         "0",
         "90",
         {"drw_quote_in_map_title", "drw_quote_in_scale_unit", "drw_quote_in_comment", "drw_quote_in_comment"}},
    };
    for (const check_case& c : cases) {
        tq_draw_panel_model m;
        m.map_title = c.title, m.scale_unit = c.unit, m.comment1 = c.comment1, m.comment2 = c.comment2;
        m.scale_value = c.scale, m.orientation = c.orientation;
        // The keys are copied into strings so that the comparison is by text and not by pointer.
        std::vector<std::string> got;
        for (const char* key : m.validate()) got.emplace_back(key);
        EXPECT_EQ(got, c.messages) << c.what;
    }
}

// The number fields hold text as typed, and apply_values converts each one by itself: a field that
// does not read leaves its key at the old value without making the apply fail.
TEST(DrawPanel, ApplyWritesNumbersThatReadAndKeepsTheOthers) {
    page_tree t;
    tq_draw_panel_model m;
    m.load(t.tree.get(), nullptr);
    EXPECT_EQ(m.orientation, "90");
    EXPECT_EQ(m.precision_before, "10");
    EXPECT_EQ(m.scale_value, "0");
    // A decimal comma is read as a point, so 2.5 is stored and the next load shows 2.5, not the
    // comma that was typed.
    m.scale_value = "2,5";
    m.orientation = "45";
    m.precision_before = "3.5";  // no integer: the key stays
    // Blanks around a number are ignored, and the exponent form below reads as 1000.
    m.precision_after = " 2 ";
    m.element(tq_draw_element::title).size = "1e3";
    m.element(tq_draw_element::scale).size = "big";  // stays 0
    m.map_title = "World\npopulation\r2024";
    m.comment1 = "Zoë – 5 €";  // code page 1252 holds these
    m.comment2 = "Łódź 人口";  // it does not: kept as Unicode
    m.display_scale = true;
    m.middle_text = true;
    ASSERT_TRUE(m.apply_values());
    EXPECT_DOUBLE_EQ(t.number("drw_scale_value"), 2.5);
    EXPECT_EQ(t.integer("drw_orientation"), 45);
    EXPECT_EQ(t.integer("drw_scale_before"), 10);
    EXPECT_EQ(t.integer("drw_scale_after"), 2);
    EXPECT_DOUBLE_EQ(t.number("drw_title_height_w"), 1000.0);
    EXPECT_DOUBLE_EQ(t.number("drw_scale_height_w"), 0.0);
    // The line feed is stored escaped and the carriage return as a blank.
    const kel_data_tree* title = t.tree->find_child_named("drw_map_title");
    ASSERT_NE(title, nullptr);
    // The doubled backslash means the tree holds a backslash followed by the letter n, not a real
    // line feed.
    EXPECT_EQ(title->string_value()->to_utf8(), "World\\npopulation 2024");

    // Through the module and back: the next load shows what was typed.
    ASSERT_TRUE(t.page->load_parameters(t.tree.get()));
    page_tree again;
    // Only the pointer is switched to the first page, which still belongs to the group in t; the
    // page this struct made stays in its own group. The reset then replaces the tree with one
    // saved from the page just loaded.
    again.page = t.page;
    again.tree.reset(t.page->save_parameters());
    tq_draw_panel_model n;
    n.load(again.tree.get(), nullptr);
    // The escaped line feed comes back as a line break, but the carriage return became a blank
    // when stored and cannot be restored.
    EXPECT_EQ(n.map_title, "World\npopulation 2024");
    EXPECT_EQ(n.comment1, "Zoë – 5 €");
    EXPECT_EQ(n.comment2, "Łódź 人口");
    EXPECT_EQ(n.scale_value, "2.5");
    EXPECT_TRUE(n.display_scale);
    EXPECT_TRUE(n.middle_text);
}

// A stored font whose family is not installed stays in the tree: the
// button shows a stand-in face and the key goes back unchanged unless the
// user picks a font, which writes the key at once.
TEST(DrawPanel, AFontThatIsNotInstalledKeepsItsDescriptor) {
    const std::string stored = "family:Frutiger Next-face:Heavy Italic";
    page_tree t;
    ASSERT_TRUE(tq_write_text(t.tree.get(), "drw_title_font", stored));
    tq_draw_panel_model m;
    m.load(t.tree.get(), nullptr);
    // A reference into the model, so the face and descriptor read further down are the current
    // ones.
    const tq_draw_element_state& title = m.element(tq_draw_element::title);
    EXPECT_EQ(title.descriptor, stored);
    EXPECT_EQ(kel_font_find(stored.c_str()), nullptr);
    if (kel_get_font_files() && kel_get_font_files()->entry_count() > 0) {
        ASSERT_NE(title.face, nullptr);
        if (kel_font_info* arial = kel_font_find("family:Arial-face:medium-size:12")) {
            EXPECT_EQ(title.face, arial);
        }
    }
    ASSERT_TRUE(m.apply_values());
    EXPECT_EQ(t.text("drw_title_font"), stored);
    // The module's own load and save must also carry the unknown descriptor through, or it would
    // be lost once the panel's values are applied.
    ASSERT_TRUE(t.page->load_parameters(t.tree.get()));
    kel_owned<kel_data_tree> saved(t.page->save_parameters());
    std::string back;
    ASSERT_TRUE(tq_read_text(saved.get(), "drw_title_font", back));
    EXPECT_EQ(back, stored);

    if (title.face) {
        kel_font_info* picked = title.face;
        const kel_color* red = kel_color_pool_get_rgb(200, 0, 0);
        ASSERT_TRUE(m.on_font_chosen(tq_draw_element::title, picked, red));
        EXPECT_EQ(t.text("drw_title_font"), picked->descriptor.to_utf8());  // at once, before apply
        ASSERT_TRUE(m.apply_values());
        const kel_gstroke* colour = tq_read_stroke(t.tree.get(), "drw_title_color");
        ASSERT_NE(colour, nullptr);
        // Colours are compared by address, so the stroke has to refer to the same pooled colour
        // object as the one chosen.
        EXPECT_EQ(colour->color, red);
    }
}

// Every apply reaches the module: force_recalc is never part of the
// module's own copy, so even an unchanged tree differs from it.
TEST(DrawPanel, AnUnchangedApplyStillCounts) {
    page_tree t;
    tq_draw_panel_model m;
    m.load(t.tree.get(), nullptr);
    ASSERT_TRUE(m.apply_values());
    // Saved from a page that never received the applied tree, so equality here shows that loading
    // and applying defaults alters nothing. The flag is added by a separate call after
    // apply_values, and that alone makes the trees differ.
    kel_owned<kel_data_tree> fresh(t.page->save_parameters());
    EXPECT_TRUE(fresh->equals(t.tree.get(), nullptr));
    ASSERT_TRUE(m.append_force_recalc());
    EXPECT_FALSE(fresh->equals(t.tree.get(), nullptr));
    bool forced = false;
    EXPECT_TRUE(tq_read_boolean(t.tree.get(), "force_recalc", forced) && forced);
}

// The base supplies the group and the page module before these initialisers run. The first filling
// is linked before the second, which fixes the input order the tests start from.
struct two_fillings : module_on_page {
    drawing_parent* first = add("Filling A");
    drawing_parent* second = add("Filling B");

    drawing_parent* add(const std::string& name) {
        auto* p = make_in<drawing_parent>(g.get(), 602, name);
        EXPECT_TRUE(p && p->link_child(m));
        return p;
    }
    // The page's parents in link order, as plain pointers for comparing with an expected list.
    std::vector<const kel_graph*> inputs() const {
        std::vector<const kel_graph*> out;
        for (dg_mod_gen* parent : m->parent_modules()) out.push_back(parent);
        return out;
    }
};

TEST(DrawPanel, LayersListTheRecordsLastToFirstAndApplyTheUsersOrder) {
    two_fillings s;
    // Rows are built from the page's records, which a run produces, so the load has to come after
    // it.
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    kel_owned<kel_data_tree> tree(s.m->save_parameters());
    tq_draw_panel_model m;
    m.load(tree.get(), s.m);
    ASSERT_EQ(m.rows.size(), 2u);
    // Rows run opposite to the inputs: the filling linked last is the top row.
    EXPECT_EQ(m.rows[0].name, "Filling B");
    EXPECT_EQ(m.rows[1].name, "Filling A");
    EXPECT_TRUE(m.rows[0].shown && m.rows[1].shown);

    // The top row dragged to the bottom, the new top row unchecked.
    std::swap(m.rows[0], m.rows[1]);
    m.rows[0].shown = false;
    // Reads the rows from bottom to top to get the input order: rows A, B give inputs B, A. The
    // order and the shown flags go straight to the module and its records, without apply_values or
    // a new run.
    m.apply_layers(*s.m);
    EXPECT_EQ(s.inputs(), (std::vector<const kel_graph*>{s.second, s.first}));
    EXPECT_FALSE(s.m->find_record(s.first)->visible);
    EXPECT_TRUE(s.m->find_record(s.second)->visible);

    // Recomputed, the page lists its records in the new input order; the
    // reload shows the user's order and check.
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    // This frees the tree the model was loaded from, so the model must be loaded again before it
    // is used for anything that touches its tree.
    tree.reset(s.m->save_parameters());
    m.load(tree.get(), s.m);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].name, "Filling A");
    EXPECT_FALSE(m.rows[0].shown);
    EXPECT_EQ(m.rows[1].name, "Filling B");
    // The record is looked up again after the run, and its map layer is then checked in the view,
    // to show that the hidden flag survives recomputing and reaches the layer itself.
    const tq_layer* hidden = s.m->find_record(s.first);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(layer(s.page.view, hidden->map_layer)->get_state()->visible);
}

// A row whose module is no input any more is passed over, and a load of a
// module without records leaves no row from the last load.
TEST(DrawPanel, RowsNeverOutliveTheirRecords) {
    two_fillings s;
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    kel_owned<kel_data_tree> tree(s.m->save_parameters());
    tq_draw_panel_model m;
    m.load(tree.get(), s.m);
    ASSERT_EQ(m.rows.size(), 2u);
    // Unlinked after the load, so the model still holds two rows, one naming a module that is no
    // longer a parent. Applying must not link it back.
    s.first->unlink_child(s.m);
    m.apply_layers(*s.m);
    EXPECT_EQ(s.inputs(), (std::vector<const kel_graph*>{s.second}));

    page_tree empty;
    // The same model is reused on purpose: this page was never run, and the two rows from the
    // earlier load have to disappear.
    m.load(empty.tree.get(), empty.page);
    EXPECT_TRUE(m.rows.empty());
}

}  // namespace
