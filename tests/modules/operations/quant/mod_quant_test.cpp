#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/operations/test_parents.h"

namespace {

using doubles = std::vector<double>;
using ints = std::vector<std::int32_t>;

struct quant_setup {
    owned_group g;
    test_parent* parent = nullptr;
    tq_mod_quant* quant = nullptr;

    explicit quant_setup(bool matrix = false) {
        parent = make_in<test_parent>(g.get(), matrix);
        quant = make_in<tq_mod_quant>(g.get());
    }
    bool link() { return parent->can_feed(quant) && parent->link_child(quant); }
    bool run() {
        quant->run();
        return quant->is_done();
    }
};

doubles thresholds_of(tq_mod_quant* m) {
    double* v = m->get_output_values();
    return v ? doubles(v, v + m->value_count) : doubles{};
}

ints classes_of(tq_mod_quant* m) {
    std::int32_t* c = m->get_output_classes();
    return c ? ints(c, c + m->class_count) : ints{};
}

std::vector<std::uint8_t> flags_of(tq_mod_quant* m) {
    std::uint8_t* f = m->get_output_unavailable();
    return f ? std::vector<std::uint8_t>(f, f + m->unavailable_count) : std::vector<std::uint8_t>{};
}

doubles list_of(kel_data_tree* tree, const char* key) {
    doubles out;
    kel_data_tree* list = tree->find_child_named(key);
    if (!list) return out;
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        out.push_back(item->is_type(kel_dt_integer) ? item->get_integer() : item->get_double());
    }
    return out;
}

std::string text_of(const kel_string* s) {
    if (!s) return "<null>";
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

// Five entities 1..5, the defaults (equal counts in 6 classes): one value
// per class and an empty sixth; the thresholds, counts and statistics reach
// the parameter tree; the map and the entities are the parent's.
TEST(QuantModule, FiveValuesInSixClassesByDefault) {
    quant_setup s;
    s.parent->ids = {"a", "b", "c", "d", "e"};
    s.parent->values = {3, 1, 5, 2, 4};
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.quant));
    EXPECT_EQ(s.quant->output_type(), dg_data_type::quantified);
    EXPECT_EQ(thresholds_of(s.quant), (doubles{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(classes_of(s.quant), (ints{3, 1, 5, 2, 4}));
    EXPECT_EQ(flags_of(s.quant), std::vector<std::uint8_t>(5, 0));
    EXPECT_EQ(s.quant->get_output_map(), s.parent->get_output_map());
    EXPECT_EQ(s.quant->get_output_entities(), s.parent->get_output_entities());
    // The first classed entity of the lowest and of the highest class, by
    // map position.
    EXPECT_EQ(s.quant->minimum_index, 2);
    EXPECT_EQ(s.quant->maximum_index, 3);

    kel_owned<kel_data_tree> tree(s.quant->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(list_of(tree.get(), "auto_thresholds"), (doubles{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_EQ(list_of(tree.get(), "classes_count"), (doubles{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(tree->get_child_integer("quant_type"), 802);
    EXPECT_EQ(tree->get_child_integer("class_nb"), 6);
    // N < n: no degree of freedom for the within-class variance.
    EXPECT_EQ(tree->find_child_named("intra_grp")->get_double(), 0.0);
    EXPECT_EQ(tree->find_child_named("tai")->get_double(), 1.0);

    // The sheet: a class per entity, the class labels and the thresholds.
    EXPECT_EQ(s.quant->get_row_count(), 5u);
    const auto* first = static_cast<const std::int32_t*>(s.quant->get_value(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 3);
    EXPECT_EQ(*static_cast<const std::int32_t*>(s.quant->get_value(2)), 1);
    EXPECT_EQ(s.quant->get_value(6), nullptr);
    EXPECT_EQ(s.quant->get_class_count(), 6);
    kel_owned<kel_string> label(s.quant->get_class_label(2));
    EXPECT_EQ(text_of(label.get()), "Class Nb 2");
    EXPECT_EQ(s.quant->get_threshold(0), 0.0);
    EXPECT_EQ(s.quant->get_threshold(1), 1.0);
    EXPECT_EQ(s.quant->get_threshold(7), 5.0);
    EXPECT_EQ(s.quant->get_threshold(8), 0.0);
}

// Classes go to map objects by identifier: the second part of entity "a"
// takes its class; an object without identifier and an entity the parent
// has no value for are flagged, in the module's own flags: the parent's
// stay as they were.
TEST(QuantModule, ClassesFollowIdentifiersIntoTheModulesOwnFlags) {
    quant_setup s;
    s.parent->ids = {"a", "b", "a", "", "c", "d"};
    s.parent->values = {10, 20, 99, 0, 30, 25};
    s.parent->flags = {0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(s.link());
    s.quant->set_quant_type(tq_quant_method::equal_widths);
    s.quant->set_class_nb(2);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.quant));
    EXPECT_EQ(thresholds_of(s.quant), (doubles{10, 20, 30}));
    EXPECT_EQ(classes_of(s.quant), (ints{1, 2, 1, 0, 2, 0}));
    EXPECT_EQ(flags_of(s.quant), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 1}));
    EXPECT_NE(s.quant->get_output_unavailable(), s.parent->flags_slot());
    const std::uint8_t* parent_flags = s.parent->flags_slot();
    EXPECT_EQ(std::vector<std::uint8_t>(parent_flags, parent_flags + 6), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(s.quant->maximum_index, 2);
    // Entity "d" has no value: no class in the sheet.
    EXPECT_EQ(s.quant->get_row_count(), 4u);
    EXPECT_EQ(s.quant->get_value(4), nullptr);
}

// An identifier renamed or removed in the map the classes go to, the map
// itself kept (its entities not linked again): the next classing gives
// the object its new identifier's class, or none.
TEST(QuantModule, ARenamedIdentifierTakesItsNewClass) {
    quant_setup s;
    s.parent->ids = {"a", "b", "a", "c"};
    s.parent->values = {10, 20, 99, 30};
    s.parent->flags = {0, 0, 0, 0};
    ASSERT_TRUE(s.link());
    s.quant->set_quant_type(tq_quant_method::equal_widths);
    s.quant->set_class_nb(3);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(classes_of(s.quant), (ints{1, 2, 1, 3}));
    kel_vect_list* map = s.parent->get_output_map();
    ASSERT_TRUE(map);
    kel_vect_object* part = kel_vect_list::get_node_data(map->node_at(3));
    kel_string b("b");
    part->set_id(&b);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(classes_of(s.quant), (ints{1, 2, 2, 3}));
    part->remove_id();
    ASSERT_TRUE(s.run());
    EXPECT_EQ(classes_of(s.quant), (ints{1, 2, 0, 3}));
    EXPECT_EQ(flags_of(s.quant), (std::vector<std::uint8_t>{0, 0, 1, 0}));

    // Every identifier once, then one of them twice: the last classed
    // entity of "a" (now the one of 30) gives both objects its class.
    quant_setup unique;
    unique.parent->ids = {"a", "b", "c", "d"};
    unique.parent->values = {10, 20, 25, 30};
    unique.parent->flags = {0, 0, 0, 0};
    ASSERT_TRUE(unique.link());
    unique.quant->set_quant_type(tq_quant_method::equal_widths);
    unique.quant->set_class_nb(2);
    ASSERT_TRUE(unique.run());
    EXPECT_EQ(classes_of(unique.quant), (ints{1, 2, 2, 2}));
    kel_string a("a");
    kel_vect_list::get_node_data(unique.parent->get_output_map()->node_at(4))->set_id(&a);
    ASSERT_TRUE(unique.run());
    EXPECT_EQ(classes_of(unique.quant), (ints{2, 2, 2, 2}));
}

// A map of 20,000 objects where most identifiers have several parts, far
// apart, and some objects none: every part takes its identifier's class
// (the class of the identifier's value among the entities' values), the
// objects without identifier none.
TEST(QuantModule, PartsAcrossALargeMapShareTheirClass) {
    std::mt19937_64 random(5);
    const std::size_t count = 20000;
    const std::size_t identifiers = 7000;
    std::vector<double> value_of(identifiers);
    for (double& v : value_of) v = double(random() % 100000) / 7.0;
    quant_setup s;
    std::vector<std::size_t> id_of(count);
    for (std::size_t i = 0; i < count; ++i) {
        id_of[i] = random() % identifiers;
        const bool none = i % 50 == 49;
        s.parent->ids.push_back(none ? "" : "k" + std::to_string(id_of[i]));
        s.parent->values.push_back(value_of[id_of[i]]);
    }
    ASSERT_TRUE(s.link());
    s.quant->set_quant_type(tq_quant_method::equal_widths);
    s.quant->set_class_nb(6);
    ASSERT_TRUE(s.run());

    // The entities' values: one per identifier that some object carries.
    std::vector<bool> carried(identifiers, false);
    for (std::size_t i = 0; i < count; ++i)
        if (i % 50 != 49) carried[id_of[i]] = true;
    doubles sorted;
    for (std::size_t k = 0; k < identifiers; ++k)
        if (carried[k]) sorted.push_back(value_of[k]);
    std::sort(sorted.begin(), sorted.end());
    tq_quant_params params;
    params.method = tq_quant_method::equal_widths;
    params.class_nb = 6;
    tq_quant_lists lists;
    tq_quant_progress progress;
    ASSERT_TRUE(tq_quantize(sorted, params, lists, progress));
    const auto class_of_value = [&](double v) {
        return std::int32_t(
            lists.classes[std::size_t(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin())]);
    };
    ints expected(count, 0);
    std::vector<std::uint8_t> expected_flags(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 50 == 49)
            expected_flags[i] = 1;
        else
            expected[i] = class_of_value(value_of[id_of[i]]);
    }
    EXPECT_EQ(classes_of(s.quant), expected);
    EXPECT_EQ(flags_of(s.quant), expected_flags);
}

struct failure_case {
    const char* name;
    std::function<void(quant_setup&)> arrange;
    std::vector<std::string> messages;
};

TEST(QuantModule, FailuresAndTheirMessages) {
    const std::string not_set = "Incorrect inputs from parent modules";
    const std::string sort = "Error while sorting data (maybe no valid data)";
    const std::string quant = "Error while computing the quantification";
    const std::string module = "An error occurred in module 'Quantification'";
    const failure_case cases[] = {
        {"the parent gives no values", [](quant_setup& s) { s.parent->give_values = false; }, {not_set, sort, module}},
        {"every value unavailable",
         [](quant_setup& s) {
             s.parent->flags = {1, 1, 1};
         },
         {sort, module}},
        {"values and flags differ in number", [](quant_setup& s) { s.parent->extra_flags = 1; }, {sort, module}},
        {"an unknown method", [](quant_setup& s) { s.quant->set_quant_type(tq_quant_method{900}); }, {quant, module}},
        {"a stop request",
         [](quant_setup& s) { s.parent->on_compute = [&s] { s.quant->request_stop(false); }; },
         {quant, module}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quant_setup s;
        s.parent->ids = {"a", "b", "c"};
        s.parent->values = {1, 2, 3};
        ASSERT_TRUE(s.link());
        s.quant->set_class_nb(2);
        // A good compute first: its statistics survive the failure.
        ASSERT_TRUE(s.run());
        const double tai = s.quant->tai_factor();
        ASSERT_EQ(tai, 0.5);
        c.arrange(s);
        s.parent->clear_results();
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.quant->has_failed());
        EXPECT_EQ(messages_of(*s.quant), c.messages);
        EXPECT_EQ(s.quant->get_output_values(), nullptr);
        EXPECT_EQ(s.quant->get_output_classes(), nullptr);
        EXPECT_FALSE(s.quant->classes_count());
        EXPECT_EQ(s.quant->tai_factor(), tai);
    }
}

// Positions of the entity list that the parent's arrays do not reach are
// skipped, never read.
TEST(QuantModule, EntityPositionsBeyondTheValuesAreSkipped) {
    quant_setup s;
    s.parent->ids = {"a", "b", "c", "d"};
    s.parent->values = {1, 2, 3, 4};
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run());
    // Entity "d" now claims a position past the map and the values.
    kel_list* entities = s.parent->get_output_entities();
    entities->last_node()->index = 40;
    s.quant->run();
    ASSERT_TRUE(s.quant->is_done());
    EXPECT_EQ(s.quant->sorted_values().size(), 3u);
    EXPECT_EQ(classes_of(s.quant)[3], 0);
    EXPECT_EQ(flags_of(s.quant)[3], 1);
    EXPECT_EQ(s.quant->get_value(4), nullptr);
}

TEST(QuantModule, RecursiveAveragesSaveTheirClassCount) {
    quant_setup s;
    s.parent->ids = {"a", "b", "c", "d", "e", "f", "g", "h"};
    s.parent->values = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(s.link());
    s.quant->set_quant_type(tq_quant_method::recursive_averages);
    s.quant->set_class_nb(5);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.quant->class_nb(), 4);
    EXPECT_EQ(thresholds_of(s.quant), (doubles{1, 2.5, 4.5, 6.5, 8}));
    kel_owned<kel_data_tree> tree(s.quant->save_parameters());
    EXPECT_EQ(tree->get_child_integer("class_nb"), 4);
}

// Custom thresholds: the saved list with its inner entries; the compute
// puts the extremes at its ends.
TEST(QuantModule, CustomThresholdsComeFromTheParameters) {
    quant_setup s;
    s.parent->ids = {"a", "b", "c", "d", "e"};
    s.parent->values = {5, 10, 15, 20, 25};
    ASSERT_TRUE(s.link());
    kel_owned<kel_data_tree> tree(s.quant->save_parameters());
    ASSERT_TRUE(tree->set_child_integer("quant_type", 801));
    ASSERT_TRUE(tree->set_child_integer("class_nb", 4));
    kel_data_tree* list = tree->find_child_named("user_thresholds");
    ASSERT_TRUE(list->set_list_type(kel_dt_double_list));
    for (double v : {0.0, 30.0, 10.0, 20.0, 0.0}) {
        kel_data_tree* item = kel_create<kel_data_tree>();
        item->set_double(v);
        ASSERT_TRUE(list->add_child(item));
    }
    ASSERT_TRUE(s.quant->load_parameters(tree.get()));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(thresholds_of(s.quant), (doubles{5, 10, 20, 30, 25}));
    EXPECT_EQ(classes_of(s.quant), (ints{1, 2, 2, 3, 3}));
    EXPECT_EQ(*s.quant->classes_count(), (std::vector<std::uint32_t>{1, 2, 2, 0}));
}

// What load_parameters makes of odd trees: 16-bit fields keep the low 16
// bits, the class count is brought into 1..16384, an unknown method becomes
// custom thresholds, the custom list is fitted to n + 1 entries.
TEST(QuantModule, LoadingBringsParametersIntoRange) {
    struct load_case {
        std::int32_t class_nb;
        std::int32_t quant_type;
        std::vector<double> user;
        std::uint16_t class_nb_made;
        std::uint16_t quant_type_made;
        std::vector<double> user_made;
    };
    const load_case cases[] = {
        {0, 807, {}, 1, 807, {0, 0}},
        {20000, 802, {}, 16384, 802, std::vector<double>(16385, 0.0f)},
        {65540, 803, {}, 4, 803, std::vector<double>(5, 0.0f)},
        {6, 900, {1, 2, 3, 4}, 6, 801, {1, 2, 3, 4, 0, 0, 0}},
        {2, 65536 + 805, {1, 2, 3, 4}, 2, 805, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_nb);
        owned_group g;
        tq_mod_quant* m = make_in<tq_mod_quant>(g.get());
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree->set_child_integer("class_nb", c.class_nb));
        ASSERT_TRUE(tree->set_child_integer("quant_type", c.quant_type));
        kel_data_tree* list = tree->find_child_named("user_thresholds");
        for (double v : c.user) {
            kel_data_tree* item = kel_create<kel_data_tree>();
            item->set_double(v);
            ASSERT_TRUE(list->add_child(item));
        }
        ASSERT_TRUE(m->load_parameters(tree.get()));
        EXPECT_EQ(m->class_nb(), c.class_nb_made);
        EXPECT_EQ(tq_quant_code(m->quant_type()), c.quant_type_made);
        EXPECT_EQ(m->user_thresholds(), c.user_made);
    }

    // A round trip keeps the parameters; a value of another type is left.
    owned_group g;
    tq_mod_quant* a = make_in<tq_mod_quant>(g.get());
    kel_owned<kel_data_tree> tree(a->save_parameters());
    ASSERT_TRUE(tree->set_child_integer("quant_type", 805));
    ASSERT_TRUE(tree->set_child_double("stddur_fact", 0.5));
    ASSERT_TRUE(tree->set_child_double("jenks", 0.25));
    ASSERT_TRUE(tree->set_child_text("class_nb", "7", kel_charset_win));
    ASSERT_TRUE(a->load_parameters(tree.get()));
    kel_owned<kel_data_tree> again(a->save_parameters());
    tq_mod_quant* b = make_in<tq_mod_quant>(g.get());
    ASSERT_TRUE(b->load_parameters(again.get()));
    EXPECT_EQ(b->quant_type(), tq_quant_method::standard_deviation);
    EXPECT_EQ(b->class_nb(), 6);
    EXPECT_EQ(b->stddev_factor(), 0.5);
    EXPECT_EQ(b->jenks_factor(), 0.25);
    EXPECT_EQ(b->user_thresholds().size(), 7u);
}

// The first link decides the mode; with one input allowed, a second is
// refused. A loaded mode applies only to a module without links.
TEST(QuantModule, TheFirstLinkChoosesTheMode) {
    owned_group g;
    test_parent* matrix = make_in<test_parent>(g.get(), true);
    test_parent* numbers = make_in<test_parent>(g.get(), false);
    tq_mod_quant* m = make_in<tq_mod_quant>(g.get());
    ASSERT_TRUE(matrix->can_feed(m) && matrix->link_child(m));
    EXPECT_TRUE(m->work_on_matrix());
    EXPECT_EQ(m->output_type(), dg_data_type::quantified_matrix);
    EXPECT_FALSE(numbers->can_feed(m));
    EXPECT_TRUE(m->work_on_matrix());
    m->set_work_on_matrix(false);
    EXPECT_TRUE(m->work_on_matrix());

    tq_mod_quant* v = make_in<tq_mod_quant>(g.get());
    v->set_work_on_matrix(true);
    EXPECT_EQ(v->output_type(), dg_data_type::quantified_matrix);
    ASSERT_TRUE(numbers->can_feed(v) && numbers->link_child(v));
    EXPECT_FALSE(v->work_on_matrix());
    EXPECT_EQ(v->output_type(), dg_data_type::quantified);
    test_parent* other = make_in<test_parent>(g.get(), true);
    EXPECT_FALSE(other->can_feed(v));
}

// A matrix: every entry gets its class, kept under the entry's key; the
// sheet reads pair by pair, row entity first.
TEST(QuantModule, MatrixEntriesAreClassedUnderTheirKeys) {
    quant_setup s(true);
    s.parent->ids = {"a", "b", "c"};
    s.parent->cells = {{"a", "b", 1}, {"b", "a", 2}, {"a", "c", 3}, {"c", "b", 4}};
    ASSERT_TRUE(s.link());
    s.quant->set_class_nb(2);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.quant));
    EXPECT_EQ(thresholds_of(s.quant), (doubles{1, 3, 4}));
    kel_hash_container* classes = s.quant->get_output_class_matrix();
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->entry_count(), 4u);
    EXPECT_EQ(s.quant->get_row_count(), 9u);
    const std::int32_t* expected[9] = {};
    const std::int32_t one = 1, two = 2;
    expected[1] = &one;  // a>b
    expected[2] = &two;  // a>c
    expected[3] = &one;  // b>a
    expected[7] = &two;  // c>b
    for (std::uint32_t row = 1; row <= 9; ++row) {
        const auto* got = static_cast<const std::int32_t*>(s.quant->get_value(row));
        if (expected[row - 1]) {
            ASSERT_NE(got, nullptr) << row;
            EXPECT_EQ(*got, *expected[row - 1]) << row;
        } else {
            EXPECT_EQ(got, nullptr) << row;
        }
    }
    // Random access reads the same as the sequential walk.
    EXPECT_EQ(*static_cast<const std::int32_t*>(s.quant->get_value(8)), 2);
    EXPECT_EQ(*static_cast<const std::int32_t*>(s.quant->get_value(2)), 1);
    auto* lowest = static_cast<const std::int32_t*>(s.quant->minimum_cell);
    auto* highest = static_cast<const std::int32_t*>(s.quant->maximum_cell);
    ASSERT_TRUE(lowest && highest);
    EXPECT_EQ(*lowest, 1);
    EXPECT_EQ(*highest, 2);

    // An empty matrix is a missing input.
    s.parent->cells.clear();
    s.parent->clear_results();
    EXPECT_FALSE(s.run());
    EXPECT_EQ(messages_of(*s.quant).front(), "Incorrect inputs from parent modules");
}

// Jenks keeps its tables between computes: after a new class count, after
// another method and back, and after new values, every compute gives what
// a fresh module gives on the same data, and the tables are reused only
// while the values stay the same.
TEST(QuantModule, JenksRecomputesAsAFreshModule) {
    std::mt19937_64 random(103);
    std::lognormal_distribution<double> skewed(3.0, 1.0);
    std::vector<std::string> ids;
    doubles values;
    for (int i = 0; i < 400; ++i) {
        ids.push_back("e" + std::to_string(i));
        values.push_back(std::round(skewed(random) * 10) / 10);
    }
    quant_setup kept;
    kept.parent->ids = ids;
    kept.parent->values = values;
    ASSERT_TRUE(kept.link());
    kept.quant->set_quant_type(tq_quant_method::jenks);

    const auto fresh_result = [&](std::uint16_t method, std::uint16_t n) {
        quant_setup fresh;
        fresh.parent->ids = kept.parent->ids;
        fresh.parent->values = kept.parent->values;
        EXPECT_TRUE(fresh.link());
        fresh.quant->set_quant_type(tq_quant_method{method});
        fresh.quant->set_class_nb(n);
        EXPECT_TRUE(fresh.run());
        return std::make_pair(thresholds_of(fresh.quant), classes_of(fresh.quant));
    };
    const auto compute = [&](std::uint16_t method, std::uint16_t n, std::size_t columns) {
        kept.quant->set_quant_type(tq_quant_method{method});
        kept.quant->set_class_nb(n);
        ASSERT_TRUE(kept.run()) << n;
        const auto [thresholds, classes] = fresh_result(method, n);
        EXPECT_EQ(thresholds_of(kept.quant), thresholds) << method << " " << n;
        EXPECT_EQ(classes_of(kept.quant), classes) << method << " " << n;
        EXPECT_EQ(kept.quant->jenks_tables().columns(), columns) << method << " " << n;
    };
    compute(807, 7, 7);
    compute(807, 8, 7);
    compute(807, 5, 7);
    compute(802, 6, 7);  // the same values: the tables stay
    compute(807, 10, 10);

    // New values: Jenks starts afresh; under another method the tables of
    // the old values go.
    kept.parent->values[17] += 1000;
    kept.parent->run();
    compute(807, 6, 6);
    kept.parent->values[3] = -5;
    kept.parent->run();
    compute(803, 4, 0);
    EXPECT_EQ(kept.quant->jenks_tables().bytes(), 0u);
    compute(807, 4, 4);
}

// The values are sorted as a stable sort of the doubles sorts them: equal
// values (-0 and 0 among them) keep the order of their entities, which
// decides the class of each where equal counts split them.
TEST(QuantModule, EqualValuesKeepTheOrderOfTheirEntities) {
    std::mt19937_64 random(7);
    const double pool[] = {-0.0,
                           0.0,
                           1.0,
                           -1.0,
                           2.5,
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity(),
                           1e300,
                           -1e-300,
                           5e-324};
    for (int round = 0; round < 20; ++round) {
        quant_setup s;
        const std::size_t count = 10 + random() % 90;
        for (std::size_t i = 0; i < count; ++i) {
            s.parent->ids.push_back("e" + std::to_string(i));
            s.parent->values.push_back(pool[random() % std::size(pool)]);
        }
        ASSERT_TRUE(s.link());
        s.quant->set_quant_type(tq_quant_method::equal_counts);
        s.quant->set_class_nb(std::uint16_t(2 + random() % 6));
        ASSERT_TRUE(s.run());

        std::vector<std::pair<double, std::size_t>> items;
        for (std::size_t i = 0; i < count; ++i) items.emplace_back(s.parent->values[i], i);
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        doubles sorted;
        for (const auto& item : items) sorted.push_back(item.first);
        ASSERT_EQ(s.quant->sorted_values().size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.quant->sorted_values()[i]),
                      std::bit_cast<std::uint64_t>(sorted[i]));
        tq_quant_params params;
        params.method = tq_quant_method::equal_counts;
        params.class_nb = s.quant->class_nb();
        tq_quant_lists lists;
        tq_quant_progress progress;
        ASSERT_TRUE(tq_quantize(sorted, params, lists, progress));
        ints expected(count);
        for (std::size_t r = 0; r < count; ++r) expected[items[r].second] = std::int32_t(lists.classes[r]);
        EXPECT_EQ(classes_of(s.quant), expected) << round;
    }
}

// Thousands of values that differ only in their last bits (neighbouring
// doubles, repeated, in any order, on both sides of 0 and among the
// subnormals) sort as a stable sort of the doubles sorts them, their
// identifiers' objects taking the classes of their ranks.
TEST(QuantModule, NeighbouringDoublesSortAsDoublesCompare) {
    struct spread {
        const char* name;
        double from;
        int steps;  // neighbours taken from `from` upwards
    };
    const spread cases[] = {
        {"around one", 1.0, 700}, {"across zero", -2e-321, 900}, {"negative", -1e12, 1500}, {"two bands", 3.5, 40}};
    std::mt19937_64 random(11);
    for (const spread& c : cases) {
        SCOPED_TRACE(c.name);
        doubles pool;
        for (double v = c.from; int(pool.size()) < c.steps; v = std::nextafter(v, 1e300)) pool.push_back(v);
        if (c.steps == 40)
            for (int i = 0; i < 40; ++i) pool.push_back(std::ldexp(pool[std::size_t(i)], 20));
        quant_setup s;
        const std::size_t count = 3000;
        for (std::size_t i = 0; i < count; ++i) {
            s.parent->ids.push_back("n" + std::to_string(i));
            s.parent->values.push_back(pool[random() % pool.size()]);
        }
        ASSERT_TRUE(s.link());
        s.quant->set_quant_type(tq_quant_method::equal_counts);
        s.quant->set_class_nb(7);
        ASSERT_TRUE(s.run());

        std::vector<std::pair<double, std::size_t>> items;
        for (std::size_t i = 0; i < count; ++i) items.emplace_back(s.parent->values[i], i);
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(s.quant->sorted_values().size(), count);
        bool same = true;
        for (std::size_t i = 0; i < count; ++i)
            same = same && std::bit_cast<std::uint64_t>(s.quant->sorted_values()[i]) ==
                               std::bit_cast<std::uint64_t>(items[i].first);
        EXPECT_TRUE(same);
        doubles sorted;
        for (const auto& item : items) sorted.push_back(item.first);
        tq_quant_params params;
        params.method = tq_quant_method::equal_counts;
        params.class_nb = 7;
        tq_quant_lists lists;
        tq_quant_progress progress;
        ASSERT_TRUE(tq_quantize(sorted, params, lists, progress));
        ints expected(count);
        for (std::size_t r = 0; r < count; ++r) expected[items[r].second] = std::int32_t(lists.classes[r]);
        EXPECT_EQ(classes_of(s.quant), expected);
    }
}

// The sorted values stay with the module while the parent gives the very
// same values, flags and entities; any change among them (a value, -0 for
// 0, a flag, an entity more or less, the entities' order) sorts again; the
// way of the classes to the map objects is made again for every new map:
// every compute gives what a fresh module gives on the same data.
TEST(QuantModule, KeptSortedValuesFollowTheirInputs) {
    quant_setup kept;
    kept.parent->ids = {"a", "b", "c", "d", "e", "f", "g", "h"};
    kept.parent->values = {4, 0.0, 7, 1, 4, 9, 2, 0.0};
    kept.parent->flags = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(kept.link());
    kept.quant->set_quant_type(tq_quant_method::equal_counts);
    kept.quant->set_class_nb(3);

    const auto same_as_fresh = [&](const char* step) {
        SCOPED_TRACE(step);
        kept.parent->run();
        ASSERT_TRUE(kept.run());
        quant_setup fresh;
        fresh.parent->ids = kept.parent->ids;
        fresh.parent->values = kept.parent->values;
        fresh.parent->flags = kept.parent->flags;
        ASSERT_TRUE(fresh.link());
        fresh.quant->set_quant_type(tq_quant_method::equal_counts);
        fresh.quant->set_class_nb(kept.quant->class_nb());
        ASSERT_TRUE(fresh.run());
        const auto bits = [](std::span<const double> v) {
            std::vector<std::uint64_t> out;
            for (double d : v) out.push_back(std::bit_cast<std::uint64_t>(d));
            return out;
        };
        EXPECT_EQ(bits(kept.quant->sorted_values()), bits(fresh.quant->sorted_values()));
        EXPECT_EQ(thresholds_of(kept.quant), thresholds_of(fresh.quant));
        EXPECT_EQ(classes_of(kept.quant), classes_of(fresh.quant));
        EXPECT_EQ(flags_of(kept.quant), flags_of(fresh.quant));
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"first", [] {}},
        {"same inputs, another class count", [&] { kept.quant->set_class_nb(4); }},
        {"a value", [&] { kept.parent->values[2] = -3; }},
        {"-0 for 0", [&] { kept.parent->values[7] = -0.0; }},
        {"a flag", [&] { kept.parent->flags[5] = 1; }},
        {"the flag back", [&] { kept.parent->flags[5] = 0; }},
        {"an entity less", [&] { kept.parent->ids[4] = "a"; }},
        {"an object without identifier", [&] { kept.parent->ids[6] = ""; }},
        // Values, flags and entities as they were (nothing is sorted
        // again), but a new map, where that object is part of an entity.
        {"that object a part of an entity", [&] { kept.parent->ids[6] = "b"; }},
        {"the entities in another order",
         [&] {
             std::reverse(kept.parent->ids.begin(), kept.parent->ids.end());
             std::reverse(kept.parent->values.begin(), kept.parent->values.end());
         }},
        {"an object more",
         [&] {
             kept.parent->ids.push_back("z");
             kept.parent->values.push_back(-8);
             kept.parent->flags.push_back(0);
         }},
    };
    for (const auto& [name, change] : steps) {
        change();
        same_as_fresh(name);
    }
}

TEST(QuantModule, TheFactoryMakesIt) {
    tq_mod_builder builder;
    ASSERT_TRUE(tq_register_operations_modules(builder));
    owned_group g;
    dg_mod_gen* m = builder.create_module(dg_family::processing, dg_module_type::quantization, g.get());
    ASSERT_NE(m, nullptr);
    auto* quant = dynamic_cast<tq_mod_quant*>(m);
    ASSERT_NE(quant, nullptr);
    EXPECT_EQ(text_of(quant->get_name()), "Quantification");
    EXPECT_EQ(quant->output_type(), dg_data_type::quantified);
    EXPECT_EQ(quant->minimum_inputs(), 1);
    EXPECT_EQ(quant->maximum_inputs(), 1);
    EXPECT_EQ(quant->quant_type(), tq_quant_method::equal_counts);
    EXPECT_EQ(quant->class_nb(), 6);
}

}  // namespace

// The diagram icon shows a picture: a whole 24 x 24 image whose every
// pixel names one of its colours.
TEST(QuantModule, ItsIconHasACompletePicture) {
    quant_setup s;
    const char* const* icon = s.quant->icon_picture();
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0, colours = 0, chars = 0;
    ASSERT_EQ(std::sscanf(icon[0], "%d %d %d %d", &width, &height, &colours, &chars), 4);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    ASSERT_EQ(chars, 1);
    std::string names;
    for (int c = 1; c <= colours; ++c) names += icon[c][0];
    for (int row = 0; row < height; ++row) {
        const std::string line = icon[1 + colours + row];
        ASSERT_EQ(line.size(), 24u) << row;
        for (char pixel : line) EXPECT_NE(names.find(pixel), std::string::npos) << row;
    }
}
