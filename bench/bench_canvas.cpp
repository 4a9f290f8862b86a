// The map canvas with the 35,000 cells of the shared synthetic tessellation
// (solid fills, one colour per cell, thin outlines), fitted into a client
// area of 1920 x 1080:
//  - CanvasRepaint: the whole back buffer redrawn (every cell culled,
//    converted and drawn through the screen device);
//  - ToolkitDrawAnchor: the same polygons drawn straight onto a toolkit
//    memory bitmap, already in device units, with no culling, conversion
//    or attribute lookup: the floor under the canvas's repaint;
//  - GdalRasterizeAnchor: gdal_rasterize burning the cells into a raster
//    of the same size (bench/canvas_anchor.py);
//  - HoverHitTest/1 and /3: the topmost cell under each of 1,000 pointer
//    positions, as the hover tooltip asks for it on every motion, on the
//    35,000 cells and on the 315,000 of the map tiled 3 x 3
//    (bench/tiled_cells.sh); index_ms is the first position's time, which
//    makes the layer's index;
//  - ShapelyHoverAnchor/1 and /3: shapely finding the cells that contain
//    the same points through an STRtree (bench/canvas_anchor.py).
//  - CanvasNewMapping: the whole back buffer redrawn at a mapping never
//    drawn before (a zoom by a factor a little different each time, about
//    the fitted view), as after a zoom, a pan past the window or a resize:
//    nothing of an earlier paint serves; its wall time and the processor
//    time of all threads, beside the toolkit's drawing (wall and processor
//    time, one thread) and the repeated repaint of one mapping, in the
//    same run;
//  - CanvasKeepsUp: in one run with ToolkitDrawAnchor's drawing, a paint
//    with nothing changed, a repaint after a restyle of every cell (its
//    wall time, and the processor time of all threads), a wheel
//    notch to its first (scaled) picture and to the exact one, and the full
//    repaint of world50 fitted into the same area; the pixels the paints
//    with nothing changed sent to the display server (0: each copies the
//    server's copy of the buffer); and how many pixels of
//    the two fitted pictures drawn in bands differ from the one-pass
//    toolkit painting of the same view (0: bit for bit; with
//    OSTREL_KEEP_RENDERS naming a folder, both pictures of each are kept
//    there as PNG files).
// Each anchor reports its time, ours and the ratio (anchor over ours).
//
// The canvas needs a display: without one the program runs itself again
// under xvfb-run. The shared data are found through OSTREL_SHARED_DATA.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "bench/bench_cells.h"
#include "bench/bench_process.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/screen/wx_screen_device.h"
#include "geometry/viewmodel/layer_index.h"
#include "tests/geometry/objects/shp_rings.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_events/screen_resolution.h"

namespace {

constexpr int width = 1920, height = 1080;
constexpr int hover_points = 1000;

// Without a display the program starts again under a virtual one.
[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1920x1080x24");

// Pointer positions over the canvas's fitted content (whole device
// pixels), their world points written to the file for the anchor.
std::vector<kel_vector> hover_probes(kel_wxdom& canvas, const std::string& points_file) {
    kel_bounds content;
    canvas.get_full_extent(content);
    kel_bounds device_content;
    canvas.world_to_device_rect(content, device_content);
    std::mt19937 random(2020);
    std::uniform_real_distribution<double> ux(device_content.min.x, device_content.max.x);
    std::uniform_real_distribution<double> uy(device_content.min.y, device_content.max.y);
    std::ofstream out(points_file, std::ios::binary);
    std::vector<kel_vector> probes;
    for (int i = 0; i < hover_points; ++i) {
        const kel_vector d(std::floor(ux(random)), std::floor(uy(random)), 0);
        probes.push_back(d);
        kel_vector w;
        canvas.device_to_world_point(d, w);
        out.write(reinterpret_cast<const char*>(&w.x), sizeof w.x);
        out.write(reinterpret_cast<const char*>(&w.y), sizeof w.y);
    }
    return probes;
}

// The hit test at each position, under the layer lock as the pointer's
// handlers take it; the number of positions that hit a cell.
std::size_t hover(kel_wxdom& canvas, std::span<const kel_vector> probes) {
    kel_layers_lock hold(canvas);
    std::size_t found = 0;
    for (const kel_vector& d : probes) {
        kel_vlayer* layer = nullptr;
        kel_vect_object* object = nullptr;
        found += canvas.hit_test_object(static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y), layer, object);
    }
    return found;
}

struct canvas_bench {
    bench_library_tables tables;
    std::string error;
    std::string shapefile;
    std::string folder;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
    std::size_t polygons = 0;
    // The cells in device units, with their colours, for the toolkit anchor.
    std::vector<std::vector<wxPoint>> device_rings;
    std::vector<wxColour> colours;
    std::vector<kel_vector> probes;  // device points

    canvas_bench() {
        if (!bench_start_canvas_toolkit("bench_canvas", error)) return;
        shapefile = bench_cells_shapefile(error);
        if (shapefile.empty()) return;
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }

        canvas = bench_show_canvas("bench", width, height, 20, frame);

        auto list = kel_make<kel_vect_list>();
        if (!bench_load_cells(shapefile, bench_cell_green::falling, *list, polygons, error)) return;
        for (std::size_t i = 0; i < polygons; ++i) {
            const bench_rgb fill = bench_cell_fill(i, bench_cell_green::falling);
            colours.emplace_back(fill.red, fill.green, fill.blue);
        }
        {
            kel_layers_lock hold(*canvas);
            canvas->add_layer(list.get(), false, true, false, true);
            list->remove_all();
        }
        canvas->zoom_to_fit(width, height);

        // The same cells in device units.
        device_rings = bench_device_rings(*canvas);
        probes = hover_probes(*canvas, folder + "/points.bin");
    }
    ~canvas_bench() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        // The process ends right after: the toolkit is left to it.
    }

    bool repaint() {
        canvas->Refresh();
        return canvas->update_back_buffer(true);
    }

    bool toolkit_draw() {
        wxBitmap bitmap(width, height, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(90, 90, 90), 0));
        for (std::size_t i = 0; i < device_rings.size(); ++i) {
            dc.SetBrush(wxBrush(colours[i]));
            dc.DrawPolygon(static_cast<int>(device_rings[i].size()), device_rings[i].data());
        }
        return true;
    }

    // A paint of the window with nothing changed.
    bool unchanged_paint() {
        const std::uint64_t before = canvas->buffer_redraws();
        canvas->wxWindow::Refresh(false);
        canvas->Update();
        return canvas->buffer_redraws() == before;
    }

    // Every cell gets another fill; the owner tells the canvas.
    bool restyle() {
        {
            kel_layers_lock hold(*canvas);
            const kel_vlayer* layer = kel_view_model::layer_of(canvas->get_layers().first_node());
            std::size_t index = 0;
            for (kel_vect_object* o : *layer->objects) {
                const auto shade = static_cast<std::uint8_t>(40 + (index++ * 37 + restyles * 11) % 200);
                o->set_fill_color(kel_color_pool_get_rgb(static_cast<std::uint8_t>(255 - shade / 2), shade, 180));
            }
            ++restyles;
        }
        return repaint();
    }
    std::size_t restyles = 0;

    // One wheel notch at the centre, handled and painted; then the exact
    // drawing. The seconds to each.
    bool wheel_notch(int rotation, double& scaled, double& exact) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(canvas);
        wheel.m_x = width / 2;
        wheel.m_y = height / 2;
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        const auto start = std::chrono::steady_clock::now();
        canvas->GetEventHandler()->ProcessEvent(wheel);
        canvas->Update();
        canvas->update_back_buffer(true);
        scaled = bench_seconds_since(start);
        if (!canvas->finish_wheel_zoom(true)) return false;
        canvas->Update();
        exact = bench_seconds_since(start);
        return true;
    }

    // bench/canvas_anchor.py with the arguments; false, with why, when it
    // fails.
    static bool anchor(const std::string& arguments, std::string& output, std::string& why) {
        return bench_run_anchor("canvas_anchor.py", arguments, &output, &why);
    }
};

canvas_bench& bench() {
    static canvas_bench b;
    return b;
}

bool ready(benchmark::State& state) { return bench_ready(state, bench().error); }

void BM_CanvasRepaint(benchmark::State& state) {
    if (!ready(state)) return;
    canvas_bench& b = bench();
    for (auto _ : state)
        if (!b.repaint()) {
            state.SkipWithError("the layer lock was not had");
            return;
        }
    state.counters["cells"] = double(b.polygons);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.polygons));
}

void BM_ToolkitDrawAnchor(benchmark::State& state) {
    if (!ready(state)) return;
    canvas_bench& b = bench();
    for (auto _ : state) {
        const double ours = bench_best_of(3, [&] { return b.repaint(); });
        const double toolkit = bench_best_of(3, [&] { return b.toolkit_draw(); });
        state.SetIterationTime(toolkit);
        state.counters["ours_ms"] = ours * 1e3;
        state.counters["toolkit_ms"] = toolkit * 1e3;
        state.counters["ratio"] = toolkit / ours;
    }
}

void BM_GdalRasterizeAnchor(benchmark::State& state) {
    if (!ready(state)) return;
    canvas_bench& b = bench();
    for (auto _ : state) {
        const double ours = bench_best_of(3, [&] { return b.repaint(); });
        std::string out, why;
        if (!b.anchor("rasterize '" + b.shapefile + "' '" + b.folder + "/gdal.tif' " + std::to_string(width) + " " +
                          std::to_string(height) + " 3",
                      out, why)) {
            state.counters["ours_ms"] = ours * 1e3;
            return bench_yardstick_missing(state, "canvas_anchor.py rasterize (GDAL)", why);
        }
        const double gdal = std::stod(out);
        state.SetIterationTime(gdal);
        state.counters["ours_ms"] = ours * 1e3;
        state.counters["gdal_ms"] = gdal * 1e3;
        state.counters["speedup"] = gdal / ours;
    }
}

// The cells tiled 3 x 3 (315,000) on a canvas of the same size, for the
// hover benchmarks.
struct tiled_canvas {
    std::string error;
    std::string shapefile;
    std::string points;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
    std::size_t polygons = 0;
    std::vector<kel_vector> probes;

    tiled_canvas() {
        if (!bench().error.empty()) {
            error = bench().error;
            return;
        }
        const std::string made = bench_tiled_cells(3, error);
        if (made.empty()) return;
        shapefile = made + "/cells35k/cells35k.shp";
        canvas = bench_show_canvas("tiled", width, height, 20, frame);
        auto list = kel_make<kel_vect_list>();
        if (!bench_load_cells(shapefile, bench_cell_green::falling, *list, polygons, error)) return;
        {
            kel_layers_lock hold(*canvas);
            canvas->add_layer(list.get(), false, true, false, true);
            list->remove_all();
        }
        canvas->zoom_to_fit(width, height);
        points = bench().folder + "/tiled_points.bin";
        probes = hover_probes(*canvas, points);
    }
};

tiled_canvas& tiled() {
    static tiled_canvas t;
    return t;
}

// The canvas, positions, shapefile and point file of the map with k x k
// tiles (1 or 3); false, the benchmark skipped, when it is not there.
struct hover_map {
    kel_wxdom* canvas = nullptr;
    std::span<const kel_vector> probes;
    std::string shapefile;
    std::string points;
    std::size_t cells = 0;
};

bool hover_map_of(benchmark::State& state, hover_map& out) {
    if (!ready(state)) return false;
    if (state.range(0) == 1) {
        canvas_bench& b = bench();
        out = {b.canvas, b.probes, b.shapefile, b.folder + "/points.bin", b.polygons};
        return true;
    }
    tiled_canvas& t = tiled();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return false;
    }
    out = {t.canvas, t.probes, t.shapefile, t.points, t.polygons};
    return true;
}

void BM_HoverHitTest(benchmark::State& state) {
    hover_map m;
    if (!hover_map_of(state, m)) return;
    // The first position makes the layer's index, as the first motion over
    // a new map does.
    const auto first = std::chrono::steady_clock::now();
    (void)hover(*m.canvas, m.probes.first(1));
    const double index_seconds = bench_seconds_since(first);
    std::size_t found = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = hover(*m.canvas, m.probes);
        seconds += bench_seconds_since(start);
    }
    state.counters["us_per_test"] = seconds / static_cast<double>(state.iterations()) / hover_points * 1e6;
    state.counters["index_ms"] = index_seconds * 1e3;
    // The objects the index gives each position to test, on average.
    {
        kel_layers_lock hold(*m.canvas);
        const kel_vlayer* layer = kel_view_model::layer_of(m.canvas->get_layers().first_node());
        const kel_layer_index* index = layer ? m.canvas->layer_index(*layer) : nullptr;
        std::vector<std::uint32_t> found;
        for (const kel_vector& d : m.probes) {
            kel_vector w;
            m.canvas->device_to_world_point(d, w);
            kel_bounds probe(w, w);
            probe.inflate_3d(m.canvas->hit_tolerance / 2);
            if (index) index->candidates(probe, found);
        }
        state.counters["candidates"] = double(found.size()) / double(m.probes.size());
    }
    state.counters["hits"] = double(found);
    state.counters["cells"] = double(m.cells);
}

void BM_ShapelyHoverAnchor(benchmark::State& state) {
    hover_map m;
    if (!hover_map_of(state, m)) return;
    canvas_bench& b = bench();
    for (auto _ : state) {
        const double ours = bench_best_of(3, [&] { return hover(*m.canvas, m.probes) > 0; }) / hover_points;
        std::string out, why;
        if (!b.anchor("hover '" + m.shapefile + "' '" + m.points + "' 3", out, why)) {
            state.counters["ours_us"] = ours * 1e6;
            return bench_yardstick_missing(state, "canvas_anchor.py hover (shapely)", why);
        }
        const double shapely = std::stod(out);
        state.SetIterationTime(shapely * hover_points);
        state.counters["ours_us"] = ours * 1e6;
        state.counters["shapely_us"] = shapely * 1e6;
        state.counters["speedup"] = shapely / ours;
        state.counters["shapely_hits"] = std::stod(out.substr(out.find(' ') + 1));
        state.counters["hits"] = double(hover(*m.canvas, m.probes));
        state.counters["cells"] = double(m.cells);
    }
}

// world50 on a canvas of the same size.
struct world_canvas {
    std::string error;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;

    world_canvas() {
        if (!bench().error.empty()) {
            error = bench().error;
            return;
        }
        const std::string shapefile = bench_shared_data() + "/world50/world50.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no world50 in the shared data";
            return;
        }
        canvas = bench_show_canvas("world", width, height, 20, frame);
        auto list = kel_make<kel_vect_list>();
        std::size_t index = 0;
        for (const auto& record : shp_test::read_polygon_records(shapefile)) {
            const auto shade = static_cast<std::uint8_t>(40 + (index++ * 37) % 200);
            for (const shp_test::ring& r : record) {
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                    error = "a country could not be built";
                    return;
                }
                p->set_fill_color(kel_color_pool_get_rgb(shade, static_cast<std::uint8_t>(255 - shade / 2), 180));
                p->set_thickness(0);
                p->set_stroke_color(kel_color_pool_get_rgb(90, 90, 90));
                (void)list->append(p);
            }
        }
        {
            kel_layers_lock hold(*canvas);
            canvas->add_layer(list.get(), false, true, false, true);
            list->remove_all();
        }
        canvas->zoom_to_fit(width, height);
    }
    bool repaint() {
        canvas->Refresh();
        return canvas->update_back_buffer(true);
    }
};

world_canvas& world() {
    static world_canvas w;
    return w;
}

// The system's share of the processor seconds so far (page faults among
// them), and the page faults.
struct system_share {
    double seconds = 0;
    long faults = 0;
};
system_share system_so_far() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6, u.ru_minflt + u.ru_majflt};
}

// The processor seconds of every thread of the program so far.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The canvas's back buffer (its layers drawn in bands) against the
// one-pass toolkit painting of the same view: the pixels that differ.
double differing_from_one_pass(kel_wxdom& canvas, const std::string& name) {
    canvas.Refresh();
    if (!canvas.update_back_buffer(true)) return -1;
    const wxImage banded = canvas.back_buffer().ConvertToImage();
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC memory(bitmap);
        kel_wx_screen_device device(memory);
        kel_screen_resolution_device screen(device);
        kel_layers_lock hold(canvas);
        canvas.paint_area(screen, kel_bounds({0, 0, 0}, {double(width), double(height), 0}), kel_paint_detail::screen);
    }
    const wxImage one_pass = bitmap.ConvertToImage();
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        (void)banded.SaveFile((std::filesystem::path(folder) / (name + "_bands.png")).string(), wxBITMAP_TYPE_PNG);
        (void)one_pass.SaveFile((std::filesystem::path(folder) / (name + "_one_pass.png")).string(), wxBITMAP_TYPE_PNG);
    }
    const unsigned char* a = banded.GetData();
    const unsigned char* b = one_pass.GetData();
    double differing = 0;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        differing += a[3 * i] != b[3 * i] || a[3 * i + 1] != b[3 * i + 1] || a[3 * i + 2] != b[3 * i + 2];
    return differing;
}

// A mapping the canvas has not drawn before: the fitted view zoomed by a
// factor never used before in this process.
void zoom_to_new_mapping(kel_wxdom& canvas) {
    static int zooms = 0;
    canvas.zoom_to_fit(width, height);
    canvas.set_zoom(canvas.zoom * (1.0 + 0.0007 * ++zooms));
}

void BM_CanvasNewMapping(benchmark::State& state) {
    if (!ready(state)) return;
    canvas_bench& b = bench();
    // OSTREL_BENCH_NEW_MAPPINGS: how many new mappings are painted (7).
    const char* asked = std::getenv("OSTREL_BENCH_NEW_MAPPINGS");
    const int runs = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 7;
    for (auto _ : state) {
        // The toolkit's drawing: wall and processor time (one thread).
        std::vector<double> toolkit, toolkit_cpu;
        for (int i = 0; i < 3; ++i) {
            const double before = process_cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            (void)b.toolkit_draw();
            toolkit.push_back(bench_seconds_since(start));
            toolkit_cpu.push_back(process_cpu_seconds() - before);
        }
        std::vector<double> wall, cpu, system, faults;
        for (int i = 0; i < runs; ++i) {
            zoom_to_new_mapping(*b.canvas);
            const system_share system_before = system_so_far();
            const double before = process_cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            if (!b.repaint()) {
                state.SkipWithError("the layer lock was not had");
                return;
            }
            wall.push_back(bench_seconds_since(start));
            cpu.push_back(process_cpu_seconds() - before);
            const system_share system_after = system_so_far();
            system.push_back(system_after.seconds - system_before.seconds);
            faults.push_back(double(system_after.faults - system_before.faults));
        }
        // The last mapping once more, and again: the repeated repaint.
        const double repeated = bench_best_of(3, [&] { return b.repaint(); });
        const double px_off = differing_from_one_pass(*b.canvas, "cells35k_new_mapping");
        b.canvas->zoom_to_fit(width, height);
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        state.SetIterationTime(median(wall));
        state.counters["new_min_ms"] = least(wall) * 1e3;
        state.counters["new_median_ms"] = median(wall) * 1e3;
        state.counters["new_cpu_min_ms"] = least(cpu) * 1e3;
        state.counters["new_cpu_median_ms"] = median(cpu) * 1e3;
        state.counters["new_system_median_ms"] = median(system) * 1e3;
        state.counters["new_faults_median"] = median(faults);
        state.counters["repeated_ms"] = repeated * 1e3;
        state.counters["toolkit_ms"] = least(toolkit) * 1e3;
        state.counters["toolkit_cpu_ms"] = least(toolkit_cpu) * 1e3;
        state.counters["ratio"] = least(toolkit) / median(wall);
        state.counters["cpu_ratio"] = least(toolkit_cpu) / median(cpu);
        state.counters["new_mapping_px_off"] = px_off;
    }
}

void BM_CanvasKeepsUp(benchmark::State& state) {
    if (!ready(state)) return;
    canvas_bench& b = bench();
    if (!world().error.empty()) {
        state.SkipWithError(world().error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!b.repaint()) {
            state.SkipWithError("the layer lock was not had");
            return;
        }
        const double toolkit = bench_best_of(3, [&] { return b.toolkit_draw(); });
        const double full = bench_best_of(3, [&] { return b.repaint(); });
        // The first paint sends what the redraws left to the display
        // server; the paints after it send nothing.
        (void)b.unchanged_paint();
        const std::uint64_t sent = b.canvas->server_copy().uploaded_pixels();
        const double unchanged = bench_best_of(5, [&] { return b.unchanged_paint(); });
        const std::uint64_t unchanged_sent = b.canvas->server_copy().uploaded_pixels() - sent;
        // The processor time of the restyles on every thread, with their
        // wall time: the threads' time says little about the machine's
        // other load.
        double restyle_cpu = 1e30;
        const double restyle = bench_best_of(3, [&] {
            const double before = process_cpu_seconds();
            const bool done = b.restyle();
            restyle_cpu = std::min(restyle_cpu, process_cpu_seconds() - before);
            return done;
        });
        // The objects the restyle's bands drew over those drawn once.
        const kel_wxdom::band_objects drawn = b.canvas->last_band_objects();
        double scaled = 1e30, exact = 1e30;
        for (int i = 0; i < 3; ++i) {
            double s_in = 0, e_in = 0, s_out = 0, e_out = 0;
            if (!b.wheel_notch(120, s_in, e_in) || !b.wheel_notch(-120, s_out, e_out)) {
                state.SkipWithError("the layer lock was not had");
                return;
            }
            scaled = std::min(scaled, s_in);
            exact = std::min(exact, e_in);
        }
        b.canvas->zoom_to_fit(width, height);
        const double world50 = bench_best_of(3, [&] { return world().repaint(); });
        state.SetIterationTime(full);
        state.counters["toolkit_ms"] = toolkit * 1e3;
        state.counters["full_ms"] = full * 1e3;
        state.counters["unchanged_ms"] = unchanged * 1e3;
        state.counters["unchanged_sent_px"] = double(unchanged_sent);
        state.counters["restyle_ms"] = restyle * 1e3;
        state.counters["restyle_cpu_ms"] = restyle_cpu * 1e3;
        state.counters["band_repeat"] = drawn.objects ? double(drawn.drawn) / double(drawn.objects) : 0.0;
        state.counters["notch_scaled_ms"] = scaled * 1e3;
        state.counters["notch_exact_ms"] = exact * 1e3;
        state.counters["world50_ms"] = world50 * 1e3;
        state.counters["ratio"] = toolkit / full;
        state.counters["cells_px_off"] = differing_from_one_pass(*b.canvas, "cells35k");
        state.counters["world50_px_off"] = differing_from_one_pass(*world().canvas, "world50");
        // World50's window lies over the canvas's for all the above, so
        // that their paints put no pixels on the screen: last, the paint
        // with nothing changed once more with the canvas's window in front.
        b.frame->Raise();
        bench_let_toolkit_work();
        (void)b.unchanged_paint();
        state.counters["unchanged_shown_ms"] = bench_best_of(5, [&] { return b.unchanged_paint(); }) * 1e3;
    }
}

BENCHMARK(BM_CanvasRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToolkitDrawAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_GdalRasterizeAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(3);
BENCHMARK(BM_CanvasNewMapping)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_CanvasKeepsUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ShapelyHoverAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()->Arg(1)->Arg(3);

}  // namespace
