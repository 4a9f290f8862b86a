// The data sheet pane (tq_sheet): the data sheet of one key-holder module
// (a module that defines entities: one row per entity, its column first,
// the modules that feed on it as further columns), a page of the frame's
// sheet notebook, with a tool row: save the data as text, save the map,
// print, copy, help.
//
// Model. The module attaches itself to the sheet as its key holder; the
// sheet joins the document's shared selection (rows selected here select
// the entities in the maps, and back) and tells the host's observer of
// edits. What the sheet shows leaves it in three forms (sheet_exports.h):
// a tab-separated text file (".txt" put on the name before the replace
// question), the clipboard text, and a printed HTML table whose labels
// and cells are escaped; the print dialog offers every page of it.
//
// Failures: a text file that cannot be written says "error_writing" and
// keeps the old file; a clipboard that cannot be opened gets nothing;
// cancelled dialogs change nothing.
//
// Interface thread only.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <memory>

#include "app/panes/pane_host.h"
#include "app/panes/sheet_exports.h"

class dg_diagicon;
class kel_path;
class kel_sheet_displayer;
class wxStaticText;

class tq_sheet : public wxPanel {
public:
    enum : int {
        id_help = 101,
        id_print = 102,
        id_save_data = 103,
        id_save_map = 104,
        id_copy = 105,
        id_sheet = 130,
        id_record_text = 131,
    };
    // Height of the tool row, taken from the sheet's height.
    static constexpr int tool_row_height = 35;

    // A pane in `parent` (the frame's sheet notebook) for the icon's
    // module, which becomes the sheet's key holder; the sheet joins the
    // host's selection and observer. The icon that made it keeps it in
    // its window table.
    tq_sheet(wxWindow* parent, dg_diagicon* icon, tq_pane_host* host);
    // The same with a host the pane keeps until it goes.
    tq_sheet(wxWindow* parent, dg_diagicon* icon, std::unique_ptr<tq_pane_host> host)
        : tq_sheet(parent, icon, host.get()) {
        own_host_ = std::move(host);
    }
    // The sheet leaves the selection and lets its holders go; the pane
    // leaves the icon's window table.
    ~tq_sheet() override;

    kel_sheet_displayer* sheet() const { return sheet_; }
    dg_diagicon* icon() const { return icon_; }
    // The icon is going: the module lets the sheet go.
    void forget_icon();

    // What the sheet shows now.
    tq_sheet_contents contents() const;

    // ---- buttons
    void on_save_data(wxCommandEvent& event);
    void on_save_map(wxCommandEvent& event);
    void on_print(wxCommandEvent& event);
    void on_copy(wxCommandEvent& event);
    void on_help(wxCommandEvent& event);
    void on_size(wxSizeEvent& event);

    // The text file at the path, ".txt" in place of its extension; false,
    // after the "error_writing" message, when it could not be written.
    bool save_text(kel_path& path);

    // ---- test hooks
    // Gives the path of the text file in place of the save dialog (null:
    // cancelled).
    std::function<kel_path*()> save_path_hook;
    // Receives the printed page in place of the printer.
    std::function<void(const wxString&)> print_hook;
    // Receives the message in place of the message box.
    std::function<void(const wxString&)> message_hook;

private:
    void tell(const char* key);

    wxStaticText* record_text_ = nullptr;
    kel_sheet_displayer* sheet_ = nullptr;  // child window
    dg_diagicon* icon_ = nullptr;
    tq_pane_host* host_ = nullptr;
    std::unique_ptr<tq_pane_host> own_host_;

    wxDECLARE_EVENT_TABLE();
};
