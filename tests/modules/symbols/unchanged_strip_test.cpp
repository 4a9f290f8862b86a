// The class panels that show a palette strip (area fill, proportional
// symbols, qualitative symbols): a load followed by an apply without any
// change writes back exactly the fills it loaded, colours (channels, hue,
// lightness, saturation) and hatches, with the automatic palette on, for
// fills that are the automatic palette's own grading and for fills a step
// off it; a real change of an end still regrades.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/fill/fill_panel_model.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/quality_rows.h"
#include "modules/area/prj/tree_values.h"
#include "modules/symbols/mod_symb.h"
#include "modules/symbols/mod_symbqual.h"
#include "modules/symbols/symb_panel_model.h"
#include "modules/symbols/symbqual_panel_model.h"
#include "tests/modules/symbols/symb_parents.h"

namespace unchanged_strip_test {

constexpr std::uint32_t test_seed = 0x5EED1234u;
constexpr std::int32_t quantified_input = 9;

using fills = std::vector<kel_owned<kel_gfill>>;
// A colour as the documents store it: channels, hue, lightness, saturation.
using stored_colour = std::tuple<int, int, int, int, int, int>;

stored_colour stored(const kel_color* c) {
    return c ? stored_colour{c->red, c->green, c->blue, c->hue, c->lightness, c->saturation}
             : stored_colour{-1, -1, -1, -1, -1, -1};
}

const kel_color* rgb(int r, int g, int b) {
    return kel_color_pool_get_rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

fills entries_of(const tq_strip_model& strip) {
    fills out;
    for (std::uint16_t i = 1; i <= strip.count(); ++i) out.push_back(strip.fill(i));
    return out;
}

// The blue ramp's grading over seven classes, as the palette choice makes it.
fills blue_ramp() {
    tq_strip_model strip;
    strip.set_count(7);
    tq_make_colour_palette(1, strip);
    return entries_of(strip);
}

// The grading between two ends the user picked in the colour dialog.
fills picked_ends() {
    tq_strip_model strip;
    strip.set_count(6);
    kel_gfill end;
    end.color = rgb(250, 200, 30);
    strip.set_fill(&end, 1);
    end.color = rgb(20, 60, 140);
    strip.set_fill(&end, 6);
    return entries_of(strip);
}

// The blue ramp's channels, each middle class a step off, the ends with the
// hue, lightness and saturation their channels give.
fills off_the_grading() {
    fills out = blue_ramp();
    for (std::size_t k = 0; k < out.size(); ++k) {
        const kel_color* c = out[k]->color;
        const int step = k == 0 || k + 1 == out.size() ? 0 : (k % 2 ? 1 : -1);
        const int green = c->green + step >= 0 && c->green + step <= 255 ? c->green + step : c->green - step;
        out[k]->color = rgb(c->red, green, c->blue);
    }
    return out;
}

// The horizontal hatch ramp over five classes.
fills hatch_ramp() {
    tq_strip_model strip;
    strip.set_count(5);
    tq_make_hatch_line_palette(0, strip);
    return entries_of(strip);
}

// One panel with a strip: the working tree of its module (automatic palette
// on, quantified input, one class per fill), and the panel's model driven
// over it.
using edit_fn = std::function<void(std::uint16_t, const kel_gfill*)>;
using change_fn = std::function<void(tq_strip_model&, const edit_fn&)>;

struct panel {
    const char* name;
    // The saved parameters of a new module holding the fills.
    std::function<kel_data_tree*(dg_mod_group*, const fills&)> module_tree;
    // Loads, calls `change` (when given) with the model's colour strip and
    // its edit event, then applies.
    std::function<void(kel_data_tree*, const change_fn&)> drive;
};

template <class M>
bool append_all(M& m, const fills& list) {
    for (const auto& f : list)
        if (!m.append_fill(*f)) return false;
    return true;
}

std::vector<panel> panels() {
    return {
        {"fill",
         [](dg_mod_group* g, const fills& list) -> kel_data_tree* {
             auto* m = make_in<tq_mod_fill>(g);
             if (!m || !append_all(*m, list)) return nullptr;
             m->auto_palette = true;
             kel_data_tree* t = m->save_parameters();
             if (t) (void)t->set_child_integer("input_type", quantified_input);
             return t;
         },
         [](kel_data_tree* t, const change_fn& change) {
             tq_fill_panel_model m(test_seed);
             m.load(t);
             if (change)
                 change(m.colours, [&m](std::uint16_t k, const kel_gfill* f) { m.on_entry_edited(true, k, f); });
             m.apply();
         }},
        {"proportional symbols",
         [](dg_mod_group* g, const fills& list) -> kel_data_tree* {
             auto* m = make_in<tq_mod_symb>(g);
             if (!m) return nullptr;
             m->clear_fills();
             if (!append_all(*m, list)) return nullptr;
             m->auto_palette = true;
             m->input_types = {tq_symb_input::quantified};
             return m->save_parameters();
         },
         [](kel_data_tree* t, const change_fn& change) {
             tq_symb_panel_model m(test_seed);
             m.load(t);
             if (change)
                 change(m.colours, [&m](std::uint16_t k, const kel_gfill* f) { m.on_entry_edited(true, k, f); });
             m.apply();
         }},
        {"qualitative symbols",
         [](dg_mod_group* g, const fills& list) -> kel_data_tree* {
             auto* m = make_in<tq_mod_symbqual>(g);
             if (!m) return nullptr;
             m->clear_fills();
             if (!append_all(*m, list)) return nullptr;
             kel_data_tree* t = m->save_parameters();
             if (t)
                 (void)(t->set_child_integer("input_type", quantified_input) &&
                        t->set_child_boolean("auto_palette", true));
             return t;
         },
         [](kel_data_tree* t, const change_fn&) {
             tq_symbqual_panel_model m(test_seed, nullptr);
             m.load(t);
             m.apply();
         }},
    };
}

struct fill_set {
    const char* name;
    fills (*make)();
};

const fill_set fill_sets[] = {
    {"the blue ramp's grading", blue_ramp},
    {"the grading between picked ends", picked_ends},
    {"fills a step off the grading", off_the_grading},
    {"the horizontal hatch ramp", hatch_ramp},
};

std::vector<stored_colour> tree_colours(kel_data_tree* tree) {
    std::vector<stored_colour> out;
    kel_data_tree* list = tq_fill_list_node(tree);
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
        const kel_gfill* f = tq_fill_of(list->child_at(i));
        out.push_back(stored(f ? f->color : nullptr));
    }
    return out;
}

// A panel's working tree holding the fills, its class count theirs.
kel_owned<kel_data_tree> tree_with(const panel& p, owned_group& g, const fills& list) {
    kel_owned<kel_data_tree> tree(p.module_tree(g.get(), list));
    EXPECT_TRUE(tree) << p.name;
    if (!tree) return tree;
    EXPECT_TRUE(tree->set_child_integer("class_nb", static_cast<std::int32_t>(list.size())));
    EXPECT_EQ(tq_fill_list_node(tree.get())->child_count(), list.size());
    return tree;
}

TEST(UnchangedStrip, ApplyWithoutAChangeWritesBackTheLoadedFills) {
    for (const panel& p : panels()) {
        for (const fill_set& set : fill_sets) {
            SCOPED_TRACE(std::string(p.name) + ", " + set.name);
            owned_group g;
            const fills list = set.make();
            kel_owned<kel_data_tree> tree = tree_with(p, g, list);
            ASSERT_TRUE(tree);
            kel_owned<kel_data_tree> before(tq_fill_list_node(tree.get())->clone());
            ASSERT_TRUE(before);
            const std::vector<stored_colour> loaded = tree_colours(tree.get());
            // A second load and apply over the written tree: no drift either.
            for (int round = 1; round <= 2; ++round) {
                p.drive(tree.get(), nullptr);
                EXPECT_EQ(tree_colours(tree.get()), loaded) << "round " << round;
                // The whole list, hatches included (both copies through the text form).
                kel_owned<kel_data_tree> after(tq_fill_list_node(tree.get())->clone());
                EXPECT_TRUE(after && after->equals(before.get())) << "round " << round;
            }
        }
    }
}

TEST(UnchangedStrip, AnEndSetAgainStillRegradesTheAutomaticStrip) {
    const fills off = off_the_grading();
    tq_strip_model graded;
    graded.set_count(static_cast<std::uint32_t>(off.size()));
    graded.set_automatic(false);
    for (std::uint16_t k = 1; k <= off.size(); ++k) graded.set_fill(off[k - 1].get(), k);
    graded.interpolate_entries();
    std::vector<stored_colour> wanted;
    for (std::uint16_t k = 1; k <= graded.count(); ++k) wanted.push_back(stored(graded.entry(k)->color));

    for (const panel& p : panels()) {
        if (std::string(p.name) == "qualitative symbols") continue;  // its strip is never automatic
        SCOPED_TRACE(p.name);
        owned_group g;
        kel_owned<kel_data_tree> tree = tree_with(p, g, off);
        ASSERT_TRUE(tree);
        const std::vector<stored_colour> loaded = tree_colours(tree.get());
        ASSERT_NE(loaded, wanted);
        p.drive(tree.get(), [](tq_strip_model& strip, const edit_fn& edit) {
            kel_owned<kel_gfill> first = strip.fill(1);
            edit(1, first.get());
        });
        EXPECT_EQ(tree_colours(tree.get()), wanted);
    }
}

}  // namespace unchanged_strip_test
