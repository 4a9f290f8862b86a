// The end of the main road as a user meets it, on the world's 177
// countries (world110, population in 5 Jenks classes), on its 241
// countries at 1:50m (world50, the same), and on the 35,000 cells of the
// shared synthetic tessellation (cells35k, density in 7 Jenks classes):
// the diagram map -> data -> quantification -> filling ->
// Displaying, whose page (map, frame, legend, title, scale bar) lives in a
// shown map canvas as the Displaying module's pane lends it.
//  - OkToPainted: OK on the Displaying panel: the page composed again from
//    the filling's map and the canvas's buffer painted with it;
//  - PdfExport: the page exported to PDF (A4 landscape, 842 x 595 points),
//    with the file's size;
//  - WholeRoad: from the files: a new diagram reads the map, reads and
//    joins the table, classifies, fills, composes the page, paints it and
//    exports the PDF.
// In the same run QGIS does the same page headless (PyQGIS, the shared
// yardstick qgis_main_road.py: the shapefile read, the table joined, a
// graduated renderer with Jenks classes, a print layout with map, legend,
// title and scale bar, PDF), best of three runs. QGIS's "layout_pdf_s"
// (its layout and PDF) stands beside OkToPainted + PdfExport, its "work_s"
// (everything after its start-up) beside WholeRoad, the size of its PDF
// beside ours; each benchmark reports both sides and the ratio (theirs
// over ours). For the worlds the yardstick reads a staged copy: the
// countries' files under the names it opens and a table of "id" and
// pop_est (under the column name it classifies).
//
// The canvas needs a display: without one the program runs itself again
// under xvfb-run. Without the shared data (or without PyQGIS, for the
// ratios) the benchmarks skip.
#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_cells.h"
#include "bench/bench_modules.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/area_modules.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/quant_methods.h"
#include "view/map_view/wxdom.h"

namespace {

constexpr int canvas_width = 1200, canvas_height = 800;
constexpr std::uint32_t pdf_width = 842, pdf_height = 595;  // A4 landscape, points
constexpr int anchor_runs = 3;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1600x1000x24");

// One map of the road: its files, the column the data module reads (the
// identifier is column 0), the class count and the page's title.
struct road_map {
    const char* name;
    const char* shapefile;  // under the shared data
    const char* table;
    std::uint16_t column;
    const char* column_name;
    std::uint16_t classes;
    const char* title;
};

constexpr std::array<road_map, 3> road_maps = {{
    {"world110", "world110/world110.shp", "world110/world110_indicators.txt", 3, "pop_est", 5, "World population"},
    {"cells35k", "cells35k/cells35k.shp", "cells35k/cells35k_data.txt", 3, "density", 7, "Density of the cells"},
    {"world50", "world50/world50.shp", "world50/world50_indicators.txt", 3, "pop_est", 5, "World population"},
}};

// The toolkit, the canvas and the module factory, for the whole run.
struct road_bench {
    std::string error;
    std::string folder;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;

    road_bench() {
        if (!bench_start_canvas_toolkit("bench_main_road", error)) return;
        (void)bench_modules();
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        canvas = bench_show_canvas("bench_main_road", canvas_width, canvas_height, 20, frame);
    }
    ~road_bench() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        // The process ends right after: the toolkit is left to it.
    }
};

road_bench& bench() {
    static road_bench* b = new road_bench;
    return *b;
}

// The diagram of one map with its page in the canvas, made and run once.
struct road_diagram : bench_road_modules {
    const road_map& map_info;
    kel_wxdom& canvas;

    road_diagram(const road_map& m, kel_wxdom& view)
        : bench_road_modules(bench_shared_data() + "/" + m.table, std::int16_t(m.column), tq_quant_method::jenks,
                             m.classes, m.title),
          map_info(m),
          canvas(view) {
        kel_wxdom* shown = &canvas;
        page->set_view(&canvas, [shown] { shown->Refresh(); });
        map->set_path(bench_native_path(bench_shared_data() + "/" + m.shapefile).get(), true, nullptr);
    }
    // The page's layers leave the canvas with the diagram.
    ~road_diagram() {
        page->clear_results();
        page->set_view(nullptr);
        group.reset();
    }
    road_diagram(const road_diagram&) = delete;
    road_diagram& operator=(const road_diagram&) = delete;

    // The canvas's buffer painted with the page as it stands.
    bool paint() {
        canvas.Refresh();
        const bool painted = canvas.update_back_buffer(true);
        canvas.Update();
        return painted;
    }
    bool run_all() {
        group->run_all();
        return page->is_done() && paint();
    }
    // The same, module by module in the diagram's order, with each step's
    // seconds (map, data, quantification, filling, page, paint).
    bool run_by_steps(std::array<double, 6>& seconds) {
        dg_mod_gen* steps[] = {map, dat, quant, fill, page};
        for (std::size_t i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            steps[i]->run();
            seconds[i] = bench_seconds_since(t0);
            if (!steps[i]->is_done()) return false;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const bool painted = paint();
        seconds[5] = bench_seconds_since(t0);
        return painted;
    }
    // What OK on the Displaying panel sets off once the panel has written
    // its keys: the page composed again, then painted.
    bool ok_on_displaying() {
        group->run_after_parameter_change(page);
        return page->is_done() && paint();
    }
    bool export_pdf(const std::string& file) {
        kel_bounds whole;
        canvas.get_full_extent(whole);
        const kel_bounds shown_page = canvas.page_bounds;
        canvas.set_page_bounds(whole);
        kel_owned<kel_path> pdf = bench_native_path(file);
        bool done = false;
        {
            kel_layers_lock lock(canvas);
            done = pdf && export_view_as_pdf(canvas, pdf_width, pdf_height, *pdf, canvas.get_layers());
        }
        canvas.set_page_bounds(shown_page);
        return done;
    }
};

// QGIS's figures on a map, best of three runs (each figure on its own);
// empty with the reason when the yardstick cannot run.
struct qgis_figures {
    double init_s = 1e30, classes_s = 1e30, layout_pdf_s = 1e30, work_s = 1e30;
    double pdf_bytes = 0;  // the size of its PDF
    std::string error;
};

// For a world the yardstick's folder: the countries under the names it
// opens ("cells35k/cells35k.*") and a table of the identifiers and the
// population under the column it classifies ("density"); missing values
// left empty. The shared folder itself for cells35k.
std::string anchor_data(const road_map& m, const std::string& scratch) {
    const std::string data = bench_shared_data();
    if (std::string(m.name) == "cells35k") return data;
    const std::string staged = scratch + "/qgis_" + m.name;
    std::error_code failed;
    std::filesystem::create_directories(staged + "/cells35k", failed);
    if (failed) return {};
    const std::string base = data + "/" + std::filesystem::path(m.shapefile).replace_extension().string();
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        if (std::filesystem::exists(base + ext))
            std::filesystem::copy_file(base + ext, staged + "/cells35k/cells35k" + ext,
                                       std::filesystem::copy_options::overwrite_existing, failed);
    std::ifstream in(data + "/" + m.table);
    std::ofstream out(staged + "/cells35k/cells35k_data.txt");
    std::string line;
    if (!std::getline(in, line)) return {};
    out << "id\tdensity\n";
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field, id;
        for (int i = 0; i <= m.column && std::getline(fields, field, '\t'); ++i)
            if (i == 0) id = field;
        out << id << '\t' << (field == "----" ? "" : field) << '\n';
    }
    return failed ? std::string() : staged;
}

const qgis_figures& qgis(const road_map& m) {
    static std::map<std::string, qgis_figures> runs;
    auto found = runs.find(m.name);
    if (found != runs.end()) return found->second;
    qgis_figures& f = runs[m.name];
    const std::string script = bench_shared_data() + "/../anchors/qgis_main_road.py";
    const std::string data = anchor_data(m, bench().folder);
    if (!std::filesystem::exists(script) || data.empty()) {
        f.error = "no QGIS yardstick in the shared folder";
        return f;
    }
    const std::string pdf = bench().folder + "/qgis_" + m.name + ".pdf";
    for (int run = 0; run < anchor_runs; ++run) {
        const std::string command = "QT_QPA_PLATFORM=offscreen /usr/bin/python3 " + bench_shell_quoted(script) + " " +
                                    bench_shell_quoted(data) + " " + bench_shell_quoted(pdf) + " " +
                                    std::to_string(m.classes) + " jenks 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        if (!pipe || pclose(pipe) != 0 || text.find("rc 0") == std::string::npos) {
            f.error = "the QGIS yardstick failed (Debian python3-qgis and qgis-providers needed)";
            return f;
        }
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            double value = 0;
            if (word == "init_s" && words >> value) f.init_s = std::min(f.init_s, value);
            if (word == "classes_s" && words >> value) f.classes_s = std::min(f.classes_s, value);
            if (word == "layout_pdf_s" && words >> value) f.layout_pdf_s = std::min(f.layout_pdf_s, value);
            if (word == "work_s" && words >> value) f.work_s = std::min(f.work_s, value);
        }
    }
    std::error_code no_size;
    f.pdf_bytes = static_cast<double>(std::filesystem::file_size(pdf, no_size));
    return f;
}

// The map of the benchmark's argument, with its files there; null (and the
// state told) when they are not.
const road_map* map_for(benchmark::State& state) {
    const road_map& m = road_maps[static_cast<std::size_t>(state.range(0))];
    if (!bench_ready(state, bench().error)) return nullptr;
    const std::string data = bench_shared_data();
    if (!std::filesystem::exists(data + "/" + m.shapefile) || !std::filesystem::exists(data + "/" + m.table)) {
        state.SkipWithError((std::string("no ") + m.name + " in the shared data").c_str());
        return nullptr;
    }
    state.SetLabel(m.name);
    return &m;
}

// OkToPainted, then PdfExport over the same page (one diagram made and run
// once outside the timing): both best of the iterations.
void BM_main_road_ok_to_painted_and_pdf(benchmark::State& state) {
    const road_map* m = map_for(state);
    if (!m) return;
    road_diagram road(*m, *bench().canvas);
    if (!road.run_all()) {
        state.SkipWithError("the diagram failed");
        return;
    }
    double ok = 1e30, pdf = 1e30;
    const std::string file = bench().folder + "/" + m->name + "_page.pdf";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!road.ok_on_displaying()) {
            state.SkipWithError("the page was not composed again");
            return;
        }
        ok = std::min(ok, bench_seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!road.export_pdf(file)) {
            state.SkipWithError("the PDF export failed");
            return;
        }
        pdf = std::min(pdf, bench_seconds_since(t0));
    }
    state.counters["ok_to_painted_s"] = ok;
    state.counters["pdf_s"] = pdf;
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    const qgis_figures& theirs = qgis(*m);
    if (!bench_ready(state, theirs.error)) return;
    state.counters["qgis_layout_pdf_s"] = theirs.layout_pdf_s;
    state.counters["qgis_pdf_bytes"] = theirs.pdf_bytes;
    state.counters["ratio"] = theirs.layout_pdf_s / (ok + pdf);
}
BENCHMARK(BM_main_road_ok_to_painted_and_pdf)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// WholeRoad: each iteration a new diagram from the files, painted and
// exported; best of the iterations, beside QGIS's work.
void BM_main_road_whole(benchmark::State& state) {
    const road_map* m = map_for(state);
    if (!m) return;
    double best = 1e30;
    std::array<double, 7> best_steps;
    best_steps.fill(1e30);
    const std::string file = bench().folder + "/" + m->name + "_whole.pdf";
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<road_diagram>(*m, *bench().canvas);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::array<double, 6> steps{};
        if (!road->run_by_steps(steps)) {
            state.SkipWithError("the diagram failed");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!road->export_pdf(file)) {
            state.SkipWithError("the PDF export failed");
            return;
        }
        best_steps[6] = std::min(best_steps[6], bench_seconds_since(t1));
        for (std::size_t i = 0; i < steps.size(); ++i) best_steps[i] = std::min(best_steps[i], steps[i]);
        best = std::min(best, bench_seconds_since(t0));
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    state.counters["whole_s"] = best;
    const char* names[] = {"map_s", "data_s", "classes_s", "fill_s", "page_s", "paint_s", "pdf_s"};
    for (std::size_t i = 0; i < best_steps.size(); ++i) state.counters[names[i]] = best_steps[i];
    const qgis_figures& theirs = qgis(*m);
    if (!bench_ready(state, theirs.error)) return;
    state.counters["qgis_init_s"] = theirs.init_s;
    state.counters["qgis_classes_s"] = theirs.classes_s;
    state.counters["qgis_work_s"] = theirs.work_s;
    state.counters["ratio"] = theirs.work_s / best;
}
BENCHMARK(BM_main_road_whole)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
