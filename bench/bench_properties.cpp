// The graphic properties dialog over the 35,000 cells of the shared
// synthetic tessellation, on a canvas of 1920 x 1080:
//  - PropertiesRoundTrip: every cell selected, the dialog loaded from the
//    selection, a new fill applied (one undo record) and undone; each step
//    timed alone (select_s, load_s, apply_s, undo_s, seconds), best of 3;
//  - DirectRestyleAnchor: the same fill set on every cell straight through
//    the objects' setters, with no record, backup or dialog: the floor
//    under Apply (ratio: anchor over apply_s).
//
// The canvas needs a display: without one the program runs itself again
// under xvfb-run. The shared data are found through OSTREL_SHARED_DATA.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/graphics/color.h"
#include "bench/bench_support.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "view/map_view/wxdom.h"
#include "widgets/properties/properties.h"

namespace {

constexpr int width = 1920, height = 1080;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1920x1080x24");

std::string shared_data() {
    if (const char* env = std::getenv("OSTREL_SHARED_DATA")) return env;
    return OSTREL_SHARED_DATA;
}

void let_toolkit_work() {
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

struct properties_bench {
    bench_library_tables tables;
    std::string error;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
    std::size_t cells = 0;

    properties_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        if (!kel_color_pool_init() || !bench_start_toolkit("bench_properties")) {
            error = "the colour pool or the toolkit did not start";
            return;
        }
        const std::string shapefile = shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        canvas = new kel_wxdom(frame, wxID_ANY);
        frame->SetClientSize(width + 20, height + 20);
        frame->Show();
        canvas->SetClientSize(width, height);
        let_toolkit_work();
        auto list = kel_make<kel_vect_list>();
        const kel_color* outline = kel_color_pool_get_rgb(90, 90, 90);
        for (const auto& record : shp_test::read_polygon_records(shapefile))
            for (const shp_test::ring& r : record) {
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                    error = "a cell could not be built";
                    return;
                }
                const auto shade = static_cast<std::uint8_t>(40 + (cells * 37) % 200);
                p->set_fill_color(kel_color_pool_get_rgb(shade, 200, 180));
                p->set_thickness(0);
                p->set_stroke_color(outline);
                (void)list->append(p);
                ++cells;
            }
        if (cells < 35000) {
            error = "cells35k holds " + std::to_string(cells) + " polygons";
            return;
        }
        kel_layers_lock hold(*canvas);
        canvas->add_layer(list.get(), false, true, false, true);
        list->remove_all();
        canvas->zoom_to_fit(width, height);
    }
    ~properties_bench() {
        if (frame) frame->Destroy();
        let_toolkit_work();
    }
};

properties_bench& bench() {
    static properties_bench b;
    return b;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best_apply_s = 0.0;

void BM_PropertiesRoundTrip(benchmark::State& state) {
    properties_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            auto start = std::chrono::steady_clock::now();
            b.canvas->select_all(false, false, false);
            const double select_s = seconds_since(start);

            auto* dialog = new kel_properties(b.frame, kel_properties::id_dialog);
            start = std::chrono::steady_clock::now();
            bench_require(dialog->show_selection(b.canvas, b.canvas->world_per_pixel), "loading");
            const double load_s = seconds_since(start);

            dialog->fill_chooser()->set_colour(kel_color_pool_get_rgb(20, 120, 220));
            dialog->fill_chooser()->set_defined(true);
            dialog->with_fill_box()->Set3StateValue(wxCHK_CHECKED);
            const std::size_t records = b.canvas->get_undo_list().position();
            start = std::chrono::steady_clock::now();
            dialog->apply();
            const double apply_s = seconds_since(start);
            bench_require(b.canvas->get_undo_list().position() == records + 1, "one record per Apply");

            start = std::chrono::steady_clock::now();
            b.canvas->undo_step();
            const double undo_s = seconds_since(start);
            dialog->Destroy();
            b.canvas->unselect_all(false, false, false);
            let_toolkit_work();
            const double times[4] = {select_s, load_s, apply_s, undo_s};
            for (int i = 0; i < 4; ++i) best[i] = std::min(best[i], times[i]);
        }
        state.SetIterationTime(best[0] + best[1] + best[2] + best[3]);
    }
    best_apply_s = best[2];
    state.counters["cells"] = static_cast<double>(b.cells);
    state.counters["select_s"] = best[0];
    state.counters["load_s"] = best[1];
    state.counters["apply_s"] = best[2];
    state.counters["undo_s"] = best[3];
    state.counters["resident_mib"] = bench_resident_mib();
}

void BM_DirectRestyleAnchor(benchmark::State& state) {
    properties_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    double anchor = 1e9;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            kel_layers_lock hold(*b.canvas);
            const kel_vlayer* layer = kel_view_model::layer_of(b.canvas->get_layers().first_node());
            const auto start = std::chrono::steady_clock::now();
            const kel_color* fill = kel_color_pool_get_rgb(static_cast<std::uint8_t>(20 + run), 120, 220);
            for (kel_vect_object* o : *layer->objects) {
                o->set_fill_color(fill);
                o->remove_gradient();
            }
            anchor = std::min(anchor, seconds_since(start));
        }
        state.SetIterationTime(anchor);
    }
    bench_report_anchor(state, anchor, "apply_s", best_apply_s);
}

}  // namespace

BENCHMARK(BM_PropertiesRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DirectRestyleAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
