#include "modules/statistics/factor/factor_eigen.h"

#include "base/graphics/vector.h"
#include "data/math/matrix.h"
#include "data/math/symmetric_eigen.h"

kel_owned<kel_matrix> tq_factor_zero_matrix(std::uint32_t rows, std::uint32_t columns) {
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(rows, columns);
    if (m && (m->row_count() != rows || m->column_count() != columns)) return {};
    return m;
}

namespace {

// The pairs of the Jacobi method in place of the unsettled ones, each
// vector turned to the side of the start vector, as the power iteration
// would have left it; false, leaving out as it was, for a matrix the
// method refuses (one that is not symmetric).
bool settle_symmetric(const kel_matrix& m, std::span<const double> start, tq_factor_eigen& out) {
    kel_eigen_decomposition settled = kel_symmetric_eigen(m);
    if (!settled.ok) return false;
    for (std::vector<double>& v : settled.eigenvectors) {
        long double along = 0;
        for (std::size_t i = 0; i < v.size(); ++i) along += static_cast<long double>(v[i]) * start[i];
        if (along < 0)
            for (double& x : v) x = -x;
    }
    out.values = std::move(settled.eigenvalues);
    out.vectors = std::move(settled.eigenvectors);
    return true;
}

}  // namespace

bool tq_factor_decompose(const kel_matrix& m, double tolerance, tq_factor_eigen& out) {
    const std::uint32_t p = m.row_count();
    out = {};
    if (!m.is_square()) return false;
    for (std::uint32_t k = 0; k < p; ++k) out.trace += m.get(k, k);
    std::vector<double> start(p);
    for (std::uint32_t k = 0; k < p; ++k) start[k] = static_cast<double>(k);
    const std::vector<double> ramp = start;  // the iteration leaves its last vector in start
    kel_eigen_decomposition pairs = m.eigen_power_iteration(tolerance, start, false);
    if (!pairs.ok) return false;
    out.values = std::move(pairs.eigenvalues);
    out.vectors = std::move(pairs.eigenvectors);
    // A pair that ran out of steps: a symmetric matrix (the correlations,
    // SᵀS) is decomposed again by the Jacobi method, which settles where the
    // iteration crawls (eigenvalues close together); any other matrix keeps
    // the values found and looks for their vectors by elimination.
    if (pairs.not_converged && !settle_symmetric(m, ramp, out)) {
        out.vectors.clear();
        std::vector<double> distinct;
        for (std::size_t k = 0; k < out.values.size(); ++k)
            if (k == 0 || !kel_nearly_equal(out.values[k - 1], out.values[k], out.trace))
                distinct.push_back(out.values[k]);
        if (!m.eigenvectors_for_values(distinct, out.vectors)) return false;
    }
    // Every later step reads p values and p vectors of p components.
    if (out.values.size() != p || out.vectors.size() != p) return false;
    for (const std::vector<double>& v : out.vectors)
        if (v.size() != p) return false;
    return true;
}
