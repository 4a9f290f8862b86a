// The screen device over a toolkit device context: the window's paint
// context, the printout's context or a memory bitmap. The device context
// is borrowed for the life of this object.
//
// On device contexts drawn through cairo (every one under GTK 3), polygon
// clipping follows the path itself rather than a region of rectangles, and
// the invert function, which cairo cannot do, paints as it is (the
// highlight's first pass becomes a black under-stroke). Unrotated text of a
// font with an em is drawn there at that em, its glyphs placed where the
// font's metrics put them (neither hinted metrics nor positions rounded to
// whole pixels, which made labels up to 5 % wider or narrower than the
// page's layout and its exports); other text goes through the toolkit.
#pragma once

#include <vector>

#include "geometry/devices/screen_device.h"

class wxDC;

class kel_wx_screen_device : public kel_screen_device {
public:
    explicit kel_wx_screen_device(wxDC& dc);
    ~kel_wx_screen_device() override;
    kel_wx_screen_device(const kel_wx_screen_device&) = delete;
    kel_wx_screen_device& operator=(const kel_wx_screen_device&) = delete;

    void set_pen(const kel_screen_pen& pen) override;
    void set_brush(const kel_screen_brush& brush) override;
    kel_logical_function get_logical_function() const override { return function_; }
    void set_logical_function(kel_logical_function function) override;
    void set_clipping_polygon(std::span<const kel_screen_point> points) override;
    void set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) override;
    void destroy_clipping_region() override;
    void draw_polygon(std::span<const kel_screen_point> points) override;
    void draw_rings(std::span<const std::span<const kel_screen_point>> rings) override;
    void draw_lines(std::span<const kel_screen_point> points) override;
    void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    // Scaled by nearest pixel, drawn with its mask (wx_display_image.cpp).
    void draw_image(const kel_display_image& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override;
    // The face by name (the default family when the toolkit cannot select
    // it), italic and bold as asked, at the point size.
    void set_font(const kel_screen_font& font) override;
    void set_text_foreground(const kel_screen_color& color) override;
    void draw_text(std::string_view text, std::int32_t x, std::int32_t y) override;
    void draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) override;

    wxDC& dc() { return dc_; }

private:
    wxDC& dc_;
    kel_logical_function function_ = kel_logical_function::copy;
    std::vector<std::int8_t> dashes_;  // the current pen's, kept while it is set
    int cairo_saves_ = 0;              // cairo states pushed by polygon clips
    double em_ = 0.0;                  // the current font's em; 0: none
};
