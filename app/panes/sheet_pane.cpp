// The data sheet pane: tool row, the sheet joined to its key holder and to
// the document's selection, and the three outputs.
#include "app/panes/sheet_pane.h"

#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/html/htmprint.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/document/save_dialog.h"
#include "app/panes/pane_host.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sheet/sheet_displayer.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/export/vxf_export_dialog.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "mapfiles/pagesetup/tool_pictures.h"

// clang-format off
wxBEGIN_EVENT_TABLE(tq_sheet, wxPanel)
    EVT_SIZE(tq_sheet::on_size)
    EVT_BUTTON(tq_sheet::id_save_data, tq_sheet::on_save_data)
    EVT_BUTTON(tq_sheet::id_save_map, tq_sheet::on_save_map)
    EVT_BUTTON(tq_sheet::id_print, tq_sheet::on_print)
    EVT_BUTTON(tq_sheet::id_copy, tq_sheet::on_copy)
    EVT_BUTTON(tq_sheet::id_help, tq_sheet::on_help)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // The printed sheet, offered whole: the toolkit's HTML printout names
    // pages 1 to 1 as the selection until it has laid the page out, which GTK's
    // print dialog then preselects ("Pages: 1", the first page alone). Here the
    // selection is every page, so all of them print unless the user chooses
    // others in the dialog.
    class sheet_printout : public wxHtmlPrintout {
    public:
        using wxHtmlPrintout::wxHtmlPrintout;
        // The base class must run first, since it fills in the page range that is then copied. For
        // a sheet of 3 pages the selection becomes 1 to 3, whatever the base put there.
        void GetPageInfo(int* min_page, int* max_page, int* from_page, int* to_page) override {
            wxHtmlPrintout::GetPageInfo(min_page, max_page, from_page, to_page);
            *from_page = *min_page;
            *to_page = *max_page;
        }
    };

}  // namespace

// Builds the tool row above the sheet, then connects the sheet. Both icon and host may be null:
// the pane then still shows, but without a key holder, or without a shared selection and observer.
// The sheet must exist before any of these connections is made.
tq_sheet::tq_sheet(wxWindow* parent, dg_diagicon* icon, tq_pane_host* host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      icon_(icon),
      host_(host) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxEXPAND, 0);
    auto button = [this, row](int id, int width, kel_tool_picture picture, const char* tooltip) {
        row->Add(kel_make_plain_tool_button(this, id, picture, 14, wxSize(width, 24), tooltip), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    button(id_save_data, 38, kel_tool_picture::export_tray, "tqsheet_savedata");
    button(id_save_map, 38, kel_tool_picture::image, "tqsheet_savemap");
    button(id_print, 24, kel_tool_picture::printer, "tqsheet_print");
    button(id_copy, 24, kel_tool_picture::rect, "tqsheet_copy");
    row->Add(10, 10, 0, 0, 0);
    record_text_ =
        new wxStaticText(this, id_record_text, wxEmptyString, wxDefaultPosition, wxSize(150, -1), 0, "staticText");
    row->Add(record_text_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // This spacer has proportion 1 and so takes the row's spare width, which pushes the help
    // button to the right end.
    row->Add(10, 10, 1, wxALL, 10);
    button(id_help, 24, kel_tool_picture::help, "tqdoc_help");

    // The pane is the parent window, so wxWidgets destroys the sheet with it and the pointer is
    // never deleted here.
    sheet_ = new kel_sheet_displayer(this, id_sheet);
    sheet_->set_record_label(record_text_);
    column->Add(sheet_, 1, wxEXPAND | wxALL, 2);
    SetSizer(column);
    (void)kel_wxwin_translate_labels(this);

    // A module that defines entities attaches as the key holder: its
    // entities become the rows.
    auto* module = icon_ ? dynamic_cast<tq_mod_gen*>(icon_->module()) : nullptr;
    // The cast gives null for a missing module or one of another type, and a module that isn't a
    // key holder is passed over too. The sheet then starts with no key holder.
    if (module && module->is_key_holder()) module->attach_displayer(sheet_, true);
    if (host_) sheet_->join_selection(host_->selection_dispatcher());
    if (host_) sheet_->set_observer(host_->sheet_observer());
}

// This must come before forget_icon(), which clears the icon_ tested here. It also has to happen
// in the body: own_host_ is destroyed right after it, while the child sheet lives on until the
// base class destroys its children, so the sheet may not still be joined to the host's selection
// by then.
tq_sheet::~tq_sheet() {
    if (icon_ && sheet_) sheet_->leave_selection();
    forget_icon();
}

// Runs when the icon goes and again from the destructor. Clearing icon_ before the other calls
// makes a second or nested call return at once, so the holders are detached and the window removed
// from the icon's table one time. After it, on_save_map() finds no module and does nothing.
void tq_sheet::forget_icon() {
    if (!icon_) return;
    dg_diagicon* icon = icon_;
    icon_ = nullptr;
    // The holders let the sheet go before it goes (none is told).
    if (sheet_) sheet_->detach_all();
    icon->remove_window(this);
}

// Takes the width of a vertical scroll bar off the width, and the height of a horizontal one plus
// the tool row off the height. With a client area of 400 by 300 and bars of 17, the sheet gets 383
// by 248. The lower bound of 0 keeps a tiny pane from asking for a negative size.
void tq_sheet::on_size(wxSizeEvent& event) {
    if (sheet_) {
        const wxSize client = GetClientSize();
        const int scroll_x = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
        const int scroll_y = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
        sheet_->SetSize(std::max(client.x - scroll_x, 0), std::max(client.y - scroll_y - tool_row_height, 0));
    }
    event.Skip();
}

// Gathers one name and one label per column in the same pass, so both lists have the same length
// and the text file is as wide as the clipboard text and the printed page. A pane without a sheet
// gives empty contents.
tq_sheet_contents tq_sheet::contents() const {
    tq_sheet_contents out;
    if (!sheet_) return out;
    const int columns = sheet_->GetNumberCols();
    const int rows = sheet_->GetNumberRows();
    for (int c = 0; c < columns; ++c) {
        // Grid columns count from 0 but holders from 1, and the first is the key holder with its
        // own getter. Grid column 0 therefore asks for the key holder, and grid column 2 for
        // column holder 3.
        kel_dt_holder* holder = c == 0 ? sheet_->get_key_holder() : sheet_->get_column_holder(std::uint32_t(c + 1));
        const kel_string* name = holder ? holder->get_name() : nullptr;
        // A column with no holder, or whose holder has no name, uses its label, so the header
        // never loses a field and shifts the ones after it.
        out.names.push_back(name ? name->to_utf8() : kel_utf8_of(sheet_->GetColLabelValue(c)));
        out.labels.push_back(kel_utf8_of(sheet_->GetColLabelValue(c)));
    }
    out.rows.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> cells;
        cells.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c) cells.push_back(kel_utf8_of(sheet_->GetCellValue(r, c)));
        out.rows.push_back(std::move(cells));
    }
    return out;
}

void tq_sheet::tell(const char* key) {
    const wxString text = kel_wx_catalogue_text(key);
    if (message_hook) {
        message_hook(text);
        return;
    }
    kel_wxwin_message_box(text, "Message", wxOK | wxCENTRE, this);
}

// The path is changed in place, so the caller's object carries the new extension afterwards:
// "a.csv" becomes "a.txt". If the extension can't be replaced, nothing is written, and the same
// message covers both failures.
bool tq_sheet::save_text(kel_path& path) {
    if (!path.replace_extension_text(".txt", kel_charset_win) || !tq_write_sheet_text(contents(), &path)) {
        tell("error_writing");
        return false;
    }
    return true;
}

void tq_sheet::on_save_data(wxCommandEvent&) {
    kel_owned<kel_path> path;
    // The pointer from the hook is taken over and freed here, just like the dialog's result. A
    // null from either means cancelled and ends the command without a message.
    if (save_path_hook)
        path.reset(save_path_hook());
    else
        path = tq_ask_save_path(tq_sheet_text_filter, "tqsheet_savedata", this);
    if (!path) return;
    (void)save_text(*path);
}

void tq_sheet::on_save_map(wxCommandEvent&) {
    // The module whose sheet this is (its key column may be another
    // holder: the names of a matrix's pairs).
    auto* module = icon_ ? dynamic_cast<tq_mod_gen*>(icon_->module()) : nullptr;
    dg_diagram_handler* handler = icon_ ? icon_->module_handler() : nullptr;
    // The command does nothing while the worker is busy. An icon without a handler has no worker
    // to wait for, so it goes on.
    if (!module || (handler && !handler->worker_idle())) return;
    kel_vect_list* map = module->get_output_map();
    if (!map) return;
    // The export hands back a path that this function must discard. Starting from null keeps the
    // discard valid when the export leaves the pointer untouched.
    kel_path* written = nullptr;
    (void)export_vect_list_as_vxf_with_dialog(map, &written);
    kel_object::discard(written);
}

void tq_sheet::on_copy(wxCommandEvent&) {
    // The text is built before the clipboard is opened, so other programs are locked out just for
    // the transfer. The locker closes the clipboard on each way out.
    const std::string text = tq_sheet_clipboard_text(contents());
    wxClipboardLocker open(wxTheClipboard);
    if (!open) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.c_str())));
}

void tq_sheet::on_print(wxCommandEvent&) {
    const wxString page = wxString::FromUTF8(tq_sheet_html_page(contents()).c_str());
    if (print_hook) {
        print_hook(page);
        return;
    }
    // wxPrinter doesn't delete the printout it is given, so a local object is right, as long as it
    // lives until Print() returns.
    sheet_printout printout("Printing");
    printout.SetHtmlText(page);
    wxPrintDialogData every_page;
    every_page.SetAllPages(true);
    wxPrinter printer(&every_page);
    // A cancel or a failure is the print dialog's to say.
    (void)printer.Print(this, &printout, true);
}

void tq_sheet::on_help(wxCommandEvent&) {
    kel_string topic("main_sheethelp", kel_charset_win);
    // A pane without a host passes null for the topics.
    kel_wxwin_open_help(&topic, host_ ? host_->help_topics() : nullptr);
}
