/*
 * Sets up the map canvas window, records which parts of its pictures are out of date, and hands
 * work from other threads to the GUI thread. Nothing is drawn here: the refresh functions add to
 * stale_ and picture_stale_ and ask the toolkit for a paint. Which of them is called decides how
 * much must be redrawn: the content, only the marks, or nothing but the figures over the buffer.
 * The scroll state crosses threads as a copy under its own mutex.
 */
#include "view/map_view/wxdom.h"

#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <cmath>
#include <string>

#include "base/text/string.h"
#include "geometry/screen/cairo_image_device.h"
#include "view/map_view_dialogs/click_delegate.h"
#include "view/map_view_dialogs/search.h"

namespace {

// Rounds outwards, so a pixel the box only touches is included: x from 2.3 to 5.1 gives x0 = 2, x1
// = 6 and a width of 4, columns 2 to 5.
wxRect whole_pixels(const kel_bounds& box) {
    const int x0 = static_cast<int>(std::floor(box.min.x)), y0 = static_cast<int>(std::floor(box.min.y));
    const int x1 = static_cast<int>(std::ceil(box.max.x)), y1 = static_cast<int>(std::ceil(box.max.y));
    return wxRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

kel_wxdom::kel_wxdom(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style, "panel") {
    // The buffer paints every pixel: the toolkit erases nothing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    use_classic_scroll_bars();
    // The tooltip window exists before the first hover, sized for a long
    // label.
    SetToolTip(wxString(87, 'M') + "\nLine");
    SetToolTip(wxString());

    Bind(wxEVT_PAINT, &kel_wxdom::on_paint, this);
    Bind(wxEVT_SIZE, &kel_wxdom::on_size, this);
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &kel_wxdom::on_scroll, this);
    Bind(wxEVT_LEFT_DOWN, &kel_wxdom::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &kel_wxdom::on_left_up, this);
    Bind(wxEVT_MOTION, &kel_wxdom::on_motion, this);
    Bind(wxEVT_RIGHT_DOWN, &kel_wxdom::on_right_down, this);
    Bind(wxEVT_RIGHT_UP, &kel_wxdom::on_right_up, this);
    Bind(wxEVT_MOUSEWHEEL, &kel_wxdom::on_mouse_wheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_wxdom::on_capture_lost, this);
    Bind(wxEVT_KILL_FOCUS, &kel_wxdom::on_kill_focus, this);
    Bind(wxEVT_KEY_DOWN, &kel_wxdom::on_key_down, this);
    Bind(wxEVT_KEY_UP, &kel_wxdom::on_key_up, this);
    Bind(wxEVT_IDLE, &kel_wxdom::on_idle, this);
    // SetOwner gives the timer its id, so it must come before the Bind that filters on GetId.
    exact_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, &kel_wxdom::on_exact_timer, this, exact_timer_.GetId());
    on_scroll_state_changed();
    click_delegate_dialog = new kel_wxdom_click_delegate(this, kel_wxdom_click_delegate::id_dialog, "uid_wxdomcd_dial");
    click_delegate_dialog->view = this;
    search = kel_make<kel_wxdom_search>(this);
}

kel_wxdom::~kel_wxdom() {
    // The flag is set first to shorten the wait. The join is needed because the job works on
    // members of this object, and destroying a joinable std::thread ends the program.
    exact_cancel_ = true;
    if (exact_job_.joinable()) exact_job_.join();
}

void kel_wxdom::set_page_mode(bool on) {
    kel_map_view::set_page_mode(on);
    SetBackgroundColour(*wxWHITE);
    Refresh();
}

void kel_wxdom::zoom_to_fit_window() {
    const wxSize size = GetClientSize();
    // Clamped before the narrowing cast, which would otherwise wrap: a width of 70000 would become
    // 4464.
    zoom_to_fit(static_cast<std::uint16_t>(std::clamp(size.x, 0, 0xFFFF)),
                static_cast<std::uint16_t>(std::clamp(size.y, 0, 0xFFFF)));
}

// ==================================================================== threads

void kel_wxdom::run_on_gui_thread(std::function<void()> work) {
    if (!work) return;
    // On the GUI thread the work is done when this returns; from another thread it runs later, so
    // whatever it captures must still be valid then.
    if (wxThread::IsMain()) {
        work();
        return;
    }
    // Queued as an event of this window: it runs in the event loop, and is
    // dropped with the window if that goes first.
    CallAfter(std::move(work));
}

// ==================================================================== refresh

void kel_wxdom::Refresh(bool erase_background, const wxRect* rect) {
    if (!wxThread::IsMain()) {
        // The rectangle is copied because the caller's may be gone when the queued call runs; the
        // flag keeps null, the whole window, apart from an empty rectangle.
        const bool whole = rect == nullptr;
        const wxRect r = rect ? *rect : wxRect();
        CallAfter([this, erase_background, whole, r] { Refresh(erase_background, whole ? nullptr : &r); });
        return;
    }
    // The content changed: an exact drawing in progress is out of date.
    if (exact_job_.joinable()) {
        // A job that has finished but has not been joined is still joinable, so the new generation
        // also outdates a result waiting to be applied.
        exact_cancel_ = true;
        ++exact_generation_;
    }
    const wxSize size = GetClientSize();
    const wxRect client(0, 0, std::max(size.x, 0), std::max(size.y, 0));
    if (rect) {
        const wxRect part = rect->Intersect(client);
        if (!part.IsEmpty()) {
            stale_.Union(part);
            picture_stale_.Union(part);
        }
    } else {
        if (!client.IsEmpty()) {
            stale_.Union(client);
            picture_stale_.Union(client);
        }
        overlay().wipe();
    }
    // The base call only asks for the paint. The caller's erase flag goes no further than the
    // queued call above.
    wxWindow::Refresh(false, rect);
}

// Leaves picture_stale_ and a running exact drawing alone by calling the base Refresh: marks lie
// over the layers' picture, which stays valid.
void kel_wxdom::refresh_marks_rect(const kel_bounds& device_box) {
    const wxSize size = GetClientSize();
    const wxRect part = whole_pixels(device_box).Intersect(wxRect(0, 0, std::max(size.x, 0), std::max(size.y, 0)));
    if (part.IsEmpty()) return;
    stale_.Union(part);
    wxWindow::Refresh(false, &part);
}

void kel_wxdom::refresh_device_rect(const kel_bounds& device_box) {
    const wxRect r = whole_pixels(device_box);
    // RefreshRect ends in the overridden Refresh, so both pictures become stale and a call from
    // another thread is queued.
    RefreshRect(r, false);
}

void kel_wxdom::refresh_all() {
    if (in_wheel_) {
        // Only the mapping changed: the paint shows the scaled picture.
        overlay().wipe();
        wxWindow::Refresh(false);
        return;
    }
    Refresh(false);
}

// Marks nothing stale: the paint copies the unchanged buffer and draws the overlay over it again.
void kel_wxdom::refresh_feedback_rect(const kel_bounds& device_box) {
    const wxRect r = whole_pixels(device_box);
    wxWindow::Refresh(false, &r);
}

bool kel_wxdom::ask_yes_no(const kel_string& question) {
    kel_string text;
    (void)text.assign(&question);
    return wxMessageBox(wxString::FromUTF8(text.get_utf8()), wxString(), wxYES_NO, this) == wxYES;
}

void kel_wxdom::run_search() {
    if (search) search->run();
}

// ==================================================================== scroll bars

void kel_wxdom::on_scroll_state_changed() {
    // The thread that changed the state still has the mapping to itself:
    // the GUI thread reads the copy, whatever the mapping becomes later.
    {
        // All six values change under one hold, so the bars never mix two states.
        std::lock_guard<std::mutex> hold(scroll_state_mutex_);
        scroll_state_ = {hscroll_position, hscroll_thumb, hscroll_range,
                         vscroll_position, vscroll_thumb, vscroll_range};
    }
    if (!wxThread::IsMain()) {
        // The queued call reads the copy when it runs, so after several quick changes each call
        // sets the newest state.
        CallAfter([this] { set_scroll_bars(); });
        return;
    }
    set_scroll_bars();
}

void kel_wxdom::set_scroll_bars() {
    scroll_state state;
    {
        std::lock_guard<std::mutex> hold(scroll_state_mutex_);
        // Copied out so that the mutex is not held during the toolkit calls below.
        state = scroll_state_;
    }
    SetScrollbar(wxHORIZONTAL, state.h_position, std::max(state.h_thumb, 0), std::max(state.h_range, 0), true);
    SetScrollbar(wxVERTICAL, state.v_position, std::max(state.v_thumb, 0), std::max(state.v_range, 0), true);
    // A new mapping is painted from the buffer as far as it still holds:
    // the paint moves or redraws what the mapping changed.
    wxWindow::Refresh(false);
}
