// The classification report of the North Carolina counties (Ward, four
// classes), written and read back: its blocks, headers and columns, its
// line ends and charset, and its numbers against R's
// (tests/fixtures/modules/statistics/make_hac_reference.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "modules/statistics/cah/cah_report.h"
#include "modules/statistics/cah/mod_cah.h"
#include "modules/statistics/factor/factor_labels.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/results_numbers.h"
#include "tests/modules/statistics/cah/cah_setup.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace cah_report_test {

using cah_test::bytes;
using cah_test::cah_setup;
using cah_test::doubles;

std::vector<doubles> columns_of(const reference_section& table) {
    std::vector<doubles> columns(table.columns);
    for (std::uint32_t r = 0; r < table.rows; ++r)
        for (std::uint32_t c = 0; c < table.columns; ++c) columns[c].push_back(table.at(r, c));
    return columns;
}

using results_test::tab_fields;

std::string text(const char* key) { return kel_message_utf8(key); }

// The lines of the file, false in `crlf` when a line does not end in CR LF.
std::vector<std::string> lines_of(const std::string& bytes_read, bool& crlf) {
    std::vector<std::string> lines;
    crlf = true;
    std::size_t at = 0;
    while (at < bytes_read.size()) {
        const std::size_t lf = bytes_read.find('\n', at);
        if (lf == std::string::npos || lf == 0 || bytes_read[lf - 1] != '\r') {
            crlf = false;
            break;
        }
        lines.push_back(bytes_read.substr(at, lf - 1 - at));
        at = lf + 1;
    }
    return lines;
}

std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    ADD_FAILURE() << "no line \"" << line << "\"";
    return lines.size();
}

struct nc_report : ::testing::Test {
    reference_case r =
        read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_reference.txt")).at(0).second;
};

TEST_F(nc_report, WardFourClassesReadBack) {
    // The first county loses its second value: it is listed apart.
    cah_setup s(columns_of(r.at("table")), {{}, {1}});
    const char* names[] = {"BIR74", "SID74", "NWBIR74", "BIR79", "SID79", "NWBIR79\xC3\xA9"};
    for (std::size_t k = 0; k < s.parents.size(); ++k) {
        kel_string name;
        ASSERT_TRUE(name.set_utf8(names[k]));
        ASSERT_TRUE(s.parents[k]->set_name(&name));
    }
    ASSERT_TRUE(s.link());
    s.set("class_nb", 4);
    ASSERT_TRUE(s.run());
    const std::uint32_t n = 99;
    ASSERT_EQ(s.cah->tree().individuals(), n);

    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("report.txt").c_str()));
    ASSERT_TRUE(tq_write_results_lines(path, tq_cah_report_lines(*s.cah, {4, true, 4, false})));
    const std::string bytes_read = read_bytes(folder.file("report.txt"));
    EXPECT_NE(bytes_read.find("NWBIR79\xE9"), std::string::npos) << "Windows-1252";
    bool crlf = false;
    const std::vector<std::string> lines = lines_of(bytes_read, crlf);
    ASSERT_TRUE(crlf);

    // The choices and the unavailable county.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], text("cah_user_choice"));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "\t" + text("uid_tqcah_type") + "\t\t" + text("uid_tqcah_delta"));
    EXPECT_EQ(lines[3], "\t" + text("cah_center_matrix"));
    EXPECT_EQ(lines[4], "\t" + text("uid_tqcah_class_nb_lab") + "\t\t4");
    EXPECT_EQ(lines[7], text("unavail_id_list"));
    EXPECT_EQ(lines[9], "\te1");
    ASSERT_EQ(tab_fields(lines[12]).size(), 3u);
    EXPECT_EQ(tab_fields(lines[12])[0], text("cah_inertia"));

    // The hierarchy of classes: every node, root first.
    const std::size_t classes_at = index_of(lines, text("cah_hierarchie_classes"));
    ASSERT_LT(classes_at + 3 + 2 * n - 1, lines.size());
    EXPECT_EQ(lines[classes_at + 2], "\t" + text("cah_class_number") + "\t" + text("cah_node") + "\t" +
                                         text("cah_son1") + "\t" + text("cah_son2") + "\t" + text("cah_leaf_nb") +
                                         "\t" + text("cah_id"));
    std::vector<std::string> classes_seen;
    for (std::uint32_t k = 0; k < 2 * n - 1; ++k) {
        const std::vector<std::string> f = tab_fields(lines[classes_at + 3 + k]);
        ASSERT_EQ(f.size(), 7u) << k;
        const std::uint32_t position = 2 * n - 1 - k;
        EXPECT_EQ(f[2], std::to_string(position));
        if (f[1] != "---") classes_seen.push_back(f[1]);
        const kel_cah_node& node = s.cah->tree().at(position);
        EXPECT_EQ(f[5], std::to_string(node.element_count()));
        if (position <= n) {
            EXPECT_EQ(f[3], "---");
            EXPECT_EQ(f[4], "---");
            EXPECT_EQ(f[6], "e" + std::to_string(position + 1) + "  ") << "the county of the leaf";
        }
    }
    std::sort(classes_seen.begin(), classes_seen.end());
    EXPECT_EQ(classes_seen, (std::vector<std::string>{"1", "2", "3", "4"}));

    // The hierarchy parameters: Ward has no scaled column; the levels are
    // R's.
    const std::size_t param_at = index_of(lines, text("cah_hierarchie_param"));
    EXPECT_EQ(lines[param_at + 2], "\t" + text("cah_node") + "\t" + text("cah_son_dist") + "\t" +
                                       text("cah_inert_rate") + "\t" + text("cah_sum_inert_rate"));
    // R's levels are those of all 100 counties: only the skeleton and the
    // sums are compared on the 99.
    for (std::uint32_t k = 0; k < n - 1; ++k) {
        const std::vector<std::string> f = tab_fields(lines[param_at + 3 + k]);
        ASSERT_EQ(f.size(), 5u) << k;
        EXPECT_EQ(f[1], std::to_string(2 * n - 1 - k));
    }
    const std::vector<std::string> last = tab_fields(lines[param_at + 3 + n - 2]);
    EXPECT_NEAR(std::stod(last[4]), 1000, 1e-6) << "the cumulative rates reach 1000";

    // The interpretation helps: one column per variable, titled by its
    // parent.
    const std::size_t help_at = index_of(lines, text("cah_interpretation_help"));
    const std::vector<std::string> header = tab_fields(lines[help_at + 2]);
    ASSERT_EQ(header.size(), 6u + 6u);
    EXPECT_EQ(header[6], "BIR74");
    ASSERT_EQ(lines.size(), help_at + 3 + 2 * n - 1);
    for (std::uint32_t k = 0; k < 2 * n - 1; ++k) EXPECT_EQ(tab_fields(lines[help_at + 3 + k]).size(), 12u) << k;
    // The root: weight 1000, its coordinates the centre (0).
    const std::vector<std::string> root = tab_fields(lines[help_at + 3]);
    EXPECT_NEAR(std::stod(root[3]), 1000, 1e-9);
    EXPECT_NEAR(std::stod(root[6]), 0, 1e-9);
}

// Every county: the total inertia and the merge levels (times 1000) are R's.
TEST_F(nc_report, NumbersAreRsAndFactorAxesAreTitledAxisK) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/hac_reference.txt"));
    for (const bool factor : {false, true}) {
        SCOPED_TRACE(factor ? "through the analysis" : "the columns");
        const reference_case& c = cases.at(factor ? 1 : 0).second;
        cah_setup s(columns_of(c.at("table")));
        if (factor) {
            ASSERT_TRUE(s.link_through_pca());
            s.set("axis_nb", 3);
            s.set("center_matrix", 0);
        } else {
            ASSERT_TRUE(s.link());
        }
        s.set("class_nb", 4);
        ASSERT_TRUE(s.run());
        const std::vector<std::string> lines = tq_cah_report_lines(*s.cah, {4, !factor, 4, factor});
        const double inertia = c.at("inertia").values[0];
        bool found = false;
        for (const std::string& line : lines) {
            const std::vector<std::string> f = tab_fields(line);
            if (f.size() == 3 && f[0] == text("cah_inertia")) {
                EXPECT_NEAR(std::stod(f[2]), inertia, 1e-6 + 5e-6 * inertia);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        const std::size_t param_at = index_of(lines, text("cah_hierarchie_param"));
        const reference_section& levels = c.at("level_705");
        for (std::uint32_t k = 0; k < 99; ++k) {
            const std::vector<std::string> f = tab_fields(lines[param_at + 3 + k]);
            const double theirs = levels.values[98 - k] * 1000;
            // The short form keeps six significant digits.
            EXPECT_NEAR(std::stod(f[2]), theirs, 1e-6 + 5e-6 * std::fabs(theirs)) << k;
        }
        const std::size_t help_at = index_of(lines, text("cah_interpretation_help"));
        const std::vector<std::string> header = tab_fields(lines[help_at + 2]);
        if (factor) {
            ASSERT_EQ(header.size(), 9u);
            EXPECT_EQ(header[6], text("axis") + "1");
            EXPECT_EQ(header[8], text("axis") + "3");
        } else {
            EXPECT_EQ(header.size(), 12u);
        }
    }
}

// Other criteria scale the cumulative rates to 1000 in a fifth column.
TEST(CahReport, OtherCriteriaAddTheScaledColumn) {
    cah_setup s({{0, 1, 3, 7}});
    ASSERT_TRUE(s.link());
    s.set("cah_type", 702);
    ASSERT_TRUE(s.run());
    const std::vector<std::string> lines = tq_cah_report_lines(*s.cah, {1, true, 6, false});
    const std::size_t param_at = index_of(lines, text("cah_hierarchie_param"));
    EXPECT_EQ(tab_fields(lines[param_at + 2]).size(), 6u);
    EXPECT_EQ(tab_fields(lines[param_at + 2])[5], text("cah_sum_mill_inert_rate"));
    const std::vector<std::string> first_merge = tab_fields(lines[param_at + 5]);
    ASSERT_EQ(first_merge.size(), 6u);
    EXPECT_NEAR(std::stod(first_merge[5]), 1000, 1e-9);
}

// Ten countries: income per head, life expectancy and population, in
// units a table of countries gives them.
const std::vector<doubles> countries = {
    {1045.3, 2210.7, 870.45, 15320.9, 42870.2, 9810.6, 530.25, 23711.8, 3307.15, 61042.4},
    {61.2, 67.9, 58.35, 74.1, 81.6, 72.45, 55.8, 77.3, 69.05, 82.7},
    {12.3e6, 203.6e6, 45.1e6, 9.7e6, 66.9e6, 127.2e6, 18.4e6, 5.3e6, 32.8e6, 8.6e6}};

// The classification of the countries, by each criterion, over the columns
// centred and reduced or as they are, and over the coordinates of their
// principal components: the root holds every country, so its centre is
// the mean and its line of the interpretation helps reads 0 for its
// contribution, its deviation and every coordinate (centred data: the
// mean is 0; the columns as they are: each coordinate is the mean less
// the mean). No number of the report is of rounding size, and a second
// compute of the same data writes the same report.
TEST(CahReport, TheRootReadsZeroAndNoNumberIsOfRoundingSize) {
    enum class source { centred, raw, components };
    for (const source from : {source::centred, source::raw, source::components})
        for (const std::int32_t criterion : {701, 702, 703, 704, 705}) {
            SCOPED_TRACE(std::to_string(criterion) + (from == source::centred ? " centred"
                                                      : from == source::raw   ? " as they are"
                                                                              : " over the components"));
            cah_setup s(countries);
            const bool factor = from == source::components;
            ASSERT_TRUE(factor ? s.link_through_pca() : s.link());
            if (factor) s.set("axis_nb", 3);
            s.set("center_matrix", from == source::centred ? 1 : 0);
            s.set("cah_type", criterion);
            s.set("class_nb", 6);
            ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cah));
            const tq_cah_report_choices choices{criterion - 701, from == source::centred, 6, factor};
            const std::vector<std::string> lines = tq_cah_report_lines(*s.cah, choices);
            results_test::expect_no_rounding_size(lines);

            const std::size_t help_at = index_of(lines, text("cah_interpretation_help"));
            ASSERT_LT(help_at + 3, lines.size());
            const std::vector<std::string> root = tab_fields(lines[help_at + 3]);
            ASSERT_EQ(root.size(), 9u);
            EXPECT_EQ(root[2], "19");
            EXPECT_EQ(root[3], "1000") << "weight";
            for (std::size_t f = 4; f < root.size(); ++f) EXPECT_EQ(root[f], "0") << "field " << f;

            ASSERT_TRUE(s.run());
            EXPECT_EQ(tq_cah_report_lines(*s.cah, choices), lines);
        }
}

}  // namespace cah_report_test
