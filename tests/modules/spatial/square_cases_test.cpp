// The square gridding module on small maps whose grids are known: the
// lattice, the cell values of both methods, the loading rules, the limits
// and the failures, one table of runs and a few direct checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/square/square_grid.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace square_cases_test {

using namespace overlay_parents;

// Runs the gridding module on maps small enough to work out by hand and compares its cells,
// messages and saved settings with known results. Most runs share one path: a map source is given
// shapes, values and flags, linked to the module, the settings are set, and the run's cells are
// read back by identifier. The table of cases feeds one parameterized test; the tests after it
// look at the automatic lattice, the conservation of totals, the rules on loading, the
// interpolation weights and the rounding. Settings go in before the run, and the run itself may
// change them.
std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// Compares whole message texts, looked up by key, and accepts other messages beside the one
// sought.
bool has_message(const kel_error& e, const char* key) {
    const std::vector<std::string> messages = messages_of(e);
    return std::find(messages.begin(), messages.end(), text_of(key)) != messages.end();
}

// Coordinates are a flat list of x, y pairs for one closed ring; the first point is not repeated
// at the end.
shape poly(const std::string& id, std::vector<double> xy) { return {id, kind::closed, std::move(xy), {}}; }
// Corners go anticlockwise from the lower left when x0 < x1 and y0 < y1.
shape rect_poly(const std::string& id, double x0, double y0, double x1, double y1) {
    return poly(id, {x0, y0, x1, y0, x1, y1, x0, y1});
}

// Switches off the automatic size and origin so that the lattice is set by the case. The threshold
// is the percentage of a cell that must be covered for it to be kept; 0 keeps partly covered
// cells.
tq_square_settings standard(double size, bool absolute, double threshold = 50.0) {
    tq_square_settings p;
    p.size = size;
    p.is_auto_size = false;
    p.is_auto_origin = false;
    p.data_abs = absolute;
    p.threshold = threshold;
    return p;
}

// Builds on absolute data because loading switches interpolation off for relative data. The
// neighbour count is the number of samples wanted around each cell.
tq_square_settings interpolation(double size, std::int32_t k, bool regular = true, std::int32_t margin = 0) {
    tq_square_settings p = standard(size, true);
    p.with_interpol = true;
    p.neighb_count = k;
    p.is_regular_map = regular;
    p.margin_percent = margin;
    return p;
}

// One run of the module: shapes, values and flags are parallel lists, where a flag of 1 marks the
// value as unavailable and an empty list flags nothing.
struct grid_case {
    const char* name;
    std::vector<shape> shapes;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    tq_square_settings settings;
    // Expected cell values by id; an empty map with an error key when the
    // run fails.
    std::map<std::string, double> cells;
    const char* error = nullptr;
    std::vector<shape> envelope = {};  // the vector map input, when given
};

// Built on the first call and kept, so the range of indexes, the test names and the test body all
// read the same table.
const std::vector<grid_case>& cases() {
    static const std::vector<grid_case> table = {
        // ---- polygons, relative data: area-weighted mean of the covering polygons.
        // Lattice of size 1 through (0.5, 0.5): cells [0,1]x[0,1] ...; blur 1 gives
        // stride = columns + 2 and id (r) x stride + c.
        {"half by 10 and half by 20 gives 15",
         {rect_poly("A", 0, 0, 0.5, 1), rect_poly("B", 0.5, 0, 1, 1)},
         {10, 20},
         {},
         [] {
             // The origin is the centre of a cell, so 0.5 with a size of 1 puts the sides on whole
             // numbers. One column gives a stride of 3, and the only cell is 1 x 3 + 1 = 4; its
             // value is 0.5 x 10 + 0.5 x 20 = 15.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"4", 15.0}}},
        {"40 percent covered is dropped, the other cell kept",
         {rect_poly("A", 0, 0, 1, 1), rect_poly("B", 1, 0, 1.4, 1)},
         {7, 9},
         {},
         [] {
             // Two columns give a stride of 4 and the identifiers 5 and 6. Cell 6 is covered from
             // 1 to 1.4 only, and 40 is below the threshold of 50.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"5", 7.0}}},
        {"49.6 percent covered is kept",
         {rect_poly("A", 0, 0, 1, 1), rect_poly("B", 1, 0, 1.496, 1)},
         {7, 9},
         {},
         [] {
             // Cell 6 is covered by slightly less than the threshold of 50 and still kept, which
             // fits a comparison in whole percent, 49.6 rounding to 50. Its value stays 9: the
             // mean is taken over the covered part, not over the cell.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"5", 7.0}, {"6", 9.0}}},
        {"49.4 percent covered is dropped",
         {rect_poly("A", 0, 0, 1, 1), rect_poly("B", 1, 0, 1.494, 1)},
         {7, 9},
         {},
         [] {
             // The other side of the same limit: 49.4 rounds to 49, and the cell goes.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"5", 7.0}}},
        // ---- polygons, absolute data: each entity spread over its area.
        {"an entity of 100 on two polygons of 4 cells gives 25 a cell",
         {rect_poly("E", 0, 0, 2, 1), rect_poly("E", 0, 1, 2, 2)},
         {100, 100},
         {},
         [] {
             // The two polygons share one identifier and repeat its value, which counts once: 100
             // over a total area of 4 is 25 for each unit cell. With a stride of 4 the second row
             // starts at 2 x 4 + 1 = 9.
             auto p = standard(1, true, 0);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"5", 25.0}, {"6", 25.0}, {"9", 25.0}, {"10", 25.0}}},
        {"values rounded to nine significant digits",
         {rect_poly("A", 0, 0, 3, 1)},
         {1},
         {},
         [] {
             // Three unit cells share the value 1 equally. Three columns give a stride of 5, hence
             // the identifiers 6 to 8.
             auto p = standard(1, true, 0);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         {{"6", 0.333333333}, {"7", 0.333333333}, {"8", 0.333333333}}},
        {"unavailable polygons only: nothing kept",
         {rect_poly("A", 0, 0, 1, 1)},
         {5},
         {1},
         standard(1, false),
         {},
         "err_square_empty"},
        // ---- points: the first object decides; a border point counts once.
        {"a point map ignores its polygons and counts a border point once",
         {point("p", 0.5, 0.5), point("q", 1.0, 0.5), rect_poly("A", 0, 0, 2, 1), point("r", 1.5, 0.5)},
         {1, 2, 3, 4},
         {},
         [] {
             // The first shape is a point, so the polygon and its 3 play no part. The point at x =
             // 1 lies on the side between the two cells and goes to the left one: 1 + 2 = 3 there,
             // and 4 alone on the right.
             auto p = standard(1, true);
             p.origin = kel_vector(0.5, 0.5, 0);
             p.pt_calc_type = tq_square_points::sum;
             return p;
         }(),
         {{"5", 3.0}, {"6", 4.0}}},
        {"points averaged",
         {point("p", 0.2, 0.5), point("q", 0.7, 0.5), point("r", 1.5, 0.5)},
         {1, 2, 4},
         {},
         [] {
             // Two points fall in the first cell, and (1 + 2) / 2 is 1.5; the single point of the
             // second keeps its value.
             auto p = standard(1, true);
             p.origin = kel_vector(0.5, 0.5, 0);
             p.pt_calc_type = tq_square_points::average;
             return p;
         }(),
         {{"5", 1.5}, {"6", 4.0}}},
        {"relative data always counts the points",
         {point("p", 0.2, 0.5), point("q", 0.7, 0.5), point("r", 1.5, 0.5)},
         {1, 2, 4},
         {},
         [] {
             // The sum is asked for but not used: the cells hold the number of points, 2 and 1,
             // where a sum would have given 3 and 4.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             p.pt_calc_type = tq_square_points::sum;
             return p;
         }(),
         {{"5", 2.0}, {"6", 1.0}}},
        // ---- blur: the window's kept cells, the cell itself always.
        {"blur 3 at the edge averages the kept cells of the window",
         {rect_poly("A", 0, 0, 1, 1), rect_poly("B", 1, 0, 2, 1), rect_poly("C", 2, 0, 3, 1)},
         {3, 6, 30},
         {},
         [] {
             // Without blur the cells are 3, 6 and 30. The edge windows hold two kept cells and
             // divide by two, (3 + 6) / 2 = 4.5 and (6 + 30) / 2 = 18; the middle one gives 39 / 3
             // = 13.
             auto p = standard(1, false);
             p.origin = kel_vector(0.5, 0.5, 0);
             p.blur_level = 3;
             return p;
         }(),
         // stride 3 + 3 + 1 = 7, m = 1: ids (1 + 1) x 7 + (c + 1)
         {{"16", 4.5}, {"17", 13.0}, {"18", 18.0}}},
        // ---- limits
        {"a size of 1e-9 is refused before anything is made",
         {rect_poly("A", 0, 0, 1000, 1000)},
         {1},
         {},
         standard(1e-9, false),
         {},
         "err_small_size"},
        {"more than 100,000 kept cells fail",
         {rect_poly("A", 0, 0, 400, 400)},
         {1},
         {},
         standard(1, false),
         {},
         "err_small_size"},
        // ---- interpolation
        {"midway between 10 and 20 gives 15",
         {point("a", 0, 0.5), point("b", 2, 0.5)},
         {10, 20},
         {},
         [] {
             // The cells are centred on x = 0, 1 and 2. The outer two coincide with the samples
             // and take their values unchanged; the middle one is at distance 1 from both.
             auto p = interpolation(1, 2);
             p.origin = kel_vector(0, 0.5, 0);
             return p;
         }(),
         // columns ceil((2 - (-0.5)) / 1) = 3, rows 1; ids r x 5 + c
         {{"6", 10.0}, {"7", 15.0}, {"8", 20.0}}},
        {"large empty spaces average with the nearest, the first measured on a tie",
         {point("a", 0, 0.5), point("b", 2, 0.5)},
         {10, 20},
         {},
         [] {
             // The same samples as before, but the middle cell's 15 is averaged with its nearest
             // sample. Both are equally near, the first one is taken, and (15 + 10) / 2 is 12.5.
             // Cells lying on a sample are not affected.
             auto p = interpolation(1, 2, false);
             p.origin = kel_vector(0, 0.5, 0);
             return p;
         }(),
         {{"6", 10.0}, {"7", 12.5}, {"8", 20.0}}},
        {"all unavailable",
         {point("a", 0, 0), point("b", 1, 1)},
         {1, 2},
         {1, 1},
         interpolation(1, 2),
         {},
         "err_all_unavail"},
        {"lines only",
         {line("l", {0, 0, 1, 1}), line("m", {2, 0, 3, 1})},
         {1, 2},
         {},
         interpolation(1, 2),
         {},
         "err_interp_bad_obj"},
        {"one sample",
         {point("a", 0, 0), line("m", {2, 0, 3, 1})},
         {1, 2},
         {},
         interpolation(1, 2),
         {},
         "err_interp_not_enough_data"},
        {"far envelope",
         {point("a", 0, 0), point("b", 1, 1)},
         {1, 2},
         {},
         interpolation(1, 2),
         {},
         "err_envelope_inters",
         {square("env", 100, 100, 5)}},
        {"an envelope of two polygons",
         {point("a", 0, 0), point("b", 1, 1)},
         {1, 2},
         {},
         interpolation(1, 2),
         {},
         "err_bad_envelope",
         {square("e1", 0, 0, 1), square("e2", 1, 1, 1)}},
        {"a tiny size is refused before anything is made",
         {point("a", 0, 0), point("b", 1000, 1000)},
         {1, 2},
         {},
         interpolation(1e-9, 2),
         {},
         "err_small_size"},
        {"polygons through their centroids, an unavailable one left out",
         {square("A", 0, 0, 1), square("B", 2, 0, 1), square("C", 4, 0, 1)},
         {10, 99, 30},
         {0, 1, 0},
         [] {
             // The flagged square and its 99 leave no trace in the result. Weights fall with the
             // cube of the distance: the cell at 1.5 is 1 from the first sample and 3 from the
             // second, so (27 x 10 + 30) / 28 = 300 / 28, and its mirror image at 3.5 gives (10 +
             // 27 x 30) / 28.
             auto p = interpolation(1, 2);
             p.origin = kel_vector(0.5, 0.5, 0);
             return p;
         }(),
         // samples (0.5, 0.5) and (4.5, 0.5): columns ceil((4.5 - 0) / 1) = 5; the
         // middle cell is midway
         {{"8", 10.0}, {"9", 300.0 / 28}, {"10", 20.0}, {"11", 820.0 / 28}, {"12", 30.0}}},
    };
    return table;
}

// The parameter is a position in the table and not the case itself, which keeps the large struct
// out of gtest's parameter handling.
class SquareGrid : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SquareGrid, CellsAndFailuresAsTheRulesSay) {
    const grid_case& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    source->shapes = c.shapes;
    source->values = c.values;
    source->flags = c.flags;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    ASSERT_TRUE(link(source, module));
    // The envelope is an optional second parent, linked after the one that brings the data.
    if (!c.envelope.empty()) {
        auto* envelope = make_in<map_source>(g.get());
        ASSERT_TRUE(envelope);
        envelope->shapes = c.envelope;
        ASSERT_TRUE(link(envelope, module));
    }
    module->set_settings(c.settings);
    const bool ok = run_ok(module);
    if (c.error) {
        EXPECT_FALSE(ok);
        const std::vector<std::string> messages = messages_of(*module);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of(c.error)), messages.end())
            << ::testing::PrintToString(messages);
        // A failed run must leave neither a map nor values behind, so that nobody downstream reads
        // half a result.
        EXPECT_EQ(module->get_output_map(), nullptr);
        EXPECT_EQ(module->get_output_values(), nullptr);
        return;
    }
    ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*module));
    const kel_vect_list* map = module->get_output_map();
    ASSERT_TRUE(map);
    const double* values = module->get_output_values();
    // Values have no identifiers of their own: the value at position i belongs to the object at
    // position i of the map, and the loop below relies on equal lengths.
    ASSERT_EQ(module->value_count, map->count());
    std::map<std::string, double> got;
    std::uint32_t i = 0;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map)) {
        EXPECT_TRUE(o->is_rect());
        got[o->entity_key()->to_utf8()] = values[i++];
    }
    if (c.cells.empty()) return;
    // Equal sizes together with the lookups below mean exactly the expected cells, so one that
    // should have been dropped fails the case too.
    ASSERT_EQ(got.size(), c.cells.size()) << ::testing::PrintToString(got);
    for (const auto& [id, v] : c.cells) {
        ASSERT_TRUE(got.count(id)) << id << " in " << ::testing::PrintToString(got);
        // The tolerance grows with the value and has a floor of 1e-9 near zero; for 25 it is
        // 2.6e-8.
        EXPECT_NEAR(got[id], v, 1e-9 * (1 + std::fabs(v))) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SquareGrid, ::testing::Range(std::size_t{0}, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // Test names may hold only letters, digits and underscores, so "49.6
                             // percent" becomes "49_6_percent". Two cases that differ in
                             // punctuation alone would end up with the same name, which gtest
                             // refuses.
                             std::string name = cases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Leaves size and origin to the module: a map of 2000 by 1000 gets cells of 100 around its centre.
// Centres then run from 0 to 2000 and from 0 to 1000, which makes 21 by 11, one more each way than
// the extent divided by the size.
TEST(SquareLattice, AutomaticSizeAndOriginGiveTwentyOneByElevenCells) {
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    source->shapes = {rect_poly("A", 0, 0, 2000, 1000)};
    source->values = {1};
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module && link(source, module));
    tq_square_settings p;  // automatic size and origin by default
    // The corner cells stick out of the rectangle and are only a quarter covered; any threshold
    // above 25 would remove them and break the count of 231.
    p.threshold = 0;
    module->set_settings(p);
    ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
    // The run writes the size and origin it worked out into the settings, where they replace the
    // initial ones.
    EXPECT_DOUBLE_EQ(module->settings().size, 100);
    EXPECT_DOUBLE_EQ(module->settings().origin.x, 1000);
    EXPECT_DOUBLE_EQ(module->settings().origin.y, 500);
    // Lowest row first, then by x: the first cell is centred on (0, 0).
    const kel_vect_list* map = module->get_output_map();
    ASSERT_EQ(map->count(), 21u * 11u);
    const kel_bounds& first = map->first_object()->bounds;
    EXPECT_DOUBLE_EQ(first.min.x, -50);
    EXPECT_DOUBLE_EQ(first.min.y, -50);
    const tq_square_layout layout =
        tq_square_lattice(kel_bounds(kel_vector(0, 0, 0), kel_vector(2000, 1000, 0)), kel_vector(1000, 500, 0), 100);
    EXPECT_EQ(layout.columns, 21);
    EXPECT_EQ(layout.rows, 11);
    // The layout's first point is the centre of the lowest left cell, not its corner, which the
    // map places at -50.
    EXPECT_EQ(layout.first.x, 0);
    // A blur of 3 needs room around the lattice for its window: two more cells on each side, so 21
    // + 4 by 11 + 4.
    EXPECT_EQ(tq_square_padded_cells(layout, 3), 25.0 * 15.0);
    // The written tree holds what the run used, and the map's bounds.
    kel_owned<kel_data_tree> tree(module->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_DOUBLE_EQ(tree->find_child_named("size")->get_double(), 100);
    const kel_bounds* bounds = tree->find_child_named("map_bounds")->bounds_value();
    ASSERT_TRUE(bounds);
    // These are the bounds of the input map; the lattice itself reaches 2050.
    EXPECT_DOUBLE_EQ(bounds->max.x, 2000);
    // The sheet's row label.
    const auto* label = static_cast<const kel_string*>(module->get_value(1));
    ASSERT_TRUE(label);
    // The label joins the cell's identifier and its value. The value is the full 1 of the covering
    // polygon although this corner cell is only partly covered.
    EXPECT_EQ(label->to_utf8(), map->first_object()->entity_key()->to_utf8() + "- ( = 1 )");
}

// Uses slanted sides and a lattice that lines up with none of the shapes, so most cells along the
// borders are cut. What the cells hold together must still be what the entities brought in.
TEST(SquareLattice, AbsoluteCellsAddUpToTheTotalWithThresholdZero) {
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    // Entity "A" consists of two polygons with "B" between them in the list, so its pieces have to
    // be gathered by identifier and not by being neighbours.
    source->shapes = {poly("A", {0.3, 0.1, 3.7, 0.4, 2.2, 2.9}), rect_poly("B", 3.7, 0.4, 5.1, 2.6),
                      poly("A", {6, 0, 7, 0, 6.5, 1})};
    source->values = {120, 80, 120};
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module && link(source, module));
    // A threshold above 0 would drop thinly covered border cells together with their share of the
    // total.
    auto p = standard(0.7, true, 0);
    p.origin = kel_vector(0.1, 0.2, 0);
    module->set_settings(p);
    ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
    double sum = 0;
    for (std::uint32_t i = 0; i < module->value_count; ++i) sum += module->get_output_values()[i];
    // The total is 120 + 80: the 120 given on both pieces of "A" counts once, where adding up the
    // objects would give 320. The tolerance leaves room for the rounding of each cell.
    EXPECT_NEAR(sum, 200, 1e-6);
}

// Loading corrects settings that are out of range or do not fit together instead of refusing them,
// and each row of the table pairs raw values with the corrected ones.
TEST(SquareParameters, LoadRulesMakeTheSetConsistent) {
    struct row {
        bool data_abs;
        std::int32_t blur, points, neighbours;
        double threshold, size;
        bool interpol;
        // expected
        std::int32_t blur_out, points_out, neighbours_out;
        double threshold_out, size_out;
        bool auto_size_out, interpol_out;
    };
    // Blur: with relative data an even level goes up to the next odd one, 4 to 5, within 1 to 9;
    // absolute data always ends at 1. Point method: relative data ends at 2, and an unknown 7 with
    // absolute data becomes 0. Neighbours stay within 2 to 50 and the threshold within 0 to 100. A
    // size of 0 or less becomes 1 and turns the automatic size on.
    const row rows[] = {
        {false, 4, 0, 6, 50, 2, true, 5, 2, 6, 50, 2, false, false},
        {true, 4, 1, 6, 50, 2, true, 1, 1, 6, 50, 2, false, true},
        {false, 11, 2, 1, -5, 0, false, 9, 2, 2, 0, 1, true, false},
        {true, 0, 7, 80, 150, -3, false, 1, 0, 50, 100, 1, true, false},
        {false, -2, 0, 6, 50, 1, false, 1, 2, 6, 50, 1, false, false},
    };
    owned_group g;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "blur " << r.blur << " abs " << r.data_abs);
        // The tree comes from the module as the previous row left it. That is harmless because
        // each row sets all the keys whose outcome it checks.
        kel_owned<kel_data_tree> tree(module->save_parameters());
        ASSERT_TRUE(tree);
        // The automatic size is always switched off here, so where it comes out as true the
        // rejected size must have turned it on.
        ASSERT_TRUE(tree->set_child_boolean("data_abs", r.data_abs) && tree->set_child_integer("blur_level", r.blur) &&
                    tree->set_child_integer("pt_calc_type", r.points) &&
                    tree->set_child_integer("neighb_count", r.neighbours) &&
                    tree->set_child_double("threshold", r.threshold) && tree->set_child_double("size", r.size) &&
                    tree->set_child_boolean("is_auto_size", 0) && tree->set_child_boolean("with_interpol", r.interpol));
        // Correcting a value does not count as a failure, so the result is true even for the rows
        // with bad input.
        EXPECT_TRUE(module->load_parameters(tree.get()));
        const tq_square_settings& p = module->settings();
        EXPECT_EQ(p.blur_level, r.blur_out);
        EXPECT_EQ(static_cast<std::int32_t>(p.pt_calc_type), r.points_out);
        EXPECT_EQ(p.neighb_count, r.neighbours_out);
        EXPECT_DOUBLE_EQ(p.threshold, r.threshold_out);
        EXPECT_DOUBLE_EQ(p.size, r.size_out);
        EXPECT_EQ(p.is_auto_size, r.auto_size_out);
        EXPECT_EQ(p.with_interpol, r.interpol_out);
    }
    // A key of another type keeps the current value.
    kel_owned<kel_data_tree> tree(module->save_parameters());
    // The threshold is a double in the tree; writing an integer changes the type of the key, and
    // the 50 left by the last row must stand.
    ASSERT_TRUE(tree->set_child_integer("threshold", 7));
    EXPECT_TRUE(module->load_parameters(tree.get()));
    EXPECT_DOUBLE_EQ(module->settings().threshold, 50);
}

// Ten neighbours are asked for but the map has four samples. The lowered count is written into the
// settings, so the saved tree holds 4 as well and a later run starts from it.
TEST(SquareInterpolation, TheNeighbourCountIsLoweredToTheSamplesAndKept) {
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    source->shapes = {point("a", 0, 0), point("b", 3, 0), point("c", 0, 3), point("d", 3, 3)};
    source->values = {1, 2, 3, 4};
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module && link(source, module));
    module->set_settings(interpolation(1, 10));
    ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
    EXPECT_EQ(module->settings().neighb_count, 4);
    kel_owned<kel_data_tree> tree(module->save_parameters());
    EXPECT_EQ(tree->get_child_integer("neighb_count"), 4);
}

// Calls the interpolation directly first, with samples given by hand and no parent linked, and
// only then links a source and runs the module for the margin.
TEST(SquareInterpolation, WeightsExactHitsAndTheMarginOfCells) {
    owned_group g;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    module->set_settings(interpolation(1, 2));
    module->start();  // a job that may run: no stop requested
    // From the origin the distances are 1 and 2, so the cubed weights are 1 and 1/8 and the result
    // is (0 + 9 / 8) / (1 + 1 / 8) = 1. Only two neighbours are wanted, so the far sample with 77
    // must not take part.
    const tq_square_samples samples{{kel_vector(1, 0, 0), kel_vector(-2, 0, 0), kel_vector(50, 50, 0)}, {0, 9, 77}};
    // The radius goes in as a first guess and comes back changed. Half a unit reaches no sample,
    // which forces the search to widen it.
    double radius = 0.5;
    EXPECT_NEAR(module->interpolate_at(samples, kel_vector(0, 0, 0), radius), 1.0, 1e-12);
    EXPECT_GT(radius, 0.5);  // grown until two samples were found
    radius = 10;
    // A point within a few millionths of a sample takes the sample's value as it is; the exact
    // comparison with 0 would fail if the other sample had the slightest weight.
    EXPECT_EQ(module->interpolate_at(samples, kel_vector(1 + 5e-6, 0, 0), radius), 0.0);
    EXPECT_EQ(radius, 10);  // an exact hit leaves the radius
    EXPECT_EQ(module->interpolate_at(samples, kel_vector(-2, 4e-6, 0), radius), 9.0);
    // Closes the job opened by start above, before the module is run in the ordinary way below.
    module->finish(0);

    // Margin 0 keeps only the cells that meet the hull; a margin keeps
    // those within so many cells of it.
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    // The hull is a right triangle with its long side on x + y = 10. Of the cells centred on whole
    // numbers, 66 have their centre in it; the 10 with x + y = 11 touch that side with their lower
    // left corner and count as meeting it.
    source->shapes = {point("a", 0, 0), point("b", 10, 0), point("c", 0, 10)};
    source->values = {1, 2, 3};
    ASSERT_TRUE(link(source, module));
    std::uint32_t counts[2] = {};
    for (const std::int32_t margin : {0, 10}) {
        // Three neighbours means that all the samples are used for each cell, so the two runs
        // differ in the margin alone.
        auto p = interpolation(1, 3, true, margin);
        p.origin = kel_vector(0, 0, 0);
        module->set_settings(p);
        ASSERT_TRUE(run_ok(module)) << ::testing::PrintToString(messages_of(*module));
        counts[margin ? 1 : 0] = module->get_output_map()->count();
        // The count is read before this, as the map goes with the results; the second run then
        // starts from an empty module.
        module->clear_results();
    }
    // 11 x 11 cells from (0, 0) to (10, 10); the triangle meets those on or
    // below the diagonal x + y <= 10 and the cells just above it.
    EXPECT_EQ(counts[0], 66u + 10u);
    // One cell of margin around all sides: 13 x 13 cells, the far corner
    // cells more than one cell away left out.
    EXPECT_GT(counts[1], counts[0]);
    // The margin follows the shape of the hull; a plain widened rectangle would give the full 169
    // cells.
    EXPECT_LT(counts[1], 13u * 13u);
}

// Collects reference values with printf before the locale is changed, then repeats the rounding
// under a decimal comma, where code that writes and reads numbers through the C library with a
// fixed point would go wrong.
TEST(SquareRounding, SixDecimalsAsPrintfAndNineDigitsWhateverTheLocale) {
    // Mostly values near a half in the sixth decimal, where binary fractions make the direction
    // hard to foresee, with both signs, results that round to nothing, and one too large for its
    // decimals to matter much.
    const double samples[] = {0.1234565, 1.0000005, -2.9999995, 123456.7890125, 1e-7, 5e-7, -5e-7, 1e15 / 3};
    // What "%f" prints and reads back in the C locale.
    std::vector<double> printed;
    // Has to come before the call to setlocale below, or the reference itself would be written
    // with a comma.
    for (const double v : samples) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", v);
        printed.push_back(std::strtod(text, nullptr));
    }
    // Copied into a string because the C library may overwrite the returned buffer on the next
    // call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Systems spell these names differently. A name that is not installed returns null and leaves
    // the locale alone, so when none is found there is nothing to restore before skipping.
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if ((comma = std::setlocale(LC_NUMERIC, name))) break;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    // Proves that the comma is really in force; otherwise the comparisons below would pass without
    // testing anything.
    EXPECT_STREQ(written, "1,5");
    // Under a decimal comma the rounding is the same.
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(tq_round_six_decimals(samples[i]), printed[i]);
    // Nine digits are counted from the first significant one, whatever the magnitude: three
    // decimals remain for 666666.667, and the last three digits of a twelve-digit number become
    // zeros.
    EXPECT_DOUBLE_EQ(tq_round_nine_digits(1.0 / 3), 0.333333333);
    EXPECT_DOUBLE_EQ(tq_round_nine_digits(-2.0 / 3 * 1e6), -666666.667);
    EXPECT_DOUBLE_EQ(tq_round_nine_digits(123456789012.0), 123456789000.0);
    // A grid whose cell sides need rounding, and its sheet label.
    owned_group g;
    auto* source = make_in<map_source>(g.get(), true);
    ASSERT_TRUE(source);
    source->shapes = {rect_poly("A", 0, 0, 1, 1)};
    source->values = {0.5};
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module && link(source, module));
    // A third has no exact decimal form, so the sides at plus and minus a sixth need rounding. The
    // threshold of 0 keeps the corner cell, which is centred on (0, 0) and only a quarter covered.
    auto p = standard(1.0 / 3, false, 0);
    p.origin = kel_vector(0, 0, 0);
    module->set_settings(p);
    const bool ok = run_ok(module);
    // Put back before the outcome of the run is asserted, so a failed run does not leave the
    // decimal comma to the tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*module));
    const kel_bounds& first = module->get_output_map()->first_object()->bounds;
    // Compared exactly, since the sides of the cell are themselves rounded to six decimals: -1/6
    // is stored as -0.166667.
    EXPECT_EQ(first.min.x, -0.166667);
    EXPECT_EQ(first.max.x, 0.166667);
    EXPECT_EQ(static_cast<const kel_string*>(module->get_value(1))->to_utf8(),
              module->get_output_map()->first_object()->entity_key()->to_utf8() + "- ( = 0.5 )");
}

// Covers two ways to lack an input: no parent at all, and a parent that is linked but has no map
// to give. Both runs must fail without leaving any output.
TEST(SquareBadInput, MissingInputsFailWithTheirMessageAndKeepNothing) {
    owned_group g;
    // No parent at all: the run fails, nothing made.
    auto* alone = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(alone);
    EXPECT_FALSE(run_ok(alone));
    EXPECT_EQ(alone->get_output_map(), nullptr);
    // A vector map parent without a map.
    auto* source = make_in<map_source>(g.get(), true);
    auto* envelope = make_in<map_source>(g.get());
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(source && envelope && module);
    source->shapes = {point("a", 0, 0), point("b", 1, 1)};
    source->values = {1, 2};
    // The link stays valid, so the failure shows only when the run asks this parent for its map.
    envelope->give_map = false;
    ASSERT_TRUE(link(source, module) && link(envelope, module));
    module->set_settings(interpolation(1, 2));
    EXPECT_FALSE(run_ok(module));
    // The samples and settings are good enough to interpolate, so the missing envelope is what
    // stops the run; it is not passed over as if no vector map had been linked.
    EXPECT_TRUE(has_message(*module, "err_mod_input_not_set"));
    EXPECT_EQ(module->get_output_map(), nullptr);
    EXPECT_EQ(module->get_output_entities(), nullptr);
}

}  // namespace square_cases_test
