// The rules every spatial module of this family keeps when it builds a map
// of its own out of its input maps, weighs geometry against a map's size,
// or lets the user say which input plays which role.
//
// A map built from an input map. The new map takes the input map's
// projection key, its header flag and copies of its three side tables
// (header values, data-column type codes, data-column names) — or, for the
// grids, of the first side table only, their cells carrying no data
// columns; its objects
// are then added by the module, and the module rebuilds its entity list
// from it (tq_mod_gen::build_entities_from_map). The module owns both.
//
// The data-carrying copy. An object is copied with its clone; when the
// source carries data values (at least one), the copy gets them too, so
// the data columns of the input map stay readable on the output map.
// kel_vect_list::append_clones_with_data applies the same rule to a whole
// list.
//
// Identifiers. An object whose identifier is missing or empty has none: it
// is never matched, never collected into a set of identifiers and never
// copied by a module that keeps entities by identifier.
//
// Labels after an entity. With the identifier and the name of an object:
// by identifier, the identifier; by name, the name, or "----" when the
// object has none; by both, the identifier, "-" and the name (the
// identifier and "-" without name).
//
// The tolerance scale. The geometric tests of kel_vpoly take a scale that
// sets their tolerance (1e-10 of it); a spatial module passes the width plus
// the height of the bounds of one of its input maps.
//
// The distance between two objects. Between two polygons or polylines,
// kel_vpoly::distance_to_polygon (0 when a vertex of one lies inside the
// other or the outlines meet); between such an object and a point,
// kel_vpoly::distance_to_point (0 for a point inside a closed polygon or on
// a polyline); between two points, the length of the difference of their
// positions. Objects of other kinds (texts, rectangles, images, groups)
// have no distance.
//
// The input-order list. A panel whose module has inputs of different roles
// shows the parents, one row each, beside labels naming the roles; the user
// drags the rows into another order. Row i of n shows parent P(i): P(i) = i
// (rows in parent order) or P(i) = n - i + 1 (rows in reverse parent
// order). Applying the rows puts each row's module, for i from 1 to n,
// behind the parent now at position P(i), which leaves parent P(i) showing
// row i. A row whose module is no parent any more is passed over.
//
// Failures: tq_spatial_new_map answers null and tq_spatial_append_copy false
// when memory runs out; nothing is left half made (the map is not
// returned, the copy not appended).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/graphics/vector.h"

class dg_mod_gen;
class kel_graph;
class kel_string;
class kel_vect_list;
class kel_vect_object;

// ---- maps and objects
// Width plus height of the map's bounds.
[[nodiscard]] double tq_spatial_scale(const kel_vect_list& map);
// Which side tables of the input map a new map copies.
enum class tq_side_tables : std::uint8_t {
    all,    // header values, data-column type codes and names
    first,  // header values only
};
// A new empty map (caller owns) in the projection of `like`, with its
// header flag and copies of its side tables.
[[nodiscard]] kel_vect_list* tq_spatial_new_map(const kel_vect_list& like, tq_side_tables tables = tq_side_tables::all);
// Appends the data-carrying copy of the object to the map.
[[nodiscard]] bool tq_spatial_append_copy(kel_vect_list& map, const kel_vect_object& object);
// The object's identifier, null when it has none or an empty one.
const kel_string* tq_spatial_id(const kel_vect_object& object);
// The identifier as the key of a set (UTF-8); empty when there is none.
std::string tq_spatial_id_key(const kel_vect_object& object);
// The label of an object by the rule above.
enum class tq_label_kind : std::uint8_t { id, name, id_name };
std::string tq_spatial_label(const kel_vect_object& object, tq_label_kind kind);
// The objects of a map in list order, each with the number of its entity:
// 0, 1, ... by the first appearance of its identifier. An object without
// identifier is numbered -1, or, with `alone`, gets a number of its own.
// Made once per compute, so that the pair loops compare numbers, not
// texts. Throws std::bad_alloc.
struct tq_spatial_entities {
    std::vector<const kel_vect_object*> objects;
    std::vector<std::int32_t> entity;
    std::uint32_t count = 0;  // entities numbered
};
tq_spatial_entities tq_spatial_entities_of(const kel_vect_list& map, bool alone = false);
// The boxes of a run of objects in a uniform grid over their union, about
// one cell per object, for the pair loops whose result does not depend on
// the order of the pairs tested: every geometric test compares the boxes
// first, so an object whose box does not meet the other's (grown by the
// margin) can be passed over without a test.
class tq_spatial_box_grid {
public:
    // Throws std::bad_alloc.
    explicit tq_spatial_box_grid(std::span<const kel_vect_object* const> objects);
    // The positions (from 0, ascending) of the objects whose box meets the
    // box grown by the margin on every side. Throws std::bad_alloc.
    void find(const kel_bounds& box, double margin, std::vector<std::uint32_t>& out) const;

private:
    std::size_t column_of(double x) const;
    std::size_t row_of(double y) const;
    double x0_ = 0, y0_ = 0, cell_w_ = 1, cell_h_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<kel_bounds> boxes_;
    std::vector<char> present_;
    std::vector<std::vector<std::uint32_t>> cells_;
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t stamp_ = 0;
};

// A polygon whose outline is closed.
bool tq_spatial_is_closed_polygon(const kel_vect_object& object);
// A polygon whose outline is left open.
bool tq_spatial_is_polyline(const kel_vect_object& object);

// ---- distances
// A point, a polygon or a polyline: an object that has a distance.
bool tq_spatial_is_measurable(const kel_vect_object& object);
// The distance of the two objects, -1 when either has none (see above).
[[nodiscard]] double tq_spatial_distance(const kel_vect_object& a, const kel_vect_object& b, double scale);
// The distance of the position to the object, -1 when the object has none.
[[nodiscard]] double tq_spatial_distance_to(const kel_vect_object& object, const kel_vector& position, double scale);

// ---- the input-order list
enum class tq_row_order : std::uint8_t {
    parents,   // row i shows parent i
    reversed,  // row i shows parent n - i + 1
};

struct tq_input_row {
    std::string name;                   // the parent module's name, UTF-8
    const kel_graph* module = nullptr;  // compared with the parents only
};

// P(i): the parent position that row i of n shows (both from 1).
std::uint32_t tq_row_parent(std::uint32_t row, std::uint32_t rows, tq_row_order order);
// The rows of the module's parents, parent P(i) in row i.
std::vector<tq_input_row> tq_input_rows_of(const dg_mod_gen& module, tq_row_order order);
// Moves the module's parents so that row i shows parent P(i). The diagram's
// worker must be idle.
void tq_apply_input_rows(kel_graph& module, std::span<const tq_input_row> rows, tq_row_order order);
