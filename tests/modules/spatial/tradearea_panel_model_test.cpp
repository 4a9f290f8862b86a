// The trade area panel without its window: the fields shown from the tree,
// the apply (rows moving the parents, numbers read whole with a point or a
// comma), the checks with their message keys, and the exported table read
// back from its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "modules/spatial/tradearea/tradearea_panel_model.h"
#include "modules/spatial/winner/mod_winner.h"
#include "tests/engine/test_modules.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "tests/support/scratch_folder.h"

namespace tradearea_panel_model_test {

using namespace overlay_parents;

struct panel_run {
    owned_group g;
    map_source* poles = nullptr;
    map_source* land = nullptr;
    tq_mod_tradearea* trade = nullptr;

    panel_run() {
        poles = make_in<map_source>(g.get(), true);
        land = make_in<map_source>(g.get(), true);
        trade = make_in<tq_mod_tradearea>(g.get());
        if (!poles || !land || !trade) return;
        kel_string pole_name("Poles"), land_name("Land");
        if (!poles->set_name(&pole_name) || !land->set_name(&land_name) || !link(poles, trade) || !link(land, trade))
            trade = nullptr;
    }
};

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(TradeAreaPanelModel, LoadAndApply) {
    panel_run r;
    ASSERT_TRUE(r.trade);
    kel_owned<kel_data_tree> tree(r.trade->save_parameters());
    ASSERT_TRUE(tree);
    tq_trade_form form;
    tq_trade_form_load(*tree, *r.trade, form);
    EXPECT_EQ(form.radius, "50");
    EXPECT_EQ(form.exponent, "2");
    EXPECT_TRUE(form.centroid);
    EXPECT_FALSE(form.distribute);
    EXPECT_EQ(form.output, 0);
    ASSERT_EQ(form.rows.size(), 2u);
    EXPECT_EQ(form.rows[0].name, "Poles");
    EXPECT_EQ(form.rows[1].name, "Land");

    // Row 2 above row 1: the land becomes the first parent. A comma reads
    // as a point; letters leave the key as it was.
    std::swap(form.rows[0], form.rows[1]);
    form.radius = "1,5";
    form.exponent = "3x";
    form.centroid = false;
    form.distribute = true;
    form.output = 3;
    ASSERT_TRUE(tq_trade_form_apply(form, *tree, *r.trade));
    const std::vector<tq_input_row> rows = tq_input_rows_of(*r.trade, tq_row_order::parents);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Land");
    EXPECT_EQ(rows[1].name, "Poles");
    ASSERT_TRUE(r.trade->load_parameters(tree.get()));
    EXPECT_EQ(r.trade->radius, 1.5);
    EXPECT_EQ(r.trade->exponent, 2);
    EXPECT_FALSE(r.trade->take_centroid);
    EXPECT_TRUE(r.trade->distribute_data);
    EXPECT_EQ(r.trade->output(), tq_trade_output::grouped_values);
}

TEST(TradeAreaPanelModel, Checks) {
    struct check_case {
        const char* name;
        std::string radius, exponent;
        std::int32_t output;
        bool child;
        std::vector<std::string> failed;
    };
    const std::vector<check_case> cases = {
        {"numbers and the same output", "2.5", "2", 0, true, {}},
        {"continuous data and grouped continuous data share a type", "2", "2", 3, true, {}},
        {"another type without child", "2", "2", 1, false, {}},
        {"another type while feeding a module", "2", "2", 2, true, {"output_not_leaf"}},
        {"every check is evaluated",
         "abc",
         "2,5e",
         1,
         true,
         {"radius_not_double", "exponent_not_double", "output_not_leaf"}},
        {"whole texts only", "90abc", "", 0, false, {"radius_not_double", "exponent_not_double"}},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        panel_run r;
        ASSERT_TRUE(r.trade);
        if (c.child) {
            auto* child = make_in<tq_mod_winner>(r.g.get());
            ASSERT_TRUE(child && link(r.trade, child));
        }
        tq_trade_form form;
        form.radius = c.radius;
        form.exponent = c.exponent;
        form.output = c.output;
        std::vector<std::string> failed;
        for (const char* key : tq_trade_form_check(form, *r.trade)) failed.push_back(key);
        EXPECT_EQ(failed, c.failed);
    }
}

// Poles: "A" named "Alpha", one without id, "B" out of reach; land: two
// points reached by A, and one without value.
TEST(TradeAreaPanelModel, ExportReadBack) {
    panel_run r;
    ASSERT_TRUE(r.trade);
    shape alpha = point("A", 1, 0);
    alpha.name = "Alpha";
    r.poles->shapes = {alpha, point("", 0, 1), point("B", 100, 100)};
    r.poles->values = {2, 1, 1};
    shape named = point("z1", 0, 0);
    named.name = "One";
    r.land->shapes = {named, point("z2", 2, 0), point("z3", 1, 1)};
    r.land->values = {10, 2.5, 7};
    r.land->flags = {0, 0, 1};
    r.trade->radius = 1.5;

    scratch_folder dir;
    kel_owned<kel_path> early = ostrel_test::native_path(dir / "early.txt");
    EXPECT_TRUE(tq_trade_export_lines(*r.trade).empty());
    EXPECT_FALSE(tq_trade_export(*r.trade, *early));
    EXPECT_FALSE(std::filesystem::exists(dir / "early.txt"));

    ASSERT_TRUE(run_ok(r.trade)) << ::testing::PrintToString(messages_of(*r.trade));
    const std::vector<std::string> want = {
        "\tA-Alpha\t?\tB\t",    "z1-One\t10\t----\t----", "z2\t2.5\t----\t----",
        "z3\t----\t----\t----", "\t12.5\t----\t----",
    };
    EXPECT_EQ(tq_trade_export_lines(*r.trade), want);
    // The numbers are the module's, in the short form.
    EXPECT_EQ(tq_short_number(*r.trade->pole_total(0)), "12.5");

    kel_owned<kel_path> path = ostrel_test::native_path(dir / "shares.txt");
    ASSERT_TRUE(tq_trade_export(*r.trade, *path));
    std::string expected;
    for (std::size_t i = 0; i < want.size(); ++i) expected += want[i] + (i + 1 < want.size() ? "\r\n" : "");
    EXPECT_EQ(read_bytes(dir / "shares.txt"), expected);

    // A file that cannot be written answers false and leaves the place as
    // it was (here a folder stands where the file would go).
    std::filesystem::create_directories(dir / "taken.txt");
    dir.write("taken.txt/inside", "kept");
    kel_owned<kel_path> taken = ostrel_test::native_path(dir / "taken.txt");
    EXPECT_FALSE(tq_trade_export(*r.trade, *taken));
    EXPECT_EQ(read_bytes(dir / "taken.txt/inside"), "kept");
}

// The land's data sheet sorts its entities after the run (z1, z2, z3;
// each keeps its map position): every row of the table still carries its
// own entity's shares.
TEST(TradeAreaPanelModel, ExportNamesEachRowByItsEntityAfterASheetSort) {
    panel_run r;
    ASSERT_TRUE(r.trade);
    r.poles->shapes = {point("A", 0, 0), point("B", 10, 0)};
    r.poles->values = {1, 1};
    r.land->shapes = {point("z3", 9, 0), point("z1", 0, 1), point("z2", 1, 0)};
    r.land->values = {30, 10, 20};
    r.trade->radius = 1.5;
    ASSERT_TRUE(run_ok(r.trade)) << ::testing::PrintToString(messages_of(*r.trade));
    const std::vector<std::string> want = {"\tA\tB\t", "z3\t----\t30", "z1\t10\t----", "z2\t20\t----", "\t30\t30"};
    ASSERT_EQ(tq_trade_export_lines(*r.trade), want);
    recording_sheet sheet;
    r.land->attach_displayer(&sheet, true);
    ASSERT_TRUE(r.land->sort_rows_by(r.land));
    r.land->forget_displayer();
    ASSERT_EQ(
        kel_list_item<const kel_vect_object>(r.land->get_output_entities()->first_node())->entity_key()->to_utf8(),
        "z1");
    EXPECT_EQ(tq_trade_export_lines(*r.trade), want);
}

}  // namespace tradearea_panel_model_test
