// What the data-module panel shows, remembers and writes, without its
// window: the control model (the page of the source book, the shown
// paths and sheet, the type, the two matrix choices, the qualities grid,
// the database and ODBC texts) with the values the panel remembers
// between load and apply (header flags, columns, sheet name), their load
// from and apply to the working tree, the qualities grid's rows, the
// validation, the enable rules and the sheet list of a workbook.
//
// The output type is kept as its code: the type list shows six types, and
// a module whose type is none of them (the file name types 14 to 17, or
// none) keeps that type on apply until the user picks another one.
//
// Apply on the pages of a source (0 to 3) appends "force_recalc", so that
// the module always reloads and recomputes; on "Internal" it appends
// nothing, so an unchanged panel hands nothing to the module.
//
// Validation refuses a type change while the module feeds another module
// ("dat_not_leaf") and an ODBC password holding a double quote
// ("dat_psswd_quote"), which the tree would store as a single quote.
//
// Failures: a setter that runs out of memory answers false; what was
// written before it stays. No window here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class kel_data_tree;
class kel_path;

// Window ids of the data-module panel.
enum tq_param_dat_id : std::int32_t {
    tq_dat_id_choose_file = 1002,
    tq_dat_id_type = 1003,
    tq_dat_id_auto_name = 1004,
    tq_dat_id_book = 1005,
    tq_dat_id_page_file = 1006,
    tq_dat_id_page_xls = 1007,
    tq_dat_id_page_db = 1008,
    tq_dat_id_page_odbc = 1009,
    tq_dat_id_page_internal = 1010,
    tq_dat_id_sheet_columns = 1014,
    tq_dat_id_choose_workbook = 1016,
    tq_dat_id_workbook_path = 1017,
    tq_dat_id_choose_sheet = 1018,
    tq_dat_id_sheet = 1019,
    tq_dat_id_type_label = 1021,
    tq_dat_id_xls_matrix = 1022,
    tq_dat_id_create_file = 1023,
    tq_dat_id_table = 1024,
    tq_dat_id_table_label = 1025,
    tq_dat_id_field_label = 1026,
    tq_dat_id_key_label = 1027,
    tq_dat_id_field = 1028,
    tq_dat_id_key = 1029,
    tq_dat_id_src_name_label = 1030,
    tq_dat_id_src_name = 1031,
    tq_dat_id_src_login = 1032,
    tq_dat_id_src_psswd = 1033,
    tq_dat_id_src_login_label = 1034,
    tq_dat_id_src_psswd_label = 1035,
    tq_dat_id_request_label = 1036,
    tq_dat_id_request = 1037,
    tq_dat_id_qualities_label = 1038,
    tq_dat_id_qualities = 1039,
    tq_dat_id_add_quality = 1040,
    tq_dat_id_delete_quality = 1041,
    tq_dat_id_file_path = 1042,
    tq_dat_id_file_columns = 1043,
    tq_dat_id_file_matrix = 1044,
    tq_dat_id_file_column_read = 1045,
    tq_dat_id_sheet_column_read = 1046,
};

// The pages of the source book, in their order.
enum class tq_dat_page : std::int32_t { file = 0, workbook = 1, database = 2, odbc = 3, internal = 4 };

// The enable rules.
inline constexpr const char* tq_dat_rule_mat_enable = "para_mat_enable";
inline constexpr const char* tq_dat_rule_mat_disable = "para_mat_disable";
inline constexpr const char* tq_dat_rule_qual_enable = "para_qual_enable";
inline constexpr const char* tq_dat_rule_qual_disable = "para_qual_disable";
std::span<const std::int32_t> tq_dat_matrix_controls();
std::span<const std::int32_t> tq_dat_quality_controls();

// The largest number of rows of the qualities grid.
inline constexpr std::int32_t tq_dat_max_qualities = 16384;

// The types of the type list, in its order.
struct tq_dat_type {
    const char* key;
    std::int32_t code;
};
std::span<const tq_dat_type> tq_dat_types();
// The catalogue text of a listed code; empty for another code.
std::string tq_dat_type_text(std::int32_t code);
// The code of a listed text; -1 for another text.
std::int32_t tq_dat_type_code(const std::string& text);
bool tq_dat_is_matrix_type(std::int32_t code);
inline const char* tq_dat_matrix_rule(std::int32_t code) {
    return tq_dat_is_matrix_type(code) ? tq_dat_rule_mat_enable : tq_dat_rule_mat_disable;
}
inline const char* tq_dat_quality_rule(std::int32_t code) {
    return code == 10 ? tq_dat_rule_qual_enable : tq_dat_rule_qual_disable;
}

// The text that says which column is read: the catalogue's
// "uid_tqdat_column_read" ("Column") and the column's number as the file
// or the sheet counts its columns (the first is 1), then " : " and the
// column's name when the first row holds names and names it (the preview's
// first row, whose column `column0` counts from 0).
std::string tq_dat_column_read_text(std::uint32_t column0, bool named,
                                    const std::vector<std::vector<std::string>>& preview_rows);

// What the panel keeps between load and apply outside the working tree.
struct tq_dat_remembered {
    bool has_header = false;
    bool xls_has_header = false;
    std::int32_t column = 1;  // of the data file, 0 = the identifiers
    std::int32_t xls_col_id = 1;
    std::int32_t xls_col_data = 1;
    std::string sheet_name;  // UTF-8
};

// The controls of the panel.
struct tq_dat_panel_state {
    tq_dat_page page = tq_dat_page::internal;
    std::string file_shown;        // 1042
    std::string workbook_shown;    // 1017
    std::string sheet_shown;       // 1019
    bool auto_name = false;        // 1004
    std::int32_t output_type = 2;  // 1003, as its code
    bool squared_matrix = false;   // 1044, item 1
    bool xls_squared_matrix = false;
    std::vector<std::string> qualities;  // 1039, one text a row
    std::int32_t quality_counter = 0;    // the number of the next added row, less one
    std::string table_name, data_name, key_name;
    std::string src_name, src_login, src_psswd, request;
    tq_dat_remembered remembered;
};

// Load: "base_path" := the working folder (when not null), "data_list"
// removed, then the controls and the remembered values from the tree.
tq_dat_panel_state tq_load_dat_panel(kel_data_tree* tree, const kel_path* working_folder);
// Apply, "force_recalc" on the source pages.
[[nodiscard]] bool tq_apply_dat_panel(kel_data_tree* tree, const tq_dat_panel_state& state);

// A row numbered with the next counter at the end; false at the limit.
bool tq_add_quality(tq_dat_panel_state& state);
// The last row goes (the counter stays); false without rows.
bool tq_delete_quality(tq_dat_panel_state& state);

// The message key of a refusal, null when the panel's values are
// accepted. `module_type` is the module's current output type.
const char* tq_validate_dat_panel(const tq_dat_panel_state& state, std::int32_t module_type, bool module_has_children);

// "xls_sheets" := the names, in order, unnamed string children.
[[nodiscard]] bool tq_store_sheet_names(kel_data_tree* tree, const std::vector<std::string>& names);
// "xls_sheet_name" := the name.
[[nodiscard]] bool tq_store_sheet_name(kel_data_tree* tree, const std::string& name);
// After a created data file: "squared_matrix" false, "has_header" true,
// the controls alike.
[[nodiscard]] bool tq_note_created_file(kel_data_tree* tree, tq_dat_panel_state& state);
// The file name a new data file gets: ".txt" in place of the extension of
// its last component, or appended (caller owns); null when out of memory.
[[nodiscard]] kel_path* tq_data_file_name(const kel_path* chosen);
