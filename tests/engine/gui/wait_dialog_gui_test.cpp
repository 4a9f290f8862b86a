// The wait dialog over a fake job and over a slow command of a diagram's
// worker thread: the delay polled in 100 ms steps and 5101 when the work
// ends unseen, the window shown otherwise with its strip following the
// status text, the bar in its colour and width, the turning dots, and the
// confirmed stop.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/containers/table.h"
#include "base/system/work.h"
#include "catalogue/local.h"
#include "engine/group/diagram_thread.h"
#include "engine/gui/wait_dialog.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/engine/test_modules.h"

namespace {

using namespace diagram_test;
using clock_type = std::chrono::steady_clock;

// A job the test starts, feeds and ends; it counts the dialog's "has it
// started" questions, one per running test.
class fake_job : public kel_work {
public:
    // Counts the question and passes on the real answer, so the job behaves like any other. The
    // dialog asks once per test of whether the work still runs, which lets the count stand for its
    // polls. A direct call from a test counts too.
    double was_started() const override {
        ++polls;
        return kel_work::was_started();
    }
    void set_progress(double value) { progress = value; }
    // The ASSERT leaves this function and not the test that calls it: a refused status is reported
    // as a failure, but the script goes on.
    void say(const char* text) {
        kel_string s(text, kel_charset_win);
        ASSERT_TRUE(set_status(&s));
    }

    // Mutable because the question that counts itself is const.
    mutable std::atomic<int> polls{0};
};

// Steps run one after the other inside the dialog's modal loop, every
// 50 ms; a step answering false is tried again at the next turn.
class script : public wxTimer {
public:
    using step = std::function<bool()>;
    // The timer starts with the script, before the dialog is made, so a first step has to cope
    // with a dialog pointer that is still null. Nothing fires until an event loop runs, which is
    // the one inside show_modal.
    explicit script(std::vector<step> steps) : steps_(std::move(steps)) { Start(50); }
    // Runs at most one step per turn, so two steps are at least a timer turn apart and the dialog
    // can handle its own events in between. The timer stops once the last step has answered true.
    void Notify() override {
        if (next_ < steps_.size() && steps_[next_]()) ++next_;
        if (next_ == steps_.size()) Stop();
    }
    // False when the dialog closed before the script reached its end, which tells a test that some
    // of its steps did not run.
    bool finished() const { return next_ == steps_.size(); }

private:
    std::vector<step> steps_;
    std::size_t next_ = 0;
};

// A step that waits for the given number of the dialog's ticks.
script::step ticks(kel_wxwait*& dialog, std::uint32_t count) {
    // The start is shared because std::function copies its lambda, and the copies have to agree on
    // it. UINT32_MAX stands for "not begun": counting starts when the step is first reached with a
    // dialog, not when the script is built. Reached at tick 7 with a count of 3, the step is done
    // from tick 10. The dialog pointer is taken by reference since it is set later.
    auto start = std::make_shared<std::uint32_t>(UINT32_MAX);
    return [&dialog, count, start] {
        if (!dialog) return false;
        if (*start == UINT32_MAX) *start = dialog->tick_count;
        return dialog->tick_count >= *start + count;
    };
}

// Hands the click straight to the button's handler and returns when it has been dealt with, the
// question included. It takes no account of whether the button is enabled, so a press on a
// disabled button can be tried as well.
void press_stop(kel_wxwait* dialog) {
    wxCommandEvent event(wxEVT_BUTTON, kel_wxwait::stop_button_id);
    event.SetEventObject(dialog->stop_button);
    dialog->stop_button->GetEventHandler()->ProcessEvent(event);
}

// The dialog's picture, as its paint handler draws it.
wxImage picture_of(kel_wxwait& dialog) {
    // Draws into a bitmap, so the dialog need not be on the screen and its tick and progress can
    // be set by hand before each picture.
    wxBitmap bitmap(kel_wxwait::width, kel_wxwait::height, 24);
    wxMemoryDC dc(bitmap);
    dialog.paint(dc);
    // The bitmap has to be released from the drawing context before it is converted, or it may not
    // be readable yet.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

const char* const bar = "#913086";

TEST(WaitDialog, AJobEndingWithinTheDelayIsNeverShown) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    job->start();
    answering_hook hook(wxID_OK);
    int shown = 0;
    // Called when a dialog enters its modal loop. The wait dialog does so only when it really
    // shows itself, so the count stays at 0 here.
    hook.on_enter = [&](wxDialog*) { ++shown; };
    // The delay of 3000 ms is far beyond the 250 ms the job takes, so the end falls within the
    // unseen part of the wait.
    kel_wxwait dialog(nullptr, job.get(), nullptr, 0, true, 3000);
    const auto began = clock_type::now();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        job->finish(1);
    });
    EXPECT_EQ(dialog.show_modal(), kel_wxwait::finished_unseen);
    const auto took = clock_type::now() - began;
    // The worker uses locals of this test and has to be over before they go.
    worker.join();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "answered at the first poll after the end";
    // The job ends at about 250 ms, so the polls after 100 and 200 ms still find it running and
    // the third, after 300 ms, finds the end.
    EXPECT_GE(job->polls.load(), 3);
}

// While it waits unseen the windows repaint, but user input waits for
// the end of the wait.
TEST(WaitDialog, RepaintsAreServedDuringTheDelayAndInputWaits) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "behind", wxPoint(40, 40), wxSize(300, 200));
    auto* canvas = new wxWindow(frame, wxID_ANY, wxPoint(10, 10), wxSize(100, 100));
    clock_type::time_point painted_at{}, clicked_at{};
    // The canvas also paints when the frame is first shown. Paints count only once this is set,
    // and the time point left at its initial value means "has not happened".
    bool armed = false;
    canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        // A paint handler has to make a wxPaintDC even when it draws nothing, or the area stays
        // invalid and the paint event may come again and again.
        wxPaintDC dc(canvas);
        if (armed && painted_at == clock_type::time_point{}) painted_at = clock_type::now();
    });
    canvas->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { clicked_at = clock_type::now(); });
    frame->Show();
    settle(100);

    kel_owned<fake_job> job = kel_make<fake_job>();
    job->start();
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        job->finish(1);
        ended = true;
    });
    // Once the wait is on: the canvas invalidated, a click queued for it.
    wxTimer poke;
    poke.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        armed = true;
        canvas->Refresh();
        // Made with new because QueueEvent takes the event over and deletes it after handling.
        // Queued and not processed at once, it shows whether the wait holds input back.
        wxMouseEvent* click = new wxMouseEvent(wxEVT_LEFT_DOWN);
        click->SetEventObject(canvas);
        canvas->GetEventHandler()->QueueEvent(click);
    });
    // Fires while show_modal is waiting: 200 ms is after the start of the wait and well before the
    // job's end at 700 ms.
    poke.StartOnce(200);
    const auto began = clock_type::now();
    {
        kel_wxwait wait(frame, job.get(), nullptr, 0, true, 3000);
        EXPECT_EQ(wait.show_modal(), kel_wxwait::finished_unseen);
    }
    const auto returned = clock_type::now();
    worker.join();
    ASSERT_NE(painted_at, clock_type::time_point{}) << "the canvas repainted during the wait";
    // The repaint is asked for at about 200 ms. The limit of 650 lies before the end of the job,
    // so a paint put off until the wait is over would fail here.
    EXPECT_LT(painted_at - began, std::chrono::milliseconds(650)) << "long before the job ended";
    EXPECT_EQ(clicked_at, clock_type::time_point{}) << "no input during the wait";
    // The click is still in the queue at this point. Handling events again delivers it, which
    // proves that it was kept back and not thrown away.
    settle(100);
    EXPECT_GT(clicked_at, returned) << "the click is handled after the wait";
    frame->Destroy();
    settle(20);
}

TEST(WaitDialog, TheDelayIsPolledInStepsOfOneTenthOfASecond) {
    struct row {
        std::uint32_t delay;
        int polls_before_showing;
    };
    // The polls counted are those of the full steps that end before the delay does: after 100 and
    // 200 ms for a delay of 250, after 100, 200 and 300 for 399. With a delay of 100 the single
    // step would end together with the delay, so there is none, as with 0.
    for (const row& r : {row{250, 2}, row{100, 0}, row{0, 0}, row{399, 3}}) {
        SCOPED_TRACE(r.delay);
        kel_owned<fake_job> job = kel_make<fake_job>();
        job->start();
        answering_hook hook(wxID_OK);
        int polls_at_showing = -1;
        bool was_shown = false;
        // Takes the count at the moment the window appears. Once shown, the dialog goes on asking,
        // so the count read later would be too high.
        hook.on_enter = [&](wxDialog*) { polls_at_showing = job->polls.load(); };
        kel_wxwait* dialog = nullptr;
        // Timers run during the delay too: the first step waits for the
        // window.
        script s({[&] { return was_shown = dialog && dialog->IsShown(); },
                  [&] {
                      job->finish(1);
                      return true;
                  }});
        kel_wxwait wait(nullptr, job.get(), nullptr, 0, true, r.delay);
        dialog = &wait;
        const auto began = clock_type::now();
        // 0 is the answer of a dialog that was shown and closed at the end of the work.
        // finished_unseen is kept for work that ended before the window appeared.
        EXPECT_EQ(wait.show_modal(), 0);
        EXPECT_EQ(polls_at_showing, r.polls_before_showing);
        EXPECT_GE(clock_type::now() - began, std::chrono::milliseconds(100 * r.polls_before_showing));
        EXPECT_TRUE(was_shown);
        EXPECT_FALSE(wait.IsShown());
        EXPECT_FALSE(wait.timer.IsRunning()) << "the timer stopped itself";
    }
}

TEST(WaitDialog, AJobNotYetStartedCountsAsRunning) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    // A start time of 0 means that the job has not begun. The dialog must not take this for a
    // finished job.
    ASSERT_EQ(job->was_started(), 0.0);
    answering_hook hook(wxID_OK);
    kel_wxwait* dialog = nullptr;
    bool shown_while_waiting = false, shown_while_running = false;
    // If a job not yet started counted as ended, the wait would be over at its first poll and no
    // step would get past the first. The script starts the job in the middle, so the window is
    // seen before and after the start.
    script s({ticks(dialog, 3),
              [&] {
                  shown_while_waiting = dialog->IsShown();
                  job->start();
                  return true;
              },
              ticks(dialog, 3),
              [&] {
                  shown_while_running = dialog->IsShown();
                  job->finish(1);
                  return true;
              }});
    kel_wxwait wait(nullptr, job.get(), nullptr, 0, false, 300);
    dialog = &wait;
    EXPECT_EQ(wait.show_modal(), 0);
    EXPECT_TRUE(shown_while_waiting);
    EXPECT_TRUE(shown_while_running);
    EXPECT_TRUE(s.finished());
}

TEST(WaitDialog, TheWindowHasItsButtonStripAndGeometry) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 100), wxSize(600, 400));
    parent->Show();
    settle(50);
    {
        // Kept in a block of its own so that the dialog is gone before its parent is destroyed. It
        // is looked at without being shown.
        kel_wxwait wait(parent, job.get(), nullptr, 0, true, 3000);
        EXPECT_EQ(wait.GetSize(), wxSize(160, 160));
        const wxRect over = parent->GetScreenRect();
        // With the parent at (100, 100) and 600 x 400 in size, the corner is at 100 + 500 / 2 =
        // 350 and 100 + 300 / 2 = 250. Growing to 160 x 160 leaves that corner, so the window ends
        // up 30 pixels right of and below the centre.
        EXPECT_EQ(wait.GetPosition(), wxPoint(over.x + (over.width - 100) / 2, over.y + (over.height - 100) / 2))
            << "centred at 100 x 100, grown with its corner kept";
        EXPECT_EQ(wait.stop_button->GetId(), kel_wxwait::stop_button_id);
        EXPECT_EQ(wait.stop_button->GetPosition(), wxPoint(30, 128));
        EXPECT_EQ(wait.stop_button->GetSize(), wxSize(100, 20));
        EXPECT_EQ(wait.stop_button->GetLabel(), "STOP");
        EXPECT_TRUE(wait.stop_button->IsEnabled());
        const wxRect strip = wait.status_strip->GetRect();
        // The strip hangs directly below the 160 pixel high window and reaches 50 pixels past it
        // on both sides: 50 + 160 + 50 = 260.
        EXPECT_EQ(strip, wxRect(wait.GetPosition().x - 50, wait.GetPosition().y + 160, 260, 100));
        EXPECT_FALSE(wait.status_strip->IsShown());
        EXPECT_EQ(wait.status_text->GetRect(), wxRect(10, 10, 240, 80));
        EXPECT_FALSE(wait.status_text->IsEnabled());
        wait.shrink_status_strip();
        EXPECT_EQ(wait.status_strip->GetSize(), wxSize(260, 40));
        EXPECT_EQ(wait.delay, 3000u);
        EXPECT_EQ(wait.tick_count, 0u);
        EXPECT_EQ(wait.progress, 0);
        EXPECT_TRUE(wait.thread_mode == false);
    }
    // The fifth argument says whether the work may be stopped. When false, the button still exists
    // but has no label and is disabled.
    kel_wxwait blank(nullptr, job.get(), nullptr, 0, false, 0);
    EXPECT_FALSE(blank.stop_button->IsEnabled());
    EXPECT_EQ(blank.stop_button->GetLabel(), "");
    parent->Destroy();
    settle(20);
}

TEST(WaitDialog, TheDotsTurnAndTheBarShowsTheProgress) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    kel_wxwait wait(nullptr, job.get(), nullptr, 0, true, 0);
    // Tick 0: the top dot lit, centred on (80, 30); the right one unlit.
    wxImage p = picture_of(wait);
    // The wheel is centred on (80, 53) with its dots 23 pixels away, which gives (80, 30) for the
    // top, (103, 53) for the right and (80, 76) for the bottom one.
    EXPECT_EQ(pixel_text(p, 80, 30), "#CAC8C7");
    EXPECT_EQ(pixel_text(p, 103, 53), "#E3E4E4");
    EXPECT_EQ(pixel_text(p, 80, 76), "#E3E4E4");
    EXPECT_EQ(pixel_text(p, 80, 53), "#FFFFFF") << "the middle of the wheel is empty";
    EXPECT_EQ(pixel_text(p, 12, 109), "#FFFFFF") << "no bar at 0";
    // Tick 20: the third dot (right) lit.
    wait.tick_count = 20;
    p = picture_of(wait);
    EXPECT_EQ(pixel_text(p, 80, 30), "#E3E4E4");
    EXPECT_EQ(pixel_text(p, 103, 53), "#CAC8C7");
    // 40 %: 56 pixels from x 10, rows 99 to 118.
    wait.progress = 40;
    p = picture_of(wait);
    // The full bar is 140 pixels wide, so 40 % gives 56, the columns 10 to 65. The pixels tested
    // are the corners of the bar and those just outside it.
    EXPECT_EQ(pixel_text(p, 10, 99), bar);
    EXPECT_EQ(pixel_text(p, 65, 118), bar);
    EXPECT_EQ(pixel_text(p, 66, 109), "#FFFFFF");
    EXPECT_EQ(pixel_text(p, 30, 119), "#FFFFFF");
    EXPECT_EQ(pixel_text(p, 9, 109), "#FFFFFF");
    // Above 100 the bar is full.
    wait.progress = 150;
    p = picture_of(wait);
    // Taken as it is, 150 % would be 210 pixels, more than the window's 160. The bar stops at 140,
    // with column 149 as its last.
    EXPECT_EQ(pixel_text(p, 149, 109), bar);
    EXPECT_EQ(pixel_text(p, 150, 109), "#FFFFFF");
}

TEST(WaitDialog, TheStripFollowsTheStatusAndTheBarTheJob) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    job->start();
    answering_hook hook(wxID_OK);
    kel_wxwait* dialog = nullptr;
    bool strip_shown = false, strip_hidden_again = false;
    std::string strip_text;
    std::int32_t progress_read = -1;
    wxImage screen;
    wxPoint corner;
    script s({ticks(dialog, 1),
              [&] {
                  job->say("Reading the map");
                  // The fraction is cut off and not rounded: 40.7 is read back from the dialog as
                  // 40, where rounding would give 41.
                  job->set_progress(40.7);
                  return true;
              },
              ticks(dialog, 5),
              [&] {
                  strip_shown = dialog->status_strip->IsShown();
                  strip_text = dialog->status_text->GetValue().utf8_string();
                  progress_read = dialog->progress;
                  return true;
              },
              ticks(dialog, 5),
              [&] {
                  // The position and the picture have to be taken while the window is up, inside
                  // the script. After show_modal the window is gone from the screen. The five
                  // ticks before this step let the bar be painted.
                  corner = dialog->GetScreenPosition();
                  screen = grab_screen(testing::TempDir() + "/wait_dialog.png");
                  // An empty status is what hides the strip again while the job is still running.
                  job->say("");
                  return true;
              },
              ticks(dialog, 2),
              [&] {
                  strip_hidden_again = !dialog->status_strip->IsShown() && dialog->status_text->IsEmpty();
                  job->finish(1);
                  return true;
              }});
    kel_wxwait wait(nullptr, job.get(), nullptr, 0, true, 0);
    dialog = &wait;
    EXPECT_EQ(wait.show_modal(), 0);
    EXPECT_TRUE(strip_shown);
    EXPECT_EQ(strip_text, "Reading the map");
    EXPECT_EQ(progress_read, 40);
    EXPECT_TRUE(strip_hidden_again);
    EXPECT_FALSE(wait.status_strip->IsShown());
    // On the screen: the bar 56 pixels wide from (10, 99) of the window.
    ASSERT_TRUE(screen.IsOk());
    keep_render(screen, "wait_dialog.png");
    // The picture is of the screen, so the window's corner is added to each position. The points
    // are a little inside the bar's left edge, on its last column 65, and past its right end.
    EXPECT_EQ(pixel_text(screen, corner.x + 12, corner.y + 101), bar);
    EXPECT_EQ(pixel_text(screen, corner.x + 65, corner.y + 117), bar);
    EXPECT_EQ(pixel_text(screen, corner.x + 67, corner.y + 109), "#FFFFFF");
}

TEST(WaitDialog, StopAsksNoChangesNothingYesStopsTheJob) {
    kel_owned<fake_job> job = kel_make<fake_job>();
    job->start();
    answering_hook hook(wxID_NO);
    kel_wxwait* dialog = nullptr;
    bool after_no_unchanged = false, after_yes_stopping = false;
    std::vector<std::int32_t> blinking;
    std::size_t questions_after_yes = 0;
    script s({ticks(dialog, 1),
              [&] {
                  // press_stop returns after the question has been answered, so the flags can be
                  // compared on the next line. No leaves the button enabled, which is what allows
                  // the second press.
                  press_stop(dialog);
                  after_no_unchanged = !dialog->stopping && dialog->stop_button->IsEnabled() &&
                                       !job->is_stop_requested() && hook.messages.size() == 1;
                  hook.answer = wxID_YES;
                  press_stop(dialog);
                  after_yes_stopping =
                      dialog->stopping && !dialog->stop_button->IsEnabled() && job->is_stop_requested();
                  questions_after_yes = hook.messages.size();
                  // By now the button is disabled, but the event reaches it all the same. The
                  // number of questions staying at 2 shows that a dialog already stopping ignores
                  // it.
                  press_stop(dialog);
                  return true;
              },
              [&] {
                  // Takes one value per turn of the script and answers false until it has four, so
                  // the samples are spread over about 200 ms.
                  blinking.push_back(dialog->progress);
                  return blinking.size() == 4;
              },
              [&] {
                  // The job notices the stop in its own time.
                  job->finish(0);
                  return true;
              }});
    kel_wxwait wait(nullptr, job.get(), nullptr, 0, true, 0);
    dialog = &wait;
    EXPECT_EQ(wait.show_modal(), 0);
    EXPECT_TRUE(after_no_unchanged);
    EXPECT_TRUE(after_yes_stopping);
    EXPECT_EQ(questions_after_yes, 2u);
    EXPECT_EQ(hook.messages.size(), 2u) << "a third press asks nothing";
    EXPECT_EQ(hook.messages[0], "Are you sure you want to stop the process?");
    EXPECT_EQ(hook.captions[0], "Message");
    // While stopping the bar flips between empty and full.
    bool flipped = false;
    for (std::size_t i = 1; i < blinking.size(); ++i) flipped = flipped || blinking[i] != blinking[i - 1];
    EXPECT_TRUE(flipped);
    // While stopping, the bar no longer shows the job's own progress, so no value between empty
    // and full may turn up.
    for (std::int32_t v : blinking) EXPECT_TRUE(v == 0 || v == 100) << v;
}

// ==================================================================== worker thread

struct worker_fixture : ::testing::Test {
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    test_module* module = nullptr;

    // The module is put into the group before the thread is launched, so the group is not changed
    // while the worker may be using it.
    void SetUp() override {
        ASSERT_TRUE(thread && thread->group());
        module = make_module(thread->group(), "Slow", source_ports());
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(thread->launch());
    }
    // Asks the worker to stop and then waits for it, so that the thread has ended before the
    // fixture's members are destroyed.
    void TearDown() override {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    // Returns the number of the posted command, above 0 when it was accepted. The dialog is given
    // this number and waits for that one command, not for the whole thread.
    std::int32_t post_all() { return thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false); }
};

TEST_F(worker_fixture, ACommandEndingWithinTheDelayIsNeverShown) {
    module->delay_ms = 150;
    answering_hook hook(wxID_OK);
    int shown = 0;
    hook.on_enter = [&](wxDialog*) { ++shown; };
    const std::int32_t id = post_all();
    ASSERT_GT(id, 0);
    // No job this time, but a thread and a command number, which puts the dialog in thread mode.
    // The wait then ends when the command is no longer pending.
    kel_wxwait wait(nullptr, nullptr, thread.get(), id, true, 3000);
    EXPECT_TRUE(wait.thread_mode);
    EXPECT_EQ(wait.show_modal(), kel_wxwait::finished_unseen);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(thread->is_pending(id));
    EXPECT_TRUE(module->is_done());
}

TEST_F(worker_fixture, ASlowCommandShowsItsStatusAndStopsOnYes) {
    // The module goes on until it is told to stop, so the command cannot end before the script has
    // pressed the button.
    module->mode = test_module::behaviour::wait_for_stop;
    answering_hook hook(wxID_YES);
    bool pending_when_shown = false, strip_shown = false;
    std::string strip_text;
    wxSize strip_size;
    kel_wxwait* dialog = nullptr;
    const std::int32_t id = post_all();
    ASSERT_GT(id, 0);
    // The first step waits until the worker is inside the module, since before that the group need
    // not have named it in the status. The tick after it gives the dialog a turn to see the
    // command running.
    script s({[&] { return module->computing.load(); }, ticks(dialog, 1),
              [&] {
                  pending_when_shown = dialog->IsShown() && thread->is_pending(id);
                  return true;
              },
              ticks(dialog, 2),
              [&] {
                  strip_shown = dialog->status_strip->IsShown();
                  strip_text = dialog->status_text->GetValue().utf8_string();
                  strip_size = dialog->status_strip->GetSize();
                  press_stop(dialog);
                  return true;
              }});
    kel_wxwait wait(nullptr, nullptr, thread.get(), id, true, 200);
    // Done before the dialog is shown; the size noted by the script shows that the strip keeps its
    // 40 pixels when it appears with a text.
    wait.shrink_status_strip();
    dialog = &wait;
    EXPECT_EQ(wait.show_modal(), 0) << "closed by itself once the command ended";
    EXPECT_TRUE(pending_when_shown);
    EXPECT_TRUE(strip_shown);
    EXPECT_EQ(strip_text, "Slow") << "the group names the module it runs";
    EXPECT_EQ(strip_size, wxSize(260, 40));
    EXPECT_EQ(hook.messages.size(), 1u);
    EXPECT_TRUE(wait.stopping);
    EXPECT_FALSE(wait.stop_button->IsEnabled());
    EXPECT_FALSE(thread->is_pending(id));
    // The command is over but the module has no result: the wait answers 0 for a stopped command
    // just as for a completed one, so the answer alone does not tell them apart.
    EXPECT_FALSE(module->is_done()) << "the module was stopped";
}

}  // namespace
