// The module diagram: the diagram editor put to work on modules. Every
// icon stands for one module (module_icon.h), every arrow for a link from
// a parent module to a child, and the diagram owns the worker thread that
// recomputes the modules, with its module group.
//
// Command and wait. The interface thread posts a named command to the
// worker and waits for it at once (wait_for_command): busy cursor, the
// wait dialog after 3 seconds, then the arrow cursor and a repaint. After
// the wait the sender refreshes the icons (refresh_icons), which turns the
// flags that modules raised on the worker into icon marks, the modified
// flag, the closing of stale parameter windows, and delivers the data
// sheets' queued notifications.
//
//   sender                               posts           after the wait
//   a link drawn (module_icon.h)         "CONNECTED"     refresh_icons
//   an arrow removed, an icon deleted    "DISCONNECTED"  refresh_icons
//     (once per arrow)
//   Apply, OK of a parameter window      "NEWPARAM"      refresh, reload the
//                                                        window, errors, label
//   a module's own rerun from the        "NEWPARAM"      refresh_icons
//     interface thread (a sheet edit)
//   recompute_needed                     "ALLFROMNEED"   refresh, relabel
//   run_module (windows that need a      "RUNMODULE"     refresh_icons
//     module's results)
//
// While the wait window shows, its modal loop keeps the input from the
// diagram; the wait watches the pointer instead, and each link the user
// draws meanwhile (a right drag from an icon of this diagram to another,
// outside the wait window) is made once the command and its sender are
// done, through the editor's own link rules; one whose button is still
// held when the wait ends goes on as a link being drawn.
//
// Copy, paste and drop post nothing: they flag the new modules as needing
// recomputation. The clipboard carries the modules as a "module_group"
// data tree in the format "kel_dg_modules_data"; a module icon dragged out
// carries its module's "module" tree in "kel_dg_moddrop_data"
// (module_data.h).
//
// Threads. Everything here runs on the interface thread, which touches
// modules only while no command is pending (worker_idle; each access is
// asserted). While a command runs the worker touches the modules and
// nothing else; the modules report through their icons' observer flags
// and the sheets' queues, both read after the wait. Modules never run on
// the interface thread: a module's group hands a rerun asked from there to
// this handler (post_new_parameters).
//
// Failures. A diagram whose worker cannot be made accepts no module: every
// module creation fails and the host is told ("dg_noworker"). A module
// the factory does not make leaves its icon deleted at once, in paste and
// drop alike.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "engine/gui/diagram.h"

class dg_diagicon;
class dg_mod_builder;
class dg_mod_gen;
class dg_modorfiledrop_data;
class kel_data_tree;
class kel_table;
class wxArrayString;

// What a pane hosting a module diagram hears of it: the document pane and
// the module library panel implement it. Each does nothing here.
class dg_diagram_delegate {
public:
    virtual ~dg_diagram_delegate() = default;
    // The diagram's modified flag was set or cleared.
    virtual void on_modified(bool) {}
    // The needs-recompute flag was set or recomputed.
    virtual void on_needs_recompute(bool) {}
    // The icons were refreshed; whether the group's report has anything to
    // show: a module's errors, messages or notes.
    virtual void on_problems(bool) {}
    // A short message for the user (the text is the catalogue's).
    virtual void show_status(const kel_string*) {}
};

// Failures said at once. After every wait, refresh_icons gives each icon
// whose module's last run failed the failed mark (and takes it from the
// others), and tells the listener, through show_status, of the modules
// that failed in that command: the module where their cascade starts (the
// first failed module up the first failed parents) with the first thing
// its record says, and how many other cascades there are; the error report
// has the rest.
//
// The modules where the failures of the modules given start (each
// module's source once, in the order first met).
std::vector<const dg_mod_gen*> dg_failure_sources(const std::vector<const dg_mod_gen*>& failed);
// What the diagram says of the failed modules: "dg_module_failed" with
// the first source's name and failure cause, then, on a line of its own,
// "dg_modules_failed_more" with the number of the other sources. A new
// string the caller owns; null when there is none or memory runs out.
kel_string* dg_failure_message(const std::vector<const dg_mod_gen*>& failed);
// A run that succeeded with notes is said the same way when nothing failed
// in the command: the icon carries the notes mark while the module's last
// run left notes, and the listener hears "dg_module_notes" with the first
// noted module's name and its first note (dg_mod_gen::first_note, its
// lines joined by "; " on one line), then,
// on a line of its own, "dg_modules_notes_more" with the number of the
// other modules with notes. A new string the caller owns; null when there
// is none or memory runs out.
kel_string* dg_notes_message(const std::vector<const dg_mod_gen*>& noted);

// The window of a module diagram. The application derives its diagram
// window from it and makes the handler; the owner is the window the
// parameter windows open over.
class dg_diagram : public kel_wxdiagram {
public:
    dg_diagram(wxWindow* parent, wxWindowID id, wxWindow* owner);

    // The handler as the module diagram's; null when it is another kind.
    class dg_diagram_handler* module_handler() const;

    wxWindow* owner_window = nullptr;  // not owned
};

class dg_diagram_handler : public kel_wxdiagram_handler, public dg_group_host {
public:
    // The wait dialog shows itself when a command lasts longer than this.
    static constexpr std::uint32_t wait_delay = 3000;

    // The handler of the window; the parameter windows open over the
    // owner. Makes a drop target for the window (the window owns it).
    dg_diagram_handler(kel_wxdiagram* window, wxWindow* owner);
    // Makes the worker over a new module group (make_group) and starts
    // it; a worker that cannot be made or started leaves the handler
    // without one (valid all the same).
    kel_object* on_constructed() override;
    // The module group the worker will own: a plain dg_mod_group here; a
    // derived diagram makes its own class. Null when it cannot be made.
    virtual dg_mod_group* make_group();
    // Closes: no command is posted from here on; every icon is unlinked,
    // its module's sheet forgotten, every icon deleted, then the worker is
    // stopped and deleted with its group.
    void clear() override;
    ~dg_diagram_handler() override;
    // Deletes every icon with its module. No module stays to be
    // recomputed, so the unlinks post nothing (one wait per arrow would
    // hold a large diagram's clearing for minutes); the handler posts
    // again afterwards as before.
    void delete_all_icons() override;

    // ---- set-up
    // The factory (not owned), also given to the worker's group.
    void set_module_builder(dg_mod_builder* builder);
    dg_mod_builder* module_builder() const { return builder_; }
    // The parent of the parameter windows.
    wxWindow* owner() const { return owner_; }
    // The host pane (not owned; null: none). A diagram without worker
    // tells it so at once.
    void set_listener(dg_diagram_delegate* listener);
    dg_diagram_delegate* listener() const { return listener_; }
    // Null when the worker could not be made.
    dg_thread* worker() const { return worker_.get(); }
    dg_mod_group* group() const { return worker_ ? worker_->group() : nullptr; }

    // ---- commands
    // No command is pending: the interface thread may touch modules.
    bool worker_idle() const;
    // Stops the program in a test build when a module is touched while
    // the worker may be running.
    void check_worker_idle() const;
    // Posts the command with its argument table (the worker's from then
    // on, also when nothing is posted); the command's id, 0 when it could
    // not be posted (no worker).
    virtual std::int32_t post_command(const char* name, kel_table* arguments);
    // Busy cursor, the wait dialog after wait_delay_ms, arrow cursor and
    // a full repaint; then the links drawn while the wait window showed
    // are queued to be made (above).
    void wait_for_command(std::int32_t id);
    // post_command and wait_for_command; false when nothing was posted.
    [[nodiscard]] bool run_command(const char* name, kel_table* arguments);
    // refresh_state of every icon in order, then the listener hears
    // whether the group has problems or notes, and, through show_status,
    // of the modules that failed in the command just waited for, or, when
    // none failed, of those that succeeded with notes.
    void refresh_icons();
    dg_diagicon* find_icon_of_module(const dg_mod_gen* module) const;
    // "ALLFROMNEED", wait, refresh; icons whose label is no longer their
    // module's name take it.
    void recompute_needed();
    // "RUNMODULE" with the module, wait, refresh: the module computed as a
    // lazy getter would (when it has neither succeeded nor failed), and
    // nothing below it.
    void run_module(dg_mod_gen* module);
    // The group's route for a rerun asked off the worker: "NEWPARAM" with
    // the module, wait, refresh.
    void post_new_parameters(dg_mod_gen* module) override;

    // ---- editor operations
    kel_wxdiagicon* create_icon() override;
    // The base order change without marking, then the group lists the
    // modules in icon order; marks the diagram modified when asked.
    void move_selection_in_order(bool to_end, bool mark_modified) override;
    // The base, then the listener hears it.
    void set_modified(bool on) override;
    void after_delete_selection() override;
    // The modules of the icons, as a "module_group" tree, on the clipboard
    // (the listener hears "tqdoc_copiedmodules" first, whatever follows).
    void copy_icons(kel_list& selection) override;
    // Modules from the clipboard, placed in two alternating rows from the
    // view's corner, with unique names, flagged as needing recomputation.
    void paste() override;
    std::unique_ptr<wxDataObject> make_drag_data(kel_wxdiagicon* icon) override;
    // Pasting the tree of a "kel_dg_modules_data" payload; the number of
    // modules pasted.
    std::uint32_t paste_modules(kel_data_tree* root);

    // ---- added operations
    // add_icon as a module icon.
    virtual dg_diagicon* add_module_icon();
    virtual void set_needs_recompute_flag(bool on);
    // True when any icon's module needs recomputation.
    virtual void update_needs_recompute_flag();
    // Files dropped at the window point; nothing here (false).
    virtual bool on_drop_files(const wxArrayString& files, std::int32_t x, std::int32_t y);
    // What the drop target does with data dropped at the window point.
    void drop(dg_modorfiledrop_data& data, std::int32_t x, std::int32_t y);

    // ---- state
    bool needs_recompute = false;
    // Set first thing on closing: links and unlinks post nothing then.
    bool closing = false;
    // A wait for the worker is in progress (autosave holds off).
    bool computing = false;
    // The wait dialog's delay; tests shorten it.
    std::uint32_t wait_delay_ms = wait_delay;

    // Pointer motion is served only while no wait is in progress (a
    // tooltip would read a module the worker may be running).
    void on_mouse_move(wxMouseEvent& event) override;

    // The text of the key for the listener; without one, a message box
    // when `or_box` is set.
    void tell(const char* key, bool or_box);

private:
    dg_mod_builder* builder_ = nullptr;
    kel_owned<dg_thread> worker_;
    wxWindow* owner_ = nullptr;
    dg_diagram_delegate* listener_ = nullptr;
    // The last command posted: the worker is idle once it has run.
    std::int32_t last_command_ = 0;
    bool closed_ = false;
};
