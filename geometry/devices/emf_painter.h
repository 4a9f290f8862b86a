// The metafile device's painter: the drawing rules of an enhanced metafile
// (kel_emf_dc) on top of its record writer.
//
// Coordinates. A device point lands at x = trunc(x), y = H - trunc(y), H
// the device's page height: the export's device y points up, the
// metafile's down. Pattern geometry (hatch lines, gradient steps), already
// computed in the flipped coordinates, is truncated; dots are rounded
// (floor(v + 0.5)). Everything is held to the 32-bit range.
//
// Objects. Every pen and brush a drawing creates is selected for the
// drawing only: afterwards the object it replaced is selected again and
// the created one deleted, so a drawing leaves the metafile's current pen,
// brush and object table as it found them. What is drawn with an object
// that cannot be created (the writer failed) is left out.
//
// The rules, per primitive:
//   - begin_object sets the transparent background mode;
//   - a clip is a path: the alternate fill mode, then begin path, the
//     shape as a polygon, end path, select clip path; end_clip removes the
//     clipping (the region selected with none);
//   - a shape: a solid brush of its fill colour (hollow when it has none),
//     a pen per kel_emf_painter::create_stroke_pen, then a polygon (closed)
//     or a polyline (open);
//   - a gradient: a hollow brush, then per step a solid pen 2 wide in the
//     step's colour, a line (move and line to) or an ellipse;
//   - hatch lines: one solid pen per line, trunc(max(W, 1)) wide, in the
//     hatch colour, each replacing (and deleting) the one before; dots: a
//     solid brush and a solid pen of width 0 in the colour, one ellipse
//     per dot of the rounded box of its diameter.
//
// Other objects' metafile drawing (points, rectangles, arcs, texts,
// pictures) reuses the painter: to_metafile for points, create_fill_brush
// and create_stroke_pen for the objects, with_objects to draw with them
// selected, begin_clip / end_clip to put patterns inside any closed
// outline, and metafile() for the records the painter does not wrap.
//
// Failures: none reported (see painter.h); a device without a metafile
// draws nothing.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/patterns.h"

class kel_emf_dc;
class kel_ghatch;

// The metafile point of a device point on a page of the height.
kel_emf_point kel_emf_point_of(const kel_vector& device, std::int32_t page_height);
// A length or coordinate truncated toward zero, held to the 32-bit range
// (0 for NaN).
std::int32_t kel_emf_trunc(double v);
// floor(v + 0.5), held likewise.
std::int32_t kel_emf_round(double v);
std::uint32_t kel_emf_color_of(const kel_color& color);

// The user style of a dash: its device lengths (each already rounded up)
// in the order the device starts them, the length at 1-based position k
// at index k mod n (the last one first). Each held to 0..2^31 - 1.
std::vector<std::uint32_t> kel_emf_dash_style(std::span<const double> lengths);

// The hatch style of a hatched brush for two angles (degrees), each rounded
// to the nearest multiple of 45 (floor(a / 45 + 0.5) * 45). Equal angles: 0
// or 180 horizontal, 90 vertical, 45 the rising diagonal, 135 the falling
// one. Different angles: the first decides, 0, 90 or 180 a cross, 45 or 135
// a diagonal cross. False, and the style unchanged, for any other value.
[[nodiscard]] bool kel_gdi_hatch_style(double angle1, double angle2, kel_emf_hatch_style& style);
// The hatch style of a hatched brush standing for the hatch: from angle 1
// and angle 2 when list 2 has two entries or more, else from angle 1
// twice. Nothing unless list 1 has two entries or more. The caller has
// made the brush hatched in the fill colour with a style of its own
// choosing, which stays when the angles give none.
void kel_gdi_hatch_brush(const kel_ghatch& hatch, kel_emf_log_brush& brush);

// An object selected into a metafile for a scope: on leaving, the object
// it replaced is selected again and the owned object deleted. Holds
// nothing for a null handle (the creation failed).
class kel_emf_selection {
public:
    kel_emf_selection(kel_emf_writer& metafile, kel_emf_handle created);
    ~kel_emf_selection();
    kel_emf_selection(const kel_emf_selection&) = delete;
    kel_emf_selection& operator=(const kel_emf_selection&) = delete;

    // Selects another created object in place of the owned one, which is
    // deleted; the object to put back stays the first one replaced.
    void replace(kel_emf_handle created);
    // An object is selected.
    explicit operator bool() const { return static_cast<bool>(own_); }

private:
    kel_emf_writer& metafile_;
    kel_emf_handle previous_;
    kel_emf_handle own_;
};

class kel_emf_painter : public kel_painter {
public:
    kel_emf_painter(kel_emf_dc& dc, const kel_view_model& view);

    // The metafile being recorded, null when the device has none (then
    // every primitive draws nothing).
    kel_emf_writer* metafile() const { return metafile_; }
    std::int32_t page_height() const { return height_; }
    kel_emf_point to_metafile(const kel_vector& device) const { return kel_emf_point_of(device, height_); }
    // The metafile points of device points, in a buffer the painter keeps
    // until the next call.
    std::span<const kel_emf_point> to_metafile(std::span<const kel_vector> points);

    // The brush of a fill: solid in the colour, hollow without one.
    kel_emf_handle create_fill_brush(const kel_color* fill);
    // The pen of an outline, w the truncated width: for a dash and w = 0, a
    // geometric pen 1 wide with the dash as its user style (a solid one
    // when the dash has no length, or more lengths than a user style
    // holds); otherwise a geometric solid pen w wide; both with mitred
    // joins, in the stroke colour. Without a stroke (or its colour), the
    // null pen.
    kel_emf_handle create_stroke_pen(const kel_stroke_style* stroke);
    // Draws with the shape's brush and pen selected, then selects the
    // previous ones again and deletes them. Nothing when either cannot be
    // created. draw receives the metafile.
    template <class Draw>
    void with_objects(const kel_color* fill, const kel_stroke_style* stroke, Draw&& draw) {
        if (!metafile_) return;
        kel_emf_selection brush(*metafile_, create_fill_brush(fill));
        kel_emf_selection pen(*metafile_, create_stroke_pen(stroke));
        if (brush && pen) std::forward<Draw>(draw)(*metafile_);
    }

    // The transparent background mode.
    void begin_object(const kel_bounds& device_box) override;
    bool begin_clip(std::span<const kel_vector> points) override;
    void end_clip() override;
    // The rings (each of three points or more) as one poly-polygon, in the
    // alternate fill mode: a clip path, or filled with a solid brush and
    // the null pen.
    bool begin_clip_area(std::span<const std::span<const kel_vector>> rings) override;
    void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill) override;
    void fill_gradient(const kel_ggrad& gradient) override;
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    // The picture alpha-blended as a 32-bit bitmap (kel_emf_draw_picture).
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // The lines of a text in a metafile font (see emf_text.h).
    void draw_text(const kel_text_block& text) override;

protected:
    // Nothing without a metafile.
    bool begin_hatch(const kel_ghatch& hatch, const kel_color& color) override;
    void hatch_lines(std::span<const double> lengths, double angle, const kel_color& color) override;
    void hatch_dots(std::span<const double> lengths, double angle, const kel_color& color) override;

private:
    // In metafile coordinates (y down).
    kel_hatch_place place_for(double angle) const;

    // The rings' metafile points into points_, their counts into
    // ring_counts_ (answered), rings of fewer than three points left out.
    std::span<const std::uint32_t> to_metafile_rings(std::span<const std::span<const kel_vector>> rings);

    kel_emf_writer* metafile_;
    std::int32_t height_;
    std::vector<kel_emf_point> points_;
    std::vector<std::uint32_t> ring_counts_;
    bool clipping_ = false;

    // ---- figures (geometry/devices/figures.h; emf_figures.cpp)
public:
    // The ellipse or sector: its 103-point outline at (floor(x + 0.5),
    // floor(h - y + 0.5)), a polygon, or a polyline without brush when
    // open. The pen: with a dash and a truncated width of 0 a geometric
    // pen 1 wide with the dash as its user style, else a geometric solid
    // pen of the truncated width (both with the device's default joins).
    bool begin_clip_arc(const kel_arc_figure& arc) override;
    void draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) override;
    // The pixel symbol, y mirrored: the cross with a one-pixel pen (each
    // line one unit longer, since a line leaves out its end point), then
    // the diamond filled without an outline.
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

protected:
    // The rectangle is the polygon of its corners at (nearest(x), h -
    // nearest(y)), nearest(v) = floor(v + 0.5); clip, brush and pen as for
    // any shape.
    void rect_corners(const kel_bounds& device_box, kel_vector (&out)[5]) const override;

private:
    void arc_points(const kel_arc_figure& arc);
    kel_emf_handle create_arc_pen(const kel_stroke_style* stroke);
    std::vector<kel_vector> arc_points_;
};
