// The filter module's text filter: conditions on the North Carolina
// counties against GDAL's SQLite dialect
// (tests/fixtures/modules/filter/make_text_reference.sh), the operators on
// a small accented table, the outputs, the failures, the first link and
// the parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/operations_modules.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/operations/filter/filter_test_parents.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace mod_filter_text_test {

using ids = std::vector<std::string>;
using op = tq_filter_operator;

// The distinct identifiers of the module's output map, ascending.
ids kept_ids(tq_mod_filter* f) {
    // The order is that of texts, so "t10" comes before "t2". The lists expected in this file must
    // be written in that order.
    std::set<std::string> out;
    if (kel_vect_list* map = f->get_output_map())
        for (const kel_vect_object* o : *map)
            if (o->get_id()) out.insert(utf8(o->get_id()->text));
    return ids(out.begin(), out.end());
}

// Links as the diagram does: the child is asked first.
bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

// Builds one line of the filter's parameters. The upper value has a meaning for the interval
// operators alone, and the input position counts from 1, unlike the index given to set_condition,
// which counts from 0.
tq_filter_condition condition(op o, std::string value, std::string upper = "", std::uint16_t input = 1) {
    return {input, o, std::move(value), std::move(upper)};
}

// The cases of a reference file: name -> comma-separated identifiers.
std::map<std::string, ids> read_cases(const std::string& file) {
    std::map<std::string, ids> out;
    std::ifstream in(ostrel_test::fixture_file(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        ids list;
        std::stringstream rest(line.substr(tab + 1));
        // Empty items are dropped, so a trailing comma adds no identifier and a case that selects
        // nothing is an empty list.
        for (std::string id; std::getline(rest, id, ',');)
            if (!id.empty()) list.push_back(id);
        out[line.substr(0, tab)] = list;
    }
    (void)ostrel_test::fixture_loaded(!out.empty(), ostrel_test::fixture_path(file));
    return out;
}

// ---- the counties

struct county_filter {
    // Declared before the map and the filter, which are made in it while the members are
    // initialised.
    owned_group g;
    tq_mod_map* map = make_in<tq_mod_map>(g.get());
    tq_mod_filter* filter = make_in<tq_mod_filter>(g.get());

    // Prepares the map but does not link it, so that a test can put its own links in the order it
    // needs.
    county_filter() {
        map->id_column = 6;    // FIPS
        map->name_column = 5;  // NAME
        kel_owned<kel_path> path = ostrel_test::native_path(ostrel_test::fixture_file("shapefile/nc.shp"));
        map->set_path(path.get(), true, nullptr);
    }
};

// One row of the table below. Its name is also the key of the expected counties in the reference
// file.
struct county_case {
    const char* name;
    tq_filter_compared compared;
    tq_filter_join join;
    // Condition i of this list goes to line i of the filter; the lines after the last one keep
    // their default, which takes no part.
    std::vector<tq_filter_condition> conditions;
};

// Each case keeps the counties SQLite selects with the same condition on
// the lower-cased, trimmed names or identifiers.
TEST(FilterText, CountiesKeptAsGdalSelects) {
    const auto reference = read_cases("modules/filter/nc_text_cases.txt");
    const auto name = tq_filter_compared::name;
    const auto id = tq_filter_compared::identifier;
    const auto all = tq_filter_join::all;
    const auto any = tq_filter_join::any;
    // Values are written with capitals and outer blanks on purpose, as they must match the
    // normalised names. The order is that of texts: "wake" is greater than "w" because it is
    // longer, and a name starting with d lies past the upper value "d", hence outside the interval
    // from b to d.
    const county_case cases[] = {
        {"name_equal_wake", name, all, {condition(op::equal, "WAKE")}},
        {"name_different_wake", name, all, {condition(op::different, " Wake ")}},
        {"name_less_b", name, all, {condition(op::less, "b")}},
        {"name_less_equal_ashe", name, all, {condition(op::less_equal, "Ashe")}},
        {"name_greater_w", name, all, {condition(op::greater, "w")}},
        {"name_greater_equal_u", name, all, {condition(op::greater_equal, "u")}},
        {"name_inside_b_d", name, all, {condition(op::inside, "b", "d")}},
        {"name_outside_b_d", name, all, {condition(op::outside, "B", "D")}},
        {"name_starts_w", name, all, {condition(op::starts_with, "w")}},
        {"name_ends_ville", name, all, {condition(op::ends_with, "ville")}},
        {"name_starts_c_and_ends_n", name, all, {condition(op::starts_with, "c"), condition(op::ends_with, "n")}},
        {"name_ashe_or_wake_or_starts_y",
         name,
         any,
         {condition(op::equal, "ashe"), condition(op::equal, "wake"), condition(op::starts_with, "Y")}},
        {"id_less_37010", id, all, {condition(op::less, "37010")}},
        {"id_starts_3705", id, all, {condition(op::starts_with, "3705")}},
    };
    for (const county_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map and filter for each case, since conditions left by a longer case would
        // otherwise remain in the lines that a shorter one does not set.
        county_filter s;
        ASSERT_TRUE(link(s.map, s.filter));
        // Set after the link, because a filter fed by a map compares names when nothing else is
        // chosen, as the test of the first link shows.
        s.filter->set_compared(c.compared);
        s.filter->set_join(c.join);
        for (std::size_t i = 0; i < c.conditions.size(); ++i) s.filter->set_condition(i, c.conditions[i]);
        s.filter->run();
        ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
        EXPECT_EQ(kept_ids(s.filter), reference.at(c.name));
        EXPECT_EQ(s.filter->input_type(), dg_data_type::map);
        EXPECT_EQ(s.filter->output_type(), dg_data_type::map);
    }
}

// Two map inputs: one condition on the identifiers, another on the names
// (each tests the key index of its input), joined by "or"; the kept
// objects are those of the last map. The sheet's key column lists the
// kept counties as "id-name", in map order.
TEST(FilterText, ConditionsOnTwoMapsJoinByIdentifier) {
    const auto reference = read_cases("modules/filter/nc_text_cases.txt");
    county_filter s;
    // A second module reading the same file: the objects are different, but the identifiers are
    // the same, which is what lets the two selections be joined.
    tq_mod_map* second = make_in<tq_mod_map>(s.g.get());
    second->id_column = 6;
    second->name_column = 5;
    kel_owned<kel_path> path = ostrel_test::native_path(ostrel_test::fixture_file("shapefile/nc.shp"));
    second->set_path(path.get(), true, nullptr);
    ASSERT_TRUE(link(s.map, s.filter));
    // The order of the links fixes the positions: this map becomes input 2, which the second
    // condition names.
    ASSERT_TRUE(link(second, s.filter));
    s.filter->set_compared(tq_filter_compared::identifier);
    s.filter->set_join(tq_filter_join::any);
    // The bounds and the identifiers all have five digits, so the order of texts agrees with that
    // of numbers here.
    s.filter->set_condition(0, condition(op::inside, "37100", "37120", 1));
    s.filter->set_condition(1, condition(op::starts_with, "3700", "", 2));
    s.filter->run();
    ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
    const ids& expected = reference.at("id_inside_37100_37120_or_id_starts_3700");
    EXPECT_EQ(kept_ids(s.filter), expected);
    // The kept objects are clones of the second map's.
    const kel_vect_object* kept = s.filter->get_output_map()->first_object();
    ASSERT_NE(kept, nullptr);
    // Compares addresses, not contents: a kept object that was the second map's own would be found
    // in the loop, while a clone has an address of its own.
    bool from_second = false;
    for (const kel_vect_object* o : *second->get_output_map()) from_second = from_second || o == kept;
    EXPECT_FALSE(from_second);
    // The key column.
    ASSERT_EQ(s.filter->get_row_count(), expected.size());
    // Rows from 1, in map order (Ashe comes first in the file).
    EXPECT_EQ(utf8(static_cast<const kel_string*>(s.filter->get_value(1))), "37009-Ashe");
}

// ---- the operators on accented texts

struct text_table {
    // Fifteen texts chosen for the edge cases of the comparison, on a source that brings its own
    // entities.
    owned_group g;
    // The false asks for plain text data; the tests of qualitative data pass true.
    text_source* texts = make_in<text_source>(g.get(), false);
    tq_mod_filter* filter = make_in<tq_mod_filter>(g.get());

    text_table() {
        // The three lists run in parallel: entity, text and flag at the same position belong
        // together, so a text added here needs an identifier and a flag.
        texts->ids = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12", "t13", "t14", "t15"};
        texts->texts = {"Île ", "ile", "10",          "9",          "b",   "c",     "cz", "d",
                        "da",   "a",   "Saint-Denis", "BELLEVILLE", "   ", "ville", "ile"};
        texts->flags = std::vector<std::uint8_t>(15, 0);
        // The text of t15 is "ile", which several conditions would select, so a filter that
        // ignored the flag would show it among the kept ones.
        texts->flags[14] = 1;  // t15 has no text
    }
    // The namespace is spelt out because this member hides the free function of the same name.
    bool link() { return mod_filter_text_test::link(texts, filter); }
};

// One row of the operators' table. The texts kept are worked out by hand from text_table, not read
// from a reference file.
struct operator_case {
    const char* name;
    std::vector<tq_filter_condition> conditions;
    tq_filter_join join;
    ids kept;
};

TEST(FilterText, OperatorsCompareNormalisedTexts) {
    const auto all = tq_filter_join::all;
    const auto any = tq_filter_join::any;
    // "10" is less than "9" because 1 comes before 9, and the blank t13 becomes the empty text,
    // which precedes all others. In the interval from b to d both ends count, so "d" is kept while
    // "da" is already past it. Inside keeps 5 and outside 9 of the 14 available texts; t15 is in
    // neither.
    const operator_case cases[] = {
        {"accents, case and blanks", {condition(op::equal, "ile")}, all, {"t1", "t2"}},
        {"value normalised too", {condition(op::equal, "  ÎLE")}, all, {"t1", "t2"}},
        {"numbers order as texts", {condition(op::less, "9")}, all, {"t13", "t3"}},
        {"interval", {condition(op::inside, "b", "d")}, all, {"t12", "t5", "t6", "t7", "t8"}},
        {"out of the interval",
         {condition(op::outside, "b", "d")},
         all,
         {"t1", "t10", "t11", "t13", "t14", "t2", "t3", "t4", "t9"}},
        {"starts with", {condition(op::starts_with, "sa")}, all, {"t11"}},
        {"ends with, the key itself too", {condition(op::ends_with, "ville")}, all, {"t12", "t14"}},
        {"empty value", {condition(op::equal, "")}, all, {"t13"}},
        {"unavailable never kept, even by #",
         {condition(op::different, "ile")},
         all,
         {"t10", "t11", "t12", "t13", "t14", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}},
        {"and", {condition(op::starts_with, "b"), condition(op::ends_with, "e")}, all, {"t12"}},
        {"or", {condition(op::starts_with, "b"), condition(op::ends_with, "e")}, any, {"t1", "t12", "t14", "t2", "t5"}},
        {"input position 0 and past the inputs test the first",
         {condition(op::equal, "c", "", 0), condition(op::equal, "c", "", 7)},
         all,
         {"t6"}},
        {"inactive conditions take no part",
         {condition(op::equal, "d"), condition(op::none, "a"), condition(op::none, "b")},
         any,
         {"t8"}},
    };
    for (const operator_case& c : cases) {
        SCOPED_TRACE(c.name);
        text_table s;
        ASSERT_TRUE(s.link());
        s.filter->set_join(c.join);
        // The index is the line of the condition; the input it tests is held in the condition
        // itself.
        for (std::size_t i = 0; i < c.conditions.size(); ++i) s.filter->set_condition(i, c.conditions[i]);
        s.filter->run();
        ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
        // The expected list is compared as a whole, so a text kept too many fails as well as one
        // missing.
        EXPECT_EQ(kept_ids(s.filter), c.kept);
        EXPECT_EQ(s.filter->input_type(), dg_data_type::text);
    }
}

// The key index of each input holds each normalised text once, with its
// objects; select_by_condition walks it.
TEST(FilterText, KeyIndexesHoldNormalisedKeys) {
    text_table s;
    ASSERT_TRUE(s.link());
    s.filter->set_condition(0, condition(op::equal, "ile"));
    s.filter->run();
    ASSERT_TRUE(s.filter->is_done());
    // One index per linked input, so the list must have its first element before it is read below.
    ASSERT_EQ(s.filter->key_indexes().size(), 1u);
    const tq_filter_key_index& index = s.filter->key_indexes()[0];
    // t1 "Île " and t2 "ile" share the key; t15 has the same text but is unavailable and is not
    // counted.
    EXPECT_EQ(index.at(U"ile").size(), 2u);
    EXPECT_EQ(index.count(U"Île "), 0u);
    // The blanks of t13 are trimmed away, so its key is the empty text.
    EXPECT_EQ(index.at(U"").size(), 1u);
    // The value is passed in its normalised form, as the keys are. The input position counts from
    // 1, and "belleville" of t12 is the one key that starts with "be".
    const tq_filter_id_set set = s.filter->select_by_condition(1, op::starts_with, U"be", U"");
    EXPECT_EQ(set, (tq_filter_id_set{"t12"}));
    // A position past the inputs selects nothing here, whereas a condition with such a position
    // tests the first input when the filter runs.
    EXPECT_TRUE(s.filter->select_by_condition(2, op::equal, U"ile", U"").empty());
}

// A second text input on the same map: condition 2 tests it.
TEST(FilterText, ConditionsOnTwoTextInputs) {
    text_table s;
    auto* other = make_in<text_source>(s.g.get(), false);
    other->texts = std::vector<std::string>(15, "x");
    other->texts[5] = "keep";  // t6
    other->texts[7] = "keep";  // t8
    other->flags = std::vector<std::uint8_t>(15, 0);
    // Linking the second source to the first gives both the same map. A source with entities of
    // its own would make the filter fail, as the failures below show.
    ASSERT_TRUE(link(s.texts, other));
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(link(other, s.filter));
    // The interval alone would keep t5, t6, t7, t8 and t12. The join is left at its default, all,
    // so the second condition reduces them to t6 and t8.
    s.filter->set_condition(0, condition(op::inside, "b", "d", 1));
    s.filter->set_condition(1, condition(op::equal, "KEEP", "", 2));
    s.filter->run();
    ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
    EXPECT_EQ(kept_ids(s.filter), (ids{"t6", "t8"}));
}

// Objects past a text input's texts have no text: they are never selected
// and never read (the input gives 4 texts for 6 objects).
TEST(FilterText, ObjectsPastTheTextsAreSkipped) {
    owned_group g;
    auto* texts = make_in<text_source>(g.get(), false);
    auto* filter = make_in<tq_mod_filter>(g.get());
    texts->ids = {"a", "b", "c", "d", "e", "f"};
    // Four texts for six entities, while the flags below cover all six and call them available.
    // What leaves e and f out is thus the number of texts and not a flag.
    texts->texts = {"x", "y", "x", "y"};
    texts->flags = std::vector<std::uint8_t>(6, 0);
    ASSERT_TRUE(link(texts, filter));
    // No text equals "zzz", so each entity that has a text passes.
    filter->set_condition(0, condition(op::different, "zzz"));
    filter->run();
    ASSERT_TRUE(filter->is_done()) << ::testing::PrintToString(messages_of(*filter));
    EXPECT_EQ(kept_ids(filter), (ids{"a", "b", "c", "d"}));
}

// ---- outputs

// Text data out: the kept objects' texts of the first input, as they are
// (not normalised), flags 0; the output type follows the input.
TEST(FilterText, TextDataOut) {
    text_table s;
    s.filter->set_output_map(false);
    ASSERT_TRUE(s.link());
    s.filter->set_output_map(false);
    EXPECT_EQ(s.filter->output_type(), dg_data_type::text);
    s.filter->set_condition(0, condition(op::equal, "ile"));
    s.filter->run();
    ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
    const tq_texts_view texts = s.filter->results().texts();
    // Stops the test before the two texts are read by position.
    ASSERT_EQ(texts.size(), 2u);
    // The capital, the accent and the trailing blank are still there: the normalised form serves
    // the comparison and does not reach the data out.
    EXPECT_EQ(utf8(texts[0u]), "Île ");
    EXPECT_EQ(utf8(texts[1u]), "ile");
    EXPECT_EQ(std::vector<std::uint8_t>(texts.flags().begin(), texts.flags().end()), (std::vector<std::uint8_t>{0, 0}));
    // The map of the kept objects is made even when the module's output is text data.
    EXPECT_EQ(s.filter->get_output_map()->count(), 2u);
}

// Qualitative data out: the kept classes renumbered 1, 2, ... by first
// appearance, their names in that order; the minimum index is the first
// kept entity with the smallest number, the maximum the first with the
// largest.
TEST(FilterText, QualitativeClassesRenumberedByFirstAppearance) {
    owned_group g;
    auto* classes = make_in<text_source>(g.get(), true);
    auto* filter = make_in<tq_mod_filter>(g.get());
    classes->ids = {"a", "b", "c", "d", "e", "f"};
    classes->texts = {"North", "South", "East", "West"};
    // Class numbers count from 1 into the names: a and c are East, b and f North, d South, e West.
    // The flag makes f unavailable, so it is dropped whatever its class.
    classes->classes = {3, 1, 3, 2, 4, 1};
    classes->flags = {0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(link(classes, filter));
    filter->set_output_map(false);
    EXPECT_EQ(filter->output_type(), dg_data_type::qualitative);
    filter->set_condition(0, condition(op::different, "west"));
    filter->run();
    ASSERT_TRUE(filter->is_done()) << ::testing::PrintToString(messages_of(*filter));
    EXPECT_EQ(kept_ids(filter), (ids{"a", "b", "c", "d"}));
    const tq_classes_view kept = filter->results().classes();
    // East appears first and becomes 1, North 2 and South 3, so a, b, c, d read 1, 2, 1, 3. West
    // has no kept entity and loses its name, which leaves three names.
    EXPECT_EQ(std::vector<std::int32_t>(kept.begin(), kept.end()), (std::vector<std::int32_t>{1, 2, 1, 3}));
    const tq_texts_view names = filter->results().texts();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(utf8(names[0u]), "East");
    EXPECT_EQ(utf8(names[1u]), "North");
    EXPECT_EQ(utf8(names[2u]), "South");
    // Positions count from 1: number 1 is first met at a, the first kept entity, and number 3 at
    // d, the fourth.
    EXPECT_EQ(filter->minimum_index, 1);
    EXPECT_EQ(filter->maximum_index, 4);
    EXPECT_EQ(filter->input_type(), dg_data_type::qualitative);
}

// The output map keeps the first map's projection and side tables, and
// each kept object's included data values.
TEST(FilterText, OutputMapKeepsProjectionSideTablesAndData) {
    owned_group g;
    auto* map = make_in<map_source>(g.get());
    auto* filter = make_in<tq_mod_filter>(g.get());
    map->ids = {"1", "2", "3"};
    map->names = {"one", "two", "three"};
    map->projection = "pj_test_lambert";
    map->data_columns = {"POP"};
    ASSERT_TRUE(link(map, filter));
    filter->set_compared(tq_filter_compared::identifier);
    filter->set_condition(0, condition(op::greater, "1"));
    // The source runs ahead of the filter because its objects must exist before data can be
    // attached to them.
    map->run();
    kel_vect_list* in = map->get_output_map();
    ASSERT_NE(in, nullptr);
    kel_string value("1234");
    // One array with a single text at position 1, which matches the single column "POP" of the
    // map.
    kel_owned<kel_array> values = kel_make<kel_array>();
    ASSERT_TRUE(values && values->set_string_copy(1, &value));
    // All three objects get the same value, so the check below does not depend on which of them
    // comes first in the output.
    for (kel_vect_object* o : *in) o->set_data(values.get());
    filter->run();
    ASSERT_TRUE(filter->is_done()) << ::testing::PrintToString(messages_of(*filter));
    kel_vect_list* out = filter->get_output_map();
    EXPECT_EQ(out->projection_key, in->projection_key);
    ASSERT_EQ(out->info_texts->count(), 1u);
    EXPECT_EQ(utf8(out->info_texts->get_string(1)), "POP");
    // As texts "2" and "3" are greater than "1", so two of the three objects are kept.
    ASSERT_EQ(out->count(), 2u);
    const kel_gdata* data = out->first_object()->get_data();
    ASSERT_TRUE(data && data->get_count() == 1);
    EXPECT_EQ(utf8(data->values->get_string(1)), "1234");
    EXPECT_EQ(filter->get_row_count(), 2u);
}

// ---- failures

struct failure_case {
    const char* name;
    std::vector<std::string> messages;
};

TEST(FilterText, FailuresAndTheirMessages) {
    // The general message shared by the failures below; some of them put a more precise one before
    // it.
    const std::string input = "Incorrect inputs from parent modules";
    {
        SCOPED_TRACE("no operator on the first line");
        text_table s;
        ASSERT_TRUE(s.link());
        // Index 1 is the second line. The first keeps its default without an operator, and a valid
        // condition further down does not make up for it.
        s.filter->set_condition(1, condition(op::equal, "ile"));
        s.filter->run();
        EXPECT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), "No operator on the first line of filter parameters");
        EXPECT_EQ(s.filter->get_output_map(), nullptr);
    }
    {
        SCOPED_TRACE("empty selection, also an end longer than the key");
        text_table s;
        ASSERT_TRUE(s.link());
        // "xville" has one letter more than the key "ville" of t14, so the comparison of ends must
        // cope with a key shorter than the value. "belleville" is long enough but ends in
        // "lville".
        s.filter->set_condition(0, condition(op::ends_with, "xville"));
        s.filter->run();
        EXPECT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), "Error : empty selection");
    }
    {
        SCOPED_TRACE("two projections");
        owned_group g;
        auto* a = make_in<map_source>(g.get());
        auto* b = make_in<map_source>(g.get());
        auto* filter = make_in<tq_mod_filter>(g.get());
        a->ids = b->ids = {"1"};
        a->projection = "pj_test_one";
        b->projection = "pj_test_two";
        // The links are accepted and the projections are compared when the filter runs, so the
        // failure is expected from the run.
        ASSERT_TRUE(link(a, filter) && link(b, filter));
        filter->set_condition(0, condition(op::different, "x"));
        filter->run();
        EXPECT_TRUE(filter->has_failed());
        const auto m = messages_of(*filter);
        // The two messages are read by position below: the precise reason comes first, then the
        // general one.
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[0], "Maps are not in the same projection");
        EXPECT_EQ(m[1], input);
    }
    {
        SCOPED_TRACE("other included data");
        owned_group g;
        auto* a = make_in<map_source>(g.get());
        auto* b = make_in<map_source>(g.get());
        auto* filter = make_in<tq_mod_filter>(g.get());
        a->ids = b->ids = {"1"};
        // Both maps have the same entity and differ in the name of their data column alone, so
        // nothing else can cause the failure.
        a->data_columns = {"POP"};
        b->data_columns = {"AREA"};
        ASSERT_TRUE(link(a, filter) && link(b, filter));
        filter->set_condition(0, condition(op::different, "x"));
        filter->run();
        EXPECT_TRUE(filter->has_failed());
        const auto m = messages_of(*filter);
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[0], "The data included in the maps are different");
        EXPECT_EQ(m[1], input);
    }
    {
        SCOPED_TRACE("a text input on another map");
        text_table s;
        auto* other = make_in<text_source>(s.g.get(), false);
        // With entities of its own and no link to the first source, this input stands on another
        // map, even though its identifier and text occur in the first one.
        other->ids = {"t1"};
        other->texts = {"ile"};
        other->flags = {0};
        ASSERT_TRUE(s.link() && link(other, s.filter));
        s.filter->set_condition(0, condition(op::equal, "ile"));
        s.filter->run();
        EXPECT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), input);
    }
    {
        SCOPED_TRACE("text data without flags, without texts");
        // The first pass gives texts without flags, the second flags without texts, so each lack
        // is shown to be enough for the failure.
        for (const bool flags : {false, true}) {
            text_table s;
            s.texts->give_flags = flags;
            if (flags) s.texts->texts.clear();
            ASSERT_TRUE(s.link());
            s.filter->set_condition(0, condition(op::equal, "ile"));
            s.filter->run();
            EXPECT_TRUE(s.filter->has_failed());
            EXPECT_EQ(messages_of(*s.filter).front(), input);
        }
    }
    {
        SCOPED_TRACE("qualitative data with another class count");
        owned_group g;
        auto* classes = make_in<text_source>(g.get(), true);
        auto* filter = make_in<tq_mod_filter>(g.get());
        classes->ids = {"a", "b"};
        classes->texts = {"North"};
        classes->classes = {1, 1};
        classes->flags = {0, 0};
        // The source announces one class number while there are two entities, so the second would
        // have none.
        classes->class_count_given = 1;
        ASSERT_TRUE(link(classes, filter));
        filter->set_condition(0, condition(op::equal, "north"));
        filter->run();
        EXPECT_TRUE(filter->has_failed());
        EXPECT_EQ(messages_of(*filter).front(), input);
    }
}

// ---- the first link

TEST(FilterText, FirstLinkChoosesTheFilter) {
    {
        SCOPED_TRACE("a map: text filter on names, map out");
        owned_group g;
        auto* map = make_in<map_source>(g.get());
        auto* filter = make_in<tq_mod_filter>(g.get());
        ASSERT_TRUE(link(map, filter));
        // Checked before the run: the kind of the first input alone decides between conditions and
        // formulas.
        EXPECT_EQ(filter->mode(), tq_filter_mode::conditions);
        EXPECT_EQ(filter->output_type(), dg_data_type::map);
        // The entities are filled in after the link, which works because the source is not asked
        // for them until the run.
        map->ids = {"1", "2"};
        map->names = {"Un", "Deux"};
        filter->set_condition(0, condition(op::equal, "deux"));
        filter->run();
        ASSERT_TRUE(filter->is_done()) << ::testing::PrintToString(messages_of(*filter));
        // Never chosen in this test: a new filter compares the data, and feeding it a map makes it
        // compare the names.
        EXPECT_EQ(filter->compared(), tq_filter_compared::name);
        EXPECT_EQ(kept_ids(filter), (ids{"2"}));
    }
    {
        SCOPED_TRACE("text data: the map out by default, text data when asked; numbers refused");
        text_table s;
        ASSERT_TRUE(s.link());
        EXPECT_EQ(s.filter->mode(), tq_filter_mode::conditions);
        EXPECT_EQ(s.filter->output_type(), dg_data_type::map);
        s.filter->set_output_map(false);
        EXPECT_EQ(s.filter->output_type(), dg_data_type::text);
        auto* numbers = make_in<test_parent>(s.g.get());
        // Once the first link has made it a text filter, it turns numeric data away before any
        // link is attempted.
        EXPECT_FALSE(numbers->can_feed(s.filter));
    }
    {
        SCOPED_TRACE("numeric data: formula per entity");
        owned_group g;
        auto* numbers = make_in<test_parent>(g.get());
        auto* filter = make_in<tq_mod_filter>(g.get());
        // A new filter is already in the mode expected below, so both settings are cleared first
        // to make sure that the link is what sets it.
        filter->set_filter(false, false);
        ASSERT_TRUE(link(numbers, filter));
        EXPECT_EQ(filter->mode(), tq_filter_mode::formula_data);
        EXPECT_EQ(filter->output_type(), dg_data_type::map);
        filter->set_output_map(false);
        EXPECT_EQ(filter->output_type(), dg_data_type::numeric);
        // The true makes the same test source a matrix, which a filter working per entity does not
        // take.
        auto* matrix = make_in<test_parent>(g.get(), true);
        EXPECT_FALSE(matrix->can_feed(filter));
    }
    {
        SCOPED_TRACE("a numeric matrix: formula per pair, matrix out");
        owned_group g;
        auto* matrix = make_in<test_parent>(g.get(), true);
        auto* filter = make_in<tq_mod_filter>(g.get());
        ASSERT_TRUE(link(matrix, filter));
        EXPECT_EQ(filter->mode(), tq_filter_mode::formula_matrix);
        // A new filter gives a map, so this shows that linking a matrix switches it off.
        EXPECT_FALSE(filter->output_map());
        EXPECT_EQ(filter->output_type(), dg_data_type::numeric_matrix);
    }
    {
        SCOPED_TRACE("quantified data is never taken");
        owned_group g;
        auto* filter = make_in<tq_mod_filter>(g.get());
        // The count is the number of optional inputs of a type: 0 closes the type for good, while
        // text has no upper limit.
        EXPECT_EQ(filter->optional_count(dg_data_type::quantified), 0);
        EXPECT_EQ(filter->optional_count(dg_data_type::text), dg_unlimited);
    }
}

// The factory makes it (103, 514) with its defaults; its icon is a whole
// 24 x 24 picture.
TEST(FilterText, TheFactoryMakesIt) {
    tq_mod_builder builder;
    // The builder can make the module only after its kind has been registered, so this precedes
    // the creation.
    ASSERT_TRUE(tq_register_operations_modules(builder));
    owned_group g;
    dg_mod_gen* m = builder.create_module(dg_family::processing, dg_module_type::filter, g.get());
    auto* f = dynamic_cast<tq_mod_filter*>(m);
    // The cast gives null for a module of another class, which would break the calls below.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(utf8(f->get_name()), "Filter");
    EXPECT_EQ(f->output_type(), dg_data_type::map);
    EXPECT_EQ(f->minimum_inputs(), 1);
    EXPECT_EQ(f->maximum_inputs(), 100);
    EXPECT_TRUE(f->is_key_holder());
    // These are the defaults of a filter with no input; the first link then changes several of
    // them.
    EXPECT_EQ(f->mode(), tq_filter_mode::formula_data);
    EXPECT_TRUE(f->output_map());
    EXPECT_FALSE(f->formula().has_value());
    EXPECT_EQ(f->compared(), tq_filter_compared::data);
    EXPECT_EQ(f->join(), tq_filter_join::all);
    for (const tq_filter_condition& c : f->conditions()) EXPECT_EQ(c, tq_filter_condition{});
    const char* const* icon = f->icon_picture();
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0, colours = 0, chars = 0;
    // The picture is in the XPM layout: a header line with width, height, number of colours and
    // characters per pixel, then one line per colour, then one line per row of pixels.
    ASSERT_EQ(std::sscanf(icon[0], "%d %d %d %d", &width, &height, &colours, &chars), 4);
    // One character per pixel is assumed below, both when the first character of a colour line is
    // taken as its name and when a row is expected to be 24 characters long.
    ASSERT_TRUE(width == 24 && height == 24 && chars == 1);
    std::string names;
    for (int c = 1; c <= colours; ++c) names += icon[c][0];
    for (int row = 0; row < height; ++row) {
        const std::string line = icon[1 + colours + row];
        ASSERT_EQ(line.size(), 24u) << row;
        // A pixel whose character names no colour would make the picture unreadable.
        for (char pixel : line) EXPECT_NE(names.find(pixel), std::string::npos) << row;
    }
}

// ---- parameters

kel_owned<kel_data_tree> tree_with(tq_mod_filter* f, const std::vector<std::pair<const char*, int>>& booleans,
                                   const std::vector<std::pair<const char*, const char*>>& texts) {
    // Starts from a complete set of saved parameters and replaces the given keys, so the other
    // ones keep the values of f and a load finds all it needs.
    kel_owned<kel_data_tree> tree(f->save_parameters());
    for (const auto& [key, value] : booleans) EXPECT_TRUE(tree->set_child_boolean(key, std::uint8_t(value)));
    for (const auto& [key, value] : texts) {
        kel_owned<kel_string> text = ostrel_test::utf8_text(value);
        EXPECT_TRUE(tree->set_child_string(key, text.get()));
    }
    return tree;
}

// The three flags as they are stored, each 0 or 1, and the choice they must come down to.
struct load_case {
    const char* name;
    int data, by_name, by_id;
    tq_filter_compared compared;
};

// One compared text after loading: data first, then name, then
// identifier; none set reads as data.
TEST(FilterText, LoadKeepsOneComparedText) {
    // The stored flags can contradict each other, and the filter holds a single choice. Name and
    // identifier together give name, for instance, because name ranks higher.
    const load_case cases[] = {
        {"none", 0, 0, 0, tq_filter_compared::data},      {"data and identifier", 1, 0, 1, tq_filter_compared::data},
        {"all three", 1, 1, 1, tq_filter_compared::data}, {"name and identifier", 0, 1, 1, tq_filter_compared::name},
        {"name", 0, 1, 0, tq_filter_compared::name},      {"identifier", 0, 0, 1, tq_filter_compared::identifier},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        auto* f = make_in<tq_mod_filter>(g.get());
        auto tree = tree_with(f, {{"filter_data", c.data}, {"filter_name", c.by_name}, {"filter_id", c.by_id}}, {});
        ASSERT_TRUE(f->load_parameters(tree.get()));
        EXPECT_EQ(f->compared(), c.compared);
    }
}

// Operators outside the table become " "; the formula loses its line ends
// and surrounding blanks.
TEST(FilterText, LoadNormalisesOperatorsAndFormula) {
    // The match is exact: " =" is not "=", and the empty text counts as no operator. "<>" and "=="
    // are not in the table, different being written "#".
    const std::pair<const char*, tq_filter_operator> operators[] = {
        {" ", op::none},        {"=", op::equal},       {"#", op::different},      {"<", op::less},
        {"<=", op::less_equal}, {">", op::greater},     {">=", op::greater_equal}, {"[]", op::inside},
        {"][", op::outside},    {"(", op::starts_with}, {")", op::ends_with},      {"<>", op::none},
        {"==", op::none},       {"", op::none},         {" =", op::none},
    };
    for (const auto& [symbol, expected] : operators) {
        SCOPED_TRACE(symbol);
        owned_group g;
        auto* f = make_in<tq_mod_filter>(g.get());
        // The condition starts with a real operator, so finding none afterwards proves that the
        // load replaced it. Index 2 is stored under "oper3", as the keys count from 1.
        f->set_condition(2, condition(op::equal, "x"));
        auto tree = tree_with(f, {}, {{"oper3", symbol}, {"formula", "\r\n  A > 1\nand\r B  \n"}});
        ASSERT_TRUE(f->load_parameters(tree.get()));
        EXPECT_EQ(f->conditions()[2].op, expected);
        // Each line end becomes a blank and the outer blanks then go. Between "and" and "B" the \r
        // turns into a blank beside the one already there, which is why two remain: inner blanks
        // are not merged.
        EXPECT_EQ(f->formula(), std::optional<std::string>("A > 1 and  B"));
    }
}

// Every parameter saved is read back; "input_type" is written, not read.
TEST(FilterText, SaveThenLoadKeepsTheParameters) {
    owned_group g;
    auto* f = make_in<tq_mod_filter>(g.get());
    // Turns on the numeric filter and the work on a matrix, values that differ from those of a new
    // filter, so a setting that was not loaded would show.
    f->set_filter(true, true);
    f->set_formula("A_inv > A");
    // "x" is no rank, but the thresholds are stored as the texts given and must come back
    // unchanged.
    f->set_thresholds({"1", "11", "x"});
    f->set_compared(tq_filter_compared::identifier);
    f->set_join(tq_filter_join::any);
    f->set_condition(0, condition(op::inside, "Île", "Zed", 2));
    f->set_condition(1, condition(op::ends_with, "ville", "", 3));
    // Index 2 is skipped, so a line left at its default between two used ones must also come back
    // in its place. Input 0 and an upper value that the operator does not need are kept as given.
    f->set_condition(3, condition(op::different, "x", "y", 0));
    kel_owned<kel_data_tree> tree(f->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> keys(tq_filter_keys.begin(), tq_filter_keys.end());
    std::vector<std::string> saved = child_names(tree.get());
    // The filter's own parameters are the last ones in the tree; the names before them are cut
    // off. The comparison that follows then covers the order of the keys too.
    saved.erase(saved.begin(), saved.end() - std::ptrdiff_t(keys.size()));
    EXPECT_EQ(saved, keys);

    auto* back = make_in<tq_mod_filter>(g.get());
    ASSERT_TRUE(back->load_parameters(tree.get()));
    EXPECT_TRUE(back->filter_num());
    EXPECT_TRUE(back->work_on_matrix());
    // The test never sets this itself: it follows from the work on a matrix and must be the same
    // after loading.
    EXPECT_FALSE(back->output_map());
    EXPECT_EQ(back->formula(), f->formula());
    EXPECT_EQ(back->thresholds(), f->thresholds());
    EXPECT_EQ(back->compared(), tq_filter_compared::identifier);
    EXPECT_EQ(back->join(), tq_filter_join::any);
    // Compares all the lines at once, with the accented value, the input positions and the unused
    // lines.
    EXPECT_EQ(back->conditions(), f->conditions());
    kel_owned<kel_data_tree> again(back->save_parameters());
    kel_data_tree* kind = again->find_child_named("input_type");
    ASSERT_NE(kind, nullptr);
    // The second filter has no input linked, and the type it writes is 0.
    EXPECT_EQ(kind->get_integer(), 0);
}

}  // namespace mod_filter_text_test
