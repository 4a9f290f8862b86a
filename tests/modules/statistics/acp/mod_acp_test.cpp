// The principal component analysis module against R (FactoMineR's PCA and
// prcomp, tests/fixtures/modules/statistics/make_pca_reference.sh), the way
// it gathers its inputs, its output rows and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "modules/statistics/acp/mod_acp.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/acp/acp_setup.h"
#include "tests/support/fixtures.h"

namespace mod_acp_test {

using acp_test::acp_setup;
using acp_test::bytes;
using acp_test::columns_of;
using acp_test::doubles;
using acp_test::numbered_ids;

// ==================================================================== against R

struct reference_mode {
    const char* name;
    // When true the module keeps one result column per variable, and the comparison ignores a1 and
    // a2.
    bool all;
    // Axes count from 1, as the module's parameters do; they become column indices only after 1 is
    // taken off.
    std::int32_t a1;
    std::int32_t a2;
};

// The sign that brings our column onto R's: eigenvectors are defined up to
// their sign.
double sign_against(const kel_matrix& ours, std::uint32_t column, const reference_section& theirs,
                    std::uint32_t their_column) {
    // Two copies of one axis give a large positive sum when they point the same way and a large
    // negative one when they are opposed: (1, -2) against (-1, 2) gives -5, so the sign is -1.
    double dot = 0;
    for (std::uint32_t r = 0; r < theirs.rows; ++r) dot += ours.get(r, column) * theirs.at(r, their_column);
    // A sum of exactly 0 counts as positive, so the result is always 1 or -1 and can be used
    // directly as a factor.
    return dot < 0 ? -1 : 1;
}

// Column c of ours holds axis axes[c], while theirs holds every axis in order, so the two are
// matched through axes. signs needs one entry per column of ours. A fatal failure here returns
// from this helper only; the calling test goes on.
void expect_matrix_near(const char* what, const kel_matrix* ours, const reference_section& theirs,
                        const std::vector<std::uint32_t>& axes, const std::vector<double>& signs, double tolerance) {
    // The null check and the two size checks come first because the loop below reads both tables
    // without further tests.
    ASSERT_NE(ours, nullptr) << what;
    ASSERT_EQ(ours->row_count(), theirs.rows) << what;
    ASSERT_EQ(ours->column_count(), axes.size()) << what;
    // With axes {1, 3}, our column 0 is read against their column 0 and our column 1 against their
    // column 2.
    for (std::uint32_t c = 0; c < axes.size(); ++c)
        for (std::uint32_t r = 0; r < theirs.rows; ++r)
            ASSERT_NEAR(signs[c] * ours->get(r, c), theirs.at(r, axes[c] - 1), tolerance)
                << what << " row " << r << " axis " << axes[c];
}

// The tolerance shrinks with the reference: at 1e-10, an expected 3e-4 allows a gap of 3e-14. A
// reference of 0 would demand exact equality, so this suits only values that are not 0.
void expect_relative(const char* what, double ours, double theirs, double relative) {
    EXPECT_NEAR(ours, theirs, relative * std::fabs(theirs)) << what;
}

// Every result of every table, all axes and axes 1 and 3, as R gives them:
// the axes by decreasing eigenvalue, their unit eigenvectors (up to sign).
TEST(AcpModule, AgreesWithFactoMineRAndPrcompOnEveryTable) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/pca_reference.txt"));
    // Without a fixed count, a fixture read as empty would let the loop below pass without
    // checking anything.
    ASSERT_EQ(cases.size(), 4u);
    const reference_mode modes[] = {{"all axes", true, 1, 2}, {"axes 1 and 3", false, 1, 3}};
    for (const auto& [name, r] : cases) {
        for (const reference_mode& mode : modes) {
            SCOPED_TRACE(name + ", " + mode.name);
            const reference_section& table = r.at("table");
            // A new module and new parents for each mode, so no result of the all-axes run can be
            // mistaken for one of the two-axes run.
            acp_setup s(columns_of(table));
            ASSERT_TRUE(s.link());
            s.set_axes(mode.all, mode.a1, mode.a2);
            ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.acp));
            tq_mod_acp& acp = *s.acp;
            const std::uint32_t n = table.rows;
            const std::uint32_t p = table.columns;
            // Fatal checks, because n and p bound the indices of all the loops that follow.
            ASSERT_EQ(acp.entity_count(), n);
            ASSERT_EQ(acp.data_count(), p);
            // There are p eigenvalues in both modes: choosing two axes narrows the coordinates,
            // not the spectrum.
            ASSERT_EQ(acp.eigenvalues().size(), p);
            for (std::uint32_t k = 0; k < p; ++k) {
                expect_relative("eigenvalue", acp.eigenvalues()[k], r.at("eigenvalues").values[k], 1e-10);
                expect_relative("prcomp eigenvalue", acp.eigenvalues()[k], r.at("prcomp_eigenvalues").values[k], 1e-10);
                expect_relative("percentage", acp.axis_percentages()[k], r.at("percentages").values[k], 1e-10);
                expect_relative("cumulated", acp.cumulated_percentages()[k], r.at("cumulated").values[k], 1e-10);
            }
            // Equal neighbours are allowed; only an increase from one axis to the next fails.
            for (std::uint32_t k = 1; k < p; ++k) EXPECT_LE(acp.eigenvalues()[k], acp.eigenvalues()[k - 1]) << k;
            EXPECT_NEAR(acp.cumulated_percentages().back(), 100.0, 1e-12);
            // Each standardised column brings a variance of 1, so the total is the number of
            // columns, which is also the trace of the correlation matrix.
            EXPECT_NEAR(acp.total_inertia(), double(p), 1e-12);
            ASSERT_EQ(acp.eigenvectors().size(), p);
            const reference_section& vectors = r.at("eigenvectors");
            for (std::uint32_t k = 0; k < p; ++k) {
                // The module stores one vector per axis, [k][j], and R one per column, (j, k). The
                // sum over j tells whether the two point the same way, and the comparison flips
                // ours if they do not.
                double along = 0;
                for (std::uint32_t j = 0; j < p; ++j) along += acp.eigenvectors()[k][j] * vectors.at(j, k);
                for (std::uint32_t j = 0; j < p; ++j)
                    EXPECT_NEAR(along < 0 ? -acp.eigenvectors()[k][j] : acp.eigenvectors()[k][j], vectors.at(j, k),
                                1e-9)
                        << "eigenvector " << k;
            }

            // The 1-based axes that the result columns stand for, in column order: 1 to p, or the
            // chosen pair.
            std::vector<std::uint32_t> axes;
            if (mode.all) {
                for (std::uint32_t k = 1; k <= p; ++k) axes.push_back(k);
            } else {
                axes = {std::uint32_t(mode.a1), std::uint32_t(mode.a2)};
            }
            // The signs come from the entity coordinates alone and serve the variable coordinates
            // as well. This also checks that entities and variables are oriented together: if only
            // one of them were flipped on an axis, the variable comparison would fail.
            std::vector<double> signs;
            for (std::uint32_t c = 0; c < axes.size(); ++c)
                signs.push_back(sign_against(*acp.entity_coordinates(), c, r.at("ind_coord"), axes[c] - 1));
            // Contributions and cos2 do not change when an axis is flipped, so they are compared
            // with a factor of 1.
            const std::vector<double> unsigned_columns(axes.size(), 1.0);
            expect_matrix_near("entity coordinates", acp.entity_coordinates(), r.at("ind_coord"), axes, signs, 1e-9);
            // prcomp picks its signs independently of FactoMineR, so they are worked out again
            // against its own coordinates.
            std::vector<double> prcomp_signs;
            for (std::uint32_t c = 0; c < axes.size(); ++c)
                prcomp_signs.push_back(sign_against(*acp.entity_coordinates(), c, r.at("prcomp_coord"), axes[c] - 1));
            expect_matrix_near("prcomp coordinates", acp.entity_coordinates(), r.at("prcomp_coord"), axes, prcomp_signs,
                               1e-9);
            expect_matrix_near("entity contributions", acp.entity_contributions(), r.at("ind_contrib"), axes,
                               unsigned_columns, 1e-9);
            expect_matrix_near("entity cos2", acp.entity_qualities(), r.at("ind_cos2"), axes, unsigned_columns, 1e-9);
            expect_matrix_near("variable coordinates", acp.data_coordinates(), r.at("var_coord"), axes, signs, 1e-9);
            expect_matrix_near("variable contributions", acp.data_contributions(), r.at("var_contrib"), axes,
                               unsigned_columns, 1e-9);
            expect_matrix_near("variable cos2", acp.data_qualities(), r.at("var_cos2"), axes, unsigned_columns, 1e-9);
            for (std::uint32_t i = 0; i < n; ++i) {
                EXPECT_NEAR(acp.entity_inertia()[i], r.at("ind_inertia").values[i], 1e-9) << "entity " << i;
                EXPECT_DOUBLE_EQ(acp.entity_weights()[i], 1000.0 / n);
                // The cumulated qualities run along the columns.
                double q = 0;
                // After column c, q is the sum of the qualities of columns 0 to c, in the order of
                // axes. With axes 1 and 3, the second value is the quality on axis 1 plus that on
                // axis 3, without axis 2.
                for (std::uint32_t c = 0; c < axes.size(); ++c) {
                    q += acp.entity_qualities()->get(i, c);
                    EXPECT_NEAR(acp.entity_cumulated_qualities()->get(i, c), q, 1e-15);
                }
            }
            for (std::uint32_t j = 0; j < p; ++j) {
                // The variables share a total of 1000 equally: four of them would have 250 each.
                EXPECT_NEAR(acp.data_inertia()[j], 1000.0 / p, 1e-9);
                EXPECT_DOUBLE_EQ(acp.data_weights()[j], 1000.0 / n) << "a thousandth per individual";
            }
            // Contributions are fractions of an axis, so each column adds up to 1 over the
            // individuals and again over the variables.
            for (std::uint32_t c = 0; c < axes.size(); ++c) {
                double individuals = 0;
                double variables = 0;
                for (std::uint32_t i = 0; i < n; ++i) individuals += acp.entity_contributions()->get(i, c);
                for (std::uint32_t j = 0; j < p; ++j) variables += acp.data_contributions()->get(j, c);
                EXPECT_NEAR(individuals, 1.0, 1e-12) << "axis " << axes[c];
                // Products summed in double over a small eigenvalue's
                // axis (nc's sixth: 3e-4) keep about 12 digits.
                EXPECT_NEAR(variables, 1.0, 1e-11) << "axis " << axes[c];
            }

            // The output: one row of p per individual, the coordinates of the
            // result columns then 1e-30.
            const tq_rows_view rows = acp.results().rows();
            // The row keeps its length of p even when two axes are chosen. For p = 5 and axes 1
            // and 3, cells 0 and 1 hold coordinates and cells 2 to 4 hold 1e-30. The cells are
            // compared exactly, with no tolerance.
            ASSERT_EQ(rows.row_length(), p);
            ASSERT_EQ(rows.row_count(), n);
            EXPECT_EQ(acp.output_type(), dg_data_type::factor_coordinates);
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t c = 0; c < p; ++c)
                    ASSERT_EQ(rows.row(i)[c], c < axes.size() ? acp.entity_coordinates()->get(i, c) : 1e-30);
        }
    }
}

// Five columns on scales 10^9 apart (births times 1,000 beside a share of
// about 0.002) give what their standardised copy gives, and what R gives,
// within 1e-9: a normed analysis does not depend on the columns' units.
TEST(AcpModule, ColumnsOnScalesApartGiveTheStandardisedResults) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/pca_reference.txt"));
    // Returns a reference into cases, which must therefore outlive it. A missing name throws,
    // which fails the test at once rather than comparing against nothing.
    const auto find = [&](const std::string& name) -> const reference_case& {
        for (const auto& [case_name, r] : cases)
            if (case_name == name) return r;
        throw std::runtime_error("no case " + name);
    };
    const reference_case& raw = find("scales");
    const reference_case& standardised = find("scales_standardised");
    // R's results for the raw table serve as the reference for both tables.
    const std::vector<double>& want = raw.at("eigenvalues").values;
    const reference_section& loadings = raw.at("var_coord");
    // The loadings have one row per variable, so their row count gives p.
    const std::uint32_t p = loadings.rows;
    std::vector<std::vector<double>> runs;  // per table: the eigenvalues, then the loadings, axis by axis
    for (const reference_case* table : {&raw, &standardised}) {
        acp_setup s(columns_of(table->at("table")));
        ASSERT_TRUE(s.link());
        s.set_axes(true, 1, 2);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.acp));
        const tq_mod_acp& acp = *s.acp;
        ASSERT_EQ(acp.data_count(), p);
        std::vector<double> got;
        for (std::uint32_t k = 0; k < p; ++k) {
            EXPECT_NEAR(acp.eigenvalues()[k], want[k], 1e-9) << "eigenvalue " << k;
            got.push_back(acp.eigenvalues()[k]);
        }
        for (std::uint32_t k = 0; k < p; ++k) {
            // The axis is oriented by its loadings here, since they are the coordinates being
            // compared.
            const double sign = sign_against(*acp.data_coordinates(), k, loadings, k);
            for (std::uint32_t j = 0; j < p; ++j) {
                EXPECT_NEAR(sign * acp.data_coordinates()->get(j, k), loadings.at(j, k), 1e-9)
                    << "loading of variable " << j << " on axis " << k + 1;
                // Stored without the sign factor, so the comparison of the two runs at the end
                // also requires each axis to point the same way in both.
                got.push_back(acp.data_coordinates()->get(j, k));
            }
        }
        runs.push_back(std::move(got));
    }
    // Each run holds p eigenvalues and p times p loadings, 30 numbers for five columns. The sizes
    // must agree before the runs are read side by side.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) EXPECT_NEAR(runs[0][i], runs[1][i], 1e-9) << i;
}

// Tables of lower rank than their column count (2 entities by 3 columns;
// a fourth column made of two others), whose correlation matrix has
// eigenvalues of 0 that R gives as rounding (eigen: 8.9e-16, 2.2e-15;
// FactoMineR and prcomp: 1e-32, or no such axis at all): those R gives
// within 1e-12 of the trace, or not at all, are exactly 0 here, as are
// their percentages and every coordinate, contribution and quality on
// their axes; the others are R's. Nothing is below 0, and a component of
// an eigenvector that is 0 is not left as rounding.
TEST(AcpModule, EigenvaluesWithinRoundingOfZeroAreZero) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/pca_rank_reference.txt"));
    ASSERT_EQ(cases.size(), 2u);
    for (const auto& [name, r] : cases) {
        SCOPED_TRACE(name);
        const reference_section& table = r.at("table");
        acp_setup s(columns_of(table));
        ASSERT_TRUE(s.link());
        s.set_axes(true, 1, 2);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.acp));
        const tq_mod_acp& acp = *s.acp;
        const std::uint32_t n = table.rows;
        const std::uint32_t p = table.columns;
        ASSERT_EQ(acp.eigenvalues().size(), p);
        // R's three lists are kept apart because they treat an axis of 0 differently: one gives
        // rounding noise, and another may have no entry for it.
        const std::vector<double>& lapack = r.at("eigenvalues").values;
        const std::vector<double>& factominer = r.at("factominer_eigenvalues").values;
        const std::vector<double>& prcomp = r.at("prcomp_eigenvalues").values;
        const reference_section& coordinates = r.at("prcomp_coord");
        std::uint32_t zeros = 0;
        for (std::uint32_t k = 0; k < p; ++k) {
            SCOPED_TRACE("axis " + std::to_string(k + 1));
            const double lambda = acp.eigenvalues()[k];
            // The trace of a correlation matrix is p, so the limit is 1e-12 of the trace: 3e-12
            // for three columns, well above a rounding of 2.2e-15. The absolute value is needed
            // because rounding can fall below 0.
            const bool zero = std::fabs(lapack[k]) <= 1e-12 * p;
            // The length is tested first: factominer may be shorter than p, and an axis it lacks
            // counts as one of 0.
            EXPECT_EQ(zero, k >= factominer.size() || factominer[k] <= 1e-12 * p) << "R's two ways agree";
            EXPECT_GE(lambda, 0);
            EXPECT_GE(acp.axis_percentages()[k], 0);
            if (zero) {
                ++zeros;
                EXPECT_EQ(lambda, 0);
                EXPECT_EQ(acp.axis_percentages()[k], 0);
                // Index k - 1 exists: the eigenvalues decrease and add up to p, so the first is at
                // least 1 and an axis of 0 is never the first.
                EXPECT_EQ(acp.cumulated_percentages()[k], acp.cumulated_percentages()[k - 1]);
                // Exact zeros are required here. A quotient by an eigenvalue of 0 would give NaN
                // or infinity, and both fail these checks.
                for (std::uint32_t i = 0; i < n; ++i) {
                    EXPECT_EQ(acp.entity_coordinates()->get(i, k), 0) << "entity " << i;
                    EXPECT_EQ(acp.entity_contributions()->get(i, k), 0) << "entity " << i;
                    EXPECT_EQ(acp.entity_qualities()->get(i, k), 0) << "entity " << i;
                }
                for (std::uint32_t j = 0; j < p; ++j) {
                    EXPECT_EQ(acp.data_coordinates()->get(j, k), 0) << "variable " << j;
                    EXPECT_EQ(acp.data_contributions()->get(j, k), 0) << "variable " << j;
                    EXPECT_EQ(acp.data_qualities()->get(j, k), 0) << "variable " << j;
                }
                // The checks below cannot apply to this axis: R's value is noise with no
                // meaningful relative error, and factominer[k] may lie past the end.
                continue;
            }
            expect_relative("eigenvalue", lambda, lapack[k], 1e-10);
            expect_relative("FactoMineR eigenvalue", lambda, factominer[k], 1e-10);
            expect_relative("prcomp eigenvalue", lambda, prcomp[k], 1e-10);
            // The share is recomputed from the eigenvalue over a total of p: 1.5 of 3 would be 50
            // percent.
            expect_relative("percentage", acp.axis_percentages()[k], lapack[k] * 100 / p, 1e-10);
            const double sign = sign_against(*acp.entity_coordinates(), k, coordinates, k);
            for (std::uint32_t i = 0; i < n; ++i)
                EXPECT_NEAR(sign * acp.entity_coordinates()->get(i, k), coordinates.at(i, k), 1e-9) << "entity " << i;
        }
        // Two centred entities lie on one line, so three columns leave 3 - 1 = 2 axes of 0. The
        // collinear table has a single dependency and so one such axis.
        EXPECT_EQ(zeros, name == "two_by_three" ? 2u : 1u);
        if (name == "collinear") {
            // The fourth column is made of the first two: the vector of the
            // axis of 0 has no part of the third, 0 rather than rounding.
            EXPECT_EQ(acp.eigenvectors()[3][2], 0);
            // Keeps a vector made only of zeros from satisfying the check above.
            EXPECT_GT(std::fabs(acp.eigenvectors()[3][0]), 0.1);
        }
        EXPECT_NEAR(acp.cumulated_percentages().back(), 100, 1e-12);
    }
}

// ==================================================================== inputs and rows

const doubles four_a = {1, 2, 4, 8, 3, 5, 9};
const doubles four_b = {2, 1, 3, 7, 6, 4, 2};
const doubles four_c = {5, 3, 2, 2, 8, 1, 6};
const doubles four_d = {1, 7, 2, 5, 3, 3, 4};

// One row of the parameter table: what the four parents are given, then what the run must produce.
struct input_case {
    const char* name;
    // One list per parent, in order, with a nonzero entry where that parent lacks the entity.
    // Parents past the end of the outer list get no flags.
    std::vector<bytes> flags;
    std::uint32_t foreign_from;  // the parents from this one (1-based) lie on another map; 0 for none
    bool all;
    std::int32_t a1;
    std::int32_t a2;
    // What comes out: the run succeeds, its message, n, p and the flags.
    bool ok;
    // A message key, turned into its text when compared. It is read only for runs that must fail,
    // so it is empty for the others.
    const char* message;
    // Entities left after those with a missing input are dropped, and columns left after parents
    // on another map are dropped.
    std::uint32_t n;
    std::uint32_t p;
    // For each entity, the number of parents that lack it. When entity 3 is flagged by two parents
    // and entity 7 by one, the sums are 2 and 1, and n is 7 - 2 = 5.
    bytes summed;
};

// Parents on another map are left out as long as two columns remain: from the third on gives p =
// 2, while from the second on leaves one column and the run is refused. With four variables, axes
// 0 and 5 lie just outside the valid range of 1 to 4.
const input_case input_cases[] = {
    {"two_axes_rows_of_four", {}, 0, false, 2, 4, true, "", 7, 4, {0, 0, 0, 0, 0, 0, 0}},
    {"missing_inputs_leave_their_entity_out",
     {{0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 1}},
     0,
     true,
     1,
     2,
     true,
     "",
     5,
     4,
     {0, 0, 2, 0, 0, 0, 1}},
    {"a_parent_on_another_map_after_two", {}, 3, true, 1, 2, true, "", 7, 2, {0, 0, 0, 0, 0, 0, 0}},
    {"a_parent_on_another_map_second", {}, 2, true, 1, 2, false, "err_mod_input_not_set", 0, 0, {}},
    {"axis_past_the_variables", {}, 0, false, 1, 5, false, "incorrect_axis_values", 0, 0, {}},
    {"axis_zero", {}, 0, false, 0, 2, false, "incorrect_axis_values", 0, 0, {}},
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const input_case& c, std::ostream* out) { *out << c.name; }

class AcpInputs : public testing::TestWithParam<input_case> {};

TEST_P(AcpInputs, GatherAndWriteRows) {
    const input_case& c = GetParam();
    acp_setup s({four_a, four_b, four_c, four_d}, c.flags);
    // Parents from foreign_from on get a map of their own.
    owned_group other;
    // A start of 0 fails the first condition, so nothing is replaced. A start of 3 replaces
    // parents 3 and 4, each by a parent with its own map of the same seven ids and the same
    // values, so only the map differs.
    for (std::uint32_t k = c.foreign_from; k >= 1 && k <= s.parents.size(); ++k) {
        test_parent* own = make_in<test_parent>(s.g.get());
        own->ids = numbered_ids(7);
        own->values = s.parents[k - 1]->values;
        s.parents[k - 1] = own;
    }
    // The replacement has to come before this: link connects whatever parents holds at the time.
    ASSERT_TRUE(s.link());
    s.set_axes(c.all, c.a1, c.a2);
    const bool ok = s.run();
    ASSERT_EQ(ok, c.ok) << ::testing::PrintToString(messages_of(*s.acp));
    if (!ok) {
        const std::vector<std::string> messages = messages_of(*s.acp);
        // The message may stand anywhere in the list, so others may accompany it.
        EXPECT_NE(std::find(messages.begin(), messages.end(), kel_message_utf8(c.message)), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_EQ(s.acp->get_output_values(), nullptr) << "a failed run keeps no values";
        return;
    }
    EXPECT_EQ(s.acp->entity_count(), c.n);
    EXPECT_EQ(s.acp->data_count(), c.p);
    // The flags cover all seven entities, whereas the rows cover only the n that were kept.
    EXPECT_EQ(s.flags(), c.summed);
    const tq_rows_view rows = s.acp->results().rows();
    ASSERT_EQ(rows.row_count(), c.n);
    ASSERT_EQ(rows.row_length(), c.p);
    const std::uint32_t columns = c.all ? c.p : 2;
    // The two bounds start outside the range of the data and take in every cell of the output, the
    // 1e-30 fill included.
    double lowest = 1e30;
    double highest = -1e30;
    for (std::uint32_t i = 0; i < c.n; ++i)
        for (std::uint32_t k = 0; k < c.p; ++k) {
            const double value = rows.row(i)[k];
            EXPECT_EQ(value, k < columns ? s.acp->entity_coordinates()->get(i, k) : 1e-30);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    const double* values = s.acp->get_output_values();
    // The two indices count from 1 over the whole value array, row after row, not within one row.
    EXPECT_EQ(values[s.acp->minimum_index - 1], lowest);
    EXPECT_EQ(values[s.acp->maximum_index - 1], highest);
    // Absolute values are compared because the two runs may orient an axis differently. For axes 2
    // and 4, columns 0 and 1 are read against columns 1 and 3 of the full analysis.
    if (!c.all) {
        // Column 0 is axis a1 of the all-axes analysis, column 1 axis a2.
        acp_setup all({four_a, four_b, four_c, four_d}, c.flags);
        ASSERT_TRUE(all.link());
        all.set_axes(true, 1, 2);
        ASSERT_TRUE(all.run());
        for (std::uint32_t i = 0; i < c.n; ++i) {
            EXPECT_NEAR(std::fabs(rows.row(i)[0]), std::fabs(all.acp->entity_coordinates()->get(i, c.a1 - 1)), 1e-12);
            EXPECT_NEAR(std::fabs(rows.row(i)[1]), std::fabs(all.acp->entity_coordinates()->get(i, c.a2 - 1)), 1e-12);
        }
    }
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AcpModule, AcpInputs, testing::ValuesIn(input_cases),
                         [](const testing::TestParamInfo<input_case>& info) { return info.param.name; });

// ==================================================================== bad input

// Each gives its message and leaves the parameters as they were. One
// parent alone, or none, is refused by the engine before the module runs
// (the ports ask for two); two parents of which one has no values leave one
// column.
TEST(AcpModule, BadInputGivesItsMessageAndKeepsTheParameters) {
    struct bad_case {
        const char* name;
        std::vector<doubles> columns;
        std::vector<bytes> flags;
        // The second parent then still computes successfully and gives its flags, but no values,
        // so only the first column can be used.
        bool second_without_values;
        const char* message;  // null: the engine's
    };
    // In the all-missing case the first parent lacks entities 2, 4 and 6 and the second lacks 1,
    // 3, 5 and 7, so no entity is complete although neither parent is empty. The constant column
    // has a variance of 0 and cannot be standardised.
    const bad_case cases[] = {
        {"one column", {four_a, four_b}, {}, true, "err_mod_input_not_set"},
        {"a constant column", {four_a, {3, 3, 3, 3, 3, 3, 3}, four_c}, {}, false, "err_std_mat_nul"},
        {"all missing", {four_a, four_b}, {{0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0, 1}}, false, "err_all_unavail"},
        {"one parent", {four_a}, {}, false, nullptr},
        {"unconnected", {}, {}, false, nullptr},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        acp_setup s(c.columns, c.flags);
        if (c.second_without_values) s.parents[1]->give_values = false;
        ASSERT_TRUE(s.link());
        // The pair is in descending order on purpose: a failed run that reset or sorted the axes
        // would be caught by the last checks.
        s.set_axes(false, 2, 1);
        EXPECT_FALSE(s.run());
        const std::vector<std::string> messages = messages_of(*s.acp);
        EXPECT_FALSE(messages.empty());
        // When the engine refuses the run, any message will do; only its presence is checked.
        if (c.message) {
            EXPECT_NE(std::find(messages.begin(), messages.end(), kel_message_utf8(c.message)), messages.end())
                << ::testing::PrintToString(messages);
        }
        EXPECT_EQ(s.acp->eigenvalues().size(), 0u);
        EXPECT_FALSE(s.acp->all_axis());
        EXPECT_EQ(s.acp->axis1(), 2);
        EXPECT_EQ(s.acp->axis2(), 1);
    }
}

// ==================================================================== parameters

// The keys in order with their types; the results' counts written only; a
// key of another type is ignored.
TEST(AcpModule, ParametersWriteTheCountsAndReadOnlyTheAxes) {
    acp_setup s({four_a, four_b, four_c});
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> tree(s.acp->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> names = child_names(tree.get());
    // The last five names are taken from the end, which needs at least five; keys that come before
    // them are not checked.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"all_axis", "axis1", "axis2", "ind_nb", "var_nb"}));
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "ind_nb", kel_dt_integer)->get_integer(), 7);
    EXPECT_EQ(kel_dt_typed_child(tree.get(), "var_nb", kel_dt_integer)->get_integer(), 3);
    EXPECT_TRUE(kel_dt_typed_child(tree.get(), "all_axis", kel_dt_boolean));

    // Three edits, one per rule: a count that must not be read back, an axis of the wrong type
    // that must be skipped, and a valid axis that must be taken.
    ASSERT_TRUE(tree->set_child_integer("ind_nb", 50));
    ASSERT_TRUE(tree->set_child_double("axis1", 3.0));
    ASSERT_TRUE(tree->set_child_integer("axis2", 3));
    // Loading still succeeds: a key that is ignored is not an error.
    EXPECT_TRUE(s.acp->load_parameters(tree.get()));
    EXPECT_EQ(s.acp->axis1(), 1) << "a double is not an axis";
    EXPECT_EQ(s.acp->axis2(), 3);
    EXPECT_EQ(s.acp->entity_count(), 7u) << "the counts follow the run only";
}

}  // namespace mod_acp_test
