#include "modules/labels/labels_modules.h"

#include "engine/factory/module_factory.h"

bool tq_register_labels_modules(tq_mod_builder& builder) {
    static_cast<void>(builder);
    return true;
}
