/*
 * Builds an arrow, straight or bent along a circle, as the outline of a polygon. The setters store
 * the inputs and call rebuild, which clears the old points, lets construct work out the key points
 * and angles, and has append_outline join them into a closed figure. construct tries the curved
 * forms where the bend asks for them and falls back to the straight one when they cannot be made.
 * It also rewrites inputs such as the bend and the margin, so the fields afterwards describe the
 * arrow as built. Stored angles are in degrees and may exceed 360, since their order tells which
 * way the arrow turns.
 */
#include "geometry/objects/varrow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using std::numbers::pi;
constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr int arc_points = 40;

double degrees(double radians) { return radians * 180.0 / pi; }
double radians(double degrees) { return degrees * pi / 180.0; }

kel_vector unit_at(double angle) { return {std::cos(angle), std::sin(angle), 0.0}; }

// The direction of the vector in radians, raised by 2 pi when negative.
double positive_angle(const kel_vector& v) {
    const double a = v.angle();
    return a < 0 ? a + two_pi : a;
}

// The angle, or the angle + 2 pi, lies in [lo, hi].
bool in_range_or_next_turn(double angle, double lo, double hi) {
    // Directions from angle() can be a turn below limits that were raised by 2 pi: -10 degrees
    // lies within 315 to 360 because it is also 350.
    return (angle >= lo && angle <= hi) || (angle + two_pi >= lo && angle + two_pi <= hi);
}

// 40 points of the circle about c at angles first + i * step. The first is
// a key point of the construction that lies there: it is taken as it is, so
// that the two are one point rather than two a rounding apart, which would
// make a tiny fold in the outline.
void append_arc(std::vector<kel_vector>& out, const kel_vector& start, const kel_vector& c, double r, double first,
                double step) {
    out.push_back(start);
    // The sign of the step sets the direction. The loop stops one step before the far end, so the
    // caller must append that end itself.
    for (int i = 1; i < arc_points; ++i) out.push_back(c.plus(unit_at(first + i * step) * r));
}

}  // namespace

// ------------------------------------------------------------ parameters

void kel_varrow::set_shape(const kel_vector& start, const kel_vector& end, double margin_, int bend_meaning,
                           double bend_, double width_, double head_factor_, double head_ratio_) {
    start_point = start;
    end_point = end;
    margin = std::fabs(margin_);
    // Only the low byte counts, so 256 means a radius just as 0 does. Any other low byte makes the
    // bend a distance from the chord.
    bend_is_distance = static_cast<std::uint8_t>(bend_meaning & 0xff) != 0;
    bend = bend_;
    width = std::fabs(width_);
    head_factor = head_factor_ < 1.0 ? 1.0 : head_factor_ > 5.0 ? 5.0 : head_factor_;
    head_ratio = head_ratio_ < 0.0 ? 0.0 : head_ratio_ > 1.0 ? 1.0 : head_ratio_;
    rebuild();
}

void kel_varrow::set_points(const kel_vector& start, const kel_vector& end) {
    start_point = start;
    end_point = end;
    rebuild();
}

void kel_varrow::set_bend(double bend_) {
    // The new value is read with the meaning the last construction left in bend_is_distance, and
    // for an arrow with separate ends that meaning is a distance.
    bend = bend_;
    rebuild();
}

void kel_varrow::rebuild() {
    // append_outline adds to the polygon's points, so the old ones go first, and it reads the
    // corners and angles that construct leaves in the fields.
    clear_points();
    construct();
    append_outline();
}

// ------------------------------------------------------------ constructions

void kel_varrow::construct() {
    const double s = scale();
    const double L = end_point.minus(start_point).length();
    kel_vector u{1.0, 0.0, 0.0};
    kel_vector n{0.0, 1.0, 0.0};
    const bool loop = ends_meet(start_point, end_point);
    if (loop) {
        // A loop has no chord to fall back on as a straight arrow, so a bend of nearly zero is
        // replaced by a small circle.
        if (kel_nearly_equal(bend, 0.0, s)) bend = s / 50.0;
    } else {
        u = end_point.minus(start_point) / L;
        n = u.perpendicular();
        // No circle through both ends has a radius below half their distance, so a smaller one is
        // raised to the half circle: with L = 10, 3 becomes 5. A radius of exactly 0 takes the
        // negative side and becomes -5.
        if (!bend_is_distance && std::fabs(bend) < L / 2) bend = bend > 0 ? L / 2 : -L / 2;
    }
    // A head ratio of 1 leaves no shaft that could bend, so such an arrow is built straight,
    // unless it is a loop.
    if (kel_nearly_equal(bend, 0.0, s))
        build_straight(L, u, n);
    else if (!kel_nearly_equal(head_ratio, 1.0, s) || loop)
        build_curved(L, u, n);
    else
        build_straight(L, u, n);
}

void kel_varrow::build_straight(double L, const kel_vector& u, const kel_vector& n) {
    // Margins that would meet in the middle are cut so that a twentieth of the length remains:
    // with L = 10 and a margin of 6, each becomes 4.75 and 0.5 is left for the arrow.
    if (L / 2 <= margin) margin = 0.95 * L / 2;
    // A zero bend marked as a distance is how append_outline and get_anchor_point recognise a
    // straight arrow, so the two fields must be set together.
    radius = 0.0;
    bend = 0.0;
    bend_is_distance = true;
    centre = start_point.plus(end_point) / 2.0;
    start_angle = degrees(start_point.minus(centre).angle());
    if (start_angle < 0) start_angle += 360.0;
    tip_angle = start_angle + 180.0;

    // Here h is half the shaft's width, k half the head's, and H the head's length. L = 10, margin
    // 1, width 2, head factor 2 and head ratio 0.25 give h = 1, k = 2 and H = 2.
    const double h = width / 2;
    const double k = head_factor * width / 2;
    const double H = head_ratio * (L - 2 * margin);
    tail_corner_a = start_point + margin * u + h * n;
    tail_corner_b = start_point + margin * u - h * n;
    tip = end_point - margin * u;
    left_shaft_end = tip - H * u + h * n;
    right_shaft_end = tip - H * u - h * n;
    if (kel_nearly_equal(head_ratio, 0.0, scale())) {
        left_head_corner = left_shaft_end;
        right_head_corner = right_shaft_end;
    } else {
        left_head_corner = tip - H * u + k * n;
        right_head_corner = tip - H * u - k * n;
    }
}

void kel_varrow::build_curved(double L, const kel_vector& u, const kel_vector& n) {
    const bool loop = ends_meet(start_point, end_point);
    const kel_vector M = start_point.plus(end_point) / 2.0;
    kel_vector P;  // the bulge: the middle of the arc
    if (loop) {
        // For a loop the bend as a distance spans the whole circle, hence the halving. The circle
        // stands on the start point, towards n, which construct left as (0, 1).
        radius = std::fabs(bend);
        if (bend_is_distance) radius /= 2;
        centre = start_point + radius * n;
    } else if (!bend_is_distance) {
        // B is the distance from the chord's middle to the centre. With L = 8 and a radius of 5, B
        // = 3, so the bulge lies 2 from the chord and the bend becomes 2. The max guards the root
        // against rounding when the radius is just L / 2.
        const double B = std::sqrt(std::max(0.0, bend * bend - L * L / 4));
        if (bend > 0) {
            radius = bend;
            centre = M - B * n;
            P = centre + radius * n;
            bend = radius - B;
        } else {
            radius = -bend;
            centre = M + B * n;
            P = centre - radius * n;
            bend = B - radius;
        }
        // The bend now holds the arc's distance from the chord, and says so.
        bend_is_distance = true;
    } else {
        P = M + bend * n;
        // The circle through both ends and the bulge: L = 8 and a bend of 2 give (16 + 4) / 4 = 5.
        // A bend of 8 also gives 5, this time with more than half the circle as the arc.
        radius = P.minus(start_point).squared_length() / (2 * std::fabs(bend));
        centre = bend > 0 ? P - radius * n : P + radius * n;
    }
    // An arc this flat is built as a straight arrow, which also sets the stored bend to 0.
    if (radius > 6 * scale()) {
        build_straight(L, u, n);
        return;
    }

    double sa, ta;  // radians during the construction
    if (loop) {
        // Both values name the lowest point of the circle, a full turn apart; their order makes a
        // positive bend run clockwise and a negative one counter-clockwise.
        if (bend > 0) {
            sa = 3 * pi / 2;
            ta = -pi / 2;
        } else {
            sa = -pi / 2;
            ta = 3 * pi / 2;
        }
    } else {
        // One end is raised by a turn when the bulge lies outside the span. With sa = 350, ta = 10
        // and the bulge at 0 degrees, ta becomes 370: 20 degrees counter-clockwise instead of 340
        // clockwise.
        sa = positive_angle(start_point.minus(centre));
        ta = positive_angle(end_point.minus(centre));
        const double w = positive_angle(P.minus(centre));
        // The arc from sa to ta must pass through the bulge.
        if (ta > sa) {
            if (w < sa || w > ta) sa += two_pi;
        } else if (w < ta || w > sa) {
            ta += two_pi;
        }
    }
    const bool ccw = ta > sa;

    const double half_length = std::fabs(ta - sa) * radius / 2;
    if (half_length <= margin) margin = 0.95 * half_length;

    // Dividing by the radius turns the margin into an angle, taken off at both ends: a margin of 1
    // on a radius of 5 is 0.2 radians.
    const double D = margin / radius;
    const double A = ccw ? sa + D : sa - D;
    const double Bt = ccw ? ta - D : ta + D;
    // Without a head the band simply ends across the arc. A head that cannot be fitted to the arc
    // makes build_curved_head return false, and the arrow is built straight.
    if (kel_nearly_equal(head_ratio, 0.0, scale()))
        build_band(ccw, A, Bt);
    else if (!build_curved_head(ccw, A, Bt))
        build_straight(L, u, n);
}

void kel_varrow::build_band(bool ccw, double A, double Bt) {
    const double ro = radius + width / 2;
    const double ri = radius - width / 2;
    tail_corner_a = centre + ro * unit_at(A);
    tail_corner_b = centre + ri * unit_at(A);
    // Seen along a counter-clockwise arrow the centre is on the left, so left is the inner edge
    // there and the outer edge for a clockwise one.
    left_shaft_end = centre + (ccw ? ri : ro) * unit_at(Bt);
    right_shaft_end = centre + (ccw ? ro : ri) * unit_at(Bt);
    left_head_corner = left_shaft_end;
    right_head_corner = right_shaft_end;
    tip = centre + radius * unit_at(Bt);
    start_angle = degrees(A);
    tip_angle = degrees(Bt);
    const double s = scale();
    const double lo = std::min(start_angle, tip_angle);
    const double hi = std::max(start_angle, tip_angle);
    // Brings a corner's direction onto the same turn as the arc: for an arc from 300 to 380
    // degrees, a corner measured at 20 becomes 380. Directions that already match an end are kept,
    // so that rounding cannot push them a turn away.
    auto end_angle = [&](const kel_vector& p) {
        double a = degrees(p.minus(centre).angle());
        if (!kel_nearly_equal(a, start_angle, s) && !kel_nearly_equal(a, tip_angle, s)) {
            if (a > hi)
                a -= 360.0;
            else if (a < lo)
                a += 360.0;
        }
        return a;
    };
    left_end_angle = end_angle(left_shaft_end);
    right_end_angle = end_angle(right_shaft_end);
}

bool kel_varrow::build_curved_head(bool ccw, double A, double Bt) {
    const double s = scale();
    const double ro = radius + width / 2;
    const double ri = radius - width / 2;
    const kel_vector origin{};
    // The head covers head_ratio of the arc between the margins.
    const double K = ccw ? Bt - (Bt - A) * head_ratio : Bt + (A - Bt) * head_ratio;

    // Points relative to the centre until the end.
    const kel_vector T = kel_nearly_equal(margin, 0.0, s) ? end_point.minus(centre) : radius * unit_at(Bt);
    const kel_vector Q = radius * unit_at(K);

    // Without width there are no edges to intersect with the circles; shaft ends and head corners
    // all fall on the middle arc at K.
    if (kel_nearly_equal(width, 0.0, s)) {
        tail_corner_a = centre + ro * unit_at(A);
        tail_corner_b = centre + ri * unit_at(A);
        tip = centre + radius * unit_at(Bt);
        left_shaft_end = right_shaft_end = left_head_corner = right_head_corner = centre + Q;
        start_angle = degrees(A);
        tip_angle = degrees(Bt);
        left_end_angle = right_end_angle = degrees(K);
        return true;
    }

    kel_vector N{0.0, 1.0, 0.0};
    // The head's base stands square to the straight line from Q to the tip, not to the arc. If the
    // two points coincide there is no such line, and the preset direction serves.
    if (!Q.nearly_equals(T, s)) N = T.minus(Q).perpendicular();
    N = N / N.length();
    const double k = head_factor * width / 2;
    kel_vector lhc = Q + k * N;
    kel_vector rhc = Q - k * N;

    // Directions seen from the tip: f to the left corner, h to the right
    // one, g to the middle of the head's base.
    double f = lhc.minus(T).angle();
    double h = rhc.minus(T).angle();
    double g = Q.minus(T).angle();
    // The three directions must rise from f through g to h. An arrow pointing along x may give
    // 135, 180 and -135 degrees, and the last becomes 225 below. If they still do not rise, the
    // curved head is given up.
    if (f <= g && g <= h) {
        if (g < 0 || f < 0) {
            f += two_pi;
            g += two_pi;
            h += two_pi;
        }
    } else {
        if (f < 0) f += two_pi;
        if (g < 0) g += two_pi;
        if (h < 0) h += two_pi;
        if (g < f || g > h) return false;
    }

    kel_vector lse, rse;  // the shaft ends, relative to the centre

    // Outer edge: the right side of a counter-clockwise arrow, the left of a
    // clockwise one.
    {
        kel_line_circle_hits meets = kel_intersect_line_circle(lhc, rhc, origin, ro, s);
        // These are references into meets, so they show the new hits once meets is assigned again
        // further down.
        const kel_vector& x1 = meets.first;
        const kel_vector& x2 = meets.second;
        const std::int16_t& count = meets.count;
        kel_vector* shaft_end = ccw ? &rse : &lse;
        kel_vector* corner = ccw ? &rhc : &lhc;
        // Only the half of the head's base on this edge's side counts, from the middle direction g
        // to the corner, so that a hit on the other half is not taken.
        const double lo = ccw ? g : f;
        const double hi = ccw ? h : g;
        bool found = false;
        if (count == 2) {
            for (const kel_vector& x : {x1, x2})
                if (in_range_or_next_turn(x.minus(T).angle(), lo, hi)) {
                    *shaft_end = x;
                    found = true;
                    break;
                }
        }
        if (!found) {
            // The base does not reach the circle on this side, as can happen with a head factor of
            // 1, whose corner is never farther out than ro. The head's side towards the tip is cut
            // instead, and corner and shaft end both move to that cut.
            meets = kel_intersect_line_circle(*corner, T, origin, ro, s);
            if (count != 2) return false;
            const kel_vector& nearer =
                x1.minus(*corner).squared_length() < x2.minus(*corner).squared_length() ? x1 : x2;
            *shaft_end = nearer;
            *corner = nearer;
        }
    }

    // Inner edge: the left side of a counter-clockwise arrow, the right of a
    // clockwise one. Left unresolved when the head's edges miss the inner
    // circle; the inner arc is then left out, and the shaft end takes the
    // head corner's place.
    bool unresolved = false;
    {
        // The block above may have moved the outer corner, and this line runs through the corner
        // as it now is.
        kel_line_circle_hits meets = kel_intersect_line_circle(lhc, rhc, origin, ri, s);
        const kel_vector& x1 = meets.first;
        const kel_vector& x2 = meets.second;
        const std::int16_t& count = meets.count;
        kel_vector* shaft_end = ccw ? &lse : &rse;
        kel_vector* corner = ccw ? &lhc : &rhc;
        const double lo = ccw ? f : g;
        const double hi = ccw ? g : h;
        bool found = false;
        const std::array<kel_vector, 2> hits{x1, x2};
        for (std::int16_t i = 0; i < count && i < 2; ++i)
            if (in_range_or_next_turn(hits[i].minus(T).angle(), lo, hi)) {
                *shaft_end = hits[i];
                found = true;
                break;
            }
        if (!found) {
            meets = kel_intersect_line_circle(*corner, T, origin, ri, s);
            if (count == 2) {
                const kel_vector& nearer =
                    x1.minus(*corner).squared_length() < x2.minus(*corner).squared_length() ? x1 : x2;
                *shaft_end = nearer;
                *corner = nearer;
            } else if (count == 1) {
                *shaft_end = x1;
                *corner = x1;
            } else {
                unresolved = true;
                *shaft_end = *corner;
            }
        }
    }

    tail_corner_a = centre + ro * unit_at(A);
    tail_corner_b = centre + ri * unit_at(A);
    tip = centre + radius * unit_at(Bt);
    left_shaft_end = centre + lse;
    right_shaft_end = centre + rse;
    left_head_corner = centre + lhc;
    right_head_corner = centre + rhc;
    start_angle = degrees(A);
    tip_angle = degrees(Bt);
    left_end_angle = degrees(lse.angle());
    right_end_angle = degrees(rse.angle());

    // The end angles brought onto the turn of the arc.
    const bool left_inside = tip_angle < start_angle ? left_end_angle > tip_angle && left_end_angle < start_angle
                                                     : left_end_angle > start_angle && left_end_angle < tip_angle;
    // Both ends are shifted together, with the left one deciding: for an arc from 300 to 400
    // degrees, a left end at 20 becomes 380.
    if (tip_angle != start_angle && !left_inside) {
        left_end_angle += 360.0;
        right_end_angle += 360.0;
    }

    auto within = [](double a, double lo, double hi) {
        return (a >= lo && a <= hi) || (a + 360 >= lo && a + 360 <= hi);
    };
    // The inner edge ends at the left shaft end when counter-clockwise and at the right one when
    // clockwise. If that end falls outside the span from tail to tip, there is no inner arc to
    // draw between them.
    inner_arc_dropped = unresolved || (ccw && !within(left_end_angle, start_angle, tip_angle)) ||
                        (!ccw && !within(right_end_angle, tip_angle, start_angle));

    if (left_end_angle < 0) left_end_angle += 360.0;
    if (right_end_angle < 0) right_end_angle += 360.0;
    return true;
}

// ------------------------------------------------------------ outline

void kel_varrow::append_outline() {
    thread_local std::vector<kel_vector> out;
    out.clear();
    if (bend == 0.0 && bend_is_distance) {
        out = {tail_corner_a, tail_corner_b,    right_shaft_end, right_head_corner,
               tip,           left_head_corner, left_shaft_end,  tail_corner_a};
    } else {
        const double a1 = radians(start_angle);
        const double a2 = radians(tip_angle);
        const double a3 = radians(left_end_angle);
        const double a4 = radians(right_end_angle);
        const double ro = radius + width / 2;
        const double ri = radius - width / 2;
        // The clockwise outline with both arcs is the longest: two arcs of 40 points and 8 single
        // ones.
        out.reserve(2 * arc_points + 8);
        out.push_back(tail_corner_a);
        if (a2 > a1) {
            if (!inner_arc_dropped) {
                double from = a1, to = a3;
                if (from > to)
                    to += two_pi;
                else if (to - from > two_pi && from >= two_pi)
                    from -= two_pi;
                append_arc(out, tail_corner_b, centre, ri, from, (to - from) / arc_points);
                out.push_back(left_shaft_end);
            }
            out.insert(out.end(), {left_head_corner, tip, right_head_corner, right_shaft_end});
            double from = a4, to = a1;
            if (from < to)
                from += two_pi;
            else if (from - to > two_pi && to >= two_pi)
                to -= two_pi;
            append_arc(out, right_shaft_end, centre, ro, from, -(from - to) / arc_points);
        } else {
            {
                // Clockwise, the outer arc runs with falling angles, so the start must be the
                // larger: from 10 to 350 degrees becomes 370 to 350, in 40 steps of half a degree.
                double from = a1, to = a3;
                if (from < to)
                    from += two_pi;
                else if (from - to > two_pi && from >= two_pi)
                    from -= two_pi;
                append_arc(out, tail_corner_a, centre, ro, from, -(from - to) / arc_points);
            }
            out.insert(out.end(), {left_shaft_end, left_head_corner, tip, right_head_corner});
            if (!inner_arc_dropped) {
                out.push_back(right_shaft_end);
                // The way back along the inner edge runs with rising angles, so here the end is
                // raised instead.
                double from = a4, to = a1;
                if (to < from)
                    to += two_pi;
                else if (to - from > two_pi && to >= two_pi)
                    to -= two_pi;
                append_arc(out, right_shaft_end, centre, ri, from, (to - from) / arc_points);
            }
            out.push_back(tail_corner_b);
        }
        out.push_back(tail_corner_a);
    }
    // One NaN or infinite coordinate discards the whole outline; after rebuild the arrow then has
    // no points, a state that move_to and fit_into_box test for.
    for (const kel_vector& p : out)
        if (!kel_is_finite(p)) return;
    (void)add_points(out.data(), static_cast<std::uint32_t>(out.size()));
}

// ------------------------------------------------------------ copies

bool kel_varrow::assign(const kel_varrow& other) {
    if (&other == this) return true;
    if (!kel_vpoly::assign(other)) return false;
    // The results of the construction are copied as well as the inputs, so nothing is built again.
    // A field added to the class must be added here too, or clone will lose it.
    start_point = other.start_point;
    end_point = other.end_point;
    bend = other.bend;
    bend_is_distance = other.bend_is_distance;
    margin = other.margin;
    width = other.width;
    head_factor = other.head_factor;
    head_ratio = other.head_ratio;
    centre = other.centre;
    left_head_corner = other.left_head_corner;
    right_head_corner = other.right_head_corner;
    left_shaft_end = other.left_shaft_end;
    right_shaft_end = other.right_shaft_end;
    tail_corner_a = other.tail_corner_a;
    tail_corner_b = other.tail_corner_b;
    tip = other.tip;
    start_angle = other.start_angle;
    tip_angle = other.tip_angle;
    left_end_angle = other.left_end_angle;
    right_end_angle = other.right_end_angle;
    radius = other.radius;
    inner_arc_dropped = other.inner_arc_dropped;
    return true;
}

kel_varrow* kel_varrow::clone() const {
    kel_varrow* copy = kel_create<kel_varrow>();
    if (!copy) return nullptr;
    if (!copy->assign(*this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

kel_vector kel_varrow::get_anchor_point() const {
    if (kel_nearly_equal(bend, 0.0, scale()) && bend_is_distance) return start_point.plus(end_point) / 2.0;
    // Halfway along the middle arc. The angles are averaged as stored, turns included: 300 and 380
    // give 340, whereas 300 and 20 would give 160, on the far side.
    return centre + radius * unit_at(radians((start_angle + tip_angle) / 2));
}

// ------------------------------------------------------------ moving, sizing

void kel_varrow::move_to(const kel_vector& point) {
    if (count() == 0) {
        kel_vpoly::move_to(point);
        return;
    }
    // The shift is measured on an outline point, so the construction follows what the polygon
    // really did, whatever part of it lands on the given point.
    const kel_vector before = get_point(0);
    kel_vpoly::move_to(point);
    const kel_vector d = get_point(0).minus(before);
    if (d == kel_vector_zero) return;
    // Every point of the construction moves with the outline; angles and
    // radius stay.
    for (kel_vector* p : {&start_point, &end_point, &centre, &left_head_corner, &right_head_corner, &left_shaft_end,
                          &right_shaft_end, &tail_corner_a, &tail_corner_b, &tip})
        *p = p->plus(d);
}

void kel_varrow::fit_into_box(const kel_bounds& box) {
    if (count() == 0) {
        kel_vpoly::fit_into_box(box);
        return;
    }
    // The boxes without stroke margin, as the polygon maps its points.
    const kel_bounds original = bounds;
    // shrink_bounds_by_stroke works on the bounds field, so the field is borrowed for both boxes
    // and restored before the polygon's own fit reads it.
    shrink_bounds_by_stroke();
    const kel_bounds old = bounds;
    bounds = box;
    shrink_bounds_by_stroke();
    const kel_bounds target = bounds;
    bounds = original;
    // A side without extent cannot be scaled, so its factor is 1 and its points only shift.
    const double sx = old.max.x > old.min.x ? (target.max.x - target.min.x) / (old.max.x - old.min.x) : 1.0;
    const double sy = old.max.y > old.min.y ? (target.max.y - target.min.y) / (old.max.y - old.min.y) : 1.0;
    auto map = [&](const kel_vector& p) {
        return kel_vector{target.min.x + sx * (p.x - old.min.x), target.min.y + sy * (p.y - old.min.y), p.z};
    };
    const kel_vector first = get_point(0);
    kel_vpoly::fit_into_box(box);
    // The polygon refuses a box it cannot map to finite points.
    const kel_vector expected = map(first);
    const kel_vector now = get_point(0);
    if (now.x != expected.x || now.y != expected.y) return;

    const kel_vector new_start = map(start_point);
    const kel_vector new_end = map(end_point);
    // Lengths along the arrow scale as its direction does, widths across it
    // so that the band keeps its share of the area; a loop, whose direction
    // means nothing, scales by the square root of the area factor.
    const double area = sx * sy;
    double along, across;
    if (start_point.nearly_equals(end_point, scale())) {
        along = across = std::sqrt(std::fabs(area));
    } else {
        const kel_vector u = end_point.minus(start_point);
        // For sx = 2 and sy = 3, an arrow along x gets along = 2 and across = 6 / 2 = 3; one along
        // y gets 3 and 2.
        const kel_vector su{sx * u.x, sy * u.y, 0.0};
        const double ul = std::hypot(u.x, u.y);
        along = ul > 0 ? std::hypot(su.x, su.y) / ul : std::sqrt(std::fabs(area));
        across = along > 0 ? std::fabs(area) / along : std::sqrt(std::fabs(area));
    }
    if (!kel_is_finite(new_start) || !kel_is_finite(new_end) || !std::isfinite(along) || !std::isfinite(across)) return;
    start_point = new_start;
    end_point = new_end;
    margin *= along;
    width *= across;
    // A mirrored arrow bulges to the other side.
    bend *= area < 0 ? -across : across;
    // Only the construction is renewed. The outline keeps the points the polygon has just mapped,
    // and rebuild here would replace them with a fresh circular shape.
    construct();
}
