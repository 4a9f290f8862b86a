/*
 * Checks kel_symmetric_eigen in three ways: on matrices built from a chosen spectrum, on reference
 * matrices with R's results, and on input it must refuse. In the first two, the k-th vector of the
 * result belongs to its k-th value, values run downwards, and a vector is compared only after its
 * free sign has been settled by a dot product with the expected one. The known spectra need not be
 * sorted, so an index list maps result positions back to them.
 */
#include "data/math/symmetric_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/data/math/known_spectrum.h"
#include "tests/data/math/reference_file.h"

namespace symmetric_eigen_test {

// Gives 0 for an empty list. A NaN is passed over, because std::max keeps its first argument when
// the comparison is false.
double largest_magnitude(const std::vector<double>& values) {
    double m = 0;
    for (double v : values) m = std::max(m, std::fabs(v));
    return m;
}

struct spectrum_case {
    const char* name;
    std::vector<double> values;  // column by column of Q
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// spectrum_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const spectrum_case& c, std::ostream* out) { *out << c.name; }

class SymmetricEigen : public ::testing::TestWithParam<spectrum_case> {};

// Values in decreasing order within 1e-14 of the largest; every pair
// satisfies A v = λ v and the vectors are orthonormal; the vector of a
// value that stands alone is the known one, up to its sign.
TEST_P(SymmetricEigen, FindsTheKnownPairs) {
    const known_spectrum::decomposition known = known_spectrum::of(GetParam().values);
    const kel_matrix& a = *known.matrix;
    const std::size_t n = known.values.size();
    const kel_eigen_decomposition got = kel_symmetric_eigen(a);
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(got.eigenvalues.size(), n);
    ASSERT_EQ(got.eigenvectors.size(), n);

    // Positions in known.values from the largest value down, ties in their given order: {2, -1, 2,
    // 2} gives 0, 2, 3, 1.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return known.values[x] > known.values[y]; });
    // The floor of 1 keeps the tolerance at 1e-14 for the all-zero spectrum, where it would
    // otherwise be 0; with 100 as the largest value it becomes 1e-12.
    const double scale = std::max(1.0, largest_magnitude(known.values));
    for (std::size_t k = 0; k < n; ++k) {
        const double want = known.values[order[k]];
        EXPECT_NEAR(got.eigenvalues[k], want, 1e-14 * scale) << "value " << k;
        const std::vector<double>& v = got.eigenvectors[k];
        ASSERT_EQ(v.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            // Summed in long double so that, where that type is wider than double, the check adds
            // little rounding of its own to a tolerance this tight.
            long double image = 0;
            for (std::size_t j = 0; j < n; ++j) image += static_cast<long double>(a.get(i, j)) * v[j];
            EXPECT_NEAR(static_cast<double>(image), got.eigenvalues[k] * v[i], 1e-14 * scale) << "pair " << k;
        }
        // l also takes the value k, so one loop checks both unit length and right angles.
        for (std::size_t l = 0; l < n; ++l) {
            long double product = 0;
            for (std::size_t i = 0; i < n; ++i) product += static_cast<long double>(v[i]) * got.eigenvectors[l][i];
            EXPECT_NEAR(static_cast<double>(product), k == l ? 1 : 0, 1e-14) << "vectors " << k << ", " << l;
        }
        // Exact comparison is enough, since want is copied from this same list. 3 and -3 count as
        // different values, so their vectors are still compared.
        const std::size_t same = std::count(known.values.begin(), known.values.end(), want);
        if (same > 1) continue;  // a repeated value has no single vector
        const std::vector<double>& expected = known.vectors[order[k]];
        double along = 0;
        for (std::size_t i = 0; i < n; ++i) along += v[i] * expected[i];
        const double sign = along >= 0 ? 1 : -1;
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(sign * v[i], expected[i], 1e-10) << "vector " << k;
    }
}

// The clustered values lie 1e-5 apart. Rounding of about 1e-16 divided by that gap can turn a
// vector by about 1e-11, which still fits the 1e-10 allowed for vectors.
INSTANTIATE_TEST_SUITE_P(Table, SymmetricEigen,
                         ::testing::Values(spectrum_case{"clustered",
                                                         {1, 1.0 / 3 + 2e-5, 1.0 / 3 + 1e-5, 1.0 / 3, 1.0 / 3 - 1e-5,
                                                          1.0 / 3 - 2e-5, 0.2, 0}},
                                           spectrum_case{"repeated_and_negative", {2, -1, 2, 2}},
                                           spectrum_case{"equal_magnitudes", {3, -3, 1, 0}},
                                           spectrum_case{"wide_range", {100, 1, 0.01, 0}},
                                           spectrum_case{"zero", {0, 0, 0, 0}}, spectrum_case{"single", {7.5}},
                                           spectrum_case{"two", {0.25, 4}}),
                         [](const ::testing::TestParamInfo<spectrum_case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, which
                             // limits how new cases can be named.
                             return std::string(info.param.name);
                         });

// The positive definite reference matrices against R's eigen(): values
// within 1e-10 relative, give or take 1e-14 of the largest, and the
// vectors up to sign (each as R's, turned to a positive largest component).
TEST(SymmetricEigenAgainstR, PositiveDefiniteReferences) {
    for (const char* name : {"symmetric4", "hilbert6", "random10", "random50"}) {
        SCOPED_TRACE(name);
        // Not const, because operator[] on a map may insert: a tag absent from the file gives an
        // empty section instead of an exception.
        reference_case ref = read_reference(std::string("square_") + name + ".txt");
        const kel_eigen_decomposition got = kel_symmetric_eigen(*ref["matrix"].matrix());
        ASSERT_TRUE(got.ok);
        const std::vector<double>& want = ref["eigenvalues"].values;
        ASSERT_EQ(got.eigenvalues.size(), want.size());
        for (std::uint32_t k = 0; k < want.size(); ++k) {
            // want[0] serves as the largest value, so the file must list them downwards. For a
            // value of 1e-7 beside a largest of 1.6 the relative part is only 1e-17, and the
            // absolute 1.6e-14 decides.
            EXPECT_NEAR(got.eigenvalues[k], want[k], 1e-10 * want[k] + 1e-14 * want[0]) << "value " << k;
            // The section holds one eigenvector per row, in the order of the eigenvalues.
            const std::vector<double> expected = ref["eigenvectors"].row(k);
            double along = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) along += got.eigenvectors[k][i] * expected[i];
            const double sign = along < 0 ? -1 : 1;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(sign * got.eigenvectors[k][i], expected[i], 1e-8) << "vector " << k;
        }
    }
}

TEST(SymmetricEigenRefusals, NotSquareAsymmetricOrNotFinite) {
    EXPECT_FALSE(kel_symmetric_eigen(*kel_make<kel_matrix>(3, 2)).ok);
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(2, 2);
    m->set(0, 0, 1);
    m->set(0, 1, 2);
    // A difference of 1e-6 between the halves is refused and 1e-12 further down is accepted, so
    // the limit for entries of this size must stay between the two.
    m->set(1, 0, 2 + 1e-6);
    const kel_eigen_decomposition asymmetric = kel_symmetric_eigen(*m);
    EXPECT_FALSE(asymmetric.ok);
    EXPECT_TRUE(asymmetric.eigenvalues.empty());
    EXPECT_TRUE(asymmetric.eigenvectors.empty());
    m->set(1, 0, 2 + 1e-12);  // rounding between the halves
    EXPECT_TRUE(kel_symmetric_eigen(*m).ok);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // A diagonal entry is its own mirror, so comparing the halves is no sure way to notice an
        // infinity here. The matrix was accepted just before, which leaves this entry as the only
        // cause of refusal.
        m->set(1, 1, bad);
        EXPECT_FALSE(kel_symmetric_eigen(*m).ok) << bad;
    }
}

}  // namespace symmetric_eigen_test
