/*
 * Turns the values of a map into a grid of square cells, each kept cell becoming an object of a
 * new map with one value. The compute method picks the inputs, settles cell size and origin, and
 * lets one of two builders fill a temporary result: one sums or averages what falls in a cell, the
 * other interpolates between samples. Only a successful result is moved to the module's outputs.
 * Map object k, value k and entity k must describe the same cell, so the builders append cells and
 * values in one order. Settings pass through make_consistent first, and the builders rely on its
 * ranges.
 */
#include "modules/spatial/square/mod_square.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/rounding.h"
#include "geometry/algorithms/scatter_hull.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/spatial/spatial_rules.h"
#include "modules/spatial/square/square_grid.h"

namespace {

// A map that owns its objects: they go with it.
using owned_map = kel_owned_vect_list;

// Most cells of the standard method's padded work grid: beyond, the size
// is refused before anything is allocated (a grid that large could never
// be computed in reasonable time anyway).
constexpr double work_cell_limit = 10'000'000.0;

// Positions start at 1, and a flag of 0 means the value is present. A position beyond either array
// counts as unavailable, so callers need no bounds check before reading the value.
bool available(std::span<const double> values, std::span<const std::uint8_t> flags, std::uint32_t position) {
    return position >= 1 && position <= values.size() && position <= flags.size() && flags[position - 1] == 0;
}

}  // namespace

// Holds a grid while it is being built. It owns its map, so an exception or a failed build frees
// the cells without touching the module's outputs. The minimum and maximum are cell positions
// counted from 1.
struct tq_mod_square::grid_result {
    owned_map map;
    std::vector<double> values;
    std::int32_t minimum = 1, maximum = 1;

    // The minimum and maximum follow the value just stored at `at` (0-based).
    void track(std::size_t at, double& smallest, double& largest) {
        const double v = values[at];
        // Strict comparisons make the first of several equal values win. The two tests are
        // independent because the first value stored must set both ends.
        if (v < smallest) {
            smallest = v;
            minimum = std::int32_t(at + 1);
        }
        if (v > largest) {
            largest = v;
            maximum = std::int32_t(at + 1);
        }
    }
};

// The ownership flags state that map, values and unavailable flags belong to this module, because
// compute allocates them itself. A missing label or name marks the module as not valid instead of
// throwing.
tq_mod_square::tq_mod_square(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::square_grid);
    map_owned = true;
    values_owned = true;
    unavailable_owned = true;
    // The key column's labels are texts ("id- ( = value )"), the values
    // the column beside them.
    show_entities_in_sheet();
    label_.reset(kel_create<kel_string>());
    if (!label_ || !set_name(kel_message_text("mod_square_key"))) valid = false;
}

// Requires one numeric input and allows one map as a second, the envelope for interpolation. The
// base declares its ports first, then these calls adjust them.
void tq_mod_square::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric);
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_port_counts(dg_data_type::map, 0, 1);
    set_input_totals(1, 2);
}

// Builds the text in one label reused for every row, so the returned pointer shows the next row's
// text after the next call. A row without a node gives an empty text, and a cell without a value
// gives its identifier alone.
const void* tq_mod_square::get_value(std::uint32_t row) {
    if (!label_) return nullptr;
    label_->clear();
    const kel_list_node* node = sheet_row_node(row);
    if (!node) return label_.get();
    const auto* cell = kel_list_item<const kel_vect_object>(node);
    if (const kel_string* id = cell ? cell->entity_key() : nullptr) (void)label_->append(id);
    // The node's position in the list, counted from 1, is also the value's position; hence the
    // subtraction below.
    const std::uint32_t position = node->index;
    if (output_values && position >= 1 && value_count >= position) {
        (void)label_->append_text("- ( = ", kel_charset_unicode);
        (void)label_->append_double(output_values[position - 1]);
        (void)label_->append_text(" )", kel_charset_unicode);
    }
    return label_.get();
}

// ---- parameters

void tq_mod_square::make_consistent() {
    tq_square_settings& p = settings_;
    // Written as a negated comparison so that NaN is caught and becomes 0 as well.
    if (!(p.threshold >= 0)) p.threshold = 0;
    if (p.threshold > 100) p.threshold = 100;
    // A size of zero, below zero or NaN switches to automatic sizing. The 1.0 is a placeholder
    // that compute replaces before the grid is laid out.
    if (!(p.size > 0)) {
        p.is_auto_size = true;
        p.size = 1.0;
    }
    // The value may come from a stored integer, so the range is checked on the number and not on
    // the enum names.
    const auto points = static_cast<std::int32_t>(p.pt_calc_type);
    if (points < 0 || points > 2) p.pt_calc_type = tq_square_points::sum;
    // Absolute data are never smoothed, so the blur window is one cell.
    if (p.data_abs) {
        p.blur_level = 1;
    } else {
        // The window needs a middle cell, so its side must be odd: 4 becomes 5, and 12 becomes 13
        // and is then cut to 9. Relative data also force counting for points and switch
        // interpolation off.
        if (p.blur_level % 2 == 0) p.blur_level += 1;
        p.blur_level = std::clamp(p.blur_level, 1, 9);
        p.pt_calc_type = tq_square_points::count;
        p.with_interpol = false;
    }
    p.neighb_count = std::clamp(p.neighb_count, 2, 50);
}

void tq_mod_square::set_settings(const tq_square_settings& settings) {
    settings_ = settings;
    make_consistent();
}

// Extends the tree made by the base class. The chain stops at the first write that fails, and the
// owner then frees the whole tree, so no partly filled tree is returned.
kel_data_tree* tq_mod_square::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    const tq_square_settings& p = settings_;
    kel_data_tree* origin = nullptr;
    kel_data_tree* bounds = nullptr;
    const bool ok = root->set_child_boolean("with_interpol", p.with_interpol) &&
                    root->set_child_boolean("data_abs", p.data_abs) &&
                    root->set_child_double("threshold", p.threshold) && root->set_child_double("size", p.size) &&
                    root->set_child_boolean("is_auto_size", p.is_auto_size) &&
                    root->set_child_boolean("is_auto_origin", p.is_auto_origin) &&
                    root->set_child_integer("blur_level", p.blur_level) && (origin = root->child_for("origin")) &&
                    origin->set_vector(p.origin) &&
                    root->set_child_integer("pt_calc_type", static_cast<std::int32_t>(p.pt_calc_type)) &&
                    root->set_child_integer("neighb_count", p.neighb_count) &&
                    root->set_child_integer("margin_percent", p.margin_percent) &&
                    root->set_child_boolean("is_regular_map", p.is_regular_map) &&
                    (bounds = root->child_for("map_bounds")) && bounds->set_bounds(p.map_bounds);
    return ok ? root.release() : nullptr;
}

// An entry that is missing or of another type leaves the current setting as it is. The map bounds
// are not read back, because compute takes them from the input map on each run.
bool tq_mod_square::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    tq_square_settings& p = settings_;
    const auto flag = [&](const char* key, bool& to) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) to = c->get_boolean() != 0;
    };
    const auto number = [&](const char* key, double& to) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_double)) to = c->get_double();
    };
    const auto whole = [&](const char* key, std::int32_t& to) {
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_integer)) to = c->get_integer();
    };
    flag("with_interpol", p.with_interpol);
    flag("data_abs", p.data_abs);
    number("threshold", p.threshold);
    number("size", p.size);
    flag("is_auto_size", p.is_auto_size);
    flag("is_auto_origin", p.is_auto_origin);
    whole("blur_level", p.blur_level);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "origin", kel_dt_vector))
        if (const kel_vector* v = c->vector_value()) p.origin = *v;
    // Starts from the current choice so that a missing entry changes nothing. The raw integer is
    // converted unchecked here and brought into range by make_consistent below.
    std::int32_t points = static_cast<std::int32_t>(p.pt_calc_type);
    whole("pt_calc_type", points);
    p.pt_calc_type = static_cast<tq_square_points>(points);
    whole("neighb_count", p.neighb_count);
    whole("margin_percent", p.margin_percent);
    flag("is_regular_map", p.is_regular_map);
    // Must come after the last entry is read, since the rules link several settings, such as the
    // blur level and the kind of data.
    make_consistent();
    return true;
}

// ---- the run

void tq_mod_square::step(double count) {
    progress_count_ += count;
    progress = progress_count_ / progress_total_ * 100.0;
}

// Old results go first, so a failed run leaves no earlier grid behind. Inputs are checked next,
// then size and origin are fixed, and then one builder runs. Returns true only when the outputs
// are in place.
bool tq_mod_square::compute() {
    clear_results();
    progress = 0;
    progress_count_ = 0;
    progress_total_ = 1e6;
    tq_mod_gen* data_parent = nullptr;
    tq_mod_gen* envelope_parent = nullptr;
    for (tq_mod_gen* parent : parent_modules()) {
        // The first parent of each output type is taken and later ones of that type are ignored.
        if (parent->output_type() == dg_data_type::numeric && !data_parent) data_parent = parent;
        if (parent->output_type() == dg_data_type::map && !envelope_parent) envelope_parent = parent;
    }
    const tq_results_view in = data_parent ? data_parent->results() : tq_results_view();
    const kel_vect_list* map = in.map().list();
    const tq_values_view values = in.values();
    const kel_vect_list* envelope_map = nullptr;
    bool inputs = map && in.entities().filled() && values.filled() && values.has_flags();
    // A connected envelope module must have produced a map, even when interpolation is off and the
    // envelope is not used.
    if (inputs && envelope_parent) inputs = (envelope_map = envelope_parent->results().map().list()) != nullptr;
    if (!inputs) {
        add_error("err_mod_input_not_set");
        return false;
    }
    tq_square_settings& p = settings_;
    const kel_vpoly* envelope = nullptr;
    // The envelope matters to interpolation alone. It has to be the single object of its map and a
    // closed polygon, which makes the cast below valid.
    if (p.with_interpol && envelope_map) {
        const kel_vect_object* only = envelope_map->count() == 1 ? envelope_map->first_object() : nullptr;
        if (!only || !tq_spatial_is_closed_polygon(*only)) {
            add_error("err_bad_envelope");
            return false;
        }
        envelope = static_cast<const kel_vpoly*>(only);
    }
    // The bounds, and the automatic size and origin below, are written into the settings, so
    // save_parameters stores what this run used.
    p.map_bounds = map->bounds;
    const kel_bounds& b = p.map_bounds;
    // The longer side is split into 20: a map of 1000 by 400 gets cells of 50. The automatic
    // origin is the middle of the bounds.
    if (p.is_auto_size) p.size = std::max(b.width(), b.height()) / 20;
    if (p.is_auto_origin) p.origin = kel_vector((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0);
    grid_result grid;
    bool built = false;
    try {
        // The private copy of the values: the density step rewrites it.
        std::vector<double> own(values.begin(), values.end());
        built = p.with_interpol ? build_interpolated_grid(*map, own, values.flags(), envelope, grid)
                                : build_grid(*map, in.entities(), own, values.flags(), grid);
        if (built) {
            const auto n = static_cast<std::uint32_t>(grid.values.size());
            output_values = new_array<double>(n);
            output_unavailable = new_array<std::uint8_t>(n);
            // Throwing leads to the handler below, which clears whatever has been assigned so far.
            if (!output_values || !output_unavailable) throw std::bad_alloc();
            std::copy(grid.values.begin(), grid.values.end(), output_values);
            value_count = unavailable_count = n;
            // From here the module owns the map and the temporary result no longer frees it.
            output_map = grid.map.release();
            minimum_index = grid.minimum;
            maximum_index = grid.maximum;
            build_entities_from_map();
            // The entities are derived from the cells' identifiers, so one entity per cell must
            // come out; otherwise values and entities would not line up.
            if (!output_entities || output_entities->count() != n) throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a size that is too small, since more and smaller
        // cells need more memory.
        clear_results();
        add_error("err_small_size");
        return false;
    }
    if (!built) clear_results();
    return built;
}

// Works in two passes. The first walks the lattice row by row, computes a raw value per cell and
// keeps the cells with enough content; the second blurs the kept values and finds the extremes.
// The values span is the private copy made by compute, which the density step may overwrite.
bool tq_mod_square::build_grid(const kel_vect_list& map, const tq_entities_view& entities, std::span<double> values,
                               std::span<const std::uint8_t> flags, grid_result& out) {
    const tq_square_settings& p = settings_;
    const double s = p.size, h = s / 2, s2 = s * s;
    const std::int32_t blur = p.blur_level;
    const std::int32_t m = blur / 2;
    const kel_bounds& bounds = p.map_bounds;
    const double tol = bounds.width() + bounds.height();
    const tq_square_layout layout = tq_square_lattice(bounds, p.origin, s);
    // Counted in double before anything is made: a tiny size is refused.
    if (!(tq_square_padded_cells(layout, blur) <= work_cell_limit)) {
        add_error("err_small_size");
        return false;
    }
    const auto columns = static_cast<std::uint32_t>(layout.columns);
    const auto rows = static_cast<std::uint32_t>(layout.rows);
    // The work grid has a border, so the blur window can never leave it or run into the next row.
    // With 20 columns and a blur of 3 the stride is 24 and the half width m is 1; the first cell
    // lies at 2 * 24 + 2 = 50, and the lowest place its window reads is 25.
    const std::uint64_t stride = columns + std::uint64_t(blur) + 1;
    const std::uint64_t padded = stride * (rows + std::uint64_t(blur) + 1);

    out.map.reset(tq_spatial_new_map(map, tq_side_tables::first));
    if (!out.map) throw std::bad_alloc();

    // The objects used, by map position.
    const tq_spatial_entities numbered = tq_spatial_entities_of(map);
    const std::size_t count = numbered.objects.size();
    // The first object decides between polygons and points for the whole map; objects of the other
    // kind are passed over below.
    const bool polygons = count > 0 && numbered.objects[0] && tq_spatial_is_closed_polygon(*numbered.objects[0]);
    std::vector<std::uint32_t> used;  // map positions
    std::vector<const kel_vect_object*> used_objects;
    for (std::uint32_t q = 1; q <= count; ++q) {
        const kel_vect_object* o = numbered.objects[q - 1];
        if (!o || !available(values, flags, q)) continue;
        if (polygons ? !tq_spatial_is_closed_polygon(*o) : !o->is_point()) continue;
        // The two vectors run in parallel. An index from the box grid leads to the object in one
        // and, through the map position in the other, to its value.
        used.push_back(q);
        used_objects.push_back(o);
    }

    // Absolute data on polygons: each entity's value spread over the total
    // area of its polygons, as a quantity per cell.
    if (p.data_abs && polygons) {
        // Every closed polygon of the entity counts, with a value or not.
        std::vector<double> area(numbered.count, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            const kel_vect_object* o = numbered.objects[i];
            const std::int32_t e = numbered.entity[i];
            // The areas of all parts are added, so an entity made of several polygons shares its
            // value among them in proportion to their size.
            if (o && e >= 0 && tq_spatial_is_closed_polygon(*o)) area[std::size_t(e)] += o->compute_surface();
        }
        std::vector<double> density(numbered.count, 0.0);
        std::vector<char> spread(numbered.count, 0);
        for (const tq_entity entity : entities) {
            const std::uint32_t q = entity.position.number();
            if (!entity.head || !available(values, flags, q) || !tq_spatial_is_closed_polygon(*entity.head)) continue;
            const std::int32_t e = numbered.entity[q - 1];
            if (e < 0 || kel_nearly_equal(area[std::size_t(e)], 0.0, tol)) continue;
            // The density is the amount that falls on one full cell. A value of 100 on an area of
            // 400, with cells of 10 by 10, gives 100 * 100 / 400 = 25. Areas near zero were
            // skipped above, which avoids the division by zero.
            density[std::size_t(e)] = values[q - 1] * s2 / area[std::size_t(e)];
            spread[std::size_t(e)] = 1;
        }
        // The values are overwritten only after every density has been worked out, so no density
        // is computed from a value that has already been replaced.
        for (std::uint32_t q = 1; q <= count && q <= values.size(); ++q) {
            const kel_vect_object* o = numbered.objects[q - 1];
            const std::int32_t e = numbered.entity[q - 1];
            if (o && e >= 0 && spread[std::size_t(e)] && tq_spatial_is_closed_polygon(*o))
                values[q - 1] = density[std::size_t(e)];
        }
    }

    // A lattice cell counts as many steps as the map has objects, plus one reserved for the second
    // pass.
    const double total = layout.rows * layout.columns * (double(count) + 1);
    progress_total_ = total > 0 ? total : 1e6;
    // The kept cells: their output position + 1 at their work position,
    // and their raw value.
    std::vector<std::uint32_t> slot(padded, 0);
    std::vector<double> raw(padded, 0.0);
    std::vector<std::uint64_t> kept;          // work positions in output order
    std::vector<char> taken(used.size(), 0);  // points given to a cell
    const tq_spatial_box_grid near_index(used_objects);
    std::vector<std::uint32_t> near;
    bool stopped = false, too_many = false;
    for (std::uint32_t r = 1; r <= rows && !stopped && !too_many; ++r) {
        for (std::uint32_t c = 1; c <= columns; ++c) {
            const kel_vector centre(layout.first.x + (c - 1) * s, layout.first.y + (r - 1) * s, 0);
            // Place in the bordered work grid. It differs for every cell of the lattice and also
            // serves as the number given to the cell object.
            const std::uint64_t at = (r + std::uint64_t(m)) * stride + (c + std::uint64_t(m));
            kel_owned<kel_vrect> cell(tq_square_make_cell(centre, h, at));
            near_index.find(cell->bounds, 0.0, near);
            // Objects the box grid ruled out are counted at once, and those in the list one by one
            // below, so a cell always adds the same number of steps.
            step(double(count - near.size()));
            double v = 0;
            bool keep = false;
            if (polygons) {
                // Values of both signs that cancel give 0, not their
                // rounding.
                kel_signed_sum acc;
                double covered = 0;
                for (const std::uint32_t i : near) {
                    step();
                    const auto* polygon = static_cast<const kel_vpoly*>(used_objects[i]);
                    if (!polygon->bounds.intersects(cell->bounds)) continue;
                    kel_owned<kel_vpoly> clip(cell->clip_polygon(polygon));
                    if (!clip) throw std::bad_alloc();
                    const double area = clip->compute_surface();
                    // Slivers are judged against the cell's area and dropped, so a polygon that
                    // merely touches the cell adds nothing.
                    if (kel_nearly_equal(area, 0.0, s2)) continue;
                    acc.add(area * values[used[i] - 1]);
                    covered += area;
                }
                // Absolute data add up shares: a density of 25 over half the cell gives 12.5.
                // Relative data give the mean weighted by area: 30 units of area at 10 and 10
                // units at 20 give 500 / 40 = 12.5.
                if (p.data_abs)
                    v = acc.value() / s2;
                else
                    v = kel_nearly_equal(covered, 0.0, s2) ? 0.0 : acc.value() / covered;
                if (!kel_nearly_equal(v, 0.0, tol)) v = tq_round_nine_digits(v);
                const double coverage = covered * 100 / s2;
                // The factor 0.99 gives the threshold some leeway: at 50, a cell covered by 49.5
                // percent still stays. The second test drops uncovered cells even when the
                // threshold is 0.
                keep = p.threshold * 0.99 <= coverage && !kel_nearly_equal(coverage, 0.0, s2);
            } else {
                kel_owned<kel_vpoly> outline(cell->to_polygon());
                if (!outline) throw std::bad_alloc();
                kel_signed_sum acc;
                std::uint32_t points = 0;
                for (const std::uint32_t i : near) {
                    step();
                    // A point on the border of two cells goes to the first one visited and is then
                    // marked, so it is never counted twice.
                    if (taken[i] || !outline->contains_vpoint(*used_objects[i], tol)) continue;
                    taken[i] = 1;
                    // Relative data always count points, whatever the chosen kind. The average
                    // first sums the values here and is divided by the number of points below.
                    acc.add(!p.data_abs || p.pt_calc_type == tq_square_points::count ? 1.0 : values[used[i] - 1]);
                    ++points;
                }
                keep = points > 0;
                v = acc.value();
                if (p.data_abs && p.pt_calc_type == tq_square_points::average && points > 0) v /= points;
            }
            // The break leaves the inner loop only; the outer loop ends through its own test of
            // the flag.
            if ((stopped = is_stop_requested())) break;
            if (!keep) continue;
            // Tested before the cell is stored, so the kept cells never exceed the limit.
            if (double(kept.size()) + 1 > tq_square_cell_limit) {
                too_many = true;
                break;
            }
            raw[at] = v;
            kept.push_back(at);
            // Holds the output position from 1, so 0 is free to mean that no cell was kept there.
            slot[at] = static_cast<std::uint32_t>(kept.size());
            // Cells are appended in the order of the kept list, which makes map position k + 1
            // match output value k. The map takes over the cell.
            if (!out.map->append_or_discard(cell.release())) throw std::bad_alloc();
        }
    }
    if (stopped || too_many || kept.empty()) {
        out.map.reset();
        add_error(too_many ? "err_small_size" : "err_square_empty");
        return false;
    }
    out.values.assign(kept.size(), 0.0);
    // Starting limits beyond the expected values, so the first cell replaces both.
    double smallest = 1e30, largest = -1e30;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint64_t at = kept[k];
        double v = raw[at];
        // Each cell takes the mean of the kept cells in its window. It reads raw values, not
        // finished ones, so the result does not depend on the order of the cells. A cell with
        // three kept neighbours and the values 4, 2, 6 and 8 gets 5. The cell itself is kept, so
        // the divisor is at least 1.
        if (blur > 1) {
            kel_signed_sum sum;
            for (std::int32_t dr = -m; dr <= m; ++dr)
                for (std::int32_t dc = -m; dc <= m; ++dc) {
                    // The row offset may be negative. It is added in unsigned arithmetic, which
                    // wraps and still gives the right place.
                    const std::uint64_t there = at + std::int64_t(dr) * std::int64_t(stride) + dc;
                    if (slot[there]) sum.add(raw[there]);
                }
            v = sum.value() / double(sum.terms);
        }
        out.values[k] = v;
        out.track(k, smallest, largest);
        step();
        // A stop during this pass discards the map too, since part of the values would be missing.
        if (is_stop_requested()) {
            out.map.reset();
            add_error("err_square_empty");
            return false;
        }
    }
    return true;
}

// ---- interpolation

bool tq_mod_square::build_interpolated_grid(const kel_vect_list& map, std::span<const double> values,
                                            std::span<const std::uint8_t> flags, const kel_vpoly* envelope,
                                            grid_result& out) {
    tq_square_settings& p = settings_;
    // The samples: available points, and the centroids of available closed
    // polygons, each with its object's value.
    tq_square_samples samples;
    // This map serves the bounds and the hull only; the interpolation itself reads the plain
    // arrays in samples.
    owned_map sample_list(kel_create<kel_vect_list>());
    if (!sample_list) throw std::bad_alloc();
    bool any_value = false;
    std::uint32_t q = 0;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(&map)) {
        ++q;
        if (!o || !available(values, flags, q)) continue;
        // Set before the test on the object's kind, so the message can tell a map with no
        // available value from one with no usable object.
        any_value = true;
        if (!o->is_point() && !tq_spatial_is_closed_polygon(*o)) continue;
        const kel_vector at = o->get_anchor_point();
        kel_owned<kel_vpoint> sample(kel_create<kel_vpoint>());
        if (!sample) throw std::bad_alloc();
        sample->move_to(at);
        if (!sample_list->append_or_discard(sample.release())) throw std::bad_alloc();
        samples.at.push_back(at);
        samples.values.push_back(values[q - 1]);
    }
    const auto n = static_cast<std::uint32_t>(samples.at.size());
    if (n == 0) {
        add_error(any_value ? "err_interp_bad_obj" : "err_all_unavail");
        return false;
    }
    // One sample leaves nothing to interpolate between, and the neighbour count must be at least
    // 2.
    if (n == 1) {
        add_error("err_interp_not_enough_data");
        return false;
    }
    sample_list->update_bounds();
    const kel_bounds sb = sample_list->bounds;
    kel_owned<kel_vpoly> hull;
    if (envelope) {
        if (!sb.intersects(envelope->bounds)) {
            add_error("err_envelope_inters");
            return false;
        }
    } else {
        // The hull is owned by this function and the envelope pointer merely borrows it, so the
        // owner must stay alive until the last cell is tested.
        hull = convex_hull_of_points(sample_list.get());
        if (!hull) return false;
        envelope = hull.get();
    }
    const double tol = sb.width() + sb.height();
    // The search for neighbours widens until it has this many samples, so asking for more than
    // exist would never end. The lowered count stays in the settings.
    if (p.neighb_count > std::int32_t(n)) p.neighb_count = std::int32_t(n);
    const double k = p.neighb_count;
    const double s = p.size, h = s / 2;
    // The margin is counted in whole cells: 10 percent of a width of 100 is 10, which at size 4
    // makes 2.5 and is rounded up to 3. The larger of the two directions is used for both.
    const double margin = std::max(std::ceil(sb.width() * p.margin_percent / 100 / s),
                                   std::ceil(sb.height() * p.margin_percent / 100 / s));
    // Finds the lattice centre whose cell holds the lower corner of the samples. With origin 0,
    // size 10 and a smallest x of 37, floor(42 / 10) = 4 gives the centre 40, whose cell runs from
    // 35 to 45.
    const kel_vector start(p.origin.x + std::floor((sb.min.x - p.origin.x + h) / s) * s,
                           p.origin.y + std::floor((sb.min.y - p.origin.y + h) / s) * s, 0);
    const kel_vector first(start.x - margin * s, start.y - margin * s, 0);
    // Continuing that case, a largest x of 82 gives (82 - 35) / 10 = 4.7, so 5 columns before the
    // margin is added on both sides.
    const double ncols = std::trunc(std::ceil((sb.max.x - (start.x - h)) / s) + 2 * margin);
    const double nrows = std::trunc(std::ceil((sb.max.y - (start.y - h)) / s) + 2 * margin);
    // Counted in double before anything is made.
    if (!((ncols + 2) * (nrows + 2) <= tq_square_cell_limit) || !(ncols >= 0) || !(nrows >= 0)) {
        add_error("err_small_size");
        return false;
    }
    // Side of a square expected to hold k samples if they were spread evenly. For 20 by 20 cells
    // of size 10, 100 samples and k = 4, it is 10 * sqrt(400 * 4 / 100) = 40. This is only the
    // starting guess.
    double radius = s * std::sqrt(nrows * k * ncols / n);
    // The radius grows by multiplication, so one that starts at zero could never widen.
    if (kel_nearly_equal(radius, 0.0, tol)) {
        add_error("err_small_size");
        return false;
    }
    const double total = 2.0 * n * ncols * nrows;
    progress_total_ = total > 0 ? total : 1e6;
    out.map.reset(tq_spatial_new_map(map, tq_side_tables::first));
    if (!out.map) throw std::bad_alloc();
    const auto columns = static_cast<std::uint32_t>(ncols);
    const auto rows = static_cast<std::uint32_t>(nrows);
    const kel_box_index index = tq_square_index_samples(samples);
    double smallest = 1e30, largest = -1e30;
    bool stopped = false;
    for (std::uint32_t r = 1; r <= rows && !stopped; ++r) {
        for (std::uint32_t c = 1; c <= columns; ++c) {
            const kel_vector centre(first.x + (c - 1) * s, first.y + (r - 1) * s, 0);
            // The multiplier is larger than the highest column number, so no two cells get the
            // same number.
            kel_owned<kel_vrect> cell(tq_square_make_cell(centre, h, std::uint64_t(r) * (columns + 2) + c));
            kel_owned<kel_vpoly> outline(cell->to_polygon());
            if (!outline) throw std::bad_alloc();
            // A cell that meets the envelope has distance 0 and always passes when the margin is
            // not negative; the others may lie as far out as the margin.
            if (outline->distance_to_polygon(*envelope, tol) <= margin * s) {
                // The radius is passed by reference, so each cell starts from the one its
                // predecessor ended with, which suits neighbouring cells.
                const double v = interpolate_at(samples, index, centre, radius);
                // Checked before the value is stored, because a stopped interpolation returns -1,
                // which could also be a real result.
                if ((stopped = is_stop_requested())) break;
                if (!out.map->append_or_discard(cell.release())) throw std::bad_alloc();
                out.values.push_back(v);
                out.track(out.values.size() - 1, smallest, largest);
            } else {
                // A skipped cell does no search, so its share of steps is taken off the total.
                progress_total_ -= 2.0 * n;
                if (!(progress_total_ > 0)) progress_total_ = 1e6;
            }
            if ((stopped = is_stop_requested())) break;
        }
    }
    if (stopped || out.values.empty()) {
        out.map.reset();
        out.values.clear();
        add_error("err_envelope_inters");
        return false;
    }
    return true;
}

// Each sample becomes a box without extent, in sample order, so the numbers the index reports are
// positions in the sample arrays.
kel_box_index tq_square_index_samples(const tq_square_samples& samples) {
    std::vector<kel_bounds> points;
    points.reserve(samples.at.size());
    for (const kel_vector& at : samples.at) points.emplace_back(at, at);
    return kel_box_index(points);
}

// Builds the index anew for each call, which suits single points; a loop over many points should
// build it once and use the other overload.
double tq_mod_square::interpolate_at(const tq_square_samples& samples, const kel_vector& centre, double& radius) {
    return interpolate_at(samples, tq_square_index_samples(samples), centre, radius);
}

// Estimates a value from the k nearest samples, weighted by inverse distance. Needs at least k
// samples, or the widening loop cannot end. The distance and candidate buffers are members reused
// between calls, so calls on one module must not overlap. On return the radius is adjusted for the
// next point.
double tq_mod_square::interpolate_at(const tq_square_samples& samples, const kel_box_index& index,
                                     const kel_vector& centre, double& radius) {
    const auto n = static_cast<std::uint32_t>(samples.at.size());
    const auto k = static_cast<std::size_t>(std::max(settings_.neighb_count, 1));
    // Only the samples measured for the last point are reset.
    if (distances_.size() != n) {
        distances_.assign(n, -1.0);
        measured_.clear();
    }
    for (const std::uint32_t i : measured_) distances_[i] = -1.0;
    measured_.clear();
    candidates_.clear();
    double nearest = 1e30;
    std::int64_t nearest_sample = -1;
    // Measures the samples not measured yet that lie strictly inside the
    // box of the radius, in sample order; 1 on an exact hit (its position
    // in `hit`), -1 when a stop was requested. The index gives the samples
    // of a slightly larger closed box (rounding of the box's sides cannot
    // leave one out); the exact test picks among them.
    std::uint32_t hit = 0;
    const auto measure = [&](double r) -> int {
        // Every sample counts one step a pass, as if each were visited.
        step(n);
        const double slack = (std::fabs(centre.x) + std::fabs(centre.y) + r) * 1e-12;
        const kel_bounds box(kel_vector(centre.x - r - slack, centre.y - r - slack, 0),
                             kel_vector(centre.x + r + slack, centre.y + r + slack, 0));
        found_.clear();
        index.visit(box, [&](std::uint32_t i) {
            // Samples measured in an earlier, smaller box are skipped, so widening costs only the
            // new ones.
            if (i >= n || distances_[i] >= 0) return;
            const kel_vector& at = samples.at[i];
            if (std::fabs(at.x - centre.x) < r && std::fabs(at.y - centre.y) < r) found_.push_back(i);
        });
        std::sort(found_.begin(), found_.end());
        for (const std::uint32_t i : found_) {
            const kel_vector& at = samples.at[i];
            const double d = std::hypot(at.x - centre.x, at.y - centre.y);
            distances_[i] = d;
            measured_.push_back(i);
            // A sample at the point itself gives its own value. This also keeps a zero distance
            // out of the weights below, where it would divide by zero.
            if (kel_nearly_equal(d, 0.0, 100000.0)) {
                hit = i;
                return 1;
            }
            if (d < nearest) {
                nearest = d;
                nearest_sample = i;
            }
        }
        return is_stop_requested() ? -1 : 0;
    };
    // Adds the measured samples at a distance in (from, to] as candidates,
    // in sample order.
    const auto add_candidates = [&](double from, double to, bool from_zero) {
        const std::size_t first = candidates_.size();
        for (const std::uint32_t i : measured_) {
            const double d = distances_[i];
            // The box reaches further than the circle. With radius 10, a sample offset by 9 and 9
            // is measured at about 12.73 but not accepted; it still fails at 12.5 and enters at
            // 15.625.
            if ((from_zero || d > from) && d <= to) candidates_.push_back({i, d});
        }
        // Only the newly added part is sorted, so candidates of an earlier, smaller radius keep
        // their place in front.
        std::sort(candidates_.begin() + std::ptrdiff_t(first), candidates_.end(),
                  [](const kel_neighb& a, const kel_neighb& b) { return a.sample < b.sample; });
    };
    int state = measure(radius);
    if (state > 0) return samples.values[hit];
    if (state < 0) return -1.0;
    add_candidates(0, radius, true);
    // Each round widens the radius by a quarter and adds only the ring between the old and the new
    // radius, so no sample is entered twice. The progress total grows with the extra passes.
    while (candidates_.size() < k) {
        progress_total_ += 2.0 * n;
        const double old = radius;
        radius *= 1.25;
        state = measure(radius);
        if (state > 0) return samples.values[hit];
        if (state < 0) return -1.0;
        add_candidates(old, radius, false);
    }
    // With exactly k candidates all are used and their order has no effect on the choice, so the
    // sort by distance is needed only when there are more.
    if (candidates_.size() > k)
        std::sort(candidates_.begin(), candidates_.end(),
                  [](const kel_neighb& a, const kel_neighb& b) { return kel_neighb::compare_distance(a, b) < 0; });
    // The higher power on a regular map lets near samples dominate more strongly.
    const double power = settings_.is_regular_map ? 3.0 : 2.0;
    double weighted = 0, weights = 0;
    for (std::size_t j = 0; j < k; ++j) {
        // With distances 1 and 2, values 10 and 20 and power 2, the weights are 1 and 0.25, giving
        // 15 / 1.25 = 12.
        const double w = 1.0 / std::pow(candidates_[j].distance, power);
        weighted += samples.values[candidates_[j].sample] * w;
        weights += w;
    }
    double result = weighted / weights;
    // When the map is not regular, the result is drawn halfway to the nearest sample: 12 with a
    // nearest value of 10 becomes 11.
    if (!settings_.is_regular_map && nearest_sample >= 0)
        result = (result + samples.values[std::size_t(nearest_sample)]) / 2;
    // Too many candidates mean the radius was generous, so the next point starts with a slightly
    // smaller one. With k = 8 this happens from 17 candidates on.
    if (candidates_.size() > 2 * k) radius *= 0.9;
    return result;
}
