/*
 * Draws the angle dial and turns pointer positions into angles. A press sets the angle and
 * captures the mouse; while the capture lasts, each motion goes through set_angle_from_point and
 * set_angle to write_field, which fills the text field and asks the dialog for a new preview.
 * Holding the capture is the only sign of a drag, so its release or loss ends the drag with no
 * state to reset. set_dialog must come first, since set_angle ignores calls without a dialog.
 */
#include "widgets/hatch/hatchangle.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/textctrl.h>

#include <cmath>
#include <numbers>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/hatch/hatch_strip.h"
#include "widgets/window_background.h"

namespace {

constexpr int label_points = 8;
constexpr int line_width = 2;

}  // namespace

kel_hatchangle::kel_hatchangle(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    colour_ = kel_color_pool_get_rgb(0, 0, 255);
    // wxAutoBufferedPaintDC needs this style; on_paint clears the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &kel_hatchangle::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_hatchangle::on_left_down, this);
    Bind(wxEVT_MOTION, &kel_hatchangle::on_motion, this);
    Bind(wxEVT_LEFT_UP, &kel_hatchangle::on_left_up, this);
    // wxWidgets expects a window that captures the mouse to handle this event, even when there is
    // nothing to undo.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_hatchangle::on_capture_lost, this);
}

void kel_hatchangle::set_colour(const kel_color* shared) {
    if (shared) colour_ = shared;
    Refresh(false);
}

void kel_hatchangle::set_angle(double degrees) {
    if (!dialog_) return;
    angle_ = kel_hatch_normal_angle(degrees);
    write_field();
    Refresh(false);
}

void kel_hatchangle::set_angle_from_point(std::int32_t x, std::int32_t y) {
    const wxSize size = GetClientSize();
    set_angle(kel_hatch_angle_of_point(x, y, size.x, size.y));
    if (dialog_) write_field();
}

void kel_hatchangle::write_field() {
    // Raised before SetValue, which sends a text event at once, and dropped only after the preview
    // has been updated.
    dialog_->updating = 1;
    if (field_) {
        // The field shows the angle cut toward zero, -20.7 as -20, while angle_ keeps the
        // fraction.
        kel_string text;
        (void)text.set_long(static_cast<std::int32_t>(std::trunc(angle_)));
        field_->SetValue(kel_wx_text(&text));
        field_->SetInsertionPointEnd();
    }
    dialog_->update_preview();
    dialog_->updating = 0;
}

void kel_hatchangle::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
    dc.Clear();
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    const int cx = (w - 20) / 2 + 10, cy = (h - 20) / 2 + 10, r = (h - 20) / 2, c = r + 10;
    const double a = angle_ * std::numbers::pi / 180.0;
    // Window y grows downward, so the sine is subtracted for the start and added for the end. On a
    // 50 x 50 dial r is 15 and c is 25: 90 degrees gives (25, 10) and (25, 40).
    start_ =
        wxPoint(static_cast<int>(std::lround(c + r * std::cos(a))), static_cast<int>(std::lround(c - r * std::sin(a))));
    end_ =
        wxPoint(static_cast<int>(std::lround(c - r * std::cos(a))), static_cast<int>(std::lround(c + r * std::sin(a))));
    const kel_color* grey = kel_color_light_grey;
    dc.SetPen(grey ? wxPen(wxColour(grey->red, grey->green, grey->blue)) : *wxLIGHT_GREY_PEN);
    if (IsEnabled()) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawCircle(cx, cy, r);
        const kel_color* k = colour_;
        dc.SetPen(wxPen(k ? wxColour(k->red, k->green, k->blue) : *wxBLUE, line_width));
        dc.DrawLine(start_, end_);
    } else {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(cx, cy, r);
    }
    dc.SetFont(wxFont(label_points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText("0", w - 9, cy - 5);
    dc.DrawText("90", cx - 5, 0);
    dc.DrawText("-90", cx - 9, h - 14);
}

void kel_hatchangle::on_left_down(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    set_angle_from_point(event.GetX(), event.GetY());
    if (!HasCapture()) CaptureMouse();
}

void kel_hatchangle::on_motion(wxMouseEvent& event) {
    if (HasCapture()) set_angle_from_point(event.GetX(), event.GetY());
}

void kel_hatchangle::on_left_up(wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
}

void kel_hatchangle::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The dial no longer holds the mouse: motion stops turning it.
}
