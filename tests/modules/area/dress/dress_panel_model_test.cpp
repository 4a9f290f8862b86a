// The outline panel without its window: load, apply, the thickness check,
// the four check-box events and the enabled state of the controls, over
// the working trees of outlines modules that met surfaces, lines or points.
#include <gtest/gtest.h>

#include <set>

#include "base/graphics/graphic_attributes.h"
#include "modules/area/dress/dress_panel_model.h"
#include "modules/area/prj/tree_values.h"
#include "tests/modules/area/dress/dress_test_support.h"
#include "tests/modules/operations/test_parents.h"

namespace {

// Control ids that these tests spell as plain numbers. Each must lie within 10100 to 10140, the
// range that disabled() scans, or a change in its state would go unseen.
constexpr std::int32_t symbol = 10132, size_field = 10131, back_square = 10121;
constexpr std::int32_t texts_page = 10103, font_page = 10104, symbols_page = 10105;

// Stands in for a module that has already run: the tree is the module's own saved parameters with
// the three geometry flags overwritten, so no map has to be computed. Members initialise in
// declaration order, so the group has to stay above the module made in it.
struct dress_tree {
    owned_group g;
    tq_mod_dress* dress = make_in<tq_mod_dress>(g.get());
    kel_owned<kel_data_tree> tree;

    dress_tree(bool surfaces, bool lines, bool points) {
        tree.reset(dress->save_parameters());
        EXPECT_TRUE(tree && tree->set_child_boolean("dress_surf", surfaces) &&
                    tree->set_child_boolean("dress_line", lines) && tree->set_child_boolean("dress_pt", points));
    }
    bool boolean(const char* key) const {
        // Stays false when the key can't be read, so the expectation on the read is what tells a
        // missing key from a stored false.
        bool on = false;
        EXPECT_TRUE(tq_read_boolean(tree.get(), key, on)) << key;
        return on;
    }
};

std::set<std::int32_t> disabled(const tq_dress_panel_model& m) {
    std::set<std::int32_t> out;
    for (std::int32_t id = 10100; id <= 10140; ++id)
        if (!m.controls.enabled(id)) out.insert(id);
    return out;
}

TEST(DressPanel, TheGeometryMetDecidesFillAndLegendSymbol) {
    struct geometry_case {
        const char* what;
        bool surfaces, lines, points;
        bool fill_usable;    // "With fill" stays checked and enabled
        bool symbol_usable;  // with fill and caption checked
    };
    // Fill is refused only where lines were met without surfaces or points. The legend symbol is
    // refused for points as well, while a tree with no flag set is treated like one with surfaces.
    const geometry_case cases[] = {
        {"lines only", false, true, false, false, false},
        {"points only", false, false, true, true, false},
        {"surfaces and lines", true, true, false, true, true},
        {"nothing met", false, false, false, true, true},
    };
    for (const geometry_case& c : cases) {
        dress_tree t(c.surfaces, c.lines, c.points);
        // Both switches are on in every case, so a control found disabled below owes it to the
        // geometry flags alone.
        ASSERT_TRUE(t.tree->set_child_boolean("has_fill", true) && t.tree->set_child_boolean("prj_show_caption", true));
        tq_dress_panel_model m;
        m.load(t.tree.get());
        // For lines only, load itself has to turn the choice off, since the tree still says true.
        EXPECT_EQ(m.has_fill, c.fill_usable) << c.what;
        EXPECT_EQ(m.controls.enabled(tq_dress_has_fill), c.fill_usable) << c.what;
        EXPECT_EQ(m.controls.enabled(tq_dress_fill), c.fill_usable) << c.what;
        EXPECT_EQ(m.controls.enabled(symbol), c.symbol_usable) << c.what;
        // Ticking "With fill" again, then the caption rules once more.
        m.has_fill = true;
        // Either call could enable the symbol again from the check boxes alone; the geometry has
        // to keep the last word after both.
        m.on_fill_toggled();
        m.show_caption_rules();
        EXPECT_EQ(m.controls.enabled(symbol), c.symbol_usable) << c.what;
        if (!c.fill_usable) {
            m.has_fill = false;
            m.thickness = "0";
            // Takes no tree: it writes into the one last given to load, so that tree has to
            // outlive the model's use. The tree held true until here, so reading false proves the
            // write.
            m.apply();
            EXPECT_FALSE(t.boolean("has_fill")) << c.what;
        }
    }
    // A map of lines that gains surfaces finds "With fill" usable again.
    tq_dress_panel_model m;
    dress_tree lines(false, true, false);
    m.load(lines.tree.get());
    EXPECT_FALSE(m.controls.enabled(tq_dress_has_fill));
    dress_tree surfaces(true, false, false);
    // The same model is loaded a second time, so load must also enable what an earlier tree had
    // disabled, not just disable.
    m.load(surfaces.tree.get());
    EXPECT_TRUE(m.controls.enabled(tq_dress_has_fill));
}

TEST(DressPanel, CaptionAndSizeRules) {
    dress_tree t(true, false, false);
    ASSERT_TRUE(t.tree->set_child_boolean("prj_show_caption", true) &&
                t.tree->set_child_boolean("caption_auto_height", true) && t.tree->set_child_boolean("has_fill", true));
    tq_dress_panel_model m;
    m.load(t.tree.get());
    // Automatic height alone locks the size field; everything else in the scanned range is usable.
    EXPECT_EQ(disabled(m), (std::set<std::int32_t>{size_field}));
    m.legend.show_caption = false;
    m.on_caption_toggled();
    // Hiding the caption adds four controls to the one already locked. The symbol control isn't
    // among them, although the page symbols_page is.
    EXPECT_EQ(disabled(m), (std::set<std::int32_t>{size_field, back_square, texts_page, font_page, symbols_page}));
    EXPECT_FALSE(m.legend.text_colour_defined);
    m.legend.show_caption = true;
    m.on_caption_toggled();
    // Showing the caption again must not free the size field, because automatic height is still
    // on.
    EXPECT_EQ(disabled(m), (std::set<std::int32_t>{size_field}));
    EXPECT_TRUE(m.legend.text_colour_defined);
    m.legend.auto_height = false;
    m.on_auto_size_toggled();
    EXPECT_TRUE(disabled(m).empty());
    m.has_stroke = false;
    m.on_stroke_toggled();
    // The size field stays free here, as the outline switch touches only its own two controls.
    EXPECT_EQ(disabled(m), (std::set<std::int32_t>{tq_dress_thickness, tq_dress_stroke_colour}));
    EXPECT_FALSE(m.stroke_defined);
}

TEST(DressPanel, ApplyWritesTheChoicesAndKeepsTheDash) {
    dress_tree t(true, false, false);
    kel_gstroke dashed;
    dashed.color = kel_color_red;
    dashed.add_length(4.0f);
    dashed.add_length(2.0f);
    // The dash goes into the tree before load. The model is only given a new colour and thickness
    // later, so the two lengths must come through apply untouched.
    ASSERT_TRUE(t.tree->child_for("stroke")->set_stroke(&dashed));
    ASSERT_TRUE(t.tree->set_child_integer("caption_space", 5) && t.tree->set_child_boolean("right_pos", true));
    tq_dress_panel_model m;
    // Set before load on purpose: the tree's 5 matches no choice, so the 2 survives load and is
    // what apply later writes over the 5.
    m.legend.space = 2;  // what the radio box showed before
    m.load(t.tree.get());
    EXPECT_EQ(m.legend.space, 2) << "5 leaves the radio box";
    EXPECT_EQ(m.legend.position, 1) << "on the right is the second choice";

    struct thickness_case {
        const char* typed;
        bool valid;
    };
    // A decimal comma is accepted, whereas an empty text or a number followed by other text is
    // not.
    for (const thickness_case& k : {thickness_case{"1,5", true}, {"abc", false}, {"", false}, {"2 px", false}}) {
        m.thickness = k.typed;
        EXPECT_EQ(m.validate().empty(), k.valid) << k.typed;
        if (!k.valid) {
            EXPECT_STREQ(m.validate().front(), "stroke_thickness_not_double");
        }
    }
    // Needed again because the loop leaves the rejected "2 px" in the field.
    m.thickness = "1,5";
    m.legend.position = 0;  // "under"
    m.legend.symbol = 1;    // "rectangle"
    m.legend.caption_text = "Roads";
    m.stroke_colour = kel_color_blue;
    m.apply();
    double size = 0;
    EXPECT_TRUE(tq_read_double(t.tree.get(), "size", size));
    // The typed "1,5" arrives as the number 1.5.
    EXPECT_DOUBLE_EQ(size, 1.5);
    // Position 0 clears the flag that load had read as position 1, and symbol 1 likewise gives a
    // false symb_square.
    EXPECT_FALSE(t.boolean("right_pos"));
    EXPECT_FALSE(t.boolean("symb_square"));
    std::int32_t space = 0;
    EXPECT_TRUE(tq_read_integer(t.tree.get(), "caption_space", space) && space == 2);
    EXPECT_EQ(tq_read_text_list(t.tree.get(), "prj_user_string"), (std::vector<std::string>{"Roads"}));
    const kel_gstroke* stroke = tq_read_stroke(t.tree.get(), "stroke");
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->color, kel_color_blue);
    EXPECT_TRUE(stroke->has_dash);
    EXPECT_EQ(stroke->length_count(), 2u);

    // The module takes the tree; a second apply without change hands nothing.
    ASSERT_TRUE(t.dress->load_parameters(t.tree.get()));
    EXPECT_TRUE(t.dress->stroke()->has_dash);
    // Saved after the module took the tree and before the second apply, so it is the reference for
    // what that apply may not alter.
    kel_owned<kel_data_tree> fresh(t.dress->save_parameters());
    m.apply();
    // Children are counted from 1, so the last index is child_count() itself. Each is looked up by
    // name in the other tree, which makes their order irrelevant.
    for (std::uint32_t i = 1; i <= t.tree->child_count(); ++i) {
        kel_data_tree* child = t.tree->child_at(i);
        kel_data_tree* kept = fresh->find_child(child->name);
        // The geometry flags are the module's, from its last run (none here).
        const std::string name = utf8(child->name);
        // True when the name begins with the prefix. The fixture set dress_surf by hand, so these
        // entries needn't match the module's.
        if (name.rfind("dress_", 0) == 0) continue;
        EXPECT_TRUE(kept && kept->equals(child)) << name;
    }
}

}  // namespace
