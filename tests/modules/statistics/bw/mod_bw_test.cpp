// The box-and-whiskers module: the records of the North Carolina columns
// and of a square matrix against R (fixtures/modules/statistics/
// make_bw_reference.R), read back from the parameter tree the panel reads;
// the labels of the exceptions; the inputs it refuses, with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/statistics/bw/bw_panel_model.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/bw/bw_setup.h"

namespace mod_bw_test {

using namespace bw_test;

void expect_relative(double got, double want, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), 1e-12 * std::max(1.0, std::fabs(want))) << what << ": " << got << " / " << want;
}

// The record against R's line: n, unavailable, then the twelve numbers.
void expect_record(const kel_bw_info& r, const reference_case& c, int k) {
    const std::string tag = std::to_string(k);
    const std::vector<double>& s = c.at("stats_" + tag).values;
    ASSERT_EQ(s.size(), 14u);
    EXPECT_EQ(r.data_count(), std::uint32_t(s[0])) << tag;
    EXPECT_EQ(r.unavail_count(), std::uint32_t(s[1])) << tag;
    const double got[] = {r.minimum(),
                          r.maximum(),
                          r.extent(),
                          r.sum(),
                          r.average(),
                          r.variance(),
                          r.standard_deviation(),
                          r.median(),
                          r.lower_quartile(),
                          r.upper_quartile(),
                          r.lower_whisker(),
                          r.upper_whisker()};
    const char* names[] = {"min", "max",    "extent", "sum", "average", "variance",
                           "sd",  "median", "q1",     "q3",  "lw",      "uw"};
    for (int i = 0; i < 12; ++i) expect_relative(got[i], s[2 + i], tag + " " + names[i]);
    const std::vector<double>& e = c.at("exceptions_" + tag).values;
    ASSERT_EQ(r.exception_count(), e.size()) << tag;
    for (std::size_t i = 0; i < e.size(); ++i) expect_relative(r.exception_values()[i], e[i], tag + " exception");
}

struct county {
    std::string id, name;
};

std::vector<county> counties() {
    std::vector<county> out;
    std::ifstream in(ostrel_test::fixture_file("modules/statistics/bw_counties.txt"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    (void)ostrel_test::fixture_loaded(out.size() == 100, "modules/statistics/bw_counties.txt");
    return out;
}

std::string name_at(const kel_bw_info& r, std::uint32_t position) {
    const kel_string* s = r.exception_names() ? r.exception_names()->get_string(position) : nullptr;
    return s ? s->to_utf8() : "<none>";
}

TEST(ModBw, NorthCarolinaColumnsAndMatrixEqualR) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/bw_reference.txt"));
    ASSERT_EQ(cases.size(), 2u);
    const reference_case& nc = cases[0].second;
    const reference_case& square = cases[1].second;
    const std::vector<county> rows = counties();
    ASSERT_EQ(rows.size(), 100u);

    // The columns as R read them, the three counties of rows 5, 17 and 60
    // without SID74.
    texts ids, names;
    for (const county& c : rows) ids.push_back(c.id), names.push_back(c.name);
    const doubles& bir74 = nc.at("column_1").values;
    const doubles& sid74 = nc.at("column_2").values;
    const doubles& nwbir74 = nc.at("column_3").values;
    ASSERT_EQ(bir74.size() + sid74.size() + nwbir74.size(), 300u);
    bytes flags(100, 0);
    for (int r : {5, 17, 60}) flags[r - 1] = 1;

    bw_setup s;
    s.add_column("BIR74", bir74, {}, ids, names);
    s.add_column("SID74", sid74, flags);
    s.add_column("NWBIR74", nwbir74);
    // The 15 first counties, every ordered pair of two of them.
    std::vector<cell> cells;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            if (i != j) cells.emplace_back(ids[i], ids[j], std::fabs(bir74[i] - bir74[j]));
    s.add_matrix("pairs", texts(ids.begin(), ids.begin() + 15), cells);
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.bw));

    // What the panel reads: the parameter tree's bw_list.
    kel_owned<kel_data_tree> tree(s.bw->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<kel_owned<kel_bw_info>> records = tq_bw_read_records(tree.get());
    ASSERT_EQ(records.size(), 4u);
    const char* data_names[] = {"BIR74", "SID74", "NWBIR74", "pairs"};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(records[k]->dad_name(), nullptr);
        EXPECT_EQ(records[k]->dad_name()->to_utf8(), data_names[k]);
    }
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(data_names[k - 1]);
        const kel_bw_info& r = *records[k - 1];
        expect_record(r, nc, k);
        // Each exception named after its county: "name ( id )".
        const std::vector<double>& at = nc.at("rows_" + std::to_string(k)).values;
        ASSERT_EQ(at.size(), r.exception_count());
        for (std::uint32_t e = 0; e < at.size(); ++e) {
            const county& c = rows[std::size_t(at[e]) - 1];
            EXPECT_EQ(name_at(r, e + 1), c.name + " ( " + c.id + " )");
        }
    }
    // The matrix: 15 x 15 less the 210 cells unavailable, exceptions
    // without names (empty in the tree).
    expect_record(*records[3], square, 1);
    for (std::uint32_t e = 1; e <= records[3]->exception_count(); ++e) EXPECT_EQ(name_at(*records[3], e), "");
    // The module's own records are those of the tree.
    ASSERT_EQ(s.bw->records().size(), 4u);
    EXPECT_EQ(s.bw->records()[1]->exception_count(), records[1]->exception_count());

    // Cleared results take the records away.
    s.bw->clear_results();
    EXPECT_TRUE(s.bw->records().empty());
    kel_owned<kel_data_tree> empty(s.bw->save_parameters());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(tq_bw_read_records(empty.get()).empty());
}

// An exception's label from its entity's head object (an object without
// identifier is no entity).
TEST(ModBw, ExceptionsAreLabelledFromTheirObjects) {
    struct label_case {
        const char* id;
        const char* name;
        const char* label;
    };
    const label_case cases[] = {
        {"37119", "Mecklenburg", "Mecklenburg ( 37119 )"},
        {"37119", "", "37119"},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.label);
        bw_setup s;
        // Nine values near 10 and one far above: one exception, the last
        // object.
        doubles values = {10, 11, 9, 10, 12, 8, 10, 11, 9, 500};
        texts ids = acp_test::numbered_ids(10);
        texts names(10, "other");
        ids[9] = c.id;
        names[9] = c.name;
        s.add_column("v", values, {}, ids, names);
        ASSERT_TRUE(s.link());
        ASSERT_TRUE(s.run());
        const kel_bw_info& r = *s.bw->records()[0];
        ASSERT_EQ(r.exception_count(), 1u);
        EXPECT_EQ(r.exception_values()[0], 500);
        EXPECT_EQ(name_at(r, 1), c.label);
    }
}

// Each bad input fails the run with its message; the links and the
// module's parameters stay as they were.
TEST(ModBw, BadInputsFailWithTheirMessage) {
    struct bad_case {
        const char* what;
        const char* message;
        void (*make)(bw_setup&);
    };
    const bad_case cases[] = {
        {"column without available value", "err_mod_input_all_unavail",
         [](bw_setup& s) {
             s.add_column("v", {1, 2, 3}, {1, 1, 1});
         }},
        {"matrix without cell", "err_mod_input_all_unavail",
         [](bw_setup& s) {
             s.add_matrix("m", {"a", "b"}, {});
         }},
        {"column without values", "err_mod_input_not_set",
         [](bw_setup& s) {
             s.add_column("v", {1, 2, 3})->give_values = false;
         }},
        {"column over an empty map", "err_mod_input_not_set", [](bw_setup& s) { s.add_column("v", {}); }},
        {"matrix without container", "err_mod_input_not_set",
         [](bw_setup& s) {
             s.add_matrix("m", {"a", "b"}, {})->give_matrix = false;
         }},
        {"a good column before a bad one", "err_mod_input_all_unavail",
         [](bw_setup& s) {
             s.add_column("good", {1, 2, 3});
             s.add_column("bad", {1, 2, 3}, {1, 1, 1});
         }},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        bw_setup s;
        c.make(s);
        ASSERT_TRUE(s.link());
        kel_owned<kel_data_tree> before(s.bw->save_parameters());
        EXPECT_FALSE(s.run());
        const auto messages = messages_of(*s.bw);
        EXPECT_NE(std::find(messages.begin(), messages.end(), kel_message_utf8(c.message)), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_TRUE(s.bw->records().empty());
        std::size_t linked = 0;
        for (dg_mod_gen* p : s.bw->parent_modules()) linked += p != nullptr;
        EXPECT_EQ(linked, s.parents.size());
        kel_owned<kel_data_tree> after(s.bw->save_parameters());
        ASSERT_TRUE(before && after);
        EXPECT_EQ(child_names(before.get()), child_names(after.get()));
    }
}

// More cells than the entities' square (cells of ids beyond the list):
// no unavailable cell rather than a count run round.
TEST(ModBw, MatrixWithCellsBeyondItsEntitiesCountsNoneUnavailable) {
    bw_setup s;
    s.add_matrix("m", {"a", "b"}, {{"a", "b", 1}, {"b", "a", 2}, {"a", "a", 3}, {"b", "b", 4}, {"a", "z", 5}});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run());
    const kel_bw_info& r = *s.bw->records()[0];
    EXPECT_EQ(r.data_count(), 5u);
    EXPECT_EQ(r.unavail_count(), 0u);
}

}  // namespace mod_bw_test
