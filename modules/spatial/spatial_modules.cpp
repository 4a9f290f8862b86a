/*
 * Binds the codes of the spatial modules to the functions that create the modules and their
 * parameter windows. For a code, the builder receives a module maker and, in many cases, a panel
 * maker under the same family and code. The makers are templates instantiated here for concrete
 * classes, which is why the headers of those classes are included. The calls run in a fixed order
 * and share one flag, so the first refusal ends the work and becomes the result.
 */
#include "modules/spatial/spatial_modules.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "modules/spatial/measures/mod_flydist.h"
#include "modules/spatial/measures/mod_length.h"
#include "modules/spatial/measures/mod_matope.h"
#include "modules/spatial/measures/mod_mindist.h"
#include "modules/spatial/measures/param_measures.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"
#include "modules/spatial/melt/param_melt.h"
#include "modules/spatial/overlay/mod_agreg.h"
#include "modules/spatial/overlay/mod_inclus.h"
#include "modules/spatial/overlay/mod_inters.h"
#include "modules/spatial/overlay/mod_union.h"
#include "modules/spatial/overlay/param_overlays.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/poles/mod_select.h"
#include "modules/spatial/poles/param_poles.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "modules/spatial/potential/param_agbef.h"
#include "modules/spatial/sectors/mod_weight.h"
#include "modules/spatial/sectors/param_weight.h"
#include "modules/spatial/siting/mod_agaft.h"
#include "modules/spatial/siting/param_agaft.h"
#include "modules/spatial/square/mod_square.h"
#include "modules/spatial/square/param_square.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "modules/spatial/tradearea/param_tradearea.h"
#include "modules/spatial/winner/mod_winner.h"

// The builder is borrowed for the call and filled in place. Entries accepted before a refusal are
// not taken back here, so after false the builder may already hold part of the family.
bool tq_register_spatial_modules(tq_mod_builder& builder) {
    // Serves the calls down to surface grouping. The last two modules go under representation
    // instead, so this constant must not be used for them.
    constexpr dg_family processing = dg_family::processing;
    // Every registration stands behind "ok &&", so once one returns false the later right-hand
    // sides are not evaluated. If the intersection module is refused, for example, its panel and
    // everything after it are skipped, while the two inclusion entries stay.
    bool ok = true;
    // The map overlays.
    ok = ok && builder.register_module(processing, dg_module_type::inclusion, tq_make_module<tq_mod_inclus>);
    // Nothing but the shared family and code ties this panel to the module on the line above. A
    // code changed in one of the two lines has to be changed in the other as well.
    ok = ok && builder.register_panel(processing, dg_module_type::inclusion, dg_make_panel<tq_param_inclus>);
    ok = ok && builder.register_module(processing, dg_module_type::intersection, tq_make_module<tq_mod_inters>);
    ok = ok && builder.register_panel(processing, dg_module_type::intersection, dg_make_panel<tq_param_inters>);
    // Zone union has a module and no panel; the panel registered next belongs to aggregation.
    ok = ok && builder.register_module(processing, dg_module_type::zone_union, tq_make_module<tq_mod_union>);
    ok = ok && builder.register_module(processing, dg_module_type::aggregation, tq_make_module<tq_mod_agreg>);
    ok = ok && builder.register_panel(processing, dg_module_type::aggregation, dg_make_panel<tq_param_agreg>);
    // The square grid.
    ok = ok && builder.register_module(processing, dg_module_type::square_grid, tq_make_module<tq_mod_square>);
    ok = ok && builder.register_panel(processing, dg_module_type::square_grid, dg_make_panel<tq_param_square>);
    // The poles.
    ok = ok && builder.register_module(processing, dg_module_type::pole_selection, tq_make_module<tq_mod_select>);
    ok = ok && builder.register_panel(processing, dg_module_type::pole_selection, dg_make_panel<tq_param_select>);
    ok = ok && builder.register_module(processing, dg_module_type::polarisation, tq_make_module<tq_mod_polar>);
    ok = ok && builder.register_panel(processing, dg_module_type::polarisation, dg_make_panel<tq_param_polar>);
    // The winner (no panel).
    ok = ok && builder.register_module(processing, dg_module_type::winner, tq_make_module<tq_mod_winner>);
    // The sectors.
    ok = ok && builder.register_module(processing, dg_module_type::sector_grouping, tq_make_module<tq_mod_weight>);
    ok = ok && builder.register_panel(processing, dg_module_type::sector_grouping, dg_make_panel<tq_param_weight>);
    // The measures and distances.
    ok = ok && builder.register_module(processing, dg_module_type::length, tq_make_module<tq_mod_length>);
    // Length and surface are registered without a panel, unlike the three measures that follow
    // them.
    ok = ok && builder.register_module(processing, dg_module_type::surface, tq_make_module<tq_mod_surface>);
    ok = ok && builder.register_module(processing, dg_module_type::flying_distance, tq_make_module<tq_mod_flydist>);
    ok = ok && builder.register_panel(processing, dg_module_type::flying_distance, dg_make_panel<tq_param_flydist>);
    ok = ok && builder.register_module(processing, dg_module_type::minimum_distance, tq_make_module<tq_mod_mindist>);
    ok = ok && builder.register_panel(processing, dg_module_type::minimum_distance, dg_make_panel<tq_param_mindist>);
    ok = ok && builder.register_module(processing, dg_module_type::matrix_operations, tq_make_module<tq_mod_matope>);
    ok = ok && builder.register_panel(processing, dg_module_type::matrix_operations, dg_make_panel<tq_param_matope>);
    // The trade areas.
    ok = ok && builder.register_module(processing, dg_module_type::trade_areas, tq_make_module<tq_mod_tradearea>);
    ok = ok && builder.register_panel(processing, dg_module_type::trade_areas, dg_make_panel<tq_param_tradearea>);
    // The melting of classes into zones.
    ok = ok && builder.register_module(processing, dg_module_type::isolines, tq_make_module<tq_mod_isolin>);
    ok = ok && builder.register_panel(processing, dg_module_type::isolines, dg_make_panel<tq_param_isolin>);
    ok = ok && builder.register_module(processing, dg_module_type::surface_grouping, tq_make_module<tq_mod_groupsurf>);
    ok = ok && builder.register_panel(processing, dg_module_type::surface_grouping, dg_make_panel<tq_param_groupsurf>);
    // The potential analysis draws: a representation.
    ok = ok && builder.register_module(dg_family::representation, dg_module_type::potential_analysis,
                                       tq_make_module<tq_mod_agbef>);
    // The family is written out again because it must match the module's registration just above;
    // with the processing constant the panel would be filed under another family than its module.
    ok = ok && builder.register_panel(dg_family::representation, dg_module_type::potential_analysis,
                                      dg_make_panel<tq_param_agbef>);
    // The site-location simulation draws on a potential analysis.
    ok = ok && builder.register_module(dg_family::representation, dg_module_type::site_simulation,
                                       tq_make_module<tq_mod_agaft>);
    ok = ok && builder.register_panel(dg_family::representation, dg_module_type::site_simulation,
                                      dg_make_panel<tq_param_agaft>);
    // A single false stays in the flag to the end, so true means that every module and panel above
    // was accepted.
    return ok;
}
