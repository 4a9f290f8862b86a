/*
 * Checks the symbols module from two sides. Where it must compute, symb_setup joins it to test
 * parents that give shapes, values, classes and flags; after the run the drawn symbols are read
 * back by id with their size, centre and colours. Where only its parameters matter, a bare module
 * is made in a group, and its saved tree is edited and loaded again. Parameters are set before the
 * run, since a run may write some of them back. The sizes are mostly chosen around a largest value
 * of 16 and a size of 10, so that they can be worked out by hand.
 */
#include "modules/symbols/mod_symb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/symbols_modules.h"
#include "tests/modules/symbols/symb_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace mod_symb_test {

namespace {

using kind = test_box::kind;

// The catalogue's text of a message without arguments.
std::string text_of(const char* key) { return utf8(kel_message_text(key)); }

// The index counts from 0, so class 1 has class_colour(0). The colour comes from the module's own
// table: the tests check which entry is chosen, not its components.
symb_rgb class_colour(int index) { return symb_rgb_of(tq_mod_prj::default_class_colour(index)); }

// Seven objects: three zones, a point, a rectangle and an open line.
std::vector<symb_shape> seven_shapes() {
    // Each row gives a kind, two opposite corners and an id. The tests give values and flags by
    // position, so the order matters, and the automatic size depends on the extent, 0..62 by
    // 0..10. The centres of the first three are (1, 1), (11, 1) and (20, 0).
    return {{kind::closed_poly, 0, 0, 2, 2, "a"},  {kind::closed_poly, 10, 0, 12, 2, "b"},
            {kind::point, 20, 0, 20, 0, "c"},      {kind::rect, 30, 0, 32, 2, "d"},
            {kind::open_poly, 0, 10, 40, 10, "e"}, {kind::closed_poly, 50, 0, 52, 2, "f"},
            {kind::closed_poly, 60, 0, 62, 4, "g"}};
}

// The blue ramp of n classes as colorsys gives it
// (tests/fixtures/modules/area/palette_values.txt, "ramp 1 n").
std::vector<symb_rgb> reference_ramp(int n) {
    // A file that does not open ends the loop at once and gives an empty list. The test that uses
    // the ramps therefore checks their sizes first.
    std::ifstream in(ostrel_test::fixture_file("modules/area/palette_values.txt"));
    std::vector<symb_rgb> out;
    std::string palette;
    int index = 0, count = 0, entry = 0, r = 0, g = 0, b = 0;
    // Each row is a palette name, its index, the class count, the entry and three colour
    // components. Matching rows are kept in file order, and reading stops at the first row that
    // does not parse.
    while (in >> palette >> index >> count >> entry >> r >> g >> b)
        if (palette == "ramp" && index == 1 && count == n) out.emplace_back(r, g, b);
    return out;
}

// Removes the key if it is there and does nothing otherwise. Used before a key is set again with
// another type, so that the old child does not remain.
void drop_key(kel_data_tree& tree, const char* key) {
    if (kel_data_tree* child = tree.find_child_named(key)) (void)tree.delete_child(child);
}

// Makes the largest absolute value come out at exactly this size. Automatic size must be off or
// max_size would be replaced by one taken from the map, and is_max_size makes the reference the
// largest value found instead of the user's.
void fixed_size(tq_mod_symb& m, double size) {
    m.is_auto_size = false;
    m.is_max_size = true;
    m.max_size = size;
}

}  // namespace

TEST(SymbolsModule, TheFactoryMakesItWithItsDefaults) {
    tq_mod_builder builder;
    ASSERT_TRUE(tq_register_symbols_modules(builder));
    owned_group g;
    // The cast gives null when the builder made nothing or a module of another class, which the
    // next check catches.
    auto* m =
        dynamic_cast<tq_mod_symb*>(builder.create_module(dg_family::representation, dg_module_type::symbols, g.get()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(utf8(m->get_name()), "Symbols");
    EXPECT_EQ(utf8(m->prj_title_string()), "Symbols");
    EXPECT_EQ(utf8(m->prop_title()), "Symbols");
    EXPECT_EQ(utf8(m->caption_font()), "family:Arial-face:medium-size:12");
    EXPECT_EQ(utf8(m->symbol_text_font()), "family:Arial-face:medium-size:12");
    EXPECT_EQ(m->output_type(), dg_data_type::drawing);
    // Each of the three types may come once and none is required by itself, but one to two inputs
    // are needed in all. Which two go together is tested with accepts_parent further down.
    EXPECT_EQ(m->optional_count(dg_data_type::numeric), 1);
    EXPECT_EQ(m->optional_count(dg_data_type::quantified), 1);
    EXPECT_EQ(m->optional_count(dg_data_type::qualitative), 1);
    EXPECT_EQ(m->minimum_inputs(), 1);
    EXPECT_EQ(m->maximum_inputs(), 2);
    EXPECT_EQ(m->symbol_nb, tq_symb_kind::circle);
    // The circle's template must be there on a new module, before any load or run.
    ASSERT_NE(m->symbol_template(), nullptr);
    EXPECT_GT(m->symbol_template()->count(), 0u);
    EXPECT_EQ(m->path_symbol(), nullptr);
    EXPECT_TRUE(m->is_auto_size && m->is_max_size && m->size_sorting && m->auto_palette && m->has_fill &&
                m->has_stroke && m->prj_show_caption && m->is_prec_auto && m->prj_is_auto_strings);
    EXPECT_EQ(m->max_size, 1.0);
    EXPECT_EQ(m->prj_steps, 3);
    EXPECT_EQ(m->caption_symb, tq_class_legend_symbol::real);
    EXPECT_EQ(m->caption_text, tq_class_label_form::brackets);
    EXPECT_NE(m->icon_picture(), nullptr);
}

// Areas proportional to |v|, lines linear, the offset, min_size, fill 2
// for negative values, unavailable objects left out; sorted by area or in
// entity then map order.
TEST(SymbolsModule, NumericValuesSizeTheSymbols) {
    // The same input runs twice. Sizes, centres and colours must not depend on the sorting; only
    // the order in the drawing may.
    for (const bool sorted : {true, false}) {
        SCOPED_TRACE(sorted ? "sorted" : "in order");
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::numeric);
        p->shapes = seven_shapes();
        // g: sqrt(0.16 / 16) x 10 = 1, not above min_size 2.
        p->values = {4, -1, 16, 0, 8, 100, 0.16};
        // f is unavailable. If its 100 counted, the reference would be 100 instead of 16 and the
        // other symbols would shrink.
        p->flags = {0, 0, 0, 0, 0, 1, 0};
        fixed_size(*s.symb, 10);
        // b stays above this limit with sqrt(1 / 16) x 10 = 2.5.
        s.symb->min_size = 2;
        // Moves the symbols away from the centres of their shapes: a goes from (1, 1) to (2, 0).
        s.symb->prj_delta = kel_vector{1, -1, 0};
        s.symb->size_sorting = sorted;
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
        // With is_max_size on, the run stores the reference it found in the parameter.
        EXPECT_EQ(s.symb->value, 16);
        EXPECT_EQ(s.symb->last_run().reference_max, 16);
        EXPECT_TRUE(s.symb->last_run().area_symbols && s.symb->last_run().line_widths);
        const auto by_id = symbols_by_id(*s.symb);
        // d has the value 0, f is unavailable and g is too small, which leaves a, b, c and the
        // line e.
        ASSERT_EQ(by_id.size(), 4u);
        // The side is sqrt(|v| / 16) x 10: 5 for the value 4, 2.5 for -1 and 10 for 16. The sign
        // has no effect on the size and only picks the second colour for b.
        const struct {
            const char* key;
            double side, cx, cy;
            symb_rgb fill;
        } expected[] = {
            {"a", 5, 2, 0, class_colour(0)}, {"b", 2.5, 12, 0, class_colour(1)}, {"c", 10, 21, -1, class_colour(0)}};
        for (const auto& e : expected) {
            SCOPED_TRACE(e.key);
            ASSERT_TRUE(by_id.count(e.key));
            const drawn_symbol& d = by_id.at(e.key);
            EXPECT_NEAR(d.width, e.side, 1e-9);
            EXPECT_NEAR(d.height, e.side, 1e-9);
            EXPECT_NEAR(d.cx, e.cx, 1e-9);
            EXPECT_NEAR(d.cy, e.cy, 1e-9);
            EXPECT_EQ(d.fill, e.fill);
        }
        // A line is filed under its id with "/line" added, so its width is not mistaken for the
        // side of a symbol.
        ASSERT_TRUE(by_id.count("e/line"));
        EXPECT_DOUBLE_EQ(by_id.at("e/line").thickness, 5.0);  // 8 / 16 x 10
        EXPECT_EQ(by_id.at("e/line").stroke, class_colour(0));
        std::vector<std::string> order;
        for (const drawn_symbol& d : drawn_symbols(*s.symb)) order.push_back(d.id);
        // The line's box grows by its width: 45 x 5.
        const std::vector<std::string> by_area = {"e", "c", "a", "b"};
        const std::vector<std::string> in_order = {"a", "b", "c", "e"};
        // The areas are 225 for e, 100 for c, 25 for a and 6.25 for b, so sorting puts the largest
        // first. Without sorting the entities keep the order of the shapes.
        EXPECT_EQ(order, sorted ? by_area : in_order);
    }
}

// The reference value of the user, and the size of the larger side of
// the map's box / 20.
TEST(SymbolsModule, ReferenceValueAndAutomaticSize) {
    struct size_case {
        const char* name;
        bool auto_size, max_mode;
        // A negative expected side stands for a run that succeeds but draws no symbol.
        double value, expected_max_size, expected_side_a;
    };
    // The map spans 0..62 x 0..10: 62 / 20 = 3.1.
    const size_case cases[] = {
        {"automatic", true, false, 5, 3.1, 3.1 * 0.5},
        {"user value 4", false, false, 4, 10, 10},
        {"user value 0 draws nothing", false, false, 0, 10, -1},
    };
    // In the automatic case the user's value 5 is ignored: the reference is again 16 and a
    // measures sqrt(4 / 16) x 3.1 = 1.55. With the user's value 4 as reference, a gets sqrt(4 / 4)
    // x 10 = 10.
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::numeric);
        p->shapes = seven_shapes();
        p->values = {4, -1, 16, 0, 8, 100, 0.16};
        p->flags = {0, 0, 0, 0, 0, 1, 0};
        s.symb->is_auto_size = c.auto_size;
        s.symb->is_max_size = c.max_mode;
        // The automatic case must replace this 10 by 3.1; the two others must leave it as it is.
        s.symb->max_size = 10;
        s.symb->value = c.value;
        ASSERT_TRUE(s.run());
        EXPECT_DOUBLE_EQ(s.symb->max_size, c.expected_max_size);
        // Automatic size turns is_max_size on even where the user had it off, and the run writes
        // that back.
        EXPECT_EQ(s.symb->is_max_size, c.auto_size || c.max_mode);
        const auto by_id = symbols_by_id(*s.symb);
        if (c.expected_side_a < 0) {
            EXPECT_TRUE(by_id.empty());
        } else {
            ASSERT_TRUE(by_id.count("a"));
            EXPECT_NEAR(by_id.at("a").width, c.expected_side_a, 1e-9);
        }
    }
}

// The five mixes of inputs on one map: which entities get a symbol, of
// which size and fill.
TEST(SymbolsModule, FiveInputMixes) {
    struct mix_case {
        const char* name;
        bool numeric;
        dg_data_type classified;  // none, quantified or qualitative
        // The symbols that must be drawn, by id, each with its side and its fill. An entity that
        // is not listed must not be drawn.
        std::map<std::string, std::pair<double, symb_rgb>> expected;
    };
    // With two classes the ramp has only its ends: 247 for class 1 and 25 for class 2.
    const auto ramp = [](int l) { return symb_rgb_of(symb_hsl(240, l, 255)); };
    // Values 4, -1, 16, 0, ... (reference 16, size 10); classes 1, 2, 2, 1;
    // the qualitative names "x", "y".
    const std::vector<mix_case> cases = {
        {"numeric",
         true,
         dg_data_type::none,
         {{"a", {5, class_colour(0)}}, {"b", {2.5, class_colour(1)}}, {"c", {10, class_colour(0)}}}},
        {"quantified",
         false,
         dg_data_type::quantified,
         {{"a", {10, ramp(247)}}, {"b", {10, ramp(25)}}, {"c", {10, ramp(25)}}, {"d", {10, ramp(247)}}}},
        {"qualitative",
         false,
         dg_data_type::qualitative,
         {{"a", {10, class_colour(0)}},
          {"b", {10, class_colour(1)}},
          {"c", {10, class_colour(1)}},
          {"d", {10, class_colour(0)}}}},
        {"numeric and quantified",
         true,
         dg_data_type::quantified,
         {{"a", {5, ramp(247)}}, {"b", {2.5, ramp(25)}}, {"c", {10, ramp(25)}}}},
        {"numeric and qualitative",
         true,
         dg_data_type::qualitative,
         {{"a", {5, class_colour(0)}}, {"b", {2.5, class_colour(1)}}, {"c", {10, class_colour(1)}}}},
    };
    // This pass asks for a library picture. It checks which symbol kind, input types and class
    // count the run leaves, and the drawing only for the mixes without values, which fall back to
    // circles.
    for (const mix_case& c : cases) {
        SCOPED_TRACE(c.name);
        symb_setup s;
        symb_parent* first = nullptr;
        if (c.numeric) {
            first = s.add(dg_data_type::numeric);
            first->shapes = seven_shapes();
            first->values = {4, -1, 16, 0, 8, 100, 0.16};
            // e, f and g are unavailable in these mixes, so no line is expected. d is available
            // but has the value 0, so it appears only where no numeric input gives it a size;
            // there it gets the full 10.
            first->flags = {0, 0, 0, 0, 1, 1, 1};
        }
        if (c.classified != dg_data_type::none) {
            // Passing the first parent makes the second share its map. Without a numeric parent
            // there is nothing to share, and the shapes are set on this one.
            symb_parent* p = s.add(c.classified, first);
            if (!first) p->shapes = seven_shapes();
            // Class numbers start at 1. Three thresholds bound two classes, matching the two
            // names, so the same table serves both the quantified and the qualitative parent.
            p->classes = {1, 2, 2, 1, 1, 1, 1};
            p->flags = {0, 0, 0, 0, 1, 1, 1};
            p->thresholds = {0, 1, 2};
            p->names = {"x", "y"};
        }
        fixed_size(*s.symb, 10);
        // Pictures are drawn as circles without values.
        s.symb->symbol_nb = tq_symb_kind::library;
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
        // Without values the run itself changes the parameter to circle; with them the library
        // kind stays, even though it has no picture.
        EXPECT_EQ(s.symb->symbol_nb, c.numeric ? tq_symb_kind::library : tq_symb_kind::circle);
        // The run must record the types of its inputs, in the order in which they were added.
        std::vector<tq_symb_input> types;
        if (c.numeric) types.push_back(tq_symb_input::numeric);
        if (c.classified == dg_data_type::quantified) types.push_back(tq_symb_input::quantified);
        if (c.classified == dg_data_type::qualitative) types.push_back(tq_symb_input::qualitative);
        EXPECT_EQ(s.symb->input_types, types);
        EXPECT_EQ(s.symb->class_nb, c.classified == dg_data_type::none ? 0 : 2);
        if (c.numeric) continue;  // the library picture is missing: nothing to draw
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), c.expected.size());
        for (const auto& [id, want] : c.expected) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(by_id.count(id));
            EXPECT_NEAR(by_id.at(id).width, want.first, 1e-9);
            EXPECT_EQ(by_id.at(id).fill, want.second);
        }
    }
    // The same mixes with circles.
    for (const mix_case& c : cases) {
        // The mixes without values were already checked as circles in the first pass.
        if (!c.numeric) continue;
        SCOPED_TRACE(std::string(c.name) + ", circles");
        symb_setup s;
        symb_parent* first = s.add(dg_data_type::numeric);
        first->shapes = seven_shapes();
        first->values = {4, -1, 16, 0, 8, 100, 0.16};
        first->flags = {0, 0, 0, 0, 1, 1, 1};
        if (c.classified != dg_data_type::none) {
            symb_parent* p = s.add(c.classified, first);
            // No flags are set on this parent. Those of the numeric one are enough to leave e, f
            // and g out.
            p->classes = {1, 2, 2, 1, 1, 1, 1};
            p->thresholds = {0, 1, 2};
            p->names = {"x", "y"};
        }
        fixed_size(*s.symb, 10);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), c.expected.size());
        for (const auto& [id, want] : c.expected) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(by_id.count(id));
            EXPECT_NEAR(by_id.at(id).width, want.first, 1e-9);
            EXPECT_EQ(by_id.at(id).fill, want.second);
        }
    }
}

// The fill list brought to the count the inputs need.
TEST(SymbolsModule, FillListFollowsTheInputs) {
    // An empty or short ramp would make the comparisons below meaningless, so the reference file
    // is checked first.
    ASSERT_EQ(reference_ramp(5).size(), 5u);
    ASSERT_EQ(reference_ramp(1).size(), 1u);
    // What the inputs and the user's fills are before the run, and the colours that the fill list
    // must hold after it.
    struct fill_case {
        const char* name;
        dg_data_type type;
        std::vector<double> thresholds;
        std::vector<std::string> names;
        bool auto_palette;
        std::vector<const kel_color*> fills;
        std::vector<symb_rgb> expected;
    };
    const kel_color* red = symb_hsl(0, 100, 200);
    const kel_color* green = symb_hsl(120, 100, 200);
    const kel_color* other = symb_hsl(300, 50, 50);
    const std::vector<fill_case> cases = {
        {"5 classes, empty list", dg_data_type::quantified, {0, 1, 2, 3, 4, 5}, {}, true, {}, reference_ramp(5)},
        {"5 classes, no automatic palette",
         dg_data_type::quantified,
         {0, 1, 2, 3, 4, 5},
         {},
         false,
         {red},
         {symb_rgb_of(red), symb_rgb_of(symb_hsl(240, 191, 255)), symb_rgb_of(symb_hsl(240, 136, 255)),
          symb_rgb_of(symb_hsl(240, 80, 255)), symb_rgb_of(symb_hsl(240, 25, 255))}},
        {"1 class", dg_data_type::quantified, {0, 1}, {}, false, {}, reference_ramp(1)},
        {"3 fills, 1 class, automatic: the last stays",
         dg_data_type::quantified,
         {0, 1},
         {},
         true,
         {red, other, green},
         {symb_rgb_of(green)}},
        {"3 fills, 1 class, no automatic palette",
         dg_data_type::quantified,
         {0, 1},
         {},
         false,
         {red, other, green},
         {symb_rgb_of(red)}},
        {"numeric: two class colours", dg_data_type::numeric, {}, {}, true, {}, {class_colour(0), class_colour(1)}},
        {"qualitative: class colours after the user's",
         dg_data_type::qualitative,
         {},
         {"x", "y", "z"},
         true,
         {red},
         {symb_rgb_of(red), class_colour(1), class_colour(2)}},
    };
    // Without the automatic palette the user's red stays and the list is filled up from the ramp
    // at the same positions. The five lightnesses run from 247 to 25 in steps of 55.5, cut to 191,
    // 136, 80 and 25 for the last four. When the list is too long, the automatic palette keeps the
    // last fill, here green, and otherwise the first one is kept, here red.
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.name);
        symb_setup s;
        symb_parent* p = s.add(c.type);
        // One entity is enough, since the length of the list follows from the thresholds or names
        // and not from the classes in use: six thresholds need five fills.
        p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"}};
        p->values = {1};
        p->classes = {1};
        p->thresholds = c.thresholds;
        p->names = c.names;
        s.symb->auto_palette = c.auto_palette;
        // The user's fills must be in the list before the run, which then adds to them or cuts
        // them.
        for (const kel_color* colour : c.fills) {
            kel_gfill fill;
            fill.color = colour;
            ASSERT_TRUE(s.symb->append_fill(fill));
        }
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
        const std::vector<symb_rgb> got = symb_fill_colours(*s.symb);
        // Asserted before the loop, which reads both lists by the same index.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Lightness within 1 of the table's.
            EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(c.expected[i]), 1) << i;
            EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(c.expected[i]), 1) << i;
            EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(c.expected[i]), 1) << i;
        }
    }
}

// Class numbers that name no class, and classes beyond the fill list,
// draw nothing (and read nothing past an array).
TEST(SymbolsModule, ClassesOutsideTheListsDrawNothing) {
    {
        SCOPED_TRACE("qualitative");
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::qualitative);
        p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"},
                     {kind::closed_poly, 2, 0, 3, 1, "b"},
                     {kind::closed_poly, 4, 0, 5, 1, "c"},
                     {kind::closed_poly, 6, 0, 7, 1, "d"}};
        // With two names only 1 and 2 are classes. 0 and -2 lie below them and 3 above, so b alone
        // is drawn, and the run still succeeds.
        p->classes = {0, 1, 3, -2};
        p->names = {"x", "y"};
        ASSERT_TRUE(s.run());
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), 1u);
        EXPECT_TRUE(by_id.count("b"));
    }
    {
        SCOPED_TRACE("qualitative name missing from the user's list");
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::qualitative);
        p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"}, {kind::closed_poly, 2, 0, 3, 1, "b"}};
        p->classes = {1, 2};
        p->names = {"x", "y"};
        kel_owned<kel_string> y = kel_make<kel_string>("y");
        // The user's list names only "y", so class 1, "x", has no entry and a is not drawn. The
        // list takes over the string.
        s.symb->user_qual.push_back(std::move(y));
        ASSERT_TRUE(s.run());
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), 1u);
        EXPECT_EQ(by_id.begin()->first, "b");
        // The count is that of the user's list, not of the two names the parent gives.
        EXPECT_EQ(s.symb->class_nb, 1);
    }
    {
        SCOPED_TRACE("quantified class past the thresholds and values past the map");
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::quantified);
        p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"},
                     {kind::closed_poly, 2, 0, 3, 1, "b"},
                     {kind::closed_poly, 4, 0, 5, 1, "c"}};
        // Three thresholds bound two classes. Class 3 is past them and class 0 below them, so only
        // a remains.
        p->classes = {1, 3, 0};
        p->thresholds = {0, 1, 2};
        ASSERT_TRUE(s.run());
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), 1u);
        EXPECT_TRUE(by_id.count("a"));
    }
    {
        SCOPED_TRACE("numeric values shorter than the map");
        symb_setup s;
        symb_parent* p = s.add(dg_data_type::numeric);
        p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"}, {kind::closed_poly, 2, 0, 3, 1, "b"}};
        // One value for two shapes: b has none and must be left out without reading past the
        // array.
        p->values = {2};
        p->short_items = true;
        fixed_size(*s.symb, 1);
        ASSERT_TRUE(s.run());
        const auto by_id = symbols_by_id(*s.symb);
        ASSERT_EQ(by_id.size(), 1u);
        EXPECT_TRUE(by_id.count("a"));
    }
}

// A text symbol is written in its fill's colour, without outline or fill.
TEST(SymbolsModule, TextSymbolTakesTheFillColour) {
    symb_setup s;
    symb_parent* p = s.add(dg_data_type::numeric);
    p->shapes = {{kind::closed_poly, 0, 0, 1, 1, "a"}, {kind::closed_poly, 2, 0, 3, 1, "b"}};
    p->values = {2, -1};
    kel_data_tree* tree = s.symb->save_parameters();
    ASSERT_NE(tree, nullptr);
    // The code -2 stands for a text symbol in the saved tree. The other negative codes used in
    // these tests are -1 for a library picture and -3 for an image file.
    ASSERT_TRUE(tree->set_child_integer("symbol_nb", -2));
    kel_string text("T");
    ASSERT_TRUE(tree->set_child_string("symbol_text", &text));
    ASSERT_TRUE(s.symb->load_parameters(tree));
    // The caller owns the tree that save_parameters returns. Here it is freed by hand; other tests
    // hold it in a kel_owned.
    kel_object::discard(tree);
    ASSERT_EQ(s.symb->symbol_nb, tq_symb_kind::text);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    const auto by_id = symbols_by_id(*s.symb);
    ASSERT_EQ(by_id.size(), 2u);
    // The two values differ in sign, so the texts must take the first and the second class colour,
    // and take it as their stroke.
    EXPECT_EQ(by_id.at("a").stroke, class_colour(0));
    EXPECT_EQ(by_id.at("b").stroke, class_colour(1));
    // A component of -1 means that the symbol has no fill.
    EXPECT_EQ(by_id.at("a").fill, (symb_rgb{-1, -1, -1}));
    // A symbol enters the drawing as a group around its parts. For a text symbol the first part is
    // the text object itself.
    const auto* group = dynamic_cast<const kel_vgroup*>(s.symb->map_drawing()->first_object());
    ASSERT_NE(group, nullptr);
    const auto* member = dynamic_cast<const kel_vtext*>(group->first_object());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(utf8(member->get_text()), "T");
}

// An image symbol of a regular file is drawn (a blank picture when the
// file is no picture), sized as the circle would be.
TEST(SymbolsModule, ImageSymbolOfARegularFile) {
    scratch_folder folder;
    // A regular file whose content is no picture: the check of the file passes, and so must the
    // run.
    const std::string file = folder.write("pictures/x.png", "not a picture");
    symb_setup s;
    symb_parent* p = s.add(dg_data_type::numeric);
    p->shapes = {{kind::closed_poly, 0, 0, 2, 2, "a"}, {kind::closed_poly, 4, 0, 6, 2, "b"}};
    // The reference is 4, so a gets the full 10 and b sqrt(1 / 4) x 10 = 5.
    p->values = {4, 1};
    fixed_size(*s.symb, 10);
    kel_path path;
    ASSERT_TRUE(path.set_native_text(file.c_str()));
    // The path must be set before the parameters are saved, so that the tree loaded below holds it
    // next to the image code.
    s.symb->set_image_path(&path);
    s.symb->set_image_path(nullptr);  // changes nothing
    kel_owned<kel_data_tree> tree(s.symb->save_parameters());
    ASSERT_TRUE(tree && tree->set_child_integer("symbol_nb", -3));
    ASSERT_TRUE(s.symb->load_parameters(tree.get()));
    ASSERT_TRUE(s.symb->check_image_file());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.symb));
    const auto by_id = symbols_by_id(*s.symb);
    ASSERT_EQ(by_id.size(), 2u);
    // The longer side is compared, because that is the one which takes the circle's size.
    EXPECT_NEAR(std::max(by_id.at("a").width, by_id.at("a").height), 10, 1e-9);
    EXPECT_NEAR(std::max(by_id.at("b").width, by_id.at("b").height), 5, 1e-9);
    const auto* group = dynamic_cast<const kel_vgroup*>(s.symb->map_drawing()->first_object());
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->first_object(), nullptr);
    // Even for this file the group must hold an image object and not a circle.
    EXPECT_TRUE(group->first_object()->is_image());
}

// Bad inputs fail with their message, draw nothing and keep the
// parameters as they were.
TEST(SymbolsModule, BadInputsFailAndKeepTheParameters) {
    struct bad_case {
        const char* name;
        // Adds the parents and changes what the case needs on a fresh setup. The messages are
        // those the module itself must give, in order.
        std::function<void(symb_setup&)> make;
        std::vector<std::string> messages;
    };
    scratch_folder folder;
    const std::string folder_path = folder.path();
    // Adds a numeric parent that would run well and returns it, so that a case can spoil a single
    // thing about it.
    const auto numeric = [](symb_setup& s) {
        symb_parent* p = s.add(dg_data_type::numeric);
        p->shapes = seven_shapes();
        p->values = {4, -1, 16, 0, 8, 100, 0.16};
        return p;
    };
    // Switches the module to an image symbol by way of its saved tree; an empty name leaves the
    // path unset. An ASSERT that fails in here leaves only this lambda, which returns nothing for
    // that reason.
    const auto image = [](symb_setup& s, const std::string& file) {
        kel_data_tree* tree = s.symb->save_parameters();
        ASSERT_TRUE(tree && tree->set_child_integer("symbol_nb", -3));
        if (!file.empty()) {
            kel_path path;
            ASSERT_TRUE(path.set_native_text(file.c_str()));
            ASSERT_TRUE(tree->set_child_path("path_symbol", &path));
        }
        ASSERT_TRUE(s.symb->load_parameters(tree));
        kel_object::discard(tree);
    };
    const std::vector<bad_case> cases = {
        {"all null",
         [&](symb_setup& s) { numeric(s)->values = {0, 0, 0, 0, 0, 0, 0}; },
         {text_of("err_mod_input_all_null")}},
        {"all unavailable",
         [&](symb_setup& s) { numeric(s)->flags = {1, 1, 1, 1, 1, 1, 1}; },
         {text_of("err_mod_input_all_unavail")}},
        {"qualitative all unavailable",
         [&](symb_setup& s) {
             symb_parent* p = s.add(dg_data_type::qualitative);
             p->shapes = seven_shapes();
             p->classes = {1, 1, 1, 1, 1, 1, 1};
             p->names = {"x"};
             // All flags are set while the class numbers are valid, so the refusal can come only
             // from the flags.
             p->flags = {1, 1, 1, 1, 1, 1, 1};
         },
         {text_of("err_mod_input_all_unavail")}},
        {"image without file",
         [&](symb_setup& s) {
             numeric(s);
             image(s, "");
         },
         {"Incorrect parameters in the module"}},
        {"image that is a folder",
         [&](symb_setup& s) {
             // The parent is a good one, so the messages must come from the path of the image
             // alone.
             numeric(s);
             image(s, folder_path);
         },
         {"This is not a regular file : \"" + folder_path + "\" ", "Error while getting info on file " + folder_path,
          "Cannot open the image file " + folder_path}},
        {"two maps",
         [&](symb_setup& s) {
             numeric(s);
             // The first parent is not passed, so this one has a map of its own. Equal shapes do
             // not make it the same map.
             symb_parent* q = s.add(dg_data_type::quantified);
             q->shapes = seven_shapes();
             q->classes = {1, 1, 1, 1, 1, 1, 1};
             q->thresholds = {0, 1};
         },
         {"Incorrect inputs from parent modules"}},
        {"a parent without a map",
         [&](symb_setup& s) { numeric(s)->give_map = false; },
         {"Incorrect inputs from parent modules"}},
        // The engine does not run a module without its inputs.
        {"no parent", [](symb_setup&) {}, {}},
        {"no flags", [&](symb_setup& s) { numeric(s)->give_flags = false; }, {"Incorrect inputs from parent modules"}},
    };
    // Each case gets a fresh setup, so nothing that one failure leaves behind can reach the next.
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        symb_setup s;
        // 7 and 3 are values that a run could overwrite: with is_max_size on, a numeric run that
        // succeeds stores its largest value, 16 for these shapes, in place of the 3. They are set
        // before the case is made, as the image cases save and reload the parameters.
        fixed_size(*s.symb, 7);
        s.symb->value = 3;
        c.make(s);
        // Taken after the case is made, since the image cases change the kind themselves. Only a
        // change made by the run must show.
        const tq_symb_kind kind_before = s.symb->symbol_nb;
        EXPECT_FALSE(s.run());
        std::vector<std::string> got = messages_of(*s.symb);
        // The engine adds its own line after the module's.
        ASSERT_GE(got.size(), c.messages.size());
        // The check above ensures that this only cuts the list, down to the module's own messages.
        got.resize(c.messages.size());
        EXPECT_EQ(got, c.messages);
        // Neither the map nor the legend may hold a part of a drawing after a failure.
        EXPECT_EQ(s.symb->map_drawing()->count(), 0u);
        EXPECT_EQ(s.symb->legend_graphics()->count(), 0u);
        EXPECT_EQ(s.symb->max_size, 7);
        EXPECT_EQ(s.symb->value, 3);
        EXPECT_FALSE(s.symb->is_auto_size);
        // The lists and input types that a good run fills must still be empty, so the inputs have
        // to be checked before anything is stored.
        EXPECT_EQ(s.symb->fill_list()->count(), 0u);
        EXPECT_TRUE(s.symb->user_qual.empty());
        EXPECT_EQ(s.symb->symbol_nb, kind_before);
        EXPECT_TRUE(s.symb->input_types.empty());
    }
}

// What a document's tree becomes on load.
TEST(SymbolsModule, LoadNormalisesTheTree) {
    struct load_case {
        const char* name;
        // The edit changes the tree that a new module saved, and the check looks at the module
        // once it has loaded that tree.
        std::function<void(kel_data_tree&)> edit;
        std::function<void(const tq_mod_symb&)> check;
    };
    const std::vector<load_case> cases = {
        {"no auto_palette: off", [](kel_data_tree& t) { drop_key(t, "auto_palette"); },
         [](const tq_mod_symb& m) { EXPECT_FALSE(m.auto_palette); }},
        {"auto_palette of another type: off",
         [](kel_data_tree& t) {
             // The key is dropped first so that it comes back as an integer. Its 1 is not read as
             // true: this flag goes off, although a new module has it on.
             drop_key(t, "auto_palette");
             ASSERT_TRUE(t.set_child_integer("auto_palette", 1));
         },
         [](const tq_mod_symb& m) { EXPECT_FALSE(m.auto_palette); }},
        {"symbol 25: circle", [](kel_data_tree& t) { ASSERT_TRUE(t.set_child_integer("symbol_nb", 25)); },
         [](const tq_mod_symb& m) { EXPECT_EQ(m.symbol_nb, tq_symb_kind::circle); }},
        {"symbol -4: circle", [](kel_data_tree& t) { ASSERT_TRUE(t.set_child_integer("symbol_nb", -4)); },
         [](const tq_mod_symb& m) { EXPECT_EQ(m.symbol_nb, tq_symb_kind::circle); }},
        {"symbol 17 kept", [](kel_data_tree& t) { ASSERT_TRUE(t.set_child_integer("symbol_nb", 17)); },
         [](const tq_mod_symb& m) { EXPECT_EQ(m.symbol_nb, tq_symb_kind::flash); }},
        {"auto size forces max size",
         [](kel_data_tree& t) {
             // The two flags contradict each other in the tree, and loading settles it in favour
             // of automatic size.
             ASSERT_TRUE(t.set_child_boolean("is_auto_size", 1));
             ASSERT_TRUE(t.set_child_boolean("is_max_size", 0));
         },
         [](const tq_mod_symb& m) { EXPECT_TRUE(m.is_max_size); }},
        {"max_size 0 turns auto size on",
         [](kel_data_tree& t) {
             // Two rules follow each other here: -2 is raised to 0, and a size of 0 then turns
             // automatic size on against the flag in the tree.
             ASSERT_TRUE(t.set_child_boolean("is_auto_size", 0));
             ASSERT_TRUE(t.set_child_double("max_size", -2));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.max_size, 0);
             EXPECT_TRUE(m.is_auto_size);
         }},
        {"negative min size and thickness",
         [](kel_data_tree& t) {
             // Both are raised to 0, the least they can be, and the load still succeeds.
             ASSERT_TRUE(t.set_child_double("min_size", -1));
             ASSERT_TRUE(t.set_child_double("stroke_thickness", -3));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.min_size, 0);
             EXPECT_EQ(m.stroke_thickness, 0);
         }},
        {"precisions clamped",
         [](kel_data_tree& t) {
             // The digits before the point are held to 1..10 and those after it to 0..10. This
             // case tests the lower end of the first and the upper end of the second: 0 becomes 1
             // and 11 becomes 10.
             ASSERT_TRUE(t.set_child_integer("prj_precision_before", 0));
             ASSERT_TRUE(t.set_child_integer("prj_precision_after", 11));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.prj_precision_before, 1);
             EXPECT_EQ(m.prj_precision_after, 10);
         }},
        {"precisions clamped the other way",
         [](kel_data_tree& t) {
             // The other two ends: 12 becomes 10 and -1 becomes 0.
             ASSERT_TRUE(t.set_child_integer("prj_precision_before", 12));
             ASSERT_TRUE(t.set_child_integer("prj_precision_after", -1));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.prj_precision_before, 10);
             EXPECT_EQ(m.prj_precision_after, 0);
         }},
        {"caption height 0 turns automatic height on",
         [](kel_data_tree& t) {
             // A fixed height of 0 is of no use to the legend, so it overrides the flag that is
             // off in the tree.
             ASSERT_TRUE(t.set_child_boolean("caption_auto_height", 0));
             ASSERT_TRUE(t.set_child_double("caption_height", 0));
         },
         [](const tq_mod_symb& m) { EXPECT_TRUE(m.caption_auto_height); }},
        {"codes out of range",
         [](kel_data_tree& t) {
             // Each code is one past the highest accepted in the next case. Unlike the precisions,
             // codes are not clamped to the nearest one but go back to a default: 13 gives real,
             // not rectangle, which is 12.
             ASSERT_TRUE(t.set_child_integer("caption_space", 3));
             ASSERT_TRUE(t.set_child_integer("caption_pres", 3));
             ASSERT_TRUE(t.set_child_integer("caption_symb", 13));
             ASSERT_TRUE(t.set_child_integer("caption_text", 24));
             ASSERT_TRUE(t.set_child_integer("halign", 4));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.caption_space, tq_legend_space::normal);
             EXPECT_EQ(m.caption_pres, tq_prop_legend_pres::aligned);
             EXPECT_EQ(m.caption_symb, tq_class_legend_symbol::real);
             EXPECT_EQ(m.caption_text, tq_class_label_form::brackets);
             EXPECT_EQ(m.halign, tq_legend_halign::automatic);
         }},
        {"codes in range",
         [](kel_data_tree& t) {
             // The highest codes that are kept; together with the case before they fix the upper
             // end of each range.
             ASSERT_TRUE(t.set_child_integer("caption_space", 2));
             ASSERT_TRUE(t.set_child_integer("caption_pres", 2));
             ASSERT_TRUE(t.set_child_integer("caption_symb", 12));
             ASSERT_TRUE(t.set_child_integer("caption_text", 23));
             ASSERT_TRUE(t.set_child_integer("halign", 3));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.caption_space, tq_legend_space::large);
             EXPECT_EQ(m.caption_pres, tq_prop_legend_pres::encased);
             EXPECT_EQ(m.caption_symb, tq_class_legend_symbol::rectangle);
             EXPECT_EQ(m.caption_text, tq_class_label_form::between);
             EXPECT_EQ(m.halign, tq_legend_halign::decimal);
         }},
        {"without a parent the class names are the labels",
         [](kel_data_tree& t) {
             // Only the names are put into the tree. The class count and the labels must be
             // derived from them on load, as no parent is there to give them.
             kel_data_tree* list = tq_tree_put_list(&t, "user_qual", kel_dt_string_list);
             ASSERT_TRUE(list && tq_tree_append_text(list, "x", kel_charset_win) &&
                         tq_tree_append_text(list, "y", kel_charset_win));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.class_nb, 2);
             ASSERT_EQ(m.prj_user_string.size(), 2u);
             EXPECT_EQ(utf8(m.prj_user_string[1].get()), "y");
         }},
        {"list items of other types are passed over",
         [](kel_data_tree& t) {
             kel_data_tree* fills = tq_tree_put_list(&t, "fill_list", kel_dt_fill_list);
             kel_gfill fill;
             fill.color = kel_color_white;
             // The node is added without a type, and setting the fill gives it one. It stands
             // after an integer item, so loading must go on past an item it cannot use.
             kel_data_tree* good = tq_tree_append_node(fills, "?", kel_dt_none);
             ASSERT_TRUE(fills && tq_tree_append_integer(fills, 3) && good && good->set_fill(&fill));
             kel_data_tree* values = tq_tree_put_list(&t, "user_values", kel_dt_double_list);
             kel_data_tree* value = tq_tree_append_node(values, "?", kel_dt_none);
             ASSERT_TRUE(values && tq_tree_append_text(values, "x", kel_charset_win) && value &&
                         value->set_double(2.5));
             // The text looks like a path but is stored as a string, so it must not be taken for
             // one.
             kel_string text("/tmp/x.png");
             ASSERT_TRUE(t.set_child_string("path_symbol", &text));
         },
         [](const tq_mod_symb& m) {
             EXPECT_EQ(m.fill_list()->count(), 1u);
             EXPECT_EQ(m.user_values, std::vector<double>{2.5});
             EXPECT_EQ(m.path_symbol(), nullptr);
         }},
        {"a key of another type keeps its value",
         [](kel_data_tree& t) {
             // The integer 5 is not converted to a double, and the module keeps its default of 1.
             // The flag auto_palette behaves differently: a wrong type turns it off.
             drop_key(t, "max_size");
             ASSERT_TRUE(t.set_child_integer("max_size", 5));
         },
         [](const tq_mod_symb& m) { EXPECT_EQ(m.max_size, 1.0); }},
        // A document's text can hold "nan" or "inf"; a symbol size of NaN
        // would reach the drawing's integer conversions.
        {"numbers that are not finite keep their values",
         [](kel_data_tree& t) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             const double inf = std::numeric_limits<double>::infinity();
             // Automatic size is turned off so that max_size is really the value in use.
             ASSERT_TRUE(t.set_child_boolean("is_auto_size", 0));
             ASSERT_TRUE(t.set_child_double("max_size", nan) && t.set_child_double("value", inf) &&
                         t.set_child_double("min_size", -inf) && t.set_child_double("stroke_thickness", nan) &&
                         t.set_child_double("caption_height", nan));
             // Only x is NaN here. The check asks for the default x and for a finite y.
             const kel_vector shift(nan, 2, 0);
             ASSERT_TRUE(t.set_child_vector("prj_delta", shift));
         },
         [](const tq_mod_symb& m) {
             // The defaults are read from a new module, so the case does not have to change when a
             // default does.
             owned_group fresh_group;
             const tq_mod_symb* fresh = make_in<tq_mod_symb>(fresh_group.get());
             ASSERT_NE(fresh, nullptr);
             EXPECT_EQ(m.max_size, fresh->max_size);
             EXPECT_EQ(m.value, fresh->value);
             EXPECT_EQ(m.min_size, fresh->min_size);
             EXPECT_EQ(m.stroke_thickness, fresh->stroke_thickness);
             EXPECT_EQ(m.caption_height, fresh->caption_height);
             EXPECT_TRUE(std::isfinite(m.prj_delta.x) && std::isfinite(m.prj_delta.y));
             EXPECT_EQ(m.prj_delta.x, fresh->prj_delta.x);
         }},
    };
    // Each case starts from the tree of a new module, so the keys it does not touch hold their
    // defaults.
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        tq_mod_symb* m = make_in<tq_mod_symb>(g.get());
        ASSERT_NE(m, nullptr);
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_NE(tree, nullptr);
        c.edit(*tree);
        // Odd values are put right or passed over; they must not make the load fail.
        ASSERT_TRUE(m->load_parameters(tree.get()));
        c.check(*m);
    }
}

// Every key saved comes back; the user values and fills are replaced,
// not appended to.
TEST(SymbolsModule, SaveThenLoadKeepsEveryKey) {
    owned_group g;
    tq_mod_symb* a = make_in<tq_mod_symb>(g.get());
    tq_mod_symb* b = make_in<tq_mod_symb>(g.get());
    ASSERT_TRUE(a && b);
    // The parameters are moved away from their defaults, so that a key which is not saved or not
    // loaded shows up as a difference in b.
    a->symbol_nb = tq_symb_kind::star_5;
    a->lib_symbol_nb = 4;
    (void)a->lib_symbol_name()->set_utf8("x.png");
    kel_path image;
    ASSERT_TRUE(image.set_native_text("/tmp/some image.png"));
    a->set_image_path(&image);
    (void)a->symbol_text()->set_utf8("txt");
    a->prj_delta = kel_vector{1, 2, 0};
    a->is_auto_size = false;
    // Can be off only together with is_auto_size, as loading would otherwise turn it on again. The
    // max_size below must be above 0 for a like reason.
    a->is_max_size = false;
    a->max_size = 12.5;
    a->value = 1e6;
    a->min_size = 0.5;
    a->stroke_thickness = 0.25;
    a->size_sorting = false;
    a->auto_palette = false;
    kel_gfill fill;
    fill.color = symb_hsl(10, 100, 200);
    ASSERT_TRUE(a->append_fill(fill));
    a->has_fill = false;
    a->has_stroke = false;
    a->user_qual.push_back(kel_make<kel_string>("q"));
    a->prj_show_caption = false;
    a->halign = tq_legend_halign::right;
    a->col_nb = 3;
    // Not 0, since loading would then turn caption_auto_height back on and the check on it would
    // fail.
    a->caption_height = 4;
    a->caption_auto_height = false;
    a->caption_space = tq_legend_space::small;
    a->caption_pres = tq_prop_legend_pres::abacus;
    a->empty_symb = true;
    a->prop_invert = true;
    a->prj_steps = 5;
    a->is_auto_values = false;
    a->user_values = {10, 100};
    a->caption_symb = tq_class_legend_symbol::square;
    a->class_invert = true;
    a->caption_text = tq_class_label_form::dash;
    a->prj_is_auto_strings = false;
    a->prj_user_string.push_back(kel_make<kel_string>("label"));
    kel_owned<kel_data_tree> tree(a->save_parameters());
    ASSERT_NE(tree, nullptr);
    // The keys in their order after the base's.
    const std::vector<std::string> names = child_names(tree.get());
    // The comparison covers both names and order, so a key that is added to the module or moved
    // must be entered here at the same place.
    const std::vector<std::string> keys = {"symbol_nb",
                                           "lib_symbol_nb",
                                           "lib_symbol_name",
                                           "path_symbol",
                                           "symbol_text",
                                           "symbol_text_font",
                                           "prj_delta",
                                           "is_auto_size",
                                           "is_max_size",
                                           "max_size",
                                           "value",
                                           "min_size",
                                           "stroke_thickness",
                                           "size_sorting",
                                           "auto_palette",
                                           "fill_list",
                                           "has_fill",
                                           "stroke",
                                           "has_stroke",
                                           "user_qual",
                                           "prj_show_caption",
                                           "prj_title_string",
                                           "is_prec_auto",
                                           "prj_precision_before",
                                           "prj_precision_after",
                                           "halign",
                                           "col_nb",
                                           "text_color",
                                           "has_back_square",
                                           "right_pos",
                                           "caption_font",
                                           "caption_auto_height",
                                           "caption_height",
                                           "caption_space",
                                           "caption_pres",
                                           "prop_title",
                                           "empty_symb",
                                           "prop_invert",
                                           "prj_steps",
                                           "is_auto_values",
                                           "user_values",
                                           "caption_symb",
                                           "class_invert",
                                           "caption_text",
                                           "prj_is_auto_strings",
                                           "prj_user_string",
                                           "input_types",
                                           "class_nb"};
    // Keeps the subtraction below from going past the start of the list.
    ASSERT_GE(names.size(), keys.size());
    // Only the end of the list is compared, so the base class may change its own keys, which come
    // first.
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(keys.size()), names.end()), keys);

    // b starts with a value of its own and loads twice. Appending would leave {1, 10, 100} after
    // the first load and repeat 10 and 100 after the second, where {10, 100} is expected.
    b->user_values = {1};
    ASSERT_TRUE(b->load_parameters(tree.get()));
    ASSERT_TRUE(b->load_parameters(tree.get()));
    EXPECT_EQ(b->symbol_nb, tq_symb_kind::star_5);
    EXPECT_EQ(b->lib_symbol_nb, 4);
    EXPECT_EQ(utf8(b->lib_symbol_name()), "x.png");
    ASSERT_NE(b->path_symbol(), nullptr);
    EXPECT_STREQ(b->path_symbol()->get_native_text(), "/tmp/some image.png");
    EXPECT_EQ(utf8(b->symbol_text()), "txt");
    EXPECT_EQ(b->prj_delta.x, 1);
    EXPECT_EQ(b->prj_delta.y, 2);
    EXPECT_FALSE(b->is_auto_size || b->is_max_size || b->size_sorting || b->auto_palette || b->has_fill ||
                 b->has_stroke || b->prj_show_caption || b->caption_auto_height || b->is_auto_values ||
                 b->prj_is_auto_strings);
    EXPECT_EQ(b->max_size, 12.5);
    EXPECT_EQ(b->value, 1e6);
    EXPECT_EQ(b->min_size, 0.5);
    EXPECT_EQ(b->stroke_thickness, 0.25);
    // Also shows that the second load did not add the fill again.
    EXPECT_EQ(symb_fill_colours(*b), symb_fill_colours(*a));
    ASSERT_EQ(b->user_qual.size(), 1u);
    EXPECT_EQ(utf8(b->user_qual[0].get()), "q");
    EXPECT_EQ(b->halign, tq_legend_halign::right);
    EXPECT_EQ(b->col_nb, 3);
    EXPECT_EQ(b->caption_height, 4);
    EXPECT_EQ(b->caption_space, tq_legend_space::small);
    EXPECT_EQ(b->caption_pres, tq_prop_legend_pres::abacus);
    EXPECT_TRUE(b->empty_symb && b->prop_invert && b->class_invert);
    EXPECT_EQ(b->prj_steps, 5);
    EXPECT_EQ(b->user_values, (std::vector<double>{10, 100}));
    EXPECT_EQ(b->caption_symb, tq_class_legend_symbol::square);
    EXPECT_EQ(b->caption_text, tq_class_label_form::dash);
    ASSERT_EQ(b->prj_user_string.size(), 1u);
    EXPECT_EQ(utf8(b->prj_user_string[0].get()), "label");
}

// The library picture: the first file of the folder in name order when no
// name is given; a name cut to its last component.
TEST(SymbolsModule, LibrarySymbolFromTheUserFolder) {
    scratch_folder folder;
    // Files of a "symbols" folder under the user folder. They hold no pictures, yet a file that
    // exists is enough for the symbol to be drawn.
    folder.write("symbols/b.png", "not a picture");
    folder.write("symbols/A.png", "not a picture");
    folder.write("symbols/c.gif", "not a picture");
    // The user folder is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    kel_owned<kel_path> previous(kel_get_user_folder());
    kel_path user;
    ASSERT_TRUE(user.set_native_text(folder.path().c_str()));
    kel_set_user_folder(&user);
    struct library_case {
        const char* name;
        const char* expected;
        bool drawn;
    };
    // The stored name stays as given, even when no file is found; only the empty one is replaced,
    // by A.png. For "../symbols/b.png" the file looked up is b.png, while ".." is still no file
    // after the cut.
    const library_case cases[] = {{"", "A.png", true},
                                  {"c.gif", "c.gif", true},
                                  {"../symbols/b.png", "../symbols/b.png", true},
                                  {"..", "..", false},
                                  {"missing.png", "missing.png", false}};
    for (const library_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        tq_mod_symb* m = make_in<tq_mod_symb>(g.get());
        ASSERT_NE(m, nullptr);
        kel_owned<kel_data_tree> tree(m->save_parameters());
        // The code -1 selects the library symbol; the name is put into the same tree so that one
        // load sees both.
        ASSERT_TRUE(tree && tree->set_child_integer("symbol_nb", -1) &&
                    tree->set_child_text("lib_symbol_name", c.name, kel_charset_win));
        ASSERT_TRUE(m->load_parameters(tree.get()));
        EXPECT_EQ(utf8(m->lib_symbol_name()), c.expected);
        // The picture is looked up on load, without a run: the template holds objects only when
        // the file was found.
        EXPECT_EQ(m->symbol_template()->count() > 0, c.drawn);
    }
    kel_set_user_folder(previous.get());
}

// A quantified first parent refuses a qualitative one, and the other way.
TEST(SymbolsModule, ParentsThatGoTogether) {
    struct parent_case {
        dg_data_type first, second;
        // Says whether the second parent is accepted once the first is linked. The first one must
        // be accepted in each case.
        bool accepted;
    };
    const parent_case cases[] = {
        {dg_data_type::quantified, dg_data_type::qualitative, false},
        {dg_data_type::qualitative, dg_data_type::quantified, false},
        {dg_data_type::numeric, dg_data_type::quantified, true},
        {dg_data_type::quantified, dg_data_type::numeric, true},
        {dg_data_type::qualitative, dg_data_type::numeric, true},
    };
    for (const parent_case& c : cases) {
        owned_group g;
        tq_mod_symb* m = make_in<tq_mod_symb>(g.get());
        symb_parent* a = make_in<symb_parent>(g.get(), c.first);
        symb_parent* b = make_in<symb_parent>(g.get(), c.second);
        ASSERT_TRUE(m && a && b);
        EXPECT_TRUE(m->accepts_parent(a));
        // The link must be made before the second question, because the answer depends on the
        // parents the module already has. Numeric goes with either kind of classes, but the two
        // kinds of classes exclude each other.
        ASSERT_TRUE(a->link_child(m));
        EXPECT_EQ(m->accepts_parent(b), c.accepted);
    }
}

// The last class includes its upper bound, so the brackets form closes it with "]" where the
// others have "[". The between form writes only the upper bound, 20, for the last class.
TEST(SymbolsModule, ClassLabelForms) {
    owned_group g;
    tq_mod_symb* m = make_in<tq_mod_symb>(g.get());
    ASSERT_NE(m, nullptr);
    // The bounds are passed as finished texts, so the test does not depend on how numbers are
    // written.
    kel_string low("1.5");
    kel_string high("20");
    const struct {
        tq_class_label_form form;
        bool last;
        const char* expected;
    } cases[] = {{tq_class_label_form::brackets, false, "[ 1.5 ; 20 ["},
                 {tq_class_label_form::brackets, true, "[ 1.5 ; 20 ]"},
                 {tq_class_label_form::from_to, false, "from 1.5 to 20"},
                 {tq_class_label_form::dash, false, "1.5 - 20"},
                 {tq_class_label_form::between, true, "20"}};
    for (const auto& c : cases) {
        m->caption_text = c.form;
        // The form is read from caption_text, so it is set before the call. The returned string
        // belongs to the caller, here to the kel_owned.
        kel_owned<kel_string> label(m->format_class_interval(&low, &high, c.last));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(utf8(label.get()), c.expected);
    }
}

}  // namespace mod_symb_test
