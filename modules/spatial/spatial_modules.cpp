#include "modules/spatial/spatial_modules.h"

#include "engine/factory/module_factory.h"

bool tq_register_spatial_modules(tq_mod_builder& builder) {
    static_cast<void>(builder);
    return true;
}
