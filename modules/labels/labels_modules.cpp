/*
 * Registers the labels modules with the module builder, giving for one family and type both the
 * factory of the module that computes and the factory of the panel that edits it, and reports
 * whether the whole chain went through.
 */
#include "modules/labels/labels_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "modules/labels/cloud/param_cloud.h"
#include "modules/labels/elevation/mod_3d.h"
#include "modules/labels/elevation/param_3d.h"
#include "modules/labels/surch/mod_surch.h"
#include "modules/labels/surch/param_surch.h"
#include "modules/labels/value/mod_value.h"
#include "modules/labels/value/param_value.h"
#include "modules/labels/vector/mod_vect.h"
#include "modules/labels/vector/param_vect.h"

bool tq_register_labels_modules(tq_mod_builder& builder) {
    // ok carries the outcome from one statement to the next: && stops at the first false, so a
    // refused registration skips those after it and the function returns false. Registrations made
    // before the refusal are not taken back here.
    bool ok = true;
    ok = ok &&
         builder.register_module(dg_family::representation, dg_module_type::values, tq_make_module<tq_mod_value>) &&
         builder.register_panel(dg_family::representation, dg_module_type::values, dg_make_panel<tq_param_value>);
    ok =
        ok &&
        builder.register_module(dg_family::representation, dg_module_type::sea_urchins, tq_make_module<tq_mod_surch>) &&
        builder.register_panel(dg_family::representation, dg_module_type::sea_urchins, dg_make_panel<tq_param_surch>);
    // Vector arrows.
    ok = ok &&
         builder.register_module(dg_family::representation, dg_module_type::vectors, tq_make_module<tq_mod_vect>) &&
         builder.register_panel(dg_family::representation, dg_module_type::vectors, dg_make_panel<tq_param_vect>);
    // Elevation: prism and peak scenes.
    ok = ok && builder.register_module(dg_family::representation, dg_module_type::elevation, tq_make_module<tq_mod_3d>);
    // The family and type have to be the same as in the module registration just above, since they
    // are what ties the panel to its module.
    ok = ok && builder.register_panel(dg_family::representation, dg_module_type::elevation, dg_make_panel<tq_param_3d>);
    // Symbol clouds.
    ok = ok &&
         builder.register_module(dg_family::representation, dg_module_type::clouds, tq_make_module<tq_mod_cloud>) &&
         builder.register_panel(dg_family::representation, dg_module_type::clouds, dg_make_panel<tq_param_cloud>);
    return ok;
}
