// The hue chooser: one hue of the colour circle, 0 to 360 degrees, at a
// fixed saturation and lightness, or no hue at all (shown grey). A panel
// (kel_hue_select) holds the hue bar (kel_hue_control: a spectrum with a
// triangular marker, edited with the mouse and the arrow keys), a number
// field, a swatch of the resulting colour and a check box that switches to
// grey.
//
// Hue values are 16-bit: 0 to 360 a hue in degrees, 361 (no_hue) no hue.
// Any other value above 360 is stored as 360.
//
// The bar takes the mouse on a press and follows the pointer while it
// holds it (clamped to the bar, never on grey); a release or a lost
// capture ends the gesture. Left and right arrows step the hue by one.
// Ticking grey keeps the current hue; unticking brings that hue back,
// however many times this is done. Typing while grey is ticked empties the
// field again. The panel's own writes into its field and check box raise a
// reentrancy counter so that the events they cause are ignored.
//
// The swatch and the grey check box share the id 2974; their events are
// told apart by the control, never by the id. GUI thread only.
#pragma once

#include <wx/panel.h>
#include <wx/window.h>

#include <cstdint>

class kel_hue_select;
class wxCheckBox;
class wxTextCtrl;

class kel_hue_control : public wxWindow {
public:
    static constexpr std::uint16_t no_hue = 361;

    kel_hue_control(kel_hue_select* owner, wxWindowID id, const wxSize& size);

    // Stores the hue (above 360 and not 361: 360) and repaints the marker
    // band.
    void set_hue(std::uint16_t hue);
    std::uint16_t hue() const { return hue_; }
    std::uint8_t saturation = 255;
    std::uint8_t lightness = 128;

    // The hue of pixel column x of a bar w pixels wide: trunc(x / w * 360).
    static std::uint16_t hue_at(int x, int w);
    // The colour drawn for a hue at the given lightness and saturation.
    static wxColour colour_of(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation);

private:
    void follow_pointer(int x);
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_key_down(wxKeyEvent& event);

    kel_hue_select* owner_;
    std::uint16_t hue_ = 240;
};

class kel_hue_select : public wxPanel {
public:
    static constexpr int id_bar = 1825;
    static constexpr int id_field = 3842;
    static constexpr int id_swatch = 2974;
    static constexpr int id_grey = 2974;

    kel_hue_select(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    void set_hue(std::uint16_t hue);
    std::uint16_t hue() const { return bar_->hue(); }
    // Drawing saturation and lightness of the bar; nothing is repainted.
    void set_saturation(std::uint8_t saturation) { bar_->saturation = saturation; }
    void set_lightness(std::uint8_t lightness) { bar_->lightness = lightness; }
    // Field, swatch and check box from the bar's hue.
    void refresh();

    std::uint16_t kept_hue() const { return kept_hue_; }
    int reentrancy() const { return counter_; }
    kel_hue_control* bar() const { return bar_; }
    wxTextCtrl* field() const { return field_; }
    wxWindow* swatch() const { return swatch_; }
    wxCheckBox* grey_box() const { return grey_; }

private:
    void on_text(wxCommandEvent& event);
    void on_grey(wxCommandEvent& event);

    kel_hue_control* bar_ = nullptr;
    wxTextCtrl* field_ = nullptr;
    wxWindow* swatch_ = nullptr;
    wxCheckBox* grey_ = nullptr;
    int counter_ = 0;
    std::uint16_t kept_hue_ = 0;
};
