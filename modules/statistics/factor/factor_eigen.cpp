#include "modules/statistics/factor/factor_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/graphics/vector.h"
#include "data/math/matrix.h"
#include "data/math/rounding.h"
#include "data/math/symmetric_eigen.h"

kel_owned<kel_matrix> tq_factor_zero_matrix(std::uint32_t rows, std::uint32_t columns) {
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(rows, columns);
    if (m && (m->row_count() != rows || m->column_count() != columns)) return {};
    return m;
}

namespace {

double trace_of(const kel_matrix& m) {
    double trace = 0;
    for (std::uint32_t k = 0; k < m.row_count(); ++k) trace += m.get(k, k);
    return trace;
}

// Turns the vector to the side of 0, 1, ..., p - 1, or, when it is nearly
// orthogonal to it, to the side of its first component of greatest
// magnitude.
void orient(std::vector<double>& v) {
    long double along = 0;
    long double ramp_squares = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        along += static_cast<long double>(v[i]) * static_cast<double>(i);
        ramp_squares += static_cast<long double>(i) * i;
    }
    bool turn = along < 0;
    if (kel_nearly_equal(static_cast<double>(along), 0, std::sqrt(static_cast<double>(ramp_squares)))) {
        // The first of the components whose magnitude is the greatest
        // within rounding, so that a tie broken by the last bit of one of
        // them does not decide.
        double greatest = 0;
        for (double x : v) greatest = std::max(greatest, std::fabs(x));
        std::size_t peak = 0;
        while (peak + 1 < v.size() && !kel_nearly_equal(std::fabs(v[peak]), greatest, greatest)) ++peak;
        turn = !v.empty() && v[peak] < 0;
    }
    if (turn)
        for (double& x : v) x = -x;
}

// The eigenvalues within rounding of 0, or below it, made 0 (they are the
// last ones, the order stays); then the components of each vector within
// rounding of 0: a vector whose eigenvalue lies `gap` from the nearest
// other one turns by at most rounding / gap under the matrix's rounding
// (Davis-Kahan), so a component that small cannot be told from 0. A
// vector of a repeated eigenvalue (gap within rounding) is any of its
// space's and keeps its components.
void zero_rounding(tq_factor_eigen& out) {
    for (double& value : out.values)
        if (value <= out.rounding) value = 0;
    for (std::size_t k = 0; k < out.values.size() && k < out.vectors.size(); ++k) {
        double gap = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < out.values.size(); ++j)
            if (j != k) gap = std::min(gap, std::fabs(out.values[k] - out.values[j]));
        if (!(gap > out.rounding) || std::isinf(gap)) continue;
        const double least = out.rounding / gap;
        for (double& x : out.vectors[k])
            if (std::fabs(x) <= least) x = 0;
    }
}

}  // namespace

double tq_factor_rounding(double trace, std::uint32_t terms, std::uint32_t p) {
    return kel_rounding_bound(static_cast<double>(terms) + p, trace);
}

bool tq_factor_decompose(const kel_matrix& m, std::uint32_t terms, tq_factor_eigen& out) {
    out = {};
    if (!m.is_square()) return false;
    out.trace = trace_of(m);
    kel_eigen_decomposition pairs = kel_symmetric_eigen(m);
    if (!pairs.ok || pairs.eigenvalues.size() != m.row_count()) return false;
    for (std::vector<double>& v : pairs.eigenvectors) orient(v);
    out.values = std::move(pairs.eigenvalues);
    out.vectors = std::move(pairs.eigenvectors);
    out.rounding = tq_factor_rounding(out.trace, terms, m.row_count());
    zero_rounding(out);
    return true;
}

bool tq_factor_decompose_beside(const kel_matrix& m, std::uint32_t terms, std::span<const double> known,
                                tq_factor_eigen& out) {
    out = {};
    const std::uint32_t p = m.row_count();
    if (!m.is_square() || known.size() != p || p == 0) return false;
    out.trace = trace_of(m);
    out.rounding = tq_factor_rounding(out.trace, terms, p);
    long double squares = 0;
    for (double x : known) squares += static_cast<long double>(x) * x;
    const double length = std::sqrt(static_cast<double>(squares));
    if (!(length > 0)) return false;
    std::vector<double> u(known.begin(), known.end());
    for (double& x : u) x /= length;

    long double trivial = 0;
    for (std::uint32_t i = 0; i < p; ++i) {
        long double image = 0;
        for (std::uint32_t j = 0; j < p; ++j) image += static_cast<long double>(m.get(i, j)) * u[j];
        trivial += image * u[i];
    }
    if (p == 1) {
        out.values.push_back(static_cast<double>(trivial));
        out.vectors.push_back(u);
        zero_rounding(out);
        return true;
    }

    // The Householder reflection H = I - 2 w wᵀ / wᵀw with w = u + s e0
    // (s the sign of u0) maps u onto -s e0; its other columns are an
    // orthonormal basis Q of the space orthogonal to u, in which m is the
    // (p - 1) x (p - 1) matrix Qᵀ m Q.
    std::vector<double> w = u;
    w[0] += u[0] < 0 ? -1.0 : 1.0;
    long double w_squares = 0;
    for (double x : w) w_squares += static_cast<long double>(x) * x;
    const double factor = 2 / static_cast<double>(w_squares);
    const std::uint32_t rest = p - 1;
    kel_owned<kel_matrix> basis = tq_factor_zero_matrix(p, rest);    // Q
    kel_owned<kel_matrix> basis_t = tq_factor_zero_matrix(rest, p);  // Qᵀ
    if (!basis || !basis_t) return false;
    for (std::uint32_t i = 0; i < p; ++i)
        for (std::uint32_t j = 1; j < p; ++j) {
            const double h = (i == j ? 1.0 : 0.0) - factor * w[i] * w[j];
            basis->set(i, j - 1, h);
            basis_t->set(j - 1, i, h);
        }

    kel_owned<kel_matrix> image = m.multiply(*basis);
    kel_owned<kel_matrix> restricted = image ? basis_t->multiply(*image) : nullptr;
    if (!restricted) return false;
    const kel_eigen_decomposition pairs = kel_symmetric_eigen(*restricted);
    if (!pairs.ok || pairs.eigenvalues.size() != rest) return false;
    // The vectors back in the whole space: Q y.
    kel_owned<kel_matrix> inner = tq_factor_zero_matrix(rest, rest);
    if (!inner) return false;
    for (std::uint32_t k = 0; k < rest; ++k)
        for (std::uint32_t j = 0; j < rest; ++j) inner->set(j, k, pairs.eigenvectors[k][j]);
    kel_owned<kel_matrix> whole = basis->multiply(*inner);
    if (!whole) return false;
    out.values.push_back(static_cast<double>(trivial));
    out.vectors.push_back(u);
    for (std::uint32_t k = 0; k < rest; ++k) {
        std::vector<double> v;
        if (!whole->get_column(k, v)) return false;
        orient(v);
        out.values.push_back(pairs.eigenvalues[k]);
        out.vectors.push_back(std::move(v));
    }
    zero_rounding(out);
    return true;
}
