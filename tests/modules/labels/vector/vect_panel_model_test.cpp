// The vector arrows' panel without windows: the rules a load and the
// events apply, the checks of the typed numbers, and the working tree
// written back and read by the module.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/vector/vect_panel_model.h"
#include "tests/modules/labels/vector/vect_test_support.h"

namespace vect_panel_model_test {

using ids = std::set<std::int32_t>;

// Steps count from 1 and field ids go up by two: step 1 gives tq_vect_value_first, step 3 gives
// that plus 4, and step 12, the last field, plus 22.
std::int32_t value_field(std::int32_t step) { return tq_vect_value_first + 2 * (step - 1); }

ids value_fields(std::int32_t from, std::int32_t to) {
    ids out;
    for (std::int32_t i = from; i <= to; ++i) out.insert(value_field(i));
    return out;
}

// Scans the whole id range up to the last value field, the ids lying between two value fields
// included. A comparison with a wanted set therefore also fails on a control that is disabled
// unexpectedly, and the in-between ids have to count as enabled.
ids disabled(const tq_vect_panel_model& m) {
    ids out;
    for (std::int32_t id = tq_vect_param_page; id <= value_field(12); ++id)
        if (!m.controls.enabled(id)) out.insert(id);
    return out;
}

ids join(std::initializer_list<ids> sets) {
    ids out;
    for (const auto& s : sets) out.insert(s.begin(), s.end());
    return out;
}

// A module's tree, as the panel gets it.
struct module_tree {
    // g comes first because members are initialised in declaration order and module is made inside
    // it; the tree is saved from the module last, in the constructor body.
    owned_group g;
    tq_mod_vect* module = make_in<tq_mod_vect>(g.get());
    kel_owned<kel_data_tree> tree;
    module_tree() { tree.reset(module->save_parameters()); }
};

const ids precision = {tq_vect_prec_before, tq_vect_prec_after};
// These four go off together under automatic size. With automatic size off, tq_vect_value alone
// still depends on the size mode.
const ids user_size = {tq_vect_size, tq_vect_value, tq_vect_size_mode, tq_vect_thickness};
// What hiding the legend disables. The precision, height and value fields are not in this set: the
// hidden legend case expects them enabled.
const ids caption = {tq_vect_back_square,  tq_vect_captext_page, tq_vect_capfont_page,
                     tq_vect_capsize_page, tq_vect_capprop_page, tq_vect_capprop_elem_page};

// The disabled controls after a load, by stored state.
TEST(VectorPanel, RulesOfTheLoadedState) {
    struct load_case {
        const char* what;
        // Edits the saved tree before the model loads it. The want set beside it is the complete
        // set of disabled ids, not just those the edit changes.
        std::function<void(kel_data_tree*)> arrange;
        ids want;
    };
    const std::vector<load_case> cases = {
        {"defaults", [](kel_data_tree*) {},
         join({user_size, precision, {tq_vect_caption_height}, value_fields(1, 12)})},
        {"user size for a value, fixed precision, user values up to 7",
         [](kel_data_tree* t) {
             // Turns off settings that the defaults have on, so the ids left disabled are just the
             // value fields past prj_steps: 7 steps leave 8 to 12.
             EXPECT_TRUE(t->set_child_boolean("is_auto_size", 0) && t->set_child_boolean("is_max_size", 0) &&
                         t->set_child_boolean("is_prec_auto", 0) && t->set_child_boolean("is_auto_values", 0) &&
                         t->set_child_integer("prj_steps", 7) && t->set_child_boolean("caption_auto_height", 0));
         },
         value_fields(8, 12)},
        {"user size at the maximum", [](kel_data_tree* t) { EXPECT_TRUE(t->set_child_boolean("is_auto_size", 0)); },
         join({{tq_vect_value}, precision, {tq_vect_caption_height}, value_fields(1, 12)})},
        {"no fill, no stroke",
         [](kel_data_tree* t) {
             EXPECT_TRUE(t->set_child_boolean("has_fill", 0) && t->set_child_boolean("has_stroke", 0));
         },
         join({user_size,
               precision,
               {tq_vect_caption_height},
               value_fields(1, 12),
               {tq_vect_fill, tq_vect_empty_symb, tq_vect_stroke, tq_vect_stroke_thick}})},
        {"legend hidden", [](kel_data_tree* t) { EXPECT_TRUE(t->set_child_boolean("prj_show_caption", 0)); },
         join({user_size, caption})},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        module_tree t;
        c.arrange(t.tree.get());
        tq_vect_panel_model m;
        m.load(t.tree.get());
        EXPECT_EQ(disabled(m), c.want);
    }
}

// The events: fill, stroke, size, legend, steps and automatic values.
TEST(VectorPanel, EventsApplyTheirRules) {
    module_tree t;
    // The tree stores 3 steps so that they differ from the 7 given to on_steps below; this shows
    // which of the two a later event uses.
    ASSERT_TRUE(t.tree->set_child_boolean("is_auto_values", 0) && t.tree->set_child_integer("prj_steps", 3));
    tq_vect_panel_model m;
    m.load(t.tree.get());

    // Steps 7 without automatic values: fields 1 to 7.
    m.on_steps(7);
    EXPECT_EQ(m.legend.steps, 7);
    for (std::int32_t i = 1; i <= 12; ++i) EXPECT_EQ(m.controls.enabled(value_field(i)), i <= 7) << i;
    // Hidden and shown again: the tree's 3 steps, while the spin shows 7.
    m.legend.show_caption = false;
    // The event takes no argument: the flag is set first and the handler reads it. The other
    // handlers without arguments below are used in the same way.
    m.on_show_caption();
    for (std::int32_t id : caption) EXPECT_FALSE(m.controls.enabled(id)) << id;
    EXPECT_FALSE(m.legend.text_colour_defined);
    m.legend.show_caption = true;
    m.on_show_caption();
    for (std::int32_t id : caption) EXPECT_TRUE(m.controls.enabled(id)) << id;
    // on_show_caption counts the fields from prj_steps in the tree, not from legend.steps, so 4 to
    // 7 go off although the model still holds 7.
    for (std::int32_t i = 1; i <= 12; ++i) EXPECT_EQ(m.controls.enabled(value_field(i)), i <= 3) << i;
    EXPECT_EQ(m.legend.steps, 7);
    EXPECT_TRUE(m.legend.text_colour_defined);
    // Automatic values: all twelve off, whatever the steps.
    m.legend.auto_values = true;
    m.on_auto_values();
    // A new step count must not bring fields back while automatic values are on.
    m.on_steps(5);
    for (std::int32_t i = 1; i <= 12; ++i) EXPECT_FALSE(m.controls.enabled(value_field(i))) << i;
    // The spin as typed.
    m.on_steps(0);
    // Counts out of range are clamped to 1..12: 0 becomes 1 and 13 becomes 12. The column count
    // has the same limits, so 40 becomes 12.
    EXPECT_EQ(m.legend.steps, 1);
    m.on_steps(13);
    EXPECT_EQ(m.legend.steps, 12);
    m.on_column_count(0);
    EXPECT_EQ(m.legend.col_nb, 1);
    m.on_column_count(40);
    EXPECT_EQ(m.legend.col_nb, 12);

    m.has_fill = false;
    m.on_fill();
    EXPECT_FALSE(m.controls.enabled(tq_vect_fill));
    EXPECT_FALSE(m.controls.enabled(tq_vect_empty_symb));
    m.has_stroke = false;
    m.on_stroke();
    EXPECT_FALSE(m.controls.enabled(tq_vect_stroke));
    EXPECT_FALSE(m.stroke_colour_defined);
    m.auto_size = false;
    // Mode 1 needs the value field, so all four size controls come on; mode 0 below takes just
    // that field off again.
    m.size_mode = 1;
    m.on_auto_size();
    for (std::int32_t id : user_size) EXPECT_TRUE(m.controls.enabled(id)) << id;
    m.size_mode = 0;
    m.on_size_mode();
    EXPECT_FALSE(m.controls.enabled(tq_vect_value));
    m.legend.prec_auto = false;
    m.on_prec_auto();
    EXPECT_TRUE(m.controls.enabled(tq_vect_prec_before));
    m.legend.auto_height = false;
    m.on_caption_auto_height();
    EXPECT_TRUE(m.controls.enabled(tq_vect_caption_height));
}

// Load and apply: the arrow end in whole percent, colours changed without
// losing the dash, the user values, and the module reading it all back.
TEST(VectorPanel, LoadAndApplyTheWorkingTree) {
    module_tree t;
    // The two lengths give the stroke a dash, which apply has to keep when it replaces the colour.
    kel_gstroke dashed;
    dashed.color = kel_color_pool_get_rgb(1, 2, 3);
    dashed.add_length(4);
    dashed.add_length(2);
    ASSERT_TRUE(t.tree->child_for("stroke")->set_stroke(&dashed) &&
                t.tree->child_for("text_color")->set_stroke(&dashed));
    // 0.456 is 45.6 %, which the model shows rounded as 46.
    ASSERT_TRUE(t.tree->set_child_double("arrow_end", 0.456));
    tq_vect_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.arrow_end, "46");
    EXPECT_EQ(m.head_thick, "2");
    EXPECT_EQ(m.size, "1");
    ASSERT_NE(m.fill, nullptr);
    EXPECT_EQ(m.fill->color->green, 153);
    EXPECT_TRUE(m.validate().empty());

    // Rounded on the way back too: 12.6 % is stored as 13 %, so the module reads 0.13.
    m.arrow_end = "12.6";
    m.stroke_colour = kel_color_pool_get_rgb(200, 0, 0);
    m.legend.text_colour = kel_color_pool_get_rgb(0, 200, 0);
    m.is_average = true;
    m.legend.auto_values = false;
    m.legend.steps = 4;
    // Only x is reported, as empty fields pass. apply skips the empty and the unreadable fields
    // and reads the comma as a decimal mark, giving 1, 3 and 2.5. The sixth field is stored
    // although steps is 4.
    m.legend.values = {"1", "x", "3", "", "", "2,5"};
    const std::vector<const char*> failed = m.validate();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_STREQ(failed[0], "caption_val_not_double");
    m.apply();

    tq_mod_vect* module = t.module;
    ASSERT_TRUE(module->load_parameters(t.tree.get()));
    EXPECT_DOUBLE_EQ(module->arrow_end, 0.13);
    EXPECT_TRUE(module->is_average);
    EXPECT_FALSE(module->is_auto_values);
    EXPECT_EQ(module->prj_steps, 4);
    EXPECT_EQ(module->user_values, (std::vector<double>{1, 3, 2.5}));
    EXPECT_EQ(module->stroke()->color->red, 200);
    EXPECT_TRUE(module->stroke()->has_dash);
    EXPECT_EQ(module->text_color()->color->green, 200);
    EXPECT_TRUE(module->text_color()->has_dash);
    // No class keys land in a vector tree.
    EXPECT_EQ(t.tree->find_child_named("class_invert"), nullptr);
    EXPECT_EQ(t.tree->find_child_named("prj_user_string"), nullptr);
    EXPECT_EQ(t.tree->find_child_named("caption_pres"), nullptr);
}

// Every number field that does not read, in the order of the checks.
TEST(VectorPanel, ValidateNamesEveryBadField) {
    module_tree t;
    tq_vect_panel_model m;
    m.load(t.tree.get());
    // The whole text has to be a number: 4x and 1 2 fail despite their leading digits. An empty
    // field fails here too, unlike an empty legend value.
    m.arrow_end = "4x";
    m.head_thick = "";
    // Size, value and thickness are checked even though the defaults have automatic size on and
    // these controls disabled; the two precisions likewise.
    m.size = "a";
    m.value = "1 2";
    m.thickness = "-";
    m.min_size = "?";
    m.stroke_thickness = "s";
    m.legend.prec_before = "2.5";
    m.legend.prec_after = "b";
    m.legend.auto_values = false;
    m.legend.steps = 2;
    // The bad text sits in the third field, past the 2 steps, and still fails the check.
    m.legend.values = {"1", "", "z"};
    const std::vector<std::string> want = {"arrow_end_not_double",
                                           "arrow_head_thick_not_double",
                                           "size_not_double",
                                           "value_not_double",
                                           "thickness_not_double",
                                           "min_size_not_double",
                                           "stroke_thickness_not_double",
                                           "precision_before_not_int",
                                           "precision_after_not_int",
                                           "caption_val_not_double"};
    std::vector<std::string> got;
    // Copied into strings, because comparing the const char* keys would compare addresses rather
    // than text.
    for (const char* key : m.validate()) got.emplace_back(key);
    EXPECT_EQ(got, want);
    // A typed value that does not parse leaves its key.
    m.apply();
    double stored = 0;
    EXPECT_TRUE(tq_read_double(t.tree.get(), "arrow_end", stored));
    EXPECT_DOUBLE_EQ(stored, 0.1);
}

}  // namespace vect_panel_model_test
