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
#include "modules/charts/chart_panel.h"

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

// The shared chart model (charts/chart_panel.h) with the proportional
// switch, the angles and the minimum size.
class tq_pie_panel_model : public tq_chart_panel_model {
public:
    tq_pie_panel_model();

    void load(kel_data_tree* tree) override;
    void apply() override;
    std::vector<const char*> validate() const override;

    // ---- events
    void on_proportional();
    void on_auto_size() override;
    void apply_caption_rules() override;

    // ---- the pies' own controls
    bool proportional = false;
    std::string min_angle, max_angle;
    std::string min_size;
    bool equal_pies = false;
    // Shown only for the pie module: the proportional check box and the
    // minimum size with its label.
    bool proportional_shown = true;

private:
    bool pies_proportional() const { return equal_pies || proportional; }

    // The texts as loaded, kept while unchanged.
    std::string loaded_min_angle_, loaded_max_angle_, loaded_min_size_;
};
