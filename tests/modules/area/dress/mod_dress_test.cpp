/*
 * Checks the outlines module, which copies the objects of its parent maps into one drawing and
 * gives the copies a stroke and a fill. Most tests build a dress_setup holding the module and its
 * maps, tell the maps what to make through count, prefix, build or make_object, set the style, and
 * then call run. The drawing, the outputs and the kinds met are results of the latest run, so they
 * are read after it. The tests that walk a table make a fresh setup or module for each case, so
 * that nothing carries over to the next one.
 */
#include "modules/area/dress/mod_dress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/factory/module_factory.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "modules/area/area_modules.h"
#include "modules/area/prj/legend_tree.h"
#include "tests/geometry/object_description.h"
#include "tests/modules/area/dress/dress_test_support.h"

namespace mod_dress_test {

namespace {

using texts = std::vector<std::string>;

TEST(DressModule, TheFactoryMakesIt) {
    tq_mod_builder builder;
    ASSERT_TRUE(tq_register_area_modules(builder));
    owned_group g;
    // The cast gives null both when the factory makes nothing and when it makes another type; the
    // ASSERT below stops the test before the pointer is used.
    auto* dress = dynamic_cast<tq_mod_dress*>(
        builder.create_module(dg_family::representation, dg_module_type::outlines, g.get()));
    ASSERT_NE(dress, nullptr);
    EXPECT_EQ(utf8(dress->get_name()), "Outlines");
    EXPECT_EQ(utf8(dress->title()), "Outlines");
    EXPECT_EQ(utf8(dress->user_text()), "");
    EXPECT_EQ(utf8(dress->caption_font()), "family:Arial-face:medium-size:12");
    EXPECT_EQ(dress->family(), dg_family::representation);
    EXPECT_EQ(dress->output_type(), dg_data_type::drawing);
    // The limit per data type and the limit on the total are separate: maps have no limit of their
    // own, quantified data is held at 0, and the total must still lie between 1 and 100 parents.
    EXPECT_EQ(dress->optional_count(dg_data_type::map), dg_unlimited);
    EXPECT_EQ(dress->optional_count(dg_data_type::quantified), 0);
    EXPECT_EQ(dress->minimum_inputs(), 1);
    EXPECT_EQ(dress->maximum_inputs(), 100);
    EXPECT_FALSE(dress->has_fill);
    EXPECT_TRUE(dress->has_stroke);
    EXPECT_EQ(dress->size, 0.0);
    EXPECT_FALSE(dress->show_caption);
    EXPECT_TRUE(dress->right_pos && dress->symb_square && dress->back_square && dress->caption_auto_height);
    EXPECT_EQ(dress->caption_space, 1);
    EXPECT_EQ(dress->fill()->color, kel_color_white);
    EXPECT_EQ(dress->fill()->has_hatch, 0);
    EXPECT_EQ(dress->stroke()->color, kel_color_black);
    EXPECT_EQ(dress->stroke()->has_dash, 0);
    // The picture is in XPM form. Its header gives 24 columns, 24 rows, 4 colours and 2 characters
    // per pixel, so the rows start at index 1 + 4 = 5, each is 24 * 2 = 48 characters long, and
    // the closing null sits at 5 + 24 = 29. A change to the header moves all these numbers.
    const char* const* icon = dress->icon_picture();
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon[0], "24 24 4 2");
    for (int row = 0; row < 24; ++row) EXPECT_EQ(std::string(icon[5 + row]).size(), 48u) << row;
    EXPECT_EQ(icon[29], nullptr);

    // Maps feed it, and only maps; it feeds the page.
    auto* map = make_in<object_map>(g.get());
    auto* numbers = make_in<test_parent>(g.get());
    EXPECT_TRUE(map->can_feed(dress));
    EXPECT_FALSE(numbers->can_feed(dress));
    // Asking can_feed links nothing: the module still has no parent, and it needs at least one.
    EXPECT_FALSE(dress->inputs_complete());
}

// Two maps of 10 and 20 objects: 30 clones, the first map's then the
// second's, progress over the 30 objects up to 100; the outputs are the
// last map's, borrowed; the maps themselves keep their style.
TEST(DressModule, TwoMapsGiveTheirClonesInParentOrder) {
    dress_setup s(2);
    std::vector<double> seen;
    // Both maps make probes that write into the same vector, so the order of its entries is the
    // order in which the module handles the objects of the two maps together.
    for (object_map* m : s.maps)
        m->make_object = [&] {
            auto* probe = kel_create<progress_probe>();
            probe->watched = s.dress;
            probe->seen = &seen;
            return probe;
        };
    s.maps[0]->count = 10;
    s.maps[0]->prefix = "a";
    s.maps[1]->count = 20;
    s.maps[1]->prefix = "b";
    s.dress->stroke()->color = kel_color_red;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.dress));

    texts expected;
    for (int i = 1; i <= 10; ++i) expected.push_back("a" + std::to_string(i));
    for (int i = 1; i <= 20; ++i) expected.push_back("b" + std::to_string(i));
    EXPECT_EQ(ids_of(*s.dress->map_drawing()), expected);
    ASSERT_EQ(seen.size(), 30u);
    // The share counts the object in hand: the first reads 3.33, the tenth 33.33 and the last 100.
    // The eleventh, which is the first of the second map, reads 36.67, so progress does not start
    // again with each map.
    for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_NEAR(seen[k], (k + 1) * 100.0 / 30, 1e-9) << k;
    EXPECT_EQ(s.dress->get_output_map(), s.maps[1]->get_output_map());
    EXPECT_EQ(s.dress->get_output_entities(), s.maps[1]->get_output_entities());
    EXPECT_FALSE(s.dress->map_owned);
    // The red stroke belongs to the copies; a colour on a map's object would mean that the module
    // had styled its input.
    for (object_map* m : s.maps)
        for (const kel_vect_object* o : *m->get_output_map()) EXPECT_EQ(o->get_stroke_color(), nullptr);
}

// A second run makes its copies of polygons in the objects of the first
// drawing and draws what the first run drew.
TEST(DressModule, ARecomputeDrawsInTheLastDrawing) {
    dress_setup s(2);
    for (object_map* m : s.maps)
        m->build = [](kel_vect_list& map) {
            for (int i = 0; i < 5; ++i) {
                auto* p = kel_create<kel_vpoly>();
                // Five points with the first one repeated at the end close the ring. For i = 2
                // they are (2,0), (2,1), (3,1), (3,0), (2,0), a unit square. Both maps make the
                // same five squares, hence the ten objects expected below.
                const double ring[] = {double(i), 0, double(i), 1, i + 1.0, 1, i + 1.0, 0, double(i), 0};
                (void)p->add_points_xy(ring, 5);
                map.append_object(p);
            }
        };
    s.dress->stroke()->add_length(2.0f);
    s.dress->size = 0.1;
    ASSERT_TRUE(s.run());
    // The addresses are kept for comparison only. The contents have to be kept as text, because
    // the second run writes into these same objects and would change whatever was read through the
    // pointers later.
    std::vector<const kel_vect_object*> objects;
    std::vector<std::string> first;
    for (kel_vect_object* o : *s.dress->map_drawing()) {
        objects.push_back(o);
        first.push_back(everything_of(*o));
    }
    ASSERT_EQ(objects.size(), 10u);
    ASSERT_TRUE(s.run());
    std::vector<const kel_vect_object*> objects_again;
    std::vector<std::string> again;
    for (kel_vect_object* o : *s.dress->map_drawing()) {
        objects_again.push_back(o);
        again.push_back(everything_of(*o));
    }
    // Equal addresses in equal order show that the objects were reused; equal texts show that the
    // reuse left nothing behind, such as points or dash lengths added a second time.
    EXPECT_EQ(objects_again, objects);
    EXPECT_EQ(again, first);
}

// Every kind of object is copied and takes the style: stroke colour,
// thickness and dash of the outline, fill colour and hatch of the fill;
// switched off, the copies lose their stroke or fill colour. The kinds met
// are noted.
TEST(DressModule, EveryKindTakesTheStyle) {
    dress_setup s;
    s.maps[0]->build = [](kel_vect_list& map) {
        // Closed by repeating its first point, this polygon counts as a surface; the next one ends
        // away from its start and counts as a line. With the point further down, all three kinds
        // are met in one run.
        auto* closed = kel_create<kel_vpoly>();
        const double square[] = {0, 0, 0, 1, 1, 1, 1, 0, 0, 0};
        (void)closed->add_points_xy(square, 5);
        auto* open = kel_create<kel_vpoly>();
        const double run[] = {2, 0, 3, 1, 4, 0};
        (void)open->add_points_xy(run, 3);
        auto* rect = kel_create<kel_vrect>();
        rect->bounds.set_2d(5, 0, 6, 1);
        auto* point = kel_create<kel_vpoint>();
        point->move_to({7, 0.5, 0});
        auto* arc = kel_create<kel_varc>();
        arc->bounds.set_2d(8, 0, 9, 1);
        auto* text = kel_create<kel_vtext>();
        const kel_string words("Raleigh");
        text->set_text(&words);
        auto* group = kel_create<kel_vgroup>();
        auto* member = kel_create<kel_vpoly>();
        (void)member->add_points_xy(square, 5);
        (void)group->append(static_cast<kel_vect_object*>(member));
        // The sources get colours that differ from the module's red and blue, so a copy that kept
        // its old style and a source that took the new one both show up.
        for (kel_vect_object* o : std::vector<kel_vect_object*>{closed, open, rect, point, arc, text, group}) {
            o->set_stroke_color(kel_color_green);
            o->set_fill_color(kel_color_grey);
            map.append_object(o);
        }
    };
    s.dress->stroke()->color = kel_color_red;
    s.dress->stroke()->add_length(3.0f);
    s.dress->stroke()->add_length(1.5f);
    s.dress->size = 0.25;
    s.dress->has_fill = true;
    s.dress->fill()->color = kel_color_blue;
    s.dress->fill()->set_angles(45, 135);
    s.dress->fill()->add_line1(1.0f);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.dress));

    const std::vector<bool> kinds = {s.dress->surfaces_met(), s.dress->lines_met(), s.dress->points_met()};
    EXPECT_EQ(kinds, (std::vector<bool>{true, true, true}));
    kel_vect_list* drawing = s.dress->map_drawing();
    ASSERT_EQ(drawing->count(), 7u);
    // The map's list is walked in step with the drawing. This works because the copies keep the
    // order of their sources, one for one; the step is at the end of the loop body.
    auto source = s.maps[0]->get_output_map()->begin();
    for (kel_vect_object* o : *drawing) {
        // typeid gives the type of the actual object when it is applied to a reference. Applied to
        // the pointers it would give the same declared type for both, and the comparison would
        // prove nothing.
        const kel_vect_object& drawn = *o;
        const kel_vect_object& read = **source;
        SCOPED_TRACE(typeid(drawn).name());
        EXPECT_EQ(typeid(drawn), typeid(read));
        EXPECT_NE(o, *source);
        ASSERT_NE(o->get_stroke_color(), nullptr);
        EXPECT_EQ(o->get_stroke_color()->color, kel_color_red);
        ASSERT_NE(o->get_dash(), nullptr);
        EXPECT_EQ(o->get_dash()->length_count(), 2u);
        // length_at counts from 1: the lengths were added as 3 and then 1.5, so number 1 is 3.
        EXPECT_EQ(o->get_dash()->length_at(1), 3.0f);
        if (!o->is_point()) {  // a point has no thickness
            ASSERT_NE(o->get_thickness(), nullptr);
            EXPECT_EQ(o->get_thickness()->width, 0.25);
        }
        ASSERT_NE(o->get_fill_color(), nullptr);
        EXPECT_EQ(o->get_fill_color()->color, kel_color_blue);
        ASSERT_NE(o->get_hatch(), nullptr);
        EXPECT_EQ(o->get_hatch()->angle2, 135.0);
        // The map's object keeps its own style.
        EXPECT_EQ((*source)->get_stroke_color()->color, kel_color_green);
        EXPECT_EQ((*source)->get_dash(), nullptr);
        ++source;
    }

    // The module still holds its red stroke and blue fill, and the sources still have green and
    // grey. A null colour therefore shows that the switches win over the module's style and that
    // the source's colours do not come through either.
    s.dress->has_stroke = false;
    s.dress->has_fill = false;
    ASSERT_TRUE(s.run());
    for (kel_vect_object* o : *s.dress->map_drawing()) {
        SCOPED_TRACE(typeid(*o).name());
        EXPECT_EQ(o->get_stroke_color(), nullptr);
        EXPECT_EQ(o->get_fill_color(), nullptr);
    }
}

// The kinds noted, by the objects of the maps.
TEST(DressModule, KindsMetFollowTheObjects) {
    using k = test_box::kind;
    // The shapes each of the two maps makes, and the three flags expected after the run. A flag is
    // set when either map holds such an object, as the last case shows with a point in one map and
    // a line and a surface in the other.
    struct kinds_case {
        std::vector<k> first, second;
        bool surfaces, lines, points;
    };
    const std::vector<kinds_case> cases = {
        {{k::closed_poly}, {}, true, false, false}, {{k::rect}, {}, true, false, false},
        {{k::open_poly}, {}, false, true, false},   {{k::point}, {}, false, false, true},
        {{k::plain}, {}, false, false, false},      {{k::point}, {k::open_poly, k::rect}, true, true, true},
    };
    for (const kinds_case& c : cases) {
        dress_setup s(2);
        for (int i = 0; i < 2; ++i) {
            // The list is captured by value below, so the builder owns its shapes and does not
            // depend on this variable when the run calls it.
            const std::vector<k> shapes = i == 0 ? c.first : c.second;
            s.maps[i]->build = [shapes](kel_vect_list& map) {
                for (k shape : shapes) {
                    auto* box = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
                    box->shape = shape;
                    map.append_object(box);
                }
            };
        }
        // One map without objects does not fail the run as long as the other has some. A plain
        // object sets no flag, yet it is enough for the run to succeed.
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.dress->surfaces_met(), c.surfaces);
        EXPECT_EQ(s.dress->lines_met(), c.lines);
        EXPECT_EQ(s.dress->points_met(), c.points);
        // The tree passes to the caller, and the owner frees it at the end of each case. The saved
        // flags have to agree with the accessors read above.
        kel_owned<kel_data_tree> tree(s.dress->save_parameters());
        EXPECT_EQ(tree->find_child_named("dress_surf")->get_boolean(), c.surfaces ? 1 : 0);
        EXPECT_EQ(tree->find_child_named("dress_line")->get_boolean(), c.lines ? 1 : 0);
        EXPECT_EQ(tree->find_child_named("dress_pt")->get_boolean(), c.points ? 1 : 0);
    }
}

// One way for a run to fail. The arrange function changes a fresh setup before the run; messages
// lists what is expected ahead of the module's general error line, which the test adds itself.
struct failure_case {
    const char* name;
    std::function<void(dress_setup&)> arrange;
    texts messages;
};

// Parents without objects give the message and no drawing; a stop fails
// silently; either way nothing of the run is left: no drawing, no legend,
// no outputs, no kinds met.
TEST(DressModule, FailuresLeaveNoResult) {
    const std::string not_set = "Incorrect inputs from parent modules";
    const std::string in_module = "An error occurred in module 'Outlines'";
    const std::vector<failure_case> cases = {
        {"two empty maps", [](dress_setup&) {}, {not_set}},
        {"a failed parent and an empty map", [](dress_setup& s) { s.maps[0]->fail = true; }, {not_set}},
        {"a stop in the middle of the second map",
         [](dress_setup& s) {
             s.maps[0]->count = 4;
             s.maps[1]->count = 6;
             // The third object of the second map asks for the stop.
             s.maps[1]->make_object = [&s, made = 0]() mutable {
                 auto* probe = kel_create<progress_probe>();
                 if (++made == 3) probe->on_copy = [m = s.dress] { m->request_stop(false); };
                 return probe;
             };
         },
         {}},
        {"a stop before the first object",
         [](dress_setup& s) {
             s.maps[0]->count = 3;
             // Here the request comes while the parent is computing, so the module has no copy of
             // its own to take back.
             s.maps[0]->on_compute = [m = s.dress] { m->request_stop(false); };
         },
         {}},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        dress_setup s(2);
        // The caption is off by default. It is switched on so that an empty legend below is the
        // result of the failure and not of the setting.
        s.dress->show_caption = true;
        c.arrange(s);
        EXPECT_FALSE(s.run());
        texts expected = c.messages;
        // Each failure ends with this line, a stop included. The stop cases therefore expect it
        // alone, and the cases without objects expect two messages.
        expected.push_back(in_module);
        EXPECT_EQ(messages_of(*s.dress), expected);
        EXPECT_EQ(s.dress->map_drawing()->count(), 0u);
        EXPECT_EQ(s.dress->legend_graphics()->count(), 0u);
        EXPECT_EQ(s.dress->legend_tree()->child_count(), 0u);
        // After a run that succeeds this is the last map's output, so a pointer left here would
        // offer the data of a failed run to the modules that follow.
        EXPECT_EQ(s.dress->get_output_map(), nullptr);
        EXPECT_FALSE(s.dress->surfaces_met() || s.dress->lines_met() || s.dress->points_met());
    }
}

// The parameter tree: keys and node types in their order; loaded into
// another module and saved again it is the same tree.
TEST(DressModule, ParametersSaveInOrderAndLoadBack) {
    dress_setup s;
    s.maps[0]->count = 3;
    // Open polygons make dress_line the one flag that is set in the saved tree. The settings below
    // also differ from the defaults, so a value lost in saving or loading cannot pass for one that
    // came back.
    s.maps[0]->shape = test_box::kind::open_poly;
    s.dress->has_fill = true;
    s.dress->fill()->color = kel_color_grey;
    s.dress->fill()->set_angles(30, 60);
    s.dress->fill()->add_line1(2.0f);
    s.dress->stroke()->color = kel_color_red;
    s.dress->stroke()->add_length(4.0f);
    s.dress->size = 0.5;
    s.dress->show_caption = true;
    (void)s.dress->user_text()->set_utf8("Counties");
    (void)s.dress->title()->set_utf8("Base map");
    s.dress->symb_square = false;
    s.dress->right_pos = false;
    s.dress->caption_space = 2;
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.dress->save_parameters());
    ASSERT_TRUE(tree);
    // The whole list is compared in order: a key that is added, dropped, renamed or moved fails
    // here.
    EXPECT_EQ(child_names(tree.get()),
              (texts{"mod_type",         "mod_subtype",     "mod_name",     "mod_dads",
                     "caption_origin",   "map_bounds",      "has_fill",     "fill",
                     "has_stroke",       "stroke",          "size",         "prj_show_caption",
                     "prj_title_string", "prj_user_string", "text_color",   "right_pos",
                     "symb_square",      "has_back_square", "caption_font", "caption_auto_height",
                     "caption_height",   "caption_space",   "dress_surf",   "dress_line",
                     "dress_pt"}));
    // The node type matters as much as the key, because loading passes over a key whose type is
    // not the expected one. Saving size as an integer, for example, would lose the thickness on
    // the way back.
    const std::vector<std::pair<const char*, kel_dt_type>> types = {
        {"has_fill", kel_dt_boolean},        {"fill", kel_dt_fill},
        {"stroke", kel_dt_stroke},           {"size", kel_dt_double},
        {"prj_title_string", kel_dt_string}, {"prj_user_string", kel_dt_string_list},
        {"text_color", kel_dt_stroke},       {"symb_square", kel_dt_boolean},
        {"caption_font", kel_dt_string},     {"caption_height", kel_dt_double},
        {"caption_space", kel_dt_integer},   {"dress_pt", kel_dt_boolean}};
    for (const auto& [key, type] : types) EXPECT_EQ(tree->find_child_named(key)->type_index(), type) << key;
    kel_data_tree* user = tree->find_child_named("prj_user_string");
    // The legend text is saved as a list even when it is a single text; its children are counted
    // from 1.
    ASSERT_EQ(user->child_count(), 1u);
    EXPECT_EQ(utf8(user->child_at(1)->get_string()), "Counties");
    EXPECT_EQ(tree->find_child_named("dress_line")->get_boolean(), 1);
    // The automatic text height of the legend: 1.7 % of the drawing's
    // larger side (three unit boxes side by side: 3 wide).
    EXPECT_NEAR(tree->find_child_named("caption_height")->get_double(), 0.017 * (3 + 0.5), 1e-12);

    // The copy lives in a group of its own, without parents, so whatever it knows comes from the
    // tree.
    owned_group other;
    tq_mod_dress* copy = make_in<tq_mod_dress>(other.get());
    EXPECT_TRUE(copy->load_parameters(tree.get()));
    EXPECT_TRUE(copy->has_fill);
    EXPECT_EQ(copy->fill()->color, kel_color_grey);
    EXPECT_EQ(copy->fill()->angle2, 60.0);
    EXPECT_EQ(copy->stroke()->length_count(), 1u);
    EXPECT_EQ(utf8(copy->user_text()), "Counties");
    EXPECT_EQ(utf8(copy->title()), "Base map");
    EXPECT_FALSE(copy->symb_square);
    // The kinds met are results, not read back.
    EXPECT_FALSE(copy->lines_met());
    kel_owned<kel_data_tree> again(copy->save_parameters());
    // The copy has neither parent nor results.
    ASSERT_NE(tree->delete_child(tree->find_child_named("map_bounds")), nullptr);
    ASSERT_NE(tq_tree_put_list(tree.get(), "mod_dads", kel_dt_integer_list), nullptr);
    ASSERT_TRUE(tree->set_child_boolean("dress_line", 0));
    EXPECT_TRUE(again->equals(tree.get()));
}

// One edit of a saved tree and what the module must hold after loading it. The edit works on the
// tree of a module with default settings, apart from its legend text.
struct load_case {
    const char* name;
    std::function<void(kel_data_tree&)> edit;
    std::function<void(const tq_mod_dress&)> check;
};

// Values out of range come back into range; keys of another type and
// missing keys keep the module's values.
TEST(DressModule, LoadingBringsValuesIntoRange) {
    // Any ordered comparison with this value is false, so a test for a negative thickness alone
    // would let it through; it has to end as 0 like the negative one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A spacing out of range gives 1 and not the nearest allowed value: -1 becomes 1, although 0
    // is accepted. The number 65536 shows that the check has to see the full integer: cut to 16
    // bits it would be 0 and pass as a valid spacing.
    const std::vector<load_case> cases = {
        {"spacing 5", [](kel_data_tree& t) { (void)t.set_child_integer("caption_space", 5); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.caption_space, 1); }},
        {"spacing -1", [](kel_data_tree& t) { (void)t.set_child_integer("caption_space", -1); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.caption_space, 1); }},
        {"spacing 65536", [](kel_data_tree& t) { (void)t.set_child_integer("caption_space", 65536); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.caption_space, 1); }},
        {"spacing 0", [](kel_data_tree& t) { (void)t.set_child_integer("caption_space", 0); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.caption_space, 0); }},
        {"thickness -2", [](kel_data_tree& t) { (void)t.set_child_double("size", -2); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.size, 0.0); }},
        {"thickness not a number", [nan](kel_data_tree& t) { (void)t.set_child_double("size", nan); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.size, 0.0); }},
        {"thickness 1.5", [](kel_data_tree& t) { (void)t.set_child_double("size", 1.5); },
         [](const tq_mod_dress& m) { EXPECT_EQ(m.size, 1.5); }},
        {"text height -1",
         [](kel_data_tree& t) {
             (void)t.set_child_double("caption_height", -1);
             (void)t.set_child_boolean("caption_auto_height", 0);
         },
         [](const tq_mod_dress& m) {
             // A negative height cannot serve as a height set by hand, so it becomes 0 and the
             // automatic height is switched on, against the 0 stored for it in the tree.
             EXPECT_EQ(m.caption_height, 0.0);
             EXPECT_TRUE(m.caption_auto_height);
         }},
        {"text height 12 by hand",
         [](kel_data_tree& t) {
             (void)t.set_child_double("caption_height", 12);
             (void)t.set_child_boolean("caption_auto_height", 0);
         },
         [](const tq_mod_dress& m) {
             // With a usable height the stored switch is respected: 12 stays and the automatic
             // height goes off.
             EXPECT_EQ(m.caption_height, 12.0);
             EXPECT_FALSE(m.caption_auto_height);
         }},
        {"keys of another type",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("has_stroke", 0);
             (void)t.set_child_integer("size", 3);
             (void)t.set_child_boolean("fill", 1);
         },
         [](const tq_mod_dress& m) {
             // An integer 0 does not switch the stroke off, an integer 3 does not become a
             // thickness, and a boolean does not touch the fill: each value stays at its default.
             EXPECT_TRUE(m.has_stroke);
             EXPECT_EQ(m.size, 0.0);
             EXPECT_EQ(m.fill()->color, kel_color_white);
         }},
        {"an empty text list keeps the text",
         [](kel_data_tree& t) { (void)tq_tree_put_list(&t, "prj_user_string", kel_dt_string_list); },
         [](const tq_mod_dress& m) { EXPECT_EQ(utf8(m.user_text()), "Roads"); }},
        {"no keys at all",
         [](kel_data_tree& t) {
             while (t.child_count() > 4) (void)t.delete_child(t.child_at(5));
         },
         [](const tq_mod_dress& m) {
             // The edit deletes the fifth child until four are left, so the tree keeps only
             // mod_type, mod_subtype, mod_name and mod_dads, and everything else has to come from
             // the module itself.
             EXPECT_TRUE(m.has_stroke);
             EXPECT_EQ(utf8(m.user_text()), "Roads");
         }},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        tq_mod_dress* m = make_in<tq_mod_dress>(g.get());
        (void)m->user_text()->set_utf8("Roads");
        // The tree is saved after the text is set and goes back into the same module, so a key
        // that the edit leaves alone loads the value the module already has.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        ASSERT_TRUE(tree);
        c.edit(*tree);
        // Loading reports success in every case: a value out of range, a wrong type or a missing
        // key is put right or passed over and does not refuse the tree.
        EXPECT_TRUE(m->load_parameters(tree.get()));
        c.check(*m);
    }
}

}  // namespace

}  // namespace mod_dress_test
