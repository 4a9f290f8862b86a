// What the melt and the isolines share as modules: the identifiers and
// names of their classes, the last melt (its zones per class, kept so that
// a change of identifiers or names renames them without melting again),
// the incident texts of that melt, and the saved lists of both.
//
// A failed relabelling (out of memory) leaves the zones as they were and
// the module's results in place; a failed full run clears them.
#pragma once

#include <string>
#include <vector>

#include "engine/module/app_module.h"
#include "modules/spatial/melt/melt_classes.h"

class kel_data_tree;

class tq_mod_melting : public tq_mod_gen {
public:
    explicit tq_mod_melting(dg_mod_group* group) : tq_mod_gen(group) {}

    // A full run when there is no melt to rename or a melting parameter
    // changed; otherwise the zones of the last melt take the current
    // identifiers and names.
    bool compute_after_parameter_change() override;

    tq_melt_strings strings;

    // The incidents of the last melt, as "result_tree" keeps them.
    const std::vector<std::string>& incidents() const { return incident_texts_; }
    // The zones of each class of the last melt (borrowed from the map).
    const tq_melt_result& melt() const { return melt_; }

protected:
    // The last melt and its incidents forgotten; the next change melts.
    void forget_melt();
    // "is_auto_strings", "auto_ids_list", "auto_names_list" (when asked),
    // "user_ids_list", "user_names_list" and "result_tree", in that order.
    [[nodiscard]] bool write_strings(kel_data_tree& root, bool with_auto_names) const;
    // "is_auto_strings" and the two user lists, each only when present with
    // its type.
    void read_strings(kel_data_tree* tree);

    tq_melt_result melt_;
    std::vector<std::string> incident_texts_;
    bool needs_full_compute_ = true;
};
