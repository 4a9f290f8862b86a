/*
 * Checks how column holders notify their views and how a key holder sorts rows. Posted
 * notifications wait in a queue until flush_notifications replays them in the calling thread,
 * while attaching or renaming a holder calls the view's handlers directly. A sort is asked of a
 * holder that must first be attached as key holder; it reads the values of the holder passed in
 * and leaves its result in the key holder's own sort items. Those items are reused by the next
 * sort, so the tests also look for values left over from the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/system/alloc.h"
#include "base/table_model/dt_displayer.h"
#include "base/table_model/dt_holder.h"
#include "base/text/string.h"

namespace {

using call = std::pair<int, kel_dt_holder*>;

// A view that records every handler call and keeps the attached holders
// as a data sheet does: position 1 the key holder, then the columns.
class recording_view : public kel_dt_displayer {
public:
    // Kind first, then holder. The kinds run from 0 to 9 in the order of the handlers below as
    // pairs: attached 0 and 1, detached 2 and 3, values ready 4 and 5, values cleared 6 and 7,
    // name changed 8 and 9. The even one is for a column, the odd one for the key holder.
    std::vector<call> calls;
    // Runs inside the handler, after the call is logged, so a test can post from there or copy the
    // calls to a list that outlives the view.
    std::function<void(int, kel_dt_holder*)> hook;

    // The comma operator logs first and changes the list second, so a hook still sees the columns
    // as they were before the attachment.
    void on_column_attached(kel_dt_holder* h) override { note(column_attached, h), columns_.push_back(h); }
    void on_key_attached(kel_dt_holder* h) override { note(key_attached, h), key_ = h; }
    void on_column_detached(kel_dt_holder* h) override {
        note(column_detached, h);
        // Removes each entry equal to h, so a holder that was attached twice is gone after one
        // detachment.
        std::erase(columns_, h);
    }
    void on_key_detached(kel_dt_holder* h) override { note(key_detached, h), key_ = nullptr; }
    void on_column_values_ready(kel_dt_holder* h) override { note(column_values_ready, h); }
    void on_key_values_ready(kel_dt_holder* h) override { note(key_values_ready, h); }
    void on_column_values_cleared(kel_dt_holder* h) override { note(column_values_cleared, h); }
    void on_key_values_cleared(kel_dt_holder* h) override { note(key_values_cleared, h); }
    void on_column_name_changed(kel_dt_holder* h) override { note(column_name_changed, h); }
    void on_key_name_changed(kel_dt_holder* h) override { note(key_name_changed, h); }

    // forget_displayer calls no handler, so columns_ does not change under the loop. The queue is
    // dropped as well, or a later flush would replay notifications for holders the view has let
    // go.
    void detach_all() override {
        if (key_) key_->forget_displayer();
        for (kel_dt_holder* h : columns_) h->forget_displayer();
        key_ = nullptr;
        columns_.clear();
        drop_notifications();
    }
    kel_dt_holder* get_key_holder() override { return key_; }
    std::uint32_t get_column_count() override { return static_cast<std::uint32_t>(columns_.size()); }
    // Position 1 belongs to the key holder, so position 2 is columns_[0]. With one column only
    // position 2 gives a holder; 1 and 3 give null.
    kel_dt_holder* get_column_holder(std::uint32_t position) override {
        if (position < 2 || position > columns_.size() + 1) return nullptr;
        return columns_[position - 2];
    }
    // Clamps the position to the holders present and ignores the first argument. With one column
    // there are two places: 9 becomes 2, the column, and 0 becomes 1, for which get_column_holder
    // gives null.
    kel_dt_holder* select_column(void*, std::uint32_t position) override {
        const std::uint32_t holders = get_column_count() + 1;
        current_ = position < 1 ? 1 : (position > holders ? holders : position);
        return get_column_holder(current_);
    }
    // A notification of a kind outside 0..9, as a damaged queue would hold.
    void post_unknown(kel_dt_holder* h) { post(42, h); }

private:
    void note(int k, kel_dt_holder* h) {
        calls.emplace_back(k, h);
        if (hook) hook(k, h);
    }
    // Borrowed pointers: the view frees no holder.
    kel_dt_holder* key_ = nullptr;
    std::vector<kel_dt_holder*> columns_;
    std::uint32_t current_ = 1;
};

// A column of values, each row an integer, a double, a text or nothing.
class value_holder : public kel_dt_holder {
public:
    // A test fills one of the three lists. An empty entry is an unavailable value, which is not
    // the same as zero or an empty text.
    std::vector<std::optional<std::int32_t>> ints;
    std::vector<std::optional<double>> doubles;
    std::vector<kel_owned<kel_string>> texts;
    std::vector<std::string> log;

    ~value_holder() override = default;

    std::uint32_t get_row_count() override {
        return static_cast<std::uint32_t>(std::max({ints.size(), doubles.size(), texts.size()}));
    }
    // Rows count from 1. The pointer leads into the list itself and carries no type, so the filled
    // list must match the sort type in use. With ints {3, 7, 5, none}, row 2 gives 7, while row 4
    // (unavailable) and row 5 (past the end) both give null.
    const void* get_value(std::uint32_t row) override {
        if (row == 0) return nullptr;
        if (row <= ints.size()) return ints[row - 1] ? &*ints[row - 1] : nullptr;
        if (row <= doubles.size()) return doubles[row - 1] ? &*doubles[row - 1] : nullptr;
        if (row <= texts.size()) return texts[row - 1].get();
        return nullptr;
    }
    // Logs the row and drops the value: the tests look only at which calls arrive and in what
    // order.
    void set_value(std::uint32_t row, const void*) override { log.push_back("set " + std::to_string(row)); }
    void commit_values() override { log.push_back("commit"); }

    // A null adds an empty owner, which get_value reports as unavailable; "" adds a real text of
    // length 0, which is sorted as a value.
    void add_text(const char* t) {
        if (!t) {
            texts.emplace_back();
            return;
        }
        auto s = kel_make<kel_string>();
        s->set_text(t, kel_charset_win);
        texts.push_back(std::move(s));
    }
};

// The rows of the last sort, in sorted order.
std::vector<std::uint32_t> sorted_rows(kel_dt_holder& h) {
    std::vector<std::uint32_t> rows;
    kel_table* items = h.get_sort_items();
    // Containers of this library count from 1, so the loop runs up to and including count().
    for (std::uint32_t i = 1; i <= items->count(); ++i)
        rows.push_back(static_cast<kel_holder_sortitem*>(items->get(i))->row);
    return rows;
}

// Makes h the key holder without a view in the way.
void make_key(kel_dt_holder& h, recording_view& view) {
    // A holder that is not a key holder sorts nothing, so the sort tests need this step first.
    // Attaching calls the view's handlers at once, and those calls are cleared to leave the log
    // empty for the test.
    h.attach_displayer(&view, true);
    view.calls.clear();
}

}  // namespace

// --- displayer

TEST(DtDisplayer, FlushReplaysInPostingOrder) {
    recording_view view;
    value_holder a, k;
    // Neither holder is attached to the view: a post queues the pointer it is given, and the
    // post's own name decides between column and key.
    view.post_column_attached(&a);
    view.post_column_values_ready(&a);
    view.post_key_name_changed(&k);
    EXPECT_TRUE(view.calls.empty());  // nothing is delivered by a post
    EXPECT_EQ(view.queued_count(), 3u);
    view.flush_notifications();
    EXPECT_EQ(view.calls, (std::vector<call>{{0, &a}, {4, &a}, {9, &k}}));
    EXPECT_EQ(view.queued_count(), 0u);
    view.calls.clear();
    view.flush_notifications();  // an empty queue calls nothing
    EXPECT_TRUE(view.calls.empty());

    // Every post queues its own kind; unknown kinds are skipped.
    view.post_column_attached(&a);
    view.post_key_attached(&k);
    view.post_column_detached(&a);
    view.post_key_detached(&k);
    // Placed in the middle so that a flush that gave up at an unknown kind would miss the six
    // posts after it. Eleven posts must give ten calls.
    view.post_unknown(&a);
    view.post_column_values_ready(&a);
    view.post_key_values_ready(&k);
    view.post_column_values_cleared(&a);
    view.post_key_values_cleared(&k);
    view.post_column_name_changed(&a);
    view.post_key_name_changed(&k);
    view.flush_notifications();
    ASSERT_EQ(view.calls.size(), 10u);
    // The posts above were made in the order of their kind numbers, so the index of a call is also
    // its kind.
    for (int kind = 0; kind < 10; ++kind) {
        EXPECT_EQ(view.calls[kind].first, kind);
        EXPECT_EQ(view.calls[kind].second, kind % 2 ? static_cast<kel_dt_holder*>(&k) : &a);
    }
}

TEST(DtDisplayer, HandlerPostsAreDeliveredBySameFlush) {
    recording_view view;
    value_holder a, b;
    view.hook = [&](int k, kel_dt_holder* h) {
        // The condition matters: a hook that posted on each delivery would keep refilling the
        // queue and the flush would not end. The new entry goes behind the name change already
        // waiting, which gives 0, 8, 6.
        if (k == kel_dt_displayer::column_attached && h == &a) view.post_column_values_cleared(&b);
    };
    view.post_column_attached(&a);
    view.post_column_name_changed(&a);
    view.flush_notifications();
    EXPECT_EQ(view.calls, (std::vector<call>{{0, &a}, {8, &a}, {6, &b}}));
    EXPECT_EQ(view.queued_count(), 0u);
}

TEST(DtDisplayer, DestroyedOrDetachedQueueDeliversNothing) {
    value_holder a, k;
    // Outlives the view, whose own log is destroyed with it.
    std::vector<call> seen;
    {
        auto* view = new recording_view;
        view->hook = [&](int kind, kel_dt_holder* h) { seen.emplace_back(kind, h); };
        view->post_column_attached(&a);
        view->post_key_values_ready(&k);
        // Two notifications are still queued. The handlers belong to the derived view, which is
        // already gone when the base destructor runs, so deletion has to discard them.
        delete view;
    }
    EXPECT_TRUE(seen.empty());

    // detach_all lets the holders go and drops the queue.
    recording_view view;
    a.attach_displayer(&view, false);
    k.attach_displayer(&view, true);
    EXPECT_EQ(view.get_column_count(), 1u);
    EXPECT_EQ(view.select_column(nullptr, 9), &a);
    EXPECT_EQ(view.select_column(nullptr, 0), nullptr);  // the key holder's place
    // Gives detach_all a waiting entry to drop.
    view.post_column_values_cleared(&a);
    view.calls.clear();
    view.detach_all();
    EXPECT_EQ(view.queued_count(), 0u);
    EXPECT_EQ(a.get_displayer(), nullptr);
    EXPECT_EQ(k.get_displayer(), nullptr);
    // Tries both ways to reach the view after the detachment: the queue here, and the direct call
    // from set_name below.
    view.flush_notifications();
    kel_string name;
    name.set_text("x", kel_charset_win);
    ASSERT_TRUE(a.set_name(&name));
    EXPECT_TRUE(view.calls.empty());
}

// The worker posts while the interface thread flushes: nothing is lost,
// duplicated or reordered.
TEST(DtDisplayer, QueueFilledFromAnotherThread) {
    recording_view view;
    value_holder holders[4];
    constexpr int posts = 20000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < posts; ++i) {
            // The holder repeats every 4 posts and the kind every 3, so a pair comes back only
            // after 12 posts. A swap of neighbours or a single lost entry then shows as a
            // mismatch.
            kel_dt_holder* h = &holders[i % 4];
            switch (i % 3) {
                case 0:
                    view.post_column_values_cleared(h);
                    break;
                case 1:
                    view.post_column_attached(h);
                    break;
                default:
                    view.post_key_values_ready(h);
                    break;
            }
        }
        done = true;
    });
    // The handlers run only in this thread, inside the flush, so the view's log needs no lock. The
    // worker touches nothing but the queue.
    int flushes = 0;
    while (!done.load()) {
        view.flush_notifications();
        ++flushes;
    }
    worker.join();
    // The loop can end with entries still queued, as done may be set after its last flush. This
    // flush, made once the worker has ended, collects them.
    view.flush_notifications();
    ASSERT_EQ(view.calls.size(), static_cast<std::size_t>(posts));
    // Has to list the kinds in the order of the worker's switch: case 0, case 1, default.
    const int kinds[3] = {kel_dt_displayer::column_values_cleared, kel_dt_displayer::column_attached,
                          kel_dt_displayer::key_values_ready};
    for (int i = 0; i < posts; ++i) {
        ASSERT_EQ(view.calls[i].first, kinds[i % 3]) << i;
        ASSERT_EQ(view.calls[i].second, &holders[i % 4]) << i;
    }
    EXPECT_GT(flushes, 0);
    EXPECT_EQ(view.queued_count(), 0u);
}

// --- holder

TEST(DtHolder, AttachDetachAndNameNotifyAtOnce) {
    recording_view first, second;
    value_holder a, k;
    a.attach_displayer(&first, false);
    k.attach_displayer(&first, true);
    // Each attachment makes two calls, attached and then values ready, and they bypass the queue,
    // which stays empty.
    EXPECT_EQ(first.calls, (std::vector<call>{{0, &a}, {4, &a}, {1, &k}, {5, &k}}));
    EXPECT_TRUE(k.is_key_holder());
    EXPECT_FALSE(a.is_key_holder());
    EXPECT_EQ(first.queued_count(), 0u);

    // Moving to another view: the old one hears of the detachment first.
    first.calls.clear();
    a.attach_displayer(&second, false);
    EXPECT_EQ(first.calls, (std::vector<call>{{2, &a}}));
    EXPECT_EQ(second.calls, (std::vector<call>{{0, &a}, {4, &a}}));
    // A null view detaches the holder and also takes away its role as key holder.
    k.attach_displayer(nullptr, false);
    EXPECT_EQ(first.calls, (std::vector<call>{{2, &a}, {3, &k}}));
    EXPECT_EQ(k.get_displayer(), nullptr);
    EXPECT_FALSE(k.is_key_holder());

    kel_string name;
    name.set_text("Population", kel_charset_win);
    second.calls.clear();
    ASSERT_TRUE(a.set_name(&name));
    // Changing the caller's string afterwards shows that set_name took a copy.
    name.set_text("changed", kel_charset_win);
    EXPECT_TRUE(a.get_name()->equals_text("Population", kel_charset_win));
    EXPECT_EQ(second.calls, (std::vector<call>{{8, &a}}));
    // Attached again to the same view, now as key holder, so the next name change must arrive as
    // kind 9 instead of 8.
    a.attach_displayer(&second, true);
    second.calls.clear();
    // A null name is accepted and empties the name; it is not a failure.
    ASSERT_TRUE(a.set_name(nullptr));
    EXPECT_EQ(a.get_name()->length(), 0u);
    EXPECT_EQ(second.calls, (std::vector<call>{{9, &a}}));
    ASSERT_TRUE(k.set_name(&name));  // no view: nobody to tell

    // Forgetting tells nobody, and neither does the destructor.
    second.calls.clear();
    a.forget_displayer();
    EXPECT_EQ(a.get_displayer(), nullptr);
    {
        value_holder gone;
        gone.attach_displayer(&second, false);
        // Drops the calls made by the attachment, so that only a call from the destructor could
        // fill the log again.
        second.calls.clear();
    }
    EXPECT_TRUE(second.calls.empty());
}

TEST(DtHolder, DefaultsDescribeAnEmptyColumn) {
    auto h = kel_make<kel_dt_holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->get_row_count(), 0u);
    EXPECT_EQ(h->get_value(1), nullptr);
    EXPECT_EQ(h->get_class_count(), 0);
    // The label is handed over to the caller, so kel_owned frees it. Even the default is an empty
    // string and not null.
    kel_owned<kel_string> label(h->get_class_label(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->length(), 0u);
    EXPECT_EQ(h->get_threshold(1), 0.0);
    // The base class ignores the value: the threshold reads 0.0 before and after.
    h->set_threshold(1, 2.0);
    EXPECT_EQ(h->get_threshold(1), 0.0);
    EXPECT_EQ(h->get_sort_type(), 5);
    EXPECT_EQ(h->value_type, 0);
    EXPECT_EQ(h->column_flags, 0u);
    EXPECT_EQ(h->get_name()->length(), 0u);

    value_holder v;
    // The two overridable steps must come in this order. Row 3 lies beyond the empty column, which
    // does not matter as value_holder only logs it.
    v.set_value_and_commit(3, nullptr);
    EXPECT_EQ(v.log, (std::vector<std::string>{"set 3", "commit"}));

    // A base holder as key sorts nothing; a holder that is not the key
    // holder touches nothing.
    recording_view view;
    make_key(*h, view);
    EXPECT_TRUE(h->sort_rows_by(h.get()));
    EXPECT_EQ(h->get_sort_items()->count(), 0u);
    EXPECT_EQ(h->get_row_keys()->count(), 0u);
    value_holder column;
    // Has rows to sort but is no key holder: the call reports success and makes no items. Only the
    // null source below gives false.
    column.ints = {3, 1};
    EXPECT_TRUE(column.sort_rows_by(&column));
    EXPECT_EQ(column.get_sort_items()->count(), 0u);
    EXPECT_EQ(column.get_row_keys()->count(), 0u);
    EXPECT_FALSE(column.sort_rows_by(nullptr));
}

TEST(DtHolder, SortsByKind) {
    recording_view view;
    // One case of the table: the sort type, the values, and the row numbers expected in sorted
    // order. An empty order means that no items are made.
    struct row {
        const char* what;
        std::int16_t sort_type;
        std::function<void(value_holder&)> fill;
        std::vector<std::uint32_t> order;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<row> rows = {
        {"integers, larger first, unavailable first",
         1,
         [](value_holder& v) {
             v.ints = {3, 7, 5, std::nullopt};
         },
         {4, 2, 3, 1}},
        {"integers as code 9",
         9,
         [](value_holder& v) {
             // The difference between these extremes does not fit in 32 bits, so a comparison by
             // subtraction would put them in the wrong order.
             v.ints = {INT32_MIN, INT32_MAX, 0};
         },
         {2, 3, 1}},
        {"doubles, larger first",
         2,
         [=](value_holder& v) { v.doubles = {1.5, std::nullopt, -2.0, 10.0, -inf, inf}; },
         {2, 6, 4, 1, 3, 5}},
        {"NaN after every number",
         2,
         [=](value_holder& v) {
             // NaN compares false with every number, so it needs a place of its own for the order
             // to be consistent. Row 3 is unavailable and comes first, then 2.0 (row 5) and 1.0
             // (row 2), then the NaNs of rows 1 and 4 in row order.
             v.doubles = {nan, 1.0, std::nullopt, nan, 2.0};
         },
         {3, 5, 2, 1, 4}},
        {"texts, smaller first",
         5,
         [](value_holder& v) {
             v.add_text("b");
             v.add_text("a");
             v.add_text("c");
         },
         {2, 1, 3}},
        {"texts as code 10, unavailable first",
         10,
         [](value_holder& v) {
             // Expected: the missing text (row 2), the empty one (row 4), "B" before "a" because
             // capitals come first, and "a" before the longer "ab".
             v.add_text("ab");
             v.add_text(nullptr);
             v.add_text("a");
             v.add_text("");
             v.add_text("B");
         },
         {2, 4, 5, 3, 1}},
        {"no sort for code 3",
         3,
         [](value_holder& v) {
             v.ints = {1, 2};
         },
         {}},
        {"no sort for code 0",
         0,
         [](value_holder& v) {
             v.ints = {1, 2};
         },
         {}},
    };
    for (const row& r : rows) {
        value_holder v;
        r.fill(v);
        v.sort_type = r.sort_type;
        make_key(v, view);
        // A code without a sort also counts as success; only the empty result tells it apart.
        EXPECT_TRUE(v.sort_rows_by(&v)) << r.what;
        EXPECT_EQ(sorted_rows(v), r.order) << r.what;
        kel_array* keys = v.get_row_keys();
        EXPECT_EQ(keys->count(), r.order.size()) << r.what;
        if (!r.order.empty()) {
            EXPECT_EQ(keys->get_type(), kel_array::type_string);
            // A sort leaves one string key for each item, with no text in it yet.
            for (std::uint32_t i = 1; i <= keys->count(); ++i) EXPECT_EQ(keys->get_string(i), nullptr);
        }
        // The view outlives v, so v is detached before it goes, or the view would keep a pointer
        // to a destroyed holder.
        v.attach_displayer(nullptr, false);
    }
}

TEST(DtHolder, SortReadsTheOtherHolderAndKeepsItemsOfKeyHolder) {
    recording_view view;
    value_holder key, column;
    // Equal values on purpose: a sort that read the key holder's own values would give 1, 2, 3
    // instead of 2, 3, 1.
    key.ints = {0, 0, 0};
    column.ints = {5, std::nullopt, 9};
    key.sort_type = 1;
    make_key(key, view);
    ASSERT_TRUE(key.sort_rows_by(&column));
    EXPECT_EQ(sorted_rows(key), (std::vector<std::uint32_t>{2, 3, 1}));
    auto* first = static_cast<kel_holder_sortitem*>(key.get_sort_items()->get(1));
    EXPECT_TRUE(first->unavailable);
    auto* second = static_cast<kel_holder_sortitem*>(key.get_sort_items()->get(2));
    EXPECT_FALSE(second->unavailable);
    EXPECT_EQ(second->integer_value, 9);

    // Once the holder is a column again, a sort keeps the old items and
    // only resets the row keys.
    key.attach_displayer(&view, false);
    // A mark in the row keys: it has to disappear to show that the sort reset them, although the
    // items stay.
    ASSERT_TRUE(key.get_row_keys()->set_text(1, "id", kel_charset_win));
    ASSERT_TRUE(key.sort_rows_by(&key));
    EXPECT_EQ(sorted_rows(key), (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(key.get_row_keys()->count(), 3u);
    EXPECT_EQ(key.get_row_keys()->get_string(1), nullptr);

    // Texts are copied into the items.
    value_holder names;
    names.add_text("z");
    names.add_text("y");
    make_key(names, view);
    ASSERT_TRUE(names.sort_rows_by(&names));
    auto* item = static_cast<kel_holder_sortitem*>(names.get_sort_items()->get(1));
    EXPECT_TRUE(item->owns_text);
    EXPECT_NE(item->text, names.texts[1].get());
    // Frees the source texts. The item must still read "y", which it can only do from a copy of
    // its own.
    names.texts.clear();
    EXPECT_TRUE(item->text->equals_text("y", kel_charset_win));
}

// Equal values keep the order of their rows, whatever the kind.
TEST(DtHolder, SortIsStable) {
    recording_view view;
    constexpr std::uint32_t n = 3000;
    for (std::int16_t type : {1, 2, 5}) {
        value_holder v;
        for (std::uint32_t r = 1; r <= n; ++r) {
            // Every eleventh row is unavailable and the rest share seven values, so each group
            // holds hundreds of ties.
            const bool missing = r % 11 == 0;
            if (type == 1) v.ints.push_back(missing ? std::nullopt : std::optional<std::int32_t>(r % 7));
            if (type == 2) v.doubles.push_back(missing ? std::nullopt : std::optional<double>(r % 7 * 0.5));
            // The temporary string lives until the end of this statement, long enough for add_text
            // to copy it.
            if (type == 5) v.add_text(missing ? nullptr : std::string(1, static_cast<char>('a' + r % 7)).c_str());
        }
        v.sort_type = type;
        make_key(v, view);
        ASSERT_TRUE(v.sort_rows_by(&v));
        const std::vector<std::uint32_t> rows = sorted_rows(v);
        ASSERT_EQ(rows.size(), n);
        // Rebuilds the value class from the row number alone, with -1 for unavailable. Equal
        // values end up side by side, so comparing neighbours is enough: within a group the row
        // numbers must rise.
        auto group = [&](std::uint32_t r) { return r % 11 == 0 ? -1 : static_cast<int>(r % 7); };
        for (std::uint32_t i = 1; i < n; ++i) {
            if (group(rows[i]) == group(rows[i - 1])) {
                ASSERT_LT(rows[i - 1], rows[i]) << "type " << type << " at " << i;
            }
        }
        v.attach_displayer(nullptr, false);
    }
}

// The row sort gives the order of a stable sort with the quick-sort
// comparators, on random values with ties, gaps and (for doubles) NaN.
TEST(DtHolder, SortAgreesWithComparators) {
    recording_view view;
    // A fixed seed, so that a failing sequence comes back on the next run.
    std::uint32_t x = 0x1234567u;
    auto next = [&x] { return x = kel_lfsr_next(x); };
    for (std::int16_t type : {1, 2, 5}) {
        value_holder v;
        for (int r = 0; r < 2000; ++r) {
            const std::uint32_t roll = next();
            const bool missing = roll % 13 == 0;
            if (type == 1)
                v.ints.push_back(missing ? std::nullopt
                                         : std::optional<std::int32_t>(static_cast<std::int32_t>(next()) % 50));
            if (type == 2) {
                // Forty values in steps of a third, from -5.0 to 8.0, so 2000 rows hold many ties.
                // A roll divisible by both 17 and 19 ends as minus infinity, because that line
                // comes last.
                double d = static_cast<double>(next() % 40) / 3.0 - 5.0;
                if (roll % 17 == 0) d = std::numeric_limits<double>::quiet_NaN();
                if (roll % 19 == 0) d = -std::numeric_limits<double>::infinity();
                v.doubles.push_back(missing ? std::nullopt : std::optional<double>(d));
            }
            if (type == 5) {
                // One or two copies of the same character out of four, so only eight texts exist
                // and ties are frequent. Capitals and blanks are among them.
                const std::string t = std::string(1 + next() % 2, static_cast<char>("aAb "[next() % 4]));
                v.add_text(missing ? nullptr : t.c_str());
            }
        }
        v.sort_type = type;
        make_key(v, view);
        ASSERT_TRUE(v.sort_rows_by(&v));
        // The same items, back in row order, through the comparators.
        std::vector<void*> items;
        for (std::uint32_t i = 1; i <= v.get_sort_items()->count(); ++i) items.push_back(v.get_sort_items()->get(i));
        // A stable sort keeps ties in the order of its input. Without going back to row order
        // first, ties would keep the order under test and an unstable result would go unnoticed.
        std::sort(items.begin(), items.end(), [](void* a, void* b) {
            return static_cast<kel_holder_sortitem*>(a)->row < static_cast<kel_holder_sortitem*>(b)->row;
        });
        auto compare = type == 1 ? kel_holder_sortitem_compare_int
                                 : (type == 2 ? kel_holder_sortitem_compare_double : kel_holder_sortitem_compare_text);
        // The comparators have the form qsort uses and take the address of each pointer, hence &a
        // and &b. A negative result means that the first comes before the second.
        std::stable_sort(items.begin(), items.end(),
                         [compare](void* const& a, void* const& b) { return compare(&a, &b) < 0; });
        std::vector<std::uint32_t> expected;
        for (void* item : items) expected.push_back(static_cast<kel_holder_sortitem*>(item)->row);
        EXPECT_EQ(sorted_rows(v), expected) << "type " << type;
        v.attach_displayer(nullptr, false);
    }
}

TEST(DtHolder, ComparatorsInQuickSortForm) {
    // A text item without text is treated as unavailable.
    kel_holder_sortitem with_text, without_text, other;
    kel_string b;
    b.set_text("b", kel_charset_win);
    with_text.text = &b;
    with_text.unavailable = false;
    // Claims a value although the text is null. The comparator is expected to correct the flag in
    // the item itself, so comparing may write to what it compares.
    without_text.unavailable = false;
    kel_holder_sortitem* items[] = {&with_text, &without_text};
    std::qsort(items, 2, sizeof(items[0]), kel_holder_sortitem_compare_text);
    EXPECT_EQ(items[0], &without_text);
    EXPECT_TRUE(without_text.unavailable);

    void* x = &with_text;
    void* y = &other;  // unavailable by construction
    // An available item comes after an unavailable one, whatever it holds; the next line checks
    // the same pair with the arguments swapped.
    EXPECT_GT(kel_holder_sortitem_compare_int(&x, &y), 0);
    EXPECT_LT(kel_holder_sortitem_compare_double(&y, &x), 0);
    EXPECT_EQ(kel_holder_sortitem_compare_int(&y, &y), 0);
    other.unavailable = false;
    other.integer_value = 4;
    with_text.integer_value = 2;
    // 2 against 4: the smaller goes later, so the result is positive.
    EXPECT_GT(kel_holder_sortitem_compare_int(&x, &y), 0);  // larger first
    other.real_value = -1.0;
    EXPECT_LT(kel_holder_sortitem_compare_double(&x, &y), 0);
}

// Sorting again reuses the items of the last sort: nothing of the old
// values may show through.
TEST(DtHolder, SortingAgainStartsFromFreshItems) {
    recording_view view;
    value_holder v;
    for (const char* t : {"d", "c", "b", "a", "e"}) v.add_text(t);
    make_key(v, view);
    ASSERT_TRUE(v.sort_rows_by(&v));
    EXPECT_EQ(sorted_rows(v), (std::vector<std::uint32_t>{4, 3, 2, 1, 5}));
    // Marks the first item by hand; the next sort must bring the tag back to 0.
    static_cast<kel_holder_sortitem*>(v.get_sort_items()->get(1))->tag = 77;

    // Five rows shrink to three, one of them missing, so the sort must drop the surplus items and
    // also the old text of an item that no longer has one.
    v.texts.clear();
    v.add_text("b");
    v.add_text(nullptr);
    v.add_text("a");
    ASSERT_TRUE(v.sort_rows_by(&v));
    EXPECT_EQ(sorted_rows(v), (std::vector<std::uint32_t>{2, 3, 1}));
    // Looks the item up on each call instead of keeping a pointer, because every sort rearranges
    // the items.
    auto item = [&v](std::uint32_t i) { return static_cast<kel_holder_sortitem*>(v.get_sort_items()->get(i)); };
    EXPECT_TRUE(item(1)->unavailable);
    EXPECT_EQ(item(1)->text, nullptr);
    EXPECT_FALSE(item(1)->owns_text);
    EXPECT_TRUE(item(2)->text->equals_text("a", kel_charset_win));
    EXPECT_TRUE(item(3)->text->equals_text("b", kel_charset_win));
    for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(item(i)->tag, 0u);
    EXPECT_EQ(v.get_row_keys()->count(), 3u);

    // The same holder sorted by integers: texts go, values are fresh.
    value_holder numbers;
    numbers.ints = {std::nullopt, 4, 9, 4};
    v.sort_type = 1;
    // The sort type and the row count come from v, the values from numbers. The fourth value is
    // not read; row 1 is missing, row 3 holds 9 and row 2 holds 4, which gives 1, 3, 2.
    ASSERT_TRUE(v.sort_rows_by(&numbers));  // reads three rows: v has three
    EXPECT_EQ(sorted_rows(v), (std::vector<std::uint32_t>{1, 3, 2}));
    for (std::uint32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(item(i)->text, nullptr);
        EXPECT_EQ(item(i)->real_value, 0.0);
    }
    // An unavailable item holds 0 and not a number from an earlier sort.
    EXPECT_EQ(item(1)->integer_value, 0);

    // A sort that fails half-way keeps the rows made before the failure.
    v.sort_type = 5;
    v.texts.clear();
    for (const char* t : {"x", "y", "a rather longer text than before"}) v.add_text(t);
    ASSERT_TRUE(v.sort_rows_by(&v));
    v.texts.clear();
    for (const char* t : {"p", "q", "the third text grows its copy now"}) v.add_text(t);
    // Longer than the text copied for this row by the last sort, so its copy needs new memory and
    // gives the failure below something to hit.
    v.texts[2]->set_text("the third text grows its copy now and needs room", kel_charset_win);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(v.sort_rows_by(&v));
    }
    // At most two, not exactly two: how many rows are finished depends on which copy is the first
    // to ask for memory.
    EXPECT_LE(v.get_sort_items()->count(), 2u);
    // The failure ended with its scope, and the same holder can sort again without being attached
    // or cleared anew.
    ASSERT_TRUE(v.sort_rows_by(&v));
    EXPECT_EQ(v.get_sort_items()->count(), 3u);
}

TEST(DtHolder, SortWithoutMemoryFailsCleanly) {
    recording_view view;
    value_holder v;
    for (const char* t : {"c", "b", "a"}) v.add_text(t);
    make_key(v, view);
    {
        kel_alloc::fail_scope fail(1);  // the first text copy
        EXPECT_FALSE(v.sort_rows_by(&v));
    }
    // The first copy already failed, so no row was completed. The sort below starts from this
    // empty state and must give the full order.
    EXPECT_EQ(v.get_sort_items()->count(), 0u);
    ASSERT_TRUE(v.sort_rows_by(&v));
    EXPECT_EQ(sorted_rows(v), (std::vector<std::uint32_t>{3, 2, 1}));
}
