// The 3D scenes of the elevation module (tq_mod_3d::build_prisms and
// build_peaks, scene_3d.cpp) and the shapes they are built from.
//
// Heights. min and max are the numeric input's extremes, range = max - min;
// a value v stands at h = (v - min) x H / range, or at H when max and min are
// equal within the range (|a - b| <= |range| x 1e-10); H is map_height
// (automatic: the larger side of the map's box / 10 for prisms, x 0.5 for
// peaks).
//
// Prisms. Every closed polygon whose entity has a value gives its top
// (a copy raised by h, outlined in the stroke's colour, filled with the
// entity's class fill) and, with shadows on, its shadow (a copy at -H/100,
// black outline, the shadow's fill) and one wall polygon of five points per
// edge (shadow i-1, top i-1, top i, shadow i, shadow i-1), grey (127, 127,
// 127) without fill. No polygon at all: "err_mod_input_all_unavail" when
// no entity had a value, else "err_map_not_surf"; a stop fails without a
// message.
//
// Peaks. Every available cell of a square grid becomes the quadrilateral of
// its box, A (min x, min y), B (min x, max y), C (max x, max y), D (max x,
// min y), A, each corner at the height of the mean of the cell's value and
// of the values of those neighbours that share the corner (tq_grid_lattice
// finds them). A cell at or above mean + 2 (mean - min) of all the values
// is a peak when each existing neighbour, in the lattice's order, is lower
// and not equal within the range; without peaks the first cell at the
// maximum is labelled. A label (the value in the fixed form, trimmed) has
// anchor 3 above the projected vertex of greatest y, and the labels follow
// every polygon in the drawing. The identified cells are copied into the
// module's id_list (the web map); the drawn polygons lose their
// identifiers. A stop fails without a message and draws nothing.
//
// Camera and projection (kel_space::project_point). The picture's centre
// is the map's box moved right by 1.5 times its width; the camera looks at
// the centre of the scene's box; when it stands inside that box (relative
// to the centre) or the ray is automatic, the ray becomes 5 times the box's
// diagonal and stays automatic. Every polygon is projected once, sorted by
// tq_mod_3d_depth_compare (farthest first) and flattened into the drawing.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/graphics/vector.h"
#include "engine/module/results_view.h"

class kel_space;
class kel_vect_object;
class kel_vpoly;

// A peak label candidate: the raised cell and its value.
struct kel_peak_3d {
    const kel_vpoly* polygon = nullptr;
    double value = 0.0;
};

// Negative when a comes before b in drawing order: the smaller least depth
// (z of the box's min corner) first, then the smaller greatest depth; 0 for
// equal keys.
int tq_mod_3d_depth_compare(const kel_vect_object& a, const kel_vect_object& b);

// The eight neighbours of every cell of a square grid, found by lattice
// position: a cell's centre over the side of the first cell, rounded.
// Neighbour order: smaller x; larger y; larger x; smaller y; smaller x and
// larger y; larger x and larger y; larger x and smaller y; smaller x and
// smaller y. A neighbour is a 1-based map position, 0 where no cell lies.
class tq_grid_lattice {
public:
    enum side : std::uint8_t {
        left = 0,
        up = 1,
        right = 2,
        down = 3,
        left_up = 4,
        right_up = 5,
        right_down = 6,
        left_down = 7,
    };
    // The cells' boxes in map order. Cells of no area have no neighbours.
    explicit tq_grid_lattice(std::span<const kel_bounds> cells);
    // The neighbours of the cell at the 1-based position (all 0 beyond
    // the cells).
    const std::uint32_t* neighbours(std::uint32_t position) const;

private:
    std::vector<std::uint32_t> table_;  // 8 per cell
};

// The neighbours that share each corner of a cell (A, B, C, D as above),
// in the lattice's order.
inline constexpr tq_grid_lattice::side tq_corner_neighbours[4][3] = {
    {tq_grid_lattice::left, tq_grid_lattice::down, tq_grid_lattice::left_down},
    {tq_grid_lattice::left, tq_grid_lattice::up, tq_grid_lattice::left_up},
    {tq_grid_lattice::right, tq_grid_lattice::up, tq_grid_lattice::right_up},
    {tq_grid_lattice::right, tq_grid_lattice::down, tq_grid_lattice::right_down},
};

// The mean at corner k (0 to 3: A, B, C, D) of a cell of value v: the cell
// and those of its neighbours sharing the corner that have a value in the
// array, whatever their flags.
double tq_corner_mean(double v, const std::uint32_t* around, int k, const tq_values_view& values);

// Places the camera (see the top of this file): image centre from the
// map's box, scene centre from the scene's, the ray (and its automatic
// flag) changed when the camera stands in the scene or the ray is
// automatic.
void tq_place_camera(kel_space& space, const kel_bounds& map_box, const kel_bounds& scene_box, bool& is_auto_ray);
