// Undo records as documents keep them: a record written as a data tree,
// through its text form, and read back; the frame of saved positions; the
// mirror of the undo list; and the replay of a view's saved records on a
// fresh view, for sequences of additions, deletions, moves, restyles,
// copies and pastes, undone tails and records that cannot be rebuilt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/tree/data_tree.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/map_view_events/tool_fixture.h"

namespace {

using namespace view_test;

using tree_ptr = kel_owned<kel_data_tree>;

// The tree written to its text form and read back.
tree_ptr through_text(kel_data_tree& tree) {
    // The buffer is allocated by the writer and released here with std::free. That happens before
    // the tree is used, so the tree read from it must not point into the buffer.
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    EXPECT_TRUE(tree.write_memory(&buffer, &length, nullptr));
    tree_ptr back(kel_data_tree_read_memory(buffer, static_cast<std::uint32_t>(length), nullptr));
    std::free(buffer);
    EXPECT_TRUE(back);
    return back;
}

// The record read back from the text of its tree, on a view.
kel_owned<kel_wxdom_undo> read_back(const kel_wxdom_undo& record, kel_map_view& on, bool* rebuilt = nullptr) {
    // to_data_tree hands over a new tree that the caller owns. Positions and sizes are written
    // relative to the reference extent the record's view has at this moment.
    tree_ptr tree(record.to_data_tree());
    EXPECT_TRUE(tree);
    tree_ptr text = through_text(*tree);
    // The kind given here is a placeholder; reading the tree replaces it with the saved one.
    auto back = kel_make<kel_wxdom_undo>(&on, undo_kind_none);
    // Reading can change the view as well as the record: an addition or a paste puts its objects
    // into the layer, and a copy fills the copy buffer. The result tells whether the record could
    // be rebuilt.
    const bool ok = back->from_data_tree(*text);
    if (rebuilt) *rebuilt = ok;
    return back;
}

// The root of a document that keeps a view's undo records.
tree_ptr document_root() {
    tree_ptr root = kel_make<kel_data_tree>();
    root->set_name("pagesetup");
    // The root must be a list before the undo records can be stored below it next to the current
    // position.
    EXPECT_TRUE(root->set_list_type(kel_dt_untyped_list));
    return root;
}

// Saved records find a layer again by its name, so objects in an unnamed layer are lost to them.
void name_layer(kel_vlayer* layer, const char* name) {
    kel_string text(name);
    layer->set_name(&text);
}

TEST_F(tool_fixture, record_values_come_back_from_the_text_form) {
    scratch_folder fonts;
    // Stays null where the font file is not installed. The test still runs then and checks that a
    // record without a font comes back without one.
    const kel_font_info* font = nullptr;
    if (kel_fs::is_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")) {
        kel_fs::set_user_folder(fonts.path());
        ASSERT_TRUE(kel_font_catalogue_init());
        ASSERT_TRUE(kel_font_catalogue_scan_folder("/usr/share/fonts/truetype/liberation"));
        font = kel_font_find("family:Liberation Sans-face:Bold");
        ASSERT_NE(font, nullptr);
    }
    // The sides are 100 and 50 and the corner is not the origin, so a displacement wrongly treated
    // as a position would be shifted by the corner and show up below.
    view.reference_extent = kel_bounds({10, 20, 0}, {110, 70, 0});
    kel_wxdom_undo r(&view, undo_kind_attributes);
    r.keys = {a->get_display()->order, c->get_display()->order};
    // The integer flags cover all three states, and the last flag is the only false one among the
    // yes or no flags, so values swapped while reading are likely to be noticed.
    r.set_apply_flags(1, 0, 2, true, 1, true, true, true, false);
    kel_gfill_color fill;
    fill.set_color(kel_color_pool_get_rgb(1, 2, 3));
    r.set_fill_color(&fill);
    auto hatch = kel_make<kel_ghatch>();
    hatch->set_angles(15, 105);
    hatch->add_line1(2.5f);
    hatch->add_line2(1.0f);
    ASSERT_TRUE(r.set_fill_hatch(hatch.get()));
    r.set_stroke_thickness(1.25);
    r.set_curve(-3.5);
    kel_gstroke_color stroke, ink;
    stroke.set_color(kel_color_pool_get_rgb(4, 5, 6));
    ink.set_color(kel_color_pool_get_rgb(7, 8, 9));
    r.set_stroke_color(&stroke);
    r.set_font_color(&ink);
    r.set_font(font);
    r.set_font_size(7.5);
    kel_string words("two \"quoted\" words");
    ASSERT_TRUE(r.set_font_text(&words));
    r.set_font_angle(-45);
    r.delta = kel_vector(3, -4, 0);

    auto back = read_back(r, view);
    EXPECT_EQ(back->kind, undo_kind_attributes);
    // Keys are not stored as such. Each object is found again by what its item says of it, and on
    // the same unchanged view this gives the same display keys.
    EXPECT_EQ(back->keys, r.keys);
    EXPECT_EQ(std::tie(back->apply_color_fill, back->apply_hatch_fill, back->apply_color_stroke,
                       back->apply_font_bckgrdcolor),
              std::make_tuple(1, 0, 2, 1));
    EXPECT_TRUE(back->apply_font_color && back->apply_font_text && back->apply_font_angle && back->apply_image_size);
    EXPECT_FALSE(back->apply_image_bitmap);
    EXPECT_EQ(back->fill_color, fill.color);
    ASSERT_TRUE(back->fill_hatch);
    EXPECT_TRUE(back->fill_hatch->equals(hatch.get(), 1));
    EXPECT_DOUBLE_EQ(back->stroke_thickness, 1.25);
    EXPECT_DOUBLE_EQ(back->curve, -3.5);
    EXPECT_EQ(back->stroke_color, stroke.color);
    EXPECT_EQ(back->font_color, ink.color);
    EXPECT_EQ(back->font_background_color, nullptr) << "no colour stays no colour";
    EXPECT_EQ(back->font, font);
    // Sizes and displacements are divided by the extent when written and multiplied when read, so
    // a rounding error is allowed for them.
    EXPECT_NEAR(back->font_size, 7.5, 1e-12);
    // The tree's strings turn double quotes into single ones.
    EXPECT_EQ(utf8(&back->font_text), "two 'quoted' words");
    EXPECT_DOUBLE_EQ(back->font_angle, -45);
    EXPECT_NEAR(back->delta.x, 3, 1e-12);
    EXPECT_NEAR(back->delta.y, -4, 1e-12);

    // A reference extent twice as large doubles displacements and sizes.
    tree_ptr tree(r.to_data_tree());
    // The tree was written with the old extent and is read with the new one. Both sides double
    // while the corner stays, so (3, -4) becomes (6, -8) and the size 7.5 becomes 15.
    view.reference_extent = kel_bounds({10, 20, 0}, {210, 120, 0});
    kel_wxdom_undo doubled(&view, undo_kind_none);
    ASSERT_TRUE(doubled.from_data_tree(*tree));
    EXPECT_NEAR(doubled.delta.x, 6, 1e-12);
    EXPECT_NEAR(doubled.delta.y, -8, 1e-12);
    EXPECT_NEAR(doubled.font_size, 15, 1e-12);
    // The font pointer came from the catalogue, so the cleanup waits until the last comparison
    // with it is done. It is skipped when the catalogue was not set up here.
    if (font) kel_font_catalogue_cleanup();
}

// The leave states of a stroke and a bend come back from the text form; a
// record written before they existed (without their keys) reads them as
// clear and replays as it did: the stroke and bend set on every object.
TEST_F(tool_fixture, stroke_and_bend_leave_states_come_back_and_old_records_lack_them) {
    kel_wxdom_undo r(&view, undo_kind_attributes);
    r.keys = {a->get_display()->order, c->get_display()->order};
    r.set_apply_flags(2, 2, 1, false, 2, false, false, false, false);
    // Two of the three states are set and the thickness is not, so a reader that mixes up the keys
    // gives a wrong answer for at least one of them.
    r.leave_stroke_color = true;
    r.leave_curve = true;
    auto back = read_back(r, view);
    EXPECT_TRUE(back->leave_stroke_color);
    EXPECT_FALSE(back->leave_stroke_thickness);
    EXPECT_TRUE(back->leave_curve);

    tree_ptr tree(r.to_data_tree());
    ASSERT_TRUE(tree);
    // All three keys are present even though the thickness state is clear, so a clear state is
    // written too. Removing the keys turns the tree into one from before they existed.
    for (const char* key : {"leave_strokecolor", "leave_strokethick", "leave_curve"}) {
        kel_data_tree* child = tree->find_child_named(key);
        ASSERT_NE(child, nullptr) << key;
        (void)tree->delete_child(child);
    }
    tree_ptr old = through_text(*tree);
    kel_wxdom_undo older(&view, undo_kind_none);
    ASSERT_TRUE(older.from_data_tree(*old));
    EXPECT_FALSE(older.leave_stroke_color || older.leave_stroke_thickness || older.leave_curve);
}

// Covers the saved form itself, the reading on a larger map, and the extent without area.
TEST_F(tool_fixture, positions_are_saved_relative_to_the_reference_extent) {
    view.reference_extent = kel_bounds({0, 0, 0}, {100, 100, 0});
    view.set_mouse_mode(mode_draw_rect);
    drag(20, 30, 60, 50);
    const kel_wxdom_undo* add = view.get_undo_list().current();
    tree_ptr tree(add->to_data_tree());
    // Children are counted from 1, so this is the first and only item of the addition.
    kel_data_tree* item = tree->find_child_named("objects_list")->child_at(1);
    const kel_vector* start = item->find_child_named("startpos")->vector_value();
    // The drag began at (20, 30) and the extent is 100 wide and high from the origin, which gives
    // 0.2 and 0.3.
    EXPECT_NEAR(start->x, 0.2, 1e-12);
    EXPECT_NEAR(start->y, 0.3, 1e-12);
    EXPECT_EQ(utf8(item->find_child_named("layer_name")->get_string()), "base");
    // The index counts from 1 within the layer: the three squares come first and the new rectangle
    // is fourth.
    EXPECT_EQ(item->find_child_named("index")->get_integer(), 4);
    // The type of an added object is saved as the mouse mode of the tool that drew it.
    EXPECT_EQ(item->find_child_named("added_object_type")->get_integer(), mode_draw_rect);
    EXPECT_EQ(item->find_child_named("id"), nullptr) << "a rectangle has no identifier";

    // Read on a view whose map is twice as large: the distances from the
    // extent's corner double.
    tool_bench other;
    // A bench outside the fixture has no SetUp called for it, so its layer and squares must be
    // added by hand.
    other.set_up();
    other.view.reference_extent = kel_bounds({0, 0, 0}, {200, 200, 0});
    tree_ptr text = through_text(*tree);
    auto back = kel_make<kel_wxdom_undo>(&other.view, undo_kind_none);
    ASSERT_TRUE(back->from_data_tree(*text));
    // 0.2 of 200 is 40. The end point follows the same way: 50 of 100 in y becomes 100, and the
    // rectangle's right side goes from 60 to 120.
    EXPECT_NEAR(back->start_position.x, 40, 1e-9);
    EXPECT_NEAR(back->end_position.y, 100, 1e-9);
    // The rectangle is already in the other view, although the record was neither pushed nor
    // applied: reading an addition draws it.
    EXPECT_NEAR(other.newest()->bounds.max.x, 120, 1e-9);

    // A reference extent without area divides by nothing: its sides count
    // as 1.
    view.reference_extent = kel_bounds({5, 5, 0}, {5, 5, 0});
    // The same record is written again, now with the changed extent. Less the corner (5, 5) and
    // divided by 1, the start (20, 30) becomes (15, 25).
    tree_ptr flat(add->to_data_tree());
    const kel_vector* kept =
        flat->find_child_named("objects_list")->child_at(1)->find_child_named("startpos")->vector_value();
    EXPECT_EQ(*kept, kel_vector(15, 25, 0));
}

TEST_F(tool_fixture, items_of_unnamed_layers_or_changed_identifiers_find_nothing) {
    kel_vpoly* d = square(30, 30, 5, "d");
    add_layer(view, {d});  // no name
    kel_wxdom_undo r(&view, undo_kind_move);
    // Three keys that fail in different ways: an object in a layer without a name, an object that
    // is renamed after saving, and a key that belongs to no object. Each still gets an item in the
    // tree.
    r.keys = {d->get_display()->order, b->get_display()->order, 12345};
    tree_ptr tree(r.to_data_tree());
    EXPECT_EQ(tree->find_child_named("objects_list")->child_count(), 3u);
    kel_string renamed("renamed");
    // Must come after the tree is made, so that the item holds the old identifier and no longer
    // matches the object.
    b->set_id(&renamed);
    kel_wxdom_undo back(&view, undo_kind_none);
    ASSERT_TRUE(back.from_data_tree(*tree)) << "a move that misses objects shifts no position";
    EXPECT_TRUE(back.keys.empty());
}

// Reading a copy record has to fill the buffer, because the paste records after it take their
// objects from there.
TEST_F(tool_fixture, copy_record_of_three_objects_leaves_their_three_clones_in_the_buffer) {
    view.editing_enabled = true;
    key('A', true);
    key('C', true);
    // Saved while the record covers all three squares; the later copies of one object add records
    // of their own.
    tree_ptr tree(view.get_undo_list().current()->to_data_tree());
    // Whatever the buffer holds before: another object.
    click(95, 5);
    click(15, 15);
    key('C', true);
    // A second copy replaces the buffer's content instead of adding to it, so one object is left.
    key('C', true);
    ASSERT_EQ(view.copy_buffer->count(), 1u);
    kel_wxdom_undo back(&view, undo_kind_none);
    ASSERT_TRUE(back.from_data_tree(*tree));
    ASSERT_EQ(view.copy_buffer->count(), 3u);
    EXPECT_EQ(id_of(view.copy_buffer->first_object()), "a");
    // The keys name the three originals, while the buffer holds clones that carry the same
    // identifiers.
    EXPECT_EQ(back.keys.size(), 3u);

    // A copy whose object is missing cannot be rebuilt.
    kel_string other("other");
    c->set_id(&other);
    kel_wxdom_undo missing(&view, undo_kind_none);
    // Stricter than a move, which succeeds without its objects: a buffer that lacks one object
    // would make every later paste differ.
    EXPECT_FALSE(missing.from_data_tree(*tree));
}

// The record has an item for each pasted object, but the whole buffer must be pasted once and not
// once per item.
TEST_F(tool_fixture, paste_record_of_several_objects_pastes_the_buffer_once) {
    view.editing_enabled = true;
    key('A', true);
    key('C', true);
    key('V', true);
    ASSERT_EQ(layer->objects->count(), 6u);
    tree_ptr tree(view.get_undo_list().current()->to_data_tree());
    EXPECT_EQ(tree->find_child_named("objects_list")->child_count(), 3u);
    kel_wxdom_undo back(&view, undo_kind_none);
    ASSERT_TRUE(back.from_data_tree(*tree));
    // The 6 objects from before plus 3 from one paste. A paste for each of the three items would
    // give 6 + 9 = 15.
    EXPECT_EQ(layer->objects->count(), 9u);
    EXPECT_EQ(back.keys.size(), 3u);
    EXPECT_EQ(selected_ids(view), (std::vector<std::string>{"a", "b", "c"}));
}

// A text placed with a click has no dragged height, so its size depends on the zoom of the view
// that replays it and not on the saved one.
TEST_F(tool_fixture, clicked_text_replayed_at_another_zoom_is_twelve_pixels_high) {
    view.set_mouse_mode(mode_draw_text);
    // Stands in for the user's answer to the text question and has to be set before the click that
    // asks it.
    view.headless_texts = {"label"};
    click(30, 30);
    tree_ptr tree(view.get_undo_list().current()->to_data_tree());
    tool_bench other;
    other.set_up();
    // Showing only 25 x 25 units changes how long twelve pixels are in the world, so a size taken
    // over from the first view would not match.
    other.view.zoom_to_rect(kel_bounds({0, 0, 0}, {25, 25, 0}));
    kel_wxdom_undo back(&other.view, undo_kind_none);
    ASSERT_TRUE(back.from_data_tree(*tree));
    auto* t = dynamic_cast<kel_vtext*>(other.newest());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(utf8(t->get_text()), "label");
    EXPECT_NEAR(t->get_size(), other.view.device_to_world_length(12), 1e-12);
    EXPECT_EQ(t->get_stroke_color()->color, kel_color_pool_get_rgb(0, 0, 0));
}

TEST_F(tool_fixture, mirror_keeps_one_tree_per_record_in_order) {
    // The mirror is asked for anew on each call, so the count is the current one.
    auto mirror_count = [this] { return view.get_undo_list().mirror()->child_count(); };
    ASSERT_NE(view.get_undo_list().mirror(), nullptr);
    click(15, 15);
    key(key_arrow_up);
    key(key_arrow_up);
    key(key_arrow_up);
    EXPECT_EQ(mirror_count(), view.get_undo_list().count());
    // The click and the three moves made four records. Two undos leave the position at 2, and the
    // next move drops the two after it: the selection, one move up and the move left remain.
    view.undo_step();
    view.undo_step();
    key(key_arrow_left);  // drops the two undone moves
    EXPECT_EQ(view.get_undo_list().count(), 3u);
    EXPECT_EQ(mirror_count(), 3u);
    const kel_data_tree* last = view.get_undo_list().mirror()->child_at(3);
    // Children count from 1, so child 3 is the newest record. The cast is there because
    // get_child_integer is not a const method.
    EXPECT_EQ(const_cast<kel_data_tree*>(last)->get_child_integer("undoaction"), undo_kind_move);
    EXPECT_LT(last->find_child_named("delta")->vector_value()->x, 0);
}

// ==================================================================== replay

// A view's edits saved through the text form and replayed on a fresh view
// with the same base map.
struct replay_case {
    // The name is shown in failures and is also searched for the word tail, which switches on one
    // more check.
    const char* name;
    std::function<void(tool_bench&)> edits;
    // Records that the replay rebuilds, when it must stop early; -1: all.
    int rebuilt = -1;
};

// Equal start and end points mean a click, as for points and texts; otherwise the figure is
// dragged out.
void draw(tool_bench& f, std::int32_t mode, double x0, double y0, double x1, double y1) {
    f.view.set_mouse_mode(mode);
    if (x0 == x1 && y0 == y1)
        f.click(x0, y0);
    else
        f.drag(x0, y0, x1, y1);
    // Back to selecting, so that the clicks and keys that follow act on objects and do not draw
    // another one.
    f.view.set_mouse_mode(mode_select);
}

// Pushes and applies an attribute record the way the dialog does, without selecting the objects
// first.
void restyle(tool_bench& f, const std::vector<kel_vect_object*>& objects) {
    auto r = kel_make<kel_wxdom_undo>(&f.view, undo_kind_attributes);
    r->set_apply_flags(1, 2, 1, true, 2, false, false, false, false);
    kel_gfill_color fill;
    fill.set_color(kel_color_pool_get_rgb(0, 90, 0));
    r->set_fill_color(&fill);
    kel_gstroke_color stroke;
    stroke.set_color(kel_color_pool_get_rgb(90, 0, 0));
    r->set_stroke_color(&stroke);
    r->set_stroke_thickness(0.5);
    for (kel_vect_object* o : objects) r->keys.push_back(o->get_display()->order);
    // Taken before the move, since r is empty afterwards while the view's list keeps the record
    // alive.
    kel_wxdom_undo* raw = r.get();
    f.view.push_undo(std::move(r));
    raw->apply(true);
}

TEST(UndoReplay, SavedRecordsReplayedOnAFreshViewGiveTheSameMap) {
    const std::string logo = ostrel_test::fixture_file("geometry/images/logo.png");
    const replay_case cases[] = {
        {"additions with every rebuilt tool",
         [&](tool_bench& f) {
             draw(f, mode_draw_rect, 20, 30, 60, 50);
             draw(f, mode_draw_line, 5, 5, 25, 45);
             draw(f, mode_draw_circle, 50, 50, 55, 55);
             draw(f, mode_draw_point, 33, 33, 33, 33);
             // The answer for the next text tool; it must be there before the click that asks for
             // it.
             f.view.headless_texts = {"words"};
             draw(f, mode_draw_text, 60, 20, 60, 20);
             f.view.headless_image_file = logo;
             draw(f, mode_draw_image, 5, 60, 25, 90);
         }},
        {"deletions and moves",
         [](tool_bench& f) {
             // Hits b, which covers 40 to 50 by 10 to 20. The clicks at (15, 15) and (75, 75) hit
             // a and c in the same way.
             f.click(45, 15);
             f.key(key_arrow_right);
             f.view.editing_enabled = true;
             f.key(key_delete);
             f.click(15, 15);
             f.drag(15, 15, 35, 45);
             // The control key adds c to the selection, so the arrow key then moves both objects.
             f.click(75, 75, true);
             f.key(key_arrow_down);
         }},
        {"restyles, identities and a rescale",
         [](tool_bench& f) {
             restyle(f, {f.a, f.c});
             f.view.select_all(false, true, false);
             // The enter key asks two questions about the selected objects, and the answers are
             // used in this order.
             f.view.headless_texts = {"id", "Name"};
             f.key(key_enter);
             // ASSERT leaves only this lambda; the test itself goes on with the map as it is then.
             ASSERT_TRUE(f.view.rescale_objects({10, 10, 0}, {50, 50, 0}, {0, 0, 0}, {80, 80, 0}));
         }},
        {"copies, cuts and pastes",
         [](tool_bench& f) {
             f.view.editing_enabled = true;
             f.click(15, 15);
             f.key('C', true);
             f.key('V', true);
             f.key(key_arrow_up);
             f.click(75, 75);
             f.key('X', true);
             f.key('V', true);
             // The second paste needs the buffer to survive the first, in the replay as well.
             f.key('V', true);
         }},
        {"a polygon cannot be rebuilt: the replay stops before it",
         [](tool_bench& f) {
             f.click(15, 15);
             f.key(key_arrow_up);
             f.view.set_mouse_mode(mode_draw_polygon);
             f.click(20, 50);
             f.click(60, 50);
             f.click(40, 90);
             f.key(key_enter);
             f.view.set_mouse_mode(mode_select);
             // Two rectangles without identifier after it: replayed without
             // the polygon, the selection and deletion of the first, named
             // by its position, would hit the second.
             draw(f, mode_draw_rect, 80, 20, 90, 30);
             draw(f, mode_draw_rect, 80, 40, 90, 50);
             // The middle of the first rectangle, 80 to 90 by 20 to 30.
             f.click(85, 25);
             f.view.editing_enabled = true;
             f.key(key_delete);
         },
         4},
        {"an undone tail stays to be redone",
         [](tool_bench& f) {
             draw(f, mode_draw_rect, 20, 30, 60, 50);
             f.key(key_arrow_up);
             f.view.editing_enabled = true;
             f.click(45, 15);
             f.key(key_delete);
             draw(f, mode_draw_circle, 50, 50, 55, 55);
             f.key(key_arrow_left);
             // Leaves the position before the end of the list, so the saved records include some
             // that are undone at the time of saving.
             for (int i = 0; i < 4; ++i) f.view.undo_step();
         }},
    };
    for (const replay_case& c : cases) {
        SCOPED_TRACE(c.name);
        tool_bench first;
        first.set_up();
        first.view.reference_extent = kel_bounds({0, 0, 0}, {100, 100, 0});
        c.edits(first);
        const std::size_t count = first.view.get_undo_list().count();
        // Saved along with the records, so that the replay can bring the map back to this point
        // and not to the end of the list.
        const std::size_t position = first.view.get_undo_list().position();
        tree_ptr saved = document_root();
        ASSERT_TRUE(first.view.save_undo_records(*saved));
        EXPECT_EQ(saved->get_child_integer("current_undoaction"), static_cast<std::int32_t>(position));
        tree_ptr text = through_text(*saved);

        // The fresh bench has the same squares, layer name and reference extent, which the saved
        // items need in order to find their objects and give the same positions.
        tool_bench second;
        second.set_up();
        second.view.reference_extent = kel_bounds({0, 0, 0}, {100, 100, 0});
        const std::size_t rebuilt = second.view.replay_undo_records(*text);
        if (c.rebuilt >= 0) {
            // The map as it stood before the record that cannot be rebuilt.
            EXPECT_EQ(rebuilt, static_cast<std::size_t>(c.rebuilt));
            while (first.view.get_undo_list().position() > rebuilt) first.view.undo_step();
            // The first view was stepped back to the number of rebuilt records, so both maps now
            // stand just before the record that stopped the replay.
            EXPECT_EQ(map_of(second.view), map_of(first.view));
            // The second list ends early here, so the stepping below, which needs lists of equal
            // length, is left out.
            continue;
        }
        // Every record has to be rebuilt, including those undone at the time of saving; otherwise
        // they could not be redone later.
        ASSERT_EQ(rebuilt, count);
        if (std::string(c.name).find("tail") != std::string::npos) {
            // Makes sure that the case really leaves undone records; without them it would test
            // the same as the others.
            EXPECT_LT(position, count);
        }
        EXPECT_EQ(second.view.get_undo_list().position(), position);
        EXPECT_EQ(second.view.get_undo_list().mirror()->child_count(), count);
        EXPECT_EQ(map_of(second.view), map_of(first.view));
        // Step by step back to the start, then forward to the end.
        while (first.view.get_undo_list().position() > 0) {
            first.view.undo_step();
            second.view.undo_step();
            // Compared after each step, because an error in one record could be hidden by a later
            // one if only the two ends were checked.
            ASSERT_EQ(map_of(second.view), map_of(first.view)) << "undo to " << first.view.get_undo_list().position();
        }
        EXPECT_EQ(second.view.get_undo_list().position(), 0u);
        while (first.view.get_undo_list().position() < count) {
            first.view.redo_step();
            second.view.redo_step();
            ASSERT_EQ(map_of(second.view), map_of(first.view)) << "redo to " << first.view.get_undo_list().position();
        }
    }
}

TEST(UndoReplay, AReplayThatStopsLeavesNoLaterRecordApplied) {
    // The second record names an object of a layer the fresh view lacks:
    // the deletion cannot be replayed, and the move after it would then
    // address the wrong object.
    tool_bench first;
    first.set_up();
    // A fourth object in a second layer. The fresh bench has only the layer called base, so the
    // items that name this layer find nothing there.
    kel_vlayer* extra = add_layer(first.view, {square(5, 80, 5, "e")});
    name_layer(extra, "extra");
    first.view.editing_enabled = true;
    // Inside e, which covers 5 to 10 by 80 to 85. This gives the records: e selected, e deleted, a
    // selected, a moved.
    first.click(7, 82);
    first.key(key_delete);
    first.click(15, 15);
    first.key(key_arrow_right);
    tree_ptr saved = document_root();
    ASSERT_TRUE(first.view.save_undo_records(*saved));

    tool_bench second;
    second.set_up();
    const auto before = map_of(second.view);
    // The selection of e counts as rebuilt although it finds nothing. The deletion stops the
    // replay, so one of the four records is left.
    EXPECT_EQ(second.view.replay_undo_records(*saved), 1u) << "the selection of e finds nothing, harmlessly";
    EXPECT_EQ(map_of(second.view), before);
    // The record that failed and the two after it are not kept in the list, so no redo can reach
    // them.
    EXPECT_EQ(second.view.get_undo_list().count(), 1u);
}

}  // namespace
