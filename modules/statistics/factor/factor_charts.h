// The two charts of the factor analysis panels, built as vector objects
// without a window (a kel_wxdom shows the list as its one layer): the
// horizontal bar chart of the eigenvalues and the factor plane of two axes.
//
// Bar chart, for a view of W x H pixels: the world is (0, 0)-(1000, d) with
// d = 1000 H / (W - 20), shown in a device area of W - 20 by H. With
// c = 0.9 d, the bars and the equal gaps between them fill y from 100 to c:
// m bars of height h / (2m - 1) (h = c - 100), bar i (from 1, bottom up) at
// y = 100 + h 2(i - 1) / (2m - 1), x from 25, as long as
// 925 λ / L with L the first eigenvalue (0 when L = 0), named "prop_val"
// and the axis number, the largest eigenvalue on top; stroked red. Under
// them a scale from x = 25 to 950 at y = 64..80 with the texts "0", L / 2
// and L (5 integer digits, 3 decimals) at y = 24; when L = 0 one tick
// and one text. Nothing is built (false) for a view 20 pixels wide or
// less, or when c <= 100 (a view much wider than high).
//
// Factor plane: the world (0, 0)-(1000, 1000). Points of both sets share
// one x and one y scale: x maps to 25 + (x - xmin) 925 / (xmax - xmin), or
// 487.5 when all x are equal, and y alike (not isotropic). Two black axes
// crossing at the centre with arrow ticks at both ends, the labels "axis"
// a1 at (950, 419.25) and "axis" a2 at (448.5, 930.5) (height 39), then
// one blue point per variable (named by its id) and one red point per
// individual (its id and name), as the panels' caption says ("Red :
// entities ; Blue : data").
//
// Objects that cannot be made (memory) are left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/graphics/vector.h"

class kel_vect_list;

// Pixels of a bar view's width left out of its device area.
inline constexpr int tq_factor_bar_margin = 20;

struct tq_factor_bar_frame {
    kel_bounds extent;       // the world shown
    kel_bounds device_area;  // in pixels
};

// The bar chart into chart (which keeps what it is given); false, with
// nothing built, when the view is too narrow or too flat.
[[nodiscard]] bool tq_build_eigenvalue_chart(std::span<const double> eigenvalues, int view_width, int view_height,
                                             kel_vect_list& chart, tq_factor_bar_frame& frame);

// A point of the plane: its coordinates on the two axes and its labels.
struct tq_factor_point {
    double x = 0;
    double y = 0;
    std::string id;    // UTF-8
    std::string name;  // UTF-8; variables have none
};

struct tq_factor_plane_data {
    std::int32_t axis1 = 1;
    std::int32_t axis2 = 2;
    std::vector<tq_factor_point> variables;
    std::vector<tq_factor_point> individuals;
};

// The plane's world, a square of this side.
inline constexpr double tq_factor_plane_world = 1000;

// The plane's objects into chart, in the order above.
void tq_build_factor_plane(const tq_factor_plane_data& data, kel_vect_list& chart);

// Where a coordinate lands on the plane, given the range of all points.
double tq_factor_plane_place(double value, double low, double high);
