// The proportional-symbol panel without windows: what its twelve pages
// show, how they are loaded from and applied to the working parameter tree
// of a proportional-symbol module (symbols/mod_symb.h), how they are
// checked, and what each event does to the controls, the two palette
// strips and the working tree. The window (symbols/param_symb.h) only
// mirrors this model.
//
// Model. The symbol page (kind, library picture name, text and its font,
// image path, offsets), the sizes page, the colour page with its strip,
// the qualities page (shared with the area fill: prj/quality_rows.h), the
// legend pages as a member of the legend family (prj/legend_pages.h) with
// its proportional parts; the enabled state of every control (the panel's
// named rules, applied by name in a fixed order, the later winning); the
// kinds of the connected inputs read from "input_types" at each load.
//
// Working tree. load keeps the tree it loaded (the handler's working
// tree). The load (fills for classes without one when nothing is
// connected), the count and import events and the symbol choosers write
// into it at once; apply writes every control into it. A field that does
// not read as a whole number leaves its key.
//
// What changed. Events raise `strips_changed` and `grid_changed` when they
// changed them; the window copies and clears them.
//
// Mends. Apply keeps the loaded "stroke" and "text_color" and changes only
// their colour (a dashed stroke stays dashed). With a qualitative input or
// none, the qualities page's count, grid, strip and import come back
// enabled after a load that found another input. After an invert or a
// palette choice both strips show the fills apply writes. The strips take
// the loaded fills as they stand, automatic palette or not (a regrade moves
// channels by a step), so an apply without a change writes back exactly
// what was loaded; an end's edit, a palette choice or switching the
// automatic palette on still regrades.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/quality_rows.h"

class kel_color;
class kel_data_tree;
class kel_gfill;

// Window ids of the panel's pages and own controls (the legend pages' ids
// are the member's, tq_legend_member_symb).
enum tq_symb_id : std::int32_t {
    tq_symb_symbol_page = 12001,
    tq_symb_sizes_page = 12002,
    tq_symb_colour_page = 12003,
    tq_symb_qualities_page = 12004,
    // The symbol.
    tq_symb_picture_label = 12100,
    tq_symb_library_button = 12101,
    tq_symb_text_label = 12102,
    tq_symb_font_button = 12103,
    tq_symb_text = 12104,
    tq_symb_kind_label = 12105,
    tq_symb_kinds = 12106,
    tq_symb_choose_path = 12107,
    tq_symb_path = 12108,
    tq_symb_offset_label = 12109,
    tq_symb_x_offset = 12110,
    tq_symb_y_offset = 12111,
    // Sizes.
    tq_symb_auto_size = 12120,
    tq_symb_size_mode = 12121,
    tq_symb_size_label = 12122,
    tq_symb_size = 12123,
    tq_symb_value_label = 12124,
    tq_symb_value = 12125,
    tq_symb_threshold_label = 12126,
    tq_symb_threshold = 12127,
    tq_symb_thickness_label = 12128,
    tq_symb_thickness = 12129,
    tq_symb_sort = 12130,
    // Colours.
    tq_symb_has_fill = 12140,
    tq_symb_auto_palette = 12141,
    tq_symb_invert = 12142,
    tq_symb_colour_strip = 12143,
    tq_symb_ramps = 12144,
    tq_symb_hatch_line_label = 12145,
    tq_symb_hatch_lines = 12146,
    tq_symb_multicolours = 12147,
    tq_symb_hatch_point_label = 12148,
    tq_symb_hatch_points = 12149,
    tq_symb_has_stroke = 12150,
    tq_symb_stroke_colour = 12151,
    // Qualities.
    tq_symb_count_label = 12160,
    tq_symb_count = 12161,
    tq_symb_import = 12162,
    tq_symb_quality_strip = 12163,
    tq_symb_quality_grid = 12164,
};

// The proportional-symbol member of the legend family ("tqsymb"): the six
// family pages with the proportional title row, the classes page in
// columns and three legend symbols, and the proportional pages.
const tq_legend_member& tq_legend_member_symb();

class tq_symb_panel_model {
public:
    static constexpr std::int32_t max_count = tq_quality_rows::max_count;

    explicit tq_symb_panel_model(std::uint32_t seed);

    // ---- the handler's operations
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- events
    // The symbol list's choice (a kind code); the library picture name of
    // the working tree comes back with the library kind.
    void on_symbol_kind(std::int32_t code);
    // The choosers' results, written into the working tree at once.
    void on_text_font_chosen(const std::string& text, const std::string& descriptor);
    void on_image_chosen(const std::string& path);
    void on_library_chosen(const std::string& file_name);
    void on_auto_size();
    void on_size_mode();
    void on_fill();
    void on_auto_palette();
    void on_invert_palette();
    void on_palette_chosen(tq_palette_family family, std::int32_t index);
    void on_entry_edited(bool colour_strip, std::uint16_t k, const kel_gfill* fill);
    void on_stroke();
    // The count as typed (nothing while loading); idempotent.
    void on_quality_count(std::int32_t typed);
    // The module's quality names (qualitative input only).
    void on_import_qualities(const std::vector<std::string>& names);
    void on_show_caption();
    void on_precision_auto();
    void on_auto_height();
    void on_presentation();
    // The steps as typed (clamped to 1 .. 12), then the value-row rule.
    void on_steps(std::int32_t typed);
    void on_auto_values();
    void on_text_type();
    void on_auto_strings();
    // The legend rules when the legend is shown (the value rows from the
    // working tree's steps, not the spin's).
    void apply_legend_rules();
    void apply_value_row_rule();
    tq_legend_logic& legend_logic() { return legend_logic_; }

    // ---- controls
    std::int32_t symbol_code = 0;  // the kind (-3 .. 17)
    std::string library_name;      // the library picture's file name
    std::string symbol_text;
    std::string symbol_font;  // the text symbol's font descriptor
    std::string image_path;
    std::string x_offset, y_offset;
    bool auto_size = false;
    bool max_size_mode = true;  // "Maximum size", else "Size for particular value"
    std::string size, value, threshold, thickness;
    bool sort = false;
    bool has_fill = false;
    bool auto_palette = false;
    tq_strip_model colours;
    tq_strip_model quality_strip;
    tq_shown_palette shown_palette;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_active = true;
    std::int32_t quality_count = 0;
    std::vector<std::string> class_labels;
    std::vector<std::string> qualities;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    bool numeric = false;
    bool quantified = false;
    bool qualitative = false;
    bool loading = false;
    std::uint32_t seed;
    bool strips_changed = false;
    bool grid_changed = false;

    kel_data_tree* tree() const { return tree_; }
    // Numeric input alone; classified input alone.
    bool numeric_only() const { return numeric && !quantified && !qualitative; }
    bool classified_only() const { return !numeric && (quantified || qualitative); }

private:
    void register_rules();
    void symbol_pass();
    // The load's variant, or the check box's.
    void size_pass(bool check_box);
    void fill_pass(bool check_box);
    void stroke_pass();
    void qualities_pass();
    void precision_rule();
    // The steps the working tree holds.
    std::int32_t tree_steps() const;

    kel_data_tree* tree_ = nullptr;
    tq_legend_logic legend_logic_;
    tq_quality_rows rows_{class_labels, qualities, quality_count, colours, quality_strip, seed};
};
