#include "data/math/symmetric_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace {

// Sum of the squares of the elements above the diagonal of the n x n
// row-major array.
double off_diagonal_squares(const std::vector<double>& a, std::size_t n) {
    long double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) s += static_cast<long double>(a[i * n + j]) * a[i * n + j];
    return static_cast<double>(s);
}

// The rotation in the plane (p, q) that makes a(p, q) 0: a := Jᵀ a J and
// v := v J, with J the identity but for c at (p, p) and (q, q), s at (p, q)
// and -s at (q, p).
void rotate(std::vector<double>& a, std::vector<double>& v, std::size_t n, std::size_t p, std::size_t q) {
    const double apq = a[p * n + q];
    const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
    // t = tan of the angle, the smaller root of t² + 2 θ t - 1 = 0; for a
    // huge θ, θ² would overflow and t is 1 / (2 θ).
    const double t = std::fabs(theta) > 1e150 ? 1 / (2 * theta)
                                              : std::copysign(1.0, theta) / (std::fabs(theta) + std::hypot(theta, 1.0));
    const double c = 1 / std::sqrt(t * t + 1);
    const double s = t * c;
    for (std::size_t k = 0; k < n; ++k) {  // columns p and q
        const double kp = a[k * n + p], kq = a[k * n + q];
        a[k * n + p] = c * kp - s * kq;
        a[k * n + q] = s * kp + c * kq;
    }
    for (std::size_t k = 0; k < n; ++k) {  // rows p and q
        const double pk = a[p * n + k], qk = a[q * n + k];
        a[p * n + k] = c * pk - s * qk;
        a[q * n + k] = s * pk + c * qk;
    }
    a[p * n + q] = a[q * n + p] = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double kp = v[k * n + p], kq = v[k * n + q];
        v[k * n + p] = c * kp - s * kq;
        v[k * n + q] = s * kp + c * kq;
    }
}

}  // namespace

kel_eigen_decomposition kel_symmetric_eigen(const kel_matrix& m) {
    kel_eigen_decomposition result;
    if (!m.is_square()) return result;
    const std::size_t n = m.row_count();
    double largest = 0;
    for (double x : m.values()) {
        if (!std::isfinite(x)) return result;
        largest = std::max(largest, std::fabs(x));
    }
    std::vector<double> a(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            const double upper = m.get(i, j), lower = m.get(j, i);
            if (std::fabs(upper - lower) > 1e-10 * largest) return result;
            a[i * n + j] = a[j * n + i] = (upper + lower) / 2;
        }
    }
    std::vector<double> v(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) v[i * n + i] = 1;

    long double norm_squares = 0;
    for (double x : a) norm_squares += static_cast<long double>(x) * x;
    const double settled = 1e-36 * static_cast<double>(norm_squares);  // (1e-18 of the norm)²
    double off = off_diagonal_squares(a, n);
    for (int sweep = 0; sweep < kel_jacobi_max_sweeps && off > settled; ++sweep) {
        for (std::size_t p = 0; p + 1 < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
                if (a[p * n + q] != 0) rotate(a, v, n, p, q);
        off = off_diagonal_squares(a, n);
    }
    if (off > 1e-24 * static_cast<double>(norm_squares)) return result;

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return a[x * n + x] > a[y * n + y]; });
    result.eigenvalues.reserve(n);
    result.eigenvectors.reserve(n);
    for (std::size_t k : order) {
        result.eigenvalues.push_back(a[k * n + k]);
        std::vector<double> vector(n);
        long double length = 0;
        for (std::size_t i = 0; i < n; ++i) {
            vector[i] = v[i * n + k];
            length += static_cast<long double>(vector[i]) * vector[i];
        }
        const double root = std::sqrt(static_cast<double>(length));
        for (double& x : vector) x /= root;
        result.eigenvectors.push_back(std::move(vector));
    }
    result.ok = true;
    return result;
}
