// The parameter panel of the square gridding module (103/504), a thin
// window over square_panel_model.h: the data type, a notebook of the
// standard method (blur level, threshold, computation for the points) and
// of point interpolation (neighbours, grid enlargement, kind of points
// map), the size and the origin with their automatic boxes, and the
// button that exports the last grid.
//
// Validate shows one "Message" box per field that is no number and asks
// before a grid of more than 100,000 cells; apply writes the controls
// into the working tree. GUI thread only.
//
// Export (enabled after a successful run): the grid map saved as a VXF
// map through the map exporter's save dialog, then a text file of the
// same name ending in ".txt", one line per cell in the order of the
// module's entities: the id, a tab, the value (short form), CR LF, in
// Windows-1252. An existing text file is replaced only when the user
// agrees; a text file that cannot be written shows "error_writing" and
// leaves any earlier file as it was.
#pragma once

#include "engine/gui/param_window.h"
#include "modules/spatial/square/square_panel_model.h"

class wxCheckBox;
class wxComboBox;
class wxNotebook;
class wxRadioBox;
class wxTextCtrl;

class tq_param_square : public dg_panel {
public:
    tq_param_square() = default;
    tq_param_square(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    // The export of the module's last grid (see the top of this file);
    // false when nothing was written.
    bool export_map_and_data();

private:
    void on_data_type(wxCommandEvent& event);
    void on_auto_size(wxCommandEvent& event);
    void on_auto_origin(wxCommandEvent& event);
    void on_export(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(tq_param_square);
};

class tq_paramh_square : public dg_panel_handler {
public:
    tq_paramh_square(tq_param_square* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    void on_data_type_changed();
    void on_auto_size_changed();
    void on_auto_origin_changed();

    wxRadioBox* data_type = nullptr;
    wxNotebook* method = nullptr;
    wxComboBox* blur = nullptr;
    wxTextCtrl* threshold = nullptr;
    wxRadioBox* points = nullptr;
    wxTextCtrl* neighbours = nullptr;
    wxComboBox* margin = nullptr;
    wxRadioBox* map_kind = nullptr;
    wxTextCtrl* size = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxTextCtrl* origin_x = nullptr;
    wxTextCtrl* origin_y = nullptr;
    wxCheckBox* auto_origin = nullptr;
    tq_square_panel_model model;

private:
    void read_controls();
    void show_model();
};
