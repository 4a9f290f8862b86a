#include "modules/charts/charts_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/charts/hist/mod_hist.h"

bool tq_register_charts_modules(tq_mod_builder& builder) {
    return builder.register_module(dg_family::representation, dg_module_type::histograms, tq_make_module<tq_mod_hist>);
}
