#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/tree/data_tree.h"
#include "modules/operations/regress/mod_regress.h"
#include "modules/operations/regress/regress_form.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/modules/results_numbers.h"
#include "tests/support/fixtures.h"

namespace mod_regress_test {

using doubles = std::vector<double>;
using bytes = std::vector<std::uint8_t>;

// A numeric parent whose values, or flags, stop short of its map's last
// object, or run past it.
class uneven_parent : public test_parent {
public:
    using test_parent::test_parent;
    bool compute() override {
        if (!test_parent::compute()) return false;
        value_count = static_cast<std::uint32_t>(static_cast<std::int64_t>(value_count) + value_change);
        unavailable_count = static_cast<std::uint32_t>(static_cast<std::int64_t>(unavailable_count) + flag_change);
        return true;
    }
    std::int32_t value_change = 0;
    std::int32_t flag_change = 0;
};

// Two numeric parents of one map (the second borrows the first's map, as
// two data modules joined to one base map do) and the module.
class shared_map_parent : public uneven_parent {
public:
    shared_map_parent(dg_mod_group* group, test_parent* owner) : uneven_parent(group), owner_(owner) {
        map_owned = false;
    }
    bool compute() override {
        clear_results();
        output_map = owner_->get_output_map();
        output_entities = owner_->get_output_entities();
        if (!output_map) return false;
        const auto objects = output_map->count();
        output_values = new_array<double>(objects);
        for (std::uint32_t i = 0; i < objects && i < values.size(); ++i) output_values[i] = values[i];
        value_count = objects;
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        unavailable_count = objects;
        value_count = static_cast<std::uint32_t>(static_cast<std::int64_t>(value_count) + value_change);
        unavailable_count = static_cast<std::uint32_t>(static_cast<std::int64_t>(unavailable_count) + flag_change);
        return true;
    }

private:
    test_parent* owner_;
};

struct regress_setup {
    owned_group g;
    uneven_parent* x = nullptr;
    shared_map_parent* y = nullptr;
    tq_mod_regress* regress = nullptr;

    regress_setup(std::vector<std::string> ids, doubles xs, doubles ys, bytes fx = {}, bytes fy = {}) {
        x = make_in<uneven_parent>(g.get());
        y = make_in<shared_map_parent>(g.get(), x);
        regress = make_in<tq_mod_regress>(g.get());
        x->ids = std::move(ids);
        x->values = std::move(xs);
        y->values = std::move(ys);
        x->flags = std::move(fx);
        y->flags = std::move(fy);
    }
    bool link() { return x->link_child(regress) && y->link_child(regress); }
    bool run() {
        regress->run();
        return regress->is_done();
    }
    doubles residuals() const {
        double* v = regress->get_output_values();
        return v ? doubles(v, v + regress->value_count) : doubles{};
    }
    bytes flags() const {
        std::uint8_t* f = regress->get_output_unavailable();
        return f ? bytes(f, f + regress->unavailable_count) : bytes{};
    }
    // The result numbers as the parameter tree holds them.
    doubles tree_numbers() const {
        kel_owned<kel_data_tree> tree(regress->save_parameters());
        doubles out;
        for (const char* key : tq_regress_keys) {
            kel_data_tree* node = tree ? tree->find_child_named(key) : nullptr;
            out.push_back(node && node->is_type(kel_dt_double) ? node->get_double() : std::nan(""));
        }
        return out;
    }
};

std::vector<std::string> numbered_ids(std::size_t n) {
    std::vector<std::string> ids;
    for (std::size_t i = 1; i <= n; ++i) ids.push_back("e" + std::to_string(i));
    return ids;
}

std::string label_at(const kel_array* labels, std::uint32_t item) {
    const kel_string* text = labels ? labels->get_string(item) : nullptr;
    return text ? utf8(text) : "<none>";
}

// Y = 2X exactly: the line, the population variances, residuals 0; the
// numbers follow the common keys of the tree in their order; the map and
// the entities are the first input's; the sheet shows each residual.
TEST(RegressModule, ExactLineAndWhatItGivesOn) {
    regress_setup s({"a", "b", "c"}, {1, 2, 3}, {2, 4, 6});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
    const tq_regress_results& r = s.regress->results_numbers();
    EXPECT_DOUBLE_EQ(r.coeff_a, 2.0);
    EXPECT_NEAR(r.coeff_b, 0.0, 1e-14);
    EXPECT_DOUBLE_EQ(r.correlation, 1.0);
    EXPECT_DOUBLE_EQ(r.average_x, 2.0);
    EXPECT_DOUBLE_EQ(r.average_y, 4.0);
    EXPECT_DOUBLE_EQ(r.variance_x, 2.0 / 3);
    EXPECT_DOUBLE_EQ(r.variance_y, 8.0 / 3);
    for (double e : s.residuals()) EXPECT_NEAR(e, 0.0, 1e-14);
    EXPECT_EQ(s.flags(), (bytes{0, 0, 0}));
    EXPECT_EQ(s.regress->output_type(), dg_data_type::numeric);
    EXPECT_EQ(s.regress->get_output_map(), s.x->get_output_map());
    EXPECT_EQ(s.regress->get_output_entities(), s.x->get_output_entities());
    EXPECT_EQ(s.regress->get_progress(), 100.0);

    kel_owned<kel_data_tree> tree(s.regress->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> names = child_names(tree.get());
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 7, names.end()),
              (std::vector<std::string>(std::begin(tq_regress_keys), std::end(tq_regress_keys))));
    EXPECT_EQ(s.tree_numbers()[0], r.coeff_a);
    // Results only: a tree holding other numbers changes nothing.
    ASSERT_TRUE(tree->set_child_double("coeff_a", 99.0));
    (void)s.regress->load_parameters(tree.get());
    EXPECT_EQ(s.regress->results_numbers().coeff_a, r.coeff_a);

    // The record: the series, the labels of every complete position.
    const kel_reg_info& record = s.regress->record();
    EXPECT_EQ(record.count(), 3u);
    EXPECT_EQ(doubles(record.y_values().begin(), record.y_values().end()), (doubles{2, 4, 6}));
    EXPECT_EQ(label_at(record.item_ids(), 3), "c");

    EXPECT_EQ(s.regress->get_row_count(), 3u);
    const auto* first = static_cast<const double*>(s.regress->get_value(1));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(*first, 0.0, 1e-14);
    EXPECT_EQ(s.regress->get_value(4), nullptr);
}

// Series whose line is known in exact arithmetic, in the decimals a table
// gives them: the residuals of points on the line, the intercept of a line
// through the origin, the slope and correlation of series without
// covariance are 0, not the rounding their sums leave; the sheet of the
// residuals and the result text write no number of rounding size.
TEST(RegressModule, ZerosOfExactArithmeticAreZero) {
    struct fit_case {
        const char* name;
        doubles x, y;
        bool on_line;                   // every residual 0
        std::vector<const char*> zero;  // of "a", "b", "correlation"
    };
    const std::vector<fit_case> cases = {
        {"through the origin", {0.1, 0.2, 0.3, 0.7, 1.3}, {0.3, 0.6, 0.9, 2.1, 3.9}, true, {"b"}},
        {"a line with its intercept", {0.1, 0.7, 1.9, 2.3}, {1.7, 2.9, 5.3, 6.1}, true, {}},
        {"no covariance", {1.1, 2.2, 3.3}, {0.7, 0.2, 0.7}, false, {"a", "correlation"}},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        regress_setup s(numbered_ids(c.x.size()), c.x, c.y);
        ASSERT_TRUE(s.link());
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
        const tq_regress_results& r = s.regress->results_numbers();
        for (const char* which : c.zero) {
            const std::string key = which;
            EXPECT_EQ(key == "a" ? r.coeff_a : key == "b" ? r.coeff_b : r.correlation, 0.0) << key;
        }
        const std::vector<std::string> sheet = results_test::sheet_lines(*s.regress);
        ASSERT_EQ(sheet.size(), c.x.size());
        if (c.on_line)
            for (const std::string& line : sheet) EXPECT_EQ(line.substr(line.find('\t')), "\t0") << line;
        results_test::expect_no_rounding_size(sheet);
        std::vector<std::string> text;
        std::istringstream lines(tq_regress_result_text(r));
        for (std::string line; std::getline(lines, line);) text.push_back(line);
        results_test::expect_no_rounding_size(text);
    }
}

// A value missing in Y flags its entity 1, in both 2; such entities take
// no part in the fit, get a residual from their raw values all the same
// (hidden by the flag: the sheet shows none), carry no label in the record
// and are never the minimum or the maximum, however far off the line.
TEST(RegressModule, MissingValuesStayOutOfTheFitAndTheBounds) {
    regress_setup s({"a", "b", "c", "d", "e"}, {1, 2, 3, 4, 50}, {2, 4, 6, -100, 500}, {0, 0, 0, 0, 1},
                    {0, 1, 0, 1, 1});
    s.y->values[1] = 4.5;
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
    // The fit over a, c: Y = 2X.
    EXPECT_DOUBLE_EQ(s.regress->results_numbers().coeff_a, 2.0);
    EXPECT_EQ(s.flags(), (bytes{0, 1, 0, 1, 2}));
    const doubles e = s.residuals();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_NEAR(e[1], 0.5, 1e-12);
    EXPECT_NEAR(e[3], -108.0, 1e-12);
    EXPECT_NEAR(e[4], 400.0, 1e-12);
    // Both complete residuals are 0 (to rounding): the first of them
    // wins a tie, whichever it is, but never a flagged position.
    EXPECT_TRUE(s.regress->minimum_index == 1 || s.regress->minimum_index == 3) << s.regress->minimum_index;
    EXPECT_TRUE(s.regress->maximum_index == 1 || s.regress->maximum_index == 3) << s.regress->maximum_index;
    EXPECT_EQ(s.regress->get_value(2), nullptr);
    EXPECT_NE(s.regress->get_value(3), nullptr);

    const kel_reg_info& record = s.regress->record();
    EXPECT_EQ(record.used(), 2u);
    EXPECT_EQ(bytes(record.mask().begin(), record.mask().end()), (bytes{0, 1, 0, 1, 2}));
    EXPECT_EQ(label_at(record.item_ids(), 1), "a");
    EXPECT_EQ(label_at(record.item_ids(), 2), "<none>");
    EXPECT_EQ(label_at(record.item_ids(), 3), "c");
    EXPECT_EQ(label_at(record.item_ids(), 4), "<none>");
}

// An entity of two parts (both carry its values, as data joined to a map
// by identifier give them) is one pair of the fit, not two: the line is
// that of the four entities; the second part gets the entity's residual
// but no label, and is never a bound.
TEST(RegressModule, OnePairPerEntity) {
    regress_setup s({"a", "b", "a", "c", "d"}, {1, 2, 1, 3, 4}, {1, 3, 1, 2, 4});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
    EXPECT_DOUBLE_EQ(s.regress->results_numbers().coeff_a, 0.8);
    EXPECT_DOUBLE_EQ(s.regress->results_numbers().average_x, 2.5);
    EXPECT_EQ(s.regress->record().used(), 4u);
    EXPECT_EQ(s.flags(), (bytes{0, 0, 0, 0, 0}));
    const doubles e = s.residuals();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_DOUBLE_EQ(e[2], e[0]);
    EXPECT_EQ(label_at(s.regress->record().item_ids(), 1), "a");
    EXPECT_EQ(label_at(s.regress->record().item_ids(), 3), "<none>");
    // Residuals -0.3, 0.9, -0.9, 0.3 for a, b, c, d (b = 0.5).
    EXPECT_EQ(s.regress->minimum_index, 4);
    EXPECT_EQ(s.regress->maximum_index, 2);
}

// The North Carolina counties with values taken away, against R's lm, cor
// and var: the line, the correlation, the means, the population variances
// and every complete residual; the bounds name the smallest and largest of
// R's residuals.
TEST(RegressModule, AgreesWithROnNorthCarolina) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/regress/regress_nc.txt"));
    ASSERT_EQ(cases.size(), 5u);
    for (const auto& [name, ref] : cases) {
        SCOPED_TRACE(name);
        const doubles& x = ref.at("x").values;
        bytes fx, fy;
        for (double f : ref.at("flags_x").values) fx.push_back(static_cast<std::uint8_t>(f));
        for (double f : ref.at("flags_y").values) fy.push_back(static_cast<std::uint8_t>(f));
        regress_setup s(numbered_ids(x.size()), x, ref.at("y").values, fx, fy);
        ASSERT_TRUE(s.link());
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
        const tq_regress_results& r = s.regress->results_numbers();
        auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-10 * std::max(1.0, std::fabs(want))); };
        near(r.coeff_a, ref.at("line").values[0]);
        near(r.coeff_b, ref.at("line").values[1]);
        near(r.correlation, ref.at("correlation").values[0]);
        near(r.average_x, ref.at("means").values[0]);
        near(r.average_y, ref.at("means").values[1]);
        near(r.variance_x, ref.at("variances").values[0]);
        near(r.variance_y, ref.at("variances").values[1]);
        const doubles& want = ref.at("residuals").values;
        const doubles got = s.residuals();
        ASSERT_EQ(got.size(), want.size());
        const bytes flags = s.flags();
        std::size_t lowest = 0, highest = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(flags[i], fx[i] + fy[i]) << i;
            if (std::isnan(want[i])) continue;
            near(got[i], want[i]);
            if (lowest == 0 || want[i] < want[lowest - 1]) lowest = i + 1;
            if (highest == 0 || want[i] > want[highest - 1]) highest = i + 1;
        }
        EXPECT_EQ(s.regress->minimum_index, static_cast<std::int32_t>(lowest));
        EXPECT_EQ(s.regress->maximum_index, static_cast<std::int32_t>(highest));
    }
}

// Every failure says why, and leaves the cleared numbers in the tree
// (coefficients 0, variances 1), after a good run as on the first.
TEST(RegressModule, FailuresSayWhyAndClearTheNumbers) {
    struct {
        const char* name;
        doubles x, y;
        bytes fx, fy;
        std::int32_t x_value_change = 0, y_value_change = 0, y_flag_change = 0;
        const char* message;
    } const cases[] = {
        {"all X equal", {4, 4, 4}, {1, 2, 3}, {}, {}, 0, 0, 0, "Variance is zero"},
        {"all Y equal over the complete pairs", {1, 2, 3}, {5, 7, 5}, {}, {0, 1, 0}, 0, 0, 0, "Variance is zero"},
        {"no complete pair",
         {1, 2, 3},
         {4, 5, 6},
         {1, 0, 1},
         {0, 1, 0},
         0,
         0,
         0,
         "One input data is zero, or all data are unavailable"},
        {"Y shorter than the map", {1, 2, 3}, {4, 5, 6}, {}, {}, 0, -1, 0, "Incorrect inputs from parent modules"},
        {"X shorter than the map", {1, 2, 3}, {4, 5, 6}, {}, {}, -1, 0, 0, "Incorrect inputs from parent modules"},
        {"Y with more values than the map",
         {1, 2, 3},
         {4, 5, 6},
         {},
         {},
         0,
         2,
         0,
         "Incorrect inputs from parent modules"},
        {"Y with fewer flags than the map",
         {1, 2, 3},
         {4, 5, 6},
         {},
         {},
         0,
         0,
         -2,
         "Incorrect inputs from parent modules"},
    };
    const doubles cleared = {0, 0, 0, 0, 1, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        regress_setup s({"a", "b", "c"}, {1, 2, 4}, {1, 3, 2});
        ASSERT_TRUE(s.link());
        ASSERT_TRUE(s.run());
        ASSERT_NE(s.regress->results_numbers(), tq_regress_results{});
        for (int round = 0; round < 2; ++round) {
            s.x->values = c.x;
            s.y->values = c.y;
            s.x->flags = c.fx;
            s.y->flags = c.fy;
            s.x->value_change = c.x_value_change;
            s.y->value_change = c.y_value_change;
            s.y->flag_change = c.y_flag_change;
            s.x->run();
            s.y->run();
            EXPECT_FALSE(s.run());
            const std::vector<std::string> messages = messages_of(*s.regress);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.front(), c.message) << round;
            EXPECT_EQ(s.regress->results_numbers(), tq_regress_results{});
            EXPECT_EQ(s.tree_numbers(), cleared);
            EXPECT_EQ(s.regress->get_output_values(), nullptr);
        }
    }
}

// Exactly two numeric inputs: a third is refused, one alone does not run,
// inputs on two maps are an input error; the first input is X, so linking
// the other way round swaps the variables.
TEST(RegressModule, TwoInputsOfOneMapInTheirOrder) {
    regress_setup s({"a", "b", "c", "d"}, {1, 2, 3, 5}, {1, 3, 2, 6});
    ASSERT_TRUE(s.x->link_child(s.regress));
    EXPECT_FALSE(s.run());
    ASSERT_TRUE(s.y->link_child(s.regress));
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.regress));
    const double slope = s.regress->results_numbers().coeff_a;
    auto* third = make_in<test_parent>(s.g.get());
    third->ids = {"a", "b", "c", "d"};
    EXPECT_FALSE(third->can_feed(s.regress));

    // Y first, X second.
    regress_setup t({"a", "b", "c", "d"}, {1, 2, 3, 5}, {1, 3, 2, 6});
    ASSERT_TRUE(t.y->link_child(t.regress));
    ASSERT_TRUE(t.x->link_child(t.regress));
    ASSERT_TRUE(t.run()) << ::testing::PrintToString(messages_of(*t.regress));
    const tq_regress_results& swapped = t.regress->results_numbers();
    const tq_regress_results& r = s.regress->results_numbers();
    EXPECT_DOUBLE_EQ(swapped.average_x, r.average_y);
    EXPECT_DOUBLE_EQ(swapped.variance_x, r.variance_y);
    EXPECT_DOUBLE_EQ(swapped.correlation, r.correlation);
    // a a' = r squared.
    EXPECT_NEAR(swapped.coeff_a * slope, r.correlation * r.correlation, 1e-12);

    // Another map of the same ids: not the same map object.
    regress_setup u({"a", "b", "c"}, {1, 2, 3}, {1, 3, 2});
    auto* other = make_in<test_parent>(u.g.get());
    other->ids = {"a", "b", "c"};
    other->values = {1, 3, 2};
    ASSERT_TRUE(u.x->link_child(u.regress));
    ASSERT_TRUE(other->link_child(u.regress));
    EXPECT_FALSE(u.run());
    EXPECT_EQ(messages_of(*u.regress).front(), "Incorrect inputs from parent modules");
}

}  // namespace mod_regress_test
