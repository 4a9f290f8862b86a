/*
 * Keeps a palette strip level with the rows of a scrolling grid. Scroll events and cell selections
 * refresh the stored scroll bar state, and scroll_partner turns the stored position into a pixel
 * offset for the strip. set_scroll_partner must come first, because it supplies both the strip and
 * the pixels per unit.
 */
#include "widgets/colour/palette_grid.h"

#include <algorithm>

#include "widgets/colour/color_palette.h"

kel_grid::kel_grid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name)
    : wxGrid(parent, id, position, size, style, name) {
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &kel_grid::on_scroll, this);
    Bind(wxEVT_GRID_SELECT_CELL, &kel_grid::on_select_cell, this);
}

void kel_grid::set_scroll_partner(kel_color_palette* palette) {
    partner_ = palette;
    int x = 0, y = 0;
    // Read just here, so a later change of the grid's scroll rate needs another call.
    GetScrollPixelsPerUnit(&x, &y);
    pixels_per_unit_x_ = x;
    pixels_per_unit_y_ = y;
}

void kel_grid::read_scroll_bar() {
    scroll_position_ = GetScrollPos(wxVERTICAL);
    scroll_thumb_ = GetScrollThumb(wxVERTICAL);
    scroll_range_ = GetScrollRange(wxVERTICAL);
}

void kel_grid::sync_scroll_partner() {
    // Must precede the move, which uses the stored position.
    read_scroll_bar();
    scroll_partner();
}

void kel_grid::scroll_partner() {
    // Position 3 at 15 pixels per unit gives an offset of 45.
    if (partner_) partner_->scroll_to_offset(scroll_position_ * pixels_per_unit_y_);
}

void kel_grid::on_scroll(wxScrollWinEvent& event) {
    // The grid scrolls after this handler.
    event.Skip();
    if (event.GetOrientation() != wxVERTICAL) return;
    read_scroll_bar();
    // Highest reachable position: range 40 and thumb 10 give 30, so a page down from 25 stops at
    // 30. It is 0 when all rows fit.
    const std::int32_t last = std::max(scroll_range_ - scroll_thumb_, 0);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        scroll_position_ = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        scroll_position_ = std::max(scroll_position_ - scroll_thumb_, 0);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        scroll_position_ = std::min(scroll_position_ + scroll_thumb_, last);
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        scroll_position_ = std::max(scroll_position_ - 1, 0);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        scroll_position_ = std::min(scroll_position_ + 1, last);
    else
        return;
    // The position sent here is a forecast; the next read of the scroll bar replaces it with the
    // actual one.
    scroll_partner();
}

void kel_grid::on_select_cell(wxGridEvent& event) {
    sync_scroll_partner();
    event.Skip();
}
