// The filter module's numeric filter: formulas per entity on the North
// Carolina counties and per pair on six entities, against R
// (tests/fixtures/modules/filter/make_formula_reference.sh); failures and
// their messages; the input variables shared with the free operations.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/hash_container.h"
#include "data/calc/calc.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/input_variables.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/operations/filter/filter_test_parents.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace mod_filter_formula_test {

using ids = std::vector<std::string>;

// The right side of && runs only when can_feed agrees, so a refused child is never handed to
// link_child and the caller just sees false.
bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

// The set sorts the identifiers as texts and drops duplicates, so an entity drawn as several
// objects counts once. Without an output map the result is an empty list, which is why the callers
// check that the run is done before they compare.
ids kept_ids(tq_mod_filter* f) {
    std::set<std::string> out;
    if (kel_vect_list* map = f->get_output_map())
        for (const kel_vect_object* o : *map)
            if (o->get_id()) out.insert(utf8(o->get_id()->text));
    return ids(out.begin(), out.end());
}

// Gives one entry per line of the form name, tab, identifiers separated by commas. The identifiers
// keep the order of the file and are compared with the sorted kept_ids, so the file must list them
// ascending as texts and without duplicates.
std::map<std::string, ids> read_cases(const std::string& file) {
    std::map<std::string, ids> out;
    std::ifstream in(ostrel_test::fixture_file(file));
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # carry no case. The lines that remain need their
        // tab, since both the name and the list are cut at it.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        ids list;
        std::stringstream rest(line.substr(tab + 1));
        for (std::string id; std::getline(rest, id, ',');)
            if (!id.empty()) list.push_back(id);
        // A name met twice keeps the list of its later line. A name with nothing after the tab
        // maps to an empty list.
        out[line.substr(0, tab)] = list;
    }
    (void)ostrel_test::fixture_loaded(!out.empty(), ostrel_test::fixture_path(file));
    return out;
}

// The counties, one indicator per input, the filter linked to them in
// order.
struct county_formula {
    // The group comes first because members are initialised in the order of their declaration, and
    // the map and the filter below are both made in it.
    owned_group g;
    county_map* map = make_in<county_map>(g.get());
    // The position in this list follows the order of the links to the filter: the first column is
    // A in the formulas, the second B, the third C.
    std::vector<county_indicator*> inputs;
    tq_mod_filter* filter = make_in<tq_mod_filter>(g.get());

    // Each column, with the counties given no value.
    bool link_columns(const std::vector<std::string>& columns, const std::vector<ids>& missing = {}) {
        // Each input is linked to the map before it is linked to the filter, and all share the one
        // map, as the filter refuses inputs from different maps when it runs.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto* input = make_in<county_indicator>(g.get(), columns[i]);
            if (!input || !link(map, input) || !link(input, filter)) return false;
            // The list of missing values may be shorter than the columns. A column past its end
            // has all its values, so {{}, first(10)} takes ten values from the second column and
            // none from the first.
            if (i < missing.size())
                for (const std::string& fips : missing[i]) input->missing[fips] = 1;
            inputs.push_back(input);
        }
        return true;
    }
    // Columns and thresholds must be in place before this call, because the filter runs at once. A
    // false result leaves the reason in the filter's messages.
    bool run(const std::string& formula) {
        filter->set_formula(formula);
        filter->run();
        return filter->is_done();
    }
};

// Every county but the first n of the file.
ids all_but_first(std::size_t n) {
    // Used as a list of missing values, this leaves n counties with a value: all_but_first(8)
    // keeps the first 8 rows of the table. The table must have at least n rows, or the iterator
    // goes past the end.
    const auto& fips = nc_table().at("FIPS");
    return ids(fips.begin() + std::ptrdiff_t(n), fips.end());
}
ids first(std::size_t n) {
    // The complement of all_but_first for the same n: together the two lists give each row of the
    // table once, in file order.
    const auto& fips = nc_table().at("FIPS");
    return ids(fips.begin(), fips.begin() + std::ptrdiff_t(n));
}

// One row of the table of cases. The name serves both as trace text and as key into the reference
// file, so renaming a case here means renaming it there.
struct county_case {
    const char* name;
    std::vector<std::string> columns;
    // One list of counties per column, in the order of the columns.
    std::vector<ids> missing;
    // Texts, not numbers: "11" is what makes the name A_11 usable in the formula of the same case.
    // An empty list leaves the default.
    std::vector<std::string> thresholds;
    const char* formula;
};

// Each case keeps the counties R's subset keeps with the same statistics.
TEST(FilterFormula, CountiesKeptAsRSelects) {
    const auto reference = read_cases("modules/filter/nc_formula_cases.txt");
    // The two formulas with A/(B-B_min) divide by zero for each county whose B is the minimum, so
    // they pin how such counties are treated. With 8 values left, rank 11 lies past the last
    // value. The last case lacks B for ten counties although its formula names only A.
    const county_case cases[] = {
        {"a_above_mean", {"BIR74"}, {}, {}, "A>A_avg"},
        {"a_below_rank_11", {"BIR74"}, {}, {"11"}, "A<A_11"},
        {"lower_case_a_above_median", {"BIR74"}, {}, {}, "a>a_med"},
        {"b_above_10", {"BIR74", "SID74"}, {}, {}, "B>10"},
        {"a_within_quartiles", {"BIR74"}, {}, {}, "A>=A_quart_inf & A<=A_quart_sup"},
        {"three_inputs", {"BIR74", "SID74", "NWBIR74"}, {}, {}, "A/(B-B_min)>300 | C>C_quart_sup"},
        {"no_zero_division", {"BIR74", "SID74"}, {}, {}, "A/(B-B_min)>300"},
        {"fewer_values_below_rank_11", {"BIR74"}, {all_but_first(8)}, {"11"}, "A<A_11"},
        {"fewer_values_above_mean", {"BIR74"}, {all_but_first(8)}, {}, "A>A_avg"},
        {"b_lacking_first_10", {"BIR74", "SID74"}, {{}, first(10)}, {}, "A>0"},
    };
    for (const county_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group, map and filter for each case, so that no threshold, formula or message
        // carries over to the next one.
        county_formula s;
        ASSERT_TRUE(s.link_columns(c.columns, c.missing));
        // The thresholds follow the links here, and an empty list is passed too; the checks on the
        // size and on "1" below cover that situation.
        s.filter->set_thresholds(c.thresholds);
        ASSERT_TRUE(s.run(c.formula)) << ::testing::PrintToString(messages_of(*s.filter));
        // A case absent from the reference file makes at() throw, so it cannot pass unnoticed.
        EXPECT_EQ(kept_ids(s.filter), reference.at(c.name));
        EXPECT_EQ(s.filter->input_type(), dg_data_type::numeric);
        EXPECT_EQ(s.filter->output_type(), dg_data_type::map);
        // A new input gets the threshold "1".
        EXPECT_EQ(s.filter->thresholds().size(), std::max(c.columns.size(), c.thresholds.size()));
        if (c.thresholds.empty()) {
            EXPECT_EQ(s.filter->thresholds().front(), "1");
        }
    }
}

// The data out are the first input's values of the kept entities, not the
// formula's: "B>10" on births and deaths gives births; the minimum and
// maximum indexes are the first positions of the extremes.
TEST(FilterFormula, DataOutAreTheFirstInputsValues) {
    county_formula s;
    s.filter->set_output_map(false);
    ASSERT_TRUE(s.link_columns({"BIR74", "SID74"}));
    EXPECT_EQ(s.filter->output_type(), dg_data_type::numeric);
    ASSERT_TRUE(s.run("B>10")) << ::testing::PrintToString(messages_of(*s.filter));
    // Births are looked up by identifier because a position among the kept objects is not a row of
    // the table once counties have been dropped.
    std::map<std::string, double> births;
    const auto& fips = nc_table().at("FIPS");
    for (std::size_t r = 0; r < fips.size(); ++r) births[fips[r]] = std::stod(nc_table().at("BIR74")[r]);
    const tq_values_view values = s.filter->results().values();
    kel_vect_list* map = s.filter->get_output_map();
    // The loop below reads one value per object by position, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(values.size(), map->count());
    std::uint32_t i = 0;
    double lowest = 1e30;
    double highest = -1e30;
    std::int32_t lowest_at = 0;
    std::int32_t highest_at = 0;
    // The counter is raised as the value is read, so after that the value sits at i - 1 while i is
    // the position counted from 1. The indexes expected of the filter use the latter: if the first
    // kept county has the fewest births, the minimum index is 1.
    for (const kel_vect_object* o : *map) {
        const double v = values[i++];
        EXPECT_EQ(v, births.at(utf8(o->get_id()->text)));
        EXPECT_TRUE(values.is_available(i - 1));
        // The strict comparison keeps the first position when an extreme occurs more than once; <=
        // would move it to the last.
        if (v < lowest) lowest = v, lowest_at = std::int32_t(i);
        if (v > highest) highest = v, highest_at = std::int32_t(i);
    }
    EXPECT_EQ(s.filter->minimum_index, lowest_at);
    EXPECT_EQ(s.filter->maximum_index, highest_at);
}

// "A<=A_1": the default threshold names the smallest value; threshold 0
// and texts that are no number define no variable (the formula then
// names an unknown variable).
TEST(FilterFormula, ThresholdVariables) {
    {
        county_formula s;
        ASSERT_TRUE(s.link_columns({"BIR74"}));
        // No threshold is set, so A_1 exists only through the default "1". The <= matters: with <
        // no value could lie below the smallest and the selection would be empty.
        ASSERT_TRUE(s.run("A<=A_1")) << ::testing::PrintToString(messages_of(*s.filter));
        EXPECT_EQ(kept_ids(s.filter), (ids{"37177"}));  // Tyrrell, 248 births, the fewest
    }
    for (const char* threshold : {"0", "x1", " 2", "-1"}) {
        SCOPED_TRACE(threshold);
        county_formula s;
        ASSERT_TRUE(s.link_columns({"BIR74"}));
        // The same text goes into the threshold and into the formula, so the formula would be
        // valid if the text were accepted as a rank. For "0" it reads "A<A_0".
        s.filter->set_thresholds({threshold});
        EXPECT_FALSE(s.run(std::string("A<A_") + threshold));
        EXPECT_EQ(messages_of(*s.filter).front(), "Error in the formula");
    }
}

// One row of the table of failures, each run on a filter with two numeric inputs.
struct failure_case {
    const char* name;
    // No value means that set_formula is never called, which the filter reports differently from a
    // formula that is set but empty.
    std::optional<std::string> formula;
    std::string message;
};

// The failures with their first message; the parameters stay.
TEST(FilterFormula, FailuresAndTheirMessages) {
    // In the last row the formula is valid, but a number of births is never below 0. The run
    // therefore gets past the formula and fails on the selection.
    const failure_case cases[] = {
        {"never set", std::nullopt, "Incorrect parameters in the module"},
        {"empty", "", "Error in the formula"},
        {"blank lines", "\n \r\n", "Error in the formula"},
        {"unknown name", "A>Z", "Error in the formula"},
        {"syntax", "A>(1", "Error in the formula"},
        {"every result 0", "A<0", "Error : empty selection"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        county_formula s;
        ASSERT_TRUE(s.link_columns({"BIR74", "SID74"}));
        if (c.formula) s.filter->set_formula(*c.formula);
        s.filter->run();
        // Stops the case before front() is called on what could be an empty list of messages.
        ASSERT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), c.message);
        // The details are expected for errors in the formula only; the other two messages are not
        // checked for them.
        if (c.message == "Error in the formula") {
            EXPECT_TRUE(s.filter->details && s.filter->details->length() > 0);
        }
        EXPECT_EQ(s.filter->get_output_map(), nullptr);
        // Two inputs are linked, so two default thresholds are expected, and a failed run must
        // leave them as they were.
        EXPECT_EQ(s.filter->thresholds(), (std::vector<std::string>{"1", "1"}));
        EXPECT_EQ(s.filter->formula().has_value(), c.formula.has_value());
    }
    {
        SCOPED_TRACE("inputs on two maps");
        county_formula s;
        ASSERT_TRUE(s.link_columns({"BIR74"}));
        auto* other_map = make_in<county_map>(s.g.get());
        auto* other = make_in<county_indicator>(s.g.get(), "SID74");
        // Both links are accepted although the second indicator hangs on another map. The mismatch
        // is found when the filter runs, so this must be asserted apart from the run.
        ASSERT_TRUE(link(other_map, other) && link(other, s.filter));
        EXPECT_FALSE(s.run("A>0"));
        EXPECT_EQ(messages_of(*s.filter).front(), "Incorrect inputs from parent modules");
    }
    {
        SCOPED_TRACE("an input without values");
        owned_group g;
        auto* numbers = make_in<test_parent>(g.get());
        auto* filter = make_in<tq_mod_filter>(g.get());
        numbers->ids = {"a", "b"};
        // The entities exist but their values are withheld, so the link succeeds and the failure
        // comes from the run.
        numbers->give_values = false;
        ASSERT_TRUE(link(numbers, filter));
        filter->set_formula("A>0");
        filter->run();
        ASSERT_TRUE(filter->has_failed());
        EXPECT_EQ(messages_of(*filter).front(), "Incorrect inputs from parent modules");
    }
}

// ---- per pair

struct matrix_reference {
    // Each list holds keys of the form "row>column" with their values, in file order, ready to be
    // given to a matrix_source as its cells.
    std::map<std::string, std::vector<std::pair<std::string, double>>> cells;  // by input letter
    std::map<std::string, std::map<std::string, double>> kept;                 // by case
};

// The static local is filled on the first call and shared by the later ones, so the file is read
// once and the reference returned stays valid for the whole run. Callers must copy what they want
// to change.
const matrix_reference& matrix6() {
    static const matrix_reference reference = [] {
        matrix_reference out;
        std::ifstream in(ostrel_test::fixture_file("modules/filter/matrix6.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string kind;
            fields >> kind;
            // A cell line gives row and column apart, and they are joined here: e1 and e2 become
            // "e1>e2". A kept line already holds the joined key. Lines of another kind are
            // ignored, and fields are split at blanks, so no name may contain one.
            if (kind == "cell") {
                std::string input, row, column;
                double value = 0;
                fields >> input >> row >> column >> value;
                out.cells[input].emplace_back(row + ">" + column, value);
            } else if (kind == "kept") {
                std::string name, key;
                double value = 0;
                fields >> name >> key >> value;
                out.kept[name][key] = value;
            }
        }
        return out;
    }();
    (void)ostrel_test::fixture_loaded(!reference.cells.empty(),
                                      ostrel_test::fixture_path("modules/filter/matrix6.txt"));
    return reference;
}

// The per-pair counterpart of county_formula. The group again precedes the filter that is made in
// it.
struct matrix_formula {
    owned_group g;
    std::vector<matrix_source*> inputs;
    tq_mod_filter* filter = make_in<tq_mod_filter>(g.get());

    // Input A on its own map of six entities, the others on A's map.
    bool link_inputs(const std::vector<std::string>& letters) {
        // The first letter finds the list of inputs empty and brings the entities itself; the
        // later ones are linked to that first input to share its map. An input joins the list
        // after its links succeed, so front() is always A.
        for (const std::string& letter : letters) {
            auto* input = make_in<matrix_source>(g.get());
            if (!input) return false;
            if (inputs.empty())
                input->ids = {"e1", "e2", "e3", "e4", "e5", "e6"};
            else if (!link(inputs.front(), input))
                return false;
            input->cells = matrix6().cells.at(letter);
            if (!link(input, filter)) return false;
            inputs.push_back(input);
        }
        return true;
    }
};

// Walks the output matrix from entry to entry and returns the pairs sorted by key, so the order
// inside the hash container does not matter. No matrix gives an empty result, the same as a matrix
// without entries.
std::map<std::string, double> kept_pairs(tq_mod_filter* f) {
    std::map<std::string, double> out;
    const kel_hash_container* matrix = f->get_output_matrix();
    if (!matrix) return out;
    for (kel_hash_entry* e = matrix->first_entry(); e; e = matrix->next_entry(e)) {
        // The key bytes are the code units of a kel_string, a terminator
        // and the charset.
        const auto* units = reinterpret_cast<const std::uint32_t*>(e->key);
        std::string key;
        // Narrowing each 32-bit unit to a char is right for ASCII identifiers, which is what these
        // tests use; accented ones would not survive it.
        for (std::uint32_t i = 0; units[i] != 0; ++i) key.push_back(char(units[i]));
        double v = 0;
        // The entry holds the number as raw bytes, and copying them avoids reading a double
        // through a pointer of another type.
        std::memcpy(&v, e->value, sizeof v);
        out[key] = v;
    }
    return out;
}

// One row of the table of pair cases; the inputs are letters of matrix6.txt and the name is the
// key of the expected pairs.
struct pair_case {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> thresholds;
    const char* formula;
};

// Each case keeps the pairs R keeps, with the value of the last input that
// holds the pair. With two inputs every letter takes the pair evaluated
// (0 where an input lacks it): "A>B" compares the same pair of both.
TEST(FilterFormula, PairsKeptAsRSelects) {
    const pair_case cases[] = {
        {"one_inverse_above", {"A"}, {}, "A_inv>A"}, {"one_above_mean", {"A"}, {}, "A>A_avg"},
        {"one_below_rank_3", {"A"}, {"3"}, "A<A_3"}, {"two_inverse_above", {"A", "B"}, {}, "A_inv>A"},
        {"two_a_above_b", {"A", "B"}, {}, "A>B"},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix_formula s;
        ASSERT_TRUE(s.link_inputs(c.inputs));
        // The mode is checked before the run because linking a matrix is what sets it.
        EXPECT_EQ(s.filter->mode(), tq_filter_mode::formula_matrix);
        s.filter->set_thresholds(c.thresholds);
        s.filter->set_formula(c.formula);
        s.filter->run();
        ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
        const std::map<std::string, double> kept = kept_pairs(s.filter);
        // Compares the keys and the values exactly, so a wrong value for a kept pair fails as much
        // as a missing pair.
        EXPECT_EQ(kept, matrix6().kept.at(c.name));
        EXPECT_EQ(s.filter->input_type(), dg_data_type::numeric_matrix);
        // Every object of the map goes on, its sheet's rows are the pairs
        // kept; the extremes are kept entries.
        EXPECT_EQ(s.filter->get_output_map()->count(), 6u);
        EXPECT_EQ(s.filter->get_row_count(), kept.size());
        // The cell is a pointer to the value's bytes, so a null one must stop the test before the
        // copy below.
        ASSERT_NE(s.filter->minimum_cell, nullptr);
        double lowest = 0;
        std::memcpy(&lowest, s.filter->minimum_cell, sizeof lowest);
        double highest = 0;
        std::memcpy(&highest, s.filter->maximum_cell, sizeof highest);
        double expected_low = 1e30;
        double expected_high = -1e30;
        // The extremes are worked out again from the kept pairs, so the expected cells cannot come
        // from pairs that the formula dropped.
        for (const auto& [key, value] : kept) {
            expected_low = std::min(expected_low, value);
            expected_high = std::max(expected_high, value);
        }
        EXPECT_EQ(lowest, expected_low);
        EXPECT_EQ(highest, expected_high);
    }
}

// Identifiers holding ">" make keys that split more than one way: each
// pair is looked up by its own key, so "a>b>c" is the pair ("a>b", "c")
// and nothing else.
TEST(FilterFormula, PairKeysOfIdentifiersWithTheSeparator) {
    owned_group g;
    auto* input = make_in<matrix_source>(g.get());
    auto* filter = make_in<tq_mod_filter>(g.get());
    input->ids = {"a", "b", "a>b", "c"};
    // "a>b>c" could also be cut into "a" and "b>c", but the latter is no entity. "b>a" is a real
    // pair whose -1 fails the formula. "x>y" would pass with 5, yet neither end is an entity, so
    // it is left out.
    input->cells = {{"a>b", 1}, {"a>b>c", 2}, {"c>a>b", 3}, {"b>a", -1}, {"x>y", 5}};
    ASSERT_TRUE(link(input, filter));
    filter->set_formula("A>0");
    filter->run();
    ASSERT_TRUE(filter->is_done()) << ::testing::PrintToString(messages_of(*filter));
    EXPECT_EQ(kept_pairs(filter), (std::map<std::string, double>{{"a>b", 1}, {"a>b>c", 2}, {"c>a>b", 3}}));
}

// An empty matrix fails with "Incorrect inputs from parent modules". The
// pairs of 65,537 entities (more than 2^32, which a 32-bit count would wrap
// to 131,073) cost what the matrix holds: the pairs are kept as with six
// entities. Pairs asking more memory than the module's limit are refused
// with the megabytes asked.
TEST(FilterFormula, MatrixInputsThatDoNotFit) {
    {
        SCOPED_TRACE("empty matrix");
        matrix_formula s;
        ASSERT_TRUE(s.link_inputs({"A"}));
        // The cells are emptied after the links, so the entities and the link stay valid and the
        // empty matrix is the one thing that differs.
        s.inputs[0]->cells.clear();
        s.filter->set_formula("A>0");
        s.filter->run();
        ASSERT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), "Incorrect inputs from parent modules");
    }
    {
        SCOPED_TRACE("more pairs than 32 bits count");
        matrix_formula s;
        ASSERT_TRUE(s.link_inputs({"A"}));
        s.inputs[0]->ids.clear();
        // The first six entities are named e1 to e6, which the cells of matrix6.txt refer to; the
        // others run from x6 to x65536 and have no cell. The pairs kept must therefore equal those
        // of the small case.
        for (int i = 0; i < 65537; ++i)
            s.inputs[0]->ids.push_back(i < 6 ? "e" + std::to_string(i + 1) : "x" + std::to_string(i));
        s.filter->set_formula("A_inv>A");
        s.filter->run();
        ASSERT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
        EXPECT_EQ(kept_pairs(s.filter), matrix6().kept.at("one_inverse_above"));
    }
    {
        SCOPED_TRACE("a limit below what the pairs ask");
        matrix_formula s;
        ASSERT_TRUE(s.link_inputs({"A"}));
        s.filter->set_memory_limit(1000);
        s.filter->set_formula("A>0");
        s.filter->run();
        ASSERT_TRUE(s.filter->has_failed());
        EXPECT_EQ(messages_of(*s.filter).front(), "Not enough memory for the pairs of the matrices: 1 megabyte asked");
        EXPECT_EQ(s.filter->get_output_matrix(), nullptr);
        // The same filter runs again with a higher limit, which shows that a refusal does not last
        // and leaves the formula and the links usable.
        s.filter->set_memory_limit(1000000);
        s.filter->run();
        EXPECT_TRUE(s.filter->is_done()) << ::testing::PrintToString(messages_of(*s.filter));
    }
}

// ---- the input variables

TEST(InputVariables, RankValues) {
    tq_input_statistics s;
    // The values come unsorted, so the ranks below depend on the sorted copy and not on the order
    // given.
    ASSERT_TRUE(s.compute(std::vector<double>{5, 1, 4, 2, 3}, nullptr));
    EXPECT_EQ(s.sorted, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.median, 3);
    EXPECT_EQ(s.sum, 15);
    // Ranks count from 1. With five values "6" is past the last and gives 10, above the greatest
    // value 5, so "A<A_6" would hold for all of them. "4000000000" still fits 32 unsigned bits and
    // counts as a rank; "99999999999" does not and gives no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1", 1.0},           {"5", 5.0},           {"6", 10.0},
        {"4000000000", 10.0}, {"0", std::nullopt},  {"", std::nullopt},
        {"2a", std::nullopt}, {"-2", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        kel_owned<kel_string> threshold = ostrel_test::utf8_text(text);
        EXPECT_EQ(s.rank_value(threshold.get()), expected);
    }
    tq_input_statistics none;
    // Statistics of no values do not exist: compute refuses and the count stays 0.
    EXPECT_FALSE(none.compute({}, nullptr));
    EXPECT_EQ(none.count(), 0u);
}

// The names: letter 64 + n, the catalogue's suffixes, "_N".
TEST(InputVariables, NamesReachTheCalculator) {
    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    tq_input_statistics s;
    ASSERT_TRUE(s.compute(std::vector<double>{1, 2, 3, 4}, nullptr));
    // Input 2 gives letter 64 + 2 = 66, which is "B".
    const tq_input_variables b(2);
    ASSERT_TRUE(b.valid());
    EXPECT_EQ(utf8(b.letter()), "B");
    kel_owned<kel_string> threshold = ostrel_test::utf8_text("3");
    // 7 and 8 differ from each statistic of 1, 2, 3, 4, so a name bound to the wrong number shows
    // up below.
    ASSERT_TRUE(b.define_value(*calc, 7) && b.define_inverse(*calc, 8) &&
                b.define_statistics(*calc, s, threshold.get()));
    // The median 2.5 lies halfway between 2 and 3, the lower quartile 1.5 between 1 and 2, the
    // upper 3.5 between 3 and 4. "B_3" is the value of rank 3, and the last row shows that the
    // case of the letter does not matter.
    const std::pair<const char*, double> cases[] = {
        {"B", 7},      {"B_inv", 8},         {"B_min", 1},         {"B_max", 4}, {"B_avg", 2.5},       {"B_med", 2.5},
        {"B_sum", 10}, {"B_quart_inf", 1.5}, {"B_quart_sup", 3.5}, {"B_3", 3},   {"b_quart_sup", 3.5},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        kel_owned<kel_string> formula = ostrel_test::utf8_text(name);
        EXPECT_EQ(calc->evaluate(formula.get()), value);
        // A number comes back from evaluate in any case, so the error flag is checked as well.
        EXPECT_FALSE(calc->formula_error);
    }
}

}  // namespace mod_filter_formula_test
