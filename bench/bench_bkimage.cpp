// The background image on a large picture: a VXF file holding one picture
// of 4,000 x 4,000 pixels (a gradient with noise drawn by ImageMagick,
// made once per run) read by the background-image module, and the picture
// written as the web map's PNG (its web-map contribution). In the same
// run ImageMagick's convert reads the same pixels (raw RGB, the nearest to
// the VXF's uncompressed rows) and writes them as PNG: the yardstick, a
// process of its own each time. Both report milliseconds per iteration;
// the ratio is their quotient.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/area/bkimage/mod_bkimage.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/legend_tree.h"

namespace {

constexpr int side = 4000;

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

// The picture as PNG, raw RGB and a VXF of one image, in a folder of the
// run's own.
struct picture_files {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    std::string folder, png, rgb, vxf, error;

    picture_files() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        folder = bench_temp_folder();
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        png = folder + "/picture.png";
        rgb = folder + "/picture.rgb";
        vxf = folder + "/picture.vxf";
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        if (std::system(("convert -size " + size +
                         " gradient:#1E5A28-#D8C27A -attenuate 0.3 +noise Gaussian "
                         "-alpha off PNG24:'" +
                         png + "' && convert '" + png + "' -depth 8 'rgb:" + rgb + "'")
                            .c_str()) != 0) {
            error = "convert did not draw the picture";
            return;
        }
        kel_owned<kel_vimage> image = kel_make<kel_vimage>();
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        kel_owned<kel_path> source = native_path(png), target = native_path(vxf);
        if (!image || !list || !image->load_png(source.get())) {
            error = "the picture did not load";
            return;
        }
        image->bounds.set_2d(0, 0, side, side);
        kel_string id("picture");
        image->set_id(&id);
        (void)list->append_object(image.get());
        list->update_bounds();
        const bool written = export_vect_list_as_vxf(list.get(), target.get());
        (void)list->remove_all();
        if (!written) error = "the VXF was not written";
    }
    ~picture_files() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

picture_files& files() {
    static const std::unique_ptr<picture_files> f(new picture_files);
    return *f;
}

// The module reads the file; its picture goes into a package's "img".
void BM_BkImageReadAndWebPng(benchmark::State& state) {
    picture_files& f = files();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string package = f.folder + "/package";
    std::filesystem::create_directories(package + "/img");
    kel_owned<kel_path> package_path = native_path(package), file = native_path(f.vxf);
    double read_ms = 0, png_ms = 0;
    for (auto _ : state) {
        kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
        auto* module = new tq_mod_bkimage(group.get());
        auto* view = new tq_mod_export(group.get());
        bench_require(module->valid && module->on_constructed() && view->valid && view->on_constructed(), "modules");
        module->set_path(file.get(), true, nullptr);
        kel_owned<kel_data_tree> web = kel_make<kel_data_tree>();
        kel_data_tree* layers = tq_tree_append_node(tq_tree_put_list(web.get(), "layerCollection", kel_dt_untyped_list),
                                                    "layers", kel_dt_untyped_list);
        bench_require(tq_tree_put_list(web.get(), "representations", kel_dt_untyped_list) && layers &&
                          layers->set_child_string("name", view->get_name()),
                      "package tree");
        kel_owned<kel_data_tree> module_tree(module->save_parameters());
        const auto start = std::chrono::steady_clock::now();
        module->run();
        bench_require(module->is_done(), "the picture read");
        const auto read = std::chrono::steady_clock::now();
        tq_web_maps maps;
        bench_require(module->export_web_map(view, module_tree.get(), web.get(), &maps, package_path.get(), 1, nullptr),
                      "the web picture written");
        read_ms += std::chrono::duration<double, std::milli>(read - start).count();
        png_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - read).count();
    }
    // The two stages, milliseconds per iteration.
    state.counters["read_ms"] = read_ms / double(state.iterations());
    state.counters["png_ms"] = png_ms / double(state.iterations());
    state.SetLabel("4000 x 4000 VXF read, PNG written");
}
BENCHMARK(BM_BkImageReadAndWebPng)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The yardstick: convert reads the raw pixels and writes a PNG.
void BM_ConvertRawToPng(benchmark::State& state) {
    picture_files& f = files();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string command = "convert -size " + std::to_string(side) + "x" + std::to_string(side) +
                                " -depth 8 'rgb:" + f.rgb + "' '" + f.folder + "/convert.png'";
    for (auto _ : state)
        if (const int status = std::system(command.c_str()); status != 0)
            return bench_yardstick_missing(state, "convert (ImageMagick)", bench_wait_failure(status));
    state.SetLabel("convert, raw RGB to PNG");
}
BENCHMARK(BM_ConvertRawToPng)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
