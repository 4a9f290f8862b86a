// The layer properties dialog's Apply in attributes mode on one layer of
// the 35,000 cells of the shared synthetic tessellation, shown in a canvas
// of 1920 x 1080: a new stroke colour and thickness given to the layer and
// every cell under the layer lock (with the panel's rows reloaded), then
// the repaint of the canvas's back buffer that follows.
//  - LayerApply: counters apply_ms (the restyle under the lock), repaint_ms
//    and total_ms;
//  - the anchor, in the same run: the same cells drawn straight onto a
//    toolkit memory bitmap in device units (no lock, culling or attribute
//    lookup), the floor under any repaint; ratio = anchor over total.
//
// The canvas needs a display: without one the program runs itself again
// under xvfb-run. The shared data are found through OSTREL_SHARED_DATA.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_cells.h"
#include "widgets/colour/color_select.h"
#include "widgets/layers/layer_detail.h"
#include "widgets/layers/layers_panel.h"

namespace {

constexpr int width = 1920, height = 1080;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1920x1080x24");

struct layers_bench {
    bench_library_tables tables;
    std::string error;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;
    kel_layers* panel = nullptr;
    kel_layers_detail* dialog = nullptr;
    std::size_t cells = 0;
    std::vector<std::vector<wxPoint>> device_rings;
    int turn = 0;

    layers_bench() {
        if (!bench_start_canvas_toolkit("bench_layers", error)) return;
        const std::string shapefile = bench_cells_shapefile(error);
        if (shapefile.empty()) return;
        canvas = bench_show_canvas("bench_layers", width, height, 300, frame, [this](wxFrame* parent) {
            panel = new kel_layers(parent, 3219);
            panel->SetSize(width + 30, 0, 260, 300);
        });

        auto list = kel_make<kel_vect_list>();
        if (!bench_load_cells(shapefile, bench_cell_green::falling, *list, cells, error)) return;
        {
            kel_layers_lock hold(*canvas);
            kel_vlayer* layer = canvas->add_layer(list.get(), false, true, false, true);
            list->remove_all();
            kel_string name("cells");
            if (layer) layer->set_name(&name);
        }
        canvas->zoom_to_fit(width, height);
        panel->set_view(canvas, true, false);
        dialog = new kel_layers_detail(frame, panel, kel_layers_detail::id_dialog, wxEmptyString);
        if (!dialog->load()) {
            error = "the dialog found no layer";
            return;
        }
        device_rings = bench_device_rings(*canvas);
        if (!canvas->update_back_buffer(true)) error = "the layer lock was not had";
    }

    // One Apply with a new colour and thickness; its time and the
    // repaint's.
    bool apply(double& apply_s, double& repaint_s) {
        ++turn;
        dialog->colour_chooser->set_colour(
            kel_color_pool_get_rgb(static_cast<std::uint8_t>(turn * 40 % 256), 30, static_cast<std::uint8_t>(turn)));
        dialog->thickness_text->SetValue(turn % 2 ? "0.5" : "0.25");
        const auto t0 = std::chrono::steady_clock::now();
        if (!dialog->apply()) return false;
        const auto t1 = std::chrono::steady_clock::now();
        if (!canvas->update_back_buffer(true)) return false;
        const auto t2 = std::chrono::steady_clock::now();
        apply_s = std::chrono::duration<double>(t1 - t0).count();
        repaint_s = std::chrono::duration<double>(t2 - t1).count();
        return true;
    }

    bool toolkit_draw() {
        wxBitmap bitmap(width, height, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(200, 30, 5), 1));
        for (std::size_t i = 0; i < device_rings.size(); ++i) {
            dc.SetBrush(wxBrush(wxColour(static_cast<unsigned char>(i % 200), 120, 180)));
            dc.DrawPolygon(static_cast<int>(device_rings[i].size()), device_rings[i].data());
        }
        return true;
    }
};

layers_bench& bench() {
    static layers_bench b;
    return b;
}

void BM_LayerApply(benchmark::State& state) {
    layers_bench& b = bench();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        double best_apply = 1e30, best_repaint = 1e30, best_total = 1e30;
        for (int i = 0; i < 5; ++i) {
            double a = 0, r = 0;
            if (!b.apply(a, r)) {
                state.SkipWithError("Apply failed or the lock was not had");
                return;
            }
            best_apply = std::min(best_apply, a);
            best_repaint = std::min(best_repaint, r);
            best_total = std::min(best_total, a + r);
        }
        const double toolkit = bench_best_of(3, [&] { return b.toolkit_draw(); });
        state.SetIterationTime(best_total);
        state.counters["cells"] = static_cast<double>(b.cells);
        state.counters["apply_ms"] = best_apply * 1e3;
        state.counters["repaint_ms"] = best_repaint * 1e3;
        state.counters["total_ms"] = best_total * 1e3;
        state.counters["toolkit_ms"] = toolkit * 1e3;
        state.counters["ratio"] = toolkit / best_total;
    }
}

BENCHMARK(BM_LayerApply)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
