/*
 * Registers a maker function for each input module and for the panels with the module factory,
 * each under its family and the type none. The combined answer is true only when the factory
 * accepted them all.
 */
#include "modules/input/input_modules.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/dat/param_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/input/map/param_map.h"
#include "modules/input/star/mod_datstar.h"
#include "modules/input/star/mod_mapstar.h"
#include "modules/input/star/param_datstar.h"

bool tq_register_input_modules(tq_mod_builder& builder) {
    const bool map = builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<tq_mod_map>);
    const bool dat = builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<tq_mod_dat>);
    const bool panels = builder.register_panel(dg_family::map, dg_module_type::none, dg_make_panel<tq_param_map>) &&
                        builder.register_panel(dg_family::data, dg_module_type::none, dg_make_panel<tq_param_dat>);
    // The STAR partner's map and data modules (the map module has no panel).
    const bool star =
        builder.register_module(dg_family::partner_map, dg_module_type::none, tq_make_module<tq_mod_mapstar>) &&
        builder.register_module(dg_family::partner_data, dg_module_type::none, tq_make_module<tq_mod_datstar>) &&
        builder.register_panel(dg_family::partner_data, dg_module_type::none, dg_make_panel<tq_param_datstar>);
    // The map and data modules are tried independently, so a refusal of one does not skip the
    // other, while the chains behind panels and star stop at their first refusal; entries accepted
    // before a refusal are not withdrawn here.
    return map && dat && panels && star;
}
