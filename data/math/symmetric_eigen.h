// The eigenpairs of a symmetric matrix by a direct solver: the linear
// algebra library's reduction to tridiagonal form by Householder
// reflections followed by the implicit symmetric QR iteration. It finds
// every pair at once, to within a few units of rounding of the matrix's
// norm, whether the eigenvalues lie far apart, close together or are
// repeated, and needs no start vector.
//
// The result lists the eigenvalues in decreasing order (by value, not by
// magnitude; equal values in the order the solver gives them, the same for
// the same matrix), each with its unit eigenvector (eigenvectors[k]
// belongs to eigenvalues[k]), the vectors orthogonal to each other; the
// sign of a vector is the solver's (callers orient them as they need). A
// zero matrix gives zeros and unit vectors.
//
// Failure (not ok, both lists empty): a matrix that is not square, holds a
// value that is not finite, or whose mirrored elements differ by more than
// 1e-10 times its largest absolute element; or one the solver could not
// bring to convergence. A symmetric matrix is read through its mean with
// its mirror, so that a rounding difference between the halves is not
// lost.
#pragma once

#include "data/math/matrix.h"

[[nodiscard]] kel_eigen_decomposition kel_symmetric_eigen(const kel_matrix& m);
