/*
 * Runs the whole update dialogue from the constructor: it builds the controls, asks the user, lets
 * a worker thread perform the check and then shows the outcome. The dialog itself is shown modally
 * for an available update; other outcomes use a message box on the parent and leave the dialog
 * hidden. check_waiting joins the worker before it returns, so the result is read on the GUI
 * thread without a lock. The address kept from the answer is what on_link later checks again and
 * opens.
 */
#include "app/update/upgrade_display.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <optional>
#include <thread>

#include "app/update/update_check.h"
#include "base/system/work.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "engine/gui/wait_dialog.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_upgrade_display, wxDialog);

std::function<bool(const wxString&)> kel_upgrade_display::open_in_browser = [](const wxString& address) {
    return wxLaunchDefaultBrowser(address);
};

namespace {

constexpr std::uint32_t wait_delay_ms = 300;

void say(wxWindow* parent, const wxString& text) {
    kel_wxwin_message_box(text, "Message", wxOK | wxICON_INFORMATION, parent);
}

// A string of the text (charset win); null when it cannot be made.
kel_owned<kel_string> win_string(const std::string& text) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && !text.empty() && !s->set_text(text.c_str(), kel_charset_win)) s.reset();
    return s;
}

// The check on a thread of its own, while the wait window (shown after
// 300 ms) keeps the interface painted; the socket's time-outs bound the
// wait.
bool check_waiting(wxWindow* parent, const kel_string* host, std::uint16_t port, const kel_string* address,
                   const kel_string* product, std::uint16_t version, const kel_string* patch,
                   kel_upgrade_result& result) {
    kel_owned<kel_work> work = kel_make<kel_work>();
    // Without a work object there is nothing to wait on, so the check runs on the calling thread
    // and blocks it.
    if (!work) return kel_upgrade_check(host, port, address, product, version, patch, result);
    work->start();
    bool ok = false;
    // The thread uses the arguments, ok and the result by reference, so none of them may go away
    // before the join below. For the same reason ok is not read until then.
    std::thread checker([&] {
        ok = kel_upgrade_check(host, port, address, product, version, patch, result);
        work->finish(ok ? 1 : 0);
    });
    {
        // The block destroys the wait window before the join, while the work object it refers to
        // is still alive.
        kel_wxwait wait(parent, work.get(), nullptr, 0, false, wait_delay_ms);
        (void)wait.show_modal();
    }
    checker.join();
    return ok;
}

}  // namespace

kel_upgrade_display::kel_upgrade_display(wxWindow* parent, const wxBitmap& banner, const kel_string* title,
                                         const kel_string* product, std::uint16_t version, const kel_string* patch)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    // Built before the first early return, so message_ and link_ are set whichever way the
    // constructor ends.
    build(banner);
    const tq_update_server server = tq_current_update_server();
    if (server.host.empty()) return;

    const wxString question = kel_wx_text(title) + " " + kel_wx_catalogue_text("patch_ask");
    if (kel_wxwin_message_box(question, "Message", wxYES_NO | wxICON_QUESTION, parent) != wxYES) return;
    // Records the answer Yes, not success: it stays true when the check fails afterwards.
    checked_ = true;

    // Held in an optional so that each path can end the busy cursor before it opens a window that
    // waits for the user.
    std::optional<wxBusyCursor> busy(std::in_place);
    kel_owned<kel_string> host = win_string(server.host);
    kel_owned<kel_string> address = win_string(kel_upgrade_request_address(server));
    kel_upgrade_result result;
    if (!host || !address ||
        !check_waiting(parent, host.get(), server.port, address.get(), product, version, patch, result)) {
        busy.reset();
        say(parent, kel_wx_catalogue_text("patch_error"));
        return;
    }
    wxString message = kel_wx_text(result.message.get());
    if (result.available) {
        address_ = kel_wx_text(result.address.get());
        message += "\n";
        if (address_.StartsWith("mailto:")) {
            message += kel_wx_catalogue_text("patch_urlmail");
            link_->Hide();
        } else {
            message += kel_wx_catalogue_text("patch_url");
            wxString label = address_;
            // A single "&" in a button label marks the shortcut letter. "a=1&b=2" becomes
            // "a=1&&b=2" and is displayed with one "&"; address_ keeps the unchanged form for
            // opening.
            label.Replace("&", "&&");
            link_->SetLabel(label);
        }
        message_->SetValue(message);
        // The button has been hidden or given a new label since build fitted the dialog, so the
        // controls are placed again.
        Layout();
        busy.reset();
        ShowModal();
        return;
    }
    if (result.error_text) message += "\n" + kel_wx_text(result.error_text.get());
    busy.reset();
    say(parent, message);
}

void kel_upgrade_display::build(const wxBitmap& banner) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticBitmap(this, id_picture, banner), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    message_ = new wxTextCtrl(this, id_message, wxEmptyString, wxDefaultPosition, wxSize(-1, 150),
                              wxTE_MULTILINE | wxTE_READONLY);
    column->Add(message_, 0, wxALL | wxEXPAND, 5);
    link_ = new wxButton(this, id_link, wxEmptyString);
    column->Add(link_, 0, wxALL | wxEXPAND, 5);
    link_->Bind(wxEVT_BUTTON, &kel_upgrade_display::on_link, this);
    // The dialog has no cancel button: Escape closes it as its close box
    // does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // EndModal is valid only while the dialog runs modally. Other keys are skipped on, or the
        // controls would never receive them.
        if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
    SetSizerAndFit(column);
    CentreOnParent();
}

void kel_upgrade_display::on_link(wxCommandEvent&) {
    kel_owned<kel_string> address = kel_make<kel_string>();
    // The tests run in this order and stop at the first failure, so the browser function is called
    // only for an address that passed and only if one is set; calling an empty std::function would
    // throw. A dialog without an address ends in the error message.
    if (!address || !address->set_utf8(address_.utf8_str()) || !kel_upgrade_address_allowed(address.get()) ||
        !open_in_browser || !open_in_browser(address_))
        say(this, kel_wx_catalogue_text("patch_error"));
}
