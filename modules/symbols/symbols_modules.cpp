/*
 * Enters the two symbol modules of the representation family in the builder, each as a module
 * maker and a panel maker under the same family and type.
 */
#include "modules/symbols/symbols_modules.h"

#include "engine/factory/module_factory.h"
#include "modules/symbols/mod_symb.h"
#include "modules/symbols/mod_symbqual.h"
#include "modules/symbols/param_symb.h"
#include "modules/symbols/param_symbqual.h"

bool tq_register_symbols_modules(tq_mod_builder& builder) {
    // The chain stops at the first registration that returns false, so later ones are not tried;
    // those already made are not undone here. A new module type needs both calls with matching
    // keys.
    return builder.register_module(dg_family::representation, dg_module_type::symbols, tq_make_module<tq_mod_symb>) &&
           builder.register_panel(dg_family::representation, dg_module_type::symbols, dg_make_panel<tq_param_symb>) &&
           builder.register_module(dg_family::representation, dg_module_type::qualitative_symbols,
                                   tq_make_module<tq_mod_symbqual>) &&
           builder.register_panel(dg_family::representation, dg_module_type::qualitative_symbols,
                                  dg_make_panel<tq_param_symbqual>);
}
