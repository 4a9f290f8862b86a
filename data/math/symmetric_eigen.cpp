/*
 * Finds the eigenpairs of a symmetric matrix with Eigen's self-adjoint solver. The input is
 * checked for shape, finite values and symmetry, averaged with its mirror, solved, and reordered
 * from rising to falling eigenvalues. The lists are filled after the last check, so a failure
 * hands them back empty.
 */
#include "data/math/symmetric_eigen.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

kel_eigen_decomposition kel_symmetric_eigen(const kel_matrix& m) {
    kel_eigen_decomposition result;
    if (!m.is_square()) return result;
    const std::size_t n = m.row_count();
    if (n == 0) {
        result.ok = true;
        return result;
    }
    double largest = 0;
    for (double x : m.values()) {
        // Must precede the symmetry test: a NaN difference compares false there and would pass.
        if (!std::isfinite(x)) return result;
        largest = std::max(largest, std::fabs(x));
    }
    Eigen::MatrixXd a(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            const double upper = m.get(i, j), lower = m.get(j, i);
            if (std::fabs(upper - lower) > 1e-10 * largest) return result;
            a(i, j) = a(j, i) = (upper + lower) / 2;
        }
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) return result;
    const Eigen::VectorXd& values = solver.eigenvalues();
    const Eigen::MatrixXd& vectors = solver.eigenvectors();
    // The solver lists the values in increasing order.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Positions are sorted rather than values, so each vector can follow its value: 1, 3, 3 gives
    // the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return values(x) > values(y); });
    result.eigenvalues.reserve(n);
    result.eigenvectors.reserve(n);
    for (std::size_t k : order) {
        result.eigenvalues.push_back(values(k));
        // Eigen stores such a matrix by columns, so one eigenvector is n adjacent doubles.
        result.eigenvectors.emplace_back(vectors.col(k).data(), vectors.col(k).data() + n);
    }
    result.ok = true;
    return result;
}
