// kel_wxbbut: a borderless button drawn from three pictures (normal, under
// the pointer, held) that sends an ordinary button-clicked command event
// (its own id, itself as the event object), which travels up to the
// parent like any button's.
//
// Gesture: a press takes the mouse and shows the held picture; a release
// inside the button's rectangle (taken in the parent's coordinates) shows
// the hover picture and clicks; a release outside, or the loss of the
// mouse to another window, shows the normal picture and clicks nothing.
//
// Toggle mode: a click pushes the button (it never releases it); while
// pushed a small red marker blinks under the picture every 500 ms (timer
// 6000), which is why a toggle button is 6 pixels taller than its picture.
// Grouped toggle buttons: pushing one releases every other kel_wxbbut
// child of the same parent with the same group number, whatever that
// button's own group flag. The owner releases a button with
// set_pushed(false).
//
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/window.h>

class kel_wxbbut : public wxWindow {
public:
    static constexpr int id_blink_timer = 6000;
    static constexpr int blink_period_ms = 500;
    // Room under the picture for the marker of a toggle button.
    static constexpr int marker_room = 6;

    // The picture drawn.
    enum class look : int { pressed = 0, normal = 1, hover = 2 };

    kel_wxbbut(wxWindow* parent, wxWindowID id, const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed);
    ~kel_wxbbut() override;

    // Replaces the pictures and sizes the window to the normal one.
    void set_pictures(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pressed);
    void set_toggle(bool toggle);
    void set_group(bool grouped, int group);
    // set_pushed_state, then, for a push of a grouped button, the release
    // of the other buttons of its group under the same parent.
    void set_pushed(bool pushed);
    // The pushed flag alone: pushed starts the blinking, released stops it.
    void set_pushed_state(bool pushed);

    bool is_toggle() const { return toggle_; }
    bool is_pushed() const { return pushed_; }
    bool is_grouped() const { return grouped_; }
    int group() const { return group_; }
    // True while the marker is drawn (pushed toggle buttons only).
    bool marker_shown() const { return toggle_ && blink_; }
    look current_look() const { return look_; }
    const wxTimer& blink_timer() const { return timer_; }

protected:
    wxSize DoGetBestSize() const override;

private:
    wxSize picture_size() const;
    void fit_to_picture();
    void set_look(look l);
    // Pushed and blink flags off, timer stopped (a group member's release).
    void release_by_group();

    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_timer(wxTimerEvent& event);

    wxTimer timer_;
    wxBitmap pressed_picture_, normal_picture_, hover_picture_;
    bool toggle_ = false;
    bool pushed_ = false;
    bool grouped_ = false;
    bool blink_ = false;
    int group_ = 0;
    look look_ = look::normal;
};
