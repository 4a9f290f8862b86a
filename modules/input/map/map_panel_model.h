// What the base-map panel shows and writes, without its window: the
// control model of the panel (the texts, the check box and the source
// choice as the controls hold them), its load from and apply to the
// working tree, the map information text, and the ids of the enable rules.
//
// Load takes the working folder into "base_path" (when there is one) and
// shows the stored path ("...  " before a relative one). Apply writes
// "auto_name", the two column numbers (a text that does not read as an
// unsigned decimal number leaves its key alone), "in_database" and the
// four partner-database texts, then appends "force_recalc" so that the
// module always takes the tree and reads its map again. "path",
// "absolute" and "base_path" are written only by the file choice.
//
// Failures: a setter that runs out of memory answers false; what was
// written before it stays.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/graphics/vector.h"

class kel_data_tree;
class kel_path;

// Window ids of the base-map panel.
enum tq_param_map_id : std::int32_t {
    tq_map_id_choose_file = 1002,
    tq_map_id_columns = 1003,
    tq_map_id_id_column = 1004,
    tq_map_id_info = 1005,
    tq_map_id_name_column = 1006,
    tq_map_id_field = 1009,
    tq_map_id_table = 1010,
    tq_map_id_key_field = 1011,
    tq_map_id_key_value = 1012,
    tq_map_id_auto_name = 1013,
    tq_map_id_table_label = 1014,
    tq_map_id_field_label = 1015,
    tq_map_id_key_field_label = 1016,
    tq_map_id_key_value_label = 1017,
    tq_map_id_columns_label = 1018,
    tq_map_id_id_column_label = 1019,
    tq_map_id_name_column_label = 1020,
    tq_map_id_info_label = 1021,
    tq_map_id_path = 1023,
    tq_map_id_source = 1024,
};

// The enable rules: "source_is_file" enables the file controls and
// disables the database ones; "source_is_db" is its inverse.
inline constexpr const char* tq_map_rule_file = "source_is_file";
inline constexpr const char* tq_map_rule_db = "source_is_db";
std::span<const std::int32_t> tq_map_file_controls();
std::span<const std::int32_t> tq_map_db_controls();
inline const char* tq_map_source_rule(bool in_database) { return in_database ? tq_map_rule_db : tq_map_rule_file; }

// What the last read of the module found, as its tree gives it.
struct tq_map_statistics {
    std::int32_t entity_nb = 0, pt_nb = 0, line_nb = 0, surf_nb = 0;
    kel_vector bottom_left{0, 0, 0}, top_right{0, 0, 0};
    std::string format;  // UTF-8
};
tq_map_statistics tq_map_statistics_of(const kel_data_tree* tree);
// A size or corner as the information shows it: the short number form
// below 10 in absolute value, else fixed with one decimal.
std::string tq_map_number_text(double value);
// The information text ("\n" between lines); empty without entities.
std::string tq_map_info_text(const tq_map_statistics& statistics);

// The controls of the panel.
struct tq_map_panel_state {
    std::string shown_path;  // 1023
    std::string info;        // 1005
    bool auto_name = false;  // 1013
    std::string id_column;   // 1004
    std::string name_column;
    bool in_database = false;  // 1024, choice 1
    std::string table_name, data_name, key_name, key;
};

// Load: "base_path" := the working folder (when not null), then the
// controls from the tree.
tq_map_panel_state tq_load_map_panel(kel_data_tree* tree, const kel_path* working_folder);
// Apply, "force_recalc" included.
[[nodiscard]] bool tq_apply_map_panel(kel_data_tree* tree, const tq_map_panel_state& state);
// Whether the columns choice applies to the file (".mif", ".tab", ".shp",
// case ignored).
bool tq_map_columns_choice_useful(const kel_path* map_file);
// The text of a column label as a number; false when it is not an
// unsigned decimal number.
bool tq_read_column_label(const std::string& text, std::uint32_t& value);
