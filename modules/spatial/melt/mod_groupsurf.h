// The melt module (family 103, type 521, "Melt"): the closed polygons of
// each class of a classified map (quantified or qualitative data) melted
// into as few polygons as possible, one new entity per class, on a new
// map.
//
// Classes. Quantified input: the classes 1 .. thresholds - 1, automatic
// identifiers "1" .. "n" without names. Qualitative input: one class per
// class name; the automatic identifier is the name up to its first hyphen
// and the automatic name what follows it (melt_classes.h). With
// "is_auto_strings" off, the user's identifiers and names apply, fitted to
// the class count at each melt.
//
// Melt, per class, over the input map in order: the objects flagged
// unavailable are passed over, the closed polygons of the class copied,
// the other objects of the class counted as no surface. The copies are
// merged with "prep_map" (untangle first) and "infinite_std" (exact
// comparisons), at the vertex tolerance (width + height of the class's
// polygons) x 10^(10 - precision), "precision" within 2..10. The output
// map takes the input map's projection key and header values, no data
// columns; its objects are the melted polygons, the largest box first
// (equal boxes in class order), its entity list made from them. The
// module is the key holder of its sheet. The merge reports make
// "result_tree" (see melt_classes.h).
//
// Renaming. An apply that changes only identifiers, names or
// "is_auto_strings" after a successful melt relabels the polygons without
// melting again; "precision", "prep_map" and "infinite_std" melt again.
// Children then run again and copy the new labels.
//
// Failures, each with its detail line, leaving no output:
// "err_mod_input_not_set" (no map, an empty entity list, missing classes,
// thresholds, class names or flags), "err_all_unavail" (every object
// unavailable), "err_all_not_surf" (every object in class 1 without being
// a closed polygon), "err_groupsurf_empty" (no class gave a polygon); a
// stop request fails without message. A class whose merge fails is left
// out with its incident, the others kept.
//
// Threads: compute and the renaming on the worker; the parameters between
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/spatial/melt/melt_classes.h"
#include "modules/spatial/melt/mod_melting.h"

class tq_mod_groupsurf : public tq_mod_melting {
public:
    explicit tq_mod_groupsurf(dg_mod_group* group);
    ~tq_mod_groupsurf() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    // Always true for a tree (false for null); each key only when present
    // with its type.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    static constexpr std::uint16_t lowest_precision = 2;
    static constexpr std::uint16_t highest_precision = 10;

    std::uint16_t precision = highest_precision;
    bool prep_map = false;
    bool infinite_std = true;

    bool needs_full_compute() const { return needs_full_compute_; }
};
