// Polygons for the tests of the polygon algorithms, built from coordinate
// lists, and readers of their points back.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "base/containers/list.h"
#include "base/system/object.h"
#include "geometry/algorithms/shared_borders.h"
#include "geometry/objects/vpoly.h"

namespace poly_test {

using xy = std::pair<double, double>;

// A polygon through the points, closed with a copy of the first unless the
// list already ends on it.
inline kel_owned<kel_vpoly> polygon(const std::vector<xy>& points) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    for (const xy& q : points) (void)p->add_point({q.first, q.second, 0});
    if (!points.empty() && points.front() != points.back()) (void)p->add_point({points[0].first, points[0].second, 0});
    return p;
}

// The same, owned by the caller as a raw pointer (for lists that take
// their objects).
inline kel_vpoly* new_polygon(const std::vector<xy>& points) { return polygon(points).release(); }

// Every stored point as world (x, y), the closing point included.
inline std::vector<xy> points_of(const kel_vpoly& p) {
    std::vector<xy> out;
    for (std::uint32_t k = 0; k < p.count(); ++k) {
        const kel_vector v = p.get_point(k);
        out.emplace_back(v.x, v.y);
    }
    return out;
}

inline std::vector<std::int32_t> indices_of(const kel_list& list) {
    std::vector<std::int32_t> out;
    for (kel_list_node* n = list.first_node(); n; n = list.next_node(n)) out.push_back(kel_word_to_index(n->data));
    return out;
}

// A square of side s with its lower left corner at (x, y), counterclockwise
// from that corner.
inline std::vector<xy> square(double x, double y, double s = 1) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

}  // namespace poly_test
