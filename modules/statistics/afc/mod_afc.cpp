/*
 * Runs a correspondence analysis on a 0/1 table built from the class labels of the parent modules.
 * compute drives the steps in a fixed order: check_inputs, record_individuals, fill_table,
 * analyse, write_values. analyse turns table_ in place into a scaled matrix, decomposes its cross
 * product, and derives from the eigenpairs the percentages, then the coordinates, then the
 * contributions and qualities, each step reading members the former ones filled. axis_of_column
 * and axis_carries let the coordinate and contribution steps share one rule for which axis a
 * result column shows and whether it holds anything.
 */
#include "modules/statistics/afc/mod_afc.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/graphics/vector.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "modules/statistics/factor/factor_eigen.h"

namespace {

// Each cell's square over the sum of its row's squares; 0 for a row whose
// coordinates are all 0, or are rounding left of 0 (its sum of squares
// within 1e-20 of the largest row's, coordinates within 1e-10), whose
// shares would mean nothing.
void squared_cosines(const kel_matrix& coordinates, kel_matrix& out) {
    // out must arrive filled with zeros, because skipped rows are not written. A row with the
    // coordinates 3 and 4 has the sum 25 and gets 0.36 and 0.64, so the shares of a row that is
    // kept add up to 1 over the columns present.
    const std::uint32_t columns = coordinates.column_count();
    std::vector<double> sums(coordinates.row_count(), 0);
    double largest = 0;
    // A first pass over all rows is needed because the cut-off below is relative to the largest
    // sum, which is known only at the end.
    for (std::uint32_t r = 0; r < coordinates.row_count(); ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) sums[r] += coordinates.get(r, c) * coordinates.get(r, c);
        largest = std::max(largest, sums[r]);
    }
    for (std::uint32_t r = 0; r < coordinates.row_count(); ++r) {
        // The second test is written as a negation so that a NaN sum, for which every comparison
        // is false, is skipped too.
        if (sums[r] <= 1e-20 * largest || !(sums[r] > 0)) continue;
        for (std::uint32_t c = 0; c < columns; ++c)
            out.set(r, c, coordinates.get(r, c) * coordinates.get(r, c) / sums[r]);
    }
}

}  // namespace

tq_mod_afc::tq_mod_afc(dg_mod_group* group)
    : tq_mod_factor(group, dg_module_type::correspondence_analysis, "mod_afc_key") {}

void tq_mod_afc::declare_ports() { declare_factor_ports(dg_data_type::qualitative); }

// ==================================================================== results

void tq_mod_afc::free_results() {
    // Matrices become null and vectors empty, so a pointer or reference taken from an accessor
    // must not be used past this call.
    table_.reset();
    row_masses_.clear();
    column_masses_.clear();
    eigenvalues_.clear();
    eigenvectors_.clear();
    row_vectors_.clear();
    axis_percentages_.clear();
    cumulated_percentages_.clear();
    entity_coordinates_.reset();
    data_coordinates_.reset();
    entity_contributions_.reset();
    data_contributions_.reset();
    entity_qualities_.reset();
    data_qualities_.reset();
    total_inertia_ = 0;
}

// trace_ is set by compute_eigen, so this gives a meaningful answer only after it.
bool tq_mod_afc::negligible(double x) const { return kel_nearly_equal(x, 0, trace_); }

std::uint32_t tq_mod_afc::axis_of_column(std::uint32_t column) const {
    // Columns are counted from 0 and axis 0 is the trivial one, hence the shift: column 0 shows
    // axis 1.
    if (all_axis_) return column + 1;
    const std::int32_t axis = column == 0 ? axis1_ : axis2_;
    // A parameter that is not positive gives 0, which axis_carries refuses, so the caller leaves
    // the column at 0.
    return axis > 0 ? static_cast<std::uint32_t>(axis) : 0;
}

bool tq_mod_afc::axis_carries(std::uint32_t axis) const {
    // The size test comes before the subscript and keeps it in range. Callers divide by the
    // eigenvalue or index row_vectors_ only after this has returned true.
    return axis >= 1 && axis < k_ && axis < eigenvalues_.size() && eigenvalues_[axis] > 0;
}

// ==================================================================== compute

bool tq_mod_afc::compute() {
    // Old results go first, so that a run failing at any step cannot leave the previous run's
    // matrices beside new output.
    tq_mod_gen::clear_results();
    free_results();
    progress = 0;
    // The vectors and matrices of the steps may throw when memory runs out; this is turned into a
    // plain failure, without a message of its own.
    try {
        std::vector<std::uint32_t> labels;
        if (!check_inputs(labels)) {
            add_error("err_mod_input_not_set");
            return false;
        }
        // Comes after check_inputs, whose summed flags decide who is an individual, and before
        // fill_table, which reads the recorded positions.
        const std::uint32_t individuals = record_individuals();
        std::uint32_t modalities = 0;
        // Parents with 2 and 3 labels give M = 5.
        for (std::uint32_t count : labels) modalities += count;
        if (modalities < 2 || individuals < 2) {
            add_error("err_mod_input_not_set");
            return false;
        }
        if (!fill_table(individuals, modalities, labels)) return false;
        if (!analyse()) return false;
        if (!write_values()) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once every step has succeeded, so a failed run does not announce factor
    // coordinates.
    value_type = dg_code(dg_data_type::factor_coordinates);
    progress = 100;
    return true;
}

// Every parent on the first one's map, with a class and a flag per map
// object; their flags summed into the module's and their label counts in
// parent order. False when one is not.
bool tq_mod_afc::check_inputs(std::vector<std::uint32_t>& labels) {
    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    if (!first) return false;
    // The map and the entity list come from the first parent alone; the loop below then holds
    // every parent, the first included, to that map.
    pass_on_map(first->results());
    if (!output_map || !output_entities) return false;
    const std::uint32_t objects = output_map->count();
    if (objects == 0) return false;
    output_unavailable = new_array<std::uint8_t>(objects);
    if (!output_unavailable) return false;
    unavailable_count = objects;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        // The same map object is required, not merely an equal one, because classes and flags are
        // matched by position in it.
        if (in.map().list() != output_map) return false;
        const tq_classes_view classes = in.classes();
        if (!classes.filled() || !classes.has_flags() || classes.size() != objects) return false;
        // An object without a flag counts as missing; the sum stops at the
        // largest byte, so that a wrap never makes a missing class look
        // present.
        for (std::uint32_t i = 0; i < objects; ++i) {
            const int missing = i < classes.flag_count() ? classes.flags()[i] : 1;
            output_unavailable[i] = static_cast<std::uint8_t>(std::min(255, output_unavailable[i] + missing));
        }
        // The order of this list is the order of the parents; fill_table relies on it to find each
        // parent's first column.
        labels.push_back(in.texts().size());
    }
    return !labels.empty();
}

// The disjunctive table: one row per individual (record_individuals), a 1
// in the column of its class in each parent.
bool tq_mod_afc::fill_table(std::uint32_t individuals, std::uint32_t modalities,
                            const std::vector<std::uint32_t>& labels) {
    table_ = tq_factor_zero_matrix(individuals, modalities);
    // The rows of the table are read through output_row_positions, so both counts must agree
    // before the loop indexes it.
    if (!table_ || individuals != output_row_positions.size()) return false;
    // One step per individual and parent. The product is taken in 64 bits, since two 32-bit counts
    // could overflow.
    double total = static_cast<double>(std::uint64_t(individuals) * labels.size());
    // Keeps the progress division below away from 0.
    if (total == 0) total = tq_factor_progress_without_steps;
    std::uint64_t steps = 0;
    std::uint32_t offset = 0;
    std::size_t q = 0;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_classes_view classes = parent->results().classes();
        for (std::uint32_t row = 0; row < individuals; ++row) {
            progress = static_cast<double>(++steps) / total * 100;
            // A class outside the parent's labels would mark another
            // parent's column.
            const std::int32_t c = classes.value_or(tq_map_position(output_row_positions[row]), 0);
            // The default 0 of value_or lands here as well, so an individual without a class is
            // refused rather than written before the parent's first column.
            if (c < 1 || static_cast<std::uint32_t>(c) > labels[q]) {
                add_error("err_mod_input_not_set");
                return false;
            }
            // Classes count from 1. With label counts 2 and 3, class 2 of the second parent goes
            // to column 2 + 2 - 1 = 3, counted from 0.
            table_->set(row, offset + static_cast<std::uint32_t>(c) - 1, 1);
        }
        if (is_stop_requested()) return false;
        // Advanced only after the whole parent is done, so that its columns follow those of the
        // parents before it.
        offset += labels[q];
        ++q;
    }
    return true;
}

bool tq_mod_afc::analyse() {
    kel_matrix& s = *table_;
    // Each individual has a single 1 per parent, so this is the number of individuals times the
    // number of parents.
    const double total = s.sum();
    if (!(total > 0)) return false;
    // Both sums are taken before the cells are overwritten below; afterwards table_ no longer
    // holds the ones they count.
    const std::vector<double> columns = s.column_sums();
    const std::vector<double> rows = s.row_sums();
    n_ = s.row_count();
    m_ = s.column_count();
    k_ = std::min(n_, m_);
    column_masses_.resize(m_);
    row_masses_.resize(n_);
    for (std::uint32_t j = 0; j < m_; ++j) column_masses_[j] = columns[j] / total;
    for (std::uint32_t i = 0; i < n_; ++i) row_masses_[i] = rows[i] / total;
    for (std::uint32_t i = 0; i < n_; ++i)
        for (std::uint32_t j = 0; j < m_; ++j) {
            // With 4 individuals and 2 parents the total is 8 and a row mass is 2 / 8 = 0.25. A
            // modality taken by 2 individuals also has mass 0.25, the weight is 0.0625, and a 1
            // becomes 0.125 / 0.25 = 0.5.
            const double weight = column_masses_[j] * row_masses_[i];
            // A modality no individual takes stays a zero column.
            s.set(i, j, weight > 0 ? s.get(i, j) / total / std::sqrt(weight) : 0);
        }
    {
        // The M by M product lives only in this block, so its memory is returned before the result
        // matrices are allocated.
        kel_owned<kel_matrix> p = s.cross_product();
        if (!p || !compute_eigen(*p)) return false;
    }
    if (k_ < 2) {
        add_error("err_mod_afc_badmini");
        return false;
    }
    // Must precede the coordinates: in two-axes mode axis_of_column reads axis1_ and axis2_ for
    // every result column.
    clamp_axes();
    total_inertia_ = 0;
    // Starts at 1 to leave the trivial eigenvalue out; it would otherwise take a share of every
    // percentage.
    for (std::uint32_t k = 1; k < k_; ++k) total_inertia_ += eigenvalues_[k];
    compute_axis_percentages();
    compute_cumulations();
    // The order matters: entity coordinates need the row vectors, and contributions and qualities
    // are computed from the coordinates. The first failure ends the chain.
    return compute_row_vectors() && compute_entity_coordinates() && compute_data_coordinates() &&
           compute_entity_contributions() && compute_data_contributions() && compute_entity_qualities() &&
           compute_data_qualities();
}

bool tq_mod_afc::compute_eigen(const kel_matrix& p) {
    // The trivial axis: S √c = √r and Sᵀ √r = √c, so √c (of length 1) is
    // an eigenvector of P of eigenvalue 1, the largest.
    std::vector<double> trivial(m_);
    for (std::uint32_t j = 0; j < m_; ++j) trivial[j] = std::sqrt(column_masses_[j]);
    tq_factor_eigen pairs;
    const bool decomposed = tq_factor_decompose_beside(p, n_, trivial, pairs);
    // Kept even when the decomposition fails; the values and vectors are moved only on success.
    trace_ = pairs.trace;
    if (!decomposed) return false;
    eigenvalues_ = std::move(pairs.values);
    eigenvectors_ = std::move(pairs.vectors);
    return true;
}

void tq_mod_afc::clamp_axes() {
    const auto clamp = [this](std::int32_t& axis) {
        // A negative axis becomes a huge unsigned number and so ends at K - 1 as well. With K = 4,
        // 7 and -1 become 3 and 0 becomes 1.
        if (static_cast<std::uint32_t>(axis) >= k_) {
            axis = static_cast<std::int32_t>(k_ - 1);
        } else if (axis == 0) {
            axis = 1;  // the trivial axis is no axis of the analysis
        }
    };
    clamp(axis1_);
    clamp(axis2_);
    // Runs after both clamps, since clamping can make different axes equal: with K = 4, axes 3 and
    // 9 both become 3, and the second is then set to 1.
    if (axis1_ == axis2_) axis2_ = axis1_ == 1 ? 2 : 1;
}

void tq_mod_afc::compute_axis_percentages() {
    axis_percentages_.assign(k_ - 1, 0);
    if (negligible(total_inertia_)) return;
    // Axis k stands at index k - 1. Eigenvalues 1, 0.6 and 0.2 with K = 3 have the total inertia
    // 0.8 and give 75 and 25, whose running sums are 75 and 100.
    for (std::uint32_t k = 1; k < k_; ++k) axis_percentages_[k - 1] = eigenvalues_[k] * 100 / total_inertia_;
}

void tq_mod_afc::compute_cumulations() {
    cumulated_percentages_.resize(axis_percentages_.size());
    double running = 0;
    for (std::size_t k = 0; k < axis_percentages_.size(); ++k)
        cumulated_percentages_[k] = running += axis_percentages_[k];
}

bool tq_mod_afc::compute_row_vectors() {
    // S V over the K first vectors, by the blocked product, then each
    // column over √λ.
    kel_owned<kel_matrix> vectors = tq_factor_zero_matrix(m_, k_);
    if (!vectors) return false;
    for (std::uint32_t k = 0; k < k_; ++k)
        for (std::uint32_t j = 0; j < m_; ++j) vectors->set(j, k, eigenvectors_[k][j]);
    kel_owned<kel_matrix> images = table_->multiply(*vectors);
    if (!images) return false;
    row_vectors_.assign(k_, std::vector<double>(n_, 0));
    for (std::uint32_t k = 0; k < k_; ++k) {
        const double lambda = eigenvalues_[k];
        // Skipping leaves the zeros assigned above and avoids a division by 0.
        if (!(lambda > 0)) continue;  // an axis of 0
        const double root = std::sqrt(lambda);
        std::vector<double>& u = row_vectors_[k];
        for (std::uint32_t i = 0; i < n_; ++i) u[i] = images->get(i, k) / root;
    }
    return true;
}

bool tq_mod_afc::compute_entity_coordinates() {
    const std::uint32_t columns = result_columns();
    entity_coordinates_ = tq_factor_zero_matrix(n_, columns);
    if (!entity_coordinates_) return false;
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint32_t axis = axis_of_column(c);
        if (!axis_carries(axis)) continue;
        // The row vector is stretched by √λ and divided by the root of the mass: λ = 0.25, u = 0.6
        // and mass 0.04 give 0.5 × 0.6 / 0.2 = 1.5.
        const double root = std::sqrt(eigenvalues_[axis]);
        for (std::uint32_t i = 0; i < n_; ++i)
            if (row_masses_[i] > 0)
                entity_coordinates_->set(i, c, root * row_vectors_[axis][i] / std::sqrt(row_masses_[i]));
    }
    return true;
}

bool tq_mod_afc::compute_data_coordinates() {
    const std::uint32_t columns = result_columns();
    data_coordinates_ = tq_factor_zero_matrix(m_, columns);
    if (!data_coordinates_) return false;
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint32_t axis = axis_of_column(c);
        if (!axis_carries(axis)) continue;
        // The same formula as for the individuals, with the eigenvector in place of the row
        // vector. A modality without mass keeps its zero row.
        const double root = std::sqrt(eigenvalues_[axis]);
        for (std::uint32_t j = 0; j < m_; ++j)
            if (column_masses_[j] > 0)
                data_coordinates_->set(j, c, root * eigenvectors_[axis][j] / std::sqrt(column_masses_[j]));
    }
    return true;
}

bool tq_mod_afc::compute_entity_contributions() {
    // Undoes the scaling of the coordinates: 1.5² × 0.04 × 100 / 0.25 = 36, which is 0.6² in
    // percent. The axis test also protects this division.
    const kel_matrix& f = *entity_coordinates_;
    entity_contributions_ = tq_factor_zero_matrix(f.row_count(), f.column_count());
    if (!entity_contributions_) return false;
    for (std::uint32_t c = 0; c < f.column_count(); ++c) {
        const std::uint32_t axis = axis_of_column(c);
        if (!axis_carries(axis)) continue;
        for (std::uint32_t i = 0; i < f.row_count(); ++i)
            entity_contributions_->set(i, c, f.get(i, c) * f.get(i, c) * row_masses_[i] * 100 / eigenvalues_[axis]);
    }
    return true;
}

bool tq_mod_afc::compute_data_contributions() {
    const kel_matrix& g = *data_coordinates_;
    data_contributions_ = tq_factor_zero_matrix(g.row_count(), g.column_count());
    if (!data_contributions_) return false;
    for (std::uint32_t c = 0; c < g.column_count(); ++c) {
        const std::uint32_t axis = axis_of_column(c);
        if (!axis_carries(axis)) continue;
        for (std::uint32_t j = 0; j < g.row_count(); ++j)
            data_contributions_->set(j, c, g.get(j, c) * g.get(j, c) * column_masses_[j] * 100 / eigenvalues_[axis]);
    }
    return true;
}

bool tq_mod_afc::compute_entity_qualities() {
    entity_qualities_ = tq_factor_zero_matrix(entity_coordinates_->row_count(), entity_coordinates_->column_count());
    if (!entity_qualities_) return false;
    // In two-axes mode the matrix has just two columns, so the qualities are shares within that
    // plane and not over all axes.
    squared_cosines(*entity_coordinates_, *entity_qualities_);
    return true;
}

bool tq_mod_afc::compute_data_qualities() {
    data_qualities_ = tq_factor_zero_matrix(data_coordinates_->row_count(), data_coordinates_->column_count());
    if (!data_qualities_) return false;
    squared_cosines(*data_coordinates_, *data_qualities_);
    return true;
}

// One row of c coordinates per individual, in row order.
bool tq_mod_afc::write_values() {
    const std::uint32_t columns = result_columns();
    const std::uint64_t items = std::uint64_t(n_) * columns;
    // new_array takes a 32-bit count, so the product is formed in 64 bits and checked before it is
    // narrowed.
    if (items == 0 || items > 0xFFFFFFFFu) return false;
    output_values = new_array<double>(static_cast<std::uint32_t>(items));
    if (!output_values) return false;
    value_count = columns;
    double lowest = 1e30;
    double highest = -1e30;
    // Position 1 stands unless a value passes the bounds set above.
    minimum_index = 1;
    maximum_index = 1;
    std::uint32_t at = 0;
    for (std::uint32_t row = 0; row < n_; ++row) {
        if (is_stop_requested()) return false;
        for (std::uint32_t c = 0; c < columns; ++c) {
            const double value = entity_coordinates_->get(row, c);
            output_values[at] = value;
            // Advanced before the comparisons, so the positions stored count from 1: with 2
            // columns, the first value of the second row is 3. Strict comparisons keep the first
            // of equal values.
            ++at;
            if (value < lowest) {
                lowest = value;
                minimum_index = static_cast<std::int32_t>(at);
            }
            if (value > highest) {
                highest = value;
                maximum_index = static_cast<std::int32_t>(at);
            }
        }
    }
    return true;
}
