/*
 * Checks a growable array of void pointers whose positions start at 1, with 0 standing for "not
 * found" or "before the first". Cases compare stored addresses after inserting, removing, resizing
 * and appending, then repeat growth with allocations failing to see that the old items survive.
 * The last ones cover the optional mutex, which is requested at construction.
 */
#include <gtest/gtest.h>

#include "base/containers/table.h"
#include "base/system/alloc.h"

namespace {
int a, b, c, d;
void* P(int& x) { return &x; }
}  // namespace

TEST(Table, PositionsAreOneBasedAndZeroMeansNone) {
    kel_table t;
    EXPECT_EQ(t.get(0), nullptr);
    EXPECT_EQ(t.get(1), nullptr);
    EXPECT_EQ(t.items(), nullptr);
    EXPECT_TRUE(t.insert_after(0, P(b)));          // into an empty table
    EXPECT_TRUE(t.insert_after(0, P(a)));          // 0 = at the front
    EXPECT_TRUE(t.insert_after(t.count(), P(d)));  // count = append
    // The table goes from b to a, b, then a, b, d, and this call puts c behind position 2.
    EXPECT_TRUE(t.insert_after(2, P(c)));
    EXPECT_FALSE(t.insert_after(t.count() + 1, P(a)));
    ASSERT_EQ(t.count(), 4u);
    // The raw array counts from 0, so position n is items[n - 1].
    void** items = t.items();
    EXPECT_EQ(items[0], P(a));
    EXPECT_EQ(items[1], P(b));
    EXPECT_EQ(items[2], P(c));
    EXPECT_EQ(items[3], P(d));
    EXPECT_EQ(t.get(0), nullptr);
    EXPECT_EQ(t.get(5), nullptr);
    EXPECT_FALSE(t.set(0, P(a)));
    EXPECT_FALSE(t.set(5, P(a)));
    EXPECT_FALSE(t.remove(0));
    EXPECT_FALSE(t.remove(5));
    EXPECT_EQ(t.count(), 4u);
}

TEST(Table, RemoveFindResizeAndAppendTable) {
    kel_table t;
    ASSERT_TRUE(t.append(P(a)));
    ASSERT_TRUE(t.append(P(b)));
    ASSERT_TRUE(t.append(P(a)));
    EXPECT_EQ(t.find(P(a)), 1u);  // the lower position wins
    EXPECT_EQ(t.find(P(d)), 0u);
    EXPECT_TRUE(t.remove(1));
    EXPECT_EQ(t.get(1), P(b));
    // Removal closes the gap: a, b, a has become b, a.
    EXPECT_EQ(t.find(P(a)), 2u);

    EXPECT_TRUE(t.resize(5));
    EXPECT_EQ(t.get(2), P(a));
    // Slots gained by growing read as null; shrinking then drops items from the end.
    EXPECT_EQ(t.get(5), nullptr);
    EXPECT_TRUE(t.resize(1));
    EXPECT_EQ(t.count(), 1u);

    kel_table empty, other;
    EXPECT_TRUE(t.append_table(empty));
    EXPECT_EQ(t.count(), 1u);
    ASSERT_TRUE(other.append(P(c)));
    ASSERT_TRUE(other.append(P(d)));
    EXPECT_TRUE(t.append_table(other));
    ASSERT_EQ(t.count(), 3u);
    EXPECT_EQ(t.get(3), P(d));
    // The count to copy must be fixed before the table grows: b, c, d becomes b, c, d, b, c, d.
    EXPECT_TRUE(t.append_table(t));  // onto itself: doubles once
    EXPECT_EQ(t.count(), 6u);
    EXPECT_EQ(t.get(6), P(d));

    kel_table one;
    ASSERT_TRUE(one.append(P(a)));
    EXPECT_TRUE(one.remove(1));
    EXPECT_EQ(one.count(), 0u);
    // Emptied by removal, the table gives a null array just as a new one does.
    EXPECT_EQ(one.items(), nullptr);
    EXPECT_EQ(one.find(P(a)), 0u);
}

TEST(Table, FailedGrowthKeepsTheItems) {
    kel_table t;
    ASSERT_TRUE(t.append(P(a)));
    ASSERT_TRUE(t.append(P(b)));
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(t.resize(1000));
        EXPECT_FALSE(t.append_table(t));
        // May fail once the capacity is used up: the items are checked below.
        for (int i = 0; i < 10; ++i) (void)t.append(P(c));
    }
    ASSERT_GE(t.count(), 2u);
    EXPECT_EQ(t.get(1), P(a));
    EXPECT_EQ(t.get(2), P(b));
    // Appends that still fitted must have landed behind the two old items.
    for (std::uint32_t i = 3; i <= t.count(); ++i) EXPECT_EQ(t.get(i), P(c));
}

TEST(Table, MutexIsRecursiveAndOptional) {
    kel_table plain;
    plain.lock();  // no mutex: does nothing
    plain.unlock();
    EXPECT_FALSE(plain.has_mutex());
    kel_owned<kel_table> shared = kel_make<kel_table>(true);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->has_mutex());
    shared->lock();
    // The same thread locks again, which would block forever on a mutex that is not recursive.
    // Each lock is matched by its own unlock below.
    shared->lock();
    ASSERT_TRUE(shared->append(P(a)));
    shared->unlock();
    shared->unlock();
}

TEST(Table, FailedMutexMakesCreationFail) {
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(kel_make<kel_table>(true), nullptr);
    }
    // The same call succeeds after the scope ends, so the null above came from the failed
    // allocation and not from the argument.
    EXPECT_NE(kel_make<kel_table>(true), nullptr);
}
