// The map canvas on the virtual display, with the North Carolina counties:
// sizing and fitting, selection by click and by zone with what the
// dispatcher hears, the back buffer against the raster export of the same
// view, scrolling that moves the buffer, a worker that adds and deletes
// layers while the canvas paints, and the display showing the buffer after
// every kind of change.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <thread>

#include <unistd.h>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "geometry/screen/wx_screen_device.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/geometry/screen/image_compare.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_events/screen_resolution.h"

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

// The five countries of the holes fixture (tests/fixtures/holes), a ring
// each object, with their identifiers and a fill colour each.
struct holes_country {
    const char* id;
    std::uint8_t red, green, blue;
};
constexpr holes_country holes_countries[] = {
    {"ITA", 230, 170, 40}, {"LSO", 40, 90, 210}, {"SMR", 210, 30, 30}, {"VAT", 150, 40, 170}, {"ZAF", 60, 160, 80},
};

std::vector<kel_vect_object*> holes_rings() {
    const auto records = shp_test::read_polygon_rings(std::string(OSTREL_FIXTURES) + "/holes/world50_holes.shp");
    EXPECT_EQ(records.size(), 5u) << "tests/fixtures/holes/world50_holes.shp did not load";
    std::vector<kel_vect_object*> rings;
    for (std::size_t k = 0; k < records.size() && k < 5; ++k)
        for (const shp_test::ring& r : records[k]) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size())))
                std::abort();
            const holes_country& c = holes_countries[k];
            kel_string id(c.id);
            p->set_id(&id);
            p->set_fill_color(kel_color_pool_get_rgb(c.red, c.green, c.blue));
            rings.push_back(p);
        }
    return rings;
}

// South Africa's hole and Italy's are left unpainted on the canvas, so
// Lesotho and San Marino show their own fill, and a click in them selects
// them, not the country around.
TEST(Canvas, EnclavesShowTheirFillAndTakeTheClick) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "canvas");
    kel_wxdom* canvas = new kel_wxdom(frame, wxID_ANY);
    frame->SetClientSize(wxSize(780, 620));
    frame->Show();
    canvas->SetClientSize(wxSize(760, 600));
    settle();
    const std::vector<kel_vect_object*> rings = holes_rings();
    ASSERT_EQ(rings.size(), 15u);
    {
        kel_layers_lock hold(*canvas);
        add_layer(*canvas, rings);
    }
    canvas->zoom_to_fit_window();
    struct enclave_case {
        const char* id;
        kel_bounds view;
        const char* picture;
    };
    const enclave_case cases[] = {
        {"LSO", kel_bounds({15, -36, 0}, {34, -21, 0}), "canvas_lesotho.png"},
        {"SMR", kel_bounds({12.2, 43.8, 0}, {12.7, 44.1, 0}), "canvas_san_marino.png"},
    };
    for (const enclave_case& c : cases) {
        SCOPED_TRACE(c.id);
        const kel_vect_object* enclave = nullptr;
        for (const kel_vect_object* o : rings)
            if (id_of(o) == c.id) enclave = o;
        ASSERT_TRUE(enclave);
        const holes_country& colour = holes_countries[c.id[0] == 'L' ? 1 : 2];
        canvas->zoom_to_rect(c.view);
        canvas->Refresh();
        settle();
        kel_image screen;
        ASSERT_TRUE(buffer_picture(*canvas, screen));
        keep_render(screen, c.picture);
        kel_vector device, world;
        canvas->world_to_device_point(enclave->get_anchor_point(), device);
        std::uint8_t r, g, b;
        screen.get_pixel(static_cast<std::uint16_t>(device.x), static_cast<std::uint16_t>(device.y), &r, &g, &b);
        EXPECT_NEAR(r, colour.red, 40);
        EXPECT_NEAR(g, colour.green, 40);
        EXPECT_NEAR(b, colour.blue, 40);

        kel_vlayer* layer = nullptr;
        kel_vect_object* hit = nullptr;
        ASSERT_TRUE(canvas->hit_test_object(int(device.x), int(device.y), layer, hit));
        EXPECT_EQ(id_of(hit), c.id);
        canvas->device_to_world_point({std::floor(device.x) + 0.5, std::floor(device.y) + 0.5, 0}, world);
        canvas->select_at_point(world, false);
        EXPECT_EQ(selected_ids(*canvas), std::vector<std::string>{c.id});
    }
    frame->Destroy();
    settle(20);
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

// The client area painted in one pass with every vertex, or at the
// canvas's screen detail.
wxImage one_pass_paint(kel_wxdom& canvas, kel_paint_detail detail) {
    const wxSize size = canvas.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC memory(bitmap);
        kel_wx_screen_device device(memory);
        kel_screen_resolution_device screen(device);
        kel_layers_lock hold(canvas);
        const kel_bounds box({0, 0, 0}, {double(size.x), double(size.y), 0});
        if (detail == kel_paint_detail::screen)
            canvas.paint_area(screen, box, detail);
        else
            canvas.paint_area(device, box, detail);
    }
    return bitmap.ConvertToImage();
}

// The whole client area painted in one pass (no kept picture), at the
// canvas's screen detail.
wxImage full_paint(kel_wxdom& canvas) { return one_pass_paint(canvas, kel_paint_detail::screen); }

using screen_test::differing_pixels;

TEST(CanvasKeptPicture, EqualsTheFullPaintAfterEveryKindOfChange) {
    canvas_frame f;
    f.canvas->zoom_to_fit_window();
    // A second layer over the counties' western half, so that marks of the
    // counties lie under it.
    kel_bounds all;
    f.canvas->get_full_extent(all);
    std::vector<kel_vect_object*> squares;
    for (int i = 0; i < 6; ++i)
        squares.push_back(square(all.min.x + all.width() * i / 12, all.min.y + all.height() * (i % 3) / 3,
                                 all.width() / 14, ("s" + std::to_string(i)).c_str()));
    {
        kel_layers_lock hold(*f.canvas);
        ASSERT_TRUE(add_layer(*f.canvas, squares));
    }
    f.canvas->Refresh();
    settle();
    auto expect_same = [&](const char* step) {
        ASSERT_TRUE(f.canvas->update_back_buffer(true)) << step;
        EXPECT_EQ(differing_pixels(f.canvas->back_buffer().ConvertToImage(), full_paint(*f.canvas)), 0) << step;
    };
    expect_same("static view");

    // A paint that changes nothing draws nothing again.
    const std::uint64_t pictures = f.canvas->picture_redraws(), buffers = f.canvas->buffer_redraws();
    for (int i = 0; i < 3; ++i) {
        f.canvas->wxWindow::Refresh(false);
        f.canvas->Update();
        settle(20);
    }
    EXPECT_EQ(f.canvas->picture_redraws(), pictures);
    EXPECT_EQ(f.canvas->buffer_redraws(), buffers);

    // Selection in the top layer: only the marks are drawn over the kept
    // picture.
    {
        kel_layers_lock hold(*f.canvas);
        auto list = list_of({squares[1], squares[4]});
        f.canvas->select_objects(true, *list, false, false, true);
        list->remove_all();
    }
    EXPECT_TRUE(f.canvas->stale_picture_region().IsEmpty()) << "marks leave the layers' picture alone";
    expect_same("selection in the top layer");
    EXPECT_EQ(f.canvas->picture_redraws(), pictures);

    // Selection in the lower layer: its marks lie under the squares.
    {
        kel_layers_lock hold(*f.canvas);
        auto list = list_of({f.polygons[3], f.polygons[40], f.polygons[77]});
        f.canvas->select_objects(true, *list, false, false, true);
        list->remove_all();
    }
    expect_same("selection in the lower layer");
    {
        kel_layers_lock hold(*f.canvas);
        auto list = list_of({f.polygons[40]});
        f.canvas->select_objects(false, *list, false, false, true);
        list->remove_all();
    }
    expect_same("part of the selection taken back");

    // A restyle of the counties, told by the owner's Refresh.
    {
        kel_layers_lock hold(*f.canvas);
        for (std::size_t i = 0; i < f.polygons.size(); i += 3)
            f.polygons[i]->set_fill_color(kel_color_pool_get_rgb(30, static_cast<std::uint8_t>(i % 250), 90));
    }
    f.canvas->Refresh();
    expect_same("restyle");

    // An edit (the selection moved one pixel by the arrow key) and its undo.
    f.canvas->key_down(key_arrow_right, false, false);
    expect_same("move");
    f.canvas->undo_step();
    expect_same("undo");

    // A recompute that replaces the squares' layer.
    {
        kel_layers_lock hold(*f.canvas);
        const kel_vlayer* top = kel_view_model::layer_of(f.canvas->get_layers().last_node());
        ASSERT_TRUE(top);
        ASSERT_TRUE(f.canvas->delete_layer(top->number));
        std::vector<kel_vect_object*> again;
        for (int i = 0; i < 4; ++i)
            again.push_back(square(all.min.x + all.width() * (0.5 + i / 10.0), all.min.y + all.height() / 4,
                                   all.width() / 12, ("t" + std::to_string(i)).c_str()));
        ASSERT_TRUE(add_layer(*f.canvas, again));
    }
    f.canvas->Refresh();
    settle();
    expect_same("recompute");

    // Zoomed in, then scrolled: the moved pictures and the uncovered strips.
    f.canvas->set_zoom(f.canvas->zoom * 3);
    expect_same("zoomed");
    f.canvas->scroll_x_to(f.canvas->hscroll_position + 37);
    f.canvas->scroll_y_to(f.canvas->vscroll_position + 23);
    ASSERT_TRUE(f.canvas->update_back_buffer(true));
    // A moved pixel was drawn at coordinates one scroll away; rounding may
    // put an edge's smoothing a shade apart.
    const long moved = differing_pixels(f.canvas->back_buffer().ConvertToImage(), full_paint(*f.canvas));
    EXPECT_LT(double(moved), 0.002 * 600 * 400) << moved << " pixels";
}

// Solid cells with thin grey outlines from the rings of a shapefile.
std::vector<kel_vect_object*> shapefile_cells(const std::string& path) {
    std::vector<kel_vect_object*> out;
    const auto records = shp_test::read_polygon_rings(path);
    for (std::size_t record = 0; record < records.size(); ++record)
        for (const shp_test::ring& r : records[record]) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            EXPECT_TRUE(p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size())));
            const auto shade = static_cast<std::uint8_t>(40 + (record * 37) % 200);
            p->set_fill_color(kel_color_pool_get_rgb(shade, static_cast<std::uint8_t>(255 - shade / 2), 180));
            p->set_thickness(0);
            p->set_stroke_color(kel_color_pool_get_rgb(90, 90, 90));
            out.push_back(p);
        }
    return out;
}

// The quadrilateral cell (i, j) of a grid whose corners corner(i, j) gives.
template <class Corner>
kel_vpoly* grid_cell(const Corner& corner, int i, int j) {
    const auto [ax, ay] = corner(i, j);
    const auto [bx, by] = corner(i + 1, j);
    const auto [cx, cy] = corner(i + 1, j + 1);
    const auto [dx, dy] = corner(i, j + 1);
    const double pts[] = {ax, ay, bx, by, cx, cy, dx, dy, ax, ay};
    kel_vpoly* p = kel_create<kel_vpoly>();
    EXPECT_TRUE(p->add_points_xy(pts, 5));
    return p;
}

// 35,000 jittered quadrilateral cells (200 x 175) styled as above.
std::vector<kel_vect_object*> grid_cells() {
    constexpr int columns = 200, rows = 175;
    auto corner = [](int i, int j) {
        const double jitter_x = 0.3 * std::sin(i * 12.9898 + j * 78.233);
        const double jitter_y = 0.3 * std::cos(i * 39.3468 + j * 11.135);
        return std::pair<double, double>{i + jitter_x, j + jitter_y};
    };
    std::vector<kel_vect_object*> out;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            kel_vpoly* p = grid_cell(corner, i, j);
            const auto shade = static_cast<std::uint8_t>(40 + (out.size() * 37) % 200);
            p->set_fill_color(kel_color_pool_get_rgb(shade, static_cast<std::uint8_t>(255 - shade / 2), 180));
            p->set_thickness(0);
            p->set_stroke_color(kel_color_pool_get_rgb(90, 90, 90));
            out.push_back(p);
        }
    return out;
}

// The three maps of the screen-detail and band tests.
std::vector<std::pair<std::string, std::function<std::vector<kel_vect_object*>()>>> test_maps() {
    return {
        {"nc", [] { return shapefile_cells(nc_page::shapefile()); }},
        {"world50", [] { return shapefile_cells(std::string(OSTREL_FIXTURES) + "/geometry/polygons/world50.shp"); }},
        {"cells", grid_cells},
    };
}

// A shown 800 x 500 canvas in a frame of its own (the caller destroys
// the frame), holding `objects` as its one layer, fitted to the window;
// a null canvas when the layer cannot be added.
struct fitted_canvas {
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
};
fitted_canvas show_fitted_canvas(const char* title, const std::vector<kel_vect_object*>& objects) {
    fitted_canvas shown;
    shown.frame = new wxFrame(nullptr, wxID_ANY, title);
    kel_wxdom* canvas = new kel_wxdom(shown.frame, wxID_ANY);
    shown.frame->SetClientSize(wxSize(820, 520));
    shown.frame->Show();
    canvas->SetClientSize(wxSize(800, 500));
    settle(50);
    {
        kel_layers_lock hold(*canvas);
        if (!add_layer(*canvas, objects)) return shown;
    }
    canvas->zoom_to_fit_window();
    shown.canvas = canvas;
    return shown;
}

// One notch of the wheel forward at the middle of an 800 x 500 canvas.
wxMouseEvent wheel_notch(kel_wxdom* canvas) {
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(canvas);
    wheel.m_x = 400;
    wheel.m_y = 250;
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    return wheel;
}

TEST(CanvasScreenDetail, DiffersFromTheFullDrawingOnAFewPixelsOnly) {
    for (const auto& [name, make] : test_maps()) {
        SCOPED_TRACE(name);
        const std::vector<kel_vect_object*> objects = make();
        ASSERT_FALSE(objects.empty());
        const auto [frame, canvas] = show_fitted_canvas("detail", objects);
        ASSERT_NE(canvas, nullptr);
        for (const double times : {1.0, 4.0}) {
            SCOPED_TRACE(times);
            if (times > 1) canvas->set_zoom(canvas->zoom * times);
            const wxImage full = one_pass_paint(*canvas, kel_paint_detail::full);
            const wxImage screen = one_pass_paint(*canvas, kel_paint_detail::screen);
            const long differing = differing_pixels(full, screen);
            EXPECT_LT(double(differing), 0.005 * 800 * 500) << differing << " pixels";
            if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"); folder && times == 1) {
                (void)screen.SaveFile((std::filesystem::path(folder) / (name + "_screen.png")).string(),
                                      wxBITMAP_TYPE_PNG);
                (void)full.SaveFile((std::filesystem::path(folder) / (name + "_full.png")).string(), wxBITMAP_TYPE_PNG);
            }
        }
        frame->Destroy();
        settle(20);
    }
}

// North Carolina with outlines up to some pixels wide (their reach past
// each county decides which bands draw it).
std::vector<kel_vect_object*> wide_outlined_counties() {
    std::vector<kel_vect_object*> out = shapefile_cells(nc_page::shapefile());
    const double widths[] = {0, 0.03, 0.08};
    for (std::size_t i = 0; i < out.size(); ++i) out[i]->set_thickness(widths[i % 3]);
    return out;
}

// 50 x 30 jittered cells with pens of odd and even widths (2 to 8 units
// at fit), each its own colour, some dashed, every other one with its box
// set without its pen: rows of cells border every band's edge, and a
// pixel reach a unit short leaves a band without some cell's outline.
std::vector<kel_vect_object*> cells_in_every_pen() {
    constexpr int columns = 50, rows = 30;
    const double widths[] = {0.13, 0.2, 0.26, 0.33, 0.5};
    auto corner = [](int i, int j) {
        return std::pair<double, double>{i + 0.2 * std::sin(i * 4.1 + j * 7.7), j + 0.2 * std::cos(i * 3.3 + j * 5.9)};
    };
    std::vector<kel_vect_object*> out;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            kel_vpoly* p = grid_cell(corner, i, j);
            const std::size_t k = out.size();
            p->set_fill_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(60 + k * 37 % 190), 200, 150));
            p->set_thickness(widths[k % 5]);
            p->set_stroke_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(k * 53 % 200), 40,
                                                       static_cast<std::uint8_t>(k * 29 % 220)));
            if (k % 3 == 1) {
                auto dash = kel_make<kel_gdash>();
                dash->add_length(4.0f);
                dash->add_length(2.0f);
                p->set_dash(dash->desc_list);
            }
            if (k % 2 == 0) p->shrink_bounds_by_stroke();
            out.push_back(p);
        }
    return out;
}

// A page over the canvas's map: the bands paint the desk, the sheet and
// the layers of polygons (the map, a frame), the corner handles placed on
// the GUI thread; a layer of labels over them is painted over the bands on
// that thread, on the page and off it; with the grid shown the page is
// painted on the GUI thread alone.
// Each picture, of the whole area and of stale strips, is the one-pass
// paint's.
void expect_page_bands_equal_the_one_pass_paint(kel_wxdom& canvas) {
    kel_bounds page = canvas.visible_rect;
    const double w = page.width(), h = page.height();
    page = kel_bounds({page.min.x + 0.1 * w, page.min.y + 0.05 * h, 0}, {page.max.x - 0.2 * w, page.max.y, 0});
    canvas.set_page_bounds(page);
    canvas.set_page_mode(true);
    const wxRect parts[] = {wxRect(0, 0, 800, 500), wxRect(0, 137, 800, 151), wxRect(211, 97, 333, 260)};
    auto expect_equal = [&](const char* step, bool in_bands, std::size_t part_count = 3) {
        SCOPED_TRACE(step);
        for (const wxRect& part : std::span(parts, part_count)) {
            SCOPED_TRACE(part.y);
            const std::uint64_t bands = canvas.band_drawings();
            canvas.Refresh(false, &part);
            ASSERT_TRUE(canvas.update_back_buffer(true));
            EXPECT_EQ(canvas.band_drawings(), bands + (in_bands ? 1 : 0));
            EXPECT_EQ(differing_pixels(canvas.back_buffer().ConvertToImage(), full_paint(canvas)), 0);
        }
    };
    // A canvas painted outside page mode left the handles elsewhere.
    EXPECT_FALSE(canvas.is_inside_corner_handles(page.min.plus({0.01 * w, 0.01 * h, 0})));
    expect_equal("polygons", true);
    EXPECT_TRUE(canvas.is_inside_corner_handles(page.min.plus({0.01 * w, 0.01 * h, 0})));
    EXPECT_FALSE(canvas.is_inside_corner_handles(page.min.minus({0.01 * w, 0.01 * h, 0})));

    std::vector<kel_vect_object*> over;
    const char* titles[] = {"Births, 1974", "Légende — classes", "Scale 1:500 000"};
    for (int i = 0; i < 3; ++i) {
        kel_vtext* t = kel_create<kel_vtext>();
        const kel_string text(titles[i]);
        t->set_text(&text);
        t->set_size(0, static_cast<std::int16_t>(14 + 4 * i));
        t->move_to({page.min.x + w * (0.1 + 0.25 * i), page.min.y + h * (0.2 + 0.3 * i), 0});
        over.push_back(t);
    }
    over.push_back(square(page.min.x + 0.3 * w, page.min.y + 0.3 * h, 0.2 * w, "frame"));
    over.back()->set_fill_color(kel_color_pool_get_rgb(250, 240, 200));
    {
        kel_layers_lock hold(canvas);
        ASSERT_TRUE(add_layer(canvas, {over.back()}));
        ASSERT_TRUE(add_layer(canvas, {over.begin(), over.end() - 1}));
    }
    expect_equal("labels over the polygons", true);
    canvas.set_page_mode(false);
    expect_equal("labels over the polygons off the page", true);
    canvas.set_page_mode(true);

    // (A box inside the page refreshed on this thread puts some grid
    // pixels a shade apart from the whole painting's, as before the bands.)
    canvas.show_grid = true;
    expect_equal("the grid shown", false, 2);
    canvas.show_grid = false;
    canvas.set_page_mode(false);
}

TEST(CanvasBands, DrawnOnSeveralThreadsEqualTheOnePassPaint) {
    auto maps = test_maps();
    maps.emplace_back("nc_wide", wide_outlined_counties);
    maps.emplace_back("cells_pens", cells_in_every_pen);
    for (const auto& [name, make] : maps) {
        SCOPED_TRACE(name);
        const auto [frame, canvas] = show_fitted_canvas("bands", make());
        ASSERT_NE(canvas, nullptr);
        for (const double times : {1.0, 4.0}) {
            SCOPED_TRACE(times);
            if (times > 1) canvas->set_zoom(canvas->zoom * times);
            // The whole picture, then a stale strip and a stale box inside
            // it: each drawn in bands on the workers, each equal to the
            // one-pass paint.
            const wxRect parts[] = {wxRect(0, 0, 800, 500), wxRect(0, 137, 800, 151), wxRect(211, 97, 333, 260)};
            for (const wxRect& part : parts) {
                SCOPED_TRACE(part.y);
                const std::uint64_t bands = canvas->band_drawings();
                canvas->Refresh(false, &part);
                ASSERT_TRUE(canvas->update_back_buffer(true));
                EXPECT_EQ(canvas->band_drawings(), bands + 1);
                const wxImage banded = canvas->back_buffer().ConvertToImage();
                const wxImage one_pass = full_paint(*canvas);
                EXPECT_EQ(differing_pixels(banded, one_pass), 0);
                if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"); folder && part.y == 0)
                    for (const auto& [kind, picture] :
                         {std::pair{"_bands_", &banded}, std::pair{"_one_pass_", &one_pass}})
                        (void)picture->SaveFile(
                            (std::filesystem::path(folder) / (name + kind + std::to_string(int(times)) + ".png"))
                                .string(),
                            wxBITMAP_TYPE_PNG);
            }
        }
        expect_page_bands_equal_the_one_pass_paint(*canvas);
        frame->Destroy();
        settle(20);
    }
}

// Restyles of every object, the bands drawing the figures they met before
// from their kept pixel shares: each picture the one-pass paint's.
TEST(CanvasBands, RestylesRecolourTheKeptFiguresAsTheFullPaintDraws) {
    for (const auto& [name, make] : test_maps()) {
        SCOPED_TRACE(name);
        const auto [frame, canvas] = show_fitted_canvas("restyles", make());
        ASSERT_NE(canvas, nullptr);
        for (int restyle = 0; restyle < 4; ++restyle) {
            SCOPED_TRACE(restyle);
            {
                kel_layers_lock hold(*canvas);
                const kel_vlayer* layer = kel_view_model::layer_of(canvas->get_layers().first_node());
                ASSERT_NE(layer, nullptr);
                std::size_t index = 0;
                for (kel_vect_object* o : *layer->objects) {
                    const auto shade = static_cast<std::uint8_t>(40 + (index++ * 37 + restyle * 53) % 200);
                    o->set_fill_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(255 - shade / 2), shade, 180));
                    // The last restyle changes the outlines' colour too.
                    if (restyle == 3) o->set_stroke_color(kel_color_pool_get_rgb(160, 20, 20));
                }
            }
            const std::uint64_t bands = canvas->band_drawings();
            canvas->Refresh();
            ASSERT_TRUE(canvas->update_back_buffer(true));
            EXPECT_EQ(canvas->band_drawings(), bands + 1);
            EXPECT_EQ(differing_pixels(canvas->back_buffer().ConvertToImage(), full_paint(*canvas)), 0);
        }
        frame->Destroy();
        settle(20);
    }
}

TEST(CanvasWheelZoom, TwentyNotchesInASecondMakeOneExactRedraw) {
    const auto [frame, canvas] = show_fitted_canvas("wheel", grid_cells());
    ASSERT_NE(canvas, nullptr);
    canvas->max_zoom = 1e9;
    canvas->Refresh();
    ASSERT_TRUE(canvas->update_back_buffer(true));
    settle(100);
    const double width = canvas->visible_rect.width();
    const std::uint64_t exact = canvas->exact_redraws(), redraws = canvas->buffer_redraws();

    // Notches 50 ms apart, each handled and painted as the toolkit would.
    constexpr int notches = 20;
    int long_gaps = 0;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < notches; ++i) {
        wxMouseEvent wheel = wheel_notch(canvas);
        const auto now = std::chrono::steady_clock::now();
        // The pause timer restarts inside the handler, a little after now.
        long_gaps += now - last >= std::chrono::milliseconds(kel_wxdom::exact_delay_ms - 20);
        last = now;
        canvas->GetEventHandler()->ProcessEvent(wheel);
        canvas->Update();
        // A loaded display may leave the paint for later: the buffer as the
        // paint makes it.
        ASSERT_TRUE(canvas->update_back_buffer(true));
        // The paint showed the scaled picture: nothing was drawn again and
        // one exact drawing at most waits.
        EXPECT_TRUE(canvas->exact_redraw_pending()) << "notch " << i;
        EXPECT_TRUE(canvas->stale_region().IsEmpty()) << "notch " << i;
        settle(std::max(
            0, 50 - int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - now)
                            .count())));
    }
    // Under load a pause between notches may let an exact drawing in.
    EXPECT_LE(canvas->exact_redraws() - exact, std::uint64_t(long_gaps));
    EXPECT_LE(canvas->buffer_redraws() - redraws, std::uint64_t(long_gaps));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        (void)canvas->back_buffer().SaveFile((std::filesystem::path(folder) / "wheel_scaled.png").string(),
                                             wxBITMAP_TYPE_PNG);
    // The exact drawing follows in idle turns, band by band (slowly on a
    // loaded machine).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do settle(50);
    while (canvas->exact_redraw_pending() && std::chrono::steady_clock::now() < give_up);
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS"))
        (void)canvas->back_buffer().SaveFile((std::filesystem::path(folder) / "wheel_exact.png").string(),
                                             wxBITMAP_TYPE_PNG);
    EXPECT_FALSE(canvas->exact_redraw_pending());
    EXPECT_LE(canvas->exact_redraws() - exact, std::uint64_t(long_gaps + 1));
    EXPECT_GE(canvas->exact_redraws() - exact, 1u);
    EXPECT_NEAR(width / canvas->visible_rect.width(), std::pow(1.2, notches), 1e-6 * std::pow(1.2, notches));
    // The exact picture of the final zoom.
    EXPECT_EQ(differing_pixels(canvas->back_buffer().ConvertToImage(), full_paint(*canvas)), 0);
    frame->Destroy();
    settle(20);
}

TEST(CanvasWheelZoom, ANotchOrAnEditCancelsTheExactDrawingInProgress) {
    const std::vector<kel_vect_object*> cells = grid_cells();
    // Named variables rather than a structured binding: the lambdas below
    // capture the canvas.
    const fitted_canvas shown = show_fitted_canvas("cancel", cells);
    wxFrame* const frame = shown.frame;
    kel_wxdom* const canvas = shown.canvas;
    ASSERT_NE(canvas, nullptr);
    canvas->max_zoom = 1e9;
    canvas->Refresh();
    ASSERT_TRUE(canvas->update_back_buffer(true));
    settle(50);
    auto notch = [&] {
        wxMouseEvent wheel = wheel_notch(canvas);
        canvas->GetEventHandler()->ProcessEvent(wheel);
        canvas->Update();
    };
    // Events are handled until the exact drawing has started off the GUI
    // thread (and not longer: its result waits in the queue at most).
    auto until_started = [&] {
        const std::uint64_t started = canvas->exact_jobs_started();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (canvas->exact_jobs_started() == started && std::chrono::steady_clock::now() < give_up) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return canvas->exact_jobs_started() > started;
    };
    auto until_exact = [&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do settle(20);
        while (canvas->exact_redraw_pending() && std::chrono::steady_clock::now() < give_up);
        return !canvas->exact_redraw_pending();
    };

    // A notch while the drawing of the previous one runs: that drawing is
    // never shown; the one of the last notch is.
    const std::uint64_t exact = canvas->exact_redraws();
    notch();
    ASSERT_TRUE(until_started());
    notch();
    EXPECT_TRUE(canvas->exact_redraw_pending());
    EXPECT_TRUE(canvas->stale_region().IsEmpty()) << "the scaled picture, nothing drawn";
    ASSERT_TRUE(until_exact());
    EXPECT_EQ(canvas->exact_redraws(), exact + 1);
    EXPECT_EQ(differing_pixels(canvas->back_buffer().ConvertToImage(), full_paint(*canvas)), 0);

    // A restyle told while the drawing runs: the old colours never show.
    notch();
    ASSERT_TRUE(until_started());
    {
        kel_layers_lock hold(*canvas);
        for (std::size_t i = 0; i < cells.size(); i += 2)
            cells[i]->set_fill_color(kel_color_pool_get_rgb(200, 30, static_cast<std::uint8_t>(i % 250)));
    }
    canvas->Refresh();
    ASSERT_TRUE(canvas->update_back_buffer(true));
    EXPECT_FALSE(canvas->exact_redraw_pending());
    settle(100);
    EXPECT_EQ(differing_pixels(canvas->back_buffer().ConvertToImage(), full_paint(*canvas)), 0);
    frame->Destroy();
    settle(20);
}

// The canvas's client area as the display shows it: a screenshot of the
// virtual display cut to the canvas (an invalid image when it cannot be
// taken).
wxImage on_screen(kel_wxdom& canvas) {
    canvas.Update();
    settle(50);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ostrel_canvas_screen_" + std::to_string(::getpid()) + ".png");
    if (std::system(("import -window root '" + file.string() + "' >/dev/null 2>&1").c_str()) != 0) return wxImage();
    wxImage shot;
    const bool read = shot.LoadFile(file.string(), wxBITMAP_TYPE_PNG);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    const wxRect area(canvas.ClientToScreen(wxPoint(0, 0)), canvas.GetClientSize());
    if (!read || !wxRect(0, 0, shot.GetWidth(), shot.GetHeight()).Contains(area)) return wxImage();
    return shot.GetSubImage(area);
}

// The overlay's figures show over the buffer: the screen holds the buffer
// everywhere but under the figure, and the figure over it.
TEST(CanvasOnScreen, ShowsTheOverlaysFiguresOverTheBuffer) {
    canvas_frame f;
    f.canvas->input_enabled = true;
    f.canvas->zoom_to_fit_window();
    f.canvas->Refresh();
    (void)on_screen(*f.canvas);
    const kel_overlay_figure handle = kel_overlay_figure::handle(100, 80, 40, 30);
    ASSERT_TRUE(f.canvas->overlay().toggle(handle));
    f.canvas->wxWindow::Refresh(false);
    const wxImage screen = on_screen(*f.canvas);
    ASSERT_TRUE(screen.IsOk());
    const wxImage buffer = f.canvas->back_buffer().ConvertToImage();
    const kel_bounds box = handle.device_box();
    int outside = 0, inside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool same = screen.GetRed(x, y) == buffer.GetRed(x, y) &&
                              screen.GetGreen(x, y) == buffer.GetGreen(x, y) &&
                              screen.GetBlue(x, y) == buffer.GetBlue(x, y);
            if (x >= box.min.x - 1 && x <= box.max.x + 1 && y >= box.min.y - 1 && y <= box.max.y + 1)
                inside += !same;
            else
                outside += !same;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(screen.GetRed(120, 95) + screen.GetGreen(120, 95) + screen.GetBlue(120, 95), 0);
}

// The paint shows the buffer through the display server's copy of it,
// which takes only what changed: every change of the buffer (a restyle, a
// selection, an edit and its undo, a recompute, a zoom, a scroll, a wheel
// notch) reaches the screen, and a paint that changes nothing sends
// nothing.
TEST(CanvasOnScreen, ShowsTheBufferAfterEveryKindOfChange) {
    canvas_frame f;
    f.canvas->input_enabled = true;
    f.canvas->zoom_to_fit_window();
    f.canvas->Refresh();
    const wxSize size = f.size();
    const std::uint64_t whole = std::uint64_t(size.x) * std::uint64_t(size.y);
    // In a window of its own, with its scroll bars beside the content
    // (none over it): every client pixel is compared.
    ASSERT_TRUE(f.canvas->paints_in_own_window());
    EXPECT_LT(size.x, f.canvas->GetSize().x);
    EXPECT_LT(size.y, f.canvas->GetSize().y);
    const wxRect inside(0, 0, size.x, size.y);
    auto expect_shown = [&](const char* step, bool exact) {
        const wxImage screen = on_screen(*f.canvas);
        ASSERT_TRUE(screen.IsOk()) << step << ": no screenshot";
        EXPECT_EQ(
            differing_pixels(screen.GetSubImage(inside), f.canvas->back_buffer().ConvertToImage().GetSubImage(inside)),
            0)
            << step;
        if (exact) {
            EXPECT_EQ(differing_pixels(screen.GetSubImage(inside), full_paint(*f.canvas).GetSubImage(inside)), 0)
                << step;
        }
    };
    expect_shown("first paint", true);

    // Nothing changed: nothing sent.
    const std::uint64_t sent = f.canvas->server_copy().uploaded_pixels();
    f.canvas->wxWindow::Refresh(false);
    expect_shown("unchanged", true);
    EXPECT_EQ(f.canvas->server_copy().uploaded_pixels(), sent);

    // A restyle of the layer, told by the owner.
    {
        kel_layers_lock hold(*f.canvas);
        for (std::size_t i = 0; i < f.polygons.size(); i += 2)
            f.polygons[i]->set_fill_color(kel_color_pool_get_rgb(200, static_cast<std::uint8_t>(i % 250), 40));
    }
    f.canvas->Refresh();
    expect_shown("restyle", true);

    // One county restyled and its box told: only that part is sent.
    const std::uint64_t before_part = f.canvas->server_copy().uploaded_pixels();
    {
        kel_layers_lock hold(*f.canvas);
        f.polygons[10]->set_fill_color(kel_color_pool_get_rgb(20, 20, 220));
    }
    kel_bounds device;
    f.canvas->world_to_device_rect(f.polygons[10]->bounds, device);
    const wxRect part(static_cast<int>(std::floor(device.min.x)), static_cast<int>(std::floor(device.min.y)),
                      static_cast<int>(std::ceil(device.width())) + 2,
                      static_cast<int>(std::ceil(device.height())) + 2);
    f.canvas->Refresh(false, &part);
    expect_shown("one county", true);
    EXPECT_GT(f.canvas->server_copy().uploaded_pixels(), before_part);
    EXPECT_LT(f.canvas->server_copy().uploaded_pixels() - before_part, whole / 2);

    // A selection: its marks.
    {
        kel_layers_lock hold(*f.canvas);
        auto list = list_of({f.polygons[3], f.polygons[40]});
        f.canvas->select_objects(true, *list, false, false, true);
        list->remove_all();
    }
    expect_shown("selection", true);

    // An edit (the selection moved one pixel by the arrow key) and its undo.
    f.canvas->key_down(key_arrow_right, false, false);
    expect_shown("move", true);
    f.canvas->undo_step();
    expect_shown("undo", true);

    // A recompute that replaces a layer: squares added over the counties,
    // then replaced by others.
    kel_bounds all;
    f.canvas->get_full_extent(all);
    auto squares = [&all](double shift, const char* prefix) {
        std::vector<kel_vect_object*> made;
        for (int i = 0; i < 4; ++i)
            made.push_back(square(all.min.x + all.width() * (shift + i / 5.0), all.min.y + all.height() / 3,
                                  all.width() / 12, (prefix + std::to_string(i)).c_str()));
        return made;
    };
    {
        kel_layers_lock hold(*f.canvas);
        ASSERT_TRUE(add_layer(*f.canvas, squares(0.1, "s")));
    }
    f.canvas->Refresh();
    expect_shown("squares added", true);
    {
        kel_layers_lock hold(*f.canvas);
        const kel_vlayer* top = kel_view_model::layer_of(f.canvas->get_layers().last_node());
        ASSERT_TRUE(top);
        ASSERT_TRUE(f.canvas->delete_layer(top->number));
        ASSERT_TRUE(add_layer(*f.canvas, squares(0.15, "t")));
    }
    f.canvas->Refresh();
    expect_shown("recompute", true);

    // Zoomed, then scrolled (the moved pixels), then a wheel notch (the
    // scaled picture) and its exact drawing.
    f.canvas->set_zoom(f.canvas->zoom * 3);
    expect_shown("zoomed", true);
    // The first scroll puts the visible rectangle on whole scroll units;
    // the second moves the pixels, the server's with them: only the
    // uncovered strips are sent.
    f.canvas->scroll_x_to(f.canvas->hscroll_position + 37);
    f.canvas->scroll_y_to(f.canvas->vscroll_position + 23);
    expect_shown("scrolled", false);
    const std::uint64_t before_scroll = f.canvas->server_copy().uploaded_pixels();
    f.canvas->scroll_x_to(f.canvas->hscroll_position + 37);
    f.canvas->scroll_y_to(f.canvas->vscroll_position + 23);
    expect_shown("scrolled again", false);
    EXPECT_LT(f.canvas->server_copy().uploaded_pixels() - before_scroll, whole / 2);
    wxMouseEvent wheel = wheel_notch(f.canvas);
    f.canvas->GetEventHandler()->ProcessEvent(wheel);
    expect_shown("scaled", false);
    ASSERT_TRUE(f.canvas->finish_wheel_zoom(true));
    expect_shown("exact", true);
}

}  // namespace
