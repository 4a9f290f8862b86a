// Undo records of the map view: sequences of selections, moves and
// deletions taken back and done again, the list's position rules, and
// objects whose layer went away meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/view/map_view_events/tool_fixture.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// One object as the view holds it: identifier, display key, left x,
// bottom y, selected.
using object_place = std::tuple<std::string, std::int32_t, double, double, bool>;
using view_places = std::vector<std::vector<object_place>>;

view_places places_of(const kel_map_view& view) {
    view_places out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        out.emplace_back();
        for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects)
            out.back().emplace_back(id_of(o), o->get_display()->order, o->bounds.min.x, o->bounds.min.y,
                                    view.is_selected(o));
    }
    return out;
}

// Five squares "0" to "4" in a first layer, two more "5" and "6" in a
// second.
struct edited_view {
    test_view view;
    recording_delegate delegate;
    edited_view() {
        std::vector<kel_vect_object*> first, second;
        for (int i = 0; i < 5; ++i) first.push_back(square(10.0 * i, 0, 5, std::to_string(i).c_str()));
        for (int i = 5; i < 7; ++i) second.push_back(square(10.0 * (i - 5), 50, 5, std::to_string(i).c_str()));
        add_layer(view, first);
        add_layer(view, second);
        view.set_action_delegate(&delegate);
    }

    kel_vect_object* object(const std::string& id) const {
        const kel_list& layers = view.get_layers();
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
            for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects)
                if (id_of(o) == id) return o;
        return nullptr;
    }
    void select(const std::vector<std::string>& ids) {
        std::vector<kel_vect_object*> objects;
        for (const std::string& id : ids) objects.push_back(object(id));
        auto list = list_of(objects);
        view.select_objects(true, *list, true, true, true);
        list->remove_all();
    }
    // The selection's keys, last first (records need not follow the
    // drawing order).
    std::vector<std::int32_t> selected_keys() const {
        std::vector<std::int32_t> keys;
        const kel_list& layers = view.get_layers();
        for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
            for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects)
                if (view.is_selected(o)) keys.insert(keys.begin(), o->get_display()->order);
        return keys;
    }
    // As the tools do it: push the record, then apply it forwards.
    void edit(kel_undo_kind kind, kel_vector delta = {}) {
        auto record = kel_make<kel_wxdom_undo>(&view, kind);
        ASSERT_TRUE(record);
        record->keys = selected_keys();
        record->delta = delta;
        kel_wxdom_undo* r = record.get();
        view.push_undo(std::move(record));
        r->apply(true);
    }
};

TEST(Undo, SequencesComeBackStepByStepAndGoForwardAgain) {
    using step = std::function<void(edited_view&)>;
    auto sel = [](std::vector<std::string> ids) { return step([ids](edited_view& e) { e.select(ids); }); };
    auto move = [](double dx, double dy) {
        return step([dx, dy](edited_view& e) { e.edit(undo_kind_move, {dx, dy, 0}); });
    };
    const step del = [](edited_view& e) { e.edit(undo_kind_delete); };
    struct sequence {
        const char* name;
        std::vector<step> steps;
    };
    const sequence sequences[] = {
        {"two apart, deleted last first", {sel({"1", "3"}), del}},
        {"first and last", {sel({"0", "4"}), del}},
        {"all of a layer moved, then deleted", {sel({"0", "1", "2", "3", "4"}), move(5, 5), del}},
        {"across two layers", {sel({"2", "5", "6"}), move(-1, 2), del, sel({"4"}), del}},
        {"moves and deletes in turn", {sel({"2"}), move(1, 0), sel({"4"}), move(0, 2), del, sel({"0"}), del}},
        {"a neighbour of a deleted object", {sel({"2"}), del, sel({"3"}), del, sel({"1"}), move(3, 3)}},
    };
    for (const sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        edited_view e;
        std::vector<view_places> states{places_of(e.view)};
        for (const step& st : s.steps) {
            st(e);
            states.push_back(places_of(e.view));
        }
        ASSERT_EQ(e.view.get_undo_list().count(), s.steps.size());
        for (std::size_t i = s.steps.size(); i-- > 0;) {
            e.view.undo_step();
            ASSERT_EQ(places_of(e.view), states[i]) << "after undoing step " << i + 1;
        }
        e.view.undo_step();  // at the beginning: nothing
        EXPECT_EQ(places_of(e.view), states[0]);
        for (std::size_t i = 1; i < states.size(); ++i) {
            e.view.redo_step();
            ASSERT_EQ(places_of(e.view), states[i]) << "after redoing step " << i;
        }
        e.view.redo_step();  // at the end: the position stays on the last record
        EXPECT_EQ(e.view.get_undo_list().position(), s.steps.size());
        EXPECT_EQ(places_of(e.view), states.back());
    }
}

TEST(Undo, MovesTellTheOwnerEveryTime) {
    edited_view e;
    e.select({"1"});
    e.edit(undo_kind_move, {2, 0, 0});
    e.view.undo_step();
    e.view.redo_step();
    EXPECT_EQ(e.delegate.codes, (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(e.object("1")->bounds.min.x, 12);
}

TEST(Undo, NewEditDropsTheRedoTail) {
    edited_view e;
    e.select({"0"});
    for (int i = 0; i < 3; ++i) e.edit(undo_kind_move, {1, 0, 0});
    e.view.undo_step();
    e.view.undo_step();
    e.edit(undo_kind_move, {0, 1, 0});
    EXPECT_EQ(e.view.get_undo_list().count(), 3u);  // the selection, a move, the new move
    EXPECT_EQ(e.view.get_undo_list().position(), 3u);
    e.view.redo_step();
    EXPECT_EQ(e.object("0")->bounds.min.x, 1);
    EXPECT_EQ(e.object("0")->bounds.min.y, 1);
}

TEST(Undo, CopyAndEmptyRecordsAreStepsOver) {
    edited_view e;
    e.select({"3"});
    e.edit(undo_kind_move, {4, 0, 0});
    e.view.push_undo(kel_make<kel_wxdom_undo>(&e.view, undo_kind_copy));
    const view_places moved = places_of(e.view);
    e.view.get_undo_list().current()->apply(true);  // a copy changes nothing
    kel_make<kel_wxdom_undo>(&e.view, undo_kind_none)->apply(false);
    EXPECT_EQ(places_of(e.view), moved);

    e.view.undo_step();  // skips the copy, takes the move back
    EXPECT_EQ(e.object("3")->bounds.min.x, 30);
    EXPECT_EQ(e.view.get_undo_list().position(), 1u);
    e.view.redo_step();  // the move again
    EXPECT_EQ(e.object("3")->bounds.min.x, 34);
    e.view.redo_step();  // the copy: nothing to do, the position reaches the end
    EXPECT_EQ(e.view.get_undo_list().position(), 3u);
    EXPECT_EQ(places_of(e.view), moved);
}

// The view counts the edits of its objects (a move, its undo, its redo),
// not selections or copies: what a module keeping its objects in the view
// goes by to know nobody changed them.
TEST(Undo, TheViewCountsEditsNotSelections) {
    edited_view e;
    const std::uint64_t before = e.view.object_edits();
    e.select({"3"});
    e.view.push_undo(kel_make<kel_wxdom_undo>(&e.view, undo_kind_copy));
    EXPECT_EQ(e.view.object_edits(), before);
    e.edit(undo_kind_move, {4, 0, 0});
    EXPECT_EQ(e.view.object_edits(), before + 1);
    e.view.undo_step();
    EXPECT_EQ(e.view.object_edits(), before + 2);
    e.view.redo_step();
    EXPECT_EQ(e.view.object_edits(), before + 3);
}

TEST(Undo, ObjectOfADeletedLayerNeverLandsInItsSuccessor) {
    edited_view e;
    e.select({"6"});
    e.edit(undo_kind_delete);
    // The second layer goes; a new one takes its number.
    ASSERT_TRUE(e.view.delete_layer(2));
    kel_vlayer* again = add_layer(e.view, {square(80, 80, 5, "new")});
    ASSERT_EQ(again->number, 2);
    e.view.undo_step();
    EXPECT_EQ(e.object("6"), nullptr) << "destroyed with its layer, not put into the new one";
    ASSERT_EQ(again->objects->count(), 1u);
    EXPECT_TRUE(e.view.get_undo_list().at(1)->objects->count() == 0);
}

TEST(Undo, DeletedSelectionIsSelectedAgainWhenItComesBack) {
    edited_view e;
    shared_selection shared(e.view);
    e.select({"1", "2"});
    shared.other.heard.clear();
    e.edit(undo_kind_delete);
    EXPECT_EQ(shared.other.heard, std::vector<std::string>{"removed 1,2"});
    EXPECT_EQ(e.view.selected_count(), 0u);
    e.view.undo_step();
    EXPECT_EQ(selected_ids(e.view), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(shared.other.heard.back(), "added 1,2");
}

}  // namespace
