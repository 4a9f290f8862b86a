// kel_layers_manager: a panel showing the layers of one map view as a grid,
// one row per layer under a header row (row 0), six columns: order, name,
// locked, visible, stroke colour (RRGGBB), thickness. The user edits the
// cells in place (a click on a locked or visible cell toggles it, a click
// on a colour cell opens the colour dialog), chooses the view's active
// layer by selecting a row (shown in (184, 0, 120) at the next fill),
// moves the active layer up or down, adds and deletes layers, and locks or
// unlocks every layer at once.
//
// Attaching. set_view stores the view and makes the manager its
// layers_manager, so that the view refills the grid after it made its
// active layer editable on the user's word; the destructor and set_view
// detach it again. Nothing else opens a manager.
//
// Rows hold layer ids (row_layer_ids), never layers: every handler looks
// the layer up again under the view's layer lock, so a layer a worker
// deleted meanwhile is skipped. Each handler takes the lock once and
// releases it before a message box, the name prompt, the repaint of the
// view and the listener. A thickness cell that does not hold a number
// keeps the thickness the layer and its objects had; a colour cell that is
// not six characters long keeps the colour.
//
// GUI thread only. The range-selection handler is not re-entered (a
// process-wide flag), since selecting a row from inside it raises a new
// selection event.
#pragma once

#include <wx/grid.h>
#include <wx/panel.h>

#include <cstdint>
#include <vector>

#include "view/map_view/map_view.h"

class kel_grid;
class kel_layers_listener;
class kel_wxdom;

class kel_layers_manager : public wxPanel, public kel_layers_display {
public:
    enum id : int {
        id_grid = 4611,
        id_up = 4612,
        id_down = 4613,
        id_add = 4614,
        id_delete = 4615,
        id_lock_all = 4616,
        id_unlock_all = 4617,
    };
    enum column : int { col_order, col_name, col_locked, col_visible, col_colour, col_thickness, column_count };

    // The bare panel, for creation by class name.
    kel_layers_manager() = default;
    // The panel with its title, grid and the six buttons.
    kel_layers_manager(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxSize(360, 240));
    ~kel_layers_manager() override;
    void create_controls();

    // Shows the view (null: none) and becomes its layers_manager.
    void set_view(kel_wxdom* view);
    // Rebuilds the grid from the view (takes the layer lock).
    void fill_grid() override;

    void on_cell_left_click(wxGridEvent& event);
    void on_cell_changed(wxGridEvent& event);
    void on_range_select(wxGridRangeSelectEvent& event);
    void on_move_up(wxCommandEvent& event);
    void on_move_down(wxCommandEvent& event);
    void on_add_layer(wxCommandEvent& event);
    void on_delete_layer(wxCommandEvent& event);
    void on_lock_all(wxCommandEvent& event);
    void on_unlock_all(wxCommandEvent& event);

    // The highlight of the active layer's row.
    static wxColour active_colour() { return wxColour(184, 0, 120); }
    // True while a range-selection handler runs.
    static bool range_select_running();

    kel_layers_listener* listener = nullptr;  // not owned
    kel_wxdom* view = nullptr;                // not owned
    kel_grid* grid = nullptr;                 // child window
    // The layer id of each grid row (index = row; row 0, the header, 0).
    std::vector<std::uint64_t> row_layer_ids;

private:
    // fill_grid for a caller holding the layer lock.
    void fill_grid_locked();
    // The name column takes the grid's free width.
    void fit_name_column();
    // Writes row r's cells into its layer (on_cell_changed's work).
    void change_row(int row);
    void move_active(bool up);
    void set_all_locked(bool locked);
    // The view repainted whole, then the listener told (lock released).
    void view_changed();

    bool filling_ = false;

    wxDECLARE_DYNAMIC_CLASS(kel_layers_manager);
    wxDECLARE_EVENT_TABLE();
};
