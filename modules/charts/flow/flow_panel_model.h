// The flow panel without windows: what its eleven pages show, how they are
// loaded from and applied to the working parameter tree of a flow module
// (flow/mod_flow.h), how they are checked, and which controls each event
// enables. The window (flow/param_flow.h) only mirrors it.
//
// Model. The arrow fields (curve, margin, end as a whole percent, head
// factor) as typed texts, the curve choice and the reverse box; the size
// fields, the automatic size box and the size mode; the fill and stroke
// boxes, the stroke colour and whether its swatch shows it; the palette
// strip as data (one entry per fill of "fill_list", scaled by "map_bounds"
// when the tree has it) with its automatic mode and the palette the four
// choices show; the legend pages (the flow member of the legend family:
// caption, texts with the proportional title, font, sizes, the
// proportional pages, the class page and its texts with the class grid);
// the input kind ("input_types": 11 a numeric matrix, 12 a quantified one;
// both or neither is mixed); the enabled state of every control and page
// (the 40 rules, applied by name in order, the later winning).
//
// Loading reads every key present; apply writes every control into the
// tree it loaded, but a field that does not read as a number, or that
// still shows what was loaded, leaves its key (short texts round), the
// fill count never changes, "input_types", "class_nb" and "map_bounds"
// are never written. A numeric-only input always loads with the automatic
// palette off, so its next apply writes "auto_palette" false.
//
// Mends. Apply changes only the colour of the loaded "stroke" (a dashed
// stroke stays dashed). The arrow end is clamped to 0 .. 100 before it is
// rounded ("1e12" stores 1). A negative "class_nb" gives a grid without
// rows. A stored font descriptor stays while the chooser shows its face.
//
// Threads: none of its own; the window calls it on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/quality_rows.h"
#include "modules/charts/chart_panel.h"

class kel_color;
class kel_data_tree;
class kel_gfill;

// Window ids of the flow window's own pages (the legend's are the flow
// member's, tq_legend_member_flo).
enum tq_flow_id : std::int32_t {
    tq_flow_param_page = 10002,
    tq_flow_curve_group = 10003,
    tq_flow_curve_choice = 10004,
    tq_flow_curve = 10005,
    tq_flow_margin_label = 10006,
    tq_flow_margin = 10007,
    tq_flow_end_label = 10008,
    tq_flow_end = 10009,
    tq_flow_head_label = 10010,
    tq_flow_head = 10011,
    tq_flow_reverse = 10012,
    tq_flow_colour_page = 10013,
    tq_flow_has_fill = 10014,
    tq_flow_auto_palette = 10015,
    tq_flow_strip = 10016,
    tq_flow_ramps = 10017,
    tq_flow_hatch_line_label = 10018,
    tq_flow_hatch_lines = 10019,
    tq_flow_multicolours = 10020,
    tq_flow_hatch_point_label = 10021,
    tq_flow_hatch_points = 10022,
    tq_flow_has_stroke = 10023,
    tq_flow_stroke_colour = 10024,
    tq_flow_size_page = 10025,
    tq_flow_auto_size = 10026,
    tq_flow_size_mode = 10027,
    tq_flow_size_label = 10028,
    tq_flow_size = 10029,
    tq_flow_value_label = 10030,
    tq_flow_value = 10031,
    tq_flow_min_size_label = 10032,
    tq_flow_min_size = 10033,
    tq_flow_thickness_label = 10034,
    tq_flow_thickness = 10035,
    // The legend controls of the panel's event table (the flow member's).
    tq_flow_show_caption = 10037,
    tq_flow_prec_auto = 10042,
    tq_flow_col_nb = 10050,
    tq_flow_auto_height = 10056,
    tq_flow_steps = 10068,
    tq_flow_auto_values = 10069,
    tq_flow_auto_strings = 10098,
    tq_flow_text_type = 10099,
};

// The flow member of the legend family ("tqflo"): caption, texts (the
// proportional title row first, "Quantitative caption title :"), font,
// sizes, the proportional page with empty symbols and inverted order, its
// values (value field k at 10069 + 2k), the class page ("Class": a label
// and the inverted order) and its texts (automatic strings, then the text
// form beside the class grid).
const tq_legend_member& tq_legend_member_flo();
// The flow window's chart member.
const tq_chart_member& tq_chart_member_flo();

// The kind of the flow's inputs at its last run.
enum class tq_flow_input : std::uint8_t { numeric, quantified, mixed };

class tq_flow_panel_model {
public:
    explicit tq_flow_panel_model(std::uint32_t seed);

    // ---- the handler's operations
    // The controls from the tree, then the initial rule pass.
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- events
    void on_fill();
    // The strip's automatic mode follows the box (it regrades when on).
    void on_auto_palette();
    // The strip regenerated with the chosen palette; the box ticked (every
    // family but multicolour) or unticked without its own reaction.
    void on_palette_chosen(tq_palette_family family, std::int32_t index);
    // The user edited entry k of the strip (in automatic mode an end's
    // edit regrades the middle).
    void on_entry_edited(std::uint16_t k, const kel_gfill* fill);
    void on_stroke();
    void on_auto_size();
    void on_size_mode();
    void on_show_caption();
    void on_precision_auto();
    void on_auto_height();
    void on_auto_strings();
    void on_class_text_type();
    // The spin's value kept in range (tq_chart_spin_clamp).
    void on_column_count(std::int32_t typed);
    // The same, then apply_value_rules.
    void on_steps(std::int32_t typed);
    void apply_caption_rules();
    // para_auto_values, else the value rule of the steps spin.
    void apply_value_rules();

    // A control can be used: it and its page are enabled.
    bool usable(std::int32_t id) const;

    // ---- controls
    bool curve_dist = false;  // item 1 of the curve choice
    std::string curve, margin, end, head;
    bool reverse = false;
    bool has_fill = false;
    bool auto_palette = false;
    tq_strip_model colours;
    tq_shown_palette shown_palette;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_shown = false;
    bool auto_size = false;
    bool max_size_mode = true;  // "Maximum size", else "Size for particular value"
    std::string size, value, min_size, thickness;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    tq_flow_input input = tq_flow_input::mixed;
    // A quantified matrix is among the inputs (alone or with numbers).
    bool has_quantified_input = false;
    std::uint32_t seed;
    bool strip_changed = false;

    kel_data_tree* tree() const { return tree_; }

private:
    void register_rules();
    void size_mode_rule();
    // The value rule of n steps, nothing outside 1 .. 12.
    void value_rule(std::int32_t n);
    bool numeric_only() const { return input == tq_flow_input::numeric; }
    bool quantified_only() const { return input == tq_flow_input::quantified; }

    kel_data_tree* tree_ = nullptr;
    tq_legend_logic legend_logic_;
    std::int32_t tree_steps_ = 0;
    // The texts as loaded, kept while unchanged.
    std::string loaded_curve_, loaded_margin_, loaded_end_, loaded_head_, loaded_size_, loaded_value_, loaded_min_size_,
        loaded_thickness_;
};
