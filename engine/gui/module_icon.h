// The module icon: the diagram icon that stands for one module. It creates
// and owns its module (in the diagram worker's group), turns the editor's
// link and unlink gestures into module links and worker commands, shows
// the module's state (dimmed while it needs recomputation) from flags the
// module raises on the worker, opens the module's parameter window, and
// closes windows whose parameters a run made stale.
//
// Linking posts "CONNECTED" (parent, child), unlinking "DISCONNECTED",
// each waited for and followed by the diagram's refresh_icons; both close
// the two icons' parameter windows first, and neither posts while the
// diagram is closing. Deleting an icon marks its module running (a run of
// it only clears its results), unlinks every arrow (one "DISCONNECTED"
// each), then deletes the module with the icon.
//
// Observer. The module calls on_needs_recompute_changed, on_run and
// on_renamed from the worker; each only raises a byte flag. refresh_state,
// after the wait, reads and clears them: the label from the module's name
// (whatever renamed it), the needs-recompute mark and the diagram's flag,
// the modified flag, the closing of a parameter window that is not in its
// own Apply or OK, a change of the module's role as the key holder of a
// sheet (on_key_holder_changed: a data module whose type became a matrix,
// or no matrix any more), then the module's queued sheet notifications.
// It also
// gives the icon the failed mark while the module's last run failed, the
// notes mark while its last run succeeded with notes, and notes whether
// the module failed, or succeeded with notes, in the command just waited
// for (it ran since the last refresh: its run count moved), for the
// diagram to say. The tooltip of a failed module adds its messages to the
// port description, that of a module with notes its notes.
//
// Unique names: a name another module of the group holds gets a blank and
// the next number; a suffix of one or two characters after the last blank
// goes first (Map 2 colliding becomes Map 3, A B becomes A 2, Map 100
// becomes Map 100 2); the walk starts again after each change.
//
// A module renamed on the interface thread while the worker is idle (a
// panel, a document read, the module's parameters loaded) gives the label
// its name at once. Every new label shows in the icon, in the title of the
// open parameter window and wherever on_label_changed's overrides show it.
//
// Threads: the interface thread, touching the module only while the
// worker is idle (asserted), except the observer calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gui/diagram_icon.h"
#include "engine/module/mod_gen.h"

class dg_diagram_handler;
class dg_mod_builder;
class dg_param;
class dg_thread;

class dg_diagicon : public kel_wxdiagicon, public dg_mod_observer {
public:
    // An icon of the window, without module yet; the worker is the one of
    // the window's module handler.
    dg_diagicon(kel_wxdiagram* window, dg_mod_builder* builder);
    // Closes the parameter window and the other windows, then deletes the
    // module (which leaves its group).
    ~dg_diagicon() override;

    // ---- the module
    // A module of the code in the worker's group, once: the icon becomes
    // its observer and takes its name, picture and a unique name. The
    // module (also when the icon had one already); null when none could
    // be made: no builder, no worker, or a code the factory does not make.
    [[nodiscard]] dg_mod_gen* create_module(dg_family family, dg_module_type type);
    // The same with the model's codes and a copy of its parameters.
    [[nodiscard]] dg_mod_gen* create_module_like(dg_mod_gen* model);
    dg_mod_gen* module() const { return module_.get(); }
    // The label becomes a name no other module of the group holds.
    void make_unique_name();
    // Consumes the flags the module raised (after every wait).
    void refresh_state();
    // The module ran in the command the last refresh_state followed, and
    // failed.
    bool failed_in_last_command() const { return failed_now_; }
    // The module ran in that command and succeeded with notes.
    bool noted_in_last_command() const { return noted_now_; }
    dg_diagram_handler* module_handler() const;

    // ---- hooks of the editor
    // The module's port description, followed by its messages when its
    // last run failed, or by "dg_notes" and its notes when it succeeded
    // with notes; the label without module or while the worker runs.
    kel_string* get_tooltip_text() override;
    void on_double_click() override;
    void before_delete() override;
    void unlink_all() override;
    void on_label_changed() override;
    void on_connected(kel_wxdiagicon* child) override;
    void on_link_restored(kel_wxdiagicon* child) override;
    void on_disconnected(kel_wxdiagicon* child) override;
    bool can_rename() override;
    bool can_delete() override;
    bool spare_permission() override;
    bool can_link_to(kel_wxdiagicon* child) override;

    // ---- added
    // A unique name for the new module.
    virtual void on_module_created();
    // A new parameter window, shown and raised; null when the module has
    // none (or there is no module).
    virtual dg_param* open_parameters();
    virtual void close_parameters();
    // The parameter window moved; nothing here.
    virtual void remember_parameters_position() {}
    // The module became the key holder of a sheet of its own, or stopped
    // being one, since it was made or last refreshed; nothing here.
    virtual void on_key_holder_changed() {}

    // ---- observer (worker thread)
    void on_needs_recompute_changed(dg_mod_gen* module) override;
    void on_run(dg_mod_gen* module) override;
    void on_renamed(dg_mod_gen* module) override;

    dg_thread* worker = nullptr;        // not owned
    dg_mod_builder* builder = nullptr;  // not owned
    dg_param* parameters = nullptr;     // the open parameter window; not owned
    std::atomic<std::uint8_t> needs_recompute_changed{0};
    std::atomic<std::uint8_t> ran{0};
    std::atomic<std::uint8_t> renamed{0};

private:
    // Builds the module of the family and type in the worker's group and
    // adopts it (with the parameters of `model` when given); null, with the
    // user told when there is no worker, when it cannot be built.
    dg_mod_gen* build_module(dg_family family, dg_module_type type, dg_mod_gen* model);
    // The module made: observer, label, picture, unique name.
    void adopt(dg_mod_gen* module, dg_mod_gen* model);
    void check_worker_idle() const;
    // The label becomes the module's name, when they differ.
    void take_module_name();
    // Posts the link command of this icon and the child unless closing.
    void post_link_command(const char* name, dg_diagicon* child);

    kel_owned<dg_mod_gen> module_;
    // The module's run count at the last refresh_state.
    std::uint32_t runs_seen_ = 0;
    // Whether the module was a key holder when made or last refreshed.
    bool key_holder_seen_ = false;
    bool failed_now_ = false;
    bool noted_now_ = false;
    kel_owned<kel_string> tooltip_;
};

// The module of an icon of the editor's list; null for another kind.
dg_mod_gen* dg_module_of(kel_wxdiagicon* icon);
