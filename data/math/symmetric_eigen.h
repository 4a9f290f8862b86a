// The eigenpairs of a symmetric matrix by the cyclic Jacobi method: plane
// rotations, each of which makes one off-diagonal element 0, taken over
// the upper triangle row after row, sweep after sweep, until what is left
// off the diagonal is negligible (its Euclidean norm at most 1e-18 times
// the matrix's). The diagonal then holds the eigenvalues and the product
// of the rotations the eigenvectors. Unlike the power iteration of
// kel_matrix, it does not slow down on eigenvalues lying close together
// or repeated, and it needs no start vector: the statistical analyses turn
// to it when the power iteration runs out of steps.
//
// The result lists the eigenvalues in decreasing order (by value, not by
// magnitude; equal values in the order of their diagonal places), each
// with its unit eigenvector (eigenvectors[k] belongs to eigenvalues[k]),
// the vectors orthogonal to each other; the sign of a vector is that of
// the rotations (callers orient them as they need). A zero matrix gives
// zeros and the unit vectors.
//
// Failure (not ok, both lists empty): a matrix that is not square, holds a
// value that is not finite, or whose mirrored elements differ by more than
// 1e-10 times its largest absolute element; or one whose off-diagonal part
// is still above 1e-12 of its norm after 100 sweeps (the method settles in
// well under 20). A symmetric matrix is read through its mean with its
// mirror, so that a rounding difference between the halves is not lost.
#pragma once

#include "data/math/matrix.h"

// Sweeps the Jacobi method may take.
inline constexpr int kel_jacobi_max_sweeps = 100;

[[nodiscard]] kel_eigen_decomposition kel_symmetric_eigen(const kel_matrix& m);
