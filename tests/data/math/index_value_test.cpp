/*
 * Checks that a new index and value record starts valid with its numbers at zero, and that its
 * public fields can be written directly.
 */
#include "data/math/index_value.h"

#include <gtest/gtest.h>

TEST(IndexValue, ANewRecordHoldsZerosAndIsValid) {
    kel_owned<kel_index_value> record = kel_make<kel_index_value>();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->valid);
    EXPECT_EQ(record->index, 0);
    EXPECT_EQ(record->item, 0);
    EXPECT_EQ(record->value, 0.0);
    // The owner fills the fields directly.
    record->index = 4;
    record->item = 2;
    record->value = -1.5;
    EXPECT_EQ(record->item, 2);
}
