// kel_about: the modal dialog of the application's about command: a
// picture, a version line in a large bold font, a fixed block of contact
// lines and a scrolling read-only text, on a white background. The dialog
// only lays these out; the application shell supplies the title, the
// text, the picture and the version line (with every "&" doubled, "&&",
// so that it shows as one), shows it modally and destroys it. Its Close
// button (wxID_CANCEL), Escape and its close box end it with wxID_CANCEL.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

class kel_string;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class kel_about : public wxDialog {
public:
    static constexpr int id_picture = 2501;
    static constexpr int id_text = 2502;
    static constexpr int id_version = 2503;
    static constexpr int version_points = 14;
    static constexpr int id_close = wxID_CANCEL;

    kel_about(wxWindow* parent, wxWindowID id, const kel_string* title, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    // Title, text, picture (XPM) and, when given, the version line; the
    // dialog is fitted again. Null title, text or picture leave theirs
    // empty.
    void set_content(const kel_string* title, const kel_string* text, const char* const* picture,
                     const kel_string* version);

    wxStaticText* version_label() const { return version_; }
    wxTextCtrl* text_field() const { return text_; }
    wxStaticBitmap* picture() const { return picture_; }

private:
    wxStaticBitmap* picture_ = nullptr;
    wxStaticText* version_ = nullptr;
    wxTextCtrl* text_ = nullptr;
};
