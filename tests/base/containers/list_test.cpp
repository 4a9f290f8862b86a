/*
 * Checks a linked list of void pointers: inserting, moving nodes and runs, removing, and passing
 * nodes between lists. Cases fill a list with pointers into one static array, change it, and read
 * it back as numbers through order(), which also compares both walking directions and the count.
 * They also follow whether the one-based node indices are still valid, since some changes keep
 * them and others leave them stale. Allocation failures are injected by a scope object and end
 * with its block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/containers/list.h"
#include "base/system/alloc.h"

namespace {

// Only the addresses matter; the ints are never read. fill skips slot 0, so in a freshly filled
// list an item's number is also its position.
int items[8];
void* item(int i) { return &items[i]; }

// Builds a list carrying item(1)..item(n).
void fill(kel_list& list, int n) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. n may be at most 7,
    // the last slot.
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(list.append(item(i)));
}

// The items in ring order, as numbers, checked against the ring's links.
std::vector<int> order(const kel_list& list) {
    std::vector<int> out;
    for (kel_list_node* n = list.first_node(); n; n = list.next_node(n))
        out.push_back(static_cast<int>(static_cast<int*>(n->data) - items));
    // Inserting at the front undoes the reversal: a walk 3, 2, 1 is stored as 1, 2, 3. A wrong
    // previous link thus shows even when the forward walk is right.
    std::vector<int> back;
    for (kel_list_node* n = list.last_node(); n; n = list.previous_node(n))
        back.insert(back.begin(), static_cast<int>(static_cast<int*>(n->data) - items));
    EXPECT_EQ(out, back) << "forward and backward walks disagree";
    EXPECT_EQ(out.size(), list.count());
    return out;
}

void expect_indices(const kel_list& list) {
    ASSERT_TRUE(list.indices_valid());
    std::uint32_t i = 0;
    for (kel_list_node* n = list.first_node(); n; n = list.next_node(n)) EXPECT_EQ(n->index, ++i);
}

}  // namespace

TEST(List, EmptyList) {
    kel_list list;
    EXPECT_EQ(list.first_node(), nullptr);
    EXPECT_EQ(list.node_at(1), nullptr);
    EXPECT_EQ(list.remove_node(nullptr), nullptr);
    EXPECT_EQ(list.remove_all(), nullptr);
    EXPECT_FALSE(list.move_node(nullptr, 0));
}

TEST(List, AppendsKeepIndicesAndRemovalsAtBothEnds) {
    kel_list list;
    fill(list, 3);
    expect_indices(list);
    EXPECT_EQ(list.next_node(list.last_node()), nullptr);
    EXPECT_EQ(list.previous_node(list.first_node()), nullptr);
    EXPECT_EQ(list.node_at(0), nullptr);
    EXPECT_EQ(list.node_at(4), nullptr);

    // Removing the last returns its predecessor and keeps the indices.
    kel_list_node* second = list.node_at(2);
    EXPECT_EQ(list.remove_node(list.node_at(3)), second);
    expect_indices(list);
    // Removing the first returns the new head and invalidates the indices.
    EXPECT_EQ(list.remove_node(list.first_node()), second);
    EXPECT_EQ(list.first_node(), second);
    // The remaining node was numbered 2 and now stands at position 1.
    EXPECT_FALSE(list.indices_valid());
    // The only node: removed, null returned, list empty.
    EXPECT_EQ(list.remove_node(second), nullptr);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.first_node(), nullptr);
}

TEST(List, InsertAfter) {
    kel_list list;
    ASSERT_TRUE(list.insert_after(nullptr, item(2)));  // empty: as append
    ASSERT_TRUE(list.insert_after(nullptr, item(1)));  // null node: new head
    EXPECT_EQ(list.node_at(1)->data, item(1));
    // node_at(1) found the new head above without renumbering the list.
    EXPECT_FALSE(list.indices_valid());
    list.renumber();
    ASSERT_TRUE(list.insert_after(list.last_node(), item(4)));  // at the end keeps indices
    expect_indices(list);
    ASSERT_TRUE(list.insert_after(list.node_at(2), item(3)));  // in the middle does not
    EXPECT_FALSE(list.indices_valid());
    EXPECT_EQ(order(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST(List, MoveNode) {
    // One move within 1, 2, 3, 4: the node at index from goes behind the node that has index
    // position before the move, and 0 means the front. From 1 to position 3 gives 2, 3, 1, 4.
    struct row {
        int from;
        std::uint32_t position;
        std::vector<int> expected;
    };
    const row rows[] = {
        {1, 3, {2, 3, 1, 4}}, {4, 0, {4, 1, 2, 3}}, {1, 4, {2, 3, 4, 1}},
        {3, 1, {1, 3, 2, 4}}, {2, 2, {1, 2, 3, 4}},  // position = index: in place
        {2, 1, {1, 2, 3, 4}},                        // position = index - 1: in place
    };
    for (const row& r : rows) {
        kel_list list;
        fill(list, 4);
        // Adding a head node and removing it again restores the order 1 to 4 but leaves the
        // indices stale, so each move must cope with stale indices and leave valid ones.
        ASSERT_TRUE(list.insert_after(nullptr, item(5)));
        list.remove_node(list.first_node());  // indices now invalid
        EXPECT_TRUE(list.move_node(list.node_at(r.from), r.position));
        EXPECT_EQ(order(list), r.expected) << "from " << r.from << " to " << r.position;
        expect_indices(list);
    }
    kel_list list, other;
    fill(list, 2);
    fill(other, 2);
    EXPECT_FALSE(list.move_node(list.first_node(), 3));
    EXPECT_FALSE(list.move_node(other.first_node(), 0));
    list.set_index_upkeep(false);
    // Position 2 is within the list, so it is the switched-off index upkeep that makes this move
    // fail.
    EXPECT_FALSE(list.move_node(list.first_node(), 2));
}

TEST(List, RemoveRangeAndStepBack) {
    kel_list list;
    fill(list, 5);
    kel_list_node* fifth = list.node_at(5);
    // Both ends belong to the range, and the node after it is returned.
    EXPECT_EQ(list.remove_range(list.node_at(2), list.node_at(4)), fifth);
    EXPECT_EQ(order(list), (std::vector<int>{1, 5}));
    // first == last removes one node.
    list.remove_range(list.first_node(), list.first_node());
    EXPECT_EQ(order(list), (std::vector<int>{5}));

    // A range whose end is never met stops at the list's end with null.
    kel_list other;
    fill(other, 3);
    kel_list_node* stray = other.node_at(1);
    kel_list list2;
    fill(list2, 4);
    EXPECT_EQ(list2.remove_range(list2.node_at(3), stray), nullptr);
    EXPECT_EQ(order(list2), (std::vector<int>{1, 2}));

    // Deleting even items while walking forward.
    kel_list walk;
    fill(walk, 6);
    // Stepping back returns the node before the removed one, so next_node then reaches the one
    // after it: removing item 2 gives item 1, and the walk goes on to item 3. Item 1 is odd, so a
    // removed node has a predecessor here.
    for (kel_list_node* n = walk.first_node(); n; n = walk.next_node(n))
        if ((static_cast<int*>(n->data) - items) % 2 == 0) n = walk.remove_node_step_back(n);
    EXPECT_EQ(order(walk), (std::vector<int>{1, 3, 5}));
}

// The fourth argument puts the run after the target when true and before it when false. Positions
// given to node_at refer to the order left by the previous move, not to item numbers.
TEST(List, MoveRun) {
    kel_list list;
    fill(list, 6);
    // 2..3 after 5
    list.move_run(list.node_at(2), list.node_at(3), list.node_at(5), true, true);
    EXPECT_EQ(order(list), (std::vector<int>{1, 4, 5, 2, 3, 6}));
    EXPECT_FALSE(list.indices_valid());
    // the head run before the last node
    list.renumber();
    // Positions 1 and 2 now hold items 1 and 4.
    list.move_run(list.node_at(1), list.node_at(2), list.node_at(6), false, true);
    EXPECT_EQ(order(list), (std::vector<int>{5, 2, 3, 1, 4, 6}));
    // before the head: the run becomes the head
    list.renumber();
    list.move_run(list.node_at(5), list.node_at(6), list.node_at(1), false, true);
    EXPECT_EQ(order(list), (std::vector<int>{4, 6, 5, 2, 3, 1}));
    // refused with check: target inside the run, last before first
    list.renumber();
    list.move_run(list.node_at(2), list.node_at(4), list.node_at(3), true, true);
    list.move_run(list.node_at(4), list.node_at(2), list.node_at(1), true, true);
    EXPECT_EQ(order(list), (std::vector<int>{4, 6, 5, 2, 3, 1}));
}

// Nodes move between lists without being freed or allocated: taken from
// the front, appended at the end, their data with them; indices stay
// right where append keeps them.
TEST(List, NodesMoveBetweenListsWithoutAllocation) {
    kel_list a, b;
    fill(a, 5);
    ASSERT_TRUE(b.append(item(6)));
    kel_list_node* first = a.first_node();
    {
        // Allocations fail until the closing brace, so these calls can succeed only by reusing the
        // nodes themselves.
        kel_alloc::fail_scope no_memory(1);
        kel_list_node* taken = a.take_first_node();
        ASSERT_EQ(taken, first);
        EXPECT_EQ(taken->data, item(1));
        EXPECT_EQ(b.append_node(taken), taken);
        EXPECT_EQ(b.append_node(a.take_first_node())->data, item(2));
    }
    EXPECT_EQ(order(a), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(order(b), (std::vector<int>{6, 1, 2}));
    // The nodes left in a were numbered 3 to 5, so they no longer match their positions; b grew
    // only at its end.
    EXPECT_FALSE(a.indices_valid());
    a.renumber();
    EXPECT_EQ(a.first_node()->index, 1u);
    EXPECT_TRUE(b.indices_valid());
    EXPECT_EQ(b.last_node()->index, 3u);
    while (kel_list_node* n = a.take_first_node()) ASSERT_TRUE(b.append_node(n));
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(a.take_first_node(), nullptr);
    // With no nodes left there is nothing misnumbered, so the emptied list counts as valid again.
    EXPECT_TRUE(a.indices_valid());
    EXPECT_EQ(order(b), (std::vector<int>{6, 1, 2, 3, 4, 5}));
    EXPECT_EQ(b.append_node(nullptr), nullptr);
    // The empty list takes a node as its first.
    ASSERT_TRUE(a.append_node(b.take_first_node()));
    EXPECT_EQ(order(a), (std::vector<int>{6}));
    EXPECT_EQ(a.first_node()->index, 1u);
}

TEST(List, SwappingNodes) {
    kel_list a, b;
    fill(a, 3);
    kel_list_node* first = a.first_node();
    {
        kel_alloc::fail_scope no_memory(1);
        a.swap_nodes(b);
    }
    EXPECT_EQ(order(a), (std::vector<int>{}));
    EXPECT_EQ(order(b), (std::vector<int>{1, 2, 3}));
    // The same address shows that the node itself changed lists and was not copied.
    EXPECT_EQ(b.first_node(), first);
    EXPECT_EQ(b.last_node()->index, 3u);
    ASSERT_TRUE(a.append(item(5)));
    // Now b is stale and a is valid; the swap must exchange that state along with the nodes.
    b.remove_node(b.first_node());
    a.swap_nodes(b);
    EXPECT_EQ(order(a), (std::vector<int>{2, 3}));
    EXPECT_FALSE(a.indices_valid());
    EXPECT_EQ(order(b), (std::vector<int>{5}));
    EXPECT_TRUE(b.indices_valid());
}

TEST(List, FailedAllocationLeavesTheListUnchanged) {
    kel_list list;
    fill(list, 2);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(list.append(item(3)), nullptr);
        EXPECT_EQ(list.insert_after(nullptr, item(3)), nullptr);
        kel_list other;
        EXPECT_EQ(list.append_list(list), nullptr);
    }
    EXPECT_EQ(order(list), (std::vector<int>{1, 2}));
    expect_indices(list);
    // The source grows while it is copied, so copying has to stop after the original two nodes.
    EXPECT_NE(list.append_list(list), nullptr);
    EXPECT_EQ(order(list), (std::vector<int>{1, 2, 1, 2}));
    // Nodes 2 and 4 both carry item 2; the search returns the first.
    EXPECT_EQ(list.find_node(item(2)), list.node_at(2));
    EXPECT_TRUE(list.contains_node(list.node_at(4)));
}

TEST(List, ClearOfADerivedListRunsItsOwnRemoveAll) {
    // Counts its nodes before the base call empties the list. The total is kept outside because it
    // is read after the list is gone.
    struct owning_list : kel_list {
        int* released;
        explicit owning_list(int* r) : released(r) {}
        kel_list_node* remove_all() override {
            *released += static_cast<int>(count());
            return kel_list::remove_all();
        }
    };
    int released = 0;
    auto* list = kel_create<owning_list>(&released);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->append(item(1)));
    ASSERT_TRUE(list->append(item(2)));
    // A virtual call from the base destructor would reach only the base's remove_all, so the total
    // of 2 shows that the override ran while the object was still whole.
    kel_object::discard(list);
    EXPECT_EQ(released, 2);
}
