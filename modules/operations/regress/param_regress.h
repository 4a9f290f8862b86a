// The parameter panel of the regression module (103/503): the scatter
// chart of the last fit with its tools, the order of the two inputs, the
// result text.
//
// Layout (ids): row 1, four picture buttons: zoom in 1001 (the chart's
// zoom tool), zoom out 1002 (half the zoom), whole chart 1003, search 1004
// (the chart's object search); row 2, the chart 1005 (kel_reg_draw, at
// least 300 x 300, three fifths of the width) beside a column of the label
// "uid_tqreg_layers_lab" 1006, the input list 1007 (rows dragged to
// reorder) and the read-only result text 1008; row 3, the graph button
// 1009 (the chart in a graph window of its own).
//
// The module has no parameter but the order of its inputs. Load reads the
// seven result numbers from a fresh copy of the module's tree and writes
// the text; only after a successful run (read while the diagram's worker
// is idle) does it fill the list, one row per input in the module's
// order ("X : " then "Y : " and the input's name), give the record the
// two names as titles and rebuild the chart, so that after a failed run
// the list and chart keep what they showed, while the text is empty: the
// numbers a failed run leaves in the tree are no results (the window's
// error band says what failed). Dragging a row recomputes at
// once: the rows are relabelled, the inputs moved into the rows' order,
// "NEWPARAM" posted and waited for (the window marked busy meanwhile), the
// icons refreshed, the panel loaded again and the module's errors offered.
//
// Failures: a panel whose controls cannot be found is left inert (the
// handler invalid). GUI thread only.
#pragma once

#include <cstdint>

#include "engine/gui/param_window.h"
#include "modules/operations/regress/mod_regress.h"
#include "view/map_view/map_view.h"
#include "widgets/lists/listdrop.h"

class dg_graph;
class kel_reg_draw;
class wxTextCtrl;

// Window ids of the panel.
enum tq_param_regress_id : int {
    tq_regress_id_zoom_in = 1001,
    tq_regress_id_zoom_out = 1002,
    tq_regress_id_whole = 1003,
    tq_regress_id_search = 1004,
    tq_regress_id_chart = 1005,
    tq_regress_id_label = 1006,
    tq_regress_id_inputs = 1007,
    tq_regress_id_text = 1008,
    tq_regress_id_graph = 1009,
};

class tq_param_regress : public dg_panel {
public:
    tq_param_regress(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    kel_reg_draw* chart = nullptr;  // child windows
    kel_listdrop* inputs = nullptr;
    wxTextCtrl* text = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_regress : public dg_panel_handler, public kel_wxdom_msacdlg, public kel_listdrop_observer {
public:
    tq_paramh_regress(tq_param_regress* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    // Moves the module's inputs into the rows' order, then the common apply.
    void apply_parameters() override;

    // The result text into field 1008; empty unless the last run fitted.
    void show_results();
    // The list's rows were reordered by dragging (items_moved calls it once
    // the drop has ended).
    void on_inputs_moved();
    void items_moved(kel_listdrop* list) override;
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;
    // The chart's delegate: the end of a zoom puts the selection tool back.
    void on_view_action(kel_map_view* view, std::int32_t code);
    void on_mouse_action(kel_map_view* view, std::int32_t code) override { on_view_action(view, code); }
    // Button 1009: a copy of the chart in a graph window titled with the
    // module's name and the date; null when none could be opened.
    dg_graph* open_graph_window();
    // The panel's client size: the chart fitted into its part.
    void on_size(const wxSize& size);
    // Buttons 1001 to 1004.
    void start_zoom_tool();
    void zoom_out();
    void show_whole_chart();
    void search_chart();

    // The numbers the text shows, and whether they come from a fit (the
    // module's last run succeeded).
    tq_regress_results results;
    bool fitted = false;

    kel_reg_draw* chart = nullptr;
    kel_listdrop* inputs = nullptr;
    wxTextCtrl* text = nullptr;

private:
    void relabel_rows();
    void check_worker_idle() const;
};
