// The elevation module itself: ports and defaults, the fill list brought to
// the classes (the blue ramp against colorsys), the class legend with user
// and made texts, the saved tree and the repairs of load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/labels/elevation/mod_3d.h"
#include "tests/modules/labels/elevation/elevation_test_support.h"

namespace mod_3d_test {

using elevation_test::child_integers;
using elevation_test::child_texts;
using elevation_test::reference_rows;
using elevation_test::scene_setup;
using texts = std::vector<std::string>;

// A fill without colour gives an empty entry instead of being skipped, so index i stays the i-th
// fill and the size is the number of fills. Code that reads single components relies on the fill
// having a colour.
std::vector<std::vector<int>> fill_colours(const tq_mod_3d& m) {
    std::vector<std::vector<int>> out;
    for (const kel_gfill* f : kel_list_view<kel_gfill>(m.fill_list()))
        out.push_back(f->color ? std::vector<int>{f->color->red, f->color->green, f->color->blue} : std::vector<int>{});
    return out;
}

// Replaces the whole list, so an empty argument leaves the module without fills. The assertion
// returns from this helper only; the calling test would go on.
void set_fills(tq_mod_3d& m, const std::vector<std::vector<int>>& colours) {
    tq_discard_fills(m.fill_list());
    for (const auto& c : colours) {
        kel_gfill fill;
        // Components have to lie within 0 to 255, as the casts would wrap anything else. The fill
        // is a local of one turn, which is why a copy is appended.
        fill.color = kel_color_pool_get_rgb(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]));
        ASSERT_TRUE(tq_append_fill_copy(m.fill_list(), fill));
    }
}

// Squares with classes 1..n and the thresholds 0, 10, 20 ...
void lay_classes(scene_setup& s, int n) {
    // All four lists are emptied first so that they match in length again, whatever the setup held
    // before.
    s.numeric->objects.clear();
    s.numeric->values.clear();
    s.classes->classes.clear();
    s.classes->thresholds.clear();
    for (int i = 0; i < n; ++i) {
        // Squares of side 1 start at x = 0, 2, 4 and so on, leaving a gap of 1. Three of them span
        // 5 units, the side LegendElementKeys computes the text height from.
        s.numeric->objects.push_back({i * 2.0, 0, 1, "e" + std::to_string(i + 1)});
        // Each value is the middle of its class: 5, 15, 25 for classes 1, 2, 3. None falls on a
        // threshold, so there is no doubt about the class.
        s.numeric->values.push_back(i * 10 + 5);
        s.classes->classes.push_back(i + 1);
    }
    // One threshold more than classes, hence the <=: three classes give 0, 10, 20, 30.
    for (int t = 0; t <= n; ++t) s.classes->thresholds.push_back(t * 10);
}

// Numeric data alone: one fill (0, 153, 204) and no legend.
TEST(Elevation, NumericOnly) {
    // Without the second argument the scene has no quantization, which is why has_quant() is false
    // and the class number is 1.
    scene_setup s(false);
    s.numeric->objects = {{0, 0, 1, "a"}, {2, 0, 1, "b"}};
    s.numeric->values = {1, 2};
    ASSERT_TRUE(s.run());
    EXPECT_EQ(fill_colours(*s.m), (std::vector<std::vector<int>>{{0, 153, 204}}));
    // Nothing in this test turns the caption off; with no classes to explain, it is off after the
    // run.
    EXPECT_FALSE(s.m->show_caption);
    EXPECT_EQ(s.m->legend_tree()->child_count(), 0u);
    EXPECT_FALSE(s.m->has_quant());
    EXPECT_EQ(s.m->class_nb(), 1);
    EXPECT_EQ(utf8(s.m->get_name()), "Elevation");
    EXPECT_EQ(utf8(s.m->title_string()), "Elevation");
}

// The icon: 24 x 24 pixels of two characters, each pair a colour of the
// picture (a pair across two colours makes the toolkit refuse it).
TEST(Elevation, IconPixelsAreItsColours) {
    owned_group g;
    tq_mod_3d* m = make_in<tq_mod_3d>(g.get());
    ASSERT_NE(m, nullptr);
    // The picture is an XPM array and is read from a new module; no run is needed.
    const char* const* icon = m->icon_picture();
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0, colours = 0, chars = 0;
    // The header string gives width, height, number of colours and characters per pixel, in that
    // order.
    ASSERT_EQ(std::sscanf(icon[0], "%d %d %d %d", &width, &height, &colours, &chars), 4);
    ASSERT_EQ(width, 24);
    ASSERT_EQ(height, 24);
    ASSERT_EQ(chars, 2);
    std::set<std::string> keys;
    // The colour definitions follow the header, at indices 1 to colours, and each begins with its
    // two-character key.
    for (int c = 1; c <= colours; ++c) keys.insert(std::string(icon[c]).substr(0, 2));
    for (int row = 0; row < 24; ++row) {
        // Pixel rows come after the header and the colour definitions, so row 0 is at index 1 +
        // colours.
        const std::string line = icon[1 + colours + row];
        // 24 pixels of two characters make 48. This is asserted before the loop because substr
        // throws when it starts beyond the end of a shorter row.
        ASSERT_EQ(line.size(), 48u) << row;
        for (int x = 0; x < 48; x += 2)
            EXPECT_TRUE(keys.count(line.substr(x, 2))) << "row " << row << " pixel " << x / 2;
    }
    // A null pointer closes the array right after the last pixel row.
    EXPECT_EQ(icon[1 + colours + 24], nullptr);
}

// Five classes from an empty list: lightnesses 247 to 25 at hue 240, as
// colorsys converts them.
TEST(Elevation, FiveClassRampMatchesColorsys) {
    scene_setup s(false, true);
    lay_classes(s, 5);
    s.m->show_caption = false;
    ASSERT_TRUE(s.run());
    const auto colours = fill_colours(*s.m);
    // A reference row is the lightness followed by red, green and blue, so component c is at index
    // 1 + c.
    const auto ramp = reference_rows("ramp");
    // Both sizes are asserted, not just expected, because the loops below index up to 4 in each
    // list.
    ASSERT_EQ(colours.size(), 5u);
    ASSERT_EQ(ramp.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            // The colour pool's conversion works in whole steps of 255.
            EXPECT_NEAR(colours[i][c], ramp[i][1 + c], 1.5) << "lightness " << ramp[i][0] << " component " << c;
}

// The fill list by case: thinning before the last fill (automatic) or the
// last fills (not), completing by copies then interpolation, a ramp after
// a single fill, the one-class blue.
TEST(Elevation, FillListAdjustment) {
    using colours = std::vector<std::vector<int>>;
    // Six fills are more than the four classes of the thinning rows. All differ, so the result
    // shows which ones were dropped.
    const colours six = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 10, 10}, {20, 20, 20}, {200, 100, 0}};
    // One case of the table. "kept" is compared with the start of the result and may be shorter
    // than it; "last" must hold one colour, as its front is read.
    struct row {
        const char* what;
        colours start;
        bool automatic;
        int classes;
        std::size_t count;
        colours kept;  // first fills expected as they were
        colours last;  // the last fill expected
    };
    // Thinning six fills to four keeps {200, 100, 0} at the end in automatic mode, while by hand
    // the last two go and {10, 10, 10} ends the list. Completing three fills to five keeps both
    // ends, white and {0, 0, 128}; the fills between are only counted.
    const std::vector<row> rows = {
        {"thin automatic", six, true, 4, 4, {{255, 0, 0}}, {{200, 100, 0}}},
        {"thin by hand", six, false, 4, 4, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 10, 10}}, {{10, 10, 10}}},
        {"complete three", {{255, 255, 255}, {0, 0, 0}, {0, 0, 128}}, true, 5, 5, {{255, 255, 255}}, {{0, 0, 128}}},
        {"one class", {}, false, 1, 1, {{0, 153, 204}}, {{0, 153, 204}}},
    };
    for (const row& r : rows) {
        // The one-class row runs without a quantization, on a single square with a value.
        scene_setup s(false, r.classes > 1);
        if (r.classes > 1)
            lay_classes(s, r.classes);
        else {
            s.numeric->objects = {{0, 0, 1, "a"}};
            s.numeric->values = {1};
        }
        // The starting fills and the palette mode are set before the run, since it is the run that
        // brings the list to the number of classes.
        set_fills(*s.m, r.start);
        s.m->auto_palette = r.automatic;
        s.m->show_caption = false;
        ASSERT_TRUE(s.run()) << r.what;
        const auto got = fill_colours(*s.m);
        // The count is asserted first because the loop below indexes the result by the length of
        // "kept".
        ASSERT_EQ(got.size(), r.count) << r.what;
        // Interpolation goes through the colour's HSL form: within one step.
        const auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
            // The sizes are tested first, so an empty entry, a fill without colour, compares as
            // false and is not indexed.
            return a.size() == 3 && b.size() == 3 && std::abs(a[0] - b[0]) <= 1 && std::abs(a[1] - b[1]) <= 1 &&
                   std::abs(a[2] - b[2]) <= 1;
        };
        for (std::size_t i = 0; i < r.kept.size(); ++i) EXPECT_TRUE(near(got[i], r.kept[i])) << r.what << " fill " << i;
        EXPECT_TRUE(near(got.back(), r.last.front())) << r.what;
    }

    // A single fill with five classes: the blue ramp after it, lightness
    // from (n - 2) down to 25, not interpolated.
    scene_setup s(false, true);
    lay_classes(s, 5);
    // One fill for five classes, so four have to be made.
    set_fills(*s.m, {{200, 0, 0}});
    s.m->show_caption = false;
    ASSERT_TRUE(s.run());
    const auto got = fill_colours(*s.m);
    const auto ramp = reference_rows("ramp");
    ASSERT_EQ(got.size(), 5u);
    // The given fill is compared exactly: it has to come through unchanged.
    EXPECT_EQ(got[0], (std::vector<int>{200, 0, 0}));
    // Starts at 1 on both sides: the given fill stands in the place of the first ramp row, and
    // fills 1 to 4 match reference rows 1 to 4.
    for (std::size_t i = 1; i < 5; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[i][c], ramp[i][1 + c], 1.5) << "fill " << i;
}

// The legend's texts in the order they are stored, highest class first. A module without a "quant"
// element gives an empty list, so comparing it with expected texts fails without reading a null
// element.
texts strings_of(tq_mod_3d& m) {
    kel_data_tree* element = m.legend_tree()->find_child_named("quant");
    return element ? child_texts(element->find_child_named("strings")) : texts{};
}

// The texts in the module's own order, lowest first. An entry may be a null pointer; it is shown
// as "<null>" so that it keeps its place in the comparison.
texts user_texts(tq_mod_3d& m) {
    texts out;
    for (const auto& t : m.user_string()) out.push_back(t ? utf8(t.get()) : "<null>");
    return out;
}

// The legend of three classes (thresholds 0, 10, 20, 30) by text form:
// highest class first, the user texts rebuilt lowest first.
TEST(Elevation, LegendTexts) {
    // The expected results for one text form. "strings" and "user" hold the same texts in opposite
    // orders, and class_nb is the number of texts, not of classes.
    struct row {
        tq_class_label_form form;
        texts strings;
        texts user;
        int class_nb;
    };
    // With brackets, each class is open at its upper bound except the highest, closed at 30. The
    // "between" form writes the bounds themselves, so three classes need four texts and class_nb()
    // becomes 4.
    const std::vector<row> rows = {
        {tq_class_label_form::brackets,
         {"[ 20 ; 30 ]", "[ 10 ; 20 [", "[ 0 ; 10 ["},
         {"[ 0 ; 10 [", "[ 10 ; 20 [", "[ 20 ; 30 ]"},
         3},
        {tq_class_label_form::between, {"30", "20", "10", "0"}, {"0", "10", "20", "30"}, 4},
        {tq_class_label_form::from_to,
         {"from 20 to 30", "from 10 to 20", "from 0 to 10"},
         {"from 0 to 10", "from 10 to 20", "from 20 to 30"},
         3},
        {tq_class_label_form::dash, {"20 - 30", "10 - 20", "0 - 10"}, {"0 - 10", "10 - 20", "20 - 30"}, 3},
    };
    for (const row& r : rows) {
        scene_setup s(false, true);
        lay_classes(s, 3);
        // The form is set before the run, which builds the legend texts from it.
        s.m->caption_text = r.form;
        ASSERT_TRUE(s.run());
        EXPECT_EQ(strings_of(*s.m), r.strings);
        EXPECT_EQ(user_texts(*s.m), r.user);
        EXPECT_EQ(s.m->class_nb(), r.class_nb);
        // Swatches in the colours of classes 3, 2, 1.
        kel_data_tree* element = s.m->legend_tree()->find_child_named("quant");
        ASSERT_NE(element, nullptr);
        // One position for each swatch, so three in the "between" form too, where there are four
        // texts.
        EXPECT_EQ(child_integers(element->find_child_named("symb_pos")), (std::vector<std::int32_t>{1, 2, 3}));
        const auto fills = fill_colours(*s.m);
        // Swatches are stored highest class first while fills start at class 1, so k counts down:
        // the first swatch is compared with fills[2], the last with fills[0].
        std::uint32_t k = 3;
        for (const kel_vect_object* swatch : *s.m->legend_graphics()) {
            EXPECT_EQ(swatch->bounds.width(), 1.0);
            // Asserted first because the next line reads through both pointers.
            ASSERT_TRUE(swatch->get_fill_color() && swatch->get_fill_color()->color);
            EXPECT_EQ(swatch->get_fill_color()->color->red, fills[k - 1][0]);
            --k;
        }
    }
}

// The element's keys in order, halign 0 written as 1, the automatic
// height 1.7 % of the map's larger side.
TEST(Elevation, LegendElementKeys) {
    scene_setup s(false, true);
    lay_classes(s, 3);
    // A wide swatch is 2.0 across, as the last check shows, against 1.0 for the swatches in
    // LegendTexts.
    s.m->caption_symb = tq_3d_swatch::wide;
    ASSERT_TRUE(s.run());
    kel_data_tree* element = s.m->legend_tree()->find_child_named("quant");
    ASSERT_NE(element, nullptr);
    // The names are compared as a sequence, so a key added, removed or moved in the legend element
    // changes this result.
    EXPECT_EQ(child_names(element),
              (texts{"title", "symb_pos", "strings", "symb_auto_size", "text_color", "font", "back_square",
                     "auto_height", "height", "space", "col_nb", "right_pos", "inset", "halign"}));
    EXPECT_EQ(element->find_child_named("halign")->get_integer(), 1);
    // The three squares reach from 0 to 5 in x and are 1 high, so the larger side is 5 and the
    // height 5 * 1.7 / 100 = 0.085.
    EXPECT_NEAR(element->find_child_named("height")->get_double(), 5 * 1.7 / 100, 1e-12);
    EXPECT_EQ((*s.m->legend_graphics()->begin())->bounds.width(), 2.0);
}

// User texts stay at their own classes; the missing ones are made, in
// inset mode too (one text more than classes).
TEST(Elevation, UserTextsAtTheirClasses) {
    for (const bool inset : {false, true}) {
        scene_setup s(false, true);
        lay_classes(s, 3);
        // Switched off so that the run keeps the given text and makes only those that are missing.
        s.m->is_auto_strings = false;
        s.m->caption_text = inset ? tq_class_label_form::between : tq_class_label_form::brackets;
        const kel_string low("low");
        // A copy is handed over because the list holds its own texts. Only the first place is
        // filled, the one of the lowest class.
        s.m->user_string().push_back(tq_copy_text(&low));
        ASSERT_TRUE(s.run());
        if (inset) {
            // Here "low" takes the place of the lowest bound, 0, so it ends the legend but begins
            // the user texts. The other three bounds are made by the run.
            EXPECT_EQ(strings_of(*s.m), (texts{"30", "20", "10", "low"}));
            EXPECT_EQ(user_texts(*s.m), (texts{"low", "10", "20", "30"}));
        } else {
            // Here "low" replaces the whole text of class 1, "[ 0 ; 10 [".
            EXPECT_EQ(strings_of(*s.m), (texts{"[ 20 ; 30 ]", "[ 10 ; 20 [", "low"}));
            EXPECT_EQ(user_texts(*s.m), (texts{"low", "[ 10 ; 20 [", "[ 20 ; 30 ]"}));
        }
    }
}

// The saved keys in order, and their reading back.
TEST(Elevation, SaveAndLoad) {
    scene_setup s(false, true);
    lay_classes(s, 3);
    ASSERT_TRUE(s.run());
    // The caller owns the saved tree, which is freed at the end of the test.
    kel_owned<kel_data_tree> tree(s.m->save_parameters());
    ASSERT_TRUE(tree);
    texts names = child_names(tree.get());
    // The comparison starts at "space"; keys written ahead of it are left out. If "space" were
    // missing, the assertion stops the test before the range is used.
    const auto first = std::find(names.begin(), names.end(), "space");
    ASSERT_NE(first, names.end());
    // Both names and order count: a new saved parameter has to be entered here at its place.
    EXPECT_EQ(texts(first, names.end()), (texts{"space",
                                                "is_auto_height",
                                                "map_height",
                                                "is_auto_ray",
                                                "auto_palette",
                                                "fill_list",
                                                "has_shadow",
                                                "shadow",
                                                "stroke",
                                                "has_label",
                                                "label_font",
                                                "label_auto_height",
                                                "label_height",
                                                "label_color",
                                                "label_is_transparant",
                                                "label_back_color",
                                                "show_caption",
                                                "title_string",
                                                "is_prec_auto",
                                                "precision_before",
                                                "precision_after",
                                                "halign",
                                                "col_nb",
                                                "text_color",
                                                "has_back_square",
                                                "right_pos",
                                                "caption_font",
                                                "caption_auto_height",
                                                "caption_height",
                                                "caption_space",
                                                "caption_symb",
                                                "caption_text",
                                                "is_auto_strings",
                                                "user_string",
                                                "has_square",
                                                "has_quant",
                                                "class_nb"}));
    // The list is saved as the run left it, with one fill for each of the three classes.
    EXPECT_EQ(tree->find_child_named("fill_list")->child_count(), 3u);

    // Read back into a fresh module: the view, the fills, the texts.
    owned_group g;
    // This module is in a group of its own and is never run, so the fills and texts compared below
    // come from the tree, not from a new computation.
    tq_mod_3d* other = make_in<tq_mod_3d>(g.get());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->load_parameters(tree.get()));
    EXPECT_EQ(fill_colours(*other), fill_colours(*s.m));
    EXPECT_EQ(user_texts(*other), user_texts(*s.m));
    // Nothing in this test sets the angle or the ray. The ray is a floating-point value, so it is
    // compared with a small tolerance.
    EXPECT_EQ(other->space()->phi, -70);
    EXPECT_NEAR(other->space()->ray, s.m->space()->ray, 1e-9);
    EXPECT_TRUE(other->auto_palette);
}

// The repairs of load, one key at a time.
TEST(Elevation, LoadRepairs) {
    // A key, the bad value put under it and a check on the loaded module. The value is a 32-bit
    // integer, wide enough for the 70000 below.
    struct row {
        const char* key;
        std::int32_t value;
        std::function<bool(const tq_mod_3d&)> check;
    };
    // Two kinds of repair. Counts go to the nearest limit: 15 becomes 10 and 40 becomes 12. Codes
    // outside their set fall back to a fixed choice, so halign 5 becomes automatic, while the
    // valid 3 is kept as decimal. For 70000 only the range is checked, since cutting it to 16 bits
    // before limiting it would give 4464, still too large.
    const std::vector<row> rows = {
        {"precision_before", 0, [](const tq_mod_3d& m) { return m.precision_before == 1; }},
        {"precision_before", 15, [](const tq_mod_3d& m) { return m.precision_before == 10; }},
        {"precision_after", -1, [](const tq_mod_3d& m) { return m.precision_after == 0; }},
        {"caption_text", 24, [](const tq_mod_3d& m) { return m.caption_text == tq_class_label_form::brackets; }},
        {"halign", 5, [](const tq_mod_3d& m) { return m.halign == tq_3d_halign::automatic; }},
        {"halign", 3, [](const tq_mod_3d& m) { return m.halign == tq_3d_halign::decimal; }},
        {"caption_symb", 13, [](const tq_mod_3d& m) { return m.caption_symb == tq_3d_swatch::square; }},
        {"caption_space", 7, [](const tq_mod_3d& m) { return m.caption_space == 1; }},
        {"col_nb", 0, [](const tq_mod_3d& m) { return m.col_nb == 1; }},
        {"col_nb", 40, [](const tq_mod_3d& m) { return m.col_nb == 12; }},
        {"col_nb", 70000, [](const tq_mod_3d& m) { return m.col_nb >= 1 && m.col_nb <= 12; }},
    };
    for (const row& r : rows) {
        // A new group and module for each row, so that one repair cannot hide or cause another.
        owned_group g;
        tq_mod_3d* m = make_in<tq_mod_3d>(g.get());
        ASSERT_NE(m, nullptr);
        // The tree comes from an untouched module, so the one key overwritten next is the only
        // thing that differs from a normal save.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree && tree->set_child_integer(r.key, r.value));
        // A value out of range is repaired, not refused: the load still succeeds.
        EXPECT_TRUE(m->load_parameters(tree.get()));
        EXPECT_TRUE(r.check(*m)) << r.key << " = " << r.value;
    }

    // Missing "auto_palette": off; sizes not positive become automatic.
    owned_group g;
    tq_mod_3d* m = make_in<tq_mod_3d>(g.get());
    ASSERT_NE(m, nullptr);
    kel_owned<kel_data_tree> tree(m->save_parameters());
    ASSERT_TRUE(tree);
    (void)tree->delete_child(tree->find_child_named("auto_palette"));
    // The automatic flags are written as off together with the sizes -2, -1 and 0. If they are on
    // after the load, the repair has turned them on. The 0 shows that zero counts as not positive.
    ASSERT_TRUE(tree->set_child_double("map_height", -2) && tree->set_child_boolean("is_auto_height", 0) &&
                tree->set_child_double("label_height", -1) && tree->set_child_boolean("label_auto_height", 0) &&
                tree->set_child_double("caption_height", 0) && tree->set_child_boolean("caption_auto_height", 0));
    EXPECT_TRUE(m->load_parameters(tree.get()));
    // SaveAndLoad finds this flag on when its key is in the tree, so the missing key is read as
    // off.
    EXPECT_FALSE(m->auto_palette);
    EXPECT_TRUE(m->is_auto_height);
    EXPECT_TRUE(m->label_auto_height);
    // The negative label height is also replaced by 0, besides its flag being switched on.
    EXPECT_EQ(m->label_height, 0);
    EXPECT_TRUE(m->caption_auto_height);
}

}  // namespace mod_3d_test
