// The overlay modules on small maps whose answers are known: the edge
// cases of inclusion, intersection, union and aggregation in one table,
// inputs that do not fit, and the parameters as stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"
#include "modules/spatial/overlay/mod_union.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace overlay_cases_test {

using namespace overlay_parents;

// The third value is called union_of because union is a C++ keyword.
enum class op { inclusion, intersection, union_of, aggregation };

// NaN is unequal even to itself, so the code below looks for it with std::isnan and not with ==.
// It marks a missing data value on the way in as well as a missing aggregate on the way out.
const double none = std::numeric_limits<double>::quiet_NaN();  // an unavailable aggregate

// The table fills this struct by position, and a row has to spell out the defaults before the
// field it wants to set. A new field belongs at the end: one put in the middle would shift the
// values of the rows, and a bool or an int may take its neighbour's value without an error.
struct edge_case {
    const char* name;
    op module;
    std::vector<shape> first;     // container, target, first map, or the aggregation's target zones
    std::vector<shape> second;    // contained, operator, second map, or the aggregation's data
    // Being a set, this holds an entity once however many objects it has; the next field tells the
    // number of parts.
    std::set<std::string> kept;   // identifiers of the output map (not for the aggregation)
    int objects = -1;             // objects of the output map; -1: not checked
    // When this is set the run has to fail, and the expected identifiers and aggregates of the row
    // are not looked at.
    const char* error = nullptr;  // the message key when the run fails
    // This and the next field reach only the inclusion module; the other rows repeat them just to
    // get to later fields.
    bool fully = true;
    bool exclusion = false;
    std::vector<double> values = {};  // the aggregation's data values
    tq_agreg_type type = tq_agreg_type::sum;
    // The length counts too: it must equal the number of values the module gives, one per object
    // of the target map, including zones that share an identifier.
    std::vector<double> aggregates = {};  // per target zone
    std::string first_projection = "";
    std::string second_projection = "";
    std::vector<std::string> first_columns = {};
    std::vector<std::string> second_columns = {};
};

// The coordinates are one flat list, x then y for each vertex: {-1, 1, 5, 1, 5, 2, -1, 2} is a
// polygon of four vertices.
shape poly(const std::string& id, std::vector<double> xy) { return {id, kind::closed, std::move(xy), {}}; }
// The shape is taken and returned by value, so a row of the table can wrap square() or point() in
// place.
shape with_data(shape s, std::vector<std::string> data) {
    s.data = std::move(data);
    return s;
}

// Modules report the text of a message, not its key, so a key must go through here before it is
// searched for in messages_of.
std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Partial inclusion goes by vertices: S, from 3 to 5 both ways, has its corner (3, 3)
// inside the container from 0 to 4 and is kept. X crosses the same container between y = 1 and y =
// 2, but its vertices lie at x = -1 and x = 5, so it is dropped.
const std::vector<edge_case>& cases() {
    static const std::vector<edge_case> table = {
        // ---- inclusion (container, contained)
        {"point on the container's edge is inside",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {point("on", 4, 2), point("in", 1, 1), point("out", 5, 5)},
         {"on", "in"}},
        {"straddling polygon dropped when fully included",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("S", 3, 3, 2), square("I", 1, 1)},
         {"I"}},
        {"straddling polygon kept with partial inclusion",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("S", 3, 3, 2), square("I", 1, 1)},
         {"I", "S"},
         -1,
         nullptr,
         false},
        {"crossing without a vertex inside dropped even partially",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {poly("X", {-1, 1, 5, 1, 5, 2, -1, 2}), square("I", 1, 1)},
         {"I"},
         -1,
         nullptr,
         false},
        {"concave container: vertices inside, a side outside",
         op::inclusion,
         {poly("U", {0, 0, 6, 0, 6, 6, 4, 6, 4, 2, 2, 2, 2, 6, 0, 6})},
         {line("L", {1, 5, 5, 5}), line("M", {1, 1, 5, 1})},
         {"M"}},
        {"an entity of two parts, one inside, is copied whole",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("T", 1, 1), square("T", 8, 8), square("O", 9, 9)},
         {"T"},
         2},
        {"in exclusion neither part of that entity",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("T", 1, 1), square("T", 8, 8), square("O", 9, 9)},
         {"O"},
         1,
         nullptr,
         true,
         true},
        {"objects without identifier never kept",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("", 1, 1), square("I", 2, 2)},
         {"I"},
         1},
        {"objects without identifier never kept in exclusion",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("", 9, 9), square("O", 8, 8)},
         {"O"},
         1,
         nullptr,
         true,
         true},
        {"copies keep their data values",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {with_data(square("I", 1, 1), {"12", "abc"})},
         {"I"},
         1},
        {"a container of polylines only",
         op::inclusion,
         {line("L", {0, 0, 4, 0, 4, 4})},
         {square("I", 1, 1)},
         {},
         -1,
         "err_no_closed_poly"},
        {"a container of polylines only, in exclusion",
         op::inclusion,
         {line("L", {0, 0, 4, 0, 4, 4})},
         {square("I", 1, 1)},
         {},
         -1,
         "err_no_closed_poly",
         true,
         true},
        {"exclusion with every entity inside",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {square("I", 1, 1), point("P", 2, 2)},
         {},
         -1,
         "err_incl_empty",
         true,
         true},
        {"rectangles and texts are never inside",
         op::inclusion,
         {square("C", 0, 0, 4)},
         {{"R", kind::rect, {1, 1, 2, 2}, {}}, point("P", 2, 2)},
         {"P"}},
        // ---- intersection (target, operator)
        {"two identical points", op::intersection, {point("P", 2, 2), point("Q", 3, 3)}, {point("op", 2, 2)}, {"P"}},
        {"polyline inside an operator polygon",
         op::intersection,
         {line("L", {1, 1, 2, 2}), line("F", {9, 9, 10, 9})},
         {square("op", 0, 0, 4)},
         {"L"}},
        {"operator polyline beside a target polygon",
         op::intersection,
         {square("T", 0, 0, 1), square("U", 5, 5)},
         {line("op", {2, 0, 2, 3, 6, 6})},
         {"U"}},
        {"target polygon containing the operator polygon",
         op::intersection,
         {square("T", 0, 0, 10)},
         {square("op", 4, 4)},
         {"T"}},
        {"point on an operator polyline",
         op::intersection,
         {point("P", 1, 0), point("Q", 1, 1)},
         {line("op", {0, 0, 2, 0})},
         {"P"}},
        {"an entity partly meeting the operator",
         op::intersection,
         {square("T", 0, 0), square("T", 20, 20), square("V", 30, 30)},
         {square("op", 0.5, 0.5)},
         {"T"},
         2},
        {"disjoint maps", op::intersection, {square("T", 0, 0)}, {square("op", 5, 5)}, {}, -1, "err_inter_empty"},
        // ---- union
        {"two maps one after the other",
         op::union_of,
         {square("A", 0, 0), square("B", 1, 0)},
         {with_data(square("C", 2, 0), {"7"})},
         {"A", "B", "C"},
         3},
        {"one identifier in two inputs is one entity",
         op::union_of,
         {square("A", 0, 0)},
         {square("A", 5, 5)},
         {"A"},
         2},
        {"another projection",
         op::union_of,
         {square("A", 0, 0)},
         {square("B", 5, 5)},
         {},
         -1,
         "err_not_same_proj",
         true,
         false,
         {},
         tq_agreg_type::sum,
         {},
         "pj_lambert93",
         "pj_mercator"},
        {"the same columns in another order",
         op::union_of,
         {square("A", 0, 0)},
         {square("B", 5, 5)},
         {},
         -1,
         "err_not_same_datainmap",
         true,
         false,
         {},
         tq_agreg_type::sum,
         {},
         "",
         "",
         {"POP", "AREA"},
         {"AREA", "POP"}},
        // ---- aggregation (zones, data)
        {"a data polygon across two zones counts for neither",
         op::aggregation,
         {square("Z1", 0, 0, 4), square("Z2", 4, 0, 4)},
         {square("d1", 3, 1, 2), square("d2", 1, 1)},
         {},
         -1,
         nullptr,
         true,
         false,
         {10, 5},
         tq_agreg_type::sum,
         {5, none}},
        {"a point on a shared border counts for the first zone",
         op::aggregation,
         {square("Z1", 0, 0, 4), square("Z2", 4, 0, 4)},
         {point("b", 4, 2), point("i", 5, 1)},
         {},
         -1,
         nullptr,
         true,
         false,
         {10, 5},
         tq_agreg_type::sum,
         {10, 5}},
        {"values missing are ignored",
         op::aggregation,
         {square("Z1", 0, 0, 4), square("Z2", 4, 0, 4)},
         {point("a", 1, 1), point("b", 5, 1), point("c", 2, 2)},
         {},
         -1,
         nullptr,
         true,
         false,
         {1, none, 3},
         tq_agreg_type::sum,
         {4, none}},
        {"count whatever the values",
         op::aggregation,
         {square("Z1", 0, 0, 4)},
         {point("a", 1, 1), point("b", 2, 2), point("c", 3, 3)},
         {},
         -1,
         nullptr,
         true,
         false,
         {-7, 0, 100},
         tq_agreg_type::count,
         {3}},
        {"average of one object is its value",
         op::aggregation,
         {square("Z1", 0, 0, 4), square("Z2", 4, 0, 4)},
         {point("a", 1, 1), point("b", 5, 1), point("c", 6, 2)},
         {},
         -1,
         nullptr,
         true,
         false,
         {2.5, 1, 4},
         tq_agreg_type::average,
         {2.5, 2.5}},
        {"rectangle zones, polyline and rectangle data",
         op::aggregation,
         {{"R", kind::rect, {0, 0, 4, 4}, {}}},
         {line("l", {1, 1, 2, 3}), {"r", kind::rect, {1, 1, 2, 2}, {}}, line("x", {1, 1, 6, 1})},
         {},
         -1,
         nullptr,
         true,
         false,
         {1, 2, 40},
         tq_agreg_type::sum,
         {3}},
        {"zones sharing an identifier share their sum",
         op::aggregation,
         {square("Z", 0, 0, 2), square("Z", 10, 0, 2), square("Y", 20, 0, 2)},
         {point("a", 1, 1), point("b", 11, 1)},
         {},
         -1,
         nullptr,
         true,
         false,
         {3, 4},
         tq_agreg_type::sum,
         {7, 7, none}},
        {"a data entity of two parts counts once",
         op::aggregation,
         {square("Z1", 0, 0, 4), square("Z2", 4, 0, 4)},
         {point("a", 1, 1), point("a", 5, 1)},
         {},
         -1,
         nullptr,
         true,
         false,
         {6, 6},
         tq_agreg_type::count,
         {1, none}},
    };
    // Rows are known by their index, and the test names are made from their texts. Full inclusion
    // needs more than vertices: L runs from (1, 5) to (5, 5) with both ends in the arms of the U,
    // but crosses the gap between x = 2 and x = 4 and is dropped, while M at y = 1 stays within
    // the base.
    return table;
}

// The parameter is an index into cases(), which the test body and the name generator both use to
// find the row.
class OverlayEdgeCases : public ::testing::TestWithParam<std::size_t> {};

// Builds two sources and the module of the row, links and runs them, then ends in one of three
// ways: the error expected, the aggregates per zone, or the objects of the output map. The first
// two return early.
TEST_P(OverlayEdgeCases, KeepWhatTheRulesSay) {
    const edge_case& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    owned_group g;
    const bool aggregation = c.module == op::aggregation;
    auto* a = make_in<map_source>(g.get());
    // Only the aggregation's second source is made with values; the other overlays work on the
    // maps alone.
    auto* b = make_in<map_source>(g.get(), aggregation);
    ASSERT_TRUE(a && b);
    a->shapes = c.first;
    b->shapes = c.second;
    a->projection = c.first_projection;
    b->projection = c.second_projection;
    a->columns = c.first_columns;
    b->columns = c.second_columns;
    for (const double v : c.values) {
        // A missing value becomes 0 with its flag set: {1, none, 3} gives the values 1, 0, 3 and
        // the flags 0, 1, 0. In that row the flag matters for Z2, whose only point has no value:
        // taken as a real 0 it would give a sum of 0 where none is expected.
        b->values.push_back(std::isnan(v) ? 0.0 : v);
        b->flags.push_back(std::isnan(v) ? 1 : 0);
    }
    tq_mod_gen* m = nullptr;
    // The settings are made before linking and running. Inside the switch a new module is checked
    // before its setters are called; the cases without setters leave that to the check of m below.
    switch (c.module) {
        case op::inclusion: {
            auto* inclusion = make_in<tq_mod_inclus>(g.get());
            ASSERT_TRUE(inclusion);
            inclusion->set_fully_included(c.fully);
            inclusion->set_exclusion(c.exclusion);
            m = inclusion;
            break;
        }
        case op::intersection:
            m = make_in<tq_mod_inters>(g.get());
            break;
        case op::union_of:
            m = make_in<tq_mod_union>(g.get());
            break;
        case op::aggregation: {
            auto* agreg = make_in<tq_mod_agreg>(g.get());
            ASSERT_TRUE(agreg);
            agreg->set_agreg_type(c.type);
            m = agreg;
            break;
        }
    }
    // The order of the links gives the roles: a becomes the first input (container, target, first
    // map or zones) and b the second.
    ASSERT_TRUE(m && link(a, m) && link(b, m));
    // The sources' maps are read before m runs, so they must already exist once the links are
    // made. The counts are kept to show afterwards that the run neither added nor removed objects
    // in its inputs.
    const std::uint32_t first_count = a->get_output_map()->count();
    const std::uint32_t second_count = b->get_output_map()->count();
    const bool ok = run_ok(m);
    // The inputs are only read.
    EXPECT_EQ(a->get_output_map()->count(), first_count);
    EXPECT_EQ(b->get_output_map()->count(), second_count);
    if (c.error) {
        EXPECT_FALSE(ok);
        const std::vector<std::string> messages = messages_of(*m);
        // The message may stand anywhere among those reported, so other messages beside it do not
        // fail the row.
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of(c.error)), messages.end())
            << ::testing::PrintToString(messages);
        // A failed run must leave no output map behind for a later module to pick up.
        EXPECT_EQ(m->get_output_map(), nullptr);
        return;
    }
    ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*m));
    // The aggregation is checked on its values and leaves here: its output map is the one of the
    // target zones, so the check below for a separate map would not hold.
    if (aggregation) {
        const double* v = m->get_output_values();
        const std::uint8_t* flags = m->get_output_unavailable();
        ASSERT_TRUE(v && flags);
        ASSERT_EQ(m->value_count, c.aggregates.size());
        // In the first aggregation row, d1 spans x from 3 to 5 over the border at x = 4, so its 10
        // goes to neither zone. d2 lies within Z1, which gets 5, and Z2 gathers nothing and must
        // be flagged.
        for (std::size_t i = 0; i < c.aggregates.size(); ++i) {
            EXPECT_EQ(flags[i], std::isnan(c.aggregates[i]) ? 1 : 0) << "zone " << i + 1;
            // What is stored for an unavailable zone is left open; only its flag is compared.
            if (!std::isnan(c.aggregates[i])) {
                EXPECT_DOUBLE_EQ(v[i], c.aggregates[i]) << "zone " << i + 1;
            }
        }
        return;
    }
    const kel_vect_list* out = m->get_output_map();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ids_of(out), c.kept);
    // The identifiers alone can't tell whether an entity was copied whole: T with its two parts
    // gives the set {"T"} either way, but only a whole copy gives 2 objects.
    if (c.objects >= 0) {
        EXPECT_EQ(out->count(), std::uint32_t(c.objects));
    }
    // The output is a map of its own, built from the map whose objects it
    // keeps, with their data values.
    const kel_vect_list* source = c.module == op::inclusion ? b->get_output_map() : a->get_output_map();
    EXPECT_NE(out, source);
    EXPECT_EQ(out->projection_key, source->projection_key);
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(out)) {
        // The shapes searched are those of the source chosen above: the second list for the
        // inclusion, which keeps contained objects, and the first for the others.
        for (const shape& s : c.module == op::inclusion ? c.second : c.first) {
            // Objects and shapes are matched by identifier, since the output may hold fewer
            // objects than the source and positions need not agree. Shapes without data have
            // nothing to compare.
            if (s.data.empty() || !o->entity_key() || o->entity_key()->to_utf8() != s.id) continue;
            ASSERT_TRUE(o->get_data());
            ASSERT_EQ(o->get_data()->get_count(), s.data.size());
            // Data items count from 1 in the object and from 0 in the shape, hence the i + 1.
            for (std::uint32_t i = 0; i < s.data.size(); ++i)
                EXPECT_EQ(o->get_data()->get_item(i + 1)->to_utf8(), s.data[i]);
        }
    }
}

// Range leaves out its upper end, so the indexes run from 0 to the last row and a row added to the
// table becomes a test without further change.
INSTANTIATE_TEST_SUITE_P(Table, OverlayEdgeCases, ::testing::Range(std::size_t{0}, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique. "container's edge" becomes
                             // "container_s_edge", so two rows must differ in more than
                             // punctuation. The cast is needed because std::isalnum is undefined
                             // for negative char values.
                             std::string name;
                             for (const char ch : std::string(cases()[info.param].name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ---- the aggregation's output as the sheet and the representations read it

TEST(OverlayAggregation, ExtremesAndSheetRowsFollowTheTargets) {
    owned_group g;
    auto* zones = make_in<map_source>(g.get());
    auto* data = make_in<map_source>(g.get(), true);
    auto* agreg = make_in<tq_mod_agreg>(g.get());
    ASSERT_TRUE(zones && data && agreg);
    // Zone sums 5, none, 2, 5 and 2: the first smallest and the first
    // largest, map positions from 1.
    zones->shapes = {square("Z1", 0, 0), square("Z2", 10, 0), square("Z3", 20, 0), square("Z4", 30, 0),
                     square("Z5", 40, 0)};
    // Each zone holds one point at most, so its sum is the value of that point: a falls in Z1, b
    // in Z3, c in Z4 and d in Z5. Z2 stays empty.
    data->shapes = {point("a", 0.5, 0.5), point("b", 20.5, 0.5), point("c", 30.5, 0.5), point("d", 40.5, 0.5)};
    data->values = {5, 2, 5, 2};
    ASSERT_TRUE(link(zones, agreg) && link(data, agreg));
    ASSERT_TRUE(run_ok(agreg));
    // Z2 must stay out of the comparison: counted as 0 it would be the smallest, and the index
    // would be 2.
    EXPECT_EQ(agreg->minimum_index, 3);
    EXPECT_EQ(agreg->maximum_index, 1);
    // The aggregation hands on the zones' own map and entities, the same pointers and not copies,
    // so its rows line up with the target objects.
    EXPECT_EQ(agreg->get_output_map(), zones->get_output_map());
    EXPECT_EQ(agreg->get_output_entities(), zones->get_output_entities());
    const double expected[] = {5, none, 2, 5, 2};
    for (std::uint32_t row = 1; row <= 5; ++row) {
        // get_value gives an untyped pointer to the double of a row, or null where the zone is
        // unavailable. Rows count from 1, so the expected array is read at row - 1.
        const auto* v = static_cast<const double*>(agreg->get_value(row));
        if (std::isnan(expected[row - 1])) {
            EXPECT_EQ(v, nullptr) << row;
        } else {
            ASSERT_NE(v, nullptr) << row;
            EXPECT_DOUBLE_EQ(*v, expected[row - 1]) << row;
        }
    }
    // Rows just outside 1 to 5 give null too, so a caller can't tell them from an unavailable zone
    // by the result alone.
    EXPECT_EQ(agreg->get_value(0), nullptr);
    EXPECT_EQ(agreg->get_value(6), nullptr);
    // Nothing gathered anywhere: every zone unavailable, both extremes 1.
    data->values = {0, 0, 0, 0};
    data->flags = {1, 1, 1, 1};
    // The source has to run again so that its outputs take the new values and flags before the
    // aggregation reads them.
    data->run();
    ASSERT_TRUE(run_ok(agreg));
    // An extreme of 1 therefore does not prove that zone 1 has a value; whoever uses the index
    // must still see whether get_value gives null.
    EXPECT_EQ(agreg->minimum_index, 1);
    EXPECT_EQ(agreg->maximum_index, 1);
    for (std::uint32_t row = 1; row <= 5; ++row) EXPECT_EQ(agreg->get_value(row), nullptr) << row;
}

// ---- inputs that do not fit: the message, and nothing lost

TEST(OverlayBadInput, MissingInputsFailWithTheirMessage) {
    for (const op which : {op::inclusion, op::intersection, op::union_of, op::aggregation}) {
        SCOPED_TRACE(int(which));
        owned_group g;
        auto* a = make_in<map_source>(g.get());
        auto* b = make_in<map_source>(g.get(), which == op::aggregation);
        ASSERT_TRUE(a && b);
        a->shapes = {square("A", 0, 0)};
        b->shapes = {square("B", 0, 0)};
        a->give_map = false;  // the first input has nothing to give
        // The union accepts a single map, as the next test shows, so it fails only when the second
        // source gives nothing either. For the other three, the missing first input is enough.
        b->give_map = which != op::union_of;
        // The branches make pointers to different classes, which have no common type for the
        // conditional operator; the casts bring them to their base.
        tq_mod_gen* m = which == op::inclusion      ? static_cast<tq_mod_gen*>(make_in<tq_mod_inclus>(g.get()))
                        : which == op::intersection ? static_cast<tq_mod_gen*>(make_in<tq_mod_inters>(g.get()))
                        : which == op::union_of     ? static_cast<tq_mod_gen*>(make_in<tq_mod_union>(g.get()))
                                                    : static_cast<tq_mod_gen*>(make_in<tq_mod_agreg>(g.get()));
        // Linking has to succeed even though a source gives no map: the lack is found when the
        // module runs.
        ASSERT_TRUE(m && link(a, m) && link(b, m));
        EXPECT_FALSE(run_ok(m));
        const std::vector<std::string> messages = messages_of(*m);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_EQ(m->get_output_values(), nullptr);
    }
}

TEST(OverlayBadInput, OneInputIsNotEnoughForTheTwoMapOverlays) {
    owned_group g;
    auto* a = make_in<map_source>(g.get());
    auto* inclusion = make_in<tq_mod_inclus>(g.get());
    auto* union_of = make_in<tq_mod_union>(g.get());
    ASSERT_TRUE(a && inclusion && union_of);
    // Two squares with one identifier make one entity of two objects, which the last two checks of
    // this test count separately.
    a->shapes = {square("A", 0, 0), square("A", 3, 3)};
    ASSERT_TRUE(link(a, inclusion) && link(a, union_of));
    // The missing link can be seen before running, and a run tried all the same must fail and
    // leave no map.
    EXPECT_FALSE(inclusion->inputs_complete());
    EXPECT_FALSE(run_ok(inclusion));
    EXPECT_EQ(inclusion->get_output_map(), nullptr);
    // The union of one map is a copy of it, entities included.
    ASSERT_TRUE(run_ok(union_of));
    // One input is no shortcut for the union: it must still build a map of its own and not hand on
    // the pointer of its source.
    ASSERT_NE(union_of->get_output_map(), a->get_output_map());
    EXPECT_EQ(union_of->get_output_map()->count(), 2u);
    EXPECT_EQ(union_of->get_output_entities()->count(), 1u);
}

// ---- parameters

TEST(OverlayParameters, InclusionReadsOlderDocumentsAndWritesItsTwoKeys) {
    owned_group g;
    auto* m = make_in<tq_mod_inclus>(g.get());
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->fully_included());
    EXPECT_FALSE(m->exclusion());
    // One document to load: the extra key written into it, the value of that key, and the full
    // inclusion that must be read from it.
    struct row {
        const char* key;  // a boolean written beside the module's own keys; null: none
        bool value;
        bool fully;
    };
    // With neither key present, full inclusion reads as false, although a new module starts with
    // true. The key is_all_point gives its own value, true or false, when fully_included is
    // absent.
    for (const row r : {row{nullptr, false, false}, row{"is_all_point", true, true}, row{"is_all_point", false, false},
                        row{"fully_included", true, true}}) {
        SCOPED_TRACE(r.key ? r.key : "none");
        // The module starts from the opposite of the expected value, so a load that left the
        // setting alone would fail.
        m->set_fully_included(!r.fully);
        kel_owned<kel_data_tree> tree(make_in<tq_mod_inclus>(g.get())->save_parameters());
        ASSERT_TRUE(tree);
        // The tree comes from a new module and already holds both current keys. They are removed
        // first, or fully_included would still be there beside the older key under test.
        for (const char* key : {"fully_included", "exclusion"})
            if (kel_data_tree* c = tree->find_child_named(key)) tree->delete_child(c);
        if (r.key) {
            ASSERT_TRUE(tree->set_child_boolean(r.key, r.value ? 1 : 0));
        }
        ASSERT_TRUE(tree->set_child_boolean("exclusion", 1));
        EXPECT_TRUE(m->load_parameters(tree.get()));
        EXPECT_EQ(m->fully_included(), r.fully);
        EXPECT_TRUE(m->exclusion());
    }
    // The loop left exclusion on, so it is turned off here and the 0 found in the saved tree has
    // to come from the setter.
    m->set_fully_included(true);
    m->set_exclusion(false);
    kel_owned<kel_data_tree> saved(m->save_parameters());
    ASSERT_TRUE(saved);
    // The older key is read but not written: a saved tree holds fully_included and no
    // is_all_point.
    EXPECT_EQ(saved->find_child_named("is_all_point"), nullptr);
    ASSERT_NE(saved->find_child_named("fully_included"), nullptr);
    EXPECT_EQ(saved->find_child_named("fully_included")->get_boolean(), 1);
    ASSERT_NE(saved->find_child_named("exclusion"), nullptr);
    EXPECT_EQ(saved->find_child_named("exclusion")->get_boolean(), 0);
}

TEST(OverlayParameters, AggregationTypeOutsideTheThreeReadsAsSum) {
    owned_group g;
    auto* m = make_in<tq_mod_agreg>(g.get());
    ASSERT_TRUE(m);
    // Stored 1 and 2 are the average and the count; 7 and -1 lie outside the known types and must
    // become the sum.
    for (const auto& [stored, read] : {std::pair{1, tq_agreg_type::average}, std::pair{2, tq_agreg_type::count},
                                       std::pair{7, tq_agreg_type::sum}, std::pair{-1, tq_agreg_type::sum}}) {
        // Starting from count shows that an unknown number is really turned into the sum: if the
        // load ignored it, count would remain.
        m->set_agreg_type(tq_agreg_type::count);
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree && tree->set_child_integer("agreg_type", stored));
        EXPECT_TRUE(m->load_parameters(tree.get()));
        EXPECT_EQ(m->agreg_type(), read) << stored;
    }
}

}  // namespace overlay_cases_test
