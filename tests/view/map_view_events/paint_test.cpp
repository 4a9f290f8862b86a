// Painting of the map view on a recording device: layer and mark order,
// culling and the clip, the page with its grid and handles, the print
// zone, and the overlay's toggled figures.
#include <gtest/gtest.h>

#include "tests/geometry/devices/recording_devices.h"
#include "tests/view/view_test_support.h"

namespace {

using namespace view_test;

// Counts the calls that start with the word.
std::size_t count(const recording_screen& dc, const std::string& word) { return dc.starting(word).size(); }

// The index of the first call equal to the text, or -1.
long index_of(const recording_screen& dc, const std::string& text) {
    for (std::size_t i = 0; i < dc.calls.size(); ++i)
        if (dc.calls[i] == text) return static_cast<long>(i);
    return -1;
}

std::string polygon_of(const test_view& view, const kel_vpoly& p) {
    std::string s = "polygon";
    for (std::uint32_t i = 0; i < p.count(); ++i) {
        kel_vector d;
        view.world_to_device_point(p.get_point(i), d);
        s += " " + std::to_string(static_cast<int>(d.x)) + "," + std::to_string(static_cast<int>(d.y));
    }
    return s;
}

TEST(Paint, MarksFollowTheirLayerAndHiddenLayersAreSkipped) {
    test_view view;
    kel_vpoly* low = square(10, 10, 20, "low");
    kel_vpoly* hidden = square(40, 10, 20, "hidden");
    kel_vpoly* high = square(15, 15, 20, "high");
    kel_vpoly* far = square(80, 80, 5, "far");
    add_layer(view, {low});
    kel_vlayer* h = add_layer(view, {hidden});
    add_layer(view, {high, far});
    view.select_all(false, false, false);
    view.hide_layer(h->number);

    recording_screen dc;
    view.paint_area(dc, kel_bounds({0, 50, 0}, {50, 100, 0}));  // the lower left quarter
    const std::string low_shape = polygon_of(view, *low), high_shape = polygon_of(view, *high);
    // Each selected object is drawn twice: itself, then its mark.
    long first_low = index_of(dc, low_shape);
    ASSERT_GE(first_low, 0);
    long mark_low = -1, first_high = index_of(dc, high_shape);
    for (std::size_t i = first_low + 1; i < dc.calls.size(); ++i)
        if (dc.calls[i] == low_shape) mark_low = static_cast<long>(i);
    EXPECT_LT(first_low, mark_low);
    EXPECT_LT(mark_low, first_high) << "the low layer's mark comes before the next layer";
    EXPECT_EQ(index_of(dc, polygon_of(view, *hidden)), -1) << "a hidden layer is drawn in neither pass";
    EXPECT_EQ(index_of(dc, polygon_of(view, *far)), -1) << "culled: far outside the painted box";
    // The clip is the box grown by 5 units, and it is lifted at the end.
    EXPECT_EQ(dc.starting("clip")[0], "clip -5,45 55,45 55,105 -5,105");
    EXPECT_EQ(dc.calls.back(), "unclip");
}

TEST(Paint, PageHasDeskShadowSheetGridAndHandlesOnItsCorners) {
    test_view view;
    view.set_page_mode(true);
    view.set_page_bounds(kel_bounds({0, 0, 0}, {400, 200, 0}));
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {400, 200, 0}), kel_bounds({0, 0, 0}, {400, 200, 0}));
    view.zoom_to_rect(kel_bounds({0, 0, 0}, {400, 200, 0}));
    view.show_grid = true;
    recording_screen dc;
    view.paint_area(dc, kel_bounds({0, 0, 0}, {400, 200, 0}));
    const std::vector<std::string> rects = dc.starting("rectangle");
    ASSERT_GE(rects.size(), 4u);
    EXPECT_EQ(rects[1], "rectangle -2000,-2000 4400x4200");
    EXPECT_EQ(rects[2], "rectangle 10,10 400x200");
    EXPECT_EQ(rects[3], "rectangle 0,0 400x200");
    // Step 400 / 100 = 4: 101 vertical and 51 horizontal lines, far edges
    // included.
    EXPECT_EQ(count(dc, "line "), 101u + 51u);
    EXPECT_GE(index_of(dc, "line 400,0 400,200"), 0);
    EXPECT_GE(index_of(dc, "line 0,0 400,0"), 0);
    EXPECT_EQ(view.corner_handles[0]->position, kel_vector(0, 200, 0));
    EXPECT_EQ(view.corner_handles[2]->position, kel_vector(400, 0, 0));

    view.show_grid = false;
    recording_screen plain;
    view.paint_area(plain, kel_bounds({0, 0, 0}, {400, 200, 0}));
    EXPECT_EQ(count(plain, "line "), 0u);
}

TEST(Paint, PrintZoneIsWhiteOnGreyWithItsOutlineAndHandlesOnTop) {
    test_view view;
    view.print_zone_selecting = true;
    view.corner_handles[0]->set_position(20, 80);
    view.corner_handles[1]->set_position(60, 80);
    view.corner_handles[2]->set_position(60, 40);
    view.corner_handles[3]->set_position(20, 40);
    recording_screen dc;
    view.paint_area(dc, kel_bounds({0, 0, 0}, {100, 100, 0}));
    EXPECT_EQ(dc.starting("brush")[0], "brush 192,192,192");
    EXPECT_EQ(dc.starting("rectangle")[1], "rectangle 20,20 40x40");
    recording_screen over;
    view.paint_feedback(over);
    EXPECT_EQ(count(over, "rectangle 20,20 40x40"), 2u) << "under-stroke, then the outline";
    EXPECT_EQ(count(over, "rectangle"), 2u + 4u);
}

TEST(Overlay, TogglingTwiceTakesAFigureAwayAndAWholeRepaintWipesAll) {
    test_view view;
    const kel_overlay_figure band = kel_overlay_figure::rectangle(10, 10, 30, 20, kel_pen_style::short_dash);
    const kel_overlay_figure other = kel_overlay_figure::line(0, 0, 50, 50);
    view.toggle_figure(band);
    view.toggle_figure(other);
    EXPECT_EQ(view.overlay().figures().size(), 2u);
    view.toggle_figure(band);
    ASSERT_EQ(view.overlay().figures().size(), 1u);
    EXPECT_EQ(view.overlay().figures()[0], other);

    recording_screen dc;
    view.paint_feedback(dc);
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"brush none", "pen solid 3 255,255,255 round", "lines 0,0 50,50",
                                                  "pen solid 1 0,0,0 round", "lines 0,0 50,50"}));
    view.overlay().wipe();
    EXPECT_TRUE(view.overlay().empty());
}

TEST(Handles, FoundWithinTheirSquareAndReorderedWhenTurnedInsideOut) {
    test_view view;  // one device unit per world unit
    auto place = [&](double x0, double y0, double x1, double y1) {
        view.corner_handles[0]->set_position(x0, y1);
        view.corner_handles[1]->set_position(x1, y1);
        view.corner_handles[2]->set_position(x1, y0);
        view.corner_handles[3]->set_position(x0, y0);
    };
    place(20, 20, 60, 50);
    EXPECT_EQ(view.find_handle_at({65, 55, 0}), view.corner_handles[1].get()) << "bounds included";
    EXPECT_EQ(view.find_handle_at({66, 55, 0}), nullptr);
    EXPECT_TRUE(view.is_inside_corner_handles({20, 50, 0}));
    EXPECT_FALSE(view.is_inside_corner_handles({19, 30, 0}));

    // Handle 0 dragged past handle 2, right and down.
    kel_wxdom_handle* dragged = view.corner_handles[0].get();
    dragged->set_position(80, 10);
    view.corner_handles[1]->set_position(60, 10);
    view.corner_handles[3]->set_position(80, 20);
    view.order_corner_handles();
    EXPECT_EQ(view.corner_handles[0]->position, kel_vector(60, 20, 0));
    EXPECT_EQ(view.corner_handles[2]->position, kel_vector(80, 10, 0));
    EXPECT_EQ(view.corner_handles[2].get(), dragged) << "the dragged handle keeps its corner";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view.corner_handles[i]->index, i);

    // Drawing a handle twice leaves nothing on the screen.
    view.corner_handles[1]->draw();
    ASSERT_EQ(view.overlay().figures().size(), 1u);
    EXPECT_EQ(view.overlay().figures()[0].kind, kel_overlay_figure::shape::handle);
    view.corner_handles[1]->draw();
    EXPECT_TRUE(view.overlay().empty());
}

TEST(Paint, DisplayOrderComparesLayersThenPlaces) {
    test_view view;
    kel_vpoly* a = square(0, 0, 1);
    kel_vpoly* b = square(2, 0, 1);
    kel_vpoly* c = square(4, 0, 1);
    add_layer(view, {a, b});
    add_layer(view, {c});
    EXPECT_EQ(kel_map_view::compare_display_order(a, b), -1);
    EXPECT_EQ(kel_map_view::compare_display_order(c, b), 1);
    EXPECT_EQ(kel_map_view::compare_display_order(a, a), 0);
}

}  // namespace
