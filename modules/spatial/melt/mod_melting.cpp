/*
 * Decides whether a parameter change needs a new melt or just new labels, and writes and reads the
 * class strings. A renaming works on the zones kept from the last melt, so it is possible only
 * while the output map they belong to exists.
 */
#include "modules/spatial/melt/mod_melting.h"

#include <cstdint>
#include <new>

#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

bool tq_mod_melting::compute_after_parameter_change() {
    if (needs_full_compute_ || !output_map) {
        const bool ok = compute();
        // Cleared after a failure too; the missing output map then sends the next change to
        // compute() again.
        needs_full_compute_ = false;
        return ok;
    }
    try {
        // The class count comes from the stored melt, so the parent is not consulted.
        strings.fit_user_lists(std::uint32_t(melt_.zones.size()));
        tq_melt_relabel(melt_, strings);
        // The entities are made from the map's objects, so they are rebuilt after the relabelling.
        build_entities_from_map();
    } catch (const std::bad_alloc&) {
        return false;
    }
    needs_full_compute_ = false;
    return true;
}

void tq_mod_melting::forget_melt() {
    melt_.forget();
    incident_texts_.clear();
    needs_full_compute_ = true;
}

bool tq_mod_melting::write_strings(kel_data_tree& root, bool with_auto_names) const {
    return root.set_child_boolean("is_auto_strings", strings.is_auto ? 1 : 0) &&
           tq_write_text_list(&root, "auto_ids_list", strings.auto_ids) &&
           (!with_auto_names || tq_write_text_list(&root, "auto_names_list", strings.auto_names)) &&
           tq_write_text_list(&root, "user_ids_list", strings.user_ids) &&
           tq_write_text_list(&root, "user_names_list", strings.user_names) &&
           tq_write_text_list(&root, "result_tree", incident_texts_);
}

void tq_mod_melting::read_strings(kel_data_tree* tree) {
    tq_saved_keys(tree).boolean("is_auto_strings", strings.is_auto);
    if (kel_dt_typed_child(tree, "user_ids_list", kel_dt_string_list))
        strings.user_ids = tq_read_text_list(tree, "user_ids_list");
    if (kel_dt_typed_child(tree, "user_names_list", kel_dt_string_list))
        strings.user_names = tq_read_text_list(tree, "user_names_list");
}
