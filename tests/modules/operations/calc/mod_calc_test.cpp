// The free-operations module: formulas per entity on the North Carolina
// counties and per pair on six entities, against R
// (tests/fixtures/modules/calc/make_reference.sh); the mode fixed by the
// first link; failures and their messages; the parameters; the data sheet.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/tree/data_tree.h"
#include "modules/operations/calc/mod_calc.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/operations/filter/filter_test_parents.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace mod_calc_test {

using ids = std::vector<std::string>;

bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

// Equal to 1e-12 of the expected value (exactly for 0).
::testing::AssertionResult close_to(double got, double expected) {
    if (std::fabs(got - expected) <= 1e-12 * std::fabs(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " where R gives " << expected;
}

// ---- per entity

struct county_result {
    int flag = 0;
    double value = 0;
};
struct county_reference {
    std::map<std::string, std::map<std::string, county_result>> results;  // case, FIPS
    std::map<std::string, std::pair<std::string, std::string>> extremes;  // case: FIPS of min, max
};

const county_reference& nc_cases() {
    static const county_reference reference = [] {
        county_reference out;
        std::ifstream in(ostrel_test::fixture_file("modules/calc/nc_calc_cases.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string kind, name;
            fields >> kind >> name;
            if (kind == "entity") {
                std::string fips;
                county_result r;
                fields >> fips >> r.flag >> r.value;
                out.results[name][fips] = r;
            } else if (kind == "extremes") {
                fields >> out.extremes[name].first >> out.extremes[name].second;
            }
        }
        return out;
    }();
    (void)ostrel_test::fixture_loaded(!reference.results.empty(),
                                      ostrel_test::fixture_path("modules/calc/nc_calc_cases.txt"));
    return reference;
}

// The counties, one indicator per input, the module linked to them in
// order.
struct county_calc {
    owned_group g;
    county_map* map = make_in<county_map>(g.get());
    std::vector<county_indicator*> inputs;
    tq_mod_calc* calc = make_in<tq_mod_calc>(g.get());

    // Each column, with the counties given no value.
    bool link_columns(const std::vector<std::string>& columns, const std::vector<ids>& missing = {}) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto* input = make_in<county_indicator>(g.get(), columns[i]);
            if (!input || !link(map, input) || !link(input, calc)) return false;
            if (i < missing.size())
                for (const std::string& fips : missing[i]) input->missing[fips] = 1;
            inputs.push_back(input);
        }
        return true;
    }
    bool run(const std::string& formula) {
        calc->set_formula(formula);
        calc->run();
        return calc->is_done();
    }
};

const std::string& fips_at(std::size_t record) { return nc_table().at("FIPS").at(record); }
ids all_but_first(std::size_t n) {
    const auto& fips = nc_table().at("FIPS");
    return ids(fips.begin() + std::ptrdiff_t(n), fips.end());
}

// The first map position (from 1) of the county.
std::int32_t first_position_of(tq_mod_calc* calc, const std::string& fips) {
    std::int32_t i = 0;
    for (const kel_vect_object* o : *calc->get_output_map()) {
        ++i;
        if (o->get_id() && utf8(o->get_id()->text) == fips) return i;
    }
    return -1;
}

struct county_case {
    const char* name;
    std::vector<std::string> columns;
    std::vector<ids> missing;
    std::vector<std::string> thresholds;
    const char* formula;
    bool unavail_is_zero = false;
};

// Every map object gets its county's value and flag as R computes them;
// the extremes' indexes are the first objects of the counties R names;
// the sheet reads a value per entity where the flag is 0.
TEST(CalcColumns, ValuesAsRComputes) {
    const county_case cases[] = {
        {"a_over_b", {"BIR74", "SID74"}, {}, {}, "A/B"},
        {"a_minus_mean", {"BIR74"}, {}, {}, "A-A_avg"},
        {"a_scaled", {"BIR74"}, {}, {}, "(A-A_min)/(A_max-A_min)"},
        {"a_above_median", {"BIR74"}, {}, {}, "A>A_med"},
        {"a_below_rank_11", {"BIR74"}, {}, {"11"}, "A<A_11"},
        {"lower_case_rate", {"BIR74", "SID74"}, {}, {}, "b/a*1000"},
        {"three_inputs", {"BIR74", "SID74", "NWBIR74"}, {}, {}, "A*B_quart_inf + C/c_quart_sup - A_sum/C_max"},
        {"fewer_values_rank_11", {"BIR74"}, {all_but_first(8)}, {"11"}, "A-A_11"},
        {"b_lacking_3", {"BIR74", "SID74"}, {{}, {fips_at(2)}}, {}, "A+B+B_avg"},
        {"b_lacking_3_as_zero", {"BIR74", "SID74"}, {{}, {fips_at(2)}}, {}, "A+B+B_avg", true},
        {"both_lacking_3", {"BIR74", "SID74"}, {{fips_at(2)}, {fips_at(2)}}, {}, "A+B"},
    };
    for (const county_case& c : cases) {
        SCOPED_TRACE(c.name);
        county_calc s;
        ASSERT_TRUE(s.link_columns(c.columns, c.missing));
        s.calc->set_thresholds(c.thresholds);
        s.calc->set_unavail_is_zero(c.unavail_is_zero);
        ASSERT_TRUE(s.run(c.formula)) << ::testing::PrintToString(messages_of(*s.calc));
        const auto& expected = nc_cases().results.at(c.name);
        const tq_values_view values = s.calc->results().values();
        kel_vect_list* map = s.calc->get_output_map();
        ASSERT_EQ(map, s.map->get_output_map());  // the first input's, borrowed
        ASSERT_EQ(values.size(), map->count());
        ASSERT_EQ(values.flag_count(), map->count());
        std::uint32_t i = 0;
        for (const kel_vect_object* o : *map) {
            const county_result& r = expected.at(utf8(o->get_id()->text));
            EXPECT_EQ(values.flags()[i], r.flag) << utf8(o->get_id()->text);
            if (r.flag == 0) {
                EXPECT_TRUE(close_to(values[i], r.value)) << utf8(o->get_id()->text);
            }
            ++i;
        }
        const auto& [lowest, highest] = nc_cases().extremes.at(c.name);
        EXPECT_EQ(s.calc->minimum_index, first_position_of(s.calc, lowest));
        EXPECT_EQ(s.calc->maximum_index, first_position_of(s.calc, highest));
        // The sheet: one row per entity, in the entity list's order.
        ASSERT_EQ(s.calc->get_row_count(), 100u);
        std::uint32_t row = 0;
        for (const tq_entity entity : s.calc->results().entities()) {
            const auto* v = static_cast<const double*>(s.calc->get_value(++row));
            const county_result& r = expected.at(utf8(entity.head->get_id()->text));
            if (r.flag != 0) {
                EXPECT_EQ(v, nullptr);
                continue;
            }
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(close_to(*v, r.value));
        }
        EXPECT_EQ(s.calc->value_type, 2);
        EXPECT_EQ(s.calc->thresholds().size(), std::max(c.columns.size(), c.thresholds.size()));
    }
}

// An input without any available value: its minimum +1e30, its maximum
// -1e30, the other statistics 0 and its rank threshold -2e30.
TEST(CalcColumns, StatisticsOfAnInputWithoutValues) {
    const std::pair<const char*, double> cases[] = {
        {"B_min", 1e30}, {"B_max", -1e30},   {"B_avg", 0},   {"B_sum", 0},
        {"B_med", 0},    {"B_quart_inf", 0}, {"B_1", -2e30}, {"B", 0},
    };
    for (const auto& [formula, expected] : cases) {
        SCOPED_TRACE(formula);
        county_calc s;
        ASSERT_TRUE(s.link_columns({"BIR74", "SID74"}, {{}, nc_table().at("FIPS")}));
        s.calc->set_thresholds({"1", "1"});
        s.calc->set_unavail_is_zero(true);
        ASSERT_TRUE(s.run(formula)) << ::testing::PrintToString(messages_of(*s.calc));
        const tq_values_view values = s.calc->results().values();
        EXPECT_TRUE(values.is_available(0u));
        EXPECT_EQ(values[0], expected);
    }
}

// ---- per pair

struct pair_reference {
    std::map<std::string, std::vector<std::pair<std::string, double>>> cells;  // by input letter
    std::map<std::string, std::map<std::string, double>> entries;              // by case
    std::map<std::string, std::pair<std::string, std::string>> extremes;       // case: keys of min, max
};

const pair_reference& matrix6() {
    static const pair_reference reference = [] {
        pair_reference out;
        std::ifstream cells(ostrel_test::fixture_file("modules/filter/matrix6.txt"));
        std::string line;
        while (std::getline(cells, line)) {
            std::stringstream fields(line);
            std::string kind, input, row, column;
            double value = 0;
            fields >> kind;
            if (kind != "cell") continue;
            fields >> input >> row >> column >> value;
            out.cells[input].emplace_back(row + ">" + column, value);
        }
        std::ifstream in(ostrel_test::fixture_file("modules/calc/matrix6_calc.txt"));
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string kind, name, key;
            fields >> kind >> name;
            if (kind == "entry") {
                double value = 0;
                fields >> key >> value;
                out.entries[name][key] = value;
            } else if (kind == "extremes") {
                fields >> out.extremes[name].first >> out.extremes[name].second;
            }
        }
        return out;
    }();
    (void)ostrel_test::fixture_loaded(!reference.entries.empty(),
                                      ostrel_test::fixture_path("modules/calc/matrix6_calc.txt"));
    return reference;
}

const ids six = {"e1", "e2", "e3", "e4", "e5", "e6"};

struct matrix_calc {
    owned_group g;
    std::vector<matrix_source*> inputs;
    tq_mod_calc* calc = make_in<tq_mod_calc>(g.get());

    // Input A on its own map of six entities, the others on A's map.
    bool link_inputs(const std::vector<std::string>& letters) {
        for (const std::string& letter : letters) {
            auto* input = make_in<matrix_source>(g.get());
            if (!input) return false;
            if (inputs.empty())
                input->ids = six;
            else if (!link(inputs.front(), input))
                return false;
            input->cells = matrix6().cells.at(letter);
            if (!link(input, calc)) return false;
            inputs.push_back(input);
        }
        return true;
    }
};

std::string key_text(const kel_hash_entry* e) {
    // The key bytes are the code units of a kel_string, a terminator and
    // the charset.
    const auto* units = reinterpret_cast<const std::uint32_t*>(e->key);
    std::string key;
    for (std::uint32_t i = 0; units[i] != 0; ++i) key.push_back(char(units[i]));
    return key;
}

double value_of(const kel_hash_entry* e) {
    double v = 0;
    std::memcpy(&v, e->value, sizeof v);
    return v;
}

// The key of the entry whose value block the cell is (as a module's
// extremes point); empty when none is.
std::string key_of_cell(const kel_hash_container* matrix, const void* cell) {
    for (const kel_hash_entry* e = matrix ? matrix->first_entry() : nullptr; e; e = matrix->next_entry(e))
        if (e->value == cell) return key_text(e);
    return {};
}

std::map<std::string, double> entries_of(tq_mod_calc* calc) {
    std::map<std::string, double> out;
    const kel_hash_container* matrix = calc->get_output_matrix();
    if (!matrix) return out;
    for (kel_hash_entry* e = matrix->first_entry(); e; e = matrix->next_entry(e)) out[key_text(e)] = value_of(e);
    return out;
}

struct pair_case {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> thresholds;
    const char* formula;
    bool unavail_is_zero = false;
};

// Each case gives the entries R computes, a pair and its reversal apart;
// the extremes are the first entries met row by row; sheet row
// (r - 1) 6 + c reads the pair (e_r, e_c).
TEST(CalcMatrix, EntriesAsRComputes) {
    const pair_case cases[] = {
        {"a_over_b", {"A", "B"}, {}, "A/B"},
        {"a_over_b_as_zero", {"A", "B"}, {}, "A/B", true},
        {"a_minus_mean", {"A"}, {}, "A-A_avg"},
        {"a_minus_mean_as_zero", {"A"}, {}, "a-a_avg", true},
        {"a_below_rank_3", {"A"}, {"3"}, "A<A_3"},
        {"b_above_median_as_zero", {"A", "B"}, {}, "(B>B_med)+A/A_sum", true},
        // Defined where B is 0: a pair A alone holds gets no entry, unless
        // absent values are zero.
        {"a_minus_b", {"A", "B"}, {}, "A-B"},
        {"a_minus_b_as_zero", {"A", "B"}, {}, "A-B", true},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix_calc s;
        ASSERT_TRUE(s.link_inputs(c.inputs));
        EXPECT_TRUE(s.calc->work_on_matrix());
        s.calc->set_thresholds(c.thresholds);
        s.calc->set_unavail_is_zero(c.unavail_is_zero);
        s.calc->set_formula(c.formula);
        s.calc->run();
        ASSERT_TRUE(s.calc->is_done()) << ::testing::PrintToString(messages_of(*s.calc));
        const std::map<std::string, double> got = entries_of(s.calc);
        const std::map<std::string, double>& expected = matrix6().entries.at(c.name);
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [key, value] : expected) {
            ASSERT_TRUE(got.count(key)) << key;
            EXPECT_TRUE(close_to(got.at(key), value)) << key;
        }
        const auto& [lowest, highest] = matrix6().extremes.at(c.name);
        ASSERT_NE(s.calc->minimum_cell, nullptr);
        EXPECT_EQ(key_of_cell(s.calc->get_output_matrix(), s.calc->minimum_cell), lowest);
        EXPECT_EQ(key_of_cell(s.calc->get_output_matrix(), s.calc->maximum_cell), highest);
        // The extremes read as numbers, as a flow map or vectors read them.
        EXPECT_EQ(*static_cast<const double*>(s.calc->minimum_cell), got.at(lowest));
        EXPECT_EQ(*static_cast<const double*>(s.calc->maximum_cell), got.at(highest));
        // The sheet, in order and then backwards.
        EXPECT_EQ(s.calc->value_type, 11);
        ASSERT_EQ(s.calc->get_row_count(), 36u);
        for (const bool backwards : {false, true})
            for (std::uint32_t n = 0; n < 36; ++n) {
                const std::uint32_t row = backwards ? 36 - n : n + 1;
                const std::string key = six[(row - 1) / 6] + ">" + six[(row - 1) % 6];
                const auto* v = static_cast<const double*>(s.calc->get_value(row));
                if (!expected.count(key)) {
                    EXPECT_EQ(v, nullptr) << key;
                    continue;
                }
                ASSERT_NE(v, nullptr) << key;
                EXPECT_TRUE(close_to(*v, expected.at(key))) << key;
            }
        EXPECT_EQ(s.calc->get_value(37), nullptr);
        EXPECT_EQ(s.calc->get_value(0), nullptr);
    }
}

// ---- the mode

// The first link chooses; an input of the other type is refused; with
// every link gone the next first link chooses again. A loaded
// work_on_matrix changes a linked module's mode not.
TEST(CalcMode, FixedByTheFirstLink) {
    owned_group g;
    auto* pairs = make_in<matrix_source>(g.get());
    auto* numbers = make_in<test_parent>(g.get());
    auto* calc = make_in<tq_mod_calc>(g.get());
    pairs->ids = numbers->ids = {"a", "b"};
    EXPECT_FALSE(calc->work_on_matrix());
    ASSERT_TRUE(link(pairs, calc));
    EXPECT_TRUE(calc->work_on_matrix());
    EXPECT_EQ(calc->output_type(), dg_data_type::numeric_matrix);
    EXPECT_FALSE(numbers->can_feed(calc));
    calc->set_work_on_matrix(false);
    EXPECT_TRUE(calc->work_on_matrix());
    {
        kel_owned<kel_data_tree> tree(calc->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_boolean("work_on_matrix", 0));
        (void)calc->load_parameters(tree.get());
        EXPECT_TRUE(calc->work_on_matrix());
    }
    pairs->unlink_child(calc);
    ASSERT_TRUE(calc->is_isolated());
    ASSERT_TRUE(link(numbers, calc));
    EXPECT_FALSE(calc->work_on_matrix());
    EXPECT_EQ(calc->output_type(), dg_data_type::numeric);
    EXPECT_FALSE(pairs->can_feed(calc));
    // Isolated, a loaded flag sets the mode.
    numbers->unlink_child(calc);
    calc->set_work_on_matrix(true);
    EXPECT_TRUE(calc->work_on_matrix());
    EXPECT_EQ(calc->output_type(), dg_data_type::numeric_matrix);
}

// ---- failures

struct failure_case {
    const char* name;
    std::optional<std::string> formula;
    std::vector<std::string> thresholds;
    std::string message;
};

// The failures with their first message: the results are cleared and the
// parameters stay.
TEST(CalcFailures, MessagesResultsAndParameters) {
    const failure_case cases[] = {
        {"never set", std::nullopt, {}, "Incorrect parameters in the module"},
        {"empty", "", {}, "Error in the formula"},
        {"blank lines", "\n \r\n", {}, "Error in the formula"},
        {"unknown name", "A/Z", {}, "Error in the formula"},
        {"syntax", "A/(B", {}, "Error in the formula"},
        {"empty threshold", "A<A_", {"", "4"}, "Error in the formula"},
        {"threshold of another input", "A<A_4", {"", "4"}, "Error in the formula"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        county_calc s;
        ASSERT_TRUE(s.link_columns({"BIR74", "SID74"}));
        s.calc->set_thresholds(c.thresholds);
        if (c.formula) s.calc->set_formula(*c.formula);
        s.calc->run();
        ASSERT_TRUE(s.calc->has_failed());
        EXPECT_EQ(messages_of(*s.calc).front(), c.message);
        if (c.message == "Error in the formula") {
            EXPECT_TRUE(s.calc->details && s.calc->details->length() > 0);
        }
        EXPECT_EQ(s.calc->get_output_map(), nullptr);
        EXPECT_EQ(s.calc->get_output_values(), nullptr);
        EXPECT_EQ(s.calc->get_row_count(), 0u);
        EXPECT_EQ(s.calc->thresholds().size(), 2u);
        EXPECT_EQ(s.calc->formula().has_value(), c.formula.has_value());
    }
    {
        SCOPED_TRACE("inputs on two maps");
        county_calc s;
        ASSERT_TRUE(s.link_columns({"BIR74"}));
        auto* other_map = make_in<county_map>(s.g.get());
        auto* other = make_in<county_indicator>(s.g.get(), "SID74");
        ASSERT_TRUE(link(other_map, other) && link(other, s.calc));
        EXPECT_FALSE(s.run("A/B"));
        EXPECT_EQ(messages_of(*s.calc).front(), "Incorrect inputs from parent modules");
        EXPECT_EQ(s.calc->get_output_values(), nullptr);
    }
    {
        SCOPED_TRACE("an input without values");
        owned_group g;
        auto* numbers = make_in<test_parent>(g.get());
        auto* calc = make_in<tq_mod_calc>(g.get());
        numbers->ids = {"a", "b"};
        numbers->give_values = false;
        ASSERT_TRUE(link(numbers, calc));
        calc->set_formula("A");
        calc->run();
        ASSERT_TRUE(calc->has_failed());
        EXPECT_EQ(messages_of(*calc).front(), "Incorrect inputs from parent modules");
    }
    {
        SCOPED_TRACE("empty matrix");
        matrix_calc s;
        ASSERT_TRUE(s.link_inputs({"A"}));
        s.inputs[0]->cells.clear();
        s.calc->set_formula("A");
        s.calc->run();
        ASSERT_TRUE(s.calc->has_failed());
        EXPECT_EQ(messages_of(*s.calc).front(), "Incorrect inputs from parent modules");
        EXPECT_EQ(s.calc->get_output_matrix(), nullptr);
    }
}

// The pairs of 65,537 entities (more than 2^32, which a 32-bit count would
// wrap to 131,073) cost what the matrices hold: the entries are those of
// six entities. With missing values as zero every pair is a key, and the
// compute is refused before anything is made, saying how many megabytes
// it asked; so is one asking more than the module's limit.
TEST(CalcFailures, PairTablesLargerThanMemory) {
    {
        matrix_calc s;
        ASSERT_TRUE(s.link_inputs({"A", "B"}));
        s.inputs[0]->ids.clear();
        for (int i = 0; i < 65537; ++i)
            s.inputs[0]->ids.push_back(i < 6 ? six[std::size_t(i)] : "x" + std::to_string(i));
        s.calc->set_formula("A/B");
        s.calc->run();
        ASSERT_TRUE(s.calc->is_done()) << ::testing::PrintToString(messages_of(*s.calc));
        const std::map<std::string, double> got = entries_of(s.calc);
        const std::map<std::string, double>& expected = matrix6().entries.at("a_over_b");
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [key, value] : expected) EXPECT_TRUE(close_to(got.at(key), value)) << key;

        s.calc->set_unavail_is_zero(true);
        s.calc->run();
        ASSERT_TRUE(s.calc->has_failed());
        const std::string message = messages_of(*s.calc).front();
        const std::string before = "Not enough memory for the pairs of the matrices: ";
        ASSERT_EQ(message.substr(0, before.size()), before);
        // At least an output entry of two short keys per pair.
        EXPECT_GT(std::stod(message.substr(before.size())), 65537.0 * 65537.0 * 100 / 1e6) << message;
        EXPECT_EQ(s.calc->get_output_matrix(), nullptr);
    }
    matrix_calc s;
    ASSERT_TRUE(s.link_inputs({"A", "B"}));
    s.calc->set_memory_limit(1000);
    s.calc->set_formula("A/B");
    s.calc->run();
    ASSERT_TRUE(s.calc->has_failed());
    EXPECT_EQ(messages_of(*s.calc).front(), "Not enough memory for the pairs of the matrices: 1 megabyte asked");
    s.calc->set_memory_limit(1000000);
    s.calc->run();
    EXPECT_TRUE(s.calc->is_done()) << ::testing::PrintToString(messages_of(*s.calc));
}

// A stop requested while the inputs compute ends the compute, per entity
// and per pair, without results.
TEST(CalcFailures, AStopRequestEndsTheCompute) {
    for (const bool matrix : {false, true}) {
        SCOPED_TRACE(matrix ? "per pair" : "per entity");
        owned_group g;
        auto* input = make_in<test_parent>(g.get(), matrix);
        auto* calc = make_in<tq_mod_calc>(g.get());
        input->ids = {"a", "b"};
        input->values = {1, 2};
        input->flags = {0, 0};
        input->cells = {{"a", "b", 3.0}, {"b", "a", 4.0}};
        ASSERT_TRUE(link(input, calc));
        calc->set_formula("A*2");
        calc->run();
        ASSERT_TRUE(calc->is_done()) << ::testing::PrintToString(messages_of(*calc));
        input->clear_results();
        input->on_compute = [calc] { calc->request_stop(false); };
        calc->run();
        EXPECT_TRUE(calc->has_failed());
        EXPECT_EQ(calc->get_output_values(), nullptr);
        EXPECT_EQ(calc->get_output_matrix(), nullptr);
        EXPECT_EQ(calc->get_row_count(), 0u);
    }
}

// ---- parameters

// Saved in order, with one threshold child per input after a compute
// although no panel ever wrote one; read back the same; the formula's line
// ends are blanks.
TEST(CalcParameters, SavedAndReadBack) {
    county_calc s;
    ASSERT_TRUE(s.link_columns({"BIR74", "SID74", "NWBIR74"}));
    s.calc->set_unavail_is_zero(true);
    ASSERT_TRUE(s.run("\n  A/B\r\n*1000  \n"));
    EXPECT_EQ(s.calc->formula(), std::optional<std::string>("A/B  *1000"));
    kel_owned<kel_data_tree> tree(s.calc->save_parameters());
    ASSERT_TRUE(tree);
    std::vector<std::string> names = child_names(tree.get());
    const std::vector<std::string> tail(names.end() - 4, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"formula", "thresholds", "work_on_matrix", "unavail_is_zero"}));
    kel_data_tree* list = tree->find_child_typed("thresholds", kel_dt_string_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->child_count(), 3u);
    EXPECT_EQ(utf8(list->child_at(1)->get_string()), "");

    ASSERT_TRUE(list->child_at(2)->set_string(ostrel_test::utf8_text("7").get()));
    county_calc t;
    ASSERT_TRUE(t.link_columns({"BIR74"}));
    ASSERT_TRUE(t.calc->load_parameters(tree.get()));
    EXPECT_EQ(t.calc->formula(), std::optional<std::string>("A/B  *1000"));
    EXPECT_EQ(t.calc->thresholds(), (std::vector<std::string>{"", "7", ""}));
    EXPECT_TRUE(t.calc->unavail_is_zero());
    EXPECT_FALSE(t.calc->work_on_matrix());
    // Fewer inputs keep the texts of the others.
    t.calc->sync_thresholds();
    EXPECT_EQ(t.calc->thresholds().size(), 3u);
}

}  // namespace mod_calc_test
