/*
 * Shows one colour as a swatch, optionally with three number fields that stay hidden until the
 * expand button is clicked. The swatch holds the current colour, and the panel works through it. A
 * click on the swatch runs the colour dialog, whose result goes to the swatch, then to the fields,
 * and last to the observers. Typing in a field goes the other way: the three numbers are read,
 * turned into a pooled colour and handed to the swatch. Since writing the fields raises the same
 * text events as typing, a shared counter marks the panel's own writes so that they are ignored.
 */
#include "widgets/colour/color_select.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/colour/expand_pictures.h"

namespace {

constexpr int swatch_side = 25;

// A field's value: an unsigned decimal number up to the limit; empty, no
// digits or a minus sign give 0, anything larger (a digit run too long
// for the parser included) gives the limit.
std::uint8_t field_value(const wxTextCtrl* field) {
    kel_string text;
    if (!text.set_utf8(field->GetValue().utf8_str().data())) return 0;
    std::uint32_t value = 0;
    // "300" parses and is cut to 255 below; "99999999999" does not fit 32 bits, fails here and
    // gives 255 because it is all digits.
    if (!text.parse_ulong(value)) {
        text.trim();
        return text.length() > 0 && text.is_all_digits() ? 255 : 0;
    }
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

// ---- the swatch

kel_color_control::kel_color_control(kel_color_select* owner, wxWindowID id)
    : wxWindow(owner, id, wxDefaultPosition, wxSize(swatch_side, swatch_side), wxRAISED_BORDER | wxWANTS_CHARS),
      owner_(owner),
      colour_(kel_color_blue) {
    Bind(wxEVT_PAINT, &kel_color_control::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_color_control::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &kel_color_control::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_color_control::on_capture_lost, this);
    // Pointer motion and keys over the swatch do nothing.
    Bind(wxEVT_MOTION, [](wxMouseEvent&) {});
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent&) {});
    Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
}

void kel_color_control::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Crisp pixels, as the box and its cross are meant.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    if (w == 0) return;
    // Being defined decides before the colour does: an undefined panel shows the crossed box even
    // when a colour is set, and a defined one without a colour is painted white.
    if (owner_->is_defined()) {
        const kel_color* c = colour_ ? colour_ : kel_color_white;
        const wxColour fill = c ? wxColour(c->red, c->green, c->blue) : *wxWHITE;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(0, 0, w, h);
        return;
    }
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, w, h);
    dc.DrawLine(0, 0, w, h);
    dc.DrawLine(0, h, w, 0);
}

void kel_color_control::on_left_down(wxMouseEvent&) {
    // The capture brings the release here even when the pointer has left the swatch; without it
    // on_left_up would do nothing.
    if (!HasCapture()) CaptureMouse();
}

void kel_color_control::on_left_up(wxMouseEvent& event) {
    if (!HasCapture()) return;
    // Released before the dialog opens, so that the swatch does not hold the mouse while the
    // dialog needs it.
    ReleaseMouse();
    // GetRect is in the parent's coordinates, so the point goes there by way of the screen. A
    // release outside the swatch cancels the click.
    const wxPoint in_parent = GetParent()->ScreenToClient(ClientToScreen(event.GetPosition()));
    if (GetRect().Contains(in_parent)) owner_->run_dialog();
}

// wxWidgets expects a window that captures the mouse to handle this event, so the handler stays
// bound although it has nothing to undo.
void kel_color_control::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The release that follows finds no capture and opens nothing.
}

// ---- the panel

kel_color_select::kel_color_select(wxWindow* parent, wxWindowID id, bool show_fields, bool editable)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL),
      show_fields_(show_fields),
      editable_(editable) {
    sizer_ = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(sizer_);
    swatch_ = new kel_color_control(this, id_swatch);
    sizer_->Add(swatch_, 0, wxEXPAND | wxALL, 4);
    if (show_fields_) {
        auto add_field = [this](const char* key, int field_id, wxStaticText*& label, wxTextCtrl*& field) {
            label = new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text(key));
            sizer_->Add(label, 0, wxALIGN_CENTER | wxALL, 2);
            field = new wxTextCtrl(this, field_id, wxString(), wxDefaultPosition, wxSize(40, -1));
            // At least 40 pixels, and room for "255" in the theme's field.
            field->SetMinSize(wxSize(std::max(40, field->GetSizeFromTextSize(field->GetTextExtent("0000")).x), -1));
            sizer_->Add(field, 0, wxEXPAND | wxALL, 2);
            field->Bind(wxEVT_TEXT, &kel_color_select::on_text, this);
        };
        add_field("kel_red", id_red, red_label_, red_field_);
        add_field("kel_green", id_green, green_label_, green_field_);
        add_field("kel_blue", id_blue, blue_label_, blue_field_);
        expand_ = new kel_wxbbut(this, id_expand, wxBitmap(kel_expand_pictures::expand_normal_xpm),
                                 wxBitmap(kel_expand_pictures::expand_hover_xpm),
                                 wxBitmap(kel_expand_pictures::expand_pressed_xpm));
        expand_->SetToolTip(wxString());
        expand_->set_toggle(false);
        expand_->set_group(false, 1);
        expand_->set_pushed(false);
        sizer_->Add(expand_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        Bind(wxEVT_BUTTON, &kel_color_select::on_expand, this, id_expand);
        // The sizer gives hidden windows no room, so the panel starts as wide as the swatch and
        // the expand button need.
        for (wxWindow* w : {static_cast<wxWindow*>(red_label_), static_cast<wxWindow*>(red_field_),
                            static_cast<wxWindow*>(green_label_), static_cast<wxWindow*>(green_field_),
                            static_cast<wxWindow*>(blue_label_), static_cast<wxWindow*>(blue_field_)})
            w->Hide();
        sizer_->Layout();
    } else {
        SetMinSize(wxSize(40, 30));
    }
    sizer_->SetSizeHints(this);
    // The fields are bound to on_text by now; the counter raised inside keeps this first filling
    // from counting as typing.
    refresh_fields();
}

// The pointer is kept, not a copy, so the colour must outlive its use here. The defined flag stays
// as it is and no observer is told.
void kel_color_select::set_colour(const kel_color* colour) {
    ++counter_;
    swatch_->colour_ = colour;
    swatch_->Refresh();
    refresh_fields();
    --counter_;
}

void kel_color_select::refresh_fields() {
    // SetValue sends wxEVT_TEXT at once, and on_text returns while the counter is not 0. Counting
    // up and down instead of setting a flag lets this run inside set_colour and on_text without
    // ending their guard early.
    ++counter_;
    if (show_fields_) {
        const kel_color* c = colour();
        const auto text = [](int v) { return wxString::Format("%d", v); };
        // Without a colour the fields read 0, 0, 0, although a defined swatch is then painted
        // white.
        red_field_->SetValue(text(c ? c->red : 0));
        green_field_->SetValue(text(c ? c->green : 0));
        blue_field_->SetValue(text(c ? c->blue : 0));
    }
    --counter_;
}

// No check for duplicates: an observer added twice is told twice.
void kel_color_select::add_observer(kel_color_select_acdlg* observer) { observers_.push_back(observer); }

void kel_color_select::set_defined(bool defined) {
    defined_ = defined;
    swatch_->Refresh();
}

// One field answers for all, as they are shown together; it is null when the panel was made
// without fields.
bool kel_color_select::fields_expanded() const { return red_field_ && red_field_->IsShown(); }

void kel_color_select::run_dialog() {
    const kel_color* chosen = kel_color_dialog::choose(swatch_, colour());
    // Cancel leaves the colour and the defined flag alone and tells nobody.
    if (!chosen) return;
    swatch_->colour_ = chosen;
    defined_ = true;
    swatch_->Refresh();
    refresh_fields();
    // An observer may add observers; those added now are told next time.
    const std::size_t count = observers_.size();
    // Goes by index because an observer that adds another may make the vector reallocate, which
    // would invalidate iterators. The size is tested again in case the list has shrunk.
    for (std::size_t i = 0; i < count && i < observers_.size(); ++i)
        if (observers_[i]) observers_[i]->colour_changed(this);
}

void kel_color_select::on_expand(wxCommandEvent&) {
    for (wxWindow* w : {static_cast<wxWindow*>(red_label_), static_cast<wxWindow*>(red_field_),
                        static_cast<wxWindow*>(green_label_), static_cast<wxWindow*>(green_field_),
                        static_cast<wxWindow*>(blue_label_), static_cast<wxWindow*>(blue_field_)})
        w->Show();
    expand_->Hide();
    // Computed again now that the fields count, so that the minimum size grows with them; the
    // parent is then laid out to make room.
    sizer_->SetSizeHints(this);
    sizer_->Layout();
    if (GetParent()) GetParent()->Layout();
}

void kel_color_select::on_text(wxCommandEvent& event) {
    if (counter_ != 0 || !show_fields_ || !editable_) return;
    counter_ = 1;
    // All three fields are read whichever one changed. Typing 300 into red beside 0 and 0 gives
    // (255, 0, 0), and set_colour rewrites the field as 255; an emptied field comes back as 0.
    const kel_color* c =
        kel_color_pool_get_rgb(field_value(red_field_), field_value(green_field_), field_value(blue_field_));
    if (c) set_colour(c);
    // Keep typing where it went on: the rewritten field keeps the caret at
    // its end.
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject())) field->SetInsertionPointEnd();
    counter_ = 0;
}
