// The base of every module of a diagram.
//
// A module is at once a node of the diagram's graph (its parents are its
// inputs, its children the modules it feeds), a column or key holder of a
// data sheet, a cancellable job with progress and status, and an error
// record. It declares its ports (which data types it takes from how many
// parents, which type it produces), computes from its inputs and its own
// parameters, and saves and loads those parameters as a "module" data
// tree. When and in which order modules run is decided by the module group
// and its worker thread (engine/group/); a module never touches a window:
// what a data sheet needs reaches it through the displayer's queued
// notifications, which the interface thread delivers later.
//
// Run protocol (run, run_after_parameter_change): a module whose run is
// already in progress only clears its results. Otherwise the error record
// is emptied, the inputs are checked ("fully_connected" detail when they
// are not complete), the compute step runs, and the module ends done or
// failed; a failed module has no results and its record ends with
// "err_in_module" naming it. What a run has to tell without failing goes
// to its notes, apart from the error record. Every run that passed the first check clears
// the needs-recompute flag.
//
// Threads. The compute step runs on the diagram's worker; the flags, the
// progress and the observer are read by the interface thread while it
// runs, so they are atomic. Everything else is touched by one thread at a
// time: the interface thread leaves modules alone while a command runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "base/containers/graph.h"
#include "base/containers/list_view.h"
#include "base/system/work.h"
#include "base/table_model/dt_holder.h"
#include "base/text/error.h"
#include "engine/module/module_codes.h"

class kel_data_tree;
class kel_dt_displayer;
class kel_string;
class dg_mod_group;

// An optional count meaning "any number" (the totals still apply).
inline constexpr std::uint16_t dg_unlimited = 101;
// No module ever has more parents than this.
inline constexpr std::uint32_t dg_max_parents = 100;

// The catalogue key naming a data type ("dt_double" ...); null for codes
// that name none.
const char* dg_data_type_key(dg_data_type type);

// A count per data type, indexed by dg_code(type).
using dg_type_counts = std::array<std::uint16_t, dg_type_slots>;

class dg_mod_gen;

// What a module tells its icon, from whichever thread runs it. The calls
// from another thread only raise flags that the interface thread reads
// later.
class dg_mod_observer {
public:
    virtual ~dg_mod_observer() = default;
    // set_needs_recompute was called (changed or not).
    virtual void on_needs_recompute_changed(dg_mod_gen* module) = 0;
    // The compute step of a run has returned.
    virtual void on_run(dg_mod_gen* module) = 0;
    // The module's name was set (changed or not), by whatever renamed it.
    virtual void on_renamed(dg_mod_gen*) {}
};

// While a group runs its modules, no link changes and no sheet is opened
// or closed (the interface thread waits), so each module looks for its
// sheet once per run instead of walking up its first parents every time.
// The group opens a scope around each of its runs, on the running thread.
class dg_run_scope {
public:
    dg_run_scope();
    ~dg_run_scope();
    dg_run_scope(const dg_run_scope&) = delete;
    dg_run_scope& operator=(const dg_run_scope&) = delete;

private:
    std::uint64_t previous_;
};

class dg_mod_gen : public kel_graph, public kel_dt_holder, public kel_error, public kel_work {
public:
    // Joins the group (appended at its end) when one is given. Family,
    // type, ports and flags start at 0; valid when the description buffer
    // could be made. The creator runs on_constructed right after.
    explicit dg_mod_gen(dg_mod_group* group);
    // Lets the data sheet go (a key holder releases the whole sheet, a
    // column leaves it at once) and leaves the group; the graph part then
    // unlinks the module from its parents and children on both sides.
    ~dg_mod_gen() override;

    // Declares the ports, then clears the (empty) results.
    kel_object* on_constructed() override;
    // Clears the results; runs before deletion.
    void clear() override;

    // ---- ports
    // Sets the port specification; the base clears it. Every module class
    // calls the base first, then sets its own values.
    virtual void declare_ports();
    // Link rules, in order: refused when m is already a parent, when this
    // module has 100 parents, when m is this module or lies below it (a
    // cycle), when m produces nothing, when the parents of m's output type
    // already fill its required plus optional count (unless that is
    // unlimited), or when the parents already reach the maximum total.
    virtual bool accepts_parent(dg_mod_gen* m);
    // The child's accepts_parent with this module.
    virtual bool can_feed(dg_mod_gen* child);
    // Enough parents in total and of every required type.
    virtual bool inputs_complete();
    // The number of parents of each output type.
    virtual void count_parents_by_type(dg_type_counts& counts);
    virtual bool has_parent_of_type(dg_data_type type);
    // The name, a dashed line, the accepted input types and the output
    // type, in catalogue texts. Owned by the module, valid until the next
    // call; null when the buffer could not be made.
    virtual const kel_string* describe_ports();

    // ---- links and membership
    // Leaves the current group and joins g (none allowed) at its end.
    virtual void set_group(dg_mod_group* g);
    // Forgets the group without touching its list and drops every link on
    // this side only; the other ends keep theirs.
    virtual void forget_links();
    // Removes the link to the child on both sides.
    virtual void unlink_child(dg_mod_gen* child);
    // The parent module under the graph's parent cursor, or null.
    dg_mod_gen* parent_module_at_cursor() const;
    // The parents as modules, in link order (a module links only to
    // modules); the walk leaves the parent cursor alone.
    kel_list_view<dg_mod_gen, kel_graph> parent_modules() const { return parents(); }

    // ---- running
    virtual void run();
    virtual void run_after_parameter_change();
    // The module's own work; true on success. The base succeeds.
    virtual bool compute();
    // The same after a parameter change; the base calls compute.
    virtual bool compute_after_parameter_change();
    // Forgets the results: tells an attached sheet that the values are
    // cleared (queued) and clears the done flag. Overrides call the base.
    virtual void clear_results();
    // Marks a run as in progress; the icon sets it on a module it is about
    // to delete, so that nothing runs it any more.
    virtual void set_running(bool on);
    // Stores the flag and tells the observer (also when nothing changed).
    virtual void set_needs_recompute(bool on);
    virtual void set_observer(dg_mod_observer* observer);

    // ---- data sheet
    // The key holder's own displayer; any other module takes that of its
    // first parent, so a module is a column of the sheet of the key holder
    // it descends from through first parents. Null when none.
    virtual kel_dt_displayer* find_displayer();
    // Follows find_displayer: detaches from a displayer that no longer
    // applies and attaches to the new one, announcing values ready or
    // cleared; every notification is queued.
    virtual void update_displayer();

    // ---- what the icon asks
    virtual bool can_rename() { return true; }
    virtual bool spare_permission() { return true; }
    virtual bool can_delete() { return true; }
    virtual void on_unlinked_all() {}
    // The icon's 24 x 24 XPM picture; null in the base.
    virtual const char* const* icon_picture() { return nullptr; }

    // ---- parameters
    // A new "module" tree (the caller owns it): "mod_type", "mod_subtype",
    // "mod_name" and "mod_dads" (each parent's position in the group, 0
    // when it is in none). Overrides call the base first and append their
    // own keys. Null when memory runs out.
    virtual kel_data_tree* save_parameters();
    // Reads "mod_name" (renaming the module at once) and the parent
    // positions of "mod_dads" (at most 100). False when either is missing
    // or of another type; the name stays changed when only "mod_dads" is
    // wrong. The positions are not turned into links here.
    virtual bool load_parameters(kel_data_tree* tree);
    // The positions read by the last load, ended by a 0.
    const std::uint16_t* parent_positions() const { return parent_positions_.data(); }

    // ---- state
    dg_family family() const { return family_; }
    dg_module_type type() const { return type_; }
    dg_data_type output_type() const { return output_type_; }
    std::uint16_t required_count(dg_data_type type) const {
        return dg_code(type) < dg_type_slots ? required_[dg_code(type)] : 0;
    }
    std::uint16_t optional_count(dg_data_type type) const {
        return dg_code(type) < dg_type_slots ? optional_[dg_code(type)] : 0;
    }
    std::uint16_t minimum_inputs() const { return minimum_inputs_; }
    std::uint16_t maximum_inputs() const { return maximum_inputs_; }
    dg_mod_group* group() const { return group_; }
    dg_mod_observer* observer() const { return observer_.load(); }
    // The module's own run flag (apart from the job's running flag).
    bool run_in_progress() const { return running_.load(); }
    bool has_failed() const { return failed_.load(); }
    bool is_done() const { return done_.load(); }
    bool needs_recompute() const { return needs_recompute_.load(); }
    // How many runs have passed the first check of the run protocol (a run
    // of a module already running is not counted): the interface thread
    // compares it with the count it last saw to tell a module that ran in
    // the last command, whatever ended the run.
    std::uint32_t run_count() const { return run_count_.load(); }
    // What a failed run says first, as one line: the compute's first
    // message (the last, "err_in_module", names the module only), else the
    // first line of the details ("fully_connected" ...), else that last
    // message. A new string the caller owns; null when the last run did not
    // fail or memory runs out. Read while the module is not running.
    [[nodiscard]] kel_string* failure_cause() const;
    // The messages, one a line, then the details, as the error report
    // gives them without markup. A new string the caller owns; null when
    // the record is empty or memory runs out.
    [[nodiscard]] kel_string* error_lines() const;

    // What the last run tells without failing (a base map's objects that
    // its reader passed over or that came without an identifier): shown in
    // the group's report after the module's messages, never a failure and
    // never a problem of the group (has_problems). Emptied when a run
    // starts; written by the compute on the worker, read once the command
    // has ended.
    kel_error& notes() { return notes_; }
    const kel_error& notes() const { return notes_; }
    // The last run succeeded and left notes: the icon's notes mark, its
    // tooltip and the diagram's word after the command say so.
    bool succeeded_with_notes() const;
    // The first note of the last run, as one text: its first line with the
    // lines that go on from it (those that start with a blank or a tab);
    // heading lines of dashes (a reader's name between them) before it are
    // passed over. A new string the caller owns; null when the notes are
    // empty or memory runs out. Read while the module is not running.
    [[nodiscard]] kel_string* first_note() const;
    // Every line of the notes, without the last line end. A new string the
    // caller owns; null when there is none or memory runs out.
    [[nodiscard]] kel_string* note_lines() const;

protected:
    // Tells the observer, so that the icon shows the new name.
    void on_renamed() override;
    // Called by module constructors.
    void set_codes(dg_family family, dg_module_type type) {
        family_ = family;
        type_ = type;
    }
    // Port specification, set by declare_ports.
    void set_output_type(dg_data_type type) { output_type_ = type; }
    void set_port_counts(dg_data_type type, std::uint16_t required, std::uint16_t optional);
    void set_input_totals(std::uint16_t minimum, std::uint16_t maximum) {
        minimum_inputs_ = minimum;
        maximum_inputs_ = maximum;
    }

private:
    void run_protocol(bool after_parameter_change);
    // Called by the group when it lets the module go without the module's
    // own leaving (forget_links, the group's clearing).
    friend class dg_mod_group;
    void drop_group() { group_ = nullptr; }

    dg_family family_ = dg_family::none;
    dg_module_type type_ = dg_module_type::none;
    dg_data_type output_type_ = dg_data_type::none;
    dg_type_counts required_{};
    dg_type_counts optional_{};
    std::uint16_t minimum_inputs_ = 0;
    std::uint16_t maximum_inputs_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> needs_recompute_{false};
    std::atomic<std::uint32_t> run_count_{0};
    kel_owned<kel_string> description_;
    dg_mod_group* group_ = nullptr;
    std::atomic<dg_mod_observer*> observer_{nullptr};
    std::array<std::uint16_t, dg_max_parents + 1> parent_positions_{};
    // find_displayer's answer in the run that found it (0: none).
    std::uint64_t displayer_run_ = 0;
    kel_dt_displayer* displayer_found_ = nullptr;
    kel_error notes_;
};
