// The keyboard commands driven headless: identifier and name editing with
// its proposals, undo and redo around copy markers, one-pixel moves,
// delete, cut, copy and paste through the undo list, the picture copy and
// the search handed to the window, the space bar's hand tool and select
// all.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/view/map_view_events/tool_fixture.h"

namespace {

using namespace view_test;

// A null id removes the identifier, so the tables below can tell an object without one from an
// object whose identifier is empty text. set_name has no such branch and needs a real string.
void set_id(kel_vect_object* o, const char* id) {
    if (!id) {
        o->remove_id();
        return;
    }
    kel_string s(id);
    o->set_id(&s);
}

void set_name(kel_vect_object* o, const char* name) {
    kel_string s(name);
    o->set_name(&s);
}

// Enter proposes an identifier when all three selected objects carry the same one. In the second
// row c has "13" against "12", in the third a has none at all; either is enough to leave the
// proposal empty.
TEST_F(tool_fixture, enter_proposes_the_identifier_every_selected_object_shares) {
    // The walk is in drawing order: a, b, c.
    const std::tuple<const char*, const char*, const char*, std::string> table[] = {
        {"12", nullptr, "12", "12"},
        {"12", nullptr, "13", ""},
        {nullptr, "12", "12", ""},
        {"12", "12", "12", "12"},
    };
    for (const auto& [ia, ib, ic, proposed] : table) {
        set_id(a, ia);
        set_id(b, ib);
        set_id(c, ic);
        view.select_all(false, false, false);
        view.asked.clear();
        // An empty optional stands for Cancel. Cancelling at the identifier ends the command
        // before the name is asked, hence exactly one entry in asked for each row.
        view.headless_texts = {std::nullopt};  // cancelled at once
        key(key_enter);
        ASSERT_EQ(view.asked.size(), 1u);
        EXPECT_EQ(view.asked[0], proposed) << (ia ? ia : "-") << " " << (ib ? ib : "-") << " " << (ic ? ic : "-");
    }
}

TEST_F(tool_fixture, enter_gives_the_selection_one_identifier_and_name_undone_each_to_its_own) {
    set_name(a, "Alpha");
    set_name(b, "Alpha");
    layer->set_state(1, 1, 0, 1, 0, 0);  // locked layers take the edit too
    view.select_all(false, false, false);
    const auto before = map_of(view);
    // Counted after the selection is made, so that the later "records + 1" measures the identity
    // edit alone.
    const std::size_t records = view.get_undo_list().count();

    // Cancel at the name: nothing changes, not even the identifier.
    view.headless_texts = {"x", std::nullopt};
    // The identifier question comes first and gets "x", then the name question is cancelled. The
    // answer already given must not reach the objects until both are in.
    key(key_enter);
    EXPECT_EQ(map_of(view), before);
    // No shared identifier; c, without a name, is passed over.
    EXPECT_EQ(view.asked, (std::vector<std::string>{"", "Alpha"}));

    view.asked.clear();
    view.headless_texts = {"x", "Ex"};
    key(key_enter);
    for (kel_vect_object* o : {a, b, c}) {
        EXPECT_EQ(id_of(o), "x");
        EXPECT_EQ(utf8(o->get_name()->text), "Ex");
    }
    kel_string x("x");
    EXPECT_EQ(view.selected_id_count(&x), 3);
    // Identifier and name of all three objects go into a single record, so one undo_step has to
    // give a and b back "Alpha" and leave c without a name again.
    ASSERT_EQ(view.get_undo_list().count(), records + 1);
    EXPECT_EQ(view.get_undo_list().current()->kind, undo_kind_identity);
    EXPECT_TRUE(delegate.codes.empty());
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
    view.redo_step();
    EXPECT_EQ(id_of(c), "x");
}

TEST_F(tool_fixture, enter_edits_only_in_the_tools_that_allow_it) {
    click(15, 15);
    for (std::int32_t mode : {mode_zoom, mode_draw_rect, mode_draw_text}) {
        view.mouse_mode = mode;
        // Refilled on each pass because an answer is used up where the tool does ask. In this
        // first loop no question comes, so asked stays empty.
        view.headless_texts = {std::nullopt};
        key(key_enter);
    }
    EXPECT_TRUE(view.asked.empty());
    for (std::int32_t mode : {mode_select, mode_draw_image, mode_draw_point, mode_draw_polyline}) {
        view.mouse_mode = mode;
        view.headless_texts = {std::nullopt};
        key(key_enter);
    }
    // Four tools with one question each, every one cancelled at the identifier. A tool that
    // refused the key would lower the count, and a name question would raise it.
    EXPECT_EQ(view.asked.size(), 4u);
}

TEST_F(tool_fixture, undo_right_after_a_copy_takes_back_what_came_before) {
    view.editing_enabled = true;
    click(15, 15);
    key(key_arrow_right);
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 11);
    key('C', true);
    // Copying puts a marker of its own on top of the undo list. Ctrl+Z must pass over it and take
    // back the move beneath in the same keystroke: x goes from 11 to 10, and Ctrl+Y brings it to
    // 11 again.
    EXPECT_EQ(view.get_undo_list().current()->kind, undo_kind_copy);
    key('Z', true);
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 10);
    key('Y', true);
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 11);
    // Ctrl+Shift+Z is not an undo.
    key('Z', true, true);
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 11);
}

TEST_F(tool_fixture, arrows_move_the_unlocked_selection_one_pixel) {
    view.zoom_to_rect(kel_bounds({0, 0, 0}, {50, 50, 0}));  // half a unit a pixel
    kel_vpoly* d = square(30, 30, 5, "d");
    add_layer(view, {d}, true, true, true);
    view.select_all(false, false, false);
    const auto before = map_of(view);
    // Arrow moves work here without editing_enabled being set, unlike delete, cut and paste. At
    // half a unit a pixel, a goes from y 10 to 10.5, and b later from x 40 to 39.5.
    key(key_arrow_up);
    EXPECT_DOUBLE_EQ(a->bounds.min.y, 10.5) << "up on the screen is up in the world";
    EXPECT_DOUBLE_EQ(d->bounds.min.y, 30) << "locked layers stay";
    key(key_arrow_left);
    EXPECT_DOUBLE_EQ(b->bounds.min.x, 39.5);
    // The record holds a, b and c; d in its locked layer is left out of it, so undo has no reason
    // to touch d.
    EXPECT_EQ(view.get_undo_list().current()->keys.size(), 3u);
    view.lock_vertical_moves = true;
    key(key_arrow_down);
    // With vertical moves locked, the down arrow still makes a record and still sends code 1 to
    // the delegate, but its delta is zero.
    EXPECT_EQ(view.get_undo_list().current()->delta, kel_vector(0, 0, 0));
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{1, 1, 1}));
    expect_round_trip(before);
}

TEST_F(tool_fixture, delete_needs_editing_and_leaves_locked_layers_alone) {
    kel_vpoly* d = square(30, 30, 5, "d");
    add_layer(view, {d}, true, true, true);
    view.select_all(false, false, false);
    key(key_delete);
    EXPECT_EQ(layer->objects->count(), 3u) << "editing is off";
    view.editing_enabled = true;
    const auto before = map_of(view);
    // Backspace acts as Delete does. The same selection is used as before, so the difference in
    // outcome comes from editing_enabled alone.
    key(key_backspace);
    EXPECT_EQ(layer->objects->count(), 0u);
    EXPECT_EQ(find_by_id(view, "d"), d);
    EXPECT_EQ(view.get_undo_list().current()->kind, undo_kind_delete);
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
}

TEST_F(tool_fixture, cut_then_paste_brings_the_objects_back_and_pastes_again) {
    view.editing_enabled = true;
    // b is clicked before a, against the drawing order, so that finding a before b after the paste
    // shows the order comes from the drawing and not from the clicks.
    click(45, 15);
    click(15, 15, true);
    const auto before = map_of(view);
    key('X', true);
    EXPECT_EQ(layer->objects->count(), 1u);
    EXPECT_TRUE(view.get_undo_list().current()->is_cut);
    ASSERT_EQ(view.copy_buffer->count(), 2u);
    key('V', true);
    ASSERT_EQ(layer->objects->count(), 3u);
    // New objects at the same coordinates, in drawing order, selected.
    const auto objects = last_layer_objects();
    // a has left the layer by the cut but is still read here, so the cut must keep the object
    // alive. Index 0 is c, the one object that stayed.
    EXPECT_EQ(signature(objects[1]), signature(a));
    EXPECT_EQ(id_of(objects[1]), "a");
    EXPECT_EQ(id_of(objects[2]), "b");
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b"}));
    key('V', true);
    EXPECT_EQ(layer->objects->count(), 5u);
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b"})) << "only the second paste";
    // Pasting does not use up the buffer: the layer went from 1 to 3 to 5 objects out of the same
    // two.
    EXPECT_EQ(view.copy_buffer->count(), 2u);
    // Both pastes and the cut go back.
    view.undo_step();
    view.undo_step();
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
}

TEST_F(tool_fixture, paste_styles_only_the_pasted_objects_and_undo_takes_them_away) {
    view.editing_enabled = true;
    click(15, 15);
    key('C', true);
    // The layer's style changes after the copy was taken, so blue and width 3 on the pasted object
    // can come only from the layer at paste time.
    layer->set_stroke_color(kel_color_pool_get_rgb(0, 0, 255));
    layer->set_thickness(3.0);
    click(95, 5);  // nothing selected: the paste's own selection is not recorded
    const std::string b_was = signature(b);
    const auto before = map_of(view);
    key('V', true);
    kel_vect_object* pasted = newest();
    EXPECT_EQ(pasted->get_stroke_color()->color, kel_color_pool_get_rgb(0, 0, 255));
    EXPECT_DOUBLE_EQ(pasted->get_thickness()->width, 3.0);
    EXPECT_EQ(signature(b), b_was) << "the layer's other objects keep their style";
    // a still has no stroke colour of its own: the paste writes the style on the new object and
    // not on the one it was copied from.
    EXPECT_EQ(a->get_stroke_color(), nullptr);
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
    view.redo_step();
    // The object is looked up again after the redo instead of going through pasted, so the test
    // does not depend on redo bringing back the same object.
    EXPECT_EQ(newest()->get_stroke_color()->color, kel_color_pool_get_rgb(0, 0, 255));
}

TEST_F(tool_fixture, paste_into_a_locked_layer_asks_and_pastes_nothing) {
    view.editing_enabled = true;
    click(15, 15);
    key('C', true);
    layer->set_state(1, 1, 0, 1, 0, 0);
    key('V', true);  // the user says yes: the layer opens, nothing is pasted
    EXPECT_EQ(layer->objects->count(), 3u);
    EXPECT_EQ(layer->get_state()->locked, 0);
    // The first Ctrl+V was spent on opening the layer, yet the copy buffer is still there, so the
    // second one pastes and the count goes from 3 to 4.
    key('V', true);
    EXPECT_EQ(layer->objects->count(), 4u);
}

TEST_F(tool_fixture, copy_hands_the_picture_the_selection_or_the_whole_drawing) {
    kel_vpoly* hidden = square(0, 90, 5, "hidden");
    add_layer(view, {hidden}, true, false, true);
    view.mouse_mode = mode_zoom;  // the picture copy works in every tool
    key('C', true);
    ASSERT_EQ(view.pictures.size(), 1u);
    // With nothing selected the picture takes every object in drawing order, the one in the hidden
    // layer included.
    EXPECT_EQ(view.pictures[0],
              (std::vector<std::string>{signature(a), signature(b), signature(c), signature(hidden)}));
    EXPECT_EQ(view.copy_buffer, nullptr) << "the copy buffer is for the selection tool";
    view.mouse_mode = mode_select;
    click(75, 75);
    click(15, 15, true);
    key('C', true);
    EXPECT_EQ(view.pictures[1], (std::vector<std::string>{signature(a), signature(c)})) << "drawing order";
    EXPECT_EQ(view.copy_buffer, nullptr) << "editing is off";
    view.editing_enabled = true;
    key('C', true);
    ASSERT_EQ(view.copy_buffer->count(), 2u);
    EXPECT_EQ(signature(view.copy_buffer->first_object()), signature(a));
}

TEST_F(tool_fixture, ctrl_f_runs_the_search_in_the_selection_tool_when_allowed) {
    key('F', true);
    view.mouse_mode = mode_zoom;
    key('F', true);
    view.mouse_mode = mode_select;
    view.search_enabled = false;
    key('F', true);
    key('F');
    // Of the four key presses the first alone counts: the second is in the zoom tool, the third
    // has the search switched off, and the last is F without Ctrl.
    EXPECT_EQ(view.searches, 1);
}

TEST_F(tool_fixture, space_gives_the_hand_and_its_release_the_selection_tool) {
    view.set_mouse_mode(mode_draw_rect);
    key(key_space);
    EXPECT_EQ(view.mouse_mode, mode_pan);
    EXPECT_FALSE(view.space_released);
    EXPECT_EQ(view.current_cursor(), kel_view_cursor::open_hand);
    key(key_space);  // the key repeats: nothing more
    view.key_up(key_space);
    // The hand does not remember the tool it replaced: the view was drawing rectangles, and the
    // release leads to the selection tool.
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_TRUE(view.space_released);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{17, 17}));

    // Released during a pan drag: the drag's release ends the tool.
    key(key_space);
    press(50, 50);
    move(60, 50);
    // Letting go of space with the button down must not end the pan under way, so the mode stays
    // until the mouse is released.
    view.key_up(key_space);
    EXPECT_EQ(view.mouse_mode, mode_pan);
    release(60, 50);
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{17, 17, 17, 17}));
}

TEST_F(tool_fixture, ctrl_a_selects_everything_as_one_undoable_step_and_escape_returns_to_selection) {
    key('A', true);
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b", "c"}));
    key('Z', true);
    EXPECT_TRUE(selected_ids(view).empty());
    view.set_mouse_mode(mode_pick_point);
    ASSERT_NE(view.temporary_layer, nullptr);
    key(key_escape);
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(view.temporary_layer, nullptr);
    EXPECT_EQ(view.tooltip_mode, 1);
    // Entering the point tool and leaving it by Escape together send a single code, 0, and Escape
    // also drops the temporary layer that tool had made.
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{0});
}

}  // namespace
