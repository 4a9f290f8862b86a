// A small pool of threads drawing the bands of a picture at once: a batch
// of tasks is run by the pool and the calling thread together, and the
// call returns when every task of the batch has finished. Tasks must not
// touch the toolkit (they draw on cairo images). Several threads may run
// batches at once; the pool's threads take the tasks in the order the
// batches came. Each task is told the slot it runs in (0..threads(): one
// for each thread of the pool and one for the calling thread): no two
// tasks of a batch run in one slot at once, so that the tasks of a batch
// running one after the other in a slot may share what the caller keeps
// for the slot.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class kel_band_workers {
public:
    // threads: the pool's own threads (0: every task runs on the caller).
    explicit kel_band_workers(unsigned threads);
    // Waits for the tasks begun, then ends the threads.
    ~kel_band_workers();
    kel_band_workers(const kel_band_workers&) = delete;
    kel_band_workers& operator=(const kel_band_workers&) = delete;

    using task = std::function<void(unsigned slot)>;
    // Runs every task once, on the pool and on this thread.
    void run(const std::vector<task>& tasks);
    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }
    // The slots a task may run in: threads() + 1.
    unsigned slots() const { return threads() + 1; }

    // The pool the canvases share: a thread for each core the program may
    // run on (its affinity) but the asking thread's, up to seven.
    static kel_band_workers& shared();

private:
    struct batch;
    void work(unsigned slot);
    // Takes the next task of the batch and runs it in the slot; false when
    // none is left to take.
    static bool run_one(batch& b, unsigned slot);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<batch>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
