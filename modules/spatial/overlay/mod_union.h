// The union module (family 103, type 515, "Union"): the objects of every
// input map gathered into one new map.
//
// Inputs: 1 to 100 vector maps. The reference map is the map of the first
// parent that gives a map and an entity list. Every input map must be in
// the reference's projection and carry the same data columns (the same
// number of type codes and of names, each code and name equal in order);
// the new map takes the reference's projection and side tables and holds
// the data-carrying copies of the objects of every input, in parent order
// (spatial_rules.h). Objects that share an identifier, also across
// inputs, form one entity.
//
// Failures: no parent with a map and entities "err_mod_input_not_set";
// another projection "err_not_same_proj"; other data columns
// "err_not_same_datainmap" (the first difference found is the only
// message); a stop request fails without message. A failed compute keeps
// nothing.
#pragma once

#include "engine/module/app_module.h"

class tq_mod_union : public tq_mod_gen {
public:
    explicit tq_mod_union(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    const char* const* icon_picture() override;
};
