// The length and surface modules (family 103, types 505 "Length" and 506
// "Surface"): a number per entity of a vector map, the sum of the lengths
// (perimeters of polygons, lengths of polylines) or of the areas of all its
// objects. Points measure 0, and open polylines have no area.
//
// Input: one vector map. Output type 2 (numeric data) on the parent's map
// and entity list, borrowed; values and flags by map position (see
// measures.h). No parameters beyond the module's own.
//
// Failures: a parent without map or entity list "err_mod_input_not_set";
// a stop request fails without message. A failed compute keeps nothing.
#pragma once

#include "modules/spatial/measures/measures.h"

class kel_vect_object;

class tq_mod_length : public tq_mod_position_values {
public:
    explicit tq_mod_length(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    const char* const* icon_picture() override;

protected:
    // The measure summed per entity.
    virtual double measure(kel_vect_object& object) const;
};

class tq_mod_surface : public tq_mod_length {
public:
    explicit tq_mod_surface(dg_mod_group* group);

    const char* const* icon_picture() override;

protected:
    double measure(kel_vect_object& object) const override;
};
