// The correspondence analysis module (family 103, type 518, "AFC"): the
// analysis of the complete disjunctive table of the qualitative data
// linked to it, whose output is the factor coordinates of the individuals
// (data type 19).
//
// Inputs. Every parent must lie on the first parent's map object and give
// a class and an unavailable flag per map object (as many classes as
// objects), else "err_mod_input_not_set". Each class label of each parent,
// parent by parent in label order, is one column (a modality); M is their
// count. The individuals are the entities of the first parent's list whose
// summed flag is 0 (a class in every input), in list order (their map
// positions recorded as the rows of every result, mod_factor.h); an individual
// whose class lies outside 1 ... its parent's label count fails the run
// with "err_mod_input_not_set", as do fewer than 2 modalities or 2
// individuals.
//
// Analysis. With N the count of ones, the masses r_i = row sum / N and
// c_j = column sum / N, the table becomes S, s(i, j) = (x(i, j) / N) /
// √(c_j r_i) (a modality no individual takes stays a zero column), and
// P = SᵀS is decomposed by a direct symmetric solver (factor_eigen.h):
// eigenvalue 0 is the trivial one (1, its vector √c), the others, in the
// space orthogonal to it, follow by decreasing value, so that a table in
// groups that share no class (a second eigenvalue of 1) keeps its trivial
// axis apart; K = min(n, M), and the axes 1 ... K - 1 are the eigenvalues
// after the trivial one, every result indexed by axis in that order. An
// eigenvalue within rounding of 0 ((n + M) ε times P's trace,
// factor_eigen.h) is 0, and so are its axis's percentage, row vector,
// coordinates, contributions and qualities. A row or column
// whose coordinates are all 0 (or within 1e-10 of the largest row's,
// rounding left of 0) has qualities 0. An empty total inertia
// gives percentages of 0. No result holds a NaN.
//
// Axes. In two-axes mode the chosen axes are first brought into 1 ... K - 1
// (0 becomes 1, K or more K - 1), then, when equal, axis2 becomes 2 when
// axis1 is 1, else 1; the parameters keep the clamped axes and save them.
// With K = 2 only axis 1 exists: a column of an axis beyond K - 1 is 0.
//
// Results, owned by the module from one compute to the next (a failed run
// leaves them partial; the panel reads them only after a successful run):
// the masses, the M eigenvalues and vectors, K row vectors, K - 1
// percentages and their running sums, and the six matrices of
// coordinates, contributions (in percent) and qualities (squared cosines
// within the matrix's own columns) of the individuals (n rows) and the
// modalities (M rows); their columns are the K - 1 axes (column k - 1 for
// axis k) or, in two-axes mode, axis1 then axis2.
//
// Output slots: the first parent's map and entity list (borrowed); the
// values, n rows of c items (c = K - 1 or 2; row i: the coordinates of the
// i-th individual), with value count c (tq_rows_view reads them); one
// summed flag per map object (capped at 255); the 1-based positions in the
// values of the smallest and largest item written. A stop request fails
// without message.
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

class tq_mod_afc : public tq_mod_factor {
public:
    explicit tq_mod_afc(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    const char* const* icon_picture() override;

    // ---- results of the last successful compute (see above)
    std::uint32_t entity_count() const override { return n_; }
    std::uint32_t variable_count() const override { return m_; }
    std::uint32_t modality_count() const { return m_; }
    std::uint32_t k() const { return k_; }
    double trace() const { return trace_; }
    double total_inertia() const { return total_inertia_; }
    const kel_matrix* table() const { return table_.get(); }
    const std::vector<double>& row_masses() const { return row_masses_; }
    const std::vector<double>& column_masses() const { return column_masses_; }
    const std::vector<double>& eigenvalues() const { return eigenvalues_; }
    const std::vector<std::vector<double>>& eigenvectors() const { return eigenvectors_; }
    const std::vector<std::vector<double>>& row_vectors() const { return row_vectors_; }
    const std::vector<double>& axis_percentages() const { return axis_percentages_; }
    const std::vector<double>& cumulated_percentages() const { return cumulated_percentages_; }
    const kel_matrix* entity_coordinates() const { return entity_coordinates_.get(); }
    const kel_matrix* data_coordinates() const { return data_coordinates_.get(); }
    const kel_matrix* entity_contributions() const { return entity_contributions_.get(); }
    const kel_matrix* data_contributions() const { return data_contributions_.get(); }
    const kel_matrix* entity_qualities() const { return entity_qualities_.get(); }
    const kel_matrix* data_qualities() const { return data_qualities_.get(); }

private:
    void free_results();
    // The steps; each false on failure, having added its message if any.
    bool check_inputs(std::vector<std::uint32_t>& labels);
    bool fill_table(std::uint32_t individuals, std::uint32_t modalities, const std::vector<std::uint32_t>& labels);
    bool analyse();
    bool compute_eigen(const kel_matrix& p);
    void clamp_axes();
    void compute_axis_percentages();
    void compute_cumulations();
    bool compute_row_vectors();
    bool compute_entity_coordinates();
    bool compute_data_coordinates();
    bool compute_entity_contributions();
    bool compute_data_contributions();
    bool compute_entity_qualities();
    bool compute_data_qualities();
    bool write_values();
    // The axis (eigenvalue index) of a result column; 0 for none.
    std::uint32_t axis_of_column(std::uint32_t column) const;
    std::uint32_t result_columns() const { return all_axis_ ? k_ - 1 : 2; }
    // The axis exists (1 ... K - 1) and its eigenvalue is not 0.
    bool axis_carries(std::uint32_t axis) const;
    bool negligible(double x) const;

    std::uint32_t n_ = 0;
    std::uint32_t m_ = 0;
    std::uint32_t k_ = 0;
    double trace_ = 0;
    double total_inertia_ = 0;

    kel_owned<kel_matrix> table_;
    std::vector<double> row_masses_;
    std::vector<double> column_masses_;
    std::vector<double> eigenvalues_;
    std::vector<std::vector<double>> eigenvectors_;
    std::vector<std::vector<double>> row_vectors_;
    std::vector<double> axis_percentages_;
    std::vector<double> cumulated_percentages_;
    kel_owned<kel_matrix> entity_coordinates_;
    kel_owned<kel_matrix> data_coordinates_;
    kel_owned<kel_matrix> entity_contributions_;
    kel_owned<kel_matrix> data_contributions_;
    kel_owned<kel_matrix> entity_qualities_;
    kel_owned<kel_matrix> data_qualities_;
};
