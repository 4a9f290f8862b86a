// The histogram panel without windows: what its eleven pages show, how
// they are loaded from and applied to the working parameter tree of a
// histogram module (hist/mod_hist.h), how they are checked, and which
// controls each event enables. The window (hist/param_hist.h) only mirrors
// it.
//
// Model. The orientation and scale check boxes; the offset, size, value
// and bar width as typed texts; the automatic size check box and the size
// mode; the palette strip as data (one entry per fill of "fill_list",
// scaled by "map_bounds" when the tree has it); the stroke check box, its
// colour and whether its swatch shows it; the legend pages (the histogram
// member of the legend family, with its proportional and element parts,
// always part of the shown legend); the enabled state of every control and
// page (the 27 rules, applied by name in order, the later winning); the
// steps the working tree holds.
//
// Loading reads every key present; apply writes every control into the
// tree it loaded, but a field that does not read as a number, or that
// still shows what was loaded, leaves its key (short texts round), the
// fill count never changes, "elem_nb" and "map_bounds" are never written.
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

// Window ids of the histogram window's own pages (the legend's are the
// histogram member's, tq_legend_member_his).
enum tq_his_id : std::int32_t {
    tq_his_param_page = 10002,
    tq_his_horizontal = 10003,
    tq_his_scale = 10004,
    tq_his_delta_label = 10005,
    tq_his_x_label = 10006,
    tq_his_x = 10007,
    tq_his_y_label = 10008,
    tq_his_y = 10009,
    tq_his_colour_page = 10010,
    tq_his_strip = 10011,
    tq_his_change_all = 10012,
    tq_his_has_stroke = 10013,
    tq_his_stroke_colour = 10014,
    tq_his_size_page = 10015,
    tq_his_auto_size = 10016,
    tq_his_size_mode = 10017,
    tq_his_size_label = 10018,
    tq_his_size = 10019,
    tq_his_value_label = 10020,
    tq_his_value = 10021,
    tq_his_width_label = 10022,
    tq_his_width = 10023,
};

// The histogram member of the legend family ("tqhis"): caption, texts
// (with the proportional title row), font, sizes, the proportional page
// with its one check box ("empty symbols"), the values page (value field k
// at 10056 + 2k), the element page without a symbol type, and its texts.
const tq_legend_member& tq_legend_member_his();
// The histogram window's chart member.
const tq_chart_member& tq_chart_member_his();

// The shared chart model (charts/chart_panel.h) with the orientation and
// scale check boxes and the bar width.
class tq_hist_panel_model : public tq_chart_panel_model {
public:
    tq_hist_panel_model();

    void load(kel_data_tree* tree) override;
    void apply() override;
    std::vector<const char*> validate() const override;

    // Automatic size: the size mode, size, value and width disabled;
    // otherwise enabled but the value with "Maximum size".
    void on_auto_size() override;
    // Shows the legend pages; the frame; the height, precision, value and
    // strings rules as their check boxes say.
    void apply_caption_rules() override;

    // ---- the histogram's own controls
    bool horizontal = false;
    bool scale = false;
    std::string width;

private:
    std::string loaded_width_;
};
