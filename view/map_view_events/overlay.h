// The overlay of a map view: transient figures of the mouse tools (rubber
// bands, drag outlines, the segments of a figure being drawn, handle
// squares, the print zone) drawn over the painted content and never stored
// with it.
//
// Screens drawn through cairo cannot invert pixels, so a figure is not
// drawn twice to take it away: the tools toggle it. Toggling a figure that
// is not shown adds it; toggling one that is shown (the same shape, points
// and pen) removes it. A tool's draw-then-erase steps therefore keep their
// meaning. A repaint of the whole view's content wipes the figures, as it
// wipes inverted pixels, so a tool that skips its next erase after such a
// refresh (band_erased) finds its figure already gone. Repainting a part of
// the content (a selection change) keeps them: the tool's next erase finds
// its figure where it left it.
//
// Figures are in device units (whole pixels, y down). A figure's pen is
// black and one unit wide unless the tool gives another colour and width
// (the diagram editor draws its link line green and its band red). The
// overlay is used on the GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "geometry/devices/screen_device.h"

struct kel_overlay_figure {
    enum class shape : std::uint8_t {
        lines,      // connected segments through the points
        polygon,    // closed outline through the points
        rectangle,  // points[0] = (x, y), points[1] = (width, height)
        ellipse,    // in the rectangle given as for rectangle
        handle,     // a handle square given as for rectangle: white outline, black inside
    };

    shape kind = shape::lines;
    std::vector<kel_screen_point> points;
    kel_pen_style style = kel_pen_style::solid;
    kel_screen_color color{0, 0, 0};
    std::int32_t width = 1;

    bool operator==(const kel_overlay_figure&) const = default;

    static kel_overlay_figure rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                        kel_pen_style style = kel_pen_style::solid);
    static kel_overlay_figure ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                      kel_pen_style style = kel_pen_style::solid);
    static kel_overlay_figure handle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    static kel_overlay_figure line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   kel_pen_style style = kel_pen_style::solid);

    // The device box the figure covers, its pens included.
    kel_bounds device_box() const;
    // The same figure with another pen colour and width.
    kel_overlay_figure with_pen(kel_screen_color pen_color, std::int32_t pen_width) const;

    // Draws it: a white under-stroke two units wider, then the figure in
    // its colour (a handle: white pen, black brush).
    void draw(kel_screen_device& dc) const;
};

class kel_wxdom_overlay {
public:
    // True when the figure is shown afterwards (added), false when it was
    // taken away.
    bool toggle(const kel_overlay_figure& figure);
    // Takes every figure away (a repaint of the whole content).
    void wipe() { figures_.clear(); }

    const std::vector<kel_overlay_figure>& figures() const { return figures_; }
    bool empty() const { return figures_.empty(); }
    // Every figure in the order it was shown.
    void draw(kel_screen_device& dc) const;

private:
    std::vector<kel_overlay_figure> figures_;
};
