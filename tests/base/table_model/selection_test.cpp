/*
 * Checks how a selection dispatcher passes changes on to its listeners, and how either side lets
 * go when the other is destroyed. Recording views append one entry per call to a shared list,
 * which a test clears before the broadcasts it checks and then compares whole, so both the
 * receivers and their order matter. Being registered and knowing one's dispatcher are separate
 * states: add_listener sets the first, set_dispatcher the second, and join_selection both. The
 * lifetime tests need both in place before one side goes away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/table_model/selection.h"
#include "base/text/string.h"

namespace {

// Shared by the views of every test, in call order. Entries stay until the next clear.
std::vector<std::string> heard;

// A view that notes which handler it got, and whether the id set held "7".
class view : public kel_vect_sellistener {
public:
    explicit view(std::string n) : name(std::move(n)) {}
    void on_selection_replaced(const kel_hash_table* ids) override { note("replaced", ids); }
    void on_selection_added(const kel_hash_table* ids) override { note("added", ids); }
    void on_selection_removed(const kel_hash_table* ids) override { note("removed", ids); }
    void on_all_selected() override { heard.push_back(name + " all"); }
    void on_all_unselected() override { heard.push_back(name + " none"); }

    std::string name;

private:
    void note(const char* what, const kel_hash_table* ids) {
        // A new string object is used for the lookup, so a hit shows that the set matches keys by
        // content and not by address.
        kel_string seven;
        seven.set_text("7", kel_charset_win);
        heard.push_back(name + " " + what + (ids && ids->get_object_key(&seven) ? " 7" : ""));
    }
};

}  // namespace

TEST(Selection, RegistrationAndDefaults) {
    // Listeners outlive the dispatcher here: plain never learns of it.
    kel_vect_sellistener plain;
    view a("A"), b("B");
    kel_vect_seldispatcher dispatcher;
    EXPECT_TRUE(dispatcher.add_listener(&a));
    // Adding the same listener again still reports success, but the count stays at 1.
    EXPECT_TRUE(dispatcher.add_listener(&a));
    EXPECT_EQ(dispatcher.listener_count(), 1u);
    EXPECT_FALSE(dispatcher.remove_listener(&b));
    EXPECT_FALSE(dispatcher.add_listener(nullptr));
    EXPECT_EQ(dispatcher.listener_count(), 1u);
    // Registering does not set the dispatcher: whoever registers does.
    EXPECT_EQ(a.get_dispatcher(), nullptr);
    EXPECT_TRUE(dispatcher.remove_listener(&a));
    EXPECT_EQ(dispatcher.listener_count(), 0u);

    // The base listener ignores every change.
    ASSERT_TRUE(dispatcher.add_listener(&plain));
    kel_hash_table ids;
    // With no sender nobody is skipped, so plain really receives both calls.
    dispatcher.broadcast_selection_set(nullptr, &ids);
    dispatcher.broadcast_select_all(nullptr);
    // Positions start at 1, and one past the last gives null.
    EXPECT_EQ(dispatcher.listener(1), &plain);
    EXPECT_EQ(dispatcher.listener(2), nullptr);
}

TEST(Selection, BroadcastSkipsTheSender) {
    view a("A"), b("B"), c("C");
    kel_vect_seldispatcher dispatcher;
    for (view* v : {&a, &b, &c}) {
        ASSERT_TRUE(dispatcher.add_listener(v));
        v->set_dispatcher(&dispatcher);
    }
    kel_hash_table ids;
    kel_string seven;
    seven.set_text("7", kel_charset_win);
    int present = 1;
    // The value only has to be found again: note tests the lookup result for null and never reads
    // the 1.
    ASSERT_TRUE(ids.insert_object_key(&seven, &present));

    heard.clear();
    dispatcher.broadcast_selection_added(&b, &ids);
    dispatcher.broadcast_selection_set(&a, &ids);
    dispatcher.broadcast_selection_removed(&c, &ids);
    dispatcher.broadcast_select_all(&a);
    dispatcher.broadcast_selection_cleared(nullptr);  // no sender: everyone
    // Four broadcasts with a sender reach two views each and the last reaches all three, so 2 + 2
    // + 2 + 2 + 3 = 11 entries, in registration order within each broadcast.
    EXPECT_EQ(heard, (std::vector<std::string>{"A added 7", "C added 7", "B replaced 7", "C replaced 7", "A removed 7",
                                               "B removed 7", "B all", "C all", "A none", "B none", "C none"}));

    // A listener that unregisters itself while handling is not a problem;
    // the count is read again after every call.
    class leaving : public view {
    public:
        using view::view;
        void on_all_selected() override {
            view::on_all_selected();
            get_dispatcher()->remove_listener(this);
        }
    } d("D");
    ASSERT_TRUE(dispatcher.add_listener(&d));
    // Needed before the broadcast, because the handler of d leaves through get_dispatcher().
    d.set_dispatcher(&dispatcher);
    heard.clear();
    dispatcher.broadcast_select_all(&a);
    EXPECT_EQ(heard, (std::vector<std::string>{"B all", "C all", "D all"}));
    EXPECT_EQ(dispatcher.listener_count(), 3u);
}

TEST(Selection, ListenerGoingAwayLeavesTheDispatcher) {
    kel_vect_seldispatcher dispatcher;
    view a("A");
    ASSERT_TRUE(dispatcher.add_listener(&a));
    a.set_dispatcher(&dispatcher);
    {
        view b("B");
        ASSERT_TRUE(dispatcher.add_listener(&b));
        b.set_dispatcher(&dispatcher);
        EXPECT_EQ(dispatcher.listener_count(), 2u);
    }
    // The destructor of b took it off the list. Without that, the broadcast below would call a
    // dead object.
    EXPECT_EQ(dispatcher.listener_count(), 1u);
    heard.clear();
    dispatcher.broadcast_select_all(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"A all"}));
    dispatcher.remove_listener(&a);
}

TEST(Selection, DestroyedDispatcherLeavesListenersWithout) {
    view a("A"), b("B");
    {
        kel_vect_seldispatcher dispatcher;
        ASSERT_TRUE(dispatcher.add_listener(&a));
        ASSERT_TRUE(dispatcher.add_listener(&b));
        a.set_dispatcher(&dispatcher);
        b.set_dispatcher(&dispatcher);
    }
    // The dispatcher's destructor has to clear these pointers, since the views outlive it and a
    // listener unregisters through its pointer when destroyed.
    EXPECT_EQ(a.get_dispatcher(), nullptr);
    EXPECT_EQ(b.get_dispatcher(), nullptr);
}

TEST(Selection, JoiningAndLeavingAView) {
    kel_vect_seldispatcher dispatcher;
    view a("A"), b("B");
    a.join_selection(nullptr);
    EXPECT_EQ(a.get_dispatcher(), nullptr);
    EXPECT_EQ(dispatcher.listener_count(), 0u);
    a.join_selection(&dispatcher);
    b.join_selection(&dispatcher);
    a.join_selection(&dispatcher);  // already there: not twice
    EXPECT_EQ(a.get_dispatcher(), &dispatcher);
    ASSERT_EQ(dispatcher.listener_count(), 2u);
    heard.clear();
    // With b as sender, the single entry from a also shows that its second join added no second
    // registration.
    dispatcher.broadcast_select_all(&b);
    EXPECT_EQ(heard, (std::vector<std::string>{"A all"}));

    a.leave_selection();
    EXPECT_EQ(a.get_dispatcher(), nullptr);
    ASSERT_EQ(dispatcher.listener_count(), 1u);
    // Once a has left, b moves up from position 2 to 1.
    EXPECT_EQ(dispatcher.listener(1), &b);
    a.leave_selection();  // following none: nothing
    EXPECT_EQ(dispatcher.listener_count(), 1u);
}
