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

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_document_support.h"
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

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (path) (void)path->set_native_text(text.c_str());
    return path;
}

struct cells_document_bench : bench_document_frame {
    cells_document_bench() {
        const std::string cells = bench_shared_data() + "/cells35k";
        if (!std::filesystem::exists(cells + "/cells35k.shp")) {
            error = "no cells35k in the shared data";
            return;
        }
        if (!start("bench_document_cells", [](tq_mod_builder& factory) {
                return tq_register_input_modules(factory) && tq_register_operations_modules(factory) &&
                       tq_register_area_modules(factory);
            }))
            return;
        make_document(cells);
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
        (void)save_as("cells.tq");
    }

    // A new frame opens the document, computes it and paints its page.
    tq_auimain* open_and_paint() {
        tq_auimain* opened = new_shown_frame();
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

void ReadTreeAnchor(benchmark::State& state) { bench_read_tree_anchor(state, bench()); }
void OpenToFirstPaint(benchmark::State& state) { bench_open_to_first_paint(state, bench()); }
void Save(benchmark::State& state) { bench_save_document(state, bench()); }

}  // namespace

BENCHMARK(ReadTreeAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);
