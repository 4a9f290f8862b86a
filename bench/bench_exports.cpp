// The page exports on the 35,000 cells of the shared synthetic tessellation
// (one colour per cell, each with an identifier and a name): every format,
// from the cells already in a view to the files on disk, world file
// included, on a page of 2000 x 2000 pixels or points. GDAL draws the same
// shapefile in the same run for scale (bench/gdal_devices_anchor.sh):
// gdal_rasterize with gdal_translate to PNG, and ogr2ogr to a vector PDF.
// The anchor benchmarks report both sides' best of three and the speed-up
// (GDAL's time over ours); the other vector formats are set against GDAL's
// PDF, the raster formats against its PNG.
//
// An SWF movie numbers its characters with 16 bits, and every object is a
// sprite with its shape: 35,000 cells need more identifiers than a movie
// has, so that export fails (as it must, writing nothing); the SWF is
// measured on the first 16,000 cells, in a view of their own.
//
// The shared data are found through OSTREL_SHARED_DATA (the environment
// variable, else the folder beside the source tree).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

constexpr std::uint32_t page_size = 2000;

struct cells_page {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string error;
    std::string shapefile;
    std::string folder;
    kel_view_model view;
    kel_view_model swf_view;  // the first swf_cells cells
    static constexpr std::size_t swf_cells = 16000;
    std::size_t polygons = 0;

    cells_page() {
        if (!kel_color_pool_init()) {
            error = "no colour pool";
            return;
        }
        catalogue = kel_make<kel_local>(kel_local::table_for_language("en"));
        shapefile = bench_shared_data() + "/cells35k/cells35k.shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no cells35k in the shared data (set OSTREL_SHARED_DATA)";
            return;
        }
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        auto list = kel_make<kel_vect_list>();
        kel_bounds world;
        bool first = true;
        std::size_t index = 0;
        kel_string text;
        for (const auto& record : shp_test::read_polygon_records(shapefile)) {
            for (const shp_test::ring& r : record) {
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                    error = "a cell could not be built";
                    return;
                }
                const auto shade = static_cast<std::uint8_t>(40 + (index * 37) % 200);
                p->set_fill_color(kel_color_pool_get_rgb(shade, static_cast<std::uint8_t>(255 - shade / 2), 180));
                (void)text.set_utf8(("cell" + std::to_string(index)).c_str());
                p->set_id(&text);
                (void)text.set_utf8(("Cell " + std::to_string(index)).c_str());
                p->set_name(&text);
                if (first) world = p->bounds;
                world.extend_to_bounds(p->bounds);
                first = false;
                list->append(p);
                ++index;
            }
        }
        polygons = index;
        if (polygons < 35000) {
            error = "cells35k holds " + std::to_string(polygons) + " polygons";
            return;
        }
        auto part = kel_make<kel_vect_list>();
        std::size_t k = 0;
        for (kel_list_node* n = list->first_node(); n && k < swf_cells; n = list->next_node(n), ++k)
            part->append(kel_vect_list::get_node_data(n)->clone());
        view.set_page_bounds(world);
        view.add_layer(list.get(), false, true, true, true);
        list->remove_all();
        swf_view.set_page_bounds(world);
        swf_view.add_layer(part.get(), false, true, true, true);
        part->remove_all();
    }
    ~cells_page() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        kel_color_pool_cleanup();
    }

    std::string file(const char* name) const { return folder + "/" + name; }
    bool path(kel_path& p, const char* name) const { return p.set_native_text(file(name).c_str()); }

    bool png() {
        kel_path p;
        return path(p, "cells.png") && export_view_as_png(view, page_size, page_size, p, view.get_layers());
    }
    bool jpeg() {
        kel_path p;
        return path(p, "cells.jpeg") && export_view_as_jpeg(view, page_size, page_size, p, 80, view.get_layers());
    }
    bool gif() {
        kel_path p;
        return path(p, "cells.gif") && export_view_as_gif(view, page_size, page_size, p, view.get_layers());
    }
    bool eps() {
        kel_path p;
        return path(p, "cells.eps") &&
               export_view_as_eps(view, page_size, page_size, p, kel_eps_variant::win, view.get_layers());
    }
    bool emf() {
        kel_path p;
        return path(p, "cells.emf") && export_view_as_emf(view, page_size, page_size, p, view.get_layers());
    }
    bool pdf() {
        kel_path p;
        return path(p, "cells.pdf") && export_view_as_pdf(view, page_size, page_size, p, view.get_layers());
    }
    bool swf() {
        kel_path p;
        return path(p, "cells.swf") && export_view_as_swf(swf_view, page_size, page_size, p, swf_view.get_layers());
    }
    bool html() {
        kel_path p;
        return path(p, "cells.html") && export_view_as_html(view, page_size, page_size, p);
    }

    // bench/gdal_devices_anchor.sh with the arguments; false when it
    // fails, anchor_why then saying why.
    mutable std::string anchor_why;
    bool anchor(const std::vector<std::string>& arguments) const {
        return bench_anchor_ran("gdal_devices_anchor.sh", arguments, &anchor_why);
    }
    bool gdal_png() { return anchor({"png", shapefile, file("gdal.png"), std::to_string(page_size)}); }
    bool gdal_pdf() { return anchor({"pdf", shapefile, file("gdal.pdf")}); }
};

cells_page& cells() {
    static cells_page page;
    return page;
}

using work = bool (cells_page::*)();

// Ours against a GDAL yardstick, best of three each; the time reported is
// ours, the counters give both and GDAL's time over ours.
void run_against(benchmark::State& state, work ours, work gdal) {
    cells_page& c = cells();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state) {
        const double ours_s = bench_best_of(3, [&] { return (c.*ours)(); });
        const double gdal_s = bench_best_of(3, [&] { return (c.*gdal)(); });
        if (ours_s < 0) {
            state.SkipWithError("our export failed");
            return;
        }
        if (gdal_s < 0) {
            state.counters["ours_ms"] = ours_s * 1e3;
            return bench_yardstick_missing(state, "gdal_devices_anchor.sh", c.anchor_why);
        }
        state.SetIterationTime(ours_s);
        state.counters["ours_ms"] = ours_s * 1e3;
        state.counters["gdal_ms"] = gdal_s * 1e3;
        state.counters["speedup"] = gdal_s / ours_s;
    }
    state.counters["polygons"] = double(ours == &cells_page::swf ? cells_page::swf_cells : c.polygons);
}

void BM_ExportPng(benchmark::State& s) { run_against(s, &cells_page::png, &cells_page::gdal_png); }
void BM_ExportJpeg(benchmark::State& s) { run_against(s, &cells_page::jpeg, &cells_page::gdal_png); }
void BM_ExportGif(benchmark::State& s) { run_against(s, &cells_page::gif, &cells_page::gdal_png); }
void BM_ExportHtml(benchmark::State& s) { run_against(s, &cells_page::html, &cells_page::gdal_png); }
void BM_ExportPdf(benchmark::State& s) { run_against(s, &cells_page::pdf, &cells_page::gdal_pdf); }
void BM_ExportEps(benchmark::State& s) { run_against(s, &cells_page::eps, &cells_page::gdal_pdf); }
void BM_ExportEmf(benchmark::State& s) { run_against(s, &cells_page::emf, &cells_page::gdal_pdf); }
void BM_ExportSwf(benchmark::State& s) { run_against(s, &cells_page::swf, &cells_page::gdal_pdf); }

BENCHMARK(BM_ExportPng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportEps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportEmf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ExportSwf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
