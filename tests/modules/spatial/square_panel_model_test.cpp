// The square gridding panel's model over the module's own parameter tree:
// the data-type rules, the combo items of documents the panel never wrote,
// the kept automatic values, the checks and the size estimate, and the
// text lines of the export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/square/square_panel_model.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace square_panel_model_test {

using namespace overlay_parents;

// The module's tree after it read `edit` applied to its defaults.
kel_owned<kel_data_tree> module_tree(tq_mod_square& module, void (*edit)(kel_data_tree&)) {
    kel_owned<kel_data_tree> tree(module.save_parameters());
    if (tree && edit) edit(*tree);
    if (tree) (void)module.load_parameters(tree.get());
    return kel_owned<kel_data_tree>(module.save_parameters());
}

TEST(SquarePanelModel, RelativeDataCountsAndAbsoluteDataResetsTheBlur) {
    owned_group g;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    kel_owned<kel_data_tree> tree = module_tree(*module, [](kel_data_tree& t) {
        (void)t.set_child_boolean("data_abs", 1);
        (void)t.set_child_integer("pt_calc_type", 0);
    });
    tq_square_panel_model model;
    model.load(*tree, false);
    EXPECT_EQ(model.form.data_type, 0);
    EXPECT_TRUE(model.form.sum_enabled);
    EXPECT_EQ(model.form.points_item, 0);
    EXPECT_FALSE(model.controls.enabled(tq_square_id_blur));
    EXPECT_TRUE(model.controls.enabled(tq_square_id_neighbours));
    EXPECT_FALSE(model.controls.enabled(tq_square_id_export));
    EXPECT_FALSE(model.controls.enabled(tq_square_id_size));  // automatic size
    // To relative data with Sum selected: Count, Sum and Average greyed.
    model.form.data_type = 1;
    model.on_data_type_changed();
    EXPECT_EQ(model.form.points_item, 2);
    EXPECT_FALSE(model.form.sum_enabled);
    EXPECT_FALSE(model.form.average_enabled);
    EXPECT_TRUE(model.controls.enabled(tq_square_id_blur));
    EXPECT_FALSE(model.controls.enabled(tq_square_id_margin));
    EXPECT_FALSE(model.controls.enabled(tq_square_id_map_kind));
    // Back to absolute data: the blur level is 1 again.
    model.form.blur_item = 3;
    model.form.data_type = 0;
    model.on_data_type_changed();
    EXPECT_EQ(model.form.blur_item, 0);
    EXPECT_TRUE(model.form.sum_enabled);
    EXPECT_EQ(model.form.points_item, 2);
}

TEST(SquarePanelModel, DocumentValuesTheCombosLackAndTheKeptAutomaticValues) {
    owned_group g;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    // blur 4 is read by the module as 5 (relative data); margin 7 stays 7.
    kel_owned<kel_data_tree> tree = module_tree(*module, [](kel_data_tree& t) {
        (void)t.set_child_integer("blur_level", 4);
        (void)t.set_child_integer("margin_percent", 7);
        (void)t.set_child_double("size", 12.5);
        kel_data_tree* origin = t.child_for("origin");
        (void)origin->set_vector(kel_vector(3, -4, 0));
    });
    tq_square_panel_model model;
    model.load(*tree, true);
    EXPECT_EQ(model.form.blur_item, 2);    // "5"
    EXPECT_EQ(model.form.margin_item, 0);  // "0"
    EXPECT_TRUE(model.controls.enabled(tq_square_id_export));
    EXPECT_FALSE(model.controls.enabled(tq_square_id_origin_x));
    // Unticking leaves the numbers; ticking shows the kept ones again.
    model.form.auto_size = false;
    model.on_auto_size_changed();
    EXPECT_TRUE(model.controls.enabled(tq_square_id_size));
    EXPECT_EQ(model.form.size, "12.5");
    model.form.size = "7";
    model.form.auto_size = true;
    model.on_auto_size_changed();
    EXPECT_EQ(model.form.size, "12.5");
    model.form.origin_x = "9";
    model.form.auto_origin = true;
    model.on_auto_origin_changed();
    EXPECT_EQ(model.form.origin_x, "3");
    EXPECT_EQ(model.form.origin_y, "-4");
    // An apply without touching the combo writes 0; a neighbours text that
    // is no whole number keeps the stored count; a comma is a decimal point.
    model.form.neighbours = "8.5";
    model.form.threshold = "12,5";
    ASSERT_TRUE(model.apply(*tree));
    EXPECT_EQ(tree->get_child_integer("margin_percent"), 0);
    EXPECT_EQ(tree->get_child_integer("blur_level"), 5);
    EXPECT_EQ(tree->get_child_integer("neighb_count"), 6);
    EXPECT_DOUBLE_EQ(tree->find_child_named("threshold")->get_double(), 12.5);
    EXPECT_FALSE(tree->find_child_named("with_interpol")->get_boolean());
}

TEST(SquarePanelModel, ChecksRunAllAndTheEstimateAsksBeforeAHugeGrid) {
    tq_square_panel_model model;
    model.form.size = "1";
    model.form.threshold = "fifty";
    model.form.origin_x = "0";
    model.form.origin_y = "2y";
    const std::vector<const char*> failed = model.failed_checks();
    EXPECT_EQ(std::vector<std::string>(failed.begin(), failed.end()),
              (std::vector<std::string>{"threshold_not_double", "origin_y_not_double"}));
    model.form.size = "x";
    EXPECT_EQ(model.failed_checks().size(), 3u);
    // A map 1000 units wide and high, as its last run left it.
    model.form.map_bounds = kel_bounds(kel_vector(0, 0, 0), kel_vector(1000, 1000, 0));
    model.form.kept_origin = kel_vector(500, 500, 0);
    model.form.blur_item = 0;
    model.form.size = "0.001";
    EXPECT_TRUE(model.grid_too_large());
    model.form.size = "10";  // 101 x 101 cells, padded 103 x 103
    EXPECT_TRUE(model.grid_too_large() == (103.0 * 103.0 > 100000.0));
    model.form.size = "50";
    EXPECT_FALSE(model.grid_too_large());
    model.form.size = "0";  // refused by the module's own rules, not asked
    EXPECT_FALSE(model.grid_too_large());
}

TEST(SquareExport, ThreeCellsGiveThreeLinesOfIdTabValue) {
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    source->shapes = {square("A", 0, 0, 1), square("B", 1, 0, 1), square("C", 2, 0, 1)};
    source->values = {1.5, 2, 1e-5};
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module && link(source, module));
    tq_square_settings p;
    p.size = 1;
    p.is_auto_size = p.is_auto_origin = false;
    p.origin = kel_vector(0.5, 0.5, 0);
    module->set_settings(p);
    ASSERT_TRUE(run_ok(module));
    const std::vector<std::string> lines = tq_square_export_lines(*module);
    // stride 3 + 1 + 1 = 5, one row: ids 6, 7, 8.
    EXPECT_EQ(lines, (std::vector<std::string>{"6\t1.5", "7\t2", "8\t1e-05"}));
}

}  // namespace square_panel_model_test
