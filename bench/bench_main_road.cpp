// The end of the main road as a user meets it, on the world's 177
// countries (world110, population in 5 Jenks classes), on its 241
// countries at 1:50m (world50, the same), and on the 35,000 cells of the
// shared synthetic tessellation (cells35k, density in 7 Jenks classes; the
// cells tiled 3 x 3, 315,000, with OSTREL_SHARED_DATA set to the folder
// bench/tiled_cells.sh made): the diagram map -> data -> quantification ->
// filling -> Displaying, whose page (map, frame, legend, title, scale bar)
// lives in a shown map canvas as the Displaying module's pane lends it.
//  - OkToPainted: OK on the Displaying panel: the page composed again from
//    the filling's map and the canvas's buffer painted with it, then
//  - PdfExport: the page exported to PDF (A4 landscape, 842 x 595 points),
//    with the file's size; both the least of the iterations of one
//    diagram in this process;
//  - WholeRoad: from the files, what a user waits for: a new diagram reads
//    the map, reads and joins the table, classifies, fills, composes the
//    page, paints it and exports the PDF. The headline is the whole
//    process of a first road, the toolkit's start included: the program
//    runs itself again (bench_process.h), one process per repetition (3,
//    or OSTREL_BENCH_PROCESSES), each starting the toolkit, showing its
//    canvas, running the road once and printing its figures, alternated
//    process by process with QGIS's whole process doing the same page;
//    first_process_* is our whole processes' min and median, peak_*_mb
//    their peak resident memory (GNU time around them), beside
//    qgis_process_* and qgis_peak_*_mb of the same run
//    (speedup_vs_qgis_process: median over median; peak_over_qgis_peak:
//    our median peak over theirs). Beside them first_road_* (the road
//    inside our processes, from the map's reading to the PDF written),
//    first_* each step's median and qgis_work_* (QGIS's work after its
//    start-up), then, named as such, the warm road in this process
//    (warm_*: the least of three new diagrams after a warm-up one).
//    `cells` is the object count of the map read.
// In the same run QGIS does the same page headless (PyQGIS, the shared
// yardstick qgis_main_road.py: the shapefile read, the table joined, a
// graduated renderer with Jenks classes, a print layout with map, legend,
// title and scale bar, PDF), each run a whole process. QGIS's
// "layout_pdf_s" (its layout and PDF, least of its runs) stands beside
// OkToPainted + PdfExport, the size of its PDF beside ours. For
// the worlds the yardstick reads a staged copy: the countries' files under
// the names it opens and a table of "id" and pop_est (under the column
// name it classifies).
//
// The canvas needs a display: without one the program runs itself again
// under xvfb-run, and its children use that display. Every file written
// goes to one temporary folder, removed as the program ends. Without the
// shared data (or without PyQGIS, for the ratios) the benchmarks skip.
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
#include "bench/bench_process.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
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
// The variable that makes this program the child running one whole road
// (whole_road_child).
constexpr const char* whole_road_variable = "OSTREL_BENCH_WHOLE_ROAD";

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

// The folder every file of the run goes to (the children's too), removed
// as the program ends.
const std::string& scratch_folder() {
    static const bench_scratch_folder folder;
    return folder.path;
}

// The toolkit, the canvas and the module factory, for the whole run. The
// process ends with them: the toolkit is left to it.
struct road_bench {
    std::string error;
    std::string folder;
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = nullptr;

    road_bench() {
        if (!bench_start_canvas_toolkit("bench_main_road", error)) return;
        (void)bench_modules();
        folder = scratch_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        canvas = bench_show_canvas("bench_main_road", canvas_width, canvas_height, 20, frame);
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

    // The objects of the map read (0 before it is read).
    [[nodiscard]] double cells() {
        const kel_vect_list* read = map->get_output_map();
        return read ? double(read->count()) : 0;
    }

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

// QGIS's runs on a map, each a whole process, and the size of its PDF;
// the runs' error says why the yardstick could not run.
struct qgis_figures {
    bench_process_series runs;
    double pdf_bytes = 0;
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
    const std::string data = anchor_data(m, scratch_folder());
    if (data.empty()) {
        f.runs.error = "the yardstick's copy of the map could not be made";
        return f;
    }
    const std::string pdf = scratch_folder() + "/qgis_" + m.name + ".pdf";
    f.runs = bench_qgis_main_road(data, pdf, m.classes, "jenks");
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
    if (!theirs.runs.error.empty())
        return bench_yardstick_missing(state, "qgis_main_road.py", theirs.runs.error, m->name);
    const double layout_pdf = bench_min_of(theirs.runs.figure("layout_pdf_s"));
    state.counters["qgis_layout_pdf_s"] = layout_pdf;
    state.counters["qgis_pdf_bytes"] = theirs.pdf_bytes;
    state.counters["ratio"] = layout_pdf / (ok + pdf);
}
BENCHMARK(BM_main_road_ok_to_painted_and_pdf)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The steps of a whole road, in the diagram's order.
constexpr std::array<const char*, 7> step_names = {"map", "data", "classes", "fill", "page", "paint", "pdf"};

// Runs the whole road of a new diagram on the canvas: the steps' seconds,
// the road's (from the map's reading to the PDF written) and the number of
// objects of the map read; false when a step fails. The diagram is left to
// the caller (`made`).
bool whole_road(const road_map& m, kel_wxdom& canvas, const std::string& pdf, std::unique_ptr<road_diagram>& made,
                std::array<double, 7>& steps, double& road_s) {
    made = std::make_unique<road_diagram>(m, canvas);
    const auto t0 = std::chrono::steady_clock::now();
    std::array<double, 6> by_steps{};
    if (!made->run_by_steps(by_steps)) return false;
    const auto t1 = std::chrono::steady_clock::now();
    if (!made->export_pdf(pdf)) return false;
    steps[6] = bench_seconds_since(t1);
    road_s = bench_seconds_since(t0);
    std::copy(by_steps.begin(), by_steps.end(), steps.begin());
    return true;
}

// The child's task: "MAP<tab>FOLDER", the index of the map and the folder
// of the PDF. It starts the toolkit, shows its canvas, runs the whole road
// once and prints first_road_s, cells, each step's seconds (map_s ...
// pdf_s) and the road's page faults (road_faults) and system time
// (road_sys_s); then the process ends, the toolkit left to the system.
int whole_road_child(const std::string& task) {
    const std::size_t tab = task.find('\t');
    const std::size_t index = tab == std::string::npos ? road_maps.size() : std::stoul(task.substr(0, tab));
    if (index >= road_maps.size()) {
        std::fprintf(stderr, "%s: a map index and a folder expected\n", whole_road_variable);
        return 2;
    }
    const road_map& m = road_maps[index];
    std::string error;
    if (!bench_start_canvas_toolkit("bench_main_road", error)) {
        std::fprintf(stderr, "whole road: %s\n", error.c_str());
        return 1;
    }
    (void)bench_modules();
    wxFrame* frame = nullptr;
    kel_wxdom* canvas = bench_show_canvas("bench_main_road", canvas_width, canvas_height, 20, frame);
    std::unique_ptr<road_diagram> road;
    std::array<double, 7> steps{};
    double road_s = 0;
    const bench_self_usage before = bench_self_usage_now();
    if (!whole_road(m, *canvas, task.substr(tab + 1) + "/" + m.name + "_first.pdf", road, steps, road_s)) {
        std::fprintf(stderr, "whole road: a step failed\n");
        return 1;
    }
    const bench_self_usage after = bench_self_usage_now();
    bench_print_figure("first_road_s", road_s);
    bench_print_figure("cells", road->cells());
    for (std::size_t i = 0; i < steps.size(); ++i) bench_print_figure(std::string(step_names[i]) + "_s", steps[i]);
    bench_print_figure("road_faults", after.faults - before.faults);
    bench_print_figure("road_sys_s", after.system_s - before.system_s);
    (void)road.release();  // left to the system with the toolkit
    return 0;
}

// WholeRoad: our whole processes (toolkit start included) and QGIS's,
// alternated process by process (the benchmark's time is our median
// process); beside them the road inside our processes, and the warm road,
// new diagrams in this process after a warm-up one (the least of three).
void BM_main_road_whole(benchmark::State& state) {
    const road_map* m = map_for(state);
    if (!m) return;
    const std::string task = std::to_string(state.range(0)) + "\t" + bench().folder;
    const std::string anchor_folder = anchor_data(*m, scratch_folder());
    const std::string anchor_pdf = scratch_folder() + "/qgis_" + m->name + "_whole.pdf";
    std::string anchor_error = anchor_folder.empty() ? "the yardstick's copy of the map could not be made" : "";
    const bench_first_runs runs =
        bench_first_runs_vs_anchor(whole_road_variable, task, "qgis_main_road.py", [&]() -> bench_process_run {
            if (anchor_folder.empty()) return {};
            return bench_qgis_main_road_once(anchor_folder, anchor_pdf, m->classes, "jenks", &anchor_error);
        });
    if (!bench_ready(state, runs.ours.error)) return;
    const bench_process_series& first = runs.ours;
    const std::vector<double> process_s = first.of(&bench_process_run::wall_s);
    const std::vector<double> peak_mb = first.of(&bench_process_run::peak_mb);
    double warm = 1e30;
    std::array<double, 7> warm_steps;
    warm_steps.fill(1e30);
    const std::string file = bench().folder + "/" + m->name + "_whole.pdf";
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            std::unique_ptr<road_diagram> road;
            std::array<double, 7> steps{};
            double seconds = 0;
            if (!whole_road(*m, *bench().canvas, file, road, steps, seconds)) {
                state.SkipWithError("the diagram failed");
                return;
            }
            if (k == 0) continue;  // the warm-up
            warm = std::min(warm, seconds);
            for (std::size_t i = 0; i < steps.size(); ++i) warm_steps[i] = std::min(warm_steps[i], steps[i]);
        }
        state.SetIterationTime(bench_median_of(process_s));
    }
    bench_report_spread(state, "first_process", "s", process_s);
    bench_report_spread(state, "peak", "mb", peak_mb);
    bench_report_spread(state, "first_road", "s", first.figure("first_road_s"));
    for (std::size_t i = 0; i < step_names.size(); ++i) {
        const std::string step = std::string(step_names[i]) + "_s";
        state.counters["first_" + step] = bench_median_of(first.figure(step));
        state.counters["warm_" + step] = warm_steps[i];
    }
    state.counters["first_road_faults_median"] = bench_median_of(first.figure("road_faults"));
    state.counters["first_road_sys_median_s"] = bench_median_of(first.figure("road_sys_s"));
    state.counters["warm_road_s"] = warm;
    state.counters["cells"] = bench_median_of(first.figure("cells"));
    if (!runs.anchor.error.empty())
        return bench_yardstick_missing(state, "qgis_main_road.py",
                                       anchor_error.empty() ? runs.anchor.error : anchor_error, m->name);
    const std::vector<double> qgis_process_s = runs.anchor.of(&bench_process_run::wall_s);
    const std::vector<double> qgis_peak_mb = runs.anchor.of(&bench_process_run::peak_mb);
    bench_report_spread(state, "qgis_process", "s", qgis_process_s);
    bench_report_spread(state, "qgis_peak", "mb", qgis_peak_mb);
    bench_report_spread(state, "qgis_work", "s", runs.anchor.figure("work_s"));
    state.counters["qgis_init_median_s"] = bench_median_of(runs.anchor.figure("init_s"));
    state.counters["speedup_vs_qgis_process"] = bench_median_of(qgis_process_s) / bench_median_of(process_s);
    state.counters["peak_over_qgis_peak"] = bench_median_of(peak_mb) / bench_median_of(qgis_peak_mb);
}
BENCHMARK(BM_main_road_whole)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, whole_road_variable, whole_road_child); }
