// kel_upgrade_display: the update check as the user sees it. Its
// constructor asks whether to contact the update server, runs the check
// (update_check.h) under the busy cursor, on a thread of its own while the
// wait window (shown after 300 ms, no stop: the socket's time-outs bound
// the wait) keeps the interface painted, and shows the answer: an update
// in the dialog itself (banner, message, and a button naming the update
// address, hidden for a "mailto:" address, which the message then asks to
// write to), anything else in a message box ("patch_uptodate", the
// server's error text, or "patch_error" when the check failed). Escape
// closes the dialog as its close box does. Without an update server
// nothing is asked and nothing shown.
//
// The caller deletes the dialog afterwards. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>

class kel_string;
class wxBitmap;
class wxButton;
class wxTextCtrl;

class kel_upgrade_display : public wxDialog {
public:
    static constexpr int id_picture = 500;
    static constexpr int id_message = 501;
    static constexpr int id_link = 502;

    // What the link button calls with the update address (the toolkit's
    // default browser unless a test replaces it); false when it failed.
    static std::function<bool(const wxString&)> open_in_browser;

    // An empty dialog (the toolkit's dynamic creation).
    kel_upgrade_display() = default;
    // Builds the dialog, asks, checks and shows the answer.
    kel_upgrade_display(wxWindow* parent, const wxBitmap& banner, const kel_string* title, const kel_string* product,
                        std::uint16_t version, const kel_string* patch);

    // The link button: opens the update address in the browser (only an
    // "http:", "https:" or "mailto:" address; any other says
    // "patch_error").
    void on_link(wxCommandEvent& event);

    // Whether the user was asked and the check ran (answered Yes).
    bool checked() const { return checked_; }
    wxTextCtrl* message_field() const { return message_; }
    wxButton* link_button() const { return link_; }
    const wxString& update_address() const { return address_; }

private:
    void build(const wxBitmap& banner);

    wxTextCtrl* message_ = nullptr;
    wxButton* link_ = nullptr;
    wxString address_;
    bool checked_ = false;

    wxDECLARE_DYNAMIC_CLASS(kel_upgrade_display);
};
