/*
 * Makes the quantization, filter, calculator, colouring and regression operations known to the
 * module builder. Each type is entered twice under the same family and type code, once with the
 * function that makes its module and once with the one that makes its panel. The makers are
 * templates over the concrete classes, hence the header of every module and panel above.
 */
#include "modules/operations/operations_modules.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "modules/operations/calc/mod_calc.h"
#include "modules/operations/calc/param_calc.h"
#include "modules/operations/color/mod_color.h"
#include "modules/operations/color/param_color.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/filter/param_filter.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/operations/quant/param_quant.h"
#include "modules/operations/regress/mod_regress.h"
#include "modules/operations/regress/param_regress.h"

bool tq_register_operations_modules(tq_mod_builder& builder) {
    // The chain stops at the first registration that fails and gives false; the ones made before
    // it are not withdrawn here. A new type needs both its calls joined with && so that a failure
    // of either reaches the caller.
    return builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<tq_mod_quant>) &&
           builder.register_panel(dg_family::processing, dg_module_type::quantization, dg_make_panel<tq_param_quant>) &&
           builder.register_module(dg_family::processing, dg_module_type::filter, tq_make_module<tq_mod_filter>) &&
           builder.register_panel(dg_family::processing, dg_module_type::filter, dg_make_panel<tq_param_filter>) &&
           builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<tq_mod_calc>) &&
           builder.register_panel(dg_family::processing, dg_module_type::calculator, dg_make_panel<tq_param_calc>) &&
           builder.register_module(dg_family::processing, dg_module_type::colouring, tq_make_module<tq_mod_color>) &&
           builder.register_panel(dg_family::processing, dg_module_type::colouring, dg_make_panel<tq_param_color>) &&
           builder.register_module(dg_family::processing, dg_module_type::regression, tq_make_module<tq_mod_regress>) &&
           builder.register_panel(dg_family::processing, dg_module_type::regression, dg_make_panel<tq_param_regress>);
}
