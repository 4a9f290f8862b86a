// A document over the shared 35,000 cells in the frame of the
// application: map (cells35k.shp) -> data (the density column of
// cells35k_data.txt) -> quantization (7 Jenks classes) -> filling ->
// Displaying, saved as a ".tq" file.
//  - OpenToFirstPaint: a new frame's document pane opens the file (read,
//    every module made through its icon, linked, the whole road computed
//    from the map on the worker) and the Displaying module's map pane is
//    painted once;
//  - Save: the document tree built from the diagram and written through a
//    temporary file renamed over the document;
//  - ReadTreeAnchor: the same file read into a data tree alone, the floor
//    under the opening. The first two report their ratio over it.
//
// The frame needs a display: without one the program runs itself again
// under xvfb-run. Without the shared data every benchmark skips.
#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/document/document_file.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/system/library.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_icon.h"
#include "modules/area/area_modules.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/quant_methods.h"

namespace {

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1280x900x24");

std::string shared_data() {
    if (const char* env = std::getenv("OSTREL_SHARED_DATA")) return env;
    return OSTREL_SHARED_DATA;
}

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (path) (void)path->set_native_text(text.c_str());
    return path;
}

struct cells_document_bench {
    std::string error;
    std::string folder = bench_temp_folder();
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;
    tq_auimain_handler controller;
    tq_auimain* frame = nullptr;
    kel_owned<kel_path> document;
    double anchor_seconds = 0;

    cells_document_bench() {
        const std::string cells = shared_data() + "/cells35k";
        if (!std::filesystem::exists(cells + "/cells35k.shp")) {
            error = "no cells35k in the shared data";
            return;
        }
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        static char program[] = "/proc/self/exe";
        static char* argv[] = {program, nullptr};
        if (!kel_library_init(argv) || !kel_data_tree_init_types() || !kel_color_pool_init()) {
            error = "library start-up";
            return;
        }
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        if (!tq_register_input_modules(builder) || !tq_register_operations_modules(builder) ||
            !tq_register_area_modules(builder) || !bench_start_toolkit("bench_document_cells")) {
            error = "the toolkit or the factory did not start";
            return;
        }
        tq_app().builder = &builder;
        frame = controller.new_frame();
        frame->SetSize(1200, 860);
        frame->Show();
        make_document(cells);
    }
    ~cells_document_bench() {
        if (frame) frame->Destroy();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    dg_diagicon* add(dg_family family, dg_module_type type, int x, int y) {
        dg_diagicon* icon = frame->doc->handler()->add_module_icon();
        if (!icon || !icon->create_module(family, type)) return nullptr;
        icon->set_position(x, y);
        return icon;
    }

    void make_document(const std::string& cells) {
        dg_diagicon* map_icon = add(dg_family::map, dg_module_type::none, 40, 40);
        dg_diagicon* data_icon = add(dg_family::data, dg_module_type::none, 140, 40);
        dg_diagicon* quant_icon = add(dg_family::processing, dg_module_type::quantization, 240, 40);
        dg_diagicon* fill_icon = add(dg_family::representation, dg_module_type::fill, 240, 140);
        dg_diagicon* page_icon = add(dg_family::page, dg_module_type::none, 40, 240);
        if (!map_icon || !data_icon || !quant_icon || !fill_icon || !page_icon) {
            error = "modules";
            return;
        }
        auto* map = dynamic_cast<tq_mod_map*>(map_icon->module());
        auto* dat = dynamic_cast<tq_mod_dat*>(data_icon->module());
        auto* quant = dynamic_cast<tq_mod_quant*>(quant_icon->module());
        map->set_path(native_path(cells + "/cells35k.shp").get(), true, nullptr);
        dat->set_output_type(dg_data_type::numeric);
        dat->set_file_path(native_path(cells + "/cells35k_data.txt").get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 3;  // density
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(7);
        if (!map_icon->link_to(data_icon) || !data_icon->link_to(quant_icon) || !quant_icon->link_to(fill_icon) ||
            !fill_icon->link_to(page_icon)) {
            error = "links";
            return;
        }
        document = native_path(folder + "/cells.tq");
        frame->doc->set_path(document.get());
        frame->doc->save();
        if (frame->doc->handler()->modified) error = "the document could not be saved";
    }

    // A new frame opens the document, computes it and paints its page.
    tq_auimain* open_and_paint() {
        tq_auimain* opened = controller.new_frame();
        opened->SetSize(1200, 860);
        opened->Show();
        if (!opened->doc->open_path(document.get())) error = "the document did not open";
        wxWindow* pane = nullptr;
        dg_mod_gen* module = nullptr;
        if (opened->doc->find_map_pane(1, &pane, &module) && pane && module && module->is_done()) {
            pane->Refresh();
            pane->Update();
        } else {
            error = "no computed page in a map pane after the opening";
        }
        return opened;
    }
};

cells_document_bench& bench() {
    static cells_document_bench b;
    return b;
}

void ReadTreeAnchor(benchmark::State& state) {
    cells_document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        kel_owned<kel_error> error = kel_make<kel_error>();
        kel_owned<kel_data_tree> root(tq_read_document_file(b.document.get(), error.get()));
        benchmark::DoNotOptimize(root.get());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    b.anchor_seconds = total / static_cast<double>(state.iterations());
}

void OpenToFirstPaint(benchmark::State& state) {
    cells_document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tq_auimain* opened = b.open_and_paint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        opened->Destroy();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    const double ours = total / static_cast<double>(state.iterations());
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}

void Save(benchmark::State& state) {
    cells_document_bench& b = bench();
    if (!b.error.empty()) state.SkipWithError(b.error.c_str());
    double total = 0;
    for (auto _ : state) {
        b.frame->doc->handler()->set_modified(true);
        const auto start = std::chrono::steady_clock::now();
        b.frame->doc->save();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = total / static_cast<double>(state.iterations());
    if (b.anchor_seconds > 0) state.counters["ratio_over_tree_read"] = ours / b.anchor_seconds;
}

}  // namespace

BENCHMARK(ReadTreeAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);
