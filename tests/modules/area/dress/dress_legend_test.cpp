// The outlines module's legend: the "dress" element with its keys in their
// order, the sample chosen by the kinds met and the two switches, and the
// legend as the Displaying module composes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/dress/mod_dress.h"
#include "tests/modules/area/dress/dress_test_support.h"
#include "tests/modules/area/page/page_test_support.h"

namespace {

using texts = std::vector<std::string>;
using k = test_box::kind;

// Children are numbered from 1. A null list gives an empty vector, so a missing key shows up as a
// failed comparison instead of a crash, but can't be told from an empty list.
std::vector<std::int32_t> integers_of(kel_data_tree* list) {
    std::vector<std::int32_t> out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

// Follows the same rules as integers_of: numbering from 1, and an empty result for a null list.
texts strings_of(kel_data_tree* list) {
    texts out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(utf8(list->child_at(i)->get_string()));
    return out;
}

// One map of unit boxes of the kinds given, side by side.
void map_of(dress_setup& s, std::vector<k> shapes) {
    // The shapes are captured by copy because the map is built during the run, after map_of has
    // returned. x starts at 0 on each build, so a second run gives the same map.
    s.maps[0]->build = [shapes](kel_vect_list& map) {
        double x = 0;
        for (k shape : shapes) {
            // Each box is 1 wide and 1 high and starts where the last one ended, so four kinds
            // make a map of 4 by 1.
            auto* box = kel_create<test_box>(x, 0.0, x + 1.0, 1.0);
            box->shape = shape;
            map.append_object(box);
            x += 1;
        }
    };
}

// The element: its keys in their order, the title, the legend text, the
// text height at 1.7 % of the drawing's larger side, one row.
TEST(DressLegend, TheElementAndItsKeys) {
    dress_setup s;
    map_of(s, {k::closed_poly, k::closed_poly, k::closed_poly, k::closed_poly});
    s.dress->show_caption = true;
    s.dress->right_pos = false;
    s.dress->back_square = false;
    s.dress->caption_space = 2;
    s.dress->text_color()->color = kel_color_blue;
    (void)s.dress->title()->set_utf8("Borders");
    (void)s.dress->user_text()->set_utf8("Counties");
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.dress));

    kel_data_tree* legend = s.dress->legend_tree();
    ASSERT_EQ(legend->child_count(), 1u);
    kel_data_tree* element = legend->child_at(1);
    EXPECT_EQ(utf8(element->name), "dress");
    EXPECT_TRUE(element->is_type(kel_dt_untyped_list));
    // Compares names and order together: a key that is added, dropped or moved fails here.
    EXPECT_EQ(child_names(element), (texts{"title", "symb_pos", "strings", "symb_auto_size", "text_color", "right_pos",
                                           "back_square", "font", "auto_height", "height", "space"}));
    EXPECT_EQ(utf8(element->get_child_string("title")), "Borders");
    // The legend has a single row, so symb_pos and strings hold one entry each; the two lists
    // describe the same row.
    EXPECT_EQ(integers_of(element->find_child_named("symb_pos")), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(strings_of(element->find_child_named("strings")), (texts{"Counties"}));
    EXPECT_EQ(element->find_child_named("symb_auto_size")->get_boolean(), 1);
    EXPECT_EQ(element->find_child_named("text_color")->stroke_value()->color, kel_color_blue);
    EXPECT_EQ(element->find_child_named("right_pos")->get_boolean(), 0);
    EXPECT_EQ(element->find_child_named("back_square")->get_boolean(), 0);
    EXPECT_EQ(utf8(element->get_child_string("font")), "family:Arial-face:medium-size:12");
    EXPECT_EQ(element->find_child_named("auto_height")->get_boolean(), 1);
    // The four boxes measure 4 by 1, so the larger side is 4 and the height 0.017 * 4 = 0.068.
    EXPECT_NEAR(element->find_child_named("height")->get_double(), 0.017 * 4, 1e-12);
    // The automatic height is also written back to the module's own field, not just to the
    // element.
    EXPECT_NEAR(s.dress->caption_height, 0.017 * 4, 1e-12);
    EXPECT_EQ(element->get_child_integer("space"), 2);
    EXPECT_EQ(s.dress->legend_graphics()->count(), 1u);

    // A height given by hand stays; a hidden legend is not built.
    s.dress->caption_auto_height = false;
    // With the automatic height switched off, the second run must leave this 7 alone instead of
    // replacing it with 0.068.
    s.dress->caption_height = 7;
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.dress->legend_tree()->child_at(1)->find_child_named("height")->get_double(), 7.0);
    s.dress->show_caption = false;
    ASSERT_TRUE(s.run());
    // Hiding the legend empties the tree and the graphics left by the earlier runs; both objects
    // still exist and can be asked for their count.
    EXPECT_EQ(s.dress->legend_tree()->child_count(), 0u);
    EXPECT_EQ(s.dress->legend_graphics()->count(), 0u);
}

// square and wide are both rectangles and differ only in their width; none means that the legend
// has no row.
enum class sample { none, square, wide, line, point };

// The three switches go to has_fill, has_stroke and symb_square. The last one matters only where a
// rectangle is expected.
struct symbol_case {
    const char* name;
    std::vector<k> shapes;
    bool filled, outlined, square;
    sample expected;
};

// The sample for every row of the choice: rectangle, zigzag or point in
// the style of the module, or none (then no row at all).
TEST(DressLegend, TheSampleFollowsTheKindsAndTheSwitches) {
    // Surfaces come first: a rectangle if filled, otherwise a line if outlined, otherwise nothing.
    // Without surfaces, lines give a line sample if outlined. Points give a point if filled or
    // outlined, unless an outlined line has already taken the row; so points and lines with fill
    // alone end at the point.
    const std::vector<symbol_case> cases = {
        {"surfaces, filled and outlined", {k::closed_poly}, true, true, true, sample::square},
        {"surfaces, filled, wide swatch", {k::rect}, true, true, false, sample::wide},
        {"every kind, filled, no outline", {k::point, k::open_poly, k::closed_poly}, true, false, true, sample::square},
        {"surfaces, outlined only", {k::closed_poly, k::point}, false, true, true, sample::line},
        {"surfaces, neither", {k::closed_poly}, false, false, true, sample::none},
        {"points, filled", {k::point}, true, false, true, sample::point},
        {"points, outlined", {k::point}, false, true, true, sample::point},
        {"points, neither", {k::point}, false, false, true, sample::none},
        {"points and lines, outlined", {k::point, k::open_poly}, true, true, true, sample::line},
        {"points and lines, filled only", {k::open_poly, k::point}, true, false, true, sample::point},
        {"lines, outlined", {k::open_poly}, false, true, true, sample::line},
        {"lines, filled only", {k::open_poly}, true, false, true, sample::none},
        {"nothing of the three", {k::plain}, true, true, true, sample::none},
    };
    for (const symbol_case& c : cases) {
        SCOPED_TRACE(c.name);
        dress_setup s;
        map_of(s, c.shapes);
        s.dress->show_caption = true;
        s.dress->has_fill = c.filled;
        s.dress->has_stroke = c.outlined;
        s.dress->symb_square = c.square;
        // The values set from here on are distinctive so that they can be found again on the
        // sample: thickness 0.2, a red stroke with two dash lengths, and a grey fill hatched at 45
        // degrees.
        s.dress->size = 0.2;
        s.dress->stroke()->color = kel_color_red;
        s.dress->stroke()->add_length(1.0f);
        s.dress->stroke()->add_length(0.5f);
        s.dress->fill()->color = kel_color_grey;
        s.dress->fill()->set_angles(45, 0);
        s.dress->fill()->add_line1(0.25f);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.dress));

        kel_data_tree* element = s.dress->legend_tree()->child_at(1);
        ASSERT_NE(element, nullptr);
        kel_vect_list* graphics = s.dress->legend_graphics();
        // Without a sample the element itself remains, but its row lists are empty, so no text
        // stands without a symbol.
        if (c.expected == sample::none) {
            EXPECT_EQ(graphics->count(), 0u);
            EXPECT_EQ(element->find_child_named("symb_pos")->child_count(), 0u);
            EXPECT_EQ(element->find_child_named("strings")->child_count(), 0u);
            continue;
        }
        ASSERT_EQ(graphics->count(), 1u);
        // No legend text was set, yet the row has its entry: one empty string, as opposed to no
        // string at all.
        EXPECT_EQ(strings_of(element->find_child_named("strings")), (texts{""}));
        kel_vect_object* symbol = graphics->first_object();
        switch (c.expected) {
            case sample::square:
            case sample::wide: {
                auto* rect = dynamic_cast<kel_vrect*>(symbol);
                ASSERT_NE(rect, nullptr);
                // Rectangles are centred on the origin and 1 high. The square one spans x from
                // -0.5 to 0.5, the wide one from -1 to 1.
                const double half = c.expected == sample::square ? 0.5 : 1.0;
                EXPECT_TRUE(page_test::near(rect->inner_bounds().min, {-half, -0.5, 0}));
                EXPECT_TRUE(page_test::near(rect->inner_bounds().max, {half, 0.5, 0}));
                break;
            }
            case sample::line: {
                auto* line = dynamic_cast<kel_vpoly*>(symbol);
                ASSERT_NE(line, nullptr);
                ASSERT_EQ(line->count(), 4u);
                EXPECT_FALSE(line->is_closed());
                // The zigzag goes up, down and up again in steps of 1, covering 3 by 1 in all, and
                // stays open.
                const kel_vector corners[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
                for (std::uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(page_test::near(line->get_point(i), corners[i])) << i;
                break;
            }
            case sample::point:
                ASSERT_NE(dynamic_cast<kel_vpoint*>(symbol), nullptr);
                EXPECT_TRUE(page_test::near(symbol->get_anchor_point(), {1, 1, 0}));
                break;
            case sample::none:
                break;
        }
        // The outline's style when outlines are drawn, the fill's when
        // objects are filled (a line sample is never filled).
        const bool stroked = c.outlined;
        const bool filled = c.filled && c.expected != sample::line;
        // Checks both directions, a style where one is due and none where it isn't, and stops
        // before a null stroke could be read below.
        ASSERT_EQ(symbol->get_stroke_color() != nullptr, stroked);
        if (stroked) {
            EXPECT_EQ(symbol->get_stroke_color()->color, kel_color_red);
            ASSERT_NE(symbol->get_dash(), nullptr);
            EXPECT_EQ(symbol->get_dash()->length_count(), 2u);
            // The thickness is compared for rectangles and lines only; a point sample is left out.
            if (c.expected != sample::point) {
                EXPECT_EQ(symbol->get_thickness()->width, 0.2);
            }
        }
        ASSERT_EQ(symbol->get_fill_color() != nullptr, filled);
        if (filled) {
            EXPECT_EQ(symbol->get_fill_color()->color, kel_color_grey);
            ASSERT_NE(symbol->get_hatch(), nullptr);
            EXPECT_EQ(symbol->get_hatch()->angle1, 45.0);
        }
    }
}

// The Displaying module shows the legend of the outlines beside the map:
// the title, the sample and the text, also when the text is empty; without
// a sample there is no legend.
TEST(DressLegend, ComposedOnThePage) {
    // outlined sets has_stroke, the only style switch this test touches. shown lists the texts in
    // the order in which they stand in the legend.
    struct page_case {
        const char* name;
        std::string text;
        bool outlined;
        texts shown;  // the texts of the legend; empty: no legend layer
    };
    const std::vector<page_case> cases = {
        {"a text", "County borders", true, {"Outlines", "County borders"}},
        {"an empty text", "", true, {"Outlines", ""}},
        {"no sample", "County borders", false, {}},
    };
    for (const page_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_test::module_on_page page;
        auto* map = make_in<object_map>(page.g.get());
        auto* dress = make_in<tq_mod_dress>(page.g.get());
        // can_feed is asked before the second link is made, so a refusal by the page module is
        // reported here and not as a failed run.
        ASSERT_TRUE(map->link_child(dress) && dress->can_feed(page.m) && dress->link_child(page.m));
        map->build = [](kel_vect_list& list) {
            list.append_object(page_test::rectangle(0, 0, 1000, 500));
            list.append_object(page_test::rectangle(1000, 0, 1500, 500));
        };
        dress->show_caption = true;
        dress->has_stroke = c.outlined;
        (void)dress->user_text()->set_utf8(c.text.c_str());
        // Only the page module is run; the map and the outlines compute through their links.
        page.m->run();
        ASSERT_TRUE(page.m->is_done()) << ::testing::PrintToString(messages_of(*page.m));

        // The record kept for the outlines names two layers: map_layer leads to the drawn objects
        // and item_layer to the legend group.
        const tq_layer* record = page.m->find_record(dress);
        ASSERT_NE(record, nullptr);
        kel_vlayer* drawn = page_test::layer(page.page.view, record->map_layer);
        ASSERT_NE(drawn, nullptr);
        // Holds for each case, including the one without a sample: a missing legend doesn't keep
        // the map from being drawn.
        EXPECT_EQ(drawn->objects->count(), 2u);
        kel_vgroup* legend = page_test::group_of(page.page.view, record->item_layer);
        if (c.shown.empty()) {
            // The text "County borders" is set in this case too, but without a sample it doesn't
            // bring up a legend.
            EXPECT_EQ(legend, nullptr);
            continue;
        }
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(page_test::texts_of(legend), c.shown);
        // The zigzag, scaled to the text height.
        const auto samples = page_test::members_of<kel_vpoly>(legend);
        // Exactly one polygon object may be in the legend. Its size isn't checked because it
        // depends on the text height; the open shape and the four points identify the zigzag.
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_FALSE(samples[0]->is_closed());
        EXPECT_EQ(samples[0]->count(), 4u);
    }
}

}  // namespace
