#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/system/alloc.h"
#include "base/system/thread.h"
#include "base/text/string.h"

namespace {

std::string text_of(const kel_string* name) {
    kel_string copy;
    copy.assign(name);
    return copy.get_text(kel_charset_win);
}

// A body that writes its status and progress until it is asked to stop.
class status_writer : public kel_thread {
public:
    std::atomic<int> passes{0};

protected:
    void run() override {
        start();
        kel_string text;
        for (int i = 0; !is_stop_requested(); ++i) {
            text.set_text(i % 2 ? "odd step" : "even step", kel_charset_win);
            set_status(&text);
            progress = i % 100;
            ++passes;
            kel_sleep_ms(1);
        }
        finish(5);
    }
};

// A worker that logs what it executes. "BLOCK" waits for release();
// "CHAIN n" posts "CHAIN n-1" from the worker itself.
class recording_worker : public kel_thread_command {
public:
    ~recording_worker() override {
        release();
        request_stop(false);
        wait_for_end();
    }

    void release() {
        std::lock_guard<std::mutex> hold(gate_lock_);
        open_ = true;
        gate_.notify_all();
    }
    void wait_until_blocked() {
        while (!blocked_) kel_sleep_ms(1);
    }

    // Written by the thread that executes, read once the commands are
    // known to be completed.
    std::vector<std::string> names;
    std::vector<std::intptr_t> arguments;
    std::vector<bool> in_caller;
    std::vector<std::thread::id> threads;

    // Results of the finished mode-1 commands, by id (-1: not there).
    std::vector<std::int32_t> finished_results(std::int32_t highest_id) {
        std::vector<std::int32_t> out(static_cast<std::size_t>(highest_id) + 1, -1);
        pending_.lock();
        for (std::uint32_t i = 1; i <= finished_.count(); ++i) {
            auto* c = static_cast<kel_thread_commandinfo*>(finished_.get(i));
            if (c->id >= 0 && c->id <= highest_id) {
                EXPECT_EQ(out[static_cast<std::size_t>(c->id)], -1) << "id " << c->id << " finished twice";
                out[static_cast<std::size_t>(c->id)] = c->result;
            }
        }
        pending_.unlock();
        return out;
    }
    std::uint32_t queued() {
        pending_.lock();
        const std::uint32_t n = pending_.count();
        pending_.unlock();
        return n;
    }

protected:
    std::int32_t execute_command(const kel_string* name, void* argument, bool in_caller_thread) override {
        names.push_back(text_of(name));
        arguments.push_back(reinterpret_cast<std::intptr_t>(argument));
        in_caller.push_back(in_caller_thread);
        threads.push_back(std::this_thread::get_id());
        if (name->equals_text("BLOCK", kel_charset_win)) {
            blocked_ = true;
            std::unique_lock<std::mutex> hold(gate_lock_);
            gate_.wait(hold, [this] { return open_; });
        } else if (name->range_equals_text("CHAIN ", kel_charset_win, 1, 6)) {
            const int n = std::stoi(names.back().substr(6));
            if (n > 0)
                post_command_text(("CHAIN " + std::to_string(n - 1)).c_str(), kel_charset_win, nullptr, 2, false);
        }
        return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(argument)) + 1;
    }

private:
    std::mutex gate_lock_;
    std::condition_variable gate_;
    bool open_ = false;
    std::atomic<bool> blocked_{false};
};

void* arg(std::intptr_t n) { return reinterpret_cast<void*>(n); }

void wait_done(const kel_thread_command& worker, std::int32_t id) {
    while (worker.is_pending(id)) kel_sleep_ms(1);
}

}  // namespace

TEST(Thread, LaunchStatusStopAndRelaunch) {
    kel_owned<status_writer> t = kel_make<status_writer>();
    ASSERT_TRUE(t);
    t->wait_for_end();  // no thread yet: returns at once
    EXPECT_TRUE(t->is_stop_requested());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(t->launch());
        EXPECT_FALSE(t->launch());  // its body has not ended
        const int before = t->passes;
        // The interface thread reads the status while the body writes it.
        for (int i = 0; i < 200 || t->passes < before + 3; ++i) {
            kel_owned<kel_string> s = t->get_status();
            ASSERT_TRUE(s);
            const std::string text = s->get_text(kel_charset_win);
            EXPECT_TRUE(text == "" || text == "odd step" || text == "even step") << text;
            const double p = t->get_progress();
            EXPECT_TRUE(p >= 0.0 && p <= 100.0);
        }
        t->request_stop(true);
        EXPECT_FALSE(t->is_running());
        EXPECT_EQ(t->get_result(), 5);
        EXPECT_EQ(t->get_progress(), 100.0);
        t->wait_for_end();
    }
}

TEST(Thread, StopRightAfterLaunchIsNotLost) {
    // The body's start() clears the stop request; a request made between
    // the launch and that start must still end the body.
    kel_owned<status_writer> t = kel_make<status_writer>();
    ASSERT_TRUE(t);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(t->launch());
        t->request_stop(false);
        t->wait_for_end();
        EXPECT_FALSE(t->is_running());
        EXPECT_EQ(t->get_result(), 5);
    }
    ASSERT_TRUE(t->launch());
    t->request_stop(true);  // waits for a body that has not started yet
    EXPECT_EQ(t->was_started(), 1.0);
    EXPECT_FALSE(t->is_running());
}

TEST(Thread, BodyMayDeleteItsOwnObject) {
    // A fire-and-forget job disposes of itself when its work is done; the
    // thread must not touch the object once the body has returned.
    class self_deleting : public kel_thread {
    public:
        explicit self_deleting(std::atomic<int>* ended) : ended_(ended) {}

    protected:
        void run() override {
            start();
            finish(1);
            std::atomic<int>* ended = ended_;
            kel_object::discard(this);
            ++*ended;
        }

    private:
        std::atomic<int>* ended_;
    };
    std::atomic<int> ended{0};
    for (int i = 0; i < 20; ++i) {
        auto* job = kel_create<self_deleting>(&ended);
        ASSERT_NE(job, nullptr);
        ASSERT_TRUE(job->launch());
    }
    while (ended < 20) kel_sleep_ms(1);
    kel_sleep_ms(50);  // lets the last threads leave their entry procedure
}

TEST(ThreadCommand, IdsOrderModesAndRunNow) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->is_pending(0));
    EXPECT_FALSE(w->is_pending(1));
    // Queued before the worker runs: pending until executed.
    kel_string name;
    name.set_text("CONNECTED", kel_charset_win);
    EXPECT_EQ(w->post_command(&name, arg(10), 2, false), 1);
    EXPECT_EQ(w->post_command_text("NEWPARAM", kel_charset_win, arg(20), 1, false), 2);
    EXPECT_TRUE(w->is_pending(1));
    EXPECT_TRUE(w->is_pending(2));
    // Run at once, in this thread; takes the next id and is never pending.
    EXPECT_EQ(w->post_command_text("ALLFROMROOT", kel_charset_win, arg(30), 1, true), 3);
    EXPECT_FALSE(w->is_pending(3));
    ASSERT_EQ(w->names.size(), 1u);
    EXPECT_TRUE(w->in_caller[0]);
    EXPECT_EQ(w->threads[0], std::this_thread::get_id());
    EXPECT_EQ(w->post_command(nullptr, nullptr, 2, false), 0);

    ASSERT_TRUE(w->launch());
    const std::int32_t last = w->post_command_text("ALLFROMNEED", kel_charset_win, arg(40), 2, false);
    EXPECT_EQ(last, 4);
    wait_done(*w, last);
    for (std::int32_t id = 1; id <= 4; ++id) EXPECT_FALSE(w->is_pending(id));
    EXPECT_EQ(w->names, (std::vector<std::string>{"ALLFROMROOT", "CONNECTED", "NEWPARAM", "ALLFROMNEED"}));
    EXPECT_EQ(w->arguments, (std::vector<std::intptr_t>{30, 10, 20, 40}));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(w->in_caller[i]);
        EXPECT_NE(w->threads[i], std::this_thread::get_id());
    }
    // Mode 1 keeps the command with its result; mode 2 deletes it.
    EXPECT_EQ(w->finished_results(4), (std::vector<std::int32_t>{-1, -1, 21, 31, -1}));

    w->request_stop(true);
    EXPECT_FALSE(w->is_running());
    EXPECT_EQ(w->get_result(), 1);
    w->wait_for_end();
}

TEST(ThreadCommand, PendingWhileExecutingAndCancelDropsOnlyQueued) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    const std::int32_t block = w->post_command_text("BLOCK", kel_charset_win, arg(1), 1, false);
    w->wait_until_blocked();
    // No queue lock is held by the running handler: posting and polling
    // from here do not wait for it.
    const std::int32_t a = w->post_command_text("A", kel_charset_win, arg(2), 1, false);
    const std::int32_t b = w->post_command_text("B", kel_charset_win, arg(3), 2, false);
    EXPECT_TRUE(w->is_pending(block));
    EXPECT_TRUE(w->is_pending(a));
    EXPECT_TRUE(w->is_pending(b));
    w->cancel_pending(false);
    EXPECT_TRUE(w->is_pending(block));  // the running command is not dropped
    w->release();
    wait_done(*w, b);
    EXPECT_FALSE(w->is_pending(block));
    EXPECT_FALSE(w->is_pending(a));
    EXPECT_EQ(w->names, (std::vector<std::string>{"BLOCK"}));
    // The executed command keeps its result, the dropped one 0.
    EXPECT_EQ(w->finished_results(b), (std::vector<std::int32_t>{-1, 2, 0, -1}));

    // The queue goes on after a cancel.
    const std::int32_t c = w->post_command_text("C", kel_charset_win, nullptr, 2, false);
    wait_done(*w, c);
    EXPECT_EQ(w->names.back(), "C");
    // A cancel that finds the worker idle returns at once and is lost: the
    // next post still runs.
    w->cancel_pending(true);
    const std::int32_t d = w->post_command_text("D", kel_charset_win, nullptr, 2, false);
    wait_done(*w, d);
    EXPECT_EQ(w->names.back(), "D");
}

TEST(ThreadCommand, CancelWithWaitReturnsAfterTheRunningCommand) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    w->post_command_text("BLOCK", kel_charset_win, nullptr, 2, false);
    w->wait_until_blocked();
    for (int i = 0; i < 5; ++i) w->post_command_text("X", kel_charset_win, nullptr, 2, false);
    std::thread releaser([&] {
        kel_sleep_ms(50);
        w->release();
    });
    w->cancel_pending(true);
    EXPECT_EQ(w->queued(), 0u);
    releaser.join();
    EXPECT_EQ(w->names, (std::vector<std::string>{"BLOCK"}));
}

TEST(ThreadCommand, HandlerMayPostFurtherCommands) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    w->post_command_text("BLOCK", kel_charset_win, nullptr, 2, false);
    w->wait_until_blocked();
    w->post_command_text("CHAIN 3", kel_charset_win, nullptr, 2, false);
    w->post_command_text("AFTER", kel_charset_win, nullptr, 2, false);
    w->release();
    // CHAIN 2 is posted while CHAIN 3 runs, so after AFTER.
    while (w->queued() > 0) kel_sleep_ms(1);
    w->request_stop(true);
    EXPECT_EQ(w->names, (std::vector<std::string>{"BLOCK", "CHAIN 3", "AFTER", "CHAIN 2", "CHAIN 1", "CHAIN 0"}));
}

TEST(ThreadCommand, EmptyNameDoesNotBlockTheQueue) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    const std::int32_t empty = w->post_command_text("", kel_charset_win, nullptr, 1, false);
    const std::int32_t x = w->post_command_text("X", kel_charset_win, nullptr, 2, false);
    EXPECT_GT(empty, 0);
    wait_done(*w, x);
    EXPECT_FALSE(w->is_pending(empty));
    EXPECT_EQ(w->names, (std::vector<std::string>{"X"}));
    EXPECT_EQ(w->finished_results(empty)[static_cast<std::size_t>(empty)], 0);
}

TEST(ThreadCommand, StopDropsQueuedCommandsAndCancelWithoutWorkerReturns) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    // No worker: a waiting cancel does not wait for a queue nobody empties.
    w->post_command_text("X", kel_charset_win, nullptr, 2, false);
    w->cancel_pending(true);
    EXPECT_EQ(w->queued(), 1u);

    ASSERT_TRUE(w->launch());
    w->post_command_text("BLOCK", kel_charset_win, nullptr, 2, false);
    w->wait_until_blocked();
    for (int i = 0; i < 3; ++i) w->post_command_text("Y", kel_charset_win, nullptr, 1, false);
    std::thread releaser([&] {
        kel_sleep_ms(50);
        w->release();
    });
    w->request_stop(true);
    releaser.join();
    EXPECT_FALSE(w->is_running());
    w->wait_for_end();
    // X was taken first (the cancel above was lost: the worker was not
    // running), BLOCK ran to its end, the Ys were dropped.
    EXPECT_EQ(w->names, (std::vector<std::string>{"X", "BLOCK"}));
    EXPECT_EQ(w->queued(), 0u);
}

TEST(ThreadCommand, DestructionStopsTheWorkerAndFreesCommands) {
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    w->post_command_text("BLOCK", kel_charset_win, nullptr, 1, false);
    w->wait_until_blocked();
    for (int i = 0; i < 3; ++i) w->post_command_text("Y", kel_charset_win, nullptr, 1, false);
    w.reset();  // released, stopped, waited for; the leak check sees the rest freed
}

TEST(ThreadCommand, FailuresGiveNullOrZero) {
    {
        // The queue's lock cannot be made: no worker.
        kel_alloc::fail_scope f(1);
        EXPECT_FALSE(kel_make<recording_worker>());
    }
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    kel_string name;
    ASSERT_TRUE(name.set_text("CONNECTED", kel_charset_win));
    {
        // A command that cannot be made or queued gives 0, which is never
        // pending, so a poster cannot wait for it forever.
        kel_alloc::fail_scope f(1);
        EXPECT_EQ(w->post_command(&name, nullptr, 2, false), 0);
        EXPECT_EQ(w->post_command_text("NEWPARAM", kel_charset_win, nullptr, 2, false), 0);
    }
    EXPECT_EQ(w->queued(), 0u);
    const std::int32_t id = w->post_command(&name, nullptr, 2, false);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(w->is_pending(id));
}

// Ten thousand commands posted from one thread while another cancels and
// polls is_pending: each runs at most once and in posting order; a
// command once seen completed never shows as pending again.
TEST(ThreadCommand, StressPostCancelAndPoll) {
    constexpr std::int32_t total = 10000;
    kel_owned<recording_worker> w = kel_make<recording_worker>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->launch());
    std::atomic<std::int32_t> last_posted{0};
    std::atomic<bool> posting_done{false};
    std::atomic<int> cancels{0};
    std::atomic<int> reappeared{0};
    std::atomic<int> rounds{0};

    std::thread poller([&] {
        std::vector<char> seen_done(total + 1, 0);
        std::uint32_t step = 0;
        while (!posting_done) {
            const std::int32_t top = last_posted;
            // The newest, and a spread of older ones.
            for (std::int32_t id = top; id > 0 && id > top - 40; id -= 1 + static_cast<std::int32_t>(step % 7)) {
                const bool pending = w->is_pending(id);
                if (pending && seen_done[static_cast<std::size_t>(id)]) ++reappeared;
                if (!pending) seen_done[static_cast<std::size_t>(id)] = 1;
            }
            if (++step % 16 == 0) {
                w->cancel_pending(false);
                ++cancels;
            }
            ++rounds;
        }
    });
    for (std::int32_t i = 1; i <= total; ++i) {
        const std::int32_t id = w->post_command_text("STEP", kel_charset_win, arg(i), 1, false);
        ASSERT_EQ(id, i);
        last_posted = id;
        if (i % 64 == 0) {
            // Let the poller in even on a single core.
            const int seen = rounds;
            while (rounds == seen) std::this_thread::yield();
        }
    }
    posting_done = true;
    poller.join();
    // No cancel is made from now on, though the last one may still drop
    // what is queued when the worker sees it: post a last command until
    // one runs. Once it has completed, so has everything before it.
    do {
        const std::int32_t last = w->post_command_text("LAST", kel_charset_win, arg(0), 2, false);
        wait_done(*w, last);
    } while (w->names.empty() || w->names.back() != "LAST");
    EXPECT_EQ(w->queued(), 0u);
    EXPECT_EQ(reappeared, 0);
    EXPECT_GT(cancels, 0);

    ASSERT_FALSE(w->names.empty());
    EXPECT_EQ(w->names.back(), "LAST");
    std::vector<std::int32_t> results = w->finished_results(total);
    std::size_t executed = 0;
    std::intptr_t previous = 0;
    for (std::size_t i = 0; i + 1 < w->arguments.size(); ++i) {
        const std::intptr_t a = w->arguments[i];
        EXPECT_GT(a, previous) << "out of order or twice";
        previous = a;
        EXPECT_EQ(results[static_cast<std::size_t>(a)], a + 1);
        ++executed;
    }
    // Every command completed exactly once: executed with its result, or
    // dropped with 0.
    std::size_t dropped = 0;
    for (std::int32_t id = 1; id <= total; ++id) {
        const std::int32_t r = results[static_cast<std::size_t>(id)];
        EXPECT_TRUE(r == 0 || r == id + 1) << "id " << id << " result " << r;
        if (r == 0) ++dropped;
    }
    EXPECT_EQ(executed + dropped, static_cast<std::size_t>(total));
    w->request_stop(true);
    w->wait_for_end();
}

// The cores are those the thread asking may run on: a thread kept to one
// core is told 1, and told the process's count again once let go.
TEST(UsableCores, FollowTheAffinity) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(kel_usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
    unsigned told = 0;
    std::thread kept([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) == 0) told = kel_usable_cores();
    });
    kept.join();
    EXPECT_EQ(told, 1u);
    EXPECT_EQ(kel_usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
}
