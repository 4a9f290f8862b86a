// A screen device that passes every call on to another one, except that
// the vertices of polygons and lines are drawn at the resolution of the
// screen: a run of consecutive vertices that fall on the same device unit
// is passed on as one. The fill and the outline cover the same pixels; the
// toolkit has fewer edges to walk (a detailed coast at a small scale has
// many vertices per pixel). Only the canvas's own painting uses it: the
// exports draw every vertex.
#pragma once

#include <vector>

#include "geometry/devices/screen_device.h"

class kel_screen_resolution_device : public kel_screen_device {
public:
    // The device drawn on is borrowed and outlives this one.
    explicit kel_screen_resolution_device(kel_screen_device& target) : target_(target) {}

    void set_pen(const kel_screen_pen& pen) override { target_.set_pen(pen); }
    void set_brush(const kel_screen_brush& brush) override { target_.set_brush(brush); }
    kel_logical_function get_logical_function() const override { return target_.get_logical_function(); }
    void set_logical_function(kel_logical_function function) override { target_.set_logical_function(function); }
    void set_clipping_polygon(std::span<const kel_screen_point> points) override {
        target_.set_clipping_polygon(points);
    }
    void set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) override {
        target_.set_clipping_rings(rings);
    }
    void destroy_clipping_region() override { target_.destroy_clipping_region(); }
    void set_figures_shared(bool shared) override { target_.set_figures_shared(shared); }
    void draw_polygon(std::span<const kel_screen_point> points) override;
    // Each ring collapsed as a polygon is, then all drawn as one area.
    void draw_rings(std::span<const std::span<const kel_screen_point>> rings) override;
    void draw_lines(std::span<const kel_screen_point> points) override;
    void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        target_.draw_line(x1, y1, x2, y2);
    }
    void draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
        target_.draw_ellipse(x, y, width, height);
    }
    void draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
        target_.draw_rectangle(x, y, width, height);
    }
    void draw_image(const kel_display_image& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override {
        target_.draw_image(image, x, y, width, height);
    }
    void set_font(const kel_screen_font& font) override { target_.set_font(font); }
    void set_text_foreground(const kel_screen_color& color) override { target_.set_text_foreground(color); }
    void draw_text(std::string_view text, std::int32_t x, std::int32_t y) override { target_.draw_text(text, x, y); }
    void draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) override {
        target_.draw_rotated_text(text, x, y, angle);
    }

    // The points without the repeats of a run on one device unit (a
    // closed figure's last point is also dropped when it repeats the
    // first). The result refers to points or to this device's scratch
    // space, valid until the next call.
    std::span<const kel_screen_point> collapse(std::span<const kel_screen_point> points, bool closed);

private:
    kel_screen_device& target_;
    std::vector<kel_screen_point> scratch_;
    std::vector<std::vector<kel_screen_point>> ring_scratch_;
    std::vector<std::span<const kel_screen_point>> ring_spans_;
};
