// The parameter panel of the triangular diagram module (103/522). Nothing
// to edit: it draws the module's ternary plot (triangle_chart.h) in a map
// view, offers its zoom, search and graph window, and lists the module's
// incidents.
//
// Layout (ids), one column: the tool buttons zoom tool 1013 ("zoomin.png"),
// zoom out 1012 (half the zoom, "zoomout.png"), whole chart 1015
// ("zoompage.png") and search 1000 (the view's object search); the view
// 1014 (at least 300 x 200, stretching); the graph button 1019 ("graph.png",
// the chart in a graph window titled with the module's name and the date);
// the label 1017 "uid_tqtri_text_lab"; the incidents 1018 (70 pixels high,
// multi-line, read-only, horizontal scroll bar).
//
// Load reads the module only when it holds the results of a successful run
// (with the worker idle): the chart replaces the view's layers and the
// incidents replace the text. Without results the view and the text keep
// what they showed. A zoom made with the tool ends the tool. Resizing fits
// the chart into the width minus 20 and the height minus 180.
//
// Failures: a panel whose controls cannot be found leaves its handler
// invalid (inert). GUI thread only.
#pragma once

#include <cstdint>

#include "engine/gui/param_window.h"
#include "modules/statistics/triangle/triangle_chart.h"
#include "view/map_view/map_view.h"

class dg_graph;
class kel_wxdom;
class wxTextCtrl;

enum tq_param_tri_id : int {
    tq_tri_id_search = 1000,
    tq_tri_id_zoom_out = 1012,
    tq_tri_id_zoom_in = 1013,
    tq_tri_id_view = 1014,
    tq_tri_id_whole = 1015,
    tq_tri_id_label = 1017,
    tq_tri_id_incidents = 1018,
    tq_tri_id_graph = 1019,
};

class tq_param_tri : public dg_panel, public kel_wxdom_msacdlg {
public:
    tq_param_tri(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // The panel itself takes no action of its own.
    void on_mouse_action(kel_map_view*, std::int32_t) override {}
    bool accept_action(kel_map_view*, std::int32_t) override { return true; }

    kel_wxdom* view = nullptr;  // child windows
    wxTextCtrl* incidents = nullptr;

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_tri : public dg_panel_handler, public kel_wxdom_msacdlg {
public:
    tq_paramh_tri(tq_param_tri* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_tri() override;

    void load_parameters() override;
    bool validate() override { return true; }
    // The zoom tool ends after its zoom.
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;
    bool accept_action(kel_map_view*, std::int32_t) override { return true; }

    void start_zoom_tool();
    void zoom_out();
    void show_whole_chart();
    void search();
    dg_graph* show_graph_window();
    void on_size(const wxSize& size);

    kel_wxdom* view = nullptr;
    wxTextCtrl* incidents = nullptr;
    // What the last load read of the module.
    tq_triangle_data data;

private:
    void draw();
};
