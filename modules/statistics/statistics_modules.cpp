#include "modules/statistics/statistics_modules.h"

#include "engine/factory/module_factory.h"

bool tq_register_statistics_modules(tq_mod_builder& builder) {
    static_cast<void>(builder);
    return true;
}
