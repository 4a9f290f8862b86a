// The hierarchical classification module against R (hclust and
// fastcluster's hclust, tests/fixtures/modules/statistics/make_hac_reference.sh)
// and against scipy and fastcluster on 1,000 cells,
// the closest-pair search against the full scan, the cut, the inputs it
// takes and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/system/memory.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "modules/statistics/cah/mod_cah.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/cah/cah_setup.h"
#include "tests/support/fixtures.h"

namespace mod_cah_test {

using cah_test::bytes;
using cah_test::cah_setup;
using cah_test::doubles;

constexpr std::int32_t criteria[] = {701, 702, 703, 704, 705};

std::vector<doubles> columns_of(const reference_section& table) {
    std::vector<doubles> columns(table.columns);
    for (std::uint32_t r = 0; r < table.rows; ++r)
        for (std::uint32_t c = 0; c < table.columns; ++c) columns[c].push_back(table.at(r, c));
    return columns;
}

// The leaves (0-based rows) of each of R's merges.
std::vector<std::set<std::uint32_t>> merge_sets(const reference_section& merge) {
    std::vector<std::set<std::uint32_t>> sets;
    for (std::uint32_t s = 0; s < merge.rows; ++s) {
        std::set<std::uint32_t> joined;
        for (std::uint32_t c = 0; c < 2; ++c) {
            const auto code = static_cast<std::int64_t>(merge.at(s, c));
            if (code < 0)
                joined.insert(static_cast<std::uint32_t>(-code - 1));
            else
                joined.insert(sets[std::size_t(code - 1)].begin(), sets[std::size_t(code - 1)].end());
        }
        sets.push_back(std::move(joined));
    }
    return sets;
}

// Both labelings make the same groups.
bool same_partition(const std::vector<std::uint32_t>& ours, const std::vector<double>& theirs) {
    if (ours.size() != theirs.size()) return false;
    std::map<std::uint32_t, double> forward;
    std::map<double, std::uint32_t> backward;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const auto [f, f_new] = forward.emplace(ours[i], theirs[i]);
        const auto [b, b_new] = backward.emplace(theirs[i], ours[i]);
        if (f->second != theirs[i] || b->second != ours[i]) return false;
    }
    return true;
}

// Runs the case's classification with the criterion: the six columns
// centred and reduced, or three axes of their analysis as they are.
bool run_case(cah_setup& s, const std::string& name, std::int32_t criterion) {
    if (name == "pca3") {
        if (!s.link_through_pca()) return false;
        s.set("axis_nb", 3);
        s.set("center_matrix", 0);
    } else if (!s.link()) {
        return false;
    }
    s.set("cah_type", criterion);
    return s.run();
}

TEST(CahModule, AgreesWithHclustAndFastclusterOnBothTables) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_reference.txt"));
    ASSERT_EQ(cases.size(), 2u);
    for (const auto& [name, r] : cases) {
        for (const std::int32_t criterion : criteria) {
            SCOPED_TRACE(name + ", criterion " + std::to_string(criterion));
            const std::string tag = std::to_string(criterion);
            cah_setup s(columns_of(r.at("table")));
            ASSERT_TRUE(run_case(s, name, criterion)) << ::testing::PrintToString(messages_of(*s.cah));
            const kel_cah_tree& tree = s.cah->tree();
            const std::uint32_t n = r.at("table").rows;
            ASSERT_EQ(tree.individuals(), n);
            ASSERT_EQ(tree.size(), 2 * n - 1);
            EXPECT_EQ(tree.variables(), name == "pca3" ? 3u : 6u);
            const double inertia = r.at("inertia").values[0];
            EXPECT_NEAR(tree.total_inertia(), inertia, 1e-12 * inertia);
            for (const char* prefix : {"", "f"}) {
                const auto sets = merge_sets(r.at(std::string(prefix) + "merge_" + tag));
                const reference_section& levels = r.at(std::string(prefix) + "level_" + tag);
                ASSERT_EQ(sets.size(), n - 1);
                for (std::uint32_t step = 1; step < n; ++step) {
                    ASSERT_EQ(s.leaves(n + step), sets[step - 1]) << prefix << "merge " << step;
                    const double theirs = levels.values[step - 1];
                    EXPECT_NEAR(tree.at(n + step).level, theirs, 1e-9 * std::fabs(theirs))
                        << prefix << "level " << step;
                }
            }
            if (criterion == 705) {
                double sum = 0;
                double rates = 0;
                for (std::uint32_t step = 1; step < n; ++step) {
                    sum += tree.at(n + step).level;
                    rates += tree.at(n + step).level_rate;
                }
                EXPECT_NEAR(sum, inertia, 1e-12 * inertia);
                EXPECT_NEAR(rates, 1.0, 1e-12);
            }
            const reference_section& cuts = r.at("cut_" + tag);
            for (std::uint32_t k = 2; k <= 10; ++k) {
                ASSERT_EQ(s.cah->tree().cut(k).size(), k);
                EXPECT_TRUE(same_partition(s.cah->tree().leaf_classes(), cuts.row(k - 2))) << "K = " << k;
            }
        }
    }
}

// The leaves (0-based rows) of each of scipy's merges (codes below N: a
// row; else the merge of step code - N).
std::vector<std::set<std::uint32_t>> scipy_sets(const reference_section& merge, std::uint32_t n) {
    std::vector<std::set<std::uint32_t>> sets;
    for (std::uint32_t s = 0; s < merge.rows; ++s) {
        std::set<std::uint32_t> joined;
        for (std::uint32_t c = 0; c < 2; ++c) {
            const auto code = static_cast<std::uint32_t>(merge.at(s, c));
            if (code < n)
                joined.insert(code);
            else
                joined.insert(sets[code - n].begin(), sets[code - n].end());
        }
        sets.push_back(std::move(joined));
    }
    return sets;
}

// The first 1,000 cells of the benchmarks' table, centred and reduced, as
// scipy's linkage (single, complete, average) and fastcluster's
// linkage_vector (centroid, Ward) classify them
// (tests/fixtures/modules/statistics/make_hac_cells_reference.sh): the same
// merges in the same order, the same levels within 1e-9.
TEST(CahModule, AgreesWithScipyAndFastclusterOnAThousandCells) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_cells_reference.txt"));
    ASSERT_EQ(cases.size(), 1u);
    const reference_case& r = cases[0].second;
    const std::uint32_t n = r.at("table").rows;
    ASSERT_EQ(n, 1000u);
    for (const std::int32_t criterion : criteria) {
        SCOPED_TRACE(criterion);
        const std::string tag = std::to_string(criterion);
        cah_setup s(columns_of(r.at("table")));
        ASSERT_TRUE(s.link());
        s.set("cah_type", criterion);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cah));
        const kel_cah_tree& tree = s.cah->tree();
        ASSERT_EQ(tree.size(), 2 * n - 1);
        const auto sets = scipy_sets(r.at("merge_" + tag), n);
        const reference_section& levels = r.at("level_" + tag);
        for (std::uint32_t step = 1; step < n; ++step) {
            ASSERT_EQ(s.leaves(n + step), sets[step - 1]) << "merge " << step;
            const double theirs = levels.values[step - 1];
            ASSERT_NEAR(tree.at(n + step).level, theirs, 1e-9 * std::fabs(theirs)) << "level " << step;
        }
    }
}

// The searches give the full scan's merges, in its order, at its levels
// to the last bit; the average distance's sums are added in another order
// and keep its levels within rounding.
TEST(CahModule, ClosestPairSearchMatchesTheFullScan) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_reference.txt"));
    const reference_section& table = cases.at(0).second.at("table");
    // Rounded values make ties: the first pair of the scan must win them.
    std::vector<doubles> columns = columns_of(table);
    for (doubles& column : columns)
        for (double& v : column) v = std::round(v / 10);
    for (const std::int32_t criterion : criteria) {
        SCOPED_TRACE(criterion);
        cah_setup fast(columns);
        cah_setup scan(columns);
        scan.cah->set_full_scan(true);
        ASSERT_TRUE(fast.link() && scan.link());
        fast.set("cah_type", criterion);
        scan.set("cah_type", criterion);
        fast.set("center_matrix", 0);
        scan.set("center_matrix", 0);
        ASSERT_TRUE(fast.run());
        ASSERT_TRUE(scan.run());
        const kel_cah_tree& a = fast.cah->tree();
        const kel_cah_tree& b = scan.cah->tree();
        ASSERT_EQ(a.size(), b.size());
        for (std::uint32_t p = a.individuals() + 1; p <= a.size(); ++p) {
            ASSERT_EQ(a.at(p).first_son, b.at(p).first_son) << "node " << p;
            ASSERT_EQ(a.at(p).second_son, b.at(p).second_son) << "node " << p;
            if (criterion == 703)
                ASSERT_NEAR(a.at(p).level, b.at(p).level, 1e-13 * b.at(p).level) << "node " << p;
            else
                ASSERT_EQ(a.at(p).level, b.at(p).level) << "node " << p;
        }
        EXPECT_EQ(fast.classes(), scan.classes());
    }
}

// ==================================================================== small cases

struct small_case {
    const char* name;
    std::vector<doubles> columns;
    std::vector<bytes> flags;
    std::vector<std::string> ids;
    std::int32_t criterion;
    bool centre;
    std::int32_t classes_asked;
    std::vector<std::int32_t> classes;                          // per map object
    std::int32_t class_number;                                  // kept by the module
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sons;  // of nodes N + 1 ...
};

const small_case small_cases[] = {
    // Adjacent distances all 1: the first pair of the scan wins each time.
    {"equal distances", {{0, 1, 2, 3}}, {}, {}, 701, false, 3, {1, 1, 3, 2}, 3, {{2, 1}, {4, 3}, {6, 5}}},
    // K = 2: class 1 is the root's first son, the later node.
    {"two classes", {{0, 1, 2, 3}}, {}, {}, 701, false, 2, {2, 2, 1, 1}, 2, {{2, 1}, {4, 3}, {6, 5}}},
    {"more classes than individuals", {{0, 1, 2, 3}}, {}, {}, 705, false, 10, {1, 2, 3, 4}, 4, {}},
    {"two individuals", {{0, 5}}, {}, {}, 705, true, 2, {1, 2}, 2, {{2, 1}}},
    // e2 lacks a value: no class, and three individuals.
    {"a missing value", {{0, 7, 1, 10}, {0, 0, 1, 10}}, {{0, 1, 0, 0}}, {}, 705, false, 2, {1, 0, 1, 2}, 2, {}},
    // An entity of two objects: both take its class.
    {"an entity of two parts",
     {{0, 10, 0, 11, 20}},
     {},
     {"a", "b", "a", "c", "d"},
     701,
     false,
     2,
     {2, 1, 2, 1, 1},
     2,
     {{3, 2}, {5, 4}, {6, 1}}},
};

TEST(CahModule, SmallCases) {
    for (const small_case& c : small_cases) {
        SCOPED_TRACE(c.name);
        cah_setup s(c.columns, c.flags, c.ids);
        ASSERT_TRUE(s.link());
        s.set("cah_type", c.criterion);
        s.set("center_matrix", c.centre ? 1 : 0);
        s.set("class_nb", c.classes_asked);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cah));
        EXPECT_EQ(s.classes(), c.classes);
        EXPECT_EQ(s.cah->class_number(), c.class_number);
        EXPECT_EQ(s.cah->get_class_count(), c.class_number);
        const std::uint32_t n = s.cah->tree().individuals();
        for (std::size_t k = 0; k < c.sons.size(); ++k) {
            const kel_cah_node& node = s.cah->tree().at(n + 1 + std::uint32_t(k));
            EXPECT_EQ(node.first_son, c.sons[k].first) << "node " << n + 1 + k;
            EXPECT_EQ(node.second_son, c.sons[k].second) << "node " << n + 1 + k;
        }
        // Unavailable exactly where there is no class.
        const tq_classes_view view = s.cah->results().classes();
        for (std::uint32_t i = 0; i < view.size(); ++i) EXPECT_EQ(view.is_available(i), c.classes[i] != 0) << i;
    }
}

TEST(CahModule, FirstEntityOfTheSmallestAndLargestClassAndItsLabels) {
    cah_setup s({{0, 10, 0, 11, 20}}, {}, {"a", "b", "a", "c", "d"});
    ASSERT_TRUE(s.link());
    s.set("cah_type", 701);
    s.set("center_matrix", 0);
    s.set("class_nb", 2);
    ASSERT_TRUE(s.run());
    // Class 1 = {c, b, d} in merge order: c (object 4) first; class 2 = {a}.
    EXPECT_EQ(s.cah->minimum_index, 4);
    EXPECT_EQ(s.cah->maximum_index, 1);
    kel_owned<kel_string> label(s.cah->get_class_label(2));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->to_utf8(), kel_message_utf8("data_class_nb") + "2");
    const tq_texts_view texts = s.cah->results().texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->to_utf8(), kel_message_utf8("data_class_nb") + "2");
    // The sheet: row 2 is entity b.
    const auto* row2 = static_cast<const std::int32_t*>(s.cah->get_value(2));
    ASSERT_NE(row2, nullptr);
    EXPECT_EQ(*row2, 1);
}

// ==================================================================== refusals

struct refusal_case {
    const char* name;
    std::vector<doubles> columns;
    std::vector<bytes> flags;
    bool centre;
    const char* message;
    // The whole message when it names what it is about.
    const char* text = nullptr;
};

const refusal_case refusals[] = {
    {"one entity", {{4}}, {}, true, "err_cah_bad_map"},
    {"all missing", {{1, 2, 3}, {1, 2, 3}}, {{1, 0, 1}, {0, 1, 0}}, true, "err_all_unavail"},
    {"one entity with values",
     {{1, 2, 3}},
     {{1, 0, 1}},
     true,
     "err_cah_bad_data",
     "Only one entity ('e2') has a value in every input: a classification needs at least two"},
    {"a constant column", {{1, 2, 3}, {5, 5, 5}}, {}, true, "err_std_mat_nul"},
    {"all rows equal, centred", {{2, 2, 2}, {5, 5, 5}}, {}, true, "err_std_mat_nul"},
    {"all rows equal, as they are", {{2, 2, 2}, {5, 5, 5}}, {}, false, "err_nul_inertia"},
};

TEST(CahModule, RefusesBadInputWithItsMessageAndKeepsItsParameters) {
    for (const refusal_case& c : refusals) {
        SCOPED_TRACE(c.name);
        cah_setup s(c.columns, c.flags);
        ASSERT_TRUE(s.link());
        s.set("center_matrix", c.centre ? 1 : 0);
        s.set("class_nb", 4);
        EXPECT_FALSE(s.run());
        const auto messages = messages_of(*s.cah);
        const std::string text = c.text ? c.text : kel_message_utf8(c.message);
        EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_FALSE(s.cah->has_tree());
        EXPECT_EQ(s.cah->class_number(), 4);
    }
}

// Two columns of n values spread over the plane.
std::vector<doubles> scattered_columns(std::uint32_t n) {
    std::vector<doubles> columns(2);
    for (std::uint32_t i = 0; i < n; ++i) {
        columns[0].push_back(std::sin(i * 0.7) * 50);
        columns[1].push_back(std::cos(i * 1.3) * 20 + i % 7);
    }
    return columns;
}

// A tree larger than the memory the system has available now (a small
// machine's figure, whatever this one holds) is refused before any node is
// made, naming N and the most individuals that fit; the criteria that keep
// every leaf distance say so, and Ward's criterion, which keeps none,
// classifies the same table within the same memory.
TEST(CahModule, ATreeLargerThanTheMemoryAvailableIsRefusedWithTheCountThatFits) {
    constexpr std::uint32_t n = 600;
    constexpr std::uint64_t limit = 1 << 20;
    const kel_alloc::scoped_available_memory available(limit);
    for (const std::int32_t criterion : criteria) {
        SCOPED_TRACE(criterion);
        cah_setup s(scattered_columns(n));
        ASSERT_TRUE(s.link());
        s.set("cah_type", criterion);
        const bool table = criterion <= 703;
        EXPECT_EQ(s.run(), !table) << ::testing::PrintToString(messages_of(*s.cah));
        if (!table) {
            EXPECT_TRUE(s.cah->has_tree());
            continue;
        }
        EXPECT_EQ(s.cah->tree().size(), 0u);
        const tq_cah_criterion c = tq_cah_criterion_of(criterion);
        const std::uint32_t largest = kel_cah_tree::largest_count(2, c, limit);
        EXPECT_LT(largest, n);
        EXPECT_LE(kel_cah_tree::bytes_needed(largest, 2, c), limit);
        EXPECT_GT(kel_cah_tree::bytes_needed(largest + 1, 2, c), limit);
        char expected[300];
        std::snprintf(expected, sizeof expected, kel_message_utf8("err_cah_too_large").c_str(), int(n), int(largest));
        const auto messages = messages_of(*s.cah);
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0], expected);
        EXPECT_EQ(messages[1], kel_message_utf8("err_cah_distance_table"));
    }
}

// The module as the Stop of the wait window meets it: the request arrives
// at the poll `stop_at`, after the progress the window shows then.
class cah_stopped_at : public tq_mod_cah {
public:
    explicit cah_stopped_at(dg_mod_group* group) : tq_mod_cah(group) {}
    std::uint64_t stop_at = 0;
    mutable std::uint64_t polls = 0;
    mutable double progress_at_stop = -1;
    bool is_stop_requested() const override {
        if (++polls < stop_at) return false;
        if (progress_at_stop < 0) progress_at_stop = get_progress();
        return true;
    }
};

// The long case (the average distance, over every leaf distance): the
// module polls the stop request at each column read, at every row of the
// distances and at every step of the merges, and a request ends the work
// at that poll, without a tree and without a message of its own, the
// progress shown having moved with the rows and the merges.
TEST(CahModule, AStopEndsTheLongWorkAtTheRowOrMergeItMeets) {
    constexpr std::uint32_t n = 300;
    double earlier = 0;
    // After the two columns: half-way through the rows, then the merges.
    for (const std::uint64_t stop_at : {2 + n / 2, 2 + n + n / 2}) {
        SCOPED_TRACE(stop_at);
        cah_setup s(scattered_columns(n));
        auto* stopped = make_in<cah_stopped_at>(s.g.get());
        ASSERT_TRUE(stopped);
        s.cah = stopped;
        ASSERT_TRUE(s.link());
        s.set("cah_type", 703);
        stopped->stop_at = stop_at;
        EXPECT_FALSE(s.run());
        EXPECT_EQ(stopped->polls, stop_at) << "the work went on after the stop";
        EXPECT_FALSE(stopped->has_tree());
        EXPECT_EQ(stopped->tree().size(), 0u);
        EXPECT_GT(stopped->progress_at_stop, earlier);
        EXPECT_LT(stopped->progress_at_stop, 100);
        earlier = stopped->progress_at_stop;
        char failed[200];
        std::snprintf(failed, sizeof failed, kel_message_utf8("err_in_module").c_str(), "CAH");
        EXPECT_EQ(messages_of(*stopped), std::vector<std::string>{failed});
    }
}

TEST(CahModule, WithoutParentTheInputsAreNotSet) {
    owned_group g;
    tq_mod_cah* cah = make_in<tq_mod_cah>(g.get());
    ASSERT_NE(cah, nullptr);
    EXPECT_FALSE(cah->compute());
    const auto messages = messages_of(*cah);
    EXPECT_NE(std::find(messages.begin(), messages.end(), kel_message_utf8("err_mod_input_not_set")), messages.end());
}

// ==================================================================== factor coordinates

// Factor coordinates written by hand: one row per entity without flag.
class rows_parent : public test_parent {
public:
    using test_parent::test_parent;
    void declare_ports() override {
        test_parent::declare_ports();
        set_output_type(dg_data_type::factor_coordinates);
    }
    bool compute() override {
        if (!test_parent::compute()) return false;
        delete[] output_values;
        output_values = new_array<double>(static_cast<std::uint32_t>(rows.size()));
        std::copy(rows.begin(), rows.end(), output_values);
        value_count = row_length;
        return true;
    }
    std::vector<double> rows;
    std::uint32_t row_length = 1;
};

TEST(CahModule, ThePortsFollowTheFirstParent) {
    cah_setup numeric({{1, 2, 3}});
    EXPECT_NE(numeric.cah->optional_count(dg_data_type::factor_coordinates), 0);
    ASSERT_TRUE(numeric.link());
    EXPECT_EQ(numeric.cah->optional_count(dg_data_type::factor_coordinates), 0);
    EXPECT_FALSE(numeric.cah->from_factor_analysis());

    cah_setup factor({{1, 2, 3}, {3, 1, 2}});
    ASSERT_TRUE(factor.link_through_pca());
    EXPECT_TRUE(factor.cah->from_factor_analysis());
    EXPECT_EQ(factor.cah->optional_count(dg_data_type::numeric), 0);
    EXPECT_EQ(factor.cah->maximum_inputs(), 1);
    EXPECT_FALSE(factor.parents[0]->can_feed(factor.cah));
    kel_owned<kel_data_tree> tree(factor.cah->save_parameters());
    ASSERT_TRUE(tree);
    kel_data_tree* dad = kel_dt_typed_child(tree.get(), "acp_dad", kel_dt_boolean);
    ASSERT_NE(dad, nullptr);
    EXPECT_EQ(dad->get_boolean(), 1);
}

// A document restores its links without offering them: the first parent
// still decides at the compute.
TEST(CahModule, RestoredLinksAreReadByTheFirstParentsType) {
    cah_setup s({{1, 2, 3, 8}, {3, 1, 2, 0}});
    s.acp = make_in<tq_mod_acp>(s.g.get());
    ASSERT_NE(s.acp, nullptr);
    for (test_parent* parent : s.parents) ASSERT_TRUE(parent->link_child(s.acp));
    ASSERT_TRUE(s.acp->link_child(s.cah));
    EXPECT_FALSE(s.cah->from_factor_analysis());
    s.set("axis_nb", 2);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cah));
    EXPECT_TRUE(s.cah->from_factor_analysis());
    EXPECT_EQ(s.cah->optional_count(dg_data_type::numeric), 0);
    EXPECT_EQ(s.cah->tree().variables(), 2u);
}

// A two-axes analysis pads its rows with 1e-30: no axis past the second
// is read, whatever axis_nb asks.
TEST(CahModule, AxesStopAtTheColumnsTheAnalysisFills) {
    cah_setup s({{1, 2, 3, 8, 5}, {3, 1, 2, 0, 4}, {2, 2, 7, 1, 0}, {9, 1, 4, 4, 2}});
    ASSERT_TRUE(s.link_through_pca(false));
    s.set("axis_nb", 4);
    s.set("center_matrix", 0);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cah));
    EXPECT_EQ(s.cah->tree().variables(), 2u);
    EXPECT_EQ(s.cah->axis_number(), 4);
}

TEST(CahModule, AFactorParentWithFewerThanTwoRowsFails) {
    owned_group g;
    auto* parent = make_in<rows_parent>(g.get());
    auto* cah = make_in<tq_mod_cah>(g.get());
    ASSERT_TRUE(parent && cah);
    parent->ids = {"a", "b", "c"};
    parent->flags = {1, 0, 1};
    parent->rows = {0.5, 1.5};
    parent->row_length = 2;
    ASSERT_TRUE(parent->can_feed(cah) && parent->link_child(cah));
    EXPECT_TRUE(cah->from_factor_analysis());
    cah->run();
    EXPECT_TRUE(cah->has_failed());
    const auto messages = messages_of(*cah);
    const std::string text = "Only one entity ('b') has a value in every input: a classification needs at least two";
    EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << ::testing::PrintToString(messages);
}

// ==================================================================== parameters

TEST(CahModule, ParametersAreWrittenInOrderAndReadWithinTheirLimits) {
    cah_setup s({{0, 1, 3}});
    ASSERT_TRUE(s.link());
    kel_owned<kel_data_tree> tree(s.cah->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> names = child_names(tree.get());
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 8, names.end()),
              (std::vector<std::string>{"class_nb", "cah_type", "center_matrix", "draw_nb", "ind_nb", "var_nb",
                                        "acp_dad", "axis_nb"}));
    EXPECT_EQ(s.cah->class_number(), 6);
    EXPECT_EQ(s.cah->drawn_nodes(), 11);
    EXPECT_EQ(s.cah->criterion(), tq_cah_criterion::ward);
    for (const std::int32_t code : {700, 706, -1}) {
        s.set("cah_type", 702);
        s.set("cah_type", code);
        EXPECT_EQ(s.cah->criterion(), tq_cah_criterion::ward) << code;
    }
    s.set("class_nb", 0);
    s.set("draw_nb", 0);
    s.set("axis_nb", 0);
    EXPECT_EQ(s.cah->class_number(), 1);
    EXPECT_EQ(s.cah->drawn_nodes(), 1);
    EXPECT_EQ(s.cah->axis_number(), 1);
    // With results: at most N classes and 2N - 1 drawn nodes.
    ASSERT_TRUE(s.run());
    s.set("class_nb", 9);
    s.set("draw_nb", 21);
    EXPECT_EQ(s.cah->class_number(), 3);
    EXPECT_EQ(s.cah->drawn_nodes(), 5);
    tree.reset(s.cah->save_parameters());
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "ind_nb", kel_dt_integer)->get_integer(), 3);
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "var_nb", kel_dt_integer)->get_integer(), 1);
}

}  // namespace mod_cah_test
