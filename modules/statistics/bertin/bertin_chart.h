// The Bertin chart window: a scrolled window (rate 10 x 10) that keeps a
// kel_bertin_model and draws it, on screen (scroll offset subtracted, the
// update region's box only) or into an image (whole virtual area from the
// origin). Mouse and key events go to the model's gestures; the window
// holds the mouse capture from a press to its release. Cairo has no
// inverting paint: the selection is a green overlay drawn after the cells,
// and the move frame a green outline.
//
// A sort over a missing value shows "err_bert_sort_unavail" and changes
// nothing. GUI thread only.
#pragma once

#include <wx/scrolwin.h>

#include "modules/statistics/bertin/bertin_chart_model.h"

class wxDC;

class kel_bertin : public wxScrolledWindow {
public:
    kel_bertin(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER);

    // False (the chart empty) when the data is refused.
    [[nodiscard]] bool set_data(const kel_bertin_input& input);
    void clear_data();
    void set_zoom(double zoom, int width, int height);
    void set_same_scale(bool on);
    void set_start_from_zero(bool on);
    void set_truncate_titles(bool on);
    // Sorts the run; shows the message when a value is missing.
    void sort_selection(bool ascending);
    void clear_selection();
    void set_threshold_count(std::uint32_t count);

    // Draws the whole chart on the device context.
    void draw(wxDC& dc);
    // The whole virtual area drawn from the origin (the print image).
    [[nodiscard]] wxBitmap draw_image();
    void set_screen_mode(bool on) { screen_mode_ = on; }
    // The drawn area in virtual pixels, as set_zoom makes it.
    void set_virtual_size(int width, int height);

    kel_bertin_model& model() { return model_; }

private:
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    wxPoint virtual_point(const wxPoint& p) const;
    double text_width(const std::string& text);

    kel_bertin_model model_;
    bool screen_mode_ = true;
    std::string tooltip_;
};
