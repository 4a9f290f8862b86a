// Numbers that are 0 in exact arithmetic, told from what rounding leaves.
//
// A sum of n terms computed in doubles is off by at most about n ε times
// the sum of its terms' magnitudes (ε the double's epsilon, 2.2e-16); a
// quotient, a product or a difference of such sums carries a few ε more
// of its terms. A result within that bound of 0 cannot be told from 0 and
// is 0: the residual of a point on its line, the centre of a class that
// is the centre of all, a total of shares that cancel (0.1 + 0.2 - 0.3
// gives 5.55e-17), never written as the rounding they leave. The bound
// follows the data's scale and the number of terms; it is no fixed
// threshold, so values of any unit keep every digit they have.
//
// Header only; no failure.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The rounding a number computed from `terms` terms whose magnitudes add
// up to `magnitude` may carry: terms ε |magnitude|.
inline double kel_rounding_bound(double terms, double magnitude) {
    return terms * std::numeric_limits<double>::epsilon() * std::fabs(magnitude);
}

// The value, or 0 when it lies within kel_rounding_bound(terms, magnitude).
inline double kel_zero_within_rounding(double value, double terms, double magnitude) {
    return std::fabs(value) <= kel_rounding_bound(terms, magnitude) ? 0.0 : value;
}

// A sum of signed terms that reads 0 where exact arithmetic gives 0: it
// keeps the magnitude of its terms beside their total.
struct kel_signed_sum {
    double total = 0;
    double magnitude = 0;
    std::uint64_t terms = 0;

    void add(double term) {
        total += term;
        magnitude += std::fabs(term);
        ++terms;
    }
    // The total, 0 within the rounding of its terms (one ε more for a
    // quotient taken of it).
    double value() const { return kel_zero_within_rounding(total, double(terms) + 1, magnitude); }
};
