// The inclusion module (family 103, type 519, "Inclusion"): the entities of
// a contained map that lie inside a closed polygon of a container map, or,
// in exclusion mode, those that lie inside none, copied into a new map.
//
// Inputs, by parent order: the container map, then the contained map (two
// vector maps, both required). An entity counts as inside when one of its
// objects is inside one closed polygon of the container: a polygon or
// polyline wholly inside (every vertex inside, no segment crossing the
// outline, every segment's midpoint inside) or, with fully_included off,
// with one vertex inside; a point inside or on the outline. Texts,
// rectangles and images are never inside. Then every object of a kept
// entity is copied, with its data values, into a new map built from the
// contained map (modules/spatial/spatial_rules.h); objects without an
// identifier are never kept.
//
// Parameters: "fully_included" (boolean, true in a new module) and
// "exclusion" (boolean). A tree is read with fully_included false unless
// "is_all_point" (older documents) or "fully_included" says otherwise.
//
// Failures: a missing input map or entity list "err_mod_input_not_set"; a
// container without closed polygon "err_no_closed_poly"; nothing kept
// "err_incl_empty"; a stop request fails without message. A failed compute
// keeps nothing.
#pragma once

#include "engine/module/app_module.h"

// The ports the two-map overlays share (inclusion, intersection): a map
// out, exactly two maps in.
class tq_mod_two_maps : public tq_mod_gen {
public:
    using tq_mod_gen::tq_mod_gen;
    void declare_ports() override;
};

class tq_mod_inclus : public tq_mod_two_maps {
public:
    explicit tq_mod_inclus(dg_mod_group* group);

    bool compute() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    bool fully_included() const { return fully_included_; }
    bool exclusion() const { return exclusion_; }
    void set_fully_included(bool on) { fully_included_ = on; }
    void set_exclusion(bool on) { exclusion_ = on; }

private:
    bool fully_included_ = true;
    bool exclusion_ = false;
};
