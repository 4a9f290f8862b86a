/*
 * Exercises kel_array, a growable array with positions counted from 1 whose item type is fixed by
 * the first setter called on it. Small helpers turn a whole array into a vector or one string, so
 * that contents and gaps can be compared in a single check. Ownership is watched from outside
 * through counters of deleted strings and paths, which a test sets to 0 before it relies on them.
 * Memory failures come from kel_alloc::fail_scope objects that act until their block ends, so the
 * same array can be used again right after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/vector.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/base/containers/counted_string.h"

namespace {

using containers_test::counted;
using containers_test::counted_string;
using containers_test::strings_deleted;

// get_int gives 0 on a type mismatch, so an array of another type comes out here as count() zeros
// and not as an error.
std::vector<std::int32_t> ints_of(const kel_array& a) {
    std::vector<std::int32_t> v;
    for (std::uint32_t p = 1; p <= a.count(); ++p) v.push_back(a.get_int(p));
    return v;
}

// A null item becomes "-", which makes gaps visible: null, null, "z" reads "--z". A string whose
// text is "-" would look the same, so tests using this avoid such texts.
std::string texts_of(const kel_array& a) {
    std::string out;
    for (std::uint32_t p = 1; p <= a.count(); ++p) {
        kel_string* s = a.get_string(p);
        out += s ? s->get_text() : "-";
    }
    return out;
}

// ASSERT_TRUE returns from this helper only, not from the test that called it, and needs a
// function returning void. Position i receives the value i, so a moved item can be recognised by
// its number.
void fill_ints(kel_array& a, std::int32_t n) {
    for (std::int32_t i = 1; i <= n; ++i) ASSERT_TRUE(a.set_int(static_cast<std::uint32_t>(i), i));
}

}  // namespace

// Storing at position 3 of an empty array makes the count 3. Positions 1 and 2 then exist too and
// hold the fill value of the type.
TEST(TypedArray, FirstStoreFixesTypeAndFillsGap) {
    kel_array a;
    EXPECT_EQ(a.get_type(), kel_array::untyped);
    EXPECT_EQ(a.count(), 0u);
    EXPECT_TRUE(a.set_double(3, 1.5));
    EXPECT_EQ(a.get_type(), kel_array::type_double);
    EXPECT_EQ(a.count(), 3u);
    EXPECT_EQ(a.get_double(1), 0.0);
    EXPECT_EQ(a.get_double(2), 0.0);
    EXPECT_EQ(a.get_double(3), 1.5);
    // Type mismatch, position 0 and positions beyond count give fallbacks.
    EXPECT_EQ(a.get_int(3), 0);
    EXPECT_EQ(a.get_string(3), nullptr);
    EXPECT_EQ(a.get_double(0), 0.0);
    EXPECT_EQ(a.get_double(4), 0.0);
    // A null pointer tells a mismatch apart from a stored number, which the 0 from get_int cannot
    // do.
    EXPECT_EQ(a.int_at(3), nullptr);
    EXPECT_FALSE(a.set_int(1, 7));
    // The refused set_int before this must not have written anything into the double at position
    // 1.
    EXPECT_EQ(a.get_double(1), 0.0);

    // A failing setter still types an untyped array.
    kel_array b;
    EXPECT_FALSE(b.set_int(0, 5));
    EXPECT_EQ(b.get_type(), kel_array::type_int);
    EXPECT_EQ(b.count(), 0u);
    // The type taken from the refused set_int is binding: a double is now turned away although the
    // array has no items.
    EXPECT_FALSE(b.set_double(1, 1.0));

    // Gap fills of the other value types.
    kel_array c, ch, by, s;
    ASSERT_TRUE(c.set_character(3, 0x263A));
    // 32 is the code of the space, so gaps made by set_character read as blanks. Gaps made by
    // set_char below hold 0 instead.
    EXPECT_EQ(c.get_character(1), 32u);
    EXPECT_EQ(c.get_character(2), 32u);
    EXPECT_EQ(c.get_character(3), 0x263Au);
    ASSERT_TRUE(ch.set_char(2, 'x'));
    EXPECT_EQ(ch.get_char(1), 0);
    EXPECT_EQ(ch.get_char(2), 'x');
    ASSERT_TRUE(by.set_byte(2, 200));
    EXPECT_EQ(by.get_byte(1), 0);
    EXPECT_EQ(by.get_byte(2), 200);
    ASSERT_TRUE(s.set_text(3, "z", kel_charset_win));
    // Gaps among strings are null pointers, not empty strings, so callers have to test the pointer
    // before using it.
    EXPECT_EQ(s.get_string(1), nullptr);
    EXPECT_EQ(s.get_string(2), nullptr);
    EXPECT_EQ(texts_of(s), "--z");
}

// A full array grows by half its capacity, rounded down: 15 + 7 = 22, 22 + 11 = 33, 33 + 16 = 49,
// and so on up to 109 + 54 = 163. Position 110 is the first that no longer fits into 109, which is
// why the loop runs that far.
TEST(TypedArray, CapacityGrowsByHalf) {
    kel_array a;
    EXPECT_FALSE(a.reserve(5));  // untyped
    EXPECT_EQ(a.capacity(), 0u);
    std::vector<std::uint32_t> capacities;
    for (std::uint32_t p = 1; p <= 110; ++p) {
        ASSERT_TRUE(a.set_int(p, static_cast<std::int32_t>(p)));
        // A capacity is noted only when it differs from the last one noted, so the vector lists
        // the growth steps and not one entry per store.
        if (capacities.empty() || capacities.back() != a.capacity()) capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{15, 22, 33, 49, 73, 109, 163}));
    for (std::uint32_t p = 1; p <= 110; ++p) ASSERT_EQ(a.get_int(p), static_cast<std::int32_t>(p));

    kel_array far;
    ASSERT_TRUE(far.set_double(40, 2.0));
    // A store far beyond the first step of 15 gets exactly the room it needs, 40 slots, and is not
    // rounded up to a value of the growth series.
    EXPECT_EQ(far.capacity(), 40u);
    EXPECT_EQ(far.count(), 40u);
}

TEST(TypedArray, FailedGrowthKeepsContents) {
    kel_array a;
    // Fifteen items fill the first buffer to the last slot, so the next store cannot succeed
    // without new memory.
    fill_ints(a, 15);
    ASSERT_EQ(a.capacity(), 15u);
    {
        // With one argument the failure lasts: the three calls below each ask for memory and each
        // is refused within the same scope.
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(a.set_int(16, 16));
        EXPECT_FALSE(a.resize(30));
        EXPECT_FALSE(a.reserve(100));
    }
    EXPECT_EQ(a.get_type(), kel_array::type_int);
    EXPECT_EQ(a.count(), 15u);
    EXPECT_EQ(a.capacity(), 15u);
    for (std::int32_t i = 1; i <= 15; ++i) EXPECT_EQ(a.get_int(static_cast<std::uint32_t>(i)), i);
    // The same store succeeds once the scope has ended, which shows that the failed attempts left
    // the array usable.
    EXPECT_TRUE(a.set_int(16, 16));
    EXPECT_EQ(a.capacity(), 22u);

    // Texts survive too, and the string that could not be stored is not
    // taken.
    kel_array t;
    // One store at 15 fills the buffer with fourteen nulls and one text, again leaving no free
    // slot.
    ASSERT_TRUE(t.set_text(15, "o", kel_charset_win));
    strings_deleted = 0;
    // A refused set_string leaves the string with the caller. The count of 0 shows that the array
    // did not delete it, and the later successful call can therefore hand over the same pointer.
    counted_string* extra = counted("x");
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(t.set_string(16, extra));
    }
    EXPECT_EQ(strings_deleted, 0);
    EXPECT_EQ(t.count(), 15u);
    // One side is a std::string because comparing two char pointers with EXPECT_EQ would compare
    // addresses, not text.
    EXPECT_EQ(t.get_string(15)->get_text(), std::string("o"));
    EXPECT_TRUE(t.set_string(16, extra));
}

// The deletions in order: "b" by the overwrite, "a" by remove_at, "d" by resize(2), "B" and "c" by
// clear, and finally "e" by the destructor, six in all.
TEST(TypedArray, OwnedStringsAreDeletedWhenReplacedRemovedOrCleared) {
    strings_deleted = 0;
    {
        kel_array a;
        ASSERT_TRUE(a.set_string(1, counted("a")));
        ASSERT_TRUE(a.set_string(2, counted("b")));
        ASSERT_TRUE(a.set_string(3, counted("c")));
        ASSERT_TRUE(a.set_string(4, counted("d")));
        ASSERT_TRUE(a.set_string(2, counted("B")));
        EXPECT_EQ(strings_deleted, 1);
        // Storing the string that stands there keeps it.
        ASSERT_TRUE(a.set_string(2, a.get_string(2)));
        EXPECT_EQ(strings_deleted, 1);
        EXPECT_TRUE(a.remove_at(1));
        EXPECT_EQ(strings_deleted, 2);
        EXPECT_EQ(texts_of(a), "Bcd");
        EXPECT_FALSE(a.remove_at(0));
        // Three items are left after the removal, so 4 is the first position past the end.
        EXPECT_FALSE(a.remove_at(4));
        EXPECT_TRUE(a.resize(2));
        EXPECT_EQ(strings_deleted, 3);
        EXPECT_EQ(a.capacity(), 15u);  // never shrinks
        a.clear();
        EXPECT_EQ(strings_deleted, 5);
        EXPECT_EQ(a.get_type(), kel_array::untyped);
        EXPECT_EQ(a.count(), 0u);
        // Unlike resize, clear gives up the buffer and the type as well, so the array could next
        // be filled with items of any type.
        EXPECT_EQ(a.capacity(), 0u);
        // One string is left in the array so that the closing brace has something to delete.
        ASSERT_TRUE(a.set_string(1, counted("e")));
    }
    EXPECT_EQ(strings_deleted, 6);  // the destructor deletes the rest
}

// set_text and set_string_copy build a new string for the array, while set_string takes over the
// one it is given. The caller therefore keeps its source and may change it afterwards.
TEST(TypedArray, TextAndCopySetters) {
    kel_array a;
    ASSERT_TRUE(a.set_text(1, "caf\xE9", kel_charset_win));
    // Byte E9 in the Windows charset is the letter that UTF-8 writes as C3 A9, so the charset
    // passed to set_text must have been kept with the text.
    EXPECT_EQ(a.get_string(1)->get_utf8(), std::string("caf\xC3\xA9"));
    kel_string source;
    source.set_text("copy", kel_charset_win);
    ASSERT_TRUE(a.set_string_copy(2, &source));
    EXPECT_NE(a.get_string(2), &source);
    source.set_text("changed", kel_charset_win);
    // The literal is in two pieces because a hex escape takes in all hex digits that follow it: in
    // "\xE9copy" the "c" would become part of the number.
    EXPECT_EQ(texts_of(a),
              "caf\xE9"
              "copy");
    EXPECT_FALSE(a.set_string_copy(3, nullptr));
    EXPECT_FALSE(a.set_text(3, nullptr, kel_charset_win));
    EXPECT_FALSE(a.set_text(0, "x", kel_charset_win));  // made, refused, deleted
    EXPECT_EQ(a.count(), 2u);

    kel_array numbers;
    ASSERT_TRUE(numbers.set_int(1, 1));
    // The array keeps its integer type and does not turn the text into a number. Both calls are
    // refused.
    EXPECT_FALSE(numbers.set_text(1, "x", kel_charset_win));
    EXPECT_FALSE(numbers.set_string_copy(1, &source));
    {
        // The first store already made room for 15 items, so position 3 needs no larger buffer.
        // What fails here is the making of the string.
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(a.set_text(3, "x", kel_charset_win));
    }
    EXPECT_EQ(a.count(), 2u);
}

// int_at and double_at give a pointer into the array's own storage, so a change made through it is
// what the getters return next. A wrong position or type gives null, which callers must check
// before dereferencing.
TEST(TypedArray, NumbersUpdateInPlace) {
    kel_array a;
    fill_ints(a, 3);
    *a.int_at(2) += 40;
    EXPECT_EQ(a.get_int(2), 42);
    EXPECT_EQ(a.int_at(0), nullptr);
    EXPECT_EQ(a.int_at(4), nullptr);
    EXPECT_EQ(a.double_at(1), nullptr);
    kel_array d;
    // Only position 2 is stored, so the pointer taken below leads to a gap item. Gap items can be
    // written like any other.
    ASSERT_TRUE(d.set_double(2, 1.0));
    *d.double_at(1) = -3.5;
    EXPECT_EQ(d.get_double(1), -3.5);
}

// Moves with A B C D E = 1 2 3 4 5; target is the item the run follows.
TEST(TypedArray, MoveRangeAtBothEnds) {
    // All positions are counted before the move, and first and last are both part of the run. A
    // target of 0 puts the run in front of item 1. With {2, 3, 5}, items 2 and 3 step out, 4 and 5
    // close up, and the run lands behind them: 1 4 5 2 3.
    struct row {
        std::uint32_t first, last, target;
        bool ok;
        std::vector<std::int32_t> result;
    };
    // Also the expected result of every refused move: a refusal must leave the order alone.
    const std::vector<std::int32_t> same{1, 2, 3, 4, 5};
    // Refused are runs that would stay where they are, where target lies in the run or just before
    // it as in {2, 4, 3}, and positions that do not exist: a first of 0, a first or last past 5, a
    // last before first, a target past 5.
    const row rows[] = {
        {2, 3, 5, true, {1, 4, 5, 2, 3}},  // towards the end, to the very end
        {4, 5, 1, true, {1, 4, 5, 2, 3}},  // towards the front
        {2, 3, 1, false, same},            // would not move
        {1, 2, 5, true, {3, 4, 5, 1, 2}},  // first items to the end
        {4, 5, 0, true, {4, 5, 1, 2, 3}},  // last items to the front
        {5, 5, 0, true, {5, 1, 2, 3, 4}}, {1, 1, 5, true, {2, 3, 4, 5, 1}},
        {1, 1, 2, true, {2, 1, 3, 4, 5}}, {1, 1, 1, false, same},
        {3, 3, 1, true, {1, 3, 2, 4, 5}}, {1, 5, 0, false, same},  // the whole array never moves
        {1, 1, 0, false, same},           {2, 4, 4, false, same},
        {2, 4, 3, false, same},           {0, 2, 5, false, same},
        {6, 6, 0, false, same},           {3, 2, 5, false, same},
        {4, 6, 0, false, same},           {1, 2, 6, false, same},
        {2, 2, 0, true, {2, 1, 3, 4, 5}},
    };
    for (const row& r : rows) {
        // A new array for every row keeps one move from changing the start of the next.
        kel_array a;
        fill_ints(a, 5);
        EXPECT_EQ(a.move_range(r.first, r.last, r.target), r.ok) << r.first << " " << r.last << " " << r.target;
        EXPECT_EQ(ints_of(a), r.result) << r.first << " " << r.last << " " << r.target;
    }

    // Owned strings move with their items, each still owned once.
    kel_array s;
    // count() + 1 is worked out anew in each round, so the texts are appended one after the other.
    for (const char* t : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(s.set_text(s.count() + 1, t, kel_charset_win));
    // The first move gives C D E A B, and the second brings the last two back to the front, so the
    // order is the starting one again. The third move then turns A B C D E into A D E B C.
    ASSERT_TRUE(s.move_range(1, 2, 5));
    ASSERT_TRUE(s.move_range(4, 5, 0));
    EXPECT_EQ(texts_of(s), "ABCDE");
    ASSERT_TRUE(s.move_range(2, 3, 5));
    EXPECT_EQ(texts_of(s), "ADEBC");

    // Without room for the aside copy nothing moves.
    kel_array f;
    fill_ints(f, 5);
    {
        kel_alloc::fail_scope fail(1);
        // Both directions are tried, since a move towards the end and one towards the front shift
        // the other items in opposite ways.
        EXPECT_FALSE(f.move_range(2, 3, 5));
        EXPECT_FALSE(f.move_range(4, 5, 1));
    }
    EXPECT_EQ(ints_of(f), same);
}

TEST(TypedArray, Resize) {
    kel_array a;
    // Size 0 asks for nothing and succeeds even without a type. Size 5 would need items to be
    // filled in, and an untyped array has no fill value for them.
    EXPECT_TRUE(a.resize(0));
    EXPECT_FALSE(a.resize(5));
    fill_ints(a, 2);
    EXPECT_TRUE(a.resize(4));
    EXPECT_EQ(ints_of(a), (std::vector<std::int32_t>{1, 2, 0, 0}));
    EXPECT_TRUE(a.resize(4));
    EXPECT_TRUE(a.resize(1));
    EXPECT_EQ(ints_of(a), (std::vector<std::int32_t>{1}));
    // Growing again shows the gap value, not what stood there before.
    EXPECT_TRUE(a.resize(3));
    EXPECT_EQ(ints_of(a), (std::vector<std::int32_t>{1, 0, 0}));
    kel_array c;
    ASSERT_TRUE(c.set_character(1, 'A'));
    // Growing by resize fills with the same value as a store beyond the end, here the space with
    // code 32.
    ASSERT_TRUE(c.resize(3));
    EXPECT_EQ(c.get_character(3), 32u);
}

TEST(TypedArray, AssignCopiesDeeply) {
    kel_array source;
    ASSERT_TRUE(source.set_text(1, "one", kel_charset_win));
    ASSERT_TRUE(source.set_text(3, "three", kel_charset_mac));
    // The flag gives this array a mutex. assign replaces type, items and capacity but must leave
    // the mutex in place.
    kel_array copy(true);
    ASSERT_TRUE(copy.set_int(1, 9));
    ASSERT_TRUE(copy.assign(source));
    EXPECT_EQ(copy.get_type(), kel_array::type_string);
    EXPECT_EQ(copy.count(), 3u);
    // The copy is sized to the three items it holds, not to the 15 slots that a first store
    // reserves.
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_TRUE(copy.has_mutex());
    EXPECT_NE(copy.get_string(1), source.get_string(1));
    EXPECT_EQ(copy.get_string(2), nullptr);
    EXPECT_EQ(copy.get_string(3)->charset_id(), kel_charset_mac);
    // This deletes the source's strings. The copy can be read afterwards only because it holds
    // strings of its own.
    source.clear();
    EXPECT_EQ(texts_of(copy), "one-three");
    // Emptying the target first would destroy the source here, since both are the same array.
    EXPECT_TRUE(copy.assign(copy));
    EXPECT_EQ(texts_of(copy), "one-three");

    kel_array numbers;
    fill_ints(numbers, 4);
    ASSERT_TRUE(copy.assign(numbers));
    EXPECT_EQ(ints_of(copy), ints_of(numbers));
    kel_array empty;
    // Copying an untyped array is a success, and it takes the type away from the target as well as
    // the items.
    ASSERT_TRUE(copy.assign(empty));
    EXPECT_EQ(copy.get_type(), kel_array::untyped);
    EXPECT_EQ(copy.count(), 0u);

    // A copy that cannot get its buffer leaves the target as it was.
    ASSERT_TRUE(copy.assign(numbers));
    kel_array big;
    fill_ints(big, 20);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(copy.assign(big));
    }
    EXPECT_EQ(ints_of(copy), ints_of(numbers));
    // A text that cannot be copied stays null.
    kel_array texts;
    ASSERT_TRUE(texts.set_text(1, "a", kel_charset_win));
    ASSERT_TRUE(texts.set_text(2, "b", kel_charset_win));
    {
        // With false as second argument only the second allocation fails, so "b" is still copied.
        // assign reports success all the same, and the lost text shows only as a null item.
        kel_alloc::fail_scope fail(2, false);  // the first string's text
        ASSERT_TRUE(copy.assign(texts));
    }
    EXPECT_EQ(copy.count(), 2u);
    EXPECT_EQ(copy.get_string(1), nullptr);
    EXPECT_EQ(texts_of(copy), "-b");
}

// The distance is the root of the summed squared differences over the positions both arrays have.
// For (0, 0) and (3, 4, 9) the 9 is left out, giving the root of 9 + 16, which is 5.
TEST(TypedArray, Statistics) {
    kel_array a, b;
    ASSERT_TRUE(a.set_double(2, 0.0));  // (0, 0)
    ASSERT_TRUE(b.set_double(1, 3.0) && b.set_double(2, 4.0) && b.set_double(3, 9.0));
    double d = -1.0;
    ASSERT_TRUE(a.distance_to(b, d));
    EXPECT_DOUBLE_EQ(d, 5.0);  // only the common length counts
    ASSERT_TRUE(b.distance_to(a, d));
    EXPECT_DOUBLE_EQ(d, 5.0);
    kel_array empty_typed, ints;
    // Calling a setter with position 0 yields an array that has a type but no items. Its distance
    // to b sums nothing and is 0.0, not a refusal.
    EXPECT_FALSE(empty_typed.set_double(0, 1.0));  // refused, but typed now
    ASSERT_TRUE(empty_typed.distance_to(b, d));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(ints.set_int(1, 3));
    // -1.0 cannot be a distance, so finding it unchanged below proves that refused calls do not
    // write the result.
    d = -1.0;
    EXPECT_FALSE(ints.distance_to(b, d));
    EXPECT_FALSE(b.distance_to(ints, d));
    EXPECT_EQ(d, -1.0);

    // Adding (0, 0) leaves b at 3, 4, 9, the values that the division further down starts from.
    ASSERT_TRUE(b.add_array(a));  // shorter other: the third item stays
    EXPECT_EQ(b.get_double(3), 9.0);
    kel_array c;
    ASSERT_TRUE(c.set_double(1, 1.0) && c.set_double(2, 1.0));
    ASSERT_TRUE(a.add_array(c));
    EXPECT_EQ(a.get_double(1), 1.0);
    EXPECT_EQ(a.get_double(2), 1.0);
    EXPECT_FALSE(a.add_array(ints));
    EXPECT_FALSE(ints.add_array(a));

    // The zero must be refused before any item is touched, as the unchanged 3.0 shows.
    EXPECT_FALSE(b.divide_by(0.0));
    EXPECT_EQ(b.get_double(1), 3.0);
    ASSERT_TRUE(b.divide_by(2.0));
    EXPECT_EQ(b.get_double(1), 1.5);
    EXPECT_EQ(b.get_double(2), 2.0);
    EXPECT_EQ(b.get_double(3), 4.5);
    EXPECT_FALSE(ints.divide_by(2.0));
    EXPECT_EQ(ints.get_int(1), 3);

    // Rows left without a value in a gap read 0.0 and count as such.
    kel_array gaps, ones;
    ASSERT_TRUE(gaps.set_double(3, 2.0));
    for (std::uint32_t p = 1; p <= 3; ++p) ASSERT_TRUE(ones.set_double(p, 1.0));
    ASSERT_TRUE(gaps.distance_to(ones, d));
    // The gaps array reads 0, 0, 2 against 1, 1, 1. Each difference is 1 in size, so the sum of
    // squares is 3.
    EXPECT_DOUBLE_EQ(d, std::sqrt(3.0));
    // Source and target are the same items here, so each one is doubled: 1 + 1 = 2.
    ASSERT_TRUE(ones.add_array(ones));  // onto itself
    EXPECT_EQ(ones.get_double(3), 2.0);
}

namespace {

int paths_deleted = 0;
struct counted_path : kel_path {
    // override compiles only because kel_path has a virtual destructor. For the same reason,
    // deleting through a kel_path pointer still reaches this counter.
    ~counted_path() override { ++paths_deleted; }
};
// The caller owns the result and is expected to pass it to set_path. EXPECT_TRUE is used because
// the ASSERT macros cannot stand in a function that returns a value.
counted_path* counted_path_of(const char* native) {
    auto* p = kel_create<counted_path>();
    EXPECT_TRUE(p->set_native_text(native));
    return p;
}
std::string native_of(const kel_array& a, std::uint32_t position) {
    kel_path* p = a.get_path(position);
    return p ? p->get_native_text() : "-";
}

// Colours come from the shared pool, which lives around each test.
class TypedArrayColors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kel_color_pool_init()); }
    void TearDown() override { kel_color_pool_cleanup(); }
};

}  // namespace

TEST(TypedArray, PathsAreOwned) {
    paths_deleted = 0;
    {
        kel_array a;
        ASSERT_TRUE(a.set_path(3, counted_path_of("/data/maps/europe.vxf")));
        EXPECT_EQ(a.get_type(), kel_array::type_path);
        EXPECT_EQ(a.get_path(1), nullptr);
        EXPECT_EQ(native_of(a, 3), "/data/maps/europe.vxf");
        ASSERT_TRUE(a.set_path(1, counted_path_of("/a")));
        ASSERT_TRUE(a.set_path(1, counted_path_of("/b")));
        EXPECT_EQ(paths_deleted, 1);
        ASSERT_TRUE(a.set_path(1, a.get_path(1)));
        EXPECT_EQ(paths_deleted, 1);
        EXPECT_FALSE(a.set_string(1, nullptr));
        EXPECT_EQ(a.get_string(1), nullptr);

        kel_path source;
        ASSERT_TRUE(source.set_native_text("/home/user/doc.tq"));
        ASSERT_TRUE(a.set_path_copy(2, &source));
        EXPECT_NE(a.get_path(2), &source);
        EXPECT_TRUE(a.get_path(2)->equals(&source));
        EXPECT_FALSE(a.set_path_copy(4, nullptr));

        kel_array copy;
        ASSERT_TRUE(copy.assign(a));
        EXPECT_NE(copy.get_path(2), a.get_path(2));
        EXPECT_EQ(native_of(copy, 1), "/b");
        EXPECT_EQ(native_of(copy, 3), "/data/maps/europe.vxf");

        // The order becomes europe, /b, doc. remove_at(2) then deletes "/b" and resize(1) deletes
        // the uncounted doc path, which leaves europe for clear.
        ASSERT_TRUE(a.move_range(3, 3, 0));
        EXPECT_EQ(native_of(a, 1), "/data/maps/europe.vxf");
        EXPECT_EQ(native_of(a, 2), "/b");
        EXPECT_TRUE(a.remove_at(2));
        EXPECT_EQ(paths_deleted, 2);
        EXPECT_TRUE(a.resize(1));
        EXPECT_EQ(a.count(), 1u);
        EXPECT_EQ(native_of(a, 1), "/data/maps/europe.vxf");
        a.clear();
        EXPECT_EQ(paths_deleted, 3);  // the copy at 2 was a plain path
    }
    // The array named copy dies at the brace with three paths of its own, yet the count stays at
    // 3: assign made plain paths, not counted ones.
    EXPECT_EQ(paths_deleted, 3);
}

TEST(TypedArray, VectorsAndBoxesByValue) {
    kel_array v;
    ASSERT_TRUE(v.set_vector(3, kel_vector(1.0, -2.0, 3.5)));
    EXPECT_EQ(v.get_type(), kel_array::type_vector);
    EXPECT_EQ(v.get_vector(1), kel_vector_zero);
    EXPECT_EQ(v.get_vector(3), kel_vector(1.0, -2.0, 3.5));
    EXPECT_EQ(v.get_vector(4), kel_vector_zero);
    EXPECT_FALSE(v.set_bounds(1, kel_bounds()));
    for (std::uint32_t p = 1; p <= 20; ++p) ASSERT_TRUE(v.set_vector(p, kel_vector(p, 2.0 * p, 0.0)));
    // The order is now 1, 18, 19, 20, 2, 3 and so on, so position 2 holds vector 18 and position 5
    // holds vector 2. Removing position 1 then brings 18 to the front.
    ASSERT_TRUE(v.move_range(18, 20, 1));
    EXPECT_EQ(v.get_vector(2), kel_vector(18.0, 36.0, 0.0));
    EXPECT_EQ(v.get_vector(5), kel_vector(2.0, 4.0, 0.0));
    ASSERT_TRUE(v.remove_at(1));
    EXPECT_EQ(v.get_vector(1), kel_vector(18.0, 36.0, 0.0));
    EXPECT_EQ(v.count(), 19u);

    kel_array b;
    const kel_bounds box(kel_vector(-1.0, -2.0, 0.0), kel_vector(4.0, 5.0, 6.0));
    ASSERT_TRUE(b.set_bounds(2, box));
    EXPECT_EQ(b.get_bounds(1).min, kel_vector_zero);
    EXPECT_EQ(b.get_bounds(1).max, kel_vector_zero);
    EXPECT_EQ(b.get_bounds(2).min, box.min);
    EXPECT_EQ(b.get_bounds(2).max, box.max);
    EXPECT_EQ(b.get_vector(2), kel_vector_zero);  // another type
    ASSERT_TRUE(b.resize(4));
    EXPECT_EQ(b.get_bounds(4).max, kel_vector_zero);
    kel_array copy;
    ASSERT_TRUE(copy.assign(b));
    EXPECT_EQ(copy.get_bounds(2).max, box.max);
}

TEST_F(TypedArrayColors, SharedColoursAreNotOwned) {
    kel_array a;
    const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
    ASSERT_TRUE(a.set_color(3, red));
    EXPECT_EQ(a.get_type(), kel_array::type_color);
    // The pointers themselves are compared, so a gap refers to the shared white object and not to
    // an equal colour made for the array.
    EXPECT_EQ(a.get_color(1), kel_color_white);  // the gap is white
    EXPECT_EQ(a.get_color(2), kel_color_white);
    EXPECT_EQ(a.get_color(3), red);
    ASSERT_TRUE(a.resize(5));
    EXPECT_EQ(a.get_color(5), kel_color_white);
    ASSERT_TRUE(a.set_color(3, kel_color_blue));
    // Blue moves down from position 3 to 2, which is where the copy is checked below.
    EXPECT_TRUE(a.remove_at(1));
    kel_array copy;
    ASSERT_TRUE(copy.assign(a));
    EXPECT_EQ(copy.get_color(2), kel_color_blue);
    a.clear();
    copy.clear();
    // The pool still holds them: nothing was deleted by the arrays.
    EXPECT_EQ(kel_color_pool_get_rgb(255, 0, 0), red);
    EXPECT_EQ(red->red, 255);
}
