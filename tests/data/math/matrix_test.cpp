/*
 * Tests a dense matrix of doubles, from storage and column statistics through elimination,
 * eigenpairs and products to plane affine transforms. Small cases carry answers that can be worked
 * out by hand, while larger ones read a matrix and the results R gave for it from a reference
 * file. Elimination is checked twice over: its reduced matrix is compared with the identity, and
 * its recorded operations are replayed on a second matrix to rebuild the inverse. The tests share
 * no state, so they can run in any order. Where a call can refuse its input, they also pin down
 * what its output arguments hold afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/system/alloc.h"
#include "data/math/matrix.h"
#include "tests/data/math/reference_file.h"

namespace {

// Values are given row by row. The list must hold at least rows * columns numbers, because the
// iterator is advanced without a check against its end; surplus numbers are ignored.
kel_owned<kel_matrix> make_matrix(std::uint32_t rows, std::uint32_t columns, std::initializer_list<double> values) {
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(rows, columns);
    auto it = values.begin();
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) m->set(r, c, *it++);
    return m;
}

kel_owned<kel_matrix> identity(std::uint32_t n) {
    // The diagonal alone is written, which relies on a new matrix starting out filled with zeros.
    kel_owned<kel_matrix> m = kel_make<kel_matrix>(n, n);
    for (std::uint32_t i = 0; i < n; ++i) m->set(i, i, 1);
    return m;
}

double largest_magnitude(std::span<const double> values) {
    // Starting from 0 makes an empty span give 0. A NaN is passed over, since std::max keeps its
    // first argument when the comparison is false.
    double m = 0;
    for (double v : values) m = std::max(m, std::fabs(v));
    return m;
}

// The vector turned so that its largest component is positive, as the
// reference files give them.
std::vector<double> with_positive_peak(std::vector<double> v) {
    // The vector must not be empty, as v[peak] is read even when the loop does not run. The strict
    // comparison keeps the first of equal magnitudes, so {-0.7, 0.7} has its peak at index 0 and
    // becomes {0.7, -0.7}.
    std::size_t peak = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[peak])) peak = i;
    if (v[peak] < 0)
        for (double& x : v) x = -x;
    return v;
}

// The inverse that the recorded operations build when replayed on the
// identity.
kel_owned<kel_matrix> replay_on_identity(const std::vector<kel_mat_operator>& operations, std::uint32_t n) {
    // If the operations E1, E2, ..., Ek turn A into the identity, then Ek...E2 E1 is the inverse
    // of A, and applying them to the identity in the same order writes that product out.
    kel_owned<kel_matrix> m = identity(n);
    for (const kel_mat_operator& op : operations) {
        // A recorded operation points at the matrix it was recorded on, so applying it directly
        // would change that one. The copy takes over kind, direction, indices and factor but aims
        // at m.
        kel_mat_operator copy(op.kind(), op.on_columns(), op.first(), op.second(), op.factor(), m.get());
        copy.apply();
    }
    return m;
}

// --- storage ---------------------------------------------------------------

TEST(MatrixStorage, DimensionsOutsideTheRangeBecomeOne) {
    // Zero and 2000000 are replaced by 1, while 1000000 is still accepted as given. The two
    // dimensions are judged separately: {0, 5} keeps its five columns.
    struct {
        std::uint32_t rows, columns, want_rows, want_columns;
    } const cases[] = {{0, 5, 1, 5}, {2000000, 3, 1, 3}, {4, 0, 4, 1}, {1000000, 1, 1000000, 1}};
    for (const auto& c : cases) {
        kel_owned<kel_matrix> m = kel_make<kel_matrix>(c.rows, c.columns);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->row_count(), c.want_rows) << c.rows;
        EXPECT_EQ(m->column_count(), c.want_columns) << c.columns;
        EXPECT_EQ(m->sum(), 0.0);
    }
    kel_owned<kel_matrix> single = kel_make<kel_matrix>();
    EXPECT_EQ(single->row_count(), 1u);
    EXPECT_EQ(single->column_count(), 1u);
    EXPECT_EQ(single->get(0, 0), 0.0);
}

// Reads outside the matrix return the marker 1e-30 instead of failing, so a caller can't tell such
// a read from a stored 1e-30 by the value alone.
TEST(MatrixStorage, OutsideReadsGiveTinyValueAndWritesAreIgnored) {
    kel_owned<kel_matrix> m = make_matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(m->get(5, 0), 1e-30);
    EXPECT_EQ(m->get(0, 3), 1e-30);
    // The cast wraps to 4294967295, the largest index there is, so the range check has to hold at
    // the far end of the type as well.
    EXPECT_EQ(m->get(static_cast<std::uint32_t>(-1), 0), 1e-30);
    m->set(3, 0, 99);
    m->set(0, 3, 99);
    // 1 + 2 + ... + 9 is 45, so neither write landed. In row order, (0, 3) would otherwise fall on
    // the slot of (1, 0) and turn the sum into 45 - 4 + 99 = 140, which makes a check of each
    // index necessary.
    EXPECT_EQ(m->sum(), 45.0);
    EXPECT_EQ(m->get(1, 2), 6.0);

    std::vector<double> column;
    EXPECT_FALSE(m->get_column(3, column));
    ASSERT_TRUE(m->get_column(1, column));
    EXPECT_EQ(column, (std::vector<double>{2, 5, 8}));
    std::span<double> row;
    EXPECT_FALSE(m->get_row_data(3, row));
    ASSERT_TRUE(m->get_row_data(2, row));
    row[0] = -7;  // the row is the matrix's own storage
    EXPECT_EQ(m->get(2, 0), -7.0);
}

TEST(MatrixStorage, ResizingClearsValuesAndRefusesTooLarge) {
    kel_owned<kel_matrix> m = make_matrix(2, 2, {1, 2, 3, 4});
    // One above the largest accepted dimension. The refusal must come before the old values are
    // dropped, as the two checks below show.
    EXPECT_FALSE(m->set_row_count(1000001));
    EXPECT_EQ(m->row_count(), 2u);
    EXPECT_EQ(m->get(1, 1), 4.0);
    // Growing from two to five columns does not carry the old values over; a caller who needs them
    // has to save them first.
    ASSERT_TRUE(m->set_column_count(5));
    EXPECT_EQ(m->column_count(), 5u);
    EXPECT_EQ(m->sum(), 0.0);
    // Unlike the constructor, which turns 0 into 1, the setter accepts 0 and leaves a matrix
    // without cells. Even (0, 0) is then an outside read and gives the marker value.
    ASSERT_TRUE(m->set_row_count(0));
    EXPECT_EQ(m->row_count(), 0u);
    EXPECT_EQ(m->sum(), 0.0);
    EXPECT_EQ(m->get(0, 0), 1e-30);
}

TEST(MatrixStorage, AssignCopiesAndFailedAllocationsLeaveThingsAsTheyWere) {
    kel_owned<kel_matrix> a = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
    kel_owned<kel_matrix> b = kel_make<kel_matrix>(4, 4);
    // The target takes on the shape of the source, here shrinking from 4 x 4 to 2 x 3.
    ASSERT_TRUE(b->assign(*a));
    EXPECT_EQ(b->row_count(), 2u);
    EXPECT_EQ(b->column_count(), 3u);
    EXPECT_EQ(b->get(1, 2), 6.0);

    kel_owned<kel_matrix> c = make_matrix(1, 2, {7, 8});
    // Built before the failing scope begins, because making it needs an allocation of its own.
    kel_owned<kel_matrix> unit = identity(3);
    {
        // Allocations fail until the end of this block. The calls report it through false or a
        // null owner rather than an exception.
        kel_alloc::fail_scope fail(1);
        EXPECT_FALSE(c->assign(*a));
        EXPECT_FALSE(c->set_row_count(10));
        EXPECT_FALSE(kel_make<kel_matrix>(10, 10));
        EXPECT_FALSE(a->multiply(*unit));
    }
    // The old shape and the old values both survive, so new storage has to be obtained before the
    // current one is given up.
    EXPECT_EQ(c->row_count(), 1u);
    EXPECT_EQ(c->get(0, 1), 8.0);
    // Far more than any machine holds.
    EXPECT_FALSE(kel_make<kel_matrix>(1000000, 1000000));
}

// --- statistics --------------------------------------------------------------

TEST(MatrixStatistics, SumsOfRowsAndColumns) {
    kel_owned<kel_matrix> m = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m->sum(), 21.0);
    EXPECT_EQ(m->column_sums(), (std::vector<double>{5, 7, 9}));
    EXPECT_EQ(m->row_sums(), (std::vector<double>{6, 15}));
    EXPECT_EQ(m->column_means(), (std::vector<double>{2.5, 3.5, 4.5}));
    // Long double accumulation keeps the small values beside a large one.
    kel_owned<kel_matrix> wide = make_matrix(1, 4, {1e16, 1, 1, -1e16});
    // Neighbouring doubles near 1e16 are 2 apart, so in plain double 1e16 + 1 rounds back to 1e16
    // and the total would come out as 0. The expected 2 needs a long double wider than double.
    EXPECT_EQ(wide->sum(), 2.0);
}

TEST(MatrixStatistics, ColumnStatisticsAndCorrelationsAgreeWithR) {
    for (const char* name : {"data_table30.txt", "data_constant.txt"}) {
        SCOPED_TRACE(name);
        reference_case ref = read_reference(name);
        kel_owned<kel_matrix> data = ref["matrix"].matrix();
        const std::uint32_t p = data->column_count();
        const std::vector<double> means = data->column_means();
        const std::vector<double> deviations = data->column_deviations();
        for (std::uint32_t c = 0; c < p; ++c) {
            // The allowance is relative to the reference value, since the columns may be of very
            // different size.
            EXPECT_NEAR(means[c], ref["means"].values[c], 1e-12 * std::fabs(ref["means"].values[c]));
            // A deviation is computed from differences to the mean, so its rounding error grows
            // with the mean rather than with the deviation. The fixed 1e-15 leaves some room when
            // the mean is near zero.
            EXPECT_NEAR(deviations[c], ref["deviations"].values[c], 1e-12 * std::fabs(means[c]) + 1e-15);
        }
        kel_owned<kel_matrix> correlation;
        // The call succeeds even when some correlations are undefined; these show up as NaN
        // entries in the result.
        ASSERT_TRUE(data->correlation_matrix(correlation));
        ASSERT_EQ(correlation->row_count(), p);
        for (std::uint32_t i = 0; i < p; ++i) {
            for (std::uint32_t j = 0; j < p; ++j) {
                const double want = ref["correlation"].at(i, j);
                const double got = correlation->get(i, j);
                // NaN compares unequal to everything, itself included, so EXPECT_NEAR would fail
                // on a correct result and the entry is tested by kind instead.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << i << "," << j << ": " << got;
                } else {
                    EXPECT_NEAR(got, want, 1e-12) << i << "," << j;
                }
                double covariance = 0;
                ASSERT_TRUE(data->covariance(i, j, covariance));
                // The covariance is the correlation times both deviations. With an undefined
                // correlation that product is NaN too and says nothing, so there the test asks
                // just that the call succeeds.
                if (!std::isnan(want)) {
                    EXPECT_NEAR(covariance, want * deviations[i] * deviations[j], 1e-9);
                }
            }
        }
    }
}

TEST(MatrixStatistics, CovarianceRefusesMissingColumns) {
    kel_owned<kel_matrix> m = make_matrix(2, 2, {1, 2, 3, 5});
    // A value that neither refusal would produce by chance, to show that the output argument is
    // left untouched.
    double value = -1;
    EXPECT_FALSE(m->covariance(0, 2, value));
    EXPECT_FALSE(m->covariance(2, 0, value));
    EXPECT_EQ(value, -1.0);
    ASSERT_TRUE(m->covariance(0, 1, value));
    EXPECT_EQ(value, 1.5);  // (-1)(-1.5) + (1)(1.5), over 2 rows
}

TEST(MatrixStatistics, CentringReductionAndCrossProduct) {
    kel_owned<kel_matrix> m = make_matrix(3, 2, {1, 10, 2, 30, 6, 20});
    kel_owned<kel_matrix> centred = m->make_centred();
    ASSERT_TRUE(centred);
    // The column means are 3 and 20, both exact in binary, so the sums can be compared with zero
    // exactly. The last row starts with 6 - 3 = 3.
    EXPECT_EQ(centred->column_sums(), (std::vector<double>{0, 0}));
    EXPECT_EQ(centred->get(2, 0), 3.0);

    kel_owned<kel_matrix> reduced;
    ASSERT_TRUE(m->make_reduced(reduced));
    const std::vector<double> deviations = reduced->column_deviations();
    EXPECT_NEAR(deviations[0], 1.0, 1e-15);
    EXPECT_NEAR(deviations[1], 1.0, 1e-15);
    // The second column lies -10, 10 and 0 from its mean, a variance of 200 / 3 over three rows.
    // Its 30 is divided by the root of that, about 8.165, which gives about 3.674.
    EXPECT_NEAR(reduced->get(1, 1), 30 / std::sqrt(200.0 / 3), 1e-13);  // not centred

    // The product of the transposed matrix with itself, neither centred nor divided by the row
    // count: 1 + 4 + 36 = 41, 10 + 60 + 120 = 190 and 100 + 900 + 400 = 1400.
    kel_owned<kel_matrix> product = m->cross_product();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->row_count(), 2u);
    EXPECT_EQ(product->get(0, 0), 41.0);
    EXPECT_EQ(product->get(0, 1), 190.0);
    EXPECT_EQ(product->get(1, 0), 190.0);
    EXPECT_EQ(product->get(1, 1), 1400.0);
}

TEST(MatrixStatistics, ReductionStopsAtTheFirstConstantColumn) {
    kel_owned<kel_matrix> m = make_matrix(3, 3, {1, 5, 2, 3, 5, 4, 5, 5, 9});
    kel_owned<kel_matrix> reduced;
    // A false result still hands over a matrix, one in which just the columns before the constant
    // one are reduced. Callers must look at the result and not at the pointer.
    EXPECT_FALSE(m->make_reduced(reduced));
    ASSERT_TRUE(reduced);
    // The first column is 1, 3, 5 with mean 3, so the squares 4, 0 and 4 are averaged over three
    // rows.
    const double deviation0 = std::sqrt(8.0 / 3);
    EXPECT_DOUBLE_EQ(reduced->get(2, 0), 5 / deviation0);  // divided before the stop
    EXPECT_EQ(reduced->get(2, 1), 5.0);                    // the constant column
    EXPECT_EQ(reduced->get(2, 2), 9.0);                    // left as it was
}

// A column is constant against its own magnitude, never against the other
// columns': a centred table with population in persons beside a share of a
// thousandth reduces, and every column of it reduces to the same numbers
// whatever its unit; a constant column (in any unit, centred or not) is
// still refused.
TEST(MatrixStatistics, ReductionIgnoresTheOtherColumnsUnits) {
    const std::vector<double> persons = {5.2e6, 3.9e7, 7.1e5, 1.2e7, 2.9e6, 8.8e6};
    const std::vector<double> share = {0.0031, 0.0027, 0.0035, 0.0029, 0.0030, 0.0033};
    const std::vector<double> counts = {4, 11, 0, 7, 2, 5};
    struct reduction_case {
        const char* name;
        std::vector<double> scales;  // per column
        // Whether the matrix is centred before it is reduced, which moves the column means to
        // about zero and so takes away the size a column had before.
        bool centred;
        std::vector<double> constant;  // a fourth column, when not empty
        bool reduces;
    };
    const reduction_case cases[] = {
        {"as measured", {1, 1, 1}, false, {}, true},
        {"centred", {1, 1, 1}, true, {}, true},
        {"persons in thousands of millions", {1e9, 1, 1}, true, {}, true},
        {"share per thousand millionth", {1, 1e-9, 1}, true, {}, true},
        {"a constant tiny column", {1, 1, 1}, false, std::vector<double>(6, 2.5e-12), false},
        {"a constant column, centred", {1, 1, 1}, true, std::vector<double>(6, 0.1), false},
        {"a zero column", {1, 1, 1}, true, std::vector<double>(6, 0.0), false},
    };
    // Holds the standardised table of the first case that reduces; later cases are compared with
    // it. The unscaled case therefore has to stay at the head of the list.
    kel_owned<kel_matrix> unit;
    for (const reduction_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t columns = c.constant.empty() ? 3 : 4;
        kel_owned<kel_matrix> m = kel_make<kel_matrix>(6, columns);
        for (std::uint32_t r = 0; r < 6; ++r) {
            m->set(r, 0, persons[r] * c.scales[0]);
            m->set(r, 1, share[r] * c.scales[1]);
            m->set(r, 2, counts[r] * c.scales[2]);
            if (columns == 4) m->set(r, 3, c.constant[r]);
        }
        if (c.centred) m = m->make_centred();
        kel_owned<kel_matrix> reduced;
        ASSERT_EQ(m->make_reduced(reduced), c.reduces);
        ASSERT_TRUE(reduced);
        if (!c.reduces) {
            // Column 3 exists here because the refused cases are those with a fourth column. It
            // must come back exactly as it went in.
            for (std::uint32_t r = 0; r < 6; ++r) EXPECT_EQ(reduced->get(r, 3), m->get(r, 3)) << "left as it was";
            continue;
        }
        // Reduction divides but does not centre, so tables that began uncentred still carry their
        // means. Centring now makes both kinds comparable, and rescaling a column by 1e9 or 1e-9
        // cancels out.
        kel_owned<kel_matrix> centred = reduced->make_centred();
        for (double d : centred->column_deviations()) EXPECT_NEAR(d, 1.0, 1e-14);
        if (!unit) {
            unit = std::move(centred);
            continue;
        }
        for (std::uint32_t r = 0; r < 6; ++r)
            for (std::uint32_t k = 0; k < 3; ++k)
                EXPECT_NEAR(centred->get(r, k), unit->get(r, k), 1e-14) << "row " << r << " column " << k;
    }
}

// --- elimination --------------------------------------------------------------

TEST(MatrixElimination, SmallCasesPivotsAndDeterminants) {
    // The swap counts go with taking the largest magnitude in a column as pivot: {1, 2, 2, 4}
    // swaps because 2 exceeds 1, though 1 would have served. In the zero column case the first
    // column gives no pivot, and the 2 of the second is brought up from the lower row. The first
    // determinant is 0 * 4 - 2 * 3 = -6.
    struct {
        const char* name;
        std::initializer_list<double> values;
        std::size_t pivots;
        std::size_t swaps;
        double determinant;
    } const cases[] = {
        {"swap first", {0, 2, 3, 4}, 2, 1, -6}, {"dependent rows", {1, 2, 2, 4}, 1, 1, 0},
        {"zero matrix", {0, 0, 0, 0}, 0, 0, 0}, {"zero column", {0, 1, 0, 2}, 1, 1, 0},
        {"diagonal", {2, 0, 0, 0.5}, 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_matrix> m = make_matrix(2, 2, c.values);
        kel_elimination result = m->gauss_jordan();
        const double determinant = result.determinant;
        const kel_owned<kel_matrix>& reduced = result.reduced;
        const std::vector<kel_pivot>& pivots = result.pivots;
        const std::vector<kel_mat_operator>& operations = result.operations;
        ASSERT_TRUE(result.ok);
        ASSERT_TRUE(reduced);
        EXPECT_EQ(pivots.size(), c.pivots);
        std::size_t swaps = 0;
        for (const kel_mat_operator& op : operations) {
            swaps += op.kind() == kel_mat_operation::swap;
            // The operations keep a pointer to the reduced matrix of the same result, so they can
            // be applied as they are just while that matrix exists.
            EXPECT_EQ(op.matrix(), reduced.get());
        }
        EXPECT_EQ(swaps, c.swaps);
        EXPECT_EQ(determinant, c.determinant);
        // A matrix without full rank must not lead to a division by zero that leaves infinities or
        // NaN behind.
        for (double v : reduced->values()) EXPECT_TRUE(std::isfinite(v));
        // A pivot is scaled to exactly 1, and its recorded row is the one it occupies after the
        // swaps.
        for (const kel_pivot& p : pivots) EXPECT_EQ(reduced->get(p.row, p.column), 1.0);
    }
}

TEST(MatrixElimination, RefusesNonSquareAndNonFiniteMatrices) {
    kel_owned<kel_matrix> wide = kel_make<kel_matrix>(2, 3);
    kel_elimination result = wide->gauss_jordan();
    EXPECT_FALSE(result.ok);
    // A refusal gives no partial result: the matrix is null and both lists are empty.
    EXPECT_FALSE(result.reduced);
    EXPECT_TRUE(result.pivots.empty());
    EXPECT_TRUE(result.operations.empty());
    // One bad element is enough for a refusal. Comparisons with NaN are false, so a search for the
    // largest pivot could not be relied on to notice it.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        kel_owned<kel_matrix> m = make_matrix(2, 2, {1, 2, bad, 4});
        result = m->gauss_jordan();
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.reduced);
    }
}

// Determinants and inverses of the reference matrices: the recorded
// operations replayed on the identity give the inverse.
TEST(MatrixElimination, DeterminantsAndInversesAgreeWithR) {
    for (const char* name : {"square_symmetric4.txt", "square_indefinite3.txt", "square_hilbert6.txt",
                             "square_singular4.txt", "square_one.txt", "square_general5.txt", "square_random10.txt",
                             "square_random50.txt", "square_random200.txt"}) {
        SCOPED_TRACE(name);
        reference_case ref = read_reference(name);
        kel_owned<kel_matrix> a = ref["matrix"].matrix();
        const std::uint32_t n = a->row_count();
        const kel_elimination result = a->gauss_jordan();
        const double determinant = result.determinant;
        const kel_owned<kel_matrix>& reduced = result.reduced;
        const std::vector<kel_pivot>& pivots = result.pivots;
        const std::vector<kel_mat_operator>& operations = result.operations;
        ASSERT_TRUE(result.ok);
        const double want = ref["determinant"].values[0];
        // For a reference determinant of 0 the allowance is 0 as well, so a singular matrix has to
        // give exactly 0 and not a small remainder.
        EXPECT_NEAR(determinant, want, 1e-10 * std::fabs(want)) << determinant << " vs " << want;

        // A reference file without an inverse stands for a singular matrix. It must run out of
        // pivots before n, and there is nothing to rebuild, so the remaining checks are left out.
        if (!ref.contains("inverse")) {
            EXPECT_LT(pivots.size(), n);
            EXPECT_EQ(determinant, 0.0);
            continue;
        }
        ASSERT_EQ(pivots.size(), n);
        const reference_section& inverse = ref["inverse"];
        kel_owned<kel_matrix> built = replay_on_identity(operations, n);
        // Rounding errors in an inverse grow with its largest elements, so the allowance is scaled
        // by the largest one rather than set for each element.
        const double scale = largest_magnitude(inverse.values);
        // The Hilbert matrix loses digits in any elimination.
        const double tolerance = (std::string(name) == "square_hilbert6.txt" ? 1e-7 : 1e-10) * scale;
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c < n; ++c) ASSERT_NEAR(built->get(r, c), inverse.at(r, c), tolerance);
        // The reduced matrix of a regular matrix is the identity.
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c < n; ++c) ASSERT_NEAR(reduced->get(r, c), r == c, 1e-9);
    }
}

// The first index names the row or column that changes and the second the one it is combined with.
// Subtracting takes factor times the second from the first: with factor 4, row {4, 5, 6} minus 4 *
// {1, 2, 3} gives {0, -3, -6}.
TEST(MatrixOperator, AppliesToRowsOrColumnsInsideTheMatrixOnly) {
    struct {
        const char* name;
        kel_mat_operation kind;
        bool on_columns;
        // Signed, so that a negative index can be passed and turned down. Both indices are
        // checked, even for scaling, which does not combine with a second row or column.
        std::int32_t first, second;
        double factor;
        std::initializer_list<double> want;
        // What the operation multiplies a determinant by: -1 for a swap, the factor for scaling, 1
        // for a subtraction. It follows from the kind and factor alone, so an operation that falls
        // outside the matrix and changes nothing still reports it.
        double determinant_factor;
    } const cases[] = {
        {"swap rows", kel_mat_operation::swap, false, 0, 1, 0, {4, 5, 6, 1, 2, 3}, -1},
        {"scale row", kel_mat_operation::scale, false, 1, 1, 2, {1, 2, 3, 8, 10, 12}, 2},
        {"subtract rows", kel_mat_operation::subtract, false, 1, 0, 4, {1, 2, 3, 0, -3, -6}, 1},
        {"swap columns", kel_mat_operation::swap, true, 0, 2, 0, {3, 2, 1, 6, 5, 4}, -1},
        {"scale column", kel_mat_operation::scale, true, 2, 0, -1, {1, 2, -3, 4, 5, -6}, -1},
        {"subtract columns", kel_mat_operation::subtract, true, 1, 0, 2, {1, 0, 3, 4, -3, 6}, 1},
        {"row outside", kel_mat_operation::swap, false, 0, 2, 0, {1, 2, 3, 4, 5, 6}, -1},
        {"negative row", kel_mat_operation::scale, false, -1, 0, 3, {1, 2, 3, 4, 5, 6}, 3},
        {"second column outside", kel_mat_operation::scale, true, 0, 3, 3, {1, 2, 3, 4, 5, 6}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_matrix> m = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
        kel_mat_operator op;
        // Fills in an operation that was built empty, the second way to set one up beside the full
        // constructor.
        op.init(c.kind, c.on_columns, c.first, c.second, c.factor, m.get());
        op.apply();
        EXPECT_EQ(std::vector<double>(m->values().begin(), m->values().end()), std::vector<double>(c.want));
        EXPECT_EQ(op.determinant_factor(), c.determinant_factor);
    }
    kel_mat_operator detached;
    detached.apply();  // no matrix: nothing to do
}

// --- power iteration -----------------------------------------------------------

TEST(MatrixPowerIteration, StartOnAnEigenvectorStaysThere) {
    kel_owned<kel_matrix> m = make_matrix(2, 2, {2, 0, 0, 1});
    // This start has no component along the dominant eigenvector {1, 0}, and multiplying by the
    // matrix adds none. The iteration thus settles on the eigenvalue 1 and not on 2: the result
    // depends on the start vector.
    std::vector<double> start{0, 1};
    double lambda = 0;
    std::vector<double> v;
    bool not_converged = false;
    ASSERT_TRUE(m->power_iteration(1e-12, start, true, lambda, v, not_converged));
    EXPECT_EQ(lambda, 1.0);
    EXPECT_EQ(v, (std::vector<double>{0, 1}));
    EXPECT_FALSE(not_converged);
}

TEST(MatrixPowerIteration, NegativeDominantValueIsReportedAsNotConverged) {
    kel_owned<kel_matrix> m = make_matrix(2, 2, {-2, 0, 0, 1});
    std::vector<double> start{1, 1};
    double lambda = 0;
    std::vector<double> v;
    bool not_converged = false;
    // Failing to settle is not an error: the call returns true, and the flag alone tells the
    // caller about it.
    ASSERT_TRUE(m->power_iteration(1e-12, start, true, lambda, v, not_converged));
    EXPECT_TRUE(not_converged);
    // The estimate itself is right; only the vector keeps turning over.
    EXPECT_DOUBLE_EQ(lambda, -2.0);
    EXPECT_NEAR(std::fabs(v[0]), 1.0, 1e-12);
    // The start vector is overwritten with the final one, so a caller who wants the same start
    // again must set it anew, as is done for s below.
    EXPECT_EQ(start, v);

    // A slow iteration that converges leaves the flag alone, also when the
    // caller had set it.
    kel_owned<kel_matrix> slow = make_matrix(2, 2, {1, 0, 0, 0.99});
    std::vector<double> s{1, 1};
    not_converged = false;
    ASSERT_TRUE(slow->power_iteration(1e-14, s, true, lambda, v, not_converged));
    EXPECT_FALSE(not_converged);
    s = {1, 1};
    not_converged = true;
    ASSERT_TRUE(slow->power_iteration(1e-14, s, true, lambda, v, not_converged));
    // The flag is raised but not lowered by a call. It must be cleared before the first of a
    // series of runs, and afterwards tells whether one of them failed to settle.
    EXPECT_TRUE(not_converged);
}

TEST(MatrixPowerIteration, RefusedInputs) {
    double lambda = 0;
    // Filled beforehand, so that the size checks can show the old content is thrown away even when
    // the call is refused.
    std::vector<double> v{9};
    bool not_converged = false;
    struct {
        const char* name;
        kel_owned<kel_matrix> matrix;
        std::vector<double> start;
        bool check_symmetry;
        std::size_t vector_size;  // what the eigenvector holds afterwards
    } cases[] = {
        {"not square", kel_make<kel_matrix>(2, 3), {1, 1}, false, 0},
        {"start of another length", make_matrix(2, 2, {1, 0, 0, 1}), {1, 1, 1}, false, 0},
        {"zero start", make_matrix(2, 2, {1, 0, 0, 1}), {0, 0}, false, 0},
        {"not symmetric", make_matrix(2, 2, {1, 2, 3, 1}), {1, 1}, true, 0},
        {"maps to zero", make_matrix(2, 2, {1, -1, 1, -1}), {1, 1}, false, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.matrix->power_iteration(1e-10, c.start, c.check_symmetry, lambda, v, not_converged));
        // The last case gets past the input checks, but {1, -1, 1, -1} maps {1, 1} to {0, 0},
        // which can't be normalised. It leaves that two-element zero vector, whereas the others
        // leave an empty one.
        EXPECT_EQ(v.size(), c.vector_size);
        for (double x : v) EXPECT_EQ(x, 0.0);
    }
    // Refusals are told by the return value; the flag is kept for iterations that ran without
    // settling.
    EXPECT_FALSE(not_converged);
    // Without the check the asymmetric matrix is iterated all the same.
    std::vector<double> start{1, 1};
    EXPECT_TRUE(make_matrix(2, 2, {1, 2, 3, 1})->power_iteration(1e-12, start, false, lambda, v, not_converged));
    // The characteristic equation (1 - x)^2 = 6 has the roots 1 + sqrt(6) and 1 - sqrt(6), and the
    // first is the larger in magnitude, about 3.449.
    EXPECT_NEAR(lambda, 1 + std::sqrt(6.0), 1e-12);
}

// Every eigenpair of the reference matrices, started as the statistical
// modules start them (0, 1, ..., n - 1). Eigenvalues come by decreasing
// magnitude and agree with R to 1e-8 relative, give or take 1e-14 of the
// largest (the zeros of a singular matrix are rounding noise in both);
// eigenvectors of simple eigenvalues agree up to sign.
struct eigen_case {
    const char* name;
    // Handed to the iteration as its stopping limit; the comparison with R uses limits of its own.
    double tolerance;
    // False expects the not-converged flag to be raised, while the decomposition as a whole must
    // still succeed.
    bool converges;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// eigen_case. Without it a failing case would be shown as raw bytes.
void PrintTo(const eigen_case& c, std::ostream* out) { *out << c.name; }

class MatrixEigenReference : public ::testing::TestWithParam<eigen_case> {};

TEST_P(MatrixEigenReference, DecompositionAgreesWithR) {
    const eigen_case& c = GetParam();
    reference_case ref = read_reference(std::string("square_") + c.name + ".txt");
    kel_owned<kel_matrix> a = ref["matrix"].matrix();
    const std::uint32_t n = a->row_count();
    // For n = 1 the ramp would be the single value 0, a zero start that the iteration refuses.
    std::vector<double> start = n == 1 ? std::vector<double>{1} : ramp(n);
    const kel_eigen_decomposition result = a->eigen_power_iteration(c.tolerance, start, true);
    const std::vector<double>& values = result.eigenvalues;
    const std::vector<std::vector<double>>& vectors = result.eigenvectors;
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.not_converged, !c.converges);
    ASSERT_EQ(values.size(), n);
    ASSERT_EQ(vectors.size(), n);
    const std::vector<double>& want = ref["eigenvalues"].values;
    // The reference values come by decreasing magnitude, so the first one sets the scale for
    // rounding noise.
    const double largest = std::fabs(want[0]);
    for (std::uint32_t k = 0; k < n; ++k) {
        const double tolerance = 1e-8 * std::fabs(want[k]) + 1e-14 * largest;
        EXPECT_NEAR(values[k], want[k], tolerance) << "eigenvalue " << k;
        // The distance to the nearer neighbour in the list. At either end the absent neighbour
        // counts as infinitely far, so a 1 x 1 matrix also has its vector checked.
        const double gap = std::min(k > 0 ? std::fabs(want[k - 1] - want[k]) : HUGE_VAL,
                                    k + 1 < n ? std::fabs(want[k + 1] - want[k]) : HUGE_VAL);
        if (gap < 1e-6 * largest) continue;  // a repeated value has no single vector
        // An eigenvector is fixed up to its sign, so it is turned the way the reference has it
        // before the elements are compared.
        const std::vector<double> got = with_positive_peak(vectors[k]);
        // The reference file stores one eigenvector to a row, not to a column.
        const std::vector<double> expected = ref["eigenvectors"].row(k);
        for (std::uint32_t i = 0; i < n; ++i) ASSERT_NEAR(got[i], expected[i], 1e-7) << "vector " << k;
    }
}

// The tolerances are those of the statistical modules where the matrix
// allows an exact fixed point, else small enough for the vectors to settle
// well below the comparison. A negative dominant value and the noise left of
// a singular matrix never settle.
INSTANTIATE_TEST_SUITE_P(Table, MatrixEigenReference,
                         ::testing::Values(eigen_case{"symmetric4", 1e-16, true},
                                           eigen_case{"indefinite3", 1e-12, false}, eigen_case{"hilbert6", 1e-16, true},
                                           eigen_case{"singular4", 1e-12, false}, eigen_case{"one", 1e-16, true},
                                           eigen_case{"random10", 1e-14, true}, eigen_case{"random50", 1e-13, true},
                                           eigen_case{"random200", 1e-11, true}),
                         [](const ::testing::TestParamInfo<eigen_case>& info) { return std::string(info.param.name); });

TEST(MatrixEigen, RefusalsAndPartialResults) {
    std::vector<double> start{1, 1, 1};
    kel_eigen_decomposition result = kel_make<kel_matrix>(3, 2)->eigen_power_iteration(1e-10, start, false);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.eigenvalues.empty());
    EXPECT_TRUE(result.eigenvectors.empty());
    EXPECT_FALSE(result.not_converged);
    // Square and with a start of the right length, so the symmetry check is what turns it down.
    result = make_matrix(3, 3, {1, 2, 0, 0, 1, 0, 0, 0, 1})->eigen_power_iteration(1e-10, start, true);
    EXPECT_FALSE(result.ok);
    // A rank-one matrix: once the first pair is taken out, nothing is left
    // to map the start vector to, and the decomposition stops with the pair
    // found.
    kel_owned<kel_matrix> rank_one = make_matrix(2, 2, {1, 0, 0, 0});
    // Set anew with two elements, since the length has to match the 2 x 2 matrix.
    start = {1, 1};
    result = rank_one->eigen_power_iteration(1e-12, start, true);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.eigenvectors.size(), 1u);
    // The value list is one longer than the vector list: the second round records its 0 before it
    // stops. After a failure the two must not be paired up by the length of the values.
    EXPECT_EQ(result.eigenvalues, (std::vector<double>{1, 0}));
}

TEST(MatrixEigen, VectorsForGivenValues) {
    kel_owned<kel_matrix> m = make_matrix(2, 2, {2, 1, 1, 2});
    std::vector<std::vector<double>> vectors;
    const double h = 1 / std::sqrt(2.0);
    // Taking 3 from the diagonal leaves {-1, 1, 1, -1}, whose null space is spanned by {1, 1}.
    // Taking 1 leaves {1, 1, 1, 1}, with {-1, 1}. Both are then scaled to length 1.
    ASSERT_TRUE(m->eigenvectors_for_values(std::vector<double>{3, 1}, vectors));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_NEAR(vectors[0][0], h, 1e-15);
    EXPECT_NEAR(vectors[0][1], h, 1e-15);
    EXPECT_NEAR(vectors[1][0], -h, 1e-15);
    EXPECT_NEAR(vectors[1][1], h, 1e-15);

    // A value that is no eigenvalue gives no vector and a false result,
    // also when a later value succeeds.
    EXPECT_FALSE(m->eigenvectors_for_values(std::vector<double>{2.5, 3}, vectors));
    // The value 3 was second in the list but its vector comes first, so after a false result
    // positions no longer match the values passed in.
    ASSERT_EQ(vectors.size(), 1u);
    EXPECT_NEAR(vectors[0][0], h, 1e-15);
    // A shifted matrix of zeros has no pivot to work from.
    EXPECT_FALSE(make_matrix(2, 2, {4, 0, 0, 4})->eigenvectors_for_values(std::vector<double>{4}, vectors));
    // Although 4 is an eigenvalue of this matrix and any vector would fit it, the call refuses and
    // returns an empty list.
    EXPECT_TRUE(vectors.empty());
    EXPECT_FALSE(kel_make<kel_matrix>(2, 3)->eigenvectors_for_values(std::vector<double>{0}, vectors));
}

// The fallback of the statistical modules: vectors from the eigenvalues R
// found, checked against R's vectors, and a double eigenvalue 0 giving a
// two-dimensional null space.
TEST(MatrixEigen, VectorsForValuesAgreeWithR) {
    for (const char* name : {"square_symmetric4.txt", "square_random10.txt", "square_indefinite3.txt"}) {
        SCOPED_TRACE(name);
        reference_case ref = read_reference(name);
        kel_owned<kel_matrix> a = ref["matrix"].matrix();
        const std::uint32_t n = a->row_count();
        std::vector<std::vector<double>> vectors;
        ASSERT_TRUE(a->eigenvectors_for_values(ref["eigenvalues"].values, vectors));
        // These values are simple, so one vector comes back for each and the positions match those
        // of the reference.
        ASSERT_EQ(vectors.size(), n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::vector<double> got = with_positive_peak(vectors[k]);
            for (std::uint32_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], ref["eigenvectors"].at(k, i), 1e-7);
        }
    }
    reference_case ref = read_reference("square_singular4.txt");
    kel_owned<kel_matrix> a = ref["matrix"].matrix();
    std::vector<std::vector<double>> vectors;
    ASSERT_TRUE(a->eigenvectors_for_values(std::vector<double>{0}, vectors));
    // One value has produced two vectors, so the list can also be longer than the values passed
    // in.
    ASSERT_EQ(vectors.size(), 2u);
    for (const std::vector<double>& v : vectors) {
        EXPECT_NEAR(kel_vector_norm(v), 1.0, 1e-15);
        for (std::uint32_t r = 0; r < 4; ++r) {
            // The basis of a two-dimensional null space is not unique, so the vectors are not
            // compared with R. It is enough that each has length 1 and that the matrix maps it to
            // zero.
            double image = 0;
            for (std::uint32_t c = 0; c < 4; ++c) image += a->get(r, c) * v[c];
            EXPECT_NEAR(image, 0.0, 1e-12);
        }
    }
}

// --- products ------------------------------------------------------------------

TEST(MatrixProducts, MultiplyScaleAndDivide) {
    kel_owned<kel_matrix> a = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
    kel_owned<kel_matrix> b = make_matrix(3, 2, {7, 8, 9, 10, 11, 12});
    kel_owned<kel_matrix> ab = a->multiply(*b);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->row_count(), 2u);
    EXPECT_EQ(ab->column_count(), 2u);
    // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58; the values are read out row by row.
    EXPECT_EQ(std::vector<double>(ab->values().begin(), ab->values().end()), (std::vector<double>{58, 64, 139, 154}));
    // Three columns do not meet two rows, so the product is refused with a null owner.
    EXPECT_FALSE(a->multiply(*a));

    reference_case ref = read_reference("square_general5.txt");
    kel_owned<kel_matrix> g = ref["matrix"].matrix();
    kel_owned<kel_matrix> product = g->multiply(*ref["inverse"].matrix());
    for (std::uint32_t r = 0; r < 5; ++r)
        for (std::uint32_t c = 0; c < 5; ++c) EXPECT_NEAR(product->get(r, c), r == c, 1e-12);

    // Works in place, taking the last element from 6 to 12. The refused division by 0 leaves it at
    // 12, and dividing by 4 then gives 3.
    a->multiply_by(2);
    EXPECT_EQ(a->get(1, 2), 12.0);
    EXPECT_FALSE(a->divide_by(0));
    EXPECT_EQ(a->get(1, 2), 12.0);
    ASSERT_TRUE(a->divide_by(4));
    EXPECT_EQ(a->get(1, 2), 3.0);
    EXPECT_EQ(kel_vector_norm(std::vector<double>{3, 4}), 5.0);
}

// --- affine transforms ------------------------------------------------------------

TEST(MatrixAffine, SettersAndPointMapping) {
    struct {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*set)(kel_matrix&);
        // The affine arguments run down the columns: x becomes 1 * 1 + 3 * 1 + 5 = 9 and y becomes
        // 2 * 1 + 4 * 1 + 6 = 12. A positive quarter turn takes the x axis to the y axis, and
        // skewing x by a quarter of pi adds tan(pi / 4) * y, so {0, 2} goes to {2, 2}.
        kel_vector in, want;
    } const cases[] = {
        {"affine", [](kel_matrix& m) { m.set_affine(1, 2, 3, 4, 5, 6); }, {1, 1}, {9, 12}},
        {"scaling", [](kel_matrix& m) { m.set_scaling(2, -3); }, {1, 1}, {2, -3}},
        {"translation", [](kel_matrix& m) { m.set_translation(10, -5); }, {1, 1}, {11, -4}},
        {"rotation", [](kel_matrix& m) { m.set_rotation(std::numbers::pi / 2); }, {1, 0}, {0, 1}},
        {"skew x", [](kel_matrix& m) { m.set_skew_x(std::numbers::pi / 4); }, {0, 2}, {2, 2}},
        {"skew y", [](kel_matrix& m) { m.set_skew_y(-std::numbers::pi / 4); }, {2, 0}, {2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kel_owned<kel_matrix> m = kel_make<kel_matrix>(3, 3);
        c.set(*m);
        // The matrix began with zeros, so the 1 in the corner shows that the setter also writes
        // the bottom row.
        EXPECT_EQ(m->get(2, 0), 0.0);
        EXPECT_EQ(m->get(2, 2), 1.0);
        kel_vector p = c.in;
        // The incoming z takes no part in the mapping and is replaced by 1; if it were used, a
        // translation by 10 would count seven times.
        p.z = 7;
        EXPECT_TRUE(m->transform_point(p));  // true: done
        EXPECT_NEAR(p.x, c.want.x, 1e-15);
        EXPECT_NEAR(p.y, c.want.y, 1e-15);
        EXPECT_EQ(p.z, 1.0);

        kel_owned<kel_matrix> other = make_matrix(2, 3, {1, 2, 3, 4, 5, 6});
        c.set(*other);  // not 3 x 3: untouched
        EXPECT_EQ(other->get(1, 2), 6.0);
        kel_vector q(1, 1, 5);
        EXPECT_FALSE(other->transform_point(q));
        // A refused point keeps all its coordinates, z included.
        EXPECT_EQ(q, kel_vector(1, 1, 5));
    }
}

TEST(MatrixAffine, CompositionAppliesTheOtherFirst) {
    kel_owned<kel_matrix> t = kel_make<kel_matrix>(3, 3);
    kel_owned<kel_matrix> s = kel_make<kel_matrix>(3, 3);
    t->set_translation(10, 0);
    s->set_scaling(2, 2);
    EXPECT_TRUE(t->compose_affine(*s));  // true: done
    kel_vector p(1, 1);
    EXPECT_TRUE(t->transform_point(p));
    // The point is scaled to {2, 2} and then moved to {12, 2}. The other order would give {22, 2}.
    EXPECT_EQ(p, kel_vector(12, 2, 1));

    // Only the two top rows take part: a bottom row that is not 0 0 1 is
    // replaced.
    kel_owned<kel_matrix> r = make_matrix(3, 3, {0, -1, 0, 1, 0, 0, 5, 5, 5});
    kel_owned<kel_matrix> u = make_matrix(3, 3, {1, 0, 3, 0, 1, 4, 9, 9, 9});
    EXPECT_TRUE(r->compose_affine(*u));
    // A quarter turn after a move by {3, 4}: the offsets become 0 * 3 - 1 * 4 = -4 and 1 * 3 + 0 *
    // 4 = 3. The 5s and 9s of the bottom rows leave no trace.
    EXPECT_EQ(std::vector<double>(r->values().begin(), r->values().end()),
              (std::vector<double>{0, -1, -4, 1, 0, 3, 0, 0, 1}));

    kel_owned<kel_matrix> wrong = kel_make<kel_matrix>(2, 2);
    // Both matrices must be 3 x 3, so the composition is refused whichever side the wrong one is
    // on. The target keeps the scale 2 and the offset 10 from the composition above.
    EXPECT_FALSE(t->compose_affine(*wrong));
    EXPECT_FALSE(wrong->compose_affine(*t));
    EXPECT_EQ(t->get(0, 2), 10.0);
    EXPECT_EQ(t->get(0, 0), 2.0);
}

}  // namespace
