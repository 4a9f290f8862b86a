/*
 * Puts the questions of the map search to the user: what to look for, which of the objects found
 * to take, and whether to try again after finding none. kel_wxdom_search overrides hooks of
 * kel_map_search and carries values between the search settings and two dialogs, which do no
 * searching themselves. load_request() writes the settings into the request dialog and
 * ask_request() reads them back after the modal run; choose_hits() fills the result list and
 * returns the check marks in the hits. The dialogs are reused between runs and held by weak
 * references, which the hooks test before use.
 */
#include "view/map_view_dialogs/search.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "catalogue/local.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"

namespace {

// The question mark of the help buttons, 20 x 20: normal, under the
// pointer, pressed.
const char* const help_picture[] = {
    "20 20 3 1",
    ". c None",
    "# c #2050A0",
    "o c #FFFFFF",
    "....................",
    "......########......",
    "....############....",
    "...######oo######...",
    "..#####oooooo#####..",
    "..####oo####oo####..",
    ".############oo####.",
    ".###########oo#####.",
    ".##########oo######.",
    ".#########oo#######.",
    ".#########oo#######.",
    ".##################.",
    ".#########oo#######.",
    "..########oo######..",
    "..################..",
    "...##############...",
    "....############....",
    "......########......",
    "....................",
    "....................",
};

// Builds the help picture with another main colour. Only the pointers are copied, so the shared
// table stays as it is, and entry 2, the line that defines the character #, is replaced.
// colour_line must therefore define # too, as in "# c #3070E0".
wxBitmap help_bitmap(const char* colour_line) {
    const char* xpm[std::size(help_picture)];
    std::copy(std::begin(help_picture), std::end(help_picture), xpm);
    xpm[2] = colour_line;
    return wxBitmap(xpm);
}

// The three states differ only in the colour of the disc: a lighter blue under the pointer and a
// darker one while pressed.
wxBitmapButton* help_button(wxWindow* parent, int id) {
    auto* button =
        new wxBitmapButton(parent, id, help_bitmap("# c #2050A0"), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    button->SetBitmapCurrent(help_bitmap("# c #3070E0"));
    button->SetBitmapPressed(help_bitmap("# c #103070"));
    return button;
}

// Makes text fit to stand between HTML tags. Each character of the input is looked at once, so an
// ampersand that was just written is not escaped again: "a<b&c" becomes "a&lt;b&amp;c". Quotes
// stay as they are, so the result is not meant for attribute values.
wxString html_escaped(const wxString& text) {
    wxString out;
    for (const wxUniChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A modeless window of 400 x 400 showing the help page of the language,
// with a Cancel button that closes it. A missing page is said in it.
void show_help_page(wxWindow* parent, const char* page) {
    // Stays empty when the program folder is not known or a component cannot be appended; the
    // message below then names the bare page instead of a full path.
    std::string file;
    if (kel_owned<kel_path> folder(kel_get_program_folder()); folder) {
        // The path is program folder, language code, page, so each language has its own folder of
        // help pages.
        if (folder->append_component_text(kel_local::get_language_code(), kel_charset_unicode) &&
            folder->append_component_text(page, kel_charset_unicode))
            if (const char* native = folder->get_native_text()) file = native;
    }
    auto* window =
        new wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 400), wxDEFAULT_DIALOG_STYLE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* html = new wxHtmlWindow(window, wxID_ANY);
    std::error_code error;
    // With an error_code argument the test does not throw; a path that cannot be examined counts
    // as a missing page.
    if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
        html->LoadFile(wxFileName(wxString::FromUTF8(file)));
    } else {
        // Catalogue text and path are escaped because SetPage() reads its argument as HTML, where
        // a < or & in a folder name would be taken for markup.
        html->SetPage("<p>" +
                      html_escaped(kel_wx_catalogue_text("nofile") + ": " +
                                   wxString::FromUTF8(file.empty() ? page : file.c_str())) +
                      "</p>");
    }
    column->Add(html, 1, wxEXPAND | wxALL, 5);
    auto* cancel = new wxButton(window, wxID_CANCEL, "uid_cancel");
    column->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 5);
    window->SetSizer(column);
    (void)kel_wxwin_translate_labels(window);
    // The window is modeless and nobody keeps a pointer to it, so it has to destroy itself. The
    // toolkit's own Cancel handling would only hide it, and hidden windows would pile up with each
    // call for help. Destroy() puts off the deletion of a top-level window, so the handler can
    // still finish.
    window->Bind(
        wxEVT_BUTTON, [window](wxCommandEvent&) { window->Destroy(); }, wxID_CANCEL);
    // The close box needs its own handler for the same reason, since it does not press the Cancel
    // button here.
    window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent&) { window->Destroy(); });
    window->Show();
}

}  // namespace

// ==================================================================== request

kel_wxdom_searchreq::kel_wxdom_searchreq(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    Create(parent, id, title, position, size, style, "dialog");
    build_controls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    // OK and Cancel are not bound: the toolkit's standard handling ends the dialog with wxID_OK or
    // wxID_CANCEL, and ask_request() tests for the first.
    Bind(wxEVT_TEXT_ENTER, &kel_wxdom_searchreq::on_text_enter, this, id_text);
    Bind(wxEVT_BUTTON, &kel_wxdom_searchreq::on_help, this, id_help);
}

void kel_wxdom_searchreq::build_controls() {
    // Made first and so first in the tab order, although it is placed in the bottom row; the focus
    // is moved to the text field at the end.
    auto* help = help_button(this, id_help);
    help->SetToolTip(kel_wx_catalogue_text("uid_wxdoms_help"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* where = new wxStaticBoxSizer(new wxStaticBox(this, id_where, "uid_wxdoms_where"), wxVERTICAL);
    identifiers_check = new wxCheckBox(where->GetStaticBox(), id_identifiers, "uid_wxdoms_whereid");
    names_check = new wxCheckBox(where->GetStaticBox(), id_names, "uid_wxdoms_wherename");
    where->Add(identifiers_check, 0, wxALL, 5);
    where->Add(names_check, 0, wxALL, 5);
    const wxString items[] = {"uid_wxdoms_howcomplete", "uid_wxdoms_howpartial"};
    // The order of the items matters: load_request() and ask_request() take item 1 to mean a
    // partial match.
    how_choice = new wxRadioBox(this, id_how, "uid_wxdoms_how", wxDefaultPosition, wxDefaultSize, 2, items, 1,
                                wxRA_SPECIFY_COLS);
    how_choice->SetSelection(0);
    row->Add(where, 1, wxEXPAND | wxALL, 5);
    row->Add(how_choice, 1, wxEXPAND | wxALL, 5);
    top->Add(row, 0, wxEXPAND);

    auto* text_box = new wxStaticBoxSizer(new wxStaticBox(this, id_text_box, "uid_wxdoms_strlab"), wxVERTICAL);
    // Without wxTE_PROCESS_ENTER the field sends no wxEVT_TEXT_ENTER, and on_text_enter() would
    // not be called.
    text_field = new wxTextCtrl(text_box->GetStaticBox(), id_text, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
    text_box->Add(text_field, 0, wxEXPAND | wxALL, 5);
    top->Add(text_box, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(help, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->AddSpacer(20);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(top);

    SetTitle(kel_wx_catalogue_text("uid_wxdoms_searchtitle"));
    (void)kel_wxwin_translate_labels(this);
    text_field->SetFocus();
}

// The dialog only ends here; ask_request() reads the fields after the modal run, so Enter and the
// OK button give the same result.
void kel_wxdom_searchreq::on_text_enter(wxCommandEvent&) { EndModal(wxID_OK); }

void kel_wxdom_searchreq::on_help(wxCommandEvent&) { show_help_page(this, "wxdomsearch.htm"); }

// ==================================================================== result

kel_wxdom_searchres::kel_wxdom_searchres(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    Create(parent, id, title, position, size, style, "dialog");
    // Unlike the request dialog this one is not fitted to its controls: the list takes up the
    // spare height, so the size passed in is kept.
    build_controls();
    Bind(wxEVT_BUTTON, &kel_wxdom_searchres::on_back, this, id_back);
    Bind(wxEVT_BUTTON, &kel_wxdom_searchres::on_select_all, this, id_all);
    Bind(wxEVT_BUTTON, &kel_wxdom_searchres::on_select_none, this, id_none);
    Bind(wxEVT_BUTTON, &kel_wxdom_searchres::on_help, this, id_help);
}

void kel_wxdom_searchres::build_controls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The list is made without a sorting style, so rows stay in the order they were appended;
    // choose_hits() relies on this to match rows with hits.
    list = new wxCheckListBox(this, id_list);
    top->Add(list, 1, wxEXPAND | wxALL, 5);

    auto* choose = new wxBoxSizer(wxHORIZONTAL);
    choose->Add(help_button(this, id_help), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    choose->AddStretchSpacer(1);
    choose->Add(new wxButton(this, id_all, "uid_wxdoms_all"), 0, wxALL, 5);
    choose->Add(new wxButton(this, id_none, "uid_wxdoms_none"), 0, wxALL, 5);
    top->Add(choose, 0, wxEXPAND);

    auto* info = new wxStaticText(this, id_info, "uid_wxdoms_resinfo");
    top->Add(info, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, id_back, "uid_wxdoms_back"), 0, wxALL, 5);
    buttons->AddSpacer(20);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizer(top);

    back_requested = false;
    SetTitle(kel_wx_catalogue_text("uid_wxdoms_searchtitle"));
    (void)kel_wxwin_translate_labels(this);
    // The hint is a sentence: it wraps within the dialog's width.
    info->Wrap(GetClientSize().x - 10);
    Layout();
}

void kel_wxdom_searchres::on_select_all(wxCommandEvent&) {
    for (unsigned i = 0; i < list->GetCount(); ++i) list->Check(i, true);
}

void kel_wxdom_searchres::on_select_none(wxCommandEvent&) {
    for (unsigned i = 0; i < list->GetCount(); ++i) list->Check(i, false);
}

// Back and Cancel end the dialog with the same code, so the flag is the only thing that tells them
// apart. It has to be set before EndModal(), because choose_hits() reads it once the modal run is
// over.
void kel_wxdom_searchres::on_back(wxCommandEvent&) {
    back_requested = true;
    EndModal(wxID_CANCEL);
}

void kel_wxdom_searchres::on_help(wxCommandEvent&) { show_help_page(this, "wxdomsearch2.htm"); }

// ==================================================================== search

kel_wxdom_search::kel_wxdom_search(kel_wxdom* canvas) : kel_map_search(canvas), canvas_(canvas) {
    wxWindow* parent = canvas ? canvas->GetParent() : nullptr;
    request_dialog = new kel_wxdom_searchreq(parent, kel_wxdom_searchreq::id_dialog, "domsearch");
    result_dialog = new kel_wxdom_searchres(parent, kel_wxdom_searchres::id_dialog, "domres");
    // The earlier value of valid is kept in the condition, so a failure already recorded by the
    // base class is not overwritten.
    valid = valid && request_dialog && result_dialog;
}

kel_wxdom_search::~kel_wxdom_search() {
    // Hidden dialogs go at once; the weak references are null when the
    // parent window destroyed them first.
    delete request_dialog.get();
    delete result_dialog.get();
}

// Falls back to the canvas when it has no parent, and returns null without a canvas, in which case
// show_busy() does nothing.
wxWindow* kel_wxdom_search::cursor_window() const {
    if (!canvas_) return nullptr;
    wxWindow* parent = canvas_->GetParent();
    return parent ? parent : canvas_;
}

// The counterpart of ask_request(), which does not load the settings itself: without this call the
// request dialog opens with whatever it last held.
void kel_wxdom_search::load_request() {
    kel_wxdom_searchreq* dialog = request_dialog.get();
    if (!dialog) return;
    dialog->text_field->SetValue(kel_wx_text(&text));
    dialog->identifiers_check->SetValue(in_identifiers);
    dialog->names_check->SetValue(in_names);
    dialog->how_choice->SetSelection(partial ? 1 : 0);
}

bool kel_wxdom_search::ask_request() {
    kel_wxdom_searchreq* dialog = request_dialog.get();
    // A dialog that has gone counts as a cancelled request, and the settings stay as they were.
    if (!dialog) return false;
    kel_wxwin_center_window(dialog, kel_wxwin_find_root_frame(canvas_));
    dialog->text_field->SetFocus();
    const int result = dialog->ShowModal();
    // What the user left in the dialog is kept, whatever the answer.
    const wxString typed = dialog->text_field->GetValue();
    kel_string value(typed.utf8_str().data(), kel_charset_win);
    if (value.valid)
        (void)text.assign(&value);
    else
        text.clear();
    in_identifiers = dialog->identifiers_check->GetValue();
    in_names = dialog->names_check->GetValue();
    partial = dialog->how_choice->GetSelection() == 1;
    return result == wxID_OK;
}

bool kel_wxdom_search::ask_search_again() {
    const wxString question = kel_wx_catalogue_text("uid_wxdoms_nothing");
    // A hook replaces the message box completely, and its return value is the answer: true means
    // search again.
    if (question_hook) return question_hook(question);
    return wxMessageBox(question, "Message", wxYES_NO, canvas_) == wxYES;
}

// Each hit becomes one row, checked at first, so a plain OK takes them all. Only OK writes to the
// hits: with three hits and the second unchecked, their flags become true, false, true. After Back
// or Cancel the hits are returned untouched.
kel_search_choice kel_wxdom_search::choose_hits(std::vector<kel_search_hit>& hits) {
    kel_wxdom_searchres* dialog = result_dialog.get();
    if (!dialog) return kel_search_choice::cancel;
    dialog->list->Clear();
    for (const kel_search_hit& hit : hits) {
        const int row = dialog->list->Append(wxString::FromUTF8(hit.line.c_str()));
        dialog->list->Check(static_cast<unsigned>(row), true);
    }
    // The dialog is reused, so a flag left from an earlier Back would make a later Cancel look
    // like Back.
    dialog->back_requested = false;
    kel_wxwin_center_window(dialog, kel_wxwin_find_root_frame(canvas_));
    const int result = dialog->ShowModal();
    if (result == wxID_OK) {
        // Row i belongs to hit i. The second bound keeps the loop within the list should it hold
        // fewer rows than there are hits.
        for (std::size_t i = 0; i < hits.size() && i < dialog->list->GetCount(); ++i)
            hits[i].checked = dialog->list->IsChecked(static_cast<unsigned>(i));
        return kel_search_choice::ok;
    }
    return dialog->back_requested ? kel_search_choice::back : kel_search_choice::cancel;
}

// Calls are expected in pairs: the hourglass stays on the window until a call with false puts the
// standard cursor back.
void kel_wxdom_search::show_busy(bool busy) {
    if (wxWindow* window = cursor_window()) window->SetCursor(busy ? *wxHOURGLASS_CURSOR : *wxSTANDARD_CURSOR);
}
