// The minimum distance module (family 103, type 507, "Min distance"): for
// each entity of a target map, the distance to the nearest polygon,
// polyline or point of an operator map. The first parent gives the target
// map, the second the operator map.
//
// Each point, polygon or polyline of the target gets its distance to the
// nearest point, polygon or polyline of the operator map (modules/spatial/
// spatial_rules.h: 0 inside a closed polygon or where outlines meet),
// searched through a box index of the operators; with
// "take_centroid" (off in a new module) a target polygon or polyline is
// measured from its centroid, a point from its position as always. An
// entity's value is the smallest distance of any of its objects, given to
// each of its map positions (see measures.h). An entity that has no point,
// polygon or polyline, or whose objects found no operator object (an
// operator map without points, polygons or polylines), has no value.
// Distances are in the map's units; the tolerance scale is the target
// map's width plus height.
//
// Output type 2 (numeric data) on the target's map and entity list,
// borrowed.
//
// Failures: a missing map or target entity list "err_mod_input_not_set"; a
// stop request fails without message. A failed compute keeps nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/algorithms/box_index.h"
#include "modules/spatial/measures/measures.h"

class kel_vect_list;
class kel_vect_object;
class kel_vector;

class tq_mod_mindist : public tq_mod_position_values {
public:
    explicit tq_mod_mindist(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    // Always true: "take_centroid" is read when boolean.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // The smallest distance from the object (a polygon or polyline), or
    // from the position, to the points, polygons and polylines of the
    // operator map the compute prepared, one step per operator object;
    // 1e30 when none was measured, or when a stop was requested. The
    // operators are found through a box index of the operator map
    // (geometry/algorithms/box_index.h), nearest box first, and those
    // whose box lies farther than the smallest distance found (beyond the
    // geometric tolerance) are never measured: the smallest distance is
    // the one a measure of every operator gives.
    double distance_from_object(const kel_vect_object& object);
    double distance_from_point(const kel_vector& position);

    bool take_centroid = false;

private:
    // The operators by their box's distance from the box given, nearest
    // first, measured until the next box is farther than the best found;
    // those without a box (a NaN coordinate) are always measured.
    template <class Measure>
    double nearest(const kel_bounds& box, Measure measure);

    // The measurable operators with a box, numbered as the index numbers
    // their boxes, and those without one.
    std::vector<const kel_vect_object*> operators_;
    std::vector<const kel_vect_object*> unboxed_;
    kel_box_index index_;
    kel_box_index::nearest_queue queue_;
    std::uint32_t operator_count_ = 0;  // every operator object, for the steps
    double scale_ = 1.0;
    bool stopped_ = false;
};
