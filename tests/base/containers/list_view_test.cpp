#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/string.h"

namespace {

// Two bases, so that the second sits at an offset inside the whole: a
// view that converted through the wrong type would hand back a pointer
// into the middle of the object.
struct left_part {
    int left = 1;
};
struct right_part {
    int right = 2;
};
struct whole : left_part, right_part {
    explicit whole(int n) : number(n) {}
    int number;
};

}  // namespace

TEST(ListView, WalksReadsAndConvertsTheItems) {
    whole items[] = {whole(1), whole(2), whole(3)};
    kel_list list;
    for (whole& w : items) ASSERT_TRUE(list.append(static_cast<right_part*>(&w)));

    const kel_list_view<whole, right_part> view(list);
    std::vector<int> walked;
    for (whole* w : view) walked.push_back(w->number);
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.count(), 3u);
    EXPECT_FALSE(view.empty());
    EXPECT_EQ(view.first(), &items[0]);
    EXPECT_EQ(view.last(), &items[2]);
    EXPECT_EQ(view.at(2), &items[1]);
    EXPECT_EQ(view.at(0), nullptr);
    EXPECT_EQ(view.at(4), nullptr);
    EXPECT_EQ((kel_list_item<whole, right_part>(list.node_at(3))), &items[2]);
    EXPECT_EQ((kel_list_item<whole, right_part>(nullptr)), nullptr);
    // The iterator knows its node, for callers that need the position.
    auto it = view.begin();
    ++it;
    EXPECT_EQ(it.node(), list.node_at(2));
}

TEST(ListView, NullAndEmptyListsAreEmptyViews) {
    kel_list empty;
    for (const kel_list_view<whole> view : {kel_list_view<whole>(nullptr), kel_list_view<whole>(empty)}) {
        EXPECT_TRUE(view.empty());
        EXPECT_EQ(view.begin(), view.end());
        EXPECT_EQ(view.first(), nullptr);
        EXPECT_EQ(view.last(), nullptr);
        EXPECT_EQ(view.at(1), nullptr);
    }
}

TEST(ListView, ReachesItemsAppendedDuringTheWalk) {
    whole items[] = {whole(1), whole(2), whole(3)};
    kel_list list;
    ASSERT_TRUE(list.append(&items[0]));
    std::vector<int> walked;
    for (whole* w : kel_list_view<whole>(list)) {
        walked.push_back(w->number);
        if (w->number < 3) {
            ASSERT_TRUE(list.append(&items[w->number]));
        }
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
}

TEST(ListView, DiscardItemsDisposesOfEveryItemAndEmptiesTheList) {
    kel_list list;
    for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(list.append(kel_create<kel_string>(text)));
    ASSERT_TRUE(list.append(nullptr));  // null items are passed over
    kel_discard_items<kel_string>(&list);
    EXPECT_EQ(list.count(), 0u);  // the sanitizer reports any string left behind
    kel_discard_items<kel_string>(nullptr);
}
