/*
 * Builds the licences dialog in one go, in its constructor, from nested sizers: a header row above
 * a tree book that gets one read-only text page for each entry of the page table. The banner
 * control starts with an empty bitmap; set_header supplies the title and the picture afterwards
 * and lays the dialog out again.
 */
#include "app/update/licence_info.h"

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include "app/update/licence_pages.h"
#include "geometry/screen/wx_text.h"

kel_licence_info::kel_licence_info(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style) {
    // Command events of the controls stop at the dialog instead of travelling on to its parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    (void)Create(parent, id, title, position, size, style, "dialog");
    SetBackgroundColour(*wxWHITE);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    auto* contact = new wxStaticText(this, id_contact, kel_wx_catalogue_text("uid_about_contact"), wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    contact->SetBackgroundColour(*wxWHITE);
    header->Add(contact, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    banner_ = new wxStaticBitmap(this, id_banner, wxBitmap());
    banner_->SetBackgroundColour(*wxWHITE);
    header->Add(banner_, 0, wxALL | wxEXPAND, 2);
    column->Add(header, 0, wxALL | wxEXPAND, 5);

    book_ = new wxTreebook(this, id_book, wxDefaultPosition, wxDefaultSize, wxBK_LEFT);
    for (const tq_licence_page& page : tq_licence_pages) {
        auto* panel =
            new wxPanel(book_, page.panel_id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxSUNKEN_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* text = new wxTextCtrl(panel, page.text_id, kel_wx_catalogue_text(page.key), wxDefaultPosition,
                                    wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
        sizer->Add(text, 1, wxALL | wxEXPAND, 5);
        panel->SetSizer(sizer);
        (void)book_->AddPage(panel, page.label, false);
    }
    // Proportion 1 against the header's 0 gives the book all the height the header leaves over.
    column->Add(book_, 1, wxALL | wxEXPAND, 5);
    SetSizer(column);
    Layout();
    Centre();
}

void kel_licence_info::set_header(const kel_string* title, const wxBitmap& banner) {
    SetTitle(kel_wx_text(title));
    banner_->SetBitmap(banner);
    banner_->SetBackgroundColour(*wxWHITE);
    // The new picture may differ in size from the one before it, so the header row needs a fresh
    // layout.
    Layout();
}
