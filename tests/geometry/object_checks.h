// Polylines made from world points and read back, and the checks the
// object tests make on points and boxes. A polyline whose points are
// refused fails the running test and holds the points it took.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/alloc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/test_objects.h"

namespace geometry_test {

using points = std::vector<kel_vector>;

inline kel_owned<kel_vpoly> make_poly(const points& ps) {
    kel_owned<kel_vpoly> p = kel_make<kel_vpoly>();
    EXPECT_TRUE(p->add_points(ps.data(), static_cast<std::uint32_t>(ps.size())));
    return p;
}

// The points in world coordinates (the polyline stores offsets).
inline points world_points(const kel_vpoly& p) {
    points out;
    for (std::uint32_t i = 0; i < p.count(); ++i) out.push_back(p.get_point(i));
    return out;
}

inline void expect_points(const kel_vpoly& p, const points& expected, const std::string& what = "") {
    const points got = world_points(p);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-12) << what << " point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-12) << what << " point " << i;
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-12) << what << " point " << i;
    }
}

// A flat box from its corners.
inline kel_bounds bounds_2d(double x0, double y0, double x1, double y1) { return kel_bounds({x0, y0, 0}, {x1, y1, 0}); }

// The box's corners in x and y, to the last bits (EXPECT_DOUBLE_EQ).
inline void expect_box(const kel_bounds& b, double x0, double y0, double x1, double y1, const std::string& what = "") {
    EXPECT_DOUBLE_EQ(b.min.x, x0) << what;
    EXPECT_DOUBLE_EQ(b.min.y, y0) << what;
    EXPECT_DOUBLE_EQ(b.max.x, x1) << what;
    EXPECT_DOUBLE_EQ(b.max.y, y1) << what;
}

// The box's corners in x and y, within 1e-9.
inline void expect_box_near(const kel_bounds& b, double x0, double y0, double x1, double y1,
                            const std::string& what = "") {
    EXPECT_NEAR(b.min.x, x0, 1e-9) << what;
    EXPECT_NEAR(b.min.y, y0, 1e-9) << what;
    EXPECT_NEAR(b.max.x, x1, 1e-9) << what;
    EXPECT_NEAR(b.max.y, y1, 1e-9) << what;
}

// A list that owns its objects for the length of a test.
struct owned_list {
    owned_list() : list(kel_make<kel_vect_list>()) {}
    ~owned_list() {
        if (list) list->delete_all();
    }
    owned_list(const owned_list&) = delete;
    owned_list& operator=(const owned_list&) = delete;
    test_box* add(double x0, double y0, double x1, double y1) {
        test_box* o = kel_create<test_box>(x0, y0, x1, y1);
        list->append(o);
        return o;
    }
    kel_vect_list* operator->() const { return list.get(); }
    kel_owned<kel_vect_list> list;
};

}  // namespace geometry_test
