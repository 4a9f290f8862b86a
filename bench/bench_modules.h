// What the benchmarks that run diagrams of the application's modules
// share: the library's tables, the data tree's types and the colour pool
// up for the whole run, the English catalogue, and a module factory with
// every family's modules (made on first use; a step that fails ends the
// run, bench_require); the fonts for diagrams that write texts; the
// cells' matrices as pair files (bench/cells_matrices.sh); a compute's
// stop timed; and a diagram drawing a representation (or running a
// processing module) over the 35,000 cells of the shared data or a tiled
// map of them, with its page exported as PNG or PDF.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_process.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/objects/varrow_set.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/area_modules.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/charts/charts_modules.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/input_modules.h"
#include "modules/input/map/mod_map.h"
#include "modules/labels/labels_modules.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/spatial/spatial_modules.h"
#include "modules/statistics/statistics_modules.h"
#include "modules/symbols/symbols_modules.h"

struct bench_module_library {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;

    bench_module_library() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        bench_require(tq_register_input_modules(builder) && tq_register_operations_modules(builder) &&
                          tq_register_area_modules(builder) && tq_register_symbols_modules(builder) &&
                          tq_register_charts_modules(builder) && tq_register_labels_modules(builder) &&
                          tq_register_statistics_modules(builder) && tq_register_spatial_modules(builder),
                      "module registration");
    }
};

inline bench_module_library& bench_modules() {
    static const std::unique_ptr<bench_module_library> library(new bench_module_library);
    return *library;
}

// A path from a native text; null when the text does not make one.
inline kel_owned<kel_path> bench_native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// The main road's five modules in a diagram of their own, linked map ->
// data -> quantization -> filling -> page: the data read from a text
// table with a header line (its value column `column`), classified by
// `method` into `classes`, the page titled `title` with its scale bar and
// the map's back square. The map's file and the page's view are the
// caller's to set. A module that cannot be made or linked ends the run.
struct bench_road_modules {
    kel_owned<dg_mod_group> group;
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    tq_mod_quant* quant = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_export* page = nullptr;

    bench_road_modules(const std::string& table, std::int16_t column, tq_quant_method method, std::uint16_t classes,
                       const char* title) {
        tq_mod_builder& builder = bench_modules().builder;
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        dat = dynamic_cast<tq_mod_dat*>(
            builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        quant = dynamic_cast<tq_mod_quant*>(
            builder.create_module(dg_family::processing, dg_module_type::quantization, group.get(), nullptr));
        fill = dynamic_cast<tq_mod_fill*>(
            builder.create_module(dg_family::representation, dg_module_type::fill, group.get(), nullptr));
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(map && dat && quant && fill && page, "modules");
        bench_require(map->can_feed(dat) && map->link_child(dat), "link map -> data");
        dat->set_output_type(dg_data_type::numeric);
        dat->set_file_path(bench_native_path(table).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = column;
        bench_require(dat->can_feed(quant) && dat->link_child(quant), "link data -> quantization");
        quant->set_quant_type(method);
        quant->set_class_nb(classes);
        bench_require(quant->can_feed(fill) && quant->link_child(fill), "link quantization -> filling");
        bench_require(fill->can_feed(page) && fill->link_child(page), "link filling -> page");
        kel_string text(title);
        (void)page->title_text.assign(&text);
        page->display_scale = page->map_back_square = true;
    }
    bench_road_modules(const bench_road_modules&) = delete;
    bench_road_modules& operator=(const bench_road_modules&) = delete;
};

// The font catalogue with the Liberation fonts (Arial's stand-in), up for
// the rest of the run, its cache in `user_folder` (the first call's);
// false when the fonts are not installed or the catalogue does not start.
[[nodiscard]] inline bool bench_start_fonts(const std::string& user_folder) {
    static const bool started = [&] {
        const char* liberation = "/usr/share/fonts/truetype/liberation";
        if (!kel_fs::is_file(std::string(liberation) + "/LiberationSans-Regular.ttf")) return false;
        kel_fs::set_user_folder(user_folder);
        return kel_color_pool_init() && kel_font_catalogue_init() && kel_font_catalogue_scan_folder(liberation);
    }();
    return started;
}

// The folder of the cells' matrices, made on first use by
// bench/cells_matrices.sh (see there); empty when the script failed.
inline const std::string& bench_matrices_folder() {
    static const std::string folder =
        bench_answer_of({"/bin/bash", std::string(OSTREL_BENCH_SOURCE) + "/cells_matrices.sh", bench_shared_data()});
    return folder;
}

// The matrix `file` of bench_matrices_folder(), the benchmark labelled;
// empty, the benchmark skipped, when the matrices could not be made.
inline std::string bench_matrix_file(benchmark::State& state, const char* file, const char* label) {
    state.SetLabel(label);
    if (bench_matrices_folder().empty()) {
        state.SkipWithError("the matrices could not be made (bench/cells_matrices.sh)");
        return {};
    }
    return bench_matrices_folder() + "/" + file;
}

// A stop of the module's compute: the compute started on a thread of its
// own and asked to stop once its progress is within [from, to). `caught`
// is false when the compute ended before that (nothing asked); `seconds`
// is the time from the request to the compute's return, `progress` where
// it stood when asked.
struct bench_stop {
    bool caught = false;
    double seconds = 0;
    double progress = 0;
};
inline bench_stop bench_time_stop(dg_mod_gen* module, double from, double to) {
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        module->run();
        ended = true;
    });
    while (!ended && !(module->is_running() && module->get_progress() >= from && module->get_progress() < to))
        std::this_thread::yield();
    const auto asked = std::chrono::steady_clock::now();
    bench_stop stop;
    stop.progress = module->get_progress();
    stop.caught = !ended;
    module->request_stop(false);
    worker.join();
    stop.seconds = bench_seconds_since(asked);
    return stop;
}

// The seconds of the steps of one run, by step name, in run order.
struct bench_stage_times {
    std::vector<std::pair<std::string, double>> steps;

    // Runs the work, timing it as the step `name`; answers what it answered.
    bool step(const char* name, const std::function<bool()>& work) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool done = work();
        steps.emplace_back(name, bench_seconds_since(t0));
        return done;
    }
    // Each step as a child's figure NAME_s.
    void print() const {
        for (const auto& [name, seconds] : steps) bench_print_figure(name + "_s", seconds);
    }
    // The names of those figures.
    [[nodiscard]] std::vector<std::string> figure_names() const {
        std::vector<std::string> names;
        for (const auto& step : steps) names.push_back(step.first + "_s");
        return names;
    }
};

// The least seconds of each step over several runs, reported as counters
// warm_NAME_s.
struct bench_least_stages {
    std::map<std::string, double> least;
    void keep(const bench_stage_times& times) {
        for (const auto& [name, seconds] : times.steps) {
            auto [at, added] = least.emplace(name, seconds);
            if (!added) at->second = std::min(at->second, seconds);
        }
    }
    void report(benchmark::State& state) const {
        for (const auto& [name, seconds] : least) state.counters["warm_" + name + "_s"] = seconds;
    }
};

// A file the page is exported to: the step's name, the path, PDF or PNG.
struct bench_page_file {
    const char* step;
    std::string path;
    bool pdf = false;
};

// A diagram over the 35,000 cells of the shared data, made but not run:
// the map module reading cells35k.shp, data modules reading columns of
// tables keyed by the cells' identifiers (add_data), one representation
// module of the type asked fed by them, and the Displaying module
// composing the page in a headless view of `pixels` x `pixels` (or, for a
// processing module in the representation's stead, no page). `error`
// says why the diagram cannot be (no shared data); the caller then
// measures nothing. A module that cannot be made or linked ends the run.
struct bench_cells_diagram {
    kel_owned<dg_mod_group> group;
    kel_view_model view;  // the result pane's view; the modules leave first
    tq_mod_map* map = nullptr;
    dg_mod_gen* chart = nullptr;
    tq_mod_export* page = nullptr;
    std::vector<dg_mod_gen*> data;  // the map's children feeding the representation
    std::string folder;             // the cells' folder, with its final slash
    std::string error;
    std::uint32_t pixels = 0;

    bench_cells_diagram(dg_module_type representation, std::uint32_t page_pixels)
        : bench_cells_diagram(dg_family::representation, representation, page_pixels) {}
    // A processing module of the type in the representation's stead, with
    // no page (no "compose" step, no file), over the cells of the folder
    // `data` (holding cells35k/cells35k.shp: the shared data, or a tiled
    // map, bench_cells_folder_for).
    explicit bench_cells_diagram(dg_module_type processing, const std::string& data = bench_shared_data())
        : bench_cells_diagram(dg_family::processing, processing, 0, data) {}

private:
    bench_cells_diagram(dg_family family, dg_module_type type, std::uint32_t page_pixels,
                        const std::string& data = bench_shared_data())
        : pixels(page_pixels) {
        tq_mod_builder& builder = bench_modules().builder;
        folder = data + "/cells35k/";
        if (!std::filesystem::exists(folder + "cells35k.shp")) {
            error = "no cells35k in " + data + " (set OSTREL_SHARED_DATA)";
            return;
        }
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        chart = builder.create_module(family, type, group.get(), nullptr);
        bench_require(map && chart, "modules");
        map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
        if (family != dg_family::representation) return;
        page = dynamic_cast<tq_mod_export*>(
            builder.create_module(dg_family::page, dg_module_type::none, group.get(), nullptr));
        bench_require(page && chart->link_child(page), "representation -> Displaying");
        view.set_device_area(kel_bounds({0, 0, 0}, {double(pixels), double(pixels), 0}));
        page->set_view(&view);
    }

public:
    ~bench_cells_diagram() {
        if (page) page->set_view(nullptr);
        group.reset();
    }
    bench_cells_diagram(const bench_cells_diagram&) = delete;
    bench_cells_diagram& operator=(const bench_cells_diagram&) = delete;

    // A data module reading the column of the table (a title line, the
    // cells' identifiers or matrix keys first) as data of the type, linked
    // map -> data -> representation.
    tq_mod_dat* add_data(const std::string& table, std::int16_t column, dg_data_type type) {
        auto* dat = dynamic_cast<tq_mod_dat*>(
            bench_modules().builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        bench_require(dat != nullptr, "data module");
        dat->set_output_type(type);
        bench_require(map->link_child(dat) && dat->can_feed(chart) && dat->link_child(chart),
                      "map -> data -> representation");
        dat->set_file_path(bench_native_path(table).get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = column;
        data.push_back(dat);
        return dat;
    }
    // A module of the benchmark's own, made in the diagram's group, that
    // reads the map module itself: linked to the representation and run
    // after the map as a data module.
    void add_parent(dg_mod_gen* module) {
        bench_require(module && module->link_child(chart), "data -> representation");
        data.push_back(module);
    }
    // The columns of the cells' own table (pop 1, area_km2 2, density 3).
    void add_cell_columns(std::initializer_list<std::int16_t> columns) {
        for (const std::int16_t c : columns) add_data(folder + "cells35k_data.txt", c, dg_data_type::numeric);
    }
    // The module's parameters changed by `set` on their saved tree and
    // loaded back, as a document loads them; a step that fails ends the
    // run.
    void set_chart_parameters(const std::function<bool(kel_data_tree&)>& set) {
        kel_owned<kel_data_tree> tree(chart->save_parameters());
        bench_require(tree && set(*tree) && chart->load_parameters(tree.get()), "the module's parameters");
    }
    template <class Module>
    Module* chart_as() const {
        return dynamic_cast<Module*>(chart);
    }

    // The map and the data modules run; false when one fails (its
    // messages on the standard error).
    bool run_parents() {
        if (!ran(map)) return false;
        for (dg_mod_gen* d : data)
            if (!ran(d)) return false;
        return true;
    }
    bool run_chart() { return ran(chart); }
    bool compose() { return ran(page); }
    // The whole page as a PNG or a PDF of pixels x pixels; false when the
    // file could not be written.
    bool export_png(const std::string& file) { return export_page(file, false); }
    bool export_pdf(const std::string& file) { return export_page(file, true); }

    // The run as steps, each timed: "read" (the map and the data modules;
    // left out when `with_parents` is false, the parents then taken as
    // they are), "compute" (the representation, its legend with it),
    // "compose" (the page, when there is one), then each file. False at the first step that
    // fails; the later ones are not run.
    bool run_steps(bench_stage_times& times, const std::vector<bench_page_file>& files, bool with_parents = true) {
        if (with_parents && !times.step("read", [&] { return run_parents(); })) return false;
        if (!times.step("compute", [&] { return run_chart(); }) ||
            (page && !times.step("compose", [&] { return compose(); })))
            return false;
        for (const bench_page_file& f : files)
            if (!times.step(f.step, [&] { return export_page(f.path, f.pdf); })) return false;
        return true;
    }

private:
    static bool ran(dg_mod_gen* module) {
        module->run();
        if (module->is_done()) return true;
        if (module->has_error && !module->is_stop_requested()) {
            kel_owned<kel_string> report(module->make_text_report(nullptr));
            std::fprintf(stderr, "%s\n", report ? report->to_utf8().c_str() : "a module failed");
        }
        return false;
    }
    bool export_page(const std::string& file, bool pdf) {
        kel_bounds whole;
        view.get_full_extent(whole);
        view.set_page_bounds(whole);
        kel_owned<kel_path> path = bench_native_path(file);
        if (!path) return false;
        kel_layers_lock lock(view);
        return pdf ? export_view_as_pdf(view, pixels, pixels, *path, view.get_layers())
                   : export_view_as_png(view, pixels, pixels, *path, view.get_layers());
    }
};

// A child's first run (bench_main): `make` builds the diagram (its start
// counted), then its steps run (run_steps) with the files; prints run_s
// (from the diagram's making to the last file written), each step's
// NAME_s and `count_name` with what `count` answers. The process's status:
// 0, or 1 when a step failed (said on the standard error).
template <class Diagram>
int bench_cells_first_run(const std::function<std::unique_ptr<Diagram>()>& make,
                          const std::vector<bench_page_file>& files, const char* count_name,
                          const std::function<double(const Diagram&)>& count) {
    (void)bench_modules();
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<Diagram> d = make();
    bench_stage_times times;
    if (!d->error.empty() || !d->run_steps(times, files)) {
        std::fprintf(stderr, "the first run failed: %s\n",
                     !d->error.empty()     ? d->error.c_str()
                     : times.steps.empty() ? "read"
                                           : times.steps.back().first.c_str());
        return 1;
    }
    bench_print_figure("run_s", bench_seconds_since(t0));
    times.print();
    bench_print_figure(count_name, count(*d));
    return 0;
}

// A representation drawing an arrow per pair of a matrix read from a pair
// file over the cells (flows, vectors) by a data module, as a user's
// diagram reads it (a title line, the pair keys "origin>destination" and
// the values in the column after them): the diagram, and the first run of
// a child whose task is "MATRIX<tab>FOLDER" (the PNG `png` written into
// the folder; the figure "arrows").
struct bench_matrix_diagram : bench_cells_diagram {
    bench_matrix_diagram(dg_module_type representation, const std::string& matrix, std::uint32_t page_pixels)
        : bench_cells_diagram(representation, page_pixels) {
        if (!error.empty()) return;
        (void)add_data(matrix, 1, dg_data_type::numeric_matrix);
    }
    // The arrows drawn: those of the drawing's arrow sets, and any other
    // object as one.
    double arrows() const {
        double n = 0;
        for (const kel_vect_object* o : *chart_as<tq_mod_prj>()->map_drawing()) {
            const auto* set = dynamic_cast<const kel_varrow_set*>(o);
            n += set ? double(set->arrow_count()) : 1.0;
        }
        return n;
    }
};

template <class Diagram>
int bench_matrix_first_run(const std::string& task, const char* png) {
    const std::size_t tab = task.find('\t');
    if (tab == std::string::npos) {
        std::fprintf(stderr, "a matrix and a folder expected\n");
        return 2;
    }
    return bench_cells_first_run<Diagram>([&] { return std::make_unique<Diagram>(task.substr(0, tab)); },
                                          {{"png", task.substr(tab + 1) + "/" + png}}, "arrows",
                                          [](const Diagram& d) { return d.arrows(); });
}

// The warm figures of a diagram over a matrix (Diagram(matrix), with
// arrows()): its parents run once, then per iteration the compute, the
// page and the PNG `png` again (least of the iterations, warm_NAME_s),
// and a stop asked once the compute's progress is within [from, to)
// (cancel_s, the most of the iterations; cancel_at_progress). A stopped
// compute must report failure and keep no arrow.
template <class Diagram>
void bench_matrix_warm_and_stop(benchmark::State& state, const std::string& matrix, const char* png, double from,
                                double to) {
    if (matrix.empty()) return;
    Diagram d(matrix);
    if (!bench_ready(state, d.error)) return;
    bench_scratch_folder scratch;
    const std::string out = bench_output_folder(scratch);
    if (!d.run_parents()) {
        state.SkipWithError("the map or the matrix could not be read");
        return;
    }
    bench_least_stages least;
    double cancel = 0, arrows = 0, asked_at = 0;
    for (auto _ : state) {
        bench_stage_times times;
        if (!d.run_steps(times, {{"png", out + "/" + png}}, false)) {
            state.SkipWithError("the compute, the page or the PNG failed");
            return;
        }
        least.keep(times);
        arrows = d.arrows();
        const bench_stop stop = bench_time_stop(d.chart, from, to);
        if (!stop.caught || d.chart->is_done() || d.arrows() != 0) {
            state.SkipWithError(stop.caught ? "the stopped compute left arrows or reported success"
                                            : "the compute ended before it could be stopped");
            return;
        }
        cancel = std::max(cancel, stop.seconds);
        asked_at = stop.progress;
    }
    least.report(state);
    state.counters["cancel_s"] = cancel;
    state.counters["cancel_at_progress"] = asked_at;
    state.counters["arrows"] = arrows;
}
