// The painters: one per output device, each offering the same few
// primitives to the objects' one drawing operation, kel_vect_object::paint,
// with the device's own rules for rounding, the y flip, widths, dashes and
// patterns. kel_make_painter (device_kind.h) makes the painter of a device.
//
// An object's paint converts its points through the painter's view and
// hands the shape to kel_paint_shape, which applies the order and
// conditions that hold on every device:
//
//   1. the gradient, inside the shape (closed shapes only);
//   2. the fill: the hatch in the fill colour inside the shape, or the
//      plain fill colour (closed shapes only; a hatch needs a fill colour);
//   3. the outline, which needs both a thickness and a stroke colour.
//
// Points handed to a painter are device points as the view gives them
// (kel_view_model::world_to_device_point, doubles, y as the view's keep-y
// setting leaves it); lengths are device lengths (world_to_device_length).
// Each painter turns them into its device's form. A painter serves any
// number of objects of its view in turn (a layer is drawn with one).
//
// Patterns inside the shape: begin_clip restricts drawing to the closed
// shape, the pattern operations paint, end_clip lifts the restriction.
// begin_clip answers false when nothing can be painted there (an empty
// box, a failed allocation); the caller then skips the pattern.
//
// Holes. A painter that draws a list sees the rings of its entities
// (set_entity_rings, geometry/objects/entity_rings.h): a ring with rings of
// its entity inside it fills and clips to an area, itself with those rings
// cut out by the even-odd rule (fill_area, begin_clip_area), and draws its
// own outline apart (draw_shape without fill); a ring that is a hole fills
// nothing and draws its outline only. Every device cuts holes out its own
// way (an even-odd fill or clip, a path of several rings, a scan of the
// rings), never by bridging one ring to the next.
//
// Failures. Painters report nothing: what a device cannot draw is left
// out, the rest is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/graphics/vector.h"
#include "geometry/devices/patterns.h"

class kel_color;
class kel_image;
struct kel_display_image;
class kel_gdash;
class kel_ggrad;
class kel_ghatch;
class kel_string;
class kel_entity_rings;
class kel_vect_object;
class kel_view_model;
struct kel_text_face;

// One line of a text as the devices draw it: its text and the corners of
// its laid-out box as device points (already turned with the text), and
// the baseline's height in the box as a share of the box height.
struct kel_text_line_box {
    const kel_string* text = nullptr;
    kel_vector bottom_left, top_left, top_right, bottom_right;
    double descent_ratio = 0.0;
};

// A laid-out text for kel_painter::draw_text.
struct kel_text_block {
    std::span<const kel_text_line_box> lines;
    // The face the boxes were measured with (see geometry/text/
    // text_measure.h), and the description it was chosen for.
    const kel_text_face* face = nullptr;  // null: no font could be had
    const kel_string* font_description = nullptr;
    // The family the description names when the font catalogue knows it
    // (documents keep that name, e.g. "Arial"); empty otherwise.
    std::string_view named_family;
    const kel_color* color = nullptr;  // the text colour
    // The text's size as a device length, unrounded.
    double size = 0.0;
    // The em, in device units, of the font the boxes were measured with:
    // the size a document names its font at so that the glyphs fill their
    // boxes as on the devices that fit them.
    double em = 0.0;
    double angle = 0.0;  // degrees, counter-clockwise
    // The line the devices that fit their font size fit (the first line
    // with text) and its box as device lengths, before turning.
    std::size_t fit_line = 0;
    double fit_width = 0.0;
    double fit_height = 0.0;
};
struct kel_arc_figure;

// A picture stretched over a device box: the object's own pixels (a GD
// image with 7-bit alpha) for the export devices, its display copy for the
// screen, and whether the raster device resamples (else nearest pixel).
struct kel_painter_picture {
    const kel_image* picture = nullptr;
    const kel_display_image* display = nullptr;
    bool smooth_scaling = true;
};

struct kel_stroke_style {
    const kel_color* color = nullptr;
    double width = 0.0;               // device length, untruncated
    const kel_gdash* dash = nullptr;  // null: solid
};

class kel_painter {
public:
    explicit kel_painter(const kel_view_model& view) : view_(view) {}
    virtual ~kel_painter() = default;
    kel_painter(const kel_painter&) = delete;
    kel_painter& operator=(const kel_painter&) = delete;

    const kel_view_model& view() const { return view_; }

    // Starts one object; its device box (world_to_device_rect of its
    // bounds) sizes the patterns (see pattern_box_).
    virtual void begin_object(const kel_bounds& device_box);
    // Ends it. The anchor point (a device point), identifier and name are
    // for the devices that keep them with the object (SWF).
    virtual void end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) {
        (void)anchor;
        (void)id;
        (void)name;
    }
    // Whether end_object reads its anchor point: without, the anchor (a
    // search of the polygon's inside for a polygon) is not worked out.
    virtual bool keeps_anchor() const { return false; }

    virtual bool begin_clip(std::span<const kel_vector> points) = 0;
    virtual void end_clip() = 0;
    // ---- areas of several rings (closed, each ending on its first point):
    // the even-odd union of the rings. begin_clip_area clips to the area
    // (false as begin_clip); fill_area fills it, without outline. The
    // defaults take the first ring alone.
    virtual bool begin_clip_area(std::span<const std::span<const kel_vector>> rings);
    virtual void fill_area(std::span<const std::span<const kel_vector>> rings, const kel_color& fill);
    // Inside a clip: the whole device box is painted.
    virtual void fill_gradient(const kel_ggrad& gradient) = 0;
    // Inside a clip: lines or dots in the colour over the whole device box.
    // The default sweeps the families through the hatch hooks below:
    // nothing for a box without area or a first list of fewer than two
    // lengths; dots of list 1 at angle 1 when the weft flag is set, else
    // lines of list 1 at angle 1, then of list 2 (two lengths or more) at
    // angle 2.
    virtual void fill_hatch(const kel_ghatch& hatch, const kel_color& color);
    // Fills (closed shapes, with a fill colour) then strokes the shape; a
    // closed shape's points end on their first point.
    virtual void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                            const kel_stroke_style* stroke) = 0;
    // The whole picture stretched, without keeping its proportions, over
    // the device box (world_to_device_rect of the object's bounds), inside
    // begin_object .. end_object. Devices without pictures draw nothing.
    virtual void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) {
        (void)picture;
        (void)device_box;
    }
    // The lines of a laid-out text in its colour, each from its box. A
    // device that cannot draw text draws nothing.
    virtual void draw_text(const kel_text_block& text) { (void)text; }

    // ---- figures with primitives of their own (geometry/devices/
    // figures.h, where the defaults live). The defaults hand the figure's
    // outline to begin_clip and draw_shape; a device with a native
    // rectangle or ellipse overrides them.
    // The rectangle of the device box.
    virtual bool begin_clip_rect(const kel_bounds& device_box);
    virtual void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke);
    // An ellipse or pie sector (open arcs are never clipped nor filled).
    virtual bool begin_clip_arc(const kel_arc_figure& arc);
    virtual void draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke);
    // The point symbol of the device box: the cross in its colour (dashed
    // where the device dashes it), then the diamond filled in its colour;
    // either may be null. The default draws nothing.
    virtual void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                                   const kel_gdash* dash) {
        (void)device_box;
        (void)cross;
        (void)diamond;
        (void)dash;
    }

    // The rings of the entities of the list being drawn (null: every ring
    // fills itself, as when an object is drawn alone). Not owned.
    void set_entity_rings(kel_entity_rings* rings) { rings_ = rings; }
    kel_entity_rings* entity_rings() const { return rings_; }

    // ---- what a device decides for some objects
    // The colour that fills a closed shape without fill colour or hatch
    // (the screen's edit-mode marks); null on the other devices.
    virtual const kel_color* edit_mark(const kel_vect_object& object) const {
        (void)object;
        return nullptr;
    }
    // Sizes that follow the view's scale (point symbols) are refreshed when
    // stale before drawing: on the screen, whose view may not refresh them.
    virtual bool refreshes_scale_dependent_sizes() const { return false; }
    // The picture is drawn at all (the object's begin_object and end_object
    // included): by default when it has pixels.
    virtual bool draws_picture(const kel_painter_picture& picture, const kel_bounds& device_box) const;
    // Painters that each draw one band of this device's picture (a part of
    // its pixels), so that threads may draw many shapes at once: every
    // shape handed to each band painter (through kel_paint_shape, in the
    // same order) leaves each pixel of its band as this painter would have
    // left it, and the band painters share nothing they change. For shapes
    // styled as the given objects only (the band painters may refuse
    // anything else silently). Empty, as by default, where the device
    // cannot draw so. The band painters must not outlive this one.
    virtual std::vector<std::unique_ptr<kel_painter>> band_painters(std::span<const kel_vect_object* const> styles) {
        (void)styles;
        return {};
    }

protected:
    // The object's box cut by the view's device area, in device
    // coordinates; flipped: with y = page height - y (y down).
    kel_bounds visible_box() const;
    kel_bounds visible_box_flipped(double page_height) const;
    // Where a hatch family is swept over the object's box: its size, the
    // centre given, the angle and the rectangle that can show.
    kel_hatch_place hatch_place(double angle, const kel_vector& centre, const kel_bounds& visible) const;
    kel_vector box_centre() const {
        return {(pattern_box_.min.x + pattern_box_.max.x) / 2.0, (pattern_box_.min.y + pattern_box_.max.y) / 2.0, 0.0};
    }
    // The outline the default rectangle primitives draw and clip along:
    // kel_rect_outline of the box (figures.h).
    virtual void rect_corners(const kel_bounds& device_box, kel_vector (&out)[5]) const;

    // The steps of the default fill_hatch: the start (false: nothing is
    // drawn), the turn from angle 1 to angle 2 before the second family,
    // and the families. The defaults do nothing.
    virtual bool begin_hatch(const kel_ghatch& hatch, const kel_color& color) {
        (void)hatch;
        (void)color;
        return true;
    }
    virtual void turn_hatch(double degrees) { (void)degrees; }
    virtual void hatch_lines(std::span<const double> lengths, double angle, const kel_color& color) {
        (void)lengths;
        (void)angle;
        (void)color;
    }
    virtual void hatch_dots(std::span<const double> lengths, double angle, const kel_color& color) {
        (void)lengths;
        (void)angle;
        (void)color;
    }

    const kel_view_model& view_;
    kel_bounds box_;
    // The box the patterns are laid over: the object's box, or, for a box
    // reaching past kel_pattern_reach device units (a vertex far off the
    // page), its part near the page (the device area grown by its own size
    // each way), so that the patterns keep their places and spacing where
    // they show instead of being lost in the doubles of a far origin.
    kel_bounds pattern_box_;

private:
    kel_entity_rings* rings_ = nullptr;
};

// What a closed shape of an entity of several rings fills (see Holes
// above): nothing when it is a hole of its entity; else the shape with the
// holes cut out (device points of the rings of its entity inside it).
struct kel_shape_cut {
    bool hole = false;
    std::span<const std::span<const kel_vector>> holes;
};

// Paints a shape of the object with its attributes on the painter: the
// device points, whether the shape is closed (encloses an area), and the
// colour that fills it when it has neither fill colour nor hatch (the
// screen's edit-mode marks; null elsewhere). With a cut, the gradient,
// hatch and fill take the cut's area and the outline is drawn apart; a
// hole is outlined only. Nothing without points or without a view.
void kel_paint_shape(kel_painter& painter, const kel_vect_object& object, std::span<const kel_vector> points,
                     bool closed, const kel_color* unfilled_brush = nullptr, const kel_shape_cut* cut = nullptr);
