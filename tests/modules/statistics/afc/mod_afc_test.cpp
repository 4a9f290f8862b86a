// The correspondence analysis module against R (ca::ca and
// FactoMineR::MCA, tests/fixtures/modules/statistics/make_ca_reference.sh),
// its axes, its output rows and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/module/results_view.h"
#include "modules/statistics/afc/mod_afc.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/afc/afc_setup.h"
#include "tests/support/fixtures.h"

namespace mod_afc_test {

using afc_test::afc_setup;
using afc_test::bytes;
using afc_test::classes;

// ==================================================================== against R

// The sign that brings our column onto R's axis.
double sign_against(const kel_matrix& ours, std::uint32_t column, const reference_section& theirs,
                    std::uint32_t their_column) {
    // An axis is defined up to its direction, so a whole column may come out negated against R's.
    // The dot product over the rows is negative when the two point opposite ways. An axis whose
    // coordinates are all 0 gives a dot of 0 and keeps the sign 1.
    double dot = 0;
    for (std::uint32_t r = 0; r < theirs.rows; ++r) dot += ours.get(r, column) * theirs.at(r, their_column);
    return dot < 0 ? -1 : 1;
}

// Column c of ours against column axes[c] - 1 of theirs (or their column c
// when `their_columns_are_ours`), within 1e-9 of `unit` (contributions are
// percentages: 1e-9 of a whole one).
void expect_matrix_near(const char* what, const kel_matrix* ours, const reference_section& theirs,
                        const std::vector<std::uint32_t>& axes, const std::vector<double>& signs,
                        bool their_columns_are_ours = false, double unit = 1) {
    // The pointer and both dimensions are checked before a value is read, since the loops index by
    // the reference's rows and by the length of axes. A fatal failure here leaves this helper, not
    // the test that called it.
    ASSERT_NE(ours, nullptr) << what;
    ASSERT_EQ(ours->row_count(), theirs.rows) << what;
    ASSERT_EQ(ours->column_count(), axes.size()) << what;
    for (std::uint32_t c = 0; c < axes.size(); ++c)
        for (std::uint32_t r = 0; r < theirs.rows; ++r) {
            const double value = ours->get(r, c);
            // NaN and infinity are tested on their own, so that such a value is reported as not
            // finite rather than as a missed tolerance.
            ASSERT_TRUE(std::isfinite(value)) << what;
            // Axis numbers start at 1 and leave out the trivial axis, while R's columns start at
            // 0. With axes {2, 3}, our column 0 is read against their column 1 and our column 1
            // against their column 2. For a reference table that holds just the two chosen axes,
            // column c is read against column c.
            ASSERT_NEAR(signs[c] * value, theirs.at(r, their_columns_are_ours ? c : axes[c] - 1), 1e-9 * unit)
                << what << " row " << r << " axis " << axes[c];
        }
}

// Compares within 1e-9 of the reference's own size, so small eigenvalues are held as tightly as
// large ones. A reference of exactly 0 leaves no such margin, and the module must then give
// exactly 0, not a rounding residue.
void expect_relative(const char* what, double ours, double theirs) {
    if (theirs == 0) {
        EXPECT_EQ(ours, 0) << what;
    } else {
        EXPECT_NEAR(ours, theirs, 1e-9 * std::fabs(theirs)) << what;
    }
}

// One way of running the module on a reference table. a1 and a2 count from 1, with the trivial
// axis left out. When all is true they are still passed as parameters, but the comparison runs
// over the axes 1 to K - 1.
struct reference_mode {
    const char* name;
    bool all;
    std::int32_t a1;
    std::int32_t a2;
};

// Every result of every table, all axes and axes 2 and 3, as R gives them:
// the axes by decreasing eigenvalue, also where one besides the trivial
// axis is 1 ("blocks").
TEST(AfcModule, AgreesWithCaAndMcaOnEveryTable) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/ca_reference.txt"));
    ASSERT_EQ(cases.size(), 3u);
    // With axes 2 and 3 the result's column 0 holds axis 2, so a mix-up between a column's
    // position and its axis number shows as a difference from R.
    const reference_mode modes[] = {{"all axes", true, 1, 2}, {"axes 2 and 3", false, 2, 3}};
    for (const auto& [name, r] : cases) {
        for (const reference_mode& mode : modes) {
            // The helpers report their own source lines, so the trace is what tells which table
            // and mode a failure belongs to.
            SCOPED_TRACE(name + ", " + mode.name);
            const reference_section& table = r.at("classes");
            // A new module and new parents are built for each mode, so nothing computed for all
            // axes can carry over into the two-axes run.
            afc_setup s(afc_test::columns_of(table), afc_test::labels_of(r.at("labels")));
            ASSERT_TRUE(s.link());
            s.set_axes(mode.all, mode.a1, mode.a2);
            ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.afc));
            const tq_mod_afc& afc = *s.afc;
            const std::uint32_t n = table.rows;
            // M is taken from the reference's column masses, one per modality over the
            // classifications together, and not from the number of classifications.
            const auto m = static_cast<std::uint32_t>(r.at("column_masses").values.size());
            ASSERT_EQ(afc.entity_count(), n);
            ASSERT_EQ(afc.modality_count(), m);
            ASSERT_EQ(afc.k(), std::min(n, m));
            // K counts the trivial axis, which has no percentage and no column in the results.
            // With M = K = 5 there are 4 axes to compare.
            const std::uint32_t axes_count = afc.k() - 1;
            ASSERT_EQ(afc.eigenvalues().size(), m);
            EXPECT_NEAR(afc.eigenvalues()[0], 1.0, 1e-9) << "the trivial eigenvalue";
            // The order is checked from index 2, among the non-trivial eigenvalues. Index 0 stays
            // out because another eigenvalue can also be 1, and rounding could then put either of
            // the two slightly above the other.
            for (std::uint32_t k = 2; k < m; ++k) EXPECT_LE(afc.eigenvalues()[k], afc.eigenvalues()[k - 1]) << k;
            ASSERT_EQ(afc.axis_percentages().size(), axes_count);
            ASSERT_EQ(afc.cumulated_percentages().size(), axes_count);
            for (std::uint32_t k = 1; k <= axes_count; ++k) {
                // The eigenvalues keep the trivial one at index 0, while the percentages and R's
                // lists begin at axis 1. Axis 1 is thus eigenvalues()[1] but axis_percentages()[0]
                // and values[0].
                expect_relative("eigenvalue", afc.eigenvalues()[k], r.at("eigenvalues").values[k - 1]);
                expect_relative("percentage", afc.axis_percentages()[k - 1], r.at("percentages").values[k - 1]);
                // The cumulated percentages are sums that approach 100, so their tolerance is a
                // fixed 1e-9 of 100 and not relative to the value.
                EXPECT_NEAR(afc.cumulated_percentages()[k - 1], r.at("cumulated").values[k - 1], 1e-9 * 100);
            }
            // MCA gives the eigenvalues that are not 0.
            const std::vector<double>& mca = r.at("mca_eigenvalues").values;
            // The loop stops at the length of the MCA list, as the axes after it have the
            // eigenvalue 0 and no counterpart there.
            for (std::size_t k = 0; k < mca.size(); ++k)
                expect_relative("MCA eigenvalue", afc.eigenvalues()[k + 1], mca[k]);
            // The total inertia is the sum of the non-trivial eigenvalues. Counting the trivial
            // one would make it larger by 1 and lower the percentages.
            double inertia = 0;
            for (double lambda : mca) inertia += lambda;
            expect_relative("total inertia", afc.total_inertia(), inertia);
            for (std::uint32_t i = 0; i < n; ++i) EXPECT_NEAR(afc.row_masses()[i], r.at("row_masses").values[i], 1e-12);
            for (std::uint32_t j = 0; j < m; ++j)
                EXPECT_NEAR(afc.column_masses()[j], r.at("column_masses").values[j], 1e-12);

            // The axis number behind each result column: 1 to K - 1 when all axes are kept, else
            // the two chosen ones in the order they were asked for.
            std::vector<std::uint32_t> axes;
            if (mode.all) {
                for (std::uint32_t k = 1; k <= axes_count; ++k) axes.push_back(k);
            } else {
                axes = {std::uint32_t(mode.a1), std::uint32_t(mode.a2)};
            }
            // The signs come from the entity coordinates and are used again for the modality
            // coordinates. Entities and modalities must therefore be turned the same way on an
            // axis; a flip of one cloud alone fails, as it would place the two wrongly against
            // each other on a plane.
            std::vector<double> signs;
            for (std::uint32_t c = 0; c < axes.size(); ++c)
                signs.push_back(sign_against(*afc.entity_coordinates(), c, r.at("row_coord"), axes[c] - 1));
            // Contributions and qualities come from squared coordinates, so they do not depend on
            // an axis's direction and are compared with the sign 1.
            const std::vector<double> plain(axes.size(), 1.0);
            expect_matrix_near("entity coordinates", afc.entity_coordinates(), r.at("row_coord"), axes, signs);
            expect_matrix_near("modality coordinates", afc.data_coordinates(), r.at("col_coord"), axes, signs);
            expect_matrix_near("entity contributions", afc.entity_contributions(), r.at("row_contrib"), axes, plain,
                               false, 100);
            expect_matrix_near("modality contributions", afc.data_contributions(), r.at("col_contrib"), axes, plain,
                               false, 100);
            // A quality depends on the axes kept. With all axes it is a share over the whole
            // space, with two it is a share within their plane. R's two-axes tables hold just
            // those two columns, so they are read by position and not by axis number.
            if (mode.all) {
                expect_matrix_near("entity qualities", afc.entity_qualities(), r.at("row_cos2"), axes, plain);
                expect_matrix_near("modality qualities", afc.data_qualities(), r.at("col_cos2"), axes, plain);
            } else {
                expect_matrix_near("entity qualities", afc.entity_qualities(), r.at("row_cos2_23"), axes, plain, true);
                expect_matrix_near("modality qualities", afc.data_qualities(), r.at("col_cos2_23"), axes, plain, true);
            }

            // The output: one row of coordinates per individual.
            const tq_rows_view rows = s.afc->results().rows();
            ASSERT_EQ(rows.row_length(), axes.size());
            ASSERT_EQ(rows.row_count(), n);
            // Compared exactly, without a tolerance: the output rows must carry the very values of
            // the coordinate matrix, in the same column order.
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t c = 0; c < axes.size(); ++c)
                    EXPECT_EQ(rows.row(i)[c], afc.entity_coordinates()->get(i, c));
        }
    }
}

// ==================================================================== edge cases

// Two classifications of ten entities in 2 and 3 classes (M = K = 5).
const classes ten_a = {1, 2, 1, 1, 2, 2, 1, 2, 1, 2};
const classes ten_b = {1, 1, 2, 3, 3, 2, 1, 3, 2, 1};

// One run of the module and what it must leave behind. The cases name their fields, and a field
// left out keeps its default: axes 1 and 2, two-axes mode, success expected.
struct edge_case {
    const char* name;
    std::vector<classes> columns;
    std::vector<std::int32_t> labels;
    bool all = false;
    std::int32_t a1 = 1;
    std::int32_t a2 = 2;
    // May be empty. It changes the parents' plain fields after the setup has filled them, which is
    // how a case builds inputs the setup itself would not, such as a class 0 whose flag is not
    // raised.
    std::function<void(afc_setup&)> prepare;  // before the run
    bool succeeds = true;
    // On success: the axes saved after the run, the row length, the rows.
    std::int32_t saved1 = 0;
    std::int32_t saved2 = 0;
    // The number of axes kept: K - 1 in all-axes mode, 2 otherwise.
    std::uint32_t row_length = 0;
    std::uint32_t rows = 0;
    std::function<void(afc_setup&)> check;  // more, on success
};

// Reads an axis back from a freshly saved parameter tree, so it sees what a saved project would
// hold and not the value that was asked for. A missing key or one of another type gives -999,
// which no case expects, so it shows as a mismatch.
std::int32_t saved_axis(tq_mod_afc& afc, const char* key) {
    kel_owned<kel_data_tree> tree(afc.save_parameters());
    kel_data_tree* node = tree ? kel_dt_typed_child(tree.get(), key, kel_dt_integer) : nullptr;
    return node ? node->get_integer() : -999;
}

// A division by a zero mass, a zero eigenvalue or a zero inertia would leave NaN or infinity in
// one of these tables. The matrices must also exist, so this is called after a successful run.
void expect_all_finite(const tq_mod_afc& afc) {
    for (const kel_matrix* m : {afc.entity_coordinates(), afc.data_coordinates(), afc.entity_contributions(),
                                afc.data_contributions(), afc.entity_qualities(), afc.data_qualities()}) {
        ASSERT_NE(m, nullptr);
        for (double v : m->values()) ASSERT_TRUE(std::isfinite(v));
    }
    for (double v : afc.axis_percentages()) ASSERT_TRUE(std::isfinite(v));
}

// Every combination of three classifications in five classes, and one
// entity more in the classes 1, 1, 1 (M = 15). ca::ca gives the
// eigenvalues 23/65, 1/3 nine times, 21/65 twice and 0 twice (the twelve
// non-zero ones add up to (M - Q) / Q = 4, the inertia of three
// classifications whose classes are all taken). The power iteration does
// not settle on them within its steps, as on the three columns of the
// 35,000 cells in five classes, and the analysis used to fail; it succeeds
// now. The repeated values have no single axis to compare with R's, so
// their individuals and modalities are checked as a whole: on each axis
// the contributions add up to 100 (the squared coordinates weighted by the
// masses give the eigenvalue), and a quality never exceeds 1.
TEST(AfcModule, ClusteredEigenvaluesOfNearlyIndependentClassifications) {
    std::vector<classes> columns(3);
    for (std::int32_t a = 1; a <= 5; ++a)
        for (std::int32_t b = 1; b <= 5; ++b)
            for (std::int32_t c = 1; c <= 5; ++c) {
                columns[0].push_back(a);
                columns[1].push_back(b);
                columns[2].push_back(c);
            }
    // The 125 combinations alone would be perfectly balanced. The extra entity gives n = 126 and
    // makes class 1 of each classification hold 26 entities against 25 in the others, which moves
    // a few eigenvalues slightly away from 1/3.
    for (classes& column : columns) column.push_back(1);
    afc_setup s(columns, {5, 5, 5});
    ASSERT_TRUE(s.link());
    s.set_axes(true, 1, 2);
    ASSERT_TRUE(s.run());
    const tq_mod_afc& afc = *s.afc;
    ASSERT_EQ(afc.k(), 15u);
    // The expected list in decreasing order, trivial eigenvalue first: 1 + 1 + 9 + 4 = 15 values,
    // one per modality. Without the leading 1 they sum to 23/65 + 3 + 42/65 = 4.
    std::vector<double> want{1, 23.0 / 65};
    want.insert(want.end(), 9, 1.0 / 3);
    want.insert(want.end(), {21.0 / 65, 21.0 / 65, 0, 0});
    ASSERT_EQ(afc.eigenvalues().size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(afc.eigenvalues()[k], want[k], 1e-12) << k;
    EXPECT_NEAR(afc.total_inertia(), 4, 1e-12);
    // A percentage is 100 times the eigenvalue over the inertia. Here the inertia is 4, so the
    // factor is 25 and the first axis has about 8.85.
    EXPECT_NEAR(afc.axis_percentages()[0], 23.0 / 65 * 25, 1e-10);
    expect_all_finite(afc);

    const auto column_sum = [](const kel_matrix& m, std::uint32_t c) {
        double sum = 0;
        for (std::uint32_t r = 0; r < m.row_count(); ++r) sum += m.get(r, c);
        return sum;
    };
    // Column c is axis c + 1, whose eigenvalue is want[c + 1]. Columns 12 and 13 fall on the two
    // zeros at the end, where the contributions must sum to 0 instead of 100.
    for (std::uint32_t c = 0; c < 14; ++c) {
        const double whole = want[c + 1] > 0 ? 100 : 0;
        EXPECT_NEAR(column_sum(*afc.entity_contributions(), c), whole, 1e-9) << "axis " << c + 1;
        EXPECT_NEAR(column_sum(*afc.data_contributions(), c), whole, 1e-9) << "axis " << c + 1;
    }
    for (const kel_matrix* qualities : {afc.entity_qualities(), afc.data_qualities()})
        for (std::uint32_t r = 0; r < qualities->row_count(); ++r) {
            // The qualities of a row are summed over the axes, which is stricter than testing them
            // one by one. The sum does not depend on which directions were picked inside a group
            // of equal eigenvalues.
            double sum = 0;
            for (std::uint32_t c = 0; c < qualities->column_count(); ++c) sum += qualities->get(r, c);
            EXPECT_LE(sum, 1 + 1e-9) << "row " << r;
        }
}

// Runs the table of cases one by one, each on its own module. Refused inputs are checked for their
// message, accepted ones for finite results, the axes saved and the shape of the output.
TEST(AfcModule, EdgeCasesOfInputsAndAxes) {
    const std::vector<edge_case> cases = {
        {.name = "M = K = 5: four axes whose percentages sum to 100",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .all = true,
         .saved1 = 1,
         .saved2 = 2,
         .row_length = 4,
         .rows = 10,
         .check =
             [](afc_setup& s) {
                 EXPECT_EQ(s.afc->modality_count(), 5u);
                 EXPECT_EQ(s.afc->k(), 5u);
                 EXPECT_NEAR(s.afc->cumulated_percentages().back(), 100, 1e-9);
                 // Two classifications: one non-trivial axis of 0 and its
                 // results all 0.
                 EXPECT_EQ(s.afc->eigenvalues()[4], 0);
                 // Index 3 here and index 4 of the eigenvalues are both axis 4. The classes of
                 // each classification add up to the same constant column, so M - Q = 5 - 2 = 3
                 // axes carry inertia and the fourth has none. It is still kept as a column,
                 // filled with exact zeros.
                 EXPECT_EQ(s.afc->axis_percentages()[3], 0);
                 for (std::uint32_t i = 0; i < 10; ++i) {
                     EXPECT_EQ(s.afc->entity_coordinates()->get(i, 3), 0);
                     EXPECT_EQ(s.afc->entity_contributions()->get(i, 3), 0);
                     EXPECT_EQ(s.afc->entity_qualities()->get(i, 3), 0);
                 }
             }},
        {.name = "two axes: rows of two items",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .a1 = 3,
         .a2 = 1,
         .saved1 = 3,
         .saved2 = 1,
         .row_length = 2,
         .rows = 10,
         .check =
             [](afc_setup& s) {
                 // Qualities within the two axes add up to 1.
                 for (std::uint32_t i = 0; i < 10; ++i)
                     EXPECT_NEAR(s.afc->entity_qualities()->get(i, 0) + s.afc->entity_qualities()->get(i, 1), 1, 1e-12);
             }},
        {.name = "axes 3 and 3 with K = 3 become 2 and 1, saved so",
         .columns = {{1, 2, 1}, {1, 1, 2}},
         .labels = {2, 2},
         .a1 = 3,
         .a2 = 3,
         .saved1 = 2,
         .saved2 = 1,
         .row_length = 2,
         .rows = 3},
        {.name = "axis 0 becomes 1, never the trivial axis",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .a1 = 0,
         .a2 = 2,
         .saved1 = 1,
         .saved2 = 2,
         .row_length = 2,
         .rows = 10,
         .check =
             [](afc_setup& s) {
                 // Column 0 is axis 1, not the trivial constant axis.
                 double spread = 0;
                 for (std::uint32_t i = 0; i < 10; ++i) spread += std::fabs(s.afc->entity_coordinates()->get(i, 0));
                 EXPECT_GT(spread, 1);
             }},
        {.name = "a negative axis and one past K - 1 become K - 1, then differ",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .a1 = -3,
         .a2 = 9,
         .saved1 = 4,
         .saved2 = 1,
         .row_length = 2,
         .rows = 10},
        {.name = "an entity without a class is left out and flagged",
         .columns = {{1, 2, 1, 1, 2, 2, 1, 2, 1, 2}, {1, 1, 0, 3, 3, 2, 1, 3, 2, 1}},
         .labels = {2, 3},
         .all = true,
         .saved1 = 1,
         .saved2 = 2,
         .row_length = 4,
         .rows = 9,
         .check =
             [](afc_setup& s) {
                 // Entity e3 has class 0 in the second classification, which is enough to leave it
                 // out of the analysis. The flags still cover the ten map objects, while the
                 // entity count and the output rows drop to nine.
                 const bytes flags = s.flags();
                 ASSERT_EQ(flags.size(), 10u);
                 for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(flags[i] != 0, i == 2) << i;
                 EXPECT_EQ(s.afc->entity_count(), 9u);
             }},
        {.name = "a label no individual takes stays a zero column",
         .columns = {ten_a, ten_b},
         .labels = {2, 4},
         .all = true,
         .saved1 = 1,
         .saved2 = 2,
         .row_length = 5,
         .rows = 10,
         .check =
             [](afc_setup& s) {
                 // M counts the labels, 2 + 4 = 6, not the classes in use. K is then min(10, 6) =
                 // 6, which gives the row length of 5.
                 EXPECT_EQ(s.afc->modality_count(), 6u);
                 // Column 5 is the fourth label of the second classification. Its mass is 0, so
                 // coordinates and qualities that divide by the mass or by the distance would not
                 // be finite; they must be 0 instead.
                 EXPECT_EQ(s.afc->column_masses()[5], 0);
                 for (std::uint32_t c = 0; c < 5; ++c) {
                     EXPECT_EQ(s.afc->data_coordinates()->get(5, c), 0);
                     EXPECT_EQ(s.afc->data_qualities()->get(5, c), 0);
                 }
                 // A column without mass adds no inertia, so the percentages of the axes still
                 // reach 100.
                 EXPECT_NEAR(s.afc->cumulated_percentages().back(), 100, 1e-9);
             }},
        {.name = "class count unequal to the map",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .prepare = [](afc_setup& s) { s.parents[1]->class_count_override = 9; },
         .succeeds = false},
        {.name = "class 0 with a clear flag",
         .columns = {ten_a, ten_b},
         .labels = {2, 3},
         .prepare = [](afc_setup& s) { s.parents[1]->missing[4] = 0, s.parents[1]->items[4] = 0; },
         .succeeds = false},
        {.name = "class past the labels",
         .columns = {ten_a, {1, 1, 2, 3, 3, 2, 1, 4, 2, 1}},
         .labels = {2, 3},
         .succeeds = false},
        {.name = "every entity missing", .columns = {ten_a, classes(10, 0)}, .labels = {2, 3}, .succeeds = false},
        {.name = "one individual left",
         .columns = {ten_a, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         .labels = {2, 3},
         .succeeds = false},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.name);
        afc_setup s(c.columns, c.labels);
        // The parents read these fields when they compute, so the changes have to be in place
        // before the run.
        if (c.prepare) c.prepare(s);
        ASSERT_TRUE(s.link());
        s.set_axes(c.all, c.a1, c.a2);
        // Linking and loading the parameters must succeed even for bad inputs; the refusal is
        // expected from the run itself.
        const bool ok = s.run();
        ASSERT_EQ(ok, c.succeeds) << ::testing::PrintToString(messages_of(*s.afc));
        if (!ok) {
            // The refused cases share one first message, whatever the cause. The rest of the loop
            // is skipped for them, as there are no results to check.
            const std::vector<std::string> messages = messages_of(*s.afc);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.front(), "Incorrect inputs from parent modules");
            continue;
        }
        expect_all_finite(*s.afc);
        // The run corrects the axes and the corrected ones are saved. With K = 5, the axes -3 and
        // 9 both become 4, and as the two must differ the second becomes 1. With K = 3, the axes 3
        // and 3 become 2 and 2, then 2 and 1.
        EXPECT_EQ(saved_axis(*s.afc, "axis1"), c.saved1);
        EXPECT_EQ(saved_axis(*s.afc, "axis2"), c.saved2);
        const tq_rows_view rows = s.afc->results().rows();
        EXPECT_EQ(rows.row_length(), c.row_length);
        EXPECT_EQ(rows.row_count(), c.rows);
        // value_count is the length of one output row, not the number of values in the whole
        // table.
        EXPECT_EQ(s.afc->value_count, c.row_length);
        if (c.check) c.check(s);
    }
}

// ==================================================================== parameters and inputs

TEST(AfcModule, SavesItsKeysAndCountsAfterARun) {
    // No axes are set here, so the module runs with the parameters it was built with, in two-axes
    // mode.
    afc_setup s({ten_a, ten_b}, {2, 3});
    kel_owned<kel_data_tree> before(s.afc->save_parameters());
    ASSERT_TRUE(before);
    // Before a run both counts are present in the tree and are 0, so a reader finds the keys even
    // in a module that has computed nothing.
    EXPECT_EQ(kel_dt_typed_child(before.get(), "ind_nb", kel_dt_integer)->get_integer(), 0);
    EXPECT_EQ(kel_dt_typed_child(before.get(), "var_nb", kel_dt_integer)->get_integer(), 0);
    EXPECT_EQ(kel_dt_typed_child(before.get(), "all_axis", kel_dt_boolean)->get_boolean(), 0);
    ASSERT_TRUE(s.link());
    ASSERT_TRUE(s.run());
    kel_owned<kel_data_tree> after(s.afc->save_parameters());
    EXPECT_EQ(kel_dt_typed_child(after.get(), "ind_nb", kel_dt_integer)->get_integer(), 10);
    // var_nb counts the modalities, 2 + 3 = 5, and not the two classifications.
    EXPECT_EQ(kel_dt_typed_child(after.get(), "var_nb", kel_dt_integer)->get_integer(), 5);
    // A tree with other types leaves the values as they are.
    kel_owned<kel_data_tree> odd(s.afc->save_parameters());
    ASSERT_TRUE(odd->set_child_boolean("axis1", 1));
    ASSERT_TRUE(s.afc->load_parameters(odd.get()));
    EXPECT_EQ(s.afc->axis1(), 1);
    // The minimum and maximum point at the smallest and largest value.
    const tq_rows_view rows = s.afc->results().rows();
    // The extremes are searched over all the rows and columns, from starting values far outside
    // the range of the coordinates.
    double low = 1e30;
    double high = -1e30;
    for (std::uint32_t r = 0; r < rows.row_count(); ++r)
        for (double v : rows.row(r)) low = std::min(low, v), high = std::max(high, v);
    const double* values = s.afc->get_output_values();
    // The two indices start at 1 and run through the whole output array, not within one row, hence
    // the - 1.
    EXPECT_EQ(values[s.afc->minimum_index - 1], low);
    EXPECT_EQ(values[s.afc->maximum_index - 1], high);
}

TEST(AfcModule, RefusesAParentOffTheMapOrWithoutClasses) {
    {
        SCOPED_TRACE("a parent with a map of its own");
        afc_setup s({ten_a, ten_b}, {2, 3});
        // Without a map owner this parent builds its own map from its ids, with two objects. Its
        // classes, flags and labels are consistent in themselves, so what sets it apart from the
        // other inputs is the map.
        auto* other = make_in<afc_test::qualitative_parent>(s.g.get(), nullptr);
        other->ids = {"x1", "x2"};
        other->items = {1, 2};
        other->missing = {0, 0};
        other->labels = {"a", "b"};
        ASSERT_TRUE(s.link());
        // Linked after the two parents that share a map, so it is the third input: the module has
        // to compare the maps beyond the first pair.
        ASSERT_TRUE(other->link_child(s.afc));
        EXPECT_FALSE(s.run());
        EXPECT_EQ(messages_of(*s.afc).front(), "Incorrect inputs from parent modules");
    }
    {
        SCOPED_TRACE("one input only");
        // One classification with valid classes is refused too, since the analysis needs at least
        // two.
        afc_setup s({ten_a}, {2});
        ASSERT_TRUE(s.link());
        EXPECT_FALSE(s.run());
    }
    {
        SCOPED_TRACE("no input");
        // With no columns the setup creates no parent and there is nothing to link. The run must
        // end as a failure without reading a first input.
        afc_setup s({}, {});
        EXPECT_FALSE(s.run());
    }
}

}  // namespace mod_afc_test
