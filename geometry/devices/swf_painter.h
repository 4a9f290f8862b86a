// The SWF device: a kel_swf_dc, whose tables own every sprite, shape,
// fill and display item made while drawing until the movie is written.
// Device points land at x, y = H - y (H the device's page height), as
// floats.
//
// Every object becomes a sprite of its own, added to the movie when the
// object ends; its last frame carries a script setting "kel_cent_x" and
// "kel_cent_y" (the anchor point in movie coordinates) and, when present,
// "kel_id" and "kel_name", escaped so that any text comes back as it was.
// A pattern inside the shape is a pair in that sprite: a mask sprite
// holding the filled shape, and the pattern sprite at the next depth, the
// mask clipping exactly that depth (so nothing drawn later in the object,
// such as its outline, is clipped). Fills and outlines are sprites of their
// own at the following depths. SWF draws no dashes.
#pragma once

#include <cstdint>
#include <span>

#include "geometry/devices/painter.h"
#include "geometry/devices/patterns.h"

class kel_swf_dc;
class kel_swf_shape;
class kel_swf_sprite;
class kel_swf_character;
class kel_swf_fill;

class kel_swf_painter : public kel_painter {
public:
    kel_swf_painter(kel_swf_dc& dc, const kel_view_model& view);

    // Makes the object's sprite.
    void begin_object(const kel_bounds& device_box) override;
    // The frame script; the sprite's frame closed and the sprite added to
    // the movie.
    void end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) override;
    bool keeps_anchor() const override { return true; }
    // The mask sprite with the shape filled black, and a pattern sprite
    // made the device's current sprite.
    bool begin_clip(std::span<const kel_vector> points) override;
    // Closes the pattern sprite's frame and places mask and pattern.
    void end_clip() override;
    // One shape of all the rings: each ring carries the fill on the side
    // where the even-odd area lies (left or right as it runs), so that the
    // holes stay empty for any player. As the mask of a clip, or filled.
    bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override;
    void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) override;
    // Into the current sprite: a sprite with one shape of 2-unit lines (4
    // for circles), one per step.
    void fill_gradient(const kel_ggrad& gradient) override;
    // A fill sprite (right fill of the colour along the path) and an
    // outline sprite (line of the truncated width, held to 16 bits).
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    // Into the object's sprite: a shape filled with a lossless bitmap made
    // from the pixels (alpha kept), scaled to the box and placed at its
    // top-left corner. Nothing for a box without width or height or a
    // picture wider or higher than a movie bitmap can be (65535).
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // A picture with pixels on a box with width and height.
    bool draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const override;
    // Per line a sprite holding a text field in the device font of the
    // family, at the box's (turned) top-left corner; the field itself is
    // not turned.
    void draw_text(const kel_text_block& text) override;
    // A sprite with the cross (two hairlines across the box through its
    // centre), then a sprite with the filled diamond. No dash.
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

protected:
    // Into the current sprite: one sprite per family of lines (or one of
    // dots).
    void hatch_lines(std::span<const double> lengths, double angle, const kel_color& color) override;
    void hatch_dots(std::span<const double> lengths, double angle, const kel_color& color) override;

private:
    kel_swf_sprite* new_sprite();
    void place(kel_swf_sprite& into, kel_swf_character& what, std::uint32_t depth, std::uint32_t clip_depth = 0);
    // A sprite and a shape for it; null (and the sprite as it was made)
    // when either cannot be had.
    kel_swf_shape* new_shape(kel_swf_sprite*& sprite);
    // The shape placed in the sprite, its frame closed, and the sprite
    // added to a pattern sprite, or to the object at its next depth.
    void finish_sprite(kel_swf_sprite& sprite, kel_swf_shape& shape, kel_swf_sprite* into = nullptr);
    // A new shape drawn by draw(shape) in a sprite of its own, added to the
    // current pattern sprite; nothing outside a clip.
    template <class Draw>
    void add_pattern_shape(Draw draw);
    kel_hatch_place place_for(double angle) const;
    void trace_area(kel_swf_shape& shape, std::span<const std::span<const kel_vector>> rings, const kel_swf_fill* fill);

    kel_swf_dc& dc_;
    double height_;
    kel_swf_sprite* object_ = nullptr;
    kel_swf_sprite* mask_ = nullptr;
    kel_swf_sprite* pattern_ = nullptr;
    std::uint32_t depth_ = 1;
};
