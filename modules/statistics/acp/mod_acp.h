// The principal component analysis module (family 103, type 520, "ACP"):
// a normed analysis of the numeric columns linked to it, whose output is
// the factor coordinates of the individuals (data type 19).
//
// Inputs. The parents are walked in order; each gives one column (a
// variable) as long as it lies on the first parent's map object and has
// values and unavailable flags; the walk stops at the first parent that
// does not, keeping the columns gathered before it. Fewer than two columns
// (or no map or entities) fail with "err_mod_input_not_set". The
// individuals are the entities of the first parent's list whose summed
// flag is 0 (a value in every gathered column), in list order; an entity
// whose position lies outside the map, or whose value lies beyond its
// parent's values, counts as missing. Their map positions are recorded
// as the rows of every result (record_individuals, mod_factor.h).
//
// Analysis. Z is the table centred and divided by each column's population
// deviation ("err_std_mat_nul" for a column constant against its own
// magnitude, so that the columns' units never matter); R = ZᵀZ / n (1 on
// the diagonal) is decomposed by a direct symmetric solver
// (factor_eigen.h): the axes by decreasing eigenvalue, each vector on the
// side of 0, 1, ..., p - 1. An eigenvalue within rounding of 0 ((n + p) ε p,
// factor_eigen.h) is 0, and so are its percentage and, on its axis, the
// coordinates, contributions and qualities of the individuals and of the
// variables. A decomposition that does not give p pairs fails without
// message. A total inertia nearly 0 fails with "err_nul_inertia". The
// coordinates F = Z V and the products Zᵀ F are blocked matrix products.
// In two-axes mode the axes must lie in 1 ... p, else "incorrect_axis_values"
// (the panel refuses them too, but a document may hold any number).
//
// Results, owned by the module until the next compute or clear_results:
// the matrices and arrays below, their columns being all p axes (column
// k - 1 for axis k) or, in two-axes mode, axis1 then axis2. Contributions
// are fractions (a column sums to 1), inertia and weights per mille.
//
// Output slots: the first parent's map and entity list (borrowed); the
// values, n rows of p items (row i: the coordinates of the i-th individual;
// in two-axes mode items 2 ... p - 1 of each row hold 1e-30), with value
// count p (tq_rows_view reads them); one summed flag per map object (capped
// at 255); the 1-based positions in the values of the smallest and largest
// item written (1 and 1 when none). A stop request fails without message.
//
// Threads: compute on the worker; the panel reads the results on the
// interface thread only while no compute runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/object.h"
#include "data/math/matrix.h"
#include "modules/statistics/factor/mod_factor.h"

class kel_data_tree;

class tq_mod_acp : public tq_mod_factor {
public:
    explicit tq_mod_acp(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    const char* const* icon_picture() override;

    // ---- results of the last successful compute (see above)
    std::uint32_t entity_count() const override { return n_; }
    std::uint32_t variable_count() const override { return p_; }
    std::uint32_t data_count() const { return p_; }
    double trace() const { return trace_; }
    double total_inertia() const { return total_inertia_; }
    const kel_matrix* standardized() const { return standardized_.get(); }
    const std::vector<double>& eigenvalues() const { return eigenvalues_; }
    const std::vector<std::vector<double>>& eigenvectors() const { return eigenvectors_; }
    const std::vector<double>& axis_percentages() const { return axis_percentages_; }
    const std::vector<double>& cumulated_percentages() const { return cumulated_percentages_; }
    const kel_matrix* entity_coordinates() const { return entity_coordinates_.get(); }
    const kel_matrix* entity_contributions() const { return entity_contributions_.get(); }
    const kel_matrix* entity_qualities() const { return entity_qualities_.get(); }
    const kel_matrix* entity_cumulated_qualities() const { return entity_cumulated_qualities_.get(); }
    const std::vector<double>& entity_inertia() const { return entity_inertia_; }
    const std::vector<double>& entity_weights() const { return entity_weights_; }
    const kel_matrix* data_coordinates() const { return data_coordinates_.get(); }
    const kel_matrix* data_contributions() const { return data_contributions_.get(); }
    const kel_matrix* data_qualities() const { return data_qualities_.get(); }
    const kel_matrix* data_cumulated_qualities() const { return data_cumulated_qualities_.get(); }
    const std::vector<double>& data_inertia() const { return data_inertia_; }
    const std::vector<double>& data_weights() const { return data_weights_; }
    // The number of parents whose columns the last compute gathered.
    std::uint32_t gathered_count() const { return gathered_; }

private:
    // The steps; each false on failure, having added its message if any.
    bool gather_inputs(std::vector<const double*>& columns, std::vector<std::uint32_t>& lengths);
    bool fill_table(const std::vector<const double*>& columns, const std::vector<std::uint32_t>& lengths,
                    kel_matrix& table);
    bool analyse(kel_matrix& table);
    // Leaves the table empty.
    bool standardize(kel_matrix& table);
    bool compute_eigen(const kel_matrix& correlation);
    bool compute_axis_percentages();
    bool compute_entity_results();
    bool compute_data_results();
    kel_owned<kel_matrix> column_vectors() const;
    void compute_cumulations();
    bool write_values();
    // The axis (1-based) of a result column.
    std::uint32_t axis_of_column(std::uint32_t column) const;
    std::uint32_t result_columns() const { return all_axis_ ? p_ : 2; }
    bool negligible(double x) const;
    void step_progress();

    std::uint32_t n_ = 1;
    std::uint32_t p_ = 1;
    std::uint32_t gathered_ = 0;
    double trace_ = 0;
    double total_inertia_ = 1.0;
    std::uint64_t progress_step_ = 0;
    double progress_total_ = 1;

    kel_owned<kel_matrix> standardized_;
    std::vector<double> eigenvalues_;
    std::vector<std::vector<double>> eigenvectors_;
    std::vector<double> axis_percentages_;
    std::vector<double> cumulated_percentages_;
    kel_owned<kel_matrix> entity_coordinates_;
    kel_owned<kel_matrix> entity_contributions_;
    kel_owned<kel_matrix> entity_qualities_;
    kel_owned<kel_matrix> entity_cumulated_qualities_;
    std::vector<double> entity_inertia_;
    std::vector<double> entity_weights_;
    kel_owned<kel_matrix> data_coordinates_;
    kel_owned<kel_matrix> data_contributions_;
    kel_owned<kel_matrix> data_qualities_;
    kel_owned<kel_matrix> data_cumulated_qualities_;
    std::vector<double> data_inertia_;
    std::vector<double> data_weights_;
};
