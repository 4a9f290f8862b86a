/*
 * Exercises a set of typed columns whose cells are addressed by row, then column, both counted
 * from 1. Columns come from set_column_count; the first write to a column fixes its type and
 * lengthens it to the row written. Strings and paths handed to the set become its own even when
 * the write is refused, which the tests follow through the shared strings_deleted counter or a
 * leak checker. The set is also a kel_table, but its changing table operations are refused so that
 * its items stay columns.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/containers/array_set.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/base/containers/counted_string.h"

namespace {

using containers_test::counted;
using containers_test::strings_deleted;

}  // namespace

TEST(ArraySet, CellsAndColumnTypes) {
    kel_array_set set;
    // An empty set has no column 1 either, and a write does not create one: set_double fails until
    // set_column_count has run.
    EXPECT_EQ(set.count(), 0u);
    EXPECT_EQ(set.column(1), nullptr);
    EXPECT_EQ(set.column(0), nullptr);
    EXPECT_FALSE(set.set_double(1, 1, 1.0));

    ASSERT_TRUE(set.set_column_count(3));
    ASSERT_EQ(set.count(), 3u);
    for (std::uint32_t c = 1; c <= 3; ++c) {
        ASSERT_NE(set.column(c), nullptr);
        EXPECT_EQ(set.column(c)->get_type(), kel_array::untyped);
        EXPECT_FALSE(set.column(c)->has_mutex());
    }
    EXPECT_EQ(set.column(4), nullptr);

    // The row comes first: this writes row 5 of column 2. The column grows from 0 to 5 cells, and
    // the skipped rows 1 to 4 read as 0.0.
    ASSERT_TRUE(set.set_double(5, 2, 1.0));
    EXPECT_EQ(set.column(2)->get_type(), kel_array::type_double);
    EXPECT_EQ(set.column(2)->count(), 5u);
    for (std::uint32_t r = 1; r <= 4; ++r) EXPECT_EQ(set.column(2)->get_double(r), 0.0);
    EXPECT_EQ(set.column(2)->get_double(5), 1.0);
    EXPECT_FALSE(set.set_int(1, 2, 7));  // column 2 holds doubles
    EXPECT_EQ(set.column(2)->get_double(1), 0.0);

    // Columns have their own lengths; a row beyond reads the fallback.
    ASSERT_TRUE(set.set_int(1, 1, 7));
    ASSERT_TRUE(set.set_char(2, 3, 'q'));
    EXPECT_EQ(set.column(1)->count(), 1u);
    EXPECT_EQ(set.column(1)->get_int(2), 0);
    EXPECT_EQ(set.get_char(2, 3), 'q');
    EXPECT_EQ(set.get_char(9, 3), 0);
    EXPECT_EQ(set.get_char(2, 4), 0);
    EXPECT_EQ(set.get_string(1, 4), nullptr);
    EXPECT_FALSE(set.set_char(1, 4, 'x'));
    EXPECT_FALSE(set.set_int(0, 1, 1));
}

TEST(ArraySet, TakesStringsInEveryCase) {
    // The counter is shared by every test using counted strings, so it starts from 0 here. Each
    // refused set_string must raise it by exactly one, giving 1, 2, 3; an accepted string leaves
    // it at 3.
    strings_deleted = 0;
    kel_array_set set;
    ASSERT_TRUE(set.set_column_count(3));
    EXPECT_FALSE(set.set_string(1, 4, counted("s")));  // no column 4
    EXPECT_EQ(strings_deleted, 1);
    ASSERT_TRUE(set.set_double(1, 1, 1.0));
    EXPECT_FALSE(set.set_string(1, 1, counted("s")));  // a column of doubles
    EXPECT_EQ(strings_deleted, 2);
    EXPECT_FALSE(set.set_string(0, 2, counted("s")));  // row 0
    EXPECT_EQ(strings_deleted, 3);
    ASSERT_TRUE(set.set_string(2, 2, counted("kept")));
    EXPECT_EQ(strings_deleted, 3);
    EXPECT_EQ(set.get_string(1, 2), nullptr);
    EXPECT_STREQ(set.get_string(2, 2)->get_text(), "kept");

    // The source lives on the stack, so the set must store a copy and never take this pointer.
    kel_string source;
    source.set_text("copied", kel_charset_win);
    ASSERT_TRUE(set.set_string_copy(3, 2, &source));
    EXPECT_NE(set.get_string(3, 2), &source);
    EXPECT_FALSE(set.set_string_copy(1, 5, &source));

    // Narrowing deletes the columns beyond with their contents.
    ASSERT_TRUE(set.set_column_count(1));
    // Only "kept" adds to the count, from 3 to 4. The copied text was made from a plain
    // kel_string, which does not count its destruction.
    EXPECT_EQ(strings_deleted, 4);
    EXPECT_EQ(set.count(), 1u);
    EXPECT_EQ(set.column(2), nullptr);
    EXPECT_EQ(set.column(1)->get_double(1), 1.0);
    set.clear();
    EXPECT_EQ(set.count(), 0u);
}

TEST(ArraySet, TableOperationsAreClosed) {
    kel_array_set set;
    ASSERT_TRUE(set.set_column_count(2));
    kel_array* first = set.column(1);
    kel_table& table = set;  // as outside callers see it
    // The address of an int is no column; an operation that accepted it would leave the set
    // treating it as an array.
    int dummy = 0;
    EXPECT_FALSE(table.resize(5));
    EXPECT_FALSE(table.set(1, &dummy));
    EXPECT_FALSE(table.insert_after(0, &dummy));
    EXPECT_FALSE(table.append(&dummy));
    kel_table other;
    // The other table holds an item, so the refusal below cannot come from having nothing to
    // append.
    ASSERT_TRUE(other.append(&dummy));
    EXPECT_FALSE(table.append_table(other));
    EXPECT_FALSE(table.remove(1));
    // find answers 0 even for a column that is present, while get and items still read the
    // columns.
    EXPECT_EQ(table.find(first), 0u);
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(table.get(1), first);
    EXPECT_EQ(table.get(3), nullptr);
    ASSERT_NE(table.items(), nullptr);
    EXPECT_EQ(table.items()[0], first);
}

TEST(ArraySet, AssignCopiesDeeply) {
    auto* source = kel_create<kel_array_set>();
    ASSERT_TRUE(source->set_column_count(3));
    ASSERT_TRUE(source->set_string(1, 1, counted("a")));
    ASSERT_TRUE(source->set_string(3, 1, counted("c")));
    ASSERT_TRUE(source->set_double(2, 2, 2.5));
    // The target starts wider, with an int in column 5, so assign must drop old columns as well as
    // copy new ones.
    kel_array_set copy;
    ASSERT_TRUE(copy.set_column_count(5));
    ASSERT_TRUE(copy.set_int(1, 5, 1));
    ASSERT_TRUE(copy.assign(*source));
    // The source goes before the checks, so a cell still shared with it would show up as a use of
    // freed memory.
    kel_object::discard(source);
    ASSERT_EQ(copy.count(), 3u);
    EXPECT_STREQ(copy.get_string(1, 1)->get_text(), "a");
    EXPECT_EQ(copy.get_string(2, 1), nullptr);
    EXPECT_STREQ(copy.get_string(3, 1)->get_text(), "c");
    EXPECT_EQ(copy.column(2)->get_double(2), 2.5);
    EXPECT_EQ(copy.column(3)->get_type(), kel_array::untyped);
}

TEST(ArraySet, ColumnsMadeBeforeAFailureStay) {
    kel_array_set set;
    {
        // The table grows by one column at a time: the second growth fails.
        kel_alloc::fail_scope fail(2);
        EXPECT_FALSE(set.set_column_count(4));
    }
    EXPECT_EQ(set.count(), 1u);
    EXPECT_NE(set.column(1), nullptr);
    // The retry keeps column 1 and adds the three still needed.
    ASSERT_TRUE(set.set_column_count(4));
    EXPECT_EQ(set.count(), 4u);
}

TEST(ArraySet, TakesPathsInEveryCase) {
    kel_array_set set;
    ASSERT_TRUE(set.set_column_count(2));
    auto* p = kel_create<kel_path>();
    ASSERT_TRUE(p->set_native_text("/tmp/a.txt"));
    ASSERT_TRUE(set.set_path(2, 1, p));
    // The same pointer comes back: set_path takes the object itself, so the test must not delete
    // p.
    EXPECT_EQ(set.column(1)->get_path(2), p);
    EXPECT_EQ(set.column(1)->get_type(), kel_array::type_path);
    // Refused (no column, another type): the path is deleted (the leak
    // checker sees any that is not).
    EXPECT_FALSE(set.set_path(1, 3, kel_create<kel_path>()));
    ASSERT_TRUE(set.set_int(1, 2, 5));
    EXPECT_FALSE(set.set_path(1, 2, kel_create<kel_path>()));
    kel_array_set copy;
    ASSERT_TRUE(copy.assign(set));
    EXPECT_NE(copy.column(1)->get_path(2), p);
    EXPECT_TRUE(copy.column(1)->get_path(2)->equals(p));
}
