// The symbol clouds panel without windows: what its controls show, how they
// are loaded from and applied to the working parameter tree of a cloud
// module (cloud/mod_cloud.h), the checks of its number fields, the five
// named rules and the click events. The window only mirrors this model.
//
// Symbol grid. One row per input ("elem_nb" of the tree): the input's
// name (input_names, set before the load; "Data Nb k" without one), the
// symbol's choice text (19 choices: "Image", then the 18 built-in shapes;
// a stored code without a choice shows "Square"), the colour as RRGGBB and
// the library picture's full path (empty when the file is missing). A row
// showing "Image" has its colour cell read-only and its image cell
// editable, every other row the reverse.
//
// Apply writes the fills of rows whose colour text has exactly 6
// characters (hexadecimal pairs, any other character counting 0), the
// codes, the library names and every other control. A row the user left as
// it was loaded keeps its stored code and name, so that an image file on
// disk (-3, which has no choice here) and the name of a library picture
// that is missing survive an Apply; an edited image cell gives the last
// component of its path. The stroke and the legend text colour change only
// in colour (a dash is kept). A number field that does not parse, a font
// not chosen and a chooser without colour leave their keys.
//
// Rules (each with its inverse): para_auto_size (-size) / para_user_size,
// para_stroke (+thickness, stroke colour) / para_no_stroke,
// para_caption_auto_height (-legend size) / para_caption_user_height,
// para_auto_strings (-caption grid) / para_user_strings, para_show_caption
// (+frame and the five legend pages below "Caption") / para_hide_caption.
//
// Threads: none of its own; the panel calls it on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;

// Window ids of the panel's pages and controls.
enum tq_cloud_id : std::int32_t {
    tq_cloud_param_page = 10002,
    tq_cloud_change_colours = 10003,
    tq_cloud_colour_page = 10004,
    tq_cloud_has_stroke = 10005,
    tq_cloud_stroke_colour = 10006,
    tq_cloud_size_page = 10007,
    tq_cloud_auto_size = 10008,
    tq_cloud_size_label = 10009,
    tq_cloud_size = 10010,
    tq_cloud_thickness_label = 10011,
    tq_cloud_thickness = 10012,
    tq_cloud_caption_page = 10013,
    tq_cloud_show_caption = 10014,
    tq_cloud_back_square = 10015,
    tq_cloud_captext_page = 10016,
    tq_cloud_title_label = 10017,
    tq_cloud_title = 10018,
    tq_cloud_col_label = 10019,
    tq_cloud_col_nb = 10020,
    tq_cloud_pos_label = 10021,
    tq_cloud_right_pos = 10022,
    tq_cloud_capfont_page = 10023,
    tq_cloud_caption_font = 10024,
    tq_cloud_capsize_page = 10025,
    tq_cloud_auto_height = 10026,
    tq_cloud_height_label = 10027,
    tq_cloud_height = 10028,
    tq_cloud_space = 10029,
    tq_cloud_capelem_page = 10030,
    tq_cloud_invert = 10031,
    tq_cloud_capelem_text_page = 10032,
    tq_cloud_auto_strings = 10033,
    tq_cloud_strings_grid = 10034,
    tq_cloud_symbol_grid = 10035,
};

// The symbol grid's columns.
enum class tq_cloud_column : std::int32_t { data = 0, symbol = 1, colour = 2, image = 3 };

// One row of the symbol grid.
struct tq_cloud_row {
    std::string label;   // "Data Nb k"
    std::string symbol;  // the choice text
    std::string colour;  // RRGGBB; empty without fill
    std::string image;   // the library picture's path, native form
    bool colour_editable = true;
    bool image_editable = false;
    // As loaded: the stored code and name, and the cells' texts.
    std::int32_t loaded_code = 3;
    std::string loaded_name;
    std::string loaded_symbol;
    std::string loaded_image;
};

class tq_cloud_panel_model {
public:
    tq_cloud_panel_model();
    tq_cloud_panel_model(const tq_cloud_panel_model&) = delete;
    tq_cloud_panel_model& operator=(const tq_cloud_panel_model&) = delete;

    // `symbols_folder` is the library folder's native path.
    void load(kel_data_tree* tree, const std::string& symbols_folder);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // The events.
    // A symbol cell changed: the row's read-only cells follow its choice.
    void on_symbol_changed(std::size_t row);
    // "Change all colors": the default class colour of each row.
    void on_change_all_colours();
    void on_stroke();
    void on_auto_size();
    void on_show_caption();
    void on_caption_auto_height();
    void on_auto_strings();
    // The column count as typed: 0 or less the minimum 1, above 12 is 12.
    void on_column_count(std::int32_t typed);

    // The choice texts, in order, and the code of each.
    const std::vector<std::string>& choices() const { return symbols_.names; }
    std::int32_t code_of_choice(const std::string& text) const;
    std::string choice_of_code(std::int32_t code) const;

    // The names of the module's inputs, in order (set before a load): they
    // name the rows of the symbol grid and of the legend's element grid.
    std::vector<std::string> input_names;

    // ---- what the controls show
    std::vector<tq_cloud_row> rows;
    bool auto_size = true;
    std::string size;
    std::string thickness;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_colour_defined = false;
    // The legend: shown, frame, title, columns, position (0 right, 1
    // under), font, text colour, automatic height, height, spacing, invert,
    // automatic strings, the caption grid (labels and custom texts).
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }
    std::uint32_t input_count() const { return static_cast<std::uint32_t>(rows.size()); }

private:
    void caption_rules();

    tq_symbol_list symbols_;
    kel_data_tree* tree_ = nullptr;
};

// The colour as six upper-case hexadecimal digits; empty for none.
std::string tq_cloud_hex_text(const kel_color* colour);
// The colour of a six-character text of hexadecimal pairs (another
// character counts 0); null for a text of another length.
const kel_color* tq_cloud_hex_colour(const std::string& text);
