// The new-scale dialog: shows the world coordinates of the two reference
// points the user clicked and returns the coordinates they should have. The
// user types both coordinates of the first point and one of the second,
// chosen with the axis switch; the other is computed so that the new box
// keeps the height-to-width ratio of the old one. Made for one use.
//
// OK is refused with a message when the new points would flatten the map
// (the old box has an area, the new one none).
#pragma once

#include <wx/dialog.h>

#include <functional>

#include "base/graphics/vector.h"

class wxRadioBox;
class wxTextCtrl;

class kel_wxdom_new_scale : public wxDialog {
public:
    static constexpr int id_dialog = 4700;

    kel_wxdom_new_scale(wxWindow* parent, wxWindowID id, const wxString& title,
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                        long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Writes the points into the fields; the ratio becomes height / width of
    // their box when its width is positive.
    void set_points(kel_vector first, kel_vector second);
    // Reads the fields into the points (a field that is not a number leaves
    // its coordinate), then computes the second point's other coordinate.
    void get_points(kel_vector& first, kel_vector& second) const;
    void on_axis_choice(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);

    wxTextCtrl* first_x_field = nullptr;
    wxTextCtrl* first_y_field = nullptr;
    wxTextCtrl* second_x_field = nullptr;
    wxTextCtrl* second_y_field = nullptr;
    wxRadioBox* axis_choice = nullptr;
    kel_vector first_point;
    kel_vector second_point;
    double ratio = 1.0;
    // Where messages go; null: a message box.
    std::function<void(const wxString&)> message_hook;

private:
    void build_controls();
};
