// Selection of the map view: identifier counting and what the dispatcher
// hears, click and zone selection with their undo records, the layer
// states, hit tests, and objects leaving the view from a worker thread.
#include <gtest/gtest.h>

#include <thread>

#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// Squares of side 10 along y = 10: "a" at x = 10, "b" at 30, "c" at 50,
// and a second "a" at x = 70.
struct four_squares {
    test_view view;
    kel_vpoly* a1 = square(10, 10, 10, "a");
    kel_vpoly* b = square(30, 10, 10, "b");
    kel_vpoly* c = square(50, 10, 10, "c");
    kel_vpoly* a2 = square(70, 10, 10, "a");
    kel_vlayer* layer = add_layer(view, {a1, b, c, a2});
};

TEST(Selection, DispatcherHearsOnlyWhenAnIdentifierTurnsOnOrOff) {
    four_squares f;
    shared_selection shared(f.view);
    auto select = [&](bool on, kel_vect_object* o) {
        auto list = list_of({o});
        f.view.select_objects(on, *list, true, false, false);
        list->remove_all();
    };
    select(true, f.a1);
    select(true, f.a2);  // "a" is selected already
    select(true, f.b);
    EXPECT_EQ(f.view.selected_id_count(f.a1->get_id()->text), 2);
    select(false, f.a1);  // one "a" is still selected
    select(false, f.a2);
    select(false, f.a2);  // already unselected: nothing
    EXPECT_EQ(shared.other.heard, (std::vector<std::string>{"added a", "added b", "removed a"}));
    EXPECT_EQ(f.view.selected_count(), 1u);
    EXPECT_EQ(f.view.get_undo_list().count(), 0u) << "nothing recorded without record_undo";
}

TEST(Selection, ClickTogglesTheTopObjectAndUndoesInOneStep) {
    // Selected before the click, the click point, add, selected after.
    struct click_case {
        std::vector<std::string> before;
        double x;
        bool add;
        std::vector<std::string> after;
    };
    const click_case cases[] = {
        {{}, 15, false, {"a"}},
        {{"a", "c"}, 35, false, {"b"}},           // the others go
        {{"a", "c"}, 35, true, {"a", "b", "c"}},  // the others stay
        {{"a", "b"}, 15, false, {}},              // a selected object clicked: everything goes
        {{"a", "b"}, 15, true, {"b"}},            // with add only that object changes
        {{"a", "b"}, 90, false, {}},              // empty space
        {{"a", "b"}, 90, true, {"a", "b"}},
    };
    for (const click_case& k : cases) {
        SCOPED_TRACE(k.x);
        four_squares f;
        std::vector<kel_vect_object*> first;
        for (kel_vect_object* o : std::vector<kel_vect_object*>{f.a1, f.b, f.c})
            if (std::find(k.before.begin(), k.before.end(), id_of(o)) != k.before.end()) first.push_back(o);
        auto list = list_of(first);
        f.view.select_objects(true, *list, false, true, false);
        list->remove_all();
        const std::size_t records = f.view.get_undo_list().count();

        f.view.select_at_point({k.x, 15, 0}, k.add);
        EXPECT_EQ(selected_ids(f.view), k.after);
        if (k.before == k.after) {
            EXPECT_EQ(f.view.get_undo_list().count(), records) << "a click that changes nothing records nothing";
            continue;
        }
        f.view.undo_step();
        EXPECT_EQ(selected_ids(f.view), k.before);
        f.view.redo_step();
        EXPECT_EQ(selected_ids(f.view), k.after);
    }
}

TEST(Selection, SeparateGesturesStaySeparateUndoSteps) {
    // A click that only selects, then a click on empty space that only
    // unselects: two records of two gestures, undone one at a time.
    four_squares f;
    f.view.select_at_point({15, 15, 0}, false);
    f.view.select_at_point({90, 90, 0}, false);
    ASSERT_EQ(f.view.get_undo_list().count(), 2u);
    f.view.undo_step();
    EXPECT_EQ(selected_ids(f.view), std::vector<std::string>{"a"});
    f.view.undo_step();
    EXPECT_TRUE(selected_ids(f.view).empty());
    f.view.redo_step();
    EXPECT_EQ(selected_ids(f.view), std::vector<std::string>{"a"});
}

TEST(Selection, LayerStatesDecideWhatCanBeSelectedAndHit) {
    test_view view;
    kel_vpoly* locked = square(10, 10, 10, "locked");
    kel_vpoly* hidden = square(30, 10, 10, "hidden");
    kel_vpoly* fixed = square(50, 10, 10, "fixed");
    add_layer(view, {locked}, true, true, true);
    add_layer(view, {hidden}, true, false);
    add_layer(view, {fixed}, false, true);
    view.select_all(false, false, false);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"locked"});

    kel_vlayer* layer = nullptr;
    kel_vect_object* hit = nullptr;
    kel_vector d;
    view.world_to_device_point({55, 15, 0}, d);
    EXPECT_TRUE(view.hit_test_object(int(d.x), int(d.y), layer, hit)) << "not selectable, still hit";
    EXPECT_EQ(hit, fixed);
    view.world_to_device_point({35, 15, 0}, d);
    EXPECT_FALSE(view.hit_test_object(int(d.x), int(d.y), layer, hit)) << "a hidden layer is not hit";
    view.select_at_point({55, 15, 0}, false);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{}) << "the click unselects, selects nothing";
}

TEST(Selection, UnchangedSelectionRecordsAndRepaintsNothing) {
    four_squares f;
    f.view.unselect_all(false, true, true);
    EXPECT_EQ(f.view.get_undo_list().count(), 0u);
    EXPECT_TRUE(f.view.repainted.empty());

    f.view.select_all(false, true, true);
    ASSERT_EQ(f.view.repainted.size(), 1u);
    // The four squares' box, 10 units around, in device units (one per
    // world unit here).
    const kel_bounds& r = f.view.repainted[0];
    EXPECT_NEAR(r.min.x, 0, 1e-9);
    EXPECT_NEAR(r.max.x, 90, 1e-9);
    EXPECT_NEAR(r.min.y, 70, 1e-9);  // y turned down: world 10..20 is device 80..90
    EXPECT_NEAR(r.max.y, 100, 1e-9);
    EXPECT_EQ(f.view.get_undo_list().count(), 1u);
}

TEST(Selection, ChangesFromOtherViewsAreRecordedButNotSentBack) {
    four_squares f;
    shared_selection shared(f.view);
    kel_string b("b"), c("c");
    auto ids = kel_make<kel_hash_table>(false);
    ASSERT_TRUE(ids->insert_object_key(&b, &b));
    ASSERT_TRUE(ids->insert_object_key(&c, &c));
    shared.dispatcher.broadcast_selection_added(&shared.other, ids.get());
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"b", "c"}));
    shared.dispatcher.broadcast_select_all(&shared.other);
    EXPECT_EQ(selected_ids(f.view).size(), 4u);
    shared.dispatcher.broadcast_selection_set(&shared.other, ids.get());
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(shared.other.heard.empty()) << "nothing goes back to the dispatcher";

    // Undo walks back through what the other view did.
    f.view.undo_step();  // the replacing selection
    f.view.undo_step();  // the replacement's clearing
    EXPECT_EQ(selected_ids(f.view).size(), 4u);
    f.view.undo_step();
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(shared.other.heard.size() >= 1) << "undo tells the other views";
}

TEST(Selection, ZoneSelectsWhatLiesWhollyInside) {
    four_squares f;
    // A zone around "a" and "b" and half of "c".
    kel_owned<kel_vpoly> zone(square(5, 5, 50));
    f.view.select_in_area(*zone, false);
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"a", "b"}));

    // Without add the outside goes; with add it stays.
    kel_owned<kel_vpoly> right(square(65, 5, 20));
    f.view.select_in_area(*right, true);
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"a", "b", "a"}));
    f.view.select_in_area(*right, false);
    EXPECT_EQ(selected_ids(f.view), std::vector<std::string>{"a"});
    kel_bounds extent;
    kel_map_view::get_selection_extent(*f.view.selection, extent);
    EXPECT_EQ(extent.min.x, 70);
    f.view.undo_step();
    EXPECT_EQ(selected_ids(f.view), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Selection, LayerDeletedByAWorkerIsReleasedOnTheGuiThread) {
    four_squares f;
    shared_selection shared(f.view);
    kel_vpoly* d = square(10, 50, 10, "d");
    kel_vlayer* hidden = add_layer(f.view, {d});
    f.view.select_all(false, false, false);
    f.view.hide_layer(hidden->number);  // selected, then hidden
    ASSERT_EQ(f.view.selected_count(), 5u);
    shared.other.heard.clear();
    f.view.repainted.clear();

    std::thread worker([&] {
        kel_layers_lock hold(f.view);
        ASSERT_TRUE(hold.held());
        EXPECT_TRUE(f.view.delete_layer(hidden->number));
        EXPECT_TRUE(f.view.delete_layer(f.layer->number));
    });
    worker.join();
    // The tables forgot every destroyed object, the hidden layer's too.
    EXPECT_EQ(f.view.selected_count(), 0u);
    EXPECT_TRUE(shared.other.heard.empty()) << "nothing was told on the worker";
    EXPECT_TRUE(f.view.repainted.empty());

    EXPECT_TRUE(f.view.run_queued_work());
    EXPECT_EQ(shared.other.heard, (std::vector<std::string>{"removed d", "removed a,b,c"}));
    for (std::thread::id t : shared.other.threads) EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_EQ(f.view.repainted.size(), 2u);
}

TEST(Selection, ActiveLayerIsMadeEditableOnlyAfterAsking) {
    test_view view;
    kel_vpoly* s = square(10, 10, 10, "s");
    kel_vlayer* layer = add_layer(view, {s}, true, true, false);
    EXPECT_TRUE(view.ensure_active_layer_editable()) << "unlocked and visible: no question";

    view.select_all(false, false, false);
    layer->set_state(1, 0, 1, 0, 7, 8);
    view.headless_answer = false;
    EXPECT_FALSE(view.ensure_active_layer_editable());
    EXPECT_EQ(layer->get_state()->locked, 1) << "answered no: unchanged";

    view.headless_answer = true;
    EXPECT_FALSE(view.ensure_active_layer_editable()) << "the user repeats the action";
    const kel_gstate* st = layer->get_state();
    EXPECT_EQ(st->locked, 0);
    EXPECT_EQ(st->selectable, 1);
    EXPECT_EQ(st->visible, 1);
    EXPECT_EQ(st->html, 1);
    EXPECT_EQ(st->number1, 7);
    EXPECT_EQ(view.selected_count(), 0u);
    EXPECT_EQ(view.whole_repaints, 1);
    EXPECT_TRUE(view.ensure_active_layer_editable());

    test_view empty;
    EXPECT_FALSE(empty.ensure_active_layer_editable());
}

}  // namespace
