// The melt module: classes, identifiers and names, what is melted and what
// is not, the order of the melted polygons, the failures, the renaming
// without a melt and the parameters it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "tests/modules/spatial/melt_parents.h"

namespace melt_cases_test {

using namespace melt_parents;

// What the tests compare of one melted polygon. Equality is memberwise and the area is compared
// exactly, which works because the expected areas are small whole numbers.
struct zone {
    std::string id;
    std::string name;
    double area = 0;
    bool operator==(const zone&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as
// id/name/area, for instance 1/North/2, instead of raw bytes.
void PrintTo(const zone& z, std::ostream* os) { *os << z.id << "/" << z.name << "/" << z.area; }

// Keeps the order of the map, so comparing the result with a list of zones checks the order of the
// polygons as well as their labels. A null map gives an empty list.
std::vector<zone> zones_of(const kel_vect_list* map) {
    std::vector<zone> out;
    if (!map) return out;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(map))
        out.push_back({id_of(*o), name_of(*o), o->compute_surface()});
    return out;
}

// The source's shapes feeding a melt module.
struct diagram {
    // Both modules are made in this group. The two pointers below only refer to them, and nothing
    // here deletes them.
    owned_group g;
    classified_source* source = nullptr;
    tq_mod_groupsurf* melt = nullptr;

    explicit diagram(bool qualitative) {
        source = make_in<classified_source>(g.get(), qualitative);
        melt = make_in<tq_mod_groupsurf>(g.get());
        // A constructor cannot use ASSERT, so a failure in making or linking the modules is told
        // by a null melt. Each test checks it before going on. The link is made while the source
        // is still empty, and the tests fill in its shapes and classes afterwards, before the run.
        if (!source || !melt || !link(source, melt)) melt = nullptr;
    }
};

// The whole line has to equal the text of the message; a line that merely contains it does not
// count.
bool says(const tq_mod_gen& module, const char* key) {
    const std::vector<std::string> said = messages_of(module);
    return std::find(said.begin(), said.end(), kel_message_utf8(key)) != said.end();
}

// a and b touch; c (area 4) and d stand apart.
const std::vector<shape> four = {square("a", 0, 0), square("b", 1, 0), square("c", 5, 0, 2), square("d", 10, 0)};

// One run of the melt and what it must give. Quantified classes lie between neighbouring
// thresholds, so {0, 1, 2, 3} makes three. The classes field holds one number per shape, counted
// from 1, and a flag other than 0 makes its shape unavailable; no flags at all leaves every shape
// available. The zones are listed as the output map orders them, per_class by class number.
struct melt_case {
    const char* what;
    bool qualitative;
    std::vector<std::string> names;  // qualitative classes
    std::vector<double> thresholds;  // quantified classes
    std::vector<shape> shapes;
    std::vector<std::int32_t> classes;
    std::vector<std::uint8_t> flags;
    bool is_auto;
    std::vector<std::string> user_ids;
    const char* error;  // the detail line of a failure, or null
    std::vector<zone> zones;
    std::vector<std::size_t> per_class;  // polygons in each class's list
};

TEST(MeltCases, ClassesLabelsAndFailures) {
    // In the first row a and b share class 1 and melt into one polygon of area 2, labelled 1 and
    // North. Forest is c alone with area 4 and comes first, since the larger polygons lead. The
    // label -x starts with its hyphen, so it stays whole as the identifier. In the last row the
    // thresholds make one class and every shape is in class 2, so there is nothing to melt.
    const std::vector<melt_case> cases = {
        {"qualitative labels split at their first hyphen",
         true,
         {"1-North", "Forest", "-x"},
         {},
         four,
         {1, 1, 2, 3},
         {},
         true,
         {},
         nullptr,
         {{"Forest", "", 4}, {"1", "North", 2}, {"-x", "", 1}},
         {1, 1, 1}},
        {"quantified: numbered classes, an empty one in its place",
         false,
         {},
         {0, 1, 2, 3},
         four,
         {1, 1, 3, 3},
         {},
         true,
         {},
         nullptr,
         {{"3", "", 4}, {"1", "", 2}, {"3", "", 1}},
         {1, 0, 2}},
        {"3 user ids for 5 classes: the others numbered, equal boxes in class order",
         false,
         {},
         {0, 1, 2, 3, 4, 5},
         four,
         {1, 2, 4, 5},
         {},
         false,
         {"A", "B", "C"},
         nullptr,
         {{"4", "", 4}, {"A", "", 1}, {"B", "", 1}, {"5", "", 1}},
         {1, 1, 0, 1, 1}},
        {"7 user ids for 5 classes: the last two dropped",
         false,
         {},
         {0, 1, 2, 3, 4, 5},
         four,
         {1, 2, 4, 5},
         {},
         false,
         {"A", "B", "C", "D", "E", "F", "G"},
         nullptr,
         {{"D", "", 4}, {"A", "", 1}, {"B", "", 1}, {"E", "", 1}},
         {1, 1, 0, 1, 1}},
        {"unavailable objects are never melted",
         false,
         {},
         {0, 1},
         four,
         {1, 1, 1, 1},
         {0, 1, 0, 0},
         true,
         {},
         nullptr,
         {{"1", "", 4}, {"1", "", 1}, {"1", "", 1}},
         {3}},
        {"an open polyline of class 1 is no surface",
         false,
         {},
         {0, 1},
         {square("a", 0, 0), line("l", {0, 0, 3, 3})},
         {1, 1},
         {},
         true,
         {},
         nullptr,
         {{"1", "", 1}},
         {1}},
        {"only polylines",
         false,
         {},
         {0, 1},
         {line("l", {0, 0, 3, 3}), line("m", {1, 0, 3, 1})},
         {1, 1},
         {},
         true,
         {},
         "err_all_not_surf",
         {},
         {}},
        {"every object unavailable",
         false,
         {},
         {0, 1},
         four,
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         true,
         {},
         "err_all_unavail",
         {},
         {}},
        {"no object in any class", false, {}, {0, 1}, four, {2, 2, 2, 2}, {}, true, {}, "err_groupsurf_empty", {}, {}},
    };
    for (const melt_case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram d(c.qualitative);
        ASSERT_TRUE(d.melt);
        d.source->names = c.names;
        d.source->thresholds = c.thresholds;
        d.source->shapes = c.shapes;
        d.source->classes = c.classes;
        d.source->flags = c.flags;
        d.melt->strings.is_auto = c.is_auto;
        d.melt->strings.user_ids = c.user_ids;
        const bool ok = run_ok(d.melt);
        // A failed run must leave no output map besides giving its message. The rest of the loop
        // is about results, so the failure rows leave their zones and counts empty.
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(says(*d.melt, c.error)) << ::testing::PrintToString(messages_of(*d.melt));
            EXPECT_EQ(d.melt->get_output_map(), nullptr);
            continue;
        }
        ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*d.melt));
        EXPECT_EQ(zones_of(d.melt->get_output_map()), c.zones);
        // The lists stand in class order and a class without polygons keeps an empty one. Classes
        // 1, 1, 3, 3 over three classes give 1, 0, 2: a with b, nothing, then c and d apart.
        std::vector<std::size_t> per_class;
        for (const auto& list : d.melt->melt().zones) per_class.push_back(list.size());
        EXPECT_EQ(per_class, c.per_class);
        // The run brings both lists of user strings to the number of classes. With five classes,
        // three identifiers grow to five and seven are cut to five.
        const std::size_t n = c.per_class.size();
        EXPECT_EQ(d.melt->strings.user_ids.size(), n);
        EXPECT_EQ(d.melt->strings.user_names.size(), n);
        // One entity per identifier, the sheet keyed by the melted polygons.
        EXPECT_EQ(d.melt->get_output_entities()->count(), ids_of(d.melt->get_output_map()).size());
    }
}

TEST(MeltCases, MissingInputsFailWithTheirMessage) {
    for (const bool qualitative : {false, true}) {
        diagram d(qualitative);
        ASSERT_TRUE(d.melt);
        d.source->shapes = four;
        d.source->classes = {1, 1, 1, 1};
        d.source->give_classes = false;
        EXPECT_FALSE(run_ok(d.melt));
        EXPECT_TRUE(says(*d.melt, "err_mod_input_not_set"));
    }
    diagram d(false);  // no thresholds
    ASSERT_TRUE(d.melt);
    d.source->shapes = four;
    d.source->classes = {1, 1, 1, 1};
    EXPECT_FALSE(run_ok(d.melt));
    EXPECT_TRUE(says(*d.melt, "err_mod_input_not_set"));
}

// Two runs of the same module. In the first, a and b melt into one polygon while c and d, both of
// class 2, stay apart. In the second every class ends as one polygon, and the list must hold the
// good message alone, so the report of the first run may not linger.
TEST(MeltCases, IncidentsOfTheMelt) {
    diagram d(false);
    ASSERT_TRUE(d.melt);
    d.source->thresholds = {0, 1, 2};
    d.source->shapes = four;
    d.source->classes = {1, 1, 2, 2};
    ASSERT_TRUE(run_ok(d.melt));
    // Class 2 melts into two polygons: its report alone.
    ASSERT_EQ(d.melt->incidents().size(), 1u);
    EXPECT_NE(d.melt->incidents()[0].find("\"2\""), std::string::npos) << d.melt->incidents()[0];
    d.source->classes = {1, 1, 2, 3};
    d.source->thresholds = {0, 1, 2, 3};
    // The source has already run with the former classes, so its results are cleared before the
    // melt is run again.
    d.source->clear_results();
    ASSERT_TRUE(run_ok(d.melt));
    EXPECT_EQ(d.melt->incidents(), std::vector<std::string>{kel_message_utf8("groupsurf_good")});
}

// A class whose merge fails is left out and says so; the others are kept.
int melt_refused(const kel_string*, const kel_string*, bool, double, bool, kel_vect_list*, kel_string**) {
    return kel_merge_no_memory;
}

// Calls the melting step directly, once per class, with the output map and the result carried from
// call to call. Only the first and third calls use the refusing merge.
TEST(MeltCases, AClassWhoseMeltFailsIsReportedAndTheOthersKept) {
    kel_owned_vect_list out(kel_create<kel_vect_list>());
    ASSERT_TRUE(out);
    tq_melt_result result;
    const auto gather = [](std::vector<shape> shapes) {
        kel_owned_vect_list list(kel_create<kel_vect_list>());
        for (const shape& s : shapes) EXPECT_TRUE(list->append_or_discard(make_object(s)));
        return list;
    };
    tq_melt_rule refused{.tolerance = 4};
    refused.merge = melt_refused;
    kel_owned_vect_list first = gather({square("a", 0, 0), square("b", 1, 0)});
    tq_melt_next_class(*first, "1", "North", refused, *out, result);
    // The class's list is emptied even though its merge failed.
    EXPECT_EQ(first->count(), 0u);
    kel_owned_vect_list second = gather({square("c", 5, 0), square("d", 6, 0)});
    tq_melt_next_class(*second, "2", "", {.tolerance = 4}, *out, result);
    kel_owned_vect_list third = gather({});
    tq_melt_next_class(*third, "", "", refused, *out, result);  // nothing to melt: no incident
    EXPECT_EQ(zones_of(out.get()), (std::vector<zone>{{"2", "", 2}}));
    // Every call adds one entry, whether the merge failed, worked or had nothing to do, so the
    // position in zones remains the class number.
    ASSERT_EQ(result.zones.size(), 3u);
    EXPECT_TRUE(result.zones[0].empty());
    EXPECT_EQ(result.zones[1].size(), 1u);
    EXPECT_TRUE(result.zones[2].empty());
    kel_string expected;
    const kel_string pattern(kel_message_utf8("groupsurf_no_ent").c_str());
    // The incident names the class by its identifier and name joined with a hyphen.
    ASSERT_TRUE(format(&expected, &pattern, "1-North"));
    EXPECT_EQ(tq_melt_incident_texts(result), std::vector<std::string>{expected.to_utf8()});
}

TEST(MeltCases, RenamingRelabelsTheMeltedPolygonsWithoutMeltingAgain) {
    diagram d(true);
    ASSERT_TRUE(d.melt);
    d.source->names = {"1-North", "2-South"};
    d.source->shapes = four;
    d.source->classes = {1, 1, 2, 2};
    ASSERT_TRUE(run_ok(d.melt));
    // The addresses of the polygons are kept, because equal labels and areas could not tell
    // relabelled polygons from newly melted ones.
    std::vector<const kel_vect_object*> before;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(d.melt->get_output_map())) before.push_back(o);
    // The panel's apply: user strings, a name edited.
    kel_owned<kel_data_tree> tree(d.melt->save_parameters());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->set_child_boolean("is_auto_strings", 0));
    // Both lists go by class: class 1 becomes N with the name Up, class 2 becomes S with no name.
    // Class 2 has two polygons, c and d, so S appears twice in the map but counts once among the
    // entities.
    ASSERT_TRUE(tq_write_text_list(tree.get(), "user_ids_list", {"N", "S"}));
    ASSERT_TRUE(tq_write_text_list(tree.get(), "user_names_list", {"Up", ""}));
    ASSERT_TRUE(d.melt->load_parameters(tree.get()));
    EXPECT_FALSE(d.melt->needs_full_compute());
    d.melt->run_after_parameter_change();
    ASSERT_TRUE(d.melt->is_done());
    std::vector<const kel_vect_object*> after;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(d.melt->get_output_map())) after.push_back(o);
    EXPECT_EQ(after, before);  // the same polygons: nothing melted
    EXPECT_EQ(zones_of(d.melt->get_output_map()), (std::vector<zone>{{"S", "", 4}, {"N", "Up", 2}, {"S", "", 1}}));
    EXPECT_EQ(ids_of(d.melt->get_output_map()), (std::set<std::string>{"N", "S"}));
    EXPECT_EQ(d.melt->get_output_entities()->count(), 2u);
}

// Each row changes one key in the parameters saved by a module that has just run. Precision
// appears twice, 6 melting again and 10 not, so the value decides and not the mere presence of the
// key.
TEST(MeltCases, MeltingParametersMeltAgainOthersDoNot) {
    struct key_case {
        const char* key;
        kel_dt_type type;
        std::int32_t value;
        bool melts_again;
    };
    const std::vector<key_case> cases = {
        {"precision", kel_dt_integer, 6, true},        {"precision", kel_dt_integer, 10, false},
        {"prep_map", kel_dt_boolean, 1, true},         {"infinite_std", kel_dt_boolean, 0, true},
        {"is_auto_strings", kel_dt_boolean, 0, false},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
        diagram d(false);
        ASSERT_TRUE(d.melt);
        d.source->thresholds = {0, 1};
        d.source->shapes = four;
        d.source->classes = {1, 1, 1, 1};
        ASSERT_TRUE(run_ok(d.melt));
        kel_owned<kel_data_tree> tree(d.melt->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(c.type == kel_dt_integer ? tree->set_child_integer(c.key, c.value)
                                             : tree->set_child_boolean(c.key, c.value));
        ASSERT_TRUE(d.melt->load_parameters(tree.get()));
        // Asked between loading and running, since the run that follows settles the need, as the
        // last check of the loop confirms.
        EXPECT_EQ(d.melt->needs_full_compute(), c.melts_again);
        d.melt->run_after_parameter_change();
        EXPECT_TRUE(d.melt->is_done());
        EXPECT_FALSE(d.melt->needs_full_compute());
    }
}

TEST(MeltCases, SavedParametersReadBack) {
    owned_group g;
    auto* melt = make_in<tq_mod_groupsurf>(g.get());
    ASSERT_TRUE(melt);
    // Precision within 2..10.
    for (const auto& [stored, loaded] :
         std::vector<std::pair<std::int32_t, std::uint16_t>>{{15, 10}, {0, 2}, {-3, 2}, {5, 5}}) {
        // The limits must be applied before the value is narrowed to 16 unsigned bits: -3 would
        // turn into 65533 and end at 10 instead of 2.
        kel_owned<kel_data_tree> tree(melt->save_parameters());
        ASSERT_TRUE(tree && tree->set_child_integer("precision", stored));
        ASSERT_TRUE(melt->load_parameters(tree.get()));
        EXPECT_EQ(melt->precision, loaded) << stored;
    }
    melt->strings.user_ids = {"a", "b"};
    melt->strings.user_names = {"n", ""};
    melt->strings.is_auto = false;
    melt->prep_map = true;
    melt->infinite_std = false;
    kel_owned<kel_data_tree> tree(melt->save_parameters());
    ASSERT_TRUE(tree);
    // A second, fresh module, so the values checked below can only have come through the tree.
    auto* other = make_in<tq_mod_groupsurf>(g.get());
    ASSERT_TRUE(other && other->load_parameters(tree.get()));
    EXPECT_EQ(other->strings.user_ids, melt->strings.user_ids);
    EXPECT_EQ(other->strings.user_names, melt->strings.user_names);
    EXPECT_FALSE(other->strings.is_auto);
    EXPECT_TRUE(other->prep_map);
    EXPECT_FALSE(other->infinite_std);
    // The 5 is what the last row of the loop above left in the first module; reordering those rows
    // changes this value.
    EXPECT_EQ(other->precision, 5);
    // A list of another type is passed over.
    ASSERT_TRUE(tree->set_child_integer("user_ids_list", 3));
    // Differs from the a and b saved earlier, so the check shows that the mistyped entry neither
    // replaces nor empties the list, while the load as a whole still succeeds.
    other->strings.user_ids = {"kept"};
    ASSERT_TRUE(other->load_parameters(tree.get()));
    EXPECT_EQ(other->strings.user_ids, std::vector<std::string>{"kept"});
}

}  // namespace melt_cases_test
