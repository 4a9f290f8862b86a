// The fixture page of rectangles, point symbols and arcs: a row of legend
// swatches (solid, two-way hatch, dot screen, linear and radial gradients,
// dashed and thick outlines), point markers of every symbol kind (cross,
// diamond, both), ellipses (filled, turned, hatched, graded), open arcs
// and a pie chart of five sectors beside a half-pie. World units are
// device units on a 480 x 320 page.
#pragma once

#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vrect.h"

namespace figures_page {

// The size serves both as world extent and as device size, so changing it moves the edge for every
// position written as a number below.
constexpr int width = 480;
constexpr int height = 320;

inline kel_bounds world() { return kel_bounds({0, 0, 0}, {double(width), double(height), 0}); }

inline const kel_color* rgb(int r, int g, int b) {
    // The casts keep the low eight bits only, so each channel must lie in 0 to 255; 256 would turn
    // into 0.
    return kel_color_pool_get_rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                  static_cast<std::uint8_t>(b));
}

// A width of 0 asks for a hairline.
inline void outline(kel_vect_object* o, double width_, const kel_color* c) {
    o->set_thickness(width_);
    o->set_stroke_color(c);
}

inline void hatch(kel_vect_object* o, bool dots) {
    auto h = kel_make<kel_ghatch>();
    // Dots need only the first family, at 30 degrees, together with the last argument 1. Otherwise
    // two families cross, at 45 and 0 degrees.
    if (dots) {
        h->add_line1(4.0f);
        h->add_line1(3.0f);
    } else {
        h->add_line1(5.0f);
        h->add_line1(2.01f);
        h->add_line2(6.0f);
        h->add_line2(1.01f);
    }
    o->set_hatch(dots ? 30 : 45, 0, h->desc_list1, h->desc_list2, dots ? 1 : 0);
}

inline void gradient(kel_vect_object* o, std::int16_t kind) {
    auto g = kel_make<kel_ggrad>();
    // Positions and colours are numbered from 1 and pair up by number. If one is refused the
    // object is left without a gradient, and the page is still built.
    if (!g->positions->set_double(1, 0.0) || !g->positions->set_double(2, 1.0) ||
        !g->colors->set_color(1, rgb(255, 240, 180)) || !g->colors->set_color(2, rgb(200, 90, 30)))
        return;
    o->set_gradient(kind, {0.2, -0.1, 0}, g->positions, g->colors);
}

inline void dash(kel_vect_object* o) {
    auto d = kel_make<kel_gdash>();
    d->add_length(3.0f);
    d->add_length(6.0f);
    o->set_dash(d->desc_list);
}

inline kel_vrect* swatch(double x, double y) {
    kel_vrect* r = kel_create<kel_vrect>();
    // The point x, y is the lower left corner, as world y runs upwards. Swatches placed 70 apart
    // leave gaps of 10.
    r->fit_into_box(kel_bounds({x, y, 0}, {x + 60, y + 40, 0}));
    return r;
}

inline kel_varc* ellipse(double cx, double cy, double rx, double ry, double start = 0, double end = 360) {
    kel_varc* a = kel_create<kel_varc>();
    (void)a->set_radii(rx, ry);
    (void)a->set_angles(start, end);
    a->move_to({cx, cy, 0});
    return a;
}

// The objects of the page, styled; the caller owns them.
inline std::vector<kel_vect_object*> make_objects() {
    std::vector<kel_vect_object*> out;
    const kel_color* dark = rgb(40, 40, 40);

    // Swatches along the top.
    kel_vrect* solid = swatch(10, 260);
    solid->set_fill_color(rgb(203, 24, 29));
    outline(solid, 0, dark);
    kel_vrect* hatched = swatch(80, 260);
    hatched->set_fill_color(rgb(30, 60, 160));
    hatch(hatched, false);
    outline(hatched, 0, dark);
    kel_vrect* dotted = swatch(150, 260);
    dotted->set_fill_color(rgb(20, 110, 40));
    hatch(dotted, true);
    outline(dotted, 0, dark);
    kel_vrect* graded = swatch(220, 260);
    gradient(graded, 1);
    outline(graded, 0, dark);
    kel_vrect* radial = swatch(290, 260);
    gradient(radial, 3);
    outline(radial, 0, dark);
    kel_vrect* dashed = swatch(360, 260);
    dashed->set_fill_color(rgb(252, 174, 145));
    outline(dashed, 0, rgb(0, 0, 120));
    dash(dashed);
    kel_vrect* thick = swatch(420, 262);
    // At the full width of 60 this swatch would end at 420 + 60 = 480, the edge of the page; the
    // smaller size leaves room for the outline of 6.
    thick->set_size(50, 36);
    thick->set_fill_color(rgb(254, 229, 217));
    outline(thick, 6, rgb(120, 20, 20));
    out.insert(out.end(), {solid, hatched, dotted, graded, radial, dashed, thick});

    // Point markers: cross, diamond, both, in rows.
    for (int i = 0; i < 12; ++i) {
        kel_vpoint* p = kel_create<kel_vpoint>();
        p->move_to({20.0 + 35 * i, 230, 0});
        // Stroke draws the cross and fill the diamond, so i % 3 gives cross, diamond, both in
        // turn. figures_page_test.cpp looks for the markers by this same rule and by the positions
        // 20 + 35 i at height 230, so the two must change together.
        if (i % 3 != 1) p->set_stroke_color(rgb(200, 0, 0));
        if (i % 3 != 0) p->set_fill_color(rgb(0, 0, 200));
        out.push_back(p);
    }

    // Ellipses.
    kel_varc* filled = ellipse(50, 160, 40, 25);
    filled->set_fill_color(rgb(251, 106, 74));
    outline(filled, 2, dark);
    kel_varc* turned = ellipse(140, 160, 40, 15);
    turned->rotation = 35;
    // The angle is written straight into the field, so the bounds have to be renewed by hand to
    // fit the turned shape.
    turned->update_bounds();
    turned->set_fill_color(rgb(120, 180, 220));
    outline(turned, 4, rgb(20, 40, 90));
    kel_varc* hatched_ellipse = ellipse(230, 160, 40, 30);
    hatched_ellipse->set_fill_color(rgb(30, 60, 160));
    hatch(hatched_ellipse, false);
    outline(hatched_ellipse, 1, dark);
    kel_varc* graded_circle = ellipse(320, 160, 32, 32);
    gradient(graded_circle, 3);
    outline(graded_circle, 0, dark);
    kel_varc* circle_symbol = ellipse(400, 160, 12, 12);
    circle_symbol->set_fill_color(rgb(20, 110, 40));
    outline(circle_symbol, 0, dark);
    out.insert(out.end(), {filled, turned, hatched_ellipse, graded_circle, circle_symbol});

    // Open arcs.
    kel_varc* arc1 = ellipse(60, 60, 45, 30, 20, 250);
    arc1->open = true;
    arc1->set_fill_color(rgb(255, 0, 0));  // never filled
    outline(arc1, 5, rgb(60, 60, 160));
    // The end is given as 470, not 110, to keep it above the start: the arc sweeps 270 degrees
    // through the zero direction.
    kel_varc* arc2 = ellipse(160, 60, 40, 40, 200, 470);
    arc2->open = true;
    outline(arc2, 0, rgb(0, 0, 0));
    dash(arc2);
    out.insert(out.end(), {arc1, arc2});

    // A pie of five sectors and a half-pie with a hatch.
    const double shares[] = {0.3, 0.25, 0.2, 0.15, 0.1};
    const kel_color* colours[] = {rgb(203, 24, 29), rgb(251, 106, 74), rgb(252, 174, 145), rgb(30, 60, 160),
                                  rgb(20, 110, 40)};
    // The shares add up to 1, so the sectors run from 90 round to 450 and close the circle without
    // gap or overlap.
    double start = 90;
    for (int i = 0; i < 5; ++i) {
        const double end = start + 360 * shares[i];
        // A start of 360 or more is brought back by one turn and the end is counted from it: the
        // fourth sector, 360 to 414, becomes 0 to 54, and the fifth, 414 to 450, becomes 54 to 90.
        kel_varc* sector = ellipse(300, 60, 50, 50, start >= 360 ? start - 360 : start,
                                   (start >= 360 ? start - 360 : start) + 360 * shares[i]);
        sector->set_fill_color(colours[i]);
        outline(sector, 1, rgb(255, 255, 255));
        out.push_back(sector);
        // Carries on from the angle before reduction, so the next sector begins exactly where this
        // one ended.
        start = end;
    }
    kel_varc* half = ellipse(420, 50, 45, 35, 0, 180);
    half->set_fill_color(rgb(120, 60, 20));
    hatch(half, false);
    outline(half, 2, dark);
    out.push_back(half);
    // The list holds 32 objects: 7 swatches, 12 markers, 5 ellipses, 2 open arcs, 5 sectors and
    // the half-pie. The page test expects one placed sprite for each in the SWF movie.
    return out;
}

}  // namespace figures_page
