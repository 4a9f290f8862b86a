/*
 * Makes the main frames, carries out their menu commands, opens documents in them and closes them.
 * The list frames_ is the state behind most of this: the window menus, the search for a document
 * already open, the untitled numbers and the stored list of start-up documents are worked out from
 * it, so the moment a frame enters or leaves it matters. Preferences come from tq_app().prefs,
 * which may be null. A preference getter sets prefs->found, so found has to be read before the
 * next getter is called.
 */
#include "app/frame/controller.h"

#include <wx/aui/aui.h>
#include <wx/display.h>
#include <wx/utils.h>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/document/document_file.h"
#include "app/frame/app_context.h"
#include "app/frame/main_frame.h"
#include "app/frame/program_pictures.h"
#include "app/frame/window_geometry.h"
#include "app/library/stdlib_panel.h"
#include "app/panes/map_pane.h"
#include "app/update/licence_info.h"
#include "app/update/update_check.h"
#include "app/update/upgrade_display.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/messages/about.h"

namespace {

constexpr int first_doc_pane_side = 400;
constexpr int minimum_side = 200;

// The manager's layout text as a string of the program; null when it
// cannot be made.
kel_owned<kel_string> layout_text(wxAuiManager& aui) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (text && !text->set_utf8(aui.SavePerspective().utf8_str())) text.reset();
    return text;
}

}  // namespace

// Frames still listed are not destroyed here. They lose their pointer to this handler, which would
// dangle once it is gone.
tq_auimain_handler::~tq_auimain_handler() {
    stop_star_link();
    for (tq_auimain* frame : frames_) frame->controller = nullptr;
}

tq_auimain* tq_auimain_handler::new_frame(purpose made_for) {
    wxBusyCursor busy;
    auto* frame = new tq_auimain(nullptr, tq_id_frame, wxEmptyString, wxDefaultPosition, wxSize(400, 400));
    frame->controller = this;
    // Listed before it is built, because build_frame ends by refilling the window menus from
    // frames_, and the new frame must appear there. Showing the frame is left to the caller.
    frames_.push_back(frame);
    build_frame(frame, made_for);
    return frame;
}

void tq_auimain_handler::build_frame(tq_auimain* frame, purpose made_for) {
    if (!frame) return;
    kel_prefman* prefs = tq_app().prefs;
    // The menus come first: fill_recent_menu below looks for its submenu in the frame's menu bar
    // and does nothing without one.
    build_menus(frame);
    frame->SetIcon(tq_program_icons().GetIcon(32));
    // A long tooltip set and cleared at once, so that the frame's later
    // tooltips get room for long lines.
    frame->SetToolTip(wxString(87, 'M') + "\nLine");
    frame->SetToolTip(wxString());
    if (frame->doc) frame->doc->set_controller(this);
    add_library_panes(frame);
    add_user_library_panes(frame);
    fill_recent_menu(frame);
    // The stored place may lie on a display that is no longer there, so tq_keep_on_screen follows
    // at once and corrects what was restored.
    restore_window_geometry("tq_mainwin_pos", frame, prefs);
    tq_keep_on_screen(frame);
    frame->aui.Update();
    apply_first_layout(frame, prefs);
    if (made_for == purpose::new_document && frame->doc) {
        frame->doc->start_new_document();
    } else if (tq_diagram_handler* h = frame->doc ? frame->doc->handler() : nullptr) {
        // A frame made to receive a file holds no work of its own yet, so it starts as saved and
        // with nothing to recompute.
        h->mark_saved();
        h->set_needs_recompute_flag(false);
    }
    frame->track_geometry = true;
    bool geometry_stored = false;
    if (prefs) {
        (void)prefs->get_string("tq_mainwin_pos");
        // The text was applied further up. It is asked for again just for found, which later
        // preference calls have changed since.
        geometry_stored = prefs->found;
    }
    if (!geometry_stored) {
        // The whole work area first: a desktop without a window manager
        // does not maximize, and the frame still covers the screen there.
        const int display = wxDisplay::GetFromWindow(frame);
        // A window the toolkit can place on no display gives wxNOT_FOUND; display 0 is taken then.
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        if (!area.IsEmpty()) frame->SetSize(area);
        frame->Maximize();
    }
    auto store_geometry = [frame](wxEvent& event) {
        // An iconized frame is left out, since its rectangle is not one to come back to at the
        // next start.
        if (frame->track_geometry && !frame->IsIconized())
            save_window_geometry("tq_mainwin_pos", frame, tq_app().prefs);
        // Without Skip the event would end here, and the toolkit's own handling of size and move,
        // such as laying out the panes, would not see it.
        event.Skip();
    };
    frame->Bind(wxEVT_SIZE, store_geometry);
    frame->Bind(wxEVT_MOVE, store_geometry);
    if (frame->doc) frame->doc->update_captions();
    refresh_window_menus();
}

void tq_auimain_handler::save_window_geometry(const char* key, wxWindow* window, kel_prefman* prefs) {
    if (!key || !window || !prefs) return;
    tq_window_geometry geometry;
    const wxRect rect = window->GetRect();
    geometry.x = rect.x;
    geometry.y = rect.y;
    geometry.width = rect.width;
    geometry.height = rect.height;
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    // The window may be something other than a top-level one; the cast is null then and it is
    // stored as not maximized.
    geometry.maximized = top && top->IsMaximized();
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (text && text->set_text(geometry.format().c_str(), kel_charset_win)) (void)prefs->set_string(key, text.get());
}

void tq_auimain_handler::restore_window_geometry(const char* key, wxWindow* window, kel_prefman* prefs) {
    if (!key || !window || !prefs) return;
    kel_string* stored = prefs->get_string(key);
    if (!prefs->found || !stored) return;
    tq_window_geometry current;
    const wxRect rect = window->GetRect();
    current.x = rect.x;
    current.y = rect.y;
    current.width = rect.width;
    current.height = rect.height;
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    current.maximized = top && top->IsMaximized();
    // The window's present geometry is the base the stored text is read over, which is why it is
    // collected first.
    const tq_window_geometry wanted = current.read_over(stored->get_text());
    window->Move(wanted.x, wanted.y);
    window->SetSize(wanted.width, wanted.height);
    // Maximizing comes after the move and the resize, so that the window has the wanted place and
    // size to return to when the user ends the maximized state.
    if (top && wanted.maximized) top->Maximize();
}

namespace {

// A path from the text of a command line or the preferences.
kel_owned<kel_path> path_of_text(const char* text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    // Null, empty and unusable texts all give a null path, which the callers take as no document.
    // An empty part in the list of start-up documents is skipped this way.
    if (!path || !text || !*text || !path->set_utf8_text(text, kel_path::slash_style)) return nullptr;
    return path;
}

// The shortcuts of the menu's labels (and its submenus'), each added to
// the entries unless its keys are there already.
void add_label_shortcuts(wxMenu* menu, std::vector<wxAcceleratorEntry>& entries) {
    if (!menu) return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        // Submenus are walked before the item's own shortcut is looked at, so the entries of
        // nested menus join the same vector.
        if (item->GetSubMenu()) add_label_shortcuts(item->GetSubMenu(), entries);
        // GetAccel makes a new object that the caller must delete, hence the unique_ptr. It is
        // null for an item without a shortcut.
        const std::unique_ptr<wxAcceleratorEntry> shortcut(item->GetAccel());
        if (!shortcut || !shortcut->IsOk()) continue;
        // Only flags and key are compared, not the command: the first entry for a key combination
        // wins, and a later one is dropped even when it stands for another command.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const wxAcceleratorEntry& e) {
            return e.GetFlags() == shortcut->GetFlags() && e.GetKeyCode() == shortcut->GetKeyCode();
        });
        if (!known) entries.emplace_back(shortcut->GetFlags(), shortcut->GetKeyCode(), item->GetId());
    }
}

// Said over the window that asked, else over the frame holding the
// document.
void say_already_open(wxWindow* over) {
    kel_wxwin_message_box(kel_wx_catalogue_text("err_doc_already_opened"), "Message", wxOK | wxICON_INFORMATION, over);
}

}  // namespace

// The labels given here are catalogue keys. They are translated in one pass once the bar is on the
// frame, and the shortcuts are collected after that, because it is the translated labels that
// carry them.
void tq_auimain_handler::build_menus(tq_auimain* frame) {
    if (!frame) return;
    auto* file = new wxMenu;
    file->Append(cmd_new, "menu_file_new");
    file->Append(cmd_new_library, "menu_file_newlib");
    file->Append(cmd_open, "menu_file_open");
    file->Append(cmd_save, "menu_file_save");
    file->Append(cmd_save_as, "menu_file_save_as");
    // The submenu's item gets an id of its own so that fill_recent_menu can find it in the bar.
    // The submenu starts empty and is filled there.
    file->AppendSubMenu(new wxMenu, "menu_file_recentdoc")->SetId(cmd_recent);
    file->AppendSeparator();
    file->Append(cmd_print, "menu_file_print");
    file->Append(cmd_preferences, "menu_file_pref");
    file->AppendSeparator();
    file->Append(cmd_close, "menu_file_close");
    file->Append(cmd_quit, "menu_file_quit");
    auto* layouts = new wxMenu;
    layouts->Append(cmd_layout_set_default, "menu_persp_setdef");
    layouts->Append(cmd_layout_use_default, "menu_persp_getdef");
    layouts->Append(cmd_layout_reset, "menu_persp_resetdef");
    layouts->Append(cmd_layout_dock_all, "menu_persp_dockall");
    layouts->AppendSeparator();
    layouts->Append(cmd_show_hide_libraries, "menu_persp_showhidetools");
    auto* edit = new wxMenu;
    edit->Append(cmd_undo_all_moves, "menu_edit_undo_all_move");
    // The frame keeps this pointer for fill_window_menu, while the menu itself belongs to the bar
    // it is appended to.
    frame->window_menu = new wxMenu;
    auto* help = new wxMenu;
    help->Append(cmd_help, "menu_help_begin");
    help->AppendSeparator();
    help->Append(cmd_about, "menu_tq_help_about");
    help->Append(cmd_licences, "menu_help_licence");
    auto* bar = new wxMenuBar;
    bar->Append(file, "menu_file");
    bar->Append(layouts, "menu_persp");
    bar->Append(edit, "menu_edit");
    bar->Append(frame->window_menu, "menu_win");
    bar->Append(help, "menu_help");
    frame->SetMenuBar(bar);
    (void)kel_wxwin_translate_labels(frame);

    // These entries stand first and so take precedence: a label that also carries Ctrl+N adds
    // nothing, because add_label_shortcuts finds the combination already present.
    std::vector<wxAcceleratorEntry> keys = {
        {wxACCEL_CTRL, 'N', cmd_new},
        {wxACCEL_CTRL, 'O', cmd_open},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', cmd_save_as},
        {wxACCEL_CTRL, 'W', cmd_close},
        {wxACCEL_CTRL, 'P', cmd_print},
        {wxACCEL_CTRL, 'Q', cmd_quit},
        {wxACCEL_CTRL, 'H', cmd_help},
    };
    // The shortcuts the labels carry ("Save\tCtrl-S") join the table: the
    // toolkit offers a key to the focused window before its menu shortcuts,
    // and the diagram keeps the keys it is given.
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) add_label_shortcuts(bar->GetMenu(i), keys);
    frame->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    // One handler serves the whole menu bar and the accelerator table. An id that run_command does
    // not know is skipped, so that other handlers can still take it.
    frame->Bind(wxEVT_MENU, [this, frame](wxCommandEvent& event) {
        if (!run_command(frame, event.GetId())) event.Skip();
    });
}

// True means that the id was recognised, not that something happened: a cancelled file choice or a
// missing pane also answers true. False is left for ids that no case, library command or menu
// range claims.
bool tq_auimain_handler::run_command(tq_auimain* frame, int id) {
    switch (id) {
        case cmd_new:
            if (tq_auimain* made = new_frame(purpose::new_document)) made->Show();
            return true;
        case cmd_open: {
            kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
            if (!tool) return true;
            tool->clear_filters();
            if (!tool->add_filter("filtool_ext_diagandmap")) return true;
            kel_local* catalogue = kel_local::current.load();
            kel_path* chosen =
                tool->ask_open_path(catalogue ? catalogue->get_text("tqmain_opendiag") : nullptr, nullptr);
            kel_owned<kel_path> path(chosen ? kel_new_copy(chosen) : nullptr);
            if (path && path->is_file()) (void)open_document(path.get(), frame);
            return true;
        }
        case cmd_save:
            if (frame && frame->doc) frame->doc->save();
            return true;
        case cmd_save_as:
            if (frame && frame->doc) frame->doc->save_as();
            return true;
        case cmd_print:
            if (tq_draw* pane = current_map_pane(frame)) {
                wxCommandEvent event;
                pane->on_print(event);
            }
            return true;
        case cmd_undo_all_moves:
            if (tq_draw* pane = current_map_pane(frame)) pane->undo_all_moves();
            return true;
        case cmd_help:
            show_help();
            return true;
        case cmd_about:
            show_about();
            return true;
        case cmd_close:
            // Close(false) does not force the frame: the close can be refused, for instance when
            // the user cancels the question about saving.
            if (frame) frame->Close(false);
            return true;
        case cmd_quit:
            (void)quit();
            return true;
        case cmd_licences:
            on_software_licences();
            return true;
        default:
            if (run_library_command(frame, id)) return true;
            // Ids 701 to 720 stand for places in frames_: 703 gives n = 3 and raises frames_[2].
            // The size is checked because the list may hold fewer frames than the id asks for.
            if (id > 700 && id <= 720) {
                const std::size_t n = static_cast<std::size_t>(id - 700);
                if (n <= frames_.size()) kel_wxwin_raise_window(frames_[n - 1]);
                return true;
            }
            // The number after 500 is the number in the preference key, so 502 reads "recent2". A
            // missing entry gives null, and nothing is opened.
            if (id > 500 && id <= 500 + recent_menu_items) {
                if (kel_owned<kel_path> path = get_recent(tq_app().prefs, id - 500))
                    (void)open_document(path.get(), frame);
                return true;
            }
            return false;
    }
}

tq_draw* tq_auimain_handler::current_map_pane(tq_auimain* frame) {
    wxWindow* pane = nullptr;
    if (frame && frame->doc) (void)frame->doc->find_map_pane(0, &pane, nullptr);
    // The cast gives null both when no map pane was found and when the window found is of another
    // class, so the callers need a single test.
    return dynamic_cast<tq_draw*>(pane);
}

void tq_auimain_handler::show_help() {
    kel_owned<kel_string> topic = kel_make<kel_string>();
    if (topic && topic->set_text("main_beginner", kel_charset_win))
        kel_wxwin_open_help(topic.get(), tq_app().help_topics);
}

void tq_auimain_handler::show_about() {
    kel_owned<kel_string> caption = kel_make<kel_string>();
    if (!caption || !caption->set_text("aabout", kel_charset_win)) return;
    kel_local* catalogue = kel_local::current.load();
    // The picture is a local that lasts until ShowModal has returned, so the lines handed to the
    // box stay valid while it is on screen.
    const tq_xpm_picture picture(tq_splash_picture().ConvertToImage());
    auto* about = new kel_about(nullptr, wxID_ANY, caption.get(), wxDefaultPosition, wxSize(460, 300),
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    about->set_content(catalogue ? catalogue->get_text("tq_title") : nullptr,
                       catalogue ? catalogue->get_text("about_text") : nullptr, picture.lines(), nullptr);
    about->ShowModal();
    about->Destroy();
}

// Finds a frame whose document has not been worked on, so that open_document can use it instead of
// leaving an empty window beside the new one.
tq_auimain* tq_auimain_handler::find_untouched_frame() const {
    for (tq_auimain* frame : frames_)
        if (frame->doc && frame->doc->handler() && frame->doc->handler()->untouched) return frame;
    return nullptr;
}

tq_auimain* tq_auimain_handler::open_document(kel_path* path, wxWindow* asker) {
    if (!path) return nullptr;
    // Checked before a frame is chosen, so that one file is not held by two frames that could each
    // save over the other's work.
    if (is_document_open(path)) {
        say_already_open(asker ? asker : frame_of_document(path));
        return nullptr;
    }
    tq_auimain* frame = find_untouched_frame();
    if (!frame) return open_in_new_frame(path, asker);
    // When loading fails here, the untouched frame stays as a window of the program. A frame made
    // just for the file is closed again by open_in_new_frame.
    if (!frame->doc->open_path(path, asker)) return nullptr;
    frame->Show();
    frame->Raise();
    return frame;
}

// Answers whether the frame may close. Without can_veto the question about saving is not put,
// since a refusal would have no effect.
bool tq_auimain_handler::on_close_frame(tq_auimain* frame, bool can_veto) {
    if (can_veto && !ask_save_before_close(frame)) return false;
    kel_prefman* prefs = tq_app().prefs;
    // Written while the closing frame is still listed, so that the document of the last frame
    // closed is there at the next start. During quit the list has been written already, with all
    // the frames in it.
    if (!quitting_) save_startup_documents(prefs);
    frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
    refresh_window_menus();
    // What follows concerns the last frame, closed other than by quit. A new frame made here keeps
    // the program running although the old one goes.
    if (quitting_ || !frames_.empty() || !prefs) return true;
    // The getter stands left of && on purpose: it has to run before found is read. A preference
    // that is not stored counts as no question.
    const bool ask = prefs->get_bool("tq_diagcheckexitlastclose") && prefs->found;
    if (ask) {
        const int answer = kel_wxwin_message_box(kel_wx_catalogue_text("uid_tqpref_diagaskexitlastclose"), "Message",
                                                 wxYES_NO | wxICON_QUESTION, frame);
        if (answer != wxYES) {
            if (tq_auimain* made = new_frame(purpose::new_document)) made->Show();
            return true;
        }
    }
    const bool exit_on_last = prefs->get_bool("tq_diagexitlastclose");
    // Only a stored false opens a new document here; without a stored value the last frame closes
    // and none replaces it.
    if (prefs->found && !exit_on_last)
        if (tq_auimain* made = new_frame(purpose::new_document)) made->Show();
    return true;
}

bool tq_auimain_handler::quit() {
    // The list is written before the first frame closes. quitting_ then keeps on_close_frame from
    // writing it again with fewer documents each time.
    save_startup_documents(tq_app().prefs);
    quitting_ = true;
    bool all = true;
    // The loop runs over a copy, because frames are taken out of frames_ while it goes on.
    for (tq_auimain* frame : std::vector<tq_auimain*>(frames_)) {
        // A refused close keeps that frame; the others still close.
        if (!frame->Close(false)) {
            all = false;
            continue;
        }
        // Gone from the list at once, so that its later destruction does
        // not write the list again without it.
        frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
    }
    // Reset even after a refused close: the program goes on with the frames that stayed, and their
    // later closing must store the list again.
    quitting_ = false;
    return all;
}

tq_auimain* tq_auimain_handler::open_in_new_frame(kel_path* path, wxWindow* asker) {
    tq_auimain* frame = new_frame();
    if (!frame) return nullptr;
    // The frame is shown only once the document is in it. A null result tells the caller that no
    // frame was kept for the path.
    if (frame->doc && frame->doc->open_path(path, asker)) {
        frame->Show();
        return frame;
    }
    frame->Close(false);
    return nullptr;
}

tq_auimain* tq_auimain_handler::open_command_line_document(const char* text) {
    kel_owned<kel_path> path = path_of_text(text);
    if (!path) return nullptr;
    // Null is also the answer for a document already open; the start-up then goes on to its next
    // choice.
    if (is_document_open(path.get())) {
        say_already_open(frame_of_document(path.get()));
        return nullptr;
    }
    return open_in_new_frame(path.get());
}

tq_auimain* tq_auimain_handler::open_startup_documents(kel_prefman* prefs) {
    if (!prefs) return nullptr;
    kel_string* stored = prefs->get_string("tq_startupdocuments");
    if (!prefs->found || !stored) return nullptr;
    // The list is copied to a string of its own, since each frame made in the loop calls the
    // preferences again while the rest of the list is still to be read.
    const std::string list = stored->get_text();
    tq_auimain* last = nullptr;
    std::size_t start = 0;
    while (start < list.size()) {
        // For "a;b;" the first part ends at 1 and the next starts at 2; the second ends at 3, and
        // start = 4 ends the loop. A last part without ";" runs to the end of the text.
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(start, end - start);
        start = end + 1;
        kel_owned<kel_path> path = path_of_text(part.c_str());
        // Files that have been moved or deleted since are passed over silently, and a path listed
        // twice is opened once.
        if (!path || !path->is_file() || is_document_open(path.get())) continue;
        last = open_in_new_frame(path.get());
    }
    return last;
}

// Closes without asking about unsaved work. The frame is forgotten while its document can still be
// read for the start-up list, and loses its controller before Destroy, so that its destruction
// finds no handler to call back.
void tq_auimain_handler::close_frame(tq_auimain* frame) {
    if (!frame) return;
    forget_frame(frame);
    frame->controller = nullptr;
    frame->Destroy();
}

void tq_auimain_handler::save_startup_documents(kel_prefman* prefs) const {
    if (!prefs) return;
    std::string list;
    // Documents without a path are left out. When no frame has one, an empty list replaces the
    // stored one, and the next start finds nothing to reopen.
    for (const tq_auimain* frame : frames_)
        if (frame->doc && frame->doc->path())
            list += std::string(const_cast<kel_path*>(frame->doc->path())->get_native_text()) + ";";
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (text && text->set_text(list.c_str(), kel_charset_win))
        (void)prefs->set_string("tq_startupdocuments", text.get());
}

void tq_auimain_handler::forget_frame(tq_auimain* frame) {
    // A frame no longer listed was taken out by on_close_frame or quit, after the list had been
    // stored. Writing it again now would lose that frame's document.
    if (std::find(frames_.begin(), frames_.end(), frame) != frames_.end()) save_startup_documents(tq_app().prefs);
    frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
    refresh_window_menus();
}

bool tq_auimain_handler::is_map_file(const kel_path* path) const { return tq_is_map_path(path); }

bool tq_auimain_handler::is_document_open(const kel_path* path) const { return frame_of_document(path) != nullptr; }

// Gives the smallest number from 1 up that no other untitled document holds: with 1, 2 and 4 taken
// the answer is 3. The asking document is left out, so its own number does not stand in its way.
std::uint32_t tq_auimain_handler::free_untitled_number(const tq_doc* asking) const {
    std::vector<std::uint32_t> held;
    for (const tq_auimain* frame : frames_)
        if (frame->doc && frame->doc != asking && !frame->doc->path()) held.push_back(frame->doc->untitled_number());
    std::uint32_t number = 1;
    while (std::find(held.begin(), held.end(), number) != held.end()) ++number;
    return number;
}

tq_auimain* tq_auimain_handler::frame_of_document(const kel_path* path) const {
    // A null path matches no frame, so an untitled document never counts as already open.
    if (!path) return nullptr;
    for (tq_auimain* frame : frames_)
        if (frame->doc && frame->doc->path() && frame->doc->path()->equals(path)) return frame;
    return nullptr;
}

void tq_auimain_handler::apply_perspective(const kel_string* text, tq_auimain* frame) {
    if (!text || !frame) return;
    wxAuiManager& aui = frame->aui;
    wxAuiPaneInfoArray& panes = aui.GetAllPanes();
    // Copies, not references: LoadPerspective changes the pane records in place, and hides panes
    // that the text does not name.
    std::vector<wxAuiPaneInfo> before;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) before.push_back(panes.Item(i));
    (void)aui.LoadPerspective(kel_wx_text(text), false);
    for (const wxAuiPaneInfo& old : before) {
        wxAuiPaneInfo& now = aui.GetPane(old.name);
        // A pane can be missing under its old name; GetPane then answers with a record that is not
        // Ok and must not be changed.
        if (!now.IsOk()) continue;
        const wxSize size = now.window ? now.window->GetSize() : wxSize();
        // A pane that the layout leaves hidden or without any width or height gets its former
        // record back, so that a layout text that does not know it cannot make it vanish.
        if (!now.IsShown() || size.x == 0 || size.y == 0) {
            wxWindow* window = now.window;
            wxFrame* floating = now.frame;
            now = old;
            // The window and floating frame in use now are put back over the copied record, whose
            // own pointers date from before the layout was loaded.
            now.window = window;
            now.frame = floating;
        } else {
            // The layout text carries captions too, as they were when it was saved. The present
            // one is kept, so that the title or language of that time does not return.
            now.Caption(old.caption);
        }
    }
    // LoadPerspective was told not to update, so the corrected panes are laid out here in one go.
    aui.Update();
}

void tq_auimain_handler::apply_first_layout(tq_auimain* frame, kel_prefman* prefs) {
    if (!frame || !frame->doc) return;
    if (prefs) {
        kel_string* stored = prefs->get_string("tq_main_defperspective");
        if (prefs->found && stored && stored->length() > 0) {
            kel_owned<kel_string> copy(kel_new_copy(stored));
            apply_perspective(copy.get(), frame);
            tq_stdlib::fit_standard_libraries(frame, true, true);
            return;
        }
    }
    wxAuiPaneInfo& pane = frame->aui.GetPane(frame->doc);
    // The first Update has to give the document pane at least 400 by 400. The minimum then drops
    // to 200, so that the user can make the pane smaller than its first size.
    pane.MinSize(first_doc_pane_side, first_doc_pane_side);
    frame->aui.Update();
    pane.MinSize(minimum_side, minimum_side);
    frame->aui.Update();
    tq_stdlib::fit_standard_libraries(frame, true, false);
    // With preferences, the layout just built is stored as the default, and the next frame takes
    // the branch above. Without them each frame is laid out afresh.
    if (!prefs) return;
    kel_owned<kel_string> text = layout_text(frame->aui);
    if (!text) return;
    (void)prefs->set_string("tq_main_defperspective", text.get());
    (void)prefs->set_string("tq_main_origperspective", text.get());
}

bool tq_auimain_handler::autosave_tick(tq_auimain* frame, std::time_t now) {
    tq_doc* doc = frame ? frame->doc : nullptr;
    tq_diagram_handler* h = doc ? doc->handler() : nullptr;
    // No backup while a computation runs or the worker is busy, nor for an unchanged document or
    // one without a path.
    if (!h || !h->modified || h->computing || !h->worker_idle() || !doc->path()) return false;
    if (kel_prefman* prefs = tq_app().prefs) {
        const bool allowed = prefs->get_bool("tq_diagautosave");
        // A preference that was never stored leaves the backups on; only a stored false stops
        // them.
        if (prefs->found && !allowed) return false;
    }
    // The interval must be exceeded: at exactly backup_interval seconds after the last save
    // nothing is written yet.
    if (now - doc->last_save_time() <= backup_interval) return false;
    doc->write_backup();
    return true;
}

// True means that the frame may close: there is nothing unsaved, the user gave the changes up, or
// the save went through.
bool tq_auimain_handler::ask_save_before_close(tq_auimain* frame) {
    tq_diagram_handler* h = frame && frame->doc ? frame->doc->handler() : nullptr;
    if (!h || !h->modified) return true;
    const wxString question = kel_wx_catalogue_text("app_ask_save") + " '" + kel_wx_text(frame->doc->title()) + "'";
    const int answer = kel_wxwin_message_box(question, "Message", wxYES_NO | wxCANCEL | wxICON_QUESTION, frame);
    if (answer == wxCANCEL) return false;
    if (answer == wxNO) return true;
    frame->doc->save();
    // save() gives no result that is used here, so the flag is the answer: if the document is
    // still modified afterwards, the frame stays open.
    return !h->modified;
}
namespace {

std::string recent_key(int n) { return "recent" + std::to_string(n); }

}  // namespace

void tq_auimain_handler::add_recent(const kel_path* path) {
    kel_prefman* prefs = tq_app().prefs;
    if (!path || !prefs) return;
    std::vector<kel_owned<kel_path>> list;
    list.emplace_back(kel_new_copy(path));
    if (!list.back()) return;
    // The old entries are all read before any is written, because the writing below reuses the
    // same keys. The added path is left out, so it moves to the front: A, B, C with B added
    // becomes B, A, C.
    for (int n = 1; n <= recent_capacity; ++n) {
        kel_owned<kel_path> stored = get_recent(prefs, n);
        if (stored && !stored->equals(path)) list.push_back(std::move(stored));
    }
    // The changes are held back until commit(), so that the renumbered entries are stored
    // together.
    prefs->suspend_commit();
    int written = 0;
    for (const kel_owned<kel_path>& entry : list) {
        // A new path on a full list makes one entry too many, and the oldest falls out here.
        if (written == recent_capacity) break;
        ++written;
        (void)prefs->set_path(recent_key(written).c_str(), entry.get());
    }
    // Keys past the new end would bring old entries back. With only 1 and 3 stored, adding the
    // first again writes two entries, and "recent3" has to go.
    for (int n = written + 1; n <= recent_capacity; ++n) (void)prefs->remove(recent_key(n).c_str());
    (void)prefs->commit();
    refresh_recent_menu();
}

std::vector<kel_owned<kel_path>> tq_auimain_handler::get_recent_list(kel_prefman* prefs, int count) {
    std::vector<kel_owned<kel_path>> list;
    // Reads past missing numbers, so a gap in the stored keys does not cut the list short.
    for (int n = 1; n <= recent_capacity && static_cast<int>(list.size()) < count; ++n)
        if (kel_owned<kel_path> path = get_recent(prefs, n)) list.push_back(std::move(path));
    return list;
}

kel_owned<kel_path> tq_auimain_handler::get_recent(kel_prefman* prefs, int n) {
    if (!prefs) return nullptr;
    kel_path* stored = prefs->get_path(recent_key(n).c_str());
    if (!prefs->found || !stored) return nullptr;
    // The stored path stays with the preferences; the caller owns a copy that later preference
    // calls do not touch.
    return kel_owned<kel_path>(kel_new_copy(stored));
}

wxString tq_auimain_handler::recent_label(const wxString& path) {
    if (path.length() <= 35) return path;
    // Four dots and the last 31 characters make 35, the longest label left whole. The end is kept
    // because the file name stands there.
    return "...." + path.Right(31);
}

void tq_auimain_handler::refresh_recent_menu() {
    for (tq_auimain* frame : frames_) fill_recent_menu(frame);
}

void tq_auimain_handler::fill_recent_menu(tq_auimain* frame) {
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    wxMenuItem* item = bar ? bar->FindItem(cmd_recent) : nullptr;
    wxMenu* menu = item ? item->GetSubMenu() : nullptr;
    if (!menu) return;
    // The old items are removed first, since this runs again at each change and would otherwise
    // append the list a second time.
    for (int id = 501; id <= 500 + recent_menu_items; ++id)
        if (menu->FindItem(id)) menu->Destroy(id);
    int i = 0;
    for (const kel_owned<kel_path>& path : get_recent_list(tq_app().prefs, recent_menu_items))
        menu->Append(500 + ++i, recent_label(wxString::FromUTF8(path->get_native_text())));
}
// The menu of each frame lists the other frames as well, so a change in frames_ has to reach all
// the menus and not just one.
void tq_auimain_handler::refresh_window_menus() {
    for (tq_auimain* frame : frames_) fill_window_menu(frame);
}

void tq_auimain_handler::fill_window_menu(tq_auimain* frame) {
    wxMenu* menu = frame ? frame->window_menu : nullptr;
    if (!menu) return;
    for (int id = 701; id <= 720; ++id)
        if (menu->FindItem(id)) menu->Destroy(id);
    // The ids end at 720, so a twenty-first frame gets no item.
    for (std::size_t i = 0; i < frames_.size() && i < 20; ++i) {
        const wxString title = frames_[i]->GetTitle();
        // The toolkit does not accept an empty label for an ordinary item, so a frame without a
        // title is listed as a space.
        menu->Append(701 + static_cast<int>(i), title.empty() ? wxString(" ") : title);
    }
}

void tq_keep_on_screen(wxWindow* window) {
    if (!window) return;
    wxRect screen;
    // The displays are joined into one rectangle, so a window on a second monitor counts as
    // visible.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) screen.Union(wxDisplay(i).GetGeometry());
    const wxRect at = window->GetRect();
    wxRect wanted = at;
    // At least 20 pixels must stay in reach at either side. On a screen from 0 to 1919, a window
    // at x = 1910 lies past 1899 and moves to 50.
    if (screen.width > 0 && (at.GetRight() < screen.x + 20 || at.x > screen.GetRight() - 20)) wanted.x = screen.x + 50;
    // The upper edge is held more strictly than the sides: any y above the screen is corrected,
    // because the title bar would be out of reach.
    if (screen.height > 0 && (at.y < screen.y || at.y > screen.GetBottom() - 20)) wanted.y = screen.y;
    // A window may exceed the screen by up to 20 pixels: on a width of 1920, one of 1930 stays and
    // one of 1950 is cut to 1920.
    if (screen.width + 20 < at.width) wanted.width = screen.width;
    if (screen.height + 20 < at.height) wanted.height = screen.height;
    if (wanted == at) return;
    window->Move(wanted.GetPosition());
    window->SetSize(wanted.GetSize());
}

// ---- update check and licences box

void tq_auimain_handler::check_update(wxWindow* parent, std::time_t now) {
    kel_prefman* prefs = tq_app().prefs;
    if (!prefs || tq_current_update_server().host.empty()) return;
    const bool enabled = prefs->get_bool("tq_updatecheck");
    // The check is on unless a false is stored.
    if (prefs->found && !enabled) return;
    kel_global_date* last = prefs->get_date("tq_updatecheckdate");
    // Without a stored date there has been no check to wait for, so it runs now.
    if (last && !tq_update_check_due(*last, now)) return;
    run_update_check(parent, now);
}

void tq_auimain_handler::run_update_check(wxWindow* parent, std::time_t now) {
    if (tq_current_update_server().host.empty()) return;
    kel_local* catalogue = kel_local::current.load();
    kel_owned<kel_string> product = kel_make<kel_string>();
    kel_owned<kel_string> patch = kel_make<kel_string>();
    if (product) (void)product->set_text(tq_update_product_code, kel_charset_win);
    if (patch) (void)patch->set_text(tq_update_patch_level, kel_charset_win);
    {
        // Making the dialog is all that is done with it. The block ends its life before the date
        // is written.
        kel_upgrade_display dialog(parent, tq_splash_picture(), catalogue ? catalogue->get_text("tq_title") : nullptr,
                                   product.get(), tq_update_version, patch.get());
    }
    kel_prefman* prefs = tq_app().prefs;
    if (!prefs) return;
    kel_global_date date;
    // The date is stored whatever the dialog came to, so that a failed check is not repeated at
    // each start but waits until it is due again.
    tq_set_local_date(date, now);
    (void)prefs->set_date("tq_updatecheckdate", &date);
}

void tq_auimain_handler::on_software_licences() {
    auto* box = new kel_licence_info(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(650, 500),
                                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    kel_local* catalogue = kel_local::current.load();
    box->set_header(catalogue ? catalogue->get_text("tq_title") : nullptr, tq_splash_picture());
    box->ShowModal();
    box->Destroy();
}
