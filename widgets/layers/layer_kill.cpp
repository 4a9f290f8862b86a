/*
 * Builds a small dialog with a prompt, a list and OK and Cancel buttons. It neither fills the list
 * nor acts on the choice: its user does both through the public list member.
 */
#include "widgets/layers/layer_kill.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "geometry/screen/wxwin.h"
#include "widgets/lists/listdrop.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_layer_kill, wxDialog);

kel_layer_kill::kel_layer_kill(wxWindow* parent, wxWindowID window_id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, window_id, title, position, size, style, "dialog");
    create_controls();
}

void kel_layer_kill::create_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, id_title, "uid_layerk_choose"), 0, wxEXPAND | wxALL, 2);
    list = new kel_listdrop(this, id_list);
    // Proportion 1 gives the list the spare height when the dialog is resized.
    column->Add(list, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, 2);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(column);
    Layout();
    // Comes last so that the labels of all the children are covered.
    kel_wxwin_translate_labels(this);
}
