// Symmetric matrices whose eigenpairs are known exactly, for the tests of
// the eigen solvers: A = Q diag(values) Q with Q the Householder
// reflection I - 2 u uᵀ / (uᵀ u) for u = (1, ..., 1) of a length that is a
// power of 2, so that every element of Q (1 - 2 / n on the diagonal,
// -2 / n elsewhere) is exact in binary; Q is symmetric and orthogonal, and
// column k of Q is a unit eigenvector of values[k]. A is summed in long
// double and rounded once.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/object.h"
#include "data/math/matrix.h"

namespace known_spectrum {

struct decomposition {
    kel_owned<kel_matrix> matrix;
    std::vector<double> values;                // as given, column by column
    std::vector<std::vector<double>> vectors;  // vectors[k]: column k of Q
};

inline decomposition of(const std::vector<double>& values) {
    const auto n = static_cast<std::uint32_t>(values.size());
    const auto q = [n](std::uint32_t i, std::uint32_t j) { return (i == j ? 1.0 : 0.0) - 2.0 / n; };
    decomposition d;
    d.values = values;
    d.matrix = kel_make<kel_matrix>(n, n);
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j) {
            long double sum = 0;
            for (std::uint32_t k = 0; k < n; ++k) sum += static_cast<long double>(q(i, k)) * values[k] * q(j, k);
            d.matrix->set(i, j, static_cast<double>(sum));
        }
    for (std::uint32_t k = 0; k < n; ++k) {
        std::vector<double> column(n);
        for (std::uint32_t i = 0; i < n; ++i) column[i] = q(i, k);
        d.vectors.push_back(column);
    }
    return d;
}

// Eigenvalues as those of a correspondence analysis of three independent
// classifications meet them: the trivial 1, five values within 2e-5 of
// 1/3, a lone one and a 0 (the one eigenvector orthogonal to the start
// vector 0, 1, ..., 7 of the factor analyses). The power iteration with
// deflation does not settle on the cluster within its 4,999 steps.
inline decomposition clustered() {
    const double third = 1.0 / 3;
    return of({1, third + 2e-5, third + 1e-5, third, third - 1e-5, third - 2e-5, 0.2, 0});
}

}  // namespace known_spectrum
