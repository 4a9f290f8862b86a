// The parameter panel of the box-and-whiskers module (103/513): one box per
// input in a drawing, the full statistics of one chosen input as text, and
// the inputs in a list the user reorders by dragging, which recomputes the
// module at once.
//
// Layout (ids): row 1, zoom tool 1007, zoom out 1008 and whole drawing
// 1009 (25 x 25 picture buttons "ZOOMP.BMP", "ZOOMM.BMP", "ZOOMPG.GIF");
// row 2, the drawing 1002 (kel_bw_draw, at least 300 x 100, three fifths
// of the width) beside a column of the label "uid_tqbw_layer_lab" 1006,
// the input list 1003 (single-check, rows dragged to reorder) and the
// read-only statistics text 1004 (150 x 100); row 3, the graph button
// 1005 ("graph.GIF"). The panel's model is bw_panel_model.h.
//
// The module has no parameter but the order of its inputs. Load fills the
// list, reads the records from a fresh copy of the module's tree, draws
// them and checks an input (showing its statistics) only after a
// successful run, read while the diagram's worker is idle; otherwise the
// list, the drawing and the text are emptied. Checking an input shows its
// text and remembers its data name across loads; unchecking empties the
// text. Dragging a row recomputes at once: the inputs moved into the rows'
// order, "NEWPARAM" posted and waited for (the window marked busy
// meanwhile), the icons refreshed, the panel loaded again and the
// module's errors offered. The end of a zoom with the zoom tool puts the
// selection tool back.
//
// Failures: a panel whose controls cannot be found is left inert (the
// handler invalid). GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/math/bw_info.h"
#include "engine/gui/param_window.h"
#include "view/map_view/map_view.h"
#include "widgets/lists/listdrop.h"

class dg_graph;
class kel_bw_draw;
class wxTextCtrl;

// Window ids of the panel.
enum tq_param_bw_id : int {
    tq_bw_id_view = 1002,
    tq_bw_id_inputs = 1003,
    tq_bw_id_text = 1004,
    tq_bw_id_graph = 1005,
    tq_bw_id_label = 1006,
    tq_bw_id_zoom_in = 1007,
    tq_bw_id_zoom_out = 1008,
    tq_bw_id_whole = 1009,
};

class tq_param_bw : public dg_panel {
public:
    tq_param_bw(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    kel_bw_draw* view = nullptr;  // child windows
    kel_listdrop* inputs = nullptr;
    wxTextCtrl* text = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_bw : public dg_panel_handler, public kel_listdrop_observer, public kel_wxdom_msacdlg {
public:
    tq_paramh_bw(tq_param_bw* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    // Moves the module's inputs into the rows' order, then the common apply.
    void apply_parameters() override;

    // The list's rows were reordered by dragging (items_moved calls it once
    // the drop has ended).
    void on_inputs_moved();
    void items_moved(kel_listdrop* list) override;
    // Row `index` (1-based) checked: its record's statistics; unchecked:
    // no text.
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;
    // Button 1005: a copy of the drawing in a graph window titled with the
    // module's name and the date; null when none could be opened.
    dg_graph* open_graph_window();
    // The panel's client size: the drawing fitted into its part.
    void on_size(const wxSize& size);
    // Buttons 1007 to 1009.
    void start_zoom_tool();
    void zoom_out();
    void show_whole_drawing();

    // The records of the last load, in input order.
    const std::vector<kel_owned<kel_bw_info>>& records() const { return records_; }
    // The data name of the record shown last ("" at first).
    const std::string& remembered_name() const { return remembered_; }

    kel_bw_draw* view = nullptr;
    kel_listdrop* inputs = nullptr;
    wxTextCtrl* text = nullptr;

private:
    void check_worker_idle() const;
    void show_statistics(std::uint32_t index);

    std::vector<kel_owned<kel_bw_info>> records_;
    std::string remembered_;
};
