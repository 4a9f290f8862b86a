/*
 * Turns the input maps into numbers on a padded grid of square cells, combines them into one
 * potential and draws the outlines of its classes. build_grid sizes the shared arrays and decides
 * which slots hold a cell; compute_cell_values then fills one block per input with its statistics,
 * and combine writes the extra last block, which smooth rewrites and classify_cells ranks.
 * merge_class_cells and smooth_class_polygons turn those ranks into polygons. The steps pass data
 * only through the members, so each relies on the earlier ones having succeeded. A flag of 1 takes
 * a slot out of the sums, whatever number its value holds.
 */
#include "modules/spatial/potential/potential_grid.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "base/text/string.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/algorithms/smooth_borders.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/spatial/spatial_rules.h"
#include "modules/spatial/square/square_grid.h"

namespace {

// The comparisons are inclusive, so boxes that merely touch meet: x from 0 to 10 and x from 10 to
// 20 do. Such a polygon keeps a cell in build_grid although it may cover none of it.
bool grid_boxes_meet(const kel_bounds& a, const kel_bounds& b) {
    return a.max.x >= b.min.x && a.min.x <= b.max.x && a.max.y >= b.min.y && a.min.y <= b.max.y;
}

kel_vector grid_box_centre(const kel_bounds& b) {
    return kel_vector((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0);
}

// Copies the pointers, not the objects, so the map must outlive the result. The order is the
// map's, null entries included, because values and flags are looked up by map position.
std::vector<const kel_vect_object*> grid_objects_of(const kel_vect_list& map) {
    std::vector<const kel_vect_object*> out;
    out.reserve(map.count());
    for (const kel_vect_object* o : map) out.push_back(o);
    return out;
}

// The area-weighted value of the cell over the candidate polygons
// (positions from 0, ascending), as cell_value_from_areas describes it.
tq_potential_grid::cell_value grid_value_over(std::span<const kel_vect_object* const> objects,
                                              std::span<const std::uint32_t> candidates, std::span<const double> values,
                                              std::span<const std::uint8_t> unavailable, const kel_vrect& cell,
                                              bool absolute, double cell_size, double scale,
                                              const std::function<bool()>& stop_requested, bool& stopped) {
    // The cell's area serves both as the divisor for absolute data and as the tolerance scale for
    // the area tests below.
    const double a = cell_size * cell_size;
    double q = 0, covered = 0;
    for (const std::uint32_t i : candidates) {
        // A stop leaves the sums partial. The caller learns it from the stopped argument and must
        // not use the value as a finished one.
        if (stop_requested && stop_requested()) {
            stopped = true;
            break;
        }
        const kel_vect_object* o = objects[i];
        // A position beyond the end of either span counts as unavailable, so short arrays are
        // never read past their end.
        const bool flagged = i >= unavailable.size() || unavailable[i] != 0 || i >= values.size();
        // The box test comes before the clipping, which is the costly part of the loop.
        if (!o || flagged || !tq_spatial_is_closed_polygon(*o) || !grid_boxes_meet(o->bounds, cell.bounds)) continue;
        kel_owned<kel_vpoly> clip(cell.clip_polygon(static_cast<const kel_vpoly*>(o)));
        if (!clip) throw std::bad_alloc();
        const double e = clip->compute_surface();
        // A polygon that only touches the cell clips to almost no area and adds neither value nor
        // coverage.
        if (kel_nearly_equal(e, 0.0, a)) continue;
        q += e * values[i];
        covered += e;
    }
    // Absolute values arrive already expressed per cell area: with a cell of 100, a value of 20
    // covering 50 gives 50 x 20 / 100 = 10. Relative data are averaged over the covered part only:
    // 10 over 30 and 20 over 10 give (300 + 200) / 40 = 12.5.
    if (absolute)
        q /= a;
    else
        q = kel_nearly_equal(covered, 0.0, a) ? 0.0 : q / covered;
    // Only values clearly away from 0 are rounded; the tolerance follows the caller's scale, not
    // the cell's area.
    if (!kel_nearly_equal(std::fabs(q), 0.0, scale)) q = tq_round_nine_digits(q);
    tq_potential_grid::cell_value out;
    out.value = q;
    // The factor 0.99 brings the 50 % threshold down to 49.5 %, which leaves room for rounding
    // when a border cuts a cell in half. The value is filled in either way, so readers must test
    // ok first.
    out.ok = 100 * covered / a >= tq_potential_grid::coverage_threshold * 0.99 && !kel_nearly_equal(covered, 0.0, a);
    return out;
}

}  // namespace

// The entries of table_ are nodes of cells_, so both have to be emptied together. The cell size
// and the action radius are left as they are; build_grid sets them anew.
void tq_potential_grid::clear() {
    inputs_ = cell_count_ = stride_ = rows_ = 0;
    first_row_ = first_column_ = last_row_ = last_column_ = 0;
    cells_.reset();
    polygons_.reset();
    table_.clear();
    values_.clear();
    flags_.clear();
    classes_.clear();
    minimum_.clear();
    maximum_.clear();
    total_.clear();
    negative_.clear();
    progress_total_ = progress_count_ = 0;
}

// Counts one unit and maps the share done onto base to base + span: with base 0 and span 50, 45
// units out of 90 store 25. The total must not be 0, which build_grid ensures.
void tq_potential_grid::step_progress(const tq_potential_watch& watch, double base, double span) {
    progress_count_ += 1;
    if (watch.progress) watch.progress->store(base + span * progress_count_ / progress_total_);
}

// The cast holds because build_grid, which fills the table, appends nothing but kel_vrect cells.
const kel_vrect* tq_potential_grid::cell_at(std::uint32_t slot) const {
    if (slot >= table_.size() || !table_[slot]) return nullptr;
    return static_cast<const kel_vrect*>(kel_vect_list::get_node_data(table_[slot]));
}

// The test is > and not >=, because block inputs_ is the potential. With 2 inputs and 6016 slots,
// block 2 starts at 12032. After clear the arrays are empty and so is the answer.
std::span<const double> tq_potential_grid::values_of(std::uint32_t block) const {
    if (block > inputs_ || values_.empty()) return {};
    return std::span<const double>(values_).subspan(std::size_t(block) * cell_count_, cell_count_);
}

std::span<const std::uint8_t> tq_potential_grid::flags_of(std::uint32_t block) const {
    if (block > inputs_ || flags_.empty()) return {};
    return std::span<const std::uint8_t>(flags_).subspan(std::size_t(block) * cell_count_, cell_count_);
}

// ---- the grid

tq_potential_failure tq_potential_grid::build_grid(std::span<const kel_vect_object* const> objects,
                                                   const kel_vect_list& like, const tq_potential_frame& frame,
                                                   std::uint32_t input_count, const tq_potential_watch& watch) {
    // Starting from an empty grid, and clearing again on a stop or when no cell is kept, means
    // those failures leave no trace of this build or the previous one.
    clear();
    inputs_ = input_count;
    cell_size_ = frame.cell_size;
    action_radius_ = frame.action_radius;
    const double s = frame.cell_size;
    const tq_square_layout layout = tq_square_lattice(frame.bounds, frame.centre, s);
    // The module sizes cells from the bounds, so the interior never holds
    // more than 91 cells a side; anything else is a caller's fault.
    if (!(layout.columns <= 1000 && layout.rows <= 1000)) throw std::bad_alloc();
    // The limit above is tested before these casts, and its negated form also turns away a NaN,
    // which no unsigned integer can hold.
    const auto nx = static_cast<std::uint32_t>(layout.columns);
    const auto ny = static_cast<std::uint32_t>(layout.rows);
    const std::uint32_t w = smoothing_window;
    // With nx = 90 and ny = 60 the stride is 94 and there are 64 rows, 6016 slots in all. The
    // interior columns run from 2 to 91, which leaves two empty ones on either side, one more than
    // the smoothing window reaches.
    stride_ = w + nx + 1;
    rows_ = w + ny + 1;
    cell_count_ = rows_ * stride_;
    first_row_ = first_column_ = w / 2 + 1;
    last_column_ = first_column_ + nx - 1;
    last_row_ = first_row_ + ny - 1;
    // An empty interior gets an arbitrary non-zero total, so that the progress never divides by 0.
    progress_total_ = nx * ny > 0 ? double(nx) * ny : 1e6;
    progress_count_ = 0;

    table_.assign(cell_count_, nullptr);
    values_.assign(std::size_t(inputs_ + 1) * cell_count_, 0.0);
    flags_.assign(std::size_t(inputs_ + 1) * cell_count_, 0);
    // Input blocks start as "no value" and are opened slot by slot when a cell is kept. The
    // potential block stays at 0 here, since combine writes each of its flags.
    std::fill(flags_.begin(), flags_.begin() + std::ptrdiff_t(inputs_) * cell_count_, std::uint8_t(1));
    classes_.assign(cell_count_, 0);

    cells_.reset(tq_spatial_new_map(like, tq_side_tables::first));
    if (!cells_) throw std::bad_alloc();

    // Only closed polygons keep cells; their boxes are indexed once.
    std::vector<const kel_vect_object*> polygons;
    // The index answers with positions in this filtered list, not in objects, so the two must not
    // be mixed up below.
    for (const kel_vect_object* o : objects)
        if (o && tq_spatial_is_closed_polygon(*o)) polygons.push_back(o);
    const tq_spatial_box_grid index(polygons);
    std::vector<std::uint32_t> near;

    const double h = s / 2;
    for (std::uint32_t r = first_row_; r <= last_row_ && nx > 0; ++r) {
        for (std::uint32_t c = first_column_; c <= last_column_; ++c) {
            if (watch.stop_requested && watch.stop_requested()) {
                clear();
                return tq_potential_failure::stopped;
            }
            step_progress(watch, 0, 50);
            const std::uint32_t slot = r * stride_ + c;
            const kel_vector centre(layout.first.x + (c - first_column_) * s, layout.first.y + (r - first_row_) * s, 0);
            kel_owned<kel_vrect> cell(tq_square_make_cell(centre, h, slot));
            // The index proposes candidates near the cell; the inclusive box test decides whether
            // it is kept.
            index.find(cell->bounds, 0.0, near);
            const bool kept = std::any_of(near.begin(), near.end(), [&](std::uint32_t i) {
                return grid_boxes_meet(polygons[i]->bounds, cell->bounds);
            });
            if (!kept) continue;
            // The cell is released only once the list holds it, so a failed append still frees it
            // through its owner.
            kel_list_node* node = cells_->append(cell.get());
            if (!node) throw std::bad_alloc();
            (void)cell.release();
            table_[slot] = node;
            // Opens the slot for each input at once. Whether a data input really covers the cell
            // is settled later, in compute_cell_values.
            for (std::uint32_t j = 0; j < inputs_; ++j) flags_[std::size_t(j) * cell_count_ + slot] = 0;
        }
    }
    if (cells_->count() == 0) {
        clear();
        return tq_potential_failure::no_cells;
    }
    // The class steps derive their size argument from the bounds of cells_, so these must be
    // current before the grid is handed on.
    cells_->update_bounds();
    return tq_potential_failure::none;
}

// ---- values

tq_potential_grid::cell_value tq_potential_grid::cell_value_from_areas(
    const kel_vect_list& map, std::span<const double> values, std::span<const std::uint8_t> unavailable,
    const kel_vrect& cell, bool absolute, double cell_size, double scale, const std::function<bool()>& stop_requested) {
    // Tries each object of the map without an index. For absolute data the caller must pass values
    // already spread per cell area, as compute_cell_values does; this method does not convert
    // them.
    const std::vector<const kel_vect_object*> objects = grid_objects_of(map);
    std::vector<std::uint32_t> all(objects.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    bool stopped = false;
    cell_value out =
        grid_value_over(objects, all, values, unavailable, cell, absolute, cell_size, scale, stop_requested, stopped);
    // A sum cut short by a stop is reported as no value, even if the coverage had already reached
    // the threshold.
    if (stopped) out.ok = false;
    return out;
}

double tq_potential_grid::nearest_distance(const kel_vector& point, std::span<const kel_vect_object* const> objects,
                                           double scale) {
    // 1e30 stands for "nothing found" and exceeds any realistic action radius, so
    // compute_cell_values turns it into 0 without a special case. A negative distance is ignored.
    double best = 1e30;
    for (const kel_vect_object* o : objects) {
        if (!o || !tq_spatial_is_measurable(*o)) continue;
        const double d = tq_spatial_distance_to(*o, point, scale);
        if (d >= 0 && d < best) best = d;
    }
    return best;
}

// Flagged slots are left out. If a block has no available slot, the least stays at 1e30 and the
// greatest at -1e30; combine never reaches that pair, because it skips flagged slots first.
void tq_potential_grid::note_statistics(std::uint32_t block) {
    double least = 1e30, greatest = -1e30, sum = 0;
    std::uint8_t below = 0;
    const std::size_t base = std::size_t(block) * cell_count_;
    for (std::size_t k = 0; k < cell_count_; ++k) {
        if (flags_[base + k]) continue;
        const double v = values_[base + k];
        if (v < 0) below = 1;
        sum += v;
        least = std::min(least, v);
        greatest = std::max(greatest, v);
    }
    minimum_[block] = least;
    maximum_[block] = greatest;
    total_[block] = sum;
    negative_[block] = below;
}

tq_potential_failure tq_potential_grid::compute_cell_values(std::span<const tq_potential_input> inputs,
                                                            const tq_potential_watch& watch) {
    // Zeros are the final statistics of inputs skipped below, as note_statistics is not called for
    // them.
    minimum_.assign(inputs_, 0.0);
    maximum_.assign(inputs_, 0.0);
    total_.assign(inputs_, 0.0);
    negative_.assign(inputs_, 0);
    const double interior = double(last_row_ - first_row_ + 1) * double(last_column_ - first_column_ + 1);
    double total = 0;
    // Work is counted in cell and object pairs. Data inputs walk the interior only and networks
    // the whole padded grid: over 90 x 60 interior cells, 20 data objects weigh 108000.
    for (const tq_potential_input& in : inputs) {
        const double objects = in.map ? double(in.map->count()) : 0.0;
        total += (in.numeric ? interior : double(cell_count_)) * objects;
    }
    progress_total_ = total > 0 ? total : 1e6;
    progress_count_ = 0;
    const auto stopped = [&] { return watch.stop_requested && watch.stop_requested(); };
    const double a = cell_size_ * cell_size_;

    for (std::uint32_t j = 0; j < inputs.size() && j < inputs_; ++j) {
        const tq_potential_input& in = inputs[j];
        if (!in.map) continue;
        const std::vector<const kel_vect_object*> objects = grid_objects_of(*in.map);
        const std::size_t base = std::size_t(j) * cell_count_;
        if (in.numeric) {
            // The first object alone decides for the map. The skipped work is still counted as
            // done, so the progress of later inputs keeps its proportion.
            if (objects.empty() || !objects[0] || !tq_spatial_is_closed_polygon(*objects[0])) {
                progress_count_ += interior * double(objects.size());
                continue;
            }
            // Copies are taken because the spreading below changes the values, while the input's
            // own spans are read-only.
            std::vector<double> values(in.values.begin(), in.values.end());
            std::vector<std::uint8_t> flags(in.unavailable.begin(), in.unavailable.end());
            // Data for the simulation only are treated as absolute here; combine later leaves them
            // out of the potential.
            const bool absolute = in.type != tq_agbef_type::relative;
            if (absolute) {
                for (std::size_t i = 0; i < objects.size() && i < values.size(); ++i) {
                    const kel_vect_object* o = objects[i];
                    if (!o || i >= flags.size() || flags[i] || !tq_spatial_is_closed_polygon(*o)) continue;
                    const double area = o->compute_surface();
                    // Turns an amount per polygon into an amount per cell area: 80 over an area of
                    // 400, with cells of 100, becomes 20. A polygon with almost no area keeps its
                    // value, which avoids dividing by nearly 0.
                    if (!kel_nearly_equal(area, 0.0, action_radius_)) values[i] = values[i] * a / area;
                }
            }
            const tq_spatial_box_grid index(objects);
            std::vector<std::uint32_t> near;
            for (std::uint32_t r = first_row_; r <= last_row_; ++r) {
                for (std::uint32_t c = first_column_; c <= last_column_; ++c) {
                    const std::uint32_t slot = r * stride_ + c;
                    const kel_vrect* cell = cell_at(slot);
                    if (!cell || flags_[base + slot]) {
                        progress_count_ += double(objects.size());
                        continue;
                    }
                    index.find(cell->bounds, 0.0, near);
                    bool halted = false;
                    const cell_value v = grid_value_over(objects, near, values, flags, *cell, absolute, cell_size_,
                                                         action_radius_, watch.stop_requested, halted);
                    progress_count_ += double(objects.size());
                    if (watch.progress) watch.progress->store(50 + 50 * progress_count_ / progress_total_);
                    // Leaves before the partial value is stored. Blocks and statistics may be
                    // incomplete at this point, so the caller must heed the result.
                    if (halted) return tq_potential_failure::stopped;
                    if (v.ok)
                        values_[base + slot] = v.value;
                    else
                        flags_[base + slot] = 1;
                }
            }
            // Must follow the walk, which has just flagged the poorly covered cells that the
            // minimum and maximum have to ignore.
            note_statistics(j);
        } else {
            // A radius of 0 would be a divisor below. The input then stays at 0 and available on
            // the kept cells.
            if (!(action_radius_ > 0)) continue;
            // Objects farther than the radius give 0 whatever their
            // distance, so only those whose box comes within it are asked.
            const tq_spatial_box_grid index(objects);
            std::vector<std::uint32_t> near;
            std::vector<const kel_vect_object*> candidates;
            const double scale = action_radius_;
            for (std::uint32_t k = 0; k < cell_count_; ++k) {
                if (flags_[base + k]) continue;
                const kel_vrect* cell = cell_at(k);
                if (!cell) continue;
                if (stopped()) return tq_potential_failure::stopped;
                const kel_vector centre = grid_box_centre(cell->bounds);
                kel_bounds spot;
                // A box without size at the centre; the search margin of one radius is what makes
                // it find objects.
                spot.set_2d(centre.x, centre.y, centre.x, centre.y);
                index.find(spot, action_radius_, near);
                candidates.clear();
                for (const std::uint32_t i : near) candidates.push_back(objects[i]);
                const double d = nearest_distance(centre, candidates, scale);
                // Falls in a straight line from 1 at the object to 0 at the radius: with a radius
                // of 200, a distance of 50 gives 0.75.
                values_[base + k] = d > action_radius_ ? 0.0 : 1.0 - d / action_radius_;
                progress_count_ += double(objects.size());
                if (watch.progress) watch.progress->store(50 + 50 * progress_count_ / progress_total_);
            }
            note_statistics(j);
        }
    }
    return tq_potential_failure::none;
}

// ---- potential

void tq_potential_grid::combine(std::span<const tq_potential_input> inputs) {
    const std::size_t out = std::size_t(inputs_) * cell_count_;
    for (std::uint32_t k = 0; k < cell_count_; ++k) {
        double p = 0;
        // Stays true until some input that takes part in the potential has a value here. Slots
        // without a cell are flagged in each input block, so they end up without a potential.
        bool unavailable = true;
        for (std::uint32_t j = 0; j < inputs.size() && j < inputs_; ++j) {
            const std::size_t at = std::size_t(j) * cell_count_ + k;
            if (flags_[at]) continue;
            const double v = values_[at];
            const double c = inputs[j].coefficient;
            bool blocked = false;
            switch (inputs[j].type) {
                case tq_agbef_type::absolute:
                case tq_agbef_type::relative: {
                    unavailable = false;
                    // Scales each data input to 0..1 over its own cells, so that inputs in
                    // different units can be added: with a minimum of 10, a maximum of 30 and a
                    // coefficient of 2, a value of 25 adds 1.5.
                    const double range = maximum_[j] - minimum_[j];
                    p += c * (std::fabs(range) < 1e-10 ? 0.0 : (v - minimum_[j]) / range);
                    break;
                }
                case tq_agbef_type::simulation:
                    break;
                case tq_agbef_type::attractive:
                    unavailable = false;
                    p += c * v;
                    break;
                case tq_agbef_type::repulsive:
                    unavailable = false;
                    p -= c * v;
                    break;
                case tq_agbef_type::blocking:
                    // A blocking network makes the potential available even where it does not
                    // block, so a slot with no other input gets 0 rather than nothing.
                    unavailable = false;
                    // Network values are 1 - d / R, so a value above 0.85 means a distance below
                    // 15 % of the radius: under 30 for a radius of 200. What earlier inputs added
                    // is dropped and later ones are not read.
                    if (v > blocking_threshold) {
                        p = 0;
                        blocked = true;
                    }
                    break;
            }
            if (blocked) break;
        }
        values_[out + k] = p;
        flags_[out + k] = unavailable ? 1 : 0;
    }
}

void tq_potential_grid::smooth() {
    const std::size_t out = std::size_t(inputs_) * cell_count_;
    // Results go to separate arrays, because writing in place would feed already smoothed values
    // into the next cells' means. The flags start at 1, so slots the loop skips keep no potential.
    std::vector<double> smoothed(cell_count_, 0.0);
    std::vector<std::uint8_t> flags(cell_count_, 1);
    const std::int32_t half = smoothing_window / 2;
    for (std::uint32_t r = first_row_; r <= last_row_; ++r) {
        for (std::uint32_t c = first_column_; c <= last_column_; ++c) {
            const std::uint32_t k = r * stride_ + c;
            if (!table_[k] || flags_[out + k]) continue;
            double sum = 0;
            std::uint32_t n = 0;
            for (std::int32_t dr = -half; dr <= half; ++dr)
                for (std::int32_t dc = -half; dc <= half; ++dc) {
                    // The offset is worked out in signed 64 bits because dr and dc can be
                    // negative. With a stride of 94, slot 190 and both at -1, the neighbour is 95.
                    const std::uint32_t there = std::uint32_t(std::int64_t(k) + std::int64_t(dr) * stride_ + dc);
                    if (!table_[there] || flags_[out + there]) continue;
                    sum += values_[out + there];
                    ++n;
                }
            // The cell itself passed the same test, so n is at least 1. Near an edge the mean
            // covers fewer cells: 1, 2, 3 and 6 give 3.
            smoothed[k] = smoothing_window <= 1 ? values_[out + k] : sum / n;
            flags[k] = 0;
        }
    }
    std::copy(smoothed.begin(), smoothed.end(), values_.begin() + std::ptrdiff_t(out));
    std::copy(flags.begin(), flags.end(), flags_.begin() + std::ptrdiff_t(out));
}

tq_potential_failure tq_potential_grid::classify_cells(const tq_potential_watch& watch) {
    if (watch.stop_requested && watch.stop_requested()) return tq_potential_failure::stopped;
    const std::span<const double> p = potential();
    const std::span<const std::uint8_t> f = potential_flags();
    // The range is taken from the smoothed potentials, so classify_cells has to run after smooth
    // for the classes to match the stored values.
    double least = 1e30, greatest = -1e30;
    for (std::uint32_t k = 0; k < cell_count_; ++k) {
        if (f[k]) continue;
        least = std::min(least, p[k]);
        greatest = std::max(greatest, p[k]);
    }
    for (std::uint32_t k = 0; k < cell_count_; ++k) {
        if (f[k]) {
            classes_[k] = 0;
            continue;
        }
        if (greatest > least) {
            // From 0 to 5 each class spans 0.5: a potential of 2.3 gives trunc(4.6) + 1 = 5. The
            // maximum itself gives 11, which the next line brings back to 10.
            const auto cls =
                static_cast<std::int32_t>(std::trunc((p[k] - least) / ((greatest - least) / class_count))) + 1;
            classes_[k] = std::min<std::int32_t>(cls, class_count);
        } else {
            classes_[k] = class_count;
        }
    }
    return tq_potential_failure::none;
}

// ---- class polygons

bool tq_potential_grid::compare_box_areas(const kel_vect_object& a, const kel_vect_object& b) {
    // The strict comparison makes equal areas count as equivalent, which a standard sort requires
    // of its ordering.
    return a.bounds.width() * a.bounds.height() > b.bounds.width() * b.bounds.height();
}

tq_potential_failure tq_potential_grid::build_class_polygons(const tq_potential_watch& watch) {
    const tq_potential_failure merged = merge_class_cells(watch);
    if (merged == tq_potential_failure::none) smooth_class_polygons();
    return merged;
}

tq_potential_failure tq_potential_grid::merge_class_cells(const tq_potential_watch& watch) {
    // Dropped first, so a stop or a failure further down cannot leave outlines from an earlier
    // run.
    polygons_.reset();
    if (!cells_) return tq_potential_failure::no_polygons;
    const double t = cells_->bounds.width() + cells_->bounds.height();
    tq_object_list result(tq_spatial_new_map(*cells_, tq_side_tables::first));
    if (!result) throw std::bad_alloc();
    const std::span<const std::uint8_t> f = potential_flags();
    // Going through the classes upwards puts the result in class order, which the stable sort
    // later keeps among equal areas.
    for (std::int32_t i = 1; i <= class_count; ++i) {
        if (watch.stop_requested && watch.stop_requested()) return tq_potential_failure::stopped;
        tq_object_list members = tq_make_object_list();
        if (!members) throw std::bad_alloc();
        for (std::uint32_t k = 0; k < cell_count_; ++k) {
            if (!table_[k] || f[k] || classes_[k] != i) continue;
            // The merge works on polygon copies of the squares, so cells_ and table_ stay intact
            // for later readers.
            kel_owned<kel_vpoly> square(cell_at(k)->to_polygon());
            if (!square || !members->append_or_discard(square.release())) throw std::bad_alloc();
        }
        if (members->count() == 0) continue;
        members->update_bounds();
        const kel_string id(std::to_string(i).c_str());
        kel_string* report = nullptr;
        // The merged outlines replace the squares in the same list, from which they are moved
        // below. The report is not used, only freed.
        const int merged = merge_polygons(&id, nullptr, false, t, false, members.get(), &report);
        if (report) kel_object::discard(report);
        if (merged != kel_merge_done) continue;  // the class is missing from the drawing
        // Each object is taken out of one list before it enters the other, so two lists never hold
        // it at once. Removing the first node on each pass also ends the loop.
        while (kel_vect_object* o = members->first_object()) {
            o->set_index(i);
            members->remove_node(members->first_node());
            if (!result->append_or_discard(o)) throw std::bad_alloc();
        }
    }
    if (result->count() == 0) return tq_potential_failure::no_polygons;
    result->update_bounds();
    // Published only when complete, so readers see either the whole set or none.
    polygons_ = std::move(result);
    return tq_potential_failure::none;
}

void tq_potential_grid::smooth_class_polygons() {
    if (!polygons_ || !cells_ || polygons_->count() == 0) return;
    const double t = cells_->bounds.width() + cells_->bounds.height();
    // Smoothing comes before the sort because it can change the boxes whose areas decide the
    // order.
    smooth_polygon_borders(polygons_.get(), t, false);
    std::vector<kel_vect_object*> order;
    order.reserve(polygons_->count());
    for (kel_vect_object* o : *polygons_) order.push_back(o);
    // Areas of 50, 80 and 50 for classes 1, 2 and 3 come out as classes 2, 1, 3.
    std::stable_sort(order.begin(), order.end(),
                     [](const kel_vect_object* a, const kel_vect_object* b) { return compare_box_areas(*a, *b); });
    // The list is emptied and refilled with the same objects; meanwhile the order vector holds the
    // only pointers to them.
    polygons_->remove_all();
    for (kel_vect_object* o : order)
        if (!polygons_->append(o)) throw std::bad_alloc();
    polygons_->update_bounds();
}

tq_potential_frame tq_potential_frame_of(const kel_bounds& bounds, bool quick, tq_action_ray ray) {
    tq_potential_frame f;
    f.bounds = bounds;
    // The larger side sets both sizes: for bounds of 1800 x 900 the cells are 20 wide in full
    // mode, giving about 90 along the longer side, and the medium radius is 360.
    const double m = std::max(bounds.width(), bounds.height());
    f.cell_size = m / (quick ? 35.0 : 90.0);
    f.centre = kel_vector((bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2, 0);
    // A ray value other than medium or big falls back to the small share.
    f.action_radius = m * (ray == tq_action_ray::medium ? 0.2 : ray == tq_action_ray::big ? 0.3 : 0.1);
    return f;
}
