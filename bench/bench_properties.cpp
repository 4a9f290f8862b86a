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
#include <string>

#include "base/graphics/color.h"
#include "bench/bench_cells.h"
#include "geometry/objects/layer_objects.h"
#include "widgets/properties/properties.h"

namespace {

constexpr int width = 1920, height = 1080;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1920x1080x24");

struct properties_bench {
    bench_library_tables tables;
    std::string error;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
    std::size_t cells = 0;

    properties_bench() {
        if (!bench_start_canvas_toolkit("bench_properties", error)) return;
        const std::string shapefile = bench_cells_shapefile(error);
        if (shapefile.empty()) return;
        canvas = bench_show_canvas("bench", width, height, 20, frame);
        auto list = kel_make<kel_vect_list>();
        if (!bench_load_cells(shapefile, bench_cell_green::fixed, *list, cells, error)) return;
        kel_layers_lock hold(*canvas);
        canvas->add_layer(list.get(), false, true, false, true);
        list->remove_all();
        canvas->zoom_to_fit(width, height);
    }
    ~properties_bench() {
        if (frame) frame->Destroy();
        bench_let_toolkit_work();
    }
};

properties_bench& bench() {
    static properties_bench b;
    return b;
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
            const double select_s = bench_seconds_since(start);

            auto* dialog = new kel_properties(b.frame, kel_properties::id_dialog);
            start = std::chrono::steady_clock::now();
            bench_require(dialog->show_selection(b.canvas, b.canvas->world_per_pixel), "loading");
            const double load_s = bench_seconds_since(start);

            dialog->fill_chooser()->set_colour(kel_color_pool_get_rgb(20, 120, 220));
            dialog->fill_chooser()->set_defined(true);
            dialog->with_fill_box()->Set3StateValue(wxCHK_CHECKED);
            const std::size_t records = b.canvas->get_undo_list().position();
            start = std::chrono::steady_clock::now();
            dialog->apply();
            const double apply_s = bench_seconds_since(start);
            bench_require(b.canvas->get_undo_list().position() == records + 1, "one record per Apply");

            start = std::chrono::steady_clock::now();
            b.canvas->undo_step();
            const double undo_s = bench_seconds_since(start);
            dialog->Destroy();
            b.canvas->unselect_all(false, false, false);
            bench_let_toolkit_work();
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
            anchor = std::min(anchor, bench_seconds_since(start));
        }
        state.SetIterationTime(anchor);
    }
    bench_report_anchor(state, anchor, "apply_s", best_apply_s);
}

}  // namespace

BENCHMARK(BM_PropertiesRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DirectRestyleAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
