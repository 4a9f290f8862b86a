// Drawing the 35,000 cells of the shared synthetic tessellation with solid
// fills (one colour per cell, no outline) through the output devices: a
// 2000 x 2000 raster image saved as PNG, a PDF page and an EPS file of
// 2000 x 2000 points, each from the cells already in a view to the file
// on disk. The same for the 1:50m world map (241 countries in some 1,400
// rings, holes among them: Lesotho's in South Africa, lakes). Every ring
// carries its record's identifier, as a map read from its file does, so
// that the drawing finds each entity's rings and cuts holes out. GDAL does the same in the same run
// (bench/gdal_devices_anchor.sh): gdal_rasterize burns the cells into a 2000 x 2000 raster that gdal_translate writes
// as PNG, and ogr2ogr writes them as a vector PDF. The anchor benchmarks report both sides' best of three and the
// speed-up (GDAL's time over ours); the EPS is set against GDAL's PDF, the nearest vector output GDAL has.
//
// The shared data are found through OSTREL_SHARED_DATA (the environment
// variable, else the folder beside the source tree).
#include <benchmark/benchmark.h>
#include <gd.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/graphics/pdf_error.h"
#include "base/io/ascii_rw.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/objects/shp_rings.h"

namespace {

constexpr int page_size = 2000;

struct map_page {
    std::string error;
    std::string shapefile;
    std::string folder;
    kel_view_model view;
    std::size_t polygons = 0;

    // The map of the shared data (its folder and name), which must hold at
    // least that many rings.
    map_page(const std::string& name, std::size_t at_least) {
        shapefile = bench_shared_data() + "/" + name + "/" + name + ".shp";
        if (!std::filesystem::exists(shapefile)) {
            error = "no " + name + " in the shared data (set OSTREL_SHARED_DATA)";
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
        std::size_t index = 0, record_number = 0;
        for (const auto& record : shp_test::read_polygon_records(shapefile)) {
            const kel_string id(("r" + std::to_string(record_number++)).c_str());
            for (const shp_test::ring& r : record) {
                kel_vpoly* p = kel_create<kel_vpoly>();
                if (!p || !p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                    error = "a cell could not be built";
                    return;
                }
                const auto shade = static_cast<std::uint8_t>(40 + (index * 37) % 200);
                p->set_fill_color(kel_color_pool_get_rgb(shade, static_cast<std::uint8_t>(255 - shade / 2), 180));
                p->set_id(&id);
                if (first) world = p->bounds;
                world.extend_to_bounds(p->bounds);
                first = false;
                list->append(p);
                ++index;
            }
        }
        polygons = index;
        if (polygons < at_least) {
            error = name + " holds " + std::to_string(polygons) + " polygons";
            return;
        }
        // As the exports set it: the page's world rectangle in the device
        // area, device y up.
        view.set_keep_y_direction(true);
        const kel_bounds device({0, 0, 0}, {double(page_size), double(page_size), 0});
        view.set_extent_and_device_area(world, device);
        view.zoom_to_rect(world);
        view.add_layer(list.get(), false, true, false, true);
        list->remove_all();
    }
    ~map_page() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    std::string file(const char* name) const { return folder + "/" + name; }

    bool png() {
        kel_image image;
        if (!image.create(true, page_size, page_size)) return false;
        gdImageFilledRectangle(image.gd_image, 0, 0, page_size - 1, page_size - 1, gdTrueColor(255, 255, 255));
        view.draw_layer_to_device(1, kel_device_ref(&image));
        return image.save_png(file("cells.png"));
    }

    bool pdf() {
        unsigned char failed = 0;
        HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &failed);
        if (!doc) return false;
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, page_size);
        HPDF_Page_SetHeight(page, page_size);
        kel_pdf_dc dc(page, doc);
        view.draw_layer_to_device(1, kel_device_ref(&dc));
        const bool saved = HPDF_SaveToFile(doc, file("cells.pdf").c_str()) == HPDF_OK;
        HPDF_Free(doc);
        return saved && !failed;
    }

    bool eps() {
        kel_ascii_rw writer;
        writer.set_end_of_line_option(false);
        if (!writer.open_write_file(file("cells.eps").c_str())) return false;
        const std::string box = "0 0 " + std::to_string(page_size) + " " + std::to_string(page_size) + "\n";
        const std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: (Ostrel)\n%%BoundingBox: " + box +
                                 "%%EndComments\n%%BeginProlog\n" + kel_eps_prolog +
                                 "%%EndProlog\n%%Page: 1 1\nsave\n% -------- BEGIN OF DRAWING\n";
        writer.write_text(head.c_str());
        view.draw_layer_to_device(1, kel_device_ref(&writer));
        writer.write_text("% -------- END OF DRAWING\nrestore\n%%EOF\n");
        return writer.close();
    }

    // bench/gdal_devices_anchor.sh with the arguments; false when it
    // fails, anchor_why then saying why.
    mutable std::string anchor_why;
    bool anchor(const std::vector<std::string>& arguments) const {
        return bench_anchor_ran("gdal_devices_anchor.sh", arguments, &anchor_why);
    }
    bool gdal_png() const { return anchor({"png", shapefile, file("gdal.png"), std::to_string(page_size)}); }
    bool gdal_pdf() const { return anchor({"pdf", shapefile, file("gdal.pdf")}); }
};

// The library's tables and the colour pool, for the life of the program.
struct library {
    bench_library_tables tables;
    bool colours = kel_color_pool_init();
    ~library() { kel_color_pool_cleanup(); }
};

library& tables() {
    static library lib;
    return lib;
}

map_page& cells() {
    tables();
    static map_page page("cells35k", 35000);
    return page;
}

map_page& world50() {
    tables();
    static map_page page("world50", 1000);
    return page;
}

void run_ours(benchmark::State& state, map_page& c, bool (map_page::*work)()) {
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state)
        if (!(c.*work)()) {
            state.SkipWithError("the export failed");
            return;
        }
    state.counters["polygons"] = double(c.polygons);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.polygons));
}

void BM_CellsToPng(benchmark::State& state) { run_ours(state, cells(), &map_page::png); }
void BM_CellsToPdf(benchmark::State& state) { run_ours(state, cells(), &map_page::pdf); }
void BM_CellsToEps(benchmark::State& state) { run_ours(state, cells(), &map_page::eps); }
void BM_World50ToPng(benchmark::State& state) { run_ours(state, world50(), &map_page::png); }
void BM_World50ToPdf(benchmark::State& state) { run_ours(state, world50(), &map_page::pdf); }
void BM_World50ToEps(benchmark::State& state) { run_ours(state, world50(), &map_page::eps); }

// GDAL against ours, best of three each; the time reported is GDAL's.
void run_anchor(benchmark::State& state, bool (map_page::*ours)(), bool (map_page::*gdal)() const,
                bool (map_page::*second)() = nullptr) {
    map_page& c = cells();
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
        state.SetIterationTime(gdal_s);
        state.counters["ours_ms"] = ours_s * 1e3;
        state.counters["gdal_ms"] = gdal_s * 1e3;
        state.counters["speedup"] = gdal_s / ours_s;
        if (second) {
            const double second_s = bench_best_of(3, [&] { return (c.*second)(); });
            state.counters["eps_ms"] = second_s * 1e3;
            state.counters["eps_speedup"] = gdal_s / second_s;
        }
    }
}

void BM_GdalRasterizePng(benchmark::State& state) { run_anchor(state, &map_page::png, &map_page::gdal_png); }
void BM_Ogr2ogrPdf(benchmark::State& state) { run_anchor(state, &map_page::pdf, &map_page::gdal_pdf, &map_page::eps); }

BENCHMARK(BM_CellsToPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CellsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CellsToEps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_World50ToPng)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_World50ToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_World50ToEps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GdalRasterizePng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Ogr2ogrPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
