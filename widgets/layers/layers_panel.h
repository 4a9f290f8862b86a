// kel_layers: the small panel that lists the layers of one map view and
// lets the user lock and unlock them (the row's check box: checked = the
// layer may be modified), reorder them by dragging a row, add an empty
// layer, delete one (kel_layer_kill), edit one layer's properties
// (kel_layers_detail) and unlock and show every layer at once ("Modify all
// layers"). Every change is made on the view at once; the view is then
// repainted and the listener, when set, is told.
//
// Rows. Row 1 is the top layer (the last of the view's list, drawn last);
// row r of n shows the layer at position k = n - r + 1: "k : name", then
// " (html)" for an html layer, in black, or red for a hidden layer. Each
// row holds its layer's id (never given to another layer) as its data, and
// every handler looks the layer up by that id under the layer lock: a
// layer a module worker deleted meanwhile is skipped, never touched.
// reload unselects the objects of locked and hidden layers and keeps the
// rule selectable = not locked.
//
// The row chosen. A click on a row (which also toggles its check) makes
// its layer the chosen one, kept by id so that reordering keeps it; the
// properties dialog opens on it while the view still has it.
//
// Threads. GUI thread only. Every handler takes the view's layer lock once
// for its reads and writes of layers and objects (the lock is not
// re-entrant: nothing called inside takes it again) and releases it before
// a modal dialog, the name prompt, the view's repaint and the listener.
//
// The panel never owns the view: the owner attaches it again, or to null,
// before the view goes away. Without a view every handler does nothing.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <cstdint>
#include <functional>

#include "widgets/lists/listdrop.h"

class kel_wxdom;
class kel_vlayer;

class kel_layers_listener {
public:
    virtual ~kel_layers_listener() = default;
    // After the panel, its dialogs or the layers manager changed the
    // view's layers (GUI thread, the layer lock not held).
    virtual void on_layers_changed(kel_wxdom* view) = 0;
};

// The "Add a layer" of the panel and of the layers manager: asks for a name
// (without the lock: the worker may go on meanwhile), then adds an empty
// layer of that name on top of the view under its lock and runs
// `refill_locked` with the lock still held; the listener, when given, is
// told after the lock is released (the new layer is empty: nothing to
// repaint). Nothing changes when the prompt is cancelled or left empty,
// or when the lock is not had.
void kel_add_named_empty_layer(kel_wxdom& view, kel_layers_listener* listener,
                               const std::function<void()>& refill_locked);

class kel_layers : public wxPanel, public kel_listdrop_observer {
public:
    enum id : int {
        id_title = 3802,
        id_list = 3803,
        id_delete = 3806,
        id_add = 3807,
        id_properties = 3808,
        id_modify_all = 3809,
    };
    // The style the page setup gives it.
    static constexpr long page_setup_style = wxTAB_TRAVERSAL | wxBORDER_NONE;

    // For creation by class name: builds nothing.
    kel_layers() = default;
    // The panel (name "panel"), its controls, fitted to its sizer.
    kel_layers(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = page_setup_style);
    void create_controls();

    // Stores the view and the modes, then reloads.
    void set_view(kel_wxdom* view, bool attributes_mode, bool html_mode);
    // Refills the list from the view (takes the layer lock).
    void reload();
    // reload for a caller that holds the layer lock.
    void reload_locked();

    // The 14 x 14 pictures of the three buttons by resource name; an empty
    // bitmap for any other name.
    static wxBitmap get_bitmap_resource(const wxString& name);
    // The id of the layer a row holds (0 for no row).
    std::uint64_t row_layer_id(std::uint32_t row) const;
    // The id of the layer of the row last clicked; 0 before any click.
    std::uint64_t chosen_layer_id() const { return chosen_layer_id_; }
    static void* id_as_data(std::uint64_t layer_id) {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(layer_id));
    }

    // Buttons.
    void on_delete_layer(wxCommandEvent& event);
    void on_add_layer(wxCommandEvent& event);
    void on_layer_properties(wxCommandEvent& event);
    void on_modify_all(wxCommandEvent& event);
    // The list's notifications.
    void items_moved(kel_listdrop* list) override;
    void item_checked(kel_listdrop* list, std::uint32_t index, bool checked) override;

    // The view repainted whole (after the lock is released), then the
    // listener told.
    void view_changed();

    kel_listdrop* list = nullptr;  // child window
    kel_wxdom* view = nullptr;     // not owned
    bool attributes_mode = false;
    bool html_mode = false;
    kel_layers_listener* listener = nullptr;  // not owned

private:
    std::uint64_t chosen_layer_id_ = 0;

    wxDECLARE_DYNAMIC_CLASS(kel_layers);
    wxDECLARE_EVENT_TABLE();
};
