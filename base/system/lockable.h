// The optional recursive mutex that containers and pools can carry. The
// holder's own operations never take it; users bracket sequences of
// operations with lock() and unlock().
#pragma once

#include <memory>
#include <mutex>
#include <new>

#include "base/system/alloc.h"

class kel_lockable {
public:
    // Returns false when the mutex was asked for and could not be made.
    [[nodiscard]] bool init_mutex(bool use_mutex) {
        if (!use_mutex) return true;
        void* block = kel_alloc::allocate(sizeof(std::recursive_mutex));
        if (!block) return false;
        mutex_.reset(new (block) std::recursive_mutex);
        return true;
    }
    bool has_mutex() const { return mutex_ != nullptr; }
    void lock() const {
        if (mutex_) mutex_->lock();
    }
    void unlock() const {
        if (mutex_) mutex_->unlock();
    }

private:
    struct release_mutex {
        void operator()(std::recursive_mutex* m) const {
            m->~recursive_mutex();
            kel_alloc::release(m);
        }
    };
    std::unique_ptr<std::recursive_mutex, release_mutex> mutex_;
};
