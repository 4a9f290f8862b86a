// The intersection module (family 103, type 511, "Intersection"): the
// entities of a target map that meet the objects of an operator map,
// copied into a new map.
//
// Inputs, by parent order: the target map, then the operator map (two
// vector maps, both required). A target object meets an operator object
// when, by their kinds (closed polygon, polyline, point):
//
//   operator \ target | closed polygon          | polyline         | point
//   closed polygon    | outlines meet, or a     | outlines meet,   | on or inside
//                     | vertex of either inside | or a vertex      | the operator
//                     | the other               | inside operator  |
//   polyline          | lines meet, or a vertex | lines meet       | on the line
//                     | of the operator inside  |                  |
//   point             | on or inside the target | on the line      | the same
//                     |                         |                  | point
//
// within the tolerance of the target map's scale (spatial_rules.h); other
// kinds meet nothing. Once one object of an entity meets, every object of
// that entity is copied, with its data values, into a new map built from
// the target map; objects without an identifier are never kept.
//
// Failures: a missing input "err_mod_input_not_set"; nothing kept
// "err_inter_empty"; a stop request fails without message. A failed
// compute keeps nothing.
#pragma once

#include "modules/spatial/overlay/mod_inclus.h"

class kel_vect_object;

// Whether the target object meets the operator object (the table above),
// at the tolerance scale.
bool tq_overlay_meets(const kel_vect_object& op, const kel_vect_object& target, double scale);

class tq_mod_inters : public tq_mod_two_maps {
public:
    explicit tq_mod_inters(dg_mod_group* group);

    bool compute() override;
    const char* const* icon_picture() override;
};
