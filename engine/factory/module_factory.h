// The application's module factory: the one place that knows which module
// class stands behind a module code. Its table lists every code the
// program knows, with the catalogue key of the module's name; the module
// families register the classes they build, code by code, once at
// start-up (before any diagram uses the factory). A known code whose
// class is not registered gives no module and, when asked for a report,
// says that the module is not available; an unknown code gives nothing.
//
// The type code matters only in the processing (103) and representation
// (104) families; in the others any type stands for the family's module.
//
// Parameter panels are registered beside the classes, by the families'
// window code, as makers that build the panel in its frame and lay the
// frame out (engine/gui/param_panel.h has the usual maker); the factory
// itself knows no window. A module without a registered panel has no
// parameter window.
//
// Threads: registration and use happen on the interface thread; after
// start-up the factory only reads its table.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <utility>

#include "engine/factory/mod_builder.h"

class dg_diagicon;
class dg_mod_gen;
class dg_mod_group;
class dg_panel;
class dg_param;

// Allocates and constructs one module class in the group (or without
// one); null when the memory cannot be had. The factory checks the
// construction and runs the second construction step.
using tq_module_maker = dg_mod_gen* (*)(dg_mod_group* group);

// The maker of a module class constructed from its group.
template <class M>
dg_mod_gen* tq_make_module(dg_mod_group* group) {
    return new (std::nothrow) M(group);
}

// Makes a module's parameter panel in the frame and lays the frame out
// around it; null when the panel could not be made.
using tq_panel_maker = dg_panel* (*)(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

// One entry of the factory's table.
struct tq_module_code {
    dg_family family;
    dg_module_type type;  // none in the families where the type does not matter
    const char* name_key;
    // The family can build a module for the code (families 108 to 110
    // only name theirs).
    bool has_class;
    bool has_panel;
};

class tq_mod_builder : public dg_mod_builder {
public:
    tq_mod_builder() = default;

    // Registers the class behind a code; false when the code has no class
    // in the table (or the maker is null). A later registration replaces
    // an earlier one.
    bool register_module(dg_family family, dg_module_type type, tq_module_maker maker);
    // The table entry of a code (type ignored outside 103 and 104); null
    // when the program knows no such code.
    static const tq_module_code* find_code(dg_family family, dg_module_type type);
    // A class is registered for the code.
    bool is_available(dg_family family, dg_module_type type) const;
    // Registers the parameter panel of a code; false when the code has no
    // panel in the table (or the maker is null). A later registration
    // replaces an earlier one.
    bool register_panel(dg_family family, dg_module_type type, tq_panel_maker maker);

    using dg_mod_builder::create_module;
    dg_mod_gen* create_module(dg_family family, dg_module_type type, dg_mod_group* group, kel_error* report) override;
    const kel_string* module_name_key(dg_family family, dg_module_type type) override;
    const kel_string* module_name(dg_family family, dg_module_type type) override;
    // The registered maker of the module's code, run with the frame.
    dg_panel* create_param_dialog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) override;
    // The code has a parameter window in the table (whether or not its
    // panel is registered in this build).
    static bool has_parameter_panel(dg_family family, dg_module_type type);

private:
    static std::pair<dg_family, dg_module_type> key_of(dg_family family, dg_module_type type);

    std::map<std::pair<dg_family, dg_module_type>, tq_module_maker> makers_;
    std::map<std::pair<dg_family, dg_module_type>, tq_panel_maker> panel_makers_;
};
