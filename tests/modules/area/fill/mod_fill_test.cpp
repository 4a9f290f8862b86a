/*
 * Runs a filling behind a parent that supplies identifiers, classes, flags, shapes and thresholds
 * or class names, and checks its fill list, its drawing, its messages and its parameter tree.
 * Tests first set the parent's fields and the module's options, then call run(), which clears the
 * parent's results so that edited fields are read again, and then look at the results. Several
 * tests go through tables whose rows hold small functions that change a common starting state. The
 * last tests cover the drawing that is handed over to the page and the saving and loading of
 * parameters.
 */
#include "modules/area/fill/mod_fill.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "engine/factory/module_factory.h"
#include "modules/area/area_modules.h"
#include "modules/area/prj/legend_tree.h"
#include "tests/geometry/object_description.h"
#include "tests/modules/area/fill/fill_test_support.h"

namespace mod_fill_test {

namespace {

// Gives the expected colours of the default blue fills, one per lightness, at hue 240 and
// saturation 255. With n classes the lightness goes in equal steps from 247 down to 25: for five
// classes the step is (247 - 25) / 4 = 55.5, while a single class gets 25.
std::vector<rgb> blue_ramp(std::vector<int> lightness) {
    std::vector<rgb> out;
    for (int l : lightness) out.push_back(hsl_rgb(240, l, 255));
    return out;
}

// Quantified classes on five squares: classes 1 to n, one object each
// while there are classes.
void five_objects(fill_setup& s, std::vector<double> thresholds) {
    // The number of thresholds decides the number of classes, n + 1 limits for n classes. The
    // class numbers always go up to 5, so with {0, 1} the objects of classes 2 to 5 have no fill;
    // the palette test looks at the fill list and not at the drawing.
    s.parent->ids = {"a", "b", "c", "d", "e"};
    s.parent->thresholds = std::move(thresholds);
    s.parent->classes = {1, 2, 3, 4, 5};
}

// Checks that the builder makes a filling for the representation family and that a new module
// starts from the expected defaults. Other tests lean on these defaults, for example on the
// automatic palette being on.
TEST(FillModule, TheFactoryMakesIt) {
    tq_mod_builder builder;
    // The area modules have to be registered before the builder can make one of them.
    ASSERT_TRUE(tq_register_area_modules(builder));
    owned_group g;
    // The cast gives null when the builder makes a module of another class, so the check below
    // covers both failures.
    auto* fill =
        dynamic_cast<tq_mod_fill*>(builder.create_module(dg_family::representation, dg_module_type::fill, g.get()));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(utf8(fill->get_name()), "Filling");
    EXPECT_EQ(utf8(fill->title()), "Filling");
    EXPECT_EQ(utf8(fill->caption_font()), "family:Arial-face:medium-size:12");
    EXPECT_EQ(fill->output_type(), dg_data_type::drawing);
    // Quantified and qualitative inputs are each accepted once, but the minimum and the maximum
    // are both 1, so a filling has one parent of either kind. Plain numeric data are refused.
    EXPECT_EQ(fill->optional_count(dg_data_type::quantified), 1);
    EXPECT_EQ(fill->optional_count(dg_data_type::qualitative), 1);
    EXPECT_EQ(fill->optional_count(dg_data_type::numeric), 0);
    EXPECT_EQ(fill->minimum_inputs(), 1);
    EXPECT_EQ(fill->maximum_inputs(), 1);
    EXPECT_TRUE(fill->auto_palette);
    EXPECT_EQ(fill->caption_text, tq_fill_label_form::brackets);
    EXPECT_EQ(fill->caption_symb, tq_fill_swatch::square);
    EXPECT_EQ(fill->precision_before, 9);
    EXPECT_EQ(fill->precision_after, 2);
    EXPECT_EQ(fill->caption_space, 1);
    const char* const* icon = fill->icon_picture();
    ASSERT_NE(icon, nullptr);
    // The icon is laid out like an XPM image: a header with width, height, number of colours and
    // characters per pixel, then the colours, then the rows. Five colours put the first row at
    // index 1 + 5 = 6, a row takes 24 * 2 = 48 characters, and the closing null stands at 6 + 24 =
    // 30.
    EXPECT_STREQ(icon[0], "24 24 5 2");
    for (int row = 0; row < 24; ++row) EXPECT_EQ(std::string(icon[6 + row]).size(), 48u) << row;
    EXPECT_EQ(icon[30], nullptr);
}

// One row of the palette table: the fills present before the run, the thresholds that set the
// class count, and the fill colours expected after it.
struct palette_case {
    const char* name;
    bool auto_palette;
    std::vector<const kel_color*> fills;
    std::vector<double> thresholds;
    std::vector<rgb> expected;
};

// The fill list completed or cut to the class count, then interpolated
// with the automatic palette.
TEST(FillModule, FillListFollowsTheClassCount) {
    // The end colours share lightness 100 and saturation 200, so interpolating between them
    // changes only the hue and gives round steps of 30 degrees. The two other colours differ in
    // all three parts, so one that survives an interpolation shows up at once.
    const kel_color* h0 = hsl_colour(0, 100, 200);
    const kel_color* h120 = hsl_colour(120, 100, 200);
    const kel_color* h90 = hsl_colour(90, 100, 200);
    const kel_color* other = hsl_colour(300, 50, 50);
    const kel_color* other2 = hsl_colour(200, 150, 90);
    // In the last row the two given fills stay and the missing ones come from the blue ramp for
    // four classes at their own positions. Its step is (247 - 25) / 3 = 74, so the ramp is 247,
    // 173, 99, 25 and fills 3 and 4 get 99 and 25. The row of six fills without automatic palette
    // is simply cut from the end, whereas with the palette the last fill is kept as the end of the
    // range.
    const std::vector<palette_case> cases = {
        // 191.5 and 80.5 are truncated.
        {"five classes, no fills, no automatic palette",
         false,
         {},
         {0, 1, 2, 3, 4, 5},
         blue_ramp({247, 191, 136, 80, 25})},
        {"one class", false, {}, {0, 1}, blue_ramp({25})},
        // Two copies of the third fill, then fills 2 to 4 between 1 and 5.
        {"three fills for five classes",
         true,
         {h0, other, h120},
         {0, 1, 2, 3, 4, 5},
         {hsl_rgb(0, 100, 200), hsl_rgb(30, 100, 200), hsl_rgb(60, 100, 200), hsl_rgb(90, 100, 200),
          hsl_rgb(120, 100, 200)}},
        // Fill 5 goes, then fill 4; fills 2 and 3 between 1 and 6.
        {"six fills for four classes",
         true,
         {h0, other, other, other2, other2, h90},
         {0, 1, 2, 3, 4},
         {hsl_rgb(0, 100, 200), hsl_rgb(30, 100, 200), hsl_rgb(60, 100, 200), hsl_rgb(90, 100, 200)}},
        {"six fills for four classes, no automatic palette",
         false,
         {h0, other, other, other2, other2, h90},
         {0, 1, 2, 3, 4},
         {rgb_of(h0), rgb_of(other), rgb_of(other), rgb_of(other2)}},
        {"two fills for four classes, no automatic palette",
         false,
         {h0, h90},
         {0, 1, 2, 3, 4},
         {rgb_of(h0), rgb_of(h90), hsl_rgb(240, 99, 255), hsl_rgb(240, 25, 255)}},
    };
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new setup for each row, because the fill list belongs to the module and outlives a
        // run.
        fill_setup s;
        five_objects(s, c.thresholds);
        s.fill->auto_palette = c.auto_palette;
        for (const kel_color* colour : c.fills) s.add_fill(colour);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.fill));
        const std::vector<rgb> got = fill_colours(s.fill);
        // The sizes must agree before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(got.size(), c.expected.size());
        // An expected colour equal to rgb{}, that is 0,0,0, leaves the fill at that place
        // uncompared.
        for (std::size_t i = 0; i < got.size(); ++i)
            if (c.expected[i] != rgb{}) {
                EXPECT_EQ(got[i], c.expected[i]) << "fill " << i + 1;
            }
        // One class fewer than thresholds, even where the fill list started longer or shorter.
        EXPECT_EQ(s.fill->class_nb(), static_cast<std::int32_t>(c.thresholds.size()) - 1);
        // A run on quantified classes leaves the user's palette choice alone, unlike a run on
        // named classes, which switches it off.
        EXPECT_EQ(s.fill->auto_palette, c.auto_palette);
    }
}

// Each available surface is drawn with the fill of its class; objects
// flagged unavailable, open outlines and points are left out; a
// rectangle is a surface; a class without a fill keeps the object's own.
TEST(FillModule, SurfacesTakeTheFillOfTheirClass) {
    // Seven objects cover the cases one by one. Three thresholds make two classes, so class 9 of
    // "e" is beyond the fill list. "f" has a class and a closed shape but is flagged, and "a"
    // comes twice, as an entity made of two parts.
    fill_setup s;
    using k = test_box::kind;
    s.parent->ids = {"a", "b", "c", "d", "e", "f", "a"};
    s.parent->shapes = {k::closed_poly, k::rect,        k::open_poly,  k::point,
                        k::closed_poly, k::closed_poly, k::closed_poly};
    s.parent->classes = {1, 2, 1, 1, 9, 2, 1};
    s.parent->flags = {0, 0, 0, 0, 0, 1, 0};
    s.parent->thresholds = {0, 10, 20};
    s.fill->auto_palette = false;
    s.add_fill(kel_color_red);
    s.add_fill(kel_color_green);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.fill));

    kel_vect_list* drawing = s.fill->map_drawing();
    // Of the seven objects "c" is open, "d" is a point and "f" is unavailable, which leaves 7 - 3
    // = 4.
    ASSERT_EQ(drawing->count(), 4u);
    std::vector<std::string> ids;
    std::vector<rgb> colours;
    for (kel_vect_object* o : *drawing) {
        ids.push_back(utf8(o->get_id()->text));
        // The fill colour may be null, as for "e": its class has no fill, and the map object it
        // was cloned from has none either. The triple of -1 stands for that in the comparison.
        colours.push_back(o->get_fill_color() ? rgb_of(o->get_fill_color()->color) : rgb{-1, -1, -1});
        // Without outlines the clones have no stroke colour.
        EXPECT_EQ(o->get_stroke_color(), nullptr);
    }
    // The order of the map is kept and both parts of "a" are drawn, each with the fill of class 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "e", "a"}));
    EXPECT_EQ(colours, (std::vector<rgb>{rgb_of(kel_color_red), rgb_of(kel_color_green), rgb{-1, -1, -1},
                                         rgb_of(kel_color_red)}));
    // The map objects themselves are untouched.
    EXPECT_EQ(s.parent->get_output_map()->first_object()->get_fill_color(), nullptr);
    // The parent's results are the module's, borrowed.
    EXPECT_EQ(s.fill->get_output_map(), s.parent->get_output_map());
    EXPECT_TRUE(s.fill->quantified_input());
}

// Outlines: stroke colour, thickness and dash of the outline; a fill's
// hatch goes with its colour.
TEST(FillModule, OutlinesAndHatches) {
    // Two objects with one fill each: the first fill has a hatch and the second has none, so a
    // hatch carried over from one object to the next would show.
    fill_setup s;
    s.parent->ids = {"a", "b"};
    s.parent->classes = {1, 2};
    s.parent->thresholds = {0, 1, 2};
    s.fill->auto_palette = false;
    s.fill->has_stroke = true;
    s.fill->thickness = 0.5;
    s.fill->stroke()->color = kel_color_blue;
    // The two lengths make up the dash pattern; with the stroke colour and the thickness they must
    // reach the drawn object.
    s.fill->stroke()->add_length(2.0f);
    s.fill->stroke()->add_length(1.0f);
    kel_gfill hatched;
    hatched.color = kel_color_grey;
    hatched.set_angles(45, 135);
    hatched.add_line1(1.0f);
    hatched.add_line1(3.0f);
    hatched.set_is_weft(0);
    ASSERT_TRUE(s.fill->append_fill(hatched));
    s.add_fill(kel_color_red);
    ASSERT_TRUE(s.run());

    kel_vect_object* first = s.fill->map_drawing()->first_object();
    // The pointer is checked before it is read, since a drawn object has no stroke colour while
    // outlines are off.
    ASSERT_NE(first->get_stroke_color(), nullptr);
    // Colours are compared by address here: the named colours are shared objects, and the drawing
    // must point to the very one that was set.
    EXPECT_EQ(first->get_stroke_color()->color, kel_color_blue);
    EXPECT_EQ(first->get_thickness()->width, 0.5);
    ASSERT_NE(first->get_dash(), nullptr);
    EXPECT_EQ(first->get_dash()->length_count(), 2u);
    EXPECT_EQ(first->get_fill_color()->color, kel_color_grey);
    ASSERT_NE(first->get_hatch(), nullptr);
    EXPECT_EQ(first->get_hatch()->angle2, 135.0);
    EXPECT_EQ(first->get_hatch()->desc_list1->count(), 2u);
    // With two objects in the drawing, the last node is the second one. Its plain red fill must
    // leave it without hatch.
    kel_vect_object* second = kel_vect_list::get_node_data(s.fill->map_drawing()->last_node());
    EXPECT_EQ(second->get_hatch(), nullptr);
    EXPECT_EQ(second->get_fill_color()->color, kel_color_red);
}

// Qualitative classes: the names come from the parent the first time, the
// fills take the default class colours and the automatic palette goes off;
// an entity whose name is missing from the module's list is not drawn.
TEST(FillModule, QualitativeClassesFindTheirFillByName) {
    // The module starts without class names of its own, so this run has to fetch the four names
    // from the parent and make four fills for them.
    fill_setup s(true);
    s.parent->ids = {"a", "b", "c", "d", "e"};
    s.parent->names = {"North", "South", "East", "West"};
    s.parent->classes = {1, 2, 3, 4, 2};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.fill));
    EXPECT_TRUE(s.fill->qualitative_input());
    EXPECT_FALSE(s.fill->auto_palette);
    EXPECT_EQ(texts_of(s.fill->qualities()), (std::vector<std::string>{"North", "South", "East", "West"}));
    EXPECT_EQ(fill_colours(s.fill), (std::vector<rgb>{{235, 0, 0}, {0, 216, 195}, {255, 183, 0}, {188, 214, 48}}));
    // All five entities are drawn, because the names of the four classes are all in the list by
    // now. The last entity, "e", has class 2, "South", and so gets the second default colour.
    ASSERT_EQ(s.fill->map_drawing()->count(), 5u);
    EXPECT_EQ(rgb_of(kel_vect_list::get_node_data(s.fill->map_drawing()->last_node())->get_fill_color()->color),
              (rgb{0, 216, 195}));

    // The user reorders and edits the names: fills follow the list, a
    // category missing from it is not drawn.
    s.fill->qualities().clear();
    for (const char* name : {"West", "North", "Elsewhere"}) s.fill->qualities().push_back(kel_make<kel_string>(name));
    ASSERT_TRUE(s.run());
    // "Elsewhere" counts as a class although no entity has that name.
    EXPECT_EQ(s.fill->class_nb(), 3);
    std::vector<std::string> drawn;
    for (kel_vect_object* o : *s.fill->map_drawing()) drawn.push_back(utf8(o->get_id()->text));
    // "a" is North and "d" is West, and both names are still in the list. "b" and "e" are South
    // and "c" is East, so these three are dropped.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "d"}));
    std::vector<rgb> colours;
    for (kel_vect_object* o : *s.fill->map_drawing()) colours.push_back(rgb_of(o->get_fill_color()->color));
    // Fills belong to positions in the name list, not to the parent's class numbers. North is now
    // second, so "a" turns from 235,0,0 to 0,216,195, and West is first, so "d" gets 235,0,0.
    EXPECT_EQ(colours, (std::vector<rgb>{{0, 216, 195}, {235, 0, 0}}));
}

// One way for a run to fail: arrange alters a setup that would otherwise succeed, and messages
// lists what is expected before the closing message that names the module.
struct failure_case {
    const char* name;
    bool qualitative;
    std::function<void(fill_setup&)> arrange;
    std::vector<std::string> messages;
};

TEST(FillModule, FailuresAndTheirMessages) {
    const std::string not_set = "Incorrect inputs from parent modules";
    const std::string in_module = "An error occurred in module 'Filling'";
    using k = test_box::kind;
    // The rows differ from a working setup in one respect each, so the message can be put down to
    // that change. A stop request is the one row with no message of its own, because the stop was
    // asked for and only the closing message remains.
    const std::vector<failure_case> cases = {
        {"no class numbers", false, [](fill_setup& s) { s.parent->give_classes = false; }, {not_set}},
        {"a single threshold", false, [](fill_setup& s) { s.parent->thresholds = {3}; }, {not_set}},
        {"every entity unavailable",
         false,
         [](fill_setup& s) {
             // The third flag is 2 and not 1: any of these nonzero flags makes its entity
             // unavailable.
             s.parent->flags = {1, 1, 2};
         },
         {"All input data are unavailable"}},
        {"points and lines only",
         false,
         [](fill_setup& s) {
             // The row has three different shapes that are not surfaces, so the test does not
             // depend on a single one of them.
             s.parent->shapes = {k::point, k::open_poly, k::plain};
         },
         {"The map has no polygon"}},
        {"qualitative points",
         true,
         [](fill_setup& s) {
             s.parent->shapes = {k::point, k::point, k::point};
         },
         {"The map has no polygon"}},
        {"a stop request",
         false,
         [](fill_setup& s) { s.parent->on_compute = [m = s.fill] { m->request_stop(false); }; },
         {}},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_setup s(c.qualitative);
        // Thresholds and names are both filled in, so that one starting state serves the
        // quantified and the qualitative rows. arrange comes last, because it has to override
        // these values.
        s.parent->ids = {"a", "b", "c"};
        s.parent->classes = {1, 1, 2};
        s.parent->thresholds = {0, 1, 2};
        s.parent->names = {"x", "y"};
        c.arrange(s);
        EXPECT_FALSE(s.run());
        std::vector<std::string> expected = c.messages;
        // The message naming the module closes the list in every row, after the specific one if
        // there is one.
        expected.push_back(in_module);
        const auto got = messages_of(*s.fill);
        EXPECT_EQ(got, expected);
        // A failed run leaves no partial results: the drawing and the legend still exist as
        // objects but are empty, and the kind of input goes back to none.
        EXPECT_EQ(s.fill->map_drawing()->count(), 0u);
        EXPECT_EQ(s.fill->legend_tree()->child_count(), 0u);
        EXPECT_EQ(s.fill->input_kind(), tq_fill_input::none);
    }
}

// The drawing keeps its shape number (what the page's copies go by) while
// a compute only repaints the objects of the last drawing, as after
// another class count; it takes a new one whenever its objects are made
// again (another outline, an object no longer available, a new map) and
// when a run stops mid-way.
TEST(FillModule, KeepsItsDrawingShapeOnlyWhenItRepaints) {
    // kept tells whether the shape number must stay the same after the change; runs is the
    // expected result of the second run and is false for the stop request alone.
    struct shape_case {
        const char* name;
        bool kept;
        std::function<void(fill_setup&)> change;
        bool runs = true;
    };
    // The first row changes both the class numbers and the class count and still only repaints.
    // The other rows either need other objects or interrupt the work.
    const std::vector<shape_case> cases = {
        {"other classes", true,
         [](fill_setup& s) {
             s.parent->classes = {3, 1, 2, 1};
             s.parent->thresholds = {0, 1, 2, 3};
         }},
        {"an outline", false,
         [](fill_setup& s) {
             s.fill->has_stroke = true;
             s.fill->thickness = 0.5;
         }},
        {"an object no longer available", false,
         [](fill_setup& s) {
             s.parent->flags = {0, 1, 0, 0};
         }},
        {"a new map", false, [](fill_setup& s) { s.parent->keep_map = false; }},
        {"a stop mid-way", false,
         [](fill_setup& s) { s.parent->on_compute = [m = s.fill] { m->request_stop(false); }; }, false},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_setup s;
        // run() clears the parent's results, so without keep_map the parent would give a new map
        // each time and each row would behave like "a new map".
        s.parent->keep_map = true;
        s.parent->ids = {"a", "b", "c", "d"};
        s.parent->classes = {1, 1, 2, 2};
        s.parent->thresholds = {0, 1, 2};
        ASSERT_TRUE(s.run());
        // These three are taken between the two runs, as the second run may replace the drawing
        // they describe.
        const std::uint64_t shape = s.fill->drawing_shape();
        const kel_vect_object* first = s.fill->map_drawing()->first_object();
        const std::vector<rgb> before = drawn_colours(*s.fill);
        c.change(s);
        EXPECT_EQ(s.run(), c.runs);
        // Equality is compared with kept, so the check works both ways: a number that changes
        // without need fails as well as one that stays when the objects were made again.
        EXPECT_EQ(s.fill->drawing_shape() == shape, c.kept);
        // The old address is compared just in the row that keeps the drawing; in the others the
        // object it points to may be gone. The colours must differ, which shows that the second
        // run really repainted.
        if (c.kept) {
            EXPECT_EQ(s.fill->map_drawing()->first_object(), first);
            EXPECT_NE(drawn_colours(*s.fill), before);
        }
    }
}

// The page's copy of the drawing is the drawing itself, handed over: the
// page holds its very objects. The filling makes the drawing again, as it
// made it, when asked for another copy (in the spares given) or for the
// drawing. While handed over, another class count repaints the page's
// copies from what the filling kept, as a fresh filling draws them; a
// class without fill gives the map object's own back.
TEST(FillModule, HandsItsDrawingToThePageAndMakesItAgain) {
    // Both setups of this test go through this function, so they differ in nothing but the class
    // numbers. The three fills are a hatched grey, red and green, for classes 1, 2 and 3, and an
    // outline with dashes adds more that a remade drawing has to restore.
    const auto arrange = [](fill_setup& s, std::vector<std::int32_t> classes) {
        s.parent->keep_map = true;
        s.parent->ids = {"a", "b", "c", "d"};
        s.parent->classes = std::move(classes);
        s.parent->thresholds = {0, 1, 2, 3};
        s.fill->auto_palette = false;
        s.fill->has_stroke = true;
        s.fill->thickness = 0.5;
        s.fill->stroke()->color = kel_color_blue;
        s.fill->stroke()->add_length(2.0f);
        s.fill->stroke()->add_length(1.0f);
        kel_gfill hatched;
        hatched.color = kel_color_grey;
        hatched.set_angles(45, 135);
        hatched.add_line1(1.0f);
        hatched.add_line1(3.0f);
        ASSERT_TRUE(s.fill->append_fill(hatched));
        s.add_fill(kel_color_red);
        s.add_fill(kel_color_green);
    };
    const auto objects_of = [](const kel_vect_list& list) {
        std::vector<const kel_vect_object*> out;
        for (const kel_vect_object* o : list) out.push_back(o);
        return out;
    };
    fill_setup s;
    arrange(s, {1, 2, 3, 1});
    ASSERT_TRUE(s.run());
    // The description, the addresses and the bounds are recorded while the filling still holds its
    // drawing; after the hand-over the objects belong to the page's list.
    const std::vector<std::string> made = described(*s.fill->map_drawing());
    const std::vector<const kel_vect_object*> objects = objects_of(*s.fill->map_drawing());
    const kel_bounds box = s.fill->map_drawing()->bounds;
    ASSERT_EQ(objects.size(), 4u);

    tq_spare_objects spares;
    // The first copy costs no cloning: the list returned holds the same objects in the same order
    // as the drawing did.
    tq_object_list page(s.fill->copy_drawing(spares));
    ASSERT_TRUE(page);
    EXPECT_EQ(objects_of(*page), objects);
    // The bounds have to stay available after the hand-over, when the filling no longer holds the
    // objects they were taken from.
    ASSERT_NE(s.fill->drawing_bounds(), nullptr);
    EXPECT_TRUE(s.fill->drawing_bounds()->min == box.min && s.fill->drawing_bounds()->max == box.max);

    // Another copy, made again (in the spares given, for the classes that
    // can be made in spares).
    spares.take_list(page.release());
    tq_object_list again(s.fill->copy_drawing(spares));
    ASSERT_TRUE(again);
    EXPECT_EQ(described(*again), made);

    // The drawing itself, made again of new objects.
    EXPECT_EQ(described(*s.fill->map_drawing()), made);
    EXPECT_NE(s.fill->map_drawing()->first_object(), again->first_object());

    // Repainted while handed over.
    tq_spare_objects none;
    // The drawing was just made again, so this call hands it over once more, and the filling is
    // without one when the classes change.
    tq_object_list shown(s.fill->copy_drawing(none));
    ASSERT_TRUE(shown);
    const std::uint64_t shape = s.fill->drawing_shape();
    // Object 1 goes from the hatched grey to green, so a repaint has to take the hatch away too.
    // Object 2 gets class 0, which has no fill, and must return to what its map object has.
    // Objects 3 and 4 both become red.
    s.parent->classes = {3, 0, 2, 2};
    ASSERT_TRUE(s.run());
    // The number stays because the same objects are drawn; that is what tells the page it may
    // repaint its copies instead of fetching new ones.
    EXPECT_EQ(s.fill->drawing_shape(), shape);
    tq_object_list empty = tq_make_object_list();
    // A list that does not match the drawing is refused: it has no objects where the drawing has
    // four.
    EXPECT_FALSE(s.fill->repaint_copies(*empty));
    ASSERT_TRUE(s.fill->repaint_copies(*shown));
    // A second filling that has never seen the earlier classes gives the reference, so any trace
    // of them left in the repainted objects shows up as a difference.
    fill_setup fresh;
    arrange(fresh, {3, 0, 2, 2});
    ASSERT_TRUE(fresh.run());
    const std::vector<std::string> repainted = described(*fresh.fill->map_drawing());
    EXPECT_EQ(described(*shown), repainted);
    // The drawing made again after the repaint has to show the new classes as well, not the ones
    // it had when it was handed over.
    EXPECT_EQ(described(*s.fill->map_drawing()), repainted);
}

// The parameter tree: keys and node types in their order; a tree saved
// and loaded into another module saves the same.
TEST(FillModule, ParametersSaveInOrderAndLoadBack) {
    // Several options are moved away from their defaults before saving, so that a key that is lost
    // on the way makes the round trip fail instead of being hidden by a default.
    fill_setup s;
    five_objects(s, {0, 1, 2, 3});
    s.fill->has_stroke = true;
    s.fill->thickness = 0.25;
    s.fill->caption_text = tq_fill_label_form::dash;
    s.fill->class_invert = true;
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.fill->save_parameters());
    ASSERT_TRUE(tree);
    // The order is part of the check, not just the presence of the keys.
    EXPECT_EQ(child_names(tree.get()), (std::vector<std::string>{"mod_type",
                                                                 "mod_subtype",
                                                                 "mod_name",
                                                                 "mod_dads",
                                                                 "caption_origin",
                                                                 "map_bounds",
                                                                 "auto_palette",
                                                                 "fill_list",
                                                                 "has_stroke",
                                                                 "stroke",
                                                                 "thickness",
                                                                 "user_qual",
                                                                 "prj_show_caption",
                                                                 "prj_title_string",
                                                                 "is_prec_auto",
                                                                 "prj_precision_before",
                                                                 "prj_precision_after",
                                                                 "halign",
                                                                 "col_nb",
                                                                 "text_color",
                                                                 "has_back_square",
                                                                 "right_pos",
                                                                 "caption_font",
                                                                 "caption_auto_height",
                                                                 "caption_height",
                                                                 "caption_space",
                                                                 "caption_symb",
                                                                 "class_invert",
                                                                 "caption_text",
                                                                 "prj_is_auto_strings",
                                                                 "prj_user_string",
                                                                 "input_type",
                                                                 "class_nb"}));
    // The types matter as much as the names, because loading ignores a key whose node has another
    // type and the value would be lost without an error.
    const std::vector<std::pair<const char*, kel_dt_type>> types = {
        {"fill_list", kel_dt_fill_list}, {"stroke", kel_dt_stroke},        {"user_qual", kel_dt_string_list},
        {"text_color", kel_dt_stroke},   {"caption_font", kel_dt_string},  {"prj_user_string", kel_dt_string_list},
        {"thickness", kel_dt_double},    {"caption_symb", kel_dt_integer}, {"class_invert", kel_dt_boolean}};
    for (const auto& [key, type] : types) EXPECT_EQ(tree->find_child_named(key)->type_index(), type) << key;
    // Three classes from four thresholds, and so three fills saved, although the parent has five
    // objects.
    EXPECT_EQ(tree->find_child_named("fill_list")->child_count(), 3u);
    EXPECT_EQ(tree->find_child_named("fill_list")->child_at(1)->type_index(), kel_dt_fill);
    EXPECT_EQ(tree->get_child_integer("input_type"), 9);
    EXPECT_EQ(tree->get_child_integer("class_nb"), 3);
    // The legend's labels of the run.
    EXPECT_EQ(tree->find_child_named("prj_user_string")->child_count(), 3u);

    // The second module lives in a group of its own and has no parent, so whatever it holds after
    // loading comes from the tree.
    owned_group other;
    tq_mod_fill* copy = make_in<tq_mod_fill>(other.get());
    EXPECT_TRUE(copy->load_parameters(tree.get()));
    EXPECT_EQ(fill_colours(copy), fill_colours(s.fill));
    EXPECT_TRUE(copy->has_stroke);
    EXPECT_EQ(copy->caption_text, tq_fill_label_form::dash);
    // The copy is saved before the first tree is edited below; those edits only prepare the
    // comparison.
    kel_owned<kel_data_tree> again(copy->save_parameters());
    // The copy has neither parent nor results.
    ASSERT_NE(tree->delete_child(tree->find_child_named("map_bounds")), nullptr);
    ASSERT_NE(tq_tree_put_list(tree.get(), "mod_dads", kel_dt_integer_list), nullptr);
    ASSERT_TRUE(tree->set_child_integer("input_type", 0) && tree->set_child_integer("class_nb", 0));
    EXPECT_TRUE(again->equals(tree.get()));
}

// One row of the loading table: edit changes a tree that was just saved by a working module, and
// check looks at the module that loaded it.
struct load_case {
    const char* name;
    std::function<void(kel_data_tree&)> edit;
    std::function<void(const tq_mod_fill&)> check;
};

// Values out of range come back into range; an absent "auto_palette"
// switches the palette off; keys of another type are ignored.
TEST(FillModule, LoadingBringsValuesIntoRange) {
    const std::vector<load_case> cases = {
        {"no auto_palette", [](kel_data_tree& t) { (void)t.delete_child(t.find_child_named("auto_palette")); },
         [](const tq_mod_fill& m) { EXPECT_FALSE(m.auto_palette); }},
        {"label form 25", [](kel_data_tree& t) { (void)t.set_child_integer("caption_text", 25); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.caption_text, tq_fill_label_form::brackets); }},
        {"label form 23", [](kel_data_tree& t) { (void)t.set_child_integer("caption_text", 23); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.caption_text, tq_fill_label_form::between); }},
        {"halign 4", [](kel_data_tree& t) { (void)t.set_child_integer("halign", 4); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.halign, 0); }},
        {"halign 3", [](kel_data_tree& t) { (void)t.set_child_integer("halign", 3); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.halign, 3); }},
        {"negative thickness", [](kel_data_tree& t) { (void)t.set_child_double("thickness", -1); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.thickness, 0.0); }},
        // A document's text can hold "nan" and "inf".
        {"thickness not a number", [](kel_data_tree& t) { (void)t.set_child_double("thickness", std::nan("")); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.thickness, 0.0); }},
        {"infinite thickness", [](kel_data_tree& t) { (void)t.set_child_double("thickness", HUGE_VAL); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.thickness, 0.0); }},
        {"text height not a number",
         [](kel_data_tree& t) {
             (void)t.set_child_double("caption_height", std::nan(""));
             (void)t.set_child_boolean("caption_auto_height", 0);
         },
         [](const tq_mod_fill& m) {
             // A height that is not a number becomes 0, and the automatic height goes on even
             // though the tree switches it off, since 0 is of no use as a fixed text height.
             EXPECT_EQ(m.caption_height, 0.0);
             EXPECT_TRUE(m.caption_auto_height);
         }},
        {"digits 0 and -1",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("prj_precision_before", 0);
             (void)t.set_child_integer("prj_precision_after", -1);
         },
         [](const tq_mod_fill& m) {
             // The digits before the point are held between 1 and 10 and those after it between 0
             // and 10, so 0 and -1 come back as 1 and 0.
             EXPECT_EQ(m.precision_before, 1);
             EXPECT_EQ(m.precision_after, 0);
         }},
        {"digits 11",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("prj_precision_before", 11);
             (void)t.set_child_integer("prj_precision_after", 11);
         },
         [](const tq_mod_fill& m) {
             // The same limits from above: 11 is cut to 10 on both sides of the point.
             EXPECT_EQ(m.precision_before, 10);
             EXPECT_EQ(m.precision_after, 10);
         }},
        {"text height -2",
         [](kel_data_tree& t) {
             (void)t.set_child_double("caption_height", -2);
             (void)t.set_child_boolean("caption_auto_height", 0);
         },
         [](const tq_mod_fill& m) {
             // A negative height is treated like one that is not a number: 0, with the automatic
             // height on.
             EXPECT_EQ(m.caption_height, 0.0);
             EXPECT_TRUE(m.caption_auto_height);
         }},
        {"spacing 3 and swatch 13",
         [](kel_data_tree& t) {
             (void)t.set_child_integer("caption_space", 3);
             (void)t.set_child_integer("caption_symb", 13);
         },
         [](const tq_mod_fill& m) {
             // Unknown choices fall back to the defaults of a new module and not to the nearest
             // valid value; 13 gives the square although 12, the wide swatch, is valid.
             EXPECT_EQ(m.caption_space, 1);
             EXPECT_EQ(m.caption_symb, tq_fill_swatch::square);
         }},
        {"wide swatch", [](kel_data_tree& t) { (void)t.set_child_integer("caption_symb", 12); },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.caption_symb, tq_fill_swatch::wide); }},
        {"keys of another type", [](kel_data_tree& t) { (void)t.set_child_integer("has_stroke", 1); },
         [](const tq_mod_fill& m) { EXPECT_FALSE(m.has_stroke); }},
        {"fill list entries of another type",
         [](kel_data_tree& t) {
             // The list already holds the red fill of the source module. A node of another type is
             // added behind it and must be skipped without spoiling the good entry.
             kel_data_tree* list = t.find_child_named("fill_list");
             kel_data_tree* odd = tq_tree_append_node(list, "?", kel_dt_none);
             ASSERT_TRUE(odd && odd->set_integer(4));
         },
         [](const tq_mod_fill& m) { EXPECT_EQ(m.fill_list()->count(), 1u); }},
        // Without a parent the class names stand for the classes.
        {"class names without a parent",
         [](kel_data_tree& t) {
             // The list of names is put into the tree by hand, because the source module has never
             // had named classes.
             kel_data_tree* names = tq_tree_put_list(&t, "user_qual", kel_dt_string_list);
             for (const char* n : {"North", "South"}) ASSERT_TRUE(tq_tree_append_text(names, n, kel_charset_win));
         },
         [](const tq_mod_fill& m) {
             // With no parent to ask, the class count comes from the two names, which also serve
             // as the labels.
             EXPECT_EQ(m.class_nb(), 2);
             // user_labels() is called here through a cast because check receives a const module;
             // the labels are read and not changed.
             EXPECT_EQ(texts_of(const_cast<tq_mod_fill&>(m).user_labels()),
                       (std::vector<std::string>{"North", "South"}));
         }},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_group g;
        tq_mod_fill* source = make_in<tq_mod_fill>(g.get());
        // The one fill gives the saved tree a list with a valid entry, which the row on entries of
        // another type counts on.
        kel_gfill fill;
        fill.color = kel_color_red;
        ASSERT_TRUE(source->append_fill(fill));
        kel_owned<kel_data_tree> tree(source->save_parameters());
        c.edit(*tree);
        // The edited tree is loaded into a new module, so that nothing set on the source can reach
        // the checks except through the tree.
        tq_mod_fill* m = make_in<tq_mod_fill>(g.get());
        // The palette is switched on explicitly before loading, so that finding it off afterwards
        // can only be the work of the load.
        m->auto_palette = true;
        // Loading succeeds in every row: a bad value is corrected or skipped and does not make the
        // whole tree fail.
        EXPECT_TRUE(m->load_parameters(tree.get()));
        c.check(*m);
    }
}

}  // namespace

}  // namespace mod_fill_test
