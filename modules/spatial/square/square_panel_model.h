// The square gridding panel without windows: what its controls show, read
// from the working copy of the module's parameter tree (mod_square.h) and
// written back, the rules that enable them, the events that keep them
// consistent with the kind of data, and the checks made before an apply.
// The window (param_square.h) only mirrors this model.
//
// Data type. Relative data can only be counted: Sum and Average are
// greyed and Count selected; the blur level is for relative data, the
// interpolation settings for absolute data. Switching to absolute data
// sets the blur level back to 1.
//
// Automatic size and origin. The module writes the values it used into
// "size" and "origin"; the model keeps those read at the last load and
// shows them again when the user ticks an automatic box.
//
// Checks. The size, the threshold and both origin fields must each be a
// whole-text number (point or comma; "2abc" is none); every check runs,
// each failure giving its message key in the order size, threshold,
// origin x, origin y. When the size is a number, the standard grid over
// the map bounds of the last run is laid out with it: more than 100,000
// padded cells make validate ask "err_square_nb" (No keeps the panel
// open).
//
// Failure: a tree that cannot take a value keeps what it held; apply then
// answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/area/prj/panel_rules.h"

class kel_data_tree;
class tq_mod_gen;

// Window ids of the panel's controls.
enum tq_square_id : std::int32_t {
    tq_square_id_data_type = 1101,
    tq_square_id_method = 1102,
    tq_square_id_blur_label = 1103,
    tq_square_id_blur = 1104,
    tq_square_id_threshold_label = 1105,
    tq_square_id_threshold = 1106,
    tq_square_id_points = 1107,
    tq_square_id_neighbours_label = 1108,
    tq_square_id_neighbours = 1109,
    tq_square_id_margin_label = 1110,
    tq_square_id_margin = 1111,
    tq_square_id_map_kind = 1112,
    tq_square_id_size_label = 1113,
    tq_square_id_size = 1114,
    tq_square_id_auto_size = 1115,
    tq_square_id_origin_label = 1116,
    tq_square_id_origin_x = 1117,
    tq_square_id_origin_comma = 1118,
    tq_square_id_origin_y = 1119,
    tq_square_id_auto_origin = 1120,
    tq_square_id_export = 1121,
};

// The items of the two read-only combo boxes.
inline constexpr std::int32_t tq_square_blur_items[] = {1, 3, 5, 7, 9};
inline constexpr std::int32_t tq_square_margin_items[] = {0, 5, 10, 15, 20};

struct tq_square_form {
    bool interpolation_page = false;
    std::int32_t data_type = 1;    // 0 absolute, 1 relative
    std::int32_t map_kind = 0;     // 0 regular, 1 large empty spaces
    std::int32_t blur_item = 0;    // index in tq_square_blur_items, -1 none
    std::int32_t margin_item = 0;  // index in tq_square_margin_items, -1 none
    std::int32_t points_item = 0;  // 0 sum, 1 average, 2 count, -1 none
    bool sum_enabled = true;
    bool average_enabled = true;
    bool auto_size = true;
    bool auto_origin = true;
    std::string threshold, size, origin_x, origin_y, neighbours;
    // As read at the last load.
    double kept_size = 1.0;
    kel_vector kept_origin;
    kel_bounds map_bounds;
    bool last_run_ok = false;
};

class tq_square_panel_model {
public:
    tq_square_panel_model();

    // The tree's keys into the form, then the rules (the module's last run
    // decides the export button).
    void load(const kel_data_tree& tree, bool last_run_ok);
    void on_data_type_changed();
    void on_auto_size_changed();
    void on_auto_origin_changed();
    // The form into the tree; false when a key could not be written.
    [[nodiscard]] bool apply(kel_data_tree& tree) const;
    // The message keys of the failed checks, in order.
    std::vector<const char*> failed_checks() const;
    // The size estimate asks before a grid of more than 100,000 cells.
    bool grid_too_large() const;

    tq_square_form form;
    tq_rule_book book;
    tq_control_states controls;
};

// The lines of the text file of the export: per entity of the module's
// entity list, in order, its cell's id, a tab and the value at its map
// position. Empty without a grid.
std::vector<std::string> tq_square_export_lines(tq_mod_gen& module);
