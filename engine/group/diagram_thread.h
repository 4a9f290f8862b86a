// The worker thread of a diagram. It owns the diagram's module group and
// executes the commands the interface thread posts to it, one at a time,
// in posting order:
//
//   "CONNECTED"    table (1 parent, 2 child)  the child and all below it
//   "DISCONNECTED" table (1 parent, 2 child)  the same, after the unlink
//   "NEWPARAM"     table (1 module)           the module after a parameter
//                                             change, then all below it
//   "ALLFROMROOT"  none                       every module
//   "ALLFROMNEED"  none                       the modules flagged as
//                                             needing it, and all below
//   "RUNMODULE"    table (1 module)           the module alone, as a lazy
//                                             getter would run it (for
//                                             windows that need its
//                                             results), nothing below it
//
// Post with post_command_text (charset 3, mode 2, not at once); the table
// argument is a new kel_table of module pointers that belongs to the
// worker from then on: it is deleted once the command has run, and also
// when the command is cancelled or never queued. Other names do nothing.
//
// The progress, status, started, running and result answers are the
// group's, so a wait dialog reading the worker sees the command's
// progress. cancel_pending asks every module to stop and drops the queued
// commands.
//
// The owner launches the thread after construction and, to end it, calls
// request_stop(false) and wait_for_end() before deleting it (the
// destructor does both when the owner has not).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/system/thread.h"

class dg_mod_group;
class kel_table;

class dg_thread : public kel_thread_command {
public:
    // With a group of its own; the worker has none when it cannot be made.
    dg_thread();
    // Takes the group (owned from then on; null allowed).
    explicit dg_thread(dg_mod_group* group);
    // Stops the worker, then suspends, clears and deletes the group.
    ~dg_thread() override;

    dg_mod_group* group() const { return group_; }

    double was_started() const override;
    double get_progress() const override;
    bool is_running() const override;
    std::uint8_t get_result() const override;
    kel_owned<kel_string> get_status() const override;

    // Every module is asked to stop, then the queued commands are dropped.
    void cancel_pending(bool wait) override;
    std::int32_t post_command(const kel_string* name, void* argument, std::int32_t mode, bool run_now) override;

    // Runs the command's group operation; always 0.
    std::int32_t handle_command(const kel_string* name, void* argument);

protected:
    std::int32_t execute_command(const kel_string* name, void* argument, bool in_caller_thread) override;

private:
    // Deletes the argument tables of commands that left the queue without
    // running (cancelled).
    void release_dropped_arguments();
    // Takes the table out of the worker's keeping; true when it was kept.
    bool take_argument(kel_table* table);

    dg_mod_group* group_ = nullptr;
    // Argument tables of queued commands. Locked before the queue's own
    // lock, never after it.
    std::mutex arguments_lock_;
    std::vector<kel_table*> arguments_;
};
