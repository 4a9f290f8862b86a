/*
 * Lets the user pick a hue by dragging or stepping a marker on a spectrum bar, by typing a number,
 * or by switching to grey. The bar's hue_ is the one stored value: input handlers change it
 * through the bar's set_hue, then the panel's refresh copies it into field, swatch and check box.
 * Writing the field raises a text event of its own, so counter_ is above 0 during such writes and
 * the panel's handlers return at once. The bar calls back into its owner, so the two classes work
 * as a pair.
 */
#include "widgets/colour/hue_select.h"

#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/window_background.h"

namespace {

constexpr std::uint16_t max_hue = 360;

const wxColour& light_grey() { return *wxLIGHT_GREY; }

// The field's hue: an unsigned decimal number; no digits or a minus sign
// give 0, anything above 360 gives 360.
std::uint16_t field_hue(const wxTextCtrl* field) {
    kel_string text;
    // Text that cannot be taken over reads as hue 0.
    if (!text.set_utf8(field->GetValue().utf8_str().data())) return 0;
    std::uint32_t value = 0;
    // A failed parse has two meanings: digits alone are a number too large for the parser and give
    // 360, anything else gives 0.
    if (!text.parse_ulong(value)) {
        text.trim();
        return text.length() > 0 && text.is_all_digits() ? max_hue : 0;
    }
    // The limit is applied in 32 bits, before narrowing; otherwise 65537 would wrap to 1.
    return static_cast<std::uint16_t>(value > max_hue ? max_hue : value);
}

}  // namespace

// ---- the bar

kel_hue_control::kel_hue_control(kel_hue_select* owner, wxWindowID id, const wxSize& size)
    : wxWindow(owner, id, wxDefaultPosition, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      owner_(owner) {
    // wxAutoBufferedPaintDC requires this background style; on_paint therefore clears the whole
    // area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &kel_hue_control::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_hue_control::on_left_down, this);
    Bind(wxEVT_MOTION, &kel_hue_control::on_motion, this);
    Bind(wxEVT_LEFT_UP, &kel_hue_control::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_hue_control::on_capture_lost, this);
    // The wxWANTS_CHARS style above lets the arrow keys arrive here instead of moving the focus
    // within the panel.
    Bind(wxEVT_KEY_DOWN, &kel_hue_control::on_key_down, this);
}

// On a bar 200 pixels wide, x = 50 gives 90 and x = 200 gives 360. Callers keep x within 0 to w; a
// bar without width gives 0.
std::uint16_t kel_hue_control::hue_at(int x, int w) {
    if (w <= 0) return 0;
    return static_cast<std::uint16_t>(std::trunc(static_cast<double>(x) / w * 360.0));
}

wxColour kel_hue_control::colour_of(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation) {
    kel_color c;
    c.set_hsl(hue, lightness, saturation);
    return wxColour(c.red, c.green, c.blue);
}

void kel_hue_control::set_hue(std::uint16_t hue) {
    hue_ = (hue > max_hue && hue != no_hue) ? max_hue : hue;
    const wxSize size = GetClientSize();
    // Invalidates the lower strip where the marker moves, not the spectrum above it. At height 25
    // that is 11 rows from row 15; the extra 1 makes up for the truncation.
    const int top = static_cast<int>(std::trunc(0.6 * size.y));
    RefreshRect(wxRect(0, top, size.x, static_cast<int>(std::trunc(0.4 * size.y + 1))));
}

void kel_hue_control::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // One colour per pixel column, none blended with its neighbours.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
    dc.Clear();
    if (w == 0) return;
    if (hue_ == no_hue) {
        dc.SetPen(wxPen(light_grey()));
        dc.SetBrush(wxBrush(light_grey()));
        dc.DrawRectangle(0, 0, w, h);
        return;
    }
    const int band = static_cast<int>(std::trunc(0.6 * h));
    for (int x = 0; x <= w; ++x) {
        dc.SetPen(wxPen(colour_of(hue_at(x, w), lightness, saturation), 1));
        dc.DrawLine(x, 0, x, band);
    }
    // The triangle's tip touches the spectrum at the hue's column. For hue 240 on a 200 by 25 bar,
    // c is 133.3: the tip is at (133, 15) and the base runs from 128 to 138 at the bottom.
    const double c = hue_ / 360.0 * w;
    const wxPoint marker[3] = {{static_cast<int>(std::trunc(c)), band},
                               {static_cast<int>(std::trunc(c - 5)), h},
                               {static_cast<int>(std::trunc(c + 5)), h}};
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawPolygon(3, marker);
}

// While the mouse is captured, x can lie outside the bar, hence the clamp: dragging past the ends
// gives 0 or 360.
void kel_hue_control::follow_pointer(int x) {
    const int w = GetClientSize().x;
    if (w == 0 || hue_ == no_hue) return;
    if (x < 0) x = 0;
    if (x > w) x = w;
    set_hue(hue_at(x, w));
    owner_->refresh();
}

void kel_hue_control::on_left_down(wxMouseEvent& event) {
    // A click must take the focus explicitly, so that the arrow keys work afterwards.
    SetFocus();
    if (!HasCapture()) CaptureMouse();
    follow_pointer(event.GetX());
}

void kel_hue_control::on_motion(wxMouseEvent& event) {
    // Holding the capture is the drag state itself; there is no separate flag to keep in step.
    if (HasCapture()) follow_pointer(event.GetX());
}

void kel_hue_control::on_left_up(wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
}

// wxWidgets expects a window that captures the mouse to handle this event, so the handler must
// stay bound even though it does nothing.
void kel_hue_control::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The bar no longer holds the mouse, so motion stops changing the hue.
}

// The hue stops at 0 and 360 without wrapping round. Arrow keys are consumed even there and on
// grey; other keys are passed on.
void kel_hue_control::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_LEFT || key == WXK_NUMPAD_LEFT) {
        if (hue_ != no_hue && hue_ > 0) {
            set_hue(static_cast<std::uint16_t>(hue_ - 1));
            owner_->refresh();
        }
        return;
    }
    if (key == WXK_RIGHT || key == WXK_NUMPAD_RIGHT) {
        if (hue_ != no_hue && hue_ < max_hue) {
            set_hue(static_cast<std::uint16_t>(hue_ + 1));
            owner_->refresh();
        }
        return;
    }
    event.Skip();
}

// ---- the panel

kel_hue_select::kel_hue_select(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    bar_ = new kel_hue_control(this, id_bar, wxSize(200, 25));
    sizer->Add(bar_, 1, wxEXPAND | wxALL, 2);
    field_ =
        new wxTextCtrl(this, id_field, wxString(), wxDefaultPosition, wxSize(40, -1), 0, wxDefaultValidator, "text");
    // At least 40 pixels, and room for "360" in the theme's field.
    field_->SetMinSize(wxSize(std::max(40, field_->GetSizeFromTextSize(field_->GetTextExtent("0000")).x), -1));
    sizer->Add(field_, 0, wxEXPAND | wxALL, 2);
    swatch_ = new wxWindow(this, id_swatch, wxDefaultPosition, wxSize(25, 25), wxBORDER_SIMPLE, "panel");
    sizer->Add(swatch_, 0, wxEXPAND | wxALL, 2);
    grey_ = new wxCheckBox(this, id_grey, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    grey_->SetToolTip(kel_wx_catalogue_text("uid_huesel_setblack"));
    sizer->Add(grey_, 0, wxEXPAND | wxALL, 2);
    SetSizerAndFit(sizer);

    field_->Bind(wxEVT_TEXT, &kel_hue_select::on_text, this);
    grey_->Bind(wxEVT_CHECKBOX, &kel_hue_select::on_grey, this);
    // Needs all four child windows, as it writes to field, swatch and check box from the bar's
    // initial hue.
    refresh();
}

void kel_hue_select::set_hue(std::uint16_t hue) {
    // A count rather than a flag, because refresh raises it again: it goes 1, 2, 1, 0, and the
    // inner call does not end the guard early.
    ++counter_;
    bar_->set_hue(hue);
    refresh();
    --counter_;
}

void kel_hue_select::refresh() {
    ++counter_;
    const std::uint16_t hue = bar_->hue();
    const bool grey = hue == kel_hue_control::no_hue;
    // SetValue sends a text event, which on_text ignores while the counter is raised.
    field_->SetValue(grey ? wxString() : wxString::Format("%d", hue));
    swatch_->SetBackgroundColour(grey ? light_grey()
                                      : kel_hue_control::colour_of(hue, bar_->lightness, bar_->saturation));
    swatch_->Refresh();
    grey_->SetValue(grey);
    --counter_;
}

void kel_hue_select::on_text(wxCommandEvent&) {
    if (counter_ != 0) return;
    counter_ = 1;
    if (grey_->GetValue()) {
        field_->SetValue(wxString());
    } else {
        // The text is normalised on each change: "400" becomes "360" and an emptied field shows
        // "0". Rewriting moves the cursor to the start, so it is put back at the end for further
        // typing.
        bar_->set_hue(field_hue(field_));
        refresh();
        field_->SetInsertionPointEnd();
    }
    counter_ = 0;
}

void kel_hue_select::on_grey(wxCommandEvent&) {
    if (counter_ != 0) return;
    if (grey_->GetValue()) {
        // The hue must be saved before the next line replaces it with no_hue, or unticking would
        // have nothing to restore.
        kept_hue_ = bar_->hue();
        bar_->set_hue(kel_hue_control::no_hue);
    } else {
        bar_->set_hue(kept_hue_);
    }
    refresh();
    // set_hue invalidates just the marker strip, but switching grey changes the spectrum as well.
    bar_->Refresh();
}
