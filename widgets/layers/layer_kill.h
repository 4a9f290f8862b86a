// kel_layer_kill: the modal dialog in which the user picks the layer to
// delete when pressing "Delete layer" in the layer panel. One row per
// layer, row 1 the top layer, "k : name (html) (has n objects)"; exactly
// one row can be checked (the top one at first) and OK deletes that layer
// with its objects (kel_layers::on_delete_layer). The rows hold layer ids.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class kel_listdrop;

class kel_layer_kill : public wxDialog {
public:
    enum id : int { id_dialog = 3900, id_title = 3901, id_list = 3902 };

    // For creation by class name: builds nothing.
    kel_layer_kill() = default;
    // The dialog (name "dialog", its controls' command events kept from
    // the parent) and its controls; it keeps the size it is given.
    kel_layer_kill(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxSize(300, 200), long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    void create_controls();

    kel_listdrop* list = nullptr;  // child window

private:
    wxDECLARE_DYNAMIC_CLASS(kel_layer_kill);
};
