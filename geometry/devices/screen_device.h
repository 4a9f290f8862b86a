// The screen device: what the vector objects draw on a window, the
// printer or a memory bitmap, without naming the toolkit. Its calls are
// those of a toolkit device context (pens with user dashes and joins,
// brushes, the logical function, polygon clipping, lines, polygons,
// ellipses, rectangles); the window-side library implements it over a
// wxDC (geometry/screen/wx_screen_device.h), tests record the calls.
//
// Coordinates are whole device units with y pointing down. A pen or brush
// set stays set until the next one; the clipping region stays until it is
// destroyed. No call reports a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct kel_screen_point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const kel_screen_point&) const = default;
};

struct kel_screen_color {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const kel_screen_color&) const = default;
};

inline constexpr kel_screen_color kel_screen_black{0, 0, 0};
inline constexpr kel_screen_color kel_screen_white{255, 255, 255};

// Pen styles, joins and caps, numbered as the toolkit numbers them (the view
// stores its highlight pen style as such a number).
enum class kel_pen_style : std::int32_t {
    solid = 100,
    dot = 101,
    long_dash = 102,
    short_dash = 103,
    dot_dash = 104,
    user_dash = 105,
    transparent = 106,
};
enum class kel_pen_join : std::int32_t { bevel = 120, miter = 121, round = 122 };
enum class kel_pen_cap : std::int32_t { round = 130, projecting = 131, butt = 132 };

struct kel_screen_pen {
    kel_pen_style style = kel_pen_style::solid;
    std::int32_t width = 1;  // 0: the thinnest line
    kel_screen_color color;
    kel_pen_join join = kel_pen_join::round;
    kel_pen_cap cap = kel_pen_cap::round;
    // With the user-dash style: the dash and gap lengths, 1..127 each.
    std::vector<std::int8_t> dashes;

    static kel_screen_pen none() {
        kel_screen_pen p;
        p.style = kel_pen_style::transparent;
        return p;
    }
};

struct kel_screen_brush {
    bool solid = false;  // false: transparent
    kel_screen_color color;

    static kel_screen_brush none() { return {}; }
    static kel_screen_brush of(kel_screen_color c) { return {true, c}; }
};

// copy paints; invert turns every pixel drawn into its opposite (on
// devices that cannot invert, what is drawn is painted as it is: the
// highlight then shows a black under-stroke instead of an inverted one).
enum class kel_logical_function : std::uint8_t { copy, invert };

// A picture as the screen shows it: red, green and blue bytes, rows top
// down, and at most one mask colour. With has_mask, every pixel of exactly
// the mask colour is left out (a toolkit image with a mask colour has the
// same form, so the window side converts without loss).
struct kel_display_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3
    bool has_mask = false;
    kel_screen_color mask_color;

    bool is_masked(std::uint32_t column, std::uint32_t row) const {
        if (!has_mask || column >= width || row >= height) return false;
        const std::uint8_t* p = &rgb[(std::size_t(row) * width + column) * 3];
        return p[0] == mask_color.red && p[1] == mask_color.green && p[2] == mask_color.blue;
    }
};

// A font of the toolkit: the face name (UTF-8), the style and the point
// size; em, when positive, is the em in device pixels the page's layout
// measured the text at (fractional), which a device that can draws at.
struct kel_screen_font {
    std::string face_name;
    std::int32_t point_size = 12;
    double em = 0.0;
    bool bold = false;
    bool italic = false;
    bool operator==(const kel_screen_font&) const = default;
};

class kel_screen_device {
public:
    virtual ~kel_screen_device() = default;

    virtual void set_pen(const kel_screen_pen& pen) = 0;
    virtual void set_brush(const kel_screen_brush& brush) = 0;
    virtual kel_logical_function get_logical_function() const = 0;
    virtual void set_logical_function(kel_logical_function function) = 0;
    // Replaces the clipping region by the inside of the polygon, odd-even
    // rule.
    virtual void set_clipping_polygon(std::span<const kel_screen_point> points) = 0;
    // The same for the area of several rings, odd-even rule over all.
    virtual void set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) = 0;
    virtual void destroy_clipping_region() = 0;

    // Filled with the brush (odd-even rule) and outlined with the pen; the
    // outline closes on the first point.
    virtual void draw_polygon(std::span<const kel_screen_point> points) = 0;
    // The rings filled with the brush as one area (odd-even rule over all
    // of them, so a ring inside another cuts a hole) and outlined with the
    // pen ring by ring, never joined.
    virtual void draw_rings(std::span<const std::span<const kel_screen_point>> rings) = 0;
    // Connected lines, not closed.
    virtual void draw_lines(std::span<const kel_screen_point> points) = 0;
    // The figures drawn from now on are drawn again in the same painting,
    // elsewhere (a part of the picture painted apart, on another thread):
    // a device that can keep what it made of a figure keeps it for then.
    // Nothing else changes; devices that keep nothing ignore it.
    virtual void set_figures_shared(bool shared) { (void)shared; }
    virtual void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual void draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // The picture stretched to width x height at (x, y), its masked pixels
    // left out. Devices that cannot show pictures draw nothing.
    virtual void draw_image(const kel_display_image& image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
        (void)image;
        (void)x;
        (void)y;
        (void)width;
        (void)height;
    }

    // Text. The font and the text colour stay set until the next ones. The
    // point is the top-left corner of the text (UTF-8); a turned text turns
    // about it, counter-clockwise in degrees. Devices without text draw
    // nothing.
    virtual void set_font(const kel_screen_font& font) { (void)font; }
    virtual void set_text_foreground(const kel_screen_color& color) { (void)color; }
    virtual void draw_text(std::string_view text, std::int32_t x, std::int32_t y) {
        (void)text;
        (void)x;
        (void)y;
    }
    virtual void draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) {
        draw_text(text, x, y);
        (void)angle;
    }
};
