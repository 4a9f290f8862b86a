// The proportional-symbol panel without its window: load, apply, validation
// and the events over working trees of a proportional-symbol module, for
// each kind of connected input, with the enabled state of the controls
// after each.
#include <gtest/gtest.h>

#include <set>

#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/symbols/symb_panel_model.h"
#include "tests/modules/symbols/symb_test_support.h"

namespace symb_panel_model_test {

// A fixed seed makes the model's random colours repeatable. Tests that expect such colours start a
// local copy from the same value, call tq_random_colour on it in the same order as the model and
// compare the results.
constexpr std::uint32_t test_seed = 0x5EED1234u;
// Control ids of the legend part of the panel. The tests reach legend controls through this table
// instead of fixed numbers, while the panel's own controls use the tq_symb_ constants.
const tq_legend_member& member = tq_legend_member_symb();

// Bit flags: a test joins kinds with | and symb_tree tests each with &. Since none is 0 it cannot
// be found with &, so it has to be compared for equality. For example numeric | qualitative is 5,
// which has no quantified bit.
enum input : int { none = 0, numeric = 1, quantified = 2, qualitative = 4 };

// A module's tree as the panel receives it: the inputs and class count of
// a last run and its fills.
struct symb_tree {
    // Declared before tree, so it is destroyed after it; keep this order.
    owned_group g;
    kel_owned<kel_data_tree> tree;

    // Sets up a real module and keeps only what save_parameters returns, so the panel model reads
    // keys the module itself writes. class_nb is independent of the number of fills, which lets a
    // test ask for four classes with two fills. The checks are EXPECT because gtest's ASSERT
    // macros return from the function, which a constructor does not allow.
    symb_tree(int inputs, std::int32_t class_nb, const std::vector<const kel_color*>& fills = {}) {
        auto* symb = make_in<tq_mod_symb>(g.get());
        // Fills as given (an automatic palette regrades them).
        symb->auto_palette = false;
        // Starting from an empty list makes the saved fills exactly the given ones, in the given
        // order, whatever a new module begins with.
        symb->clear_fills();
        for (const kel_color* c : fills) {
            kel_gfill f;
            f.color = c;
            EXPECT_TRUE(symb->append_fill(f));
        }
        symb->class_nb = class_nb;
        // The kinds are appended in this fixed order whatever the order of the flags in the
        // expression, so equal masks give equal input lists.
        if (inputs & numeric) symb->input_types.push_back(tq_symb_input::numeric);
        if (inputs & quantified) symb->input_types.push_back(tq_symb_input::quantified);
        if (inputs & qualitative) symb->input_types.push_back(tq_symb_input::qualitative);
        tree.reset(symb->save_parameters());
        EXPECT_TRUE(tree);
    }
    kel_data_tree* get() const { return tree.get(); }
    // Reads the fills straight from the working tree, so a test can tell what the model has
    // written there from what it only shows in its strips. Children count from 1. A tree without a
    // fill list gives an empty result, the same as an empty list.
    std::vector<symb_rgb> tree_colours() const {
        std::vector<symb_rgb> out;
        kel_data_tree* list = tq_fill_list_node(tree.get());
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
            out.push_back(symb_rgb_of(tq_fill_of(list->child_at(i))->color));
        return out;
    }
};

// Strip entries count from 1, hence the inclusive bound. Turning each entry into symb_rgb lets
// strips and tree be compared as plain lists of colours; hatching and other fill attributes are
// not compared.
std::vector<symb_rgb> strip_colours(const tq_strip_model& strip) {
    std::vector<symb_rgb> out;
    for (std::uint16_t i = 1; i <= strip.count(); ++i) out.push_back(symb_rgb_of(strip.entry(i)->color));
    return out;
}

// Components are expected within 0 to 255. The casts keep only the low eight bits, so 256 would
// become 0.
const kel_color* rgb(int r, int g, int b) {
    return kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

// Takes a field number from 1 and relies on the value fields having consecutive ids: field 1 is
// value_first itself and field 3 is value_first + 2.
std::int32_t value_field(int i) { return member.value_first + i - 1; }

// The value fields enabled, as "1..N" texts.
std::set<int> enabled_values(const tq_symb_panel_model& m) {
    // Every value field is scanned, not only those up to the current step count, so a field
    // wrongly left enabled further on makes the comparison fail.
    std::set<int> out;
    for (int i = 1; i <= tq_prop_value_count; ++i)
        if (m.controls.enabled(value_field(i))) out.insert(i);
    return out;
}

// The expected counterpart of enabled_values: first(3) is {1, 2, 3}, and 0 or less gives the empty
// set.
std::set<int> first(int n) {
    std::set<int> out;
    for (int i = 1; i <= n; ++i) out.insert(i);
    return out;
}

// ==================================================================== load

TEST(SymbPanelLoad, EnabledControlsFollowTheConnectedInputs) {
    // Some columns stand for more than one control or for a whole book: count is checked on the
    // count field and the quality grid, prop_book through the steps spin and class_book through
    // the class symbol. size_mode is compared after the on_auto_size event, not directly after
    // load.
    struct load_case {
        const char* what;
        int inputs;
        bool auto_palette, quality_strip, import, count, prop_book, class_book, size_mode;
    };
    // A shown legend, filled symbols, user size with the maximum mode.
    const load_case cases[] = {
        {"numeric", numeric, false, false, false, false, true, false, true},
        {"quantified", quantified, true, false, false, false, false, true, false},
        {"qualitative", qualitative, false, true, true, true, false, true, false},
        {"numeric + quantified", numeric | quantified, true, false, false, false, true, true, true},
        {"numeric + qualitative", numeric | qualitative, false, true, true, true, true, true, true},
        {"none", none, true, true, false, true, true, true, true},
    };
    tq_symb_panel_model m(test_seed);
    // One model reloaded through every input, as the window reloads on
    // each opening: what one load disables the next gives back.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass also covers the step from the last case back to the first, where numeric
        // is loaded over the state left by none; in the first pass numeric meets a fresh model.
        for (const load_case& k : cases) {
            symb_tree t(k.inputs, 3);
            // Only the user size and the shown legend are forced into the tree. The filled symbols
            // and the maximum mode the table assumes come from what a new module saves, so a
            // change of those defaults would change the expected states.
            ASSERT_TRUE(t.get()->set_child_boolean("is_auto_size", false));
            ASSERT_TRUE(t.get()->set_child_boolean("prj_show_caption", true));
            m.load(t.get());
            EXPECT_EQ(m.controls.enabled(tq_symb_auto_palette), k.auto_palette) << k.what;
            EXPECT_EQ(m.controls.enabled(tq_symb_quality_strip), k.quality_strip) << k.what;
            EXPECT_EQ(m.controls.enabled(tq_symb_import), k.import) << k.what;
            EXPECT_EQ(m.controls.enabled(tq_symb_count), k.count) << k.what;
            EXPECT_EQ(m.controls.enabled(tq_symb_quality_grid), k.count) << k.what;
            EXPECT_EQ(m.controls.enabled(member.steps), k.prop_book) << k.what;
            EXPECT_EQ(m.controls.enabled(member.symbol), k.class_book) << k.what;
            EXPECT_EQ(m.controls.enabled(tq_symb_colour_strip), true) << k.what;
            // The maximum mode: the size mode stays usable unless the
            // legend of a classified input alone fixes the size.
            const bool classified_only = !(k.inputs & numeric) && k.inputs != none;
            // The test against none is needed because none lacks the numeric bit too: quantified
            // alone gives classified_only true and a disabled size mode, while none gives false
            // and an enabled one.
            EXPECT_EQ(m.controls.enabled(tq_symb_size_mode), !classified_only) << k.what;
            EXPECT_FALSE(m.controls.enabled(tq_symb_value)) << k.what;
            // The size check box: classified only fixes the size mode.
            m.auto_size = false;
            // The field is set first and the handler called next, the pattern the event tests
            // follow. For each input kind the event has to reach the same state of the size mode
            // as load did just before.
            m.on_auto_size();
            EXPECT_EQ(m.controls.enabled(tq_symb_size_mode), k.size_mode) << k.what;
        }
    }
}

// The codes -1, -2 and -3 each enable the controls of one source: library, text or path. Codes 0
// and 17 enable none of them. The model is not reloaded between codes, so each event must also
// switch off what the previous one switched on.
TEST(SymbPanelLoad, SymbolKindsEnableTheirOwnSource) {
    struct kind_case {
        std::int32_t code;
        bool library, text, path;
    };
    symb_tree t(numeric, 0);
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    for (const kind_case& k : {kind_case{-1, true, false, false},
                               {-2, false, true, false},
                               {-3, false, false, true},
                               {0, false, false, false},
                               {17, false, false, false}}) {
        m.on_symbol_kind(k.code);
        EXPECT_EQ(m.controls.enabled(tq_symb_library_button), k.library) << k.code;
        EXPECT_EQ(m.controls.enabled(tq_symb_font_button), k.text) << k.code;
        EXPECT_EQ(m.controls.enabled(tq_symb_text), k.text) << k.code;
        EXPECT_EQ(m.controls.enabled(tq_symb_choose_path), k.path) << k.code;
        EXPECT_EQ(m.controls.enabled(tq_symb_path), k.path) << k.code;
    }
}

// Four classes with two fills and no input leave two colours to draw. The given fills keep places
// 1 and 2 and the drawn ones follow. The tree already holds them after load, without a call to
// apply.
TEST(SymbPanelLoad, MissingFillsWithoutInputGetRandomColoursInBothStripsAndTheTree) {
    const kel_color* a = rgb(10, 20, 30);
    const kel_color* b = rgb(40, 50, 60);
    symb_tree t(none, 4, {a, b});
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    std::uint32_t seed = test_seed;
    const symb_rgb third = symb_rgb_of(tq_random_colour(seed));
    const symb_rgb fourth = symb_rgb_of(tq_random_colour(seed));
    const std::vector<symb_rgb> expected = {symb_rgb_of(a), symb_rgb_of(b), third, fourth};
    EXPECT_EQ(strip_colours(m.colours), expected);
    EXPECT_EQ(strip_colours(m.quality_strip), expected);
    EXPECT_EQ(t.tree_colours(), expected);
    // Equal seeds after two local draws show that the model drew exactly twice: both strips share
    // the drawn colours instead of each drawing its own.
    EXPECT_EQ(m.seed, seed);

    // With an input the fills stay as the module left them.
    symb_tree q(quantified, 4, {a, b});
    tq_symb_panel_model n(test_seed);
    n.load(q.get());
    EXPECT_EQ(q.tree_colours().size(), 2u);
    EXPECT_EQ(n.colours.count(), 2u);
    // The quality strip is still completed to the four classes of the tree, while the colour strip
    // and the fill list stay at two. The two strips may therefore differ in length after load when
    // an input is connected.
    EXPECT_EQ(n.quality_strip.count(), 4u);
}

// ==================================================================== events

TEST(SymbPanelEvents, StepsSpinClampsAndEnablesTheValueFields) {
    // A typed step count is brought into 1 to 12: 0 and -4 become 1, 20 becomes 12. With automatic
    // values the count is still stored, but no value field is enabled.
    symb_tree t(numeric, 0);
    ASSERT_TRUE(t.get()->set_child_boolean("is_auto_values", false));
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    // The index counts from 0, so this is field 5. Later steps disable it, and the last check
    // shows that disabling a field leaves its text alone.
    m.legend.values[4] = "kept";
    struct steps_case {
        std::int32_t typed, steps;
        bool automatic;
        std::set<int> enabled;
    };
    for (const steps_case& k : {steps_case{0, 1, false, first(1)},
                                {20, 12, false, first(12)},
                                {3, 3, false, first(3)},
                                {-4, 1, false, first(1)},
                                {3, 3, true, {}}}) {
        m.legend.auto_values = k.automatic;
        m.on_steps(k.typed);
        EXPECT_EQ(m.legend.steps, k.steps) << k.typed;
        EXPECT_EQ(enabled_values(m), k.enabled) << k.typed;
        // The spin itself stays usable.
        EXPECT_TRUE(m.controls.enabled(member.steps));
    }
    // The last case left three steps and automatic values on. Turning them off must enable fields
    // 1 to 3 from the stored count, without another on_steps.
    m.legend.auto_values = false;
    m.on_auto_values();
    EXPECT_EQ(enabled_values(m), first(3));
    EXPECT_EQ(m.legend.values[4], "kept");
}

// The number of qualities drives five lists that must keep one length: class labels, quality
// names, both strips and the fill list of the tree. The event changes the tree at once, so the
// checks need no apply.
TEST(SymbPanelEvents, CountThreeToFiveToZeroFollowsInRowsStripsAndFillList) {
    const kel_color* a = rgb(1, 2, 3);
    symb_tree t(qualitative, 3, {a, a, a});
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    ASSERT_EQ(m.class_labels.size(), 3u);

    // Three fills exist, so going to five takes two draws, in this order. The second call with 5
    // must draw nothing, otherwise the lists would grow past the expected five.
    std::uint32_t seed = test_seed;
    const symb_rgb fourth = symb_rgb_of(tq_random_colour(seed));
    const symb_rgb fifth = symb_rgb_of(tq_random_colour(seed));
    m.on_quality_count(5);
    m.on_quality_count(5);  // a second call (the program's own) adds nothing
    EXPECT_EQ(m.class_labels,
              (std::vector<std::string>{"Class Nb 1", "Class Nb 2", "Class Nb 3", "Class Nb 4", "Class Nb 5"}));
    const std::vector<symb_rgb> five = {symb_rgb_of(a), symb_rgb_of(a), symb_rgb_of(a), fourth, fifth};
    EXPECT_EQ(t.tree_colours(), five);
    EXPECT_EQ(strip_colours(m.colours), five);
    EXPECT_EQ(strip_colours(m.quality_strip), five);

    m.on_quality_count(0);
    EXPECT_TRUE(m.class_labels.empty());
    EXPECT_TRUE(m.qualities.empty());
    EXPECT_EQ(m.colours.count(), 0u);
    EXPECT_EQ(m.quality_strip.count(), 0u);
    EXPECT_TRUE(t.tree_colours().empty());

    // Nothing while loading.
    m.loading = true;
    // The count is 0 here, so a handler that ignored the loading flag would show up as two new
    // labels.
    m.on_quality_count(2);
    EXPECT_TRUE(m.class_labels.empty());
}

// In the first case a is already present and is skipped, x and y go into the empty rows 3 and 4, z
// is appended as row 5 and the second x is skipped. The one added row brings one added fill, from
// 4 to 5, in the tree and in both strips.
TEST(SymbPanelEvents, ImportFillsTheTrailingEmptyRowsThenAppends) {
    struct import_case {
        const char* what;
        int inputs;
        std::vector<std::string> names;
        std::vector<std::string> rows;
        std::size_t fills;
    };
    const import_case cases[] = {
        {"into 4 rows ending with 2 empty", qualitative, {"a", "x", "y", "z", "x"}, {"a", "b", "x", "y", "z"}, 5},
        {"names already present", qualitative, {"b", "a"}, {"a", "b", "", ""}, 4},
        {"no qualitative input", numeric | quantified, {"x"}, {"a", "b", "", ""}, 4},
    };
    for (const import_case& k : cases) {
        const kel_color* c = rgb(9, 9, 9);
        symb_tree t(k.inputs, 4, {c, c, c, c});
        // Two names for four classes: load completes the rows with empty texts, which gives the
        // trailing empty rows the import fills. The last two cases expect that a, b and two empty
        // rows remain unchanged.
        kel_data_tree* names = tq_tree_put_list(t.get(), "user_qual", kel_dt_string_list);
        ASSERT_TRUE(names && tq_tree_append_text(names, "a", 1) && tq_tree_append_text(names, "b", 1));
        tq_symb_panel_model m(test_seed);
        m.load(t.get());
        m.on_import_qualities(k.names);
        EXPECT_EQ(m.qualities, k.rows) << k.what;
        EXPECT_EQ(m.class_labels.size(), k.rows.size()) << k.what;
        EXPECT_EQ(t.tree_colours().size(), k.fills) << k.what;
        EXPECT_EQ(m.colours.count(), k.fills) << k.what;
        EXPECT_EQ(m.quality_strip.count(), k.fills) << k.what;
    }
}

TEST(SymbPanelEvents, PaletteChoicesAndInvertLeaveBothStripsShowingWhatApplyWrites) {
    struct palette_case {
        tq_palette_family family;
        bool automatic;
    };
    for (const palette_case& k : {palette_case{tq_palette_family::ramp, true},
                                  {tq_palette_family::hatch_line, true},
                                  {tq_palette_family::hatch_point, true},
                                  {tq_palette_family::multicolour, false}}) {
        symb_tree t(quantified, 5, {rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 4, 4), rgb(5, 5, 5)});
        tq_symb_panel_model m(test_seed);
        m.load(t.get());
        // Set to the opposite of the expected value, so the check below passes only if choosing
        // the palette sets the flag itself.
        m.auto_palette = !k.automatic;
        m.on_palette_chosen(k.family, 1);
        EXPECT_EQ(m.auto_palette, k.automatic);
        EXPECT_EQ(strip_colours(m.quality_strip), strip_colours(m.colours));
        // The reversed order is worked out from the strip as it stands after the choice, so the
        // test does not depend on which colours a palette holds. The tree is compared only after
        // apply.
        const std::vector<symb_rgb> before = strip_colours(m.colours);
        m.on_invert_palette();
        const std::vector<symb_rgb> reversed(before.rbegin(), before.rend());
        EXPECT_EQ(strip_colours(m.colours), reversed);
        EXPECT_EQ(strip_colours(m.quality_strip), reversed);
        m.apply();
        EXPECT_EQ(t.tree_colours(), reversed);
    }
}

TEST(SymbPanelEvents, EditingAnEntryOfOneStripShowsInTheOther) {
    symb_tree t(qualitative, 2, {rgb(1, 1, 1), rgb(2, 2, 2)});
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    kel_gfill f;
    f.color = rgb(200, 0, 0);
    // The first argument says which strip was edited: after false the change is looked for in the
    // colour strip, after true in the quality strip. The position counts from 1.
    m.on_entry_edited(false, 2, &f);
    EXPECT_EQ(symb_rgb_of(m.colours.entry(2)->color), symb_rgb(200, 0, 0));
    m.on_entry_edited(true, 1, &f);
    EXPECT_EQ(symb_rgb_of(m.quality_strip.entry(1)->color), symb_rgb(200, 0, 0));
}

// ==================================================================== legend

TEST(SymbPanelLegend, NumericAndClassifiedLegendsDisableTheOtherBook) {
    // Only the listed controls are checked for each case; one that appears in neither set may be
    // in either state.
    struct legend_case {
        const char* what;
        int inputs;
        bool auto_strings;
        std::set<std::int32_t> enabled, disabled;
    };
    const std::int32_t steps = member.steps, pres = member.pres, symbol = member.symbol, text_type = member.text_type,
                       grid = member.strings_grid, empty = member.empty_symb, size_mode = tq_symb_size_mode;
    const legend_case cases[] = {
        {"numeric only", numeric, true, {steps, pres, empty}, {symbol, text_type, grid, member.auto_strings}},
        {"quantified, automatic texts", quantified, true, {symbol, text_type}, {steps, pres, empty, size_mode, grid}},
        {"quantified, own texts", quantified, false, {symbol, grid}, {steps, pres, text_type, member.prec_before}},
        {"qualitative", qualitative, true, {symbol}, {steps, text_type, member.invert, member.prec_before}},
        {"numeric + qualitative", numeric | qualitative, true, {steps, symbol}, {text_type, member.invert, grid}},
    };
    for (const legend_case& k : cases) {
        symb_tree t(k.inputs, 3);
        // The legend starts hidden, so the later enabled states must come from on_show_caption and
        // not from load.
        ASSERT_TRUE(t.get()->set_child_boolean("prj_show_caption", false));
        ASSERT_TRUE(t.get()->set_child_boolean("is_auto_size", false));
        // With automatic precision off, a disabled prec_before has to come from the kind of input
        // or from the user's own texts.
        ASSERT_TRUE(t.get()->set_child_boolean("is_prec_auto", false));
        ASSERT_TRUE(t.get()->set_child_boolean("prj_is_auto_strings", k.auto_strings));
        tq_symb_panel_model m(test_seed);
        m.load(t.get());
        // Hidden: every legend page is off.
        EXPECT_FALSE(m.controls.enabled(member.prop_page)) << k.what;
        EXPECT_FALSE(m.controls.enabled(symbol)) << k.what;
        m.legend.show_caption = true;
        m.on_show_caption();
        EXPECT_TRUE(m.controls.enabled(member.prop_page)) << k.what;
        for (std::int32_t id : k.enabled) EXPECT_TRUE(m.controls.enabled(id)) << k.what << " " << id;
        for (std::int32_t id : k.disabled) EXPECT_FALSE(m.controls.enabled(id)) << k.what << " " << id;
    }
}

// on_steps(7) changes the model but not the tree, which still holds 2. Hiding and showing the
// legend goes back to the tree, so the enabled fields go from 2 to 7 and back to 2, and a step
// count not yet applied no longer counts.
TEST(SymbPanelLegend, ShowingTheLegendAgainTakesTheStepsOfTheWorkingTree) {
    symb_tree t(numeric, 0);
    ASSERT_TRUE(t.get()->set_child_boolean("is_auto_values", false));
    ASSERT_TRUE(t.get()->set_child_integer("prj_steps", 2));
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    EXPECT_EQ(enabled_values(m), first(2));
    m.on_steps(7);
    EXPECT_EQ(enabled_values(m), first(7));
    m.legend.show_caption = false;
    m.on_show_caption();
    m.legend.show_caption = true;
    m.on_show_caption();
    EXPECT_EQ(enabled_values(m), first(2));
}

// Here pres 0 aligns, 1 is the abacus and 2 encases, and text type 3 puts the thresholds between
// the symbols. Inverting is enabled only for the aligned case. The text position serves both
// legends, so on_presentation has to weigh the class text type too: under the abacus type 3
// disables it and type 1 does not.
TEST(SymbPanelLegend, PresentationAndClassTextEvents) {
    struct event_case {
        const char* what;
        int inputs;
        std::int32_t pres, text_type;
        bool auto_strings;
        bool invert_enabled, position_enabled;
    };
    const event_case cases[] = {
        {"align", numeric, 0, 0, true, true, true},
        {"encase, numeric only", numeric, 2, 0, true, false, false},
        {"abacus, inset automatic texts", numeric | quantified, 1, 3, true, false, false},
        {"abacus, other texts", numeric | quantified, 1, 1, true, false, true},
    };
    for (const event_case& k : cases) {
        symb_tree t(k.inputs, 2);
        tq_symb_panel_model m(test_seed);
        m.load(t.get());
        m.legend.pres = k.pres;
        m.legend.text_type = k.text_type;
        m.legend.auto_strings = k.auto_strings;
        m.on_presentation();
        EXPECT_EQ(m.controls.enabled(member.prop_invert), k.invert_enabled) << k.what;
        EXPECT_EQ(m.controls.enabled(member.right_pos), k.position_enabled) << k.what;
    }
    // The class text type: inset hides the position for quantified input
    // alone.
    symb_tree q(quantified, 2);
    tq_symb_panel_model m(test_seed);
    m.load(q.get());
    m.legend.text_type = 3;
    m.on_text_type();
    EXPECT_FALSE(m.controls.enabled(member.right_pos));
    m.legend.text_type = 1;
    m.on_text_type();
    EXPECT_TRUE(m.controls.enabled(member.right_pos));
    // Own class texts fix the precision for quantified input alone.
    m.legend.auto_strings = false;
    m.on_auto_strings();
    EXPECT_TRUE(m.controls.enabled(member.strings_grid));
    EXPECT_FALSE(m.controls.enabled(member.text_type));
    EXPECT_FALSE(m.controls.enabled(member.prec_before));
    // Going back to automatic texts must return all three controls to their earlier state, so the
    // handler has to enable as well as disable.
    m.legend.auto_strings = true;
    m.on_auto_strings();
    EXPECT_FALSE(m.controls.enabled(member.strings_grid));
    EXPECT_TRUE(m.controls.enabled(member.text_type));
    EXPECT_TRUE(m.controls.enabled(member.prec_before));
}

// ==================================================================== validate, apply

TEST(SymbPanelValidate, NineChecksInOrderAndTheValueFieldsOnce) {
    // validate returns one message key for each failed check, in a fixed order, and an empty list
    // when the fields can be applied. A freshly loaded model has to pass.
    symb_tree t(numeric, 0);
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    EXPECT_TRUE(m.validate().empty());
    m.x_offset = m.y_offset = m.size = m.value = m.threshold = m.thickness = "abc";
    m.legend.prec_before = "2.5";  // a whole number only
    m.legend.prec_after = "x";
    m.legend.auto_values = false;
    m.legend.steps = 3;
    for (std::string& v : m.legend.values) v = "no";
    // Nine entries but eight different keys, because the x and y offsets share one. All twelve
    // value fields are wrong and still give a single entry at the end.
    const std::vector<std::string> all = {
        "delta_not_double",         "delta_not_double",        "size_not_double",
        "value_not_double",         "min_size_not_double",     "stroke_thickness_not_double",
        "precision_before_not_int", "precision_after_not_int", "caption_val_not_double"};
    // The keys are copied into strings so that the comparison looks at their text and not at
    // pointers.
    const auto keys = [&] {
        std::vector<std::string> out;
        for (const char* k : m.validate()) out.emplace_back(k);
        return out;
    };
    EXPECT_EQ(keys(), all);

    // Field 2 wrong, fields 4 to 12 wrong too: one message.
    m.x_offset = m.y_offset = m.size = m.value = m.threshold = m.thickness = "1,5";
    m.legend.prec_before = "50";
    // Spaces around a whole number are accepted, as is the decimal comma of the fields above.
    m.legend.prec_after = " 2 ";
    m.legend.values[0] = "1";
    m.legend.values[2] = "3";
    EXPECT_EQ(keys(), std::vector<std::string>{"caption_val_not_double"});
    // Fields 4 to 12 still hold "no", yet validation passes: with three steps only the first three
    // fields are checked.
    m.legend.values[1] = "2";
    EXPECT_TRUE(keys().empty());
    // Automatic values skip the check; an empty field 1 fails without them.
    m.legend.values[0] = "";
    EXPECT_EQ(keys(), std::vector<std::string>{"caption_val_not_double"});
    m.legend.auto_values = true;
    EXPECT_TRUE(keys().empty());
}

TEST(SymbPanelApply, FieldsKeysValuesAndTheStrokesThatStay) {
    symb_tree t(numeric, 0);
    // A stroke with two dash lengths is put under both keys before load. apply may replace its
    // colour only; building a new stroke from the colour would lose the dash and fail the checks
    // at the end.
    kel_gstroke dashed;
    dashed.color = kel_color_red;
    dashed.add_length(2.0f);
    dashed.add_length(1.0f);
    ASSERT_TRUE(t.get()->child_for("stroke")->set_stroke(&dashed));
    ASSERT_TRUE(t.get()->child_for("text_color")->set_stroke(&dashed));
    tq_symb_panel_model m(test_seed);
    m.load(t.get());
    m.symbol_code = 3;
    m.x_offset = "1,5";
    m.y_offset = "oops";  // leaves y
    m.size = "2";
    m.legend.steps = 3;
    m.legend.auto_values = false;
    // Fields 1 to 5 get 10 to 50 although there are three steps, and field 8 gets a text that is
    // no number. The stored list must hold the five numbers, with nothing for the text or the
    // empty fields.
    for (int i = 0; i < 5; ++i) m.legend.values[static_cast<std::size_t>(i)] = std::to_string(10 * (i + 1));
    m.legend.values[7] = "abc";
    m.legend.pres = 2;
    m.legend.symbol = 1;
    m.stroke_colour = kel_color_blue;
    m.legend.text_colour = kel_color_green;
    m.legend.text_colour_defined = true;
    m.apply();

    std::int32_t code = 0, steps = 0, pres = 0, symb = 0;
    EXPECT_TRUE(tq_read_integer(t.get(), "symbol_nb", code) && code == 3);
    EXPECT_TRUE(tq_read_integer(t.get(), "prj_steps", steps) && steps == 3);
    EXPECT_TRUE(tq_read_integer(t.get(), "caption_pres", pres) && pres == 2);
    // The choice in the panel and the stored code differ: legend.symbol 1 is written as 11, so the
    // two must not be compared or copied directly.
    EXPECT_TRUE(tq_read_integer(t.get(), "caption_symb", symb) && symb == 11);
    double size = 0;
    EXPECT_TRUE(tq_read_double(t.get(), "max_size", size) && size == 2.0);
    const kel_vector* delta = t.get()->find_child_named("prj_delta")->vector_value();
    ASSERT_NE(delta, nullptr);
    EXPECT_DOUBLE_EQ(delta->x, 1.5);
    EXPECT_DOUBLE_EQ(delta->y, 0.0);
    // Every field that holds a number, whatever the steps.
    std::vector<double> values;
    kel_data_tree* list = t.get()->find_child_named("user_values");
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) values.push_back(list->child_at(i)->get_double());
    EXPECT_EQ(values, (std::vector<double>{10, 20, 30, 40, 50}));
    for (const char* key : {"stroke", "text_color"}) {
        const kel_gstroke* stroke = tq_read_stroke(t.get(), key);
        ASSERT_NE(stroke, nullptr) << key;
        EXPECT_TRUE(stroke->has_dash) << key;
        EXPECT_EQ(stroke->length_count(), 2u) << key;
    }
    EXPECT_EQ(tq_read_stroke(t.get(), "stroke")->color, kel_color_blue);
    EXPECT_EQ(tq_read_stroke(t.get(), "text_color")->color, kel_color_green);

    // Two stored values load into fields 1 and 2, the others empty.
    kel_data_tree* two = tq_tree_put_list(t.get(), "user_values", kel_dt_double_list);
    ASSERT_TRUE(two);
    for (double v : {1.5, 2.0}) ASSERT_TRUE(tq_tree_append_node(two, "?", kel_dt_none)->set_double(v));
    // The same model is loaded again, so fields 3 and 5 still hold 30 and 50 beforehand. load has
    // to empty the fields beyond the stored list, and it writes 2.0 as "2".
    m.load(t.get());
    EXPECT_EQ(m.legend.values[0], "1.5");
    EXPECT_EQ(m.legend.values[1], "2");
    EXPECT_EQ(m.legend.values[2], "");
    EXPECT_EQ(m.legend.values[4], "");
}

// Opening the panel and confirming without an edit must not alter the module. Fills, names and
// texts all number three, like the classes, so load has nothing to complete and any difference
// comes from the way load and apply convert values.
TEST(SymbPanelApply, LoadApplyLoadKeepsTheTreePerInputKind) {
    // The casts give all elements the type int, which the deduction of the list needs: the
    // combined flags are already int, the single ones are of the enum type.
    for (int inputs :
         {int(numeric), int(quantified), int(qualitative), numeric | quantified, numeric | qualitative, int(none)}) {
        symb_tree t(inputs, 3, {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)});
        kel_data_tree* names = tq_tree_put_list(t.get(), "user_qual", kel_dt_string_list);
        ASSERT_TRUE(names && tq_tree_append_text(names, "a", 1) && tq_tree_append_text(names, "b", 1) &&
                    tq_tree_append_text(names, "c", 1));
        kel_data_tree* strings = tq_tree_put_list(t.get(), "prj_user_string", kel_dt_string_list);
        ASSERT_TRUE(strings && tq_tree_append_text(strings, "s1", 1) && tq_tree_append_text(strings, "s2", 1) &&
                    tq_tree_append_text(strings, "s3", 1));
        // The copy is taken before load, because load itself may write to the tree, as it does
        // when it adds missing fills.
        kel_owned<kel_data_tree> before(t.get()->clone());
        ASSERT_TRUE(before);
        tq_symb_panel_model m(test_seed);
        m.load(t.get());
        m.apply();
        EXPECT_TRUE(t.get()->equals(before.get())) << inputs;
        tq_symb_panel_model again(test_seed);
        again.load(t.get());
        EXPECT_EQ(again.qualities, m.qualities) << inputs;
        EXPECT_EQ(strip_colours(again.colours), strip_colours(m.colours)) << inputs;
        EXPECT_EQ(again.size, m.size) << inputs;
        EXPECT_EQ(again.legend.values, m.legend.values) << inputs;
    }
}

// Without a scroll bar the column takes what the class column leaves: 200 - 60 = 140. A negative
// bar width counts as none, and a bar of 10 brings the width down to 90. Where nothing is left, as
// with 50 - 60, the result is held at 1.
TEST(SymbPanelGrid, TheQualitiesColumnKeepsAtLeastOnePixel) {
    struct width_case {
        int grid, class_column, bar, width;
    };
    for (const width_case& k :
         {width_case{200, 60, 10, 90}, {200, 60, 0, 140}, {200, 60, -3, 140}, {50, 60, 10, 1}, {0, 0, 0, 1}})
        EXPECT_EQ(tq_quality_column_width(k.grid, k.class_column, k.bar), k.width) << k.grid << " " << k.bar;
}

}  // namespace symb_panel_model_test
