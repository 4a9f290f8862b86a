/*
 * Keeps a table of doubles row by row in one block and computes on it: column statistics,
 * elimination, eigenpairs, products and plane transforms held as 3 x 3 matrices. Correlation runs
 * through make_centred and cross_product, while eigenvectors_for_values shifts the diagonal of a
 * copy and reads the null space from gauss_jordan, whose row steps are operators applied as they
 * are recorded. Statistics and dot products accumulate in long double and are narrowed at the end;
 * the matrix products go to Eigen through views that share the storage. The dimension setters,
 * scaling and transform setters change the matrix in place, whereas the computed matrices are new
 * objects.
 */
#include "data/math/matrix.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

// Also the answer of greatest_of for an empty array, or when no entry exceeds it.
constexpr double lowest_start = -1e30;

// The storage of a kel_matrix as the linear algebra library sees it.
using row_major = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using matrix_view = Eigen::Map<row_major>;
using const_matrix_view = Eigen::Map<const row_major>;

// A dimension out of range becomes 1, not the nearest bound: both 0 and max_dimension + 1 give 1.
std::uint32_t clamp_dimension(std::uint32_t n) { return n >= 1 && n <= kel_matrix::max_dimension ? n : 1; }

// Dot product accumulated in long double, over four partial sums so that
// the additions do not wait on each other.
long double dot(const double* a, const double* b, std::size_t n) {
    // For n = 10 the main loop takes elements 0 to 7 in two rounds, and the tail adds elements 8
    // and 9 to s0.
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += static_cast<long double>(a[i]) * b[i];
        s1 += static_cast<long double>(a[i + 1]) * b[i + 1];
        s2 += static_cast<long double>(a[i + 2]) * b[i + 2];
        s3 += static_cast<long double>(a[i + 3]) * b[i + 3];
    }
    for (; i < n; ++i) s0 += static_cast<long double>(a[i]) * b[i];
    return (s0 + s1) + (s2 + s3);
}

double component_sum(std::span<const double> values) {
    long double s = 0;
    for (double v : values) s += v;
    return static_cast<double>(s);
}

// Signed maximum of a square array, from -1e30.
double greatest_of(const double* a, std::size_t count) {
    double scale = lowest_start;
    for (std::size_t i = 0; i < count; ++i) scale = std::max(scale, a[i]);
    return scale;
}

// Compares each entry above the diagonal with its mirror once, so the diagonal counts only through
// the scale. The array must hold n * n values.
bool symmetric(const double* a, std::uint32_t n) {
    const double scale = greatest_of(a, std::size_t(n) * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = i + 1; j < n; ++j) {
            if (!kel_nearly_equal(a[std::size_t(i) * n + j], a[std::size_t(j) * n + i], scale)) return false;
        }
    }
    return true;
}

// Work vectors of the power iteration, allocated once per call of the
// eigen routines.
struct power_work {
    std::vector<double> previous;
    std::vector<double> image;
};

// Power iteration on the n x n row-major array a; v holds the start vector
// and ends holding the last vector. See kel_matrix::power_iteration.
bool iterate(const double* a, std::uint32_t n, double tolerance, std::span<double> v, double& eigenvalue,
             std::vector<double>& eigenvector, bool& not_converged, power_work& work) {
    const double norm = kel_vector_norm(v);
    // A start vector of zeros has no direction, and the division by its norm below would give NaN.
    if (kel_nearly_equal(norm, 0.0, component_sum(v))) {
        eigenvector.clear();
        return false;
    }
    for (double& x : v) x /= norm;
    eigenvector.assign(n, 0.0);
    work.previous.resize(n);
    work.image.resize(n);
    double* w = work.image.data();
    for (std::uint32_t step = 1;; ++step) {
        std::copy(v.begin(), v.end(), work.previous.begin());
        for (std::uint32_t i = 0; i < n; ++i) w[i] = static_cast<double>(dot(a + std::size_t(i) * n, v.data(), n));
        // v has unit length here, so v . (A v) is the Rayleigh quotient without a division. It
        // belongs to v before this step's update; at convergence the two vectors differ by less
        // than the tolerance.
        eigenvalue = static_cast<double>(dot(v.data(), w, n));
        const double image_norm = kel_vector_norm(work.image);
        // The matrix sent v to nearly nothing, so there is no next direction. The caller then
        // finds n zeros in eigenvector, not an empty vector as after a zero start.
        if (kel_nearly_equal(image_norm, 0.0, component_sum(work.image))) return false;
        long double change = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            v[i] = w[i] / image_norm;
            const long double d = static_cast<long double>(work.previous[i]) - v[i];
            change += d * d;
        }
        if (std::sqrt(change) < tolerance) break;
        if (step >= kel_matrix::max_power_steps) {
            // The flag is set here and not cleared anywhere in this routine, so one slow pair
            // marks a whole decomposition that shares it. The last vector is still delivered and
            // the answer is true.
            not_converged = true;
            break;
        }
    }
    std::copy(v.begin(), v.end(), eigenvector.begin());
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// kel_mat_operator

void kel_mat_operator::init(kel_mat_operation kind, bool on_columns, std::int32_t first, std::int32_t second,
                            double factor, kel_matrix* matrix) {
    kind_ = kind;
    on_columns_ = on_columns;
    first_ = first;
    second_ = second;
    factor_ = factor;
    matrix_ = matrix;
}

void kel_mat_operator::apply() const {
    if (!matrix_) return;
    // A 64-bit limit lets the signed indices be compared with the unsigned counts without any
    // wrapping.
    const std::int64_t limit = on_columns_ ? matrix_->column_count() : matrix_->row_count();
    // Both indices must be in range even for a scale, which uses only the first; gauss_jordan
    // passes the same row twice for that reason. An operator out of range changes nothing.
    if (first_ < 0 || second_ < 0 || first_ >= limit || second_ >= limit) return;
    const auto first = static_cast<std::uint32_t>(first_);
    const auto second = static_cast<std::uint32_t>(second_);
    if (!on_columns_) {
        std::span<double> a;
        std::span<double> b;
        if (!matrix_->get_row_data(first, a) || !matrix_->get_row_data(second, b)) return;
        switch (kind_) {
            case kel_mat_operation::swap:
                // swap_ranges needs ranges that do not overlap, so a row is not swapped with
                // itself.
                if (first != second) std::swap_ranges(a.begin(), a.end(), b.begin());
                break;
            case kel_mat_operation::scale:
                for (double& x : a) x *= factor_;
                break;
            case kel_mat_operation::subtract:
                for (std::size_t c = 0; c < a.size(); ++c) a[c] -= b[c] * factor_;
                break;
        }
        return;
    }
    const std::uint32_t rows = matrix_->row_count();
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Both values are read before either is written, so the swap needs no further temporary
        // and stays right when first equals second.
        const double a = matrix_->get(r, first);
        const double b = matrix_->get(r, second);
        switch (kind_) {
            case kel_mat_operation::swap:
                matrix_->set(r, first, b);
                matrix_->set(r, second, a);
                break;
            case kel_mat_operation::scale:
                matrix_->set(r, first, a * factor_);
                break;
            case kel_mat_operation::subtract:
                matrix_->set(r, first, a - b * factor_);
                break;
        }
    }
}

// What applying the operator multiplies the determinant by; subtracting a multiple of another line
// leaves it alone. The -1 holds for two different lines, and gauss_jordan records a swap only when
// they differ.
double kel_mat_operator::determinant_factor() const {
    switch (kind_) {
        case kel_mat_operation::swap:
            return -1.0;
        case kel_mat_operation::scale:
            return factor_;
        case kel_mat_operation::subtract:
            break;
    }
    return 1.0;
}

double kel_vector_norm(std::span<const double> values) {
    return static_cast<double>(std::sqrt(dot(values.data(), values.data(), values.size())));
}

// ---------------------------------------------------------------------------
// Construction and storage

kel_matrix::kel_matrix() : kel_matrix(1, 1) {}

// When the storage cannot be had, the object keeps its dimensions but holds no values, and valid
// tells the owner so.
kel_matrix::kel_matrix(std::uint32_t rows, std::uint32_t columns)
    : rows_(clamp_dimension(rows)), columns_(clamp_dimension(columns)) {
    try {
        data_.assign(std::size_t(rows_) * columns_, 0.0);
    } catch (const std::bad_alloc&) {
        valid = false;
    }
}

bool kel_matrix::assign(const kel_matrix& other) {
    if (&other == this) return true;
    try {
        // The copy is made first and swapped in afterwards, so running out of memory leaves this
        // matrix with its old values and dimensions.
        storage copy(other.data_);
        data_.swap(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    rows_ = other.rows_;
    columns_ = other.columns_;
    return true;
}

// Drops the contents: every value is 0 afterwards, also when n equals the present count. Unlike
// the constructor, it accepts 0, which leaves a matrix without values. On failure nothing changes.
bool kel_matrix::set_row_count(std::uint32_t n) {
    if (n > max_dimension) return false;
    try {
        storage fresh(std::size_t(n) * columns_, 0.0);
        data_.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    rows_ = n;
    return true;
}

// Clears the values as set_row_count does. The column count is also the step from one row to the
// next, so old values kept in place would land in other cells.
bool kel_matrix::set_column_count(std::uint32_t n) {
    if (n > max_dimension) return false;
    try {
        storage fresh(std::size_t(rows_) * n, 0.0);
        data_.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    columns_ = n;
    return true;
}

// The values of a column lie columns_ apart in storage, so they are copied out; a row can be
// handed over as a span.
bool kel_matrix::get_column(std::uint32_t column, std::vector<double>& values) const {
    if (column >= columns_) return false;
    values.resize(rows_);
    for (std::uint32_t r = 0; r < rows_; ++r) values[r] = data_[std::size_t(r) * columns_ + column];
    return true;
}

// The span points into the matrix itself: writing through it changes the matrix. It must not be
// used after assign, set_row_count or set_column_count, which replace the storage.
bool kel_matrix::get_row_data(std::uint32_t row, std::span<double>& values) {
    if (row >= rows_) return false;
    values = std::span<double>(data_.data() + std::size_t(row) * columns_, columns_);
    return true;
}

// ---------------------------------------------------------------------------
// Statistics

double kel_matrix::sum() const {
    long double total = 0;
    for (double v : data_) total += v;
    return static_cast<double>(total);
}

std::vector<double> kel_matrix::column_sums() const {
    // Walks the storage row by row with one accumulator per column, so memory is read in order and
    // rounding to double happens once per column.
    std::vector<long double> acc(columns_, 0.0L);
    for (std::uint32_t r = 0; r < rows_; ++r) {
        const double* row = data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < columns_; ++c) acc[c] += row[c];
    }
    return {acc.begin(), acc.end()};
}

std::vector<double> kel_matrix::row_sums() const {
    std::vector<double> sums(rows_);
    for (std::uint32_t r = 0; r < rows_; ++r) {
        long double s = 0;
        const double* row = data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < columns_; ++c) s += row[c];
        sums[r] = static_cast<double>(s);
    }
    return sums;
}

// With no rows this divides 0 by 0, and each mean is NaN.
std::vector<double> kel_matrix::column_means() const {
    std::vector<double> means = column_sums();
    for (double& m : means) m /= rows_;
    return means;
}

std::vector<double> kel_matrix::column_deviations() const {
    const std::vector<double> means = column_means();
    std::vector<long double> acc(columns_, 0.0L);
    for (std::uint32_t r = 0; r < rows_; ++r) {
        const double* row = data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < columns_; ++c) {
            const long double d = static_cast<long double>(row[c]) - means[c];
            acc[c] += d * d;
        }
    }
    std::vector<double> deviations(columns_);
    // Divides by the number of rows, not by one less: a column of 1 and 3 has mean 2 and deviation
    // sqrt((1 + 1) / 2) = 1.
    for (std::uint32_t c = 0; c < columns_; ++c) deviations[c] = static_cast<double>(std::sqrt(acc[c] / rows_));
    return deviations;
}

bool kel_matrix::covariance(std::uint32_t i, std::uint32_t j, double& value) const {
    if (i >= columns_ || j >= columns_) return false;
    long double si = 0, sj = 0;
    for (std::uint32_t r = 0; r < rows_; ++r) {
        si += data_[std::size_t(r) * columns_ + i];
        sj += data_[std::size_t(r) * columns_ + j];
    }
    const double mi = static_cast<double>(si / rows_);
    const double mj = static_cast<double>(sj / rows_);
    long double s = 0;
    for (std::uint32_t r = 0; r < rows_; ++r) {
        // Columns (1, 3) and (2, 6) have means 2 and 4; the products are 2 and 2, and the
        // covariance is 4 / 2 = 2. As in column_deviations, the divisor is the row count.
        s += (static_cast<long double>(data_[std::size_t(r) * columns_ + i]) - mi) *
             (static_cast<long double>(data_[std::size_t(r) * columns_ + j]) - mj);
    }
    value = static_cast<double>(s / rows_);
    return true;
}

bool kel_matrix::correlation_matrix(kel_owned<kel_matrix>& result) const {
    // Cleared first, so that a failure leaves the caller with null and not with an earlier result.
    result.reset();
    kel_owned<kel_matrix> centred = make_centred();
    // Entry (i, j) of the centred columns' cross product is rows_ times their covariance, so one
    // product serves both the deviations, from its diagonal, and the correlations.
    kel_owned<kel_matrix> products = centred ? centred->cross_product() : nullptr;
    kel_owned<kel_matrix> out = kel_make<kel_matrix>(columns_, columns_);
    if (!products || !out) return false;

    // A column counts as constant when its deviation is nearly 0 against
    // its own magnitude: rounding leaves a tiny deviation behind in a
    // column of equal values, and dividing by it gives nonsense.
    std::vector<double> deviations(columns_);
    std::vector<bool> constant(columns_);
    for (std::uint32_t c = 0; c < columns_; ++c) {
        double magnitude = 0;
        for (std::uint32_t r = 0; r < rows_; ++r) magnitude = std::max(magnitude, std::fabs(get(r, c)));
        deviations[c] = std::sqrt(products->get(c, c) / rows_);
        constant[c] = kel_nearly_equal(deviations[c], 0.0, magnitude);
    }
    for (std::uint32_t i = 0; i < columns_; ++i) {
        // The diagonal is 1 even for a constant column, whose correlations with the other columns
        // are NaN.
        out->set(i, i, 1.0);
        for (std::uint32_t j = i + 1; j < columns_; ++j) {
            const double r = constant[i] || constant[j] ? std::numeric_limits<double>::quiet_NaN()
                                                        : products->get(i, j) / rows_ / (deviations[j] * deviations[i]);
            out->set(i, j, r);
            out->set(j, i, r);
        }
    }
    result = std::move(out);
    return true;
}

kel_owned<kel_matrix> kel_matrix::make_centred() const {
    kel_owned<kel_matrix> out = kel_make<kel_matrix>();
    if (!out || !out->assign(*this)) return nullptr;
    const std::vector<double> means = column_means();
    for (std::uint32_t r = 0; r < rows_; ++r) {
        // out has this matrix's dimensions after the assign, so the same row step applies to both.
        double* row = out->data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < columns_; ++c) row[c] -= means[c];
    }
    return out;
}

bool kel_matrix::make_reduced(kel_owned<kel_matrix>& result) const {
    result = kel_make<kel_matrix>();
    if (!result || !result->assign(*this)) {
        result.reset();
        return false;
    }
    // Each column's deviation is weighed against the column's own largest
    // absolute value, so that the units of one column (millions beside
    // shares of a thousandth) never make another look constant.
    const std::vector<double> deviations = column_deviations();
    std::vector<double> magnitudes(columns_, 0.0);
    for (std::uint32_t r = 0; r < rows_; ++r) {
        const double* row = data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < columns_; ++c) magnitudes[c] = std::max(magnitudes[c], std::fabs(row[c]));
    }
    // Counts the leading columns that vary and stops at the first constant one; only the columns
    // before it are divided. With the second of three columns constant, column 0 is reduced,
    // columns 1 and 2 keep their values, and the answer is false with result still filled. A null
    // result means that the copy failed.
    std::uint32_t reduced = 0;
    while (reduced < columns_ && !kel_nearly_equal(deviations[reduced], 0.0, magnitudes[reduced])) ++reduced;
    for (std::uint32_t r = 0; r < rows_; ++r) {
        double* row = result->data_.data() + std::size_t(r) * columns_;
        for (std::uint32_t c = 0; c < reduced; ++c) row[c] /= deviations[c];
    }
    return reduced == columns_;
}

kel_owned<kel_matrix> kel_matrix::cross_product() const {
    kel_owned<kel_matrix> out = kel_make<kel_matrix>(columns_, columns_);
    if (!out) return nullptr;
    if (columns_ == 0 || rows_ == 0) return out;
    // The lower triangle by the library's blocked symmetric rank update,
    // then mirrored, so that the result is exactly symmetric.
    matrix_view product(out->data_.data(), columns_, columns_);
    // rankUpdate adds to what the triangle holds, so it relies on the zeros the constructor put
    // there.
    product.selfadjointView<Eigen::Lower>().rankUpdate(const_matrix_view(data_.data(), rows_, columns_).transpose());
    for (std::uint32_t i = 0; i < columns_; ++i)
        for (std::uint32_t j = i + 1; j < columns_; ++j) product(i, j) = product(j, i);
    return out;
}

bool kel_matrix::is_symmetric() const { return symmetric(data_.data(), rows_); }

// ---------------------------------------------------------------------------
// Elimination and eigen problems

kel_elimination kel_matrix::gauss_jordan() const {
    kel_elimination result;
    if (!is_square()) return result;
    // Infinities and NaN would spread through every row and give pivots
    // and a determinant that mean nothing.
    for (double v : data_) {
        if (!std::isfinite(v)) return result;
    }
    // The elimination runs on a copy; this matrix is left as it was.
    kel_owned<kel_matrix> m = kel_make<kel_matrix>();
    if (!m || !m->assign(*this)) return result;
    std::vector<kel_pivot>& pivots = result.pivots;
    std::vector<kel_mat_operator>& operations = result.operations;

    const std::uint32_t n = rows_;
    long double total = 0;
    for (double v : data_) total += std::fabs(v);
    const double s = static_cast<double>(total);
    // The limit follows the size of the entries: for a diagonal of 2 and 4, s is 6 and a pivot
    // below 6e-10 is taken as zero. Scaling the whole matrix therefore does not change which
    // pivots are accepted.
    const double threshold = s * 1e-10;
    auto record = [&](kel_mat_operation kind, std::uint32_t first, std::uint32_t second, double factor) {
        // The operator keeps the address of the working matrix. Moving m into result.reduced does
        // not change that address, so the recorded operators go on pointing at the reduced matrix
        // and must not be applied once it is gone.
        operations.emplace_back(kind, false, static_cast<std::int32_t>(first), static_cast<std::int32_t>(second),
                                factor, m.get());
        operations.back().apply();
    };
    std::uint32_t i = 0;
    for (std::uint32_t j = 0; j < n && i < n; ++j) {
        // Any magnitude beats -s unless the whole matrix is zero; then k stays i and the column is
        // skipped below. Among equal magnitudes the first row wins.
        double best = -s;
        std::uint32_t k = i;
        for (std::uint32_t r = i; r < n; ++r) {
            const double a = std::fabs(m->get(r, j));
            if (a > best) {
                best = a;
                k = r;
            }
        }
        if (k != i) record(kel_mat_operation::swap, k, i, 0.0);
        // Read before the row is scaled. When it is rejected, i stays where it is and the same row
        // is tried with the next column, so a singular matrix ends with fewer than n pivots.
        const double pivot = m->get(i, j);
        // A zero is never a pivot, also in a matrix of zeros where the
        // threshold is 0 itself.
        if (std::fabs(pivot) < threshold || pivot == 0) continue;
        // Clears the column above the pivot as well as below, so no back substitution is needed.
        // The pivot row is scaled last because the factors are worked out from the unscaled pivot.
        for (std::uint32_t r = 0; r < n; ++r) {
            if (r != i) record(kel_mat_operation::subtract, r, i, m->get(r, j) / pivot);
        }
        record(kel_mat_operation::scale, i, i, 1.0 / pivot);
        pivots.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
        ++i;
    }
    // With n pivots the reduced matrix is the identity, of determinant 1, and dividing by each
    // step's factor leads back to the start. For rows (0, 2) and (3, 0) the factors other than 1
    // are -1, 1/3 and 1/2, which gives 1 / -1 / (1/3) / (1/2) = -6.
    if (pivots.size() == n) {
        result.determinant = 1;
        for (const kel_mat_operator& op : operations) result.determinant /= op.determinant_factor();
    }
    result.reduced = std::move(m);
    result.ok = true;
    return result;
}

// start is working space as well as input: it is normalised in place and ends holding the last
// vector, so a caller who needs it again must keep a copy.
bool kel_matrix::power_iteration(double tolerance, std::span<double> start, bool check_symmetry, double& eigenvalue,
                                 std::vector<double>& eigenvector, bool& not_converged) const {
    eigenvector.clear();
    if (!is_square() || start.size() != rows_) return false;
    if (check_symmetry && !is_symmetric()) return false;
    power_work work;
    return iterate(data_.data(), rows_, tolerance, start, eigenvalue, eigenvector, not_converged, work);
}

kel_eigen_decomposition kel_matrix::eigen_power_iteration(double tolerance, std::span<double> start,
                                                          bool check_symmetry) const {
    kel_eigen_decomposition result;
    std::vector<double>& eigenvalues = result.eigenvalues;
    std::vector<std::vector<double>>& eigenvectors = result.eigenvectors;
    bool& not_converged = result.not_converged;
    if (!is_square() || start.size() != rows_) return result;
    const std::uint32_t n = rows_;
    if (check_symmetry && !is_symmetric()) return result;

    // iterate overwrites start, so this copy restores the caller's vector before each further pair
    // is sought.
    const std::vector<double> saved(start.begin(), start.end());
    power_work work;
    double lambda = 0;
    std::vector<double> v;
    if (!iterate(data_.data(), n, tolerance, start, lambda, v, not_converged, work)) return result;
    eigenvalues.assign(n, 0.0);
    eigenvalues[0] = lambda;
    eigenvectors.push_back(v);

    // The found pairs are taken out of this copy, not out of the matrix.
    std::vector<double> b(data_.begin(), data_.end());
    for (std::uint32_t found = 1; found < n; ++found) {
        // Take the last pair out: B := B - lambda v v'. The product v_r v_c
        // is formed first, so that a symmetric B stays exactly symmetric.
        for (std::uint32_t r = 0; r < n; ++r) {
            double* row = b.data() + std::size_t(r) * n;
            for (std::uint32_t c = 0; c < n; ++c) row[c] -= lambda * (v[r] * v[c]);
        }
        std::copy(saved.begin(), saved.end(), start.begin());
        if (check_symmetry && !symmetric(b.data(), n)) return result;
        // A failure here keeps the pairs found so far: eigenvectors holds only those, while
        // eigenvalues already has n entries, with 0 for the ones not reached.
        if (!iterate(b.data(), n, tolerance, start, lambda, v, not_converged, work)) return result;
        eigenvalues[found] = lambda;
        eigenvectors.push_back(v);
    }
    result.ok = true;
    return result;
}

bool kel_matrix::eigenvectors_for_values(std::span<const double> eigenvalues,
                                         std::vector<std::vector<double>>& eigenvectors) const {
    eigenvectors.clear();
    if (!is_square()) return false;
    const std::uint32_t n = rows_;
    kel_owned<kel_matrix> shifted = kel_make<kel_matrix>();
    if (!shifted) return false;
    bool all_found = true;
    std::vector<bool> pivot_column(n);
    std::vector<double> x(n);
    for (double lambda : eigenvalues) {
        if (!shifted->assign(*this)) return false;
        // The vectors sought satisfy (A - lambda I) x = 0, so lambda comes off the diagonal of a
        // fresh copy for each value.
        for (std::uint32_t d = 0; d < n; ++d) shifted->data_[std::size_t(d) * n + d] -= lambda;
        const kel_elimination elimination = shifted->gauss_jordan();
        const std::vector<kel_pivot>& pivots = elimination.pivots;
        const kel_matrix* reduced = elimination.reduced.get();
        bool failed = !elimination.ok || pivots.empty() || elimination.operations.empty();
        // A regular shifted matrix has no null space: lambda is no
        // eigenvalue of this matrix and nothing can be handed back for it.
        if (pivots.size() == n) failed = true;
        if (!failed) {
            std::fill(pivot_column.begin(), pivot_column.end(), false);
            for (const kel_pivot& p : pivots) pivot_column[p.column] = true;
            for (std::uint32_t f = 0; f < n; ++f) {
                // Each column without a pivot gives one vector, so a repeated eigenvalue can add
                // several and positions in eigenvectors need not match those in eigenvalues.
                // Vectors of one value are independent but are not made orthogonal.
                if (pivot_column[f]) continue;
                std::fill(x.begin(), x.end(), 0.0);
                x[f] = 1;
                // Each reduced row reads x[p.column] + (entry in column f) * x[f] = 0, with x[f] =
                // 1 and the other free unknowns 0. For rows (2, 1) and (1, 2) and lambda 3, the
                // reduced first row is (1, -1), so x is (1, 1) and the unit vector (0.707, 0.707).
                for (const kel_pivot& p : pivots) x[p.column] = -reduced->get(p.row, f);
                const double norm = kel_vector_norm(x);
                if (kel_nearly_equal(norm, 0.0, component_sum(x))) {
                    failed = true;
                } else if (!failed) {
                    std::vector<double> unit(x);
                    for (double& u : unit) u /= norm;
                    eigenvectors.push_back(std::move(unit));
                }
            }
        }
        // One value without a vector does not stop the others; their vectors stay in the list
        // although the answer is false.
        if (failed) all_found = false;
    }
    return all_found;
}

// ---------------------------------------------------------------------------
// Products and scaling

kel_owned<kel_matrix> kel_matrix::multiply(const kel_matrix& other) const {
    if (columns_ != other.rows_) return nullptr;
    kel_owned<kel_matrix> out = kel_make<kel_matrix>(rows_, other.columns_);
    if (!out) return nullptr;
    if (rows_ == 0 || other.columns_ == 0) return out;
    // out is newly made and shares no storage with either factor, so noalias lets Eigen write
    // straight into it, even when other is this matrix.
    matrix_view(out->data_.data(), rows_, other.columns_).noalias() =
        const_matrix_view(data_.data(), rows_, columns_) *
        const_matrix_view(other.data_.data(), other.rows_, other.columns_);
    return out;
}

// The product of this matrix's transpose and other, without building the transpose. The row counts
// must agree: 5 x 2 with 5 x 3 gives 2 x 3.
kel_owned<kel_matrix> kel_matrix::transposed_product(const kel_matrix& other) const {
    if (rows_ != other.rows_) return nullptr;
    kel_owned<kel_matrix> out = kel_make<kel_matrix>(columns_, other.columns_);
    if (!out) return nullptr;
    if (columns_ == 0 || other.columns_ == 0) return out;
    matrix_view(out->data_.data(), columns_, other.columns_).noalias() =
        const_matrix_view(data_.data(), rows_, columns_).transpose() *
        const_matrix_view(other.data_.data(), other.rows_, other.columns_);
    return out;
}

void kel_matrix::multiply_by(double x) {
    for (double& v : data_) v *= x;
}

bool kel_matrix::divide_by(double x) {
    // A zero divisor is refused before any value is touched. Other divisors go through the
    // reciprocal, so the last digit may differ from a direct division.
    if (x == 0) return false;
    multiply_by(1.0 / x);
    return true;
}

// ---------------------------------------------------------------------------
// Affine transforms

void kel_matrix::set_identity3() {
    // Writes positions 0, 4 and 8 as the diagonal, which holds only for nine values in rows of
    // three; the setters below check is_affine first.
    std::fill(data_.begin(), data_.end(), 0.0);
    data_[0] = data_[4] = data_[8] = 1.0;
}

void kel_matrix::set_affine(double a, double b, double c, double d, double e, double f) {
    if (!is_affine()) return;
    // The arguments come column by column, the storage row by row: x' = a x + c y + e and y' = b x
    // + d y + f. With (2, 0, 0, 3, 5, 7) the point (1, 2) goes to (7, 13).
    data_ = {a, c, e, b, d, f, 0.0, 0.0, 1.0};
}

void kel_matrix::set_scaling(double sx, double sy) {
    if (!is_affine()) return;
    set_identity3();
    data_[0] = sx;
    data_[4] = sy;
}

void kel_matrix::set_translation(double tx, double ty) {
    if (!is_affine()) return;
    set_identity3();
    data_[2] = tx;
    data_[5] = ty;
}

void kel_matrix::set_rotation(double angle) {
    if (!is_affine()) return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The angle is in radians, and a positive one turns the x axis towards the y axis: a quarter
    // turn takes (1, 0) to (0, 1), up to rounding.
    data_ = {c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0};
}

void kel_matrix::set_skew_x(double angle) {
    if (!is_affine()) return;
    set_identity3();
    // x gains tan(angle) times y: at pi/4 the point (0, 2) moves to about (2, 2).
    data_[1] = std::tan(angle);
}

void kel_matrix::set_skew_y(double angle) {
    if (!is_affine()) return;
    set_identity3();
    data_[3] = std::tan(angle);
}

// This matrix becomes itself times other, so other acts on a point first. A translation by (10, 0)
// composed with a scaling by 2 takes (1, 1) to (2, 2) and then to (12, 2).
bool kel_matrix::compose_affine(const kel_matrix& other) {
    if (!is_affine() || !other.is_affine()) return false;
    const double* a = data_.data();
    const double* b = other.data_.data();
    // All six numbers are worked out before data_ is written, so a matrix can be composed with
    // itself.
    const double r00 = a[0] * b[0] + a[1] * b[3];
    const double r01 = a[0] * b[1] + a[1] * b[4];
    const double r02 = a[0] * b[2] + a[1] * b[5] + a[2];
    const double r10 = a[3] * b[0] + a[4] * b[3];
    const double r11 = a[3] * b[1] + a[4] * b[4];
    const double r12 = a[3] * b[2] + a[4] * b[5] + a[5];
    data_ = {r00, r01, r02, r10, r11, r12, 0.0, 0.0, 1.0};
    return true;
}

bool kel_matrix::transform_point(kel_vector& point) const {
    if (!is_affine()) return false;
    // x and y are kept aside because point.x is overwritten before the new y is computed from it.
    // The z the point came with is ignored and becomes 1; when the matrix is not affine, the point
    // is left untouched.
    const double x = point.x;
    const double y = point.y;
    point.x = data_[0] * x + data_[1] * y + data_[2];
    point.y = data_[3] * x + data_[4] * y + data_[5];
    point.z = 1.0;
    return true;
}
