/*
 * Draws a matrix of bars in a scrolled window and lets the mouse act on it. The data, layout,
 * selection and thresholds live in model_; the window lends it text measurements, passes on
 * settings and mouse positions, and repaints after each change. draw paints the model's state for
 * both the screen and draw_image, and screen_mode_ tells it whether to subtract the scroll offset.
 * Mouse positions take the opposite way through virtual_point, so painting and hit testing share
 * the same coordinates.
 */
#include "modules/statistics/bertin/bertin_chart.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <map>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/message_box.h"

namespace {

// Gives an empty text when the number cannot be formatted.
std::string bertin_chart_number(double v) {
    kel_string text;
    return text.set_double(v) ? text.to_utf8() : std::string();
}

// Rectangles of a negative height extend upward from their y.
void bertin_rect(wxDC& dc, double x, double y, double w, double h) {
    // y = 100 with h = -30 becomes a rectangle from 70, 30 high. The drawing code relies on this,
    // since the y of cells and handles is their lower edge.
    if (h < 0) {
        y += h;
        h = -h;
    }
    // A width that rounds to 0 is raised to 1 so that narrow bars stay visible, while a height of
    // 0 is kept.
    dc.DrawRectangle(wxRound(x), wxRound(y), std::max(1, wxRound(w)), std::max(0, wxRound(h)));
}

}  // namespace

kel_bertin::kel_bertin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxScrolledWindow(parent, id, pos, size, style) {
    SetScrollRate(10, 10);
    SetBackgroundColour(*wxWHITE);
    // Needed by the buffered paint context of on_paint, which clears the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &kel_bertin::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &kel_bertin::on_left_down, this);
    // A quick second press comes as a double click: a press all the same.
    Bind(wxEVT_LEFT_DCLICK, &kel_bertin::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &kel_bertin::on_left_up, this);
    Bind(wxEVT_MOTION, &kel_bertin::on_motion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_bertin::on_capture_lost, this);
    // Measured once per size: the layout asks at every paint.
    model_.set_line_height([this, known = std::map<int, double>()](int points) mutable {
        if (const auto found = known.find(points); found != known.end()) return found->second;
        wxClientDC dc(this);
        wxFont font = *wxNORMAL_FONT;
        font.SetPointSize(std::max(1, points));
        dc.SetFont(font);
        return known[points] = double(dc.GetCharHeight());
    });
}

// Measures in the normal font at its own size, not at the font size the layout later gives a
// title.
double kel_bertin::text_width(const std::string& text) {
    wxClientDC dc(this);
    dc.SetFont(*wxNORMAL_FONT);
    return dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth();
}

bool kel_bertin::set_data(const kel_bertin_input& input) {
    const bool ok = model_.set_data(input, [this](const std::string& t) { return text_width(t); });
    // Back to screen drawing, so that the next paint takes the scroll offset into account.
    screen_mode_ = true;
    Refresh();
    return ok;
}

void kel_bertin::clear_data() {
    model_.clear_data();
    screen_mode_ = true;
    Refresh();
}

void kel_bertin::set_virtual_size(int width, int height) {
    // The model and the window must get the same size: one lays the chart out in it, the other
    // derives the scroll range from it.
    model_.set_virtual_size(width, height);
    SetVirtualSize(width, height);
    Refresh();
}

void kel_bertin::set_zoom(double zoom, int width, int height) {
    // A single 0 is enough to replace both sizes by those of the client area.
    if (width == 0 || height == 0) GetClientSize(&width, &height);
    const int bar_w = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int bar_h = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    // A metric the platform does not supply is reported as -1, so the bar sizes are raised to 0.
    const auto [w, h] = model_.set_zoom(zoom, width, height, std::max(0, bar_w), std::max(0, bar_h));
    set_virtual_size(std::max(w, 1), std::max(h, 1));
}

void kel_bertin::set_same_scale(bool on) {
    model_.set_same_scale(on);
    Refresh();
}

void kel_bertin::set_start_from_zero(bool on) {
    model_.set_start_from_zero(on);
    Refresh();
}

void kel_bertin::set_truncate_titles(bool on) {
    model_.set_truncate_titles(on, [this](const std::string& t) { return text_width(t); });
    // Applies the current zoom again, with 0, 0 standing for the client area; this renews the
    // virtual size and also repaints.
    set_zoom(model_.zoom(), 0, 0);
}

void kel_bertin::sort_selection(bool ascending) {
    if (model_.sort_selection(ascending) == kel_bertin_sort::unavailable)
        kel_wxwin_message_box(wxString::FromUTF8(kel_message_utf8("err_bert_sort_unavail")), "Message", wxOK, this);
    Refresh();
}

void kel_bertin::clear_selection() {
    model_.clear_selection();
    Refresh();
}

void kel_bertin::set_threshold_count(std::uint32_t count) {
    model_.set_threshold_count(count);
    Refresh();
}

// ==================================================================== drawing

void kel_bertin::draw(wxDC& dc) {
    if (!model_.has_data()) return;
    // The size set_zoom gave: the window's own virtual size is never
    // smaller than its client area.
    const int vw = model_.virtual_width();
    const int vh = model_.virtual_height();
    // Comes before any position is read from the model below.
    model_.layout();
    int sx = 0, sy = 0;
    if (screen_mode_) {
        int ux = 0, uy = 0;
        GetScrollPixelsPerUnit(&ux, &uy);
        GetViewStart(&sx, &sy);
        // The view start is in scroll units: 3 units of 10 pixels make an offset of 30. When
        // drawing an image the offset stays 0.
        sx *= ux;
        sy *= uy;
    }
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(-sx, -sy, vw + 1, vh + 1);
    dc.SetTextForeground(*wxBLACK);
    dc.SetTextBackground(*wxWHITE);
    dc.SetBackgroundMode(wxTRANSPARENT);

    const double cw = model_.cell_width();
    const double ch = model_.cell_height();
    // Titles and cells wholly outside the area the context draws on (the
    // update region's box in screen mode, the whole image otherwise) are
    // left out: the clip would drop their pixels anyway.
    wxCoord clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;
    dc.GetClippingBox(&clip_x, &clip_y, &clip_w, &clip_h);
    // An empty box is taken to mean that no clipping is set, and the full size of the context is
    // used.
    if (clip_w <= 0 || clip_h <= 0) {
        clip_x = clip_y = 0;
        dc.GetSize(&clip_w, &clip_h);
    }
    // The margin of 2 pixels keeps items whose rounding or outline reaches just over the edge.
    const auto outside = [&](double left, double top, double right, double bottom) {
        return right < clip_x - 2 || left > clip_x + clip_w + 2 || bottom < clip_y - 2 || top > clip_y + clip_h + 2;
    };
    wxFont font = *wxNORMAL_FONT;
    for (const kel_blabel& t : model_.column_titles()) {
        if (!t.shown) continue;
        // Written upward from its anchor: a font's height to its right.
        const double x = t.x - sx, y = t.y - sy, height = 2.0 * t.font_size + 4;
        // The length of the title is not measured, so its top is put far away; only its sides and
        // its lower end can rule it out.
        if (outside(x - height, -1e9, x + height, y + height)) continue;
        font.SetPointSize(std::max(1, t.font_size));
        dc.SetFont(font);
        dc.DrawRotatedText(wxString::FromUTF8(*t.text), wxRound(t.x - sx), wxRound(t.y - sy), 90);
    }
    for (std::uint32_t j = 0; j < model_.lines(); ++j) {
        const kel_blabel& t = model_.line_titles()[j];
        font.SetPointSize(std::max(1, t.font_size));
        dc.SetFont(font);
        const int char_h = dc.GetCharHeight();
        // Text is placed by its top, so the character height is taken off to make it stand on the
        // line's lower edge.
        dc.DrawText(wxString::FromUTF8(*t.text), wxRound(t.x - sx), wxRound(t.y - sy) - char_h);
        const kel_bscale& s = model_.scales()[j];
        font.SetPointSize(std::max(1, s.font_size));
        dc.SetFont(font);
        const int x = wxRound(s.x - sx), y = wxRound(s.y - sy);
        // Truncated twice: a cell 24.7 wide gives 24 / 5 = 4 pixels between the scale and its
        // numbers.
        const int fifth = static_cast<int>(cw) / 5;
        dc.DrawText(wxString::FromUTF8(bertin_chart_number(s.lower)), x + fifth, y - dc.GetCharHeight());
        dc.DrawText(wxString::FromUTF8(bertin_chart_number(s.upper)), x + fifth, y - static_cast<int>(ch));
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        const int bw = wxRound(s.band_width);
        // These three strokes form a bracket open to the right, as high as one cell.
        dc.DrawLine(x + bw, y, x, y);
        dc.DrawLine(x, y, x, y - static_cast<int>(ch));
        dc.DrawLine(x, y - static_cast<int>(ch), x + bw, y - static_cast<int>(ch));
    }

    const wxColour grey(192, 192, 192), blue(0, 0, 255), red(255, 0, 0);
    // A bar's outline in its own colour covers the pixels its filling
    // covers: bars are filled without one (a paint of a cell the less).
    const wxBrush grey_brush(grey), blue_brush(blue), red_brush(red);
    const wxPen& blue_pen = *wxTRANSPARENT_PEN;
    const wxPen& red_pen = *wxTRANSPARENT_PEN;
    for (const kel_bhisto& c : model_.cells()) {
        const double x = c.x - sx, y = c.y - sy;
        // A bar stays inside its cell, also downward from the zero line.
        if (outside(x, y - ch, x + cw, y)) continue;
        if (c.unavailable) {
            dc.SetBrush(grey_brush);
            dc.SetPen(*wxBLACK_PEN);
            bertin_rect(dc, x, y, cw, -ch);
        } else {
            const double v = model_.value(c);
            const double m = model_.line_mean(c.data_line);
            // A value equal to the mean counts as not above it and is drawn in blue alone.
            if (v <= m) {
                dc.SetBrush(blue_brush);
                dc.SetPen(blue_pen);
                // The bar starts at the zero line, zero_height above the cell's lower edge; a
                // negative bar height makes it hang down from there.
                bertin_rect(dc, x, y - c.zero_height, cw, -c.bar_height);
            } else {
                dc.SetBrush(red_brush);
                dc.SetPen(red_pen);
                // Red goes first over the full height and blue then covers it up to the mean. With
                // a bar of 40 pixels and a mean height of 25, the upper 15 stay red, so reversing
                // the two would hide the blue.
                bertin_rect(dc, x, y - c.zero_height, cw, -c.bar_height);
                if (m > 0) {
                    dc.SetBrush(blue_brush);
                    dc.SetPen(blue_pen);
                    bertin_rect(dc, x, y - c.zero_height, cw, -c.mean_height);
                }
            }
        }
        // The white frame is drawn last, over the filled bar, so that neighbouring cells stay
        // apart; the transparent brush leaves the filling visible.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        bertin_rect(dc, x, y, cw, -ch);
    }
    for (const kel_bthreshold& t : model_.threshold_parts()) {
        dc.SetBrush(wxBrush(grey));
        dc.SetPen(*wxBLACK_PEN);
        const int s = t.handle_size;
        // The handle is centred on the threshold and stands on t.y; the line then runs from there
        // down through all the lines.
        bertin_rect(dc, t.x - s / 2 - sx, t.y - sy, s, -s);
        dc.DrawLine(wxRound(t.x - sx), wxRound(t.y - sy), wxRound(t.x - sx), wxRound(t.y - sy + ch * model_.lines()));
    }

    // The selection over the cells, then the move frame.
    const wxColour green(0, 255, 0);
    if (model_.first()) {
        dc.SetBrush(wxBrush(green));
        dc.SetPen(wxPen(green));
        // Painted after the cells, so a selected cell is covered wholly by green.
        for (const kel_bhisto* c : model_.selected_run()) bertin_rect(dc, c->x - sx, c->y - sy, cw, -ch);
    }
    // The frame comes last to stay on top, and only while a move is under way.
    if (model_.mode() == kel_bertin_mode::move && model_.frame()) {
        const kel_bselection& f = *model_.frame();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(green, 3));
        bertin_rect(dc, f.x - sx, f.y - sy, f.width, -f.height);
    }
}

wxBitmap kel_bertin::draw_image() {
    const int vw = model_.virtual_width();
    const int vh = model_.virtual_height();
    // A bitmap needs a size of at least 1, also when there is no data.
    wxBitmap bitmap(std::max(vw, 1), std::max(vh, 1), 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // draw reads this member, so it is switched off for the whole image and given back its former
    // value afterwards.
    const bool before = screen_mode_;
    screen_mode_ = false;
    if (model_.drawable()) draw(dc);
    screen_mode_ = before;
    // The bitmap has to be released from the context before it is handed out.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void kel_bertin::on_paint(wxPaintEvent&) {
    // Created even when there is nothing to draw, because a paint handler must make a paint
    // context. It is not shifted for scrolling; draw does that itself.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    if (model_.drawable()) draw(dc);
}

// ==================================================================== events

wxPoint kel_bertin::virtual_point(const wxPoint& p) const {
    int ux = 0, uy = 0, vx = 0, vy = 0;
    GetScrollPixelsPerUnit(&ux, &uy);
    GetViewStart(&vx, &vy);
    // The reverse of the offset in draw: with the view 3 units of 10 pixels to the right, a press
    // at x = 25 becomes 55.
    return {p.x + vx * ux, p.y + vy * uy};
}

void kel_bertin::on_left_down(wxMouseEvent& event) {
    // Capturing keeps motion and release coming when the pointer leaves the window. The test keeps
    // one capture per press, matched by the one release in on_left_up.
    if (!HasCapture()) CaptureMouse();
    const wxPoint p = virtual_point(event.GetPosition());
    model_.press(p.x, p.y, event.ShiftDown());
    Refresh();
}

void kel_bertin::on_left_up(wxMouseEvent&) {
    // Without capture the press began elsewhere or the capture was lost, in which case the model
    // has been released already.
    if (!HasCapture()) return;
    ReleaseMouse();
    model_.release();
    Refresh();
}

void kel_bertin::on_motion(wxMouseEvent& event) {
    const wxPoint p = virtual_point(event.GetPosition());
    const std::string tip = model_.tooltip_at(p.x, p.y, kel_message_utf8("bert_for"));
    // The tooltip is replaced only when its text changes, not at every small movement.
    if (tip != tooltip_) {
        tooltip_ = tip;
        if (tip.empty())
            UnsetToolTip();
        else
            SetToolTip(wxString::FromUTF8(tip));
    }
    // Past this point the movement is a drag; without a button held, only the tooltip follows the
    // pointer.
    if (!HasCapture()) return;
    model_.motion(p.x, p.y);
    Refresh();
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone, so only the model is told to end the drag.
void kel_bertin::on_capture_lost(wxMouseCaptureLostEvent&) { model_.release(); }
