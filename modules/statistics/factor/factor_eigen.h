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
// The matrices are cross products (positive semi-definite), so an
// eigenvalue below 0 is rounding, and so is one within rounding of 0: the
// error a cross product of `terms` products per element and its
// decomposition can leave in an eigenvalue is at most about
// (terms + p) ε trace (ε the double's epsilon, 2.2e-16): each element is a
// sum of `terms` products, whose error is at most terms ε times the sum of
// their magnitudes, which over the whole matrix adds up to terms ε trace
// (Cauchy-Schwarz), and the solver's is within a few p ε of the matrix's
// norm, itself at most the trace. Every eigenvalue at or below that
// (tq_factor_rounding) comes out as exactly 0, so that what shows or
// writes an eigenvalue, or a share of the inertia, never shows rounding:
// -3e-16 is 0. An eigenvalue that small could not be told from rounding
// anyway (2e-13 of the trace for a thousand rows). Likewise a component
// of a vector is 0 when within that rounding over the gap between its
// eigenvalue and the nearest other one (how far the rounding can turn the
// vector), unless that eigenvalue is repeated (its vectors are then any of
// its space's).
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
    std::vector<double> values;                // none below 0; 0 for those within `rounding`
    std::vector<std::vector<double>> vectors;  // vectors[k] belongs to values[k]; rounding made 0
    double trace = 0;                          // of the matrix, the scale of "nearly equal"
    double rounding = 0;                       // the eigenvalues at most this were made 0
};

// The rounding an eigenvalue of a p x p cross product of trace `trace`,
// each element a sum of `terms` products, may carry: (terms + p) ε |trace|.
[[nodiscard]] double tq_factor_rounding(double trace, std::uint32_t terms, std::uint32_t p);

// The eigenpairs of the square cross product m (p x p), each element a sum
// of `terms` products (the rows of the table it was made of).
[[nodiscard]] bool tq_factor_decompose(const kel_matrix& m, std::uint32_t terms, tq_factor_eigen& out);

// The pair of the unit eigenvector `known` (p components) of m first, then
// the others, orthogonal to it.
[[nodiscard]] bool tq_factor_decompose_beside(const kel_matrix& m, std::uint32_t terms, std::span<const double> known,
                                              tq_factor_eigen& out);
