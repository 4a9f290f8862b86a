#include "modules/operations/operations_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/operations/quant/mod_quant.h"

bool tq_register_operations_modules(tq_mod_builder& builder) {
    return builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<tq_mod_quant>);
}
