// The input modules as the window tests of a live diagram register them:
// the base map and the data module, each noting the thread of every
// compute in one log, so that a test can say how many ran and that none
// ran on the interface thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"

namespace input_test {

// The threads that computed, for every module of the test.
class thread_log {
public:
    void note() {
        std::lock_guard<std::mutex> hold(lock_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::size_t count() {
        std::lock_guard<std::mutex> hold(lock_);
        return threads_.size();
    }
    bool none_on(std::thread::id id) {
        std::lock_guard<std::mutex> hold(lock_);
        return std::find(threads_.begin(), threads_.end(), id) == threads_.end();
    }

private:
    std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

inline thread_log& computes() {
    static thread_log log;
    return log;
}

class noting_map : public tq_mod_map {
public:
    using tq_mod_map::tq_mod_map;
    bool compute() override {
        computes().note();
        return tq_mod_map::compute();
    }
};

class noting_dat : public tq_mod_dat {
public:
    using tq_mod_dat::tq_mod_dat;
    bool compute() override {
        computes().note();
        return tq_mod_dat::compute();
    }
    bool compute_after_parameter_change() override {
        computes().note();
        return tq_mod_dat::compute_after_parameter_change();
    }
};

}  // namespace input_test
