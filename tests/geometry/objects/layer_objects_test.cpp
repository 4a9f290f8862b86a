// Layer markers and reference points: what they keep, refuse and copy.
#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/test_objects.h"

namespace {

// A layer is a marker in the list and not a drawable shape, so the test sets each property away
// from its default first and then checks which ones a clone carries over. The first block must run
// on an untouched layer, as later steps change its number, list and name.
TEST(LayerObject, NewLayerAndItsCopies) {
    auto layer = kel_make<kel_vlayer>();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->get_name());
    EXPECT_EQ(layer->get_name()->text->length(), 0u);
    EXPECT_EQ(layer->number, 0);
    EXPECT_EQ(layer->objects, nullptr);
    EXPECT_FALSE(layer->imposes_style);
    EXPECT_TRUE(layer->is_layer());
    EXPECT_FALSE(layer->is_ref() || layer->is_poly() || layer->is_point() || layer->is_group());
    EXPECT_EQ(layer->get_handle_count(), 0);
    // With a handle count of 0, get_handle still returns a pointer that can be dereferenced, here
    // to the origin.
    EXPECT_EQ(*layer->get_handle(1), kel_vector(0, 0, 0));

    // The bounds are written directly, because the five placing and sizing calls that follow must
    // leave them at (1, 2) to (3, 4).
    layer->bounds.set_2d(1, 2, 3, 4);
    layer->move_to({50, 50});
    layer->translate({1, 1});
    layer->set_size(100, 100);
    layer->fit_size(100, 100);
    layer->set_box(kel_bounds({0, 0, 0}, {9, 9, 0}));
    EXPECT_EQ(layer->bounds.min, kel_vector(1, 2));
    EXPECT_EQ(layer->bounds.max, kel_vector(3, 4));
    // The box from 0 to 10 encloses the bounds entirely, yet the answer is no: a layer is not
    // found by its extent.
    EXPECT_FALSE(layer->intersects_box(kel_bounds({0, 0, 0}, {10, 10, 0}), 1));

    auto list = kel_make<kel_vect_list>();
    // The layer keeps the bare pointer and the test keeps ownership, so the list has to outlive
    // the layer and its copies.
    layer->set_list(list.get());
    layer->set_number(7);
    layer->set_imposes_style(true);
    layer->set_layer_id(99);
    kel_string name = text("Roads");
    layer->set_name(&name);
    layer->set_stroke_color(kel_color_red);

    kel_owned<kel_vlayer> copy(layer->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number, 7);
    EXPECT_EQ(copy->objects, list.get());
    EXPECT_EQ(utf8(copy->get_name()->text), "Roads");
    EXPECT_EQ(copy->get_stroke_color()->color, kel_color_red);
    // The source had this flag switched on above, so false shows that cloning resets it.
    EXPECT_FALSE(copy->imposes_style);
    EXPECT_EQ(copy->layer_id, 0u) << "a copy is another layer";

    // A layer without name gives copies without name.
    layer->remove_name();
    kel_owned<kel_vlayer> nameless(layer->clone());
    EXPECT_EQ(nameless->get_name(), nullptr);

    // Disposing of layers leaves their shared list alone.
    copy.reset();
    layer.reset();
    // Reading the count after both layers are gone would touch freed memory if either had deleted
    // the list.
    EXPECT_EQ(list->count(), 0u);
}

// The layer's imposes_style flag stays at its initial false throughout, so impose_style_on acts
// without consulting it.
TEST(LayerObject, ImposedStyle) {
    auto layer = kel_make<kel_vlayer>();
    auto o = make_box(0, 0, 10, 10);
    o->set_stroke_color(kel_color_blue);
    o->set_fill_color(kel_color_blue);
    auto lines = kel_make<kel_list>(false);
    (void)lines->append(kel_float_to_word(1.0f));
    o->set_hatch(30, 0, lines.get(), nullptr, 1);

    // A layer without colours takes them away.
    layer->impose_style_on(o.get());
    EXPECT_EQ(o->get_stroke_color(), nullptr);
    EXPECT_EQ(o->get_fill_color(), nullptr);
    EXPECT_EQ(o->get_hatch(), nullptr);

    layer->set_stroke_color(kel_color_red);
    layer->set_fill_color(kel_color_green);
    layer->set_hatch(45, 135, lines.get(), lines.get(), 0);
    layer->impose_style_on(o.get());
    EXPECT_EQ(o->get_stroke_color()->color, kel_color_red);
    ASSERT_TRUE(o->get_thickness());
    EXPECT_EQ(o->get_thickness()->width, 0.0) << "no layer thickness: a hairline";
    EXPECT_EQ(o->get_fill_color()->color, kel_color_green);
    ASSERT_TRUE(o->get_hatch());
    EXPECT_EQ(o->get_hatch()->angle2, 135);
    // The same one-entry list was given for both hatch directions, hence a count of 1.
    EXPECT_EQ(o->get_hatch()->desc_list2->count(), 1u);

    layer->set_thickness(3);
    layer->impose_style_on(o.get());
    EXPECT_EQ(o->get_thickness()->width, 3.0);
    // Half the stroke width lies outside the box: 0 - 3 / 2 = -1.5 on both axes.
    EXPECT_EQ(o->bounds.min, kel_vector(-1.5, -1.5));
}

TEST(ReferencePoint, MovesAsAPointAndKeepsNoDrawingStyle) {
    auto r = kel_make<kel_vref>();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is_ref());
    EXPECT_EQ(r->get_handle_count(), 0);

    r->move_to({5, 7, 0});
    EXPECT_EQ(r->position, kel_vector(5, 7, 0));
    EXPECT_EQ(r->bounds.min, kel_vector(5, 7, 0));
    EXPECT_EQ(r->bounds.max, kel_vector(5, 7, 0));
    // Asking for the centroid before translating matters: a value remembered here would show up as
    // stale in the check after the move.
    EXPECT_EQ(r->get_centroid(), kel_vector(5, 7, 0));
    r->translate({1, 1, 0});
    EXPECT_EQ(r->position, kel_vector(6, 8, 0));
    EXPECT_EQ(r->bounds.max, kel_vector(6, 8, 0));
    EXPECT_EQ(r->get_centroid(), kel_vector(6, 8, 0)) << "a moved point reports its new place";
    r->fit_into_box(kel_bounds({0, 0, 0}, {10, 20, 0}));
    // Fitting puts the point at the middle of the box, (0 + 10) / 2 = 5 and (0 + 20) / 2 = 10.
    EXPECT_EQ(r->position, kel_vector(5, 10, 0));
    r->set_size(100, 100);
    r->set_size_centred(100, 100);
    EXPECT_EQ(r->bounds.min, kel_vector(5, 10, 0));
    EXPECT_EQ(r->bounds.max, kel_vector(5, 10, 0));
    // Although no handles are counted, handle 1 is the address of the position itself, not of a
    // copy.
    EXPECT_EQ(r->get_handle(1), &r->position);

    r->set_stroke_color(kel_color_red);
    r->set_thickness(5);
    auto styled = make_box(0, 0, 1, 1);
    styled->set_fill_color(kel_color_red);
    r->copy_style_from(styled.get());
    EXPECT_EQ(r->get_stroke_color(), nullptr);
    EXPECT_EQ(r->get_fill_color(), nullptr);
    EXPECT_EQ(r->get_thickness(), nullptr);

    kel_string id = text("scale_bar");
    kel_string name = text("anchor");
    r->set_id(&id);
    r->set_name(&name);
    kel_view_model view;
    // Display and entity are set so that the null checks on the clone prove they were dropped.
    r->set_display(&view, nullptr, nullptr);
    r->set_entity(r.get());

    kel_owned<kel_vref> copy(r->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->position, kel_vector(5, 10, 0));
    EXPECT_EQ(copy->bounds.min, kel_vector(5, 10, 0));
    EXPECT_EQ(utf8(copy->get_id()->text), "scale_bar");
    EXPECT_EQ(utf8(copy->get_name()->text), "anchor");
    EXPECT_EQ(copy->get_display(), nullptr);
    EXPECT_EQ(copy->get_entity(), nullptr);
}

}  // namespace
