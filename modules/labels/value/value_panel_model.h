// The value labels panel without windows: what its controls show, how they
// are loaded from and applied to the working parameter tree of a value
// labels module (value/mod_value.h), the checks of its number fields, the
// five named rules and the five click events. The window only mirrors this
// model.
//
// Model. The display choice (0 values, 1 names, 2 identifiers) and whether
// its "Values" item may be chosen (not for a map input); the fixed text
// and its position (0 before, 1 after the value); the number format; the
// offset; the labels' font (a face of the font catalogue and the
// descriptor it was loaded from), text colour and background ("With
// background color" and its colour, each chooser with or without a
// colour); the size; the legend (prj/legend_pages.h state: shown, frame,
// sample text, one caption text, position 0 "on the right", 1 "under",
// font, text colour, size, spacing); the input kind of the module's last
// run (numeric, map, or none yet); the enabled state of the controls.
//
// Load reads only the keys present; apply writes every control, except a
// number field that does not read as a whole number (decimal for the
// offset and sizes, integer for the precisions), a font not chosen and a
// chooser without colour, which leave their keys. A font is written as the
// stored descriptor while that descriptor names the chosen face, so that
// "family:Arial-face:medium-size:12" stays as the document has it.
//
// Rules (registered in this order, each with its inverse):
// para_show_add_text (+text, position, automatic precision) /
// para_hide_add_text, para_fixed_precision (-both precisions) /
// para_choose_precision, para_auto_size (-size) / para_user_size,
// para_caption_auto_height (-legend size) / para_caption_user_height,
// para_show_caption (+frame and the three legend pages) /
// para_hide_caption. The display click chooses the precision rule by the
// input kind alone, unlike load, which also looks at the automatic
// precision box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;
class kel_font_info;

// Window ids of the panel's pages and controls.
enum tq_value_id : std::int32_t {
    tq_value_param_page = 10002,
    tq_value_display = 10003,
    tq_value_text_page = 10004,
    tq_value_add_text_label = 10005,
    tq_value_add_text = 10006,
    tq_value_text_pos_label = 10007,
    tq_value_text_pos = 10008,
    tq_value_prec_label = 10009,
    tq_value_prec_before = 10010,
    tq_value_prec_dot = 10011,
    tq_value_prec_after = 10012,
    tq_value_delta_label = 10013,
    tq_value_x_label = 10014,
    tq_value_delta_x = 10015,
    tq_value_y_label = 10016,
    tq_value_delta_y = 10017,
    tq_value_font_page = 10018,
    tq_value_font = 10019,
    tq_value_size_page = 10020,
    tq_value_auto_size = 10021,
    tq_value_size_label = 10022,
    tq_value_size = 10023,
    tq_value_caption_page = 10024,
    tq_value_show_caption = 10025,
    tq_value_back_square = 10026,
    tq_value_captext_page = 10027,
    tq_value_title_label = 10028,
    tq_value_title = 10029,
    tq_value_caption_text_label = 10030,
    tq_value_caption_text = 10031,
    tq_value_caption_pos_label = 10032,
    tq_value_caption_pos = 10033,
    tq_value_capfont_page = 10034,
    tq_value_caption_font = 10035,
    tq_value_capsize_page = 10036,
    tq_value_caption_auto_height = 10037,
    tq_value_caption_height_label = 10038,
    tq_value_caption_height = 10039,
    tq_value_caption_space = 10040,
    tq_value_prec_auto = 10041,
};

// A font chooser's state: the face chosen and the descriptor it was loaded
// from.
struct tq_value_font_choice {
    kel_font_info* face = nullptr;  // the catalogue's; null when none chosen
    std::string loaded;
};

class tq_value_panel_model {
public:
    tq_value_panel_model();
    tq_value_panel_model(const tq_value_panel_model&) = delete;
    tq_value_panel_model& operator=(const tq_value_panel_model&) = delete;

    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // The click events.
    void on_prec_auto();
    void on_display();
    void on_auto_size();
    void on_show_caption();
    void on_caption_auto_height();

    // ---- what the controls show
    std::int32_t display = 0;  // 0 values, 1 names, 2 identifiers
    bool values_choosable = true;
    std::string add_text;
    std::int32_t text_position = 1;  // 0 before, 1 after the value
    bool prec_auto = true;
    std::string prec_before;
    std::string prec_after;
    std::string delta_x;
    std::string delta_y;
    tq_value_font_choice font;
    const kel_color* text_colour = nullptr;
    bool text_colour_defined = false;
    bool with_background = false;
    const kel_color* back_colour = nullptr;
    bool back_colour_defined = false;
    bool auto_size = false;
    std::string size;
    tq_legend_state legend;

    // ---- the input of the module's last run
    bool numeric_input = false;
    bool map_input = false;
    bool no_input_yet = false;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }

private:
    void caption_rules();

    kel_data_tree* tree_ = nullptr;
};
