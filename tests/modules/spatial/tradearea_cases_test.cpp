// The trade area module on small maps: the sharing rule at its edges
// (distance equal to the radius, poles at distance 0, one pole, distances
// 1 and 3, unreached zones and poles, zero weights, negative values), the
// area split of distribute_data, the groups and their names, the inputs it
// refuses with their messages, the output type held while the module feeds
// another, and the parameter tree.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "modules/spatial/winner/mod_winner.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace tradearea_cases_test {

using namespace overlay_parents;
using share_row = std::vector<std::optional<double>>;  // per pole; none: excluded
// In a share row, none says that the pole takes no part in that entity. This differs from 0, since
// a pole within the radius can still earn nothing.
constexpr std::optional<double> none = std::nullopt;

// The expected texts are looked up by key, so the tests compare whole messages without repeating
// their wording here.
std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// The module's messages: those of the keys, then the engine's line naming
// the failed module.
void expect_messages(const tq_mod_tradearea& trade, const std::vector<std::string>& keys) {
    std::vector<std::string> want;
    for (const std::string& key : keys) want.push_back(text_of(key.c_str()));
    std::vector<std::string> got = messages_of(trade);
    // The size is checked before back() and pop_back(), which need a non-empty vector. ASSERT
    // leaves only this helper, so the calling test carries on after such a failure. With an empty
    // key list, the engine's line must be the sole message.
    ASSERT_EQ(got.size(), want.size() + 1) << ::testing::PrintToString(got);
    EXPECT_NE(got.back().find("Trade area"), std::string::npos);
    got.pop_back();
    EXPECT_EQ(got, want);
}

// The corners are flat x, y pairs around the box, and the first one is not repeated: rect("e", 10,
// 0, 1, 3) gives (10,0), (11,0), (11,3), (10,3), an area of 3.
inline shape rect(const std::string& id, double x, double y, double w, double h) {
    return {id, kind::closed, {x, y, x + w, y, x + w, y + h, x, y + h}, {}};
}

// A numeric source that can withhold its values (and flags).
class source : public map_source {
public:
    explicit source(dg_mod_group* group) : map_source(group, true) {}
    // The base compute fills the output first; with give_values off, the two arrays are then
    // dropped and the map stays. Pointers and counts are reset together, so no count is left
    // without its array and no deleted pointer remains. The answer is still true: the source
    // itself succeeds, and the refusal has to come from the trade area module.
    bool compute() override {
        if (!map_source::compute()) return false;
        if (give_values) return true;
        delete[] output_values;
        delete[] output_unavailable;
        output_values = nullptr;
        output_unavailable = nullptr;
        value_count = unavailable_count = 0;
        return true;
    }
    bool give_values = true;
};

// Each case builds its own trade_run, so no map, message or link carries over from the case
// before. The modules are made in g and nothing here deletes them.
struct trade_run {
    owned_group g;
    source* poles = nullptr;
    source* land = nullptr;
    tq_mod_tradearea* trade = nullptr;

    trade_run() {
        poles = make_in<source>(g.get());
        land = make_in<source>(g.get());
        trade = make_in<tq_mod_tradearea>(g.get());
    }
    // The link order sets the roles: the first parent gives the poles and their weights, the
    // second the land and its values. If the first link fails, the second is not tried.
    bool link_both() { return link(poles, trade) && link(land, trade); }
};

struct trade_case {
    const char* name;
    std::vector<shape> poles;
    std::vector<double> weights;  // NaN: unavailable
    std::vector<shape> land;
    // There is one value per object, not per entity: two rects with the id "e" need two values but
    // form one entity, and so have one row in shares.
    std::vector<double> values;  // per land map object
    double radius;
    // True measures from the zone's centroid, false from its outline, where a pole inside counts
    // as distance 0. For the square from 0 to 2, the pole at (0.5, 0.5) is about 0.71 from the
    // centroid (1, 1) but at 0 from the outline.
    bool take_centroid;
    // When set, the entity's value is split among its objects by area. A value of 100 on parts of
    // areas 1 and 3 gives them 25 and 75; in that case each pole sits on the centroid of one part
    // and is out of reach of the other, so A gets 75 and B gets 25.
    bool distribute_data;
    std::vector<share_row> shares;  // per land entity
    // An entry of none expects the pole's unavailable flag to be set, while 0 expects a clear flag
    // and a total of 0.
    share_row totals;
};

// This stands above cases because namespace-scope objects in a file are initialised in the order
// they are written, and cases copies it.
const double nan = std::nan("");

// The exponent is not part of a case, so the module's default applies; the numbers fit 2. Weights
// of 1 at distances 1 and 3 pull as 1 and 1/9, or 0.9 and 0.1 of their sum, so 100 gives 90 and
// 10. The negative case is not divided by such a sum: with distances relative to their total of 4,
// -10 times (4/1) squared is -160, and -10 times (4/3) squared is -160/9.
const std::vector<trade_case> cases = {
    {"distance equal to the radius reaches, just above does not",
     {point("A", 0, 0)},
     {2},
     {point("z1", 3, 4), point("z2", 3, 4.000001)},
     {10, 20},
     5,
     true,
     false,
     {{10}, {none}},
     {10}},
    {"poles at distance 0 from the outline take the value by their weights",
     {point("A", 1, 1), point("B", 3, 1), point("C", 0.5, 0.5)},
     {1, 1, 3},
     {rect("z", 0, 0, 2, 2)},
     {100},
     5,
     false,
     false,
     {{25, 0, 75}},
     {25, 0, 75}},
    {"a polygon pole overlapping a zone is at distance 0",
     {rect("A", 1.5, 1.5, 2, 2), point("B", 5, 1)},
     {1, 1},
     {rect("z", 0, 0, 2, 2)},
     {100},
     5,
     false,
     false,
     {{100, 0}},
     {100, 0}},
    {"one pole takes the whole value", {point("A", 1, 0)}, {7}, {point("z", 0, 0)}, {40}, 5, true, false, {{40}}, {40}},
    {"distances 1 and 3 share 90 and 10",
     {point("A", 1, 0), point("B", -3, 0)},
     {1, 1},
     {point("z", 0, 0)},
     {100},
     5,
     true,
     false,
     {{90, 10}},
     {90, 10}},
    {"an unreached zone gives nothing; an unreached or unusable pole is flagged",
     {point("A", 1, 0), point("B", 50, 50), point("", 0, 1), point("D", 0, -1)},
     {1, 1, 1, nan},
     {point("z1", 0, 0), point("z2", 100, 0)},
     {5, 6},
     2,
     true,
     false,
     {{5, none, none, none}, {none, none, none, none}},
     {5, none, none, none}},
    {"zero weights leave the shares at 0",
     {point("A", 1, 0), point("B", -1, 0)},
     {0, 0},
     {point("z", 0, 0)},
     {10},
     5,
     true,
     false,
     {{0, 0}},
     {0, 0}},
    {"negative values are not scaled",
     {point("A", 1, 0), point("B", -3, 0)},
     {1, 1},
     {point("z", 0, 0)},
     {-10},
     5,
     true,
     false,
     {{-160, -160.0 / 9}},
     {-160, -160.0 / 9}},
    {"distribute_data splits an entity by the areas 1 and 3 of its parts",
     {point("A", 10.5, 1.5), point("B", 0.5, 0.5)},
     {1, 1},
     {rect("e", 0, 0, 1, 1), rect("e", 10, 0, 1, 3)},
     {100, 100},
     1,
     true,
     true,
     {{75, 25}},
     {75, 25}},
};

TEST(TradeAreaCases, SharesAndTotals) {
    for (const trade_case& c : cases) {
        SCOPED_TRACE(c.name);
        trade_run r;
        ASSERT_TRUE(r.trade);
        r.poles->shapes = c.poles;
        // An unavailable weight goes in as value 0 with flag 1, so it is the flag that must
        // exclude the pole. A plain weight of 0 has flag 0 and leaves its pole in, with a share of
        // 0.
        for (const double w : c.weights) {
            r.poles->values.push_back(std::isnan(w) ? 0 : w);
            r.poles->flags.push_back(std::isnan(w) ? 1 : 0);
        }
        r.land->shapes = c.land;
        r.land->values = c.values;
        r.trade->radius = c.radius;
        r.trade->take_centroid = c.take_centroid;
        r.trade->distribute_data = c.distribute_data;
        ASSERT_TRUE(r.link_both());
        ASSERT_TRUE(run_ok(r.trade)) << ::testing::PrintToString(messages_of(*r.trade));
        // This proves that objects with the same id were joined into one entity, and it keeps e in
        // range for entity_share below.
        ASSERT_EQ(r.trade->entity_count(), c.shares.size());
        for (std::uint32_t e = 0; e < c.shares.size(); ++e) {
            for (std::uint32_t k = 0; k < c.shares[e].size(); ++k) {
                const std::optional<double> got = r.trade->entity_share(e, k);
                // Presence is compared first, and with ASSERT, so that both optionals hold a
                // number when they are dereferenced below.
                ASSERT_EQ(got.has_value(), c.shares[e][k].has_value()) << e << "/" << k;
                if (got) {
                    EXPECT_NEAR(*got, *c.shares[e][k], 1e-9) << e << "/" << k;
                }
            }
        }
        // The output type is left at its default, the poles' totals, so these arrays have one
        // entry per pole, in the order of the pole shapes.
        const double* values = r.trade->get_output_values();
        const std::uint8_t* flags = r.trade->get_output_unavailable();
        ASSERT_EQ(r.trade->get_output_map()->count(), c.totals.size());
        for (std::uint32_t k = 0; k < c.totals.size(); ++k) {
            EXPECT_EQ(flags[k] == 0, c.totals[k].has_value()) << k;
            if (c.totals[k]) {
                EXPECT_NEAR(values[k], *c.totals[k], 1e-9) << k;
            }
        }
    }
}

// Grouped outputs: zones reached by the same poles merge into one area
// named by the sorted pole ids joined with "+"; "A" + "BC" and "AB" + "C"
// stay two groups; groups come in land order; point zones cannot merge.
TEST(TradeAreaCases, Groups) {
    struct group_case {
        const char* name;
        std::vector<shape> poles;
        std::vector<shape> land;
        double radius;
        // Type 2 gives grouped classes and type 3 grouped values; type 1 appears here only in the
        // cases that must fail.
        std::int32_t output;
        // An empty list marks a case whose run must fail. The loop branches on it, so a case that
        // succeeds needs at least one group.
        std::vector<std::string> groups;    // class texts / ids, in order
        std::vector<double> areas;          // per output object
        std::vector<double> values;         // output 3: per output object
        std::vector<std::string> messages;  // when the compute fails
    };
    // In the first two cases the zone centroids lie at x = 0.5, 1.5 and 5.5. Pole A at x = 1 is
    // 0.5, 0.5 and 4.5 away, and B at x = 3 is 2.5, 1.5 and 2.5 away, so with radius 3 both reach
    // s1 and s2 but only B reaches s3. The land values are 10, 20 and 30, which makes A+B worth 10
    // + 20 = 30 with area 2, and B worth 30 with area 1.
    const std::vector<group_case> groups = {
        {"adjacent zones with the same poles merge",
         {point("B", 3, 0.5), point("A", 1, 0.5)},
         {rect("s1", 0, 0, 1, 1), rect("s2", 1, 0, 1, 1), rect("s3", 5, 0, 1, 1)},
         3,
         2,
         {"A+B", "B"},
         {2, 1},
         {},
         {}},
        {"the group values sum the shares of their zones",
         {point("B", 3, 0.5), point("A", 1, 0.5)},
         {rect("s1", 0, 0, 1, 1), rect("s2", 1, 0, 1, 1), rect("s3", 5, 0, 1, 1)},
         3,
         3,
         {"A+B", "B"},
         {2, 1},
         {30, 30},
         {}},
        {"ids joined with a separator keep A+BC and AB+C apart",
         {point("A", 0.5, 0.6), point("BC", 0.5, 0.4), point("AB", 10.5, 0.6), point("C", 10.5, 0.4)},
         {rect("z1", 0, 0, 1, 1), rect("z2", 10, 0, 1, 1)},
         0.5,
         2,
         {"A+BC", "AB+C"},
         {1, 1},
         {},
         {}},
        {"point zones in a group cannot be merged",
         {point("A", 0, 0)},
         {point("z1", 1, 0), point("z2", 0, 1)},
         3,
         1,
         {},
         {},
         {},
         {"err_trade_invalid_groupmap"}},
        {"no zone reached fails without message",
         {point("A", 100, 100)},
         {rect("z", 0, 0, 1, 1)},
         3,
         1,
         {},
         {},
         {},
         {}},
    };
    for (const group_case& c : groups) {
        SCOPED_TRACE(c.name);
        trade_run r;
        ASSERT_TRUE(r.trade);
        r.poles->shapes = c.poles;
        r.poles->values.assign(c.poles.size(), 1.0);
        r.land->shapes = c.land;
        for (std::size_t i = 0; i < c.land.size(); ++i) r.land->values.push_back(10.0 * double(i + 1));
        r.trade->radius = c.radius;
        ASSERT_TRUE(r.trade->set_output_type(c.output));
        ASSERT_TRUE(r.link_both());
        const bool ok = run_ok(r.trade);
        if (c.groups.empty()) {
            EXPECT_FALSE(ok);
            expect_messages(*r.trade, c.messages);
            // A failed run must leave neither a map nor tables, so that partial groups cannot be
            // taken for a result.
            EXPECT_EQ(r.trade->get_output_map(), nullptr);
            EXPECT_FALSE(r.trade->has_tables());
            continue;
        }
        ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*r.trade));
        const kel_vect_list* map = r.trade->get_output_map();
        // The count keeps i in range. The loop steps through the output objects and the expected
        // lists together, which works because each expected group here is a single object.
        ASSERT_EQ(map->count(), c.areas.size());
        std::uint32_t i = 0;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map)) {
            EXPECT_EQ(o->entity_key()->to_utf8(), c.groups[i]);
            EXPECT_NEAR(o->compute_surface(), c.areas[i], 1e-12);
            if (c.output == 2) {
                // Class numbers start at 1 while i starts at 0, so the first group is class 1, and
                // its label is asked for with 1.
                EXPECT_EQ(r.trade->get_output_classes()[i], std::int32_t(i + 1));
                kel_owned<kel_string> label(r.trade->get_class_label(std::int16_t(i + 1)));
                EXPECT_EQ(label->to_utf8(), c.groups[i]);
            }
            if (c.output == 3) {
                EXPECT_NEAR(r.trade->get_output_values()[i], c.values[i], 1e-9);
            }
            // The sheet's row of the group (one object per group here):
            // its label, and its value beside it.
            EXPECT_EQ(static_cast<const kel_string*>(r.trade->get_value(i + 1))->to_utf8(),
                      c.groups[i] + "-" + c.groups[i]);
            ASSERT_NE(r.trade->values_column(), nullptr);
            // Sheet rows count from 1. The cell pointer can be null; the fallbacks 0 and -1.0
            // below equal no expected class or value, so a null cell fails the comparison instead
            // of being dereferenced.
            const void* cell = r.trade->values_column()->get_value(i + 1);
            if (c.output == 2) {
                EXPECT_EQ(cell ? *static_cast<const std::int32_t*>(cell) : 0, std::int32_t(i + 1));
            }
            if (c.output == 3) {
                EXPECT_EQ(cell ? *static_cast<const double*>(cell) : -1.0, c.values[i]);
            }
            ++i;
        }
        if (c.output == 2) {
            EXPECT_EQ(r.trade->get_class_count(), std::int16_t(c.groups.size()));
        }
    }
}

// Inputs the module refuses: its messages, the parents' results untouched
// and nothing kept by the module.
TEST(TradeAreaCases, RefusedInputs) {
    struct refusal {
        const char* name;
        bool second_input;
        bool pole_weights;
        bool land_values;
        std::vector<shape> poles;
        std::vector<std::string> messages;
    };
    // The last case has two objects with the id "A", which make one pole entity of two objects. It
    // expects the specific message first and the general one after it; whole lists are compared,
    // so the order counts.
    const std::vector<refusal> refusals = {
        {"one input", false, true, true, {point("A", 0, 0)}, {"err_mod_input_not_set"}},
        {"poles without weights", true, false, true, {point("A", 0, 0)}, {"err_mod_input_not_set"}},
        {"land without values", true, true, false, {point("A", 0, 0)}, {"err_mod_input_not_set"}},
        {"a pole entity of two objects",
         true,
         true,
         true,
         {point("A", 0, 0), point("A", 1, 0)},
         {"err_trade_invalid_poles_map", "err_mod_input_not_set"}},
    };
    for (const refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        trade_run r;
        ASSERT_TRUE(r.trade);
        r.poles->shapes = c.poles;
        r.poles->values.assign(c.poles.size(), 1.0);
        r.poles->give_values = c.pole_weights;
        r.land->shapes = {point("z", 0, 0)};
        r.land->values = {5};
        r.land->give_values = c.land_values;
        // The links are made one at a time, not through link_both, so that a case can leave the
        // land out.
        ASSERT_TRUE(link(r.poles, r.trade));
        if (c.second_input) {
            ASSERT_TRUE(link(r.land, r.trade));
        }
        if (c.second_input) {
            EXPECT_FALSE(run_ok(r.trade));
            expect_messages(*r.trade, c.messages);
        } else {
            // The engine does not run a module short of inputs; the
            // module itself refuses them too.
            EXPECT_FALSE(run_ok(r.trade));
            // The list is emptied after the engine's attempt, so the check below sees just what
            // compute() adds. A direct call brings no line from the engine, which is why
            // expect_messages is not used here.
            r.trade->kel_error::clear();
            EXPECT_FALSE(r.trade->compute());
            EXPECT_EQ(messages_of(*r.trade), std::vector<std::string>{text_of("err_mod_input_not_set")});
        }
        EXPECT_EQ(r.trade->get_output_map(), nullptr);
        EXPECT_FALSE(r.trade->has_tables());
        EXPECT_EQ(r.poles->get_output_map()->count(), c.poles.size());
        EXPECT_EQ(r.land->get_output_map()->count(), 1u);
    }
}

TEST(TradeAreaCases, OutputTypeHeldWhileFeedingAModule) {
    trade_run r;
    ASSERT_TRUE(r.trade);
    ASSERT_TRUE(r.trade->set_output_type(3));
    EXPECT_EQ(r.trade->output_type(), dg_data_type::numeric);
    auto* child = make_in<tq_mod_winner>(r.g.get());
    ASSERT_TRUE(child && link(r.trade, child));
    // With the winner module linked below, a change from numeric (3) to qualitative (2) must be
    // refused and the output must stay as it was.
    EXPECT_FALSE(r.trade->set_output_type(2));
    EXPECT_EQ(r.trade->output(), tq_trade_output::grouped_values);
    kel_owned<kel_data_tree> tree(r.trade->save_parameters());
    // The saved tree is altered to ask for output 1. Loading it still answers true, so the return
    // value does not tell whether the output was taken; output() does.
    ASSERT_TRUE(tree && tree->set_child_integer("output", 1));
    ASSERT_TRUE(r.trade->load_parameters(tree.get()));
    EXPECT_EQ(r.trade->output(), tq_trade_output::grouped_values);
    EXPECT_EQ(r.trade->output_type(), dg_data_type::numeric);
}

// The keys round trip; a key of another type is passed over; an output
// outside 0..3 gives the poles' totals.
TEST(TradeAreaCases, ParameterTree) {
    trade_run a, b;
    ASSERT_TRUE(a.trade && b.trade);
    // The values set here differ from the module's defaults (radius 50, exponent 2, centroid on,
    // distribution off, output 0), so a key lost in saving or loading would show in b.
    a.trade->radius = 1.25;
    a.trade->exponent = 3;
    a.trade->take_centroid = false;
    a.trade->distribute_data = true;
    ASSERT_TRUE(a.trade->set_output_type(2));
    kel_owned<kel_data_tree> tree(a.trade->save_parameters());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(b.trade->load_parameters(tree.get()));
    EXPECT_EQ(b.trade->radius, 1.25);
    EXPECT_EQ(b.trade->exponent, 3);
    EXPECT_FALSE(b.trade->take_centroid);
    EXPECT_TRUE(b.trade->distribute_data);
    EXPECT_EQ(b.trade->output(), tq_trade_output::grouped_classes);
    EXPECT_EQ(b.trade->output_type(), dg_data_type::qualitative);

    // This tree goes into b after the first load. The integer 7 does not replace the radius, so
    // 1.25 stays; the output 9 moves b from grouped classes to the poles' totals, and its type
    // from qualitative back to numeric.
    kel_owned<kel_data_tree> odd(kel_create<kel_data_tree>());
    ASSERT_TRUE(odd && odd->set_child_integer("radius", 7) && odd->set_child_integer("output", 9));
    ASSERT_TRUE(b.trade->load_parameters(odd.get()));
    EXPECT_EQ(b.trade->radius, 1.25);
    EXPECT_EQ(b.trade->output(), tq_trade_output::pole_totals);
    EXPECT_EQ(b.trade->output_type(), dg_data_type::numeric);
}

}  // namespace tradearea_cases_test
