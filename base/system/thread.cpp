#include "base/system/thread.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "base/text/string.h"

unsigned kel_usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int count = CPU_COUNT(&set); count > 0) return static_cast<unsigned>(count);
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// ---- kel_thread ----

namespace {

// The object whose body this thread runs; cleared by its destructor when
// the body deletes its own object, so that nothing touches it afterwards.
thread_local kel_thread* body_object = nullptr;

}  // namespace

void kel_thread_entry(kel_thread* thread) {
    // The body starts once launch() has stored the handle and let go of
    // the object, so that a body that deletes its own object finds its
    // handle in place and leaves launch() nothing to touch.
    while (!thread->handed_over_) std::this_thread::yield();
    body_object = thread;
    thread->run();
    if (body_object == thread) thread->alive_ = false;
    body_object = nullptr;
}

kel_thread::kel_thread() = default;

kel_thread::~kel_thread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the body deletes its own object
        if (body_object == this) body_object = nullptr;
        return;
    }
    // The owner should have stopped the body; ask once more rather than
    // wait for ever.
    note_stop_request();
    stop_requested = true;
    thread_.join();
}

bool kel_thread::launch() {
    std::unique_lock<std::mutex> hold(start_lock_);
    // alive_ also covers a body that has not reached start() yet, which
    // the running flag does not show: two bodies never run at once.
    if (running || alive_) return false;
    if (thread_.joinable()) thread_.join();  // its body has returned
    stop_since_launch_ = false;
    entered_start_ = false;
    alive_ = true;
    handed_over_ = false;
    try {
        thread_ = std::thread(kel_thread_entry, this);
    } catch (const std::system_error&) {
        alive_ = false;
        finish(0);
        return false;
    }
    hold.unlock();
    handed_over_ = true;  // the last touch of the object
    return true;
}

void kel_thread::wait_for_end() {
    std::lock_guard<std::mutex> hold(start_lock_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void kel_thread::note_stop_request() { stop_since_launch_ = true; }

void kel_thread::wait_while_running() const {
    // Also waits for a body that was launched but has not started yet.
    // start() sets running before entered_start_, so reading them in this
    // order cannot miss a body that is just starting.
    while ((alive_ && !entered_start_) || running) kel_sleep_ms(100);
}

void kel_thread::request_stop(bool wait) {
    note_stop_request();
    stop_requested = true;
    if (wait) wait_while_running();
}

void kel_thread::start() {
    kel_work::start();
    // start() clears the stop request; one made since the launch must
    // still stop this body.
    if (stop_since_launch_) stop_requested = true;
    entered_start_ = true;
}

// ---- kel_thread_commandinfo ----

kel_thread_commandinfo::kel_thread_commandinfo() {
    name = kel_make<kel_string>();
    if (!name) valid = false;
}

// ---- kel_thread_command ----

kel_thread_command::kel_thread_command() {
    if (!pending_.valid || !pending_.has_mutex() || !finished_.valid) valid = false;
}

kel_thread_command::~kel_thread_command() {
    if (thread_alive()) {
        request_stop(false);
        wait_for_end();
    }
    pending_.lock();
    for (std::uint32_t i = 1; i <= pending_.count(); ++i)
        kel_object::discard(static_cast<kel_thread_commandinfo*>(pending_.get(i)));
    for (std::uint32_t i = 1; i <= finished_.count(); ++i)
        kel_object::discard(static_cast<kel_thread_commandinfo*>(finished_.get(i)));
    (void)pending_.resize(0);  // shrinking never allocates
    (void)finished_.resize(0);
    pending_.unlock();
}

void kel_thread_command::wake() {
    std::lock_guard<std::mutex> hold(wake_lock_);
    wake_flag_ = true;
    wake_event_.notify_all();
}

void kel_thread_command::complete(kel_thread_commandinfo* command, std::int32_t result) {
    if (command->mode == 1) {
        command->result = result;
        if (finished_.append(command)) return;
    }
    kel_object::discard(command);
}

std::int32_t kel_thread_command::post_command(const kel_string* name, void* argument, std::int32_t mode, bool run_now) {
    if (!name) return 0;
    kel_thread_commandinfo* command = kel_create<kel_thread_commandinfo>();
    if (!command) return 0;
    const std::int32_t id = next_id_.fetch_add(1);
    if (!command->name->assign(name)) {
        kel_object::discard(command);
        return 0;
    }
    command->mode = mode;
    command->argument = argument;
    command->id = id;
    if (run_now) {
        const std::int32_t result = execute_command(name, argument, true);
        pending_.lock();
        complete(command, result);
        pending_.unlock();
        return id;
    }
    pending_.lock();
    const bool queued = pending_.append(command);
    pending_.unlock();
    if (!queued) {
        // A poster that waited for this id would otherwise wait forever.
        kel_object::discard(command);
        return 0;
    }
    wake();
    return id;
}

std::int32_t kel_thread_command::post_command_text(const char* text, std::int16_t charset_id, void* argument,
                                                   std::int32_t mode, bool run_now) {
    if (!text) return 0;
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!name || !name->set_text(text, charset_id)) return 0;
    return post_command(name.get(), argument, mode, run_now);
}

bool kel_thread_command::is_pending(std::int32_t id) const {
    if (id == 0) return false;
    bool found = false;
    pending_.lock();
    for (std::uint32_t i = 1; i <= pending_.count() && !found; ++i)
        found = static_cast<kel_thread_commandinfo*>(pending_.get(i))->id == id;
    pending_.unlock();
    return found;
}

void kel_thread_command::cancel_pending(bool wait) {
    cancel_ = true;
    wake();
    if (!wait) return;
    for (;;) {
        pending_.lock();
        const std::uint32_t left = pending_.count();
        pending_.unlock();
        // A queue that no worker will empty is not waited for.
        if (left == 0 || !thread_alive()) return;
        kel_sleep_ms(100);
    }
}

void kel_thread_command::request_stop(bool wait) {
    note_stop_request();
    stop_requested = true;
    cancel_ = true;
    wake();
    stop_requested = true;
    if (wait) wait_while_running();
}

void kel_thread_command::run() {
    start();
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!name) {
        finish(0);
        return;
    }
    while (!stop_requested) {
        cancel_ = false;
        for (;;) {
            name->clear();
            kel_thread_commandinfo* taken = nullptr;
            void* argument = nullptr;
            pending_.lock();
            if (pending_.count() > 0) {
                taken = static_cast<kel_thread_commandinfo*>(pending_.get(1));
                name->assign(taken->name.get());
                argument = taken->argument;
            }
            std::uint32_t left = pending_.count();
            pending_.unlock();
            if (cancel_) break;
            if (taken) {
                // No lock is held while the handler runs. A command whose
                // name is empty (or could not be copied) is completed
                // without running, so that it cannot block the queue.
                const std::int32_t result = name->length() > 0 ? execute_command(name.get(), argument, false) : 0;
                pending_.lock();
                // Only this loop removes commands, so the head is still
                // the command just executed.
                if (pending_.count() > 0 && pending_.get(1) == taken) {
                    pending_.remove(1);
                    complete(taken, result);
                }
                left = pending_.count();
                pending_.unlock();
            }
            if (cancel_ || left == 0) break;
        }
        if (cancel_) {
            pending_.lock();
            for (std::uint32_t i = 1; i <= pending_.count(); ++i)
                complete(static_cast<kel_thread_commandinfo*>(pending_.get(i)), 0);
            (void)pending_.resize(0);  // shrinking never allocates
            pending_.unlock();
        }
        if (stop_requested) break;
        {
            std::unique_lock<std::mutex> hold(wake_lock_);
            wake_event_.wait(hold, [this] { return wake_flag_; });
            wake_flag_ = false;
        }
        if (stop_requested) break;
    }
    name.reset();
    finish(1);
}
