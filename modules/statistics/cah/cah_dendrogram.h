// The dendrogram of the hierarchical classification panel, built as
// vector objects without a window (the panel's map view shows the list as
// its one layer): the top D nodes of the tree.
//
// For D drawn nodes, u = D + 1; the drawn merged nodes are the last
// floor((D - 1) / 2) of the list (the root last), drawn with their sons.
// For a view of w x h pixels the world is (0, 0)-(1000, H) with
// H = 1000 (h - 20) / w, margin m = H / 20 and usable height B = H - 2m,
// shown in a device area of w x (h - 20). Then, in this order:
// - one grey (178, 178, 178) outline of floor(u / 2) bands stacked from
//   y = m, each 2B / u high, from x = 50 to 950;
// - the order: the root at 0, its sons at -1 and +1, then each drawn
//   merged node below the root (latest first, the j-th of them) its first
//   son at x - 1/2^j and its second at x + 1/2^j; ranks 1 .. D go to the
//   leftmost unranked candidate (the earliest met, walking the drawn nodes
//   from the root, each before its first and second son), at
//   x = 50 + rank 900 / u;
// - the band level: the root in band floor(u / 2), a son of a drawn node
//   as many bands below it as its list position lies below the root's (at
//   least band 1), other nodes in band 1; y = m + (2 level - 1) B / u;
// - per drawn merged node a red bar from x = 50 + 900 / (2u), B / u high
//   around the node's y, D 900 / u times its level over the root's level
//   long, named by its level; then a black link from the second son up to
//   the node's height and across to the first son and down; then the list
//   positions as texts (the root's, then each drawn node's sons'), lower
//   left at (x + 270 / u, y + B / (40 u)), 75 B / (200 u) high.
// The drawing fields of every node (x, y, rank) are reset first.
//
// Nothing is drawn (false) for a view not wider than 0 pixels, or for a
// tree without nodes.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"

class kel_cah_tree;
class kel_vect_list;

struct tq_cah_dendrogram_frame {
    kel_bounds extent;       // the world shown
    kel_bounds device_area;  // in pixels
};

[[nodiscard]] bool tq_build_dendrogram(kel_cah_tree& tree, std::int32_t drawn, int view_width, int view_height,
                                       kel_vect_list& chart, tq_cah_dendrogram_frame& frame);
