// Grouping the zones of the graph around poles: hop distances, the greedy
// growth with and without rebalancing, the exhaustive search with and
// without pruning, and the refusals of bad poles.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/text/error.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/algorithms/zone_graph.h"

namespace {

enum class method { growth, rebalanced, search, pruned };

struct grouping_case {
    int zones = 0;
    std::vector<std::pair<int, int>> links;
    std::vector<double> values;  // -1: no value
    std::vector<std::int32_t> poles;
};

class graph_fixture {
public:
    explicit graph_fixture(const grouping_case& c) {
        std::vector<std::int32_t> a, b, w;
        for (const auto& [x, y] : c.links) {
            a.push_back(x);
            b.push_back(y);
            w.push_back(2);
        }
        built = g.build_from_pairs(a.data(), b.data(), w.data(), static_cast<int>(a.size()), c.zones);
        std::vector<std::int32_t> numbers;
        for (int z = 0; z < static_cast<int>(c.values.size()); ++z) numbers.push_back(z);
        g.set_values(numbers.data(), c.values.data(), static_cast<int>(numbers.size()));
        posed = g.add_poles(c.poles.data(), static_cast<int>(c.poles.size()));
        prepared = posed && g.compute_hop_distances();
    }
    int run(method m, int seconds = 0) {
        switch (m) {
            case method::growth:
                return g.grow_groups(seconds, false);
            case method::rebalanced:
                return g.grow_groups(seconds, true);
            case method::search:
                return g.optimise_groups(seconds, false);
            case method::pruned:
                return g.optimise_groups(seconds, true);
        }
        return -2;
    }
    std::vector<int> best() const {
        std::vector<int> out;
        for (int z = 0; z < g.zone_count(); ++z) out.push_back(g.zone(z)->best_group);
        return out;
    }

    CProj2Proj3 g;
    bool built = false;
    bool posed = false;
    bool prepared = false;
};

std::vector<std::pair<int, int>> chain(int n) {
    std::vector<std::pair<int, int>> links;
    for (int z = 0; z + 1 < n; ++z) links.emplace_back(z, z + 1);
    return links;
}

const char* name_of(method m) {
    switch (m) {
        case method::growth:
            return "growth";
        case method::rebalanced:
            return "growth with rebalancing";
        case method::search:
            return "exhaustive search";
        case method::pruned:
            return "pruned search";
    }
    return "";
}

// Every zone with a group reaches its pole through zones of its group.
std::string connectivity_fault(const CProj2Proj3& g) {
    for (int z = 0; z < g.zone_count(); ++z) {
        const int grp = g.zone(z)->best_group;
        if (grp < 0) continue;
        std::vector<char> seen(static_cast<std::size_t>(g.zone_count()), 0);
        std::vector<int> queue{z};
        seen[static_cast<std::size_t>(z)] = 1;
        bool found = z == g.group(grp)->pole;
        for (std::size_t i = 0; i < queue.size() && !found; ++i)
            for (const int k : g.zone(queue[i])->neighbours.items())
                if (!seen[static_cast<std::size_t>(k)] && g.zone(k)->best_group == grp) {
                    seen[static_cast<std::size_t>(k)] = 1;
                    queue.push_back(k);
                    found = found || k == g.group(grp)->pole;
                }
        if (!found) return "zone " + std::to_string(z) + " is cut off from pole " + std::to_string(grp);
    }
    return "";
}

TEST(ZoneGrouping, HopDistancesStopAtOtherPoles) {
    // 0 - 1 - 2 - 3 - 4 with a branch 2 - 5, and zone 6 on its own; poles
    // 1 and 3. Zone 0 lies behind pole 1, zone 4 behind pole 3.
    grouping_case c{7, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {2, 5}}, {1, 2, 3, 4, 5, -1, 7}, {1, 3}};
    graph_fixture f(c);
    ASSERT_TRUE(f.prepared);
    const int u = 8;  // zone count + 1: unreachable
    const std::vector<std::vector<int>> expected = {{1, u}, {0, u}, {1, 1}, {u, 0}, {u, 1}, {2, 2}, {u, u}};
    for (int z = 0; z < 7; ++z) {
        SCOPED_TRACE(z);
        EXPECT_EQ(f.g.hop_distance(z, 0), expected[z][0]);
        EXPECT_EQ(f.g.hop_distance(z, 1), expected[z][1]);
        EXPECT_EQ(f.g.zone(z)->reachable, z == 6 ? 0 : 1);
        EXPECT_EQ(f.g.zone(z)->is_pole, z == 1 || z == 3 ? 1 : 0);
    }
    EXPECT_EQ(f.g.hop_distance(7, 0), -1);
    EXPECT_EQ(f.g.hop_distance(0, 2), -1);
    EXPECT_EQ(f.g.zone(5)->value, 0.0);         // no value counts as 0
    EXPECT_EQ(f.g.total(), 1 + 2 + 3 + 4 + 5);  // zone 6 is out of reach
    EXPECT_EQ(f.g.mean(), 7.5);
    EXPECT_EQ(f.g.group(0)->sum, 2);
    EXPECT_EQ(f.g.group(1)->sum, 4);
    EXPECT_EQ(f.g.group(0)->deficit, 5.5);
    EXPECT_EQ(f.g.level(), 1);
    EXPECT_EQ(f.g.zone(1)->group, 0);
    EXPECT_EQ(f.g.zone(3)->group, 1);

    for (method m : {method::growth, method::rebalanced, method::search, method::pruned}) {
        SCOPED_TRACE(name_of(m));
        ASSERT_TRUE(f.g.compute_hop_distances());
        EXPECT_EQ(f.run(m), 1);
        EXPECT_EQ(f.best()[6], -1);  // out of reach: in no group
        EXPECT_EQ(connectivity_fault(f.g), "");
    }
}

TEST(ZoneGrouping, ChainsOfFiveZones) {
    struct case_ {
        const char* name;
        std::vector<double> values;
        method m;
        std::vector<int> groups;
    };
    const std::vector<case_> cases = {
        // Mean 2.5: the middle zone joins group 0, the first one offered
        // at level 2.
        {"equal values", {1, 1, 1, 1, 1}, method::growth, {0, 0, 0, 1, 1}},
        {"equal values", {1, 1, 1, 1, 1}, method::rebalanced, {0, 0, 0, 1, 1}},
        {"equal values", {1, 1, 1, 1, 1}, method::search, {0, 0, 0, 1, 1}},
        {"equal values", {1, 1, 1, 1, 1}, method::pruned, {0, 0, 0, 1, 1}},
        // Mean 4.5: group 0 starts above it and takes nothing; the full
        // search finds the same, the pruned one skips the assignments that
        // lead there.
        {"heavy first pole", {5, 1, 1, 1, 1}, method::growth, {0, 1, 1, 1, 1}},
        {"heavy first pole", {5, 1, 1, 1, 1}, method::rebalanced, {0, 1, 1, 1, 1}},
        {"heavy first pole", {5, 1, 1, 1, 1}, method::search, {0, 1, 1, 1, 1}},
        {"heavy first pole", {5, 1, 1, 1, 1}, method::pruned, {0, 0, 0, 1, 1}},
        // Zones without value count as 0.
        // (Read as -1, the values would make 0, 0, 0, 1, 1 the best.)
        {"no values", {-1, 3, -1, -1, 2}, method::search, {0, 0, 0, 0, 1}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + name_of(c.m));
        graph_fixture f({5, chain(5), c.values, {0, 4}});
        ASSERT_TRUE(f.prepared);
        EXPECT_EQ(f.run(c.m), 1);
        EXPECT_EQ(f.best(), c.groups);
    }
}

// The greedy growth overshoots where a zone is heavy; the rebalancing
// moves border zones from the group above the mean to the one below it.
TEST(ZoneGrouping, RebalancingMovesBorderZonesToDeficientGroups) {
    // A ring of eight zones with poles 0 and 4; zone 2 is heavy.
    std::vector<std::pair<int, int>> ring = chain(8);
    ring.emplace_back(7, 0);
    const grouping_case c{8, ring, {1, 1, 6, 1, 1, 1, 1, 1}, {0, 4}};
    graph_fixture grown(c);
    ASSERT_TRUE(grown.prepared);
    ASSERT_EQ(grown.run(method::growth), 1);
    graph_fixture balanced(c);
    ASSERT_TRUE(balanced.prepared);
    ASSERT_EQ(balanced.run(method::rebalanced), 1);
    graph_fixture searched(c);
    ASSERT_TRUE(searched.prepared);
    ASSERT_EQ(searched.run(method::search), 1);

    auto deviation = [](const graph_fixture& f) {
        double sums[2] = {0, 0};
        for (int z = 0; z < f.g.zone_count(); ++z) sums[f.g.zone(z)->best_group] += f.g.zone(z)->value;
        return std::fabs(sums[0] - f.g.mean()) + std::fabs(sums[1] - f.g.mean());
    };
    EXPECT_EQ(connectivity_fault(grown.g), "");
    EXPECT_EQ(connectivity_fault(balanced.g), "");
    EXPECT_EQ(connectivity_fault(searched.g), "");
    EXPECT_LE(deviation(balanced), deviation(grown));
    EXPECT_LE(deviation(searched), deviation(balanced));
    EXPECT_EQ(searched.g.best_deviation(), deviation(searched));
    EXPECT_GT(searched.g.improvement_count(), 0);

    // Rebalancing stopped at its step limit keeps the grown grouping and
    // says so.
    graph_fixture cut(c);
    ASSERT_TRUE(cut.prepared);
    cut.g.set_grouping_step_limit(0);
    kel_owned<kel_error> errors = kel_make<kel_error>();
    EXPECT_EQ(cut.g.grow_groups(0, true, errors.get()), 0);
    EXPECT_TRUE(cut.g.grouping_cut_by_steps());
    EXPECT_TRUE(errors->has_error);
    EXPECT_EQ(cut.best(), grown.best());
}

// On random grids every method leaves connected groups, each holding its
// pole, and puts every zone some pole reaches into a group.
TEST(ZoneGrouping, GroupsStayConnectedOnRandomGrids) {
    std::mt19937 random(165);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // A 3 x 4 grid with some links removed.
        grouping_case c;
        c.zones = 12;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) {
                const int z = r * 4 + col;
                if (col + 1 < 4 && random() % 5) c.links.emplace_back(z, z + 1);
                if (r + 1 < 3 && random() % 5) c.links.emplace_back(z, z + 4);
            }
        for (int z = 0; z < 12; ++z) c.values.push_back(static_cast<double>(random() % 10));
        c.poles = {static_cast<std::int32_t>(random() % 6), static_cast<std::int32_t>(6 + random() % 6)};
        for (method m : {method::search, method::pruned, method::growth, method::rebalanced}) {
            SCOPED_TRACE(name_of(m));
            graph_fixture f(c);
            ASSERT_TRUE(f.prepared);
            EXPECT_EQ(f.run(m), 1);
            EXPECT_EQ(connectivity_fault(f.g), "");
            for (int z = 0; z < 12; ++z) EXPECT_EQ(f.g.zone(z)->best_group >= 0, f.g.zone(z)->reachable == 1) << z;
            EXPECT_EQ(f.g.zone(c.poles[0])->best_group, 0);
            EXPECT_EQ(f.g.zone(c.poles[1])->best_group, 1);
        }
    }
}

TEST(ZoneGrouping, PolesAreValidated) {
    struct case_ {
        const char* name;
        std::vector<std::int32_t> poles;
        const char* message;
    };
    const std::vector<case_> cases = {
        {"no pole", {}, "Error : no pole selected"},
        {"out of range", {0, 5}, "Zone 5 given as a pole does not exist (the map has 5 zones)"},
        {"negative", {-1}, "Zone -1 given as a pole does not exist (the map has 5 zones)"},
        {"repeated", {2, 0, 2}, "Zone 2 is given as a pole more than once"},
    };
    kel_owned<kel_local> catalogue = kel_make<kel_local>();  // English texts
    ASSERT_TRUE(catalogue);
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        CProj2Proj3 g;
        std::vector<std::int32_t> a{0, 1, 2, 3}, b{1, 2, 3, 4}, w{2, 2, 2, 2};
        ASSERT_TRUE(g.build_from_pairs(a.data(), b.data(), w.data(), 4, 5));
        kel_owned<kel_error> errors = kel_make<kel_error>();
        EXPECT_FALSE(g.add_poles(c.poles.data(), static_cast<int>(c.poles.size()), errors.get()));
        EXPECT_EQ(g.group_count(), 0);
        for (int z = 0; z < 5; ++z) EXPECT_EQ(g.zone(z)->is_pole, 0);
        ASSERT_TRUE(errors->has_error);
        kel_owned<kel_string> report(errors->make_text_report(nullptr));
        ASSERT_TRUE(report);
        const std::string text = report->get_utf8();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // Without poles nothing can be prepared or run.
        EXPECT_FALSE(g.compute_hop_distances());
        EXPECT_EQ(g.grow_groups(0, true), -1);
        EXPECT_EQ(g.optimise_groups(0, false), -1);
    }
    // A zone that is already a pole cannot be added again by a later call.
    CProj2Proj3 g;
    std::vector<std::int32_t> a{0}, b{1}, w{2};
    ASSERT_TRUE(g.build_from_pairs(a.data(), b.data(), w.data(), 1, 2));
    const std::int32_t first = 1;
    ASSERT_TRUE(g.add_poles(&first, 1));
    EXPECT_FALSE(g.add_poles(&first, 1));
    EXPECT_EQ(g.group_count(), 1);
    // Poles added after the distances were computed need them again.
    ASSERT_TRUE(g.compute_hop_distances());
    const std::int32_t second = 0;
    ASSERT_TRUE(g.add_poles(&second, 1));
    EXPECT_EQ(g.grow_groups(0, false), -1);
    ASSERT_TRUE(g.compute_hop_distances());
    EXPECT_EQ(g.grow_groups(0, false), 1);
}

// A pole without value counts as 0 in its group's total, as every other
// zone without value does.
TEST(ZoneGrouping, PoleWithoutValueStartsItsGroupAtZero) {
    graph_fixture f({3, chain(3), {-1, 2, 2}, {0, 2}});
    ASSERT_TRUE(f.prepared);
    EXPECT_EQ(f.g.group(0)->sum, 0.0);
    EXPECT_EQ(f.g.group(0)->deficit, 2.0);
    EXPECT_EQ(f.g.total(), 4.0);
    EXPECT_EQ(f.run(method::growth), 1);
    EXPECT_EQ(f.best(), (std::vector<int>{0, 0, 1}));
}

// With every value 0 all groupings are equally good: the search still
// reports the first connected one instead of none.
TEST(ZoneGrouping, SearchFindsAGroupingWhenAllValuesAreZero) {
    graph_fixture f({4, chain(4), {0, 0, 0, 0}, {0, 3}});
    ASSERT_TRUE(f.prepared);
    EXPECT_EQ(f.run(method::search), 1);
    EXPECT_EQ(f.best(), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(f.g.improvement_count(), 1);
    EXPECT_EQ(connectivity_fault(f.g), "");
}

// Without time limit, the exhaustive search over a large graph ends at the
// step limit with the best grouping found so far, and says so; with one,
// the time limit alone ends it.
TEST(ZoneGrouping, SearchStopsAtTheStepLimit) {
    constexpr int side = 8;
    grouping_case c;
    c.zones = side * side;
    for (int r = 0; r < side; ++r)
        for (int col = 0; col < side; ++col) {
            const int z = r * side + col;
            if (col + 1 < side) c.links.emplace_back(z, z + 1);
            if (r + 1 < side) c.links.emplace_back(z, z + side);
            c.values.push_back(1 + z % 3);
        }
    c.poles = {0, side * side - 1, side - 1};
    graph_fixture f(c);
    ASSERT_TRUE(f.prepared);
    f.g.set_grouping_step_limit(20000);
    kel_owned<kel_error> errors = kel_make<kel_error>();
    EXPECT_EQ(f.g.optimise_groups(0, false, errors.get()), 0);
    EXPECT_TRUE(f.g.grouping_cut_by_steps());
    EXPECT_TRUE(errors->has_error);
    // The initial assignment (every free zone in group 0) is connected, so
    // a best grouping exists.
    EXPECT_GE(f.g.improvement_count(), 1);
    EXPECT_EQ(connectivity_fault(f.g), "");
    for (int z = 0; z < c.zones; ++z) EXPECT_GE(f.g.zone(z)->best_group, 0);

    // A time limit of one second ends a search that would take far longer,
    // long after the step limit.
    ASSERT_TRUE(f.g.compute_hop_distances());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.g.optimise_groups(1, false), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_FALSE(f.g.grouping_cut_by_steps());
    EXPECT_EQ(connectivity_fault(f.g), "");
}

TEST(ZoneGrouping, SetValuesSkipsUnknownZones) {
    CProj2Proj3 g;
    ASSERT_TRUE(g.build_from_pairs(nullptr, nullptr, nullptr, 0, 3));
    const std::int32_t zones[] = {2, 7, -1, 0};
    const double values[] = {5, 6, 7, 8};
    g.set_values(zones, values, 4);
    EXPECT_EQ(g.zone(0)->value, 8);
    EXPECT_EQ(g.zone(1)->value, -1);
    EXPECT_EQ(g.zone(2)->value, 5);
}

}  // namespace
