// The flow panel without its window: the enabled state of the controls for
// numeric, quantified and mixed inputs after a load and after the events,
// load and apply of the arrow, palette, value and class keys, the palette
// choices, and the checks in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/flow/flow_panel_model.h"
#include "modules/charts/flow/mod_flow.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/operations/test_parents.h"

namespace flow_panel_model_test {

namespace {

// Every test names its controls and pages through this table of ids, while value field k has its
// id worked out by tq_value_field_id(fm, k), counting from 1.
const tq_legend_member& fm = tq_legend_member_flo();

// The tree of a flow module as the window receives it, with the input
// types of its last run and `fills` fills of the blue ramp.
struct flow_tree {
    // The order of the members matters: flow is made inside g, so g has to be constructed first.
    owned_group g;
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());
    kel_owned<kel_data_tree> tree;

    // The checks here are EXPECT because the ASSERT macros return from the function and cannot be
    // used in a constructor. A tree that failed to build therefore marks the test failed but does
    // not stop it.
    explicit flow_tree(const std::vector<std::int32_t>& types, std::uint16_t fills = 5) {
        tq_strip_model blues;
        blues.set_count(fills);
        tq_make_colour_palette(1, blues);
        EXPECT_TRUE(flow);
        // Strip entries count from 1. The fills have to be in the module before save_parameters,
        // since the tree is built from the module's state at that call.
        for (std::uint16_t k = 1; k <= fills; ++k) EXPECT_TRUE(flow->append_fill(*blues.entry(k)));
        tree.reset(flow->save_parameters());
        EXPECT_TRUE(tree);
        // The input types are added to the saved tree by hand, because no run has taken place that
        // could have recorded them.
        kel_data_tree* list = tq_tree_put_list(tree.get(), "input_types", kel_dt_integer_list);
        EXPECT_TRUE(list);
        for (const std::int32_t t : types) EXPECT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_integer(t));
        // A computed flow keeps one class text per class.
        set_integer("class_nb", fills);
        std::vector<std::string> texts;
        // With 5 fills this gives "class 1" to "class 5", as many texts as class_nb. The counts
        // must agree: apply writes back exactly class_nb rows, so a shorter or longer list would
        // change in an apply without edits.
        for (std::uint16_t k = 1; k <= fills; ++k) texts.push_back("class " + std::to_string(k));
        EXPECT_TRUE(tq_write_text_list(tree.get(), "prj_user_string", texts));
    }
    // A failed ASSERT in these helpers leaves only the helper. The test is marked as failed and
    // its body goes on with the tree as it stands.
    void set_boolean(const char* key, bool on) { ASSERT_TRUE(tree->set_child_boolean(key, on)); }
    void set_integer(const char* key, std::int32_t v) { ASSERT_TRUE(tree->set_child_integer(key, v)); }
    void set_double(const char* key, double v) { ASSERT_TRUE(tree->set_child_double(key, v)); }
    void set_values(const std::vector<double>& values) {
        kel_data_tree* list = tq_tree_put_list(tree.get(), "user_values", kel_dt_double_list);
        ASSERT_NE(list, nullptr);
        for (double v : values) ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(v));
    }
    // A tree without the list gives an empty vector, the same result as an empty list. Children
    // count from 1.
    std::vector<double> values() const {
        std::vector<double> out;
        kel_data_tree* list = tree->find_child_named("user_values");
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_double());
        return out;
    }
    // The key must exist in the tree, as the node found is used without a check.
    double number(const char* key) const { return tree->find_child_named(key)->get_double(); }
    bool boolean(const char* key) const { return tree->find_child_named(key)->get_boolean(); }
};

// Input type 11 stands for numbers and 12 for classes. An empty list opens the proportional pages
// and the class pages alike, as the NoMatrixFilledInset row shows.
const std::vector<std::int32_t> numbers{11}, classes{12}, both{11, 12}, neither{};

// Turns the message keys into strings so that lists are compared by their text and not by the
// addresses of the literals.
std::vector<std::string> keys(const std::vector<const char*>& failed) { return {failed.begin(), failed.end()}; }

// ==================================================================== rules

struct rules_case {
    // The name becomes the suffix of the generated test, so it must be unique in the table and
    // hold only letters and digits.
    const char* name;
    std::vector<std::int32_t> types;
    bool fill, caption, auto_strings;
    // The selection as the panel holds it, counted from 0. The tree stores 20 more, so 3 is
    // written as 23.
    std::int32_t text_type;
    bool auto_size;
    // Expected: usable or not.
    bool empty_symb, precision, text_pos, palettes, strip, prop_pages, class_pages, size, mode;
};

class FlowPanelRules : public ::testing::TestWithParam<rules_case> {};

// All keys are written before the load, because this test calls no event afterwards: what it
// checks is the enabled state that load alone works out. Each row gets its own tree and model.
TEST_P(FlowPanelRules, EveryControlAfterTheLoad) {
    const rules_case& c = GetParam();
    flow_tree doc(c.types);
    doc.set_boolean("has_fill", c.fill);
    doc.set_boolean("prj_show_caption", c.caption);
    doc.set_boolean("prj_is_auto_strings", c.auto_strings);
    doc.set_integer("caption_text", 20 + c.text_type);
    doc.set_boolean("is_auto_size", c.auto_size);
    // This key and the next three are the same for every row, so a difference between rows comes
    // only from the fields of the row. The maximum size is what keeps the value field off below.
    doc.set_boolean("is_max_size", true);
    doc.set_boolean("is_prec_auto", false);
    doc.set_boolean("is_auto_values", false);
    doc.set_integer("prj_steps", 3);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    // Open in the rows that have a fill, a shown caption and either numbers alone or no matrix.
    // Taking away the fill, as in NumbersWithoutFill, is enough to close it.
    EXPECT_EQ(m.usable(fm.empty_symb), c.empty_symb);
    // Both precision fields share one expectation. They close when the legend is hidden, and for
    // classes alone without automatic strings, where no number is left to format.
    EXPECT_EQ(m.usable(fm.prec_before), c.precision);
    EXPECT_EQ(m.usable(fm.prec_after), c.precision);
    EXPECT_EQ(m.usable(fm.right_pos), c.text_pos);
    for (const std::int32_t id :
         {tq_flow_auto_palette, tq_flow_ramps, tq_flow_hatch_lines, tq_flow_multicolours, tq_flow_hatch_points})
        EXPECT_EQ(m.usable(id), c.palettes) << id;
    // The strip follows the fill box in every row, even with the legend hidden. The palettes above
    // ask for more: a fill and an input other than numbers alone.
    EXPECT_EQ(m.usable(tq_flow_strip), c.strip);
    EXPECT_EQ(m.usable(fm.steps), c.prop_pages);
    EXPECT_EQ(m.usable(fm.prop_invert), c.prop_pages);
    EXPECT_EQ(m.usable(fm.invert), c.class_pages);
    EXPECT_EQ(m.usable(tq_flow_size), c.size);
    // The mode needs more than a manual size: with classes alone the size stays open while its
    // mode is closed.
    EXPECT_EQ(m.usable(tq_flow_size_mode), c.mode);
    // The value field follows "Maximum size".
    EXPECT_FALSE(m.usable(tq_flow_value));
    // Always usable: the caption box, the fill box, the curve.
    EXPECT_TRUE(m.usable(fm.show_caption));
    EXPECT_TRUE(m.usable(tq_flow_has_fill));
    EXPECT_TRUE(m.usable(tq_flow_curve));
    for (const std::int32_t id : {fm.back_square, fm.title, fm.font, fm.space})
        EXPECT_EQ(m.usable(id), c.caption) << id;
    // A shown caption is not enough, as the legend may have no text colour. The null test lets the
    // row hold in both situations.
    EXPECT_EQ(m.legend.text_colour_defined, c.caption && m.legend.text_colour != nullptr);
    // With 3 steps and manual values, field 3 is the last open one and field 4 the first closed.
    // Rows whose proportional pages are closed say nothing about the fields, so they are skipped.
    if (c.prop_pages) {
        EXPECT_TRUE(m.usable(tq_value_field_id(fm, 3)));
        EXPECT_FALSE(m.usable(tq_value_field_id(fm, 4)));
    }
}

// Each row is read by position, inputs first. Take ClassesAutomaticStringsInset: automatic strings
// open the precisions, text type 3 closes the text position, the fill opens palettes and strip,
// and classes alone close the proportional pages and the size mode.
INSTANTIATE_TEST_SUITE_P(Cases, FlowPanelRules,
                         ::testing::Values(
                             // name, types, fill, caption, auto strings, text type, auto size;
                             // empty symb, precision, text pos, palettes, strip, prop pages, class pages, size, mode
                             rules_case{"NumbersFilled", numbers, true, true, false, 0, false,  //
                                        true, true, true, false, true, true, false, true, true},
                             rules_case{"NumbersWithoutFill", numbers, false, true, false, 0, false,  //
                                        false, true, true, false, false, true, false, true, true},
                             rules_case{"ClassesWithoutAutomaticStrings", classes, true, true, false, 0, false,  //
                                        false, false, true, true, true, false, true, true, false},
                             rules_case{"ClassesAutomaticStringsInset", classes, true, true, true, 3, false,  //
                                        false, true, false, true, true, false, true, true, false},
                             rules_case{"ClassesAutomaticStringsHook", classes, false, true, true, 0, false,  //
                                        false, true, true, false, false, false, true, true, false},
                             rules_case{"MixedWithoutFill", both, false, true, false, 3, false,  //
                                        false, true, true, false, false, true, true, true, true},
                             rules_case{"NoMatrixFilledInset", neither, true, true, true, 3, false,  //
                                        true, true, true, true, true, true, true, true, true},
                             rules_case{"NumbersAutomaticSize", numbers, true, true, false, 0, true,  //
                                        true, true, true, false, true, true, false, false, false},
                             rules_case{"LegendHidden", both, true, false, false, 0, false,  //
                                        false, false, false, true, true, false, false, true, true}),
                         [](const ::testing::TestParamInfo<rules_case>& info) { return std::string(info.param.name); });

// The test plays the part of the window: it sets the field a control would change, calls the event
// for that control and then reads the enabled state.
TEST(FlowPanelModel, EventsFollowTheInputKind) {
    // Ticking the fill enables the empty symbols; numbers alone keep the
    // palette choices off.
    flow_tree nums(numbers);
    nums.set_boolean("has_fill", false);
    nums.set_boolean("prj_show_caption", true);
    tq_flow_panel_model m(1);
    m.load(nums.tree.get());
    // The empty symbols must start closed, or finding them open after on_fill would prove nothing.
    ASSERT_FALSE(m.usable(fm.empty_symb));
    m.has_fill = true;
    m.on_fill();
    EXPECT_TRUE(m.usable(fm.empty_symb));
    EXPECT_TRUE(m.usable(tq_flow_strip));
    EXPECT_FALSE(m.usable(tq_flow_auto_palette));
    // The inset form hides the text position only with a quantified input.
    m.legend.text_type = 3;
    m.on_class_text_type();
    EXPECT_TRUE(m.usable(fm.right_pos));

    flow_tree mixed(both);
    mixed.set_boolean("prj_show_caption", true);
    tq_flow_panel_model x(1);
    x.load(mixed.tree.get());
    x.has_fill = true;
    x.on_fill();
    EXPECT_TRUE(x.usable(tq_flow_auto_palette));
    x.legend.text_type = 3;
    x.on_class_text_type();
    EXPECT_FALSE(x.usable(fm.right_pos));
    // Leaving the inset form has to open the text position again, so the rule must work in both
    // directions and not only close the control.
    x.legend.text_type = 1;
    x.on_class_text_type();
    EXPECT_TRUE(x.usable(fm.right_pos));

    // Classes alone: no size mode without automatic size, fixed precision
    // without automatic strings.
    flow_tree cls(classes);
    cls.set_boolean("prj_show_caption", true);
    // Starts with the automatic size on, so that switching it off below opens the size field while
    // the size mode stays closed for classes alone.
    cls.set_boolean("is_auto_size", true);
    cls.set_boolean("prj_is_auto_strings", true);
    cls.set_boolean("is_prec_auto", false);
    tq_flow_panel_model q(1);
    q.load(cls.tree.get());
    EXPECT_TRUE(q.usable(fm.prec_before));
    q.auto_size = false;
    q.on_auto_size();
    EXPECT_TRUE(q.usable(tq_flow_size));
    EXPECT_FALSE(q.usable(tq_flow_size_mode));
    // Without automatic strings the texts are typed by hand: the grid opens, and the text type and
    // the precisions close. Switching back must reverse all of it.
    q.legend.auto_strings = false;
    q.on_auto_strings();
    EXPECT_FALSE(q.usable(fm.prec_before));
    EXPECT_FALSE(q.usable(fm.text_type));
    EXPECT_TRUE(q.usable(fm.strings_grid));
    q.legend.auto_strings = true;
    q.on_auto_strings();
    EXPECT_TRUE(q.usable(fm.prec_before));
    EXPECT_TRUE(q.usable(fm.text_type));
    EXPECT_FALSE(q.usable(fm.strings_grid));

    // Hiding the legend disables the frame and every legend page.
    q.legend.show_caption = false;
    // One event has to reach the frame, the text colour and the pages. Pages are asked for through
    // usable with their own ids, just like controls.
    q.on_show_caption();
    EXPECT_FALSE(q.usable(fm.back_square));
    EXPECT_FALSE(q.legend.text_colour_defined);
    for (const std::int32_t page : {fm.texts_page, fm.font_page, fm.sizes_page, fm.prop_page, fm.prop_values_page,
                                    fm.presentation_page, fm.classes_page})
        EXPECT_FALSE(q.usable(page)) << page;
}

TEST(FlowPanelModel, SpinsClampAndTheValueRuleFollowsTheSpin) {
    flow_tree doc(numbers);
    doc.set_boolean("prj_show_caption", true);
    doc.set_boolean("is_auto_values", false);
    // One above the limit, to show that load clamps a stored count to 12 just as the spin events
    // do.
    doc.set_integer("prj_steps", 13);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.steps, 12);
    // Pairs of typed and kept values. 0 rises to 1 and 20 falls to 12, but -1 also ends at 12 and
    // not at 1. The pair {4, 4} must stay last, since the field checks after the loop rely on 4
    // steps.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {20, 12}, {-1, 12}, {4, 4}};
    for (const auto& [typed, kept] : cases) {
        m.on_steps(typed);
        EXPECT_EQ(m.legend.steps, kept) << typed;
        m.on_column_count(typed);
        EXPECT_EQ(m.legend.col_nb, kept) << typed;
    }
    EXPECT_TRUE(m.usable(tq_value_field_id(fm, 4)));
    EXPECT_FALSE(m.usable(tq_value_field_id(fm, 5)));
    m.legend.auto_values = true;
    // Automatic values close even the first field, whatever the step count is.
    m.apply_value_rules();
    EXPECT_FALSE(m.usable(tq_value_field_id(fm, 1)));
}

// ==================================================================== load and apply

TEST(FlowPanelModel, AnUneditedApplyLeavesTheTree) {
    for (const auto& types : {numbers, classes, both}) {
        flow_tree doc(types);
        // The copy must be taken before the model works, because apply writes into the very tree
        // that was given to load.
        kel_owned<kel_data_tree> before(doc.tree->clone());
        tq_flow_panel_model m(1);
        m.load(doc.tree.get());
        m.apply();
        // Numbers alone load the automatic palette off.
        if (types == numbers) {
            // The expected tree gets the one known change, so the comparison still covers every
            // other key.
            ASSERT_TRUE(before->set_child_boolean("auto_palette", false));
        }
        EXPECT_TRUE(doc.tree->equals(before.get())) << types.size();
    }
}

TEST(FlowPanelModel, ArrowEndIsAWholePercentClampedBeforeRounding) {
    flow_tree doc(both);
    doc.set_double("arrow_end", 0.25);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_EQ(m.end, "25");
    // 33.6 rounds to 34 percent and is stored as 0.34, and the half in 12.5 goes up to 13. 1e12 is
    // cut to 100 first, so the rounding never meets a huge number. Text that is no number counts
    // as 0.
    const std::pair<const char*, double> cases[] = {{"33.6", 0.34}, {"12.5", 0.13}, {"1e12", 1.0},
                                                    {"-7", 0.0},    {"0", 0.0},     {"abc", 0.0}};
    for (const auto& [typed, stored] : cases) {
        m.end = typed;
        m.apply();
        EXPECT_DOUBLE_EQ(doc.number("arrow_end"), stored) << typed;
    }
}

TEST(FlowPanelModel, CurveChoiceAndNumberFields) {
    flow_tree doc(both);
    doc.set_boolean("is_curve_dist", true);
    doc.set_double("arrow_curve", 0.2);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_TRUE(m.curve_dist);
    EXPECT_EQ(m.curve, "0.2");
    m.curve_dist = false;
    // A comma is accepted as the decimal sign, so this is stored as 1.5.
    m.curve = "1,5";
    m.thickness = "0.00005";
    // Apply does not refuse text that is no number: the margin is stored as 0. Reporting such text
    // is the work of validate.
    m.margin = "wide";
    m.apply();
    EXPECT_FALSE(doc.boolean("is_curve_dist"));
    EXPECT_DOUBLE_EQ(doc.number("arrow_curve"), 1.5);
    EXPECT_DOUBLE_EQ(doc.number("stroke_thickness"), 0.00005);
    EXPECT_DOUBLE_EQ(doc.number("arrow_margin"), 0.0);
    doc.set_boolean("is_curve_dist", false);
    m.load(doc.tree.get());
    EXPECT_FALSE(m.curve_dist);
    // Small numbers come back in exponent form, so the text shown after a load can differ from the
    // text typed while the value is the same.
    EXPECT_EQ(m.thickness, "5e-05");
}

TEST(FlowPanelModel, ValueFieldsCloseTheirGapsAndShowTwelve) {
    flow_tree doc(numbers);
    doc.set_values({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.values[0], "1");
    EXPECT_EQ(m.legend.values[11], "12");
    // Kept as stored while the fields show them; the twelve fields once one changes.
    m.apply();
    EXPECT_EQ(doc.values().size(), 14u);
    // One changed field makes apply write the twelve fields as the whole list, and the stored 13
    // and 14 are dropped.
    m.legend.values[11] = "120";
    m.apply();
    EXPECT_EQ(doc.values(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 120}));
    // 5, nothing, 10 with three steps: two values.
    for (std::string& v : m.legend.values) v.clear();
    m.legend.steps = 3;
    // Three steps cover indexes 0 to 2. The empty field between the two numbers is left out and
    // does not become a 0.
    m.legend.values[0] = "5", m.legend.values[2] = "10";
    m.apply();
    EXPECT_EQ(doc.values(), (std::vector<double>{5, 10}));
}

TEST(FlowPanelModel, ClassRowsFollowClassNb) {
    struct row_case {
        std::int32_t class_nb;
        std::vector<std::string> stored, shown;
    };
    // class_nb decides the rows: zero or less gives none, 5 pads three texts with two empty ones,
    // and 2 cuts "high".
    const row_case cases[] = {{0, {"low"}, {}},
                              {-3, {"low"}, {}},
                              {5, {"low", "mid", "high"}, {"low", "mid", "high", "", ""}},
                              {2, {"low", "mid", "high"}, {"low", "mid"}}};
    for (const row_case& c : cases) {
        flow_tree doc(classes);
        doc.set_integer("class_nb", c.class_nb);
        ASSERT_TRUE(tq_write_text_list(doc.tree.get(), "prj_user_string", c.stored));
        tq_flow_panel_model m(1);
        m.load(doc.tree.get());
        EXPECT_EQ(m.legend.user_strings, c.shown) << c.class_nb;
        // Must stop the test on a mismatch, because back() below needs at least one label.
        ASSERT_EQ(m.legend.class_labels.size(), c.shown.size());
        if (!c.shown.empty()) {
            EXPECT_EQ(m.legend.class_labels.back(), "Class Nb " + std::to_string(c.class_nb));
        }
        m.apply();
        // Apply stores the rows as shown, so a cut text is gone from the tree. class_nb itself
        // stays as stored, even -3.
        EXPECT_EQ(tq_read_text_list(doc.tree.get(), "prj_user_string"), c.shown) << c.class_nb;
        EXPECT_EQ(doc.tree->find_child_named("class_nb")->get_integer(), c.class_nb);
    }
}

TEST(FlowPanelModel, CaptionTextIsTwentyAndTheSelection) {
    flow_tree doc(classes);
    doc.set_integer("caption_text", 23);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.text_type, 3);
    // 40 would mean selection 20, which is past the forms used here, and the model holds 3 after
    // the load. Choosing 1 then stores 20 + 1 = 21.
    doc.set_integer("caption_text", 40);
    m.load(doc.tree.get());
    EXPECT_EQ(m.legend.text_type, 3);
    m.legend.text_type = 1;
    m.apply();
    EXPECT_EQ(doc.tree->find_child_named("caption_text")->get_integer(), 21);
}

TEST(FlowPanelModel, ApplyChangesOnlyTheStrokesColour) {
    flow_tree doc(numbers);
    kel_gstroke dashed;
    dashed.color = kel_color_pool_get_rgb(0, 0, 0);
    // The dash gives the stroke something besides its colour that a careless apply would lose.
    dashed.add_length(4);
    dashed.add_length(2);
    kel_data_tree* stroke = doc.tree->find_child_named("stroke");
    ASSERT_TRUE(stroke && stroke->set_stroke(&dashed));
    doc.set_boolean("has_stroke", true);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
    m.stroke_colour = red;
    m.apply();
    const kel_gstroke* written = tq_read_stroke(doc.tree.get(), "stroke");
    ASSERT_NE(written, nullptr);
    // Compares pointers: the stroke must carry the pool's own colour object, not merely an equal
    // one.
    EXPECT_EQ(written->color, red);
    EXPECT_TRUE(written->has_dash);
    EXPECT_EQ(written->length_at(2), 2.0f);
    // Without the stroke its colour is not written.
    m.has_stroke = false;
    m.on_stroke();
    m.stroke_colour = kel_color_pool_get_rgb(0, 255, 0);
    m.apply();
    // The colour from the earlier apply survives, as green was chosen while the stroke was off.
    EXPECT_EQ(tq_read_stroke(doc.tree.get(), "stroke")->color, red);
}

// ==================================================================== palettes

TEST(FlowPanelModel, NumbersAloneLoadAManualPaletteAndWriteItOff) {
    flow_tree doc(numbers);
    doc.set_boolean("auto_palette", true);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_FALSE(m.auto_palette);
    EXPECT_FALSE(m.colours.automatic());
    // The palette loaded as manual is written back, so the stored true turns false even though
    // nothing was edited.
    m.apply();
    EXPECT_FALSE(doc.boolean("auto_palette"));

    flow_tree cls(classes);
    cls.set_boolean("auto_palette", true);
    tq_flow_panel_model q(1);
    q.load(cls.tree.get());
    EXPECT_TRUE(q.auto_palette);
    EXPECT_TRUE(q.colours.automatic());
    // The module's blues are shown as the blue ramp.
    EXPECT_EQ(q.shown_palette.family, tq_palette_family::ramp);
    // The fills of the tree were made with palette 1, and the model reports that same number.
    EXPECT_EQ(q.shown_palette.index, 1);
}

TEST(FlowPanelModel, PaletteChoicesTickOrUntickTheBoxAndFillsGoBackByPosition) {
    // Four fills give two ends, 1 and 4, and two middle entries, 2 and 3, which is what the
    // regrading checks below need.
    flow_tree doc(classes, 4);
    doc.set_boolean("auto_palette", false);
    tq_flow_panel_model m(7);
    m.load(doc.tree.get());
    ASSERT_FALSE(m.auto_palette);
    // A multicolour palette unticks the box and leaves the strip manual.
    m.on_palette_chosen(tq_palette_family::multicolour, 0);
    EXPECT_FALSE(m.auto_palette);
    EXPECT_FALSE(m.colours.automatic());
    EXPECT_EQ(m.shown_palette.family, tq_palette_family::multicolour);
    // "Blue palette": the strip rebuilt, the box ticked.
    m.on_palette_chosen(tq_palette_family::ramp, 1);
    tq_strip_model blues;
    // The reference strip needs the same count as the panel's, or its entries could not be matched
    // one to one.
    blues.set_count(4);
    tq_make_colour_palette(1, blues);
    EXPECT_TRUE(m.auto_palette);
    EXPECT_TRUE(m.colours.automatic());
    for (std::uint16_t k = 1; k <= 4; ++k) EXPECT_EQ(m.colours.entry(k)->color, blues.entry(k)->color) << k;
    EXPECT_EQ(m.shown_palette.family, tq_palette_family::ramp);
    EXPECT_EQ(m.shown_palette.index, 1);
    // Hatches tick it again.
    m.on_palette_chosen(tq_palette_family::hatch_line, 0);
    EXPECT_TRUE(m.auto_palette);
    EXPECT_TRUE(m.colours.entry(4)->has_hatch);

    // In automatic mode a new first entry regrades the middle ones.
    m.on_palette_chosen(tq_palette_family::ramp, 1);
    // Keeps the colour and not the entry, because the edit gives the entry another colour.
    const kel_color* second = m.colours.entry(2)->color;
    kel_owned<kel_gfill> red = tq_plain_fill(kel_color_pool_get_rgb(255, 0, 0));
    m.on_entry_edited(1, red.get());
    EXPECT_NE(m.colours.entry(2)->color, second);
    // Read again after the edit, as the regrading may shift the red slightly. At least 250 is
    // accepted, while green and blue must stay 0.
    const kel_color* first = m.colours.entry(1)->color;
    // The ends are regraded too, through lightness and saturation.
    EXPECT_GE(first->red, 250);
    EXPECT_EQ(first->green + first->blue, 0);
    // Manual mode: only the entry.
    m.auto_palette = false;
    // The event has to follow the change of the field so that the strip leaves automatic mode.
    // Otherwise editing the end entry 4 would regrade entry 3 as well.
    m.on_auto_palette();
    const kel_color* third = m.colours.entry(3)->color;
    m.on_entry_edited(4, red.get());
    EXPECT_EQ(m.colours.entry(3)->color, third);

    // Apply: each fill takes its entry, the count stays.
    m.apply();
    kel_data_tree* list = doc.tree->find_child_named("fill_list");
    // Stops here on a wrong count, since the loop reads children 1 to 4 without checking them.
    ASSERT_EQ(list->child_count(), 4u);
    for (std::uint32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(tq_fill_of(list->child_at(k))->color, m.colours.entry(static_cast<std::uint16_t>(k))->color) << k;
    EXPECT_FALSE(doc.boolean("auto_palette"));
}

// ==================================================================== validate

TEST(FlowPanelModel, ChecksInOrderWithWholeNumberPrecisions) {
    flow_tree doc(both);
    tq_flow_panel_model m(1);
    m.load(doc.tree.get());
    EXPECT_TRUE(m.validate().empty());
    m.curve = m.margin = m.end = m.head = m.size = m.value = m.min_size = m.thickness = "x";
    // 2.5 is a number but not a whole one, and an empty field fails too.
    m.legend.prec_before = "2.5";
    m.legend.prec_after = "";
    // The list is compared in order and in full: validate gathers every failure and does not stop
    // at the first.
    EXPECT_EQ(keys(m.validate()),
              (std::vector<std::string>{"arrow_curve_not_double", "arrow_margin_not_double", "arrow_end_not_double",
                                        "arrow_head_thick_not_double", "size_not_double", "value_not_double",
                                        "min_size_not_double", "stroke_thickness_not_double",
                                        "precision_before_not_int", "precision_after_not_int"}));
    m.curve = m.margin = m.end = m.head = m.size = m.value = m.min_size = m.thickness = "1";
    m.legend.prec_before = "25", m.legend.prec_after = "0";
    // Steps 4: the fifth field is not read; two bad fields, one message.
    m.legend.auto_values = false;
    m.legend.steps = 4;
    m.legend.values = {"1", "two", "three", "4", "five"};
    EXPECT_EQ(keys(m.validate()), (std::vector<std::string>{"caption_val_not_double"}));
    // With the two bad fields mended the check passes although "five" still stands in the fifth,
    // which 4 steps leave out.
    m.legend.values[1] = "2", m.legend.values[2] = "3";
    EXPECT_TRUE(m.validate().empty());
    m.legend.values[1] = "two";
    // Automatic values switch the check of the fields off, so the bad second field no longer
    // counts.
    m.legend.auto_values = true;
    EXPECT_TRUE(m.validate().empty());
}

}  // namespace

}  // namespace flow_panel_model_test
