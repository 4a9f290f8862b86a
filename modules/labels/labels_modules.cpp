#include "modules/labels/labels_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/labels/surch/mod_surch.h"

bool tq_register_labels_modules(tq_mod_builder& builder) {
    bool ok = true;
    ok = ok &&
         builder.register_module(dg_family::representation, dg_module_type::sea_urchins, tq_make_module<tq_mod_surch>);
    return ok;
}
