// kel_grid: the toolkit's grid dragging a vertical palette strip along with
// its vertical scrolling. Representation panels show their classes as grid
// rows and, beside the grid, a vertical strip with entry 1 on top
// (kel_color_palette) whose squares stand in front of the rows; when the
// user scrolls the grid, the strip moves by the same number of pixels, so
// that each colour stays level with its row.
//
// Scroll state. The vertical scroll bar's range, thumb size and position
// (in scroll units) are read into the grid's fields at every vertical
// scroll event and at each sync; the strip's offset is always position x
// the vertical pixels per scroll unit.
//
// Events. A vertical scroll event reaches on_scroll before the grid
// applies it, so on_scroll works out the position the grid is about to
// take: thumb track the event's position; page up / page down one thumb,
// line up / line down one unit, kept within 0 .. range - thumb; top,
// bottom and thumb release move nothing. Then the event goes on to the
// grid's own scrolling. The horizontal scroll bar never moves the strip.
// Selecting a cell syncs the strip (the grid may scroll to show the cell).
//
// The partner is set once by the owner and never cleared; it is not owned.
// Without a partner the grid only keeps its scroll state. GUI thread only.
#pragma once

#include <wx/grid.h>

#include <cstdint>

class kel_color_palette;

class kel_grid : public wxGrid {
public:
    kel_grid(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
             const wxString& name = wxASCII_STR(wxGridNameStr));

    // Stores the partner and reads the grid's scroll pixels per unit.
    void set_scroll_partner(kel_color_palette* palette);
    // Reads the vertical scroll bar into the fields, then moves the
    // partner to the position. Owners call it after refilling or resizing
    // the grid.
    void sync_scroll_partner();
    // Moves the partner to the stored position.
    void scroll_partner();

    void on_scroll(wxScrollWinEvent& event);
    void on_select_cell(wxGridEvent& event);

    kel_color_palette* partner() const { return partner_; }
    std::int32_t pixels_per_unit_x() const { return pixels_per_unit_x_; }
    std::int32_t pixels_per_unit_y() const { return pixels_per_unit_y_; }
    std::int32_t scroll_range() const { return scroll_range_; }
    std::int32_t scroll_thumb() const { return scroll_thumb_; }
    std::int32_t scroll_position() const { return scroll_position_; }

private:
    void read_scroll_bar();

    kel_color_palette* partner_ = nullptr;  // not owned
    std::int32_t pixels_per_unit_x_ = 0;
    std::int32_t pixels_per_unit_y_ = 0;
    std::int32_t scroll_range_ = 0;
    std::int32_t scroll_thumb_ = 0;
    std::int32_t scroll_position_ = 0;
};
