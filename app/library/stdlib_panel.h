// tq_stdlib: a module library panel docked in a frame. A module diagram
// (id 550) shows ready modules as icons, from which the user drags copies
// into a document; a menu button (id 551) beside it opens the library's
// menu at its bottom-right corner.
//
// Two kinds. A standard library (no file) is filled by the controller; its
// icons are arranged automatically and cannot be linked, deleted, renamed,
// dropped or pasted on. A user library lives in a file (user_library_file.h)
// that the user fills by dragging or pasting modules into it; it reorders,
// renames and deletes them, and every change rewrites the file as soon as
// the event that made it is handled.
// Files dropped on a library are refused, and library modules are never
// linked or computed.
//
// Menu (catalogue keys): 561 names on/off; user library: 556 move up, 557
// move down; 558 copy; user library: 559 paste, 560 rename, 555 delete the
// library; 562 new library (the controller's command).
//
// Failures: a library file that cannot be read leaves the panel empty with
// the names given at set-up; a module that cannot be made is left out. A
// write that fails keeps the old file and the panel's modules, and is said
// ("err_open_write" naming the file).
//
// GUI thread only.
#pragma once

#include <wx/panel.h>

#include <memory>

#include "base/system/object.h"
#include "base/text/string.h"
#include "engine/gui/module_diagram.h"
#include "engine/module/module_codes.h"

class kel_data_tree;
class kel_path;
class kel_wxbbut;
class tq_auimain;
class tq_diagram;
class tq_diagram_handler;
class wxMenu;

class tq_stdlib : public wxPanel, public dg_diagram_delegate {
public:
    // Window and menu ids.
    enum id : int {
        id_diagram = 550,
        id_menu_button = 551,
        id_delete_library = 555,
        id_move_up = 556,
        id_move_down = 557,
        id_copy = 558,
        id_paste = 559,
        id_rename = 560,
        id_names = 561,
        id_new_library = 562,
    };

    // The panel (named "panel") without diagram: empty names and path.
    tq_stdlib(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
    ~tq_stdlib() override;

    // Makes and configures the diagram (a user library when a path is
    // given), its tints from "tq_diaglibhue" and "tq_diaguserhue", the
    // factory, the names preference and the menu button.
    void setup(tq_auimain* owner, const kel_string* library_name, const kel_path* file, bool show_names);
    // "tq_main_libwithnames_" + library name, when stored, becomes the
    // diagram's show-names flag.
    void load_names_preference();
    // A new icon with a module of the code, taking the parameters when
    // given (and the module's name as label); false when none was made.
    bool add_module(dg_family family, dg_module_type type, kel_data_tree* parameters);
    // Reads the library file: modules, library name and display name.
    void load_library();
    // Writes the library file (user library with a file, not loading);
    // false when it was due and failed (the user was told).
    bool save_library();

    // dg_diagram_delegate: unless loading, the icons are arranged again and
    // the library saved once the event that changed it is over (however
    // many times that event marked the diagram).
    void on_modified(bool on) override;

    // The library's menu as the menu button opens it.
    std::unique_ptr<wxMenu> make_menu() const;
    // The rename with a given answer (null or cancelled: nothing).
    void rename_to(const kel_string* display_name);

    tq_diagram_handler* handler() const;
    const kel_string* library_name() const { return library_name_.get(); }
    const kel_string* display_name() const { return display_name_.get(); }
    void set_display_name(const kel_string* text);
    const kel_path* file() const { return file_.get(); }
    bool is_user_library() const { return user_library_; }

    tq_auimain* owner = nullptr;    // not owned
    tq_diagram* diagram = nullptr;  // a child window
    kel_wxbbut* menu_button = nullptr;
    // While the panel is filled: no saving, no arranging.
    bool loading = false;

    // Docked beside other panes in a column of the frame: the pane takes the
    // height of its icons, at most a third of the column, so that names shown
    // give several rows in sight (the rest scrolls) and names hidden every
    // row; the docking manager's sharing of the column (frames, least
    // heights) is taken into account. Nothing for a floating or hidden pane.
    // With `grow_only`, a pane that shows that much already keeps its height
    // (a layout the user stored).
    void fit_docked_height(bool grow_only = false);
    // The fit above for both standard libraries of the frame (only those
    // showing their names when `named_only`), repeated until the two agree:
    // the share of each pane in a column depends on the others'.
    static void fit_standard_libraries(tq_auimain* frame, bool named_only, bool grow_only);

private:
    // The dock proportion that gives the pane the height fit_docked_height
    // gives it, from the column's present heights and the other panes'
    // proportions; 0 when the pane keeps its own.
    int fitted_proportion(bool grow_only) const;
    void arrange();
    void on_menu_button(wxCommandEvent& event);
    void on_toggle_names(wxCommandEvent& event);
    void on_move(wxCommandEvent& event);
    void on_copy(wxCommandEvent& event);
    void on_paste(wxCommandEvent& event);
    void on_rename(wxCommandEvent& event);
    void on_delete(wxCommandEvent& event);
    void on_new_library(wxCommandEvent& event);

    kel_owned<kel_string> library_name_;
    kel_owned<kel_string> display_name_;
    kel_owned<kel_path> file_;
    bool user_library_ = false;
    bool save_pending_ = false;

    wxDECLARE_EVENT_TABLE();
};
