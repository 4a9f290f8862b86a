// The pie and Portions panel without windows: what its eleven pages show,
// how they are loaded from and applied to the working parameter tree of a
// pie module (pie/mod_pie.h), how they are checked, and which controls
// each event enables. The window (pie/param_pie.h) only mirrors it.
//
// Model. The angles, offsets, sizes and minimum size as typed texts; the
// proportional, automatic size and stroke check boxes and the size mode;
// the palette strip as data (one entry per fill of "fill_list", scaled by
// "map_bounds" when the tree has it); the stroke colour and whether its
// swatch shows it; the legend pages (the pie member of the legend family,
// with its proportional and element parts); the enabled state of every
// control and page (the 32 rules, applied by name in order, the later
// winning); the equal-pies flag of Portions ("equal_pies"); the steps the
// working tree holds.
//
// Loading reads every key present; apply writes every control into the
// tree it loaded, but a field that does not read as a number, or that
// still shows what was loaded, leaves its key (short texts round), the
// fill count never changes, "equal_pies", "elem_nb" and "map_bounds" are
// never written.
//
// Mends. Apply changes only the colour of the loaded "stroke" (a dashed
// stroke stays dashed), so an OK without an edit leaves the tree as the
// module wrote it; a stored font descriptor stays while the chooser shows
// its face.
//
// Threads: none of its own; the window calls it on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/charts/chart_panel.h"

class kel_color;
class kel_data_tree;

// Window ids of the pie window's own pages (the legend's are the pie
// member's, tq_legend_member_pie).
enum tq_pie_id : std::int32_t {
    tq_pie_param_page = 10002,
    tq_pie_proportional = 10003,
    tq_pie_min_angle_label = 10004,
    tq_pie_min_angle = 10005,
    tq_pie_max_angle_label = 10006,
    tq_pie_max_angle = 10007,
    tq_pie_delta_label = 10008,
    tq_pie_x_label = 10009,
    tq_pie_x = 10010,
    tq_pie_y_label = 10011,
    tq_pie_y = 10012,
    tq_pie_colour_page = 10013,
    tq_pie_strip = 10014,
    tq_pie_change_all = 10015,
    tq_pie_has_stroke = 10016,
    tq_pie_stroke_colour = 10017,
    tq_pie_size_page = 10018,
    tq_pie_auto_size = 10019,
    tq_pie_size_mode = 10020,
    tq_pie_size_label = 10021,
    tq_pie_size = 10022,
    tq_pie_value_label = 10023,
    tq_pie_value = 10024,
    tq_pie_min_size_label = 10025,
    tq_pie_min_size = 10026,
};

// The pie member of the legend family ("tqpie"): caption, texts (with the
// proportional title row), font, sizes, the proportional page without a
// presentation choice, the values page (value field k at 10060 + 2k), the
// element page and its texts.
const tq_legend_member& tq_legend_member_pie();
// The pie window's chart member.
const tq_chart_member& tq_chart_member_pie();

class tq_pie_panel_model {
public:
    tq_pie_panel_model();

    // ---- the handler's operations
    // The controls from the tree, then the initial rule pass.
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- events
    void on_proportional();
    void on_stroke();
    void on_auto_size();
    void on_size_mode();
    void on_show_caption();
    void on_precision_auto();
    void on_auto_height();
    void on_auto_strings();
    // The spin's value kept in range (tq_chart_spin_clamp).
    void on_column_count(std::int32_t typed);
    // The same, then apply_value_rules.
    void on_steps(std::int32_t typed);
    // "Change all colors": every entry the colour computed from its
    // position; the tree changes at apply only.
    void on_change_all_colours();
    // The user edited entry k of the strip.
    void on_entry_edited(std::uint16_t k, const kel_gfill* fill);
    void apply_caption_rules();
    // para_auto_values, else the value rule of the steps spin.
    void apply_value_rules();

    // A control can be used: it and its page are enabled.
    bool usable(std::int32_t id) const;

    // ---- controls
    bool proportional = false;
    std::string min_angle, max_angle, x, y;
    bool auto_size = false;
    bool max_size_mode = true;  // "Maximum size", else "Size for particular value"
    std::string size, value, min_size;
    tq_strip_model colours;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_shown = false;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    bool equal_pies = false;
    // Shown only for the pie module: the proportional check box and the
    // minimum size with its label.
    bool proportional_shown = true;
    bool strip_changed = false;

    kel_data_tree* tree() const { return tree_; }

private:
    void register_rules();
    void size_mode_rule();
    // The value rule of n steps, nothing outside 1 .. 12.
    void value_rule(std::int32_t n);
    bool pies_proportional() const { return equal_pies || proportional; }

    kel_data_tree* tree_ = nullptr;
    tq_legend_logic legend_logic_;
    std::int32_t tree_steps_ = 0;
    // The texts as loaded, kept while unchanged.
    std::string loaded_min_angle_, loaded_max_angle_, loaded_x_, loaded_y_, loaded_size_, loaded_value_,
        loaded_min_size_;
};
