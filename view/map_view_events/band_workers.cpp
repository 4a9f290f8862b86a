#include "view/map_view_events/band_workers.h"

#include <algorithm>

#include "base/system/thread.h"

namespace {

// The shared pool's threads at most, besides the thread asking. The pool
// never has more threads than the program has cores (kel_usable_cores):
// more would only take turns, and each band more draws its border objects
// again.
constexpr unsigned most_threads = 7;

}  // namespace

struct kel_band_workers::batch {
    // The caller's tasks: read only for a task taken, which the caller
    // waits for.
    const std::vector<kel_band_workers::task>* tasks = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;      // the next task to take (under the mutex)
    std::size_t finished = 0;  // tasks run to their end (under the mutex)
    std::mutex mutex;
    std::condition_variable done;
};

kel_band_workers::kel_band_workers(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, i] { work(i); });
}

kel_band_workers::~kel_band_workers() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

kel_band_workers& kel_band_workers::shared() {
    static kel_band_workers pool(std::clamp(kel_usable_cores(), 1u, most_threads + 1) - 1);
    return pool;
}

bool kel_band_workers::run_one(batch& b, unsigned slot) {
    std::size_t index;
    {
        std::lock_guard<std::mutex> hold(b.mutex);
        if (b.next >= b.count) return false;
        index = b.next++;
    }
    (*b.tasks)[index](slot);
    {
        std::lock_guard<std::mutex> hold(b.mutex);
        ++b.finished;
    }
    b.done.notify_all();
    return true;
}

void kel_band_workers::run(const std::vector<task>& tasks) {
    if (tasks.empty()) return;
    auto b = std::make_shared<batch>();
    b->tasks = &tasks;
    b->count = tasks.size();
    if (!threads_.empty() && tasks.size() > 1) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            queue_.push_back(b);
        }
        wake_.notify_all();
    }
    while (run_one(*b, threads())) {
    }
    {
        std::unique_lock<std::mutex> hold(b->mutex);
        b->done.wait(hold, [&] { return b->finished == tasks.size(); });
    }
    // Taken off the queue if no thread did so (every task was taken).
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), b), queue_.end());
}

void kel_band_workers::work(unsigned slot) {
    for (;;) {
        std::shared_ptr<batch> b;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            b = queue_.front();
        }
        if (!run_one(*b, slot)) {
            // Every task of the front batch is taken: off the queue.
            std::lock_guard<std::mutex> hold(mutex_);
            if (!queue_.empty() && queue_.front() == b) queue_.pop_front();
        }
    }
}
