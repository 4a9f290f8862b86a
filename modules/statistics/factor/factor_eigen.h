// The eigen step of the factor analyses: every eigenpair of a symmetric
// cross-product matrix (a correlation matrix, or the SᵀS of a
// correspondence analysis) by the direct solver of data/math
// (symmetric_eigen.h), largest first. Each vector is turned so that its
// scalar product with 0, 1, ..., p - 1 is positive (the side a power
// iteration from that start vector leaves it on) or, when that product is
// nearly 0 (within 1e-10 of the start vector's length), so that its first
// component of greatest magnitude (within 1e-10 of it) is positive: the
// same matrix always gives the same vectors.
//
// The correspondence analysis knows one eigenvector beforehand, that of
// its trivial axis, whose eigenvalue 1 may be repeated (a table in groups
// that share no class): tq_factor_decompose_beside puts that pair first
// (its eigenvalue uᵀ m u) and finds the others in the space orthogonal to
// it, so that no other axis takes a share of the trivial one.
//
// Failure (false) leaves the result empty but for the trace: a matrix that
// is not square or not symmetric, or one the solver could not decompose;
// nothing that reads p pairs may run then.
//
// Also the small pieces the analyses share: a zero matrix that reports a
// failed allocation, and the progress denominator of an empty work.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/system/object.h"
#include "data/math/matrix.h"

// The denominator of the progress when the work counts no step.
inline constexpr double tq_factor_progress_without_steps = 1000000;

// A zero matrix of the given size, or null when out of memory.
kel_owned<kel_matrix> tq_factor_zero_matrix(std::uint32_t rows, std::uint32_t columns);

struct tq_factor_eigen {
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;  // vectors[k] belongs to values[k]
    double trace = 0;                          // of the matrix, the scale of "nearly equal"
};

// The eigenpairs of the square matrix m (p x p).
[[nodiscard]] bool tq_factor_decompose(const kel_matrix& m, tq_factor_eigen& out);

// The pair of the unit eigenvector `known` (p components) of m first, then
// the others, orthogonal to it.
[[nodiscard]] bool tq_factor_decompose_beside(const kel_matrix& m, std::span<const double> known, tq_factor_eigen& out);
