// World-to-device mapping, zoom and fitting of the view model, against
// cases worked out by hand.
#include <gtest/gtest.h>

#include <random>

#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/test_objects.h"

namespace {

using geometry_test::bounds_2d;
using geometry_test::expect_box_near;

// An extent of 400 x 300 world units around (-100, -50), a device area of
// 400 x 300 at (10, 20) and zoom 1.6: 4 device units per world unit, the
// visible rectangle (0, 0)-(100, 75).
void offset_mapping(kel_view_model& view) {
    view.set_mapping(bounds_2d(10, 20, 410, 320), bounds_2d(-100, -50, 300, 250), bounds_2d(0, 0, 100, 75), 1.6);
}

TEST(Mapping, ScaleAndScrollState) {
    kel_view_model view;
    view.set_extent_and_device_area(bounds_2d(0, 0, 2000, 1000), bounds_2d(0, 0, 1000, 500));
    EXPECT_DOUBLE_EQ(view.pixels_per_world, 0.5);
    EXPECT_DOUBLE_EQ(view.world_per_pixel, 2.0);
    EXPECT_DOUBLE_EQ(view.hit_tolerance, 20.0);
    expect_box_near(view.visible_rect, 0, 0, 2000, 1000);
    EXPECT_EQ(view.hscroll_range, 1000);
    EXPECT_EQ(view.vscroll_range, 500);
    EXPECT_EQ(view.hscroll_thumb, 999) << "everything fits: the bar stays active";
    EXPECT_EQ(view.vscroll_thumb, 499);
    view.fixed_horizontal_scroll = true;
    view.update_mapping();
    EXPECT_EQ(view.hscroll_thumb, 1000);
    EXPECT_EQ(view.vscroll_thumb, 499);

    offset_mapping(view);
    EXPECT_DOUBLE_EQ(view.pixels_per_world, 4.0);
    EXPECT_DOUBLE_EQ(view.hit_tolerance, 2.5);
    expect_box_near(view.visible_rect, 0, 0, 100, 75);
    EXPECT_EQ(view.hscroll_range, 1600);
    EXPECT_EQ(view.vscroll_range, 1200);
    EXPECT_EQ(view.hscroll_position, 400);
    EXPECT_EQ(view.vscroll_position, 700);

    // Degenerate inputs leave the mapping as it was.
    view.set_device_area(bounds_2d(0, 0, 0, 300));
    EXPECT_DOUBLE_EQ(view.pixels_per_world, 4.0);
    expect_box_near(view.visible_rect, 0, 0, 100, 75);
}

TEST(Mapping, HandWorkedPoints) {
    struct row {
        kel_vector world;
        kel_vector flipped;  // keep-y off: device y grows downwards
        kel_vector kept;     // keep-y on
    };
    const std::vector<row> rows = {
        {{0, 75}, {10, 20}, {10, 320}},                                              // top-left of V
        {{100, 0}, {410, 320}, {410, 20}},                                           // bottom-right of V
        {{25, 50}, {110, 120}, {110, 220}},      {{-10, 80}, {-30, 0}, {-30, 340}},  // outside V
        {{50, 37.5, 9}, {210, 170}, {210, 170}},                                     // the middle; z dropped
    };
    kel_view_model view;
    offset_mapping(view);
    for (const row& r : rows) {
        for (bool keep : {false, true}) {
            view.set_keep_y_direction(keep);
            const kel_vector expected = keep ? r.kept : r.flipped;
            kel_vector device, back;
            view.world_to_device_point(r.world, device);
            EXPECT_NEAR(device.x, expected.x, 1e-9) << r.world.x << "," << r.world.y << " keep " << keep;
            EXPECT_NEAR(device.y, expected.y, 1e-9) << r.world.x << "," << r.world.y << " keep " << keep;
            EXPECT_EQ(device.z, 0.0);
            view.device_to_world_point(device, back);
            EXPECT_NEAR(back.x, r.world.x, 1e-9);
            EXPECT_NEAR(back.y, r.world.y, 1e-9);
        }
    }

    // Boxes keep min below max either way.
    kel_bounds device, world;
    view.set_keep_y_direction(false);
    view.world_to_device_rect(bounds_2d(25, 50, 100, 75), device);
    expect_box_near(device, 110, 20, 410, 120, "flipped");
    view.device_to_world_rect(device, world);
    expect_box_near(world, 25, 50, 100, 75, "flipped back");
    view.set_keep_y_direction(true);
    view.world_to_device_rect(bounds_2d(25, 50, 100, 75), device);
    expect_box_near(device, 110, 220, 410, 320, "kept");

    // Lengths and sizes: scaled, no origin, no mirroring.
    EXPECT_DOUBLE_EQ(view.world_to_device_length(2.5), 10.0);
    EXPECT_DOUBLE_EQ(view.device_to_world_length(10.0), 2.5);
    EXPECT_EQ(view.world_to_device_vector({1, -2, 5}), kel_vector(4, -8, 0));
    EXPECT_EQ(view.device_to_world_vector({4, -8, 5}), kel_vector(1, -2, 0));

    const auto [x, y, w, h] = kel_view_model::bounds_to_rect(bounds_2d(2.9, -2.9, 6.8, 1.0));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    kel_bounds r;
    kel_view_model::rect_to_bounds(3, 4, 10, 20, r);
    expect_box_near(r, 3, 4, 13, 24);
}

// device -> world -> device comes back to 1e-9 on mappings small and large
// (a national grid in metres), with y kept and flipped.
TEST(Mapping, RoundTrips) {
    struct setup {
        kel_bounds area, extent, visible;
        double zoom;
    };
    const std::vector<setup> setups = {
        {bounds_2d(0, 0, 800, 600), bounds_2d(0, 0, 1, 1), bounds_2d(0, 0, 1, 1), 1},
        {bounds_2d(10, 20, 410, 320), bounds_2d(-100, -50, 300, 250), bounds_2d(0, 0, 100, 75), 1.6},
        {bounds_2d(0, 0, 1920, 1080), bounds_2d(99000, 6040000, 1243000, 7111000),
         bounds_2d(600000, 6800000, 700000, 6900000), 37},
        {bounds_2d(0, 0, 297, 210), bounds_2d(-180, -90, 180, 90), bounds_2d(-180, -90, 180, 90), 0.1},
    };
    std::mt19937_64 rng(7);
    for (const setup& s : setups) {
        kel_view_model view;
        view.set_mapping(s.area, s.extent, s.visible, s.zoom);
        std::uniform_real_distribution<double> dx(s.area.min.x - 500, s.area.max.x + 500);
        std::uniform_real_distribution<double> dy(s.area.min.y - 500, s.area.max.y + 500);
        for (bool keep : {false, true}) {
            view.set_keep_y_direction(keep);
            for (int i = 0; i < 200; ++i) {
                const kel_vector device(dx(rng), dy(rng));
                kel_vector world, again;
                view.device_to_world_point(device, world);
                view.world_to_device_point(world, again);
                ASSERT_NEAR(again.x, device.x, 1e-9);
                ASSERT_NEAR(again.y, device.y, 1e-9);
            }
        }
    }
}

TEST(Mapping, Zoom) {
    kel_view_model view;
    view.set_extent_and_device_area(bounds_2d(0, 0, 2000, 1000), bounds_2d(0, 0, 1000, 500));
    view.set_zoom(5000);
    EXPECT_EQ(view.zoom, 1000);
    view.set_zoom(0.01);
    EXPECT_EQ(view.zoom, 0.1);

    // Zoomed out beyond the extent: anchored at its top-left corner.
    view.set_zoom_factor(0.5);
    expect_box_near(view.visible_rect, 0, -1000, 4000, 1000, "anchored");

    // Zooming keeps the middle.
    view.set_zoom_factor(4);
    view.zoom_to_rect(bounds_2d(900, 450, 1100, 550));
    const kel_vector before((view.visible_rect.min.x + view.visible_rect.max.x) / 2,
                            (view.visible_rect.min.y + view.visible_rect.max.y) / 2);
    view.set_zoom(8);
    EXPECT_EQ(view.zoom, 8);
    EXPECT_NEAR((view.visible_rect.min.x + view.visible_rect.max.x) / 2, before.x, 1e-9);
    EXPECT_NEAR((view.visible_rect.min.y + view.visible_rect.max.y) / 2, before.y, 1e-9);
    EXPECT_NEAR(view.visible_rect.width(), 250, 1e-9);

    // A rectangle twice as wide as the device's proportions: centred, with
    // equal bands above and below.
    view.zoom_to_rect(bounds_2d(800, 400, 1200, 500));
    EXPECT_DOUBLE_EQ(view.zoom, 5);
    expect_box_near(view.visible_rect, 800, 350, 1200, 550);

    // A visible rectangle of no size still zooms about its point.
    kel_view_model dot;
    dot.set_extent_and_device_area(bounds_2d(0, 0, 100, 100), bounds_2d(0, 0, 100, 100));
    dot.visible_rect = bounds_2d(50, 50, 50, 50);
    dot.set_zoom(2);
    EXPECT_EQ(dot.zoom, 2);
    expect_box_near(dot.visible_rect, 47.5, 47.5, 52.5, 52.5, "about the point");
}

TEST(Mapping, FitPutsTheContentAtTheTopLeft) {
    kel_view_model view;
    EXPECT_EQ(view.update_map_extent().max, kel_vector(200, 200)) << "an empty view";

    auto objects = kel_make<kel_vect_list>();
    objects->append(kel_create<test_box>(0, 0, 100, 50));
    ASSERT_TRUE(view.add_layer(objects.get(), false, true, false, true));

    view.zoom_to_fit(440, 300);
    expect_box_near(view.map_extent, -100, -100, 200, 150, "scroll room: 100 percent");
    EXPECT_NEAR(view.zoom, 1.2, 1e-12);
    EXPECT_NEAR(view.pixels_per_world, 4.0, 1e-12);
    expect_box_near(view.visible_rect, -5, -20, 105, 55);
    kel_vector top_left, bottom_right;
    view.world_to_device_point({-5, 55}, top_left);
    view.world_to_device_point({105, -5}, bottom_right);
    EXPECT_NEAR(top_left.x, 0, 1e-9);
    EXPECT_NEAR(top_left.y, 0, 1e-9);
    EXPECT_NEAR(bottom_right.x, 440, 1e-9);
    EXPECT_NEAR(bottom_right.y, 240, 1e-9) << "spare room at the bottom";

    // A fit without a size only takes the page into the extent; the zoom
    // stays.
    view.set_page_mode(true);
    view.set_page_bounds(bounds_2d(0, 0, 500, 500));
    view.zoom_to_fit(0, 300);
    expect_box_near(view.map_extent, 0, 0, 500, 500);
    EXPECT_NEAR(view.zoom, 1.2, 1e-12);
}

// The fit takes the extent of the visible layers; points (whose boxes
// follow the scale) are resized to the new scale in every layer, hidden
// ones too, and a visible one counts with its new box. Without them the
// extent is the visible objects' box, whatever a hidden layer holds.
TEST(Mapping, FitResizesPointsInEveryLayer) {
    struct layout {
        const char* name;
        bool point_shown;   // a point in a visible layer
        bool point_hidden;  // a point in a hidden layer
    };
    const layout cases[] = {
        {"boxes only", false, false}, {"a hidden point", false, true}, {"a shown point", true, false}};
    for (const layout& c : cases) {
        SCOPED_TRACE(c.name);
        kel_view_model view;
        view.set_extent_and_device_area(bounds_2d(0, 0, 20, 20), bounds_2d(0, 0, 400, 300));
        auto shown = kel_make<kel_vect_list>();
        shown->append(kel_create<test_box>(0, 0, 100, 50));
        shown->append(kel_create<test_box>(-20, 10, 30, 40));
        kel_vpoint* shown_point = nullptr;
        if (c.point_shown) {
            shown_point = kel_create<kel_vpoint>();
            shown_point->move_to({120, 60, 0});
            shown->append(shown_point);
        }
        auto hidden = kel_make<kel_vect_list>();
        hidden->append(kel_create<test_box>(-500, -500, 500, 500));
        kel_vpoint* hidden_point = nullptr;
        if (c.point_hidden) {
            hidden_point = kel_create<kel_vpoint>();
            hidden_point->move_to({7, 7, 0});
            hidden->append(hidden_point);
        }
        ASSERT_TRUE(view.add_layer(shown.get(), false, true, false, true));
        ASSERT_TRUE(view.add_layer(hidden.get(), false, true, false, false));
        const double attached = view.hit_tolerance;

        view.zoom_to_fit(400, 300);
        double half = 0;
        for (kel_vpoint* p : {shown_point, hidden_point}) {
            if (!p) continue;
            EXPECT_NE(p->symbol_size, attached) << "resized to the new scale";
            EXPECT_NEAR(p->bounds.max.x - p->bounds.min.x, p->symbol_size, 1e-9);
            half = p->symbol_size / 2;
        }
        // The extent of the last walk, grown by the scroll room.
        const double right = c.point_shown ? 120 + half : 100;
        const double top = c.point_shown ? 60 + half : 50;
        const double room = std::max(right + 20, top - 0.0);
        expect_box_near(view.map_extent, -20 - room, 0 - room, right + room, top + room);
    }
}

}  // namespace
