// The parameter panel of the cartogram module (104/614), one page of two
// columns: on the left the stop criteria (quality index, time, passes),
// the results text, the grid of per-pass statistics and "Export the
// cartogram"; on the right the chart of values against areas
// (kel_linear_draw) with its zoom-in, zoom-out, whole-chart and search
// tools and its graph window, and the box plot of the final densities
// (kel_bw_draw) with its graph window. The window is thin: tq_paramh_cartog
// keeps a tq_cartog_panel_model (cartog/cartog_panel_model.h), reads the
// fields into it and shows it. The results shown are those of the module
// at the last load (read with the worker idle). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/containers/list.h"
#include "engine/gui/param_window.h"
#include "modules/area/cartog/cartog_panel_model.h"
#include "view/map_view/map_view.h"

class dg_graph;
class kel_bw_draw;
class kel_linear_draw;
class kel_path;
class wxGrid;
class wxStaticText;
class wxTextCtrl;

enum tq_cartog_id : int {
    tq_cartog_id_quality = 1101,
    tq_cartog_id_delay = 1102,
    tq_cartog_id_iterations = 1103,
    tq_cartog_id_results = 1104,
    tq_cartog_id_grid = 1105,
    tq_cartog_id_export = 1106,
    tq_cartog_id_zoom_in = 1107,
    tq_cartog_id_zoom_out = 1108,
    tq_cartog_id_whole = 1109,
    tq_cartog_id_search = 1110,
    tq_cartog_id_scatter = 1111,
    tq_cartog_id_scatter_graph = 1112,
    tq_cartog_id_density = 1113,
    tq_cartog_id_density_graph = 1114,
};

class tq_param_cartog : public dg_panel {
public:
    tq_param_cartog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_size(wxSizeEvent& event);
};

class tq_paramh_cartog : public dg_panel_handler, public kel_wxdom_msacdlg {
public:
    tq_paramh_cartog(tq_param_cartog* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_cartog() override;

    void load_parameters() override;
    void apply_parameters() override;
    // The three checks, one message each, in order.
    bool validate() override;

    void start_zoom_tool();
    void zoom_out();
    void show_whole_chart();
    void search();
    dg_graph* show_scatter_window();
    dg_graph* show_density_window();
    // The cartogram saved as a VXF file the user names; "The map is empty"
    // before a successful run. Nothing replaces or is left of a file when
    // writing fails, which is said.
    void export_cartogram();
    void on_resize(const wxSize& size);
    // Zoomed in by the tool or the wheel: the tool ends.
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;

    // The text of every message box shown, in place of showing it (tests).
    std::function<void(const wxString&)> message_hook;
    // The file to save to, in place of the file selector (tests); empty:
    // cancelled.
    std::function<std::string()> export_path_hook;

    wxTextCtrl* quality = nullptr;
    wxTextCtrl* delay = nullptr;
    wxTextCtrl* iterations = nullptr;
    wxStaticText* results = nullptr;
    wxGrid* grid = nullptr;
    kel_linear_draw* scatter = nullptr;
    kel_bw_draw* density = nullptr;
    tq_cartog_panel_model model;

private:
    void read_fields();
    void show_grid();
    void show_message(const char* key);
    dg_graph* show_window(kel_view_model& view);
    // The box plot records the density view draws (not owned).
    kel_owned<kel_list> boxplots_;
};
