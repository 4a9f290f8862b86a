// Qualitative symbols: a picture per class on every one of the 35,000
// cells of the shared synthetic tessellation (map module -> data module
// (density) -> quantization in 7 classes of equal width -> qualitative
// symbols, each class an image file, a 200 x 200 PNG). Each iteration
// computes the symbols again (the parents keep their results): the module
// decodes each class's picture once and clones it for every cell.
//
// Beside it, in the same run:
// - the same pictures decoded for every cell (the picture read from its
//   file, placed and fitted on each cell, as a run without the per-class
//   picture would do), timed over the module's own entities;
// - GDAL's nearest command-line equivalent: ogr2ogr's SQLite dialect
//   placing the centroid of every cell with its class (a CASE over the
//   same thresholds) into a memory layer, best of three, and its copy of
//   the cells without that work, so that reading can be told apart.
// The counters give the three times and the ratios (GDAL's time, and the
// per-cell decoding's, over ours). Without the shared data it skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/text/string.h"
#include "bench/bench_modules.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/mod_symbqual.h"

namespace {

struct picture_road {
    kel_owned<dg_mod_group> group;
    tq_mod_symbqual* symb = nullptr;
    std::string picture;
    std::string error;

    picture_road() {
        tq_mod_builder& builder = bench_modules().builder;
        const std::string folder = bench_shared_data() + "/cells35k/";
        picture = std::string(OSTREL_BENCH_SOURCE) + "/../tests/fixtures/svg/holes.rsvg.png";
        if (!std::filesystem::exists(folder + "cells35k.shp")) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        group = kel_make<dg_mod_group>();
        group->set_builder(&builder);
        auto* map = dynamic_cast<tq_mod_map*>(
            builder.create_module(dg_family::map, dg_module_type::none, group.get(), nullptr));
        auto* dat = dynamic_cast<tq_mod_dat*>(
            builder.create_module(dg_family::data, dg_module_type::none, group.get(), nullptr));
        auto* quant = dynamic_cast<tq_mod_quant*>(
            builder.create_module(dg_family::processing, dg_module_type::quantization, group.get(), nullptr));
        symb = dynamic_cast<tq_mod_symbqual*>(builder.create_module(
            dg_family::representation, dg_module_type::qualitative_symbols, group.get(), nullptr));
        bench_require(
            map && dat && quant && symb && map->link_child(dat) && dat->link_child(quant) && quant->link_child(symb),
            "map -> data -> quantization -> qualitative symbols");
        map->set_path(bench_native_path(folder + "cells35k.shp").get(), true, nullptr);
        dat->set_output_type(dg_data_type::numeric);
        dat->set_file_path(bench_native_path(folder + "cells35k_data.txt").get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 3;  // density
        quant->set_quant_type(tq_quant_method::equal_widths);
        quant->set_class_nb(7);
        quant->run();
        if (!quant->is_done()) {
            error = "the quantization failed";
            return;
        }
        // Every class an image file.
        kel_owned<kel_data_tree> tree(symb->save_parameters());
        bench_require(tree != nullptr, "parameters");
        kel_data_tree* codes = tq_tree_put_list(tree.get(), "symbols", kel_dt_integer_list);
        kel_data_tree* paths = tq_tree_put_list(tree.get(), "path_symbols", kel_dt_path_list);
        bench_require(codes && paths, "lists");
        for (int i = 0; i < 7; ++i) {
            kel_data_tree* entry = tq_tree_append_node(paths, "?", kel_dt_none);
            bench_require(
                tq_tree_append_integer(codes, -3) && entry && entry->set_path(bench_native_path(picture).get()),
                "picture lists");
        }
        bench_require(tree->set_child_boolean("prj_show_caption", false) && symb->load_parameters(tree.get()), "load");
    }
    ~picture_road() { group.reset(); }
};

struct gdal_figures {
    double seconds = -1, copy = -1;
};

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ogr2ogr's centroids with their classes, and its plain copy: best of
// three each.
gdal_figures gdal_centroids(const tq_symbqual_run& run, std::string& why) {
    gdal_figures g;
    const std::string shp = bench_shared_data() + "/cells35k/cells35k.shp";
    std::ostringstream sql;
    sql.precision(17);
    sql << "SELECT ST_Centroid(geometry) AS geometry, CASE";
    for (std::uint32_t c = 1; c + 1 < run.threshold_count; ++c)
        sql << " WHEN density < " << run.thresholds[c] << " THEN " << c;
    sql << " ELSE " << (run.threshold_count > 1 ? run.threshold_count - 1 : 1) << " END AS class FROM cells35k";
    const std::string centroids =
        "ogr2ogr -f Memory memory '" + shp + "' -dialect SQLite -sql '" + sql.str() + "' >/dev/null 2>&1";
    const std::string copy = "ogr2ogr -f Memory memory '" + shp + "' cells35k >/dev/null 2>&1";
    for (int i = 0; i < 3; ++i) {
        const double t0 = now_seconds();
        if (const int status = std::system(centroids.c_str()); status != 0) {
            why = bench_wait_failure(status);
            return gdal_figures();
        }
        const double t1 = now_seconds();
        if (const int status = std::system(copy.c_str()); status != 0) {
            why = bench_wait_failure(status);
            return gdal_figures();
        }
        const double t2 = now_seconds();
        g.seconds = g.seconds < 0 ? t1 - t0 : std::min(g.seconds, t1 - t0);
        g.copy = g.copy < 0 ? t2 - t1 : std::min(g.copy, t2 - t1);
    }
    return g;
}

// The pictures decoded for every cell: read, placed and fitted as the
// module places its clones; the best of three passes.
double per_cell_decoding(tq_mod_symbqual& symb, std::uint32_t& placed) {
    double best = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        placed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        kel_list* entities = symb.input_entities();
        if (!entities || symb.path_symbols.empty()) return -1;
        for (kel_list_node* node = entities->first_node(); node; node = entities->next_node(node)) {
            kel_vect_object* head = kel_list_item<kel_vect_object>(node);
            kel_owned<kel_vgroup> symbol(tq_mod_prj::make_image_symbol(symb.path_symbols.front().get()));
            if (!symbol || !head) continue;
            symbol->move_centre_to(head->get_centroid());
            symbol->fit_size_centred(symb.size, symb.size);
            ++placed;
        }
        best = std::min(best, bench_seconds_since(t0));
    }
    return best;
}

void BM_qualitative_pictures_on_cells(benchmark::State& state) {
    picture_road road;
    if (!road.error.empty()) {
        state.SkipWithError(road.error.c_str());
        return;
    }
    double ours = 1e30;
    std::uint32_t drawn = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        road.symb->run();
        ours = std::min(ours, bench_seconds_since(t0));
        if (!road.symb->is_done()) {
            state.SkipWithError("the symbols failed");
            return;
        }
        drawn = road.symb->map_drawing()->count();
    }
    std::uint32_t placed = 0;
    const double per_cell = per_cell_decoding(*road.symb, placed);
    std::string why;
    const gdal_figures theirs = gdal_centroids(road.symb->last_run(), why);
    state.counters["ours_s"] = ours;
    state.counters["symbols"] = drawn;
    state.counters["per_cell_decoding_s"] = per_cell;
    state.counters["per_cell_placed"] = placed;
    state.counters["decoding_ratio"] = per_cell / ours;
    if (theirs.seconds <= 0) return bench_yardstick_missing(state, "ogr2ogr", why);
    state.counters["gdal_s"] = theirs.seconds;
    state.counters["gdal_copy_s"] = theirs.copy;
    state.counters["ratio"] = theirs.seconds / ours;
    state.counters["ratio_without_read"] = (theirs.seconds - theirs.copy) / ours;
}
BENCHMARK(BM_qualitative_pictures_on_cells)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
