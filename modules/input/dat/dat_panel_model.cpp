/*
 * Carries the data module's settings between the working tree and a plain state structure that a
 * panel can edit without touching the tree. Loading drops the old "data_list" and fills the state,
 * with a default for what the tree lacks. The qualities functions change the state alone, and
 * applying writes it back through setters joined by &&, so the first failure stops the rest.
 * Validation is a separate step that apply does not call, so the caller has to run it first. Type
 * code 10 decides both on load and on apply whether the qualities are touched.
 */
#include "modules/input/dat/dat_panel_model.h"

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/panel_paths.h"
#include "modules/input/panels/panel_tree.h"

namespace {

constexpr std::int32_t matrix_controls[] = {tq_dat_id_file_matrix, tq_dat_id_xls_matrix};
constexpr std::int32_t quality_controls[] = {tq_dat_id_add_quality, tq_dat_id_delete_quality, tq_dat_id_qualities};

// Searched in this order by text and by code. The codes 10, 11 and 12 also stand as plain numbers
// in the quality and matrix tests, so a code changed here has to change there too.
constexpr tq_dat_type types[] = {{"dt_double", 2}, {"dt_quantified", 9},  {"dt_qualitative", 10},
                                 {"dt_string", 5}, {"dt_mat_double", 11}, {"dt_mat_quant", 12}};

// The index is the page number: page_of casts it to tq_dat_page and apply compares it with the
// page. The order must therefore stay that of the enum's values 0 to 3.
constexpr const char* source_flags[] = {"linked_to_file", "linked_to_xls", "linked_to_4d", "linked_to_odbc"};

// Children count from 1. An absent list gives an empty result, and a child that is not a string is
// skipped, so the result can be shorter than the list.
std::vector<std::string> strings_of(const kel_data_tree* tree, const char* name) {
    std::vector<std::string> out;
    const kel_data_tree* list = tq_panel_child(tree, name, kel_dt_string_list);
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        if (kel_data_tree* item = list->child_at(i); item && item->is_type(kel_dt_string))
            out.push_back(tq_panel_text(item->get_string()));
    return out;
}

// The list made empty and of strings, then one unnamed child a text.
bool set_strings(kel_data_tree* tree, const char* name, const std::vector<std::string>& texts) {
    kel_data_tree* list = tree->child_for(name);
    if (!list || !list->set_list_type(kel_dt_string_list)) return false;
    for (const std::string& text : texts) {
        // The item belongs to this scope until add_child has succeeded, so an early return frees
        // it. The release that follows leaves it to the list; without it the item would be freed
        // twice.
        kel_owned<kel_data_tree> item = kel_make<kel_data_tree>();
        if (!item || !item->set_text(text.c_str(), kel_charset_unicode) || !list->add_child(item.get())) return false;
        (void)item.release();
    }
    return true;
}

// The flags are tried in page order and the first one set wins: a tree with both "linked_to_file"
// and "linked_to_xls" opens on the file page. With none set the page is the internal one.
tq_dat_page page_of(const kel_data_tree* tree) {
    for (std::int32_t page = 0; page < 4; ++page)
        if (tq_panel_flag(tree, source_flags[page])) return static_cast<tq_dat_page>(page);
    return tq_dat_page::internal;
}

}  // namespace

std::span<const std::int32_t> tq_dat_matrix_controls() { return matrix_controls; }
std::span<const std::int32_t> tq_dat_quality_controls() { return quality_controls; }
std::span<const tq_dat_type> tq_dat_types() { return types; }

std::string tq_dat_type_text(std::int32_t code) {
    for (const tq_dat_type& t : types)
        if (t.code == code) return tq_panel_catalogue(t.key);
    return {};
}

// Compares with the catalogue's texts as they are at the call, so the text must come from the same
// catalogue language as the list that shows it.
std::int32_t tq_dat_type_code(const std::string& text) {
    for (const tq_dat_type& t : types)
        if (tq_panel_catalogue(t.key) == text) return t.code;
    return -1;
}

bool tq_dat_is_matrix_type(std::int32_t code) { return code == 11 || code == 12; }

tq_dat_panel_state tq_load_dat_panel(kel_data_tree* tree, const kel_path* working_folder) {
    tq_dat_panel_state state;
    // Without a tree the caller gets the defaults: the internal page and output type 2.
    if (!tree) return state;
    (void)tq_take_working_folder(tree, working_folder);
    if (kel_data_tree* list = tree->find_child_named("data_list")) (void)tree->delete_child(list);
    state.file_shown = tq_shown_stored_path(tree, tq_file_keys);
    state.workbook_shown = tq_shown_stored_path(tree, tq_workbook_keys);
    tq_dat_remembered& r = state.remembered;
    r.column = tq_panel_integer(tree, "column_nb", 1);
    // The sheet name goes both to the control and to the remembered values. Apply writes neither
    // of them back; tq_store_sheet_name is what puts the name in the tree.
    state.sheet_shown = r.sheet_name = tq_panel_string(tree, "xls_sheet_name");
    r.xls_col_id = tq_panel_integer(tree, "xls_col_id", 1);
    r.xls_col_data = tq_panel_integer(tree, "xls_col_data", 1);
    r.has_header = tq_panel_flag(tree, "has_header");
    r.xls_has_header = tq_panel_flag(tree, "xls_has_header");
    state.page = page_of(tree);
    // A missing child counts as false, and so does any stored value other than 1.
    const kel_data_tree* auto_name = tq_panel_child(tree, "auto_name", kel_dt_boolean);
    state.auto_name = auto_name && auto_name->get_boolean() == 1;
    state.output_type = tq_panel_integer(tree, "output_type", 2);
    state.squared_matrix = tq_panel_flag(tree, "squared_matrix");
    state.xls_squared_matrix = tq_panel_flag(tree, "xls_squared_matrix");
    // The counter starts at the number of rows, whatever their texts: with three stored rows the
    // next one added is called "4". For another type the list stays empty and the counter 0.
    if (state.output_type == 10) {
        state.qualities = strings_of(tree, "qualities");
        state.quality_counter = static_cast<std::int32_t>(state.qualities.size());
    }
    state.table_name = tq_panel_string(tree, "table_name");
    state.data_name = tq_panel_string(tree, "data_name");
    state.key_name = tq_panel_string(tree, "key_name");
    state.src_name = tq_panel_string(tree, "src_name");
    state.src_login = tq_panel_string(tree, "src_login");
    state.src_psswd = tq_panel_string(tree, "src_psswd");
    state.request = tq_panel_string(tree, "request");
    return state;
}

bool tq_apply_dat_panel(kel_data_tree* tree, const tq_dat_panel_state& state) {
    if (!tree) return false;
    bool ok = tree->set_child_boolean("auto_name", state.auto_name ? 1 : 0);
    const auto page = static_cast<std::int32_t>(state.page);
    // Writes all four flags, so a source chosen earlier is cleared: page 2 gives 0, 0, 1, 0 and
    // the internal page gives four zeros.
    for (std::int32_t i = 0; ok && i < 4; ++i) ok = tree->set_child_boolean(source_flags[i], i == page ? 1 : 0);
    if (ok && page >= 0 && page < 4) ok = tq_append_force_recalc(tree);
    const tq_dat_remembered& r = state.remembered;
    ok = ok && tree->set_child_boolean("has_header", r.has_header ? 1 : 0) &&
         tree->set_child_boolean("xls_has_header", r.xls_has_header ? 1 : 0) &&
         tq_panel_set_text(tree, "table_name", state.table_name) &&
         tq_panel_set_text(tree, "data_name", state.data_name) && tq_panel_set_text(tree, "key_name", state.key_name) &&
         tq_panel_set_text(tree, "src_name", state.src_name) && tq_panel_set_text(tree, "src_login", state.src_login) &&
         tq_panel_set_text(tree, "src_psswd", state.src_psswd) && tq_panel_set_text(tree, "request", state.request) &&
         tree->set_child_integer("output_type", state.output_type) &&
         tree->set_child_boolean("squared_matrix", state.squared_matrix ? 1 : 0) &&
         tree->set_child_boolean("xls_squared_matrix", state.xls_squared_matrix ? 1 : 0);
    // For another type the stored list is left alone. Load did not read it then, so writing the
    // state's empty list would erase it.
    if (ok && state.output_type == 10) ok = set_strings(tree, "qualities", state.qualities);
    return ok && tree->set_child_integer("column_nb", r.column) &&
           tree->set_child_integer("xls_col_id", r.xls_col_id) &&
           tree->set_child_integer("xls_col_data", r.xls_col_data);
}

bool tq_add_quality(tq_dat_panel_state& state) {
    if (static_cast<std::int32_t>(state.qualities.size()) >= tq_dat_max_qualities) return false;
    // Deleting a row does not lower the counter, so a number is not used twice: from rows 1, 2, 3,
    // a delete followed by an add gives 1, 2, 4.
    ++state.quality_counter;
    state.qualities.push_back(std::to_string(state.quality_counter));
    return true;
}

bool tq_delete_quality(tq_dat_panel_state& state) {
    if (state.qualities.empty()) return false;
    state.qualities.pop_back();
    return true;
}

// The type change is tested first, so it is the refusal reported when both apply. The password is
// tested whatever page is chosen.
const char* tq_validate_dat_panel(const tq_dat_panel_state& state, std::int32_t module_type, bool module_has_children) {
    if (state.output_type != module_type && module_has_children) return "dat_not_leaf";
    if (state.src_psswd.find('"') != std::string::npos) return "dat_psswd_quote";
    return nullptr;
}

bool tq_store_sheet_names(kel_data_tree* tree, const std::vector<std::string>& names) {
    return tree && set_strings(tree, "xls_sheets", names);
}

bool tq_store_sheet_name(kel_data_tree* tree, const std::string& name) {
    return tree && tq_panel_set_text(tree, "xls_sheet_name", name);
}

// The state changes before the tree, so it holds the new values even when the answer is false. The
// workbook's own header and matrix choices are not touched.
bool tq_note_created_file(kel_data_tree* tree, tq_dat_panel_state& state) {
    state.squared_matrix = false;
    state.remembered.has_header = true;
    return tree && tree->set_child_boolean("squared_matrix", 0) && tree->set_child_boolean("has_header", 1);
}

kel_path* tq_data_file_name(const kel_path* chosen) {
    // Works on a copy, so the chosen path keeps its extension; the copy is freed if the new one
    // cannot be set.
    kel_owned<kel_path> named(kel_new_copy(chosen));
    if (!named || !named->replace_extension_text(".txt", kel_charset_unicode)) return nullptr;
    return named.release();
}

// With column0 = 2 and a first row of "id", "pop", "area", a named column gives "Column 3 : area".
// A column past the end of that row, or an empty cell, gives the number alone.
std::string tq_dat_column_read_text(std::uint32_t column0, bool named,
                                    const std::vector<std::vector<std::string>>& preview_rows) {
    const kel_string* word = kel_message_text("uid_tqdat_column_read");
    std::string text = (word ? word->to_utf8() : std::string("Column")) + " " + std::to_string(column0 + 1);
    if (named && !preview_rows.empty() && column0 < preview_rows.front().size() &&
        !preview_rows.front()[column0].empty())
        text += " : " + preview_rows.front()[column0];
    return text;
}
