// The orders of the Bertin matrix brought in line with the inputs: stale
// and new ids, repeated ids, line compaction and reset, threshold repairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/statistics/bertin/bertin_order.h"

namespace bertin_order_test {

using ints = std::vector<std::int32_t>;
using texts = std::vector<std::string>;

// Gives a bare tq_bertin_order saved lists that no longer match the entities or inputs, lets
// synchronise repair them, and compares the lists it leaves. The saved column order wins over the
// order of the ids passed in, and ids not yet known go to the right. Here c comes first, so
// position 0 maps to entity 2 and entity 2 maps back to position 0. The last test skips
// synchronise, because groups are worked out from the thresholds alone.
TEST(BertinOrder, StaleIdsDropRepeatsKeptOnceNewIdsAppended) {
    tq_bertin_order o;
    o.column_ids = {"c", "gone", "a", "c", "b"};
    o.synchronise({"a", "b", "c", "d", ""}, 1);
    EXPECT_EQ(o.column_ids, (texts{"c", "a", "b", "d"}));
    EXPECT_EQ(o.position_to_entity, (ints{2, 0, 1, 3}));
    // The entity without id has no column.
    EXPECT_EQ(o.entity_to_position, (ints{1, 2, 0, 3, -1}));
}

struct line_case {
    const char* name;
    ints loaded;
    std::uint32_t inputs;
    ints thresholds;
    ints order;
    ints thresholds_after;
};

// Each case has ten columns, so 10 is the right edge: 12 is lowered to it and -2 raised to 0. With
// two inputs the order 2, 0, 1 loses its 2 and the rest keep their sequence. A repeated line is
// not compacted: the whole order falls back to the natural one, and that case keeps its 12.
TEST(BertinOrder, LinesAndThresholds) {
    const line_case cases[] = {
        {"three inputs to two", {2, 0, 1}, 2, {4}, {0, 1}, {4}},
        {"new inputs in natural order", {1, 0}, 4, {4}, {1, 0, 2, 3}, {4}},
        {"repeated line resets, thresholds untouched", {1, 1, 0}, 3, {12}, {0, 1, 2}, {12}},
        {"empty list gets the right edge", {0}, 1, {}, {0}, {10}},
        {"threshold beyond the columns lowered", {0}, 1, {3, 12}, {0}, {3, 10}},
        {"negative threshold raised to the left edge", {0}, 1, {-2}, {0}, {0}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        tq_bertin_order o;
        o.load_line_order(c.loaded);
        o.thresholds = c.thresholds;
        o.synchronise(texts{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, c.inputs);
        EXPECT_EQ(o.line_order, c.order);
        EXPECT_TRUE(o.line_order_valid());
        EXPECT_EQ(o.thresholds, c.thresholds_after);
    }
}

TEST(BertinOrder, OutOfRangeEntriesStayUnsetAndReset) {
    tq_bertin_order o;
    o.load_line_order({5, 0});
    EXPECT_EQ(o.line_order, (ints{-1, 0}));
    EXPECT_FALSE(o.line_order_valid());
    // Filling the hole with the absent line would give 1, 0; the expected result is the natural
    // order instead.
    o.synchronise({"a"}, 2);
    EXPECT_EQ(o.line_order, (ints{0, 1}));
    EXPECT_EQ(o.line_inverse, (ints{0, 1}));
}

TEST(BertinOrder, GroupsOfPositions) {
    struct group_case {
        ints thresholds;
        ints groups;  // positions 0..9
    };
    // A position's group is one more than the number of thresholds at or below it. With 3 and 7,
    // position 3 is already in group 2 and position 7 in group 3; with 5 twice, group 2 stays
    // empty.
    const group_case cases[] = {
        {{10}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {{3, 7}, {1, 1, 1, 2, 2, 2, 2, 3, 3, 3}},
        {{0}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {{5, 5}, {1, 1, 1, 1, 1, 3, 3, 3, 3, 3}},
    };
    for (const group_case& c : cases) {
        tq_bertin_order o;
        o.thresholds = c.thresholds;
        ints groups;
        for (std::uint32_t k = 0; k < 10; ++k) groups.push_back(o.group_of_position(k));
        EXPECT_EQ(groups, c.groups);
    }
}

}  // namespace bertin_order_test
