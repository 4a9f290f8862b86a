/*
 * Implements the disposal of root objects and a clock that takes two readings of one moment. The
 * wall reading fills the public seconds and milliseconds, while the steady reading alone decides
 * the intervals.
 */
#include "base/system/object.h"

#include <chrono>
#include <thread>

kel_object* kel_object::delete_self(unsigned flags) {
    // Saved first, because the object may not be touched after either branch.
    kel_object* address = this;
    if (flags & 1u)
        delete this;
    else
        this->~kel_object();
    return address;
}

kel_object* kel_object::discard(kel_object* object) {
    if (object) {
        object->clear();
        object->delete_self(1);
    }
    return nullptr;
}

void kel_clock::restart() {
    using namespace std::chrono;
    const auto wall = duration_cast<std::chrono::milliseconds>(system_clock::now().time_since_epoch()).count();
    seconds = wall / 1000;
    std::int64_t ms = wall % 1000;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest: -1 ms gives 0
    // and -1, corrected to second -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    milliseconds = static_cast<std::uint16_t>(ms);
    steady_ns_ = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint32_t kel_clock::ms_until(const kel_clock& later, bool* earlier) const {
    if (earlier) *earlier = false;
    const std::int64_t diff_ns = later.steady_ns_ - steady_ns_;
    if (diff_ns < 0) {
        if (earlier) *earlier = true;
        return 0;
    }
    const std::int64_t ms = diff_ns / 1000000;
    return ms > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}

std::uint32_t kel_clock::ms_elapsed() const {
    kel_clock now;
    return ms_until(now);
}

void kel_sleep_ms(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
