// The Bertin matrix module: its groups per map object, the keys it saves
// and the repairs of a load, the inputs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/mod_gen.h"
#include "modules/statistics/bertin/mod_bertin.h"
#include "tests/modules/statistics/bertin/bertin_setup.h"

namespace mod_bertin_test {

using bertin_test::bertin_setup;
using bertin_test::bytes;
using bertin_test::doubles;
using bertin_test::ints;
using bertin_test::texts;

const doubles ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST(ModBertin, ThresholdsGiveGroupsAndLabels) {
    struct group_case {
        ints thresholds;
        ints classes;
        texts labels;
    };
    const group_case cases[] = {
        {{10}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {"Class Nb 1", "Class Nb 2"}},
        {{3, 7}, {1, 1, 1, 2, 2, 2, 2, 3, 3, 3}, {"Class Nb 1", "Class Nb 2", "Class Nb 3"}},
        {{0}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {"Class Nb 1", "Class Nb 2"}},
        {{5, 2}, {1, 1, 1, 1, 1, 3, 3, 3, 3, 3}, {"Class Nb 1", "Class Nb 2", "Class Nb 3"}},
    };
    for (const group_case& c : cases) {
        bertin_setup s({ten});
        ASSERT_TRUE(s.link());
        s.load({}, {}, c.thresholds);
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.classes(), c.classes);
        EXPECT_EQ(s.labels(), c.labels);
        EXPECT_EQ(s.bertin->get_class_count(), static_cast<std::int16_t>(c.labels.size()));
        EXPECT_EQ(s.flags(), bytes(10, 0));
    }
}

TEST(ModBertin, LoadRepairsThresholdsAndLowersThemAtCompute) {
    bertin_setup s({ten});
    ASSERT_TRUE(s.link());
    s.load({}, {}, {5, 2});
    EXPECT_EQ(s.bertin->order().thresholds, (ints{5, 5}));
    s.load({}, {}, {12});
    EXPECT_EQ(s.bertin->order().thresholds, (ints{12}));
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.bertin->order().thresholds, (ints{10}));
    // A list entry of another type: one threshold at the right edge.
    kel_owned<kel_data_tree> tree(s.bertin->save_parameters());
    ASSERT_TRUE(tree);
    kel_data_tree* list = tq_tree_put_list(tree.get(), "thresholds", kel_dt_integer_list);
    ASSERT_TRUE(tq_tree_append_integer(list, 3));
    ASSERT_TRUE(tq_tree_append_text(list, "x", 1));
    ASSERT_TRUE(s.bertin->load_parameters(tree.get()));
    EXPECT_EQ(s.bertin->order().thresholds, (ints{10}));
}

TEST(ModBertin, ColumnOrderFollowsSavedIdsAndGroupsFollowColumns) {
    // "e9" is stale; "e3" is new and goes to the right.
    bertin_setup s({{1, 2, 3}}, {"e1", "e2", "e3"});
    ASSERT_TRUE(s.link());
    s.load({"e2", "e9", "e1"}, {}, {1});
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.bertin->order().column_ids, (texts{"e2", "e1", "e3"}));
    // e2 stands left of the boundary.
    EXPECT_EQ(s.classes(), (ints{2, 1, 2}));
    EXPECT_EQ(s.bertin->minimum_index, 2);
    EXPECT_EQ(s.bertin->maximum_index, 1);
}

TEST(ModBertin, ObjectWithoutColumnIsUnavailable) {
    // The object without id has no entity id, so no column and no group.
    bertin_setup s({{1, 2, 3}}, {"e1", "", "e3"});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.bertin->order().column_ids, (texts{"e1", "e3"}));
    EXPECT_EQ(s.classes(), (ints{1, 0, 1}));
    EXPECT_EQ(s.flags(), (bytes{0, 1, 0}));
    // The sheet shows a group for the two entities with a column only.
    std::uint32_t shown = 0;
    for (std::uint32_t row = 1; row <= s.bertin->get_row_count() + 1; ++row)
        if (const void* v = s.bertin->get_value(row)) {
            EXPECT_EQ(*static_cast<const std::int32_t*>(v), 1);
            ++shown;
        }
    EXPECT_EQ(shown, 2u);
}

// An entity with no value in any line stands in no group: unavailable,
// class 0, whatever column it is in; one value in any line gives it its
// column's group.
TEST(ModBertin, EntitiesWithoutValuesGetNoGroup) {
    bertin_setup s({{1, 2, 3, 4}, {5, 6, 7, 8}}, {}, {{0, 1, 1, 0}, {0, 1, 0, 1}});
    ASSERT_TRUE(s.link());
    s.load({}, {}, {2});
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.classes(), (ints{1, 0, 2, 2}));
    EXPECT_EQ(s.flags(), (bytes{0, 1, 0, 0}));
    EXPECT_EQ(s.bertin->minimum_index, 1);
    EXPECT_EQ(s.bertin->maximum_index, 3);
}

TEST(ModBertin, SavesEveryKeyAndReadsItBack) {
    bertin_setup s({ten, ten, ten});
    ASSERT_TRUE(s.link());
    s.load({}, {2, 0, 1}, {3, 7});
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.bertin->save_parameters());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->set_child_boolean("same_scale", 1));
    ASSERT_TRUE(tree->set_child_boolean("truncate_titles", 1));
    ASSERT_TRUE(kel_dt_typed_child(tree.get(), "col_id", kel_dt_string_list));
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "col_id", kel_dt_string_list)->child_count(), 10u);
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "line_number", kel_dt_integer_list)->child_count(), 3u);

    bertin_setup t({ten, ten, ten});
    ASSERT_TRUE(t.link());
    ASSERT_TRUE(t.bertin->load_parameters(tree.get()));
    EXPECT_TRUE(t.bertin->same_scale());
    EXPECT_FALSE(t.bertin->start_from_zero());
    EXPECT_TRUE(t.bertin->truncate_titles());
    EXPECT_EQ(t.bertin->order().line_order, (ints{2, 0, 1}));
    EXPECT_EQ(t.bertin->order().line_inverse, (ints{1, 2, 0}));
    EXPECT_EQ(t.bertin->order().thresholds, (ints{3, 7}));
    EXPECT_EQ(t.bertin->order().column_ids, s.bertin->order().column_ids);
}

TEST(ModBertin, FewerInputsCompactTheLineOrder) {
    bertin_setup s({ten, ten, ten});
    ASSERT_TRUE(s.link());
    s.load({}, {2, 0, 1}, {});
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.bertin->order().line_order, (ints{2, 0, 1}));
    s.parents[2]->unlink_child(s.bertin);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.bertin->order().line_order, (ints{0, 1}));
}

TEST(ModBertin, InputsOnAnotherMapAreRefused) {
    bertin_setup s({ten});
    bertin_setup other({ten});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(other.first->can_feed(s.bertin) && other.first->link_child(s.bertin));
    EXPECT_FALSE(s.run());
    const auto messages = messages_of(*s.bertin);
    EXPECT_NE(std::find(messages.begin(), messages.end(), kel_message_utf8("err_mod_input_not_set")), messages.end());
}

}  // namespace mod_bertin_test
