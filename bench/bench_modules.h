// What the benchmarks that run diagrams of the application's modules
// share: the library's tables, the data tree's types and the colour pool
// up for the whole run, the English catalogue, and a module factory with
// the input, operation, area and symbol modules. Made on first use; a step that
// fails ends the run (bench_require).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "modules/area/area_modules.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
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
