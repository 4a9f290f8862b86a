// The sector grouping on small maps whose answers are known (one table of
// the edge cases: contacts, islands, signs, poles off the map, the error
// rate), its refusals, its parameters and the relabelling; on the North
// Carolina counties, the pairs of zones against the walk over every two
// outlines (tests/geometry/algorithms/zone_reference_test.cpp holds them
// against R's rook neighbours), sectors connected by R's rook neighbours
// for every method, and the births of
// each sector against R's aggregate (tests/fixtures/modules/spatial/
// make_sector_sums.R); the outlines of the input map are never changed,
// and long chains of zones need no deep call stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/algorithms/shared_borders.h"
#include "geometry/algorithms/zone_graph.h"
#include "geometry/algorithms/zone_pairs.h"
#include "modules/spatial/sectors/mod_weight.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace sectors_cases_test {

using namespace overlay_parents;

// Runs the sector grouping module inside a small module group and compares its classes, labels and
// report with known answers. A sector_run makes the zone source, the pole source and the grouping
// module, fills the sources and links both; a test then sets its options, runs the module and
// reads the results back through accessors that look at the module's own arrays and report tree.
// county_run fills the same three modules from the county shapefile and births table, and turns
// classes per map object into classes per county record. Sources and options have to be set before
// run_ok.
std::string text_of(const char* key) { return kel_message_utf8(key); }

shape named(shape s, const std::string& name) {
    s.name = name;
    return s;
}

// The three pointers are made inside g and are not released here, so they must not be used once
// the sector_run is gone.
struct sector_run {
    owned_group g;
    map_source* zones = nullptr;
    map_source* poles = nullptr;
    tq_mod_weight* weight = nullptr;

    sector_run(const std::vector<shape>& zone_shapes, const std::vector<double>& values,
               const std::vector<std::string>& pole_ids) {
        zones = make_in<map_source>(g.get(), true);
        poles = make_in<map_source>(g.get());
        weight = make_in<tq_mod_weight>(g.get());
        if (!zones || !poles || !weight) return;
        zones->shapes = zone_shapes;
        zones->values = values;
        // Pole i lies at (i, 0), whatever zone it names: poles A and D lie at x = 0 and x = 1
        // while zone D starts at x = 3. The module has to match poles to zones by key, not by
        // position.
        for (std::size_t i = 0; i < pole_ids.size(); ++i) poles->shapes.push_back(point(pole_ids[i], double(i), 0));
        // gtest's fatal assertions cannot stand in a constructor, so a failed link is recorded
        // here and the test goes on.
        EXPECT_TRUE(link(poles, weight) && link(zones, weight));
    }
    // Per map object its class, 0 when unavailable.
    std::vector<int> classes() const {
        std::vector<int> out;
        const std::int32_t* c = weight->get_output_classes();
        const std::uint8_t* f = weight->get_output_unavailable();
        // Two parallel arrays are read by object index, and the unavailable flag wins over
        // whatever class is stored. If either array is null, as after a refused run, the result is
        // empty and a comparison with expected classes fails without a crash.
        for (std::uint32_t k = 0; c && f && k < weight->class_count; ++k) out.push_back(f[k] ? 0 : c[k]);
        return out;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // Classes count from 1 and the last one is included. Each label comes back as a string the
        // caller owns, which kel_owned releases at the end of the turn.
        for (std::int16_t k = 1; k <= weight->get_class_count(); ++k) {
            kel_owned<kel_string> text(weight->get_class_label(k));
            out.push_back(text->to_utf8());
        }
        return out;
    }
    double report(const char* key) const {
        const kel_data_tree* c = kel_dt_typed_child(&weight->group_tree(), key, kel_dt_double);
        // A child that is missing or of another type gives NaN, which fails EXPECT_NEAR and
        // EXPECT_DOUBLE_EQ, so an absent report value cannot pass for a number.
        return c ? c->get_double() : std::nan("");
    }
    // Picks the group nodes out of a report that also holds totals and pole lists, in child order,
    // so index k - 1 holds class k. The pointers lead into the module's own tree: fetch them again
    // after another run or relabelling.
    std::vector<const kel_data_tree*> groups() const {
        std::vector<const kel_data_tree*> out;
        const kel_data_tree& t = weight->group_tree();
        for (std::uint32_t i = 1; i <= t.child_count(); ++i)
            if (kel_dt_named(t.child_at(i), "group")) out.push_back(t.child_at(i));
        return out;
    }
    std::vector<std::string> bad_poles() const {
        std::vector<std::string> out;
        const kel_data_tree* b = kel_dt_typed_child(&weight->group_tree(), "bad_poles", kel_dt_string_list);
        // Without a bad_poles list the loop does not start and the result is empty, which is what
        // the cases with no bad pole expect.
        for (std::uint32_t i = 1; b && i <= b->child_count(); ++i)
            out.push_back(b->child_at(i)->string_value()->to_utf8());
        return out;
    }
    // The error rate by its formula from the report's group values.
    double error_rate_by_formula() const {
        // The objective is read from the report, so this checks the rate against the other
        // reported values and not against the input. With no group or an objective of 0 the
        // division has no usable result.
        const double objective = report("group_value");
        double sum = 0;
        const auto all = groups();
        for (const kel_data_tree* node : all) {
            const double v = kel_dt_typed_child(node, "grp_value", kel_dt_double)->get_double();
            // One group adds at most the objective, which keeps the rate at or below 100 %. With
            // values 10, 1 and 1 the objective is 4: the first group is off by 6 but adds 4, the
            // others add 3 each, giving 100 * 10 / 12, about 83.3 %.
            sum += std::min(std::fabs(v - objective), objective);
        }
        return 100.0 * sum / (double(all.size()) * objective);
    }
};

// ---- the edge cases

struct sector_case {
    // Also the source of the gtest name, so two cases must still differ once their spaces and
    // punctuation have become underscores.
    const char* name;
    std::vector<shape> zones;
    // One value per map object, not per zone: a zone drawn by two objects takes two entries.
    std::vector<double> values;
    std::vector<std::string> poles;
    std::vector<int> classes;  // per map object, 0: in no group
    // One label per group that is really made, so its length is also the expected number of
    // groups; a pole off the map gets none.
    std::vector<std::string> labels;
    bool islands = false;
    std::vector<std::string> bad_poles = {};
    double error_rate = -1;  // checked when not negative
};

// The table is built on the first call, so the suite can ask for its size while gtest registers
// the tests, whatever the order of static initialisation. The references handed out stay valid to
// the end of the program.
const std::vector<sector_case>& sector_cases() {
    // Class numbers follow the order of the poles: with poles B and A, zone A gets class 2. The
    // island D starts at x = 6, 3 away from C and 4 away from B, so it joins C's group; the sums
    // are then 2 and 2 and the rate is 0. Where zone A has two objects with values 5 and 99, just
    // the first counts, so both groups sum to 5. A zone without a name is labelled "----".
    static const std::vector<sector_case> table = {
        {"two adjacent zones make a group each, labelled by name",
         {named(square("A", 0, 0), "Alpha"), square("B", 1, 0)},
         {4, 6},
         {"A", "B"},
         {1, 2},
         {"Alpha", "----"}},
        {"a pole off the map is listed and the others group",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0)},
         {1, 1, 1},
         {"A", "Z"},
         {1, 1, 1},
         {"----"},
         false,
         {"Z"},
         0.0},
        {"all values negative are taken as absolute values",
         {square("A", 0, 0), square("B", 1, 0)},
         {-3, -5},
         {"A", "B"},
         {1, 2},
         {"----", "----"},
         false,
         {},
         100.0 * (1 + 1) / (2 * 4.0)},
        {"a single-vertex contact is no border",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 1)},
         {1, 1, 1},
         {"A", "B"},
         {1, 2, 0},
         {"----", "----"}},
        {"a single-vertex contact is no island either",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 1)},
         {1, 1, 1},
         {"A", "B"},
         {1, 2, 0},
         {"----", "----"},
         true},
        {"an island stays out without island connection",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0), square("D", 6, 0)},
         {1, 1, 1, 1},
         {"A", "C"},
         {1, 1, 2, 0},
         {"----", "----"}},
        {"an island joins the zone nearest to it with island connection",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0), square("D", 6, 0)},
         {1, 1, 1, 1},
         {"A", "C"},
         {1, 1, 2, 2},
         {"----", "----"},
         true,
         {},
         0.0},
        {"equal sums give an error rate of 0",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0), square("D", 3, 0)},
         {2, 3, 1, 4},
         {"A", "D"},
         {1, 1, 2, 2},
         {"----", "----"},
         false,
         {},
         0.0},
        {"a group above twice the objective adds the objective only",
         {square("A", 0, 0), square("B", 1, 0), square("C", 2, 0)},
         {10, 1, 1},
         {"A", "B", "C"},
         {1, 2, 3},
         {"----", "----", "----"},
         false,
         {},
         100.0 * (4 + 3 + 3) / (3 * 4.0)},
        {"every object of a zone takes its class, value at its head",
         {square("A", 0, 0), square("B", 1, 0), square("A", 0, 1)},
         {5, 5, 99},
         {"B", "A"},
         {2, 1, 2},
         {"----", "----"},
         false,
         {},
         0.0},
    };
    return table;
}

// The parameter is an index into the table, so the test body and the name generator look up the
// same row.
class SectorEdgeCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SectorEdgeCases, ClassesLabelsAndReport) {
    const sector_case& c = sector_cases()[GetParam()];
    SCOPED_TRACE(c.name);
    sector_run run(c.zones, c.values, c.poles);
    ASSERT_TRUE(run.weight);
    // Set after the modules are linked but before the run, since the run reads it.
    run.weight->island_process = c.islands;
    ASSERT_TRUE(run_ok(run.weight)) << ::testing::PrintToString(messages_of(*run.weight));
    EXPECT_EQ(run.classes(), c.classes);
    EXPECT_EQ(run.labels(), c.labels);
    EXPECT_EQ(run.bad_poles(), c.bad_poles);
    const auto groups = run.groups();
    // Fatal on a mismatch, because the lines below divide by the number of groups.
    ASSERT_EQ(groups.size(), c.labels.size());
    EXPECT_EQ(run.weight->group_tree().get_child_integer("group_nb"), int(groups.size()));
    // The objective is the mean over the groups made, not over the poles asked for: with poles A
    // and Z on three zones of value 1, the sum 3 is divided by 1 and not by 2.
    EXPECT_DOUBLE_EQ(run.report("group_value"), run.report("sum_val") / double(groups.size()));
    EXPECT_NEAR(run.report("error_rate"), run.error_rate_by_formula(), 1e-12);
    if (c.error_rate >= 0) {
        // The rate worked out by hand catches what the formula alone would miss, namely group sums
        // that agree with each other but come from the wrong zones.
        EXPECT_NEAR(run.report("error_rate"), c.error_rate, 1e-12);
    }
    EXPECT_FALSE(run.weight->time_stop);
}

INSTANTIATE_TEST_SUITE_P(Table, SectorEdgeCases, ::testing::Range(std::size_t{0}, sector_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             // gtest takes only letters, digits and underscores in these names, so
                             // "each, labelled" becomes "each__labelled". The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (const char ch : std::string(sector_cases()[info.param].name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ---- refusals

TEST(SectorGrouping, BadInputsFailWithTheirMessage) {
    const std::vector<shape> row = {square("A", 0, 0), square("B", 1, 0)};
    // One bad input and the key of the message it has to raise; the two zones stay the same, so
    // the values, poles or flags alone cause the refusal.
    struct refusal {
        const char* name;
        std::vector<double> values;
        std::vector<std::string> poles;
        std::vector<std::uint8_t> flags;
        const char* key;
    };
    // Zero counts as not negative here: -1 beside 0 is already a mix of signs, while two zeros
    // have a message of their own.
    const std::vector<refusal> table = {
        {"one pole", {1, 1}, {"A"}, {}, "err_poles_nb"},
        {"poles off the map", {1, 1}, {"X", "Y"}, {}, "err_poles_bad"},
        {"signs mixed", {-1, 0}, {"A", "B"}, {}, "err_data_neg"},
        {"all zero", {0, 0}, {"A", "B"}, {}, "err_all_null"},
        {"all unavailable", {1, 1}, {"A", "B"}, {1, 1}, "err_all_unavail"},
        {"no map for the poles", {1, 1}, {}, {}, "err_mod_input_not_set"},
    };
    for (const refusal& r : table) {
        SCOPED_TRACE(r.name);
        sector_run run(row, r.values, r.poles);
        // Replaces the source's flags before the run; an empty list marks no object as
        // unavailable.
        run.zones->flags = r.flags;
        // An empty pole list stands for a source that delivers no map at all, a different refusal
        // from a map with too few poles.
        if (r.poles.empty()) run.poles->give_map = false;
        EXPECT_FALSE(run_ok(run.weight));
        const auto messages = messages_of(*run.weight);
        // Looks for the text among all the messages of the module, so further messages do not make
        // the case fail.
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of(r.key)), messages.end())
            << ::testing::PrintToString(messages);
        // A refused run must leave neither classes nor a partly filled report behind.
        EXPECT_EQ(run.weight->get_output_classes(), nullptr);
        EXPECT_EQ(run.weight->group_tree().child_count(), 0u);
        // The parents keep their results.
        EXPECT_EQ(run.zones->get_output_map()->count(), 2u);
    }
}

// ---- the data sheet, the displayer, the input map

TEST(SectorGrouping, SheetRowsDisplayerAndUntouchedOutlines) {
    // B's outline repeats a point: the clone loses it, the input keeps it.
    shape b = {"B", kind::closed, {1, 0, 2, 0, 2, 0, 2, 1, 1, 1}, {}};
    // A and B sum to 2 and C alone is 2, so the even split 1, 1, 2 is the expected grouping.
    sector_run run({square("A", 0, 0), b, square("C", 2, 0)}, {1, 1, 2}, {"A", "C"});
    ASSERT_TRUE(run_ok(run.weight));
    const kel_vect_list* map = run.zones->get_output_map();
    // The same pointer, not an equal copy: the module passes its parent's map on, so any change to
    // an outline would reach the parent.
    EXPECT_EQ(run.weight->get_output_map(), map);
    std::vector<std::uint32_t> before;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map))
        before.push_back(static_cast<const kel_vpoly*>(o)->count());
    // A square has 4 points and a closing one, which makes 5; B has one point more for the
    // repeated (2, 0). A count of 5 for B would mean that the input itself had been cleaned.
    EXPECT_EQ(before, (std::vector<std::uint32_t>{5, 6, 5}));  // closing points included
    EXPECT_EQ(run.classes(), (std::vector<int>{1, 1, 2}));
    // A second run on the same map, so that a change which shows only on repeated use is caught as
    // well.
    ASSERT_TRUE(run_ok(run.weight));
    std::vector<std::uint32_t> after;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map))
        after.push_back(static_cast<const kel_vpoly*>(o)->count());
    EXPECT_EQ(after, before);
    // Objects count from 1 and the value is the class behind a pointer; index 4, one past the last
    // object, gives null.
    const auto* third = static_cast<const std::int32_t*>(run.weight->get_value(3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(*third, 2);
    EXPECT_EQ(run.weight->get_value(4), nullptr);
    EXPECT_EQ(run.weight->get_class_count(), 2);
    // A class past the last one still gives a string object, an empty one, and it has to be
    // released like the others.
    kel_owned<kel_string> none(run.weight->get_class_label(3));
    EXPECT_EQ(none->to_utf8(), "");
    // The index range covers the 3 map objects, not the 2 classes.
    EXPECT_EQ(run.weight->minimum_index, 1);
    EXPECT_EQ(run.weight->maximum_index, 3);
    EXPECT_EQ(run.weight->find_displayer(), run.zones->find_displayer());
    // The saved parameters carry the report.
    kel_owned<kel_data_tree> saved(run.weight->save_parameters());
    const kel_data_tree* report = kel_dt_typed_child(saved.get(), "group_tree", kel_dt_untyped_list);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->get_child_integer("group_nb"), 2);
    EXPECT_EQ(report->child_count(), run.weight->group_tree().child_count());
}

// ---- parameters and the relabelling

TEST(SectorGrouping, ParametersRoundTripAndRepairs) {
    owned_group g;
    auto* weight = make_in<tq_mod_weight>(g.get());
    ASSERT_TRUE(weight);
    weight->island_process = true;
    weight->method = tq_weight_method::exhaustive_search;
    weight->time = 3;
    weight->output_id = true;  // with output_name still set
    kel_owned<kel_data_tree> tree(weight->save_parameters());
    ASSERT_TRUE(tree);
    // The report list and the stop flag are saved even though this module has never run, so a
    // reader can count on finding both.
    ASSERT_NE(kel_dt_typed_child(tree.get(), "group_tree", kel_dt_untyped_list), nullptr);
    ASSERT_NE(kel_dt_typed_child(tree.get(), "time_stop", kel_dt_boolean), nullptr);
    auto* fresh = make_in<tq_mod_weight>(g.get());
    ASSERT_TRUE(fresh && fresh->load_parameters(tree.get()));
    EXPECT_TRUE(fresh->island_process);
    EXPECT_EQ(fresh->method, tq_weight_method::exhaustive_search);
    EXPECT_EQ(fresh->time, 3);
    // Of two label flags set together, loading keeps output_name and drops output_id, so one label
    // choice remains.
    EXPECT_FALSE(fresh->output_id);
    EXPECT_TRUE(fresh->output_name);
    struct load_case {
        std::int32_t method, time;
        bool unlimited;
        tq_weight_method method_after;
        std::int32_t time_after;
    };
    // An unknown method 900 becomes balancing and a limited time of -5 becomes 30. Both differ
    // from the exhaustive_search and 3 loaded before, so they are defaults and not leftovers. A
    // negative time is kept when time is unlimited, and 0 is kept even when it is limited.
    for (const load_case c : {load_case{900, -5, false, tq_weight_method::balancing, 30},
                              load_case{801, -5, true, tq_weight_method::extension, -5},
                              load_case{803, 0, false, tq_weight_method::intelligent_search, 0}}) {
        // The tree is used again from case to case, so each turn writes all three keys and nothing
        // is carried over.
        ASSERT_TRUE(tree->set_child_integer("weight_method", c.method) && tree->set_child_integer("time", c.time) &&
                    tree->set_child_boolean("unlimited_time", c.unlimited ? 1 : 0));
        ASSERT_TRUE(fresh->load_parameters(tree.get()));
        EXPECT_EQ(fresh->method, c.method_after) << c.method;
        EXPECT_EQ(fresh->time, c.time_after) << c.time;
    }
}

TEST(SectorGrouping, TimeZeroAndNegativeRunWithoutLimit) {
    for (const std::int32_t seconds : {0, -5}) {
        SCOPED_TRACE(seconds);
        sector_run run({square("A", 0, 0), square("B", 1, 0), square("C", 2, 0)}, {1, 2, 1}, {"A", "C"});
        kel_owned<kel_data_tree> tree(run.weight->save_parameters());
        ASSERT_TRUE(tree->set_child_integer("time", seconds) && tree->set_child_integer("weight_method", 804));
        ASSERT_TRUE(run.weight->load_parameters(tree.get()));
        ASSERT_TRUE(run_ok(run.weight));
        EXPECT_FALSE(run.weight->time_stop);
        // B can join A or C at the same cost: sums 3 and 1 around an objective of 2 give 50 %
        // either way. So the rate is held to the formula and no class is fixed.
        EXPECT_NEAR(run.report("error_rate"), run.error_rate_by_formula(), 1e-12);
    }
}

TEST(SectorGrouping, LabelChangeRelabelsWithoutGroupingAgain) {
    sector_run run({named(square("A", 0, 0), "Alpha"), square("B", 1, 0), named(square("C", 2, 0), "Gamma")}, {1, 1, 2},
                   {"A", "C"});
    // Pole C now has a name other than that of its zone, which shows where a label comes from: the
    // full grouping gives the zone's "Gamma", the relabelling the pole's "Pole C".
    run.poles->shapes[1].name = "Pole C";
    ASSERT_TRUE(run_ok(run.weight));
    EXPECT_EQ(run.labels(), (std::vector<std::string>{"Alpha", "Gamma"}));
    // The zone values change behind the module's back: a new grouping
    // would see them, a relabelling does not.
    run.zones->get_output_values()[0] = 3;
    kel_owned<kel_data_tree> tree(run.weight->save_parameters());
    ASSERT_TRUE(tree->set_child_boolean("output_name", 0) && tree->set_child_boolean("output_id_name", 1));
    ASSERT_TRUE(run.weight->load_parameters(tree.get()));
    // Loading settles whether a full computation is needed, and run_after_parameter_change acts on
    // it, so the question is asked between the two calls.
    EXPECT_FALSE(run.weight->needs_full_compute());
    run.weight->run_after_parameter_change();
    ASSERT_TRUE(run.weight->is_done());
    // The form is key, dash, name. Pole A has no name, so its label ends after the dash.
    EXPECT_EQ(run.labels(), (std::vector<std::string>{"A-", "C-Pole C"}));
    ASSERT_EQ(run.groups().size(), 2u);
    // The report's group nodes have to follow the new labels too, not just the class labels.
    EXPECT_EQ(run.groups()[1]->get_child_string("grp_id")->to_utf8(), "C-Pole C");
    // Still 1 + 1 from A and B; a new grouping would have counted the 3 now stored for A.
    EXPECT_DOUBLE_EQ(kel_dt_typed_child(run.groups()[0], "grp_value", kel_dt_double)->get_double(), 2.0);
    // A change of method groups again.
    ASSERT_TRUE(tree->set_child_integer("weight_method", 801));
    ASSERT_TRUE(run.weight->load_parameters(tree.get()));
    EXPECT_TRUE(run.weight->needs_full_compute());
    run.weight->run_after_parameter_change();
    ASSERT_TRUE(run.weight->is_done());
    // Now the changed value is seen: A with 3 and B with 1 make 4. The labels below come from the
    // zones again.
    EXPECT_DOUBLE_EQ(kel_dt_typed_child(run.groups()[0], "grp_value", kel_dt_double)->get_double(), 4.0);
    EXPECT_EQ(run.labels(), (std::vector<std::string>{"A-Alpha", "C-Gamma"}));
}

// ---- long chains

TEST(SectorGrouping, ComponentsOfALongChainNeedNoCallStack) {
    constexpr int n = 200'000;
    kel_zone_pairs pairs;
    // The n - 1 links run from the far end down, starting with zones 199998 and 199999. A search
    // that called itself once per zone could go 200000 levels deep on such a chain.
    for (int z = 0; z + 1 < n; ++z) {
        pairs.zone_a.push_back(n - 2 - z);
        pairs.zone_b.push_back(n - 1 - z);
        pairs.weight.push_back(1);
    }
    // One zone more than the chain has: zone n is in no pair and must still get a component of its
    // own, number 1 after the chain's 0.
    const std::vector<std::int32_t> one = tq_label_components(pairs, n + 1);
    ASSERT_EQ(one.size(), std::size_t(n + 1));
    EXPECT_EQ(std::count(one.begin(), one.end(), 0), n);
    EXPECT_EQ(one.back(), 1);
}

TEST(SectorGrouping, ARowOfZonesAndAnIslandFarAway) {
    constexpr int n = 2'000;
    std::vector<shape> zones;
    std::vector<double> values;
    for (int i = 0; i < n; ++i) {
        zones.push_back(square("Z" + std::to_string(i), i, 0));
        values.push_back(1);
    }
    // The row ends at x = n, so the island lies 50 away from the last zone and farther from the
    // others; it has to follow that zone into class 2.
    zones.push_back(square("I", n + 50, 0));
    values.push_back(1);
    sector_run run(zones, values, {"Z0", "Z" + std::to_string(n - 1)});
    run.weight->island_process = true;
    run.weight->method = tq_weight_method::extension;
    run.weight->time = 0;
    ASSERT_TRUE(run_ok(run.weight)) << ::testing::PrintToString(messages_of(*run.weight));
    const std::vector<int> classes = run.classes();
    EXPECT_EQ(std::count(classes.begin(), classes.end(), 0), 0);
    // The row splits evenly, 1000 zones to each pole, and the island makes class 2 one larger.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), 1), n / 2);
    EXPECT_EQ(classes.back(), 2);
    // The sums are 1000 and 1001 around an objective of 1000.5, so each group is off by 0.5. That
    // gives 100 * 1 / (2 * 1000.5), or 100 / 2001, about 0.05 %.
    EXPECT_DOUBLE_EQ(run.report("error_rate"), 100.0 * 1 / (n + 1));
}

// ---- the North Carolina counties

using neighbour_lists = std::vector<std::vector<int>>;

// Collects the block of one dataset under the rook rule and passes over the other blocks. The
// result is indexed by the position of a line within its block, and the neighbour numbers are used
// later as county records without any shift.
neighbour_lists read_rook(const std::string& dataset) {
    std::ifstream in(ostrel_test::fixture_file("geometry/zones/neighbours.txt"));
    neighbour_lists out;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "dataset") {
            std::string name, rule;
            s >> name >> rule;
            inside = name == dataset && rule == "rook";
        } else if (tag == "end") {
            inside = false;
        } else if (inside) {
            // The first word of the line has already gone into tag; the rest are neighbours. A
            // line without any still adds an empty list, which keeps the later indexes right.
            out.emplace_back();
            int k;
            while (s >> k) out.back().push_back(k);
        }
    }
    return out;
}

struct county_table {
    std::vector<std::string> fips;  // by record
    std::vector<double> births;
    // The way back from a key to its index in fips and births.
    std::map<std::string, int> record;
};

county_table read_counties() {
    county_table t;
    std::ifstream in(ostrel_test::fixture_file("modules/area/nc_births.txt"));
    std::string line;
    // Skips the header line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string id, name, births;
        std::getline(s, id, '\t');
        std::getline(s, name, '\t');
        std::getline(s, births, '\t');
        // Stored before the push, while the size is still the index this county is about to get.
        // The key is cut at the first dash; without a dash the whole text is kept.
        t.record[id.substr(0, id.find('-'))] = int(t.fips.size());
        t.fips.push_back(id.substr(0, id.find('-')));
        t.births.push_back(std::stod(births));
    }
    return t;
}

TEST(SectorCounties, PairsEqualTheWalkOverEveryTwoOutlines) {
    const county_table counties = read_counties();
    kel_owned_vect_list map(read_shapefile("shapefile/nc.shp"));
    ASSERT_TRUE(map);
    std::vector<const kel_vpoly*> polygons;
    std::vector<std::int32_t> zones;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map.get())) {
        if (!o->is_poly() || !o->is_closed()) continue;
        polygons.push_back(static_cast<const kel_vpoly*>(o));
        // Grows in step with polygons. Several outlines can carry the same county record, and at()
        // throws for a key the births table does not know.
        zones.push_back(counties.record.at(o->entity_key()->to_utf8()));
    }
    // Compared as the module compares them: within the map's scale.
    const double scale = map->bounds.width() + map->bounds.height();
    kel_zone_pairs pairs;
    ASSERT_TRUE(find_zone_pairs(polygons, zones, scale, false, pairs));
    // Every two outlines of different zones, one by one.
    std::map<std::pair<int, int>, int> walk;
    kel_vertex_pairs found;
    for (std::size_t i = 0; i < polygons.size(); ++i)
        for (std::size_t j = 0; j < polygons.size(); ++j) {
            // The loops meet two outlines in both orders; this keeps the order with the smaller
            // zone first, so a border is counted once, and drops outlines of the same zone.
            if (zones[i] >= zones[j]) continue;
            found.clear();
            // Counties with several outlines add up the vertices shared by all their outline
            // pairs, which is the weight expected from find_zone_pairs.
            if (find_shared_vertices(*polygons[i], polygons[j], found, scale, false) == kel_shared_found)
                walk[{zones[i], zones[j]}] += int(found.size());
        }
    std::map<std::pair<int, int>, int> swept;
    for (std::size_t k = 0; k < pairs.size(); ++k) swept[{pairs.zone_a[k], pairs.zone_b[k]}] = pairs.weight[k];
    EXPECT_EQ(swept, walk);
    // Keeps two empty maps from passing as equal.
    EXPECT_GT(swept.size(), 200u);
}

struct county_run {
    county_table counties = read_counties();
    // Built empty: the constructor makes the links, and the maps are filled in afterwards, before
    // the run.
    sector_run run{{}, {}, {}};

    explicit county_run(const std::vector<std::string>& poles) {
        run.zones->shapefile = "shapefile/nc.shp";
        // A second reading of the shapefile, only to learn the order of its objects: values needs
        // one entry per object in map order. A county with several outlines gets its births on
        // each of them.
        kel_owned_vect_list map(read_shapefile("shapefile/nc.shp"));
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map.get()))
            run.zones->values.push_back(counties.births[std::size_t(counties.record.at(o->entity_key()->to_utf8()))]);
        run.poles->shapes.clear();
        for (const std::string& id : poles) run.poles->shapes.push_back(point(id, 0, 0));
    }
    // The class of each county by record, from its objects (all alike).
    std::vector<int> classes_by_record() const {
        // -1 marks a county that no object has named yet, so it cannot be mistaken for class 0.
        std::vector<int> out(counties.fips.size(), -1);
        const std::vector<int> per_object = run.classes();
        std::size_t k = 0;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(run.zones->get_output_map())) {
            int& c = out[std::size_t(counties.record.at(o->entity_key()->to_utf8()))];
            // Objects of one county must agree with the class seen first. k moves with the map's
            // objects, so this needs a run that succeeded.
            EXPECT_TRUE(c == -1 || c == per_object[k]) << "objects of one county in two groups";
            c = per_object[k++];
        }
        return out;
    }
};

// The order matters: the first pole heads class 1, and the stored classes and sums are numbered
// the same way.
const std::vector<std::string> five_poles = {"37119", "37183", "37081", "37129", "37021"};
const std::vector<std::string> ten_poles = {"37119", "37183", "37081", "37129", "37021",
                                            "37051", "37147", "37063", "37055", "37189"};

TEST(SectorCounties, EverySectorIsConnectedForEveryMethod) {
    const neighbour_lists rook = read_rook("nc");
    for (const auto* poles : {&five_poles, &ten_poles})
        for (const tq_weight_method m : {tq_weight_method::extension, tq_weight_method::balancing,
                                         tq_weight_method::intelligent_search, tq_weight_method::exhaustive_search}) {
            SCOPED_TRACE(::testing::Message() << poles->size() << " poles, method " << int(m));
            county_run c(*poles);
            c.run.weight->method = m;
            // A short limit that may cut a search off; the sectors have to be connected even then,
            // so time_stop is not checked.
            c.run.weight->time = 1;
            ASSERT_TRUE(run_ok(c.run.weight)) << ::testing::PrintToString(messages_of(*c.run.weight));
            const std::vector<int> classes = c.classes_by_record();
            for (int g = 1; g <= int(poles->size()); ++g) {
                std::vector<int> members;
                for (std::size_t r = 0; r < classes.size(); ++r)
                    if (classes[r] == g) members.push_back(int(r));
                // Fatal, because the walk below starts from the first member.
                ASSERT_FALSE(members.empty()) << "group " << g;
                // Walks from one member to neighbours of the same group. If the walk reaches fewer
                // counties than the group has, the group is in pieces.
                std::vector<char> seen(classes.size(), 0);
                std::queue<int> next;
                next.push(members.front());
                seen[std::size_t(members.front())] = 1;
                std::size_t reached = 0;
                while (!next.empty()) {
                    const int r = next.front();
                    next.pop();
                    ++reached;
                    for (const int o : rook[std::size_t(r)])
                        if (!seen[std::size_t(o)] && classes[std::size_t(o)] == g) {
                            // Marked when queued, not when taken out; otherwise a county with two
                            // neighbours in the group could be queued twice and reached would be
                            // too high.
                            seen[std::size_t(o)] = 1;
                            next.push(o);
                        }
                }
                EXPECT_EQ(reached, members.size()) << "group " << g << " is cut";
            }
            EXPECT_NEAR(c.run.report("error_rate"), c.run.error_rate_by_formula(), 1e-9);
        }
}

TEST(SectorCounties, GroupBirthsEqualRsAggregate) {
    // sector_classes.tsv: the group of every county with five poles and the
    // balancing; sector_sums.tsv: R's aggregate of BIR74 by those groups.
    std::ifstream classes_in(ostrel_test::fixture_file("modules/spatial/sector_classes.tsv"));
    std::map<std::string, int> expected_class;
    std::string fips, header;
    std::getline(classes_in, header);
    int k = 0;
    while (classes_in >> fips >> k) expected_class[fips] = k;
    std::ifstream sums_in(ostrel_test::fixture_file("modules/spatial/sector_sums.tsv"));
    std::map<int, double> expected_sum;
    std::string tag;
    double sum = 0;
    while (sums_in >> tag >> k >> sum) expected_sum[k] = sum;
    // A missing or shortened class file stops the test here.
    ASSERT_EQ(expected_class.size(), 100u);
    county_run c(five_poles);
    ASSERT_TRUE(run_ok(c.run.weight));
    const std::vector<int> classes = c.classes_by_record();
    std::map<std::string, int> ours;
    // Keyed by county code, so the order of lines in the class file does not matter.
    for (std::size_t r = 0; r < classes.size(); ++r) ours[c.counties.fips[r]] = classes[r];
    EXPECT_EQ(ours, expected_class);
    const auto groups = c.run.groups();
    // Group g is compared with the sum stored under g + 1, so the counts have to match first.
    ASSERT_EQ(groups.size(), expected_sum.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        EXPECT_DOUBLE_EQ(kel_dt_typed_child(groups[g], "grp_value", kel_dt_double)->get_double(),
                         expected_sum[int(g) + 1])
            << "group " << g + 1;
    EXPECT_NEAR(c.run.report("error_rate"), c.run.error_rate_by_formula(), 1e-9);
}

}  // namespace sectors_cases_test
