/*
 * Keeps the temporary figures shown over the map, such as rubber bands and handles, and paints
 * them on a screen device. The factories build a figure from points, with_pen gives a recoloured
 * copy, and the overlay holds the figures in a list. Toggling a figure adds it, and toggling an
 * equal one takes it out again, so whoever removes a figure must build it with the same values.
 * Nothing is painted by toggling; that is left to draw.
 */
#include "view/map_view_events/overlay.h"

#include <algorithm>

namespace {

kel_screen_pen pen_of(kel_pen_style style, std::int32_t width, kel_screen_color color) {
    kel_screen_pen pen;
    pen.style = style;
    pen.width = width;
    pen.color = color;
    return pen;
}

}  // namespace

// The two points are not two corners: the first is the position and the second holds width and
// height. device_box and draw both rely on this for rectangles, ellipses and handles.
kel_overlay_figure kel_overlay_figure::rectangle(std::int32_t x, std::int32_t y, std::int32_t width,
                                                 std::int32_t height, kel_pen_style style) {
    return {shape::rectangle, {{x, y}, {width, height}}, style};
}

kel_overlay_figure kel_overlay_figure::ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                               kel_pen_style style) {
    return {shape::ellipse, {{x, y}, {width, height}}, style};
}

kel_overlay_figure kel_overlay_figure::handle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return {shape::handle, {{x, y}, {width, height}}, kel_pen_style::solid};
}

kel_overlay_figure kel_overlay_figure::line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                            kel_pen_style style) {
    return {shape::lines, {{x1, y1}, {x2, y2}}, style};
}

kel_overlay_figure kel_overlay_figure::with_pen(kel_screen_color pen_color, std::int32_t pen_width) const {
    kel_overlay_figure f = *this;
    f.color = pen_color;
    f.width = pen_width;
    return f;
}

// The area a repaint must cover, in device units; without points it is the default box. The margin
// is 3 for a pen width up to 1 and grows with the pen: width 4 gives 3 + 3 = 6.
kel_bounds kel_overlay_figure::device_box() const {
    kel_bounds box;
    if (points.empty()) return box;
    switch (kind) {
        case shape::rectangle:
        case shape::ellipse:
        case shape::handle: {
            const kel_screen_point a = points[0];
            const kel_screen_point size = points.size() > 1 ? points[1] : kel_screen_point{};
            box = kel_bounds({double(a.x), double(a.y), 0}, {double(a.x) + size.x, double(a.y) + size.y, 0});
            break;
        }
        case shape::lines:
        case shape::polygon:
            // The box starts at the first point, not at the origin, which would otherwise be taken
            // into the area.
            box = kel_bounds({double(points[0].x), double(points[0].y), 0},
                             {double(points[0].x), double(points[0].y), 0});
            for (const kel_screen_point& p : points) box.extend_to_point({double(p.x), double(p.y), 0});
            break;
    }
    // The under-stroke and the pen's own width reach past the geometry.
    box.inflate_2d(3 + std::max(width - 1, 0));
    return box;
}

void kel_overlay_figure::draw(kel_screen_device& dc) const {
    if (points.empty()) return;
    auto figure = [this, &dc] {
        const kel_screen_point a = points[0];
        const kel_screen_point size = points.size() > 1 ? points[1] : kel_screen_point{};
        switch (kind) {
            case shape::rectangle:
            case shape::handle:
                dc.draw_rectangle(a.x, a.y, size.x, size.y);
                break;
            case shape::ellipse:
                dc.draw_ellipse(a.x, a.y, size.x, size.y);
                break;
            case shape::lines:
                dc.draw_lines(points);
                break;
            case shape::polygon:
                dc.draw_polygon(points);
                break;
        }
    };
    // A handle is a black box with a thin white edge, whatever colour, width or style the figure
    // carries.
    if (kind == shape::handle) {
        dc.set_brush(kel_screen_brush::of(kel_screen_black));
        dc.set_pen(pen_of(kel_pen_style::solid, 1, kel_screen_white));
        figure();
        return;
    }
    dc.set_brush(kel_screen_brush::none());
    // The figure is stroked twice so that it shows on dark and light ground. The white stroke is 2
    // wider, leaving one pixel on each side, and solid, so that white fills the gaps of a dashed
    // pen. It must come first, or it would cover the coloured one.
    dc.set_pen(pen_of(kel_pen_style::solid, width + 2, kel_screen_white));
    figure();
    dc.set_pen(pen_of(style, width, color));
    figure();
}

// Returns true when the figure was added and false when an equal one was found and removed.
bool kel_wxdom_overlay::toggle(const kel_overlay_figure& figure) {
    const auto at = std::find(figures_.begin(), figures_.end(), figure);
    if (at != figures_.end()) {
        figures_.erase(at);
        return false;
    }
    figures_.push_back(figure);
    return true;
}

void kel_wxdom_overlay::draw(kel_screen_device& dc) const {
    // Figures are painted in the order they were added, so a later one lies on top.
    for (const kel_overlay_figure& f : figures_) f.draw(dc);
}
