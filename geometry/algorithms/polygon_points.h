// Small helpers the polygon algorithms share: the distinct vertices of a
// closed outline as world positions, and a quick box test that turns away
// points no tolerant containment test could accept.
#pragma once

#include <cmath>
#include <vector>

#include "geometry/objects/vpoly.h"

// World positions of vertices 0 to count - 2 (the closing point left out);
// empty below 2 points.
inline std::vector<kel_vector> kel_polygon_vertices(const kel_vpoly& p) {
    std::vector<kel_vector> v;
    const std::uint32_t n = p.count() < 2 ? 0 : p.count() - 1;
    v.reserve(n);
    const kel_vector* s = p.points();
    for (std::uint32_t k = 0; k < n; ++k) v.push_back(k == 0 ? s[0] : s[0].plus(s[k]));
    return v;
}

// The box of an outline (its bounds, which hold every point) grown by twice
// the tolerance of the scale: a point outside it is neither inside the
// outline nor on it.
class kel_polygon_box {
public:
    kel_polygon_box(const kel_vpoly& p, double scale) : box_(p.bounds) {
        const double t = 2 * std::fabs(scale) * kel_relative_tolerance;
        box_.min.x -= t;
        box_.min.y -= t;
        box_.max.x += t;
        box_.max.y += t;
    }
    bool may_hold(const kel_vector& q) const {
        return q.x >= box_.min.x && q.x <= box_.max.x && q.y >= box_.min.y && q.y <= box_.max.y;
    }

private:
    kel_bounds box_;
};
