// The base of every long operation: progress, a cooperative stop request,
// a status text and the start time. Readers, modules and threads derive
// from it.
//
// Threads. One thread runs the job; any other may read what a running job
// shows (progress, running, started, result, status, elapsed time) and
// request a stop. The flags and the progress are atomic, the status text
// and the clock are each guarded by a lock of their own, taken here for
// every class that derives: a derived class reaches the status only through
// set_status, clear_status and get_status.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/system/object.h"

class kel_string;

class kel_work : public kel_clock {
public:
    // Not started, not running, stop requested, progress 0, empty status.
    // Valid when the status text could be made.
    kel_work();
    ~kel_work() override;

    // Sets the stop request; with wait, then sleeps 100 ms at a time while
    // the job runs. Never wait from the thread that runs the job.
    virtual void request_stop(bool wait);
    // 1.0 once the job has been started, else 0.0.
    virtual double was_started() const;
    virtual double get_progress() const;
    virtual bool is_running() const;
    virtual std::uint8_t get_result() const;
    virtual bool is_stop_requested() const;
    // Milliseconds since start (or construction); -1 when that time lies
    // after now.
    virtual std::int32_t elapsed_ms() const;
    // Copies the text into the status; a null text is ignored (false).
    virtual bool set_status(const kel_string* text);
    virtual void clear_status();
    // A copy of the status for the caller; null when it cannot be made.
    virtual kel_owned<kel_string> get_status() const;
    // Progress 0, started and running, result 0, no stop request, empty
    // status, clock restarted.
    virtual void start();
    // Progress 100, not running, the result stored, empty status.
    virtual void finish(std::uint8_t result);

protected:
    // Written by the thread that runs the job and read by others (the
    // stop request the other way round), hence atomic.
    std::atomic<double> progress{0.0};
    std::atomic<bool> running{false};
    std::atomic<bool> started{false};
    std::atomic<std::uint8_t> result{0};
    std::atomic<bool> stop_requested{true};

private:
    // Empties the status in charset 3 for start and finish.
    void reset_status();

    // The status text, read by other threads while the job writes it:
    // touched only under status_lock_.
    kel_owned<kel_string> status_;
    mutable std::mutex status_lock_;
    // Guards the clock part, which start() resets while others may ask
    // for the elapsed time.
    mutable std::mutex clock_lock_;
};
