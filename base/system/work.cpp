/*
 * Keeps the state a long job shows to other threads: atomic flags and progress, plus a status text
 * and a clock that each have their own lock. start() resets all of it and raises running; finish()
 * stores the outcome and lowers running. Stopping is cooperative: request_stop only sets a flag,
 * which the job has to poll.
 */
#include "base/system/work.h"

#include <limits>

#include "base/text/string.h"

kel_work::kel_work() {
    status_ = kel_make<kel_string>();
    if (!status_) valid = false;
}

kel_work::~kel_work() = default;

void kel_work::request_stop(bool wait) {
    stop_requested = true;
    if (!wait) return;
    while (running) kel_sleep_ms(100);
}

double kel_work::was_started() const { return started ? 1.0 : 0.0; }

double kel_work::get_progress() const { return progress; }

bool kel_work::is_running() const { return running; }

std::uint8_t kel_work::get_result() const { return result; }

bool kel_work::is_stop_requested() const { return stop_requested; }

std::int32_t kel_work::elapsed_ms() const {
    const kel_clock now;
    bool earlier = false;
    std::uint32_t ms = 0;
    {
        std::lock_guard<std::mutex> hold(clock_lock_);
        ms = ms_until(now, &earlier);
    }
    if (earlier) return -1;
    // Spans above 2147483647 ms, about 24.8 days, are capped there, so that the cast cannot turn
    // negative and pass for the -1 above.
    constexpr std::uint32_t most = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ms > most ? most : ms);
}

bool kel_work::set_status(const kel_string* text) {
    if (!text) return false;
    std::lock_guard<std::mutex> hold(status_lock_);
    return status_ && status_->assign(text);
}

void kel_work::clear_status() {
    std::lock_guard<std::mutex> hold(status_lock_);
    if (status_) status_->clear();
}

kel_owned<kel_string> kel_work::get_status() const {
    kel_owned<kel_string> copy = kel_make<kel_string>();
    std::lock_guard<std::mutex> hold(status_lock_);
    if (!copy || !status_ || !copy->assign(status_.get())) return nullptr;
    return copy;
}

void kel_work::reset_status() {
    std::lock_guard<std::mutex> hold(status_lock_);
    if (status_) status_->set_text("", kel_charset_win);
}

void kel_work::start() {
    progress = 0.0;
    started = true;
    result = 0;
    // Erases any stop requested earlier; kel_thread::start() sets it again from its own flag.
    stop_requested = false;
    reset_status();
    {
        std::lock_guard<std::mutex> hold(clock_lock_);
        restart();
    }
    // Raised last, so that whoever sees it finds this job's values, not the previous job's.
    running = true;
}

void kel_work::finish(std::uint8_t value) {
    // Running is cleared last, so that whoever waits for it finds the
    // result, the progress and the status already in place.
    progress = 100.0;
    result = value;
    reset_status();
    running = false;
}
