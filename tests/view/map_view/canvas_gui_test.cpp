// The map canvas on the virtual display, with the North Carolina counties:
// sizing and fitting, selection by click and by zone with what the
// dispatcher hears, the back buffer against the raster export of the same
// view, scrolling that moves the buffer, and a worker that adds and
// deletes layers while the canvas paints.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"

namespace {

using namespace view_test;

// Lets the toolkit handle what is pending for a while.
void settle(int milliseconds = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The counties, styled as the drawing tests style them, each ring with its
// county's identifier "c<record>".
std::vector<kel_vpoly*> counties() {
    std::vector<kel_vpoly*> polygons = nc_page::make_objects();
    const auto records = shp_test::read_polygon_rings(nc_page::shapefile());
    std::size_t next = 0;
    for (std::size_t county = 0; county < records.size(); ++county)
        for (std::size_t ring = 0; ring < records[county].size() && next < polygons.size(); ++ring) {
            kel_string id(("c" + std::to_string(county)).c_str());
            polygons[next++]->set_id(&id);
        }
    EXPECT_EQ(next, polygons.size());
    return polygons;
}

// A frame holding a canvas of the client size (600 x 400 by default) with
// the counties.
struct canvas_frame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "canvas");
    kel_wxdom* canvas = new kel_wxdom(frame, wxID_ANY);
    std::vector<kel_vpoly*> polygons = counties();

    explicit canvas_frame(wxSize client = wxSize(600, 400)) {
        frame->SetClientSize(client + wxSize(20, 20));
        frame->Show();
        canvas->SetClientSize(client);
        settle();
        std::vector<kel_vect_object*> objects(polygons.begin(), polygons.end());
        kel_layers_lock hold(*canvas);
        add_layer(*canvas, objects);
    }
    ~canvas_frame() {
        frame->Destroy();
        settle(20);
    }

    wxSize size() const { return canvas->GetClientSize(); }
};

// The buffer's pixels as an image of the same kind as the raster export.
bool buffer_picture(const kel_wxdom& canvas, kel_image& out) {
    const wxImage image = canvas.back_buffer().ConvertToImage();
    if (!image.IsOk() ||
        !out.create(true, static_cast<std::uint16_t>(image.GetWidth()), static_cast<std::uint16_t>(image.GetHeight())))
        return false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            out.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), image.GetRed(x, y),
                          image.GetGreen(x, y), image.GetBlue(x, y));
    return true;
}

void keep_render(const kel_image& image, const char* name) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(const_cast<kel_image&>(image).save_png((std::filesystem::path(folder) / name).string()));
    }
}

TEST(Canvas, FitsTheCountiesAndMatchesTheRasterExport) {
    // Wide enough for 100 units per degree, where the screen and the raster
    // draw dot screens and hatches alike.
    canvas_frame f(wxSize(920, 310));
    ASSERT_FALSE(f.polygons.empty()) << "fixture did not load: " << nc_page::shapefile();
    const wxSize size = f.size();
    ASSERT_EQ(size, wxSize(920, 310));
    EXPECT_EQ(f.canvas->get_device_area().max.x, 920) << "the size handler set the device area";
    f.canvas->zoom_to_fit_window();
    // Fitted: every county inside the visible rectangle, the margin kept.
    kel_bounds all;
    f.canvas->get_full_extent(all);
    const kel_bounds& V = f.canvas->visible_rect;
    EXPECT_LE(V.min.x, all.min.x);
    EXPECT_GE(V.max.y, all.max.y);
    EXPECT_GE(V.min.x + V.width() * 1.0001, all.max.x);
    // The bars follow the mapping.
    EXPECT_EQ(f.canvas->GetScrollRange(wxHORIZONTAL), f.canvas->hscroll_range);
    EXPECT_EQ(f.canvas->GetScrollThumb(wxHORIZONTAL), f.canvas->hscroll_thumb);
    EXPECT_EQ(f.canvas->GetScrollPos(wxVERTICAL), f.canvas->vscroll_position);

    // The page of the drawing tests.
    f.canvas->zoom_to_rect(nc_page::world());
    f.canvas->Refresh();
    settle();
    EXPECT_TRUE(f.canvas->stale_region().IsEmpty()) << "the paint redrew the buffer";
    kel_image screen, raster;
    ASSERT_TRUE(buffer_picture(*f.canvas, screen));
    device_page page(V, size.x, size.y);
    std::vector<kel_vect_object*> copies;
    for (kel_vpoly* p : f.polygons) copies.push_back(p->clone());
    page.add_layer(copies);
    ASSERT_TRUE(page.render_raster(raster));
    keep_render(screen, "canvas_buffer.png");
    keep_render(raster, "canvas_raster.png");
    const raster_difference d = compare_rasters(raster, screen, 16, 40);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.block_share, 0.01) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.15);
}

TEST(Canvas, SelectsByClickAndByZoneAndTellsTheDispatcher) {
    canvas_frame f;
    ASSERT_FALSE(f.polygons.empty()) << "fixture did not load: " << nc_page::shapefile();
    f.canvas->zoom_to_fit_window();
    shared_selection shared(*f.canvas);
    f.canvas->update_back_buffer(true);
    const std::uint64_t redraws = f.canvas->buffer_redraws();

    // A click inside the first county's first ring, at its pixel.
    kel_vpoly* first = f.polygons[0];
    kel_vector device, world;
    f.canvas->world_to_device_point(first->get_anchor_point(), device);
    f.canvas->device_to_world_point({std::floor(device.x) + 0.5, std::floor(device.y) + 0.5, 0}, world);
    kel_vlayer* layer = nullptr;
    kel_vect_object* hit = nullptr;
    ASSERT_TRUE(f.canvas->hit_test_object(int(device.x), int(device.y), layer, hit));
    EXPECT_EQ(hit, first);
    f.canvas->select_at_point(world, false);
    EXPECT_EQ(selected_ids(*f.canvas), std::vector<std::string>{"c0"});
    EXPECT_EQ(shared.other.heard, std::vector<std::string>{"added c0"});
    EXPECT_FALSE(f.canvas->stale_region().IsEmpty()) << "the county's area is to be redrawn";
    settle();
    EXPECT_GT(f.canvas->buffer_redraws(), redraws);

    // The selection mark (red) is in the buffer around the county.
    {
        kel_bounds box;
        f.canvas->world_to_device_rect(first->bounds, box);
        const wxImage image = f.canvas->back_buffer().ConvertToImage();
        int red = 0;
        for (int y = std::max(0, int(box.min.y) - 2); y < std::min(image.GetHeight(), int(box.max.y) + 3); ++y)
            for (int x = std::max(0, int(box.min.x) - 2); x < std::min(image.GetWidth(), int(box.max.x) + 3); ++x)
                red += image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
        EXPECT_GT(red, 20);
    }

    // A zone over the eastern third of the state, without add.
    kel_bounds all;
    f.canvas->get_full_extent(all);
    const double x0 = all.min.x + all.width() * 2 / 3;
    kel_owned<kel_vpoly> zone = kel_make<kel_vpoly>();
    const double pts[] = {
        x0, all.min.y - 1, all.max.x + 1, all.min.y - 1, all.max.x + 1, all.max.y + 1, x0, all.max.y + 1,
        x0, all.min.y - 1};
    ASSERT_TRUE(zone->add_points_xy(pts, 5));
    shared.other.heard.clear();
    f.canvas->select_in_area(*zone, false);
    // The zone is a rectangle: a ring is inside exactly when its box is.
    std::set<std::string> expected_ids;
    std::size_t expected = 0;
    for (kel_vpoly* p : f.polygons)
        if (p->bounds.min.x >= x0) {
            ++expected;
            expected_ids.insert(id_of(p));
        }
    ASSERT_GT(expected, 10u);
    EXPECT_EQ(f.canvas->selected_count(), expected);
    const std::vector<std::string> ids = selected_ids(*f.canvas);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), expected_ids);
    // Heard: the newly selected identifiers, then the click's county leaving.
    ASSERT_EQ(shared.other.heard.size(), 2u);
    EXPECT_EQ(shared.other.heard[1], "removed c0");
    EXPECT_EQ(shared.other.heard[0].substr(0, 6), "added ");
    EXPECT_EQ(std::count(shared.other.heard[0].begin(), shared.other.heard[0].end(), ',') + 1,
              static_cast<long>(expected_ids.size()));

    // One undo step takes the whole zone gesture back.
    f.canvas->undo_step();
    EXPECT_EQ(selected_ids(*f.canvas), std::vector<std::string>{"c0"});
}

TEST(Canvas, ScrollingMovesTheBufferAndRedrawsOnlyTheStrip) {
    canvas_frame f;
    ASSERT_FALSE(f.polygons.empty()) << "fixture did not load: " << nc_page::shapefile();
    f.canvas->zoom_to_fit_window();
    f.canvas->set_zoom(f.canvas->zoom * 3);
    f.canvas->Refresh();
    ASSERT_TRUE(f.canvas->update_back_buffer(true));
    const std::int32_t x = f.canvas->hscroll_position, y = f.canvas->vscroll_position;
    f.canvas->scroll_x_to(x + 37);
    f.canvas->scroll_y_to(y + 23);
    EXPECT_EQ(f.canvas->hscroll_position, x + 37);
    EXPECT_EQ(f.canvas->GetScrollPos(wxHORIZONTAL), x + 37);
    ASSERT_TRUE(f.canvas->update_back_buffer(true));
    kel_image moved, full;
    ASSERT_TRUE(buffer_picture(*f.canvas, moved));
    f.canvas->Refresh();
    ASSERT_TRUE(f.canvas->update_back_buffer(true));
    ASSERT_TRUE(buffer_picture(*f.canvas, full));
    keep_render(moved, "canvas_scrolled.png");
    const raster_difference d = compare_rasters(full, moved, 16, 20);
    EXPECT_LT(d.block_share, 0.005) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.005);
}

TEST(Canvas, ABufferMovedWithNothingStaleRaisesNoToolkitAssertion) {
    // The toolkit reports a failed check through its assertion handler (a
    // modal dialog by default); here each one is counted.
    static int failed_checks = 0;
    failed_checks = 0;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++failed_checks; });
    {
        canvas_frame f;
        f.canvas->zoom_to_fit_window();
        f.canvas->set_zoom(f.canvas->zoom * 3);
        ASSERT_TRUE(f.canvas->update_back_buffer(true));
        ASSERT_TRUE(f.canvas->stale_region().IsEmpty());
        const std::uint64_t redraws = f.canvas->buffer_redraws();
        // The visible rectangle moved by whole pixels at the same scale, as
        // an owner that follows another window moves it.
        const double step = f.canvas->device_to_world_length(17);
        f.canvas->visible_rect.min.y -= step;
        f.canvas->visible_rect.max.y -= step;
        ASSERT_TRUE(f.canvas->update_back_buffer(true));
        EXPECT_EQ(f.canvas->buffer_redraws(), redraws + 1) << "only the uncovered strip";
        kel_image moved, full;
        ASSERT_TRUE(buffer_picture(*f.canvas, moved));
        f.canvas->Refresh();
        ASSERT_TRUE(f.canvas->update_back_buffer(true));
        ASSERT_TRUE(buffer_picture(*f.canvas, full));
        const raster_difference d = compare_rasters(full, moved, 16, 20);
        EXPECT_LT(d.pixel_share, 0.005);
    }
    wxSetAssertHandler(previous);
    EXPECT_EQ(failed_checks, 0);
}

TEST(Canvas, WorkerAddsAndDeletesLayersWhileTheCanvasPaints) {
    canvas_frame f;
    ASSERT_FALSE(f.polygons.empty()) << "fixture did not load: " << nc_page::shapefile();
    f.canvas->zoom_to_fit_window();
    shared_selection shared(*f.canvas);
    const kel_bounds all = f.canvas->visible_rect;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int round = 0; round < 40; ++round) {
            std::uint16_t number = 0;
            {
                kel_layers_lock hold(*f.canvas);
                std::vector<kel_vect_object*> squares;
                for (int i = 0; i < 20; ++i)
                    squares.push_back(square(all.min.x + all.width() * (i % 5) / 5,
                                             all.min.y + all.height() * (i / 5) / 4, all.width() / 8,
                                             ("w" + std::to_string(i)).c_str()));
                kel_vlayer* layer = add_layer(*f.canvas, squares);
                ASSERT_TRUE(layer);
                number = layer->number;
                // Selected, so that deleting the layer has something to tell.
                auto list = list_of(squares);
                f.canvas->select_objects(true, *list, false, false, false);
                list->remove_all();
            }
            f.canvas->Refresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            {
                kel_layers_lock hold(*f.canvas);
                EXPECT_TRUE(f.canvas->delete_layer(number));
            }
            f.canvas->Refresh();
        }
        done = true;
    });
    int paints = 0;
    while (!done) {
        f.canvas->Refresh();
        f.canvas->Update();
        wxTheApp->ProcessPendingEvents();
        wxYield();
        ++paints;
    }
    worker.join();
    settle();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(f.canvas->get_layers().count(), 1u);
    EXPECT_EQ(f.canvas->selected_count(), 0u);
    // Every deletion told the other view, on this thread.
    EXPECT_EQ(shared.other.heard.size(), 40u);
    for (std::thread::id t : shared.other.threads) EXPECT_EQ(t, std::this_thread::get_id());
}

}  // namespace
