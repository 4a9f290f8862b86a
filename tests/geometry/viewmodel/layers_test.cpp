// Layers of the view model: numbering and ids, attaching objects, deletion,
// lookups, extents and drawing by device kind.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "base/io/ascii_rw.h"
#include "base/system/alloc.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/test_objects.h"

namespace {

// Counts its disposals, to check that a view destroys each object once.
class counted_box : public test_box {
public:
    using test_box::test_box;
    ~counted_box() override { ++destroyed; }
    // Shared by all tests of the program, so a test that checks it sets it to zero first.
    static inline int destroyed = 0;
};

// A group is an object that is also the list of its members.
class test_group : public kel_vect_object, public kel_vect_list {
public:
    test_group* clone() const override { return nullptr; }
    // Empties the list side first, deleting the members, and then clears the object side.
    void clear() override {
        kel_vect_list::delete_all();
        kel_vect_object::clear();
    }
    bool is_group() const override { return true; }
};

// Makes `n` unit boxes side by side from `x` on: boxes(5, 3) covers x from 3 to 8. The list does
// not destroy its objects when it ends, so a test that gives them to no view has to call
// delete_all.
kel_owned<kel_vect_list> boxes(int n, double x = 0) {
    auto list = kel_make<kel_vect_list>();
    for (int i = 0; i < n; ++i) list->append(kel_create<counted_box>(x + i, 0, x + i + 1, 1));
    return list;
}

// The layer numbers in list order, which move_layer changes; they need not be ascending.
std::vector<std::uint16_t> numbers(const kel_view_model& view) {
    std::vector<std::uint16_t> out;
    for (kel_list_node* n = view.get_layers().first_node(); n; n = view.get_layers().next_node(n))
        out.push_back(kel_view_model::layer_of(n)->number);
    return out;
}

// A new number is one above the highest in use, so a deleted top number returns while a gap lower
// down stays open. Ids are unique across views, which makes them the way to tell a new layer from
// a deleted one of the same number.
TEST(ViewLayers, NumbersComeBackButIdsNever) {
    kel_view_model view;
    ASSERT_TRUE(view.valid);
    std::set<std::uint64_t> ids;
    for (int i = 1; i <= 5; ++i) {
        kel_vlayer* layer = view.add_layer(nullptr, false, true, false, true);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->number, i);
        // The insert reports false for an id already in the set, so this checks each new id
        // against those before it.
        EXPECT_TRUE(ids.insert(layer->layer_id).second);
        EXPECT_EQ(view.find_layer_by_id(layer->layer_id), layer);
    }
    EXPECT_TRUE(view.delete_layer(3));
    EXPECT_TRUE(view.delete_layer(4));
    EXPECT_FALSE(view.delete_layer(4));
    EXPECT_EQ(numbers(view), (std::vector<std::uint16_t>{1, 2, 5}));

    // Layers 1, 2 and 5 are left, so the next number is 5 + 1 = 6 and the gap at 3 and 4 is not
    // filled.
    kel_vlayer* six = view.add_layer(nullptr, false, true, false, true);
    EXPECT_EQ(six->number, 6);
    const std::uint64_t old_id = six->layer_id;
    EXPECT_TRUE(view.delete_layer(6));
    EXPECT_EQ(view.find_layer_by_id(old_id), nullptr);

    kel_vlayer* again = view.add_layer(nullptr, false, true, false, true);
    EXPECT_EQ(again->number, 6) << "the number of a deleted top layer is given again";
    EXPECT_NE(again->layer_id, old_id) << "but never its id";
    EXPECT_EQ(view.find_layer(6), again);
    EXPECT_EQ(view.find_layer(3), nullptr);

    // Another view's layers get other ids too.
    kel_view_model other;
    EXPECT_FALSE(ids.count(other.add_layer(nullptr, false, true, false, true)->layer_id));
}

TEST(ViewLayers, AttachedObjectsKnowTheirViewNodeAndLayer) {
    kel_view_model view;
    auto first = boxes(2);
    // The four flags are locked, selectable, html and visible, in that order; the state read back
    // below shows each in its place.
    kel_vlayer* a = view.add_layer(first.get(), true, false, true, false);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->objects);
    EXPECT_EQ(first->count(), 2u) << "the caller's list is left as it was";
    const kel_gstate* state = a->get_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->locked, 1);
    EXPECT_EQ(state->selectable, 0);
    EXPECT_EQ(state->html, 1);
    EXPECT_EQ(state->visible, 0);

    auto second = boxes(3);
    kel_vlayer* b = view.add_layer(second.get(), false, true, false, true);
    // Runs on across both layers, as the order is counted per view: the first layer's objects get
    // 0 and 1, the second's 2, 3 and 4.
    std::int32_t expected_order = 0;
    for (kel_vlayer* layer : {a, b}) {
        for (kel_list_node* node = layer->objects->first_node(); node; node = layer->objects->next_node(node)) {
            const kel_gdisplay* d = kel_vect_list::get_node_data(node)->get_display();
            ASSERT_TRUE(d);
            EXPECT_EQ(d->view, &view);
            EXPECT_EQ(d->node, node);
            EXPECT_EQ(d->layer, layer);
            EXPECT_EQ(d->layer_number, layer->number);
            EXPECT_EQ(d->layer_id, layer->layer_id);
            EXPECT_EQ(d->order, expected_order++) << "one key per attached object, in order";
        }
    }
    // The second layer holds the keys 2, 3 and 4 and node_at counts from 1, so key 3 is at its
    // second node.
    EXPECT_EQ(view.find_object_by_key(3), b->objects->node_at(2)->data);
    EXPECT_EQ(view.find_object_by_key(99), nullptr);

    // Detach keeps the key, the number and the id; relink only the links.
    kel_gdisplay* d = kel_vect_list::get_node_data(b->objects->first_node())->get_display();
    d->detach();
    EXPECT_EQ(d->view, nullptr);
    EXPECT_EQ(d->order, 2);
    EXPECT_EQ(d->layer_number, 2);
    EXPECT_EQ(view.find_layer_by_id(d->layer_id), b);
    d->relink(&view, b->objects->first_node(), b);
    EXPECT_EQ(d->order, 2);
    // Taking a number uses it up: five objects had 0 to 4, this call gets 5, and the object added
    // below therefore gets 6.
    EXPECT_EQ(view.take_display_order(), 5);

    // More objects in the same layer continue the count; a layer that
    // imposes its style gives it.
    b->set_imposes_style(true);
    // Set on the layer itself, these values reach the new object through the imposed style when it
    // is added.
    b->set_stroke_color(kel_color_red);
    b->set_thickness(2);
    auto more = boxes(1, 10);
    view.add_objects_to_layer(2, more.get());
    EXPECT_EQ(b->objects->count(), 4u);
    const kel_vect_object* added =
        b->objects->last_node() ? kel_vect_list::get_node_data(b->objects->last_node()) : nullptr;
    ASSERT_TRUE(added);
    EXPECT_EQ(added->get_display()->order, 6);
    EXPECT_EQ(added->get_stroke_color()->color, kel_color_red);
    EXPECT_EQ(added->get_thickness()->width, 2);
    auto stray = boxes(1);
    view.add_objects_to_layer(9, stray.get());
    EXPECT_EQ(stray->first_object()->get_display(), nullptr) << "no layer 9: nothing attached";
    // The objects were attached to nothing, so the test still has to destroy them.
    stray->delete_all();
}

// Eight boxes in all: three in the first layer, four in the second and one outsider. The count is
// checked after each step, so that an object destroyed twice or too early shows at once. The lists
// made by the test refer to the same objects as the layers, and their end must destroy none.
TEST(ViewLayers, DeletingDestroysEachObjectOnce) {
    counted_box::destroyed = 0;
    {
        kel_view_model view;
        auto a = boxes(3);
        auto b = boxes(4);
        view.add_layer(a.get(), false, true, false, true);
        kel_vlayer* second = view.add_layer(b.get(), false, true, false, true);
        view.active_layer = second;

        // A collected list holds the layer's objects themselves.
        kel_owned<kel_vect_list> collected(view.collect_layer_objects(1));
        ASSERT_TRUE(collected);
        EXPECT_EQ(collected->first_object(), a->first_object());
        EXPECT_EQ(view.collect_layer_objects(7), nullptr);
        // Ends the collected list but not its objects, which still belong to layer 1; otherwise
        // the exact count of 4 below would fail.
        collected.reset();

        // The selection is released before the objects go.
        b->first_object()->get_display()->selected = 1;
        // Destroys the four boxes of the second layer. From here on the test's own list `b` points
        // to objects that are gone and must not be read.
        EXPECT_TRUE(view.delete_layer(2));
        EXPECT_EQ(counted_box::destroyed, 4);
        EXPECT_EQ(view.active_layer, nullptr) << "no pointer left to a deleted layer";

        // Removing objects takes them out of their layer.
        auto chosen = kel_make<kel_vect_list>();
        chosen->append(a->first_object());
        kel_vect_object* outsider = kel_create<counted_box>(0, 0, 1, 1);
        chosen->append(outsider);
        // Destroys the one box that belongs to the view and empties the list passed in, including
        // the entry of the outsider. The count goes from 4 to 5 and layer 1 keeps two boxes.
        view.remove_objects(chosen.get());
        EXPECT_EQ(chosen->count(), 0u);
        EXPECT_EQ(view.find_layer(1)->objects->count(), 2u);
        EXPECT_EQ(counted_box::destroyed, 5) << "an object of no layer of this view is left alone";
        // The outsider never belonged to the view, so the test destroys it itself.
        kel_object::discard(outsider);
        EXPECT_EQ(counted_box::destroyed, 6);
    }
    // Two boxes were left in layer 1: 6 + 2 = 8.
    EXPECT_EQ(counted_box::destroyed, 8) << "the view destroys the rest";
}

// Taking a layer's objects deletes the layer as delete_layer does (its
// selection released, no pointer left to it) but hands the objects over,
// out of the view; they can make a layer again.
TEST(ViewLayers, TakingALayerHandsItsObjectsOver) {
    counted_box::destroyed = 0;
    {
        kel_view_model view;
        auto a = boxes(3);
        auto b = boxes(4, 10);
        view.add_layer(a.get(), false, true, false, true);
        kel_vlayer* second = view.add_layer(b.get(), false, true, false, true);
        const std::uint64_t second_id = second->layer_id;
        view.active_layer = second;
        // Marked by hand, so that the zero found after the taking shows that the view cleared it.
        b->first_object()->get_display()->selected = 1;

        kel_owned<kel_vect_list> taken(view.take_layer_objects(2));
        ASSERT_TRUE(taken);
        // Nothing is destroyed: the objects now belong to the caller, in the list returned.
        EXPECT_EQ(counted_box::destroyed, 0);
        EXPECT_EQ(taken->count(), 4u);
        EXPECT_EQ(taken->first_object(), b->first_object());
        for (kel_vect_object* o : *taken) {
            ASSERT_TRUE(o->get_display());
            EXPECT_EQ(o->get_display()->selected, 0) << "the selection forgot them";
            // The taken objects still carry their display record; it is removed here before they
            // are added to a layer again.
            o->remove_display();
        }
        EXPECT_EQ(view.find_layer(2), nullptr);
        EXPECT_EQ(view.find_layer_by_id(second_id), nullptr);
        EXPECT_EQ(view.active_layer, nullptr);
        EXPECT_EQ(numbers(view), (std::vector<std::uint16_t>{1}));
        EXPECT_EQ(view.take_layer_objects(2), nullptr);

        // Layer 1 is the highest left, so the new layer gets number 2 again, with an id of its
        // own.
        kel_vlayer* again = view.add_layer(taken.get(), false, true, false, true);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->number, 2);
        EXPECT_NE(again->layer_id, second_id);
        EXPECT_EQ(b->first_object()->get_display()->selected, 0);
        // The view owns the objects again, so the list lets go of them without destroying them.
        taken->remove_all();
    }
    // The view destroyed its three and four boxes once each, although four of them had left it in
    // between.
    EXPECT_EQ(counted_box::destroyed, 7);
}

// Adopting a list makes the layer add_layer makes (numbers, display
// records, drawing order) with the list's own nodes: the list ends empty.
TEST(ViewLayers, AdoptingAListMakesTheLayerAddingMakes) {
    counted_box::destroyed = 0;
    {
        // Two fresh views get the same boxes, one by adding and one by adopting, so that the
        // numbers they give out can be compared one to one.
        kel_view_model added_view, adopted_view;
        auto added = boxes(5, 3);
        auto adopted = boxes(5, 3);
        (void)adopted->append(nullptr);
        // The node addresses are noted before the adoption, to show later that nodes were moved
        // and not made anew. The entry without an object was appended last, so the five nodes that
        // stay match the indexes 0 to 4.
        std::vector<kel_list_node*> nodes;
        for (kel_list_node* n = adopted->first_node(); n; n = adopted->next_node(n)) nodes.push_back(n);
        kel_vlayer* one = added_view.add_layer(added.get(), true, false, true, true);
        kel_vlayer* two = adopted_view.adopt_layer(adopted.get(), true, false, true, true);
        ASSERT_TRUE(one && two);
        // Even the entry without an object is gone from the caller's list, while the layer counts
        // just the five real ones.
        EXPECT_EQ(adopted->count(), 0u);
        EXPECT_EQ(two->number, one->number);
        ASSERT_EQ(two->objects->count(), 5u);
        std::size_t i = 0;
        // Walks the added layer in step with the adopted one, so that each object is compared with
        // its counterpart.
        kel_vect_object* a = one->objects->first_object();
        for (kel_list_node* n = two->objects->first_node(); n; n = two->objects->next_node(n), ++i) {
            auto* o = kel_vect_list::get_node_data(n);
            EXPECT_EQ(n, nodes[i]) << "the node itself moved";
            EXPECT_EQ(o->get_display()->node, n);
            EXPECT_EQ(o->get_display()->view, &adopted_view);
            EXPECT_EQ(o->get_display()->layer, two);
            EXPECT_EQ(o->get_display()->order, a->get_display()->order);
            EXPECT_EQ(o->get_display()->layer_number, a->get_display()->layer_number);
            a = kel_vect_list::get_node_data(one->objects->next_node(a->get_display()->node));
        }
        kel_bounds box_one, box_two;
        ASSERT_TRUE(added_view.get_layer_extent(one->number, box_one));
        ASSERT_TRUE(adopted_view.get_layer_extent(two->number, box_two));
        EXPECT_EQ(box_one.min.x, box_two.min.x);
        EXPECT_EQ(box_one.max.x, box_two.max.x);
        // boxes(5, 3) reaches from 3 to 3 + 5 = 8; the adopted layer's own list must know that box
        // as well.
        EXPECT_EQ(two->objects->bounds.min.x, 3.0);
        EXPECT_EQ(two->objects->bounds.max.x, 8.0);
        // Both views have given out 0 to 4, so both answer 5 here; a number spent on the empty
        // entry would make the adopted view answer 6.
        EXPECT_EQ(adopted_view.take_display_order(), added_view.take_display_order())
            << "the node without object took no number";
        // The added list still refers to objects its view owns, so it forgets them without
        // destroying them. The adopted list is already empty.
        added->remove_all();
    }
    // Five boxes in each of the two views, each destroyed once.
    EXPECT_EQ(counted_box::destroyed, 10);
}

// The members of an adopted group are attached to the view, as those of an
// added one: they draw only with their view.
TEST(ViewLayers, AdoptedGroupsAttachTheirMembers) {
    kel_view_model view;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    kel_vgroup* group = kel_create<kel_vgroup>();
    ASSERT_TRUE(list && group);
    // The group is filled before it enters the list, so the adoption finds the members in place
    // and has to go down into the group to attach them.
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(group->append(static_cast<kel_vect_object*>(kel_create<test_box>(i, 0, i + 1, 1))), nullptr);
    ASSERT_NE(list->append_object(group), nullptr);
    kel_vlayer* layer = view.adopt_layer(list.get(), false, true, false, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(group->get_view(), &view);
    // The members are not nodes of the layer's own list, yet each needs a display record that
    // names the same view and layer as the group's.
    for (const kel_vect_object* member : *group) {
        ASSERT_NE(member->get_display(), nullptr);
        EXPECT_EQ(member->get_view(), &view);
        EXPECT_EQ(member->get_display()->layer, layer);
    }
}

// Makes the add fail at one allocation after another. Whichever step is hit, the view must be left
// with its first layer alone and the caller's objects unattached.
TEST(ViewLayers, AFailedAddLeavesNoLayer) {
    kel_view_model view;
    view.add_layer(nullptr, false, true, false, true);
    bool failed_once = false;
    // Each round moves the failure one allocation further. Once `n` lies beyond what an add needs,
    // the add succeeds and the other branch runs.
    for (unsigned long n = 1; n < 40; ++n) {
        auto objects = boxes(2);
        kel_vlayer* layer;
        {
            // The scope closes right after the add, so the boxes, the checks and the deletion get
            // their memory normally.
            kel_alloc::fail_scope fail(n, true);
            layer = view.add_layer(objects.get(), false, true, false, true);
        }
        if (layer) {
            EXPECT_EQ(layer->number, 2);
            // Back to one layer, so that the next round starts from the same state and again
            // expects number 2.
            EXPECT_TRUE(view.delete_layer(2));
        } else {
            failed_once = true;
            EXPECT_EQ(numbers(view), (std::vector<std::uint16_t>{1})) << "failure at allocation " << n;
            // No display record may stay behind on an object whose layer was not made. The objects
            // still belong to the test, which deletes them.
            EXPECT_EQ(objects->first_object()->get_display(), nullptr);
            objects->delete_all();
        }
    }
    // Guards the test itself: if no round had failed, the checks above would have proved nothing.
    EXPECT_TRUE(failed_once);
}

TEST(ViewLayers, OrderVisibilityAndStyle) {
    kel_view_model view;
    // The temporary list ends with the statement; its box lives on in the layer.
    for (int i = 0; i < 4; ++i) view.add_layer(boxes(1, i).get(), false, true, false, true);

    // A move and the order expected after it. The moves build on each other, so a new row must
    // start from the order the row above leaves: {4, 2, false} turns 2, 3, 1, 4 into 4, 2, 3, 1.
    struct move {
        std::uint16_t number, target;
        bool after;
        std::vector<std::uint16_t> expected;
    };
    const std::vector<move> moves = {
        {1, 3, true, {2, 3, 1, 4}},  {1, 3, true, {2, 3, 1, 4}},  // already there
        {4, 2, false, {4, 2, 3, 1}}, {2, 2, true, {4, 2, 3, 1}},  // onto itself
        {9, 2, true, {4, 2, 3, 1}},                               // missing
        {1, 4, false, {1, 4, 2, 3}},
    };
    for (const move& m : moves) {
        view.move_layer(m.number, m.target, m.after);
        EXPECT_EQ(numbers(view), m.expected) << m.number << (m.after ? " after " : " before ") << m.target;
    }

    // Sets several state values at once, so that the checks after hiding show that only the
    // visibility changed.
    view.find_layer(2)->set_state(1, 0, 1, 1, 7, 8);
    view.hide_layer(2);
    const kel_gstate* s = view.find_layer(2)->get_state();
    EXPECT_EQ(s->visible, 0);
    EXPECT_EQ(s->locked, 1);
    EXPECT_EQ(s->html, 1);
    EXPECT_EQ(s->number1, 7);
    view.show_layer(2);
    EXPECT_EQ(view.find_layer(2)->get_state()->visible, 1);

    // Setting a style on a layer by number changes both the layer and the objects already in it.
    view.set_layer_stroke_color(3, kel_color_blue);
    kel_vlayer* three = view.find_layer(3);
    EXPECT_EQ(three->get_stroke_color()->color, kel_color_blue);
    EXPECT_EQ(three->objects->first_object()->get_stroke_color()->color, kel_color_blue);
    // With just a colour set, the object already has a thickness to read, and it is zero.
    EXPECT_EQ(three->objects->first_object()->get_thickness()->width, 0.0);
    view.set_layer_thickness(3, 4);
    EXPECT_EQ(three->objects->first_object()->get_thickness()->width, 4.0);
    EXPECT_EQ(three->get_thickness()->width, 4.0);
    // A null colour removes the stroke colour from the objects instead of leaving the blue one.
    view.set_layer_stroke_color(3, nullptr);
    EXPECT_EQ(three->objects->first_object()->get_stroke_color(), nullptr);
}

TEST(ViewLayers, Extents) {
    kel_view_model view;
    // Starts at nines, so that the check after the failed call shows that it left the box
    // untouched.
    kel_bounds out({9, 9, 9}, {9, 9, 9});
    EXPECT_FALSE(view.get_layer_extent(1, out));
    EXPECT_EQ(out.min, kel_vector(9, 9, 9));
    view.get_full_extent(out);
    // With no layer to measure, the full extent falls back to a box of 200 by 200.
    EXPECT_EQ(out.max, kel_vector(200, 200, 0)) << "nothing to show";

    auto a = kel_make<kel_vect_list>();
    a->append(kel_create<test_box>(0, 0, 10, 10));
    // Overlaps the first box in neither x nor y limits fully: together they span 0 to 30 in x and
    // -5 to 10 in y, the values expected below.
    a->append(kel_create<test_box>(20, -5, 30, 5));
    view.add_layer(a.get(), false, true, false, true);
    auto b = kel_make<kel_vect_list>();
    b->append(kel_create<test_box>(100, 100, 110, 110));
    view.add_layer(b.get(), false, true, false, false);  // hidden
    view.add_layer(nullptr, false, true, false, true);   // empty

    ASSERT_TRUE(view.get_layer_extent(1, out));
    EXPECT_EQ(out.min, kel_vector(0, -5));
    EXPECT_EQ(out.max, kel_vector(30, 10));
    view.get_full_extent(out);
    EXPECT_EQ(out.max, kel_vector(30, 10)) << "hidden layers left out";

    // One layer of this view and one of no view. The single stranger is enough to refuse the whole
    // list, and unlike the query for one missing layer this call overwrites the result.
    kel_list foreign;
    auto stranger = kel_make<kel_vlayer>();
    EXPECT_TRUE(foreign.append(view.find_layer(1)));
    EXPECT_TRUE(foreign.append(stranger.get()));
    EXPECT_FALSE(view.get_layers_extent(foreign, out));
    EXPECT_EQ(out.max, kel_vector(0, 0)) << "a layer of no view: the zero box";

    // A single point is no extent.
    kel_view_model dot;
    auto p = kel_make<kel_vect_list>();
    // A box of no width and no height counts as nothing to show, so the view answers with the
    // fallback extent.
    p->append(kel_create<test_box>(5, 5, 5, 5));
    dot.add_layer(p.get(), false, true, false, true);
    dot.get_full_extent(out);
    EXPECT_EQ(out.max, kel_vector(200, 200));

    // The reference extent from the layers whose first state number is
    // listed.
    view.find_layer(2)->set_state(0, 1, 0, 1, 4, 0);
    // Layer 1 gets 3 as its first state number, which is not in the table, so its box must stay
    // out of the result.
    view.find_layer(1)->set_state(0, 1, 0, 1, 3, 0);
    kel_table wanted(false);
    kel_string four = text("4");
    // An entry that is not a number must match no layer and must not stop the others from being
    // used.
    kel_string junk = text("x");
    EXPECT_TRUE(wanted.append(&four));
    EXPECT_TRUE(wanted.append(&junk));
    view.set_reference_extent_from_layers(&wanted);
    // The box of layer 2 alone, the one layer whose number 4 is listed.
    EXPECT_EQ(view.reference_extent.min, kel_vector(100, 100));
    EXPECT_EQ(view.reference_extent.max, kel_vector(110, 110));
}

// The layer holds a box, a group with the point "bar" inside, and the point "north", in this
// order. The search has to enter the group and still respect the list order.
TEST(ViewLayers, ReferencePointsAlsoInsideGroups) {
    kel_view_model view;
    auto objects = kel_make<kel_vect_list>();
    objects->append(kel_create<test_box>(0, 0, 1, 1));
    test_group* group = kel_create<test_group>();
    ASSERT_TRUE(group);
    kel_vref* inside = kel_create<kel_vref>();
    kel_string bar = text("bar");
    inside->set_id(&bar);
    group->append(inside);
    // The group is both an object and a list; the cast picks its object side, so that it goes in
    // as a single object.
    objects->append(static_cast<kel_vect_object*>(group));
    kel_vref* plain = kel_create<kel_vref>();
    kel_string north = text("north");
    plain->set_id(&north);
    objects->append(plain);
    view.add_layer(objects.get(), false, true, false, true);

    kel_vect_object* found = nullptr;
    EXPECT_TRUE(view.find_reference_point(1, &bar, found));
    EXPECT_EQ(found, inside);
    EXPECT_TRUE(view.find_reference_point(1, &north, found));
    EXPECT_EQ(found, plain);
    // Without an id any reference point matches, so the first in order wins; that is the one in
    // the group, which stands before "north".
    EXPECT_TRUE(view.find_reference_point(1, nullptr, found));
    EXPECT_EQ(found, inside) << "the first at all, in place of its group";
    kel_string none = text("none");
    // Cleared first, so that the last check shows that neither failed search put an object here.
    found = nullptr;
    EXPECT_FALSE(view.find_reference_point(1, &none, found));
    EXPECT_FALSE(view.find_reference_point(2, nullptr, found));
    EXPECT_EQ(found, nullptr);
}

// A view that records the highlight boxes it is asked to paint.
class highlight_view : public kel_view_model {
public:
    // Notes the call instead of painting and never uses the device, which lets the test below pass
    // a pointer that is no real device.
    void draw_highlight_box(kel_screen_device* dc, const kel_bounds& box) override { boxes.emplace_back(dc, box); }
    std::vector<std::pair<kel_screen_device*, kel_bounds>> boxes;
};

TEST(ViewLayers, DrawingByDeviceKind) {
    highlight_view view;
    // Maps 100 units onto 1000 device units, a factor of 10 that the highlight values at the end
    // rely on.
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {1000, 1000, 0}));
    auto objects = kel_make<kel_vect_list>();
    auto* first = kel_create<test_box>(0, 0, 1, 1);
    // Chosen so that the scaled values are not whole numbers and the rounding of the highlight box
    // shows.
    auto* second = kel_create<test_box>(1.04, 2.06, 3.5, 4);
    objects->append(first);
    objects->append(second);
    view.add_layer(objects.get(), false, true, false, true);

    // Every kind that draws paints each object once, in list order, with
    // one painter of its device.
    kel_image image;
    ASSERT_TRUE(image.create(true, 4, 4));
    kel_emf_writer metafile;
    kel_emf_dc emf(&metafile, 4);
    kel_ascii_rw writer;
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    ASSERT_TRUE(doc);
    kel_pdf_dc pdf(HPDF_AddPage(doc), doc);
    recording_screen screen;
    kel_swf_dc swf;
    // Kind number, device and the painter name expected. The device travels as a plain pointer
    // without its type, so the number in a row must fit the device beside it.
    const std::vector<std::tuple<std::int16_t, void*, const char*>> kinds = {
        {3, &emf, "emf"}, {5, &image, "gd"},      {6, &writer, "ps"},
        {7, &pdf, "pdf"}, {8, &screen, "screen"}, {9, &swf, "swf"},
    };
    for (const auto& [kind, device, op] : kinds) {
        // The records grow with each drawing, so they are emptied before the next kind is tried.
        first->drawn.clear();
        second->drawn.clear();
        EXPECT_TRUE(view.draw_layer_to_device(1, kind, device));
        for (test_box* o : {first, second}) {
            ASSERT_EQ(o->drawn.size(), 1u) << kind;
            EXPECT_EQ(o->drawn[0].first, op);
        }
        // Compares the painter addresses noted by the two objects, which differ if each object had
        // its own painter.
        EXPECT_EQ(first->drawn[0].second, second->drawn[0].second) << "one painter for the layer";
    }
    // The Win32 device, the empty operation and numbers that name no kind
    // draw nothing.
    int device_token = 0;
    void* device = &device_token;
    // The pointer leads to a plain int, so none of these kinds may use it as a device. The answer
    // is still true: the layer exists, there is just nothing to draw.
    for (std::int16_t kind : {2, 4, 0, 1, 10, -3}) {
        first->drawn.clear();
        EXPECT_TRUE(view.draw_layer_to_device(1, kind, device)) << kind;
        EXPECT_TRUE(first->drawn.empty()) << kind;
    }
    // Kind 5 does draw, but there is no layer 2, and that is what makes the answer false.
    EXPECT_FALSE(view.draw_layer_to_device(2, 5, device));

    // Typed devices name their kind themselves; a null one draws nothing.
    EXPECT_EQ(kel_device_ref(static_cast<kel_ascii_rw*>(nullptr)).kind, kel_device_kind::postscript);
    // Emptied again, so that a drawing made through the null device would be seen.
    first->drawn.clear();
    EXPECT_TRUE(view.draw_layer_to_device(1, kel_device_ref(static_cast<kel_ascii_rw*>(nullptr))));
    EXPECT_TRUE(first->drawn.empty());
    // Frees the document together with its page, so it has to follow the last drawing to the PDF
    // device.
    HPDF_Free(doc);

    // The highlight: the box in device units, rounded, handed to the view.
    auto* dc = reinterpret_cast<kel_screen_device*>(&device_token);
    // The left edge is 1.04 * 10 = 10.4 and the top is (100 - 4) * 10 = 960, because device y runs
    // downwards. The object finds the view through its display record.
    second->draw_screen_highlight(dc);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].first, dc);
    const kel_bounds& b = view.boxes[0].second;
    EXPECT_EQ(b.min, kel_vector(10, 960, 0));  // 10.4, 960 (y flipped)
    EXPECT_EQ(b.max, kel_vector(35, 979, 0));  // width 24.6 -> 25, height 19.4 -> 19
    // Never added to a layer, this box has no display record and so no view to hand a highlight
    // to; the count stays at one.
    auto loose = make_box(0, 0, 1, 1);
    loose->draw_screen_highlight(dc);
    EXPECT_EQ(view.boxes.size(), 1u) << "an object shown nowhere draws nothing";
}

}  // namespace
