// The measure and distance modules on small maps whose answers are known:
// length and surface sums per identifier, the flying-distance matrix and
// its sheet rows, the minimum distance with and without centroids, the
// fold of a flow matrix by sum or difference, inputs that do not fit and a
// matrix too large for memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_length.h"
#include "modules/spatial/measures/mod_matope.h"
#include "modules/spatial/measures/mod_mindist.h"
#include "tests/modules/results_numbers.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace measures_cases_test {

using namespace overlay_parents;

// NaN compares unequal even to itself, so the tables' entries are recognised with std::isnan and
// never with ==.
const double none = std::numeric_limits<double>::quiet_NaN();  // no value

std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// Searches for a substring, so the wanted text may stand inside a longer message; one match among
// the messages is enough.
bool has_message(const tq_mod_gen& m, const std::string& text) {
    const std::vector<std::string> messages = messages_of(m);
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized test.
// Each other character becomes one underscore: "centroids apart" gives "centroids_apart". Two
// names in one table that differ only in such characters would collide, and duplicate names are
// refused.
std::string test_name(const char* text) {
    std::string name;
    // The cast is needed because std::isalnum is undefined for a negative char other than EOF,
    // which a byte above 127 can be where char is signed.
    for (const char ch : std::string(text)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// Checks values and flags per map position (none: unavailable).
void expect_values(tq_mod_gen& m, const std::vector<double>& expected) {
    const double* v = m.get_output_values();
    const std::uint8_t* flags = m.get_output_unavailable();
    // A failed ASSERT leaves this helper only; the calling test goes on with its next statement.
    ASSERT_EQ(m.value_count, expected.size());
    ASSERT_EQ(m.unavailable_count, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Checked within the loop, not before it, so that a module run on an empty map may have
        // null arrays: with nothing expected the loop is never entered.
        ASSERT_TRUE(v && flags);
        // The flag must be exactly 1 for an expected NaN and 0 otherwise. The number behind a
        // flagged object is not looked at.
        EXPECT_EQ(flags[i], std::isnan(expected[i]) ? 1 : 0) << "object " << i + 1;
        if (!std::isnan(expected[i])) {
            EXPECT_NEAR(v[i], expected[i], 1e-12) << "object " << i + 1;
        }
    }
}

// The cells of a matrix under every pair of the identifiers, by key
// ("a>b"); a cell under no such pair is reported as "?".
std::map<std::string, double> cells_of(const kel_hash_container* m, const std::vector<std::string>& ids) {
    std::map<std::string, double> out;
    // A missing matrix gives the same empty result as a matrix without cells, so a caller that
    // must tell them apart has to check the pointer itself.
    if (!m) return out;
    for (const std::string& a : ids) {
        for (const std::string& b : ids) {
            // The key is built from both identifiers in order, so "a>b" and "b>a" are looked up as
            // two separate cells. The pair of an identifier with itself is asked for too.
            const kel_string ia(a.c_str()), ib(b.c_str());
            kel_owned<kel_string> key(kel_make_matrix_key(&ia, &ib));
            // A pair without a cell is left out and not entered as 0; the tests depend on this to
            // tell an absent cell from one that holds 0.
            if (const auto* v = static_cast<const double*>(m->get_object_key(key.get()))) out[a + ">" + b] = *v;
        }
    }
    // Compares the matrix's own count with the cells found. The extra "?" entry, holding that
    // count, makes the result differ from an expected map even when each expected cell is right.
    if (m->entry_count() != out.size()) out["?"] = double(m->entry_count());
    return out;
}

// The distinct identifiers in order of first appearance. Empty ones are skipped, so a cell that a
// module files under an empty identifier would turn up as "?" in cells_of.
std::vector<std::string> ids_in(const std::vector<shape>& shapes) {
    std::vector<std::string> ids;
    for (const shape& s : shapes)
        if (!s.id.empty() && std::find(ids.begin(), ids.end(), s.id) == ids.end()) ids.push_back(s.id);
    return ids;
}

// ==================================================================== length and surface

struct measure_case {
    const char* name;
    std::vector<shape> shapes;
    // Objects with the same identifier each carry the sum of the whole entity, not their own
    // share; none marks an object without value.
    std::vector<double> lengths;   // per object
    std::vector<double> surfaces;  // per object
    // Positions in the map counted from 1, not entity numbers: in the first case the minimum is 4,
    // the fourth object, although B is only the second entity. -1 stands for no such position.
    std::int32_t minimum_length = -1, maximum_length = -1;
};

// In the first case the A squares have sides 2.5, 5 and 7.5. Their perimeters 10 + 20 + 30 give 60
// and their areas 6.25 + 25 + 56.25 give 87.5, expected at all three positions. The static table
// is built on the first call, so the references handed out stay valid for the whole run.
const std::vector<measure_case>& measure_cases() {
    static const std::vector<measure_case> table = {
        {"three polygons of one id share their sum",
         {square("A", 0, 0, 2.5), square("A", 10, 0, 5), square("A", 20, 0, 7.5), square("B", 40, 0, 1)},
         {60, 60, 60, 4},
         {87.5, 87.5, 87.5, 1},
         4,
         1},
        {"equal minima keep the earlier position",
         {square("A", 0, 0, 2), square("B", 5, 0, 1), square("C", 9, 0, 1)},
         {8, 4, 4},
         {4, 1, 1},
         2,
         1},
        {"points measure nothing and open lines have no area",
         {point("P", 0, 0), line("L", {0, 0, 3, 4}), point("Q", 1, 1), line("Q", {0, 0, 0, 2})},
         {0, 5, 2, 2},
         {0, 0, 0, 0},
         1,
         2},
        {"objects without identifier or with an empty one have no value",
         {square("", 0, 0, 1), square("A", 2, 0, 1)},
         {none, 4},
         {none, 1},
         2,
         2},
        {"an empty map", {}, {}, {}, -1, -1},
    };
    return table;
}

// The parameter is an index into measure_cases(), not the case itself; the other fixtures here
// work the same way with their own tables.
class MeasureEdgeCases : public ::testing::TestWithParam<std::size_t> {};

// Runs both modules on one shared map, then checks the results twice: per object through the
// output arrays, and per entity through the sheet of the length module.
TEST_P(MeasureEdgeCases, LengthAndSurfaceByMapPosition) {
    const measure_case& c = measure_cases()[GetParam()];
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* length = make_in<tq_mod_length>(g.get());
    auto* surface = make_in<tq_mod_surface>(g.get());
    ASSERT_TRUE(map && length && surface);
    // The shapes have to be in place before the modules run, since the run reads the map.
    map->shapes = c.shapes;
    ASSERT_TRUE(link(map, length) && link(map, surface));
    ASSERT_TRUE(run_ok(length)) << ::testing::PrintToString(messages_of(*length));
    ASSERT_TRUE(run_ok(surface)) << ::testing::PrintToString(messages_of(*surface));
    expect_values(*length, c.lengths);
    expect_values(*surface, c.surfaces);
    EXPECT_EQ(length->minimum_index, c.minimum_length);
    EXPECT_EQ(length->maximum_index, c.maximum_length);
    // The map and the entities are the parent's, borrowed.
    EXPECT_EQ(length->get_output_map(), map->get_output_map());
    // Compares pointers, not contents: a copy of the entity list with equal entries would fail
    // here.
    EXPECT_EQ(length->get_output_entities(), map->get_output_entities());
    // The sheet shows each entity's value at its head object's position.
    ASSERT_EQ(length->get_row_count(), map->get_row_count());
    std::uint32_t row = 0;
    for (const tq_entity e : map->results().entities()) {
        // Sheet rows count from 1, so the counter is raised before it is used.
        ++row;
        const auto* v = static_cast<const double*>(length->get_value(row));
        // The index of the head object counts from 0 and fits the per-object column directly.
        // Whichever object of an entity is its head, the expected value is the same, because the
        // objects of an entity share one sum.
        const double want = c.lengths[e.position.index()];
        if (std::isnan(want))
            EXPECT_EQ(v, nullptr) << "row " << row;
        else
            ASSERT_TRUE(v && std::fabs(*v - want) < 1e-12) << "row " << row;
    }
    // After the loop, row is the number of entities, so row + 1 is the first row past the end and
    // must give null. With the empty map this asks for row 1.
    EXPECT_EQ(length->get_value(row + 1), nullptr);
}

// Range excludes its end, so the indices run from 0 to size - 1 and a case added to the table is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Table, MeasureEdgeCases, ::testing::Range(std::size_t{0}, measure_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test_name(measure_cases()[info.param].name);
                         });

// ==================================================================== flying distance

struct flydist_case {
    const char* name;
    std::vector<shape> shapes;
    bool centroid;
    // Both directions and the diagonal are listed, so n entities with identifiers need n x n
    // entries.
    std::map<std::string, double> cells;  // every cell of the result
};

// Squares have side 1 unless a size is given. A at x = 0 and B at x = 3 leave a gap of 3 - 1 = 2
// between outlines, while their centroids at 0.5 and 3.5 are 3 apart. In the case with three
// entities, Q at (1, 5) lies 1 above the square of side 4 and 4 above P.
const std::vector<flydist_case>& flydist_cases() {
    static const std::vector<flydist_case> table = {
        {"outlines apart, diagonal zero",
         {square("A", 0, 0), square("B", 3, 0)},
         false,
         {{"A>A", 0}, {"A>B", 2}, {"B>A", 2}, {"B>B", 0}}},
        {"centroids apart",
         {square("A", 0, 0), square("B", 3, 0)},
         true,
         {{"A>A", 0}, {"A>B", 3}, {"B>A", 3}, {"B>B", 0}}},
        {"touching polygons meet at 0",
         {square("A", 0, 0), square("B", 1, 0)},
         false,
         {{"A>A", 0}, {"A>B", 0}, {"B>A", 0}, {"B>B", 0}}},
        {"touching polygons from their centroids",
         {square("A", 0, 0), square("B", 1, 0)},
         true,
         {{"A>A", 0}, {"A>B", 1}, {"B>A", 1}, {"B>B", 0}}},
        {"a point inside a polygon is at 0",
         {square("A", 0, 0, 4), point("P", 1, 1), point("Q", 1, 5)},
         false,
         {{"A>A", 0}, {"A>P", 0}, {"A>Q", 1}, {"P>A", 0}, {"P>P", 0}, {"P>Q", 4}, {"Q>A", 1}, {"Q>P", 4}, {"Q>Q", 0}}},
        {"an entity without identifier has neither row nor column",
         {square("A", 0, 0), square("", 3, 0), point("P", 0, 4)},
         false,
         {{"A>A", 0}, {"A>P", 3}, {"P>A", 3}, {"P>P", 0}}},
        {"a text with a polygon has a cell of 0",
         {square("A", 0, 0), text("T", 10, 10)},
         false,
         {{"A>A", 0}, {"A>T", 0}, {"T>A", 0}, {"T>T", 0}}},
    };
    return table;
}

class FlyingDistanceCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FlyingDistanceCases, EveryOrderedPairOnce) {
    const flydist_case& c = flydist_cases()[GetParam()];
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* fly = make_in<tq_mod_flydist>(g.get());
    ASSERT_TRUE(map && fly);
    map->shapes = c.shapes;
    // Set in each case, also when true, so that the table does not depend on the module's default.
    fly->take_centroid = c.centroid;
    ASSERT_TRUE(link(map, fly));
    ASSERT_TRUE(run_ok(fly)) << ::testing::PrintToString(messages_of(*fly));
    const std::map<std::string, double> got = cells_of(fly->get_output_matrix(), ids_in(c.shapes));
    // The count catches surplus cells through "?". It could still agree if "?" took the place of
    // one missing cell; the lookup of each expected key below catches that.
    ASSERT_EQ(got.size(), c.cells.size());
    for (const auto& [key, value] : c.cells) {
        ASSERT_TRUE(got.count(key)) << key;
        EXPECT_NEAR(got.at(key), value, 1e-12) << key;
    }
    // The smallest cell is a diagonal 0, the largest the largest distance.
    ASSERT_TRUE(fly->minimum_cell && fly->maximum_cell);
    // The two extreme cells are pointers to values and are compared exactly, without tolerance;
    // this works because the distances in the table are small whole numbers.
    EXPECT_EQ(*static_cast<const double*>(fly->minimum_cell), 0.0);
    double largest = 0;
    for (const auto& [key, value] : c.cells) largest = std::max(largest, value);
    EXPECT_EQ(*static_cast<const double*>(fly->maximum_cell), largest);
}

INSTANTIATE_TEST_SUITE_P(Table, FlyingDistanceCases, ::testing::Range(std::size_t{0}, flydist_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test_name(flydist_cases()[info.param].name);
                         });

// Row (A - 1) x n + B holds the distance from entity A to entity B, both counted from 1. With n =
// 4, row 5 is B>A and row 6 is B>B.
TEST(FlyingDistance, SheetRowsWalkThePairs) {
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* fly = make_in<tq_mod_flydist>(g.get());
    ASSERT_TRUE(map && fly);
    map->shapes = {point("A", 0, 0), point("B", 3, 4), point("C", 0, 1), point("", 9, 9)};
    fly->take_centroid = false;
    ASSERT_TRUE(link(map, fly) && run_ok(fly));
    // The entity without identifier keeps its rows in the sheet, empty.
    const std::uint32_t n = fly->get_output_entities()->count();
    // The count is n x n over all entities, with or without identifier, so the sheet can have more
    // rows than the matrix has cells.
    ASSERT_EQ(fly->get_row_count(), n * n);
    const auto at = [&](std::uint32_t row) { return static_cast<const double*>(fly->get_value(row)); };
    // Row n + 2 is entity 2 with itself; row 2 is A>B, row n + 1 is B>A.
    ASSERT_TRUE(at(n + 2) && at(2) && at(n + 1) && at(3));
    EXPECT_EQ(*at(n + 2), 0.0);
    // A at (0, 0) and B at (3, 4) span a 3-4-5 triangle, so the result is exactly 5.
    EXPECT_EQ(*at(2), 5.0);
    EXPECT_EQ(*at(n + 1), 5.0);
    EXPECT_EQ(*at(3), 1.0);
    // Backwards, then forwards again: the cursors find the rows either way.
    EXPECT_EQ(*at(2), 5.0);
    if (n == 4) {
        EXPECT_EQ(at(4), nullptr);  // A with the entity without identifier
    }
    // Rows run from 1 to n x n; the row after the last and row 0 both give null.
    EXPECT_EQ(at(n * n + 1), nullptr);
    EXPECT_EQ(at(0), nullptr);
}

// ==================================================================== minimum distance

shape rect(const std::string& id, double x0, double y0, double x1, double y1) {
    // Takes two opposite corners and makes an object of kind rect, which is not the closed polygon
    // that poly makes. The minimum distance cases rely on the difference: a rect in the operator
    // map is passed over.
    return {id, kind::rect, {x0, y0, x1, y1}, {}};
}
// The coordinates are flat x, y pairs, and the first vertex is not repeated at the end.
shape poly(const std::string& id, std::vector<double> xy) { return {id, kind::closed, std::move(xy), {}}; }

struct mindist_case {
    const char* name;
    std::vector<shape> targets;
    std::vector<shape> operators;
    bool centroid;
    // As with the lengths, one entry per object and not per entity: each object of an entity
    // carries the entity's smallest distance.
    std::vector<double> values;  // per target object
};

// With centroids, the square of side 2 is measured from (1, 1) to the operator corner (1.5, 1.5),
// which gives the root of 0.5. In the case with lines and points, P lies inside the rect and still
// gets 2, its distance to the line, and Q gets 5 from R by 3 and 4. The bent line L is measured
// from its middle vertex (5, 5), hence hypot(5, 1); its nearer end (3, 5) would give less.
const std::vector<mindist_case>& mindist_cases() {
    static const std::vector<mindist_case> table = {
        {"a point inside an operator polygon", {point("P", 1, 1)}, {square("O", 0, 0, 4)}, false, {0}},
        {"overlapping polygons from the outline", {square("A", 0, 0, 2)}, {square("O", 1, 1, 4)}, false, {0}},
        {"overlapping polygons from a centroid outside",
         {square("A", 0, 0, 2)},
         {square("O", 1.5, 1.5, 4)},
         true,
         {std::sqrt(0.5)}},
        {"polygons at 5 and 3 give 3 to both",
         {square("A", 0, 0), square("A", 10, 0)},
         {square("O", 6, 0)},
         false,
         {3, 3}},
        {"lines and points of the operator map",
         {point("P", 0, 0), point("Q", 10, 0)},
         {line("L", {0, 2, 4, 2}), point("R", 13, 4), rect("X", 0, -1, 1, 1)},
         false,
         {2, 5}},
        {"no operator polygon or point leaves every entity without value",
         {point("P", 0, 0), square("A", 3, 0)},
         {rect("X", 0, 0, 1, 1), text("T", 2, 2)},
         false,
         {none, none}},
        {"an entity of texts only has no value",
         {text("T", 0, 0), point("P", 0, 1)},
         {point("O", 0, 4)},
         false,
         {none, 3}},
        {"points keep their position with centroids on",
         {point("P", 0, 0), line("L", {3, 5, 5, 5, 5, 3})},
         {point("O", 0, 4)},
         true,
         {4, std::hypot(5, 1)}},
        {"objects without identifier have no value",
         {point("", 0, 0), point("P", 0, 1)},
         {point("O", 0, 4)},
         false,
         {none, 3}},
        // On the slanted edge y = x / 3 in decimals, not in binary: 0, not
        // the 1e-17 a projection leaves.
        {"a point and a vertex on a slanted edge of the operator",
         {point("P", 0.3, 0.1), poly("A", {0.6, 0.2, 1.2, 0.1, 0.6, -1})},
         {poly("O", {0, 0, 3, 1, 0, 1})},
         false,
         {0, 0}},
    };
    return table;
}

class MinimumDistanceCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MinimumDistanceCases, SmallestPerEntity) {
    const mindist_case& c = mindist_cases()[GetParam()];
    owned_group g;
    auto* target = make_in<map_source>(g.get());
    auto* operators = make_in<map_source>(g.get());
    auto* mindist = make_in<tq_mod_mindist>(g.get());
    ASSERT_TRUE(target && operators && mindist);
    target->shapes = c.targets;
    operators->shapes = c.operators;
    mindist->take_centroid = c.centroid;
    // The order of the links matters: the map to measure from comes first, the operator map
    // second. The check of the output map below confirms that the first one is handed on.
    ASSERT_TRUE(link(target, mindist) && link(operators, mindist));
    ASSERT_TRUE(run_ok(mindist)) << ::testing::PrintToString(messages_of(*mindist));
    expect_values(*mindist, c.values);
    results_test::expect_no_rounding_size(results_test::sheet_lines(*mindist));
    EXPECT_EQ(mindist->get_output_map(), target->get_output_map());
    // No distance of 1e30 ever reaches the output.
    for (std::uint32_t i = 0; i < mindist->value_count; ++i)
        if (!mindist->get_output_unavailable()[i]) {
            // Looks only at values not flagged as unavailable; what a flagged entry contains is
            // left open.
            EXPECT_LT(mindist->get_output_values()[i], 1e29);
        }
}

INSTANTIATE_TEST_SUITE_P(Table, MinimumDistanceCases, ::testing::Range(std::size_t{0}, mindist_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test_name(mindist_cases()[info.param].name);
                         });

// ==================================================================== matrix operations

struct matope_case {
    const char* name;
    // One tuple per cell: from, to and flow. Pairs not listed have no cell in the input.
    std::vector<std::tuple<std::string, std::string, double>> input;
    std::map<std::string, double> sum;
    std::map<std::string, double> difference;
};

// Flows of 3 for E1>E2 and 5 for E2>E1 give a sum of 8 under E2>E1 and a difference of 2 under the
// direction of the larger flow. A missing direction counts as 0. Equal flows leave a cell of 0
// under E2>E1, not an absent one, and a diagonal cell keeps its value in the sum but becomes 0 in
// the difference.
const std::vector<matope_case>& matope_cases() {
    static const std::vector<matope_case> table = {
        {"the larger flow backwards", {{"E1", "E2", 3}, {"E2", "E1", 5}}, {{"E2>E1", 8}}, {{"E2>E1", 2}}},
        {"the larger flow forwards", {{"E1", "E2", 5}, {"E2", "E1", 3}}, {{"E2>E1", 8}}, {{"E1>E2", 2}}},
        {"one direction only", {{"E1", "E2", 4}}, {{"E2>E1", 4}}, {{"E1>E2", 4}}},
        {"equal flows", {{"E1", "E2", 4}, {"E2", "E1", 4}}, {{"E2>E1", 8}}, {{"E2>E1", 0}}},
        {"a diagonal cell",
         {{"E1", "E1", 7}, {"E1", "E2", 1}},
         {{"E1>E1", 7}, {"E2>E1", 1}},
         {{"E1>E1", 0}, {"E1>E2", 1}}},
        {"a cell of 0 is present", {{"E2", "E1", 0}}, {{"E2>E1", 0}}, {{"E2>E1", 0}}},
    };
    return table;
}

class MatrixOperationCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MatrixOperationCases, SumAndDifference) {
    const matope_case& c = matope_cases()[GetParam()];
    // Each mode gets its own group, source and module, so nothing from the sum run can carry over
    // to the difference run.
    for (const bool sum : {true, false}) {
        SCOPED_TRACE(sum ? "sum" : "difference");
        owned_group g;
        auto* flows = make_in<flow_source>(g.get());
        auto* fold = make_in<tq_mod_matope>(g.get());
        ASSERT_TRUE(flows && fold);
        // The points supply the entity list, and with it the row order of the sheet; the cells
        // alone would not say that E2 exists when no flow names it.
        flows->shapes = {point("E1", 0, 0), point("E2", 1, 0)};
        flows->cells = c.input;
        fold->is_sum = sum;
        ASSERT_TRUE(link(flows, fold));
        ASSERT_TRUE(run_ok(fold)) << ::testing::PrintToString(messages_of(*fold));
        // Compares whole maps, so a missing, surplus or misplaced cell fails as well as a wrong
        // value. Exact equality is fine here because the flows are small whole numbers.
        EXPECT_EQ(cells_of(fold->get_output_matrix(), {"E1", "E2"}), sum ? c.sum : c.difference);
        // The sheet: rows (A - 1) x n + B.
        EXPECT_EQ(fold->get_row_count(), 4u);
        const std::map<std::string, double>& want = sum ? c.sum : c.difference;
        // The keys in sheet order for n = 2: row 3 is (2 - 1) x 2 + 1, that is E2>E1.
        const char* keys[] = {"E1>E1", "E1>E2", "E2>E1", "E2>E2"};
        for (std::uint32_t row = 1; row <= 4; ++row) {
            const auto* v = static_cast<const double*>(fold->get_value(row));
            // Tests only whether the row has a value; the values themselves were compared through
            // the matrix above. A cell of 0 must therefore give a pointer, and an absent cell
            // null.
            EXPECT_EQ(v != nullptr, want.count(keys[row - 1]) == 1) << keys[row - 1];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MatrixOperationCases, ::testing::Range(std::size_t{0}, matope_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test_name(matope_cases()[info.param].name);
                         });

// ==================================================================== inputs that do not fit

TEST(MeasureModules, MissingInputsFailWithTheirMessage) {
    const std::string not_set = text_of("err_mod_input_not_set");
    // No map, or no entity list, from the single map parent.
    for (const int which : {0, 1}) {
        SCOPED_TRACE(which);
        owned_group g;
        auto* map = make_in<map_source>(g.get());
        auto* other = make_in<map_source>(g.get());
        ASSERT_TRUE(map && other);
        map->shapes = {square("A", 0, 0)};
        other->shapes = {point("O", 5, 5)};
        // Exactly one of the two outputs is withheld per pass, so a module that checks only for
        // the other one would be found out.
        if (which == 0) map->give_map = false;
        if (which == 1) map->give_entities = false;
        auto* length = make_in<tq_mod_length>(g.get());
        auto* surface = make_in<tq_mod_surface>(g.get());
        auto* fly = make_in<tq_mod_flydist>(g.get());
        auto* mindist = make_in<tq_mod_mindist>(g.get());
        ASSERT_TRUE(length && surface && fly && mindist);
        // The minimum distance module gets an intact operator map as its second input, so its
        // failure can only come from the first.
        ASSERT_TRUE(link(map, length) && link(map, surface) && link(map, fly) && link(map, mindist) &&
                    link(other, mindist));
        // The vector of base pointers is spelled out because a braced list of four different
        // pointer types has no common type to deduce.
        for (tq_mod_gen* m : std::vector<tq_mod_gen*>{length, surface, fly, mindist}) {
            EXPECT_FALSE(run_ok(m));
            EXPECT_TRUE(has_message(*m, not_set)) << ::testing::PrintToString(messages_of(*m));
            // Both getters are asked of each module, whichever kind of result it makes: after a
            // failed run neither may offer one.
            EXPECT_EQ(m->get_output_values(), nullptr);
            EXPECT_EQ(m->get_output_matrix(), nullptr);
        }
    }
    {
        // The operator map missing, and one of the two inputs only.
        owned_group g;
        auto* map = make_in<map_source>(g.get());
        auto* empty = make_in<map_source>(g.get());
        auto* mindist = make_in<tq_mod_mindist>(g.get());
        auto* alone = make_in<tq_mod_mindist>(g.get());
        ASSERT_TRUE(map && empty && mindist && alone);
        map->shapes = {point("P", 0, 0)};
        // The target map is intact here, so this run fails on the second input, the reverse of the
        // loop above.
        empty->give_map = false;
        ASSERT_TRUE(link(map, mindist) && link(empty, mindist) && link(map, alone));
        EXPECT_FALSE(run_ok(mindist));
        EXPECT_TRUE(has_message(*mindist, not_set));
        // With a single link only the failure and the absent result are required, not a particular
        // message.
        EXPECT_FALSE(run_ok(alone));
        EXPECT_EQ(alone->get_output_values(), nullptr);
        // Nothing of the parent is lost.
        EXPECT_EQ(map->get_output_map()->count(), 1u);
    }
    {
        // An empty matrix, and no parent at all.
        owned_group g;
        auto* flows = make_in<flow_source>(g.get());
        ASSERT_TRUE(flows);
        // The source has entities but no cells, so the fold fails for want of a matrix and not for
        // want of entities.
        flows->shapes = {point("E1", 0, 0), point("E2", 1, 0)};
        auto* fold = make_in<tq_mod_matope>(g.get());
        auto* unlinked = make_in<tq_mod_matope>(g.get());
        ASSERT_TRUE(fold && unlinked && link(flows, fold));
        EXPECT_FALSE(run_ok(fold));
        EXPECT_TRUE(has_message(*fold, not_set));
        EXPECT_EQ(fold->get_output_matrix(), nullptr);
        EXPECT_FALSE(run_ok(unlinked));
        EXPECT_EQ(unlinked->get_output_matrix(), nullptr);
    }
}

TEST(FlyingDistance, MatrixBeyondMemoryFailsNamingTheEntities) {
    // 46,341 entities make more cells than a hash table holds.
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* fly = make_in<tq_mod_flydist>(g.get());
    ASSERT_TRUE(map && fly);
    // The square of 46,341 is 2,147,488,281, just above 2,147,483,647, the largest signed 32-bit
    // number; one entity fewer gives 2,147,395,600, which is still below it. The product does fit
    // in 32 unsigned bits.
    const std::uint32_t n = 46341;
    map->shapes.reserve(n);
    // Lays the points on a grid 300 wide, so no two coincide: the remainder gives x and the whole
    // quotient y, and P301 lands on (1, 1).
    for (std::uint32_t i = 0; i < n; ++i) map->shapes.push_back(point("P" + std::to_string(i), i % 300, i / 300));
    ASSERT_TRUE(link(map, fly));
    EXPECT_FALSE(run_ok(fly));
    // The count is looked for as plain digits, so a message that wrote it with a thousands
    // separator would not match.
    EXPECT_TRUE(has_message(*fly, std::to_string(n))) << ::testing::PrintToString(messages_of(*fly));
    EXPECT_EQ(fly->get_output_matrix(), nullptr);
}

// ==================================================================== parameters

TEST(MeasureModules, ParametersRoundTrip) {
    owned_group g;
    auto* fly = make_in<tq_mod_flydist>(g.get());
    auto* mindist = make_in<tq_mod_mindist>(g.get());
    auto* fold = make_in<tq_mod_matope>(g.get());
    ASSERT_TRUE(fly && mindist && fold);
    // The defaults of a new module.
    EXPECT_TRUE(fly->take_centroid);
    EXPECT_FALSE(mindist->take_centroid);
    EXPECT_TRUE(fold->is_sum);
    // Each parameter is turned to the opposite of its default. A load that did nothing would leave
    // the default in the new module and fail the checks at the end.
    fly->take_centroid = false;
    mindist->take_centroid = true;
    fold->is_sum = false;
    kel_owned<kel_data_tree> a(fly->save_parameters()), b(mindist->save_parameters()), c(fold->save_parameters());
    ASSERT_TRUE(a && b && c);
    // Loads into new modules and not back into the saved ones, which already hold the changed
    // values and would pass without any loading.
    auto* fly2 = make_in<tq_mod_flydist>(g.get());
    auto* mindist2 = make_in<tq_mod_mindist>(g.get());
    auto* fold2 = make_in<tq_mod_matope>(g.get());
    ASSERT_TRUE(fly2 && mindist2 && fold2);
    // The chain stops at the first load that fails; the modules after it then keep their defaults,
    // and their checks below fail as well.
    EXPECT_TRUE(fly2->load_parameters(a.get()) && mindist2->load_parameters(b.get()) &&
                fold2->load_parameters(c.get()));
    EXPECT_FALSE(fly2->take_centroid);
    EXPECT_TRUE(mindist2->take_centroid);
    EXPECT_FALSE(fold2->is_sum);
}

}  // namespace measures_cases_test
