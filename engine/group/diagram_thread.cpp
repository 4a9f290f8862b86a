/*
 * Turns the commands posted to a diagram's worker into runs of its module group, and keeps track
 * of who owns the argument tables that travel with them. post_command records a queued table in
 * arguments_ before the base class queues the command; handle_command takes it out again, runs the
 * group operation and deletes it. Tables whose command left the queue without running are swept at
 * the next command, or freed by the destructor. Questions about progress and state go to the
 * group, or to the base class when there is none.
 */
#include "engine/group/diagram_thread.h"

#include <algorithm>

#include "base/containers/table.h"
#include "base/text/string.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"

namespace {

enum class command_kind { none, connected, disconnected, new_parameters, all_from_root, all_from_need, run_module };

command_kind kind_of(const kel_string* name) {
    if (!name) return command_kind::none;
    if (name->equals_text("CONNECTED", kel_charset_win)) return command_kind::connected;
    if (name->equals_text("DISCONNECTED", kel_charset_win)) return command_kind::disconnected;
    if (name->equals_text("NEWPARAM", kel_charset_win)) return command_kind::new_parameters;
    if (name->equals_text("ALLFROMROOT", kel_charset_win)) return command_kind::all_from_root;
    if (name->equals_text("ALLFROMNEED", kel_charset_win)) return command_kind::all_from_need;
    if (name->equals_text("RUNMODULE", kel_charset_win)) return command_kind::run_module;
    return command_kind::none;
}

// The commands whose untyped argument is a kel_table. Only for these is the argument kept in
// arguments_, read and deleted by the worker; a new command with a table has to be added here as
// well.
bool takes_table(command_kind k) {
    return k == command_kind::connected || k == command_kind::disconnected || k == command_kind::new_parameters ||
           k == command_kind::run_module;
}

dg_mod_gen* module_in(const kel_table* table, std::uint32_t position) {
    return table ? static_cast<dg_mod_gen*>(table->get(position)) : nullptr;
}

}  // namespace

dg_thread::dg_thread() { group_ = kel_create<dg_mod_group>(); }

dg_thread::dg_thread(dg_mod_group* group) : group_(group) {}

// The worker must have ended before anything is freed, since handle_command uses both the kept
// tables and the group.
dg_thread::~dg_thread() {
    if (thread_alive()) {
        request_stop(false);
        wait_for_end();
    }
    {
        // No command runs any more: every table still kept is let go.
        std::lock_guard<std::mutex> hold(arguments_lock_);
        for (kel_table* table : arguments_) kel_object::discard(table);
        arguments_.clear();
    }
    if (group_) {
        // Suspended first, so that a run asked for while the modules are being removed returns at
        // once.
        group_->set_suspended(true);
        group_->remove_all();
        kel_object::discard(group_);
        group_ = nullptr;
    }
}

double dg_thread::was_started() const { return group_ ? group_->was_started() : kel_thread_command::was_started(); }
double dg_thread::get_progress() const { return group_ ? group_->get_progress() : kel_thread_command::get_progress(); }
bool dg_thread::is_running() const { return group_ ? group_->is_running() : kel_thread_command::is_running(); }
std::uint8_t dg_thread::get_result() const { return group_ ? group_->get_result() : kel_thread_command::get_result(); }
kel_owned<kel_string> dg_thread::get_status() const {
    return group_ ? group_->get_status() : kel_thread_command::get_status();
}

void dg_thread::cancel_pending(bool wait) {
    // The queue is marked first, so that the worker cannot take a queued
    // command in the moment between the running module's stop and the
    // cancel; the wait comes last, once the modules were asked to stop.
    kel_thread_command::cancel_pending(false);
    if (group_) group_->request_stop(wait);
    if (wait) kel_thread_command::cancel_pending(true);
}

std::int32_t dg_thread::post_command(const kel_string* name, void* argument, std::int32_t mode, bool run_now) {
    auto* table = static_cast<kel_table*>(argument);
    // A command to be run at once must not be posted with arguments_lock_ held: handle_command
    // locks the same mutex, which is not recursive, and would block on itself.
    if (run_now || !table || !takes_table(kind_of(name)))
        return kel_thread_command::post_command(name, argument, mode, run_now);
    // Kept until the handler takes it; held across the post so that a
    // sweep never finds the table before its command is queued.
    std::lock_guard<std::mutex> hold(arguments_lock_);
    try {
        arguments_.push_back(table);
    } catch (const std::bad_alloc&) {
        // The table belongs to the worker from the call on, so it is deleted even though nothing
        // was queued. The poster must not touch it again, whatever id comes back.
        kel_object::discard(table);
        return 0;
    }
    const std::int32_t id = kel_thread_command::post_command(name, argument, mode, false);
    if (id == 0) {
        // The lock has been held since the push, so the last entry is still this table.
        arguments_.pop_back();
        kel_object::discard(table);
    }
    return id;
}

// False for a table that was never kept, such as that of a command run at once; handle_command
// goes on and deletes it all the same.
bool dg_thread::take_argument(kel_table* table) {
    std::lock_guard<std::mutex> hold(arguments_lock_);
    auto found = std::find(arguments_.begin(), arguments_.end(), table);
    if (found == arguments_.end()) return false;
    arguments_.erase(found);
    return true;
}

// A kept table counts as dropped when no queued command has it as its argument. With A, B and C
// kept and only B's command still queued, A and C are deleted.
void dg_thread::release_dropped_arguments() {
    std::lock_guard<std::mutex> hold(arguments_lock_);
    if (arguments_.empty()) return;
    pending_.lock();
    std::vector<kel_table*> dropped;
    for (kel_table* table : arguments_) {
        bool queued = false;
        for (std::uint32_t i = 1; i <= pending_.count() && !queued; ++i)
            queued = static_cast<kel_thread_commandinfo*>(pending_.get(i))->argument == table;
        if (!queued) dropped.push_back(table);
    }
    pending_.unlock();
    // Erasing waits until the scan is over, because it would invalidate the iterators of the loop
    // above.
    for (kel_table* table : dropped) {
        arguments_.erase(std::find(arguments_.begin(), arguments_.end(), table));
        kel_object::discard(table);
    }
}

std::int32_t dg_thread::execute_command(const kel_string* name, void* argument, bool in_caller_thread) {
    (void)in_caller_thread;
    return handle_command(name, argument);
}

std::int32_t dg_thread::handle_command(const kel_string* name, void* argument) {
    const command_kind kind = kind_of(name);
    auto* table = takes_table(kind) ? static_cast<kel_table*>(argument) : nullptr;
    // Has to come before the sweep: this command may have left the queue already, and its table,
    // if still kept, would look dropped and be deleted before the run reads it.
    if (table) take_argument(table);
    release_dropped_arguments();
    if (group_) {
        // A module that asks the group for a rerun from here runs at once.
        dg_mod_group::command_scope on_worker(group_);
        switch (kind) {
            case command_kind::connected:
            case command_kind::disconnected:
                if (table) group_->run_from_child(module_in(table, 1), module_in(table, 2));
                break;
            case command_kind::new_parameters:
                if (table) group_->run_after_parameter_change(module_in(table, 1));
                break;
            case command_kind::all_from_root:
                group_->run_all();
                break;
            case command_kind::all_from_need:
                group_->run_needed();
                break;
            case command_kind::run_module:
                if (table) group_->run_module_alone(module_in(table, 1));
                break;
            case command_kind::none:
                break;
        }
    }
    // Deleted only now that the module pointers have been read, and also when there was no group
    // to run.
    if (table) kel_object::discard(table);
    return 0;
}
