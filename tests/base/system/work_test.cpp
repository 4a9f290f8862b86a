/*
 * Drives one kel_work object through start, progress, stop request and finish, first from a single
 * thread and then with the job's body on a second one. The body polls the stop flag and moves the
 * progress, while the controlling side reads progress, status and result through getters. A body
 * has to call start before it polls, since a new job already reads as asked to stop, and finish is
 * what sets the result and ends the running state.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/system/work.h"
#include "base/text/string.h"

namespace {

// A job that counts up its progress until it is asked to stop.
class counting_job : public kel_work {
public:
    // Progress stops at 99 (98 gives 99, and 99 stays 99), so a reading of 100 can only come from
    // finish.
    void body(std::uint8_t end_result) {
        // Resets the progress and clears a stop request even if the caller has already started the
        // job, so a stop should be asked for only once the loop is seen to run.
        start();
        while (!is_stop_requested()) {
            const double next = progress + 1.0;
            progress = next < 99.0 ? next : 99.0;
            kel_sleep_ms(1);
        }
        finish(end_result);
    }
};

// A missing copy gives "<null>", which keeps a failed read apart from an empty status.
std::string status_text(const kel_work& job) {
    kel_owned<kel_string> s = job.get_status();
    return s ? s->get_text(kel_charset_win) : "<null>";
}

}  // namespace

TEST(Work, LifeCycle) {
    kel_owned<counting_job> job = kel_make<counting_job>();
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->is_stop_requested());
    EXPECT_EQ(job->was_started(), 0.0);
    EXPECT_EQ(job->get_progress(), 0.0);
    EXPECT_FALSE(job->is_running());
    EXPECT_EQ(job->get_result(), 0);
    EXPECT_EQ(status_text(*job), "");
    EXPECT_GE(job->elapsed_ms(), 0);

    kel_string text;
    ASSERT_TRUE(text.set_text("reading", kel_charset_win));
    EXPECT_TRUE(job->set_status(&text));
    job->start();
    EXPECT_EQ(job->get_progress(), 0.0);
    EXPECT_TRUE(job->is_running());
    EXPECT_EQ(job->was_started(), 1.0);
    EXPECT_FALSE(job->is_stop_requested());
    // The "reading" set before the start is gone: start empties the status.
    EXPECT_EQ(status_text(*job), "");
    EXPECT_EQ(job->get_status()->charset_id(), kel_charset_win);
    const std::int32_t at_start = job->elapsed_ms();
    EXPECT_GE(at_start, 0);
    // The wide upper bound tolerates a slow machine but still catches a time not counted from
    // start.
    EXPECT_LT(at_start, 1000);
    kel_sleep_ms(20);
    EXPECT_GE(job->elapsed_ms(), 20);

    EXPECT_TRUE(job->set_status(&text));
    job->finish(7);
    EXPECT_EQ(job->get_progress(), 100.0);
    EXPECT_FALSE(job->is_running());
    EXPECT_EQ(job->get_result(), 7);
    EXPECT_EQ(job->was_started(), 1.0);
    EXPECT_EQ(status_text(*job), "");

    // Started again: everything is reset as at the first start.
    job->request_stop(false);
    job->start();
    EXPECT_FALSE(job->is_stop_requested());
    EXPECT_EQ(job->get_result(), 0);
    EXPECT_EQ(job->get_progress(), 0.0);
}

TEST(Work, StatusIsACopyBothWays) {
    kel_owned<kel_work> job = kel_make<kel_work>();
    ASSERT_TRUE(job);
    EXPECT_FALSE(job->set_status(nullptr));
    kel_string text;
    ASSERT_TRUE(text.set_text("step 1", kel_charset_win));
    ASSERT_TRUE(job->set_status(&text));
    ASSERT_TRUE(text.set_text("changed", kel_charset_win));
    kel_owned<kel_string> copy = job->get_status();
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->get_text(kel_charset_win), "step 1");
    ASSERT_TRUE(copy->set_text("mine", kel_charset_win));
    EXPECT_EQ(status_text(*job), "step 1");
    // A null text is refused and leaves the old status; clear_status is the way to empty it.
    EXPECT_FALSE(job->set_status(nullptr));
    EXPECT_EQ(status_text(*job), "step 1");
    job->clear_status();
    EXPECT_EQ(status_text(*job), "");
}

TEST(Work, StopRequestsThatNeedNoWait) {
    kel_owned<kel_work> job = kel_make<kel_work>();
    ASSERT_TRUE(job);
    job->request_stop(true);  // not running: returns at once
    EXPECT_TRUE(job->is_stop_requested());
    job->start();
    job->request_stop(false);  // running: returns at once all the same
    EXPECT_TRUE(job->is_stop_requested());
    EXPECT_TRUE(job->is_running());
    job->finish(1);
}

TEST(Work, ProgressAndStopFromASecondThread) {
    kel_owned<counting_job> job = kel_make<counting_job>();
    ASSERT_TRUE(job);
    job->start();  // so that the wait below cannot return before the body runs
    std::thread runner([&] { job->body(3); });
    // The interface thread watches the progress, then asks for a stop and
    // waits for the job to leave.
    while (job->get_progress() < 5.0) kel_sleep_ms(1);
    EXPECT_TRUE(job->is_running());
    // Returns only after the body has called finish(3), so the result can be read before the join.
    job->request_stop(true);
    EXPECT_FALSE(job->is_running());
    EXPECT_EQ(job->get_result(), 3);
    EXPECT_EQ(job->get_progress(), 100.0);
    runner.join();
}
