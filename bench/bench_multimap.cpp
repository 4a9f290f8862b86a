// The multi-map batch on 100 input files: a diagram base map -> outlines ->
// Displaying composing in a headless view is fed 100 copies of a
// shapefile in turn, each recomputed on the diagram's worker, its page
// copied and exported to PNG and PDF at 800 x 600. Argument 0: the North
// Carolina counties (100 polygons), 1: the shared 35,000 cells.
//
// Reported: the whole batch (the benchmark's time), the time per file
// ("per_file_s"), and, in the same run, the yardstick: GDAL drawing the
// same shapefile into a PNG (gdal_rasterize + gdal_translate) and a PDF
// (ogr2ogr), bench/gdal_devices_anchor.sh, best of three, as one file's
// time ("anchor_s"); the ratio is its time over ours per file. Without the
// shared data the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/multimap/multimap_batch.h"
#include "app/multimap/multimap_settings.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_modules.h"
#include "bench/bench_support.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"

namespace {

namespace fs = std::filesystem;

constexpr int file_count = 100;

kel_owned<kel_path> native(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// 100 copies of the shapefile and an output folder.
struct batch_files {
    std::string error;
    std::string folder = bench_temp_folder();
    std::string source;
    std::vector<std::string> inputs;

    explicit batch_files(int kind) {
        (void)bench_modules();
        source = bench_shared_data() + (kind == 0 ? "/nc/nc" : "/cells35k/cells35k");
        if (!fs::exists(source + ".shp")) {
            error = "no " + source + ".shp in the shared data";
            return;
        }
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        fs::create_directories(folder + "/out");
        for (int i = 0; i < file_count; ++i) {
            const std::string stem = folder + "/map" + std::to_string(i);
            // Hard links where the folders allow them: 100 names of one file.
            for (const char* ext : {".shp", ".shx", ".dbf"}) {
                std::error_code linked;
                fs::create_hard_link(source + ext, stem + ext, linked);
                if (linked) fs::copy_file(source + ext, stem + ext);
            }
            inputs.push_back(stem + ".shp");
        }
    }
    ~batch_files() {
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }
};

// The diagram on its worker.
struct batch_diagram {
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    tq_mod_map* map = nullptr;
    std::string error;

    explicit batch_diagram(const std::string& first) {
        tq_mod_builder& b = bench_modules().builder;
        if (!thread || !thread->launch()) {
            error = "no worker";
            return;
        }
        dg_mod_group* g = thread->group();
        g->set_builder(&b);
        map = dynamic_cast<tq_mod_map*>(b.create_module(dg_family::map, dg_module_type::none, g, nullptr));
        auto* dress = dynamic_cast<tq_mod_dress*>(
            b.create_module(dg_family::representation, dg_module_type::outlines, g, nullptr));
        auto* page = dynamic_cast<tq_mod_export*>(b.create_module(dg_family::page, dg_module_type::none, g, nullptr));
        if (!map || !dress || !page || !map->link_child(dress) || !dress->link_child(page)) {
            error = "the diagram could not be built";
            return;
        }
        map->set_path(native(first).get(), true, nullptr);
        (void)page->title_text.assign(kel_owned<kel_string>(kel_create<kel_string>("Batch")).get());
    }
    ~batch_diagram() {
        if (!thread) return;
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void recompute() {
        const std::int32_t id = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
        while (id && thread->is_pending(id)) kel_sleep_ms(1);
    }
    std::vector<tq_multimap_icon> modules() const {
        std::vector<tq_multimap_icon> out;
        for (dg_mod_gen* m : thread->group()->modules()) out.push_back({m, m->get_name()->to_utf8()});
        return out;
    }
};

void BM_MultimapBatch(benchmark::State& state) {
    batch_files files(static_cast<int>(state.range(0)));
    if (!bench_ready(state, files.error)) return;
    batch_diagram d(files.inputs.front());
    if (!bench_ready(state, d.error)) return;
    tq_multimap_settings s;
    s.module_name = d.map->get_name()->to_utf8();
    for (const std::string& f : files.inputs) bench_require(s.add_file(native(f).get()), "input file");
    s.formats = {true, false, false, true, false, false, false, false};
    s.width = 800;
    s.height = 600;
    s.output_folder = native(files.folder + "/out");
    double total = 0;
    for (auto _ : state) {
        tq_multimap_batch batch(s, d.modules());
        batch.recompute = [&d] { d.recompute(); };
        const auto start = std::chrono::steady_clock::now();
        const tq_multimap_outcome out = batch.run();
        total = bench_seconds_since(start);
        if (out.failed || out.written.size() != 2u * file_count) {
            state.SkipWithError("the batch failed");
            return;
        }
    }
    const double per_file = total / file_count;
    state.counters["per_file_s"] = per_file;
    state.counters["total_s"] = total;
    state.counters["rss_mib"] = bench_resident_mib();
    const std::string shp = files.source + ".shp";
    const std::string out = files.folder + "/anchor";
    std::string why;
    const double gdal = bench_best_of(3, [&] {
        return bench_anchor_ran("gdal_devices_anchor.sh", {"png", shp, out + ".png", "800"}, &why) &&
               bench_anchor_ran("gdal_devices_anchor.sh", {"pdf", shp, out + ".pdf"}, &why);
    });
    if (gdal < 0) return bench_yardstick_missing(state, "gdal_devices_anchor.sh", why);
    bench_report_anchor(state, gdal, "ours_per_file_s", per_file);
}
BENCHMARK(BM_MultimapBatch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
