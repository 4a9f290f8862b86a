// The poles selection and the polarisation on small maps whose answers are
// known: the attraction rules in one table (ties, null distances, labels,
// unavailable and unusable poles, entities of several objects), the pole
// map the selection makes, inputs that do not fit, and the parameters as
// stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace poles_cases_test {

using namespace overlay_parents;

// NaN differs from itself, so the tests recognise this marker with std::isnan and never by
// comparison.
const double none = std::numeric_limits<double>::quiet_NaN();  // unavailable

// Which of the three label flags of the module a case sets.
enum class label { id, name, id_name };

// One row of the table, run once in each output form. The rows fill the fields by position, so a
// new field belongs at the end with a default. Values and classes are listed per map object, not
// per entity: an entity of two parts takes two entries. The labels list the classes in order,
// those that win no object included.
struct polar_case {
    const char* name;
    std::vector<shape> entities;
    std::vector<shape> poles;
    std::vector<double> weights;  // per pole; none: unavailable
    std::vector<double> values;   // numeric form, per entity object; none: no result
    std::vector<int> classes;     // qualitative form, per entity object; 0: no result
    std::vector<std::string> labels = {};
    label by = label::id;
    bool centroid = true;
    double exponent = 2.0;
};

// Takes the shape by value, so the caller's shape stays as it is and the result can stand directly
// in a table row.
shape named(shape s, const std::string& name) {
    s.name = name;
    return s;
}
// A shape the module accepts neither as entity nor as pole; the table uses it for the kinds that
// are passed over.
shape rect(const std::string& id, double x0, double y0, double x1, double y1) {
    return {id, kind::rect, {x0, y0, x1, y1}, {}};
}

std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// An attraction is the weight divided by the distance raised to the exponent, 2 unless a row says
// otherwise. In the first row 100/10² and 400/20² are both 1, and the earlier pole keeps the
// entity. With exponent 1, weights 1 and 3 at distances 2 and 4 give 0.5 and 0.75, so the second
// pole wins. The polygon pole is measured from its near side: 36/6² equals 100/10², again a tie
// for the first.
const std::vector<polar_case>& polar_cases() {
    // Null distance has no quotient, so its value comes from the other entities: B's 4/2² = 1
    // gives A 2.0, and 1e30 stands in when no entity has an ordinary attraction. In the row where
    // one part of E touches P, the expected 2/2402 is twice B's 1/2402. The 1/2401 that E's other
    // part has towards Q does not count, because the null distance replaced it. A static local is
    // built at the first call, so the table exists whenever the suite's range or the name
    // generator asks for it.
    static const std::vector<polar_case> table = {
        {"equal attractions keep the earlier pole",
         {point("A", 0, 0)},
         {point("P", 10, 0), point("Q", 20, 0)},
         {100, 400},
         {1.0},
         {1},
         {"P", "Q"}},
        {"the stronger pole wins whatever its place",
         {point("A", 0, 0), point("B", 30, 0)},
         {point("P", 10, 0), point("Q", 20, 0)},
         {100, 100},
         {1.0, 1.0},
         {1, 2},
         {"P", "Q"}},
        {"the exponent weighs the distance",
         {point("A", 0, 0)},
         {point("P", 2, 0), point("Q", 4, 0)},
         {1, 3},
         {0.75},
         {2},
         {"P", "Q"},
         label::id,
         true,
         1.0},
        {"null distance gets twice the largest attraction",
         {point("A", 1, 1), point("B", 10, 0)},
         {square("S", 0, 0, 4), point("Q", 12, 0)},
         {1, 4},
         {2.0, 1.0},
         {1, 2},
         {"S", "Q"}},
        {"null distance ends the search before a later pole at null distance",
         {point("A", 5, 5)},
         {point("P", 5, 5), point("Q", 5, 5)},
         {1, 1000},
         {1e30},
         {1},
         {"P", "Q"}},
        {"every entity at null distance gets 1e30",
         {point("A", 0, 0), point("B", 3, 3)},
         {point("P", 0, 0), point("Q", 3, 3)},
         {1, 1},
         {1e30, 1e30},
         {1, 2},
         {"P", "Q"}},
        {"null distance stays above negative attractions",
         {point("A", 0, 0), point("B", 1, 0)},
         {point("P", 0, 0)},
         {-1},
         {2.0, -1.0},
         {1, 1},
         {"P"}},
        {"equal names make one class",
         {point("A", 0, 0), point("B", 10, 0), point("C", 20, 0)},
         {named(point("P", 0, 1), "Town"), named(point("Q", 10, 1), "Town"), named(point("R", 20, 1), "City")},
         {1, 1, 1},
         {1.0, 1.0, 1.0},
         {1, 1, 2},
         {"Town", "City"},
         label::name},
        {"a nameless pole is four dashes by name",
         {point("A", 0, 0), point("B", 10, 0)},
         {point("P", 0, 1), named(point("Q", 10, 1), "Hub")},
         {1, 1},
         {1.0, 1.0},
         {1, 2},
         {"----", "Hub"},
         label::name},
        {"identifier and name joined, nameless with its dash",
         {point("A", 0, 0), point("B", 10, 0)},
         {point("P", 0, 1), named(point("Q", 10, 1), "Hub")},
         {1, 1},
         {1.0, 1.0},
         {1, 2},
         {"P-", "Q-Hub"},
         label::id_name},
        {"an unavailable pole attracts nothing",
         {point("A", 0, 0)},
         {point("P", 1, 0), point("Q", 10, 0)},
         {none, 100},
         {1.0},
         {2},
         {"P", "Q"}},
        {"every pole unavailable leaves every entity without result",
         {point("A", 0, 0), point("B", 5, 0)},
         {point("P", 1, 0)},
         {none},
         {none, none},
         {0, 0},
         {"P"}},
        {"a pole that is neither point nor outline is passed over",
         {point("A", 0, 0)},
         {rect("R", 5, 5, 6, 6), point("P", 1, 0)},
         {1000, 1},
         {1.0},
         {2},
         {"R", "P"}},
        {"a pole without identifier takes no part",
         {point("A", 0, 0)},
         {point("", 0.5, 0), point("P", 1, 0)},
         {1000, 1},
         {1.0},
         {1},
         {"P"}},
        {"an entity without identifier or of another kind gets nothing",
         {point("", 0, 0), rect("R", 0, 0, 1, 1), point("A", 2, 0)},
         {point("P", 1, 0)},
         {1},
         {none, none, 1.0},
         {0, 0, 1},
         {"P"}},
        {"every object of an entity takes its best object's result",
         {square("E", 100, 0, 2), square("E", 9, -1, 2), point("B", 0, 20)},
         {point("P", 0, 0), point("Q", 0, 30)},
         {100, 100},
         {1.0, 1.0, 1.0},
         {1, 1, 2},
         {"P", "Q"}},
        {"one object of an entity at null distance takes them all",
         {square("E", 100, 0, 2), square("E", 0, 0, 2), point("B", 50, 0)},
         {point("Q", 101, 50), point("P", 1, 1)},
         {1, 1},
         {2.0 / 2402, 2.0 / 2402, 1.0 / 2402},
         {2, 2, 2},
         {"Q", "P"}},
        {"from the outline a touching pole is at null distance",
         {square("A", 0, 0, 4), point("B", 10, 0)},
         {point("P", 4, 2), point("Q", 12, 0)},
         {1, 4},
         {2.0, 1.0},
         {1, 2},
         {"P", "Q"},
         label::id,
         false},
        {"from the centroid the same pole is not",
         {square("A", 0, 0, 4), point("B", 10, 0)},
         {point("P", 4, 2), point("Q", 12, 0)},
         {1, 4},
         {0.25, 1.0},
         {1, 2},
         {"P", "Q"}},
        {"a polygon pole is measured to its outline",
         {point("A", 10, 2)},
         {square("S", 0, 0, 4), point("Q", 20, 2)},
         {36, 100},
         {1.0},
         {1},
         {"S", "Q"}},
    };
    return table;
}

// Builds one case as linked modules, ready to run but not yet computed, so a test can still change
// the sources first. The modules are made in the group g, and the plain pointers are there to
// reach them.
struct polar_run {
    owned_group g;
    map_source* entities = nullptr;
    map_source* poles = nullptr;
    tq_mod_polar* polar = nullptr;

    explicit polar_run(const polar_case& c, bool qualitative) {
        entities = make_in<map_source>(g.get());
        poles = make_in<map_source>(g.get(), true);
        polar = make_in<tq_mod_polar>(g.get());
        // A constructor cannot use the ASSERT_ macros, which return; it leaves early instead, and
        // what follows uses EXPECT_.
        if (!entities || !poles || !polar) return;
        entities->shapes = c.entities;
        poles->shapes = c.poles;
        // The NaN marker stays out of the module: an unavailable weight goes in as 0 with its flag
        // set, one entry per pole object in map order.
        for (const double w : c.weights) {
            poles->values.push_back(std::isnan(w) ? 0.0 : w);
            poles->flags.push_back(std::isnan(w) ? 1 : 0);
        }
        polar->exponent = c.exponent;
        polar->take_centroid = c.centroid;
        // All three flags are written, so exactly one is set whatever the module starts with.
        polar->output_id = c.by == label::id;
        polar->output_name = c.by == label::name;
        polar->output_id_name = c.by == label::id_name;
        // 10 selects the qualitative form and 2 the numeric one.
        EXPECT_TRUE(polar->set_output_type(qualitative ? 10 : 2));
        EXPECT_TRUE(link(entities, polar) && link(poles, polar));
    }
};

// The parameter is an index into polar_cases(), not the case itself.
class PolarEdgeCases : public ::testing::TestWithParam<std::size_t> {};

// Each form gets a run of its own in a fresh group, so nothing the numeric run computed can show
// up in the qualitative one. The numeric run checks values and flags per object; the qualitative
// run checks classes, labels and the tree of poles.
TEST_P(PolarEdgeCases, NumericAndQualitativeForms) {
    const polar_case& c = polar_cases()[GetParam()];
    SCOPED_TRACE(c.name);
    {
        polar_run run(c, false);
        ASSERT_TRUE(run.polar);
        ASSERT_TRUE(run_ok(run.polar)) << ::testing::PrintToString(messages_of(*run.polar));
        const double* v = run.polar->get_output_values();
        const std::uint8_t* flags = run.polar->get_output_unavailable();
        ASSERT_TRUE(v && flags);
        // Checked before the loop, which reads as many values and flags as the case lists.
        ASSERT_EQ(run.polar->value_count, c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(flags[i], std::isnan(c.values[i]) ? 1 : 0) << "object " << i + 1;
            // A flagged object has no defined value, so its number is not looked at.
            if (!std::isnan(c.values[i])) {
                // Relative tolerance, needed because the expected values run from below 0.001 to
                // 1e30: a fixed one would be too wide for the first or too narrow for the last.
                EXPECT_NEAR(v[i], c.values[i], std::fabs(c.values[i]) * 1e-12) << "object " << i + 1;
            }
        }
        // The map is the entity map's, borrowed.
        EXPECT_EQ(run.polar->get_output_map(), run.entities->get_output_map());
    }
    {
        polar_run run(c, true);
        ASSERT_TRUE(run.polar);
        ASSERT_TRUE(run_ok(run.polar)) << ::testing::PrintToString(messages_of(*run.polar));
        const std::int32_t* classes = run.polar->get_output_classes();
        const std::uint8_t* flags = run.polar->get_output_unavailable();
        ASSERT_TRUE(classes && flags);
        std::vector<int> got(classes, classes + run.polar->class_count);
        // The table writes 0 for an object without result, so the class under a set flag is
        // replaced before the lists are compared.
        for (std::size_t i = 0; i < got.size(); ++i)
            if (flags[i]) got[i] = 0;
        EXPECT_EQ(got, c.classes);
        std::vector<std::string> labels;
        // Class numbers start at 1. Poles that win nothing keep their class: the passed-over
        // rectangle "R" is still class 1 and "P" class 2. A pole without identifier gets none.
        for (std::int16_t k = 1; k <= run.polar->get_class_count(); ++k) {
            kel_owned<kel_string> text(run.polar->get_class_label(k));
            labels.push_back(text->to_utf8());
        }
        EXPECT_EQ(labels, c.labels);
        // The tree counts the objects of every class that has some.
        std::vector<int> counts(c.labels.size(), 0);
        // Counts objects, not entities; the two parts of "E" add 2 to the class of "P". Class k is
        // counted at index k - 1.
        for (const int k : c.classes)
            if (k > 0) counts[std::size_t(k - 1)] += 1;
        const kel_data_tree& tree = run.polar->poles_tree();
        // Children are numbered apart from classes, because a class without objects has no node.
        // With labels "R" and "P" and all objects in class 2, the first child must be "P".
        std::size_t child = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            if (counts[k] == 0) continue;
            const kel_data_tree* pole = tree.child_at(std::uint32_t(++child));
            ASSERT_TRUE(pole && kel_dt_named(pole, "pole"));
            // The node carries the class label, so a case labelled by name finds "Town" here and
            // not a pole identifier.
            EXPECT_EQ(pole->get_child_string("pole_id")->to_utf8(), c.labels[k]);
            EXPECT_EQ(pole->get_child_integer("pole_elem_nb"), counts[k]);
        }
        // No node may be left over for a class that won nothing.
        EXPECT_EQ(tree.child_count(), child);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PolarEdgeCases, ::testing::Range(std::size_t{0}, polar_cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so other characters become '_'. The results must be unique:
                             // two case names that differ just in punctuation would clash.
                             std::string name;
                             for (const char ch : std::string(polar_cases()[info.param].name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ---- the sheet and the extremes

TEST(Polarisation, SheetRowsExtremesAndDisplayer) {
    // A copy of the second row, two poles of weight 100 at x = 10 and x = 20. Its expected values
    // and classes no longer fit once the entities change, and this test does not read them.
    polar_case c = polar_cases()[1];
    c.entities = {point("A", 0, 0), point("B", 30, 0), point("C", 11, 0)};
    polar_run run(c, false);
    ASSERT_TRUE(run_ok(run.polar));
    // A 1, B 1, C 100: the first of the equal smallest, the largest.
    EXPECT_EQ(run.polar->minimum_index, 1);
    // The index counts from 1, as get_value does: C lies 1 from P, so its attraction is 100/1² =
    // 100.
    EXPECT_EQ(run.polar->maximum_index, 3);
    const auto* third = static_cast<const double*>(run.polar->get_value(3));
    ASSERT_NE(third, nullptr);
    EXPECT_DOUBLE_EQ(*third, 100.0);
    // One past the last object gives null rather than a stale value.
    EXPECT_EQ(run.polar->get_value(4), nullptr);
    // The numeric form has no classes.
    EXPECT_EQ(run.polar->get_class_count(), 0);
    EXPECT_EQ(run.polar->find_displayer(), run.entities->find_displayer());
}

// ---- inputs that do not fit

TEST(Polarisation, MissingInputsFailWithTheirMessage) {
    // The links stay in place and one source withholds a single output: the entity map, the pole
    // map, or the list of entities. The flags are changed after the run is built and before it is
    // computed. All three must end with the same message.
    for (const int which : {0, 1, 2}) {
        SCOPED_TRACE(which);
        polar_run run(polar_cases()[0], false);
        if (which == 0) run.entities->give_map = false;
        if (which == 1) run.poles->give_map = false;
        if (which == 2) run.entities->give_entities = false;
        EXPECT_FALSE(run_ok(run.polar));
        const std::vector<std::string> messages = messages_of(*run.polar);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end());
        // A failed run leaves no values behind.
        EXPECT_EQ(run.polar->get_output_values(), nullptr);
    }
}

// ---- parameters

TEST(Polarisation, ParametersRoundTripAndRepairs) {
    owned_group g;
    auto* polar = make_in<tq_mod_polar>(g.get());
    // Takes no part in the round trip; it is linked below so that the loaded module feeds another.
    auto* child = make_in<tq_mod_polar>(g.get());
    ASSERT_TRUE(polar && child);
    polar->exponent = 1.5;
    polar->take_centroid = false;
    polar->output_id = true;  // with output_name still set
    ASSERT_TRUE(polar->set_output_type(10));
    kel_owned<kel_data_tree> tree(polar->save_parameters());
    ASSERT_TRUE(tree);
    // A new module, so a value that matches after loading must have come from the tree and not
    // from an earlier setting.
    auto* fresh = make_in<tq_mod_polar>(g.get());
    ASSERT_TRUE(fresh && fresh->load_parameters(tree.get()));
    EXPECT_EQ(fresh->exponent, 1.5);
    EXPECT_FALSE(fresh->take_centroid);
    EXPECT_EQ(fresh->output_type(), dg_data_type::qualitative);
    // Two label flags set: the name alone.
    EXPECT_FALSE(fresh->output_id);
    EXPECT_TRUE(fresh->output_name);
    EXPECT_FALSE(fresh->output_id_name);
    // An integer exponent is taken; the output type of a module that feeds
    // another stays.
    ASSERT_TRUE(fresh->set_output_type(2));
    ASSERT_TRUE(link(fresh, child));
    // The tree still asks for the qualitative form. Loading must take the new exponent, stored as
    // an integer, keep the numeric type, and still report success.
    ASSERT_TRUE(tree->set_child_integer("exponent", 3));
    EXPECT_TRUE(fresh->load_parameters(tree.get()));
    EXPECT_EQ(fresh->exponent, 3.0);
    EXPECT_EQ(fresh->output_type(), dg_data_type::numeric);
    EXPECT_FALSE(fresh->set_output_type(10));
}

// ---- the poles selection

struct select_run {
    owned_group g;
    map_source* parent = nullptr;
    tq_mod_select* select = nullptr;

    explicit select_run(bool with_parent) {
        select = make_in<tq_mod_select>(g.get());
        if (!with_parent) return;
        parent = make_in<map_source>(g.get());
        if (!parent) return;
        parent->projection = "utm31";
        parent->shapes = {named(square("A", 0, 0, 2), "Alpha"), square("B", 10, 0, 2), square("B", 20, 0, 2),
                          point("C", 5, 5), square("", 30, 0)};
        EXPECT_TRUE(link(parent, select));
    }
    // Identifiers per object in map order. One without a key shows as an empty string, so it would
    // appear in the comparison instead of being skipped.
    std::vector<std::string> output_ids() const {
        std::vector<std::string> out;
        for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(select->get_output_map()))
            out.push_back(o->entity_key() ? o->entity_key()->to_utf8() : "");
        return out;
    }
};

TEST(PolesSelection, CopiesOrCentroidsOfTheChosenEntities) {
    for (const bool centroid : {false, true}) {
        SCOPED_TRACE(centroid);
        select_run run(true);
        // "Z" is not in the parent map. It is dropped without failing the run, because other
        // chosen entities remain.
        run.select->set_poles({"B", "C", "Z"});
        run.select->set_output_centroid(centroid);
        run.select->set_points({{"U", "", kel_vector(1, 1)}});  // ignored with a parent
        ASSERT_TRUE(run_ok(run.select)) << ::testing::PrintToString(messages_of(*run.select));
        const kel_vect_list* out = run.select->get_output_map();
        // The selection makes a map of its own, even when it just copies shapes.
        EXPECT_NE(out, run.parent->get_output_map());
        // Copies keep every part; centroids are one point per entity.
        EXPECT_EQ(run.output_ids(),
                  centroid ? (std::vector<std::string>{"B", "C"}) : (std::vector<std::string>{"B", "B", "C"}));
        EXPECT_EQ(out->projection_key, run.parent->get_output_map()->projection_key);
        // Two entities in both forms: the copied parts of "B" are two objects of one entity.
        EXPECT_EQ(run.select->get_output_entities()->count(), 2u);
        const auto* first = kel_list_item<const kel_vect_object>(out->first_node());
        EXPECT_EQ(first->is_point(), centroid);
        if (centroid) {
            // The first part of "B" is a square of side 2 from (10, 0), so its centre is (11, 1).
            // Both parts are equally large, and the first is kept.
            EXPECT_DOUBLE_EQ(first->get_anchor_point().x, 11.0);
            EXPECT_DOUBLE_EQ(first->get_anchor_point().y, 1.0);
        }
        // The parent's entities with an identifier are offered as
        // candidates.
        ASSERT_EQ(run.select->parent_entities().size(), 3u);
        // Candidates follow the order of the parent map and hold each entity once: "A", "B", "C".
        // The choice made above does not narrow them.
        EXPECT_EQ(run.select->parent_entities()[0].name, "Alpha");
        EXPECT_EQ(run.select->parent_entities()[2].id, "C");
    }
}

TEST(PolesSelection, CentroidPointsCarryIdAndNameOnly) {
    select_run run(true);
    run.select->set_poles({"A"});
    run.select->set_output_centroid(true);
    ASSERT_TRUE(run_ok(run.select));
    const auto* pole = kel_list_item<const kel_vect_object>(run.select->get_output_map()->first_node());
    ASSERT_TRUE(pole && pole->is_point());
    EXPECT_EQ(pole->get_name()->text->to_utf8(), "Alpha");
    // The centre of a square that runs from 0 to 2.
    EXPECT_EQ(pole->get_anchor_point().x, 1.0);
}

// An entity of several parts gives one centroid pole, in its largest part
// (of equal parts the first; of lines the longest), so that the trade area
// takes the pole map.
TEST(PolesSelection, OneCentroidPerEntityInItsLargestPart) {
    select_run run(true);
    // The largest square stands between two smaller ones, so taking the first or the last part
    // would fail. The longer line comes second, with length 4 against 1.
    run.parent->shapes = {square("B", 10, 0, 2),   square("B", 20, 0, 4),   square("B", 30, 0, 3),
                          line("L", {0, 0, 1, 0}), line("L", {0, 5, 0, 9}), point("P", 7, 7),
                          point("P", 8, 8)};
    run.select->set_poles({"B", "L", "P"});
    run.select->set_output_centroid(true);
    ASSERT_TRUE(run_ok(run.select)) << ::testing::PrintToString(messages_of(*run.select));
    // One pole per entity, in the order of their first parts.
    EXPECT_EQ(run.output_ids(), (std::vector<std::string>{"B", "L", "P"}));
    std::vector<kel_vector> at;
    for (kel_vect_object* pole : kel_list_view<kel_vect_object>(run.select->get_output_map())) {
        ASSERT_TRUE(pole->is_point());
        at.push_back(pole->get_anchor_point());
    }
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0].x, 22.0);  // the square of side 4
    EXPECT_EQ(at[0].y, 2.0);
    EXPECT_EQ(at[1].x, 0.0);  // the longer line: its middle vertex
    EXPECT_EQ(at[2].x, 7.0);  // points: the first
    EXPECT_EQ(run.select->get_output_entities()->count(), 3u);
}

// Poles chosen among entities of several parts, as centroids, weighted and
// handed to the trade area: it takes them, and each zone's value goes to
// the nearest pole of the mainland centroids.
TEST(PolesSelection, MultiPartCentroidPolesFeedTheTradeArea) {
    // The chain is countries, select, weights, trade, with the land as second parent of the trade
    // area. The weights module stands between because the trade area needs numeric data on its
    // poles, which the selection's map alone does not give.
    owned_group g;
    auto* countries = make_in<map_source>(g.get());
    auto* select = make_in<tq_mod_select>(g.get());
    auto* weights = make_in<unit_weights>(g.get());
    auto* land = make_in<map_source>(g.get(), true);
    auto* trade = make_in<tq_mod_tradearea>(g.get());
    ASSERT_TRUE(countries && select && weights && land && trade);
    // "W": a mainland of side 4 centred on (2, 2) and an island near "E";
    // "E": a mainland centred on (20, 2) with two islets.
    countries->shapes = {square("W", 0, 0, 4), square("W", 16, 10, 1), square("E", 18, 0, 4), square("E", 30, 30, 0.5),
                         square("E", 40, 0, 0.5)};
    select->set_poles({"W", "E"});
    select->set_output_centroid(true);
    land->shapes = {point("z1", 3, 2), point("z2", 17, 9)};
    land->values = {10, 30};
    // Wider than any distance here, the longest being 17, so both poles reach both zones and each
    // value is split.
    trade->radius = 100;
    trade->take_centroid = true;
    // The order counts: the trade area takes its first parent as the poles and its second as the
    // land.
    ASSERT_TRUE(link(countries, select) && link(select, weights) && link(weights, trade) && link(land, trade));
    // Only the trade area is run; the modules above it compute on the way, which is why the
    // selection's map can be read next.
    ASSERT_TRUE(run_ok(trade)) << ::testing::PrintToString(messages_of(*trade));
    ASSERT_EQ(select->get_output_map()->count(), 2u);
    // z1 lies 1 from W's mainland centre and 17 from E's; z2 at about 16.6
    // from W and 7.6 from E: shares by the gravity rule, exponent 2.
    const double d11 = 1.0, d12 = 17.0;
    // About 16.55 and 7.62. W's island is centred on (16.5, 10.5), under 2 from z2; had it been
    // the pole, W would take most of z2 instead of E.
    const double d21 = std::hypot(17.0 - 2.0, 9.0 - 2.0), d22 = std::hypot(17.0 - 20.0, 9.0 - 2.0);
    // With s the sum of both distances the formula reduces to other²/(d² + other²). z1 gives W 10
    // · 289/290, about 9.97, and z2 gives it 30 · 58/332, about 5.24.
    const auto share = [](double d, double other, double value) {
        const double s = d + other;
        const double a = (s / d) * (s / d), b = (s / other) * (s / other);
        return a / (a + b) * value;
    };
    const double* totals = trade->get_output_values();
    ASSERT_NE(totals, nullptr);
    // Totals follow the pole order, W before E: about 15.21 and 24.79, which together make the 40
    // of the land.
    EXPECT_NEAR(totals[0], share(d11, d12, 10) + share(d21, d22, 30), 1e-9);
    EXPECT_NEAR(totals[1], share(d12, d11, 10) + share(d22, d21, 30), 1e-9);
}

TEST(PolesSelection, UserPointsWithoutParent) {
    select_run run(false);
    run.select->set_poles({"A"});  // ignored without parent
    // The middle point has no identifier and makes no pole, while a missing name does no harm to
    // "V".
    run.select->set_points(
        {{"U", "Uptown", kel_vector(1, 2)}, {"", "", kel_vector(3, 3)}, {"V", "", kel_vector(4, 5)}});
    ASSERT_TRUE(run_ok(run.select));
    EXPECT_EQ(run.output_ids(), (std::vector<std::string>{"U", "V"}));
    const auto* u = kel_list_item<const kel_vect_object>(run.select->get_output_map()->first_node());
    EXPECT_EQ(u->get_name()->text->to_utf8(), "Uptown");
    EXPECT_EQ(u->get_anchor_point().y, 2.0);
    // Without a parent there is nothing to offer as candidates.
    EXPECT_TRUE(run.select->parent_entities().empty());
}

TEST(PolesSelection, FailuresAndTheirMessages) {
    // One way for the run to fail: whether there is a parent, the chosen identifiers, whether the
    // parent gives its entities, and the key of the expected message. In the last row "A" is
    // chosen without a parent, so the choice is ignored and the complaint is about points.
    struct failure {
        const char* name;
        bool parent;
        std::unordered_set<std::string> poles;
        bool entities = true;
        const char* error;
    };
    const std::vector<failure> table = {
        {"no pole chosen", true, {}, true, "err_no_pole"},
        {"chosen ids all gone", true, {"Z"}, true, "err_no_pole"},
        {"parent without entities", true, {"A"}, false, "err_mod_input_not_set"},
        {"no user point", false, {"A"}, true, "err_no_point"},
    };
    for (const failure& f : table) {
        SCOPED_TRACE(f.name);
        select_run run(f.parent);
        // There is no source to change in the row without a parent.
        if (run.parent) run.parent->give_entities = f.entities;
        run.select->set_poles(f.poles);
        EXPECT_FALSE(run_ok(run.select));
        const std::vector<std::string> messages = messages_of(*run.select);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of(f.error)), messages.end())
            << ::testing::PrintToString(messages);
        // No half-made map may remain for a module further down to read.
        EXPECT_EQ(run.select->get_output_map(), nullptr);
        // The stored choice is kept for the next run.
        EXPECT_EQ(run.select->poles(), f.poles);
    }
}

TEST(PolesSelection, ParametersRoundTripAndSkipBadPoints) {
    select_run run(false);
    // The set has no order, so the comparison after loading does not depend on how the tree lists
    // the identifiers.
    run.select->set_poles({"B", "A", "C"});
    run.select->set_output_centroid(true);
    run.select->set_points({{"U", "Up", kel_vector(1, 2, 3)}, {"V", "", kel_vector(-4, 5)}});
    kel_owned<kel_data_tree> tree(run.select->save_parameters());
    ASSERT_TRUE(tree);
    // Children the reader must skip: no position, an identifier that is no
    // text.
    kel_data_tree* points = tree->find_child_typed("points", kel_dt_untyped_list);
    ASSERT_TRUE(points);
    // Each added child is wrong in one respect only, so each tests one rule. This one has a proper
    // identifier and name but no position.
    kel_data_tree* no_pos = tq_tree_append_node(points, "?", kel_dt_untyped_list);
    kel_string w("W");
    ASSERT_TRUE(no_pos && no_pos->set_child_string("id", &w) && no_pos->set_child_string("name", &w));
    // This one has a name and a position, but its identifier is an integer.
    kel_data_tree* bad_id = tq_tree_append_node(points, "?", kel_dt_untyped_list);
    ASSERT_TRUE(bad_id && bad_id->set_child_integer("id", 7) && bad_id->set_child_string("name", &w) &&
                bad_id->set_child_vector("pos", kel_vector(1, 1)));
    select_run other(false);
    ASSERT_TRUE(other.select->load_parameters(tree.get()));
    EXPECT_EQ(other.select->poles(), run.select->poles());
    EXPECT_TRUE(other.select->output_centroid());
    // The two sound points come back in their order and the bad children leave no trace, yet
    // loading reported success.
    EXPECT_EQ(other.select->points(), run.select->points());
    // A "poles" node of another type empties the set.
    ASSERT_TRUE(tree->set_child_integer("poles", 1));
    // The same module loads again, so it still holds the three poles of the first load; they must
    // be cleared, not kept, and loading still succeeds.
    ASSERT_TRUE(other.select->load_parameters(tree.get()));
    EXPECT_TRUE(other.select->poles().empty());
}

}  // namespace poles_cases_test
