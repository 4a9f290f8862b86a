// The vector arrows' panel without windows: what its nine pages show, how
// they are loaded from and applied to the working parameter tree of a
// vector arrow module (vector/mod_vect.h), the checks of the typed
// numbers, the named rules and the ten control events. The window
// (param_vect.h) only mirrors this model.
//
// Model. Parameters page: the arrow end in whole percent, the head factor,
// "Average vector". Colours: "With fill" and the fill (colour and hatch)
// of the palette's one entry, sized on "map_bounds"; "With stroke" and the
// outline colour (the chooser holds a colour only while the box is
// checked). Sizes: automatic size, the size mode (0 "Maximum size", 1
// "Size for particular value"), size, value, thickness, visual threshold,
// stroke thickness. The legend's pages (prj/legend_pages.h, the vector
// member): shown, frame, title, precision, alignment, columns, position,
// font, text colour, size, spacing, empty symbols, inverted order, steps,
// automatic values and the twelve typed values.
//
// Load reads only the keys present. Apply writes every control, except a
// number field that does not read as a whole number (it leaves its key),
// a chooser without colour, a font not chosen and a palette without
// entry. The arrow end is typed in percent: "46" stores 0.46, "12.6"
// stores 0.13. An outline or text colour changes only the stored stroke's
// colour: its dash stays. A font is written as the stored descriptor while
// that descriptor names the chosen face.
//
// Rules, in this order (each but the last two with its inverse):
// para_auto_size (-size mode, size, value, thickness) / para_user_size,
// para_max_size (-value) / para_val_size, para_fill (+palette) /
// para_no_fill, para_stroke (+stroke thickness, colour) / para_no_stroke,
// para_caption_auto_height (-legend size) / para_caption_user_height,
// para_fixed_precision (-both precisions) / para_choose_precision,
// para_auto_values (-the twelve values), para_show_val_to_1 ... 12 (+the
// first n values, -the others), para_show_empty_symb (+empty symbols) /
// para_hide_empty_symb, para_show_caption (+frame and the five legend
// sub-pages) / para_hide_caption. Showing the legend again applies the
// values rule of the steps of the working tree (as loaded or last
// applied), not the spin's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;

// Window ids of the panel's pages and controls.
enum tq_vect_id : std::int32_t {
    tq_vect_param_page = 10002,
    tq_vect_arrow_end_label = 10003,
    tq_vect_arrow_end = 10004,
    tq_vect_head_thick_label = 10005,
    tq_vect_head_thick = 10006,
    tq_vect_is_average = 10007,
    tq_vect_color_page = 10008,
    tq_vect_has_fill = 10009,
    tq_vect_fill = 10010,
    tq_vect_has_stroke = 10011,
    tq_vect_stroke = 10012,
    tq_vect_size_page = 10013,
    tq_vect_auto_size = 10014,
    tq_vect_size_mode = 10015,
    tq_vect_size_label = 10016,
    tq_vect_size = 10017,
    tq_vect_value_label = 10018,
    tq_vect_value = 10019,
    tq_vect_thickness_label = 10020,
    tq_vect_thickness = 10021,
    tq_vect_min_size_label = 10022,
    tq_vect_min_size = 10023,
    tq_vect_stroke_thick_label = 10024,
    tq_vect_stroke_thick = 10025,
    tq_vect_caption_page = 10026,
    tq_vect_show_caption = 10027,
    tq_vect_back_square = 10028,
    tq_vect_captext_page = 10029,
    tq_vect_title_label = 10030,
    tq_vect_title = 10031,
    tq_vect_prec_auto = 10032,
    tq_vect_prec_label = 10033,
    tq_vect_prec_before = 10034,
    tq_vect_prec_dot = 10035,
    tq_vect_prec_after = 10036,
    tq_vect_halign_label = 10037,
    tq_vect_halign = 10038,
    tq_vect_col_label = 10039,
    tq_vect_col_nb = 10040,
    tq_vect_pos_label = 10041,
    tq_vect_right_pos = 10042,
    tq_vect_capfont_page = 10043,
    tq_vect_font = 10044,
    tq_vect_capsize_page = 10045,
    tq_vect_caption_auto_height = 10046,
    tq_vect_caption_height_label = 10047,
    tq_vect_caption_height = 10048,
    tq_vect_caption_space = 10049,
    tq_vect_capprop_page = 10050,
    tq_vect_empty_symb = 10051,
    tq_vect_prop_invert = 10052,
    tq_vect_capprop_elem_page = 10053,
    tq_vect_steps_label = 10054,
    tq_vect_steps = 10055,
    tq_vect_auto_values = 10056,
    tq_vect_value_label_first = 10057,  // step i's number: 10057 + 2(i - 1)
    tq_vect_value_first = 10058,        // step i's value: 10058 + 2(i - 1)
};

class tq_vect_panel_model {
public:
    tq_vect_panel_model();
    tq_vect_panel_model(const tq_vect_panel_model&) = delete;
    tq_vect_panel_model& operator=(const tq_vect_panel_model&) = delete;

    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- the ten control events (the new state already in the model)
    void on_fill();
    void on_stroke();
    void on_auto_size();
    void on_size_mode();
    void on_show_caption();
    void on_prec_auto();
    // The column count as typed: 0 or less is 1, above 12 is 12.
    void on_column_count(std::int32_t typed);
    void on_caption_auto_height();
    // The steps as typed, brought into 1..12, then the values rule.
    void on_steps(std::int32_t typed);
    void on_auto_values();

    // ---- what the controls show
    std::string arrow_end;  // whole percent
    std::string head_thick;
    bool is_average = false;
    bool has_fill = false;
    kel_owned<kel_gfill> fill;                 // the palette's one entry; null when none
    std::optional<kel_bounds> palette_bounds;  // from "map_bounds"
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_colour_defined = false;
    bool auto_size = false;
    std::int32_t size_mode = 0;  // 0 maximum size, 1 size for a value
    std::string size;
    std::string value;
    std::string thickness;
    std::string min_size;
    std::string stroke_thickness;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }

private:
    void caption_rules();
    // "prj_steps" of the working tree; 0 when absent.
    std::int32_t tree_steps() const;

    kel_data_tree* tree_ = nullptr;
    tq_legend_logic legend_logic_;
};
