// The drawing tools driven headless: the object each tool makes from its
// gesture, its default style, the selection and the undo records around
// it, the questions of the text and image tools, polylines and polygons
// ended by Enter, Backspace and Escape while drawing, and the layer's
// style on new objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/map_view_events/tool_fixture.h"

namespace {

using namespace view_test;

// The tests compare colours by pointer, so they count on the pool giving the same pointer for the
// same three components each time.
const kel_color* black() { return kel_color_pool_get_rgb(0, 0, 0); }

std::string fixture_image(const char* name) {
    return ostrel_test::fixture_file(std::string("geometry/images/") + name);
}

// One drag (or click) per tool, in a fresh view where b is selected.
struct tool_case {
    const char* name;
    std::int32_t mode;
    // The press point and the release point in map units, kept in the order of the gesture, so x0
    // may exceed x1. Equal points mean a click instead of a drag.
    double x0, y0, x1, y1;
    const char* kind;  // the start of the new object's signature
    // Written with the smaller coordinates first whatever the direction of the gesture: the
    // backwards rectangle goes from 60, 60 to 20, 30 and still expects 20, 30 to 60, 60.
    kel_bounds box;    // its box (no stroke margin: width 0)
};

TEST(DrawingTools, EachToolMakesItsObjectSelectedAloneAndRecordedAsAnAddition) {
    // The circle's centre is the press point and its radius the distance to the release: from 50,
    // 50 to 53, 54 that is the root of 9 + 16, so 5, and the box runs from 45 to 55 both ways. A
    // click gives radius 0 and a box without extent, and the object is made all the same.
    const tool_case cases[] = {
        {"rectangle", mode_draw_rect, 20, 30, 60, 60, "rect", {{20, 30, 0}, {60, 60, 0}}},
        {"rectangle drawn backwards", mode_draw_rect, 60, 60, 20, 30, "rect", {{20, 30, 0}, {60, 60, 0}}},
        {"line", mode_draw_line, 50, 30, 10, 80, "poly", {{10, 30, 0}, {50, 80, 0}}},
        {"circle around the press point", mode_draw_circle, 50, 50, 53, 54, "arc", {{45, 45, 0}, {55, 55, 0}}},
        {"circle of a click", mode_draw_circle, 50, 50, 50, 50, "arc", {{50, 50, 0}, {50, 50, 0}}},
        {"rectangle of a click", mode_draw_rect, 30, 30, 30, 30, "rect", {{30, 30, 0}, {30, 30, 0}}},
    };
    // Each case gets its own bench, so the object count, the notification codes and the undo
    // records owe nothing to the case before.
    for (const tool_case& t : cases) {
        SCOPED_TRACE(t.name);
        tool_bench f;
        f.set_up();
        f.click(45, 15);  // b
        const auto before = map_of(f.view);
        // Counted after the click on b, so the record of that selection is not among the three
        // expected from the tool.
        const std::size_t records = f.view.get_undo_list().count();
        f.view.set_mouse_mode(t.mode);
        if (t.x0 == t.x1 && t.y0 == t.y1)
            f.click(t.x0, t.y0);
        else
            f.drag(t.x0, t.y0, t.x1, t.y1);
        EXPECT_TRUE(f.view.overlay().empty()) << "the rubber figure goes at the release";
        EXPECT_EQ(f.view.mouse_mode, t.mode) << "the tool stays";
        ASSERT_EQ(f.last_layer_objects().size(), 4u);
        kel_vect_object* made = f.newest();
        // rfind from position 0 can only match at the start, so this tests that the signature
        // begins with the kind.
        EXPECT_EQ(signature(made).rfind(t.kind, 0), 0u) << signature(made);
        EXPECT_NEAR(made->bounds.min.x, t.box.min.x, 1e-9);
        EXPECT_NEAR(made->bounds.min.y, t.box.min.y, 1e-9);
        EXPECT_NEAR(made->bounds.max.x, t.box.max.x, 1e-9);
        EXPECT_NEAR(made->bounds.max.y, t.box.max.y, 1e-9);
        EXPECT_EQ(made->get_stroke_color()->color, black());
        EXPECT_DOUBLE_EQ(made->get_thickness()->width, 0.0);
        EXPECT_EQ(made->get_fill_color(), nullptr);
        // The one selected object has an empty identifier: these tools give none, while the point
        // and polygon tools give "?".
        EXPECT_EQ(selected_ids(f.view), std::vector<std::string>{""}) << "the new object alone";
        // The 0 comes from the click that selected b, the second code from the tool's release;
        // setting the mode sends nothing.
        EXPECT_EQ(f.delegate.codes, (std::vector<std::int32_t>{0, t.mode}));
        // Unselect b, select the new object, the addition.
        ASSERT_EQ(f.view.get_undo_list().count(), records + 3);
        const kel_wxdom_undo* add = f.view.get_undo_list().current();
        EXPECT_EQ(add->kind, undo_kind_add);
        EXPECT_EQ(add->added_object_type, t.mode);
        // The undo record refers to the new object by its display order, not by its identifier,
        // which is empty here.
        EXPECT_EQ(add->keys, std::vector<std::int32_t>{made->get_display()->order});
        // The record keeps the raw gesture, not the sorted box: for the backwards rectangle it
        // starts at 60, 60 and ends at 20, 30.
        EXPECT_EQ(add->start_position, kel_vector(t.x0, t.y0, 0));
        EXPECT_EQ(add->end_position, kel_vector(t.x1, t.y1, 0));
        // The box is the same for both directions of a line, so only the points show that it still
        // runs from the press to the release.
        if (t.mode == mode_draw_line) {
            const auto* line = static_cast<kel_vpoly*>(made);
            ASSERT_EQ(line->count(), 2u);
            EXPECT_EQ(line->get_point(0), kel_vector(50, 30, 0));
            EXPECT_EQ(line->get_point(1), kel_vector(10, 80, 0));
        }
        // One undo removes it; the selection records come back after.
        const auto after = map_of(f.view);
        // Records are undone last first: the addition, then the selection of the new object, then
        // the unselecting of b. After the third the map must equal the one taken with b selected.
        f.view.undo_step();
        EXPECT_EQ(f.last_layer_objects().size(), 3u);
        f.view.undo_step();
        f.view.undo_step();
        EXPECT_EQ(map_of(f.view), before);
        for (int i = 0; i < 3; ++i) f.view.redo_step();
        EXPECT_EQ(map_of(f.view), after);
    }
}

// The press at 20, 20 leaves no trace: only the release decides the position.
TEST_F(tool_fixture, point_tool_places_a_point_named_question_mark_at_the_release) {
    view.set_mouse_mode(mode_draw_point);
    drag(20, 20, 30, 40);
    auto* p = dynamic_cast<kel_vpoint*>(newest());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position, kel_vector(30, 40, 0));
    EXPECT_EQ(id_of(p), "?");
    EXPECT_EQ(p->get_stroke_color()->color, black());
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{14});
}

TEST_F(tool_fixture, text_tool_asks_the_words_and_sizes_by_click_or_drag) {
    language english("en");
    view.zoom_to_rect(kel_bounds({0, 0, 0}, {50, 50, 0}));  // 2 pixels a unit
    const double pixel = view.device_to_world_length(1);
    ASSERT_DOUBLE_EQ(pixel, 0.5);
    view.set_mouse_mode(mode_draw_text);
    // One answer is used up by each gesture, in this order: three clicks, then the drag. nullopt
    // stands for a cancelled question.
    view.headless_texts = {"abc", "", std::nullopt, "drag"};
    click(20, 20);
    auto* t = dynamic_cast<kel_vtext*>(newest());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(utf8(t->get_text()), "abc");
    // A click gives a height of 12 pixels whatever the zoom; at half a unit a pixel that is 6
    // units.
    EXPECT_DOUBLE_EQ(t->get_size(), 12 * pixel);
    EXPECT_EQ(t->get_position(), kel_vector(20, 20, 0));
    EXPECT_EQ(t->get_stroke_color()->color, black());
    EXPECT_EQ(utf8(&view.get_undo_list().current()->user_string), "abc");
    // An empty answer and a cancel make nothing, and still notify.
    click(30, 30);
    click(30, 30);
    EXPECT_EQ(last_layer_objects().size(), 4u);
    // A drag 15 units (30 pixels) high: the dragged height.
    drag(10, 40, 30, 25);
    t = dynamic_cast<kel_vtext*>(newest());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(utf8(t->get_text()), "drag");
    EXPECT_DOUBLE_EQ(t->get_size(), 15);
    // The text sits at the smallest x and y of the dragged box, here the press's x and the
    // release's y, and its height is 40 - 25 = 15.
    EXPECT_EQ(t->get_position(), kel_vector(10, 25, 0));
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{8, 8, 8, 8}));
}

TEST_F(tool_fixture, image_tool_places_the_picture_at_its_size_or_in_the_dragged_box) {
    language english("en");
    scratch_folder scratch;
    std::filesystem::copy_file(fixture_image("photo.jpg"), scratch / "PHOTO.JPG");
    // The content is still the PNG that the first click places without trouble, so the refusal
    // further down can only come from the extension.
    std::filesystem::copy_file(fixture_image("logo.png"), scratch / "logo.bmp");
    view.set_mouse_mode(mode_draw_image);

    // A click: 60 x 40 pixels (1 unit a pixel), right and up from the click.
    view.headless_image_file = fixture_image("logo.png");
    click(20, 30);
    auto* image = dynamic_cast<kel_vimage*>(newest());
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->bounds.min.x, 20, 1e-9);
    EXPECT_NEAR(image->bounds.min.y, 30, 1e-9);
    EXPECT_NEAR(image->bounds.width(), 60, 1e-9);
    EXPECT_NEAR(image->bounds.height(), 40, 1e-9);
    EXPECT_EQ(image->get_stroke_color(), nullptr);
    const kel_wxdom_undo* add = view.get_undo_list().current();
    EXPECT_EQ(add->added_object_type, mode_draw_image);
    EXPECT_STREQ(const_cast<kel_path&>(add->image_path).get_native_text(), fixture_image("logo.png").c_str());

    // A drag: the box; a JPEG named in capitals is read as JPEG.
    view.headless_image_file = scratch / "PHOTO.JPG";
    drag(10, 10, 30, 20);
    image = dynamic_cast<kel_vimage*>(newest());
    ASSERT_NE(image, nullptr);
    // The picture keeps its own 16 pixels across; only the box follows the drag, 20 by 10 units.
    EXPECT_EQ(image->picture_width(), 16u);
    EXPECT_NEAR(image->bounds.width(), 20, 1e-9);
    EXPECT_NEAR(image->bounds.height(), 10, 1e-9);

    // Another extension: the message, nothing made; a cancel: nothing.
    const std::size_t records = view.get_undo_list().count();
    view.headless_image_file = scratch / "logo.bmp";
    click(50, 50);
    view.headless_image_file.clear();
    click(50, 50);
    // A single message for the two failed clicks: the unknown extension is reported, the cancel is
    // silent.
    EXPECT_EQ(view.headless_messages, std::vector<std::string>{"The image is not in a known format"});
    // The three squares of the fixture and the two pictures placed above.
    EXPECT_EQ(last_layer_objects().size(), 5u);
    EXPECT_EQ(view.get_undo_list().count(), records);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{9, 9, 9, 9}));
}

TEST_F(tool_fixture, polygon_of_three_vertices_is_closed_on_enter) {
    const auto before = map_of(view);
    view.set_mouse_mode(mode_draw_polygon);
    click(20, 50);
    move(60, 50);
    click(60, 50);
    click(40, 90);
    EXPECT_TRUE(view.drawing_in_progress);
    EXPECT_EQ(view.drawn_points.size(), 3u);
    key(key_enter);
    EXPECT_FALSE(view.drawing_in_progress);
    EXPECT_TRUE(view.drawn_points.empty());
    EXPECT_TRUE(view.overlay().empty());
    auto* p = dynamic_cast<kel_vpoly*>(newest());
    ASSERT_NE(p, nullptr);
    // Closing repeats the first vertex at the end, so three clicks give four points.
    ASSERT_EQ(p->count(), 4u);
    EXPECT_TRUE(p->is_closed());
    EXPECT_EQ(p->get_point(3), kel_vector(20, 50, 0));
    EXPECT_EQ(id_of(p), "?");
    EXPECT_EQ(p->get_stroke_color()->color, black());
    EXPECT_EQ(selected_ids(view), std::vector<std::string>{"?"});
    EXPECT_EQ(view.get_undo_list().current()->added_object_type, mode_draw_polygon);
    // Polylines and polygons both notify 13; the type in the undo record is what tells them apart.
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{13});
    expect_round_trip(before);
}

// The layer does not impose its style here, yet its colour and thickness replace the black,
// zero-width default.
TEST_F(tool_fixture, polyline_takes_the_layer_outline_and_enter_after_one_vertex_makes_nothing) {
    layer->set_stroke_color(kel_color_pool_get_rgb(0, 0, 200));
    layer->set_thickness(2.0);
    view.set_mouse_mode(mode_draw_polyline);
    click(10, 50);
    key(key_enter);
    EXPECT_EQ(last_layer_objects().size(), 3u);
    EXPECT_TRUE(delegate.codes.empty());
    // The drawing starts afresh after the refused Enter: the count of 2 below shows that the
    // earlier vertex was not kept as an extra point.
    click(10, 50);
    click(30, 60);
    key(key_enter);
    auto* p = dynamic_cast<kel_vpoly*>(newest());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count(), 2u);
    EXPECT_FALSE(p->is_closed());
    EXPECT_EQ(p->get_stroke_color()->color, kel_color_pool_get_rgb(0, 0, 200));
    EXPECT_DOUBLE_EQ(p->get_thickness()->width, 2.0);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{13});
}

TEST_F(tool_fixture, backspace_takes_vertices_back_but_never_the_first_and_escape_abandons) {
    view.set_mouse_mode(mode_draw_polygon);
    click(10, 50);
    click(30, 50);
    move(30, 70);
    key(key_backspace);
    ASSERT_EQ(view.drawn_points.size(), 1u);
    // The rubber segment from the remaining vertex to the pointer is shown.
    ASSERT_EQ(view.overlay().figures().size(), 1u);
    // With one vertex left Backspace changes nothing; giving up the drawing altogether takes
    // Escape.
    key(key_backspace);
    EXPECT_EQ(view.drawn_points.size(), 1u);
    key(key_escape);
    EXPECT_TRUE(view.drawn_points.empty());
    EXPECT_FALSE(view.drawing_in_progress);
    EXPECT_TRUE(view.overlay().empty());
    // Escape also leaves the tool, which Enter does not have to do, and the code 0 below reports
    // the return to selecting.
    EXPECT_EQ(view.mouse_mode, mode_select);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{0});
    EXPECT_EQ(last_layer_objects().size(), 3u);
}

TEST_F(tool_fixture, shift_turns_the_next_vertex_to_a_straight_angle) {
    view.set_mouse_mode(mode_draw_polyline);
    click(10, 10);
    key(key_shift);
    EXPECT_TRUE(view.shift_constraint);
    // Shift must still be down at the click. From 10, 10 the pointer is 40 across and 3 up, about
    // 4 degrees off the horizontal, so the vertex is put at y = 10.
    click(50, 13);  // almost horizontal
    view.key_up(key_shift);
    EXPECT_FALSE(view.shift_constraint);
    ASSERT_EQ(view.drawn_points.size(), 2u);
    EXPECT_DOUBLE_EQ(view.drawn_points[1].y, 10);
}

// With the style imposed, the new rectangle gets a fill as well as an outline; by default it has
// no fill.
TEST_F(tool_fixture, new_objects_take_the_style_a_layer_imposes) {
    layer->set_imposes_style(true);
    layer->set_stroke_color(kel_color_pool_get_rgb(255, 0, 0));
    layer->set_fill_color(kel_color_pool_get_rgb(0, 255, 0));
    view.set_mouse_mode(mode_draw_rect);
    drag(20, 20, 30, 30);
    EXPECT_EQ(newest()->get_stroke_color()->color, kel_color_pool_get_rgb(255, 0, 0));
    EXPECT_EQ(newest()->get_fill_color()->color, kel_color_pool_get_rgb(0, 255, 0));
}

TEST_F(tool_fixture, active_layer_receives_new_objects_and_a_refused_first_vertex_draws_nothing) {
    kel_vlayer* top = add_layer(view, {square(90, 90, 5, "top")});
    // The layer added last would be the natural target, so the older one is made active to show
    // that the choice is respected: it grows to 4 objects and the other keeps its 1.
    view.active_layer = layer;
    view.set_mouse_mode(mode_draw_circle);
    drag(50, 50, 55, 50);
    EXPECT_EQ(layer->objects->count(), 4u);
    EXPECT_EQ(top->objects->count(), 1u);

    layer->set_state(1, 1, 0, 1, 0, 0);  // locked: the press asks
    view.headless_answer = false;
    view.set_mouse_mode(mode_draw_polyline);
    click(10, 50);
    EXPECT_TRUE(view.drawn_points.empty());
    EXPECT_FALSE(view.drawing_in_progress);
    // Enter must not finish a drawing that never began: the count stays at the 4 reached with the
    // circle.
    key(key_enter);
    EXPECT_EQ(layer->objects->count(), 4u);
}

TEST_F(tool_fixture, release_after_the_layers_went_makes_nothing_but_still_notifies) {
    view.set_mouse_mode(mode_draw_rect);
    press(20, 20);
    // The worker deletes the only layer between the press and the release.
    ASSERT_TRUE(view.delete_layer(layer->number));
    release(30, 30);
    EXPECT_EQ(view.get_layers().count(), 0u);
    EXPECT_EQ(view.get_undo_list().count(), 0u);
    // The code 11 of the rectangle tool is sent even though no layer is left to draw in, and no
    // undo record is made.
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{11});
}

}  // namespace
