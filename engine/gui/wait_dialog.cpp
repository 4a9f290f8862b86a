/*
 * Builds a small borderless window and keeps the caller inside show_modal until a job or a posted
 * command ends. The first phase polls still_running unseen and can return without showing
 * anything. The second starts the timer and enters the modal loop, after which on_tick drives
 * everything: it copies status and progress from the worker, asks for a repaint, and ends the loop
 * once still_running turns false. Painting reads only the pictures made at construction and the
 * counters on_tick keeps, while on_stop just files a request and sets the flag that on_tick reads.
 */
#include "engine/gui/wait_dialog.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "base/system/thread.h"
#include "base/system/work.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/wx_text.h"

namespace {

constexpr int dot_side = 15;
const wxColour bar_colour(145, 48, 134);
const wxColour lit_colour(0xCA, 0xC8, 0xC7);
const wxColour unlit_colour(0xE3, 0xE4, 0xE4);
constexpr int strip_margin = 50;
constexpr int strip_height = 100;
constexpr int shrunk_strip_height = 40;
// How often the interface is served while the window waits unseen.
constexpr std::uint32_t serve_ms = 10;

// A disc of the colour on a transparent ground.
wxBitmap dot(const wxColour& colour) {
    wxImage image(dot_side, dot_side);
    // A new wxImage has no alpha channel, so it must be added before SetAlpha can be used.
    image.InitAlpha();
    const double centre = (dot_side - 1) / 2.0;
    const double radius = dot_side / 2.0;
    for (int y = 0; y < dot_side; ++y)
        for (int x = 0; x < dot_side; ++x) {
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            // Edge pixels half covered, for a round outline.
            const double d = std::hypot(x - centre, y - centre);
            // Coverage falls from 1 to 0 across one pixel at the rim. With centre 7 and radius
            // 7.5, pixel (0, 7) lies 7 away and is opaque, (0, 4) lies about 7.62 away and gets
            // 0.38, so alpha 97, and the corner (0, 0) is clamped to 0.
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            image.SetAlpha(x, y, static_cast<unsigned char>(cover * 255));
        }
    return wxBitmap(image);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(kel_wxwait, wxDialog)
    EVT_BUTTON(kel_wxwait::stop_button_id, kel_wxwait::on_stop)
    EVT_TIMER(kel_wxwait::timer_id, kel_wxwait::on_tick)
    EVT_PAINT(kel_wxwait::on_paint)
    EVT_SIZE(kel_wxwait::on_size)
wxEND_EVENT_TABLE()
    // clang-format on

    kel_wxwait::kel_wxwait(wxWindow* parent, kel_work* watched, kel_thread_command* worker, std::int32_t command,
                           bool can_stop, std::uint32_t delay_ms)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, 100), wxBORDER_NONE),
      work(watched),
      thread(worker),
      command_id(command),
      thread_mode(watched == nullptr),
      delay(delay_ms),
      timer(this, timer_id) {
    SetBackgroundColour(*wxWHITE);
    // wxAutoBufferedPaintDC requires this style. The system then erases nothing, so paint must
    // cover the whole window, which it does by drawing the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Must come before SetSize below, which takes the window's size from the background bitmap.
    make_pictures();
    // Centred at the creation size, then grown to the picture with its
    // top-left corner kept.
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr) {
        const wxRect over = top->GetScreenRect();
        Move(over.x + (over.width - 100) / 2, over.y + (over.height - 100) / 2);
    } else {
        CentreOnScreen();
    }
    SetSize(background_.GetWidth(), background_.GetHeight());

    stop_button =
        new wxButton(this, stop_button_id, kel_wx_catalogue_text("awxwait_stop"), wxPoint(30, 128), wxSize(100, 20));
    if (!can_stop) {
        stop_button->Disable();
        stop_button->SetLabel(wxString());
    }

    status_strip = new wxDialog(this, wxID_ANY, wxString(), wxDefaultPosition,
                                wxSize(width + 2 * strip_margin, strip_height), wxBORDER_NONE);
    status_strip->SetBackgroundColour(*wxWHITE);
    status_text = new wxTextCtrl(status_strip, wxID_ANY, wxString(), wxPoint(10, 10),
                                 wxSize(width + 2 * strip_margin - 20, strip_height - 20),
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    status_text->SetBackgroundColour(*wxWHITE);
    status_text->Disable();
    status_strip->Hide();
    place_status_strip();
    // The lambda looks at blocked_button at each call, so the callback can be set or replaced
    // after construction.
    kel_gtk_when_buttons_blocked(this, [this](int button, bool down, wxPoint screen) {
        if (blocked_button) blocked_button(button, down, screen);
    });
}

void kel_wxwait::place_status_strip() {
    const wxRect frame = GetScreenRect();
    // The strip is 260 wide against the window's 160, so moving it 50 to the left centres it: a
    // window at (300, 200) puts it at (250, 360).
    status_strip->Move(frame.x - strip_margin, frame.y + frame.height);
}

// The strip, a child of the window, goes with it.
kel_wxwait::~kel_wxwait() { timer.Stop(); }

void kel_wxwait::make_pictures() {
    // The ground: white with a light grey frame.
    background_ = wxBitmap(width, height, 24);
    {
        wxMemoryDC dc(background_);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(unlit_colour, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, width, height);
        // Releases the bitmap from this DC, since a bitmap still selected into a memory DC should
        // not be drawn through another.
        dc.SelectObject(wxNullBitmap);
    }
    lit_dot_ = dot(lit_colour);
    unlit_dot_ = dot(unlit_colour);
}

void kel_wxwait::shrink_status_strip() {
    if (status_strip) status_strip->SetSize(status_strip->GetSize().x, shrunk_strip_height);
}

bool kel_wxwait::still_running() const {
    if (thread_mode) return thread && thread->is_pending(command_id);
    if (!work) return false;
    // Work that has not started yet counts as running, otherwise a wait opened before the worker
    // picks up the job would end at once.
    return work->was_started() == 0 || work->is_running();
}

void kel_wxwait::serve_interface_events(std::uint32_t milliseconds) {
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + std::chrono::milliseconds(milliseconds);
    // Outside a running loop (start-up, tests) a loop of our own yields.
    std::unique_ptr<wxEventLoopBase> own_loop;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop && wxTheApp && wxTheApp->GetTraits()) {
        own_loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = own_loop.get();
    }
    for (;;) {
        // The loop must not be yielded again from inside a yield; in that case this round only
        // sleeps. Serving comes before the time check, so events get one turn even for a time of
        // 0.
        if (loop && !loop->IsYielding()) loop->YieldFor(wxEVT_CATEGORY_UI);
        const clock::time_point now = clock::now();
        if (now >= end) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        kel_sleep_ms(static_cast<std::uint32_t>(std::min<long long>(left, serve_ms)));
    }
}

int kel_wxwait::show_modal() {
    if (delay > tick_ms) {
        // The division drops the remainder: a delay of 250 gives two rounds, about 200 ms, before
        // the window shows.
        for (std::uint32_t i = 0; i < delay / tick_ms; ++i) {
            serve_interface_events(tick_ms);
            if (!still_running()) return finished_unseen;
        }
    }
    // Started before ShowModal, which blocks here; the ticks delivered by its nested loop are what
    // end it when the work is over.
    timer.Start(tick_ms);
    status_strip->Hide();
    shown_ = true;
    const int answer = ShowModal();
    status_strip->Hide();
    return answer;
}

void kel_wxwait::on_tick(wxTimerEvent&) {
    ++tick_count;
    kel_owned<kel_string> status =
        thread_mode ? (thread ? thread->get_status() : nullptr) : (work ? work->get_status() : nullptr);
    if (status && status->length() > 0) {
        const wxString text = wxString::FromUTF8(status->to_utf8());
        // The text is replaced only when it differs, which spares the control a redraw on every
        // tick. ChangeValue, unlike SetValue, sends no text event.
        if (status_text->GetValue() != text) status_text->ChangeValue(text);
        if (!status_strip->IsShown()) {
            // The window may have moved since the strip was last placed, so its position is taken
            // afresh at each showing.
            place_status_strip();
            status_strip->Show();
        }
    } else {
        if (!status_text->IsEmpty()) status_text->ChangeValue(wxString());
        if (status_strip->IsShown()) status_strip->Hide();
    }
    if (stopping) {
        // After a confirmed stop the bar flips between full and empty at each tick instead of
        // showing the worker's progress.
        progress = progress == 0 ? 100 : 0;
    } else {
        const kel_work* watched = thread_mode ? static_cast<const kel_work*>(thread) : work;
        progress = watched ? static_cast<std::int32_t>(watched->get_progress()) : 0;
    }
    if (!still_running()) {
        timer.Stop();
        // EndModal is valid only during a modal run, and the loop may already have been ended some
        // other way.
        if (IsModal()) EndModal(0);
        status_strip->Hide();
        return;
    }
    // Repaints every half second, or at every tick while stopping so that the flipping bar is
    // seen. The rectangle spans the dots and the bar and ends above the stop button at y 128.
    if (tick_count % 5 == 0 || stopping) RefreshRect(wxRect(10, 10, 140, 115), false);
}

// The controls keep their places: a window with one child would
// otherwise stretch the button over itself.
void kel_wxwait::on_size(wxSizeEvent&) {}

void kel_wxwait::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}

void kel_wxwait::paint(wxDC& dc) {
    dc.DrawBitmap(background_, 0, 0, false);
    const int h = lit_dot_.GetWidth() / 2;
    // The lit dot advances every 10 ticks, about one second, so a turn takes eight. Tick 25 lights
    // dot 2, the right-hand one.
    const std::uint32_t lit = (tick_count / 10) % 8;
    for (std::uint32_t k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4.0;
        // Bitmaps are placed by their top-left corner, hence the shift by h, which is 7.
        // Subtracting a quarter turn puts dot 0 at the top, at (73, 23), and the rest follow
        // clockwise; dot 2 lands at (96, 46).
        const int x = static_cast<int>((80 - h) + (30 - h) * std::cos(a - M_PI / 2));
        const int y = static_cast<int>((53 - h) + (30 - h) * std::sin(a - M_PI / 2));
        dc.DrawBitmap(k == lit ? lit_dot_ : unlit_dot_, x, y, true);
    }
    // Progress above 100 is capped to keep the bar inside its 140 pixels, and zero or less draws
    // none. Multiplying before dividing keeps the integer result exact enough: 45 gives 63 pixels.
    const int shown = std::min(progress, 100);
    if (shown > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(bar_colour, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(10, 99, shown * 140 / 100, 20);
    }
}

void kel_wxwait::on_stop(wxCommandEvent&) {
    if (stopping) return;
    if (wxMessageBox(kel_wx_catalogue_text("awxwait_sure_stop"), "Message", wxYES_NO, this) != wxYES) return;
    // The window stays open after this; it closes at the first tick that finds the work or command
    // ended.
    stopping = true;
    if (thread_mode) {
        if (thread) thread->cancel_pending(false);
    } else if (work) {
        work->request_stop(false);
    }
    stop_button->Disable();
}
