#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "base/containers/graph.h"
#include "base/system/alloc.h"

namespace {

// A set of nodes owned by the test; node i is nodes[i].
struct graph_set {
    explicit graph_set(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            nodes.push_back(kel_make<kel_graph>());
            EXPECT_TRUE(nodes.back());
        }
    }
    kel_graph* operator[](std::size_t i) const { return nodes[i].get(); }
    void link(std::size_t from, std::size_t to) { ASSERT_TRUE(nodes[from]->link_child(nodes[to].get())); }
    std::size_t size() const { return nodes.size(); }
    std::vector<kel_owned<kel_graph>> nodes;
};

std::uint32_t occurrences(const kel_list* list, const kel_graph* node) {
    std::uint32_t n = 0;
    for (kel_list_node* l = list->first_node(); l; l = list->next_node(l))
        if (l->data == node) ++n;
    return n;
}

// A is in B's children exactly as often as B is in A's parents.
void expect_links_paired(const graph_set& g) {
    for (std::size_t a = 0; a < g.size(); ++a)
        for (std::size_t b = 0; b < g.size(); ++b)
            EXPECT_EQ(occurrences(g[a]->children(), g[b]), occurrences(g[b]->parents(), g[a]))
                << "link " << a << " -> " << b;
}

// The parents of a node, as indices into the set.
std::vector<std::size_t> parents_of(const graph_set& g, kel_graph* node) {
    std::vector<std::size_t> out;
    for (kel_list_node* l = node->parents()->first_node(); l; l = node->parents()->next_node(l))
        for (std::size_t i = 0; i < g.size(); ++i)
            if (l->data == g[i]) out.push_back(i);
    return out;
}

// Complete ladder: `layers` layers of `width` nodes, every node of a layer
// linked to every node of the next. Node (layer, k) is layer * width + k.
graph_set ladder(std::size_t layers, std::size_t width) {
    graph_set g(layers * width);
    for (std::size_t l = 0; l + 1 < layers; ++l)
        for (std::size_t a = 0; a < width; ++a)
            for (std::size_t b = 0; b < width; ++b) g.link(l * width + a, (l + 1) * width + b);
    return g;
}

}  // namespace

TEST(Graph, NewNodeIsIsolated) {
    kel_owned<kel_graph> n = kel_make<kel_graph>();
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->is_isolated());
    EXPECT_TRUE(n->has_no_parents());
    EXPECT_TRUE(n->has_no_children());
    EXPECT_EQ(n->get_level(), 0);
    EXPECT_EQ(n->first_parent(), nullptr);
    EXPECT_EQ(n->first_child(), nullptr);
    EXPECT_TRUE(n->parent_cursor_at_end());
    EXPECT_EQ(n->parent_at_cursor(), nullptr);
    EXPECT_EQ(n->child_at_cursor(), nullptr);
    EXPECT_EQ(n->parent_cursor_index(), 0u);
    EXPECT_FALSE(n->seek_parent(1));
    EXPECT_FALSE(n->move_parent_at_cursor(0));
    EXPECT_FALSE(n->link_child(nullptr));
    EXPECT_FALSE(n->remove_parent_link(nullptr));
    EXPECT_FALSE(n->remove_child_link(nullptr));
    EXPECT_FALSE(n->unlink_parent_at_cursor());
    EXPECT_FALSE(n->unlink_child_at_cursor());
    EXPECT_EQ(n->assign_levels(1), 1u);
    EXPECT_EQ(n->get_level(), 1);
    EXPECT_TRUE(n->reaches(n.get()));
    EXPECT_FALSE(n->reaches(nullptr));
}

TEST(Graph, LinksAreKeptOnBothSidesInOrder) {
    graph_set g(4);
    g.link(1, 0);
    g.link(2, 0);
    g.link(3, 0);
    g.link(1, 2);
    expect_links_paired(g);
    EXPECT_EQ(g[0]->parent_count(), 3u);
    EXPECT_EQ(g[1]->child_count(), 2u);
    EXPECT_TRUE(g[1]->has_no_parents());
    EXPECT_FALSE(g[0]->is_isolated());

    // Walking the parents with the cursor.
    std::vector<kel_graph*> seen;
    for (g[0]->first_parent(); !g[0]->parent_cursor_at_end(); g[0]->next_parent())
        seen.push_back(g[0]->parent_at_cursor());
    EXPECT_EQ(seen, (std::vector<kel_graph*>{g[1], g[2], g[3]}));
    EXPECT_EQ(g[0]->next_parent(), nullptr);

    // Walking the children: set_child_cursor with the list's next_node.
    seen.clear();
    for (g[1]->first_child(); g[1]->child_cursor();
         g[1]->set_child_cursor(g[1]->children()->next_node(g[1]->child_cursor())))
        seen.push_back(g[1]->child_at_cursor());
    EXPECT_EQ(seen, (std::vector<kel_graph*>{g[0], g[2]}));

    EXPECT_EQ(g[0]->find_parent_link(g[2])->data, g[2]);
    EXPECT_EQ(g[0]->find_parent_link(g[0]), nullptr);
    EXPECT_EQ(g[2]->find_child_link(g[0])->data, g[0]);
    EXPECT_EQ(g[2]->find_child_link(nullptr), nullptr);
}

TEST(Graph, FailedLinkLeavesNoHalfLink) {
    graph_set g(2);
    for (unsigned long failing : {1ul, 2ul}) {
        {
            kel_alloc::fail_scope f(failing, false);
            EXPECT_FALSE(g[0]->link_child(g[1])) << "allocation " << failing;
        }
        EXPECT_TRUE(g[0]->is_isolated());
        EXPECT_TRUE(g[1]->is_isolated());
    }
    EXPECT_TRUE(g[0]->link_child(g[1]));
    expect_links_paired(g);
}

TEST(Graph, ParentPositions) {
    // Node 0 has parents 1..5, in that order.
    graph_set g(6);
    for (std::size_t i = 1; i <= 5; ++i) g.link(i, 0);
    kel_graph* n = g[0];
    ASSERT_TRUE(n->parents()->indices_valid());

    // Valid indices: the cursor walks forward or backward from where it is.
    for (std::uint32_t p : {3u, 5u, 1u, 4u, 2u}) {
        ASSERT_TRUE(n->seek_parent(p));
        EXPECT_EQ(n->parent_at_cursor(), g[p]);
        EXPECT_EQ(n->parent_cursor_index(), p);
    }
    // Out of range: false, cursor unmoved.
    for (std::uint32_t p : {0u, 6u}) {
        EXPECT_FALSE(n->seek_parent(p));
        EXPECT_EQ(n->parent_at_cursor(), g[2]);
    }

    // Move parent 1 behind the parent now at position 3: 2 3 1 4 5.
    ASSERT_TRUE(n->seek_parent(1));
    EXPECT_TRUE(n->move_parent_at_cursor(3));
    EXPECT_EQ(parents_of(g, n), (std::vector<std::size_t>{2, 3, 1, 4, 5}));
    EXPECT_EQ(n->parent_at_cursor(), g[1]);
    EXPECT_EQ(n->parent_cursor_index(), 3u);
    EXPECT_FALSE(n->move_parent_at_cursor(6));
    // To the front.
    EXPECT_TRUE(n->move_parent_at_cursor(0));
    EXPECT_EQ(parents_of(g, n), (std::vector<std::size_t>{1, 2, 3, 4, 5}));

    // Invalid indices (the first parent removed): seek counts from the
    // front, and the index query renumbers.
    ASSERT_TRUE(n->seek_parent(1));
    ASSERT_TRUE(n->unlink_parent_at_cursor());
    ASSERT_FALSE(n->parents()->indices_valid());
    ASSERT_TRUE(n->seek_parent(3));
    EXPECT_EQ(n->parent_at_cursor(), g[4]);
    EXPECT_EQ(n->parent_cursor_index(), 3u);
    EXPECT_TRUE(n->parents()->indices_valid());
    n->set_parent_cursor(nullptr);
    EXPECT_EQ(n->parent_cursor_index(), 0u);
    EXPECT_FALSE(n->move_parent_at_cursor(1));
}

TEST(Graph, OneSidedRemovalAndUnlinkAtCursor) {
    graph_set g(3);
    g.link(0, 1);
    g.link(0, 2);
    g.link(1, 2);

    // Removing one side only breaks the pairing on purpose.
    EXPECT_TRUE(g[2]->remove_parent_link(g[1]));
    EXPECT_FALSE(g[2]->remove_parent_link(g[1]));
    EXPECT_EQ(g[1]->child_count(), 1u);
    // The child holds no link back: nothing changes.
    g[1]->first_child();
    EXPECT_FALSE(g[1]->unlink_child_at_cursor());
    EXPECT_EQ(g[1]->child_count(), 1u);
    EXPECT_TRUE(g[1]->remove_child_link(g[2]));
    EXPECT_EQ(g[1]->child_cursor(), nullptr);
    expect_links_paired(g);

    // Both sides under the cursor; the cursor moves on to the next link.
    g[0]->first_child();
    EXPECT_TRUE(g[0]->unlink_child_at_cursor());
    EXPECT_EQ(g[0]->child_at_cursor(), g[2]);
    EXPECT_TRUE(g[1]->is_isolated());
    g[2]->first_parent();
    EXPECT_TRUE(g[2]->unlink_parent_at_cursor());
    EXPECT_EQ(g[2]->parent_cursor(), nullptr);
    EXPECT_EQ(g[0]->child_cursor(), nullptr);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(g[i]->is_isolated());
}

TEST(Graph, UnlinkAllAndDestructionLeaveNoReferences) {
    graph_set g(5);
    g.link(0, 2);
    g.link(1, 2);
    g.link(2, 3);
    g.link(2, 4);
    g.link(2, 4);  // a doubled link
    g.link(2, 2);  // a loop on itself
    // A half link: 2 lists 3 as child twice, 3 lists 2 once.
    ASSERT_TRUE(g[2]->children()->append(g[3]));
    g[0]->first_child();
    g[3]->first_parent();

    g[2]->unlink_all();
    EXPECT_TRUE(g[2]->is_isolated());
    EXPECT_EQ(g[2]->parent_cursor(), nullptr);
    EXPECT_EQ(g[2]->child_cursor(), nullptr);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(g[i]->is_isolated()) << i;
    EXPECT_EQ(g[0]->child_cursor(), nullptr);
    EXPECT_EQ(g[3]->parent_cursor(), nullptr);

    g.link(0, 2);
    g.link(2, 3);
    g.link(2, 3);
    g.link(1, 3);
    g.nodes[2].reset();
    EXPECT_TRUE(g[0]->is_isolated());
    EXPECT_EQ(g[3]->parent_count(), 1u);
    EXPECT_EQ(g[3]->parents()->first_node()->data, g[1]);
}

TEST(Graph, ReachesOnChainsDiamondsAndLadders) {
    // Chain 0 -> 1 -> 2 -> 3 and a diamond 4 -> {5, 6} -> 7; 8 alone.
    graph_set g(9);
    g.link(0, 1);
    g.link(1, 2);
    g.link(2, 3);
    g.link(4, 5);
    g.link(4, 6);
    g.link(5, 7);
    g.link(6, 7);
    struct {
        std::size_t from, to;
        bool reached;
    } cases[] = {{0, 3, true}, {0, 0, true},  {3, 0, false}, {1, 0, false}, {4, 7, true},
                 {6, 7, true}, {5, 6, false}, {7, 4, false}, {0, 7, false}, {8, 8, true}};
    for (auto c : cases) {
        // The look-up leaves the cursors where they were.
        g[c.from]->first_child();
        kel_list_node* cursor = g[c.from]->child_cursor();
        EXPECT_EQ(g[c.from]->reaches(g[c.to]), c.reached) << c.from << " -> " << c.to;
        EXPECT_EQ(g[c.from]->child_cursor(), cursor);
    }

    // 2^29 paths lead from the top of this ladder to its bottom; a target
    // that is not below is answered after visiting each node once.
    graph_set l = ladder(30, 2);
    graph_set outside(1);
    EXPECT_FALSE(l[0]->reaches(outside[0]));
    EXPECT_TRUE(l[0]->reaches(l[59]));
    EXPECT_FALSE(l[58]->reaches(l[0]));
    EXPECT_FALSE(l[58]->reaches(l[59]));
}

TEST(Graph, LevelsOnChainsDiamondsAndLadders) {
    // Chain: levels from the depth given, one per node.
    graph_set chain(5);
    for (std::size_t i = 0; i + 1 < 5; ++i) chain.link(i, i + 1);
    EXPECT_EQ(chain[0]->assign_levels(3), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(chain[i]->get_level(), 3 + i);
    // Marked nodes keep the higher mark and are not counted again.
    EXPECT_EQ(chain[2]->assign_levels(1), 0u);
    EXPECT_EQ(chain[4]->get_level(), 7);

    // Diamond with a long side: 0 -> 1 -> 2 -> 3 and 0 -> 3, 0 -> 4 -> 3.
    graph_set d(5);
    d.link(0, 3);  // the short way first
    d.link(0, 1);
    d.link(1, 2);
    d.link(2, 3);
    d.link(0, 4);
    d.link(4, 3);
    for (std::size_t i = 0; i < 5; ++i) d[i]->first_child();
    EXPECT_EQ(d[0]->assign_levels(1), 5u);
    EXPECT_EQ(d[3]->get_level(), 4);
    EXPECT_EQ(d[4]->get_level(), 2);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(d[i]->child_cursor(), nullptr);

    // Ladder of 30 complete layers: each node's level is its layer.
    graph_set l = ladder(30, 3);
    EXPECT_EQ(l[0]->assign_levels(1), 88u);  // all but the two other tops
    EXPECT_EQ(l[1]->assign_levels(1), 1u);
    EXPECT_EQ(l[2]->assign_levels(1), 1u);
    for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i]->get_level(), i / 3 + 1) << i;
}

TEST(Graph, LevelsFromAllRootsOrderParentsBeforeChildren) {
    // Random acyclic graphs (links go from lower to higher numbers only);
    // marking from every root must give 1 + the longest path from a root.
    std::mt19937 random(8);
    for (int round = 0; round < 20; ++round) {
        const std::size_t n = 40;
        graph_set g(n);
        std::vector<std::vector<std::size_t>> parents(n);
        std::uniform_int_distribution<int> coin(0, 9);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
                if (coin(random) == 0) {
                    g.link(a, b);
                    parents[b].push_back(a);
                }
        std::vector<std::uint16_t> expected(n);
        for (std::size_t v = 0; v < n; ++v) {
            expected[v] = 1;
            for (std::size_t p : parents[v]) expected[v] = std::max<std::uint16_t>(expected[v], expected[p] + 1);
        }
        std::uint32_t marked = 0;
        for (std::size_t v = 0; v < n; ++v)
            if (g[v]->has_no_parents()) marked += g[v]->assign_levels(1);
        EXPECT_EQ(marked, n);
        for (std::size_t v = 0; v < n; ++v) {
            EXPECT_EQ(g[v]->get_level(), expected[v]) << "round " << round << " node " << v;
            for (std::size_t p : parents[v]) EXPECT_GT(g[v]->get_level(), g[p]->get_level());
        }
        for (std::size_t v = 0; v < n; ++v) {
            g[v]->clear_level();
            EXPECT_EQ(g[v]->get_level(), 0);
        }
    }
}

TEST(Graph, CyclesEndTheWalks) {
    // Users keep the graph acyclic; a cycle made by mistake must still not
    // hang the look-ups.
    graph_set g(4);
    g.link(0, 1);
    g.link(1, 2);
    g.link(2, 0);
    EXPECT_FALSE(g[0]->reaches(g[3]));
    EXPECT_TRUE(g[1]->reaches(g[0]));
    EXPECT_EQ(g[0]->assign_levels(1), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(g[i]->get_level(), 0);
}
