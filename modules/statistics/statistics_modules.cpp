/*
 * Enters six statistics modules and their parameter panels in the module factory. One helper per
 * module pairs the module's maker with its panel's maker under the same family and type codes, and
 * the public function chains the helpers. The first refusal ends the chain and is returned as
 * false.
 */
#include "modules/statistics/statistics_modules.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/acp/param_acp.h"
#include "modules/statistics/afc/mod_afc.h"
#include "modules/statistics/afc/param_afc.h"
#include "modules/statistics/bertin/mod_bertin.h"
#include "modules/statistics/bertin/param_bertin.h"
#include "modules/statistics/bw/mod_bw.h"
#include "modules/statistics/bw/param_bw.h"
#include "modules/statistics/cah/mod_cah.h"
#include "modules/statistics/cah/param_cah.h"
#include "modules/statistics/triangle/mod_triangle.h"
#include "modules/statistics/triangle/param_triangle.h"

namespace {

// The panel is registered only after the module was accepted. Both calls must carry the same
// family and type, since that pair is all that ties a panel to its module here. If the panel is
// refused the result is false, but nothing here withdraws the module already entered.
bool register_acp(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::principal_components,
                                   tq_make_module<tq_mod_acp>) &&
           builder.register_panel(dg_family::processing, dg_module_type::principal_components,
                                  dg_make_panel<tq_param_acp>);
}

bool register_afc(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::correspondence_analysis,
                                   tq_make_module<tq_mod_afc>) &&
           builder.register_panel(dg_family::processing, dg_module_type::correspondence_analysis,
                                  dg_make_panel<tq_param_afc>);
}

bool register_cah(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::clustering, tq_make_module<tq_mod_cah>) &&
           builder.register_panel(dg_family::processing, dg_module_type::clustering, dg_make_panel<tq_param_cah>);
}

bool register_bertin(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::bertin_matrix,
                                   tq_make_module<tq_mod_bertin>) &&
           builder.register_panel(dg_family::processing, dg_module_type::bertin_matrix, dg_make_panel<tq_param_bertin>);
}

bool register_bw(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::box_whiskers, tq_make_module<tq_mod_bw>) &&
           builder.register_panel(dg_family::processing, dg_module_type::box_whiskers, dg_make_panel<tq_param_bw>);
}

// The maker is given `tq_param_tri`, whose constructor takes the frame, the module and the icon.
bool register_triangle(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::triangle_diagram,
                                   tq_make_module<tq_mod_triangle>) &&
           builder.register_panel(dg_family::processing, dg_module_type::triangle_diagram, dg_make_panel<tq_param_tri>);
}

}  // namespace

// The && chain stops at the first failure: if clustering is refused, the matrix, box and triangle
// modules are not tried, while the two factor analyses stay registered. A module added to this
// library needs its own helper and a place in this chain.
bool tq_register_statistics_modules(tq_mod_builder& builder) {
    return register_acp(builder) && register_afc(builder) && register_cah(builder) && register_bertin(builder) &&
           register_bw(builder) && register_triangle(builder);
}
