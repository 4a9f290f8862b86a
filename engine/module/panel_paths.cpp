/*
 * Keeps a file choice in a parameter tree as a path, an absolute flag and, for a relative path,
 * the "base_path" folder it starts from. Storing prefers the relative form and falls back to the
 * absolute one. Reading back resolves against the tree's own "base_path", not the folder currently
 * in the preferences.
 */
#include "engine/module/panel_paths.h"

#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/tree/data_tree.h"

namespace {

kel_prefman* preferences_store = nullptr;

kel_path* path_child(const kel_data_tree* tree, const char* name) {
    const kel_data_tree* child = kel_dt_typed_child(tree, name, kel_dt_path);
    return child ? child->path_value() : nullptr;
}

// A flag that is not found reads as false, so its path counts as relative.
bool flag_child(const kel_data_tree* tree, const char* name) {
    const kel_data_tree* child = kel_dt_typed_child(tree, name, kel_dt_boolean);
    return child && child->get_boolean() != 0;
}

}  // namespace

// Only the pointer is kept, so the store must outlive its use here.
void tq_input_set_preferences(kel_prefman* store) { preferences_store = store; }

kel_prefman* tq_input_preferences() { return preferences_store; }

// The caller owns the returned copy; null when no store is set or the preference is not found.
kel_path* tq_working_folder() {
    if (!preferences_store) return nullptr;
    kel_path* found = preferences_store->get_path("tq_prefpath");
    if (!preferences_store->found || !found) return nullptr;
    return kel_new_copy(found);
}

std::string tq_shown_path(const kel_path* path, bool absolute) {
    if (!path) return {};
    kel_owned<kel_path> copy(kel_new_copy(path));
    const char* text = copy ? copy->get_native_text() : nullptr;
    std::string shown = absolute ? std::string() : std::string(tq_relative_marker);
    return shown + (text ? text : "");
}

std::string tq_shown_stored_path(const kel_data_tree* tree, tq_path_keys keys) {
    return tq_shown_path(path_child(tree, keys.path), flag_child(tree, keys.absolute));
}

// With working folder /data, choosing /data/maps/a.txt stores maps/a.txt, flag 0 and base /data.
// Returns the text to show, empty on failure.
std::string tq_store_chosen_path(kel_data_tree* tree, tq_path_keys keys, const kel_path* chosen,
                                 const kel_path* working_folder) {
    if (!tree || !chosen) return {};
    if (working_folder && chosen->is_within(working_folder)) {
        kel_owned<kel_path> relative(working_folder->relative_path_to(chosen));
        if (relative && tree->set_child_path(keys.path, relative.get()) && tree->set_child_boolean(keys.absolute, 0) &&
            tree->set_child_path("base_path", working_folder))
            return tq_shown_path(relative.get(), false);
        // No relative path: the file is kept as it is rather than lost.
    }
    // Overwrites both keys, so a relative attempt that stopped halfway leaves no mismatched flag.
    if (!tree->set_child_path(keys.path, chosen) || !tree->set_child_boolean(keys.absolute, 1)) return {};
    return tq_shown_path(chosen, true);
}

kel_path* tq_stored_file(const kel_data_tree* tree, tq_path_keys keys) {
    kel_path* stored = path_child(tree, keys.path);
    if (!stored) return nullptr;
    if (flag_child(tree, keys.absolute)) return kel_new_copy(stored);
    kel_path* base = path_child(tree, "base_path");
    return base ? base->resolve(stored) : nullptr;
}

bool tq_take_working_folder(kel_data_tree* tree, const kel_path* folder) {
    // Nothing to store counts as success.
    if (!tree || !folder) return true;
    return tree->set_child_path("base_path", folder);
}

bool tq_append_force_recalc(kel_data_tree* tree) {
    if (!tree) return false;
    kel_owned<kel_data_tree> force = kel_make<kel_data_tree>();
    if (!force || !force->set_boolean(1)) return false;
    force->set_name("force_recalc");
    // Ownership passes to the tree only on success; before that, an early return frees the node.
    if (!tree->add_child(force.get())) return false;
    (void)force.release();
    return true;
}
