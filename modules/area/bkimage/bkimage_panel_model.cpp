/*
 * Passes the panel's load, choice and apply on to shared path and tree helpers, with tq_file_keys
 * naming the nodes.
 */
#include "modules/area/bkimage/bkimage_panel_model.h"

#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/module/panel_paths.h"

std::string tq_bkimage_load(kel_data_tree* tree, const kel_path* working_folder) {
    if (!tree) return {};
    (void)tq_take_working_folder(tree, working_folder);
    return tq_shown_stored_path(tree, tq_file_keys);
}

std::string tq_bkimage_choose(kel_data_tree* tree, const kel_path* chosen, const kel_path* working_folder) {
    // A "path" node of another type is treated like a missing one.
    if (!tree || !chosen || !kel_dt_typed_child(tree, tq_file_keys.path, kel_dt_path)) return {};
    return tq_store_chosen_path(tree, tq_file_keys, chosen, working_folder);
}

bool tq_bkimage_apply(kel_data_tree* tree) { return tq_append_force_recalc(tree); }
