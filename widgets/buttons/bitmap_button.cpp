/*
 * Turns mouse events into one of three looks and, after a completed press, a command event. State
 * changes go into look_, pushed_ and blink_ and end in Refresh; on_paint draws from those fields.
 * The mouse capture taken in on_left_down is what tells on_left_up and on_enter that a press began
 * on this button. The window size depends on the normal picture and toggle_, so the setters that
 * change either call fit_to_picture.
 */
#include "widgets/buttons/bitmap_button.h"

#include <wx/dcbuffer.h>

#include "widgets/window_background.h"

kel_wxbbut::kel_wxbbut(wxWindow* parent, wxWindowID id, const wxBitmap& normal, const wxBitmap& hover,
                       const wxBitmap& pressed)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), timer_(this, id_blink_timer) {
    // wxAutoBufferedPaintDC in on_paint requires this style, which also stops the system from
    // erasing the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    set_pictures(normal, hover, pressed);
    Bind(wxEVT_PAINT, &kel_wxbbut::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_wxbbut::on_left_down, this);
    // The second press of a fast pair arrives as a double click, not as a left down. Without this
    // binding it would take no capture, and its release would not click.
    Bind(wxEVT_LEFT_DCLICK, &kel_wxbbut::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &kel_wxbbut::on_left_up, this);
    Bind(wxEVT_ENTER_WINDOW, &kel_wxbbut::on_enter, this);
    Bind(wxEVT_LEAVE_WINDOW, &kel_wxbbut::on_leave, this);
    Bind(wxEVT_MOTION, &kel_wxbbut::on_motion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_wxbbut::on_capture_lost, this);
    Bind(wxEVT_TIMER, &kel_wxbbut::on_timer, this, id_blink_timer);
}

kel_wxbbut::~kel_wxbbut() { timer_.Stop(); }

void kel_wxbbut::set_pictures(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed) {
    normal_picture_ = normal;
    hover_picture_ = hover;
    pressed_picture_ = pressed;
    fit_to_picture();
    Refresh();
}

void kel_wxbbut::set_toggle(bool toggle) {
    toggle_ = toggle;
    fit_to_picture();
    Refresh();
}

void kel_wxbbut::set_group(bool grouped, int group) {
    grouped_ = grouped;
    group_ = group;
}

void kel_wxbbut::set_pushed(bool pushed) {
    set_pushed_state(pushed);
    if (!pushed || !grouped_ || !GetParent()) return;
    for (wxWindow* child : GetParent()->GetChildren()) {
        auto* other = dynamic_cast<kel_wxbbut*>(child);
        if (other && other != this && other->group_ == group_) other->release_by_group();
    }
}

void kel_wxbbut::set_pushed_state(bool pushed) {
    pushed_ = pushed;
    // The marker starts visible, and the first tick, 500 ms later, hides it.
    blink_ = pushed;
    if (pushed)
        timer_.Start(blink_period_ms, wxTIMER_CONTINUOUS);
    else
        timer_.Stop();
    Refresh();
}

void kel_wxbbut::release_by_group() {
    pushed_ = false;
    blink_ = false;
    timer_.Stop();
    Refresh();
}

wxSize kel_wxbbut::picture_size() const { return normal_picture_.IsOk() ? normal_picture_.GetSize() : wxSize(0, 0); }

wxSize kel_wxbbut::DoGetBestSize() const {
    wxSize size = picture_size();
    if (toggle_) size.y += marker_room;
    return size;
}

void kel_wxbbut::fit_to_picture() {
    const wxSize size = DoGetBestSize();
    SetMinSize(size);
    SetSize(size);
    InvalidateBestSize();
}

void kel_wxbbut::set_look(look l) {
    look_ = l;
    Refresh();
}

void kel_wxbbut::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
    dc.Clear();
    const wxBitmap& picture = look_ == look::pressed ? pressed_picture_
                              : look_ == look::hover ? hover_picture_
                                                     : normal_picture_;
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0, true);
    if (toggle_ && blink_) {
        const wxSize size = picture_size();
        const int w = size.x, h = size.y;
        // For a 20 by 20 picture the points are (10, 20), (14, 25) and (6, 25), inside the 6 rows
        // that DoGetBestSize adds below the picture.
        const wxPoint marker[3] = {{w / 2, h}, {w / 2 + 4, h + 5}, {w / 2 - 4, h + 5}};
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxRED_BRUSH);
        dc.DrawPolygon(3, marker);
    }
}

void kel_wxbbut::on_left_down(wxMouseEvent&) {
    look_ = look::pressed;
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void kel_wxbbut::on_left_up(wxMouseEvent& event) {
    // Without the capture the press began elsewhere or was interrupted. ReleaseMouse below may
    // only be called while the capture is held.
    if (!HasCapture()) {
        set_look(look::normal);
        return;
    }
    ReleaseMouse();
    // GetRect is in the parent's coordinates and the event position in the button's own, so the
    // point is converted by way of the screen.
    const wxPoint in_parent =
        GetParent() ? GetParent()->ScreenToClient(ClientToScreen(event.GetPosition())) : event.GetPosition();
    if (!GetRect().Contains(in_parent)) {
        set_look(look::normal);
        return;
    }
    set_look(look::hover);
    // Pushed before the event is sent, so that a handler already reads is_pushed() as true.
    if (toggle_) set_pushed(true);
    // Last: a handler may destroy the button.
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    GetEventHandler()->ProcessEvent(click);
}

void kel_wxbbut::on_enter(wxMouseEvent& event) {
    // Coming back during its own press shows the held picture again; a button held down since a
    // press elsewhere shows no reaction.
    set_look(HasCapture() ? look::pressed : event.LeftIsDown() ? look::normal : look::hover);
}

void kel_wxbbut::on_leave(wxMouseEvent&) { set_look(look::normal); }

void kel_wxbbut::on_motion(wxMouseEvent&) {}

void kel_wxbbut::on_capture_lost(wxMouseCaptureLostEvent&) { set_look(look::normal); }

void kel_wxbbut::on_timer(wxTimerEvent&) {
    blink_ = !blink_;
    Refresh();
}
