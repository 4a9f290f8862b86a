// The zone graph: its growable arrays, building from weighted pairs and the
// colouring.
#include "geometry/algorithms/zone_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/system/alloc.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "catalogue/local.h"

namespace {

struct pair_list {
    std::vector<std::int32_t> a, b, w;
    void add(int x, int y, int weight = 2) {
        a.push_back(x);
        b.push_back(y);
        w.push_back(weight);
    }
    bool build(CProj2Proj3& g, int zones) const {
        return g.build_from_pairs(a.data(), b.data(), w.data(), static_cast<int>(a.size()), zones);
    }
};

std::vector<int> neighbours_of(const CProj2Proj3& g, int z) {
    const auto items = g.zone(z)->neighbours.items();
    return {items.begin(), items.end()};
}

std::vector<int> colours(const CProj2Proj3& g) {
    std::vector<int> out;
    for (int z = 0; z < g.zone_count(); ++z) out.push_back(g.zone(z)->colour);
    return out;
}

// Every zone coloured within 0 .. k - 1 and no two neighbours alike; the
// first fault found, or "".
std::string colouring_fault(const CProj2Proj3& g, int k) {
    for (int z = 0; z < g.zone_count(); ++z) {
        const int c = g.zone(z)->colour;
        if (c < 0 || c >= k) return "zone " + std::to_string(z) + " has colour " + std::to_string(c);
        for (const int n : neighbours_of(g, z))
            if (g.zone(n)->colour == c) return "zones " + std::to_string(z) + " and " + std::to_string(n);
    }
    return "";
}

// Neighbour lists are symmetric, without repeats and without the zone.
std::string adjacency_fault(const CProj2Proj3& g) {
    for (int z = 0; z < g.zone_count(); ++z) {
        const std::vector<int> near = neighbours_of(g, z);
        for (std::size_t i = 0; i < near.size(); ++i) {
            if (near[i] == z) return "zone " + std::to_string(z) + " borders itself";
            for (std::size_t j = 0; j < i; ++j)
                if (near[i] == near[j]) return "zone " + std::to_string(z) + " lists a neighbour twice";
            const std::vector<int> back = neighbours_of(g, near[i]);
            if (std::find(back.begin(), back.end(), z) == back.end()) return "link not symmetric";
        }
    }
    return "";
}

TEST(GrowableArrays, GrowByFiftySlotsWhenFull) {
    CTableauDynamiqueLong numbers;
    EXPECT_EQ(numbers.count(), 0);
    EXPECT_EQ(numbers.free_slots(), 50);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(numbers.append(i * 3));
    EXPECT_EQ(numbers.free_slots(), 0);
    ASSERT_TRUE(numbers.append(150));
    EXPECT_EQ(numbers.count(), 51);
    EXPECT_EQ(numbers.free_slots(), 49);  // count + 50 slots: 101
    for (int i = 0; i < 51; ++i) EXPECT_EQ(*numbers.item_at(i), i * 3);
    EXPECT_EQ(*numbers.last_item(), 150);

    int x = 0, y = 0;
    CTableauDynamiqueVoidStar pointers;
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(pointers.append(i % 2 ? &x : &y));
    EXPECT_EQ(pointers.count(), 120);
    EXPECT_EQ(pointers.free_slots(), 30);  // 50, then 100, then 150 slots
    EXPECT_EQ(*pointers.item_at(0), &y);
    EXPECT_EQ(*pointers.last_item(), &x);

    // An array that cannot grow keeps its items and refuses the new one.
    CTableauDynamiqueLong full;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(full.append(i));
    {
        kel_alloc::fail_scope no_memory(1);
        EXPECT_FALSE(full.append(50));
    }
    EXPECT_EQ(full.count(), 50);
    EXPECT_EQ(*full.last_item(), 49);
    EXPECT_TRUE(full.append(50));
    EXPECT_EQ(full.count(), 51);
}

TEST(ZoneGraphBuild, LinksPairsAboveTheThresholdOnceEach) {
    pair_list pairs;
    pairs.add(0, 1, 2);
    pairs.add(1, 0, 5);  // the same pair the other way round
    pairs.add(0, 1, 3);  // and again
    pairs.add(1, 2, 1);  // weight equal to the threshold: no link
    pairs.add(2, 3, 2);
    pairs.add(3, 3, 9);   // a zone paired with itself
    pairs.add(0, 7, 4);   // out of range
    pairs.add(-1, 2, 4);  // out of range
    pairs.add(3, 0, 2);
    CProj2Proj3 g;
    ASSERT_TRUE(pairs.build(g, 4));
    EXPECT_EQ(g.zone_count(), 4);
    EXPECT_EQ(neighbours_of(g, 0), (std::vector<int>{1, 3}));
    EXPECT_EQ(neighbours_of(g, 1), (std::vector<int>{0}));
    EXPECT_EQ(neighbours_of(g, 2), (std::vector<int>{3}));
    EXPECT_EQ(neighbours_of(g, 3), (std::vector<int>{2, 0}));
    for (int z = 0; z < 4; ++z) {
        const CEntite& e = *g.zone(z);
        EXPECT_EQ(e.number, z);
        EXPECT_EQ(e.value, -1.0);
        EXPECT_EQ(e.colour, -1);
        EXPECT_EQ(e.group, -1);
        EXPECT_EQ(e.best_group, -1);
        EXPECT_EQ(e.hop_distances, nullptr);
    }
    EXPECT_EQ(g.zone(4), nullptr);
    EXPECT_EQ(g.zone(-1), nullptr);
    EXPECT_EQ(g.group_count(), 0);

    // A second build is refused and changes nothing.
    EXPECT_FALSE(pairs.build(g, 9));
    EXPECT_EQ(g.zone_count(), 4);
}

TEST(ZoneGraphBuild, ThresholdZeroLinksSingleVertexContacts) {
    pair_list pairs;
    pairs.add(0, 1, 1);
    pairs.add(1, 2, 0);
    CProj2Proj3 g;
    g.set_link_threshold(0);
    ASSERT_TRUE(pairs.build(g, 3));
    EXPECT_EQ(neighbours_of(g, 0), (std::vector<int>{1}));
    EXPECT_EQ(neighbours_of(g, 1), (std::vector<int>{0}));
    EXPECT_TRUE(neighbours_of(g, 2).empty());
}

TEST(ZoneGraphBuild, RefusesBadArguments) {
    CProj2Proj3 g;
    EXPECT_FALSE(g.build_from_pairs(nullptr, nullptr, nullptr, 0, -1));
    EXPECT_FALSE(g.build_from_pairs(nullptr, nullptr, nullptr, 3, 5));
    CProj2Proj3 empty;
    ASSERT_TRUE(empty.build_from_pairs(nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(empty.find_colouring(3), 3);
}

TEST(ZoneGraphBuild, NeighboursBeyondFiftyGrowTheList) {
    pair_list star;
    for (int k = 1; k <= 130; ++k) star.add(0, k);
    CProj2Proj3 g;
    ASSERT_TRUE(star.build(g, 131));
    EXPECT_EQ(g.zone(0)->neighbours.count(), 130);
    EXPECT_EQ(*g.zone(0)->neighbours.last_item(), 130);
    EXPECT_EQ(g.find_colouring(1), 2);
    EXPECT_EQ(colouring_fault(g, 2), "");
}

// The colourings the search must find, colour for colour: the rotating
// start colour and the order of the depth-first search decide them.
TEST(ZoneColouring, SmallGraphs) {
    struct case_ {
        const char* name;
        int zones;
        std::vector<std::pair<int, int>> links;
        int asked;
        int used;
        std::vector<int> colours;
    };
    const std::vector<case_> cases = {
        {"no links", 3, {}, 1, 1, {0, 0, 0}},
        {"two linked zones", 2, {{0, 1}}, 1, 2, {0, 1}},
        {"triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, 2, 3, {0, 1, 2}},
        {"five zones, one link, five colours asked", 5, {{0, 1}}, 5, 5, {0, 1, 2, 3, 4}},
        {"ring of four", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 1, 2, {0, 1, 0, 1}},
        {"more colours than needed are kept", 2, {{0, 1}}, 3, 3, {0, 1}},
        {"asked for none", 2, {}, 0, 1, {0, 0}},
        // An odd wheel: the hub and a ring of five need four colours.
        {"wheel of five",
         6,
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}},
         1,
         4,
         {0, 1, 2, 3, 1, 2}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        pair_list pairs;
        for (const auto& [x, y] : c.links) pairs.add(x, y);
        CProj2Proj3 g;
        ASSERT_TRUE(pairs.build(g, c.zones));
        EXPECT_EQ(g.find_colouring(c.asked), c.used);
        EXPECT_EQ(colours(g), c.colours);
        EXPECT_EQ(colouring_fault(g, c.used), "");
        EXPECT_FALSE(g.colouring_was_cut());
    }
}

// A failure deep in the search undoes the colours given below the zone
// that led there, including those of other branches, which are coloured
// again later.
TEST(ZoneColouring, BacktrackingLeavesAValidColouring) {
    std::mt19937 random(164);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int zones = 5 + round;
        pair_list pairs;
        std::uniform_int_distribution<int> pick(0, zones - 1);
        for (int k = 0; k < 3 * zones; ++k) pairs.add(pick(random), pick(random));
        CProj2Proj3 g;
        ASSERT_TRUE(pairs.build(g, zones));
        EXPECT_EQ(adjacency_fault(g), "");
        int max_degree = 0;
        for (int z = 0; z < zones; ++z) max_degree = std::max(max_degree, g.zone(z)->neighbours.count());
        const int used = g.find_colouring(1);
        EXPECT_LE(used, max_degree + 1);
        EXPECT_EQ(colouring_fault(g, used), "");
        // Starting at the number found gives that number again.
        EXPECT_EQ(g.find_colouring(used), used);
        EXPECT_EQ(colouring_fault(g, used), "");
    }
}

TEST(ZoneColouring, CompleteGraphNeedsAColourPerZone) {
    pair_list pairs;
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j) pairs.add(i, j);
    CProj2Proj3 g;
    ASSERT_TRUE(pairs.build(g, 7));
    EXPECT_EQ(g.find_colouring(2), 7);
    EXPECT_EQ(colouring_fault(g, 7), "");
}

// A chain as long as a large map: the search goes as deep as there are
// zones, which must not need the call stack.
TEST(ZoneColouring, DeepSearchUsesNoCallStack) {
    constexpr int zones = 200000;
    pair_list pairs;
    for (int z = 0; z + 1 < zones; ++z) pairs.add(z, z + 1);
    pairs.add(zones - 1, 0);  // an even ring
    CProj2Proj3 g;
    ASSERT_TRUE(pairs.build(g, zones));
    EXPECT_EQ(g.find_colouring(1), 2);
    EXPECT_EQ(colouring_fault(g, 2), "");
    // The last zone closes an odd ring with n = 2: the whole chain is
    // undone from the first zone.
    pair_list odd;
    for (int z = 0; z + 1 < zones - 1; ++z) odd.add(z, z + 1);
    odd.add(zones - 2, 0);
    CProj2Proj3 h;
    ASSERT_TRUE(odd.build(h, zones - 1));
    EXPECT_EQ(h.find_colouring(2), 3);
    EXPECT_EQ(colouring_fault(h, 3), "");
}

// A search that runs past the step limit ends there, says so, and leaves
// a valid colouring made without search: the lowest free colour, zones in
// smallest-last order, which needs at most one colour more than the
// largest number of neighbours a zone has left when it is set aside.
TEST(ZoneColouring, StepLimitEndsTheSearchWithAValidColouring) {
    // A triangular lattice of 400 zones: the attempt with three colours
    // backtracks for millions of steps. Set aside from a corner, a zone
    // never has more than 3 neighbours left: at most 4 colours.
    constexpr int side = 20;
    pair_list pairs;
    auto id = [&](int r, int c) { return r * side + c; };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            if (c + 1 < side) pairs.add(id(r, c), id(r, c + 1));
            if (r + 1 < side) pairs.add(id(r, c), id(r + 1, c));
            if (r + 1 < side && c + 1 < side) pairs.add(id(r, c), id(r + 1, c + 1));
        }
    kel_owned<kel_local> catalogue = kel_make<kel_local>();  // English texts
    ASSERT_TRUE(catalogue);
    CProj2Proj3 g;
    ASSERT_TRUE(pairs.build(g, side * side));
    g.set_colouring_step_limit(100000);
    kel_owned<kel_error> errors = kel_make<kel_error>();
    const int used = g.find_colouring(1, errors.get());
    EXPECT_GE(used, 3);
    EXPECT_LE(used, 4);
    EXPECT_EQ(colouring_fault(g, used), "");
    EXPECT_TRUE(g.colouring_was_cut());
    EXPECT_FALSE(errors->has_error);  // the colouring is valid: a note, no error
    ASSERT_TRUE(errors->has_detail);
    EXPECT_NE(std::string(errors->details->get_utf8()).find("with 3 colours was stopped after 100000 steps"),
              std::string::npos)
        << errors->details->get_utf8();

    // More colours asked than the pass needs: the count asked is kept.
    CProj2Proj3 h;
    ASSERT_TRUE(pairs.build(h, side * side));
    h.set_colouring_step_limit(0);
    EXPECT_EQ(h.find_colouring(9), 9);
    EXPECT_TRUE(h.colouring_was_cut());
    EXPECT_EQ(colouring_fault(h, 4), "");

    // A complete graph of 6 zones and a ring hanging from it: set aside
    // first, the ring zones never force more than the 6 colours of the
    // complete part.
    pair_list mixed;
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) mixed.add(i, j);
    for (int z = 6; z < 40; ++z) mixed.add(z, z + 1 < 40 ? z + 1 : 0);
    CProj2Proj3 m;
    ASSERT_TRUE(mixed.build(m, 40));
    m.set_colouring_step_limit(0);
    EXPECT_EQ(m.find_colouring(1), 6);
    EXPECT_EQ(colouring_fault(m, 6), "");
}

TEST(ZoneColouring, ColourZoneAndUncolourZone) {
    // 0-1, 0-2, 1-3, 2-3: colouring zone 0 colours its higher neighbours
    // down the chain; uncolouring zone 0 undoes them all.
    pair_list pairs;
    pairs.add(0, 1);
    pairs.add(0, 2);
    pairs.add(1, 3);
    pairs.add(2, 3);
    CProj2Proj3 g;
    ASSERT_TRUE(pairs.build(g, 4));
    EXPECT_EQ(g.colour_zone(0, 2, 0), 1);
    EXPECT_EQ(colours(g), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(colouring_fault(g, 2), "");
    g.uncolour_zone(1);  // zone 3 goes with it, zone 0 (lower) stays
    EXPECT_EQ(colours(g), (std::vector<int>{0, -1, 1, -1}));
    g.uncolour_zone(0);
    EXPECT_EQ(colours(g), (std::vector<int>{-1, -1, -1, -1}));
    // One colour for two neighbours: the zone ends uncoloured.
    EXPECT_EQ(g.colour_zone(0, 1, 0), 0);
    EXPECT_EQ(colours(g), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(g.colour_zone(9, 2, 0), 0);
}

}  // namespace
