/*
 * Turns the base-map parameter tree into the texts and flags of the panel's controls, and writes
 * an edited set back. Loading reads the settings and also the statistics of the last read, which
 * are formatted into one block of text. Applying writes the settings only: the shown path and the
 * information text do not go back to the tree. Column numbers are held as text in between and
 * parsed when applied.
 */
#include "modules/input/map/map_panel_model.h"

#include <cmath>

#include "base/io/path.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/panel_paths.h"
#include "modules/input/panels/panel_tree.h"

namespace {

// Labels are listed beside their fields so that a rule switches both together. The source choice,
// the automatic naming and the information are in neither list, so the rules leave them alone.
constexpr std::int32_t file_controls[] = {
    tq_map_id_path,      tq_map_id_choose_file,       tq_map_id_columns_label, tq_map_id_id_column_label,
    tq_map_id_id_column, tq_map_id_name_column_label, tq_map_id_name_column,   tq_map_id_columns};
constexpr std::int32_t db_controls[] = {tq_map_id_table,           tq_map_id_field,          tq_map_id_key_field,
                                        tq_map_id_key_value,       tq_map_id_table_label,    tq_map_id_field_label,
                                        tq_map_id_key_field_label, tq_map_id_key_value_label};

// A missing child, or one without a vector, gives the origin, so the size computed from two
// missing corners is 0.
kel_vector vector_of(const kel_data_tree* tree, const char* name) {
    const kel_data_tree* c = tq_panel_child(tree, name, kel_dt_vector);
    return c && c->vector_value() ? *c->vector_value() : kel_vector{0, 0, 0};
}

}  // namespace

std::span<const std::int32_t> tq_map_file_controls() { return file_controls; }
std::span<const std::int32_t> tq_map_db_controls() { return db_controls; }

tq_map_statistics tq_map_statistics_of(const kel_data_tree* tree) {
    tq_map_statistics s;
    s.entity_nb = tq_panel_integer(tree, "entity_nb");
    s.pt_nb = tq_panel_integer(tree, "pt_nb");
    s.line_nb = tq_panel_integer(tree, "line_nb");
    s.surf_nb = tq_panel_integer(tree, "surf_nb");
    s.bottom_left = vector_of(tree, "bottom_left");
    s.top_right = vector_of(tree, "top_right");
    s.format = tq_panel_string(tree, "format");
    return s;
}

std::string tq_map_number_text(double value) {
    kel_string text;
    // The sign plays no part in the choice: -9.5 takes the short form, while 10 and -10 take the
    // fixed one. A failed conversion gives an empty text, and the line that uses it keeps its
    // caption.
    const bool ok = std::fabs(value) < 10 ? text.set_double(value) : text.set_double_fixed(value, 6, 1);
    return ok ? text.to_utf8() : std::string();
}

std::string tq_map_info_text(const tq_map_statistics& s) {
    // Leaves before the size and bounds too, as they say nothing when no entity was read.
    if (s.entity_nb == 0) return {};
    std::string out = tq_panel_catalogue("map_format") + s.format + "\n";
    out += tq_panel_catalogue("map_entity_nb") + std::to_string(s.entity_nb) + "\n";
    if (s.surf_nb != 0 || s.line_nb != 0 || s.pt_nb != 0) {
        // The wording follows the number of entities, not of their parts: one entity made of three
        // surfaces takes the singular heading and the plural part name.
        out += tq_panel_catalogue(s.entity_nb < 2 ? "map_ent_madeof" : "map_ent_madeof_s") + "\n";
        const struct {
            std::int32_t count;
            const char* one;
            const char* many;
        } parts[] = {{s.surf_nb, "map_ent_surface", "map_ent_surfaces"},
                     {s.line_nb, "map_ent_line", "map_ent_lines"},
                     {s.pt_nb, "map_ent_point", "map_ent_points"}};
        // Parts with a zero count are skipped and the others follow each other without a break of
        // their own; 2 surfaces and 1 point give two runs of nine spaces, count and name.
        for (const auto& part : parts)
            if (part.count != 0)
                out += std::string(9, ' ') + std::to_string(part.count) +
                       tq_panel_catalogue(kel_count_key(part.count, part.one, part.many));
        out += "\n";
    }
    out += tq_panel_catalogue("map_size") + "\n";
    out += tq_panel_catalogue("map_size_w") + tq_map_number_text(s.top_right.x - s.bottom_left.x) + "\n";
    out += tq_panel_catalogue("map_size_h") + tq_map_number_text(s.top_right.y - s.bottom_left.y) + "\n";
    out += tq_panel_catalogue("map_bl_y_bounds") + tq_map_number_text(s.bottom_left.y) + "\n";
    // The last line carries no line break, so the text does not end in an empty line.
    out += tq_panel_catalogue("map_bl_x_bounds") + tq_map_number_text(s.bottom_left.x);
    return out;
}

tq_map_panel_state tq_load_map_panel(kel_data_tree* tree, const kel_path* working_folder) {
    tq_map_panel_state state;
    if (!tree) return state;
    (void)tq_take_working_folder(tree, working_folder);
    state.shown_path = tq_shown_stored_path(tree, tq_file_keys);
    const kel_data_tree* auto_name = tq_panel_child(tree, "auto_name", kel_dt_boolean);
    // An absent child, or one of another type, leaves the box unticked.
    state.auto_name = auto_name && auto_name->get_boolean() == 1;
    state.id_column = std::to_string(tq_panel_integer(tree, "id_column"));
    state.name_column = std::to_string(tq_panel_integer(tree, "name_column"));
    state.info = tq_map_info_text(tq_map_statistics_of(tree));
    const kel_data_tree* in_database = tq_panel_child(tree, "in_database", kel_dt_boolean);
    state.in_database = in_database && in_database->get_boolean() == 1;
    state.table_name = tq_panel_string(tree, "table_name");
    state.key_name = tq_panel_string(tree, "key_name");
    state.data_name = tq_panel_string(tree, "data_name");
    state.key = tq_panel_string(tree, "key");
    return state;
}

bool tq_read_column_label(const std::string& text, std::uint32_t& value) {
    kel_string s(text.c_str(), kel_charset_unicode);
    return s.parse_ulong(value);
}

bool tq_apply_map_panel(kel_data_tree* tree, const tq_map_panel_state& state) {
    if (!tree) return false;
    bool ok = tree->set_child_boolean("auto_name", state.auto_name ? 1 : 0);
    std::uint32_t column = 0;
    // The parsed number is used only when parsing succeeded, which lets both fields share one
    // variable. With "3" and "x", id_column becomes 3 and name_column keeps its former value. A
    // "0" is written as 0 and becomes 1 when the module loads the tree.
    if (ok && tq_read_column_label(state.id_column, column))
        ok = tree->set_child_integer("id_column", static_cast<std::int32_t>(column));
    if (ok && tq_read_column_label(state.name_column, column))
        ok = tree->set_child_integer("name_column", static_cast<std::int32_t>(column));
    ok = ok && tree->set_child_boolean("in_database", state.in_database ? 1 : 0) &&
         tq_panel_set_text(tree, "table_name", state.table_name) &&
         tq_panel_set_text(tree, "key_name", state.key_name) && tq_panel_set_text(tree, "data_name", state.data_name) &&
         tq_panel_set_text(tree, "key", state.key);
    // The mark is appended last and only after every setter succeeded, so a partly written tree
    // does not carry a mark from this call.
    return ok && tq_append_force_recalc(tree);
}

bool tq_map_columns_choice_useful(const kel_path* map_file) {
    if (!map_file) return false;
    for (const char* ending : {".mif", ".tab", ".shp"})
        if (map_file->name_ends_with_text(ending, kel_charset_unicode)) return true;
    return false;
}
