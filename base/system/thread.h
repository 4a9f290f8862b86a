// A job run in a thread of its own, and the worker thread that executes
// named commands posted to it, one at a time, in posting order (the
// diagram worker of the module engine is one).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/containers/table.h"
#include "base/system/work.h"

class kel_thread;

// The cores the program may run on (its affinity, which may be fewer than
// the machine has), at least 1: work split over more threads than these
// would only take turns.
[[nodiscard]] unsigned kel_usable_cores();

// The procedure of every thread: runs the object's body.
void kel_thread_entry(kel_thread* thread);

class kel_thread : public kel_work {
public:
    kel_thread();
    // Waits for a thread still running; a derived class whose body uses
    // its own members stops and waits for it in its own destructor.
    ~kel_thread() override;

    // Starts a thread running the body. False, with nothing started, while
    // the body of an earlier launch has not ended; false, and the job
    // finished with result 0, when no thread can be made.
    [[nodiscard]] bool launch();
    // Returns once the thread of the last launch has ended (at once when
    // there is none).
    void wait_for_end();

    // A stop requested between launch and the body's start is kept.
    void request_stop(bool wait) override;
    void start() override;

protected:
    // The body. It calls start() first and finish() when it leaves.
    virtual void run() = 0;

    // Part of every stop request: keeps the request across start().
    void note_stop_request();
    // Sleeps 100 ms at a time until the body has finished.
    void wait_while_running() const;
    // True from launch until the body has returned.
    bool thread_alive() const { return alive_; }

private:
    friend void kel_thread_entry(kel_thread* thread);

    std::mutex start_lock_;
    std::thread thread_;
    std::atomic<bool> alive_{false};
    // Set by launch() once it no longer touches the object.
    std::atomic<bool> handed_over_{false};
    std::atomic<bool> entered_start_{false};
    std::atomic<bool> stop_since_launch_{false};
};

// One posted command.
class kel_thread_commandinfo : public virtual kel_object {
public:
    // Valid when the name could be made.
    kel_thread_commandinfo();

    kel_owned<kel_string> name;
    // 1: kept with its result among the finished commands after
    // completion; any other value: deleted.
    std::int32_t mode = 2;
    std::int32_t id = 0;
    // Handed unchanged to the handler; never released by the queue.
    void* argument = nullptr;
    // The handler's result (0 for a cancelled command), kept in mode 1.
    std::int32_t result = 0;
};

class kel_thread_command : public kel_thread {
public:
    kel_thread_command();
    // Stops the worker and waits for it when the owner has not, then
    // deletes the commands left.
    ~kel_thread_command() override;

    // Also cancels the queued commands and wakes the worker.
    void request_stop(bool wait) override;
    // Posts a command and returns its id (from 1, one more per post, run
    // at once or not); 0 when the command could not be made or queued.
    // With run_now the handler runs here, in the calling thread; otherwise
    // the command is queued for the worker and the call never waits.
    virtual std::int32_t post_command(const kel_string* name, void* argument, std::int32_t mode, bool run_now);
    std::int32_t post_command_text(const char* text, std::int16_t charset_id, void* argument, std::int32_t mode,
                                   bool run_now);
    // Drops the queued commands, never the one being executed. A cancel
    // that reaches an idle worker is lost. With wait, returns once the
    // queue is empty (or the worker has ended).
    virtual void cancel_pending(bool wait);
    // True from the post until the worker has completed the command,
    // including while it executes; false for 0, unknown ids and commands
    // run at once.
    bool is_pending(std::int32_t id) const;

protected:
    // The worker loop.
    void run() override;
    // The handler. The name is valid during the call only; no lock of the
    // queue is held, so a handler may post, poll or set the status.
    virtual std::int32_t execute_command(const kel_string* name, void* argument, bool in_caller_thread) = 0;

    // The queue of kel_thread_commandinfo in posting order, the one being
    // executed at its head, and the completed mode-1 commands. Both are
    // read and changed only under pending_'s lock.
    kel_table pending_{true};
    kel_table finished_{false};

private:
    void wake();
    // Under pending_'s lock: keeps the command with its result (mode 1) or
    // deletes it.
    void complete(kel_thread_commandinfo* command, std::int32_t result);

    std::mutex wake_lock_;
    std::condition_variable wake_event_;
    bool wake_flag_ = false;  // guarded by wake_lock_
    std::atomic<bool> cancel_{false};
    std::atomic<std::int32_t> next_id_{1};
};
