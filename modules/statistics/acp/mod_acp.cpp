/*
 * Runs a principal component analysis in one pass. compute gathers borrowed column pointers from
 * the parents, copies the complete individuals into a raw table, standardizes it, decomposes the
 * correlation matrix and derives coordinates, contributions and qualities, first for individuals
 * and then for variables. The steps talk through members: standardize sets n_ and p_,
 * compute_eigen sets the eigenpairs and trace_, and the later steps index by them unchecked, so
 * the order in analyse matters. A failing step returns false and ends the run. Only write_values
 * fills the output value array, from the finished coordinates.
 */
#include "modules/statistics/acp/mod_acp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "base/graphics/vector.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "modules/statistics/factor/factor_eigen.h"

tq_mod_acp::tq_mod_acp(dg_mod_group* group)
    : tq_mod_factor(group, dg_module_type::principal_components, "mod_acp_key") {}

void tq_mod_acp::declare_ports() { declare_factor_ports(dg_data_type::numeric); }

// ==================================================================== results

void tq_mod_acp::clear_results() {
    // The base class clears its own slots first; the rest are this class's results. compute begins
    // here too, so a run that fails halfway never shows matrices of the run before.
    tq_mod_gen::clear_results();
    standardized_.reset();
    eigenvalues_.clear();
    eigenvectors_.clear();
    axis_percentages_.clear();
    cumulated_percentages_.clear();
    entity_coordinates_.reset();
    entity_contributions_.reset();
    entity_qualities_.reset();
    entity_cumulated_qualities_.reset();
    entity_inertia_.clear();
    entity_weights_.clear();
    data_coordinates_.reset();
    data_contributions_.reset();
    data_qualities_.reset();
    data_cumulated_qualities_.reset();
    data_inertia_.clear();
    data_weights_.clear();
    gathered_ = 0;
}

// Judges x against 0 with the trace as third argument, so compute_eigen must have stored trace_
// before this is called.
bool tq_mod_acp::negligible(double x) const { return kel_nearly_equal(x, 0, trace_); }

// Result columns and axes differ in two-axes mode: with axis1_ = 3 and axis2_ = 1, column 0 gives
// 3 and column 1 gives 1. The answer is 1-based, so callers subtract 1 before indexing
// eigenvalues_ or eigenvectors_.
std::uint32_t tq_mod_acp::axis_of_column(std::uint32_t column) const {
    if (all_axis_) return column + 1;
    return static_cast<std::uint32_t>(column == 0 ? axis1_ : axis2_);
}

// One step is one table cell in fill_table or one row in write_values. With 10 individuals and 3
// columns the total is 10 * 3 + 10 = 40, so each step adds 2.5 percent.
void tq_mod_acp::step_progress() {
    ++progress_step_;
    progress = static_cast<double>(progress_step_) / progress_total_ * 100;
}

// ==================================================================== compute

bool tq_mod_acp::compute() {
    clear_results();
    progress = 0;
    progress_step_ = 0;
    try {
        std::vector<const double*> columns;
        std::vector<std::uint32_t> lengths;
        if (!gather_inputs(columns, lengths)) {
            add_error("err_mod_input_not_set");
            return false;
        }
        // Sized for every entity at first, as the number of complete individuals is known only
        // once fill_table has called record_individuals; the surplus rows are cut there.
        kel_matrix table(output_entities->count(), static_cast<std::uint32_t>(columns.size()));
        if (table.row_count() != output_entities->count() || table.column_count() != columns.size()) return false;
        if (!fill_table(columns, lengths, table)) return false;
        if (!analyse(table)) return false;
        if (!write_values()) return false;
    } catch (const std::bad_alloc&) {
        // Running out of memory ends the run like any other silent failure: false, with no message
        // added.
        return false;
    }
    value_type = dg_code(dg_data_type::factor_coordinates);
    progress = 100;
    return true;
}

// The columns of the parents on the first one's map, with their flags
// summed into the module's; false when fewer than two.
bool tq_mod_acp::gather_inputs(std::vector<const double*>& columns, std::vector<std::uint32_t>& lengths) {
    // parent_module_at_cursor depends on the cursor that this call places, so the two must stay in
    // this order.
    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    if (!first) return false;
    pass_on_map(first->results());
    if (!output_map || !output_entities || output_entities->count() == 0) return false;
    const std::uint32_t objects = output_map->count();
    if (objects == 0) return false;
    output_unavailable = new_array<std::uint8_t>(objects);
    if (!output_unavailable) return false;
    unavailable_count = objects;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        // Flags and columns are indexed by position on the shared map, so a column on another map
        // object could not be lined up with the others.
        if (in.map().list() != output_map) break;
        const tq_values_view values = in.values();
        if (!values.filled() || !values.has_flags()) break;
        // An object without value or flag in this parent counts as missing;
        // the sum stops at the largest byte, so that a wrap never makes a
        // missing value look present.
        for (std::uint32_t i = 0; i < objects; ++i) {
            const int missing = i < values.size() && i < values.flag_count() ? values.flags()[i] : 1;
            output_unavailable[i] = static_cast<std::uint8_t>(std::min(255, output_unavailable[i] + missing));
        }
        // The pointer is the parent's own array, not a copy, and outlives the view it came from:
        // the parents' results must stay unchanged until fill_table has read them. Its length goes
        // along in the same order, because a column may be shorter than the map.
        columns.push_back(values.data());
        lengths.push_back(values.size());
    }
    // Stored before the test below, so gathered_count also tells how many columns were found when
    // there were too few.
    gathered_ = static_cast<std::uint32_t>(columns.size());
    return columns.size() >= 2;
}

// The raw table: one column per gathered array, one row per individual
// (record_individuals).
bool tq_mod_acp::fill_table(const std::vector<const double*>& columns, const std::vector<std::uint32_t>& lengths,
                            kel_matrix& table) {
    const std::uint32_t rows = record_individuals();
    // The product is formed in 64 bits, since rows times columns can exceed 32 bits. The extra
    // rows are the steps write_values will count.
    progress_total_ = static_cast<double>(std::uint64_t(rows) * columns.size() + rows);
    // step_progress divides by this total, which is 0 when no individual is complete.
    if (progress_total_ == 0) progress_total_ = tq_factor_progress_without_steps;
    if (rows == 0) {
        add_error("err_all_unavail");
        return false;
    }
    if (rows < table.row_count() && !table.set_row_count(rows)) return false;
    const std::vector<std::uint32_t>& positions = output_row_positions;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // An individual's flag says every gathered column has its value.
        for (std::uint32_t r = 0; r < rows; ++r) {
            step_progress();
            // Recorded positions are 1-based: position 5 reads item 4 of each column.
            const std::uint32_t at = positions[r] - 1;
            table.set(r, static_cast<std::uint32_t>(c), at < lengths[c] ? columns[c][at] : 0.0);
        }
        // Asked once per column, which keeps the inner loop short; a stop leaves without message.
        if (is_stop_requested()) return false;
    }
    return true;
}

bool tq_mod_acp::analyse(kel_matrix& table) {
    if (!standardize(table)) return false;
    // Z is centred and reduced, so its correlation matrix is ZᵀZ / n, with
    // 1 on the diagonal: one blocked product, no copy of Z.
    kel_owned<kel_matrix> correlation = standardized_->cross_product();
    if (!correlation || !correlation->divide_by(n_)) return false;
    // The division leaves the diagonal only within rounding of 1; writing it exactly keeps the
    // matrix a true correlation matrix for the solver.
    for (std::uint32_t k = 0; k < p_; ++k) correlation->set(k, k, 1.0);
    if (!compute_eigen(*correlation)) return false;
    // Frees the p x p matrix before the result matrices are allocated.
    correlation.reset();
    total_inertia_ = 0;
    for (double lambda : eigenvalues_) total_inertia_ += lambda;
    if (!compute_axis_percentages()) return false;
    if (!compute_entity_results()) return false;
    if (!compute_data_results()) return false;
    compute_cumulations();
    return true;
}

// Replaces the raw table by Z in two stages, centring and then reducing. The table is consumed on
// the way, so the caller can't read it afterwards.
bool tq_mod_acp::standardize(kel_matrix& table) {
    kel_owned<kel_matrix> centred = table.make_centred();
    if (!centred) return false;
    // The raw table is done with: its storage goes back before the next
    // matrices take theirs (fresh memory is much of what a first run
    // waits for).
    (void)table.set_row_count(0);
    kel_owned<kel_matrix> reduced;
    if (!centred->make_reduced(reduced)) {
        // A matrix handed back together with false marks a column that cannot be reduced, which
        // gets the message; false without a matrix fails silently.
        if (reduced) add_error("err_std_mat_nul");
        return false;
    }
    if (!reduced) return false;
    standardized_ = std::move(reduced);
    // From here on n_ and p_ are the dimensions of Z, and all later loops and the axis check rely
    // on them.
    n_ = standardized_->row_count();
    p_ = standardized_->column_count();
    return true;
}

bool tq_mod_acp::compute_eigen(const kel_matrix& correlation) {
    tq_factor_eigen pairs;
    const bool decomposed = tq_factor_decompose(correlation, n_, pairs);
    // Kept even when the decomposition fails, since the trace is filled in by the same call.
    trace_ = pairs.trace;
    if (!decomposed) return false;
    eigenvalues_ = std::move(pairs.values);
    eigenvectors_ = std::move(pairs.vectors);
    // The chosen axes can be checked only now that p_ is known, and must be before any result
    // column is built, because axis_of_column is used as an index without a further test. With p_
    // = 4, axes 1 and 4 pass while 0 or 5 stop the run.
    if (!all_axis_) {
        const auto in_range = [this](std::int32_t axis) { return axis >= 1 && static_cast<std::uint32_t>(axis) <= p_; };
        if (!in_range(axis1_) || !in_range(axis2_)) {
            add_error("incorrect_axis_values");
            return false;
        }
    }
    return true;
}

bool tq_mod_acp::compute_axis_percentages() {
    // Guards the division below.
    if (negligible(total_inertia_)) {
        add_error("err_nul_inertia");
        return false;
    }
    axis_percentages_.resize(p_);
    for (std::uint32_t k = 0; k < p_; ++k) axis_percentages_[k] = eigenvalues_[k] * 100 / total_inertia_;
    return true;
}

// The eigenvectors of the result columns' axes, one per column (p x columns).
kel_owned<kel_matrix> tq_mod_acp::column_vectors() const {
    const std::uint32_t columns = result_columns();
    kel_owned<kel_matrix> v = tq_factor_zero_matrix(p_, columns);
    if (!v) return v;
    for (std::uint32_t c = 0; c < columns; ++c) {
        // eigenvectors_ holds one vector per axis, while the product needs them as columns. For
        // axes 3 and 1, column 0 of V is eigenvectors_[2] and column 1 is eigenvectors_[0].
        const std::vector<double>& vector = eigenvectors_[axis_of_column(c) - 1];
        for (std::uint32_t j = 0; j < p_; ++j) v->set(j, c, vector[j]);
    }
    return v;
}

bool tq_mod_acp::compute_entity_results() {
    const kel_matrix& z = *standardized_;
    const std::uint32_t columns = result_columns();
    // F = Z V, by the blocked product.
    kel_owned<kel_matrix> vectors = column_vectors();
    // A missing V gives null coordinates, which the common test below turns into a failure.
    entity_coordinates_ = vectors ? z.multiply(*vectors) : nullptr;
    entity_contributions_ = tq_factor_zero_matrix(n_, columns);
    entity_qualities_ = tq_factor_zero_matrix(n_, columns);
    if (!entity_coordinates_ || !entity_contributions_ || !entity_qualities_) return false;
    // The entities' variance along an axis is its eigenvalue: on an axis of
    // 0 every coordinate is 0, where Z v leaves rounding.
    for (std::uint32_t c = 0; c < columns; ++c)
        if (!(eigenvalues_[axis_of_column(c) - 1] > 0))
            for (std::uint32_t i = 0; i < n_; ++i) entity_coordinates_->set(i, c, 0);
    entity_inertia_.assign(n_, 0);
    entity_weights_.assign(n_, 1000.0 / n_);
    const std::span<const double> values = z.values();
    for (std::uint32_t i = 0; i < n_; ++i) {
        // The values lie row by row, so individual i starts at item i * p_.
        const std::span<const double> row = values.subspan(std::size_t(i) * p_, p_);
        double smallest = row[0];
        double largest = smallest;
        long double squares = 0;
        for (const double value : row) {
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
            squares += static_cast<long double>(value) * value;
        }
        // The squared distance of the individual from the centre, over all p variables even when
        // only two axes are kept.
        const double d = static_cast<double>(squares);
        // The cut-off scales with the squared sum of the two extremes.
        const bool represented = d > 1e-10 * (smallest + largest) * (smallest + largest);
        for (std::uint32_t c = 0; c < columns; ++c) {
            const double coordinate = entity_coordinates_->get(i, c);
            const double lambda = eigenvalues_[axis_of_column(c) - 1];
            // The individual's share of the axis's variance: a coordinate of 2 with eigenvalue 1.6
            // and n_ = 10 gives 4 / 16 = 0.25. On an axis of 0 the matrix keeps its initial 0.
            if (lambda > 0) entity_contributions_->set(i, c, coordinate * coordinate / (lambda * n_));
            // The share of the squared distance the axis explains: a coordinate of 2 with d = 5
            // gives 0.8. An individual at the centre has d = 0, fails the strict test above and
            // keeps 0, so nothing is divided by 0.
            if (represented) entity_qualities_->set(i, c, coordinate * coordinate / d);
        }
        // The squared distances add up to n_ times the total inertia, so these per-mille values
        // sum to 1000 up to rounding.
        entity_inertia_[i] = d * 1000 / (total_inertia_ * n_);
    }
    return true;
}

bool tq_mod_acp::compute_data_results() {
    const kel_matrix& z = *standardized_;
    const std::uint32_t columns = result_columns();
    // Zᵀ F, by the blocked product.
    kel_owned<kel_matrix> products = z.transposed_product(*entity_coordinates_);
    data_coordinates_ = tq_factor_zero_matrix(p_, columns);
    data_contributions_ = tq_factor_zero_matrix(p_, columns);
    data_qualities_ = tq_factor_zero_matrix(p_, columns);
    if (!products || !data_coordinates_ || !data_contributions_ || !data_qualities_) return false;
    std::vector<long double> squares(p_, 0.0L);
    const std::span<const double> values = z.values();
    for (std::uint32_t i = 0; i < n_; ++i) {
        const double* row = values.data() + std::size_t(i) * p_;
        for (std::uint32_t j = 0; j < p_; ++j) squares[j] += static_cast<long double>(row[j]) * row[j];
    }
    data_inertia_.assign(p_, 0);
    data_weights_.assign(p_, 1000.0 / n_);
    for (std::uint32_t j = 0; j < p_; ++j) {
        data_inertia_[j] = static_cast<double>(squares[j]) * 1000 / (total_inertia_ * n_);
        for (std::uint32_t c = 0; c < columns; ++c) {
            const double lambda = eigenvalues_[axis_of_column(c) - 1];
            if (!(lambda > 0)) continue;  // within rounding of 0
            // Zᵀ F equals n λ v on an axis, so g is √λ times the vector's item, the correlation of
            // variable and axis. With λ = 1.6 and an item of 0.7071, g is about 0.894, the quality
            // g * g is 0.8 and the contribution 0.8 / 1.6 = 0.5.
            const double g = products->get(j, c) / (std::sqrt(lambda) * n_);
            data_coordinates_->set(j, c, g);
            data_contributions_->set(j, c, g * g / lambda);
            data_qualities_->set(j, c, g * g);
        }
    }
    return true;
}

void tq_mod_acp::compute_cumulations() {
    cumulated_percentages_.resize(p_);
    double running = 0;
    // Runs over all p axes in both modes, whereas the qualities below are summed over the result
    // columns only, in two-axes mode axis1 and then axis2.
    for (std::uint32_t k = 0; k < p_; ++k) cumulated_percentages_[k] = running += axis_percentages_[k];
    const auto cumulate = [](const kel_matrix& q) {
        kel_owned<kel_matrix> out = tq_factor_zero_matrix(q.row_count(), q.column_count());
        if (!out) return out;
        for (std::uint32_t r = 0; r < q.row_count(); ++r) {
            double sum = 0;
            for (std::uint32_t c = 0; c < q.column_count(); ++c) out->set(r, c, sum += q.get(r, c));
        }
        return out;
    };
    entity_cumulated_qualities_ = cumulate(*entity_qualities_);
    data_cumulated_qualities_ = cumulate(*data_qualities_);
}

// One row of p coordinates per individual, in row order.
bool tq_mod_acp::write_values() {
    const std::uint64_t items = std::uint64_t(n_) * p_;
    // new_array takes a 32-bit count, so a larger product would be cut short. The row count must
    // also match the recorded positions, which tell whose coordinates each output row holds.
    if (items > 0xFFFFFFFFu || n_ != output_row_positions.size()) return false;
    output_values = new_array<double>(static_cast<std::uint32_t>(items));
    if (!output_values || !entity_coordinates_) return false;
    value_count = p_;
    double lowest = 1e30;
    double highest = -1e30;
    minimum_index = 1;
    maximum_index = 1;
    std::uint32_t at = 0;
    for (std::uint32_t row = 0; row < n_; ++row) {
        step_progress();
        if (is_stop_requested()) return false;
        for (std::uint32_t c = 0; c < p_; ++c) {
            const double value = entity_coordinates_->get(row, c);
            output_values[at] = value;
            ++at;
            // The index was already advanced, so the stored position is 1-based; with p_ = 3,
            // position 5 is the second item of the second row. The strict comparisons keep the
            // first of equal extremes.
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
