// The site-location simulation panel without its window: what its controls
// show, read from the working copy of the module's parameter tree
// (mod_agaft.h) and written back, the two rules that enable them, and the
// checks made before an apply. The window (param_agaft.h) only mirrors it.
//
// Load. The option, the distance and objective values (short numbers) and
// the objective data come from "option", "distance_val", "objective_val"
// and "objective_data". With a potential analysis as parent, the map
// dimensions text is written from "dad_map_width" and "dad_map_height"
// (grouped numbers), the objective choices are the absolute data of
// "data_dads_infos" and each "dad_sum" is kept as the total of its data.
// After a run that succeeded, the sites of "site_info_list" give the sites
// text (site_text of each, in order) and, when there is at least one site,
// the grid gets one row per "site_set" of "sites_settings": its label (the
// site's id, "-" and its name; the row number past the sites) and the four
// cells of the keys the entry holds with their type: the symbol (the cell
// path of the picture in the symbols folder, found in any case; empty when
// the folder has none), the size ("Small", "Medium" or "Big"; empty for
// another number), the circle and shadow colours (RRGGBB, upper case).
// Without a run the grid and the sites text stay empty.
//
// Rules. "para_max_dist" enables the distance field and the dimensions
// text and disables the objective combo, field and total text;
// "para_objective" is its inverse. Load and choose_option apply one.
//
// Checks (whole-text numbers: "12abc" is no number). With the distance
// option the distance must be a number not below 0
// ("tqagaft_distance_not_number"); with the objective option an objective
// data must be chosen among the absolute data ("tqagaft_objective_no_data")
// and the objective must be a number not below 0
// ("tqagaft_objective_not_number"). Each failure gives its key, in that
// order; the window shows them and applies nothing.
//
// Apply writes "option", "distance_val" and "objective_val" (each only when
// its field holds a number not below 0), "objective_data" (the chosen
// text), and per grid row w the w-th "site_set": "symbol" (the last
// component of the cell's path, empty for an empty cell), "size" (only for
// one of the three size texts), "circle_color" and "circle_shadow" (a fill
// of the cell's colour, only for six hexadecimal digits: any other text
// leaves the stored colour). A row without its "site_set" is passed over.
//
// Failure: a tree that cannot take a value keeps what it held; apply then
// answers false. Headless; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/spatial/siting/mod_agaft.h"

class kel_data_tree;

// Window ids of the panel's controls.
enum tq_agaft_id : std::int32_t {
    tq_agaft_id_option_box = 1170,
    tq_agaft_id_distance_box = 1171,
    tq_agaft_id_distance_radio = 1172,
    tq_agaft_id_distance = 1173,
    tq_agaft_id_dimensions = 1174,
    tq_agaft_id_objective_box = 1175,
    tq_agaft_id_objective_radio = 1176,
    tq_agaft_id_objective_data = 1177,
    tq_agaft_id_objective = 1178,
    tq_agaft_id_total = 1179,
    tq_agaft_id_sites_grid = 1180,
    tq_agaft_id_sites_label = 1181,
    tq_agaft_id_sites_text = 1182,
};

// The columns of the sites grid.
enum class tq_agaft_column : std::int32_t { symbol = 0, size = 1, circle = 2, shadow = 3 };

// One row of the sites grid: its label and the text of each cell; a cell
// without its key in the tree has no editor (`has`) and stays empty.
struct tq_agaft_row {
    std::string label;
    std::string cells[4];
    bool has[4] = {false, false, false, false};
};

struct tq_agaft_form {
    tq_agaft_option option = tq_agaft_option::distance;
    std::string distance;
    std::string dimensions;               // the text beside the distance
    std::vector<std::string> objectives;  // the absolute data, in input order
    std::string objective_data;           // the chosen one; empty for none
    std::string objective;
    std::vector<tq_agaft_row> rows;
    std::string sites_text;
};

class tq_agaft_panel_model {
public:
    // The pictures are looked for in the folder (borrowed; may be null).
    explicit tq_agaft_panel_model(kel_path* symbols_folder);

    // See the top of this file. `has_potential`: the module has a potential
    // analysis as parent; `last_run_ok`: its last run succeeded.
    void load(const kel_data_tree& tree, bool has_potential, bool last_run_ok);
    // The user chose an option: its rule is applied.
    void choose_option(tq_agaft_option option);
    // The text beside the objective for a data name: the label and its
    // total (0 for a name without total).
    std::string total_text(const std::string& data) const;
    // The message keys of the failed checks, in order.
    std::vector<const char*> failed_checks() const;
    [[nodiscard]] bool apply(kel_data_tree& tree) const;

    // The size texts of the catalogue, small to big.
    static std::string size_text(tq_agaft_size size);

    tq_agaft_form form;
    tq_rule_book book;
    tq_control_states controls;

private:
    kel_path* folder_;
    std::map<std::string, double> totals_;
};
