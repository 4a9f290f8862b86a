#include "modules/statistics/factor/factor_eigen.h"

#include "base/graphics/vector.h"
#include "data/math/matrix.h"

kel_owned<kel_matrix> tq_factor_zero_matrix(std::uint32_t rows, std::uint32_t columns) {
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(rows, columns);
    if (m && (m->row_count() != rows || m->column_count() != columns)) return {};
    return m;
}

bool tq_factor_decompose(const kel_matrix& m, double tolerance, tq_factor_eigen& out) {
    const std::uint32_t p = m.row_count();
    out = {};
    if (!m.is_square()) return false;
    for (std::uint32_t k = 0; k < p; ++k) out.trace += m.get(k, k);
    std::vector<double> start(p);
    for (std::uint32_t k = 0; k < p; ++k) start[k] = static_cast<double>(k);
    kel_eigen_decomposition pairs = m.eigen_power_iteration(tolerance, start, false);
    if (!pairs.ok) return false;
    out.values = std::move(pairs.eigenvalues);
    out.vectors = std::move(pairs.eigenvectors);
    if (pairs.not_converged) {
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
