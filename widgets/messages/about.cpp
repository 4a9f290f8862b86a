/*
 * Lays out the about dialog with its variable parts empty and fills them in later. The constructor
 * creates the children and keeps pointers to the picture, version line and text, and set_content
 * writes through those pointers, so it can be called again to replace the content. Both end by
 * computing the window's size anew from what the children then hold.
 */
#include "widgets/messages/about.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"

kel_about::kel_about(wxWindow* parent, wxWindowID id, const kel_string* title, const wxPoint& position,
                     const wxSize& size, long style)
    : wxDialog(parent, id, kel_wx_text(title), position, size, style) {
    SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    picture_ = new wxStaticBitmap(this, id_picture, wxBitmap());
    picture_->SetBackgroundColour(*wxWHITE);
    column->Add(picture_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);

    version_ = new wxStaticText(this, id_version, wxString());
    version_->SetFont(wxFont(wxFontInfo(version_points).FaceName("Arial").Bold()));
    column->Add(version_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, "uid_about_contact"), 0, wxALL, 6);
    text_ =
        new wxTextCtrl(this, id_text, wxString(), wxDefaultPosition, wxSize(350, 200), wxTE_MULTILINE | wxTE_READONLY);
    text_->SetBackgroundColour(*wxWHITE);
    // Proportion 1 here and on the row below gives spare room to the text; the other parts keep
    // their own size.
    row->Add(text_, 1, wxEXPAND | wxALL, 6);
    column->Add(row, 1, wxEXPAND);
    // Without a window manager there is no close box: the button and Escape
    // are the ways out of the modal box.
    auto* close = new wxButton(this, id_close, "uid_close");
    close->SetDefault();
    column->Add(close, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(column);

    (void)kel_wxwin_translate_labels(this);
    // Measured only after the labels are translated, since a translation can be wider than its
    // key. Centring comes last because it depends on the final size.
    column->SetSizeHints(this);
    Fit();
    CentreOnScreen();
}

void kel_about::set_content(const kel_string* title, const kel_string* text, const char* const* picture,
                            const kel_string* version) {
    SetTitle(kel_wx_text(title));
    text_->SetValue(kel_wx_text(text));
    picture_->SetBitmap(picture ? wxBitmap(picture) : wxBitmap());
    picture_->SetBackgroundColour(*wxWHITE);
    // A null version keeps the label of an earlier call, while title, text and picture are
    // replaced on every call.
    if (version) version_->SetLabel(kel_wx_text(version));
    GetSizer()->SetSizeHints(this);
    Fit();
}
