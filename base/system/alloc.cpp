/*
 * Counts down one failure per thread: after fail_at(3), two allocations pass and the third fails,
 * and a sticky setting fails those after it too.
 */
#include "base/system/alloc.h"

namespace kel_alloc {
namespace {
thread_local unsigned long countdown = 0;
thread_local bool keep_failing = false;
thread_local bool failing = false;
}  // namespace

void fail_at(unsigned long n, bool sticky) {
    countdown = n;
    keep_failing = sticky;
    failing = false;
}

bool injected_failure() {
    if (failing) return true;
    if (countdown == 0) return false;
    if (--countdown == 0) {
        failing = keep_failing;
        return true;
    }
    return false;
}

}  // namespace kel_alloc
