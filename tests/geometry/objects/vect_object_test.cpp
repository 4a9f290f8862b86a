// The vector object base: attribute records, stroke margins, style copies,
// measure caches, the box geometry of moves and sizes, and the view-based
// hit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/test_objects.h"

namespace {

using geometry_test::expect_box;

// Each float travels as a list data word, converted by kel_float_to_word, and floats_of must undo
// it with the matching kel_word_to_float. The result of append is dropped, so a failed append
// would only show later, as a shorter list in a comparison.
kel_owned<kel_list> lengths(std::initializer_list<float> values) {
    kel_owned<kel_list> list = kel_make<kel_list>(false);
    for (float v : values) (void)list->append(kel_float_to_word(v));
    return list;
}

// Reads the values back in list order, so that a comparison with a vector checks both content and
// order. The list must not be null; an empty one gives an empty vector.
std::vector<float> floats_of(const kel_list* list) {
    std::vector<float> out;
    for (kel_list_node* n = list->first_node(); n; n = list->next_node(n)) out.push_back(kel_word_to_float(n->data));
    return out;
}

// Fixes the starting state the later tests build on: no record at all, index 0 and an anchor at
// the origin.
TEST(VectObject, NewObjectHasNothing) {
    auto o = kel_make<test_box>();
    ASSERT_TRUE(o);
    // The fourteen record getters are joined in one condition, so a failure tells that some record
    // exists but not which one.
    EXPECT_FALSE(o->get_stroke_color() || o->get_fill_color() || o->get_dash() || o->get_hatch() || o->get_gradient() ||
                 o->get_thickness() || o->get_font() || o->get_id() || o->get_name() || o->get_group() ||
                 o->get_state() || o->get_data() || o->get_display() || o->get_entity());
    EXPECT_EQ(o->get_index(), 0);
    // The two handles are the corners that move_handle addresses in BoxGeometry: 1 is the min
    // corner, 2 the max corner.
    EXPECT_EQ(o->get_handle_count(), 2);
    EXPECT_FALSE(o->has_vertices());
    EXPECT_FALSE(o->is_arc() || o->is_arrow() || o->is_group() || o->is_image() || o->is_layer() || o->is_none() ||
                 o->is_poly() || o->is_point() || o->is_rect() || o->is_ref() || o->is_text() || o->is_closed());
    EXPECT_EQ(o->get_anchor_point(), kel_vector(0, 0, 0));
    // The base itself cannot be copied.
    kel_owned<kel_vect_object> base = kel_make<kel_vect_object>();
    // Checked first, so that the null below can only come from clone and not from an object that
    // was never made.
    ASSERT_TRUE(base);
    EXPECT_EQ(base->clone(), nullptr);
}

// The pattern is the same for most of the records: set from a local value, change or empty that
// local value, then read the record again. What the record still holds shows that the setter took
// a copy.
TEST(VectObject, SettersReuseTheirRecordAndCopyWhatTheyAreGiven) {
    auto o = make_box(0, 0, 10, 10);
    o->set_stroke_color(kel_color_red);
    // The address is kept across the second set. Finding it again with the new colour shows that
    // the stroke record is updated in place, unlike a fill colour, where another colour brings
    // another record.
    kel_gstroke_color* first = o->get_stroke_color();
    o->set_stroke_color(kel_color_blue);
    EXPECT_EQ(o->get_stroke_color(), first);
    EXPECT_EQ(first->color, kel_color_blue);

    // The caller's list grows to three values after the call, while the record must still read
    // two.
    auto dash = lengths({2, 1});
    o->set_dash(dash.get());
    (void)dash->append(kel_float_to_word(7));
    EXPECT_EQ(floats_of(o->get_dash()->desc_list), (std::vector<float>{2, 1}));

    auto l1 = lengths({1, 3});
    auto l2 = lengths({4});
    o->set_hatch(45, 135, l1.get(), l2.get(), 0);
    // Only the first source list is emptied; the record must still hold 1 and 3.
    l1->remove_all();
    const kel_ghatch* h = o->get_hatch();
    EXPECT_EQ(floats_of(h->desc_list1), (std::vector<float>{1, 3}));
    EXPECT_EQ(floats_of(h->desc_list2), (std::vector<float>{4}));
    EXPECT_EQ(h->angle1, 45);
    EXPECT_EQ(h->angle2, 135);
    EXPECT_EQ(h->is_weft, 0);
    // A hatch set from the object's own record keeps its lines.
    o->set_hatch(10, 20, h->desc_list1, h->desc_list2, 1);
    // The arguments were the record's own lists, so a setter that emptied them before copying
    // would read back nothing. The record is fetched again here rather than through h, which does
    // not rely on the setter keeping the same record.
    EXPECT_EQ(floats_of(o->get_hatch()->desc_list1), (std::vector<float>{1, 3}));

    // The name is set from this string, which is then rewritten in place; the object must still
    // answer the first text.
    kel_string name = text("Bourgogne");
    o->set_name(&name);
    EXPECT_TRUE(name.set_utf8("changed"));
    EXPECT_EQ(utf8(o->get_name()->text), "Bourgogne");

    // Items are numbered from 1. The string already reads "changed" when it is stored, so the data
    // item shows that text while the object's name keeps "Bourgogne".
    kel_array values;
    EXPECT_TRUE(values.set_string_copy(1, &name));
    o->set_data(&values);
    values.clear();
    ASSERT_EQ(o->get_data()->get_count(), 1u);
    EXPECT_EQ(utf8(o->get_data()->get_item(1)), "changed");
    // Clearing differs from removing: the record stays, with a count of 0 and a values array that
    // is not null. On an object without data the same call makes an empty record, which the "data"
    // row of the next test depends on.
    o->clear_data();
    ASSERT_TRUE(o->get_data());
    EXPECT_EQ(o->get_data()->get_count(), 0u);
    EXPECT_TRUE(o->get_data()->values);

    // The positions are cleared after the call and the record must still count two. The colours
    // are left alone, so for them only the stored value is checked.
    kel_array positions, colours;
    EXPECT_TRUE(positions.set_double(1, 0.0));
    EXPECT_TRUE(positions.set_double(2, 1.0));
    EXPECT_TRUE(colours.set_color(1, kel_color_white));
    EXPECT_TRUE(colours.set_color(2, kel_color_black));
    o->set_gradient(3, kel_vector(0.5, 0.25), &positions, &colours);
    positions.clear();
    EXPECT_EQ(o->get_gradient()->kind, 3);
    EXPECT_EQ(o->get_gradient()->positions->count(), 2u);
    EXPECT_EQ(o->get_gradient()->colors->get_color(2), kel_color_black);

    o->remove_name();
    o->remove_name();  // an empty cell is left alone
    EXPECT_EQ(o->get_name(), nullptr);
}

// Every cell answers its own record whatever the order its records were
// made and removed in: each kind set and removed in turn, in several
// orders, every other cell left as it was.
TEST(VectObject, EachCellKeepsItsOwnRecordInAnyOrder) {
    // One row per kind of record. The getter returns an untyped address, so that records of
    // unrelated types can sit in one table and be compared by identity.
    struct cell {
        const char* name;
        std::function<void(kel_vect_object&)> set;
        std::function<void(kel_vect_object&)> remove;
        std::function<const void*(const kel_vect_object&)> get;
    };
    // The lambdas below capture these locals by reference, so they must live as long as the table.
    // The main object is declared before the tested objects and therefore outlives them while they
    // link to it.
    kel_string id_text = text("C42");
    kel_string name_text = text("Bourgogne");
    kel_string font_text = text("family:Arial-face:medium-size:12");
    auto dash = lengths({2, 1});
    kel_owned<kel_vect_object> main_object = make_box(0, 0, 1, 1);
    // The arguments are chosen so that a record must appear even for an empty or zero value:
    // thickness 0, a hatch without line lists, a gradient without arrays. The position of a row
    // matters, because the three orders below are permutations of these indexes.
    const std::vector<cell> cells = {
        {"stroke", [](auto& o) { o.set_stroke_color(kel_color_red); }, [](auto& o) { o.remove_stroke_color(); },
         [](const auto& o) { return o.get_stroke_color(); }},
        {"fill", [](auto& o) { o.set_fill_color(kel_color_blue); }, [](auto& o) { o.remove_fill_color(); },
         [](const auto& o) { return o.get_fill_color(); }},
        {"dash", [&](auto& o) { o.set_dash(dash.get()); }, [](auto& o) { o.remove_dash(); },
         [](const auto& o) { return o.get_dash(); }},
        {"hatch", [](auto& o) { o.set_hatch(45, 90, nullptr, nullptr, 0); }, [](auto& o) { o.remove_hatch(); },
         [](const auto& o) { return o.get_hatch(); }},
        {"gradient", [](auto& o) { o.set_gradient(2, kel_vector(), nullptr, nullptr); },
         [](auto& o) { o.remove_gradient(); }, [](const auto& o) { return o.get_gradient(); }},
        {"thickness", [](auto& o) { o.set_thickness(0); }, [](auto& o) { o.remove_thickness(); },
         [](const auto& o) { return o.get_thickness(); }},
        {"font", [&](auto& o) { o.set_font(&font_text); }, [](auto& o) { o.remove_font(); },
         [](const auto& o) { return o.get_font(); }},
        {"id", [&](auto& o) { o.set_id(&id_text); }, [](auto& o) { o.remove_id(); },
         [](const auto& o) { return o.get_id(); }},
        {"name", [&](auto& o) { o.set_name(&name_text); }, [](auto& o) { o.remove_name(); },
         [](const auto& o) { return o.get_name(); }},
        {"group", [](auto& o) { o.set_group(7, 1); }, [](auto& o) { o.remove_group(); },
         [](const auto& o) { return o.get_group(); }},
        {"state", [](auto& o) { o.set_state(1, 1, 0, 1, 2, 3); }, [](auto& o) { o.remove_state(); },
         [](const auto& o) { return o.get_state(); }},
        {"data", [](auto& o) { o.clear_data(); }, [](auto& o) { o.remove_data(); },
         [](const auto& o) { return o.get_data(); }},
        {"display", [](auto& o) { o.set_display_order(5); }, [](auto& o) { o.remove_display(); },
         [](const auto& o) { return o.get_display(); }},
        {"entity", [&](auto& o) { o.set_entity(main_object.get()); }, [](auto& o) { o.remove_entity(); },
         [](const auto& o) { return o.get_entity(); }},
    };
    const std::size_t n = cells.size();
    std::vector<std::size_t> forward(n), backward(n), mixed(n);
    for (std::size_t k = 0; k < n; ++k) {
        forward[k] = k;
        backward[k] = n - 1 - k;
        // With 14 rows this visits 3, 8, 13, 4, 9, 0 and so on, each index once. The step depends
        // on the number of rows: with 15 it would only cycle through 3, 8 and 13, leaving most
        // cells unset, so adding a row means choosing another step.
        mixed[k] = (k * 5 + 3) % n;  // 5 and 14 share no factor
    }
    // Each order starts on a new object, so nothing left by one order can hide a fault of the
    // next.
    for (const auto& order : {forward, backward, mixed}) {
        auto o = make_box(0, 0, 10, 10);
        // The expected address per cell, indexed like the table and not like the order; null means
        // that the cell must be empty.
        std::vector<const void*> records(n, nullptr);
        // Compares all the cells after a single change, so a neighbour disturbed by that change is
        // reported at once, with its name and the kind of step.
        const auto expect_records = [&](const char* when) {
            for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(cells[k].get(*o), records[k]) << cells[k].name << " " << when;
        };
        for (std::size_t k : order) {
            cells[k].set(*o);
            records[k] = cells[k].get(*o);
            // The expected address was just read from the getter itself, so a setter that made
            // nothing would agree with it. This check rules that out.
            ASSERT_NE(records[k], nullptr) << cells[k].name;
            expect_records("after a setter");
        }
        // The measures and the index sit beside the records.
        o->set_index(9);
        // Asking for the measures fills their caches while all the records are present. The
        // thickness set above is 0, so the box is still 10 by 10, with area 100 and centre (5, 5).
        EXPECT_DOUBLE_EQ(o->get_surface(), 100.0);
        EXPECT_EQ(o->get_centroid(), kel_vector(5, 5, 0));
        expect_records("after the measures");
        // Removes every second cell of the order, which leaves gaps between the kept ones. The
        // forward order drops the even rows (stroke, dash, gradient and so on), the backward order
        // the odd ones.
        for (std::size_t i = 0; i < n; i += 2) {
            cells[order[i]].remove(*o);
            records[order[i]] = nullptr;
            expect_records("after a remover");
        }
        for (std::size_t i = 0; i < n; i += 2) {
            cells[order[i]].set(*o);
            // The address is read again because a record made anew need not lie where the removed
            // one did.
            records[order[i]] = cells[order[i]].get(*o);
            expect_records("after a setter again");
        }
        // Up to here only addresses were compared. These lines check that the contents also came
        // through the removals and the setting again.
        EXPECT_EQ(utf8(o->get_id()->text), "C42");
        EXPECT_EQ(utf8(o->get_name()->text), "Bourgogne");
        EXPECT_EQ(o->get_group()->number, 7);
        EXPECT_EQ(o->get_display()->order, 5);
        EXPECT_EQ(o->get_entity(), main_object.get());
        EXPECT_EQ(o->get_index(), 9);
        // The caches go first, so the removers now run without measures beside the records. The
        // index is not a measure and must survive both, as the last check shows.
        o->drop_cached_measures();
        for (std::size_t k : order) cells[k].remove(*o);
        std::fill(records.begin(), records.end(), nullptr);
        expect_records("after every remover");
        EXPECT_EQ(o->get_index(), 9);
    }
}

// Stroke margins: the pairing of shrink and grow when the thickness changes.
TEST(VectObject, StrokeMarginFollowsTheThickness) {
    // An action and the box expected after it.
    struct step {
        const char* what;
        std::function<void(kel_vect_object&)> act;
        double x0, y0, x1, y1;
    };
    // Half the thickness lies on each side: width 4 turns 0..10 into -2..12. Going from 4 to 2
    // must first take off the old margin of 2, back to 0..10, and then add 1, giving -1..11.
    // Shrinking by the new width instead would leave part of the old margin behind.
    const std::vector<step> steps = {
        {"thickness 4", [](kel_vect_object& o) { o.set_thickness(4); }, -2, -2, 12, 12},
        {"thickness 2", [](kel_vect_object& o) { o.set_thickness(2); }, -1, -1, 11, 11},
        {"thickness 2 again", [](kel_vect_object& o) { o.set_thickness(2); }, -1, -1, 11, 11},
        {"thickness 0", [](kel_vect_object& o) { o.set_thickness(0); }, 0, 0, 10, 10},
        {"thickness 6", [](kel_vect_object& o) { o.set_thickness(6); }, -3, -3, 13, 13},
        {"remove_style", [](kel_vect_object& o) { o.remove_style(); }, 0, 0, 10, 10},
        {"grow without thickness", [](kel_vect_object& o) { o.grow_bounds_by_stroke(); }, 0, 0, 10, 10},
    };
    // One object goes through all the steps, so a row starts from the box left by the row before
    // it. Reordering the rows can change what they test.
    auto o = make_box(0, 0, 10, 10);
    for (const step& s : steps) {
        s.act(*o);
        expect_box(o->bounds, s.x0, s.y0, s.x1, s.y1, s.what);
    }

    // remove_thickness alone keeps the margin.
    auto p = make_box(0, 0, 10, 10);
    // Compare the remove_style step above, which takes the margin off along with the thickness.
    // Here only the record goes and the box stays grown.
    p->set_thickness(2);
    p->remove_thickness();
    expect_box(p->bounds, -1, -1, 11, 11);

    // A box narrower than the stroke collapses onto its min edge; z stays.
    auto q = make_box(0, 0, 2, 10);
    q->bounds.min.z = -1;
    q->bounds.max.z = 1;
    q->set_thickness(4);
    // Width 4 gives a margin of 2, so the box is -2..4 by -2..12 after set_thickness. The first
    // shrink restores 0..2 by 0..10. The second would put x at 2..0, so max is held at min, giving
    // 2..2, while y becomes 2..8.
    q->shrink_bounds_by_stroke();
    q->shrink_bounds_by_stroke();
    expect_box(q->bounds, 2, 2, 2, 8);
    EXPECT_EQ(q->bounds.min.z, -1);
    EXPECT_EQ(q->bounds.max.z, 1);

    // A degenerate box, or a NaN width, is not shrunk.
    auto r = make_box(5, 5, 5, 5);
    // A NaN added to a coordinate would make that coordinate NaN for good, so the unchanged box
    // shows that the width was not applied when growing either.
    r->set_thickness(std::nan(""));
    expect_box(r->bounds, 5, 5, 5, 5);
}

// The target gets records the source lacks, records both have, and cells that belong to one object
// only, so that the copy must replace, remove and keep within a single call.
TEST(VectObject, StyleCopyTakesStyleOnly) {
    kel_view_model view;
    auto source = make_box(0, 0, 10, 10);
    source->set_stroke_color(kel_color_red);
    source->set_thickness(4);
    kel_string id = text("F-21");
    source->set_id(&id);
    source->set_state(1, 1, 0, 1, 7, 9);
    source->set_group(3, 1);

    auto target = make_box(0, 0, 10, 10);
    auto hatch = lengths({1, 2});
    // The source has no hatch. The copy must therefore remove this one: the style is replaced as a
    // whole, not merged.
    target->set_hatch(45, 0, hatch.get(), nullptr, 1);
    target->set_thickness(2);
    kel_string mine = text("mine");
    // Setting null data still makes an empty record, which the next line needs in order to append
    // to it.
    target->set_data(nullptr);
    EXPECT_TRUE(target->get_data()->append_value(&mine));
    target->set_index(42);
    target->set_display(&view, nullptr, nullptr);
    kel_vect_object* main = source.get();
    target->set_entity(main);
    // Fills the surface cache before the copy. The same value and a count of one computation
    // afterwards show that a style copy does not drop the cache, although the bounds change with
    // the margin.
    const double old_surface = target->get_surface();

    // The old margin of 1 has to come off before the new thickness replaces the old, and the new
    // margin of 2 goes on after it: -1..11, then 0..10, then -2..12.
    target->copy_style_from(source.get());
    EXPECT_EQ(target->get_hatch(), nullptr);
    ASSERT_TRUE(target->get_stroke_color());
    // The stroke colour is copied into a record of the target's own. Fill colours and the text
    // records are shared between holders instead, as later tests check.
    EXPECT_NE(target->get_stroke_color(), source->get_stroke_color());
    EXPECT_EQ(target->get_stroke_color()->color, kel_color_red);
    expect_box(target->bounds, -2, -2, 12, 12, "margin follows the new width");
    EXPECT_EQ(utf8(target->get_id()->text), "F-21");
    // The state is copied only in part: locked comes over as 1, but the two numbers, 7 and 9 in
    // the source, are reset to 0.
    EXPECT_EQ(target->get_state()->number1, 0);
    EXPECT_EQ(target->get_state()->number2, 0);
    EXPECT_EQ(target->get_state()->locked, 1);
    EXPECT_EQ(target->get_group()->number, 3);
    // The single-object cells and the caches stay.
    EXPECT_EQ(target->get_data()->get_count(), 1u);
    EXPECT_EQ(target->get_index(), 42);
    EXPECT_EQ(target->get_view(), &view);
    EXPECT_EQ(target->get_entity(), main);
    EXPECT_EQ(target->get_surface(), old_surface);
    EXPECT_EQ(target->surface_computations, 1);
}

// An object that is its own entity's main object holds no entity cell: it
// answers itself as any link is answered, beside its other records, and
// every way of letting go of or changing the link forgets it.
TEST(VectObject, AnObjectItsOwnEntityAnswersLikeAnyLink) {
    auto other = make_box(0, 0, 1, 1);
    // What get_entity must answer after a step: null, the object itself, or the other object.
    enum class link { none, itself, other };
    // Each action runs on a new object already linked to itself. The first row does nothing and so
    // checks the plain link; the last shows that a style copy leaves the link alone, even from a
    // source without one.
    const struct {
        const char* name;
        std::function<void(kel_vect_object&)> then;
        link expected;
    } steps[] = {
        {"linked to itself", [](kel_vect_object&) {}, link::itself},
        {"removed", [](kel_vect_object& o) { o.remove_entity(); }, link::none},
        {"cleared", [](kel_vect_object& o) { o.clear(); }, link::none},
        {"linked to no object", [](kel_vect_object& o) { o.set_entity(nullptr); }, link::none},
        {"linked to another", [&](kel_vect_object& o) { o.set_entity(other.get()); }, link::other},
        {"another, then itself again",
         [&](kel_vect_object& o) {
             o.set_entity(other.get());
             o.set_entity(&o);
         },
         link::itself},
        {"style copied from another", [&](kel_vect_object& o) { o.copy_style_from(other.get()); }, link::itself},
    };
    // Without records the object holds nothing but the link to itself, and with them the link must
    // be answered beside an identifier and a display record.
    for (const bool with_records : {false, true}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (with_records ? ", with records" : ""));
            auto o = make_box(0, 0, 2, 2);
            kel_string id = text("C7");
            if (with_records) {
                o->set_id(&id);
                o->set_display_order(3);
            }
            o->set_entity(o.get());
            step.then(*o);
            const kel_vect_object* expected = step.expected == link::itself  ? o.get()
                                              : step.expected == link::other ? other.get()
                                                                             : nullptr;
            EXPECT_EQ(o->get_entity(), expected);
            // The display record must survive whatever is done to the link. Only clear takes the
            // records away too, so that step is left out.
            if (with_records && step.then && std::string(step.name) != "cleared") {
                ASSERT_TRUE(o->get_display());
                EXPECT_EQ(o->get_display()->order, 3);
            }
        }
    }
}

// The original is given both kinds of content: what a clone takes over (box, fill, name) and what
// belongs to one object alone (data, display, entity, index, cached length).
TEST(VectObject, CloneCarriesStyleAndGeometryOnly) {
    kel_view_model view;
    auto o = make_box(1, 2, 3, 4);
    o->set_fill_color(kel_color_green);
    kel_string name = text("n");
    o->set_name(&name);
    o->set_data(nullptr);
    EXPECT_TRUE(o->get_data()->append_value(&name));
    o->set_display(&view, nullptr, nullptr);
    // The link is to the object itself, so the clone could wrongly answer either its original or
    // itself. It must answer null.
    o->set_entity(o.get());
    o->set_index(5);
    // The result is not needed; the call fills the cache. A cached length carried over would leave
    // the copy's counter at 0 after its own call, and a counter carried over would bring it to 2.
    o->get_length();

    // The caller owns what clone returns, so the raw pointer goes straight into an owner.
    kel_owned<test_box> copy(o->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bounds.min, o->bounds.min);
    EXPECT_EQ(copy->bounds.max, o->bounds.max);
    EXPECT_EQ(copy->get_fill_color()->color, kel_color_green);
    EXPECT_EQ(utf8(copy->get_name()->text), "n");
    EXPECT_EQ(copy->get_data(), nullptr);
    EXPECT_EQ(copy->get_display(), nullptr);
    EXPECT_EQ(copy->get_entity(), nullptr);
    EXPECT_EQ(copy->get_index(), 0);
    copy->get_length();
    EXPECT_EQ(copy->length_computations, 1) << "the copy computes its own measure";
}

// A copy reads its original's identifier and name texts themselves (one
// text for a map and its drawings), keeps them when the original takes
// others or goes, and an identifier set on the copy leaves the original's.
TEST(VectObject, CopiesShareTheirTextsAndOutliveTheOriginal) {
    auto o = make_box(0, 0, 1, 1);
    kel_string id = text("C42");
    kel_string name = text("Bourgogne");
    o->set_id(&id);
    o->set_name(&name);
    kel_owned<test_box> copy(o->clone());
    kel_owned<test_box> styled = make_box(5, 5, 6, 6);
    ASSERT_TRUE(copy && styled);
    styled->copy_style_from(o.get());
    // These compare the addresses of the texts, not their characters, for both ways of copying:
    // the clone and the style copy.
    EXPECT_EQ(copy->get_id()->text, o->get_id()->text);
    EXPECT_EQ(styled->get_name()->text, o->get_name()->text);

    kel_string other = text("C43");
    copy->set_id(&other);
    EXPECT_EQ(utf8(o->get_id()->text), "C42");
    EXPECT_EQ(utf8(styled->get_id()->text), "C42");
    // The original first takes another name and is then destroyed. The copies must keep reading
    // the old texts through both, so the shared text may not be changed in place or freed while a
    // copy holds it.
    o->set_name(&other);
    o.reset();
    EXPECT_EQ(utf8(copy->get_id()->text), "C43");
    EXPECT_EQ(utf8(copy->get_name()->text), "Bourgogne");
    EXPECT_EQ(utf8(styled->get_id()->text), "C42");
    EXPECT_EQ(utf8(styled->get_name()->text), "Bourgogne");
}

// The font, identifier and name records of an object are shared with its
// copies (a clone, a style copy, a copy made in a spare): an edit of any
// holder gives that holder alone another record, and the holders let go
// in any order (ASan: no record read after it is freed).
TEST(VectObject, CopiesShareTheirTextRecordsAndAnEditChangesOneHolder) {
    // One change made to one holder, with the three texts that holder must answer afterwards. The
    // other holders must keep the texts they began with.
    struct edit {
        const char* what;
        std::function<void(kel_vpoly&)> act;
        // The texts the edited holder reads afterwards ("-" for no record).
        const char* id;
        const char* name;
        const char* font;
    };
    const kel_string other = text("C43");
    // Equal in content to the identifier in use but a separate string, so the setter cannot
    // recognise it by its address.
    const kel_string same = text("C42");
    // Setting a null identifier and removing it differ: the first leaves a record with an empty
    // text (""), the second leaves no record ("-"). The row that takes the identifier from the
    // name passes a text owned by another record of the same object.
    const std::vector<edit> edits = {
        {"identifier", [&](kel_vpoly& o) { o.set_id(&other); }, "C43", "Bourgogne", "size:12"},
        {"identifier of the same units", [&](kel_vpoly& o) { o.set_id(&same); }, "C42", "Bourgogne", "size:12"},
        {"identifier from the name", [](kel_vpoly& o) { o.set_id(o.get_name()->text); }, "Bourgogne", "Bourgogne",
         "size:12"},
        {"no identifier text", [](kel_vpoly& o) { o.set_id(nullptr); }, "", "Bourgogne", "size:12"},
        {"identifier removed", [](kel_vpoly& o) { o.remove_id(); }, "-", "Bourgogne", "size:12"},
        {"name", [&](kel_vpoly& o) { o.set_name(&other); }, "C42", "C43", "size:12"},
        {"name removed", [](kel_vpoly& o) { o.remove_name(); }, "C42", "-", "size:12"},
        {"font", [&](kel_vpoly& o) { o.set_font(&other); }, "C42", "Bourgogne", "C43"},
        {"style removed", [](kel_vpoly& o) { o.remove_style(); }, "-", "-", "-"},
        {"cleared", [](kel_vpoly& o) { o.clear(); }, "-", "-", "-"},
    };
    // Tells a missing record from an empty text, which a plain comparison of strings would mix up.
    const auto read = [](const kel_gtext_record* r) { return r ? utf8(r->text) : std::string("-"); };
    const kel_string id = text("C42");
    const kel_string name = text("Bourgogne");
    const kel_string font = text("size:12");
    for (const edit& e : edits) {
        // Holder 0 is the original, 1 its clone, 2 a style copy and 3 a copy made in a spare. Each
        // edit is tried on each of them, because the sharing must not depend on who made the
        // record first.
        for (std::size_t edited = 0; edited < 4; ++edited) {
            SCOPED_TRACE(std::string(e.what) + ", holder " + std::to_string(edited));
            std::vector<kel_owned<kel_vpoly>> holders;
            holders.push_back(kel_make<kel_vpoly>());
            // The reference stays valid while the vector grows: growth moves the owners, not the
            // objects they own.
            kel_vpoly& original = *holders[0];
            ASSERT_TRUE(original.add_point({0, 0, 0}) && original.add_point({1, 0, 0}) &&
                        original.add_point({0, 1, 0}));
            original.set_id(&id);
            original.set_name(&name);
            original.set_font(&font);
            holders.emplace_back(original.clone());
            holders.push_back(kel_make<kel_vpoly>());
            holders[2]->copy_style_from(&original);
            // A spare with texts of its own, which the copy replaces.
            kel_owned<kel_vpoly> spare = kel_make<kel_vpoly>();
            spare->set_id(&other);
            spare->set_font(&other);
            // On success clone_into returns the spare itself, so for a moment two owners hold one
            // object. The check confirms that, and releasing the spare leaves the vector as sole
            // owner; without the release the object would be deleted twice.
            holders.emplace_back(static_cast<kel_vpoly*>(original.clone_into(spare.get())));
            ASSERT_EQ(holders[3].get(), spare.get());
            (void)spare.release();
            for (const auto& h : holders) {
                ASSERT_TRUE(h);
                // Equal addresses mean one shared record. Equal texts alone would also pass if
                // each holder had its own copy.
                EXPECT_EQ(h->get_id(), original.get_id());
                EXPECT_EQ(h->get_name(), original.get_name());
                EXPECT_EQ(h->get_font(), original.get_font());
            }

            e.act(*holders[edited]);
            const kel_vpoly& changed = *holders[edited];
            EXPECT_EQ(read(changed.get_id()), e.id);
            EXPECT_EQ(read(changed.get_name()), e.name);
            EXPECT_EQ(read(changed.get_font()), e.font);
            // Any holder but the edited one, used as the reference for the rest: with holder 3
            // edited it is holder 0.
            const kel_vpoly& kept = *holders[(edited + 1) % 4];
            for (std::size_t k = 0; k < 4; ++k) {
                if (k == edited) continue;
                EXPECT_EQ(read(holders[k]->get_id()), "C42");
                EXPECT_EQ(read(holders[k]->get_name()), "Bourgogne");
                EXPECT_EQ(read(holders[k]->get_font()), "size:12");
                // The unedited holders must also still share one record, not merely read equal
                // texts.
                EXPECT_EQ(holders[k]->get_id(), kept.get_id());
                EXPECT_EQ(holders[k]->get_name(), kept.get_name());
            }
            // Let go in an order that starts after the edited holder.
            for (std::size_t k = 1; k <= 4; ++k) holders[(edited + k) % 4].reset();
        }
    }
}

// A text that is a shared record's own, set again in the same cell, keeps
// the very record; its charset is kept with its units.
// Objects of one fill colour hold that colour's one record, copies and
// style copies included; another colour set on one holder leaves the
// record and the other holders as they were, and the record outlives every
// holder (ASan). Threads setting colours at once agree on the records.
TEST(VectObject, ObjectsOfOneFillColourHoldItsOneRecord) {
    auto a = make_box(0, 0, 1, 1);
    auto b = make_box(2, 2, 3, 3);
    a->set_fill_color(kel_color_red);
    // Kept as a bare pointer beyond the life of its holders. That is valid only because a colour's
    // record is never freed when its last holder lets go.
    const kel_gfill_color* red = a->get_fill_color();
    ASSERT_TRUE(red);
    b->set_fill_color(kel_color_red);
    EXPECT_EQ(b->get_fill_color(), red);
    kel_owned<test_box> copy(a->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_fill_color(), red);
    auto styled = make_box(5, 5, 6, 6);
    styled->copy_style_from(a.get());
    EXPECT_EQ(styled->get_fill_color(), red);

    // The record is shared, so setting blue must not write into it. The object is moved to blue's
    // record, and red's keeps its colour for the others.
    b->set_fill_color(kel_color_blue);
    ASSERT_TRUE(b->get_fill_color());
    EXPECT_NE(b->get_fill_color(), red);
    EXPECT_EQ(b->get_fill_color()->color, kel_color_blue);
    EXPECT_EQ(red->color, kel_color_red);
    EXPECT_EQ(a->get_fill_color(), red);
    EXPECT_EQ(copy->get_fill_color(), red);

    // The original, the clone and the style copy give up red in three different ways, and the
    // fourth box is blue by now, so no object here holds the record. It must still be readable,
    // and setting red again must find the same address.
    a->remove_fill_color();
    EXPECT_EQ(a->get_fill_color(), nullptr);
    copy.reset();
    styled->remove_style();
    EXPECT_EQ(red->color, kel_color_red);
    b->set_fill_color(kel_color_red);
    EXPECT_EQ(b->get_fill_color(), red);

    // Colours are compared by address, which is also the map key below. The fourth is fetched from
    // the pool by its components instead of being a named one.
    const kel_color* colours[] = {kel_color_red, kel_color_green, kel_color_blue, kel_color_pool_get_rgb(12, 34, 56)};
    // One list per thread, all created before the threads start. Each thread touches only its own,
    // so the lists need no lock and the colour records are what the threads contend for.
    std::vector<std::vector<kel_owned<test_box>>> made(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < made.size(); ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 500; ++k) {
                made[t].push_back(make_box(k, 0, k + 1, 1));
                // The offset by t makes the threads ask for different colours at the same k, and
                // each thread asks for each colour 125 times. The thread number is captured by
                // value, because the loop variable changes while threads are running.
                made[t].back()->set_fill_color(colours[(k + t) % 4]);
            }
        });
    // All threads must have ended before their lists are read.
    for (std::thread& thread : threads) thread.join();
    std::map<const kel_color*, const kel_gfill_color*> record_of_colour;
    for (const auto& boxes : made)
        for (const auto& box : boxes) {
            const kel_gfill_color* fill = box->get_fill_color();
            ASSERT_TRUE(fill);
            // emplace keeps an entry that already exists, so this yields the first record seen for
            // the colour, and each later box must hold that same one.
            const auto at = record_of_colour.emplace(fill->color, fill).first;
            EXPECT_EQ(at->second, fill);
        }
    EXPECT_EQ(record_of_colour.size(), 4u);
    // Red's record from before the threads must be the one they were given too, not a second one
    // made while they ran.
    EXPECT_EQ(record_of_colour[kel_color_red], red);
}

TEST(VectObject, TextRecordsKeepCharsetAndTheirOwnTextSetAgain) {
    kel_owned<kel_vpoly> o = kel_make<kel_vpoly>();
    ASSERT_TRUE(o);
    kel_string latin;
    // The hex escape ends at the r, which is not a hex digit. The byte is above 127, so what it
    // means depends on the charset, which must therefore be kept along with the text.
    ASSERT_TRUE(latin.set_text("Z\xfcrich", kel_charset_win));
    o->set_name(&latin);
    const kel_gname* record = o->get_name();
    ASSERT_TRUE(record);
    // The argument belongs to the very record being replaced. A setter that let go of the record
    // before reading the text would read freed memory; keeping the record avoids this.
    o->set_name(record->text);
    EXPECT_EQ(o->get_name(), record);
    EXPECT_EQ(record->text->charset_id(), kel_charset_win);
    EXPECT_TRUE(record->text->equals(&latin));
    EXPECT_EQ(record->text->length(), latin.length());
    // The text of a record of another kind is copied into a record of this
    // one.
    o->set_id(record->text);
    ASSERT_TRUE(o->get_id());
    // Here the texts must be two objects with equal content, unlike between copies of an object,
    // where the same kind of record is shared.
    EXPECT_NE(static_cast<const void*>(o->get_id()->text), static_cast<const void*>(record->text));
    EXPECT_TRUE(o->get_id()->text->equals(&latin));
}

// The 4 by 2 box has length 2 * (4 + 2) = 12, surface 8 and centre (2, 1).
TEST(VectObject, MeasuresAreCachedUntilDropped) {
    auto o = make_box(0, 0, 4, 2);
    EXPECT_EQ(o->get_length(), 12);
    EXPECT_EQ(o->get_surface(), 8);
    EXPECT_EQ(o->get_centroid(), kel_vector(2, 1, 0));
    EXPECT_EQ(o->get_volume(), 0);
    // Points changed from outside the object's operations: the cache holds.
    o->bounds.max.x = 10;
    EXPECT_EQ(o->get_length(), 12);
    EXPECT_EQ(o->get_surface(), 8);
    EXPECT_EQ(o->length_computations, 1);
    o->drop_cached_measures();
    // The box is now 10 by 2, so the length is 24, the surface 20 and the centre (5, 1). One drop
    // renews all three measures.
    EXPECT_EQ(o->get_length(), 24);
    EXPECT_EQ(o->get_surface(), 20);
    EXPECT_EQ(o->get_centroid(), kel_vector(5, 1, 0));
}

// Every geometric operation of the object drops its caches: a moved or
// resized object never reports its old centroid, length or area.
TEST(VectObject, GeometryOperationsDropTheCaches) {
    struct op {
        const char* what;
        std::function<void(kel_vect_object&)> act;
    };
    // An operation that changes the box belongs in this table, since a forgotten drop shows only
    // when a measure was asked for beforehand.
    const std::vector<op> ops = {
        {"move_to",
         [](kel_vect_object& o) {
             o.move_to({20, 20});
         }},
        {"translate",
         [](kel_vect_object& o) {
             o.translate({1, 0});
         }},
        {"fit_into_box",
         [](kel_vect_object& o) {
             o.fit_into_box(kel_bounds({0, 0, 0}, {8, 8, 0}));
         }},
        {"set_size", [](kel_vect_object& o) { o.set_size(6, 6); }},
        {"fit_size", [](kel_vect_object& o) { o.fit_size(100, 50); }},
        {"set_position",
         [](kel_vect_object& o) {
             o.set_position({-3, 4});
         }},
        {"set_size_centred", [](kel_vect_object& o) { o.set_size_centred(1, 1); }},
        {"fit_size_centred", [](kel_vect_object& o) { o.fit_size_centred(100, 50); }},
        {"move_centre_to",
         [](kel_vect_object& o) {
             o.move_centre_to({0, 0});
         }},
        {"set_box",
         [](kel_vect_object& o) {
             o.set_box(kel_bounds({1, 1, 0}, {2, 3, 0}));
         }},
        {"move_handle", [](kel_vect_object& o) { o.move_handle(2, 5, 5); }},
    };
    for (const op& p : ops) {
        auto o = make_box(0, 0, 4, 2);
        // These calls fill the caches for the old box. Without them the checks below would pass
        // even if the operation dropped nothing.
        o->get_centroid();
        o->get_length();
        o->get_surface();
        p.act(*o);
        // The expected values are worked out from the box as it is now, so the rows need no
        // numbers of their own and a stale measure stands out.
        EXPECT_EQ(o->get_centroid(), o->get_anchor_point()) << p.what;
        EXPECT_EQ(o->get_length(), 2 * (o->bounds.width() + o->bounds.height())) << p.what;
        EXPECT_EQ(o->get_surface(), o->bounds.width() * o->bounds.height()) << p.what;
    }
}

TEST(VectObject, BoxGeometry) {
    // A starting box, one operation and the resulting corners. For move_handle the numbers are
    // offsets that stop at the opposite corner: min x 0 + 20 is held at 10, and max x 10 - 30 is
    // held at 0 while max y becomes 10 + 5 = 15.
    struct row {
        const char* what;
        kel_bounds start;
        std::function<void(kel_vect_object&)> act;
        double x0, y0, x1, y1;
    };
    const kel_bounds square({0, 0, 0}, {10, 10, 0});
    // fit_size keeps the proportions by using the smaller of the two ratios. For 10 by 10 into 100
    // by 50 that is 5, giving 50 by 50; for 20 by 5 it is also 5, giving 100 by 25. A flat box has
    // no usable height ratio, hence the fallback. The centred form keeps the centre (5, 5), so 50
    // by 50 spans -20..30.
    const std::vector<row> rows = {
        {"fit_size square into 100x50", square, [](kel_vect_object& o) { o.fit_size(100, 50); }, 0, 0, 50, 50},
        {"fit_size 20x5 into 100x50", kel_bounds({0, 0, 0}, {20, 5, 0}),
         [](kel_vect_object& o) { o.fit_size(100, 50); }, 0, 0, 100, 25},
        {"fit_size of a flat box falls back to set_size", kel_bounds({0, 0, 0}, {10, 0, 0}),
         [](kel_vect_object& o) { o.fit_size(100, 50); }, 0, 0, 100, 50},
        {"fit_size_centred", square, [](kel_vect_object& o) { o.fit_size_centred(100, 50); }, -20, -20, 30, 30},
        {"set_size_centred", square, [](kel_vect_object& o) { o.set_size_centred(4, 2); }, 3, 4, 7, 6},
        {"move_handle min past max", square, [](kel_vect_object& o) { o.move_handle(1, 20, 0); }, 10, 0, 10, 10},
        {"move_handle max below min", square, [](kel_vect_object& o) { o.move_handle(2, -30, 5); }, 0, 0, 0, 15},
        {"move_centre_to", square,
         [](kel_vect_object& o) {
             o.move_centre_to({0, 0});
         },
         -5, -5, 5, 5},
        {"translate", square,
         [](kel_vect_object& o) {
             o.translate({1, -1});
         },
         1, -1, 11, 9},
        {"set_size keeps the min corner", square, [](kel_vect_object& o) { o.set_size(3, 4); }, 0, 0, 3, 4},
    };
    for (const row& r : rows) {
        auto o = kel_make<test_box>();
        // The bounds are assigned directly on an object without thickness, so no margin enters the
        // expected numbers.
        o->bounds = r.start;
        r.act(*o);
        expect_box(o->bounds, r.x0, r.y0, r.x1, r.y1, r.what);
    }

    // With a stroke, the proportions are those of the box without margin.
    auto o = make_box(0, 0, 10, 10);
    o->set_thickness(2);
    // The bounds are -1..11 here, but the ratio is taken from the bare 10 by 10 box. It becomes 50
    // by 50, and the margin of 1 is put back around it: -1..51.
    o->fit_size(100, 50);
    expect_box(o->bounds, -1, -1, 51, 51);

    // set_position and move_to agree.
    auto a = make_box(1, 1, 3, 4);
    auto b = make_box(1, 1, 3, 4);
    a->set_position({7, 8});
    b->move_to({7, 8});
    // The two results are compared with each other and not with fixed corners, so this pins down
    // only that both calls do the same.
    EXPECT_EQ(a->bounds.min, b->bounds.min);
    EXPECT_EQ(a->bounds.max, b->bounds.max);
}

// The hit tests read the view's mapping through the display record.
TEST(VectObject, HitTestsGoThroughTheView) {
    auto o = make_box(0, 0, 10, 10);
    kel_vector out(0, 0, 7);
    EXPECT_FALSE(o->snap_to_vertex({0.5, 9.6}, out)) << "not shown in a view";
    // The tested area is far larger than the object, so the miss can only be due to the missing
    // view.
    EXPECT_FALSE(o->hit_test_screen_box(kel_bounds({0, 0, 0}, {1000, 1000, 0})));

    // 1000 device units for the 100 world units of the extent: 10 per
    // unit, so the hit tolerance is 1.
    kel_view_model view;
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {1000, 1000, 0}));
    ASSERT_DOUBLE_EQ(view.hit_tolerance, 1.0);
    // The display record is what links the object to the mapping; from here on the same kinds of
    // call can succeed.
    o->set_display(&view, nullptr, nullptr);

    // The point is 0.5 and 0.4 away from the corner (0, 10), within the tolerance of 1.
    EXPECT_TRUE(o->snap_to_vertex({0.5, 9.6}, out));
    EXPECT_EQ(out, kel_vector(0, 10, 7)) << "x and y set, z kept";
    // The tolerance applies to x and y separately and includes its limit: this point is 0.5 and
    // exactly 1 off the corner, about 1.12 in a straight line, and still hits.
    EXPECT_TRUE(o->snap_to_vertex({-0.5, -1}, out));
    EXPECT_EQ(out, kel_vector(0, 0, 0));
    EXPECT_TRUE(o->snap_to_vertex({10.5, 9.5}, out));
    EXPECT_EQ(out, kel_vector(10, 10, 0));
    // The middle of the box is 5 units from the corners in both directions. Being inside the box
    // is not enough to snap.
    EXPECT_FALSE(o->snap_to_vertex({5, 5}, out));
    EXPECT_FALSE(o->snap_to_vertex({12, 5}, out));

    // The world box (0..10, 0..10) is device (0..100, 900..1000); the
    // margin is a quarter of the tolerance, 2.5 device units.
    EXPECT_TRUE(o->hit_test_screen_box(kel_bounds({50, 950, 0}, {60, 960, 0})));
    // The object ends at device x 100, and the margin takes it to 102.5. An area starting at 102
    // still touches it, one starting at 103 does not.
    EXPECT_TRUE(o->hit_test_screen_box(kel_bounds({102, 950, 0}, {110, 960, 0})));
    EXPECT_FALSE(o->hit_test_screen_box(kel_bounds({103, 950, 0}, {110, 960, 0})));
}

}  // namespace
