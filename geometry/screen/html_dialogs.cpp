/*
 * Builds modeless HTML dialogs and opens local help pages in the desktop's browser. Both dialog
 * functions take an assembled, placed and still hidden dialog from one helper, fill its HTML
 * window and then show it. The browser path splits off an anchor, checks the file, encodes the URL
 * and hands it to the opener, a process-wide setting kept in one static. Help page paths are built
 * from a folder, a language and a page name, with English tried second. A missing page ends in a
 * message that names the path, not in a silent return.
 */
#include "geometry/screen/html_dialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

#include "base/containers/hash_table.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"

namespace {

// The static is made on first use and returned by reference, so that kel_set_browser_opener can
// exchange it in place.
kel_browser_opener& current_opener() {
    static kel_browser_opener opener;
    return opener;
}

// The dialog centred over the window that asked for it: the parent when
// it is shown, else the window a message about the parent goes over
// (message_box.h), else the screen; kept inside that window's display.
void place_over(wxDialog* dialog, wxWindow* parent) {
    wxWindow* over = parent && parent->IsShownOnScreen() ? parent : kel_wxwin_message_parent(parent);
    if (!over) {
        dialog->CentreOnScreen();
        return;
    }
    const wxRect anchor = over->GetScreenRect();
    const wxSize size = dialog->GetSize();
    // For a window at 100,100 of 800 x 600 and a dialog of 600 x 400 this gives 200,200. A dialog
    // larger than the window gets a negative offset, which the move into the work area then
    // corrects.
    const wxPoint at(anchor.x + (anchor.width - size.x) / 2, anchor.y + (anchor.height - size.y) / 2);
    dialog->Move(kel_wxwin_moved_inside(wxRect(at, size), kel_wxwin_work_area(over)).GetPosition());
}

// The dialog with its HTML window and Cancel button, laid out and placed,
// not shown.
wxHtmlWindow* make_html_dialog(wxWindow* parent, std::uint16_t width, std::uint16_t height, std::uint8_t resizable,
                               wxDialog*& dialog) {
    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    if (resizable) style |= wxRESIZE_BORDER;
    const wxSize size(width, height);
    dialog = new wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, size, style, "dialog");
    auto* html = new wxHtmlWindow(dialog, wxID_ANY, wxDefaultPosition, size, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    // The dialog's only button closes it: labelled so, with the toolkit's
    // Cancel identifier that Escape presses.
    auto* cancel = new wxButton(dialog, wxID_CANCEL, kel_wx_text(kel_message_text("uid_close")), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(html, 1, wxEXPAND | wxALL, 2);
    column->Add(cancel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    dialog->SetSizer(column);
    dialog->SetAutoLayout(true);
    // Raises the dialog to the sizer's minimum. It has to come before placing, because place_over
    // centres by the dialog's current size.
    column->SetSizeHints(dialog);
    place_over(dialog, parent);
    // A modeless dialog is not reused: closing it ends it.
    wxDialog* window = dialog;
    // The lambda captures the local pointer by value: `dialog` is a reference to the caller's
    // variable, which is gone by the time the button is pressed.
    window->Bind(
        wxEVT_BUTTON, [window](wxCommandEvent&) { window->Destroy(); }, wxID_CANCEL);
    // The toolkit's default close handling only hides a modeless dialog, so without this each
    // closed one would stay in memory until its parent went.
    window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent&) { window->Destroy(); });
    return html;
}

// Null counts as an empty path. Without the message text, or when formatting fails, nothing is
// shown.
void tell_missing(const char* native) {
    kel_string text, path(native ? native : "");
    text.set_charset_id(kel_charset_unicode);  // any file name fits
    const kel_string* pattern = kel_message_text("wxwinutil_helpnopath");
    if (!pattern || !format(&text, pattern, &path)) return;
    kel_wxwin_message_box(kel_wx_text(&text), "Message", wxOK | wxCENTRE, nullptr);
}

}  // namespace

// ==================================================================== dialogs

bool kel_wxwin_show_html_dialog(wxWindow* parent, const kel_string* html, std::uint16_t width, std::uint16_t height,
                                std::uint8_t resizable) {
    wxDialog* dialog = nullptr;
    wxHtmlWindow* window = make_html_dialog(parent, width, height, resizable, dialog);
    window->SetPage(kel_wx_text(html));
    return dialog->Show();
}

bool kel_wxwin_show_html_file_dialog(wxWindow* parent, kel_path* page, std::uint16_t width, std::uint16_t height,
                                     std::uint8_t resizable) {
    wxDialog* dialog = nullptr;
    wxHtmlWindow* window = make_html_dialog(parent, width, height, resizable, dialog);
    // A missing page skips the loading but not the dialog, which then opens empty.
    if (page && page->is_file()) {
        if (const char* native = page->get_native_text()) {
            // A page that does not load leaves the window empty, without
            // the toolkit's own error box.
            wxLogNull quiet;
            (void)window->LoadFile(wxFileName(wxString::FromUTF8(native)));
        }
    }
    return dialog->Show();
}

// ==================================================================== help

std::string kel_file_url(const std::string& native_path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : native_path) {
        // A plain char may be signed: a byte such as 0xC3 would turn negative and index outside
        // `digits` after the shift.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 15];
        }
    }
    return url;
}

kel_browser_opener kel_set_browser_opener(kel_browser_opener opener) {
    return std::exchange(current_opener(), std::move(opener));
}

void kel_wxwin_open_help_path(kel_path* page) {
    if (!page) return;
    const char* text = page->get_native_text();
    const std::string native = text ? text : "";
    // The whole path is tried as a file first, so a file with "#" in its own name still opens.
    std::string file = native, anchor;
    // A page of the help table may name an anchor after its file.
    if (!kel_fs::is_file(file)) {
        const std::string name = kel_fs::last_component(native);
        if (const std::size_t hash = name.find('#'); hash != std::string::npos && hash > 0) {
            // For "/help/en/map.html#grid" the path has 22 characters, the name 13, and "#" stands
            // at 8 in it: 22 - 13 + 8 = 17 keeps "/help/en/map.html" and leaves "grid" as the
            // anchor. A name that starts with "#" is not split.
            file = native.substr(0, native.size() - name.size() + hash);
            anchor = name.substr(hash + 1);
        }
    }
    if (native.empty() || !kel_fs::is_file(file)) {
        tell_missing(native.c_str());
        return;
    }
    std::string url = kel_file_url(file);
    if (!anchor.empty()) url += "#" + kel_file_url(anchor).substr(7);
    const wxString address = wxString::FromUTF8(url.c_str());
    // An empty opener tests false, which selects the desktop's browser.
    const kel_browser_opener& opener = current_opener();
    // The toolkit reports a browser that cannot be started.
    (void)(opener ? opener(address) : wxLaunchDefaultBrowser(address));
}

void kel_wxwin_open_help(const kel_string* topic, const kel_hash_table* table) {
    if (!topic || !table) return;
    // The cast is unchecked: the table must hold kel_path values.
    if (auto* page = static_cast<kel_path*>(table->get_object_key(topic))) kel_wxwin_open_help_path(page);
}

kel_path* kel_help_page_path_in(const kel_path* program_folder, const char* language, const char* page) {
    // Builds the page's path under one language folder. Null when there is no program folder or
    // any component is refused.
    const auto in_language = [&](const char* code) -> kel_owned<kel_path> {
        kel_owned<kel_path> path = kel_make<kel_path>();
        if (!path || !program_folder || !path->assign(program_folder) ||
            !path->append_component_text(code, kel_charset_unicode))
            return nullptr;
        const std::string components = page ? page : "";
        std::size_t start = 0;
        while (start < components.size()) {
            // Without a further "/" the search gives npos, which the minimum turns into the text's
            // length, so the last component is taken and the loop ends. Empty components, as in
            // "a//b", are skipped.
            const std::size_t end = std::min(components.find('/', start), components.size());
            if (end > start &&
                !path->append_component_text(components.substr(start, end - start).c_str(), kel_charset_unicode))
                return nullptr;
            start = end + 1;
        }
        return path;
    };
    const char* code = language && *language ? language : "en";
    kel_owned<kel_path> own = in_language(code);
    // English replaces the page only when its file exists. Otherwise the path in the asked
    // language is returned though its file is missing, so that a caller can name it in a message.
    if (own && !own->is_file() && std::string(code) != "en")
        if (kel_owned<kel_path> english = in_language("en"); english && english->is_file()) return english.release();
    return own.release();
}

kel_path* kel_help_page_path(const char* page) {
    kel_owned<kel_path> program(kel_get_program_folder());
    if (!program) return nullptr;
    return kel_help_page_path_in(program.get(), kel_local::get_language_code(), page);
}

void kel_wxwin_show_help_page(wxWindow* parent, const char* page, std::uint8_t resizable) {
    kel_owned<kel_path> found(kel_help_page_path(page));
    const char* native = found ? found->get_native_text() : nullptr;
    if (native && kel_fs::is_file(native)) {
        (void)kel_wxwin_show_html_file_dialog(parent, found.get(), 600, 600, resizable);
        return;
    }
    const kel_string* pattern = kel_message_text("wxwinutil_helpnopath");
    // Without the message text the pattern is "%s" alone, and the box shows just the path.
    wxString text = wxString::FromUTF8(pattern ? pattern->to_utf8().c_str() : "%s");
    // When no path could be made, the page name as given stands in for it.
    text.Replace("%s", wxString::FromUTF8(native ? native : page));
    wxMessageDialog box(kel_wxwin_message_parent(parent), text, "Message", wxOK | wxCENTRE);
    box.ShowModal();
}
