// The isolines module (family 103, type 510, "Isolines"): a classified
// square grid (a quantization of a square gridding) turned into iso-zones,
// the cells of each class melted into as few polygons as possible, their
// outlines smoothed, on a new map that carries the classes and thresholds
// of its input.
//
// Classes. The input's thresholds give n = thresholds - 1 classes. Class
// k has the automatic identifier "k" and no name; with "is_auto_strings"
// off, the user's identifiers and names apply, fitted to the class count
// at each run (melt_classes.h).
//
// Run. The available rectangles of each class (other objects are passed
// over) become closed polygons and are merged, without untangling and not
// exact, at the vertex tolerance of the input map (width + height of its
// box); the merge reports make "result_tree". The zones of all classes
// are then smoothed together (their shared borders stay shared) and put
// in decreasing order of their box areas, equal boxes in class order.
// Outputs, owned: the map of zones (the input map's projection and first
// side table) and its entity list, a copy of the input's thresholds, the
// class of each zone and its unavailable flag (0). The module is the key
// holder of its sheet.
//
// Renaming. An apply after a successful run only relabels the zones;
// children then run again and copy the new labels.
//
// Failures, each with its detail line, leaving no output:
// "err_mod_input_not_set" (the parent lacks map, entities, classes,
// thresholds or flags), "err_isolin_not_rect" (the first object of the
// input map is no rectangle), "err_all_unavail" (every cell unavailable),
// "err_isolin_empty" (no zone). A class whose merge fails is left out with
// its incident, the others kept.
//
// Threads: compute and the renaming on the worker; the parameters between
// commands. The run does not poll the stop request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/spatial/melt/melt_classes.h"
#include "modules/spatial/melt/mod_melting.h"

// The melt of a classified grid before smoothing: the available rectangles
// of each class 1 .. class_count, as polygons, merged into `out` with the
// class's identifier and name at the vertex tolerance. Throws
// std::bad_alloc.
void tq_isolin_melt_cells(const kel_vect_list& grid, const tq_classes_view& classes, std::uint32_t class_count,
                          const tq_melt_strings& strings, double tolerance, kel_vect_list& out, tq_melt_result& result);

class tq_mod_isolin : public tq_mod_melting {
public:
    explicit tq_mod_isolin(dg_mod_group* group);
    ~tq_mod_isolin() override;

    void declare_ports() override;
    // The usual link rules, and a quantization whose first parent, when it
    // has one, is a square gridding.
    bool accepts_parent(dg_mod_gen* candidate) override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    // Always true for a tree (false for null); each key only when present
    // with its type.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;
};
