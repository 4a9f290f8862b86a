/*
 * Supplies the groundwork that spatial modules share: output maps started from an input map,
 * object copies, identifiers and labels, box lookup, distances and the order of inputs. Entity
 * numbering and the box grid are made once per computation, so that later loops work with small
 * integers instead of texts and full geometry tests. List positions tie the results together: an
 * object's place in the entity arrays or in the grid is its place in the sequence given. The
 * distance functions branch on the kind of object and answer -1 where no distance exists.
 */
#include "modules/spatial/spatial_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/containers/graph.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "engine/module/mod_gen.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vpoly.h"

// A map 300 wide and 200 high gives 500. A map whose bounds shrink to one point gives 0, which
// leaves no tolerance.
double tq_spatial_scale(const kel_vect_list& map) { return map.bounds.width() + map.bounds.height(); }

// The owner frees the half-built map on the failing paths; only the final release hands it to the
// caller.
kel_vect_list* tq_spatial_new_map(const kel_vect_list& like, tq_side_tables tables) {
    kel_owned<kel_vect_list> map(kel_create<kel_vect_list>());
    if (!map) return nullptr;
    map->set_projection_key(like.projection_key);
    map->header_flag = like.header_flag;
    const bool all = tables == tq_side_tables::all;
    // The new map must have its three tables, while a table absent from the input is simply not
    // copied. With the "first" choice the tests on "all" skip the codes and names.
    const bool copied = map->parameters && map->info_codes && map->info_texts &&
                        (!like.parameters || map->parameters->assign(*like.parameters)) &&
                        (!all || !like.info_codes || map->info_codes->assign(*like.info_codes)) &&
                        (!all || !like.info_texts || map->info_texts->assign(*like.info_texts));
    return copied ? map.release() : nullptr;
}

// The values are set on the clone before it enters the list, so no object is appended without its
// data.
bool tq_spatial_append_copy(kel_vect_list& map, const kel_vect_object& object) {
    kel_vect_object* copy = object.clone();
    if (!copy) return false;
    const kel_gdata* data = object.get_data();
    if (data && data->get_count() > 0) copy->set_data(data->values);
    return map.append_or_discard(copy);
}

const kel_string* tq_spatial_id(const kel_vect_object& object) { return object.entity_key(); }

std::string tq_spatial_id_key(const kel_vect_object& object) {
    const kel_string* id = object.entity_key();
    return id ? id->to_utf8() : std::string();
}

// With identifier 75 and name Paris the three kinds give "75", "Paris" and "75-Paris"; without a
// name they give "75", "----" and "75-".
std::string tq_spatial_label(const kel_vect_object& object, tq_label_kind kind) {
    const std::string id = tq_spatial_id_key(object);
    const kel_gname* record = object.get_name();
    const std::string name = record && record->text ? record->text->to_utf8() : std::string();
    if (kind == tq_label_kind::id) return id;
    if (!name.empty()) return kind == tq_label_kind::name ? name : id + "-" + name;
    return kind == tq_label_kind::name ? std::string("----") : id + "-";
}

// Identifiers A, B, A get the numbers 0, 1, 0 and a count of 2. Null objects are stored too, so
// index i in both arrays stays list position i + 1.
tq_spatial_entities tq_spatial_entities_of(const kel_vect_list& map, bool alone) {
    tq_spatial_entities out;
    std::unordered_map<std::string, std::int32_t> numbers;
    numbers.reserve(map.count());
    out.objects.reserve(map.count());
    out.entity.reserve(map.count());
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(&map)) {
        out.objects.push_back(o);
        const std::string key = o ? tq_spatial_id_key(*o) : std::string();
        std::int32_t number = -1;
        // The count is offered as the number, but emplace keeps the stored one when the identifier
        // is already known.
        if (!key.empty())
            number = numbers.emplace(key, std::int32_t(out.count)).first->second;
        else if (alone)
            number = std::int32_t(out.count);
        // Equality with the count means the number was newly issued; known identifiers have
        // smaller numbers and -1 never matches.
        if (number == std::int32_t(out.count)) ++out.count;
        out.entity.push_back(number);
    }
    return out;
}

// First collects the boxes and their union, then enters each usable object in every cell its box
// touches. Null objects and boxes with infinite or NaN sides keep their place in the arrays, so
// positions stay aligned, but enter no cell.
tq_spatial_box_grid::tq_spatial_box_grid(std::span<const kel_vect_object* const> objects) {
    boxes_.reserve(objects.size());
    present_.reserve(objects.size());
    kel_bounds all;
    bool any = false;
    for (const kel_vect_object* o : objects) {
        const bool here = o != nullptr && std::isfinite(o->bounds.min.x) && std::isfinite(o->bounds.max.x) &&
                          std::isfinite(o->bounds.min.y) && std::isfinite(o->bounds.max.y);
        boxes_.push_back(here ? o->bounds : kel_bounds());
        present_.push_back(here ? 1 : 0);
        if (!here) continue;
        if (!any) all = o->bounds;
        all.min.x = std::min(all.min.x, o->bounds.min.x);
        all.min.y = std::min(all.min.y, o->bounds.min.y);
        all.max.x = std::max(all.max.x, o->bounds.max.x);
        all.max.y = std::max(all.max.y, o->bounds.max.y);
        any = true;
    }
    seen_.assign(objects.size(), 0);
    // The cell list stays empty here, which find takes as nothing to report.
    if (!any) return;
    // Ten objects give a side of 4, hence 16 cells.
    const auto side = std::size_t(std::ceil(std::sqrt(double(objects.size()))));
    columns_ = rows_ = std::max<std::size_t>(1, side);
    x0_ = all.min.x;
    y0_ = all.min.y;
    // When the objects share one x or one y, the extent is 0; a cell size of 1 avoids dividing by
    // it and puts them in the first column or row.
    cell_w_ = all.width() > 0 ? all.width() / double(columns_) : 1.0;
    cell_h_ = all.height() > 0 ? all.height() / double(rows_) : 1.0;
    cells_.resize(columns_ * rows_);
    for (std::uint32_t i = 0; i < boxes_.size(); ++i) {
        if (!present_[i]) continue;
        const std::size_t c0 = column_of(boxes_[i].min.x), c1 = column_of(boxes_[i].max.x);
        const std::size_t r0 = row_of(boxes_[i].min.y), r1 = row_of(boxes_[i].max.y);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) cells_[r * columns_ + c].push_back(i);
    }
}

// The negated test sends NaN and positions left of the grid to column 0. Positions on or past the
// right edge go to the last column: with 4 columns of width 10 from 0, x = 40 gives 4, cut to 3.
std::size_t tq_spatial_box_grid::column_of(double x) const {
    const double v = (x - x0_) / cell_w_;
    return !(v > 0) ? std::size_t(0) : std::min(columns_ - 1, std::size_t(v));
}

std::size_t tq_spatial_box_grid::row_of(double y) const {
    const double v = (y - y0_) / cell_h_;
    return !(v > 0) ? std::size_t(0) : std::min(rows_ - 1, std::size_t(v));
}

// Uses the mutable stamp and seen array as scratch space, so two calls must not run at once on the
// same grid.
void tq_spatial_box_grid::find(const kel_bounds& box, double margin, std::vector<std::uint32_t>& out) const {
    out.clear();
    if (cells_.empty()) return;
    // A new stamp makes the old marks stale without clearing them. When the counter wraps to 0,
    // the array is cleared once so that old marks cannot equal a new stamp.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    const double x0 = box.min.x - margin, x1 = box.max.x + margin;
    const double y0 = box.min.y - margin, y1 = box.max.y + margin;
    for (std::size_t r = row_of(y0); r <= row_of(y1); ++r)
        for (std::size_t c = column_of(x0); c <= column_of(x1); ++c)
            for (const std::uint32_t i : cells_[r * columns_ + c]) {
                // A box spanning several cells is listed in each of them; the mark lets it be
                // tested and reported once.
                if (seen_[i] == stamp_) continue;
                seen_[i] = stamp_;
                const kel_bounds& b = boxes_[i];
                // Sharing a cell is not enough, so the boxes are compared. The comparisons are
                // strict, so boxes that just touch are kept.
                if (b.max.x < x0 || b.min.x > x1 || b.max.y < y0 || b.min.y > y1) continue;
                out.push_back(i);
            }
    std::sort(out.begin(), out.end());
}

bool tq_spatial_is_closed_polygon(const kel_vect_object& object) { return object.is_poly() && object.is_closed(); }

bool tq_spatial_is_polyline(const kel_vect_object& object) { return object.is_poly() && !object.is_closed(); }

// In reverse order with 4 rows, row 1 maps to parent 4 and row 4 to parent 1. Applying the mapping
// twice gives the row back. Rows start at 1.
std::uint32_t tq_row_parent(std::uint32_t row, std::uint32_t rows, tq_row_order order) {
    return order == tq_row_order::parents ? row : rows - row + 1;
}

std::vector<tq_input_row> tq_input_rows_of(const dg_mod_gen& module, tq_row_order order) {
    std::vector<tq_input_row> parents;
    for (dg_mod_gen* parent : module.parent_modules()) {
        const kel_string* name = parent->get_name();
        parents.push_back({name ? name->to_utf8() : std::string(), parent});
    }
    const auto n = static_cast<std::uint32_t>(parents.size());
    std::vector<tq_input_row> rows;
    for (std::uint32_t i = 1; i <= n; ++i) rows.push_back(parents[tq_row_parent(i, n, order) - 1]);
    return rows;
}

void tq_apply_input_rows(kel_graph& module, std::span<const tq_input_row> rows, tq_row_order order) {
    const auto n = static_cast<std::uint32_t>(rows.size());
    for (std::uint32_t i = 1; i <= n; ++i) {
        // The link is looked up afresh for each row because the earlier moves have changed the
        // parent list.
        kel_list_node* link = module.find_parent_link(rows[i - 1].module);
        if (!link) continue;
        if (module.set_parent_cursor(link)) (void)module.move_parent_at_cursor(tq_row_parent(i, n, order));
    }
}

// ---- distances

bool tq_spatial_is_measurable(const kel_vect_object& object) { return object.is_point() || object.is_poly(); }

// The cast relies on is_poly being true only for kel_vpoly objects. Real distances are not
// negative, so -1 cannot be mistaken for one.
double tq_spatial_distance_to(const kel_vect_object& object, const kel_vector& position, double scale) {
    if (object.is_point()) return object.get_anchor_point().minus(position).length();
    if (object.is_poly()) return static_cast<const kel_vpoly&>(object).distance_to_point(position, scale);
    return -1.0;
}

double tq_spatial_distance(const kel_vect_object& a, const kel_vect_object& b, double scale) {
    if (!tq_spatial_is_measurable(a) || !tq_spatial_is_measurable(b)) return -1.0;
    // Points are handled before any cast to an outline; the two branches for one point and one
    // outline lead to the same measurement.
    if (a.is_point()) return tq_spatial_distance_to(b, a.get_anchor_point(), scale);
    const auto& outline = static_cast<const kel_vpoly&>(a);
    if (b.is_point()) return outline.distance_to_point(b.get_anchor_point(), scale);
    const auto& other = static_cast<const kel_vpoly&>(b);
    // Boxes apart by more than the tolerance: neither holds a vertex of the
    // other and the outlines do not meet, so the distance is the nearest
    // vertex's, without the tests of containment.
    const double gap = std::fabs(scale) * kel_relative_tolerance * 10.0;
    // One separated axis is enough. Both directions are measured since the nearest vertex may
    // belong to either outline.
    if (a.bounds.max.x + gap < b.bounds.min.x || b.bounds.max.x + gap < a.bounds.min.x ||
        a.bounds.max.y + gap < b.bounds.min.y || b.bounds.max.y + gap < a.bounds.min.y)
        return std::min(outline.vertex_distance_to_outline(other, scale),
                        other.vertex_distance_to_outline(outline, scale));
    return outline.distance_to_polygon(other, scale);
}
