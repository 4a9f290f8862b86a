// The graphic properties dialog: its build, its pages and their live
// links. Loading and applying are in properties_selection.cpp.
#include "widgets/properties/properties.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/image/image_chooser.h"

namespace {

// A read-only caption of a column: centred, simple border, cyan.
wxTextCtrl* caption(wxWindow* parent, int id, const char* key) {
    // Looked up at once, unlike the labels given as bare keys, which wait for
    // kel_wxwin_translate_labels in build.
    auto* field = new wxTextCtrl(parent, id, kel_wx_catalogue_text(key), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxTE_CENTRE | wxBORDER_SIMPLE);
    field->SetBackgroundColour(wxColour(0, 255, 255));
    return field;
}

wxCheckBox* three_state_box(wxWindow* parent, int id, const char* key) {
    // The user can click through to the third state as well, so the handlers compare with
    // wxCHK_CHECKED; "not unchecked" does not mean on.
    auto* box = new wxCheckBox(parent, id, key, wxDefaultPosition, wxDefaultSize,
                               wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    box->Set3StateValue(wxCHK_UNCHECKED);
    return box;
}

// The help button's pictures: a question mark on a disc, lighter when the
// pointer is over it, darker when pressed.
wxBitmap help_picture(const wxColour& disc) {
    constexpr int side = 22;
    wxBitmap bitmap(side, side);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(disc));
    dc.SetPen(wxPen(disc.ChangeLightness(70)));
    dc.DrawCircle(side / 2, side / 2, side / 2 - 1);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(11).Bold());
    const wxSize text = dc.GetTextExtent("?");
    dc.DrawText("?", (side - text.x) / 2, (side - text.y) / 2);
    // The bitmap must be released from the DC before it is converted to an image.
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    // Pure white becomes transparent, which takes away the square around the disc; a white disc
    // would vanish with it.
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

// The field's text parsed as a decimal (either separator); false when it
// is not a number.
bool parse_field(const wxTextCtrl* field, double& value) {
    // On false, value may already have been overwritten, for instance by an infinity, so callers
    // set their fallback again. The finite test also matters to their std::clamp, which lets a NaN
    // through.
    kel_string text(field->GetValue().utf8_string().c_str());
    return text.parse_double(value) && std::isfinite(value);
}

}  // namespace

// ==================================================================== pages

kel_properties_color::kel_properties_color(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : wxPanel(parent, id, position, size, style) {
    using P = kel_properties;
    // No pointer to a control is kept on this page: kel_properties::build finds them by id. An id
    // or a control class changed here has to be changed there too.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(row);

    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(caption(this, P::id_fill_caption, "uid_fill_txt"), 0, wxEXPAND | wxALL, 4);
    fill->Add(three_state_box(this, P::id_with_fill, "uid_has_fill"), 0, wxALL, 4);
    fill->Add(new wxStaticText(this, P::id_fill_label, "uid_fillcolor_select"), 0, wxLEFT | wxRIGHT, 4);
    fill->Add(new kel_color_select(this, P::id_fill_colour, false, true), 0, wxALL, 4);
    fill->Add(three_state_box(this, P::id_with_hatch, "uid_has_hatch"), 0, wxALL, 4);
    fill->Add(new wxButton(this, P::id_hatch_button, "uid_hatch_select"), 0, wxALL, 4);
    row->Add(fill, 1, wxEXPAND);

    row->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, wxEXPAND | wxALL, 4);

    auto* stroke = new wxBoxSizer(wxVERTICAL);
    stroke->Add(caption(this, P::id_stroke_caption, "uid_stroke_txt"), 0, wxEXPAND | wxALL, 4);
    stroke->Add(three_state_box(this, P::id_with_stroke, "uid_has_stroke"), 0, wxALL, 4);
    stroke->Add(new wxStaticText(this, P::id_stroke_label, "uid_strokecolor_select"), 0, wxLEFT | wxRIGHT, 4);
    stroke->Add(new kel_color_select(this, P::id_stroke_colour, false, true), 0, wxALL, 4);
    // Each length with its label on one line, so that the column fits
    // the dialog's 300 pixels.
    auto* thickness = new wxFlexGridSizer(2, 2, 2, 4);
    thickness->Add(new wxStaticText(this, P::id_thickness_label, "uid_stroke_thick_select"), 0,
                   wxALIGN_CENTER_VERTICAL);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter would not
    // commit the value.
    thickness->Add(
        new wxTextCtrl(this, P::id_thickness, wxEmptyString, wxDefaultPosition, wxSize(100, -1), wxTE_PROCESS_ENTER),
        0);
    thickness->Add(new wxStaticText(this, P::id_curve_label, "uid_arrow_bending_select"), 0, wxALIGN_CENTER_VERTICAL);
    // The initial "0" agrees with the starting value of curve_. wxWANTS_CHARS asks for keys that
    // dialog navigation would otherwise take, so that on_curve_key receives Up and Down.
    thickness->Add(
        new wxTextCtrl(this, P::id_curve, "0", wxDefaultPosition, wxSize(100, -1), wxTE_PROCESS_ENTER | wxWANTS_CHARS),
        0);
    stroke->Add(thickness, 0, wxALL, 4);
    row->Add(stroke, 1, wxEXPAND);
}

kel_properties_font::kel_properties_font(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : wxPanel(parent, id, position, size, style) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // Asks for the font panel's optional parts. The dialog still tests the panel's colour choosers
    // and background box for null before using them.
    kel_fontsel_flags every;
    every.text_colour = every.background = every.reserved = every.editable_text = every.size = every.angle = true;
    sizer->Add(new kel_fontsel_panel(this, kel_properties::id_font_panel, every), 1, wxEXPAND);
}

kel_properties_image::kel_properties_image(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                           long style)
    : wxPanel(parent, id, position, size, style) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    sizer->Add(new kel_imagesel_panel(this, kel_properties::id_image_panel), 1, wxEXPAND);
}

// ==================================================================== the dialog

kel_properties::kel_properties(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    build();
}

kel_properties::~kel_properties() = default;

// The order of the stages matters: the pages are created, labels translated, controls found by id,
// the size computed, and observers and handlers connected last. A handler can therefore rely on
// the control pointers being set.
void kel_properties::build() {
    help_ = new kel_wxbbut(this, id_help, help_picture(wxColour(60, 110, 200)), help_picture(wxColour(90, 150, 240)),
                           help_picture(wxColour(30, 70, 150)));
    help_->SetToolTip(kel_wx_catalogue_text("uid_prop_help"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    notebook_ = new wxNotebook(this, id_notebook);
    // Pages go in the order of color_page, font_page and image_page (0, 1, 2), which are notebook
    // indexes; a page inserted between them shifts those constants.
    notebook_->AddPage(new kel_properties_color(notebook_, id_color_page), "uid_color");
    notebook_->AddPage(new kel_properties_font(notebook_, id_font_page), "uid_font");
    notebook_->AddPage(new kel_properties_image(notebook_, id_image_page), "uid_image");
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(help_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, id_close, "uid_close"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, id_apply, "uid_prop_apply"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);

    // Has to follow the creation of the last control with a key as its label, and to precede
    // GetBestSize below, which must measure the translated texts.
    kel_wxwin_translate_labels(this);
    SetTitle(kel_wx_catalogue_text("uid_aproperties"));

    fill_colour_ = kel_make<kel_gfill_color>();
    stroke_colour_ = kel_make<kel_gstroke_color>();
    hatch_ = kel_make<kel_ghatch>();
    text_colour_ = kel_make<kel_gstroke_color>();
    text_background_ = kel_make<kel_gfill_color>();

    // FindWindow searches the notebook's pages as well. The static_casts are unchecked and rest on
    // each id belonging to a control of exactly that class.
    fill_ = static_cast<kel_color_select*>(FindWindow(id_fill_colour));
    stroke_ = static_cast<kel_color_select*>(FindWindow(id_stroke_colour));
    font_panel_ = static_cast<kel_fontsel_panel*>(FindWindow(id_font_panel));
    image_panel_ = static_cast<kel_imagesel_panel*>(FindWindow(id_image_panel));
    with_fill_ = static_cast<wxCheckBox*>(FindWindow(id_with_fill));
    with_stroke_ = static_cast<wxCheckBox*>(FindWindow(id_with_stroke));
    with_hatch_ = static_cast<wxCheckBox*>(FindWindow(id_with_hatch));
    hatch_button_ = FindWindow(id_hatch_button);
    thickness_field_ = static_cast<wxTextCtrl*>(FindWindow(id_thickness));
    curve_field_ = static_cast<wxTextCtrl*>(FindWindow(id_curve));
    picture_view_ = image_panel_->view();
    pointed_colour_ = image_panel_->colour_field();
    original_shape_ = image_panel_->original_shape_box();

    // three_state_box leaves the hatch box unchecked, so the button starts disabled.
    hatch_button_->Enable(with_hatch_->Get3StateValue() == wxCHK_CHECKED);
    // 500 x 300, grown to what the pages need on this toolkit (the text
    // page's face list and the image page's five buttons do not fit 300
    // pixels under GTK).
    wxSize size(width, height);
    // IncTo takes the larger value on each axis: a best size of 480 x 360 gives 500 x 360. The
    // result replaces the size passed to the constructor.
    size.IncTo(GetBestSize());
    SetSize(size);

    // All the choosers report to the same colour_changed, which tells them apart by comparing
    // pointers.
    fill_->add_observer(this);
    stroke_->add_observer(this);
    if (font_panel_->text_colour_chooser()) font_panel_->text_colour_chooser()->add_observer(this);
    if (font_panel_->background_chooser()) font_panel_->background_chooser()->add_observer(this);
    font_panel_->link_to_properties(with_fill_, fill_, stroke_, thickness_field_);

    pointed_colour_->SetBackgroundColour(GetBackgroundColour());
    picture_view_->set_colour_field(pointed_colour_);

    with_fill_->Bind(wxEVT_CHECKBOX, &kel_properties::on_with_fill, this);
    with_stroke_->Bind(wxEVT_CHECKBOX, &kel_properties::on_with_stroke, this);
    with_hatch_->Bind(wxEVT_CHECKBOX, &kel_properties::on_with_hatch, this);
    thickness_field_->Bind(wxEVT_TEXT, &kel_properties::on_thickness_text, this);
    thickness_field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { commit_thickness(); });
    // Leaving the field commits like Enter does. The event is skipped because the native control
    // needs it to finish losing the focus; the curve field below does the same.
    thickness_field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        commit_thickness();
        event.Skip();
    });
    curve_field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { commit_curve(); });
    curve_field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        commit_curve();
        event.Skip();
    });
    curve_field_->Bind(wxEVT_KEY_DOWN, &kel_properties::on_curve_key, this);
    hatch_button_->Bind(wxEVT_BUTTON, &kel_properties::on_hatch_button, this);
    help_->Bind(wxEVT_BUTTON, &kel_properties::on_help, this);
    // Button events travel up from the children, so the dialog catches them by id without keeping
    // pointers to these buttons.
    Bind(wxEVT_BUTTON, &kel_properties::on_ok, this, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); }, id_apply);
    kel_wxwin_bind_close_button(this, id_close);
    built_ = true;
}

// The hatch box is usable only under a checked fill, and the button only when both are checked.
// Disabling does not change the hatch box's state, so switching the fill off and on again brings
// the button back as it was.
void kel_properties::enable_hatch_controls() {
    const bool fill_on = with_fill_->Get3StateValue() == wxCHK_CHECKED;
    with_hatch_->Enable(fill_on);
    hatch_button_->Enable(fill_on && with_hatch_->Get3StateValue() == wxCHK_CHECKED);
}

// The fill box also governs the text background. Unchecked and third state both leave the chooser
// undefined and take the background colour from the font panel; the hatch controls are disabled
// with them.
void kel_properties::on_with_fill(wxCommandEvent&) {
    const wxCheckBoxState state = with_fill_->Get3StateValue();
    if (state != wxCHK_CHECKED) {
        fill_->set_defined(false);
        fill_->Refresh();
        font_panel_->set_background_colour(nullptr);
        with_hatch_->Enable(false);
        hatch_button_->Enable(false);
    } else {
        // A chooser that already has a colour is left alone; only one that was switched off is
        // defined again and passed on to the font panel.
        if (!fill_->is_defined()) {
            fill_->set_defined(true);
            fill_->Refresh();
            font_panel_->set_background_colour(fill_->colour());
        }
        enable_hatch_controls();
    }
    // The raw state is copied, so the font panel's background box shows the third state too.
    if (wxCheckBox* box = font_panel_->background_box()) box->Set3StateValue(state);
    font_panel_->refresh_sample();
}

// The same link as for the fill, here between the stroke colour and the text colour, but with no
// second box to keep in step.
void kel_properties::on_with_stroke(wxCommandEvent&) {
    if (with_stroke_->Get3StateValue() == wxCHK_CHECKED) {
        if (!stroke_->is_defined()) {
            stroke_->set_defined(true);
            stroke_->Refresh();
            font_panel_->set_text_colour(stroke_->colour());
        }
    } else {
        stroke_->set_defined(false);
        stroke_->Refresh();
        font_panel_->set_text_colour(nullptr);
    }
    font_panel_->refresh_sample();
}

void kel_properties::on_with_hatch(wxCommandEvent&) { enable_hatch_controls(); }

void kel_properties::on_thickness_text(wxCommandEvent& event) {
    // Skipped before the early return, so that other handlers of this field see every change, even
    // one this handler ignores.
    event.Skip();
    // Non-zero while commit_thickness or this handler is at work. Without the test, a value
    // written by the program could check the stroke box as if the user had typed it.
    if (thickness_reentry_ != 0) return;
    ++thickness_reentry_;
    // A thickness typed under a stroke that was off turns it on, black
    // when it had no colour; a stroke already on keeps each object's own
    // colours unless the user picks one.
    if (!thickness_field_->GetValue().empty() && with_stroke_->Get3StateValue() != wxCHK_CHECKED) {
        with_stroke_->Set3StateValue(wxCHK_CHECKED);
        if (!stroke_->is_defined()) {
            stroke_->set_colour(kel_color_pool_get_rgb(0, 0, 0));
            stroke_->set_defined(true);
            stroke_->Refresh();
            font_panel_->set_text_colour(stroke_->colour());
        }
    }
    --thickness_reentry_;
}

void kel_properties::commit_thickness() {
    // Refuses a second commit while one is under way, since set_size below can reach back into
    // this field.
    if (thickness_reentry_ != 0) return;
    const wxString typed = thickness_field_->GetValue();
    if (typed.empty()) return;  // each object keeps its own thickness
    ++thickness_reentry_;
    double value = 0.0;
    if (!parse_field(thickness_field_, value)) value = 0.0;
    // A typed 1500 becomes 1000 and -2 becomes 0; text that is no number arrives here as 0. The
    // field is then rewritten to show the value really held.
    thickness_ = std::clamp(value, 0.0, max_thickness);
    // The text page's size follows; its write into this field is ignored.
    font_panel_->set_size(thickness_);
    const wxString shown = kel_wx_number_text(thickness_);
    // ChangeValue sends no wxEVT_TEXT, unlike SetValue. The comparison spares the caret a needless
    // rewrite.
    if (thickness_field_->GetValue() != shown) thickness_field_->ChangeValue(shown);
    --thickness_reentry_;
}

// With curve_ at 12, "abc" puts 12 back in the field, while 200000 is held to 100000. No re-entry
// counter is needed: the value is passed to no other control, and ChangeValue sends no text event.
void kel_properties::commit_curve() {
    const wxString typed = curve_field_->GetValue();
    if (typed.empty()) return;  // each arrow keeps its own curve
    double value = curve_;
    if (!parse_field(curve_field_, value)) value = curve_;
    curve_ = std::clamp(value, -curve_limit, curve_limit);
    const wxString shown = kel_wx_number_text(curve_);
    if (curve_field_->GetValue() != shown) curve_field_->ChangeValue(shown);
}

void kel_properties::on_curve_key(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code != WXK_UP && code != WXK_DOWN) {
        // Other keys must go on to the control, or nothing could be typed. Up and Down stop here
        // and only step the value.
        event.Skip();
        return;
    }
    double value = 0.0;
    // An empty field counts from 0 and not from curve_, so Up gives 1. With 7.5 typed, Down gives
    // 6.5 even before the field is committed; text that is no number steps from the last curve_.
    if (!curve_field_->GetValue().empty() && !parse_field(curve_field_, value)) value = curve_;
    curve_ = std::clamp(value + (code == WXK_UP ? 1.0 : -1.0), -curve_limit, curve_limit);
    curve_field_->ChangeValue(kel_wx_number_text(curve_));
}

// Carries a colour picked in one chooser over to its partner and checks the boxes that belong to
// it. Set3StateValue sends no checkbox event, so on_with_fill does not run and the fill branches
// call enable_hatch_controls themselves.
void kel_properties::colour_changed(kel_color_select* chooser) {
    // A font panel without a chooser returns null for it, and a null argument would match that in
    // the comparisons below.
    if (!chooser) return;
    if (chooser == fill_) {
        font_panel_->set_background_colour(fill_->colour());
        if (wxCheckBox* box = font_panel_->background_box()) box->Set3StateValue(wxCHK_CHECKED);
        with_fill_->Set3StateValue(wxCHK_CHECKED);
        enable_hatch_controls();
    } else if (chooser == stroke_) {
        font_panel_->set_text_colour(stroke_->colour());
        with_stroke_->Set3StateValue(wxCHK_CHECKED);
    } else if (chooser == font_panel_->text_colour_chooser()) {
        // The partner has to be marked as defined as well as given the colour, since it may have
        // been switched off by its box; its fields are then refreshed to match.
        stroke_->set_colour(chooser->colour());
        stroke_->set_defined(true);
        stroke_->refresh_fields();
        with_stroke_->Set3StateValue(wxCHK_CHECKED);
    } else if (chooser == font_panel_->background_chooser()) {
        fill_->set_colour(chooser->colour());
        fill_->set_defined(true);
        fill_->refresh_fields();
        if (wxCheckBox* box = font_panel_->background_box()) box->Set3StateValue(wxCHK_CHECKED);
        with_fill_->Set3StateValue(wxCHK_CHECKED);
        enable_hatch_controls();
    }
}

void kel_properties::on_hatch_button(wxCommandEvent&) {
    auto* editor = new kel_hatch_panel(this, kel_hatch_panel::id_dialog, wxString(), wxDefaultPosition,
                                       wxSize(kel_hatch_panel::caller_width, kel_hatch_panel::caller_height),
                                       kel_hatch_panel::caller_style);
    kel_wxwin_center_window(editor, this);
    // Whether a hatch is used is decided by this dialog's own box, so the editor does not offer
    // the choice a second time.
    editor->use_hatch_box()->Hide();
    // A separate object, so the dialog's own colour holders are not handed to the editor. It takes
    // the chooser's colour only when the fill is on and defined, and otherwise stays as kel_make
    // created it.
    auto preview = kel_make<kel_gfill_color>();
    if (preview && with_fill_->Get3StateValue() == wxCHK_CHECKED && fill_->is_defined())
        preview->set_color(fill_->colour());
    if (preview) editor->set_preview_colour(preview.get());
    // Before a view is loaded there is no map scale, and 1.0 stands in for it.
    editor->set_scale(view_ ? view_->pixels_per_world : 1.0, true);
    editor->set_hatch(hatch_.get());
    editor->show_apply(false);
    // OK replaces the hatch (the with-hatch box stays as it is).
    if (editor->ShowModal() == wxID_OK) (void)hatch_->assign(&editor->result());
    // Reached after OK and after cancel alike, and only once assign has read the result, which is
    // obtained from the editor.
    editor->Destroy();
}

void kel_properties::on_help(wxCommandEvent&) { kel_wxwin_show_help_page(this, "properties.htm", 0); }

void kel_properties::on_ok(wxCommandEvent&) {
    // Applied while the dialog is still open, since the values come from its controls.
    apply();
    // EndModal is valid only for a dialog run with ShowModal; one shown modeless is closed
    // instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Close();
}
