// kel_licence_info: the licences box, a white dialog with a header row
// (the publisher's contact lines and a banner picture) above a tree book
// whose pages (licence_pages.h) each show one licence text of the message
// catalogue in a read-only text. It only displays texts; the caller shows
// it modally and destroys it.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class kel_string;
class wxBitmap;
class wxStaticBitmap;
class wxTreebook;

class kel_licence_info : public wxDialog {
public:
    static constexpr int id_contact = 5105;
    static constexpr int id_banner = 3101;
    static constexpr int id_book = 3102;

    // Builds the header and the book, fills every page's text from the
    // catalogue and centres the dialog.
    kel_licence_info(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // The title and the banner picture (on white).
    void set_header(const kel_string* title, const wxBitmap& banner);

    wxTreebook* book() const { return book_; }
    wxStaticBitmap* banner() const { return banner_; }

private:
    wxStaticBitmap* banner_ = nullptr;
    wxTreebook* book_ = nullptr;
};
