// Values of both signs that cancel in the spatial modules' sums (0.1, 0.2
// and -0.3 add up to 5.55e-17 in doubles): what their results files and
// sheets write is 0, never the rounding, and no number of them is of
// rounding size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/string.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/square/square_panel_model.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "modules/spatial/tradearea/tradearea_panel_model.h"
#include "tests/modules/results_numbers.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace spatial_results_numbers_test {

using namespace overlay_parents;

const std::vector<double> cancelling = {0.1, 0.2, -0.3};

// One pole reaches the three places alone: each gives it its whole value,
// and its total is 0 in the export and in the totals' output.
TEST(SpatialResultsNumbers, TradeAreaTotalOfSharesThatCancel) {
    owned_group g;
    auto* poles = make_in<map_source>(g.get(), true);
    auto* land = make_in<map_source>(g.get(), true);
    auto* trade = make_in<tq_mod_tradearea>(g.get());
    ASSERT_TRUE(poles && land && trade && link(poles, trade) && link(land, trade));
    poles->shapes = {point("A", 0, 0)};
    poles->values = {1};
    land->shapes = {point("z1", 1, 0), point("z2", 0, 1), point("z3", 1, 1)};
    land->values = cancelling;
    trade->radius = 5;
    ASSERT_TRUE(run_ok(trade)) << ::testing::PrintToString(messages_of(*trade));
    const std::vector<std::string> lines = tq_trade_export_lines(*trade);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "\t0");
    results_test::expect_no_rounding_size(lines);
    ASSERT_TRUE(trade->value_count == 1 && trade->get_output_values());
    EXPECT_EQ(trade->get_output_values()[0], 0.0) << "the totals' output";
}

// A zone holding the three points: their sum and their average are 0.
TEST(SpatialResultsNumbers, AggregationOfValuesThatCancel) {
    for (const tq_agreg_type type : {tq_agreg_type::sum, tq_agreg_type::average}) {
        SCOPED_TRACE(int(type));
        owned_group g;
        auto* zones = make_in<map_source>(g.get());
        auto* data = make_in<map_source>(g.get(), true);
        auto* agreg = make_in<tq_mod_agreg>(g.get());
        ASSERT_TRUE(zones && data && agreg && link(zones, agreg) && link(data, agreg));
        zones->shapes = {square("Z1", 0, 0, 10), square("Z2", 20, 0, 10)};
        data->shapes = {point("a", 1, 1), point("b", 2, 2), point("c", 3, 3), point("d", 21, 1)};
        data->values = {0.1, 0.2, -0.3, 7};
        agreg->set_agreg_type(type);
        ASSERT_TRUE(run_ok(agreg)) << ::testing::PrintToString(messages_of(*agreg));
        const std::vector<std::string> sheet = results_test::sheet_lines(*agreg);
        EXPECT_EQ(sheet, (std::vector<std::string>{"1\t0", "2\t7"}));
        results_test::expect_no_rounding_size(sheet);
    }
}

// A cell of the grid over the three values: three points summed, or three
// stripes of equal area averaged.
TEST(SpatialResultsNumbers, SquareCellOfValuesThatCancel) {
    struct grid_case {
        const char* name;
        std::vector<shape> shapes;
        bool absolute;
    };
    const std::vector<grid_case> cases = {
        {"points summed", {point("a", 0.2, 0.2), point("b", 0.5, 0.5), point("c", 0.8, 0.8)}, true},
        {"stripes averaged", {square("a", 0, 0, 1), square("b", 1, 0, 1), square("c", 2, 0, 1)}, false},
    };
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        auto* source = make_in<map_source>(g.get(), true);
        auto* module = make_in<tq_mod_square>(g.get());
        ASSERT_TRUE(source && module && link(source, module));
        source->shapes = c.shapes;
        source->values = cancelling;
        tq_square_settings p;
        p.is_auto_size = p.is_auto_origin = false;
        p.data_abs = c.absolute;
        p.size = c.absolute ? 1 : 3;
        p.origin = c.absolute ? kel_vector(0.5, 0.5, 0) : kel_vector(1.5, 0.5, 0);
        p.threshold = 0;
        module->set_settings(p);
        ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
        const std::vector<std::string> lines = tq_square_export_lines(*module);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) EXPECT_EQ(line.substr(line.find('\t')), "\t0") << line;
        results_test::expect_no_rounding_size(lines);
    }
}

}  // namespace spatial_results_numbers_test
