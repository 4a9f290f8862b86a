/*
 * Lets the user give new world coordinates to two reference points while the proportions of their
 * box are kept. set_points() fills the fields and derives the ratio, and must come before the
 * dialog is shown, since on_ok() compares the new points with the ones stored there. get_points()
 * works the other way: it reads the fields and computes the coordinate that the axis switch leaves
 * out. on_ok() calls it for its check, and it changes nothing in the dialog, so it can be called
 * again afterwards for the result.
 */
#include "view/map_view_dialogs/new_scale.h"

#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"

namespace {

// These numbers need to be unique only within this dialog, because FindWindow() is called on the
// dialog and searches its own controls.
constexpr int id_axis = 4100, id_first_y = 4101, id_first_x = 4102, id_second_x = 4103, id_second_y = 4104;

wxString short_form(double value) {
    kel_string s;
    (void)s.set_double(value);
    return kel_wx_text(&s);
}

void read_into(const wxTextCtrl* field, double& coordinate) {
    kel_string text;
    const wxString value = field->GetValue();
    if (value.empty() || !text.set_utf8(value.ToUTF8().data())) return;
    // Parsing goes into a separate variable, so a failed parse cannot disturb the caller's
    // coordinate.
    double parsed = 0.0;
    if (text.parse_double(parsed)) coordinate = parsed;
}

}  // namespace

kel_wxdom_new_scale::kel_wxdom_new_scale(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    Create(parent, id, title, position, size, style, "dialog");
    build_controls();
    // The size is fitted after build_controls() because the sizer exists only then and the labels
    // have their final text.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Bind(wxEVT_RADIOBOX, &kel_wxdom_new_scale::on_axis_choice, this, id_axis);
    Bind(wxEVT_BUTTON, &kel_wxdom_new_scale::on_ok, this, wxID_OK);
}

void kel_wxdom_new_scale::build_controls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* axes = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxBoxSizer(wxVERTICAL);
    auto* second = new wxBoxSizer(wxVERTICAL);
    auto* x_label = new wxStaticText(this, wxID_STATIC, "x");
    auto* y_label = new wxStaticText(this, wxID_STATIC, "y");
    auto* first_label = new wxStaticText(this, wxID_STATIC, "uid_domnewscale_firstpoint_lab");
    auto* fx = new wxTextCtrl(this, id_first_x, wxString());
    auto* fy = new wxTextCtrl(this, id_first_y, wxString());
    auto* second_label = new wxStaticText(this, wxID_STATIC, "uid_domnewscale_secondpoint_lab");
    auto* sx = new wxTextCtrl(this, id_second_x, wxString());
    auto* sy = new wxTextCtrl(this, id_second_y, wxString());
    // The axis labels line up with the rows of fields.
    axes->AddSpacer(first_label->GetBestSize().y + 10);
    axes->Add(x_label, 1, wxALL, 5);
    axes->Add(y_label, 1, wxALL, 5);
    first->Add(first_label, 0, wxALL, 5);
    first->Add(fx, 1, wxEXPAND | wxALL, 5);
    first->Add(fy, 1, wxEXPAND | wxALL, 5);
    second->Add(second_label, 0, wxALL, 5);
    second->Add(sx, 1, wxEXPAND | wxALL, 5);
    second->Add(sy, 1, wxEXPAND | wxALL, 5);
    row->Add(axes, 0, wxEXPAND | wxALL, 5);
    row->Add(first, 1, wxEXPAND | wxALL, 5);
    row->Add(second, 1, wxEXPAND | wxALL, 5);
    top->Add(row, 1, wxEXPAND);

    const wxString items[] = {"x", "y"};
    top->Add(
        new wxRadioBox(this, id_axis, wxString(), wxDefaultPosition, wxDefaultSize, 2, items, 1, wxRA_SPECIFY_COLS), 0,
        wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizer(top);

    first_x_field = static_cast<wxTextCtrl*>(FindWindow(id_first_x));
    first_y_field = static_cast<wxTextCtrl*>(FindWindow(id_first_y));
    second_x_field = static_cast<wxTextCtrl*>(FindWindow(id_second_x));
    second_y_field = static_cast<wxTextCtrl*>(FindWindow(id_second_y));
    axis_choice = static_cast<wxRadioBox*>(FindWindow(id_axis));
    // SetSelection() sends no event, so on_axis_choice() does not run here and the two fields are
    // switched by hand to match item 0.
    axis_choice->SetSelection(0);
    second_x_field->Enable(true);
    second_y_field->Enable(false);
    ratio = 1.0;
    SetTitle(kel_wx_catalogue_text("new_scale_title"));
    (void)kel_wxwin_translate_labels(this);
}

void kel_wxdom_new_scale::set_points(kel_vector first, kel_vector second) {
    first_point = first;
    second_point = second;
    first_x_field->SetValue(short_form(first.x));
    first_y_field->SetValue(short_form(first.y));
    second_x_field->SetValue(short_form(second.x));
    second_y_field->SetValue(short_form(second.y));
    // Taking larger minus smaller makes the order of the points irrelevant: (0, 0) and (200, 100)
    // give 100 / 200 = 0.5 either way round. A width of zero cannot be divided by and leaves the
    // earlier ratio, at first 1.0. A height of zero gives the ratio 0.
    const double width = std::max(first.x, second.x) - std::min(first.x, second.x);
    const double height = std::max(first.y, second.y) - std::min(first.y, second.y);
    if (width > 0) ratio = height / width;
}

void kel_wxdom_new_scale::get_points(kel_vector& first, kel_vector& second) const {
    read_into(first_x_field, first.x);
    read_into(first_y_field, first.y);
    read_into(second_x_field, second.x);
    read_into(second_y_field, second.y);
    // A ratio of 0 has no usable slope, so the second point then keeps both coordinates as read,
    // including the one in the disabled field.
    if (ratio != 0) {
        // The second point is put on the line through the first with the ratio as slope; c is
        // where that line meets x = 0. With ratio 0.5, first point (10, 20) and second x 50, c is
        // 15 and the second y becomes 15 + 25 = 40. With y chosen and 40 typed, x comes back as
        // (40 - 15) / 0.5 = 50.
        const double c = first.y - ratio * first.x;
        if (axis_choice->GetSelection() == 1)
            second.x = (second.y - c) / ratio;
        else
            second.y = c + ratio * second.x;
    }
}

void kel_wxdom_new_scale::on_axis_choice(wxCommandEvent&) {
    const bool x = axis_choice->GetSelection() == 0;
    second_x_field->Enable(x);
    second_y_field->Enable(!x);
}

void kel_wxdom_new_scale::on_ok(wxCommandEvent& event) {
    kel_vector first, second;
    get_points(first, second);
    // Only a box that had an area can be refused; points already level or upright may stay so.
    // With the ratio 0.5, typing 10 for both x values also makes both y values equal, so the new
    // box is empty and OK is refused.
    const bool old_has_area = first_point.x != second_point.x && first_point.y != second_point.y;
    const bool new_has_area = first.x != second.x && first.y != second.y;
    if (old_has_area && !new_has_area) {
        const wxString text = kel_wx_catalogue_text("uid_domnewscale_flat");
        if (message_hook)
            message_hook(text);
        else
            wxMessageBox(text, "Message", wxOK | wxCENTRE, this);
        // Returning without Skip() keeps the toolkit from closing the dialog, so the user can
        // correct the fields.
        return;
    }
    event.Skip();
}
