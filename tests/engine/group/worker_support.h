// A diagram's worker owned by a headless test, and a command run on it to
// its end. The worker is asked to stop and waited for when its owner goes,
// so no command still runs while the test's other objects are let go.
#pragma once

#include <cstdint>

#include "base/system/object.h"
#include "base/text/charset_tables.h"
#include "engine/group/diagram_thread.h"

namespace engine_test {

struct owned_worker {
    kel_owned<dg_thread> thread = kel_make<dg_thread>();

    owned_worker() = default;
    owned_worker(const owned_worker&) = delete;
    owned_worker& operator=(const owned_worker&) = delete;
    ~owned_worker() {
        if (!thread) return;
        thread->request_stop(false);
        thread->wait_for_end();
    }
};

// Posts the command (charset 3, mode 2, queued) and waits until the worker
// has run it; the command's id, 0 when the worker refused it.
inline std::int32_t run_to_end(dg_thread& thread, const char* command) {
    const std::int32_t id = thread.post_command_text(command, kel_charset_win, nullptr, 2, false);
    while (id && thread.is_pending(id)) kel_sleep_ms(1);
    return id;
}

}  // namespace engine_test
