/*
 * Checks the model behind the cartogram's panel without opening a window: how a module's saved
 * tree becomes field texts, grid rows and a result text, and how edited texts are validated and
 * written back. The fixture runs a small chain of modules and saves the last one's parameters as a
 * tree; other tests build trees by hand to reach values that such a run would not give. Loading
 * comes first, since applying writes to the tree that was loaded. The refusal key and plot sizes
 * need no model object at all.
 */
#include "modules/area/cartog/cartog_panel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/cartog/mod_cartog.h"
#include "modules/area/prj/panel_rules.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"

namespace cartog_panel_model_test {

// The module's tree after a run of the counties that stopped at pass 7
// (or, with a one-second limit on a clock of 0.6 s a reading, on time).
struct run_tree {
    // Declared first and so destroyed last: the modules made in the group stay alive while the
    // saved tree is freed.
    owned_group g;
    county_map* map = make_in<county_map>(g.get());
    county_indicator* births = make_in<county_indicator>(g.get(), "BIR74");
    tq_mod_cartog* cartog = make_in<tq_mod_cartog>(g.get());
    kel_owned<kel_data_tree> tree;
    // Starts at the clock's epoch and moves only when the module reads the clock, so a timed run
    // does not depend on the machine's speed.
    tq_mod_cartog::clock_type::time_point now;

    explicit run_tree(bool on_time) {
        EXPECT_TRUE(map->link_child(births) && births->link_child(cartog));
        cartog->iter_max = 7;
        cartog->quality_stop = 1.0;
        if (on_time) {
            cartog->delay_sec = 1;
            // Three readings already span 1.2 s, beyond the one-second limit. The lambda holds
            // this object's address, so a run_tree must stay where it was built.
            cartog->clock = [this] { return now += std::chrono::milliseconds(600); };
        }
        cartog->run();
        EXPECT_TRUE(cartog->is_done());
        tree.reset(cartog->save_parameters());
    }
};

// One model is loaded three times, so each load must also clear the rows and results left by the
// one before.
TEST(CartogramPanelModel, LoadShowsEveryPassAndTheResult) {
    run_tree run(false);
    tq_cartog_panel_model model;
    model.load(run.tree.get(), true, run.cartog->linear_info()->quality());
    EXPECT_EQ(model.quality, "1");
    EXPECT_EQ(model.iterations, "7");
    EXPECT_EQ(model.delay, "10");
    // Seven passes and the state before the first make eight rows; row n shows entry n of the
    // module's arrays, with row 0 labelled Start.
    ASSERT_EQ(model.rows.size(), 8u);
    EXPECT_EQ(model.rows[0][0], "Start");
    EXPECT_EQ(model.rows[3][0], "Iteration Nb 3");
    EXPECT_EQ(model.rows[7][0], "Iteration Nb 7");
    EXPECT_EQ(model.rows[7][3], tq_short_number(run.cartog->quality_array()[7]));
    EXPECT_EQ(model.rows[0][2], tq_short_number(run.cartog->mean_density_array()[0]));
    char expected[100];
    std::snprintf(expected, sizeof expected, "Final index: %f\nIteration number : 7",
                  run.cartog->linear_info()->quality());
    EXPECT_EQ(model.results, expected);

    // Not run: fields only.
    model.load(run.tree.get(), false, 0);
    EXPECT_TRUE(model.rows.empty());
    EXPECT_EQ(model.results, "");
    EXPECT_EQ(model.iterations, "7");

    run_tree timed(true);
    ASSERT_TRUE(timed.cartog->out_time());
    model.load(timed.tree.get(), true, timed.cartog->linear_info()->quality());
    // Time ran out early: only Start and one pass are listed, although up to seven passes were
    // allowed.
    EXPECT_EQ(model.rows.size(), 2u);
    const std::string last = "\nThe process was stopped because it exceeded its time limit.";
    // Guards the subtraction below, which is unsigned and would wrap if the text were shorter than
    // the sentence.
    ASSERT_GT(model.results.size(), last.size());
    EXPECT_EQ(model.results.substr(model.results.size() - last.size()), last);
    // One line break parts the index from the iteration number and one opens the last sentence, so
    // there is no blank or trailing line.
    EXPECT_EQ(std::count(model.results.begin(), model.results.end(), '\n'), 2);
}

// A document's iter_stop and lists need not agree: the grid takes the
// longer, within 1001 rows.
TEST(CartogramPanelModel, GridRowsStayWithinTheLists) {
    struct rows_case {
        const char* name;
        std::int32_t iter_stop;
        std::size_t list_length;
        std::size_t rows;
    };
    // A count of n asks for n + 1 rows because of Start: count 1 with lists of 4 gives 4 rows,
    // count -5 with lists of 2 gives 2. Both absurd cases end at 1001, which is Start and 1000
    // passes.
    const rows_case cases[] = {
        {"lists longer", 1, 4, 4},
        {"negative count", -5, 2, 2},
        {"absurd count", 2000000000, 1, 1001},
        {"absurd lists", 0, 3000, 1001},
    };
    for (const rows_case& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
        ASSERT_TRUE(tree->set_list_type(kel_dt_untyped_list));
        ASSERT_TRUE(tree->set_child_integer("iter_stop", c.iter_stop));
        for (const char* key : {"dens_stddev_array", "mean_density_array", "quality_array"}) {
            kel_data_tree* list = tree->child_for(key);
            ASSERT_TRUE(list && list->set_list_type(kel_dt_double_list));
            for (std::size_t i = 0; i < c.list_length; ++i) {
                kel_owned<kel_data_tree> item = kel_make<kel_data_tree>();
                // Once the list has accepted the item it owns it, so the owner lets go only after
                // the check; releasing earlier would leak the item on failure.
                ASSERT_TRUE(item->set_double(0.5) && list->add_child(item.get()));
                (void)item.release();
            }
        }
        tq_cartog_panel_model model;
        model.load(tree.get(), true, 0.5);
        ASSERT_EQ(model.rows.size(), c.rows);
        // A row past the end of the lists keeps its cell blank: with one entry and 1001 rows the
        // last cell is empty, while 3000 entries fill it.
        EXPECT_EQ(model.rows.back()[3], c.list_length >= c.rows ? "0.5" : "");
    }
}

TEST(CartogramPanelModel, ChecksAndApply) {
    struct check_case {
        const char* quality;
        const char* iterations;
        const char* delay;
        std::vector<std::string> failed;
    };
    // The accepted rows mark the limits: quality from 0 to 1 with a comma or a point, at least one
    // iteration, and a delay from 1 to 2147483647. Failed keys are expected in field order.
    const check_case cases[] = {
        {"0,5", "30", "10", {}},
        {"0", "1", "1", {}},
        {"1", "1000", "2147483647", {}},
        {"1.5", "30", "10", {"quality_stop_not_double"}},
        {"abc", "0", "10", {"quality_stop_not_double", "iter_max_not_integer"}},
        {"0.5", "-1", "2.5", {"iter_max_not_integer", "delay_sec_not_integer"}},
        // Stored as a signed number, a larger time would turn negative.
        {"0.5", "3", "2147483648", {"delay_sec_not_integer"}},
        {"-0.1", "2.5", "0", {"quality_stop_not_double", "iter_max_not_integer", "delay_sec_not_integer"}},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + c.iterations + " " + c.delay);
        tq_cartog_panel_model model;
        model.quality = c.quality;
        model.iterations = c.iterations;
        model.delay = c.delay;
        std::vector<std::string> failed;
        // Copied into strings so that the comparison is by text and not by pointer.
        for (const char* key : model.validate()) failed.emplace_back(key);
        EXPECT_EQ(failed, c.failed);
    }

    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    ASSERT_TRUE(tree->set_list_type(kel_dt_untyped_list));
    tq_cartog_panel_model model;
    // The tree is empty, so whatever is found in it later was written by apply. The model keeps
    // hold of this tree, which must therefore outlive it.
    model.load(tree.get(), false, 0);
    model.quality = "0,5";
    model.iterations = "12";
    model.delay = "2147483648";
    model.apply();
    EXPECT_EQ(tree->find_child_typed("quality_stop", kel_dt_double)->get_double(), 0.5);
    EXPECT_EQ(tree->find_child_typed("iter_max", kel_dt_integer)->get_integer(), 12);
    // The delay is one above the signed 32-bit maximum, so its key is left out while the two valid
    // fields are still stored.
    EXPECT_EQ(tree->find_child_named("delay_sec"), nullptr);
}

TEST(CartogramPanelModel, ExportRefusalAndPlotSizes) {
    EXPECT_STREQ(tq_cartog_panel_model::export_refusal(false, 5), "tqcar_emptymap");
    EXPECT_STREQ(tq_cartog_panel_model::export_refusal(true, 0), "tqcar_emptymap");
    // Null means that the export may go ahead; otherwise the result is the key of a message.
    EXPECT_EQ(tq_cartog_panel_model::export_refusal(true, 5), nullptr);
    EXPECT_EQ(tq_cartog_panel_model::scatter_height(460), 200);
    EXPECT_EQ(tq_cartog_panel_model::density_height(460), 100);
    // 900 less 420 leaves 480, of which the plot gets 450.
    EXPECT_EQ(tq_cartog_panel_model::plot_width(900, 420), 450);
    // A panel too small for its plots still fits them into one pixel.
    EXPECT_EQ(tq_cartog_panel_model::scatter_height(100), 1);
    EXPECT_EQ(tq_cartog_panel_model::density_height(100), 1);
    // Here the difference is negative, 300 less 420, so without the floor the width would be too.
    EXPECT_EQ(tq_cartog_panel_model::plot_width(300, 420), 1);
}

}  // namespace cartog_panel_model_test
