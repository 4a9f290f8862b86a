// Painting of the map view on a recording device: layer and mark order,
// culling and the clip, the page with its grid and handles, the print
// zone, and the overlay's toggled figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "geometry/screen/cairo_image_device.h"
#include "tests/geometry/devices/recording_devices.h"
#include "tests/view/view_test_support.h"
#include "view/map_view_events/screen_resolution.h"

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

// Each object drawn alone, as a band draws it (through the screen
// resolution onto a cairo image): every pixel it shades lies within its
// pixel reach, so that a band draws every object that shows in its rows;
// and the reach is at most a unit (and the part of the pen the box already
// holds) wider than what is shaded, so that few objects are drawn in two
// bands. Shapes with sharp corners and one crossing into negative device
// units (truncated the other way), pens of odd and even widths, dashed,
// unfilled, and boxes set without the pen.
TEST(PixelReach, EachObjectShadesWithinItsReachAndUpToItsEdges) {
    test_view view;
    view.set_extent_and_device_area(kel_bounds({-20, -20, 0}, {120, 120, 0}), kel_bounds({0, 0, 0}, {240, 240, 0}));
    view.zoom_to_rect(kel_bounds({3.3, 4.1, 0}, {103.3, 104.1, 0}));
    const double scale = view.pixels_per_world;
    ASSERT_GT(scale, 2.0);
    using shape = std::vector<double>;
    const std::pair<const char*, shape> shapes[] = {
        {"square", {10.3, 20.7, 30.9, 20.7, 30.9, 33.2, 10.3, 33.2, 10.3, 20.7}},
        {"spike", {40.2, 50.1, 90.6, 53.4, 40.2, 51.3, 40.2, 50.1}},
        {"zigzag", {20.1, 80.2, 25.7, 95.9, 31.3, 80.2, 36.9, 95.9}},
        {"across the corner", {1.1, 99.9, 8.8, 99.9, 8.8, 110.3, 1.1, 110.3, 1.1, 99.9}},
    };
    struct pen_case {
        int width;  // device units; -1: no outline
        bool dashed;
        bool box_without_pen;
        bool filled;
    };
    const pen_case pens[] = {{-1, false, false, true}, {0, false, false, true}, {1, false, false, true},
                             {2, false, false, false}, {3, false, false, true}, {4, false, true, true},
                             {7, false, true, false},  {8, false, false, true}, {0, true, false, true},
                             {3, true, false, true},   {4, true, true, false}};
    std::vector<kel_vect_object*> objects;
    std::vector<std::string> names;
    std::vector<const pen_case*> styles;
    for (const auto& [name, points] : shapes)
        for (const pen_case& pen : pens) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            EXPECT_TRUE(p->add_points_xy(points.data(), static_cast<std::uint32_t>(points.size() / 2)));
            if (pen.filled) p->set_fill_color(kel_color_pool_get_rgb(30, 140, 90));
            if (pen.width >= 0) {
                // Half a unit over the width: truncated to it.
                p->set_thickness(pen.width == 0 ? 0 : (pen.width + 0.5) / scale);
                p->set_stroke_color(kel_color_pool_get_rgb(120, 20, 20));
                if (pen.dashed) {
                    auto dash = kel_make<kel_gdash>();
                    dash->add_length(3.0f);
                    dash->add_length(2.0f);
                    p->set_dash(dash->desc_list);
                }
                if (pen.box_without_pen) p->shrink_bounds_by_stroke();
            }
            objects.push_back(p);
            names.push_back(std::string(name) + " pen " + std::to_string(pen.width) + (pen.dashed ? " dashed" : "") +
                            (pen.box_without_pen ? " box without pen" : "") + (pen.filled ? "" : " unfilled"));
            styles.push_back(&pen);
        }
    add_layer(view, objects);

    // The image reaches past the device area's top left corner.
    const kel_device_rect area{-40, -40, 300, 300};
    const kel_bounds box({double(area.x), double(area.y), 0},
                         {double(area.x + area.width), double(area.y + area.height), 0});
    constexpr kel_map_view::pixel_reach none, everywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::vector<std::vector<kel_map_view::pixel_reach>> reach(
            1, std::vector<kel_map_view::pixel_reach>(objects.size(), none));
        reach[0][i] = everywhere;
        kel_screen_image image(area.x, area.y, area.width, area.height);
        {
            kel_cairo_image_device device(image);
            kel_screen_resolution_device screen(device);
            view.paint_kept_band(screen, box, area, reach, 1, kel_paint_detail::screen);
            EXPECT_FALSE(device.missed());
        }
        // The box of the shaded pixels.
        const std::vector<std::uint8_t> rgb = image.rgb();
        std::int32_t x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (std::int32_t row = 0; row < area.height; ++row)
            for (std::int32_t column = 0; column < area.width; ++column) {
                const std::size_t at = (std::size_t(row) * area.width + column) * 3;
                if (rgb[at] == 255 && rgb[at + 1] == 255 && rgb[at + 2] == 255) continue;
                x0 = std::min(x0, area.x + column);
                x1 = std::max(x1, area.x + column);
                y0 = std::min(y0, area.y + row);
                y1 = std::max(y1, area.y + row);
            }
        // An open line without a pen draws nothing.
        if (styles[i]->width < 0 && x1 < x0) continue;
        ASSERT_LE(x0, x1) << "nothing drawn";
        const kel_map_view::pixel_reach r = view.pixel_reach_of(*objects[i]);
        EXPECT_LE(r.x0, x0);
        EXPECT_LE(r.y0, y0);
        EXPECT_GE(r.x1, x1);
        EXPECT_GE(r.y1, y1);
        // The box holds half the pen besides the vertices, and the reach
        // adds it all the same; a dash may end short of a corner, and the
        // sharp tip of a fill shade too little of its last pixel to show.
        if (styles[i]->dashed) continue;
        const int slack = styles[i]->width < 0 ? 2 : 1 + (styles[i]->box_without_pen ? 0 : styles[i]->width);
        EXPECT_GE(r.x0, x0 - slack);
        EXPECT_GE(r.y0, y0 - slack);
        EXPECT_LE(r.x1, x1 + slack);
        EXPECT_LE(r.y1, y1 + slack);
    }
}

// The plan of the bands chooses for each band the objects whose pixel
// reach meets its rows (and the box's columns), layer after layer in list
// order, leaving out hidden layers, objects outside the box and shapes
// under half a unit: a band painted from its chosen objects has the
// pixels of the band painted by a walk over every object with the reach.
// Squares of many sizes and pens (a few below half a unit, some beyond
// the box) on a mapping that is not the fitted one; a hidden layer in the
// middle.
TEST(BandPlan, EachBandChoosesTheObjectsReachingItsRowsInListOrder) {
    test_view view;
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {200, 160, 0}));
    view.zoom_to_rect(kel_bounds({-3.7, 2.9, 0}, {96.3, 102.9, 0}));
    std::vector<std::vector<kel_vect_object*>> layers(3);
    for (int k = 0; k < 420; ++k) {
        const double side = k % 17 == 0 ? 0.1 : 1.0 + (k * 7 % 11);
        kel_vpoly* p = square((k * 37) % 110 - 6.3, (k * 53) % 108 - 4.1, side);
        p->set_fill_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(k * 29 % 255), 120, 200));
        if (k % 3 != 0) {
            p->set_thickness((k % 5) * 0.6);
            p->set_stroke_color(kel_color_pool_get_rgb(40, static_cast<std::uint8_t>(k * 13 % 255), 40));
        }
        layers[std::size_t(k % 3)].push_back(p);
    }
    for (const auto& objects : layers) add_layer(view, objects);
    view.hide_layer(kel_view_model::layer_of(view.get_layers().next_node(view.get_layers().first_node()))->number);

    const kel_device_rect box{0, 0, 200, 160};
    const kel_map_view::band_plan plan = view.kept_bands(box, 3, 5, 4, 8);
    const std::size_t bands = plan.edges.size() - 1;
    ASSERT_GE(bands, 2u);
    ASSERT_EQ(plan.chosen.size(), bands);
    ASSERT_EQ(plan.starts.size(), bands);
    const double least = 0.5 * view.world_per_pixel;
    std::size_t drawn = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        SCOPED_TRACE(b);
        const std::int32_t y0 = plan.edges[b], y1 = plan.edges[b + 1];
        ASSERT_EQ(plan.starts[b].size(), 4u);
        std::size_t l = 0;
        for (kel_list_node* n = view.get_layers().first_node(); n; n = view.get_layers().next_node(n), ++l) {
            SCOPED_TRACE(l);
            const kel_vlayer* layer = kel_view_model::layer_of(n);
            std::vector<kel_vect_object*> expected;
            if (l != 1)
                for (kel_vect_object* o : *layer->objects) {
                    const kel_map_view::pixel_reach r = view.pixel_reach_of(*o);
                    if (o->bounds.width() < least && o->bounds.height() < least) continue;
                    if (r.x1 < box.x || r.x0 >= box.x + box.width || r.y1 < y0 || r.y0 >= y1) continue;
                    expected.push_back(o);
                }
            const std::vector<kel_vect_object*> chosen(plan.chosen[b].begin() + plan.starts[b][l],
                                                       plan.chosen[b].begin() + plan.starts[b][l + 1]);
            EXPECT_EQ(chosen, expected);
        }
        drawn += plan.chosen[b].size();

        // Painted from the chosen objects and by the walk with the reach.
        const kel_bounds whole({0, 0, 0}, {200, 160, 0});
        kel_screen_image chosen_image(0, 0, 200, 160), walked_image(0, 0, 200, 160);
        {
            kel_cairo_image_device device(chosen_image);
            kel_screen_resolution_device screen(device);
            view.paint_kept_band(screen, whole, plan, b, 3, kel_paint_detail::screen);
        }
        {
            kel_cairo_image_device device(walked_image);
            kel_screen_resolution_device screen(device);
            view.paint_kept_band(screen, whole, {0, y0, 200, y1 - y0}, plan.reach, 3, kel_paint_detail::screen);
        }
        const std::vector<std::uint8_t> a = chosen_image.rgb(), w = walked_image.rgb();
        const std::size_t from = std::size_t(y0) * 200 * 3, to = std::size_t(y1) * 200 * 3;
        EXPECT_TRUE(std::equal(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(to),
                               w.begin() + std::ptrdiff_t(from)));
    }
    EXPECT_EQ(plan.drawn, drawn);
    EXPECT_GT(plan.drawn, plan.objects) << "some squares reach two bands";
}

// The plan worked out in runs on several threads (the runs taken in any
// order) is the plan worked out on one: the same reach, edges and chosen
// objects. An object is marked shared in each band it is chosen for
// exactly when another band chooses it too. Enough squares for several
// runs, a hidden layer between two shown ones.
TEST(BandPlan, WorkedOutOnSeveralThreadsIsThePlanOfOne) {
    test_view view;
    view.set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {300, 240, 0}));
    view.zoom_to_rect(kel_bounds({-2.3, 1.7, 0}, {97.7, 101.7, 0}));
    std::vector<std::vector<kel_vect_object*>> layers(3);
    for (int k = 0; k < 12000; ++k) {
        kel_vpoly* p = square((k * 37) % 104 - 2.0, (k * 53) % 103 - 1.5, 0.4 + (k * 7 % 9) * 0.5);
        p->set_fill_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(k % 255), 100, 50));
        if (k % 4 != 0) {
            p->set_thickness((k % 3) * 0.5);
            p->set_stroke_color(kel_color_pool_get_rgb(10, 20, 30));
        }
        layers[std::size_t(k % 3)].push_back(p);
    }
    for (const auto& objects : layers) add_layer(view, objects);
    view.hide_layer(kel_view_model::layer_of(view.get_layers().next_node(view.get_layers().first_node()))->number);

    const kel_device_rect box{0, 0, 300, 240};
    std::size_t jobs_run = 0;
    const kel_map_view::job_runner on_threads = [&](const std::vector<std::function<void()>>& jobs) {
        jobs_run += jobs.size();
        std::atomic<std::size_t> next{0};
        auto take = [&] {
            for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) jobs[jobs.size() - 1 - j]();
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) threads.emplace_back(take);
        take();
        for (std::thread& t : threads) t.join();
    };
    const kel_map_view::band_plan one = view.kept_bands(box, 3, 8, 4, 8);
    const kel_map_view::band_plan several = view.kept_bands(box, 3, 8, 4, 8, on_threads);
    EXPECT_GE(jobs_run, 4u) << "runs of objects given to the runner";
    ASSERT_GE(one.edges.size(), 3u);
    EXPECT_EQ(several.edges, one.edges);
    EXPECT_EQ(several.chosen, one.chosen);
    EXPECT_EQ(several.starts, one.starts);
    EXPECT_EQ(several.shared, one.shared);
    EXPECT_EQ(several.drawn, one.drawn);
    EXPECT_EQ(several.objects, one.objects);
    ASSERT_EQ(several.reach.size(), one.reach.size());
    for (std::size_t l = 0; l < one.reach.size(); ++l) {
        ASSERT_EQ(several.reach[l].size(), one.reach[l].size());
        for (std::size_t k = 0; k < one.reach[l].size(); ++k) {
            const auto &a = several.reach[l][k], &b = one.reach[l][k];
            ASSERT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << l << " " << k;
        }
    }
    EXPECT_TRUE(one.reach[1].empty()) << "the hidden layer";
    // Shared: chosen by another band as well.
    std::map<const kel_vect_object*, int> bands_of;
    for (const auto& chosen : one.chosen)
        for (const kel_vect_object* o : chosen) ++bands_of[o];
    std::size_t shared = 0;
    for (std::size_t b = 0; b < one.chosen.size(); ++b) {
        ASSERT_EQ(one.shared[b].size(), one.chosen[b].size());
        for (std::size_t i = 0; i < one.chosen[b].size(); ++i) {
            EXPECT_EQ(one.shared[b][i] != 0, bands_of[one.chosen[b][i]] > 1);
            shared += one.shared[b][i];
        }
    }
    EXPECT_GT(shared, 0u);
}

}  // namespace
