// Groups: members and the two boxes, refusals, ownership, attaching to a
// view, style that reaches the members (and style that does not), moving,
// fitting and sizing through the members, copies, and drawing member by
// member.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/graphics/swf_device.h"
#include "base/io/ascii_rw.h"
#include "base/text/string.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/test_objects.h"

namespace {

using geometry_test::expect_box_near;

// A box object that counts its disposals.
struct counted_member : test_box {
    counted_member(double x0, double y0, double x1, double y1, int* deaths_)
        : test_box(x0, y0, x1, y1), deaths(deaths_) {}
    ~counted_member() override { ++*deaths; }
    int* deaths;
};

kel_vpoly* closed_polygon(std::initializer_list<std::pair<double, double>> xy) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    for (const auto& [x, y] : xy) EXPECT_TRUE(p->add_point({x, y, 0}));
    p->close();
    return p;
}

kel_varrow* arrow(const kel_vector& start, const kel_vector& end, double bend, double width) {
    kel_varrow* a = kel_create<kel_varrow>();
    a->set_shape(start, end, 0, 1, bend, width, 2, 0.25);
    return a;
}

const kel_bounds& object_box(const kel_vgroup& g) { return g.kel_vect_object::bounds; }
const kel_bounds& list_box(const kel_vgroup& g) { return g.kel_vect_list::bounds; }

std::vector<kel_vect_object*> members(const kel_vgroup& g) {
    std::vector<kel_vect_object*> out;
    for (kel_vect_object* m : static_cast<const kel_vect_list&>(g)) out.push_back(m);
    return out;
}

TEST(Group, MembersBoxesAndRefusals) {
    auto g = kel_make<kel_vgroup>();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->is_group());
    expect_box_near(object_box(*g), 0, 0, 0, 0);

    ASSERT_TRUE(g->append_object(closed_polygon({{10, 10}, {30, 10}, {30, 20}})));
    kel_varrow* a = arrow({40, 0}, {60, 0}, 0, 4);
    ASSERT_TRUE(g->append_object(a));
    expect_box_near(object_box(*g), 10, -4, 60, 20);
    expect_box_near(list_box(*g), 10, -4, 60, 20);
    EXPECT_EQ(g->count(), 2u);

    // A layer marker is refused and stays the caller's; so are the group
    // itself and null.
    kel_owned<kel_vlayer> layer = kel_make<kel_vlayer>();
    layer->bounds.set_2d(-100, -100, 100, 100);
    EXPECT_EQ(g->append_object(layer.get()), nullptr);
    EXPECT_EQ(g->append_object(g.get()), nullptr);
    EXPECT_EQ(g->append(nullptr), nullptr);
    EXPECT_EQ(g->count(), 2u);
    expect_box_near(object_box(*g), 10, -4, 60, 20, "refusals change nothing");
    layer->set_number(3);  // still alive: the group did not dispose of it

    // The measures of a group are 0; its anchor is the centre of its box.
    EXPECT_EQ(g->get_surface(), 0);
    EXPECT_EQ(g->get_length(), 0);
    EXPECT_NEAR(g->get_anchor_point().x, 35, 1e-12);
}

TEST(Group, OwnsItsMembersUntilHandedBack) {
    int deaths = 0;
    {
        auto g = kel_make<kel_vgroup>();
        auto* first = new counted_member(0, 0, 1, 1, &deaths);
        auto* second = new counted_member(2, 2, 3, 3, &deaths);
        ASSERT_TRUE(g->append_object(first));
        ASSERT_TRUE(g->append_object(second));

        // remove_all hands them back, the boxes become the zero box.
        g->remove_all();
        EXPECT_EQ(g->count(), 0u);
        EXPECT_EQ(deaths, 0);
        expect_box_near(object_box(*g), 0, 0, 0, 0);
        expect_box_near(list_box(*g), 0, 0, 0, 0);

        ASSERT_TRUE(g->append_object(first));
        g->delete_all();
        EXPECT_EQ(deaths, 1);
        expect_box_near(object_box(*g), 0, 0, 0, 0);

        // A nested group's members go with it.
        auto* inner = kel_create<kel_vgroup>();
        ASSERT_TRUE(inner->append_object(second));
        ASSERT_TRUE(g->append_object(inner));
    }
    EXPECT_EQ(deaths, 2) << "disposing of the group disposes of every member";
}

TEST(Group, AttachedWithItsMembers) {
    kel_view_model view;
    auto list = kel_make<kel_vect_list>();
    kel_vgroup* g = kel_create<kel_vgroup>();
    kel_vpoly* p = closed_polygon({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(g->append_object(p));
    ASSERT_TRUE(g->append_object(arrow({20, 0}, {40, 0}, 5, 2)));
    // A member that changed after it joined: the group's box is stale until
    // the group is attached.
    p->set_thickness(2);
    EXPECT_NEAR(object_box(*g).min.x, 0, 1e-12);
    list->append(static_cast<kel_vect_object*>(g));
    kel_vlayer* layer = view.add_layer(list.get(), false, true, false, true);
    ASSERT_TRUE(layer);
    list->remove_all();

    ASSERT_TRUE(g->get_display());
    kel_bounds united = p->bounds;
    for (kel_vect_object* m : members(*g)) {
        ASSERT_TRUE(m->get_display());
        EXPECT_EQ(m->get_view(), &view);
        EXPECT_EQ(m->get_display()->layer, layer);
        united.extend_to_bounds(m->bounds);
    }
    // Attaching made the box the union of the members' boxes, margins
    // included; the list's box stays as it was.
    expect_box_near(object_box(*g), -1, -1, united.max.x, united.max.y);
    EXPECT_NEAR(list_box(*g).min.x, 0, 1e-12);

    // A member appended later joins the group's view and layer, without a
    // node of its own.
    kel_vpoly* late = closed_polygon({{50, 50}, {60, 50}, {60, 60}});
    ASSERT_TRUE(g->append_object(late));
    EXPECT_EQ(late->get_view(), &view);
    EXPECT_EQ(late->get_display()->layer, layer);
    EXPECT_EQ(late->get_display()->node, nullptr);
    // Appending unites the list's box with the member's and copies it to
    // the object's: the two are equal again.
    expect_box_near(list_box(*g), 0, list_box(*g).min.y, 60, 60);
    expect_box_near(object_box(*g), 0, list_box(*g).min.y, 60, 60);

    // Taking the group out of the view takes its members out too.
    g->remove_display();
    for (kel_vect_object* m : members(*g)) EXPECT_EQ(m->get_display(), nullptr);

    // An empty group attached has the zero box.
    auto empty = kel_make<kel_vgroup>();
    empty->kel_vect_object::bounds.set_2d(1, 2, 3, 4);
    empty->set_display(&view, nullptr, layer);
    expect_box_near(object_box(*empty), 0, 0, 0, 0);
}

TEST(Group, StyleReachesTheMembersOrNot) {
    auto g = kel_make<kel_vgroup>();
    kel_vpoly* p = closed_polygon({{0, 0}, {10, 0}, {10, 10}});
    kel_varrow* a = arrow({20, 0}, {40, 0}, 5, 2);
    auto* inner = kel_create<kel_vgroup>();
    kel_vpoly* deep = closed_polygon({{0, 20}, {5, 20}, {5, 25}});
    ASSERT_TRUE(inner->append_object(deep));
    for (kel_vect_object* m : std::vector<kel_vect_object*>{p, a, inner}) ASSERT_TRUE(g->append_object(m));
    const std::vector<kel_vect_object*> all = {g.get(), p, a, inner, deep};

    const kel_color* orange = kel_color_pool_get_rgb(250, 140, 20);
    g->set_fill_color(orange);
    kel_string name = text("legend");
    g->set_name(&name);
    g->set_state_flags(1, 0, 1, 1);
    for (kel_vect_object* o : all) {
        ASSERT_TRUE(o->get_fill_color());
        EXPECT_EQ(o->get_fill_color()->color, orange);
        EXPECT_EQ(utf8(o->get_name()->text), "legend");
    }
    // The state flags go to the group and its own members, each taking
    // them as a state of its own (a nested group keeps them for itself).
    for (kel_vect_object* o : std::vector<kel_vect_object*>{g.get(), p, a, inner}) {
        ASSERT_TRUE(o->get_state());
        EXPECT_EQ(o->get_state()->locked, 1);
        EXPECT_EQ(o->get_state()->selectable, 0);
        EXPECT_EQ(o->get_state()->visible, 1);
    }
    EXPECT_EQ(deep->get_state(), nullptr);

    // A gradient, the state and copies of style stay with the group.
    auto grad = kel_make<kel_ggrad>();
    g->set_gradient(1, {0, 0, 0}, grad->positions, grad->colors);
    g->set_state(0, 1, 0, 1, 5, 6);
    EXPECT_TRUE(g->get_gradient());
    EXPECT_FALSE(p->get_gradient());
    EXPECT_FALSE(deep->get_gradient());
    EXPECT_EQ(p->get_state()->locked, 1);
    auto source = make_box(0, 0, 1, 1);
    source->set_stroke_color(kel_color_blue);
    g->copy_style_from(source.get());
    EXPECT_EQ(g->get_fill_color(), nullptr);
    EXPECT_EQ(g->get_stroke_color()->color, kel_color_blue);
    EXPECT_EQ(p->get_fill_color()->color, orange) << "copy_style_from leaves the members alone";
    EXPECT_EQ(p->get_stroke_color(), nullptr);
    g->remove_style();
    EXPECT_EQ(deep->get_fill_color()->color, orange) << "remove_style leaves the members alone";

    // Removers reach the members.
    g->remove_fill_color();
    g->remove_name();
    for (kel_vect_object* o : all) {
        EXPECT_EQ(o->get_fill_color(), nullptr);
        EXPECT_EQ(o->get_name(), nullptr);
    }

    // A thickness on the group: every member takes it and its margin; the
    // group's own margin goes on the object's box only.
    const kel_bounds before = list_box(*g);
    g->set_thickness(2);
    expect_box_near(p->bounds, -1, -1, 11, 11);
    EXPECT_EQ(deep->get_thickness()->width, 2);
    expect_box_near(object_box(*g), before.min.x - 1, before.min.y - 1, before.max.x + 1, before.max.y + 1);
    expect_box_near(list_box(*g), before.min.x, before.min.y, before.max.x, before.max.y);
}

TEST(Group, FitsItsMembersIntoABox) {
    auto g = kel_make<kel_vgroup>();
    kel_vpoly* p = closed_polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    kel_varrow* a = arrow({10, 20}, {30, 20}, 4, 2);
    test_box* b = kel_create<test_box>(20, 0, 30, 5);
    for (kel_vect_object* m : std::vector<kel_vect_object*>{p, a, b}) ASSERT_TRUE(g->append_object(m));
    const kel_bounds old = object_box(*g);
    const kel_bounds arrow_old = a->bounds;
    const kel_vector arrow_end = a->end_point;

    // Twice as wide and twice as high, elsewhere: each member's box maps
    // corner to corner.
    const kel_bounds target({100, 100, 0}, {100 + 2 * old.width(), 100 + 2 * old.height(), 0});
    g->fit_into_box(target);
    expect_box_near(object_box(*g), target.min.x, target.min.y, target.max.x, target.max.y);
    expect_box_near(list_box(*g), target.min.x, target.min.y, target.max.x, target.max.y);
    auto map_x = [&](double x) { return 100 + 2 * (x - old.min.x); };
    auto map_y = [&](double y) { return 100 + 2 * (y - old.min.y); };
    expect_box_near(p->bounds, map_x(0), map_y(0), map_x(10), map_y(10), "polygon");
    expect_box_near(b->bounds, map_x(20), map_y(0), map_x(30), map_y(5), "box");
    expect_box_near(a->bounds, map_x(arrow_old.min.x), map_y(arrow_old.min.y), map_x(arrow_old.max.x),
                    map_y(arrow_old.max.y), "arrow");
    EXPECT_NEAR(p->get_point(2).x, map_x(10), 1e-9);
    // The arrow's parameters went along: rebuilt, it stays where it was put.
    EXPECT_NEAR(a->end_point.x, map_x(arrow_end.x), 1e-9);
    const kel_bounds fitted = a->bounds;
    a->set_bend(a->bend);
    expect_box_near(a->bounds, fitted.min.x, fitted.min.y, fitted.max.x, fitted.max.y, "arrow rebuilt");

    // set_size with a group of several members fits them into
    // [min, min + size].
    g->set_size(10, 10);
    expect_box_near(object_box(*g), 100, 100, 110, 110);
    expect_box_near(p->bounds, 100, 100, 100 + 10 * 10 / old.width(), 100 + 10 * 10 / old.height());

    // Moving translates every member; both boxes follow.
    g->translate({-100, 5, 0});
    expect_box_near(object_box(*g), 0, 105, 10, 115);
    expect_box_near(list_box(*g), 0, 105, 10, 115);
    EXPECT_NEAR(p->bounds.min.x, 0, 1e-9);
    EXPECT_NEAR(p->bounds.min.y, 105, 1e-9);
}

TEST(Group, FitsAndSizesDegenerateAndSingleMemberGroups) {
    // Members on one vertical line: width 0, so x keeps its extents
    // (factor 1) and moves to the target's left edge.
    auto line = kel_make<kel_vgroup>();
    test_box* upper = kel_create<test_box>(5, 10, 5, 20);
    test_box* lower = kel_create<test_box>(5, 0, 5, 4);
    ASSERT_TRUE(line->append_object(upper));
    ASSERT_TRUE(line->append_object(lower));
    line->fit_into_box(kel_bounds({50, 0, 0}, {80, 40, 0}));
    expect_box_near(upper->bounds, 50, 20, 50, 40);
    expect_box_near(lower->bounds, 50, 0, 50, 8);

    // set_size on a group of one polygon fits the polygon into
    // [min, min + (width, height)].
    auto single = kel_make<kel_vgroup>();
    kel_vpoly* p = closed_polygon({{2, 3}, {6, 3}, {6, 5}});
    ASSERT_TRUE(single->append_object(p));
    single->set_size(8, 10);
    expect_box_near(p->bounds, 2, 3, 10, 13);
    EXPECT_NEAR(p->get_point(1).x, 10, 1e-12);
    EXPECT_NEAR(p->get_point(2).y, 13, 1e-12);
    single->set_size_centred(4, 4);
    expect_box_near(p->bounds, 4, 6, 8, 10);
}

TEST(Group, FitsItsTextsByPositionAndHeight) {
    // A polygon and a text: the text's position maps like a corner, its
    // anchor mode stays, and its size follows the vertical factor only.
    struct fit_case {
        const char* what;
        double width_factor, height_factor;
    };
    for (const fit_case& c : {fit_case{"twice as wide and as high", 2, 2}, fit_case{"twice as wide", 2, 1}}) {
        auto g = kel_make<kel_vgroup>();
        kel_vpoly* p = closed_polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
        kel_vtext* t = kel_create<kel_vtext>();
        const kel_string label("Legend");
        t->set_text(&label);
        t->set_anchor(kel_anchor_baseline_centre);
        t->set_size(0, 3);
        t->move_to({10, 4, 0});
        ASSERT_TRUE(g->append_object(p));
        ASSERT_TRUE(g->append_object(t));
        const kel_bounds old = object_box(*g);
        const kel_vector pos = t->get_position();

        const kel_bounds target({50, 20, 0},
                                {50 + c.width_factor * old.width(), 20 + c.height_factor * old.height(), 0});
        g->fit_into_box(target);
        expect_box_near(p->bounds, 50 + c.width_factor * (0 - old.min.x), 20 + c.height_factor * (0 - old.min.y),
                        50 + c.width_factor * (20 - old.min.x), 20 + c.height_factor * (10 - old.min.y), c.what);
        EXPECT_NEAR(t->get_position().x, 50 + c.width_factor * (pos.x - old.min.x), 1e-9) << c.what;
        EXPECT_NEAR(t->get_position().y, 20 + c.height_factor * (pos.y - old.min.y), 1e-9) << c.what;
        EXPECT_NEAR(t->get_size(), 3 * c.height_factor, 1e-12) << c.what;
        EXPECT_EQ(t->get_anchor(), kel_anchor_baseline_centre) << c.what;
        expect_box_near(list_box(*g), target.min.x, target.min.y, target.max.x, target.max.y, c.what);
    }

    // set_size on a group of a single text resizes the text itself.
    auto single = kel_make<kel_vgroup>();
    kel_vtext* t = kel_create<kel_vtext>();
    const kel_string label("North");
    t->set_text(&label);
    t->set_size(0, 2);
    t->move_to({5, 5, 0});
    ASSERT_TRUE(single->append_object(t));
    single->set_size(100, 7);
    EXPECT_DOUBLE_EQ(t->get_size(), 7);
    EXPECT_NEAR(t->get_position().x, 5, 1e-12) << "the text stays where it is";
    expect_box_near(object_box(*single), t->bounds.min.x, t->bounds.min.y, t->bounds.max.x, t->bounds.max.y);
    expect_box_near(list_box(*single), t->bounds.min.x, t->bounds.min.y, t->bounds.max.x, t->bounds.max.y);
}

TEST(Group, CopiesAreDeep) {
    kel_view_model view;
    auto g = kel_make<kel_vgroup>();
    kel_vpoly* p = closed_polygon({{0, 0}, {10, 0}, {10, 10}});
    p->set_fill_color(kel_color_red);
    ASSERT_TRUE(g->append_object(p));
    auto* inner = kel_create<kel_vgroup>();
    ASSERT_TRUE(inner->append_object(arrow({20, 0}, {40, 0}, -5, 2)));
    ASSERT_TRUE(g->append_object(inner));
    g->set_stroke_color(kel_color_blue);
    g->set_display(&view, nullptr, nullptr);

    kel_owned<kel_vgroup> copy(g->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_EQ(copy->get_display(), nullptr) << "a copy is not shown";
    expect_box_near(object_box(*copy), object_box(*g).min.x, object_box(*g).min.y, object_box(*g).max.x,
                    object_box(*g).max.y);
    EXPECT_EQ(copy->get_stroke_color()->color, kel_color_blue);
    const std::vector<kel_vect_object*> mine = members(*g), theirs = members(*copy);
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_NE(mine[i], theirs[i]);
        EXPECT_EQ(theirs[i]->get_display(), nullptr);
    }
    EXPECT_TRUE(theirs[1]->is_group());
    const auto* inner_copy = dynamic_cast<kel_vgroup*>(theirs[1]);
    ASSERT_TRUE(inner_copy);
    ASSERT_EQ(inner_copy->count(), 1u);
    EXPECT_TRUE(inner_copy->first_object()->is_arrow());
    EXPECT_EQ(static_cast<kel_vpoly*>(theirs[0])->count(), p->count());

    // The copy moves alone.
    copy->translate({100, 0, 0});
    EXPECT_NEAR(p->bounds.min.x, 0, 1e-12);
    EXPECT_NEAR(theirs[0]->bounds.min.x, 100, 1e-12);
}

// Notes its name in a shared log when painted.
struct logging_box : test_box {
    logging_box(const char* name_, std::vector<std::string>* log_) : test_box(0, 0, 1, 1), name(name_), log(log_) {}
    void paint(kel_painter& painter) override {
        log->push_back(name);
        test_box::paint(painter);
    }
    std::string name;
    std::vector<std::string>* log;
};

TEST(Group, DrawsEachMemberInOrderOnEveryDevice) {
    std::vector<std::string> log;
    auto g = kel_make<kel_vgroup>();
    auto* first = new logging_box("first", &log);
    auto* second = new logging_box("second", &log);
    auto* inner = kel_create<kel_vgroup>();
    auto* third = new logging_box("third", &log);
    ASSERT_TRUE(inner->append_object(third));
    for (kel_vect_object* m : std::vector<kel_vect_object*>{first, inner, second}) ASSERT_TRUE(g->append_object(m));

    kel_view_model view;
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
    const std::vector<kel_device_ref> devices = {kel_device_ref(&image),  kel_device_ref(&emf),
                                                 kel_device_ref(&writer), kel_device_ref(&pdf),
                                                 kel_device_ref(&screen), kel_device_ref(&swf)};
    std::vector<const kel_painter*> painters;
    for (const kel_device_ref& device : devices) {
        const std::unique_ptr<kel_painter> painter = kel_make_painter(device, view);
        ASSERT_TRUE(painter);
        g->paint(*painter);
        painters.push_back(painter.get());
        EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "second"}));
        for (test_box* b : std::vector<test_box*>{first, second, third}) {
            ASSERT_EQ(b->drawn.size(), painters.size());
            EXPECT_EQ(b->drawn.back().second, painter.get()) << "each member on the group's painter";
        }
        log.clear();
    }
    const std::vector<std::string> kinds = {"gd", "emf", "ps", "pdf", "screen", "swf"};
    for (test_box* b : std::vector<test_box*>{first, second, third})
        for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(b->drawn[i].first, kinds[i]);
    HPDF_Free(doc);
}

}  // namespace
