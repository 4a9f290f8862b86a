// The diagram handler's scrolling: the wheel, the scroll bars and sizing.
#include <algorithm>

#include "engine/gui/diagram.h"

namespace {

// Sets a scroll bar unless it is so already: setting it again would stop
// the toolkit's own gliding of the thumb (after a click in the trough).
void set_bar(wxWindow* window, int orientation, int position, int thumb, int range) {
    if (window->GetScrollPos(orientation) == position && window->GetScrollThumb(orientation) == thumb &&
        window->GetScrollRange(orientation) == range)
        return;
    window->SetScrollbar(orientation, position, thumb, range, true);
}

}  // namespace

void kel_wxdiagram_handler::scroll_totals(std::int32_t& width, std::int32_t& height) {
    width = height = kel_diagram_extent;
    if (!range_from_content) return;
    const kel_bounds box = get_icons_bounds();
    width = static_cast<std::int32_t>(box.width());
    height = static_cast<std::int32_t>(box.height());
}

void kel_wxdiagram_handler::set_scroll_offset(int orientation, std::int32_t offset) {
    (orientation == wxHORIZONTAL ? scroll_x : scroll_y) = offset;
    window->SetScrollPos(orientation, offset, true);
    window->Refresh(false);
}

void kel_wxdiagram_handler::on_mouse_wheel(wxMouseEvent& event) {
    // The vertical wheel only; a notch scrolls 20 pixels.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    std::int32_t width, height;
    scroll_totals(width, height);
    std::int32_t y = scroll_y - kel_diagram_wheel_step * event.GetWheelRotation() / delta;
    y = std::min(y, height - window->GetClientSize().y);
    y = std::max(y, 0);
    set_scroll_offset(wxVERTICAL, y);
}

void kel_wxdiagram_handler::on_scroll(wxScrollWinEvent& event) {
    std::int32_t width, height;
    scroll_totals(width, height);
    const wxSize client = window->GetClientSize();
    const int orientation = event.GetOrientation() == wxHORIZONTAL ? wxHORIZONTAL : wxVERTICAL;
    const std::int32_t offset = orientation == wxHORIZONTAL ? scroll_x : scroll_y;
    const std::int32_t page = orientation == wxHORIZONTAL ? client.x : client.y;
    const std::int32_t last = std::max((orientation == wxHORIZONTAL ? width : height) - page, 0);
    const wxEventType type = event.GetEventType();
    std::int32_t to;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) {
        to = std::clamp(event.GetPosition(), 0, last);
    } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
        if (offset <= 0) return;
        to = std::max(offset - page, 0);
    } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
        to = std::min(offset + page, last);
    } else if (type == wxEVT_SCROLLWIN_LINEUP) {
        if (offset <= 0) return;
        to = std::max(offset - page / 10, 0);
    } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
        to = std::min(offset + page / 10, last);
    } else {
        return;  // top and bottom
    }
    set_scroll_offset(orientation, to);
}

void kel_wxdiagram_handler::on_size(wxSizeEvent&) {
    if (in_size_handler) return;
    const wxSize client = window->GetClientSize();
    // The view stays where the user scrolled it, as far as the new totals
    // allow: GTK sizes a window again whenever one of its bars moves, so
    // that a re-arrangement going back to the top would undo every scroll.
    const std::int32_t kept_x = scroll_x, kept_y = scroll_y;
    if (!icons_movable) arrange_icons();
    const kel_bounds box = get_icons_bounds();
    bool show_x = true, show_y = true;
    std::int32_t width = kel_diagram_extent, height = kel_diagram_extent;
    if (range_from_content) {
        width = static_cast<std::int32_t>(box.width());
        height = static_cast<std::int32_t>(box.height());
        show_x = client.x < box.width();
        show_y = client.y < box.height();
        // Icons laid out in the window's width may take more rows beside the
        // bar than without it: when they all fit in the height in the whole
        // width, the bar goes, and the sizing that follows lays them out
        // in that width, every row in sight.
        if (show_y && !icons_movable &&
            arranged_bounds(window->GetSize().x - window->GetWindowBorderSize().x).height() <= client.y)
            show_y = false;
    }
    scroll_x = show_x ? std::clamp(kept_x, 0, std::max(width - client.x, 0)) : 0;
    scroll_y = show_y ? std::clamp(kept_y, 0, std::max(height - client.y, 0)) : 0;
    if (scroll_x != kept_x || scroll_y != kept_y) window->Refresh(false);
    in_size_handler = true;
    if (show_x)
        set_bar(window, wxHORIZONTAL, scroll_x, client.x, width);
    else
        set_bar(window, wxHORIZONTAL, 0, client.x, client.x - 1);
    if (show_y)
        set_bar(window, wxVERTICAL, scroll_y, client.y, height);
    else
        set_bar(window, wxVERTICAL, 0, client.y, client.y - 1);
    in_size_handler = false;
    // A bar shown or hidden changed the client area; the toolkit told it
    // inside set_bar, which this handler did not take: the icons are laid
    // out again in the width they have now, once.
    if (!icons_movable && window->GetClientSize().x != client.x && !in_second_sizing) {
        in_second_sizing = true;
        wxSizeEvent again(window->GetSize());
        on_size(again);
        in_second_sizing = false;
    }
}
