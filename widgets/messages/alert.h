// kel_alert: a strip inside the document pane that shows a short message
// without a dialog: the message slides up into view, stays five seconds
// and slides back down out of view.
//
// The message sits on its own panel, moved by the animation and not by the
// banner's sizer (which holds only a spacer of the banner's size, so the
// banner keeps the size its parent gives it). One timer (id 1002) drives
// the cycle:
//   state 0  idle: panel out of sight, text hidden, timer stopped; the
//            first tick after show_message shows the text and starts
//            sliding in;
//   state 1  sliding in, one step per 50 ms tick: y = trunc(h - sin(t pi/2) h)
//            with t = step / 15 and h the banner's client height, steps 0
//            to 16; after step 16 the panel is put at (0, 0);
//   state 2  holding for 5 s;
//   state 3  sliding out: y = trunc(h - sin(t pi/2 + pi/2) h), steps 0 to 16;
//   state 4  finishing: back to idle.
// A new message restarts the cycle from idle with the new text. The text
// is wrapped to the banner's width, again whenever the banner is resized,
// and shows whole lines only: a message taller than the banner ends with
// an ellipsis after the last line that fits, and its whole text is the
// message's tooltip.
//
// GUI thread only; the animation runs on timer events.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>

class kel_color;
class kel_string;
class wxStaticText;

class kel_alert : public wxPanel {
public:
    static constexpr int id_timer = 1002;
    static constexpr int id_message_panel = 1000;
    static constexpr int id_message_text = 1001;
    // Where the message panel waits, below any visible area.
    static constexpr int out_of_sight_y = 1000;

    enum class slide { none, in, out };

    kel_alert(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE);
    ~kel_alert() override;

    // A given text colour becomes the message's, a given background the
    // message panel's; null leaves either unchanged.
    void set_colours(const kel_color* text, const kel_color* background);
    // Restarts the cycle with the text (charset 3; null: empty).
    void show_message(const kel_string* text);
    // Idle: step 0, state 0, timer stopped, text hidden, panel out of sight.
    void reset();

    // The message panel's y for a step of a slide of `steps` steps in a
    // banner of client height h.
    static int slide_y(slide rule, std::uint32_t step, std::uint32_t steps, int h);

    int state() const { return state_; }
    std::uint32_t step() const { return step_; }
    slide rule() const { return rule_; }
    wxTimer& timer() { return timer_; }
    wxPanel* message_panel() const { return message_panel_; }
    wxStaticText* message_text() const { return message_text_; }

    std::uint32_t steps_per_slide = 15;
    int step_period_ms = 50;
    int display_time_ms = 5000;

private:
    void wrap_text();
    void on_timer(wxTimerEvent& event);
    void on_size(wxSizeEvent& event);

    wxTimer timer_;
    wxPanel* message_panel_ = nullptr;
    wxStaticText* message_text_ = nullptr;
    wxString message_;
    std::uint32_t step_ = 0;
    int state_ = 0;
    slide rule_ = slide::none;
};
