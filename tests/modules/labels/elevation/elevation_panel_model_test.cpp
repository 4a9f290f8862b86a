// The 3D elevation panel without its window: the enabled state of the
// controls after load over square grid, classes, labels, transparency,
// shadow, legend, automatic strings and inset, and after the events; the
// checks of the typed fields; load and apply of the view, the class grid,
// the palette choices, out-of-list radio codes, the strokes whose dash
// stays, the caption font and the label font written at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/elevation/elevation_panel_model.h"
#include "tests/modules/labels/elevation/elevation_test_support.h"
#include "tests/widgets/fonts/test_fonts.h"

namespace elevation_panel_model_test {

namespace {

using texts = std::vector<std::string>;

// An elevation module's tree as the panel receives it, with what a last
// run would have set.
struct module_tree {
    // The members are destroyed in reverse order, so the tree is released before the group in
    // which the module was made; m is a plain pointer and is not deleted here.
    owned_group g;
    tq_mod_3d* m = nullptr;
    kel_owned<kel_data_tree> tree;

    // No module is run here, so the three keys that a run would fill are written over the saved
    // tree by hand: by default a square grid and five classes. The checks are EXPECT because the
    // fatal ASSERT forms of GoogleTest cannot be used in a constructor; a failed write is reported
    // and the test goes on.
    explicit module_tree(bool has_square = true, bool has_quant = true, std::int32_t class_nb = 5) {
        m = make_in<tq_mod_3d>(g.get());
        EXPECT_TRUE(m);
        tree.reset(m->save_parameters());
        EXPECT_TRUE(tree && tree->set_child_boolean("has_square", has_square) &&
                    tree->set_child_boolean("has_quant", has_quant) && tree->set_child_integer("class_nb", class_nb));
    }
    // Lets a test write t->set_child_... straight to the tree; the module itself is reached as
    // t.m.
    kel_data_tree* operator->() const { return tree.get(); }
};

// Copies the keys into strings so that a comparison is made on their text and not on pointer
// addresses. The order of validate() is kept, and an empty list means that the fields are valid.
std::vector<std::string> failed_keys(const tq_3d_panel_model& m) {
    std::vector<std::string> out;
    for (const char* key : m.validate()) out.emplace_back(key);
    return out;
}

// A valid set of typed fields.
void type_valid_fields(tq_3d_panel_model& m) {
    // Values inside the tested ranges: teta within -90 to 90, phi within -180 to 180, ray above 0.
    // The caption height is left out because validate() has no key for it.
    m.teta = "30";
    m.phi = "10";
    m.ray = "100";
    m.height = "1";
    m.label_height = "2";
    m.legend.prec_before = "3";
    m.legend.prec_after = "1";
}

}  // namespace

// ==================================================================== rules

TEST(ElevationPanelRules, LoadedStateOverTheInputsAndSwitches) {
    struct rule_case {
        // The rows below are filled by position, so a new member goes at the end or every row has
        // to change with it.
        bool square, quant, label, transparent, shadow, caption, auto_strings, inset;
    };
    // Eight of the 256 combinations, chosen so that the paired conditions differ from row to row.
    // The fifth row, for instance, stores labels and inset but has no square grid and no automatic
    // strings: the labels must come out off, while the text position stays enabled.
    const std::vector<rule_case> cases = {
        {true, true, true, false, true, true, true, false},    {true, true, true, true, false, true, true, true},
        {true, true, false, false, true, false, false, false}, {true, false, true, false, false, true, true, false},
        {false, true, true, true, true, true, false, true},    {false, false, true, false, true, true, true, true},
        {true, true, true, false, false, true, false, true},   {false, true, false, false, false, false, true, false},
    };
    for (const rule_case& k : cases) {
        // All rows go through the same checks, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(::testing::Message() << "square " << k.square << " quant " << k.quant << " label " << k.label
                                          << " transparent " << k.transparent << " shadow " << k.shadow << " caption "
                                          << k.caption << " auto " << k.auto_strings << " inset " << k.inset);
        // A new module, tree and model for each row, so that the events fired at the end of one
        // row cannot affect the next.
        module_tree t(k.square, k.quant);
        // The automatic palette and the automatic precision are stored as on in every row. A
        // palette box that loads as off is then due to the missing classes, and open precision
        // fields show that load disregards the automatic precision. Caption text code 23 is the
        // inset form, 21 one that is not.
        ASSERT_TRUE(t->set_child_boolean("has_label", k.label) &&
                    t->set_child_boolean("label_is_transparant", k.transparent) &&
                    t->set_child_boolean("has_shadow", k.shadow) && t->set_child_boolean("show_caption", k.caption) &&
                    t->set_child_boolean("is_auto_strings", k.auto_strings) &&
                    t->set_child_integer("caption_text", k.inset ? 23 : 21) &&
                    t->set_child_boolean("auto_palette", true) && t->set_child_boolean("is_prec_auto", true));
        tq_3d_panel_model m;
        m.load(t.tree.get());
        // The expected states are worked out from the row and not read back from the model: a
        // stored switch counts only when its input exists. With square false and label true, as in
        // the sixth row, the labels are off after load.
        const bool label = k.square && k.label;
        const bool caption = k.quant && k.caption;
        EXPECT_EQ(m.has_label, label);
        EXPECT_EQ(m.legend.show_caption, caption);
        EXPECT_EQ(m.auto_palette, k.quant);
        // Asks the model at the time of the call, so the same lambda serves after the events
        // further down.
        const auto on = [&](std::int32_t id) { return m.controls.enabled(id); };
        EXPECT_EQ(on(tq3d_has_label), k.square);
        EXPECT_EQ(on(tq3d_label_font_button), label);
        EXPECT_EQ(on(tq3d_label_colour), label);
        // The background colour needs two conditions, labels on and not transparent; the shown
        // flag of its sample has to follow the same rule.
        EXPECT_EQ(on(tq3d_label_back_colour), label && !k.transparent);
        EXPECT_EQ(m.label_colour_shown, label);
        EXPECT_EQ(m.label_back_shown, label && !k.transparent);
        EXPECT_EQ(on(tq3d_shadow_colour), k.shadow);
        EXPECT_EQ(m.shadow_shown, k.shadow);
        for (std::int32_t id : {tq3d_auto_palette, tq3d_ramps, tq3d_multicolours}) EXPECT_EQ(on(id), k.quant) << id;
        EXPECT_EQ(on(tq3d_show_caption), k.quant);
        EXPECT_EQ(on(10044), caption);
        EXPECT_EQ(on(tq3d_caption_font), caption);
        EXPECT_EQ(on(tq3d_strings_grid), caption && !k.auto_strings);
        EXPECT_EQ(on(tq3d_text_type), caption && k.auto_strings);
        // Inset takes the text position away only while the strings are automatic. The second row
        // has both and disables it; the seventh has inset with typed strings and keeps it.
        EXPECT_EQ(on(tq3d_right_pos), caption && !(k.auto_strings && k.inset));
        // Precision after load: labels or a shown caption, whatever the
        // automatic precision says.
        EXPECT_EQ(on(tq3d_prec_before), label || caption);
        EXPECT_EQ(on(tq3d_prec_after), label || caption);
        // A hidden caption disables the alignment and the automatic
        // precision; a caption without classes leaves them.
        EXPECT_EQ(on(10051), caption || !k.quant);
        // In the third row there are classes but the caption is hidden, so the box is disabled. In
        // the sixth there are no classes, so caption is false as well, and yet the box stays
        // enabled.
        EXPECT_EQ(on(tq3d_prec_auto), caption || !k.quant);

        // No event brings back a check box that load disabled.
        m.has_label = true;
        // The handler takes no argument, so the field has to be set before the call for the new
        // state to be seen.
        m.on_has_label();
        m.legend.show_caption = true;
        m.on_show_caption();
        m.legend.auto_strings = !m.legend.auto_strings;
        m.on_auto_strings();
        m.on_text_type();
        m.on_prec_auto();
        // Just the two check boxes are compared here, since the handlers may rightly change the
        // controls that depend on them.
        EXPECT_EQ(on(tq3d_has_label), k.square);
        EXPECT_EQ(on(tq3d_show_caption), k.quant);
    }
}

// One model is carried through the whole test, and each step starts from the state the last one
// left. A step that is moved or added has to leave the switches as the next ones expect them.
TEST(ElevationPanelRules, EventsAndTheirInverses) {
    module_tree t;
    // The automatic height starts on and the automatic ray off, so the two fields start in
    // opposite states and each is switched the other way.
    ASSERT_TRUE(t->set_child_boolean("has_label", true) && t->set_child_boolean("is_prec_auto", true) &&
                t->set_child_boolean("show_caption", false) && t->set_child_boolean("is_auto_height", true) &&
                t->set_child_boolean("is_auto_ray", false));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    const auto on = [&](std::int32_t id) { return m.controls.enabled(id); };
    EXPECT_FALSE(on(tq3d_height));
    EXPECT_TRUE(on(tq3d_ray));
    m.auto_height = false;
    m.on_auto_height();
    EXPECT_TRUE(on(tq3d_height));
    m.auto_ray = true;
    m.on_auto_ray();
    EXPECT_FALSE(on(tq3d_ray));
    // Labels shown with automatic precision: the precisions open after
    // load; the automatic check off and on closes them.
    EXPECT_TRUE(on(tq3d_prec_before));
    m.legend.prec_auto = false;
    m.on_prec_auto();
    EXPECT_TRUE(on(tq3d_prec_before));
    m.legend.prec_auto = true;
    m.on_prec_auto();
    EXPECT_FALSE(on(tq3d_prec_before));
    EXPECT_FALSE(on(tq3d_prec_after));
    // Transparency and shadow.
    m.label_transparent = true;
    // The labels are still on at this point, so the background colour follows the transparency
    // alone; with the labels off it would be disabled in both cases.
    m.on_label_transparent();
    EXPECT_FALSE(on(tq3d_label_back_colour));
    EXPECT_FALSE(m.label_back_shown);
    m.label_transparent = false;
    m.on_label_transparent();
    EXPECT_TRUE(on(tq3d_label_back_colour));
    m.has_shadow = false;
    m.on_shadow();
    EXPECT_FALSE(on(tq3d_shadow_colour));
    EXPECT_FALSE(m.shadow_shown);
    // Labels off: every label control but the check box.
    m.has_label = false;
    m.on_has_label();
    EXPECT_TRUE(on(tq3d_has_label));
    EXPECT_FALSE(on(tq3d_label_sample));
    EXPECT_FALSE(on(tq3d_label_height));
    EXPECT_FALSE(m.label_colour_shown);
    // The caption on; inset hides the text position, another form shows it.
    m.legend.show_caption = true;
    // Set without a call to on_auto_strings, so on_show_caption has to work out by itself that the
    // strings grid stays closed.
    m.legend.auto_strings = true;
    m.on_show_caption();
    EXPECT_TRUE(on(10044));
    EXPECT_TRUE(m.legend.text_colour_defined);
    EXPECT_FALSE(on(tq3d_strings_grid));
    // Goes into inset and out of it twice, to show that the disabling is undone each time, and
    // ends on a form that leaves the text position enabled for the steps after it.
    for (std::int32_t choice : {3, 0, 3, 2}) {
        m.legend.text_type = choice;
        m.on_text_type();
        EXPECT_EQ(on(tq3d_right_pos), choice != 3) << choice;
    }
    // The strings grid and the text form exclude each other: typed strings open the grid and close
    // the form, automatic strings do the reverse.
    m.legend.auto_strings = false;
    m.on_auto_strings();
    EXPECT_TRUE(on(tq3d_strings_grid));
    EXPECT_FALSE(on(tq3d_text_type));
    m.legend.auto_strings = true;
    m.on_auto_strings();
    EXPECT_TRUE(on(tq3d_text_type));
    m.legend.auto_height = true;
    m.on_caption_auto_height();
    EXPECT_FALSE(on(tq3d_caption_height));
    // Hiding the caption closes its controls and undefines the text colour, but its own check box
    // has to stay enabled or the caption could not be brought back.
    m.legend.show_caption = false;
    m.on_show_caption();
    EXPECT_FALSE(on(10044));
    EXPECT_FALSE(m.legend.text_colour_defined);
    EXPECT_TRUE(on(tq3d_show_caption));
}

// The number is cut to its low sixteen bits and then held within 1 to 12. So 65536 becomes 0 and
// gives 1, while -3 becomes 65533 and gives 12, not 1.
TEST(ElevationPanelRules, ColumnCountReadAsAnUnsignedSixteenBitNumber) {
    // No tree is loaded: the column count is settled from the argument alone.
    tq_3d_panel_model m;
    for (const auto& [typed, shown] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 1}, {1, 1}, {7, 7}, {12, 12}, {20, 12}, {-3, 12}, {65536, 1}}) {
        m.on_column_count(typed);
        EXPECT_EQ(m.legend.col_nb, shown) << typed;
    }
}

// ==================================================================== validate

TEST(ElevationPanelValidate, EachFieldItsKeyAndRange) {
    module_tree t;
    tq_3d_panel_model m;
    m.load(t.tree.get());
    struct field_case {
        // A pointer to member lets one loop write any text field of the model. The precision
        // fields belong to the legend, which this type cannot reach, so they have a loop of their
        // own.
        std::string tq_3d_panel_model::*field;
        const char* typed;
        const char* key;  // null: valid
    };
    const auto teta = &tq_3d_panel_model::teta;
    const auto phi = &tq_3d_panel_model::phi;
    const auto ray = &tq_3d_panel_model::ray;
    const auto height = &tq_3d_panel_model::height;
    const auto label = &tq_3d_panel_model::label_height;
    // The limits of the angles are valid and the values just beyond them are not, whereas the ray
    // has to be above 0 and 0 itself fails. A decimal comma is accepted; text left over after a
    // number, as in "90abc", is not.
    const std::vector<field_case> cases = {
        {teta, "-90", nullptr},
        {teta, "90", nullptr},
        {teta, "-90.5", "tq3d_space_teta_not_teta"},
        {teta, "north", "tq3d_space_teta_not_teta"},
        {phi, "180", nullptr},
        {phi, "-180", nullptr},
        {phi, "180.1", "tq3d_space_phi_not_phi"},
        {ray, "0", "tq3d_space_ray_not_ray"},
        {ray, "-4", "tq3d_space_ray_not_ray"},
        {ray, "1,5", nullptr},
        {height, "1,5", nullptr},
        {height, "", "tq3d_map_height_not_double"},
        {height, "90abc", "tq3d_map_height_not_double"},
        {label, "x", "size_not_double"},
    };
    for (const field_case& k : cases) {
        // Restores all the fields first, so the bad text of the previous row does not add its key
        // to this one.
        type_valid_fields(m);
        m.*k.field = k.typed;
        const texts expected = k.key ? texts{k.key} : texts{};
        // The whole list is compared: a bad field must give its own key and no other.
        EXPECT_EQ(failed_keys(m), expected) << k.typed;
    }
    struct precision_case {
        const char* typed;
        bool valid;
    };
    // The first element names its type because the loop deduces the type of the list from it; the
    // bare braces that follow could not supply one.
    for (const precision_case& k :
         {precision_case{"0", true}, {"11", true}, {"-3", true}, {"2.5", false}, {"", false}}) {
        type_valid_fields(m);
        // Both fields get the same text, so an invalid one has to give both keys. 11 and -3 pass:
        // what is refused here is text that is not a whole number.
        m.legend.prec_before = k.typed;
        m.legend.prec_after = k.typed;
        const texts expected = k.valid ? texts{} : texts{"precision_before_not_int", "precision_after_not_int"};
        EXPECT_EQ(failed_keys(m), expected) << k.typed;
    }
    // Every check runs, in order.
    m.teta = "100";
    m.phi = "x";
    m.ray = "0";
    m.height = "";
    m.label_height = "";
    m.legend.prec_before = "a";
    m.legend.prec_after = "b";
    // The keys come in the order of validate(), which differs from the order of the assignments
    // above: the map height is first and the label height last.
    EXPECT_EQ(failed_keys(m), (texts{"tq3d_map_height_not_double", "tq3d_space_teta_not_teta", "tq3d_space_phi_not_phi",
                                     "tq3d_space_ray_not_ray", "precision_before_not_int", "precision_after_not_int",
                                     "size_not_double"}));
}

// ==================================================================== load and apply

TEST(ElevationPanelApply, ViewNumbersAndUnreadableFieldsThatKeepTheirKeys) {
    module_tree t;
    kel_space stored;
    // The first argument is phi and the second teta: 10 comes back in m.phi and 20 in m.teta.
    // Swapped, both would still be valid angles.
    stored.set_view(10, 20, 300);
    // The centres are given distinct values so that the checks after apply can tell that writing
    // the angles and the ray left them alone.
    stored.center2d = {7, 8, 0};
    stored.center3d = {1, 2, 3};
    // The stored 4.25 and 4 are the values that must survive when unreadable text is typed over
    // them below.
    ASSERT_TRUE(t->child_for("space")->set_space(&stored) && t->set_child_double("caption_height", 4.25) &&
                t->set_child_integer("precision_before", 4) && t->set_child_double("map_height", 2));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.teta, "20");
    EXPECT_EQ(m.phi, "10");
    EXPECT_EQ(m.ray, "300");
    EXPECT_EQ(m.legend.height, "4.25");
    EXPECT_EQ(m.legend.prec_before, "4");
    m.teta = "45";
    m.phi = "30";
    m.ray = "1,5";
    m.height = "1,5";
    m.legend.height = "big";  // not checked, left as stored
    // This text would fail validate(), which is not called here: apply has to skip an unreadable
    // field by itself, so the stored 4 stays.
    m.legend.prec_before = "2.5";
    m.apply();
    const kel_space* view = kel_dt_typed_child(t.tree.get(), "space", kel_dt_space)->space_value();
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->teta, 45);
    EXPECT_DOUBLE_EQ(view->phi, 30);
    EXPECT_DOUBLE_EQ(view->ray, 1.5);
    EXPECT_DOUBLE_EQ(view->center2d.x, 7);
    EXPECT_DOUBLE_EQ(view->center3d.z, 3);
    // The variable is used again for the second key, so the result of the read is checked as well;
    // the value alone might be left from the first.
    double number = 0;
    EXPECT_TRUE(tq_read_double(t.tree.get(), "map_height", number) && number == 1.5);
    EXPECT_TRUE(tq_read_double(t.tree.get(), "caption_height", number) && number == 4.25);
    std::int32_t digits = 0;
    EXPECT_TRUE(tq_read_integer(t.tree.get(), "precision_before", digits) && digits == 4);
    // The module takes the turned view.
    ASSERT_TRUE(t.m->load_parameters(t.tree.get()));
    EXPECT_DOUBLE_EQ(t.m->space()->teta, 45);
}

TEST(ElevationPanelApply, ClassGridHasOneRowPerClass) {
    module_tree t(true, true, 5);
    // Three strings for five classes, so the grid has to add empty rows up to the class count.
    ASSERT_TRUE(tq_write_text_list(t.tree.get(), "user_string", {"low", "mid", "high"}));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.legend.class_labels, (texts{"Class Nb 1", "Class Nb 2", "Class Nb 3", "Class Nb 4", "Class Nb 5"}));
    EXPECT_EQ(m.legend.user_strings, (texts{"low", "mid", "high", "", ""}));
    // Index 4 is the fifth class. The empty fourth string has to be written too, otherwise "top"
    // would move up to the fourth class on the next load.
    m.legend.user_strings[4] = "top";
    m.apply();
    EXPECT_EQ(tq_read_text_list(t.tree.get(), "user_string"), (texts{"low", "mid", "high", "", "top"}));
}

TEST(ElevationPanelApply, PaletteChoicesSetTheAutomaticBoxWithoutItsReaction) {
    module_tree t;
    kel_gfill white;
    white.color = kel_color_white;
    // The list still belongs to the tree; the pointer is used again after apply to look at the
    // same node.
    kel_data_tree* list = t->find_child_named("fill_list");
    ASSERT_NE(list, nullptr);
    while (list->child_count() < 5) ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_fill(&white));
    // Starts as off, so that the ramp chosen below has something to turn on.
    ASSERT_TRUE(t->set_child_boolean("auto_palette", false));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    ASSERT_EQ(m.strip.count(), 5);
    (void)m.controls.take_applied();
    // The record of applied controls was emptied just before, so what it holds afterwards can come
    // only from this choice. It must stay empty: the choice sets the automatic box without the
    // control updates that a click on it would bring.
    m.on_palette_chosen(tq_palette_family::ramp, 1);  // "Blue palette"
    EXPECT_TRUE(m.auto_palette);
    EXPECT_TRUE(m.strip.automatic());
    EXPECT_TRUE(m.controls.take_applied().empty());
    // Strip entries count from 1. Comparing blue with red keeps the test free of the exact shade.
    const kel_color* first_blue = m.strip.entry(1)->color;
    EXPECT_GT(first_blue->blue, first_blue->red);
    m.on_palette_chosen(tq_palette_family::multicolour, 0);
    EXPECT_FALSE(m.auto_palette);
    EXPECT_FALSE(m.strip.automatic());
    EXPECT_TRUE(m.controls.take_applied().empty());
    EXPECT_EQ(m.strip.count(), 5);
    // Apply writes the strip into the five fills; the count stays.
    const kel_color* third = m.strip.entry(3)->color;
    m.apply();
    EXPECT_EQ(list->child_count(), 5u);
    // Compares pointers: the fill has to refer to the very colour object of the strip. Both
    // child_at and entry count from 1, so the two thirds match.
    EXPECT_EQ(tq_fill_of(list->child_at(3))->color, third);
    // Starts as true, so a read that left it untouched could not pass for the expected false.
    bool automatic = true;
    EXPECT_TRUE(tq_read_boolean(t.tree.get(), "auto_palette", automatic) && !automatic);
}

TEST(ElevationPanelApply, OutOfListCodesLeaveTheirChoicesAndTakeThemAtApply) {
    module_tree t;
    // The tree and the panel number the choices differently: here codes 2, 12 and 22 become
    // choices 2, 1 and 2.
    ASSERT_TRUE(t->set_child_integer("caption_space", 2) && t->set_child_integer("caption_symb", 12) &&
                t->set_child_integer("caption_text", 22));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.legend.space, 2);
    EXPECT_EQ(m.legend.symbol, 1);
    EXPECT_EQ(m.legend.text_type, 2);
    // The same model is loaded a second time, because what matters is the choice it held before:
    // 7, 3 and 30 match no choice and leave it as it was.
    ASSERT_TRUE(t->set_child_integer("caption_space", 7) && t->set_child_integer("caption_symb", 3) &&
                t->set_child_integer("caption_text", 30));
    m.load(t.tree.get());
    EXPECT_EQ(m.legend.space, 2);
    EXPECT_EQ(m.legend.symbol, 1);
    EXPECT_EQ(m.legend.text_type, 2);
    m.apply();
    std::int32_t code = 0;
    // Apply writes the held choices back as codes, so the out-of-list 7, 3 and 30 are replaced by
    // 2, 12 and 22.
    EXPECT_TRUE(tq_read_integer(t.tree.get(), "caption_space", code) && code == 2);
    EXPECT_TRUE(tq_read_integer(t.tree.get(), "caption_symb", code) && code == 12);
    EXPECT_TRUE(tq_read_integer(t.tree.get(), "caption_text", code) && code == 22);
}

TEST(ElevationPanelApply, StrokesChangeOnlyInColourAndFillsArePlain) {
    module_tree t;
    kel_gstroke dashed;
    dashed.color = kel_color_red;
    // Two lengths make the dash; their count is checked after apply to show that the pattern
    // survived the change of colour.
    dashed.add_length(2.0f);
    dashed.add_length(1.0f);
    for (const char* key : {"stroke", "label_color", "text_color"})
        ASSERT_TRUE(t->child_for(key)->set_stroke(&dashed)) << key;
    tq_3d_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.stroke_colour, kel_color_red);
    m.stroke_colour = m.label_colour = m.legend.text_colour = kel_color_blue;
    m.shadow_colour = kel_color_green;
    m.label_back_colour = nullptr;  // a chooser without colour
    // A copy taken before apply, against which the label background is compared as a whole node: a
    // null colour must leave that fill as it was.
    kel_owned<kel_data_tree> before(t->clone());
    m.apply();
    for (const char* key : {"stroke", "label_color", "text_color"}) {
        const kel_gstroke* stroke = tq_read_stroke(t.tree.get(), key);
        ASSERT_NE(stroke, nullptr) << key;
        EXPECT_EQ(stroke->color, kel_color_blue) << key;
        EXPECT_TRUE(stroke->has_dash) << key;
        EXPECT_EQ(stroke->length_count(), 2u) << key;
    }
    const kel_gfill* shadow = kel_dt_typed_child(t.tree.get(), "shadow", kel_dt_fill)->fill_value();
    EXPECT_EQ(shadow->color, kel_color_green);
    EXPECT_TRUE(kel_dt_typed_child(t.tree.get(), "label_back_color", kel_dt_fill)
                    ->equals(before->find_child_named("label_back_color")));
}

TEST(ElevationPanelApply, FontsTheStoredCaptionFontAndTheLabelFontWrittenAtOnce) {
    // Declared first, so the catalogue outlives the tree and the model that use its faces.
    widgets_test::test_font_catalogue fonts;
    // Without the fonts the lookups below could not succeed, so the test is skipped and not
    // failed.
    if (!fonts.ready()) GTEST_SKIP() << "the Liberation and DejaVu fonts are not installed";
    const std::string stored = "family:Liberation Sans-face:Regular-size:12";
    kel_font_info* regular = kel_font_find(stored.c_str());
    kel_font_info* bold = kel_font_find("family:DejaVu Sans-face:Bold");
    // The faces have to differ, or the checks after the change of font would prove nothing.
    ASSERT_TRUE(regular && bold && regular != bold);
    module_tree t;
    ASSERT_TRUE(tq_write_text(t.tree.get(), "caption_font", stored) &&
                tq_write_text(t.tree.get(), "label_font", stored));
    tq_3d_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.legend.face, regular);
    EXPECT_EQ(m.label_face, regular);
    // No font was changed, so apply has to leave the stored text as it is, with its size.
    m.apply();
    std::string font;
    ASSERT_TRUE(tq_read_text(t.tree.get(), "caption_font", font));
    EXPECT_EQ(font, stored);
    // The dialog's OK writes the label font before any apply.
    m.on_label_font_chosen(bold);
    // Read with no apply in between: the label font reaches the tree from the handler itself,
    // while the caption font below waits for apply.
    ASSERT_TRUE(tq_read_text(t.tree.get(), "label_font", font));
    EXPECT_EQ(font, bold->descriptor.to_utf8());
    EXPECT_EQ(m.label_face, bold);
    m.legend.face = bold;
    m.apply();
    ASSERT_TRUE(tq_read_text(t.tree.get(), "caption_font", font));
    EXPECT_EQ(font, bold->descriptor.to_utf8());
    // A descriptor the catalogue does not know: no face, the key kept.
    ASSERT_TRUE(tq_write_text(t.tree.get(), "label_font", "family:No Such Font-face:Regular"));
    m.load(t.tree.get());
    // The earlier bold face must not linger after the second load, and the apply that follows must
    // not write a null face over the stored descriptor.
    EXPECT_EQ(m.label_face, nullptr);
    m.apply();
    ASSERT_TRUE(tq_read_text(t.tree.get(), "label_font", font));
    EXPECT_EQ(font, "family:No Such Font-face:Regular");
}

}  // namespace elevation_panel_model_test
