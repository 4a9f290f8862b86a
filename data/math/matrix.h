// Dense matrices of doubles for the statistical modules, the class breaks
// and the affine transforms of drawings.
//
// A kel_matrix is rows x columns doubles in row-major order, element (r, c)
// at r * columns + c. Indices are 0-based, unlike the 1-based containers of
// the base library. Reading outside the matrix gives 1e-30 and writing
// outside is ignored. Every dimension lies in 1..1000000 at construction;
// set_row_count / set_column_count may bring a dimension to 0.
//
// Statistics work per column over the rows and use population forms
// (divided by the row count); their sums accumulate in long double. The
// matrix products (cross_product, multiply, transposed_product) are the
// blocked kernels of a linear algebra library, in double: each element
// within a few units of rounding of the exact sum times the magnitude of
// its terms.
//
// Elimination and eigen problems accept square matrices only; any other
// shape gives false and empty results. The elimination records what it does
// as a list of elementary operations (kel_mat_operator) and the pivots it
// found (kel_pivot); replaying the operations in order on another matrix of
// the same height applies the same row transformation to it (on the
// identity this gives the inverse of a regular matrix).
//
// Eigenvalues come from power iteration with deflation: each pair is the
// dominant one (largest absolute value) of the matrix left after the pairs
// found before were taken out, so a decomposition lists the eigenvalues by
// decreasing absolute value. A pair that needs more than 4999 steps is
// reported through the not-converged flag, with the estimate of the last
// step.
//
// The 3 x 3 matrices of 2-D affine transforms map (x, y) to
// (m00 x + m01 y + m02, m10 x + m11 y + m12). Their setters do nothing unless
// the matrix is exactly 3 x 3; compose_affine and transform_point return
// false, changing nothing, when a matrix is not 3 x 3.
//
// Failures: a matrix whose storage could not be allocated is invalid, so
// kel_make / kel_create give null; operations that would need new storage
// give false or null and leave this matrix as it was.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "base/system/alloc.h"
#include "base/system/object.h"

class kel_matrix;
struct kel_elimination;
struct kel_eigen_decomposition;

// A pivot found by the elimination: row and column of the reduced matrix.
struct kel_pivot {
    std::int32_t row = 0;
    std::int32_t column = 0;
};

enum class kel_mat_operation : std::int32_t {
    swap = 0,      // exchange the first and the second
    scale = 1,     // multiply the first by the factor
    subtract = 2,  // first := first - second * factor, element by element
};

// An elementary row or column operation on a matrix it does not own.
class kel_mat_operator {
public:
    kel_mat_operator() = default;
    kel_mat_operator(kel_mat_operation kind, bool on_columns, std::int32_t first, std::int32_t second, double factor,
                     kel_matrix* matrix) {
        init(kind, on_columns, first, second, factor, matrix);
    }

    void init(kel_mat_operation kind, bool on_columns, std::int32_t first, std::int32_t second, double factor,
              kel_matrix* matrix);
    // Does nothing unless there is a matrix and both indices lie inside the
    // dimension acted on (rows, or columns with on_columns).
    void apply() const;
    // What the operation multiplies a determinant by: -1 for a swap, the
    // factor for a scaling, 1 for a subtraction.
    double determinant_factor() const;

    kel_mat_operation kind() const { return kind_; }
    bool on_columns() const { return on_columns_; }
    std::int32_t first() const { return first_; }
    std::int32_t second() const { return second_; }
    double factor() const { return factor_; }
    kel_matrix* matrix() const { return matrix_; }

private:
    kel_mat_operation kind_ = kel_mat_operation::swap;
    bool on_columns_ = false;
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
    double factor_ = 0.0;
    kel_matrix* matrix_ = nullptr;  // borrowed
};

// Euclidean length of a run of doubles.
double kel_vector_norm(std::span<const double> values);

class kel_matrix : public virtual kel_object {
public:
    static constexpr std::uint32_t max_dimension = 1000000;
    static constexpr double outside_value = 1e-30;
    // The last step a power iteration may take.
    static constexpr std::uint32_t max_power_steps = 4999;

    // 1 x 1 holding 0.
    kel_matrix();
    // All values 0; a dimension outside 1..1000000 becomes 1.
    kel_matrix(std::uint32_t rows, std::uint32_t columns);

    // --- storage
    // Takes the other's dimensions and a copy of its values; false and no
    // change when the copy cannot be allocated.
    [[nodiscard]] bool assign(const kel_matrix& other);
    std::uint32_t row_count() const { return rows_; }
    std::uint32_t column_count() const { return columns_; }
    bool is_square() const { return rows_ == columns_; }
    double get(std::uint32_t row, std::uint32_t column) const {
        return row < rows_ && column < columns_ ? data_[std::size_t(row) * columns_ + column] : outside_value;
    }
    void set(std::uint32_t row, std::uint32_t column, double value) {
        if (row < rows_ && column < columns_) data_[std::size_t(row) * columns_ + column] = value;
    }
    // Change one dimension to n (at most 1000000) and every value to 0.
    // False and no change for a larger n or when the storage cannot grow.
    [[nodiscard]] bool set_row_count(std::uint32_t n);
    [[nodiscard]] bool set_column_count(std::uint32_t n);
    // A copy of the column; false when there is no such column.
    [[nodiscard]] bool get_column(std::uint32_t column, std::vector<double>& values) const;
    // The row inside the matrix's own storage; false when there is no such
    // row. The span stays valid until the dimensions change.
    [[nodiscard]] bool get_row_data(std::uint32_t row, std::span<double>& values);
    std::span<const double> values() const { return {data_.data(), data_.size()}; }

    // --- statistics
    // Total of all values (0 for no rows).
    double sum() const;
    std::vector<double> column_sums() const;
    std::vector<double> row_sums() const;
    // Column sum / rows.
    std::vector<double> column_means() const;
    // Square root of the mean squared distance to the column mean.
    std::vector<double> column_deviations() const;
    // Mean product of the distances of columns i and j to their means;
    // false when i or j is not a column.
    [[nodiscard]] bool covariance(std::uint32_t i, std::uint32_t j, double& value) const;
    // columns x columns correlations, 1 on the diagonal. A column whose
    // deviation is nearly 0 against its largest absolute value has no
    // correlation with the others: those entries are NaN. False when the
    // result cannot be allocated.
    [[nodiscard]] bool correlation_matrix(kel_owned<kel_matrix>& result) const;
    // Every value minus its column mean; null when out of memory.
    kel_owned<kel_matrix> make_centred() const;
    // Every value divided by its column's deviation (not centred). A column
    // whose deviation is within 1e-10 times its own largest absolute value
    // of 0 is constant, whatever the other columns' units: the columns
    // before the first constant one are divided and the others left
    // unchanged, and the result is false. Rescaling a column changes
    // nothing but the rounding. False with a null result when out of
    // memory.
    [[nodiscard]] bool make_reduced(kel_owned<kel_matrix>& result) const;
    // columns x columns matrix of sums over the rows of value(r, i) * value(r, j)
    // (this' x this), exactly symmetric; null when out of memory.
    kel_owned<kel_matrix> cross_product() const;

    // --- elimination and eigen problems
    // Gauss-Jordan elimination with partial pivoting. A column is without
    // pivot when its best candidate is 0 or below 1e-10 times the sum of the
    // absolute values of the matrix; the determinant is then 0, else the
    // product of the pivots with a sign change per swap. The reduced matrix,
    // the pivots and the operations (which all refer to the reduced matrix)
    // are handed back for any square matrix of finite values; other
    // matrices give a result that is not ok, without reduced matrix, with
    // empty lists and determinant 0.
    [[nodiscard]] kel_elimination gauss_jordan() const;
    // The dominant eigenpair from the start vector (one value per row,
    // normalised in place and left holding the last vector). Steps until two
    // successive vectors lie closer than the tolerance; after step 4999 sets
    // not_converged (never clears it). With check_symmetry, a matrix whose
    // mirrored elements differ by more than |greatest element| * 1e-10 gives
    // false. False too for a start vector of another length or of length
    // nearly 0, and when the matrix maps the vector to nearly 0; the
    // eigenvector is empty when the start vector was refused, else it has
    // one value per row (zeros after a failed step).
    [[nodiscard]] bool power_iteration(double tolerance, std::span<double> start, bool check_symmetry,
                                       double& eigenvalue, std::vector<double>& eigenvector, bool& not_converged) const;
    // Every eigenpair by power iteration and deflation, each pair started
    // from the same start vector. The eigenvalues hold one entry per row (0
    // for pairs not reached); not_converged is set when any pair ran out of
    // steps. Not ok, with the pairs found so far, when a power iteration
    // fails (nothing for a matrix that is not square, a start vector of
    // another length, or an asymmetric matrix under check_symmetry).
    [[nodiscard]] kel_eigen_decomposition eigen_power_iteration(double tolerance, std::span<double> start,
                                                                bool check_symmetry) const;
    // Unit vectors spanning the null space of (this - lambda I) for each
    // given eigenvalue, in order, found by elimination. True when every
    // value gave its vectors; a value that is not an eigenvalue here (the
    // shifted matrix is regular) or whose shifted matrix is 0 gives none and
    // makes the result false. The vectors found are handed back either way.
    [[nodiscard]] bool eigenvectors_for_values(std::span<const double> eigenvalues,
                                               std::vector<std::vector<double>>& eigenvectors) const;

    // --- products and scaling
    // this x other; null when this matrix's columns differ from the other's
    // rows or when out of memory.
    kel_owned<kel_matrix> multiply(const kel_matrix& other) const;
    // this' x other (columns x other's columns); null when the row counts
    // differ or when out of memory.
    kel_owned<kel_matrix> transposed_product(const kel_matrix& other) const;
    void multiply_by(double x);
    // Every value times 1 / x; false and no change when x is 0.
    [[nodiscard]] bool divide_by(double x);

    // --- 2-D affine transforms (3 x 3 only)
    // Rows (a c e), (b d f), (0 0 1).
    void set_affine(double a, double b, double c, double d, double e, double f);
    void set_scaling(double sx, double sy);
    void set_translation(double tx, double ty);
    void set_rotation(double angle);  // radians, counter-clockwise
    void set_skew_x(double angle);    // tan(angle) at (0, 1)
    void set_skew_y(double angle);    // tan(angle) at (1, 0)
    // this := this x other, taking only the two top rows of each (the bottom
    // row becomes 0 0 1). False, and no change, when either is not 3 x 3.
    [[nodiscard]] bool compose_affine(const kel_matrix& other);
    // Maps x and y and sets z to 1. False, and no change, when the matrix is
    // not 3 x 3.
    [[nodiscard]] bool transform_point(kel_vector& point) const;

private:
    using storage = std::vector<double, kel_alloc::allocator<double>>;

    bool is_affine() const { return rows_ == 3 && columns_ == 3; }
    void set_identity3();
    bool is_symmetric() const;

    storage data_;
    std::uint32_t rows_ = 1;
    std::uint32_t columns_ = 1;
};

// What gauss_jordan hands back.
struct kel_elimination {
    bool ok = false;
    double determinant = 0;
    kel_owned<kel_matrix> reduced;
    std::vector<kel_pivot> pivots;
    // They refer to the reduced matrix.
    std::vector<kel_mat_operator> operations;
};

// What eigen_power_iteration hands back: pair k is eigenvalues[k] with
// eigenvectors[k].
struct kel_eigen_decomposition {
    bool ok = false;
    std::vector<double> eigenvalues;
    std::vector<std::vector<double>> eigenvectors;
    bool not_converged = false;
};
