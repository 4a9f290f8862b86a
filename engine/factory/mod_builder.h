// What the module engine knows of the module factory: turning a module
// code (family and type) into a module, and into the catalogue key and
// text of its name. The application's factory (tq_mod_builder) implements
// it; the group's loader, the diagram and the module library go through it.
#pragma once

#include <cstdint>

#include "engine/module/module_codes.h"

class dg_mod_gen;
class dg_mod_group;
class kel_error;
class kel_string;

class dg_mod_builder {
public:
    virtual ~dg_mod_builder() = default;

    // A new module of that code, its ports declared. With a group the
    // module belongs to it (it joins the group's list); without one the
    // caller owns it. Null when the code has no module class, when that
    // class is not available in this build (then, when a report is given,
    // an "err_mod_not_available" detail line naming the module is added
    // to it), or when the module could not be made.
    virtual dg_mod_gen* create_module(dg_family family, dg_module_type type, dg_mod_group* group,
                                      kel_error* report) = 0;
    dg_mod_gen* create_module(dg_family family, dg_module_type type, dg_mod_group* group) {
        return create_module(family, type, group, nullptr);
    }
    // The interned catalogue key of the module's name (shared, never
    // deleted), or null when the code has none.
    virtual const kel_string* module_name_key(dg_family family, dg_module_type type) = 0;
    // The catalogue text of that key (owned by the catalogue), or null.
    virtual const kel_string* module_name(dg_family family, dg_module_type type) = 0;
};
