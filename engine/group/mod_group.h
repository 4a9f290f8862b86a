// The module group: the list of a diagram's modules, in group order
// (creation order unless the diagram reorders them). It runs them level by
// level when the worker executes a command, saves the whole diagram as a
// "module_group" data tree and rebuilds modules from one, and tells the
// diagram which modules have problems, as an HTML page.
//
// Level runs. The modules to run are marked from one or more start modules
// with their depth below them (the longest chain of links from a start,
// plus 1); then every marked module runs once, level after level, modules
// of one level in group order, and the marks are cleared. A module that
// fails does not stop the run: its children find no result and decide for
// themselves. Each command leaves the group's job finished with result 1,
// unless a load has left messages in the group's own error record (0).
//
// Ownership. The group owns its modules: a module joins the list when it
// is made with the group or moved into it, and leaves it when it is
// deleted or moved. Deleting the group deletes the modules still in it.
//
// Loading. from_tree creates the modules of a tree through the group's
// builder, in tree order, and reads their parameters; it does not link
// them (each keeps the parent positions it read). A load that fails part
// way deletes every module it created, keeps what the group held before,
// and leaves the reason and the position where it stopped in the group's
// error record.
//
// Threads. The worker runs the group; the interface thread reads the
// progress, the status, the counters and the running module while it does
// (atomics, and the status under the job base's lock). Nothing else is shared:
// the interface thread leaves the group alone while a command runs.
//
// Modules never run on the interface thread. A module that asks its group
// to rerun it after a change of its own (a data module after a sheet
// edit) from any thread but the worker is handed to the group's host, the
// diagram, which posts "NEWPARAM" to its worker and waits; a group without
// host (tests, batch runs) runs it where it is called.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/containers/list_view.h"
#include "base/system/work.h"
#include "base/text/error.h"

class dg_mod_builder;
class dg_mod_gen;
class kel_data_tree;
class kel_string;

// Who runs the group's commands: the diagram that owns the group's worker.
class dg_group_host {
public:
    virtual ~dg_group_host() = default;
    // Has the worker rerun the module after a change of its parameters or
    // values, and everything below it; returns once that has run and the
    // diagram shows it. Called on the interface thread.
    virtual void post_new_parameters(dg_mod_gen* module) = 0;
};

class dg_mod_group : public kel_list, public kel_error, public kel_work {
public:
    dg_mod_group();
    // Deletes the modules still in the group and the extra data.
    ~dg_mod_group() override;

    // Deletes every module (cleared first) and the extra data.
    void clear() override;
    kel_list_node* remove_all() override;

    // The factory from_tree creates modules with; not owned.
    void set_builder(dg_mod_builder* builder) { builder_ = builder; }
    dg_mod_builder* builder() const { return builder_; }

    // ---- the four level runs
    // The child and everything below it (the parent is not marked).
    void run_from_child(dg_mod_gen* parent, dg_mod_gen* child);
    // The module through its run_after_parameter_change, then everything
    // below it, each once. Called off the worker of a group with a host,
    // the host has the worker do it.
    void run_after_parameter_change(dg_mod_gen* module);
    // The module alone, as a lazy getter runs it: only when it has neither
    // succeeded nor failed and is not running, and nothing below it (its
    // parents run as its compute asks their results). Nothing for a
    // module of another group.
    void run_module_alone(dg_mod_gen* module);
    // Everything, from the modules without parents.
    void run_all();
    // The modules flagged as needing recomputation and everything below
    // them.
    void run_needed();
    // The common last step: runs the marked modules of levels start and
    // up, then clears every mark.
    void run_levels(std::uint16_t start);
    // While set, every run operation returns at once.
    void set_suspended(bool on) { suspended_ = on; }
    bool is_suspended() const { return suspended_.load(); }

    // ---- the worker and the host
    // Not owned; null: none. Set while the worker is idle.
    void set_host(dg_group_host* host) { host_ = host; }
    dg_group_host* host() const { return host_.load(); }
    // The calling thread is executing one of this group's commands.
    bool on_worker() const;
    // Marks the calling thread as the one executing the group's commands
    // for the scope's life (the worker, around each command).
    class command_scope {
    public:
        explicit command_scope(const dg_mod_group* group);
        ~command_scope();
        command_scope(const command_scope&) = delete;
        command_scope& operator=(const command_scope&) = delete;

    private:
        const dg_mod_group* previous_;
    };

    // ---- modules
    // 1-based position in group order; 0 when the module is not here.
    std::uint16_t index_of(const dg_mod_gen* module);
    static dg_mod_gen* module_of(const kel_list_node* node) { return kel_list_item<dg_mod_gen>(node); }
    dg_mod_gen* module_at(std::uint32_t position) const { return module_of(node_at(position)); }
    // The modules in group order: for (dg_mod_gen* m : group->modules()).
    kel_list_view<dg_mod_gen> modules() const { return this; }

    // ---- problems
    // Some module has a headline or a flag of its error record set (its
    // notes are no problem).
    bool has_problems();
    // Some module's last run left notes (the report has them to show).
    bool has_notes() const;
    // The modules' headlines, messages and notes as an HTML page (names and
    // texts escaped). A new string the caller owns; null when memory runs
    // out.
    kel_string* error_report_html();
    // The failed modules whose failure no parent's explains (none of their
    // parents failed) and that have all the inputs they need (one without
    // them was not computed at all), in group order: where a cascade of
    // failures starts. Read while the worker is idle.
    std::vector<dg_mod_gen*> failure_sources() const;

    // ---- trees
    // A new "module_group" tree: every module's parameters in group order,
    // then a copy of the extra data. Null when memory runs out.
    virtual kel_data_tree* to_tree();
    virtual bool from_tree(kel_data_tree* tree);
    // The copy of the "specific_data" node met while loading; null when
    // none.
    kel_data_tree* extra_data() const { return extra_data_.get(); }
    // Gives the group its extra data (a document's, as read), replacing any.
    void set_extra_data(kel_owned<kel_data_tree> extra);

    // ---- the command in progress
    // 0 between runs; else the share of the marked modules that have run,
    // counting the running module's own progress.
    double get_progress() const override;
    // The running module's name, else the group's own status.
    kel_owned<kel_string> get_status() const override;
    // Asks every module to stop; the group's own request is left alone.
    void request_stop(bool wait) override;

    std::uint16_t total_to_run() const { return total_to_run_.load(); }
    std::uint16_t number_run() const { return number_run_.load(); }
    dg_mod_gen* running_module() const { return running_module_.load(); }

private:
    // Marks from the module with depth 1 and adds the newly marked modules
    // to the total to run.
    void mark_from(dg_mod_gen* module);
    void run_one(dg_mod_gen* module, bool after_parameter_change);
    bool load_module(kel_data_tree* child, std::uint32_t position);

    std::atomic<std::uint16_t> total_to_run_{0};
    std::atomic<std::uint16_t> number_run_{0};
    std::atomic<bool> suspended_{false};
    std::atomic<dg_group_host*> host_{nullptr};
    dg_mod_builder* builder_ = nullptr;
    std::atomic<dg_mod_gen*> running_module_{nullptr};
    kel_owned<kel_data_tree> extra_data_;
};
