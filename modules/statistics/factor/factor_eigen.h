// The eigen step of the factor analyses: the eigenpairs of a symmetric
// cross-product matrix (a correlation matrix, or the SᵀS of a
// correspondence analysis) by power iteration with deflation, from the
// start vector 0, 1, ..., p - 1, largest first. When a pair ran out of
// steps (eigenvalues close together make the iteration crawl) a symmetric
// matrix is decomposed again by the Jacobi method
// (data/math/symmetric_eigen.h): its values in decreasing order, each
// vector turned so that its scalar product with the start vector is not
// negative. Only a matrix that is not symmetric keeps the values found and
// has its vectors found again by elimination from them, the first of each
// run of nearly equal ones (within 1e-10 of the matrix's trace), a
// repeated one giving as many vectors as its multiplicity.
//
// Failure (false) leaves the result partly filled: the iteration failed,
// or the decomposition did not give p values and p vectors of p
// components; nothing that reads p pairs may run then.
//
// Also the small pieces the analyses share: a zero matrix that reports a
// failed allocation, and the progress denominator of an empty work.
#pragma once

#include <cstdint>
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

// The eigenpairs of the square matrix m (p x p); tolerance: the change of
// the unit vector that ends a pair.
[[nodiscard]] bool tq_factor_decompose(const kel_matrix& m, double tolerance, tq_factor_eigen& out);
