// The winner module: the North Carolina counties against R
// (tests/fixtures/modules/statistics/make_triangle_winner_reference.R), the
// near ties, the sheet's view of the classes and the inputs it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"
#include "modules/spatial/winner/mod_winner.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/acp/acp_setup.h"
#include "tests/support/fixtures.h"

namespace winner_cases_test {

using doubles = std::vector<double>;
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

std::string text_of(const char* key) { return kel_message_text(key)->to_utf8(); }

// Columns named A, B, C ... over one map (ids "e1", "e2" ...), a value
// that is NaN being unavailable, feeding a winner module.
struct winner_run {
    owned_group g;
    std::vector<test_parent*> parents;
    tq_mod_winner* winner = nullptr;

    explicit winner_run(const std::vector<doubles>& columns, std::vector<std::string> names = {},
                        std::vector<std::string> ids = {}) {
        winner = make_in<tq_mod_winner>(g.get());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            test_parent* parent =
                c == 0 ? make_in<test_parent>(g.get()) : make_in<acp_test::column_parent>(g.get(), parents.front());
            if (c == 0) parent->ids = ids.empty() ? acp_test::numbered_ids(columns[0].size()) : ids;
            for (const double v : columns[c]) {
                parent->values.push_back(std::isnan(v) ? 0.0 : v);
                parent->flags.push_back(std::isnan(v) ? 1 : 0);
            }
            const std::string name = c < names.size() ? names[c] : std::string(1, char('A' + c));
            kel_string text(name.c_str());
            EXPECT_TRUE(parent->set_name(&text));
            parents.push_back(parent);
        }
    }
    bool run() {
        for (test_parent* parent : parents)
            if (!parent->can_feed(winner) || !parent->link_child(winner)) return false;
        winner->run();
        return winner->is_done() && !winner->has_failed();
    }
    std::vector<std::int32_t> classes() const {
        const std::int32_t* c = winner->get_output_classes();
        return c ? std::vector<std::int32_t>(c, c + winner->class_count) : std::vector<std::int32_t>{};
    }
    // The label of each map object through the sheet's operations ("" when
    // unavailable).
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        const std::uint8_t* flags = winner->get_output_unavailable();
        for (std::int32_t c : classes()) {
            kel_owned<kel_string> label(winner->get_class_label(static_cast<std::int16_t>(c)));
            out.push_back(label ? label->to_utf8() : "?");
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            if (flags[i]) out[i].clear();
        return out;
    }
};

TEST(WinnerCases, NorthCarolinaCountiesAsRGivesThem) {
    const auto cases =
        read_reference_cases(ostrel_test::fixture_file("modules/statistics/triangle_winner_reference.txt"));
    const reference_case* winner_case = nullptr;
    for (const auto& [name, c] : cases)
        if (name == "winner") winner_case = &c;
    ASSERT_NE(winner_case, nullptr);
    const reference_section& values = winner_case->at("values");
    const reference_section& fips = winner_case->at("fips");
    const reference_section& expected = winner_case->at("classes");
    std::vector<std::string> r_labels;
    {
        std::ifstream in(ostrel_test::fixture_file("modules/statistics/triangle_winner_labels.txt"));
        for (std::string line; std::getline(in, line);) r_labels.push_back(line);
    }
    ASSERT_FALSE(r_labels.empty());
    std::vector<std::string> ids;
    for (const double f : fips.values) ids.push_back(std::to_string(static_cast<long>(f)));
    winner_run run(acp_test::columns_of(values), {"SID74", "SID79", "NWBIR74"}, ids);
    ASSERT_TRUE(run.run()) << ::testing::PrintToString(messages_of(*run.winner));

    const std::vector<std::int32_t> classes = run.classes();
    ASSERT_EQ(classes.size(), values.rows);
    const std::uint8_t* flags = run.winner->get_output_unavailable();
    for (std::uint32_t i = 0; i < values.rows; ++i) {
        EXPECT_EQ(classes[i], static_cast<std::int32_t>(expected.values[i])) << "county " << ids[i];
        EXPECT_EQ(flags[i] != 0, expected.values[i] == 0) << "county " << ids[i];
    }
    // The sheet sees every label as a class, in R's order.
    ASSERT_EQ(run.winner->get_class_count(), static_cast<std::int16_t>(r_labels.size()));
    for (std::size_t c = 1; c <= r_labels.size(); ++c) {
        kel_owned<kel_string> label(run.winner->get_class_label(static_cast<std::int16_t>(c)));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->to_utf8(), r_labels[c - 1]);
    }
    kel_owned<kel_string> beyond(run.winner->get_class_label(static_cast<std::int16_t>(r_labels.size() + 1)));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->to_utf8(), "");
    // Rows in sheet order: the class of the row's county, none where
    // unavailable (read forwards, then from the head again).
    for (const std::uint32_t row : {1u, 2u, 3u, 50u, 51u, 7u}) {
        const auto* value = static_cast<const std::int32_t*>(run.winner->get_value(row));
        if (expected.values[row - 1] == 0) {
            EXPECT_EQ(value, nullptr) << "row " << row;
        } else {
            ASSERT_NE(value, nullptr) << "row " << row;
            EXPECT_EQ(*value, static_cast<std::int32_t>(expected.values[row - 1])) << "row " << row;
        }
    }
    EXPECT_EQ(run.winner->get_value(0), nullptr);
    EXPECT_EQ(run.winner->get_value(values.rows + 1), nullptr);
    EXPECT_EQ(run.winner->minimum_index, -1);
    EXPECT_EQ(run.winner->maximum_index, -1);
    // A child reads the classes and their names as qualitative data.
    const tq_results_view out = run.winner->results();
    EXPECT_EQ(out.texts().size(), r_labels.size());
    EXPECT_EQ(out.classes().size(), values.rows);
}

// One entity per row, columns A, B, C: its label ("" unavailable).
struct near_tie {
    const char* what;
    doubles row;
    const char* label;
};

TEST(WinnerCases, NearTiesFollowTheRunningMaximum) {
    const near_tie cases[] = {
        {"largest first", {40, 35, 25}, "A"},
        {"equal first two", {40, 40, missing}, "A = B"},
        {"all equal", {5, 5, 5}, "A = B = C"},
        {"equal around a smaller one", {3, 2, 3}, "A = C"},
        {"later value within tolerance below", {1 + 1e-12, 1, missing}, "A = B"},
        {"later value within tolerance above", {1, 1 + 1e-12, missing}, "B"},
        {"later value just outside tolerance", {1, 1 - 1e-9, missing}, "A"},
        {"negative values within tolerance", {-2, -2 * (1 + 1e-11), missing}, "A = B"},
        {"running maximum 0, exact 0", {0, 0, missing}, "A = B"},
        {"running maximum 0, tiny below", {0, -1e-300, missing}, "A"},
        {"missing first", {missing, 7, 7}, "B = C"},
        {"a later winner ends the tie", {2, 2, 3}, "C"},
        {"no value", {missing, missing, missing}, ""},
    };
    std::vector<doubles> columns(3);
    for (const near_tie& c : cases)
        for (std::size_t k = 0; k < 3; ++k) columns[k].push_back(c.row[k]);
    winner_run run(columns);
    ASSERT_TRUE(run.run()) << ::testing::PrintToString(messages_of(*run.winner));
    const std::vector<std::string> labels = run.labels();
    ASSERT_EQ(labels.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(labels[i], cases[i].label) << cases[i].what;
    // Numbered by first appearance: "A" 1, "A = B" 2, "A = B = C" 3 ...
    const std::vector<std::int32_t> classes = run.classes();
    EXPECT_EQ((std::vector<std::int32_t>(classes.begin(), classes.begin() + 7)),
              (std::vector<std::int32_t>{1, 2, 3, 4, 2, 5, 1}));
    EXPECT_EQ(classes.back(), 0);
    EXPECT_EQ(run.winner->get_class_count(), 7);
}

TEST(WinnerCases, OneParentNamesEveryAvailableEntity) {
    winner_run run({{3, missing, -1}}, {"Births"});
    ASSERT_TRUE(run.run());
    EXPECT_EQ(run.labels(), (std::vector<std::string>{"Births", "", "Births"}));
    EXPECT_EQ(run.winner->get_class_count(), 1);
}

TEST(WinnerCases, InputsOnAnotherMapOrWithoutValuesAreRefused) {
    {
        // Two parents with maps of their own, equal but not the same.
        owned_group g;
        auto* winner = make_in<tq_mod_winner>(g.get());
        auto* a = make_in<test_parent>(g.get());
        auto* b = make_in<test_parent>(g.get());
        for (test_parent* p : {a, b}) {
            p->ids = {"e1", "e2"};
            p->values = {1, 2};
            p->flags = {0, 0};
            ASSERT_TRUE(p->link_child(winner));
        }
        winner->run();
        EXPECT_TRUE(winner->has_failed());
        const std::vector<std::string> messages = messages_of(*winner);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end());
        EXPECT_EQ(winner->get_output_classes(), nullptr);
        EXPECT_EQ(winner->get_class_count(), 0);
        // The parents keep their results.
        EXPECT_EQ(a->get_output_values()[1], 2);
        EXPECT_EQ(b->get_output_values()[1], 2);
    }
    {
        winner_run run({{1, 2}, {2, 1}});
        run.parents[1]->give_values = false;
        EXPECT_FALSE(run.run());
        const std::vector<std::string> messages = messages_of(*run.winner);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text_of("err_mod_input_not_set")), messages.end());
    }
}

}  // namespace winner_cases_test
