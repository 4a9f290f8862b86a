/*
 * Carries the melting panels' values between the parameter tree and a plain form, with no windows
 * involved. Loading fills the form from the tree, the copy and transfer functions change only the
 * form, and nothing reaches the tree until tq_melt_form_apply. That function writes the user's
 * side alone, so automatic rows and incidents pass in one direction only.
 */
#include "modules/spatial/melt/melt_panel_models.h"

#include <algorithm>

#include "base/tree/data_tree.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/tree_values.h"

namespace {

// The identifiers decide the number of rows: three identifiers with one name give two rows with
// empty names, and surplus names are dropped. A null names_key leaves all names empty.
std::vector<tq_melt_row> melt_rows(kel_data_tree& tree, const char* ids_key, const char* names_key) {
    const std::vector<std::string> ids = tq_read_text_list(&tree, ids_key);
    const std::vector<std::string> names = names_key ? tq_read_text_list(&tree, names_key) : std::vector<std::string>();
    std::vector<tq_melt_row> rows;
    for (std::size_t r = 0; r < ids.size(); ++r) rows.push_back({ids[r], r < names.size() ? names[r] : std::string()});
    return rows;
}

}  // namespace

void tq_melt_form_load(kel_data_tree& tree, bool done, tq_melt_form& form) {
    tq_saved_keys keys(&tree);
    keys.boolean("is_auto_strings", form.is_auto);
    keys.boolean("prep_map", form.prep_map);
    keys.boolean("infinite_std", form.infinite_std);
    std::int32_t precision = 0;
    // Without a readable integer the form keeps the precision text it had.
    if (tq_read_integer(&tree, "precision", precision)) form.precision = std::to_string(precision);
    form.automatic =
        melt_rows(tree, "auto_ids_list",
                  kel_dt_typed_child(&tree, "auto_names_list", kel_dt_string_list) ? "auto_names_list" : nullptr);
    form.user = melt_rows(tree, "user_ids_list", "user_names_list");
    // Cleared even when the module is not done, so incidents of an earlier run do not linger.
    form.incidents.clear();
    if (done)
        for (const std::string& line : tq_read_text_list(&tree, "result_tree")) form.incidents += line + "\n";
}

bool tq_melt_form_apply(const tq_melt_form& form, bool melt, kel_data_tree& tree) {
    std::vector<std::string> ids, names;
    for (const tq_melt_row& row : form.user) {
        ids.push_back(row.id);
        names.push_back(row.name);
    }
    // The writes run from left to right and stop at the first refusal; values written before it
    // stay in the tree.
    if (!tree.set_child_boolean("is_auto_strings", form.is_auto ? 1 : 0) ||
        !tq_write_text_list(&tree, "user_ids_list", ids) || !tq_write_text_list(&tree, "user_names_list", names))
        return false;
    if (!melt) return true;
    std::int32_t precision = 0;
    // Text that is not a usable number is no failure: the write is skipped and the two switches
    // below are still stored. "0" passes this test.
    if (tq_panel_parse_long(form.precision, precision) && precision >= 0 &&
        !tree.set_child_integer("precision", precision))
        return false;
    return tree.set_child_boolean("prep_map", form.prep_map ? 1 : 0) &&
           tree.set_child_boolean("infinite_std", form.infinite_std ? 1 : 0);
}

void tq_melt_copy_auto_ids(tq_melt_form& form) {
    // With five user rows and three automatic ones, only the first three change.
    for (std::size_t r = 0; r < std::min(form.user.size(), form.automatic.size()); ++r)
        form.user[r].id = form.automatic[r].id;
}

void tq_melt_transfer_strings(tq_melt_form& form) {
    for (std::size_t r = 0; r < std::min(form.user.size(), form.automatic.size()); ++r)
        form.user[r] = form.automatic[r];
}

std::optional<std::size_t> tq_melt_first_missing_id(const tq_melt_form& form) {
    if (form.is_auto) return std::nullopt;
    for (std::size_t r = 0; r < form.user.size(); ++r)
        if (form.user[r].id.empty()) return r;
    return std::nullopt;
}

const char* tq_melt_strings_rule(bool is_auto) { return is_auto ? "para_auto_strings" : "para_user_strings"; }

const char* tq_melt_precision_rule(bool infinite) { return infinite ? "para_infinite_std" : "para_user_precision"; }
