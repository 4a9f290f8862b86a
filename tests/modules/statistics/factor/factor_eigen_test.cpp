// The eigen step both factor analyses share: every pair of a symmetric
// matrix at once, largest first, each vector turned to a fixed side; and,
// for the correspondence analysis, the pairs beside a known eigenvector
// whose eigenvalue is repeated.
#include "modules/statistics/factor/factor_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "data/math/matrix.h"
#include "tests/data/math/known_spectrum.h"

namespace factor_eigen_test {

double along_ramp(const std::vector<double>& v) {
    double along = 0;
    for (std::size_t i = 0; i < v.size(); ++i) along += v[i] * static_cast<double>(i);
    return along;
}

// The known vector on the side the step turns its vectors to: that of
// 0, 1, ..., n - 1, or, when orthogonal to it, of its first component of
// greatest magnitude.
std::vector<double> oriented(std::vector<double> v) {
    double along = along_ramp(v);
    if (std::fabs(along) < 1e-12) {
        double greatest = 0;
        for (double x : v) greatest = std::max(greatest, std::fabs(x));
        std::size_t peak = 0;
        while (std::fabs(v[peak]) < greatest * (1 - 1e-10)) ++peak;
        along = v[peak];
    }
    if (along < 0)
        for (double& x : v) x = -x;
    return v;
}

// Eigenvalues close together (where a power iteration runs out of steps),
// one of them with a vector orthogonal to 0, 1, ..., 7: all found, in
// decreasing order, each vector the known one on its fixed side.
TEST(FactorEigen, ClusteredValuesComeInDecreasingOrderOnAFixedSide) {
    const known_spectrum::decomposition known = known_spectrum::clustered();
    const std::size_t n = known.values.size();
    tq_factor_eigen pairs;
    ASSERT_TRUE(tq_factor_decompose(*known.matrix, 1, pairs));
    std::vector<double> want = known.values;
    std::sort(want.begin(), want.end(), std::greater<>());
    ASSERT_EQ(pairs.values.size(), n);
    ASSERT_EQ(pairs.vectors.size(), n);
    EXPECT_NEAR(pairs.trace, 1 + 5.0 / 3 + 0.2, 1e-14);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(pairs.values[k], want[k], 1e-14) << "value " << k;
        const std::size_t column = std::find(known.values.begin(), known.values.end(), want[k]) - known.values.begin();
        const std::vector<double> expected = oriented(known.vectors[column]);
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(pairs.vectors[k][i], expected[i], 1e-10) << "vector " << k;
    }
}

// The largest eigenvalue twice, one of its vectors known: that pair first,
// exactly, then the other vector of the repeated value, orthogonal to it,
// then the rest in decreasing order.
TEST(FactorEigen, KnownVectorFirstThenTheOthersBesideIt) {
    const known_spectrum::decomposition known = known_spectrum::of({1, 0.25, 1, 0.5});
    tq_factor_eigen pairs;
    ASSERT_TRUE(tq_factor_decompose_beside(*known.matrix, 1, known.vectors[0], pairs));
    const std::vector<double> want = {1, 1, 0.5, 0.25};
    const std::size_t from[] = {0, 2, 3, 1};  // the known column of each
    ASSERT_EQ(pairs.values.size(), 4u);
    ASSERT_EQ(pairs.vectors.size(), 4u);
    EXPECT_EQ(pairs.vectors[0], known.vectors[0]) << "as given";
    EXPECT_NEAR(pairs.values[0], 1, 1e-14);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_NEAR(pairs.values[k], want[k], 1e-14) << "value " << k;
        const std::vector<double> expected = oriented(known.vectors[from[k]]);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(pairs.vectors[k][i], expected[i], 1e-12) << "vector " << k;
    }
    // Without the known vector the repeated value's vectors are any pair of
    // its plane.
    tq_factor_eigen plain;
    ASSERT_TRUE(tq_factor_decompose(*known.matrix, 1, plain));
    EXPECT_NEAR(plain.values[1], 1, 1e-14);
}

// A cross product of a table whose third column is made of the other two
// has an eigenvalue of 0, which the solver leaves as rounding: it comes out
// as 0, while a genuine eigenvalue far smaller than the others but above
// rounding stays, and none is below 0, beside a known vector too.
TEST(FactorEigen, EigenvaluesWithinRoundingOfZeroAreZero) {
    const double a[] = {3, 1, 4, 1, 5};
    const double b[] = {2, 7, 1, 8, 2};
    kel_owned<kel_matrix> table = kel_make<kel_matrix>(5, 3);
    for (std::uint32_t i = 0; i < 5; ++i) {
        table->set(i, 0, a[i]);
        table->set(i, 1, b[i]);
        table->set(i, 2, 0.3 * a[i] - 1.7 * b[i]);
    }
    kel_owned<kel_matrix> product = table->cross_product();
    ASSERT_TRUE(product);
    tq_factor_eigen pairs;
    ASSERT_TRUE(tq_factor_decompose(*product, 5, pairs));
    ASSERT_EQ(pairs.values.size(), 3u);
    EXPECT_GT(pairs.values[1], 1);
    EXPECT_EQ(pairs.values[2], 0);
    EXPECT_DOUBLE_EQ(pairs.rounding, 8 * std::numeric_limits<double>::epsilon() * pairs.trace);

    const known_spectrum::decomposition known = known_spectrum::of({1, 0.5, 1e-12, 0});
    ASSERT_TRUE(tq_factor_decompose(*known.matrix, 4, pairs));
    ASSERT_EQ(pairs.values.size(), 4u);
    EXPECT_NEAR(pairs.values[2], 1e-12, 1e-15) << "above rounding";
    EXPECT_EQ(pairs.values[3], 0);
    ASSERT_TRUE(tq_factor_decompose_beside(*known.matrix, 4, known.vectors[0], pairs));
    ASSERT_EQ(pairs.values.size(), 4u);
    EXPECT_NEAR(pairs.values[2], 1e-12, 1e-15) << "above rounding";
    EXPECT_EQ(pairs.values[3], 0);
}

TEST(FactorEigen, RefusesWhatIsNoSymmetricMatrix) {
    tq_factor_eigen pairs;
    EXPECT_FALSE(tq_factor_decompose(*kel_make<kel_matrix>(2, 3), 1, pairs));
    kel_owned<kel_matrix> asymmetric = kel_make<kel_matrix>(2, 2);
    asymmetric->set(0, 1, 1);
    EXPECT_FALSE(tq_factor_decompose(*asymmetric, 1, pairs));
    EXPECT_TRUE(pairs.values.empty());
    const known_spectrum::decomposition known = known_spectrum::of({1, 0.5});
    EXPECT_FALSE(tq_factor_decompose_beside(*known.matrix, 1, std::vector<double>{1, 0, 0}, pairs));
    EXPECT_FALSE(tq_factor_decompose_beside(*known.matrix, 1, std::vector<double>{0, 0}, pairs));
    EXPECT_TRUE(pairs.values.empty());
}

}  // namespace factor_eigen_test
