// The classification's trees as the module made them when the closest pair
// was found by keeping, for every active node, its closest earlier partner
// (tests/fixtures/modules/statistics/hac_trees.txt): the sons of every
// merged node, its level, centre deviation, contribution and coordinates,
// and the classes of the cuts into 2 ... 10 classes, for the five criteria
// on the county table centred and reduced, as it is, rounded to tens (many
// equal distances) and through three factor axes. Whatever way the merges
// are searched for, these trees must come out again.
//
// With OSTREL_WRITE_HAC_TREES set to a path, the test writes the file
// there instead of comparing (how the fixture was made).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "modules/statistics/cah/mod_cah.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/statistics/cah/cah_setup.h"
#include "tests/support/fixtures.h"

namespace cah_recorded_test {

using cah_test::cah_setup;
using cah_test::doubles;

constexpr std::int32_t criteria[] = {701, 702, 703, 704, 705};
constexpr const char* tables[] = {"nc", "nc_raw", "nc_tens", "pca3"};

std::vector<doubles> county_columns(bool tens) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_reference.txt"));
    const reference_section& table = cases.at(0).second.at("table");
    std::vector<doubles> columns(table.columns);
    for (std::uint32_t r = 0; r < table.rows; ++r)
        for (std::uint32_t c = 0; c < table.columns; ++c)
            columns[c].push_back(tens ? std::round(table.at(r, c) / 10) : table.at(r, c));
    return columns;
}

bool run_table(cah_setup& s, const std::string& table, std::int32_t criterion) {
    if (table == "pca3") {
        if (!s.link_through_pca()) return false;
        s.set("axis_nb", 3);
        s.set("center_matrix", 0);
    } else {
        if (!s.link()) return false;
        s.set("center_matrix", table == "nc" ? 1 : 0);
    }
    s.set("cah_type", criterion);
    return s.run();
}

// The sections of one tree: "sons" (N - 1 x 2), "level", "deviation",
// "contribution" (N - 1 each), "coordinates" (N - 1 x P), merged nodes in
// list order, and "classes" (9 x N: the class of each leaf for K = 2 ...
// 10).
reference_case sections_of(tq_mod_cah& cah) {
    kel_cah_tree& tree = cah.tree();
    const std::uint32_t n = tree.individuals();
    const std::uint32_t p = tree.variables();
    reference_case out;
    reference_section& sons = out["sons"];
    reference_section& level = out["level"];
    reference_section& deviation = out["deviation"];
    reference_section& contribution = out["contribution"];
    reference_section& coordinates = out["coordinates"];
    reference_section& classes = out["classes"];
    sons = {n - 1, 2, {}};
    level = deviation = contribution = {1, n - 1, {}};
    coordinates = {n - 1, p, {}};
    classes = {9, n, {}};
    for (std::uint32_t at = n + 1; at <= tree.size(); ++at) {
        const kel_cah_node& node = tree.at(at);
        sons.values.push_back(node.first_son);
        sons.values.push_back(node.second_son);
        level.values.push_back(node.level);
        deviation.values.push_back(node.centre_deviation);
        contribution.values.push_back(node.contribution);
    }
    for (std::uint32_t at = n + 1; at <= tree.size(); ++at)
        for (std::uint32_t i = 0; i < p; ++i) coordinates.values.push_back(tree.at(at).coordinates.at(i));
    for (std::uint32_t k = 2; k <= 10; ++k) {
        (void)tree.cut(k);
        for (const std::uint32_t c : tree.leaf_classes()) classes.values.push_back(c);
    }
    return out;
}

void write_section(std::ofstream& out, const std::string& tag, const reference_section& s, bool vector) {
    if (vector)
        out << tag << ' ' << s.values.size() << '\n';
    else
        out << tag << ' ' << s.rows << ' ' << s.columns << '\n';
    char number[40];
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        std::snprintf(number, sizeof number, "%.15g", s.values[i]);
        out << number;
        const bool line_end = vector ? i + 1 == s.values.size() : (i + 1) % s.columns == 0;
        out << (line_end ? '\n' : '\t');
    }
}

// Equal within 1e-9 of the recorded value, or of the scale where it is
// (nearly) 0.
void expect_close(const reference_section& ours, const reference_section& theirs, double scale, const char* what) {
    ASSERT_EQ(ours.values.size(), theirs.values.size()) << what;
    for (std::size_t i = 0; i < ours.values.size(); ++i) {
        const double tolerance = 1e-9 * std::max(std::fabs(theirs.values[i]), 1e-3 * scale);
        ASSERT_NEAR(ours.values[i], theirs.values[i], tolerance) << what << " item " << i;
    }
}

TEST(CahRecorded, TreesAreThoseRecorded) {
    const char* write_to = std::getenv("OSTREL_WRITE_HAC_TREES");
    std::ofstream out;
    std::vector<std::pair<std::string, reference_case>> recorded;
    if (write_to)
        out.open(write_to, std::ios::binary);
    else
        recorded = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_trees.txt"));
    std::size_t next = 0;
    for (const std::string table : tables) {
        const std::vector<doubles> columns = county_columns(table == "nc_tens");
        for (const std::int32_t criterion : criteria) {
            const std::string name = table + "_" + std::to_string(criterion);
            SCOPED_TRACE(name);
            cah_setup s(columns);
            ASSERT_TRUE(run_table(s, table, criterion)) << ::testing::PrintToString(messages_of(*s.cah));
            const reference_case ours = sections_of(*s.cah);
            if (write_to) {
                out << "case " << name << '\n';
                for (const char* tag : {"sons", "level", "deviation", "contribution", "coordinates", "classes"})
                    write_section(out, tag, ours.at(tag), ours.at(tag).rows == 1);
                continue;
            }
            ASSERT_LT(next, recorded.size());
            ASSERT_EQ(recorded[next].first, name);
            const reference_case& theirs = recorded[next++].second;
            EXPECT_EQ(ours.at("sons").values, theirs.at("sons").values);
            EXPECT_EQ(ours.at("classes").values, theirs.at("classes").values);
            const double inertia = s.cah->tree().total_inertia();
            expect_close(ours.at("level"), theirs.at("level"), inertia, "level");
            expect_close(ours.at("deviation"), theirs.at("deviation"), inertia, "deviation");
            expect_close(ours.at("contribution"), theirs.at("contribution"), 1, "contribution");
            expect_close(ours.at("coordinates"), theirs.at("coordinates"), std::sqrt(inertia), "coordinates");
        }
    }
    if (!write_to) EXPECT_EQ(next, recorded.size());
}

}  // namespace cah_recorded_test
