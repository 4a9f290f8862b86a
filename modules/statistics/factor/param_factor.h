// The window part the factor analysis panels share (principal components
// here, correspondences later): the layout, the two chart views, the grid
// of eigenvalues, the graph windows and the saving of a results file. A
// derived handler reads its module and hands the base what to show; the
// base knows no module.
//
// Layout (ids): two columns. Left: a static box (label key `axis_box`)
// around the radio box 1001 ("all axes" / "2 axes"), the labels and 50-pixel
// text fields of the two axes (1002, 1003), then the grid 1004 (two
// columns, no row labels, stretching: as wide as its columns and a
// scroll bar, as high as the column leaves it above the button, its rows
// scrolling within) and the save button 1005. Right: the
// plane's legend, the plane view 1006 (at least 200 x 200, two parts of
// the height), its graph button 1007, the bar view 1008 (at least
// 200 x 100, one part, its object search off) and its graph button 1009.
//
// Resizing fits the plane into (W - g - 20) x 2(H - 130)/3 and the bars
// into (W - g - 20) x (H - 130)/3, g the grid's width. The charts and the
// grid keep what they showed when a load has nothing new.
//
// Failures: a panel whose controls cannot be found leaves its handler
// invalid (inert). GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/param_window.h"
#include "modules/statistics/factor/factor_charts.h"
#include "view/map_view/wxdom.h"

class dg_graph;
class wxButton;
class wxGrid;
class wxRadioBox;
class wxTextCtrl;

enum tq_param_factor_id : int {
    tq_factor_id_axes = 1001,
    tq_factor_id_axis1 = 1002,
    tq_factor_id_axis2 = 1003,
    tq_factor_id_grid = 1004,
    tq_factor_id_save = 1005,
    tq_factor_id_plane = 1006,
    tq_factor_id_plane_graph = 1007,
    tq_factor_id_bars = 1008,
    tq_factor_id_bars_graph = 1009,
};

// The catalogue keys of one panel's labels.
struct tq_factor_panel_keys {
    const char* axis_box;
    const char* all_axes;
    const char* two_axes;
    const char* axis1;
    const char* axis2;
    const char* save;
    const char* plane_legend;
};

class tq_param_factor : public dg_panel {
public:
    tq_param_factor(dg_param* frame, dg_mod_gen* module, const tq_factor_panel_keys& keys);

    wxRadioBox* axes = nullptr;  // child windows
    wxTextCtrl* axis1 = nullptr;
    wxTextCtrl* axis2 = nullptr;
    wxGrid* grid = nullptr;
    wxButton* save = nullptr;
    kel_wxdom* plane = nullptr;
    kel_wxdom* bars = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_factor : public dg_panel_handler {
public:
    tq_paramh_factor(tq_param_factor* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // The bar chart of the eigenvalues and, when it could be drawn, the
    // grid (headers, one row per axis: the two texts of each row).
    void draw_eigenvalue_chart(const std::vector<double>& eigenvalues,
                               const std::vector<std::pair<std::string, std::string>>& rows, const char* value_key,
                               const char* percent_key);
    // The plane in a square device area of the view's smaller side.
    void draw_factor_plane(const tq_factor_plane_data& data);
    // The panel's client size: both views fitted into their parts.
    void on_size(const wxSize& size);
    // A chart in a graph window titled with the module's name and the date;
    // null without module or icon.
    dg_graph* show_plane_graph();
    dg_graph* show_eigenvalue_graph();
    // Asks for a ".txt" file and writes the lines; "error_writing" when the
    // file cannot be written. False when nothing was written.
    bool save_lines(const std::vector<std::string>& lines);
    // A message box of the catalogue text, caption "Message", OK.
    void show_message(const char* key);
    // The module has results of a successful run (read with the worker
    // idle).
    bool module_has_results() const;

    // The results, to be written when the save button is pressed.
    virtual std::vector<std::string> results_lines() = 0;
    // The axes a module's run may take: 1 ... this count (the variables or
    // the modalities of its last run).
    virtual std::uint32_t axis_range() const = 0;

    // The radio choice and each axis text that is a whole integer into the
    // working tree.
    void apply_parameters() override;
    // One message box per failed axis check (factor_panel_model.h).
    bool validate() override;

    wxRadioBox* axes = nullptr;
    wxTextCtrl* axis1 = nullptr;
    wxTextCtrl* axis2 = nullptr;
    wxGrid* grid = nullptr;
    kel_wxdom* plane = nullptr;
    kel_wxdom* bars = nullptr;

protected:
    // From the working tree: the radio box and the axis texts (all_axis,
    // axis1, axis2; defaults false, 1, 2), and the counts of the last run
    // (ind_nb, var_nb; 1 when absent).
    struct loaded_axes {
        std::int32_t axis1 = 1;
        std::int32_t axis2 = 2;
        std::uint32_t individuals = 1;
        std::uint32_t variables = 1;
    };
    loaded_axes load_axes();
    // The rule enabling the save button and its inverse; the handler is
    // left invalid when they cannot be made.
    void add_save_rules(const char* show_rule, const char* hide_rule);

private:
    dg_graph* show_graph(kel_wxdom* view);
    // The grid's minimum size from its columns, then the panel laid out
    // and the views fitted again.
    void fit_grid();
};
