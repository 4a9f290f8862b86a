// The value labels panel without windows: the rules a load and each click
// apply, the checks of the number fields, and the working tree written
// back and read by the module.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/value/value_panel_model.h"
#include "tests/modules/labels/value/value_test_support.h"
#include "tests/widgets/fonts/test_fonts.h"

namespace value_panel_model_test {

using value_test::label_texts;
using value_test::value_setup;
using texts = std::vector<std::string>;

constexpr std::int32_t watched[] = {tq_value_add_text,     tq_value_text_pos,      tq_value_prec_auto,
                                    tq_value_prec_before,  tq_value_prec_after,    tq_value_size,
                                    tq_value_back_square,  tq_value_captext_page,  tq_value_capfont_page,
                                    tq_value_capsize_page, tq_value_caption_height};

std::set<std::int32_t> disabled(const tq_value_panel_model& m) {
    std::set<std::int32_t> out;
    for (std::int32_t id : watched)
        if (!m.controls.enabled(id)) out.insert(id);
    return out;
}

// A module's tree with some keys changed, as the panel gets it.
struct module_tree {
    owned_group g;
    tq_mod_value* module = make_in<tq_mod_value>(g.get());
    kel_owned<kel_data_tree> tree;
    explicit module_tree(std::int32_t input_type) {
        tree.reset(module->save_parameters());
        EXPECT_TRUE(tree && tree->set_child_integer("input_type", input_type));
    }
};

// The enabled controls after a load, by input type and stored state.
TEST(ValuePanel, RulesOfTheLoadedState) {
    const std::set<std::int32_t> precision = {tq_value_prec_before, tq_value_prec_after};
    const std::set<std::int32_t> fixed_text = {tq_value_add_text, tq_value_text_pos, tq_value_prec_auto};
    const std::set<std::int32_t> legend = {tq_value_back_square, tq_value_captext_page, tq_value_capfont_page,
                                           tq_value_capsize_page};
    auto join = [](std::initializer_list<std::set<std::int32_t>> sets) {
        std::set<std::int32_t> out;
        for (const auto& s : sets) out.insert(s.begin(), s.end());
        return out;
    };
    struct load_case {
        const char* what;
        std::int32_t input;
        bool data, name, prec_auto, auto_size, caption, caption_auto;
        std::set<std::int32_t> off;
        bool values_choosable;
    };
    const load_case cases[] = {
        {"numbers, automatic precision", 2, true, false, true, true, false, true,
         join({precision, {tq_value_size}, legend}), true},
        {"numbers, own precision and size", 2, true, false, false, false, false, true, legend, true},
        {"no run yet, own precision", 0, true, false, false, true, false, true, join({{tq_value_size}, legend}), true},
        {"texts, own precision", 5, true, false, false, true, false, true, join({precision, {tq_value_size}, legend}),
         true},
        {"classes, own precision", 9, true, false, false, true, false, true, join({precision, {tq_value_size}, legend}),
         true},
        {"names", 2, false, true, false, true, false, true, join({precision, fixed_text, {tq_value_size}, legend}),
         true},
        {"identifiers", 2, false, false, false, true, false, true,
         join({precision, fixed_text, {tq_value_size}, legend}), true},
        {"map input", 7, false, true, true, true, false, true, join({precision, fixed_text, {tq_value_size}, legend}),
         false},
        {"legend, automatic height", 2, true, false, true, true, true, true,
         join({precision, {tq_value_size}, {tq_value_caption_height}}), true},
        {"legend, own height", 2, true, false, true, true, true, false, join({precision, {tq_value_size}}), true},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        module_tree t(c.input);
        kel_data_tree* tree = t.tree.get();
        ASSERT_TRUE(tree->set_child_boolean("val_data", c.data) && tree->set_child_boolean("val_name", c.name) &&
                    tree->set_child_boolean("val_id", !c.data && !c.name) &&
                    tree->set_child_boolean("is_prec_auto", c.prec_auto) &&
                    tree->set_child_boolean("is_auto_size", c.auto_size) &&
                    tree->set_child_boolean("prj_show_caption", c.caption) &&
                    tree->set_child_boolean("caption_auto_height", c.caption_auto));
        tq_value_panel_model m;
        m.load(tree);
        EXPECT_EQ(m.display, c.data ? 0 : c.name ? 1 : 2);
        EXPECT_EQ(disabled(m), c.off);
        EXPECT_EQ(m.values_choosable, c.values_choosable);
    }
}

// The clicks: the display radio box chooses the precision rule by the
// input alone (a load looks at the automatic box too); the legend box
// disables the frame and the legend pages and forgets the caption colour,
// and checked again enables them, the size field staying disabled while
// its automatic box is checked.
TEST(ValuePanel, ClickRules) {
    module_tree t(2);
    ASSERT_TRUE(t.tree->set_child_boolean("val_data", 0) && t.tree->set_child_boolean("val_name", 1));
    tq_value_panel_model m;
    m.load(t.tree.get());
    EXPECT_TRUE(m.prec_auto);
    m.display = 0;
    m.on_display();
    EXPECT_TRUE(m.controls.enabled(tq_value_prec_before));
    EXPECT_TRUE(m.controls.enabled(tq_value_add_text));
    m.on_prec_auto();
    EXPECT_FALSE(m.controls.enabled(tq_value_prec_before));
    m.display = 2;
    m.on_display();
    EXPECT_FALSE(m.controls.enabled(tq_value_add_text));
    EXPECT_FALSE(m.controls.enabled(tq_value_prec_auto));

    m.auto_size = false;
    m.on_auto_size();
    EXPECT_TRUE(m.controls.enabled(tq_value_size));
    m.legend.show_caption = true;
    m.legend.auto_height = true;
    m.on_show_caption();
    EXPECT_TRUE(m.controls.enabled(tq_value_capfont_page));
    EXPECT_TRUE(m.legend.text_colour_defined);
    EXPECT_FALSE(m.controls.enabled(tq_value_caption_height));
    m.legend.auto_height = false;
    m.on_caption_auto_height();
    EXPECT_TRUE(m.controls.enabled(tq_value_caption_height));
    m.legend.show_caption = false;
    m.on_show_caption();
    EXPECT_FALSE(m.legend.text_colour_defined);
    for (std::int32_t id : {tq_value_back_square, tq_value_captext_page, tq_value_capfont_page, tq_value_capsize_page})
        EXPECT_FALSE(m.controls.enabled(id)) << id;

    // With a text input the display click keeps the precision fixed.
    module_tree text_input(5);
    tq_value_panel_model n;
    n.load(text_input.tree.get());
    n.prec_auto = false;
    n.display = 0;
    n.on_display();
    EXPECT_FALSE(n.controls.enabled(tq_value_prec_before));
}

// The five checks, each failing field naming its message, in order; whole
// texts only: "2.5" is no integer and "90abc" no number. A precision out
// of range passes (the module brings it back in range).
TEST(ValuePanel, Validate) {
    struct check_case {
        std::string before, after, x, y, size;
        std::vector<std::string> keys;
    };
    const check_case cases[] = {
        {"9", "2", "0", "0", "0", {}},
        {"15", "-3", " 1,5 ", "-2e3", "0.25", {}},
        {"abc", "2", "0", "0", "0", {"precision_before_not_int"}},
        {"2.5", "2", "0", "0", "0", {"precision_before_not_int"}},
        {"9", "", "0", "0", "0", {"precision_after_not_int"}},
        {"9", "2", "90abc", "x", "0", {"delta_not_double", "delta_not_double"}},
        {"9", "2", "0", "0", "big", {"val_size_not_double"}},
        {"",
         "x",
         "",
         "0",
         "",
         {"precision_before_not_int", "precision_after_not_int", "delta_not_double", "val_size_not_double"}},
    };
    for (const check_case& c : cases) {
        tq_value_panel_model m;
        m.prec_before = c.before;
        m.prec_after = c.after;
        m.delta_x = c.x;
        m.delta_y = c.y;
        m.size = c.size;
        std::vector<std::string> keys;
        for (const char* k : m.validate()) keys.emplace_back(k);
        EXPECT_EQ(keys, c.keys) << c.before << "|" << c.after << "|" << c.x << "|" << c.y << "|" << c.size;
    }
}

// Every control written back and read by the module: names with a fixed
// text recompute as names, a precision of 15 becomes 10, an unreadable
// size keeps its key, an empty caption still writes one item, the
// background and its colour.
TEST(ValuePanel, ApplyReachesTheModule) {
    value_setup s(dg_data_type::numeric);
    s.parent->objects = {{0, 0, "a", "Alpha"}, {3, 0, "b", "Beta"}};
    s.parent->values = {1, 2};
    s.labels->is_auto_size = false;
    s.labels->val_size = 0.5;
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.labels->save_parameters());
    tq_value_panel_model m;
    m.load(tree.get());
    EXPECT_EQ(m.size, "0.5");
    EXPECT_EQ(m.prec_before, "9");
    EXPECT_FALSE(m.with_background);
    EXPECT_FALSE(m.back_colour_defined);
    EXPECT_EQ(m.legend.title, "Values");
    m.display = 1;
    m.add_text = "ha";
    m.text_position = 0;
    m.prec_before = "15";
    m.prec_after = "4";
    m.delta_x = "1.5";
    m.delta_y = "oops";
    m.size = "big";
    m.with_background = true;
    const kel_color* yellow = kel_color_pool_get_rgb(255, 240, 0);
    m.back_colour = yellow;
    m.back_colour_defined = true;
    m.legend.show_caption = true;
    m.legend.caption_text.clear();
    m.legend.position = 1;
    m.legend.height = "2";
    m.legend.auto_height = false;
    m.legend.space = 2;
    m.apply();

    ASSERT_TRUE(s.labels->load_parameters(tree.get()));
    EXPECT_TRUE(s.labels->val_name);
    EXPECT_FALSE(s.labels->val_data);
    EXPECT_EQ(utf8(s.labels->add_text()), "ha");
    EXPECT_FALSE(s.labels->add_text_after);
    EXPECT_EQ(s.labels->precision_before, 10);
    EXPECT_EQ(s.labels->precision_after, 4);
    EXPECT_DOUBLE_EQ(s.labels->prj_delta.x, 1.5);
    EXPECT_DOUBLE_EQ(s.labels->prj_delta.y, 0);
    EXPECT_DOUBLE_EQ(s.labels->val_size, 0.5);
    EXPECT_FALSE(s.labels->is_transparant);
    EXPECT_EQ(s.labels->back_color()->color, yellow);
    EXPECT_TRUE(s.labels->prj_show_caption);
    EXPECT_FALSE(s.labels->right_pos);
    EXPECT_FALSE(s.labels->caption_auto_height);
    EXPECT_DOUBLE_EQ(s.labels->caption_height, 2);
    EXPECT_EQ(s.labels->caption_space, 2);
    const texts captions = tq_read_text_list(tree.get(), "prj_user_string");
    EXPECT_EQ(captions, texts{""});
    ASSERT_TRUE(s.run());
    EXPECT_EQ(label_texts(*s.labels), (texts{"Alpha", "Beta"}));
}

// A stored font descriptor stays while the chooser shows its face; another
// face is written as the catalogue names it.
TEST(ValuePanel, StoredFontsStayWhileTheirFaceIsChosen) {
    widgets_test::test_font_catalogue fonts;
    if (!fonts.ready()) GTEST_SKIP() << "the Liberation and DejaVu fonts are not installed";
    const std::string stored = "family:Liberation Sans-face:Regular-size:12";
    kel_font_info* regular = kel_font_find(stored.c_str());
    kel_font_info* bold = kel_font_find("family:DejaVu Sans-face:Bold");
    ASSERT_TRUE(regular && bold && regular != bold);
    module_tree t(2);
    ASSERT_TRUE(tq_write_text(t.tree.get(), "val_font", stored) && tq_write_text(t.tree.get(), "caption_font", stored));
    tq_value_panel_model m;
    m.load(t.tree.get());
    EXPECT_EQ(m.font.face, regular);
    EXPECT_EQ(m.legend.face, regular);
    m.apply();
    std::string font;
    ASSERT_TRUE(tq_read_text(t.tree.get(), "val_font", font));
    EXPECT_EQ(font, stored);
    ASSERT_TRUE(tq_read_text(t.tree.get(), "caption_font", font));
    EXPECT_EQ(font, stored);
    m.font.face = bold;
    m.legend.face = bold;
    m.apply();
    ASSERT_TRUE(tq_read_text(t.tree.get(), "val_font", font));
    EXPECT_EQ(font, bold->descriptor.to_utf8());
    ASSERT_TRUE(tq_read_text(t.tree.get(), "caption_font", font));
    EXPECT_EQ(font, bold->descriptor.to_utf8());
}

}  // namespace value_panel_model_test
