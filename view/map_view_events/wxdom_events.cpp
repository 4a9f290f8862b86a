// The canvas's paint, size and scroll handlers and its back buffer.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>

#include "geometry/screen/wx_screen_device.h"
#include "view/map_view/wxdom.h"

namespace {

// Shifts that are whole pixels up to this much are moved, not redrawn.
constexpr double whole_pixel_slack = 1e-6;

// More stale rectangles than this are redrawn as the box around them: each
// redraw walks every layer once.
constexpr int separate_rect_limit = 4;

bool same_box(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

}  // namespace

// ==================================================================== paint

void kel_wxdom::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!input_enabled) return;
    follow_size_and_mapping();
    if (!buffer_.IsOk()) return;
    if (!stale_.IsEmpty()) {
        // The worker may hold the layers: after five tries the buffer is
        // shown as it stands and its stale areas wait for the next paint.
        kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
        if (hold.held() || layers_locked_by_this_thread()) redraw_stale();
    }
    dc.DrawBitmap(buffer_, 0, 0, false);
    kel_wx_screen_device device(dc);
    paint_feedback(device);
    paint_over(dc);
}

bool kel_wxdom::update_back_buffer(bool wait) {
    follow_size_and_mapping();
    if (!buffer_.IsOk()) return false;
    if (stale_.IsEmpty()) return true;
    kel_layers_lock hold(*this, wait ? kel_layers_lock::mode::wait : kel_layers_lock::mode::try_only);
    if (!hold.held() && !layers_locked_by_this_thread()) return false;
    redraw_stale();
    return true;
}

void kel_wxdom::follow_size_and_mapping() {
    const wxSize size = GetClientSize();
    const wxRect client(0, 0, std::max(size.x, 0), std::max(size.y, 0));
    if (client.IsEmpty()) return;
    if (!buffer_.IsOk() || buffer_.GetWidth() != client.width || buffer_.GetHeight() != client.height) {
        buffer_.Create(client.width, client.height, 24);
        stale_ = wxRegion(client);
        drawn_ = drawn_mapping();
    }
    drawn_mapping now;
    now.visible = visible_rect;
    now.area = device_area;
    now.scale = pixels_per_world;
    now.keep_y = keep_y_direction;
    now.set = true;
    if (drawn_.set && same_box(drawn_.visible, now.visible) && same_box(drawn_.area, now.area) &&
        drawn_.scale == now.scale && drawn_.keep_y == now.keep_y)
        return;

    // Only scrolled: the same scale and device area, the visible rectangle
    // moved by whole pixels. The pixels move with it; the strips they leave
    // are stale.
    bool moved = false;
    if (drawn_.set && same_box(drawn_.area, now.area) && drawn_.keep_y == now.keep_y && drawn_.scale == now.scale &&
        drawn_.scale > 0) {
        const double dx = (drawn_.visible.min.x - now.visible.min.x) * now.scale;
        const double dy = now.keep_y ? (drawn_.visible.min.y - now.visible.min.y) * now.scale
                                     : (now.visible.max.y - drawn_.visible.max.y) * now.scale;
        const double rx = std::round(dx), ry = std::round(dy);
        if (std::fabs(dx - rx) < whole_pixel_slack * std::max(1.0, std::fabs(dx)) &&
            std::fabs(dy - ry) < whole_pixel_slack * std::max(1.0, std::fabs(dy)) && std::fabs(rx) < client.width &&
            std::fabs(ry) < client.height) {
            const int sx = static_cast<int>(rx), sy = static_cast<int>(ry);
            wxBitmap moved_buffer(client.width, client.height, 24);
            {
                wxMemoryDC from(buffer_);
                wxMemoryDC to(moved_buffer);
                to.Blit(sx, sy, client.width, client.height, &from, 0, 0);
            }
            buffer_ = moved_buffer;
            // What was stale moves along (an empty region has nothing to
            // move: the toolkit refuses to offset it); what was uncovered
            // becomes stale.
            if (!stale_.IsEmpty()) stale_.Offset(sx, sy);
            wxRegion uncovered(client);
            uncovered.Subtract(wxRect(sx, sy, client.width, client.height));
            stale_.Union(uncovered);
            stale_.Intersect(client);
            moved = true;
        }
    }
    if (!moved) stale_ = wxRegion(client);
    drawn_ = now;
}

void kel_wxdom::redraw_stale() {
    std::vector<wxRect> parts;
    for (wxRegionIterator it(stale_); it; ++it) parts.push_back(it.GetRect());
    if (parts.empty()) return;
    if (static_cast<int>(parts.size()) > separate_rect_limit) parts = {stale_.GetBox()};
    {
        wxMemoryDC memory(buffer_);
        kel_wx_screen_device device(memory);
        for (const wxRect& r : parts) {
            // Whole pixels: the box of the rectangle's pixels.
            kel_bounds box({double(r.x), double(r.y), 0}, {double(r.x + r.width), double(r.y + r.height), 0});
            paint_area(device, box);
        }
    }
    stale_.Clear();
    ++redraws_;
}

// ==================================================================== size

void kel_wxdom::on_size(wxSizeEvent& event) {
    event.Skip();
    if (!input_enabled) return;
    const wxSize size = GetClientSize();
    if (size.x < 0 || size.y < 0) return;
    kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
    if (!hold.held()) return;  // the device area waits for the next size event
    set_device_area(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}));
}

// ==================================================================== scrolling

void kel_wxdom::on_scroll(wxScrollWinEvent& event) {
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const std::int32_t thumb = horizontal ? hscroll_thumb : vscroll_thumb;
    const std::int32_t position = horizontal ? hscroll_position : vscroll_position;
    const wxEventType type = event.GetEventType();
    std::int32_t target;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        target = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        target = position - thumb / 10;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        target = position + thumb / 10;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        target = position - thumb;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = position + thumb;
    else
        return;
    if (horizontal)
        scroll_x_to(target);
    else
        scroll_y_to(target);
}

void kel_wxdom::scroll_x_to(std::int32_t position) {
    position = std::clamp(position, 0, std::max(hscroll_range - hscroll_thumb, 0));
    if (position == hscroll_position) return;
    kel_layers_guard hold(*this);
    const double x0 = map_extent.min.x + device_to_world_length(position);
    const double width = visible_rect.width();
    visible_rect.min.x = x0;
    visible_rect.max.x = x0 + width;
    update_mapping();
}

void kel_wxdom::scroll_y_to(std::int32_t position) {
    position = std::clamp(position, 0, std::max(vscroll_range - vscroll_thumb, 0));
    if (position == vscroll_position) return;
    kel_layers_guard hold(*this);
    const double y0 = map_extent.min.y + device_to_world_length(vscroll_range - position - vscroll_thumb);
    const double height = visible_rect.height();
    visible_rect.min.y = y0;
    visible_rect.max.y = y0 + height;
    update_mapping();
}
