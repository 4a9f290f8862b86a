// The modal wait window that holds the GUI thread while a worker runs. It
// watches either a job (kel_work) or one command posted to a worker thread
// (kel_thread_command: the diagram's worker answers with its group's
// progress and status), and shows itself only when the work outlasts a
// delay. Once shown it turns a wheel of eight dots, draws a progress bar,
// shows the worker's status text in a strip below itself, offers a stop
// button (the stop is confirmed), and closes by itself when the work or
// the command has ended.
//
// Geometry (pixels): the window is 160 x 160, borderless and white,
// centred over its parent's top-level window; the stop button
// at (30, 128), 100 x 20; the dots lie in a circle of radius 30 around
// (80, 53); the bar fills (10, 99) to progress x 140 / 100 wide and 20 high
// in (145, 48, 134). The status strip is a second borderless window, 50
// pixels wider on each side, under the wait window: 100 high, 40 after
// shrink_status_strip.
//
// While it waits unseen the interface still repaints: paint, size and the
// other window-system events of the interface category are served every
// 10 ms or so; user input waits until the wait is over (once shown, the
// modal window keeps it from the other windows). Timers run in both
// phases, as they do under any modal window. The mouse buttons the shown
// window keeps from the other windows (GTK hands them to the modal window)
// reach blocked_button, so that what the user did meanwhile is not lost.
//
// Everything runs on the GUI thread. The worker's status text is read
// through its own lock, its flags and progress as atomic values, and the
// pending-command test takes the command queue's lock; a stop goes through
// the worker's cooperative stop or cancel, without waiting.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>

class kel_work;
class kel_thread_command;
class wxButton;
class wxDC;
class wxTextCtrl;

class kel_wxwait : public wxDialog {
public:
    // show_modal's answer when the work ended during the delay.
    static constexpr int finished_unseen = 5101;
    // Not 5000: the toolkit gives its own ids from 5000 on stock labels
    // ("Open"), which a blank button would show.
    static constexpr int stop_button_id = 6001;
    static constexpr int timer_id = 6000;
    static constexpr int tick_ms = 100;
    static constexpr int width = 160;
    static constexpr int height = 160;

    // Watches the work, or, when the work is null, the command of the
    // thread. Without can_stop the stop button is disabled and blank.
    kel_wxwait(wxWindow* parent, kel_work* work, kel_thread_command* thread, std::int32_t command_id, bool can_stop,
               std::uint32_t delay_ms);
    ~kel_wxwait() override;

    // Polls the work every 100 ms for the delay (not at all for a delay of
    // 100 or less), serving repaints in between, and answers
    // finished_unseen at the first sign of its end; else shows the window
    // modally until it ends (0) or is ended otherwise (the modal result).
    int show_modal();
    // The status strip 40 high instead of 100 (the diagram's waits).
    void shrink_status_strip();

    void on_stop(wxCommandEvent& event);
    void on_tick(wxTimerEvent& event);
    void on_paint(wxPaintEvent& event);
    // The picture of the window: background, dots and bar.
    void paint(wxDC& dc);

    // True while the command is pending, or the work has not started or
    // is running.
    bool still_running() const;
    // Whether show_modal showed the window (the wait outlasted the delay).
    bool was_shown() const { return shown_; }

    kel_work* work = nullptr;              // not owned
    kel_thread_command* thread = nullptr;  // not owned
    std::int32_t command_id = 0;           // the command watched in the thread
    bool thread_mode = false;              // no work: the thread's command is watched
    std::uint32_t delay = 0;               // milliseconds before the window may show
    std::uint32_t tick_count = 0;          // ticks since shown
    std::int32_t progress = 0;             // percentage the bar shows
    bool stopping = false;                 // the user confirmed the stop
    wxButton* stop_button = nullptr;       // child window
    wxDialog* status_strip = nullptr;      // owned by the wait window
    wxTextCtrl* status_text = nullptr;     // in the strip
    wxTimer timer;
    // Each mouse button pressed (down) or released on another window while
    // this one is shown, with its point on the screen; empty: nothing.
    std::function<void(int button, bool down, const wxPoint& screen)> blocked_button;

private:
    void make_pictures();
    // Serves the interface's own events (repaints, sizes) for about the
    // time given, never user input.
    void serve_interface_events(std::uint32_t milliseconds);
    void on_size(wxSizeEvent& event);
    // Under the window, 50 pixels wider on each side.
    void place_status_strip();

    wxBitmap background_;
    wxBitmap lit_dot_;
    wxBitmap unlit_dot_;
    bool shown_ = false;

    wxDECLARE_EVENT_TABLE();
};
