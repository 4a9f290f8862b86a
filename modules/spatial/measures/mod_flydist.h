// The flying distance module (family 103, type 531, "Flying distance"):
// the straight-line distance between every ordered pair of entities of a
// vector map, as a numeric matrix (see measures.h): the cell "A>B" for
// every pair of entities with an identifier, A>A = 0. With
// "take_centroid" (on in a new module) the distance of the two entities'
// centroids, else the distance of the two objects (modules/spatial/
// spatial_rules.h; 0 for objects of other kinds). Only the head object of
// each entity is measured. Distances are in the map's units; the tolerance
// scale is the map's width plus height.
//
// Input: one vector map. Output type 11 on the parent's map and entity
// list, borrowed; the matrix owned, kept as one number per pair of
// entities (tq_pair_matrix: each distance measured once, 4 bytes an
// ordered pair), with its smallest and largest cell; flows and vector
// arrows walk its pairs directly (engine/module/matrix_pairs.h), a child
// that reads it by key gets the keyed table made from it.
//
// Failures: a parent without map or entity list "err_mod_input_not_set";
// a matrix too large "err_matrix_too_large"; a stop request fails without
// message. A failed compute keeps nothing.
#pragma once

#include "modules/spatial/measures/measures.h"

class tq_mod_flydist : public tq_mod_matrix_values {
public:
    explicit tq_mod_flydist(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    // Always true: "take_centroid" is read when boolean.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    bool take_centroid = true;
};
