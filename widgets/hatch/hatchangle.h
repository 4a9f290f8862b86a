// kel_hatchangle: the angle dial of the hatch editor. A circle with a
// diameter drawn at the angle (degrees, counter-clockwise from the right,
// 90 at the top), labelled "0" on the right, "90" above and "-90" below. A
// press sets the angle to the direction of the pointer seen from the
// centre and a drag follows the pointer; the loss of the mouse ends the
// drag where it stands.
//
// Each new angle is brought into range (hatch_strip.h: 200 gives 20, 180
// stays 180), written as a whole number into the linked text field and
// followed by a preview of the dialog; the field is written with the
// dialog's updating flag raised, so that its change handler does nothing.
// A dial not linked to a dialog changes nothing.
//
// GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <cstdint>

class kel_color;
class kel_hatch_panel;
class wxTextCtrl;

class kel_hatchangle : public wxWindow {
public:
    static constexpr int default_side = 50;

    kel_hatchangle(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxSize(default_side, default_side));

    // Normalises and stores the angle, writes its whole part into the text
    // field and updates the preview; nothing while not linked to a dialog.
    void set_angle(double degrees);
    // The angle of the direction of a window point from the dial's centre;
    // the field and the preview are written once more afterwards.
    void set_angle_from_point(std::int32_t x, std::int32_t y);
    double angle() const { return angle_; }
    // The colour of the diameter (a shared colour, never owned).
    void set_colour(const kel_color* shared);
    const kel_color* colour() const { return colour_; }

    // ---- links set by the dialog
    void set_field(wxTextCtrl* field) { field_ = field; }
    void set_dialog(kel_hatch_panel* dialog) { dialog_ = dialog; }

    // The line's end points as last painted.
    wxPoint line_start() const { return start_; }
    wxPoint line_end() const { return end_; }

private:
    // The field given the angle's whole part and the preview updated, with
    // the dialog's updating flag raised.
    void write_field();

    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    const kel_color* colour_ = nullptr;
    double angle_ = 0.0;
    wxPoint start_;
    wxPoint end_;
    wxTextCtrl* field_ = nullptr;        // not owned
    kel_hatch_panel* dialog_ = nullptr;  // not owned
};
