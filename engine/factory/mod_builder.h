// What the module engine knows of the module factory: turning a module
// code (family and type) into a module, its parameter panel, and the
// catalogue key and text of its name. The application's factory
// (tq_mod_builder) implements it; the group's loader, the diagram and the
// module library go through it. The parameter windows are the window
// library's (engine/gui/param_window.h): here they are only named.
#pragma once

#include <cstdint>

#include "engine/module/module_codes.h"

class dg_diagicon;
class dg_mod_gen;
class dg_mod_group;
class dg_panel;
class dg_param;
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
    // The module's parameter panel, made in the frame (a child window that
    // goes with it) and the frame's controls laid out around it; the icon
    // may be null. Null, with the frame untouched, when the module has no
    // panel in this build.
    virtual dg_panel* create_param_dialog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) = 0;
    // The interned catalogue key of the module's name (shared, never
    // deleted), or null when the code has none.
    virtual const kel_string* module_name_key(dg_family family, dg_module_type type) = 0;
    // The catalogue text of that key (owned by the catalogue), or null.
    virtual const kel_string* module_name(dg_family family, dg_module_type type) = 0;
};
