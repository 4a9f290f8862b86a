// Arrows: the flows of a flow map, the vectors of a vector map, the arrows
// of their legends and the orientation mark of a page.
//
// Model. An arrow is a polygon (kel_vpoly) whose closed outline is built
// from a few parameters: a start and an end point, a margin left free at
// both ends (measured along the arrow), a shaft width, a head whose width is
// head_factor x the shaft width and whose length is head_ratio x the length
// between the margins, and a bend. With a bend the shaft is a band along an
// arc of a circle; between two equal points the arrow is a loop. Once built
// the outline is an ordinary polygon: drawing on every device, hit tests,
// measures and vertex editing are the polygon's. The parameters and the key
// points of the last construction are kept so that the outline can be
// built again; read them freely, change the parameters through set_shape,
// set_points and set_bend, which rebuild the outline.
//
// Sides. u is the unit direction from start to end and n = (-u.y, u.x) its
// left normal; left and right are the sides of n and -n. A positive bend
// bulges to the left. Angles of a curved arrow are taken about its centre,
// counter-clockwise; the arrow runs counter-clockwise when tip_angle >
// start_angle, and then its left side is the inner one.
//
// Bend. With bend_is_distance on, bend is the signed distance of the arc's
// middle from the chord; off, the signed radius of the arc, raised to half
// the chord when smaller (the shorter arc of that radius is drawn). A
// curved build in radius mode stores the arc it made as a distance and
// switches the mode on, so that building again (new points, the same bend
// replayed by an undo) gives the same arc rather than reading that distance
// as a radius.
//
// Outline. A straight arrow has 8 points (tail, shaft, head, tip, back to
// the tail); a curved one runs along 40 points on each edge: 87 points
// counter-clockwise, 88 clockwise, 46 or 47 when the inner edge is left
// out because the head covers it.
//
// Tolerance. Comparisons use the scale s = |start| + |end| (the points'
// distances from the origin). A curve whose radius exceeds 6 s is drawn
// straight, and so is a curved head that cannot be fitted onto the band.
// Ends closer than that tolerance (ends_meet) are one point: the arrow is
// a loop through it, given a bend of s / 50 when it has none. The loop
// is meant for an arrow from a place to itself; a caller whose arrow is
// merely too short (a tiny value far from the origin) passes it over
// rather than let it become a loop (geometry/objects/varrow_set.h).
//
// Moving and sizing. move_to, translate, fit_into_box and the resizing
// operations built on them move and scale the outline as for any polygon,
// and carry the parameters along (start and end mapped like the outline,
// margin, width and bend scaled), so that the next rebuild gives the arrow
// where it now stands. Editing single vertices changes the outline only.
//
// Failures. Nothing is refused: head values are clamped, negative margin and
// width made positive, a margin too long for the arrow shortened. Points or
// values that are not finite leave the arrow without outline.
#pragma once

#include <cstdint>

#include "geometry/objects/vpoly.h"

class kel_varrow : public kel_vpoly {
public:
    kel_varrow() = default;

    // Stores the parameters and rebuilds: margin and width as their
    // absolute values, the low byte of bend_meaning (non-zero: the bend is
    // a distance), head_factor clamped to [1, 5] and head_ratio to [0, 1].
    void set_shape(const kel_vector& start, const kel_vector& end, double margin, int bend_meaning, double bend,
                   double width, double head_factor, double head_ratio);
    // New start and end points, the other parameters kept; rebuilds.
    void set_points(const kel_vector& start, const kel_vector& end);
    // A new bend in the current meaning; rebuilds.
    void set_bend(double bend);
    // Builds the outline again from the parameters.
    void rebuild();
    // The two points are one to an arrow (within |start| + |end| x 1e-10):
    // an arrow between them is built as a loop.
    static bool ends_meet(const kel_vector& start, const kel_vector& end) {
        return start.nearly_equals(end, start.length() + end.length());
    }

    // Polygon part, then every parameter and key point of the other.
    bool assign(const kel_varrow& other);
    kel_varrow* clone() const override;
    // The middle of the straight arrow, or the middle of the drawn arc on its
    // centre line.
    kel_vector get_anchor_point() const override;
    bool is_arrow() const override { return true; }

    void move_to(const kel_vector& point) override;
    void fit_into_box(const kel_bounds& box) override;

    // ---- parameters
    kel_vector start_point;
    kel_vector end_point;
    double bend = 0.0;
    bool bend_is_distance = true;
    double margin = 0.0;
    double width = 0.0;
    double head_factor = 2.0;
    double head_ratio = 0.1;

    // ---- key points and angles of the last construction
    // Centre of the bend circle; the middle of a straight arrow.
    kel_vector centre;
    kel_vector left_head_corner;
    kel_vector right_head_corner;
    // Where the shaft's edges meet the head's base.
    kel_vector left_shaft_end;
    kel_vector right_shaft_end;
    // The tail's corners: left and right on a straight arrow, outer and
    // inner edge on a curved one.
    kel_vector tail_corner_a;
    kel_vector tail_corner_b;
    kel_vector tip;
    // Degrees about the centre.
    double start_angle = 0.0;
    double tip_angle = 90.0;
    double left_end_angle = 79.0;
    double right_end_angle = 81.0;
    // Radius of a curved arrow's centre line; 0 when straight.
    double radius = 0.0;
    // The curved outline leaves out the inner edge's arc.
    bool inner_arc_dropped = false;

private:
    // The constructions: the key points, angles and radius for the current
    // parameters (which they may adjust, as the rebuild does); the outline
    // is not touched.
    void construct();
    void build_straight(double L, const kel_vector& u, const kel_vector& n);
    void build_curved(double L, const kel_vector& u, const kel_vector& n);
    // The headless band of a curved arrow.
    void build_band(bool ccw, double A, double Bt);
    // False when the head cannot be fitted onto the band.
    bool build_curved_head(bool ccw, double A, double Bt);
    // The outline points of the last construction, appended.
    void append_outline();
    double scale() const { return start_point.length() + end_point.length(); }
};
