// The eigen step both factor analyses share: where the power iteration
// settles its pairs stand as found; where it runs out of steps on a
// symmetric matrix (eigenvalues close together), the Jacobi method's
// pairs replace them, where the elimination from the unsettled values
// found no vector at all.
#include "modules/statistics/factor/factor_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/math/matrix.h"
#include "tests/data/math/known_spectrum.h"

namespace factor_eigen_test {

std::vector<double> start_of(std::size_t n) {
    std::vector<double> start(n);
    for (std::size_t k = 0; k < n; ++k) start[k] = static_cast<double>(k);
    return start;
}

// The tolerances of the correspondence analysis and of the principal
// components.
constexpr double tolerances[] = {1e-7, 1e-16};

TEST(FactorEigen, ClusteredValuesThatTheIterationCannotSettleAreDecomposed) {
    const known_spectrum::decomposition known = known_spectrum::clustered();
    const kel_matrix& m = *known.matrix;
    const std::size_t n = known.values.size();
    for (double tolerance : tolerances) {
        SCOPED_TRACE(tolerance);
        // What the step had alone: the iteration runs out of steps, and the
        // values it leaves are no eigenvalues the elimination can use.
        std::vector<double> start = start_of(n);
        const kel_eigen_decomposition iterated = m.eigen_power_iteration(tolerance, start, false);
        ASSERT_TRUE(iterated.ok);
        EXPECT_TRUE(iterated.not_converged);
        std::vector<std::vector<double>> by_elimination;
        EXPECT_FALSE(m.eigenvectors_for_values(iterated.eigenvalues, by_elimination));

        tq_factor_eigen pairs;
        ASSERT_TRUE(tq_factor_decompose(m, tolerance, pairs));
        std::vector<double> want = known.values;
        std::sort(want.begin(), want.end(), std::greater<>());
        ASSERT_EQ(pairs.values.size(), n);
        ASSERT_EQ(pairs.vectors.size(), n);
        EXPECT_NEAR(pairs.trace, 1 + 5.0 / 3 + 0.2, 1e-14);
        const std::vector<double> ramp = start_of(n);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(pairs.values[k], want[k], 1e-14) << "value " << k;
            const std::size_t column =
                std::find(known.values.begin(), known.values.end(), want[k]) - known.values.begin();
            const std::vector<double>& expected = known.vectors[column];
            // Turned as the iteration turns its vectors: towards the start.
            double along = 0;
            for (std::size_t i = 0; i < n; ++i) along += expected[i] * ramp[i];
            const double sign = along < 0 ? -1 : 1;
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_NEAR(pairs.vectors[k][i], sign * expected[i], 1e-10) << "vector " << k;
        }
    }
}

// Where the iteration settles, its pairs are the step's, to the last bit.
TEST(FactorEigen, SettledIterationStandsAsFound) {
    const known_spectrum::decomposition known = known_spectrum::of({4, 2, 1, 0.5});
    for (double tolerance : tolerances) {
        SCOPED_TRACE(tolerance);
        std::vector<double> start = start_of(4);
        const kel_eigen_decomposition iterated = known.matrix->eigen_power_iteration(tolerance, start, false);
        ASSERT_TRUE(iterated.ok);
        ASSERT_FALSE(iterated.not_converged);
        tq_factor_eigen pairs;
        ASSERT_TRUE(tq_factor_decompose(*known.matrix, tolerance, pairs));
        EXPECT_EQ(pairs.values, iterated.eigenvalues);
        EXPECT_EQ(pairs.vectors, iterated.eigenvectors);
    }
}

}  // namespace factor_eigen_test
