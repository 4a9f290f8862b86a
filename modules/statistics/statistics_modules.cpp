#include "modules/statistics/statistics_modules.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/acp/param_acp.h"

bool tq_register_statistics_modules(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::principal_components,
                                   tq_make_module<tq_mod_acp>) &&
           builder.register_panel(dg_family::processing, dg_module_type::principal_components,
                                  dg_make_panel<tq_param_acp>);
}
