// The area-fill panel without its window: load, apply, validation and the
// events over working trees of a filling module, quantified, qualitative
// and without input, with the enabled state of the controls after each.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "modules/area/fill/fill_panel_model.h"
#include "modules/area/prj/tree_values.h"
#include "tests/modules/area/fill/fill_test_support.h"

namespace {

// Fixed start value for the model's random colours. A test replays the draws from a copy of it and
// so knows which colours to expect, provided it draws in the same order and as often as the model.
constexpr std::uint32_t test_seed = 0x5EED1234u;

// A filling module's tree, as the panel receives it, with the input kind,
// class count and fills of a last run.
struct fill_tree {
    // The module is created inside this group, and the fill pointer below is a plain pointer to
    // it.
    owned_group g;
    tq_mod_fill* fill = nullptr;
    // The model works on this very tree: load and the events write into it, and the tests look
    // here for the effect.
    kel_owned<kel_data_tree> tree;

    // The options and fills go in before the parameters are saved, so that they are part of the
    // tree. Input kind and class count are then written over the saved values, because no run
    // takes place that would set them.
    fill_tree(tq_fill_input input, std::int32_t class_nb, const std::vector<const kel_color*>& fills,
              bool auto_palette = false) {
        fill = make_in<tq_mod_fill>(g.get());
        fill->auto_palette = auto_palette;
        for (const kel_color* c : fills) {
            kel_gfill f;
            f.color = c;
            EXPECT_TRUE(fill->append_fill(f));
        }
        tree.reset(fill->save_parameters());
        // The class count need not match the number of fills; a higher count is how a test sets up
        // missing fills.
        EXPECT_TRUE(tree && tree->set_child_integer("input_type", static_cast<std::int32_t>(input)) &&
                    tree->set_child_integer("class_nb", class_nb));
    }
    kel_data_tree* list() const { return tree->find_child_named("fill_list"); }
    // Reads the colours from the tree as it is now, so calling it after an event shows whether the
    // event reached the fill list and not only the strips.
    std::vector<rgb> tree_colours() const {
        std::vector<rgb> out;
        for (std::uint32_t i = 1; i <= list()->child_count(); ++i)
            out.push_back(rgb_of(tq_fill_of(list()->child_at(i))->color));
        return out;
    }
};

// Strip entries are numbered from 1 like the tree's children, so the result can be compared
// directly with tree_colours.
std::vector<rgb> strip_colours(const tq_strip_model& strip) {
    std::vector<rgb> out;
    for (std::uint16_t i = 1; i <= strip.count(); ++i) out.push_back(rgb_of(strip.entry(i)->color));
    return out;
}

// The casts keep only the low eight bits, so components must lie in 0 to 255; 256 would turn into
// 0.
const kel_color* rgb_colour(int r, int g, int b) {
    return kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

// The ids of the panel's own pages and legend pages that are disabled.
std::set<std::int32_t> disabled(const tq_fill_panel_model& m) {
    // Tests compare this whole set, which catches a control wrongly disabled as well as one left
    // enabled. A control with an id outside the range scanned here would go unnoticed.
    std::set<std::int32_t> out;
    for (std::int32_t id = 10000; id <= 10052; ++id)
        if (!m.controls.enabled(id)) out.insert(id);
    return out;
}

// The ids expected to be disabled while the caption is hidden. The tests use it as a base and add
// the ids that depend on the input kind or on the stroke.
const std::set<std::int32_t> legend_controls = {10027, 10000, 10033, 10030, 10032, 10036, 10024, 10038, 10040,
                                                10042, 10044, 10045, 10052, 10051, 10048, 10047, 10049};

// Union of two id sets. The first is taken by value, so the shared constants stay unchanged, and
// calls can be nested.
std::set<std::int32_t> with(std::set<std::int32_t> a, const std::set<std::int32_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(FillPanelLoad, ControlsFollowTheInputKind) {
    const kel_color* red = rgb_colour(255, 0, 0);
    // One input kind with the state expected after load. The automatic palette has two fields
    // because a qualitative input shows it as off even when the tree says on.
    struct load_case {
        const char* what;
        tq_fill_input input;
        bool auto_in_tree;
        bool auto_shown;
        std::set<std::int32_t> disabled;
    };
    // The legend is hidden in every tree here (prj_show_caption false).
    const load_case cases[] = {
        {"quantified", tq_fill_input::quantified, true, true,
         with(legend_controls, {10013, 10015, 10018, 10019, 10020, 10021})},
        {"qualitative", tq_fill_input::qualitative, true, false,
         with(legend_controls, {10003, 10006, 10008, 10009, 10011, 10013, 10015})},
        {"no input", tq_fill_input::none, false, false, with(legend_controls, {10013, 10015, 10019})},
    };
    for (const load_case& c : cases) {
        // Two classes and two fills, so load has nothing to complete and the counts below come
        // straight from the tree.
        fill_tree t(c.input, 2, {red, red}, c.auto_in_tree);
        ASSERT_TRUE(t.tree->set_child_boolean("prj_show_caption", false));
        tq_fill_panel_model m(test_seed);
        m.load(t.tree.get());
        EXPECT_EQ(m.auto_palette, c.auto_shown) << c.what;
        EXPECT_EQ(m.colours.automatic(), c.auto_shown) << c.what;
        // The ids 10013 and 10015 are in each expected set because they follow the stroke, not the
        // input kind; EnabledStateAfterEachEvent starts with the stroke on and has them enabled.
        EXPECT_EQ(disabled(m), c.disabled) << c.what;
        EXPECT_EQ(m.colours.count(), 2) << c.what;
        EXPECT_EQ(m.quality_count, 2) << c.what;
        EXPECT_EQ(m.class_labels, (std::vector<std::string>{"Class Nb 1", "Class Nb 2"})) << c.what;
    }
}

TEST(FillPanelLoad, ARewiredInputFindsTheQualitiesPageUsable) {
    const kel_color* red = rgb_colour(255, 0, 0);
    // One model loads both trees in turn, so the second load has to enable again what the first
    // one disabled. A load that only ever disabled controls would pass with a fresh model and fail
    // here.
    tq_fill_panel_model m(test_seed);
    fill_tree quantified(tq_fill_input::quantified, 2, {red, red});
    m.load(quantified.tree.get());
    EXPECT_FALSE(m.controls.enabled(tq_fill_count));
    fill_tree qualitative(tq_fill_input::qualitative, 2, {red, red});
    m.load(qualitative.tree.get());
    for (std::int32_t id : {tq_fill_count, tq_fill_import, tq_fill_quality_strip, tq_fill_quality_grid})
        EXPECT_TRUE(m.controls.enabled(id)) << id;
}

TEST(FillPanelLoad, MissingFillsWithoutInputGetRandomColoursInBothStripsAndTheTree) {
    const kel_color* red = rgb_colour(255, 0, 0);
    // Six classes but only four fills: entries 5 and 6 have to be made up by load.
    fill_tree t(tq_fill_input::none, 6, {red, red, red, red});
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    // The draws change this variable, so it is a copy; the first draw belongs to entry 5 and the
    // second to entry 6.
    std::uint32_t seed = test_seed;
    const rgb fifth = rgb_of(tq_random_colour(seed));
    const rgb sixth = rgb_of(tq_random_colour(seed));
    const rgb r = rgb_of(red);
    const std::vector<rgb> wanted = {r, r, r, r, fifth, sixth};
    EXPECT_EQ(strip_colours(m.colours), wanted);
    EXPECT_EQ(strip_colours(m.quality_strip), wanted);
    // Load itself must add the new fills to the tree. If only the strips had them, the panel would
    // show colours the tree does not hold.
    EXPECT_EQ(t.tree_colours(), wanted);
    // The tree now differs from the module's, so the next apply hands it over.
    kel_owned<kel_data_tree> module_tree(t.fill->save_parameters());
    EXPECT_FALSE(module_tree->equals(t.tree.get()));
}

TEST(FillPanelEvents, CountFiveToThreeToFiveTrimsAndExtendsTheFillList) {
    const kel_color* c = rgb_colour(10, 20, 30);
    fill_tree t(tq_fill_input::none, 5, {c, c, c, c, c});
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    // Trimming must reach the tree's fill list, both strips and the quality texts together, as
    // they are read side by side, one row per class.
    m.on_quality_count(3);
    EXPECT_EQ(t.list()->child_count(), 3u);
    EXPECT_EQ(m.colours.count(), 3);
    EXPECT_EQ(m.quality_strip.count(), 3);
    EXPECT_EQ(m.qualities.size(), 3u);
    // The two removed fills are not remembered: growing back to five draws new colours. Nothing
    // was drawn before, so these are the first two values of the sequence.
    m.on_quality_count(5);
    m.on_quality_count(5);  // called again, as GTK's missing event is made up for: nothing new
    std::uint32_t seed = test_seed;
    const rgb fourth = rgb_of(tq_random_colour(seed));
    const rgb fifth = rgb_of(tq_random_colour(seed));
    const std::vector<rgb> wanted = {rgb_of(c), rgb_of(c), rgb_of(c), fourth, fifth};
    EXPECT_EQ(t.tree_colours(), wanted);
    EXPECT_EQ(strip_colours(m.colours), wanted);
    EXPECT_EQ(strip_colours(m.quality_strip), wanted);
    EXPECT_EQ(m.class_labels.back(), "Class Nb 5");
    // Out of range counts are brought back; nothing while loading.
    m.on_quality_count(-4);
    // The count now rests at its lower limit, so the 7 sent during loading would show if it were
    // taken.
    EXPECT_EQ(m.quality_count, 0);
    m.loading = true;
    m.on_quality_count(7);
    EXPECT_EQ(m.quality_count, 0);
}

TEST(FillPanelEvents, InvertAndPaletteChoicesLeaveBothStripsShowingWhatApplyWrites) {
    const kel_color* red = rgb_colour(255, 0, 0);
    const kel_color* green = rgb_colour(0, 255, 0);
    const kel_color* blue = rgb_colour(0, 0, 255);
    fill_tree t(tq_fill_input::quantified, 3, {red, green, blue});
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    // Reverses the order of the entries, so the middle one of three keeps its place while red and
    // blue change sides.
    m.on_invert_palette();
    const std::vector<rgb> inverted = {rgb_of(blue), rgb_of(green), rgb_of(red)};
    EXPECT_EQ(strip_colours(m.colours), inverted);
    EXPECT_EQ(strip_colours(m.quality_strip), inverted);
    // Apply stores the thickness text as a number, so the field gets a text that can be read as
    // one.
    m.thickness = "0";
    m.apply();
    // The tree must hold the inverted order after apply, the same as both strips show.
    EXPECT_EQ(t.tree_colours(), inverted);

    // Choosing a multicolour palette turns the automatic palette off, while the ramp chosen
    // further down turns it on again. In both cases the two strips have to agree.
    m.on_palette_chosen(tq_palette_family::multicolour, 0);
    EXPECT_FALSE(m.auto_palette);
    EXPECT_EQ(strip_colours(m.colours), (std::vector<rgb>{{0, 0, 255}, {0, 178, 0}, {255, 0, 0}}));
    EXPECT_EQ(strip_colours(m.quality_strip), strip_colours(m.colours));
    m.on_palette_chosen(tq_palette_family::ramp, 1);
    EXPECT_TRUE(m.auto_palette);
    EXPECT_EQ(strip_colours(m.quality_strip), strip_colours(m.colours));
    // The lightest blue comes first, with lightness 222 + 25 = 247. The comparison is between
    // colour pointers, so both sides must give the same colour object and not merely equal
    // components.
    EXPECT_EQ(m.colours.entry(1)->color, tq_hsl_colour(240, 247, 255));
}

// The palette choices show the palette in use: the module's own default
// blues (its lightness formula, not the panel's grading) are the "Blue
// palette", generated grays the "Gray palette", other fills none; a choice
// shows itself until an entry is edited.
TEST(FillPanelEvents, ThePaletteChoicesShowThePaletteInUse) {
    // Lightness falls from 247 to 25 in whole-number steps. For five classes the values are 247,
    // 191, 136, 80 and 25, the second being 222 * 3 / 4 = 166 plus 25. A count of 1 would divide
    // by zero.
    const auto module_blues = [](std::uint32_t n) {
        std::vector<const kel_color*> out;
        for (std::uint32_t j = 0; j < n; ++j) {
            kel_color c;
            c.set_hsl(240, static_cast<std::uint8_t>(222 * (n - 1 - j) / (n - 1) + 25), 255);
            out.push_back(rgb_colour(c.red, c.green, c.blue));
        }
        return out;
    };
    tq_strip_model grays;
    // The number of entries is set before the palette is made, so that the grays are spread over
    // six of them.
    grays.set_count(6);
    tq_make_colour_palette(0, grays);
    std::vector<const kel_color*> gray_fills;
    for (std::uint16_t k = 1; k <= 6; ++k) gray_fills.push_back(grays.entry(k)->color);
    const kel_color* red = rgb_colour(255, 0, 0);
    // The index expected among the ramps, where -1 means that no ramp is shown.
    struct {
        const char* name;
        std::vector<const kel_color*> fills;
        std::int32_t ramp;
    } cases[] = {
        {"the default five blues", module_blues(5), 1},
        {"the default six blues", module_blues(6), 1},
        {"twelve blues", module_blues(12), 1},
        {"generated grays", gray_fills, 0},
        {"other colours", {red, rgb_colour(0, 255, 0), rgb_colour(0, 0, 255)}, -1},
        {"one colour", {red}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The automatic palette is on in every case, so a result of -1 comes from the colours
        // themselves and not from the flag.
        fill_tree t(tq_fill_input::quantified, static_cast<std::int32_t>(c.fills.size()), c.fills, true);
        tq_fill_panel_model m(test_seed);
        m.load(t.tree.get());
        // The family stays ramp even when nothing matches; only the index tells that no palette is
        // recognised.
        EXPECT_EQ(m.shown_palette.family, tq_palette_family::ramp);
        EXPECT_EQ(m.shown_palette.index, c.ramp);
    }

    fill_tree t(tq_fill_input::quantified, 5, module_blues(5), true);
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    // A chosen palette is shown as chosen, without being worked out again from the colours as load
    // does.
    m.on_palette_chosen(tq_palette_family::hatch_line, 2);
    EXPECT_EQ(m.shown_palette.family, tq_palette_family::hatch_line);
    EXPECT_EQ(m.shown_palette.index, 2);
    m.on_palette_chosen(tq_palette_family::ramp, 3);
    EXPECT_EQ(m.shown_palette.index, 3);
    m.on_invert_palette();
    EXPECT_EQ(m.shown_palette.index, 3) << "the same palette, the other way round";
    kel_gfill edited;
    edited.color = rgb_colour(0, 255, 0);
    // Changing a single entry ends the match with ramp 3, so the choice goes back to none.
    m.on_entry_edited(true, 2, &edited);
    EXPECT_EQ(m.shown_palette.index, -1);
}

TEST(FillPanelEvents, ImportingQualities) {
    const kel_color* c = rgb_colour(1, 2, 3);
    {
        // Four rows, "b" and three empty: "a" and "c" fill the empty rows.
        fill_tree t(tq_fill_input::qualitative, 4, {c, c, c, c});
        tq_fill_panel_model m(test_seed);
        m.load(t.tree.get());
        // The texts are set after load, which would otherwise replace them with what the tree
        // holds.
        m.qualities = {"b", "", "", ""};
        // The name "b" is already there and is skipped, "a" takes row 2 and "c" row 3. Row 4 stays
        // empty, and as there was room, neither the count nor the fill list grows.
        m.on_import_qualities({"a", "b", "c"});
        EXPECT_EQ(m.qualities, (std::vector<std::string>{"b", "a", "c", ""}));
        EXPECT_EQ(m.quality_count, 4);
        EXPECT_EQ(t.list()->child_count(), 4u);
    }
    {
        // The last row filled: one new row per new quality, random fills.
        fill_tree t(tq_fill_input::qualitative, 2, {c, c});
        tq_fill_panel_model m(test_seed);
        m.load(t.tree.get());
        m.qualities = {"x", "y"};
        // Here "y" is a duplicate and no row is empty, so "z" and "w" become rows 3 and 4 and the
        // count goes from 2 to 4. Labels, strips and the tree's fills must grow with it.
        m.on_import_qualities({"y", "z", "w"});
        EXPECT_EQ(m.qualities, (std::vector<std::string>{"x", "y", "z", "w"}));
        EXPECT_EQ(m.class_labels, (std::vector<std::string>{"Class Nb 1", "Class Nb 2", "Class Nb 3", "Class Nb 4"}));
        EXPECT_EQ(m.quality_count, 4);
        // Load had a fill for both classes and drew nothing, so the new rows take the first two
        // colours of the sequence.
        std::uint32_t seed = test_seed;
        const rgb third = rgb_of(tq_random_colour(seed));
        const rgb fourth = rgb_of(tq_random_colour(seed));
        const std::vector<rgb> wanted = {rgb_of(c), rgb_of(c), third, fourth};
        EXPECT_EQ(t.tree_colours(), wanted);
        EXPECT_EQ(strip_colours(m.colours), wanted);
        EXPECT_EQ(strip_colours(m.quality_strip), wanted);
        m.thickness = "0";
        m.apply();
        // The quality texts reach the tree only checked here after apply, in row order.
        EXPECT_EQ(tq_read_text_list(t.tree.get(), "user_qual"), m.qualities);
    }
    {
        // Not qualitative, or no qualities: nothing.
        fill_tree t(tq_fill_input::quantified, 2, {c, c});
        tq_fill_panel_model m(test_seed);
        m.load(t.tree.get());
        m.on_import_qualities({"a"});
        // The two empty rows are what load made for two classes; a quantified input leaves them
        // alone.
        EXPECT_EQ(m.qualities, (std::vector<std::string>{"", ""}));
    }
}

TEST(FillPanelApply, StrokeThicknessValidationAndTheDashThatStays) {
    const kel_color* c = rgb_colour(1, 2, 3);
    fill_tree t(tq_fill_input::quantified, 1, {c});
    // The dash is put into the tree before load. The panel sets only colour and thickness here, so
    // the dash lengths must survive each apply below.
    kel_gstroke dashed;
    dashed.color = kel_color_red;
    dashed.add_length(2.0f);
    dashed.add_length(1.0f);
    ASSERT_TRUE(t.tree->child_for("stroke")->set_stroke(&dashed));
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    // A typed text, whether it is accepted, and the number expected in the tree; the number is not
    // used for a rejected text.
    struct thickness_case {
        const char* typed;
        bool valid;
        double stored;
    };
    // The whole text must form a number, so 1.5abc fails although it starts with one. A comma
    // serves as decimal sign, and surrounding blanks, an exponent and a minus sign are accepted.
    for (const thickness_case& k : {thickness_case{"", false, 0},
                                    {"abc", false, 0},
                                    {"1.5abc", false, 0},
                                    {"1,5", true, 1.5},
                                    {" 2e1 ", true, 20},
                                    {"-0.25", true, -0.25}}) {
        m.thickness = k.typed;
        const std::vector<const char*> failed = m.validate();
        // The thickness key is expected to come first in the list of failures. The conversion to a
        // string makes this a comparison of texts and not of pointers.
        const bool flagged = !failed.empty() && std::string(failed[0]) == "stroke_thickness_not_double";
        EXPECT_EQ(flagged, !k.valid) << k.typed;
        if (!k.valid) continue;
        m.stroke_colour = kel_color_blue;
        m.has_stroke = true;
        m.apply();
        // Starts at a value that none of the accepted texts gives, so a read that leaves it
        // untouched cannot pass.
        double stored = -1;
        EXPECT_TRUE(tq_read_double(t.tree.get(), "thickness", stored));
        EXPECT_DOUBLE_EQ(stored, k.stored) << k.typed;
    }
    const kel_gstroke* stroke = tq_read_stroke(t.tree.get(), "stroke");
    ASSERT_NE(stroke, nullptr);
    // The new colour is in place while both dash lengths remain, which shows that apply changes
    // the stored stroke and does not build a plain one.
    EXPECT_EQ(stroke->color, kel_color_blue);
    EXPECT_TRUE(stroke->has_dash);
    EXPECT_EQ(stroke->length_count(), 2u);
    bool on = false;
    EXPECT_TRUE(tq_read_boolean(t.tree.get(), "has_stroke", on) && on);
}

TEST(FillPanelLegend, KeysRoundTripAndPrecisionChecks) {
    const kel_color* c = rgb_colour(1, 2, 3);
    fill_tree t(tq_fill_input::quantified, 4, {c, c, c, c});
    kel_data_tree* tree = t.tree.get();
    // Each key gets a chosen value before load, and the checks below follow it into the panel's
    // fields. Some are turned into a choice index on the way: caption_symb 12 becomes 1 and
    // caption_text 22 becomes 2.
    ASSERT_TRUE(tree->set_child_boolean("prj_show_caption", true) && tree->set_child_integer("halign", 2) &&
                tree->set_child_integer("col_nb", 3) && tree->set_child_boolean("right_pos", false) &&
                tree->set_child_integer("caption_space", 2) && tree->set_child_integer("caption_symb", 12) &&
                tree->set_child_integer("caption_text", 22) && tree->set_child_double("caption_height", 2.5) &&
                tree->set_child_boolean("caption_auto_height", false) &&
                tq_write_text(tree, "prj_title_string", "Births 1974") &&
                tq_write_text_list(tree, "prj_user_string", {"low", "high"}));
    tq_fill_panel_model m(test_seed);
    m.load(tree);
    const tq_legend_state& s = m.legend;
    EXPECT_TRUE(s.show_caption);
    EXPECT_EQ(s.title, "Births 1974");
    EXPECT_EQ(s.halign, 2);
    EXPECT_EQ(s.col_nb, 3);
    EXPECT_EQ(s.position, 1);  // "under"
    EXPECT_EQ(s.space, 2);
    EXPECT_EQ(s.symbol, 1);  // "rectangle"
    EXPECT_EQ(s.text_type, 2);
    EXPECT_EQ(s.height, "2.5");
    // This key is not set above, so the 9 comes from the parameters the module saved.
    EXPECT_EQ(s.prec_before, "9");
    EXPECT_EQ(s.class_labels.size(), 4u);
    // Two texts for four classes are padded with empty ones, so the grid has one row per class.
    EXPECT_EQ(s.user_strings, (std::vector<std::string>{"low", "high", "", ""}));

    m.thickness = "0";
    // The copy is taken after load and before apply, so any difference found later is the work of
    // apply.
    kel_owned<kel_data_tree> before(tree->clone());
    m.apply();
    // Apply writes back what load showed, the class texts padded to the classes.
    EXPECT_EQ(tq_read_text_list(tree, "prj_user_string"), (std::vector<std::string>{"low", "high", "", ""}));
    // The padded lists are the changes apply is expected to make, so they are written into the
    // copy first. After that the two trees must match key by key.
    ASSERT_TRUE(tq_write_text_list(before.get(), "prj_user_string", {"low", "high", "", ""}));
    // The qualities grid: one text per class.
    ASSERT_TRUE(tq_write_text_list(before.get(), "user_qual", {"", "", "", ""}));
    // Comparing child by child lets a failure name its key. This direction finds added or changed
    // keys; the equal counts checked after the loop rule out lost ones.
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i) {
        kel_data_tree* child = tree->child_at(i);
        kel_data_tree* old = before->find_child(child->name);
        EXPECT_TRUE(old && old->equals(child)) << utf8(child->name);
    }
    EXPECT_EQ(before->child_count(), tree->child_count());

    // Precision: the whole text must be an integer.
    struct precision_case {
        // Typed texts for both precisions and the failure keys expected, the one for the digits
        // before the point first.
        const char* before;
        const char* after;
        std::vector<std::string> failed;
    };
    for (const precision_case& k : {precision_case{"3", "2", {}},
                                    {"", "2", {"precision_before_not_int"}},
                                    {"3", "ab", {"precision_after_not_int"}},
                                    {"2.5", "x", {"precision_before_not_int", "precision_after_not_int"}}}) {
        m.legend.prec_before = k.before;
        m.legend.prec_after = k.after;
        std::vector<std::string> failed;
        for (const char* key : m.validate()) failed.emplace_back(key);
        EXPECT_EQ(failed, k.failed) << k.before << " " << k.after;
    }
    // An unreadable precision leaves its key.
    m.legend.prec_before = "x";
    m.legend.prec_after = "4";
    // Apply runs without a validation that passed: the readable 4 is stored, while the unreadable
    // text leaves the earlier 9 in place.
    m.apply();
    std::int32_t value = 0;
    EXPECT_TRUE(tq_read_integer(tree, "prj_precision_before", value) && value == 9);
    EXPECT_TRUE(tq_read_integer(tree, "prj_precision_after", value) && value == 4);
}

TEST(FillPanelLegend, EnabledStateAfterEachEvent) {
    const kel_color* c = rgb_colour(1, 2, 3);
    fill_tree t(tq_fill_input::quantified, 2, {c, c});
    // The stroke starts switched on, so 10013 and 10015 are missing from the first expected set,
    // unlike in the load test.
    ASSERT_TRUE(
        t.tree->set_child_boolean("prj_show_caption", false) &&
        t.tree->set_child_boolean("caption_auto_height", true) && t.tree->set_child_boolean("is_prec_auto", true) &&
        t.tree->set_child_boolean("prj_is_auto_strings", true) && t.tree->set_child_boolean("has_stroke", true));
    tq_fill_panel_model m(test_seed);
    m.load(t.tree.get());
    const std::set<std::int32_t> qual_book = {10018, 10019, 10020, 10021};
    EXPECT_EQ(disabled(m), with(legend_controls, qual_book));
    tq_legend_logic& legend = m.legend_logic();

    // One event and the full set of disabled ids after it. The steps share one model and build on
    // each other, so their order matters and none can be moved or removed alone.
    struct step {
        const char* what;
        std::function<void()> event;
        std::set<std::int32_t> disabled;
    };
    const step steps[] = {
        {"caption shown",
         [&] {
             // The field is changed first and the event sent afterwards, as the event takes its
             // new state from the field. The other steps follow the same order.
             m.legend.show_caption = true;
             legend.on_show_caption();
         },
         with(qual_book, {10044, 10030, 10032, 10049})},
        {"automatic size off",
         [&] {
             // Only 10044 becomes usable here, as it depends on the automatic size.
             m.legend.auto_height = false;
             legend.on_auto_height();
         },
         with(qual_book, {10030, 10032, 10049})},
        {"automatic precision off",
         [&] {
             // This frees 10030 and 10032, which stay disabled as long as the precision is
             // automatic.
             m.legend.prec_auto = false;
             legend.on_precision_auto();
         },
         with(qual_book, {10049})},
        {"inset",
         [&] {
             // Text type 3 disables 10038, and it stays so in the next steps because the type is
             // not changed again.
             m.legend.text_type = 3;
             legend.on_text_type();
         },
         with(qual_book, {10049, 10038})},
        {"automatic texts off",
         [&] {
             // With the user's own texts 10049 becomes usable, while 10048 and the two precision
             // ids are disabled, even though the automatic precision is still off.
             m.legend.auto_strings = false;
             legend.on_auto_strings();
         },
         with(qual_book, {10038, 10048, 10030, 10032})},
        {"stroke off",
         [&] {
             // The stroke belongs to the panel itself and not to the legend logic, so its event
             // goes to the model and touches only 10013 and 10015.
             m.has_stroke = false;
             m.on_stroke();
         },
         with(qual_book, {10038, 10048, 10030, 10032, 10013, 10015})},
        {"caption hidden",
         [&] {
             // Hiding the caption disables the whole legend set again whatever the earlier steps
             // enabled, and leaves the stroke ids as they were.
             m.legend.show_caption = false;
             legend.on_show_caption();
         },
         with(with(legend_controls, qual_book), {10013, 10015})},
    };
    for (const step& s : steps) {
        s.event();
        EXPECT_EQ(disabled(m), s.disabled) << s.what;
    }
    EXPECT_FALSE(m.legend.text_colour_defined);
    // The column count is held between 1 and 12: 0 is raised to 1 and 20 is lowered to 12.
    legend.on_column_count(0);
    EXPECT_EQ(m.legend.col_nb, 1);
    legend.on_column_count(20);
    EXPECT_EQ(m.legend.col_nb, 12);
}

}  // namespace
