// The raster image device: a kel_image whose GD image (true colour, as the
// raster export makes it) receives the drawing. Device points land at
// x = floor(x + 0.5), y = floor(H - y + 0.5) with H the image height: the
// export's device y points up, the image's down.
//
// Patterns inside a shape (gradients, hatches) are painted through a mask:
// on end_clip the part of the object's box that lies on the image is
// painted into a temporary image, the shape is rasterised into a mask of
// the same size, and the painted pixels inside the mask are copied onto
// the image. The temporary images never exceed kel_raster_mask_cap pixels:
// a larger part is done in bands. No step recurses, so no shape is too
// large for the stack; when a temporary image cannot be allocated the
// pattern is left out and the rest is drawn.
//
// Coordinates far outside the image are clipped before they reach GD,
// whose polygon fill works in 32-bit integer products.
//
// State left on the image: the line thickness and style of the last call
// (every drawing sets them before use).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "base/graphics/vector.h"
#include "geometry/devices/painter.h"

class kel_image;
struct gdImageStruct;

inline constexpr std::size_t kel_raster_mask_cap = std::size_t(1) << 22;

class kel_raster_painter : public kel_painter {
public:
    kel_raster_painter(kel_image& image, const kel_view_model& view);

    // False when the image or the box is empty (truncated width x height
    // of the device box is 0, or the box misses the image).
    bool begin_clip(std::span<const kel_vector> points) override;
    void end_clip() override;
    // The rings filled (or made the mask of the patterns) row by row by the
    // even-odd rule, with GD's own rule for the pixels of a row.
    bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override;
    void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) override;
    // Kept until end_clip, which paints them through the mask.
    void fill_gradient(const kel_ggrad& gradient) override;
    void fill_hatch(const kel_ghatch& hatch, const kel_color& color) override;
    // Fill: GD's filled polygon in the fill colour, when the truncated box
    // has an area. Outline with t = the truncated width: a polygon (or
    // open polygon) of thickness t; with t = 0 a styled line when dashed,
    // else an antialiased one.
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    // The picture blended onto the image (alpha blending on for the copy,
    // then off) at (trunc(min x), trunc(H - min y - h)), trunc(w) by
    // trunc(h) pixels: resampled or nearest pixel as asked. A box many
    // times the image's size is sampled on the visible pixels only.
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // The font size fitted to the fit line's box (text_fit.h) with GD's
    // FreeType measure, the baseline at the share of the box that the
    // sample "Ajk!" gives the face, each line from it, turned, in the
    // face's file. Without any font, GD's built-in bitmap font below each
    // box.
    void draw_text(const kel_text_block& text) override;

    // The image point of a device point.
    kel_vector to_image(const kel_vector& device) const;

    // ---- figures (geometry/devices/figures.h)
    // The rectangle at the nearest pixels: filled when the truncated box
    // has an area; outlined with the truncated width t (t = 0: styled when
    // dashed, else antialiased, as every hairline here; a wider dashed
    // outline in its dashes).
    void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) override;
    // The pixel symbol, y mirrored: the cross of two 1-pixel lines, then
    // the filled diamond. Nothing when it lies off the image.
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

    // On a true-colour image, for styles whose shapes are filled in opaque
    // colours and outlined by the antialiased hairline only (no gradient,
    // hatch or dash, a width under one pixel): n painters, n the usable
    // cores (at most 4), painter k drawing rows k, k + n, k + 2n ... of the
    // clip rectangle, so that the bands share any picture's work. Each
    // draws the fill and outline of draw_shape (gd_polygon.h's drawing by
    // rows) on its rows only, and nothing else.
    std::vector<std::unique_ptr<kel_painter>> band_painters(std::span<const kel_vect_object* const> styles) override;

private:
    kel_raster_painter(gdImageStruct* image, int height, const kel_view_model& view, int first_row, int last_row,
                       int row_step);
    // A band painter's fill and outline of a shape (image points).
    void draw_shape_in_band(const std::vector<kel_vector>& image_points, bool closed, bool inside,
                            const kel_color* fill, const kel_stroke_style* stroke, int thickness);
    bool band_draws(const kel_vect_object& style) const;

    struct pattern {
        const kel_ggrad* gradient = nullptr;
        const kel_ghatch* hatch = nullptr;
        int color = 0;  // true-colour value of the hatch
    };
    bool box_has_area() const;
    std::vector<kel_vector> to_image_points(std::span<const kel_vector> points) const;
    // The same into `img` (its room reused).
    void to_image_points_into(std::span<const kel_vector> points, std::vector<kel_vector>& img) const;
    // The pen of an outline t pixels thick (colour resolved, thickness
    // set): the colour; for t = 0 GD's styled pen along the dash, or its
    // antialiased pen without one.
    int stroke_pen(const kel_stroke_style& stroke, int thickness);
    // A dashed outline t >= 1 pixels thick (image points): GD's styled pen
    // serves hairlines only, so the dashes are cut out of the line
    // (kel_dash_pieces, in list order: a gap first, as the styled pen) and
    // each drawn t thick. False when the stroke is no such outline.
    bool draw_wide_dashes(std::span<const kel_vector> image_points, const kel_stroke_style& stroke, int thickness);

    gdImageStruct* im_;
    int height_;
    std::vector<kel_vector> mask_;                     // image points of the clip shape
    std::vector<std::vector<kel_vector>> mask_holes_;  // and of its holes
    std::vector<pattern> patterns_;
    bool clipping_ = false;
    // A band painter's rows (band_painters): first_row_, first_row_ +
    // row_step_ ... up to last_row_.
    bool in_band_ = false;
    int first_row_ = 0, last_row_ = -1, row_step_ = 1;
};
