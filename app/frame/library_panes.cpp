// The controller's module library panes, new user libraries and the
// layout commands of the "Windows aspect" menu.
#include <wx/aui/aui.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/library/stdlib_panel.h"
#include "app/library/user_library_file.h"
#include "app/prefs/prefs_dialog.h"
#include "base/containers/table.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/string.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"

namespace {

constexpr int library_min_side = 28;

wxAuiPaneInfo standard_library_pane() {
    return wxAuiPaneInfo()
        .CloseButton(false)
        .Dock()
        .Floatable(true)
        .CaptionVisible(true)
        .MinSize(library_min_side, library_min_side)
        .Left()
        .FloatingSize(300, 300);
}

// The name identifies the pane in saved layouts and the caption is what the user reads, so the two
// can differ. The pane starts floating; Top() matters only once it is docked.
wxAuiPaneInfo user_library_pane(const kel_string* name, const kel_string* caption) {
    return wxAuiPaneInfo()
        .CloseButton(false)
        .Float()
        .Floatable(true)
        .CaptionVisible(true)
        .Top()
        .BestSize(400, 90)
        .MinSize(library_min_side, library_min_side)
        .FloatingSize(400, 90)
        .Name(kel_wx_text(name))
        .Caption(kel_wx_text(caption));
}

// Where the next floating library opens: inside the frame's client area,
// below its menu bar, each one a step below and right of those before.
wxPoint floating_place(tq_auimain* frame) {
    // The offset starts again after eight steps: 40 with no floating pane, 130 with three, 250
    // with seven, 40 again with eight. Every floating pane counts, not just the libraries. The
    // result is in screen coordinates, as floating windows need.
    constexpr int first = 40;
    constexpr int step = 30;
    int floating = 0;
    wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (panes.Item(i).IsFloating()) ++floating;
    const int offset = first + step * (floating % 8);
    return frame->ClientToScreen(wxPoint(offset, offset));
}

// Gives a path the caller owns, or null when there is no user folder or the name can't be
// appended. The folder itself is not made here: on_new_user_library creates it,
// add_user_library_panes just lists it.
kel_owned<kel_path> libraries_folder() {
    kel_owned<kel_path> folder(kel_get_user_folder());
    if (folder && !folder->append_component_text(tq_libraries_folder, kel_charset_win)) folder.reset();
    return folder;
}

// Asked over the frame whose layout the command changes.
bool user_says_yes(const char* key, wxWindow* frame) {
    return kel_wxwin_message_box(kel_wx_catalogue_text(key), "Message", wxYES_NO | wxICON_QUESTION, frame) == wxYES;
}

kel_owned<kel_string> layout_of(wxAuiManager& aui) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (text && !text->set_utf8(aui.SavePerspective().utf8_str())) text.reset();
    return text;
}

// An unset key or missing preferences give an empty string, not null. The found flag belongs to
// the lookup just made, so it has to be read before another one.
kel_owned<kel_string> stored_layout(const char* key) {
    kel_owned<kel_string> copy = kel_make<kel_string>();
    kel_prefman* prefs = tq_app().prefs;
    if (!copy || !prefs) return copy;
    kel_string* stored = prefs->get_string(key);
    if (prefs->found && stored) (void)copy->assign(stored);
    return copy;
}

// Each floating pane goes back into its dock (side, layer, row) at the
// position it had there. The docking manager numbered that dock's panes
// again when the pane left it, so the panes that left last come back
// first: each finds its dock as it was when it left. The floating windows
// were made, and listed among the top-level windows, as the panes left.
void dock_floating_panes(wxAuiManager& aui) {
    wxAuiPaneInfoArray& panes = aui.GetAllPanes();
    std::vector<wxAuiPaneInfo*> floating;
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (panes.Item(i).IsFloating()) floating.push_back(&panes.Item(i));
    // The place in the window list stands for the moment a pane left. A pane with no listed window
    // gets the largest value and so comes back first in the descending sort.
    const auto left_at = [](const wxAuiPaneInfo* pane) {
        const int at = pane->frame ? wxTopLevelWindows.IndexOf(pane->frame) : wxNOT_FOUND;
        return at == wxNOT_FOUND ? std::numeric_limits<int>::max() : at;
    };
    std::stable_sort(floating.begin(), floating.end(),
                     [&](const wxAuiPaneInfo* a, const wxAuiPaneInfo* b) { return left_at(a) > left_at(b); });
    for (wxAuiPaneInfo* pane : floating) {
        // Room is made before the pane returns. With docked panes at 0 and 1 and a returning pane
        // remembered at 1, the docked 1 becomes 2 and the pane takes 1. Panes still floating are
        // skipped, so their remembered positions stay as they were.
        for (std::size_t i = 0; i < panes.GetCount(); ++i) {
            wxAuiPaneInfo& other = panes.Item(i);
            if (!other.IsFloating() && other.dock_direction == pane->dock_direction &&
                other.dock_layer == pane->dock_layer && other.dock_row == pane->dock_row &&
                other.dock_pos >= pane->dock_pos)
                ++other.dock_pos;
        }
        pane->Dock();
    }
}

}  // namespace

// Makes both panels as children of the frame, puts them at positions 0 and 1 of the left dock and
// then fills them with modules. The docking manager is not updated here, so the panes are laid out
// only at its next Update.
void tq_auimain_handler::add_library_panes(tq_auimain* frame) {
    if (!frame) return;
    const kel_string operators_name(tq_operators_library_name, kel_charset_win);
    const kel_string displayers_name(tq_displayers_library_name, kel_charset_win);

    frame->operators_library = new tq_stdlib(frame, wxID_ANY);
    frame->operators_library->setup(frame, &operators_name, nullptr, false);
    frame->aui.AddPane(frame->operators_library, standard_library_pane()
                                                     .Name(tq_operators_library_name)
                                                     .Caption(kel_wx_catalogue_text("oper_lib_title"))
                                                     .BestSize(400, 100)
                                                     .Layer(1)
                                                     .Row(0)
                                                     .Position(0));
    frame->displayers_library = new tq_stdlib(frame, wxID_ANY);
    frame->displayers_library->setup(frame, &displayers_name, nullptr, false);
    frame->aui.AddPane(frame->displayers_library, standard_library_pane()
                                                      .Name(tq_displayers_library_name)
                                                      .Caption(kel_wx_catalogue_text("proj_lib_title"))
                                                      .BestSize(400, 50)
                                                      .Layer(1)
                                                      .Row(0)
                                                      .Position(1));
    // An unknown name gives a pane that is not ok, and the check keeps these changes off it.
    // Position 2 puts the document after both libraries in the same dock, left at layer 1, and the
    // large proportion is its share when the dock's length is divided.
    wxAuiPaneInfo& doc_pane = frame->aui.GetPane(tq_pane_doc);
    if (doc_pane.IsOk()) {
        doc_pane.Position(2);
        doc_pane.dock_proportion = 800000;
    }

    frame->operators_library->loading = true;
    frame->displayers_library->loading = true;
    for (const tq_library_code& code : tq_operator_codes())
        (void)frame->operators_library->add_module(code.family, code.type, nullptr);
    for (const tq_library_code& code : tq_displayer_codes())
        (void)frame->displayers_library->add_module(code.family, code.type, nullptr);
    frame->operators_library->loading = false;
    frame->displayers_library->loading = false;
}

void tq_auimain_handler::add_user_library_panes(tq_auimain* frame) {
    kel_owned<kel_path> folder = libraries_folder();
    if (!frame || !folder) return;
    kel_owned<kel_table> entries(folder->list_directory(3));
    if (!entries) return;
    for (std::uint32_t i = 1; i <= entries->count(); ++i) {
        kel_owned<kel_path> entry(static_cast<kel_path*>(entries->get(i)));
        if (!entry || !entry->is_file()) continue;
        // Table entries, path components and code units are counted from 1 here, so the last
        // component, the file name, sits at the count itself. The length is tested before code
        // unit 1 is read, and names that start with a dot are skipped.
        const kel_string* name = entry->get_component(entry->get_component_count());
        if (!name || name->length() == 0 || name->get_code_unit(1) == '.') continue;
        auto* panel = new tq_stdlib(frame, wxID_ANY);
        const kel_string empty;
        // The panel starts with an empty library name. The pane's name and caption are read from
        // the panel only after the library and the names preference are loaded, so AddPane has to
        // stay last.
        panel->setup(frame, &empty, entry.get(), true);
        panel->load_library();
        panel->load_names_preference();
        frame->aui.AddPane(
            panel,
            user_library_pane(panel->library_name(), panel->display_name()).FloatingPosition(floating_place(frame)));
    }
}

// Cancelling or an empty answer leaves nothing behind, since the folder is created only after a
// name was given. The panel is set up and shown first, and its file is written at the end.
void tq_auimain_handler::on_new_user_library(wxCommandEvent&, tq_auimain* frame) {
    if (!frame) return;
    wxTextEntryDialog ask(frame, kel_wx_catalogue_text("tq_newlibname"), wxEmptyString, wxEmptyString,
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK || ask.GetValue().empty()) return;
    kel_owned<kel_string> typed = kel_make<kel_string>();
    if (!typed || !typed->set_utf8(ask.GetValue().utf8_str())) return;

    kel_owned<kel_path> folder = libraries_folder();
    if (!folder) return;
    (void)folder->create_directories();
    kel_owned<kel_path> file(tq_free_library_file(folder.get(), tq_library_file_base(typed.get())));
    if (!file) {
        // Every name is taken: nothing is made, no library is overwritten.
        kel_wxwin_message_box(kel_wx_catalogue_text("tq_lib_nofreename"), "Message", wxOK | wxICON_INFORMATION, frame);
        return;
    }
    // The pane is named after the file that was found free, not after the typed text, which
    // becomes the caption. The prefix must stay: on_show_hide_libraries recognises user library
    // panes by it.
    kel_string name(tq_user_library_prefix, kel_charset_win);
    (void)name.append(file->get_component(file->get_component_count()));
    auto* panel = new tq_stdlib(frame, wxID_ANY);
    panel->setup(frame, &name, file.get(), true);
    panel->set_display_name(typed.get());
    frame->aui.AddPane(panel, user_library_pane(&name, typed.get()).FloatingPosition(floating_place(frame)));
    frame->aui.Update();
    (void)panel->save_library();
}

void tq_auimain_handler::on_save_default_layout(wxCommandEvent&, tq_auimain* frame) {
    if (!frame || !user_says_yes("perspective_savedef", frame)) return;
    kel_owned<kel_string> text = layout_of(frame->aui);
    if (text && tq_app().prefs) (void)tq_app().prefs->set_string("tq_main_defperspective", text.get());
}

void tq_auimain_handler::on_use_default_layout(wxCommandEvent&, tq_auimain* frame) {
    if (!frame || !user_says_yes("perspective_loaddef", frame)) return;
    // When no default was ever saved this is an empty string, and it is passed on all the same.
    kel_owned<kel_string> text = stored_layout("tq_main_defperspective");
    apply_perspective(text.get(), frame);
}

void tq_auimain_handler::on_reset_layout(wxCommandEvent&, tq_auimain* frame) {
    if (!frame || !user_says_yes("perspective_resetdef", frame)) return;
    // This key is not the one on_save_default_layout writes, so saving a default does not change
    // what a reset goes back to.
    kel_owned<kel_string> text = stored_layout("tq_main_origperspective");
    apply_perspective(text.get(), frame);
}

void tq_auimain_handler::on_dock_all(wxCommandEvent&, tq_auimain* frame) {
    if (!frame || !user_says_yes("perspective_dockall", frame)) return;
    // Docking changes only the pane descriptions; Update then lays them out, and the standard
    // libraries are fitted after that, to the docked arrangement.
    dock_floating_panes(frame->aui);
    frame->aui.Update();
    tq_stdlib::fit_standard_libraries(frame, false, false);
}

void tq_auimain_handler::on_show_hide_libraries(wxCommandEvent&, tq_auimain* frame) {
    if (!frame) return;
    // The operators pane decides for all libraries. If it is hidden, the whole saved layout is
    // applied, not just the library panes; if it is shown or doesn't exist, the libraries are
    // hidden.
    wxAuiPaneInfo& operators = frame->aui.GetPane(tq_operators_library_name);
    if (operators.IsOk() && !operators.IsShown()) {
        apply_perspective(frame->saved_layout.get(), frame);
        return;
    }
    // Taken before anything is hidden: a layout saved afterwards would record the libraries as
    // hidden, and the next use of the command could not bring them back.
    frame->saved_layout = layout_of(frame->aui);
    wxAuiPaneInfoArray& panes = frame->aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        const wxString& name = panes.Item(i).name;
        if (name.StartsWith(tq_standard_library_prefix) || name.StartsWith(tq_user_library_prefix))
            panes.Item(i).Hide();
    }
    frame->aui.Update();
}

void tq_auimain_handler::on_preferences(wxCommandEvent&, tq_auimain* frame) {
    tq_prefs dialog(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The callback and the values must be in place before ShowModal, which blocks until the dialog
    // closes. The callback holds a bare pointer to this controller.
    dialog.check_now = [this](wxWindow* parent) { run_update_check(parent); };
    dialog.load_values();
    (void)dialog.ShowModal();
}

// Maps a command id to its handler. True means the id is one of these commands, not that something
// changed: the user may have answered no. False leaves the id to the caller. The event exists only
// to fit the handlers' signatures; they don't read it.
bool tq_auimain_handler::run_library_command(tq_auimain* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    switch (id) {
        case cmd_new_library:
            on_new_user_library(event, frame);
            return true;
        case cmd_layout_set_default:
            on_save_default_layout(event, frame);
            return true;
        case cmd_layout_use_default:
            on_use_default_layout(event, frame);
            return true;
        case cmd_layout_reset:
            on_reset_layout(event, frame);
            return true;
        case cmd_layout_dock_all:
            on_dock_all(event, frame);
            return true;
        case cmd_show_hide_libraries:
            on_show_hide_libraries(event, frame);
            return true;
        case cmd_preferences:
            on_preferences(event, frame);
            return true;
        default:
            return false;
    }
}
