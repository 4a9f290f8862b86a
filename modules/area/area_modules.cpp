#include "modules/area/area_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"

bool tq_register_area_modules(tq_mod_builder& builder) {
    return builder.register_module(104, 602, tq_make_module<tq_mod_fill>) &&
           builder.register_module(104, 603, tq_make_module<tq_mod_dress>) &&
           builder.register_module(105, 0, tq_make_module<tq_mod_export>);
}
