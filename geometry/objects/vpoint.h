// A located point: a settlement, a centroid, a pole, a sampled place.
//
// Model. One world position (x, y, z). The point has no extent of its own:
// it is shown as a small symbol of constant size on the device, a cross in
// the stroke colour under a filled diamond (a square standing on a corner)
// in the fill colour; with neither colour nothing is drawn. The symbol's
// size is the view's pick length (ten device units in world units,
// kel_view_model::hit_tolerance), taken as symbol_size when the point is
// attached to a view and whenever the view refreshes its points; the box is
// then the square of that side around the position (z of the position on
// both corners). Until it is attached the box is whatever it was (a new
// point's box is the single point (0, 0, 0); moves carry it along).
//
// What does not apply. Resizing and a stroke thickness are ignored (no
// thickness record is ever made, so the box has no stroke margin); length,
// surface and volume are 0; there are no handles.
//
// Copies carry the style, the box and the position; they start without a
// view and with symbol_size 0 until they are attached.
//
// Drawing. Every device derives the symbol from the box converted to device
// units: the raster image, the metafile and the screen draw the pixel
// symbol (kel_pixel_symbol, geometry/devices/figures.h), PostScript,
// PDF and SWF the vector symbol. The screen first refreshes a stale symbol
// size when the view does not refresh its points itself. The Win32 device
// (kind 2) draws nothing.
#pragma once

#include "geometry/objects/vect_object.h"

class kel_vpoint : public kel_vect_object {
public:
    kel_vpoint() = default;

    // The base's copy (style and box), then the other's position;
    // symbol_size is not copied. False only when the base copy fails.
    bool assign(const kel_vpoint* other);

    kel_vpoint* clone() const override;
    // Out is the position when the probe is within the view's pick length
    // of it in x and in y (borders included; the probe's z plays no part).
    // False, out untouched, otherwise or when the point is not shown.
    bool snap_to_vertex(const kel_vector& point, kel_vector& out) const override;
    int get_handle_count() const override { return 0; }
    // The position, whatever the index.
    kel_vector* get_handle(int index) override;

    // ---- drawing (vpoint_draw.cpp)
    void paint(kel_painter& painter) override;
    // A circle of radius 0.7 x the symbol size around the position, drawn
    // with 0-width pens in the view's highlight colours (the pen width and
    // style of the other objects' highlight are not used).
    void draw_screen_highlight(kel_screen_device* dc) override;

    kel_vector get_anchor_point() const override { return position; }
    // Ignored: a point has no stroke margin.
    void set_thickness(double width) override;
    // The base's attachment, then the symbol size and box of the view.
    void set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) override;
    // symbol_size := the view's pick length; the box the square around the
    // position. Nothing when the point is not shown.
    void update_scale_dependent_bounds() override;

    bool is_point() const override { return true; }

    // The position lands on the point; the box follows by the same
    // displacement.
    void move_to(const kel_vector& point) override;
    void translate(const kel_vector& delta) override;
    // move_to the centre of the box (z included); the size is kept.
    void fit_into_box(const kel_bounds& box) override;
    void set_size(double width, double height) override;
    void set_size_centred(double width, double height) override;
    void move_centre_to(const kel_vector& point) override { move_to(point); }

    kel_vector position;
    // The view's pick length as last taken; 0 until attached.
    double symbol_size = 0.0;
};
