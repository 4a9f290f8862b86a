// The canvas's pointer, wheel and focus events and the hooks the view's
// pointer handlers call: capture, cursor, tooltip, focus, dialogs.
#include <wx/cursor.h>

#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/click_delegate.h"
#include "view/map_view_dialogs/new_scale.h"
#include "view/map_view_events/cursors.h"

void kel_wxdom::on_left_down(wxMouseEvent& event) {
    // A press may change the objects: the exact drawing of a wheel zoom
    // gives way rather than keep the layers.
    stop_exact_job();
    pointer_left_down(event.GetX(), event.GetY());
}

void kel_wxdom::on_left_up(wxMouseEvent& event) { pointer_left_up(event.GetX(), event.GetY(), event.ControlDown()); }

void kel_wxdom::on_motion(wxMouseEvent& event) { pointer_motion(event.GetX(), event.GetY(), event.ControlDown()); }

void kel_wxdom::on_right_down(wxMouseEvent&) {
    if (input_enabled) pointer_right_down();
}

void kel_wxdom::on_right_up(wxMouseEvent&) { pointer_right_up(); }

void kel_wxdom::on_mouse_wheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    // The exact drawing of the previous notches is out of date.
    stop_exact_job();
    in_wheel_ = true;
    wheel(event.GetX(), event.GetY(), event.GetWheelRotation());
    in_wheel_ = false;
    // The exact drawing waits until the wheel has been still a moment.
    wheel_zoomed_ = true;
    exact_timer_.StartOnce(exact_delay_ms);
}

void kel_wxdom::on_capture_lost(wxMouseCaptureLostEvent&) { pointer_capture_lost(); }

void kel_wxdom::on_kill_focus(wxFocusEvent& event) { event.Skip(); }

void kel_wxdom::capture_pointer() {
    if (!HasCapture()) CaptureMouse();
}

void kel_wxdom::release_pointer() {
    if (HasCapture()) ReleaseMouse();
}

bool kel_wxdom::has_pointer_capture() const { return HasCapture(); }

void kel_wxdom::show_cursor(kel_view_cursor cursor) {
    if (cursor == kel_view_cursor::hand) {
        SetCursor(wxCursor(wxCURSOR_HAND));
        return;
    }
    const kel_cursor_picture picture = kel_wxdom_cursor_picture(cursor);
    if (!picture.xpm) {
        SetCursor(wxCursor(wxCURSOR_ARROW));
        return;
    }
    kel_wxwin_set_image_cursor(this, picture.xpm, picture.hot_x, picture.hot_y);
}

void kel_wxdom::show_tooltip(const kel_string& text) {
    kel_string copy;
    (void)copy.assign(&text);
    const char* utf8 = copy.get_utf8();
    SetToolTip(utf8 ? wxString::FromUTF8(utf8) : wxString());
}

void kel_wxdom::take_focus() { SetFocus(); }

void kel_wxdom::run_point_dialog(const kel_vector& point) {
    if (!click_delegate_dialog) return;
    click_delegate_dialog->point = point;
    click_delegate_dialog->run();
}

bool kel_wxdom::ask_new_scale_points(const kel_vector& old1, const kel_vector& old2, kel_vector& new1,
                                     kel_vector& new2) {
    kel_wxdom_new_scale dialog(this, kel_wxdom_new_scale::id_dialog, "uid_wxdom_newscale", wxDefaultPosition,
                               wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    kel_wxwin_center_window(&dialog, kel_wxwin_find_root_frame(this));
    dialog.set_points(old1, old2);
    if (new_scale_hook) new_scale_hook(dialog);
    if (dialog.ShowModal() != wxID_OK) return false;
    new1 = kel_vector();
    new2 = kel_vector();
    dialog.get_points(new1, new2);
    return true;
}
