/*
 * Moves a message panel through a timer-driven cycle and fits its text to the banner. show_message
 * resets the cycle, wraps the text and starts the timer; on_timer then advances state_, passing
 * step_ and rule_ to slide_y for each position, until the last state calls reset and so stops the
 * timer. wrap_text works from message_, the whole text, so a cut made for one size is not carried
 * into the next.
 */
#include "widgets/messages/alert.h"

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <numbers>

#include "base/graphics/color.h"
#include "geometry/screen/wx_text.h"

kel_alert::kel_alert(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style), timer_(this, id_timer) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxWindow(this, 0, wxDefaultPosition, size), 1, wxEXPAND);
    SetSizer(sizer);

    message_panel_ = new wxPanel(this, id_message_panel, wxPoint(0, 0), wxSize(100, 100), wxBORDER_NONE);
    message_text_ =
        new wxStaticText(message_panel_, id_message_text, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    auto* text_sizer = new wxBoxSizer(wxHORIZONTAL);
    text_sizer->Add(message_text_, 1, wxEXPAND);
    message_panel_->SetSizer(text_sizer);

    Bind(wxEVT_TIMER, &kel_alert::on_timer, this, id_timer);
    // Bound only once the panel and the label exist, because on_size uses both.
    Bind(wxEVT_SIZE, &kel_alert::on_size, this);
    reset();
}

kel_alert::~kel_alert() { timer_.Stop(); }

void kel_alert::set_colours(const kel_color* text, const kel_color* background) {
    if (text) message_text_->SetForegroundColour(wxColour(text->red, text->green, text->blue));
    if (background) message_panel_->SetBackgroundColour(wxColour(background->red, background->green, background->blue));
    message_panel_->Refresh();
}

void kel_alert::show_message(const kel_string* text) {
    reset();
    message_ = kel_wx_text(text);
    wrap_text();
    timer_.Start(step_period_ms, wxTIMER_CONTINUOUS);
}

void kel_alert::reset() {
    step_ = 0;
    state_ = 0;
    rule_ = slide::none;
    timer_.Stop();
    message_text_->Hide();
    message_panel_->Move(0, out_of_sight_y);
}

// With h = 40 and 15 steps, sliding in gives 40 at step 0, about 20 at step 5 (a sine of 0.5) and
// 0 at step 15. Sliding out adds a quarter turn, so it starts at 0 and sinks. The first test also
// prevents a division by zero.
int kel_alert::slide_y(slide rule, std::uint32_t step, std::uint32_t steps, int h) {
    if (rule == slide::none || steps == 0) return out_of_sight_y;
    const double t = static_cast<double>(step) / steps;
    const double angle = t * std::numbers::pi / 2 + (rule == slide::out ? std::numbers::pi / 2 : 0.0);
    return static_cast<int>(std::trunc(h - std::sin(angle) * h));
}

void kel_alert::wrap_text() {
    // The text as it stands: "&" is no mnemonic ("Box & Whiskers").
    message_text_->SetLabel(wxControl::EscapeMnemonics(message_));
    const wxSize room = GetClientSize();
    if (room.x > 0) message_text_->Wrap(room.x);
    // Whole lines only: a message taller than the banner ends with an
    // ellipsis after the last line that fits, the whole of it a tooltip.
    const int line_height = message_text_->GetCharHeight();
    // Rounded down: 45 pixels with lines of 16 hold 2 lines. A result of 0 skips the cut below and
    // leaves the text whole.
    const int fitting = line_height > 0 ? room.y / line_height : 0;
    // The '\0' turns off the escape character, so a backslash in the message survives the split
    // and the join.
    wxArrayString lines = wxSplit(message_text_->GetLabel(), '\n', '\0');
    if (fitting >= 1 && static_cast<int>(lines.size()) > fitting) {
        lines.resize(static_cast<std::size_t>(fitting));
        wxString& last = lines.back();
        const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
        while (!last.empty() && message_text_->GetTextExtent(last + ellipsis).x > room.x) last.RemoveLast();
        last.Trim();
        last += ellipsis;
        message_text_->SetLabel(wxJoin(lines, '\n', '\0'));
        message_text_->SetToolTip(message_);
        message_panel_->SetToolTip(message_);
    } else {
        // Removes the tooltip that an earlier, longer message or a smaller banner may have left.
        message_text_->UnsetToolTip();
        message_panel_->UnsetToolTip();
    }
    message_panel_->Layout();
}

void kel_alert::on_timer(wxTimerEvent&) {
    const int h = GetClientSize().y;
    switch (state_) {
        case 0:
            message_text_->Show();
            step_ = 0;
            rule_ = slide::in;
            state_ = 1;
            break;
        case 1:
            message_panel_->Move(0, slide_y(rule_, step_, steps_per_slide, h));
            if (step_ <= steps_per_slide) {
                ++step_;
            } else {
                // Step 16 lies past the quarter turn: a banner 200 high gets y = 1 there, so the
                // panel is set exactly to its resting place.
                message_panel_->Move(0, 0);
                state_ = 2;
                timer_.Start(display_time_ms, wxTIMER_CONTINUOUS);
            }
            break;
        case 2:
            step_ = 0;
            rule_ = slide::out;
            state_ = 3;
            // Start on a running timer replaces its interval, here the long hold by the short
            // step.
            timer_.Start(step_period_ms, wxTIMER_CONTINUOUS);
            break;
        case 3:
            // Step 16 goes past the half turn: with h = 40 the sine is about -0.105 and y is 44,
            // clear of the lower edge.
            message_panel_->Move(0, slide_y(rule_, step_, steps_per_slide, h));
            if (step_ <= steps_per_slide)
                ++step_;
            else
                state_ = 4;
            break;
        default:
            reset();
            break;
    }
}

void kel_alert::on_size(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    // No sizer manages this panel, so it is sized here. Its position is kept, and a slide in
    // progress goes on undisturbed.
    message_panel_->SetSize(size);
    wrap_text();
    event.Skip();
}
