// What the benchmarks that run diagrams of the application's modules
// share: the library's tables, the data tree's types and the colour pool
// up for the whole run, the English catalogue, and a module factory with
// the input, operation and area modules. Made on first use; a step that
// fails ends the run (bench_require).
#pragma once

#include <memory>

#include "base/graphics/color.h"
#include "base/tree/data_tree.h"
#include "bench/bench_support.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "modules/area/area_modules.h"
#include "modules/input/input_modules.h"
#include "modules/operations/operations_modules.h"

struct bench_module_library {
    bench_library_tables tables;
    kel_owned<kel_local> catalogue;
    tq_mod_builder builder;

    bench_module_library() {
        bench_require(kel_data_tree_init_types(), "data tree types");
        bench_require(kel_color_pool_init(), "colours");
        catalogue = kel_make<kel_local>(kel_catalogue_english);
        bench_require(tq_register_input_modules(builder) && tq_register_operations_modules(builder) &&
                          tq_register_area_modules(builder),
                      "module registration");
    }
};

inline bench_module_library& bench_modules() {
    static const std::unique_ptr<bench_module_library> library(new bench_module_library);
    return *library;
}
