// The mouse tools driven headless: each gesture's effect on the selection,
// the mapping, the overlay and the undo list; undo then redo returning the
// map to the same state; the wheel; the abandoned gestures (lost capture,
// refused press); rescaling and identity edits through the undo list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "tests/view/map_view_events/tool_fixture.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// Every object by geometry and attributes: identifier, name, key, points,
// selected flag.
using object_state = std::tuple<std::string, std::string, std::int32_t, std::vector<double>, bool>;

// Takes a comparable snapshot: layers in list order, then objects in the order of their layer, so
// a change in drawing order fails a comparison just as a moved point does. An object that is not a
// kel_vpoly gets an empty point list, so its geometry is not compared.
std::vector<object_state> state_of(const kel_map_view& view) {
    std::vector<object_state> out;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n))
        for (kel_vect_object* o : *kel_view_model::layer_of(n)->objects) {
            std::vector<double> points;
            if (auto* p = dynamic_cast<kel_vpoly*>(o))
                for (std::uint32_t i = 0; i < p->count(); ++i) {
                    // Rounded far below a pixel: rescaling back and forth
                    // may differ in the last bits.
                    points.push_back(std::round(p->get_point(i).x * 1e6) / 1e6);
                    points.push_back(std::round(p->get_point(i).y * 1e6) / 1e6);
                }
            // The name may be null, or present without text. Both end up as an empty string here,
            // so a test that must tell a missing name from an empty one has to ask the object
            // directly.
            const kel_gname* name = o->get_name();
            kel_string text;
            if (name && name->text) (void)text.assign(name->text);
            out.emplace_back(id_of(o), name ? text.get_utf8() : "", o->get_display()->order, points,
                             view.is_selected(o));
        }
    return out;
}

// The squares of the tool fixture, with the whole state of every object
// compared after undo and redo.
struct pointer_fixture : tool_fixture {
    // Undo everything, redo everything: the state before and after must
    // come back exactly.
    void expect_round_trip(const std::vector<object_state>& before) {
        // Taken before the first undo, so this is the state the redo loop has to reach again. The
        // caller must have every record applied at this point and must have taken the other
        // snapshot before the first recorded change.
        const auto after = state_of(view);
        // The count is read again on every pass. The loop reaches the oldest record because
        // undoing leaves the records in the list for redo; a shrinking count would end it halfway.
        for (std::size_t i = 0; i < view.get_undo_list().count(); ++i) view.undo_step();
        EXPECT_EQ(state_of(view), before);
        for (std::size_t i = 0; i < view.get_undo_list().count(); ++i) view.redo_step();
        EXPECT_EQ(state_of(view), after);
    }
};

TEST_F(pointer_fixture, mode_switch_sets_the_cursor_and_keeps_one_temporary_layer) {
    const std::tuple<std::int32_t, kel_view_cursor> table[] = {
        {mode_zoom, kel_view_cursor::magnifier},
        {mode_zone_free, kel_view_cursor::zone},
        {mode_draw_text, kel_view_cursor::text},
        {mode_draw_polygon, kel_view_cursor::rectangle},
        {mode_draw_polyline, kel_view_cursor::line},
        {mode_draw_point, kel_view_cursor::point},
        {mode_pan, kel_view_cursor::open_hand},
        {mode_new_scale, kel_view_cursor::new_scale_1},
        {mode_edit_handles, kel_view_cursor::arrow},
        {4, kel_view_cursor::arrow},
        {42, kel_view_cursor::arrow},
    };
    // The modes are switched one straight after another without a reset, so the cursor has to
    // follow from the new mode and not from the one being left. The two bare numbers at the end of
    // the table expect the arrow.
    for (const auto& [mode, cursor] : table) {
        view.set_mouse_mode(mode);
        EXPECT_EQ(view.current_cursor(), cursor) << mode;
    }
    // Counted after the loop, when the last mode set was 42 and no temporary layer is in the list.
    // Entering the pick mode twice must then give one extra layer, not two, and leaving it must
    // remove that layer and clear the pointer.
    const std::uint32_t layers = view.get_layers().count();
    view.set_mouse_mode(mode_pick_point);
    view.set_mouse_mode(mode_pick_point);
    EXPECT_EQ(view.get_layers().count(), layers + 1);
    EXPECT_EQ(view.tooltip_mode, 4);
    view.set_mouse_mode(mode_select);
    EXPECT_EQ(view.get_layers().count(), layers);
    EXPECT_EQ(view.temporary_layer, nullptr);
    EXPECT_EQ(view.tooltip_mode, 1);
}

TEST_F(pointer_fixture, click_selects_ctrl_adds_and_one_undo_step_takes_a_click_back) {
    const auto before = state_of(view);
    click(15, 15);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"a"});
    click(45, 15);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"b"});
    click(15, 15, true);
    // The identifiers come back as a, b although b was selected first, so the expected lists do
    // not follow the order of the clicks.
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b"}));
    // With this flag a click without ctrl extends the selection, so c joins a and b instead of
    // replacing them.
    view.always_add_to_selection = true;
    click(75, 75);
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{0, 0, 0, 0}));
    // The second click selected b and unselected a: one step.
    view.undo_step();
    // Four clicks left four records. The first undo takes c out, the second takes a out and leaves
    // b, and the next one goes back to a alone. Three redos then return to a, b, c.
    view.undo_step();
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"b"});
    view.undo_step();
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"a"});
    EXPECT_FALSE(view.has_pointer_capture());
    EXPECT_FALSE(view.left_button_down);
    for (int i = 0; i < 3; ++i) view.redo_step();
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b", "c"}));
    expect_round_trip(before);
}

// The press lands outside the squares, so the gesture turns into a rectangular zone. The zone from
// (5,5) to (55,25) takes in a and b but stops below c. Releasing clears the overlay, returns to
// the select mode and reports a single code.
TEST_F(pointer_fixture, drag_from_empty_space_becomes_a_zone_with_a_dashed_band) {
    const auto before = state_of(view);
    press(5, 5);
    // Half a unit is enough to start the zone from empty space, while the object drag further down
    // still does nothing after five.
    move(5.5, 5.5);
    EXPECT_EQ(view.mouse_mode, mode_zone_rect);
    EXPECT_EQ(view.current_cursor(), kel_view_cursor::arrow);
    ASSERT_EQ(view.overlay().figures().size(), 1u);
    EXPECT_EQ(view.overlay().figures()[0].style, kel_pen_style::short_dash);
    move(55, 25);
    ASSERT_EQ(view.overlay().figures().size(), 1u);  // the old band went
    release(55, 25);
    EXPECT_TRUE(view.overlay().empty());
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{5});
    expect_round_trip(before);
}

// The point lies on a, yet in the zone mode a press and release at one place is an empty zone and
// not a click on an object. The gesture still counts as finished: the mode goes back and the code
// is reported.
TEST_F(pointer_fixture, zone_release_without_motion_selects_nothing) {
    view.set_mouse_mode(mode_zone_rect);
    click(15, 15);
    EXPECT_TRUE(selected_ids(view).empty());
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{5});
}

TEST_F(pointer_fixture, circle_and_lasso_zones) {
    view.set_mouse_mode(mode_zone_circle);
    // The press sets the centre and the pointer's distance from it the radius: from (45,15) to
    // (45,35) is 20, so the circle spans x from 25 to 65. That holds b at 40 to 50 and leaves out
    // a, which ends at 20.
    press(45, 15);
    move(45, 35);  // radius 20 covers b only
    release(45, 35);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"b"});
    view.set_mouse_mode(mode_zone_free);
    press(60, 60);
    // The path runs along three corners and the release comes back next to the start, so the
    // outline encloses c. The lasso replaces the selection made by the circle, and a single undo
    // brings b back.
    for (auto [x, y] : {std::pair{90.0, 60.0}, {90.0, 90.0}, {60.0, 90.0}}) move(x, y);
    release(60, 61);
    EXPECT_TRUE(view.overlay().empty());
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"c"});
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{6, 7}));
    view.undo_step();
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"b"});
}

TEST_F(pointer_fixture, dragging_an_object_moves_it_through_an_undo_record) {
    const auto before = state_of(view);
    press(15, 15);
    move(20, 15);  // 5 pixels: nothing yet
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_TRUE(selected_ids(view).empty());
    // Now the pointer is far enough from the press for the drag to begin, and this is also the
    // moment a becomes selected. Until then the press leaves both the mode and the selection
    // alone.
    move(30, 15);
    EXPECT_EQ(view.mouse_mode, mode_move_selection);
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"a"});
    move(35, 20);
    EXPECT_FALSE(view.overlay().empty());
    release(35, 20);
    EXPECT_EQ(view.mouse_mode, mode_select);
    // The shift is the whole way from press to release, (15,15) to (35,20), which is (20,5). The
    // corner of a therefore goes from (10,10) to (30,15), and the part travelled before the drag
    // began is not lost.
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 30);
    EXPECT_DOUBLE_EQ(a->bounds.min.y, 15);
    EXPECT_EQ(view.get_undo_list().current()->kind, undo_kind_move);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{1, 1}));  // the record's apply, then the gesture
    expect_round_trip(before);
}

TEST_F(pointer_fixture, moves_keep_locked_axes_and_locked_layers) {
    kel_vpoly* d = square(70, 10, 10, "d");
    add_layer(view, {d}, true, true, true);
    view.lock_vertical_moves = true;
    click(15, 15);
    {
        // The braces end the guard's life before the press below, so the layers are no longer held
        // while the gesture runs.
        kel_layers_guard hold(view);
        kel_vect_object* one[] = {d};
        view.select_objects(true, *list_of({d}), false, false, false);
        (void)one;
    }
    press(15, 15);
    move(30, 30);
    move(30, 30);
    release(30, 30);
    // The drag is (15,15), but the vertical lock drops its y part, so a goes from (10,10) to
    // (25,10). The square d on the locked layer stays at 70 and gets no key in the record, which
    // leaves one key for a.
    EXPECT_DOUBLE_EQ(a->bounds.min.x, 25);
    EXPECT_DOUBLE_EQ(a->bounds.min.y, 10);
    EXPECT_DOUBLE_EQ(d->bounds.min.x, 70);
    EXPECT_EQ(view.get_undo_list().current()->keys.size(), 1u);
}

TEST_F(pointer_fixture, zoom_tool_click_doubles_below_half_the_limit) {
    view.set_mouse_mode(mode_zoom);
    // 600 is above half of the limit of 1000, so doubling would overshoot and the click leaves the
    // view as it is. It still reports its code, which is why two codes are expected at the end.
    view.set_zoom_factor(600);
    const kel_bounds was = view.visible_rect;
    click(50, 50);
    EXPECT_EQ(view.visible_rect.width(), was.width());
    view.zoom_to_rect(kel_bounds({0, 0, 0}, {100, 100, 0}));
    const double zoom = view.zoom;
    // The pixel is worked out before the click, because the click changes the mapping. Afterwards
    // the same pixel must still show (30,60) to within half a unit, which proves that the zoom is
    // centred on the pointer.
    const auto p = px(30, 60);
    click(30, 60);
    EXPECT_NEAR(view.zoom, 2 * zoom, 1e-9);
    kel_vector under;
    view.device_to_world_point(kel_vector(p.x, p.y, 0), under);
    EXPECT_NEAR(under.x, 30, 0.5);
    EXPECT_NEAR(under.y, 60, 0.5);
    EXPECT_EQ(view.mouse_mode, mode_zoom);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{3, 3}));
}

TEST_F(pointer_fixture, wheel_zooms_around_the_pointer_within_the_limit) {
    view.zoom_to_rect(kel_bounds({20, 20, 0}, {60, 60, 0}));
    const kel_bounds start = view.visible_rect;
    const auto p = px(25, 55);
    view.wheel(p.x, p.y, 120);
    view.wheel(p.x, p.y, -120);
    // One notch in divides the visible width by 1.2 and one notch out multiplies it by 1.25, so
    // the pair does not cancel: the view ends about 4% wider than it began.
    EXPECT_NEAR(view.visible_rect.width(), start.width() * 1.25 / 1.2, 1e-9);
    // The limit: in while zoom <= int(1000 / 1.2) = 833.
    view.set_zoom_factor(833);
    const double w = view.visible_rect.width();
    view.wheel(p.x, p.y, 120);
    EXPECT_LT(view.visible_rect.width(), w);
    view.set_zoom_factor(833.5);
    const kel_bounds held = view.visible_rect;
    view.wheel(p.x, p.y, 120);
    EXPECT_EQ(view.visible_rect.width(), held.width());
    // The fourth code belongs to the notch held back at 833.5: the wheel reports it even though
    // the view did not change. With the wheel switched off below, no code is added.
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{3, 4, 3, 3}));
    view.wheel_zoom_enabled = false;
    view.wheel(p.x, p.y, 120);
    EXPECT_EQ(delegate.codes.size(), 4u);
}

TEST_F(pointer_fixture, pan_keeps_the_grabbed_point_under_the_pointer) {
    view.zoom_to_rect(kel_bounds({20, 20, 0}, {60, 60, 0}));
    view.set_mouse_mode(mode_pan);
    const auto from = px(40, 40);
    view.pointer_left_down(from.x, from.y);
    EXPECT_EQ(view.current_cursor(), kel_view_cursor::closed_hand);
    // The motion is given in pixels. After the shift by (10,5) the map point grabbed at (40,40)
    // must lie under the new pixel, so the view has followed the hand exactly.
    view.pointer_motion(from.x + 10, from.y + 5, false);
    kel_vector under;
    view.device_to_world_point(kel_vector(from.x + 10, from.y + 5, 0), under);
    EXPECT_NEAR(under.x, 40, 1e-9);
    EXPECT_NEAR(under.y, 40, 1e-9);
    view.pointer_left_up(from.x + 10, from.y + 5, false);
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{17});
}

TEST_F(pointer_fixture, autoscroll_at_the_edge_moves_ten_pixels_and_redraws_the_band) {
    view.zoom_to_rect(kel_bounds({0, 0, 0}, {50, 50, 0}));
    view.set_mouse_mode(mode_zone_rect);
    press(10, 10);
    move(20, 20);
    const double min_x = view.visible_rect.min.x;
    // The pixel of the right border of the visible area, taken before the motion because scrolling
    // moves that border. Reaching it shifts the view by the world length of ten pixels.
    const auto edge = px(view.visible_rect.max.x, 20);
    view.pointer_motion(edge.x, edge.y, false);
    EXPECT_NEAR(view.visible_rect.min.x - min_x, view.device_to_world_length(10), 1e-9);
    EXPECT_TRUE(view.band_erased);
    // A second figure would mean that the band drawn before the scroll was left on the overlay.
    EXPECT_EQ(view.overlay().figures().size(), 1u);
}

TEST(pointer_snap, shift_constraint_turns_segments_to_horizontal_diagonal_or_vertical) {
    tool_view view;
    // The last drawn point is the origin, so current_point is also the vector of the segment being
    // constrained.
    view.drawn_points = {kel_vector(0, 0, 0)};
    const std::tuple<double, double, double, double> table[] = {
        // angle in degrees, length -> expected point
        {20, 10, 10 * std::cos(20 * std::numbers::pi / 180), 0},
        {70, 10, 0, 10 * std::sin(70 * std::numbers::pi / 180)},
    };
    for (const auto& [deg, len, ex, ey] : table) {
        const double r = deg * std::numbers::pi / 180;
        view.current_point = kel_vector(len * std::cos(r), len * std::sin(r), 0);
        view.snap_angle();
        EXPECT_NEAR(view.current_point.x, ex, 1e-12) << deg;
        EXPECT_NEAR(view.current_point.y, ey, 1e-12) << deg;
    }
    // On the diagonal both coordinates take the mean of their sizes, (8 + 4) / 2 = 6, and keep
    // their signs, so (8,-4) gives (6,-6).
    view.current_point = kel_vector(8, 4, 0);  // about 27 degrees: the diagonal
    view.snap_angle();
    EXPECT_DOUBLE_EQ(view.current_point.x, 6);
    EXPECT_DOUBLE_EQ(view.current_point.y, 6);
    view.current_point = kel_vector(8, -4, 0);
    view.snap_angle();
    EXPECT_DOUBLE_EQ(view.current_point.x, 6);
    EXPECT_DOUBLE_EQ(view.current_point.y, -6);
}

TEST_F(pointer_fixture, lost_capture_abandons_the_gesture_and_its_release) {
    press(5, 5);
    move(55, 25);
    ASSERT_EQ(view.mouse_mode, mode_zone_rect);
    // Losing the capture must undo what the gesture set up: the mode, the band and the button
    // flag. The release that follows then finds no gesture to finish, so there is no selection, no
    // code and no undo record.
    view.pointer_capture_lost();
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_TRUE(view.overlay().empty());
    EXPECT_FALSE(view.left_button_down);
    release(55, 25);
    EXPECT_TRUE(selected_ids(view).empty());
    EXPECT_TRUE(delegate.codes.empty());
    EXPECT_EQ(view.get_undo_list().count(), 0u);
}

TEST_F(pointer_fixture, a_release_after_a_refused_press_does_nothing) {
    layer->set_state(1, 1, 0, 1, 0, 0);  // locked: the drawing tool asks
    view.headless_answer = false;
    view.set_mouse_mode(mode_draw_rect);
    // A marker value put in before the press. Finding it unchanged afterwards shows that the
    // refused press stopped before storing its own point.
    view.press_point = kel_vector(1, 2, 0);
    press(30, 30);
    EXPECT_TRUE(view.press_refused);
    EXPECT_EQ(view.press_point, kel_vector(1, 2, 0));
    // The release is away from the press, so it would span a rectangle if the refusal were
    // forgotten. It may do no more than leave the capture and the button flag cleared.
    release(60, 60);
    EXPECT_FALSE(view.has_pointer_capture());
    EXPECT_FALSE(view.left_button_down);
    EXPECT_TRUE(delegate.codes.empty());
    EXPECT_EQ(view.get_undo_list().count(), 0u);
}

TEST_F(pointer_fixture, new_scale_maps_the_map_and_undo_brings_it_back) {
    const auto before = state_of(view);
    const kel_bounds extent = view.map_extent;
    view.set_mouse_mode(mode_new_scale);
    view.new_scale_answer = true;
    // The answers for the two clicks are set beforehand: the first clicked point is to become
    // (100,100) and the second (300,300). The first click only stores its point and changes the
    // cursor; the second one applies the scale.
    view.answer1 = kel_vector(100, 100, 0);
    view.answer2 = kel_vector(300, 300, 0);
    click(10, 10);
    EXPECT_EQ(view.scale_points_count, 1);
    EXPECT_EQ(view.current_cursor(), kel_view_cursor::new_scale_2);
    click(50, 50);
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(view.scale_points_count, 0);
    // (10,10)-(50,50) onto (100,100)-(300,300): times 5.
    EXPECT_NEAR(a->bounds.min.x, 100, 1e-9);
    EXPECT_NEAR(b->bounds.min.x, 250, 1e-9);
    EXPECT_NEAR(c->bounds.max.y, 450, 1e-9);
    EXPECT_NEAR(view.map_extent.max.x, 450, 1e-9);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{19});
    EXPECT_EQ(view.get_undo_list().current()->kind, undo_kind_rescale);
    view.undo_step();
    EXPECT_EQ(state_of(view), before);
    // The extent is not part of state_of, so its return through undo is checked separately.
    EXPECT_EQ(view.map_extent.max.x, extent.max.x);
    view.redo_step();
    EXPECT_NEAR(b->bounds.min.x, 250, 1e-9);
}

TEST_F(pointer_fixture, rescale_with_a_flat_old_box_only_translates_and_a_flat_new_box_is_refused) {
    // The old box has no height, so no vertical factor exists and the horizontal one of 2 is not
    // used either. The objects move by (10,20): a goes from (10,10) to (20,30) and keeps its width
    // of 10.
    ASSERT_TRUE(view.rescale_objects({10, 10, 0}, {50, 10, 0}, {20, 30, 0}, {100, 30, 0}));
    EXPECT_NEAR(a->bounds.min.x, 20, 1e-9);
    EXPECT_NEAR(a->bounds.min.y, 30, 1e-9);
    EXPECT_NEAR(a->bounds.width(), 10, 1e-9);
    const auto state = state_of(view);
    const std::size_t records = view.get_undo_list().count();
    // The new boxes are flat in x and then in y, and would squash the map onto a line. Both calls
    // return false before changing an object or adding a record.
    EXPECT_FALSE(view.rescale_objects({0, 0, 0}, {10, 10, 0}, {5, 5, 0}, {5, 20, 0}));
    EXPECT_FALSE(view.rescale_objects({0, 0, 0}, {10, 10, 0}, {5, 5, 0}, {25, 5, 0}));
    EXPECT_EQ(state_of(view), state);
    EXPECT_EQ(view.get_undo_list().count(), records);
}

TEST_F(pointer_fixture, identity_edits_are_undone_and_keep_the_selection_counts) {
    const auto before = state_of(view);
    click(15, 15);
    kel_string id("z"), name("Zed");
    ASSERT_TRUE(view.edit_identity(a, &id, &name));
    EXPECT_EQ(id_of(a), "z");
    kel_string z("z"), old("a");
    // The object a is selected while its identifier changes, so the count must pass from the old
    // identifier to the new one, and back again on undo.
    EXPECT_EQ(view.selected_id_count(&z), 1);
    EXPECT_EQ(view.selected_id_count(&old), 0);
    // Null for both arguments removes the identifier and the name instead of leaving them as they
    // are.
    ASSERT_TRUE(view.edit_identity(b, nullptr, nullptr));
    EXPECT_EQ(b->get_id(), nullptr);
    view.undo_step();
    view.undo_step();
    EXPECT_EQ(id_of(a), "a");
    EXPECT_EQ(a->get_name(), nullptr);
    EXPECT_EQ(view.selected_id_count(&old), 1);
    view.redo_step();
    view.redo_step();
    EXPECT_EQ(b->get_id(), nullptr);
    expect_round_trip(before);
}

TEST_F(pointer_fixture, pick_point_marks_the_point_and_runs_the_dialog) {
    view.set_mouse_mode(mode_pick_point);
    click(30, 60);
    ASSERT_NE(view.temporary_layer, nullptr);
    ASSERT_EQ(view.temporary_layer->objects->count(), 1u);
    const kel_vect_object* marker = view.temporary_layer->objects->first_object();
    EXPECT_NEAR((marker->bounds.min.x + marker->bounds.max.x) / 2, 30, 1e-9);
    // The marker's size is fixed on the screen, 8 pixels, so its world width is converted before
    // the comparison.
    EXPECT_NEAR(view.world_to_device_length(marker->bounds.width()), 8, 1e-9);
    EXPECT_EQ(view.point_dialogs, 1);
    EXPECT_EQ(view.mouse_mode, mode_pick_point);
}

TEST_F(pointer_fixture, hover_label_cuts_the_identifier_before_its_last_hashes) {
    kel_string id("123####45"), name("Town");
    a->set_id(&id);
    a->set_name(&name);
    move(15, 15);
    // With a name the label is the name followed by the shortened identifier in parentheses;
    // without one it is the shortened identifier alone. Over empty space the text is cleared.
    EXPECT_STREQ(view.tooltip_text.get_utf8(), "Town ( 123 )");
    a->remove_name();
    move(16, 15);
    EXPECT_STREQ(view.tooltip_text.get_utf8(), "123");
    move(95, 95);
    EXPECT_EQ(view.tooltip_text.length(), 0u);
}

TEST_F(pointer_fixture, handle_drag_resizes_the_box_and_the_others_follow) {
    // Neighbours share a side: handles 1 and 2 have the same x, handles 2 and 3 the same y.
    // Dragging handle 2 from (80,20) to (90,10) therefore takes x of handle 1 to 90 and y of
    // handle 3 to 10, while handle 0 stays at (20,80).
    const double corners[4][2] = {{20, 80}, {80, 80}, {80, 20}, {20, 20}};
    for (int i = 0; i < 4; ++i) {
        view.corner_handles[i] = std::make_unique<kel_wxdom_handle>();
        view.corner_handles[i]->view = &view;
        view.corner_handles[i]->index = i;
        view.corner_handles[i]->set_position(corners[i][0], corners[i][1]);
    }
    view.set_mouse_mode(mode_edit_handles);
    press(80, 20);
    move(90, 10);
    release(90, 10);
    EXPECT_DOUBLE_EQ(view.corner_handles[2]->position.x, 90);
    EXPECT_DOUBLE_EQ(view.corner_handles[1]->position.x, 90);
    EXPECT_DOUBLE_EQ(view.corner_handles[3]->position.y, 10);
    EXPECT_TRUE(view.overlay().empty());  // the release repaints
    // Inside the box: the whole box moves.
    press(50, 50);
    move(55, 45);
    release(55, 45);
    // The second drag is (5,-5) from inside the box, so handle 0, untouched by the first one, goes
    // from (20,80) to (25,75).
    EXPECT_DOUBLE_EQ(view.corner_handles[0]->position.x, 25);
    EXPECT_DOUBLE_EQ(view.corner_handles[0]->position.y, 75);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{18, 18}));
}

}  // namespace
