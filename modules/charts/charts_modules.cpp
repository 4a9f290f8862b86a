/*
 * Registers the chart family with a module builder: pies, portions, histograms and flows, each
 * under one family and type pair that keys both a module factory and a settings panel factory.
 */
#include "modules/charts/charts_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/charts/flow/param_flow.h"
#include "modules/charts/hist/mod_hist.h"
#include "modules/charts/hist/param_hist.h"
#include "modules/charts/pie/mod_pie.h"
#include "modules/charts/pie/param_pie.h"

// Stops at the first refusal, since each later && then skips its call. A false result can
// therefore leave the earlier registrations in the builder. Modules come before panels, so a
// refused module means no panel gets registered.
bool tq_register_charts_modules(tq_mod_builder& builder) {
    bool ok = true;
    ok = ok && builder.register_module(dg_family::representation, dg_module_type::pies, tq_make_module<tq_mod_pie>);
    ok =
        ok && builder.register_module(dg_family::representation, dg_module_type::portions, tq_make_module<tq_mod_port>);
    ok = ok &&
         builder.register_module(dg_family::representation, dg_module_type::histograms, tq_make_module<tq_mod_hist>);
    ok = ok && builder.register_module(dg_family::representation, dg_module_type::flows, tq_make_module<tq_mod_flow>);
    ok = ok && builder.register_panel(dg_family::representation, dg_module_type::pies, dg_make_panel<tq_param_pie>);
    ok =
        ok && builder.register_panel(dg_family::representation, dg_module_type::portions, dg_make_panel<tq_param_port>);
    ok = ok &&
         builder.register_panel(dg_family::representation, dg_module_type::histograms, dg_make_panel<tq_param_hist>);
    ok = ok && builder.register_panel(dg_family::representation, dg_module_type::flows, dg_make_panel<tq_param_flow>);
    return ok;
}
