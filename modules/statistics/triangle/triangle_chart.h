// The ternary plot of the triangular diagram panel, without a window: what
// the panel shows of its module (the shares of the valid entities, their
// identifiers and names, the incidents, the three axis titles) and the
// chart built from it as vector objects in a 1000 x 1000 world.
//
// Chart. The triangle A = (150, 150), B = (950, 150), C = A + 800 (cos 60°,
// sin 60°). An entity of first share F and second share S (percent) is a
// blue point at A + 8F u + 8S w, u = (1, 0), w = (cos 60°, sin 60°): B is
// 100 % of the first share, C 100 % of the second, A 100 % of the third.
// Nine graduation lines per share, each followed by its black label (text
// height 20): the first share's 10 .. 90 under the base from A to B, the
// third share's 90 .. 10 left of AC from A to C, the second share's 10 .. 90
// right of BC from B to C. The parents' names are the blue axis titles
// (height 30); a black outline closes the triangle.
//
// Failures: an object that cannot be made is left out (memory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/graphics/vector.h"

class kel_data_tree;
class kel_vect_list;
class tq_mod_triangle;

inline constexpr double tq_triangle_world = 1000;

// One entity of the module's list, by entity position.
struct tq_triangle_entity {
    bool drawn = false;  // its module flag is 0
    double first = 0;    // the shares, 0 when not drawn
    double second = 0;
    double third = 0;
    std::string id;  // UTF-8, empty when the entity has none or is not drawn
    std::string name;
};

struct tq_triangle_data {
    bool has_results = false;
    std::vector<tq_triangle_entity> entities;
    std::string titles[3];  // the parents' names, in share order
    std::string incidents;  // every incident followed by "\n"
};

// What the panel shows of the module: the entities and titles only when it
// holds results (`has_results`, read with the worker idle); the incidents
// from the "result_tree" of the working tree.
[[nodiscard]] tq_triangle_data tq_triangle_load(tq_mod_triangle& module, bool has_results,
                                                const kel_data_tree* working_tree);

// The point of an entity of those shares.
kel_vector tq_triangle_point(double first, double second);

// The chart into the list (which then owns its objects); nothing without
// results. False when nothing was made.
bool tq_build_triangle_chart(const tq_triangle_data& data, kel_vect_list& chart);
