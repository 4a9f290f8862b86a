/*
 * Enters the area modules and their parameter panels into the builder, which can then make them by
 * family and module type. A module and its panel are tied together only by being registered under
 * the same pair of codes, so both entries must change together.
 */
#include "modules/area/area_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/area/bkimage/mod_bkimage.h"
#include "modules/area/bkimage/param_bkimage.h"
#include "modules/area/cartog/mod_cartog.h"
#include "modules/area/cartog/param_cartog.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/dress/param_dress.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/fill/param_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/param_draw.h"

// The calls are chained, so the first refusal ends the registration with false; entries made
// before it are not taken back here. The codes must also agree with those a module gives itself,
// as tq_mod_bkimage does in its constructor.
bool tq_register_area_modules(tq_mod_builder& builder) {
    return builder.register_module(dg_family::representation, dg_module_type::fill, tq_make_module<tq_mod_fill>) &&
           builder.register_module(dg_family::representation, dg_module_type::outlines, tq_make_module<tq_mod_dress>) &&
           builder.register_module(dg_family::page, dg_module_type::none, tq_make_module<tq_mod_export>) &&
           builder.register_module(dg_family::representation, dg_module_type::cartogram,
                                   tq_make_module<tq_mod_cartog>) &&
           builder.register_panel(dg_family::representation, dg_module_type::fill, dg_make_panel<tq_param_fill>) &&
           builder.register_panel(dg_family::representation, dg_module_type::outlines, dg_make_panel<tq_param_dress>) &&
           builder.register_panel(dg_family::page, dg_module_type::none, dg_make_panel<tq_param_draw>) &&
           builder.register_module(dg_family::representation, dg_module_type::background_image,
                                   tq_make_module<tq_mod_bkimage>) &&
           builder.register_panel(dg_family::representation, dg_module_type::background_image,
                                  dg_make_panel<tq_param_bkimage>) &&
           builder.register_panel(dg_family::representation, dg_module_type::cartogram, dg_make_panel<tq_param_cartog>);
}
