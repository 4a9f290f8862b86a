// The dendrogram against tables worked by hand: the ranks, bands and
// objects of the top nodes of small trees.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "modules/statistics/cah/cah_dendrogram.h"
#include "modules/statistics/cah/cah_node.h"

namespace cah_dendrogram_test {

// A single-linkage tree of one column.
void build(kel_cah_tree& tree, const std::vector<double>& values) {
    // The values become one row each of a single column. An ASSERT leaves only this helper, so the
    // calling test goes on after a failure here.
    ASSERT_EQ(tree.init(values, static_cast<std::uint32_t>(values.size()), 1, tq_cah_criterion::nearest_neighbour),
              tq_cah_init_status::done);
    ASSERT_TRUE(tree.build([](std::uint32_t) { return true; }));
}

// The chart's objects freed with the test (a list does not own them).
struct owned_objects {
    explicit owned_objects(kel_vect_list& list) : list_(list) {}
    // The tests declare this guard after the chart, so it is destroyed first, while the list still
    // exists, even when an ASSERT leaves the test early.
    ~owned_objects() { list_.delete_all(); }
    owned_objects(const owned_objects&) = delete;
    owned_objects& operator=(const owned_objects&) = delete;

private:
    kel_vect_list& list_;
};

// One expected row: the node's position in the tree, its rank along x counted from 1, and its band
// along y, band 1 having the smallest y.
struct placed {
    std::uint32_t position;
    std::uint32_t rank;
    std::uint32_t band;
};

// A view of 1000 x 520 pixels: H = 500, margin 25, B = 450.
constexpr int width = 1000;
constexpr int height = 520;
constexpr double margin = 25;
constexpr double usable = 450;

void expect_places(const kel_cah_tree& tree, std::uint32_t d, const std::vector<placed>& table) {
    const double u = d + 1;
    for (const placed& p : table) {
        const kel_cah_node& node = tree.at(p.position);
        EXPECT_EQ(node.rank, p.rank) << "node " << p.position;
        EXPECT_DOUBLE_EQ(node.x, 50 + p.rank * 900 / u) << "node " << p.position;
        EXPECT_DOUBLE_EQ(node.y, margin + (2.0 * p.band - 1) * usable / u) << "node " << p.position;
    }
}

// Keeps the list's order, which the tests index by: bands, bars, links, numbers. The pointers are
// borrowed and must not be used after delete_all().
std::vector<const kel_vect_object*> objects_of(const kel_vect_list& chart) {
    std::vector<const kel_vect_object*> out;
    for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(&chart)) out.push_back(object);
    return out;
}

// D = 3: the root and its two sons; two bands.
TEST(CahDendrogram, ThreeNodes) {
    kel_cah_tree tree;
    build(tree, {0, 1, 2, 3});  // 5 = (2, 1), 6 = (4, 3), 7 = (6, 5), levels 1
    auto chart = kel_make<kel_vect_list>();
    const owned_objects free_them(*chart);
    tq_cah_dendrogram_frame frame;
    ASSERT_TRUE(tq_build_dendrogram(tree, 3, width, height, *chart, frame));
    EXPECT_DOUBLE_EQ(frame.extent.max.y, 500);
    EXPECT_DOUBLE_EQ(frame.device_area.max.y, 500);
    // Ranks follow the order first son, node, second son: 6, 7, 5. Nodes 5 and 6 are merged nodes,
    // yet stand in band 1 because their own sons are not drawn.
    expect_places(tree, 3, {{6, 1, 1}, {7, 2, 2}, {5, 3, 1}});
    for (const std::uint32_t leaf : {1u, 2u, 3u, 4u}) EXPECT_EQ(tree.at(leaf).rank, 0u);

    // Bands, one bar, one link, three numbers.
    const auto objects = objects_of(*chart);
    ASSERT_EQ(objects.size(), 6u);
    const auto* bands = dynamic_cast<const kel_vpoly*>(objects[0]);
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->count(), 10u);
    const auto* bar = dynamic_cast<const kel_vrect*>(objects[1]);
    ASSERT_NE(bar, nullptr);
    const kel_bounds box = bar->bounds;
    // A rank step is 900 / 4 = 225. The root's bar starts half a step before rank 1, at 50 +
    // 112.5, and spans three steps; it is half a band high, centred on node 7's y.
    EXPECT_DOUBLE_EQ(box.min.x, 162.5);
    EXPECT_DOUBLE_EQ(box.max.x - box.min.x, 675);
    EXPECT_DOUBLE_EQ(box.min.y, 362.5 - 56.25);
    EXPECT_DOUBLE_EQ(box.max.y - box.min.y, 112.5);
    ASSERT_NE(bar->get_id(), nullptr);
    EXPECT_EQ(bar->get_id()->text->to_utf8(), "1");
    const auto* link = dynamic_cast<const kel_vpoly*>(objects[2]);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->count(), 4u);
    // Point 0 is node 5, the second son; point 2 takes its x from node 6, the first son, and its y
    // from their father, node 7.
    EXPECT_DOUBLE_EQ(link->get_point(0).x, 725);
    EXPECT_DOUBLE_EQ(link->get_point(0).y, 137.5);
    EXPECT_DOUBLE_EQ(link->get_point(2).x, 275);
    EXPECT_DOUBLE_EQ(link->get_point(2).y, 362.5);
    std::vector<std::string> numbers;
    for (std::size_t i = 3; i < objects.size(); ++i) {
        const auto* text = dynamic_cast<const kel_vtext*>(objects[i]);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(text->get_text(), nullptr);
        numbers.push_back(text->get_text()->to_utf8());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"7", "6", "5"}));
}

// D = 11 on a chain of eight: five drawn merged nodes and their sons.
TEST(CahDendrogram, ElevenNodesOfAChain) {
    kel_cah_tree tree;
    build(tree, {0, 1, 3, 6, 10, 15, 21, 28});  // node 8 + k merges leaf k + 1 at level k
    auto chart = kel_make<kel_vect_list>();
    const owned_objects free_them(*chart);
    tq_cah_dendrogram_frame frame;
    ASSERT_TRUE(tq_build_dendrogram(tree, 11, width, height, *chart, frame));
    // Nodes 11 to 15 are drawn with their sons, 2 * 5 + 1 = 11 nodes. Node 10 is drawn only as a
    // son of 11, so it shares band 1 with the leaves.
    expect_places(tree, 11,
                  {{10, 1, 1},
                   {11, 2, 2},
                   {4, 3, 1},
                   {12, 4, 3},
                   {5, 5, 1},
                   {13, 6, 4},
                   {6, 7, 1},
                   {14, 8, 5},
                   {7, 9, 1},
                   {15, 10, 6},
                   {8, 11, 1}});
    // Six bands, five bars as long as their levels, five links, eleven
    // numbers.
    const auto objects = objects_of(*chart);
    ASSERT_EQ(objects.size(), 1u + 5 + 5 + 11);
    // Bars come from the root down: k = 0 is node 15 at level 7, k = 4 is node 11 at level 3. The
    // full length is 11 steps of 900 / 12, that is 825.
    for (std::uint32_t k = 0; k < 5; ++k) {
        const auto* bar = dynamic_cast<const kel_vrect*>(objects[1 + k]);
        ASSERT_NE(bar, nullptr);
        const double level = 7 - k;
        EXPECT_DOUBLE_EQ(bar->bounds.max.x - bar->bounds.min.x, 825 * level / 7) << k;
    }
}

// D = 2N - 1: every node drawn and ranked, the leaves in the first band.
TEST(CahDendrogram, EveryNode) {
    kel_cah_tree tree;
    build(tree, {0, 1, 2, 3});
    auto chart = kel_make<kel_vect_list>();
    const owned_objects free_them(*chart);
    tq_cah_dendrogram_frame frame;
    ASSERT_TRUE(tq_build_dendrogram(tree, 7, width, height, *chart, frame));
    // Each merged node has a band of its own, in order of position: 5 and 6 have the same level
    // but take bands 2 and 3, and the root takes band 4.
    expect_places(tree, 7, {{4, 1, 1}, {6, 2, 3}, {3, 3, 1}, {7, 4, 4}, {2, 5, 1}, {5, 6, 2}, {1, 7, 1}});
}

TEST(CahDendrogram, NothingForAViewWithoutWidth) {
    kel_cah_tree tree;
    build(tree, {0, 1, 2});
    auto chart = kel_make<kel_vect_list>();
    const owned_objects free_them(*chart);
    tq_cah_dendrogram_frame frame;
    EXPECT_FALSE(tq_build_dendrogram(tree, 3, 0, 300, *chart, frame));
    EXPECT_EQ(chart->count(), 0u);
}

}  // namespace cah_dendrogram_test
