// The potential analysis panel without its window: the two grids (data,
// networks), the gradient colour, the action ray and the computation mode,
// read from the working copy of the module's parameter tree, written back
// and checked. The window (param_agbef.h) only mirrors it.
//
// Rows. One row per "dad_info" of "dad_info_list", in order: types 0 to 2
// in the data grid, the others in the network grid. A row shows its type as
// the position in its grid's list of three (data: absolute, relative,
// simulation only; networks: attractive, repulsive, blocking), its
// coefficient in the grouped display form, and for a network its style
// (the full path of its picture in the symbols folder, found in any case,
// or the stored name when the folder has none; or its colour as RRGGBB)
// and its size. A row of the third type (simulation only, blocking) has
// its coefficient empty and locked; changing a row to another type puts
// "1" in it.
//
// Checks. Every unlocked coefficient must read, as a whole text, as a
// number in [-10, -0.1] or [0.1, 10] ("coeff_not_correct").
//
// Apply writes each row into the node of its name: "dad_type", "dad_coeff"
// (0 for a locked row), for networks "dad_symbol" (the last component of
// the style text, left when empty) or "dad_color" (when the text is six
// hexadecimal digits), and "dad_size"; then "prj_color" when a colour is
// chosen, "action_ray_size" and "calc_quick". A row whose node is gone is
// passed over.
//
// Failures: apply answers false when the tree cannot take a value (what
// was written stays). Headless; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/system/object.h"

class kel_color;
class kel_data_tree;

enum tq_agbef_id : std::int32_t {
    tq_agbef_id_data_label = 1160,
    tq_agbef_id_data_grid = 1161,
    tq_agbef_id_network_label = 1162,
    tq_agbef_id_network_grid = 1163,
    tq_agbef_id_colour_label = 1164,
    tq_agbef_id_colour = 1165,
    tq_agbef_id_ray_label = 1166,
    tq_agbef_id_ray = 1167,
    tq_agbef_id_computation = 1168,
};

// Columns of the grids (the network grid has all five).
enum class tq_agbef_column : std::int32_t { name = 0, type = 1, coefficient = 2, style = 3, size = 4 };

enum class tq_agbef_style : std::uint8_t { none, symbol, colour };

struct tq_agbef_row {
    std::string name;
    std::int32_t type_item = 0;  // 0 to 2 within the grid's list
    std::string coefficient;     // as shown; empty while locked
    bool coefficient_locked = false;
    tq_agbef_style style = tq_agbef_style::none;
    std::string style_text;  // the picture's path, or RRGGBB
    std::int32_t size_item = 0;
};

struct tq_agbef_form {
    std::vector<tq_agbef_row> data;
    std::vector<tq_agbef_row> networks;
    const kel_color* colour = nullptr;  // shared; null: none chosen
    std::int32_t action_ray = 0;        // 0 to 2
    bool quick = false;
};

class tq_agbef_panel_model {
public:
    // The pictures are looked for in the folder (borrowed; may be null).
    explicit tq_agbef_panel_model(kel_path* symbols_folder) : folder_(symbols_folder) {}

    void load(kel_data_tree& tree);
    // The user chose the type item of a row (see the top of this file).
    void set_type(bool network, std::size_t row, std::int32_t item);
    // The first failed check's catalogue key, null when every check passes.
    [[nodiscard]] const char* failed_check() const;
    [[nodiscard]] bool apply(kel_data_tree& tree) const;

    tq_agbef_form form;

private:
    kel_path* folder_;
};
