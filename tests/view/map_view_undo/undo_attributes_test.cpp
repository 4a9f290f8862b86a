// Attribute changes (the properties dialog's records) on texts, images,
// arrows and plain objects: what forward changes, what stays, and undo and
// redo bringing the map back to the same state.
#include <gtest/gtest.h>

#include <cmath>

#include "base/graphics/font_catalogue.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// The text is returned without an owner, and the tests hand it straight to add_layer. Its height
// of 6 is what the leave test expects to find again after a record whose font size is 0.
kel_vtext* text_at(double x, double y, const char* words, const char* id) {
    auto* t = kel_create<kel_vtext>();
    kel_string s(words), i(id);
    t->set_text(&s);
    t->move_to(kel_vector(x, y, 0));
    t->set_size(0, 6);
    t->set_id(&i);
    return t;
}

// A picture of w x h pixels filled with one colour, placed over the box.
kel_vimage* image_over(const kel_bounds& box, int w, int h, const char* id) {
    // The box need not have the picture's proportions: 8 x 8 pixels laid over a box of 10 x 30
    // keep that box, so a size change that followed the picture would show in the bounds.
    auto* image = kel_create<kel_vimage>();
    // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns the image.
    EXPECT_TRUE(image->create_image(true, w, h));
    image->fit_into_box(box);
    kel_string i(id);
    image->set_id(&i);
    return image;
}

// The arrow starts with bend 0, which the last test relies on for the arrow whose bend is left
// alone. Only an identifier is set here; an arrow counts as named once set_name is called on it.
kel_varrow* arrow(double x0, double y0, double x1, double y1, const char* id) {
    auto* a = kel_create<kel_varrow>();
    a->set_shape(kel_vector(x0, y0, 0), kel_vector(x1, y1, 0), 0, 1, 0, 2, 2, 0.2);
    kel_string i(id);
    a->set_id(&i);
    return a;
}

// A record of kind 7 for the objects of the identifiers, pushed and applied
// forwards as the properties dialog does.
struct attribute_change {
    // Owned here while a test fills in the settings; apply_to moves it into the view's undo list
    // and leaves this pointer empty. One attribute_change therefore serves for one application,
    // and all settings must be made before it.
    kel_owned<kel_wxdom_undo> record;
    attribute_change(kel_map_view& view) : record(kel_make<kel_wxdom_undo>(&view, undo_kind_attributes)) {}
    // The objects must already be in a layer of the view, since they are looked up by identifier
    // and their display order becomes the record's key. An unknown identifier would give a null
    // pointer here.
    void apply_to(kel_map_view& view, const std::vector<std::string>& ids) {
        for (const std::string& id : ids) record->keys.push_back(find_by_id(view, id)->get_display()->order);
        // The plain pointer is taken before the move empties the owner. The record stays alive in
        // the view's list, so it can still be applied after the push.
        kel_wxdom_undo* r = record.get();
        view.push_undo(std::move(record));
        r->apply(true);
    }
};

// Expects the change to be the newest record and the map to show it. It ends on an undo, so the
// map is back at its earlier state when it returns: a caller can apply another change from the
// same start, and checks made after it see the old values.
void expect_undo_redo(kel_map_view& view, const std::vector<std::string>& before) {
    const std::vector<std::string> after = map_of(view);
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
    view.redo_step();
    EXPECT_EQ(map_of(view), after);
    view.undo_step();
    EXPECT_EQ(map_of(view), before);
}

// One record carries settings for both kinds of object. The text must take only the font settings
// and the polygon only the fill, hatch and stroke, although both are named in the same key list.
TEST(UndoAttributes, TextAndPolygonAtOnceChangeTheirOwnAttributesAndComeBack) {
    test_view view;
    kel_vtext* t = text_at(10, 10, "old", "t");
    // A text keeps its background as its fill colour, so this is the value that the record's font
    // background replaces.
    t->set_fill_color(kel_color_pool_get_rgb(1, 2, 3));
    kel_vpoly* p = square(40, 40, 10, "p");
    p->set_thickness(1.0);
    p->set_stroke_color(kel_color_pool_get_rgb(9, 9, 9));
    add_layer(view, {t, p});
    const auto before = map_of(view);

    auto font = kel_make<kel_font_info>();
    ASSERT_TRUE(font->descriptor.set_utf8("family:Courier-face:bold"));
    auto hatch = kel_make<kel_ghatch>();
    hatch->set_angles(30, 60);
    hatch->add_line1(1.5f);
    kel_gfill_color fill;
    fill.set_color(kel_color_pool_get_rgb(0, 128, 0));
    kel_gstroke_color stroke, ink;
    stroke.set_color(kel_color_pool_get_rgb(0, 0, 255));
    ink.set_color(kel_color_pool_get_rgb(200, 0, 0));
    kel_gfill_color background;
    background.set_color(kel_color_pool_get_rgb(255, 255, 0));
    kel_string words("new words");

    attribute_change change(view);
    kel_wxdom_undo& r = *change.record;
    // In order: fill, hatch, stroke, font colour, font background, two flags for the words and the
    // angle, image size, image picture. The integer flags have three states, 1 to set, 0 to remove
    // and 2 to leave; the others are plain yes or no.
    r.set_apply_flags(1, 1, 1, true, 1, true, true, false, false);
    r.set_fill_color(&fill);
    ASSERT_TRUE(r.set_fill_hatch(hatch.get()));
    r.set_stroke_thickness(2.0);
    r.set_stroke_color(&stroke);
    r.set_font(font.get());
    r.set_font_color(&ink);
    r.set_font_background_color(&background);
    r.set_font_size(9.0);
    ASSERT_TRUE(r.set_font_text(&words));
    r.set_font_angle(30.0);
    change.apply_to(view, {"t", "p"});

    EXPECT_EQ(utf8(t->get_text()), "new words");
    EXPECT_DOUBLE_EQ(t->get_size(), 9.0);
    EXPECT_DOUBLE_EQ(t->get_angle(), 30.0);
    EXPECT_EQ(utf8(t->get_font()->text), "family:Courier-face:bold");
    // Colours are compared as entries of the colour pool. The font colour lands in the text's
    // stroke colour and must not be mixed up with the blue stroke meant for the polygon.
    EXPECT_EQ(t->get_stroke_color()->color, ink.color);
    EXPECT_EQ(t->get_fill_color()->color, background.color);
    EXPECT_EQ(t->get_hatch(), nullptr) << "a text takes no polygon style";
    EXPECT_EQ(p->get_fill_color()->color, fill.color);
    EXPECT_DOUBLE_EQ(p->get_hatch()->angle1, 30.0);
    EXPECT_EQ(p->get_stroke_color()->color, stroke.color);
    EXPECT_DOUBLE_EQ(p->get_thickness()->width, 2.0);
    EXPECT_EQ(utf8(p->get_id()->text), "p");
    expect_undo_redo(view, before);
}

TEST(UndoAttributes, LeaveFlagsKeepWhatTheyNameAndZeroRemoves) {
    test_view view;
    kel_vtext* t = text_at(10, 10, "keep", "t");
    t->set_fill_color(kel_color_pool_get_rgb(1, 2, 3));
    kel_vpoly* p = square(40, 40, 10, "p");
    p->set_stroke_color(kel_color_pool_get_rgb(9, 9, 9));
    p->set_thickness(1.0);
    add_layer(view, {t, p});
    const auto before = map_of(view);
    attribute_change change(view);
    // Fill left, hatch removed, stroke removed; text background left,
    // size 0 keeps the size, no text or angle.
    change.record->set_apply_flags(2, 0, 0, false, 2, false, false, false, false);
    // Both objects go through the same flags: 2 keeps the polygon's fill and the text's
    // background, while 0 takes away the hatch and the stroke.
    change.apply_to(view, {"t", "p"});
    // Nothing in this test sets the polygon's fill; 200, 200, 200 is the colour that square gives
    // it.
    EXPECT_EQ(p->get_fill_color()->color, kel_color_pool_get_rgb(200, 200, 200));
    EXPECT_EQ(p->get_stroke_color(), nullptr);
    EXPECT_EQ(p->get_thickness(), nullptr);
    // The square's corner is at 40. With thickness 1 the bounds reached further out, so an exact
    // 40 shows that they were computed again after the stroke was removed.
    EXPECT_DOUBLE_EQ(p->bounds.min.x, 40) << "the stroke margin went with the thickness";
    EXPECT_EQ(t->get_fill_color()->color, kel_color_pool_get_rgb(1, 2, 3));
    EXPECT_EQ(utf8(t->get_text()), "keep");
    EXPECT_DOUBLE_EQ(t->get_size(), 6);
    expect_undo_redo(view, before);

    // Background 0 removes the text's background.
    attribute_change removal(view);
    // The earlier check ended on an undo, so the text has its background again and this record
    // starts from that state. Only the fifth flag is 0; the other integer flags are 2 and change
    // nothing.
    removal.record->set_apply_flags(2, 2, 2, false, 0, false, false, false, false);
    removal.apply_to(view, {"t"});
    EXPECT_EQ(t->get_fill_color(), nullptr);
}

// Both image flags are on and a picture is given, yet nothing may change: a picture and its
// proportions are taken only when the record covers a single image.
TEST(UndoAttributes, TwoImagesKeepTheirPicturesAndSizes) {
    test_view view;
    kel_vimage* i1 = image_over(kel_bounds({0, 0, 0}, {20, 10, 0}), 40, 20, "i1");
    kel_vimage* i2 = image_over(kel_bounds({30, 30, 0}, {40, 60, 0}), 8, 8, "i2");
    add_layer(view, {i1, i2});
    const auto before = map_of(view);
    auto replacement = kel_make<kel_vimage>();
    ASSERT_TRUE(replacement->create_image(true, 5, 50));

    attribute_change change(view);
    change.record->set_apply_flags(1, 1, 1, false, 0, false, false, true, true);
    change.record->set_image(replacement.get());
    change.apply_to(view, {"i1", "i2"});
    EXPECT_EQ(map_of(view), before);
    // The backups carry blank 2 x 2 pictures, not copies of the pictures.
    const kel_vect_list& backups = *view.get_undo_list().current()->objects;
    ASSERT_EQ(backups.count(), 2u);
    // The cast needs no check because the record's keys name images only.
    for (kel_vect_object* q : backups) EXPECT_EQ(static_cast<kel_vimage*>(q)->picture_width(), 2u);
    expect_undo_redo(view, before);
}

// The polygon is in the record too, but it does not count as an image, so the image is still the
// only one and takes the picture.
TEST(UndoAttributes, SingleImageTakesThePictureAndItsProportionsAtTheSameArea) {
    test_view view;
    kel_vimage* image = image_over(kel_bounds({10, 10, 0}, {50, 20, 0}), 40, 10, "i");  // area 400, centre (30, 15)
    kel_vpoly* p = square(70, 70, 5, "p");
    add_layer(view, {image, p});
    const auto before = map_of(view);
    auto replacement = kel_make<kel_vimage>();
    ASSERT_TRUE(replacement->create_image(true, 10, 40));  // w / h = 1/4

    attribute_change change(view);
    // The 2s leave the polygon as it is, so the image flags at the end are the only ones with an
    // effect.
    change.record->set_apply_flags(2, 2, 2, false, 2, false, false, true, true);
    change.record->set_image(replacement.get());
    change.apply_to(view, {"i", "p"});
    EXPECT_EQ(image->picture_width(), 10u);
    EXPECT_EQ(image->picture_height(), 40u);
    // w' = sqrt(A w / h) = sqrt(400 / 4) = 10, h' = w' / (w / h) = 40.
    EXPECT_NEAR(image->bounds.width(), 10, 1e-9);
    EXPECT_NEAR(image->bounds.height(), 40, 1e-9);
    EXPECT_NEAR((image->bounds.min.x + image->bounds.max.x) / 2, 30, 1e-9);
    EXPECT_NEAR((image->bounds.min.y + image->bounds.max.y) / 2, 15, 1e-9);
    expect_undo_redo(view, before);
    // The check before this ended on an undo, so the width is the original 40 again. With a single
    // image the undo has to restore the real picture, where a blank 2 x 2 backup would not do.
    EXPECT_EQ(image->picture_width(), 40u);
}

TEST(UndoAttributes, ArrowsTakeTheBendAndUnnamedOnesAreLaidStraightFirst) {
    test_view view;
    kel_varrow* named = arrow(10, 10, 40, 40, "named");
    kel_string label("flow");
    // The name decides how the bend is applied; both arrows have an identifier.
    named->set_name(&label);
    kel_varrow* unnamed = arrow(10, 60, 40, 90, "unnamed");
    add_layer(view, {named, unnamed});
    const auto before = map_of(view);
    const kel_vector named_start = named->start_point;
    // Taken before the change, because laying the arrow straight moves the points that the
    // expected values are worked out from.
    const kel_bounds box = kel_bare_bounds(unnamed);

    attribute_change change(view);
    // None of the nine flags stands for the bend. It is applied even though the stroke flag is 2,
    // as long as leave_curve is clear.
    change.record->set_apply_flags(1, 2, 2, false, 0, false, false, false, false);
    kel_gfill_color fill;
    fill.set_color(kel_color_pool_get_rgb(10, 20, 30));
    change.record->set_fill_color(&fill);
    change.record->set_curve(5.0);
    change.apply_to(view, {"named", "unnamed"});
    EXPECT_DOUBLE_EQ(named->bend, 5.0);
    EXPECT_EQ(named->start_point, named_start);
    EXPECT_DOUBLE_EQ(unnamed->bend, 5.0);
    // An unnamed arrow is laid level across its box at half height before it is bent. If the box
    // held just the two end points, 10 to 40 by 60 to 90, the arrow would run from (10, 75) to
    // (40, 75).
    const double middle = (box.min.y + box.max.y) / 2;
    EXPECT_NEAR(unnamed->start_point.x, box.min.x, 1e-9);
    EXPECT_NEAR(unnamed->start_point.y, middle, 1e-9);
    EXPECT_NEAR(unnamed->end_point.x, box.max.x, 1e-9);
    EXPECT_NEAR(unnamed->end_point.y, middle, 1e-9);
    EXPECT_EQ(unnamed->get_fill_color()->color, fill.color);
    // Undo gives the unnamed arrow back its slope, not only its bend.
    expect_undo_redo(view, before);
}

// A stroke applied over objects that do not share their colours, their
// thicknesses or their bends leaves each object's own when the record says
// so; the records of older documents (no leave states) set them all.
TEST(UndoAttributes, LeftStrokeColourThicknessAndBendKeepEachObjectsOwn) {
    test_view view;
    kel_vpoly* red = square(10, 10, 10, "red");
    red->set_stroke_color(kel_color_pool_get_rgb(255, 0, 0));
    red->set_thickness(0.5);
    kel_vpoly* blue = square(40, 10, 10, "blue");
    blue->set_stroke_color(kel_color_pool_get_rgb(0, 0, 255));
    blue->set_thickness(2.0);
    kel_varrow* bent = arrow(10, 60, 40, 90, "bent");
    bent->set_bend(3.0);
    kel_varrow* straight = arrow(50, 60, 80, 90, "straight");
    add_layer(view, {red, blue, bent, straight});
    const auto before = map_of(view);
    const kel_vector bent_start = bent->start_point;

    // Each flag goes into the record's leave state and also picks the expected value, so a row
    // describes both the input and the result.
    struct leave_case {
        const char* what;
        bool colour, thickness, curve;
    };
    const leave_case cases[] = {
        {"everything left", true, true, true},
        {"colour left, thickness set", true, false, true},
        {"thickness left, colour set", false, true, false},
    };
    kel_gstroke_color green;
    green.set_color(kel_color_pool_get_rgb(0, 128, 0));
    for (const leave_case& c : cases) {
        SCOPED_TRACE(c.what);
        attribute_change change(view);
        // The stroke flag is 1, which would set colour and thickness on every object; the leave
        // states below take single parts out of that. In the second case red keeps 255, 0, 0 while
        // its thickness goes from 0.5 to 1.5.
        change.record->set_apply_flags(2, 2, 1, false, 2, false, false, false, false);
        change.record->set_stroke_color(&green);
        change.record->set_stroke_thickness(1.5);
        change.record->set_curve(7.0);
        change.record->leave_stroke_color = c.colour;
        change.record->leave_stroke_thickness = c.thickness;
        change.record->leave_curve = c.curve;
        change.apply_to(view, {"red", "blue", "bent", "straight"});
        EXPECT_EQ(red->get_stroke_color()->color, c.colour ? kel_color_pool_get_rgb(255, 0, 0) : green.color);
        EXPECT_EQ(blue->get_stroke_color()->color, c.colour ? kel_color_pool_get_rgb(0, 0, 255) : green.color);
        EXPECT_DOUBLE_EQ(red->get_thickness()->width, c.thickness ? 0.5 : 1.5);
        EXPECT_DOUBLE_EQ(blue->get_thickness()->width, c.thickness ? 2.0 : 1.5);
        EXPECT_DOUBLE_EQ(bent->bend, c.curve ? 3.0 : 7.0);
        EXPECT_DOUBLE_EQ(straight->bend, c.curve ? 0.0 : 7.0);
        // Checked only for a left bend: this arrow has no name, so a new bend lays it straight
        // first and may move its start point.
        if (c.curve) {
            EXPECT_EQ(bent->start_point, bent_start) << "a left bend leaves the arrow's points too";
        }
        // Also brings the map back to its first state, so the next case does not build on this
        // one.
        expect_undo_redo(view, before);
    }
}

}  // namespace
