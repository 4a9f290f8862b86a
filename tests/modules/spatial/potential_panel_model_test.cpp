// The potential analysis panel without its window: the rows loaded from a
// module's saved tree, the coefficient checks, the type change that locks
// a coefficient, the symbol found in the symbols folder in any case, and
// what apply writes back (read again by the module).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "modules/spatial/potential/potential_panel_model.h"
#include "tests/engine/owned_group.h"
#include "tests/support/scratch_folder.h"

namespace potential_panel_model_test {

// Appends one child node to the list, so the order of the calls is the order in which the rows are
// later indexed. The symbol and colour keys are written only when an argument is given, which
// leaves them absent from the other nodes. It returns void because the ASSERT macros need that,
// and a failed one leaves this helper only, not the caller.
void add_info(kel_data_tree* list, const char* name, std::int32_t type, double coefficient,
              const char* symbol = nullptr, const kel_color* colour = nullptr) {
    kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
    const kel_string text(name);
    ASSERT_TRUE(node && node->set_child_string("dad_name", &text) && node->set_child_integer("dad_type", type) &&
                node->set_child_double("dad_coeff", coefficient));
    if (symbol) {
        const kel_string s(symbol);
        ASSERT_TRUE(node->set_child_string("dad_symbol", &s));
    }
    if (colour) {
        kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
        fill->set_color(colour);
        ASSERT_TRUE(node->child_for("dad_color")->set_fill(fill.get()));
    }
    // Types 3 and up are the ones the model lists under networks; types 1 and 2 land in its data
    // rows and get no size here.
    if (type >= 3) {
        ASSERT_TRUE(node->set_child_integer("dad_size", 2));
    }
}

// Five rows in tree order: Births and Elderly become data[0] and data[1]; Shops, Roads and Towns
// become networks[0] to networks[2]. The model is given the address of the symbols path, so each
// test declares this struct before its model and it outlives it.
struct panel_tree {
    scratch_folder folder;
    kel_path symbols;
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    panel_tree() {
        // The temporary stream closes at the end of the statement, so the file is on disk before a
        // model searches the folder. Its mixed case differs on purpose from the "shop.png" saved
        // below.
        std::ofstream(folder.file("Shop.PNG")) << "picture";
        EXPECT_TRUE(symbols.set_native_text(folder.path().c_str()));
        kel_data_tree* list = tq_tree_put_list(tree.get(), "dad_info_list", kel_dt_untyped_list);
        add_info(list, "Births", 1, 2.5);
        add_info(list, "Elderly", 2, 1.0);
        add_info(list, "Shops", 3, -0.5, "../elsewhere/shop.png");
        add_info(list, "Roads", 5, 0.0, nullptr, kel_color_pool_get_rgb(255, 0, 16));
        add_info(list, "Towns", 4, 1.0, "missing.png");
        EXPECT_TRUE(tree->set_child_integer("action_ray_size", 1) && tree->set_child_boolean("calc_quick", 1));
    }
};

TEST(PotentialPanelModel, RowsStylesAndLockedCoefficients) {
    panel_tree t;
    tq_agbef_panel_model model(&t.symbols);
    model.load(*t.tree);
    const tq_agbef_form& f = model.form;
    ASSERT_EQ(f.data.size(), 2u);
    ASSERT_EQ(f.networks.size(), 3u);
    EXPECT_EQ(f.data[0].type_item, 1);
    EXPECT_EQ(f.data[0].coefficient, "2.5");
    // Elderly was saved with 1.0, yet its type locks the row and the text shows empty instead of
    // "1".
    EXPECT_TRUE(f.data[1].coefficient_locked);
    EXPECT_EQ(f.data[1].coefficient, "");
    // The picture is found in the folder by its last component, in any case.
    EXPECT_EQ(f.networks[0].style, tq_agbef_style::symbol);
    EXPECT_EQ(f.networks[0].style_text, t.folder.file("Shop.PNG"));
    EXPECT_EQ(f.networks[0].coefficient, "-0.5");
    EXPECT_EQ(f.networks[1].style, tq_agbef_style::colour);
    // Each channel takes two digits: 255, 0, 16 gives FF, 00, 10.
    EXPECT_EQ(f.networks[1].style_text, "FF0010");
    EXPECT_TRUE(f.networks[1].coefficient_locked);
    // No such picture is in the folder, so the saved name stays as it was instead of becoming a
    // full path.
    EXPECT_EQ(f.networks[2].style_text, "missing.png");
    EXPECT_EQ(f.networks[2].size_item, 2);
    EXPECT_EQ(f.action_ray, 1);
    EXPECT_TRUE(f.quick);

    // Simulation only locks; back to absolute puts "1".
    model.set_type(false, 0, 2);
    EXPECT_TRUE(model.form.data[0].coefficient_locked);
    EXPECT_EQ(model.form.data[0].coefficient, "");
    // The "2.5" loaded for this row was dropped by the lock, so unlocking starts from "1" and does
    // not bring it back.
    model.set_type(false, 0, 0);
    EXPECT_FALSE(model.form.data[0].coefficient_locked);
    EXPECT_EQ(model.form.data[0].coefficient, "1");
}

TEST(PotentialPanelModel, CoefficientsAreCheckedAsWholeNumbersInTheirRanges) {
    panel_tree t;
    tq_agbef_panel_model model(&t.symbols);
    model.load(*t.tree);
    // The whole text has to be a number, fractions included: "2.5x" fails, while a decimal comma
    // and outer spaces pass. Both ends, -10 and 10, are accepted, and sizes too close to zero,
    // such as 0.05, are not.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"0.05", false}, {"-0.1", true}, {"10", true},    {"10.5", false}, {"-10", true},
        {"0", false},    {"", false},    {"2.5x", false}, {"1,5", true},   {" 3 ", true},
    };
    // Only the Shops row changes; the others keep loaded values that pass or are locked, so the
    // result depends on this text alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model.form.networks[0].coefficient = c.text;
        EXPECT_EQ(model.failed_check() == nullptr, c.accepted);
    }
    // A locked row is never checked.
    model.form.networks[0].coefficient = "1";
    model.form.networks[1].coefficient = "junk";
    EXPECT_EQ(model.failed_check(), nullptr);
}

TEST(PotentialPanelModel, ApplyWritesWhatTheModuleReadsBack) {
    panel_tree t;
    tq_agbef_panel_model model(&t.symbols);
    model.load(*t.tree);
    // The type is set before the coefficient, because set_type can rewrite the coefficient's text.
    model.set_type(false, 0, 0);
    model.form.data[0].coefficient = "-2";
    // Only the last component is expected back from the module, "Pin.png", although the path lies
    // outside the symbols folder.
    model.form.networks[0].style_text = "/somewhere/else/Pin.png";
    model.form.networks[1].style_text = "00ff7f";
    model.form.networks[2].size_item = 0;
    model.form.colour = kel_color_pool_get_rgb(0, 128, 0);
    model.form.action_ray = 2;
    model.form.quick = false;
    ASSERT_TRUE(model.apply(*t.tree));

    owned_group g;
    tq_mod_agbef module(g.get());
    ASSERT_TRUE(module.load_parameters(t.tree.get()));
    const auto& saved = module.saved_infos();
    // The module keeps the tree's order, so networks[i] of the form is read back as saved[i + 2].
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0].info.type, tq_agbef_type::absolute);
    EXPECT_EQ(saved[0].info.coefficient, -2.0);
    EXPECT_EQ(saved[2].info.symbol, "Pin.png");
    EXPECT_FALSE(saved[3].info.uses_symbol);
    ASSERT_TRUE(saved[3].info.color);
    // Lower-case digits are read too: "00ff7f" gives green 255 and blue 127.
    EXPECT_EQ(saved[3].info.color->green, 255);
    EXPECT_EQ(saved[3].info.color->blue, 127);
    EXPECT_EQ(saved[3].info.coefficient, 0.0);
    EXPECT_EQ(saved[4].info.size, tq_agbef_size::small);
    EXPECT_EQ(module.gradient_fill().color->green, 128);
    EXPECT_EQ(module.action_ray_size(), tq_action_ray::big);
    EXPECT_FALSE(module.quick_computation());
}

}  // namespace potential_panel_model_test
