// What the correspondence analysis panel reads and writes without
// windows: the modality names, the grid, the plane and the results file
// (its skeleton, its charset and line ends, its numbers against R's).
#include "modules/statistics/afc/afc_panel_model.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "catalogue/catalogue_tables.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/statistics/factor/factor_panel_model.h"
#include "tests/modules/results_numbers.h"
#include "tests/modules/statistics/afc/afc_setup.h"
#include "tests/support/fixtures.h"

namespace afc_panel_model_test {

using afc_test::afc_setup;
using afc_test::classes;

const classes ten_a = {1, 2, 1, 1, 2, 2, 1, 2, 1, 2};
const classes ten_b = {1, 1, 2, 3, 3, 2, 1, 3, 2, 1};

// A run and the labels the panel reads after it.
struct panel_run {
    afc_setup s;
    tq_factor_labels labels;
    tq_afc_modalities modalities;

    panel_run(const std::vector<classes>& columns, const std::vector<std::int32_t>& counts) : s(columns, counts) {}
    void run(bool all, std::int32_t a1, std::int32_t a2) {
        ASSERT_TRUE(s.link());
        s.set_axes(all, a1, a2);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.afc));
        labels = tq_read_factor_labels(*s.afc, 0);
        modalities = tq_afc_read_modalities(*s.afc, s.afc->modality_count());
        labels.variables = modalities.names;
    }
};

TEST(AfcPanelModel, ModalitiesFollowTheColumnsParentByParent) {
    panel_run r({ten_a, ten_b}, {2, 3});
    r.run(true, 1, 2);
    EXPECT_EQ(r.modalities.names, (std::vector<std::string>{"v1 : c1", "v1 : c2", "v2 : c1", "v2 : c2", "v2 : c3"}));
    EXPECT_EQ(r.modalities.labels, (std::vector<std::string>{"c1", "c2", "c1", "c2", "c3"}));
    EXPECT_EQ(r.modalities.parent_of, (std::vector<std::uint32_t>{0, 0, 1, 1, 1}));
    // A parent without a name gives " : label".
    panel_run unnamed({ten_a, ten_b}, {2, 3});
    const kel_string empty("");
    ASSERT_TRUE(unnamed.s.parents[0]->set_name(&empty));
    unnamed.run(true, 1, 2);
    EXPECT_EQ(unnamed.modalities.names.front(), " : c1");
}

// All M eigenvalues; the percentage of axis k on row k + 1 (index k), none
// on the first row nor past K, where the eigenvalue is 0 (the solver's
// rounding never shows).
TEST(AfcPanelModel, GridListsEveryEigenvalueAndThePercentagesAfterTheTrivialOne) {
    panel_run r({{1, 2, 1}, {1, 1, 2}}, {2, 2});  // n = 3, M = 4, K = 3
    r.run(true, 1, 2);
    const tq_mod_afc& afc = *r.s.afc;
    const auto rows = tq_afc_grid_rows(afc);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, tq_short_number(afc.eigenvalues()[0]));
    EXPECT_EQ(rows[0].second, "");
    EXPECT_EQ(rows[1].second, tq_short_number(afc.axis_percentages()[0]));
    EXPECT_EQ(rows[2].second, tq_short_number(afc.axis_percentages()[1]));
    EXPECT_EQ(rows[3].first, "0");
    EXPECT_EQ(rows[3].second, "");
}

// In all-axes mode the plane takes the columns of the chosen axes.
TEST(AfcPanelModel, PlanePlacesModalitiesAndIndividualsOnTheChosenAxes) {
    panel_run r({ten_a, ten_b}, {2, 3});
    r.run(true, 1, 2);
    const tq_factor_plane_data plane = tq_afc_plane(*r.s.afc, r.labels, 3, 2);
    ASSERT_EQ(plane.variables.size(), 5u);
    ASSERT_EQ(plane.individuals.size(), 10u);
    EXPECT_EQ(plane.variables[4].id, "v2 : c3");
    EXPECT_EQ(plane.variables[4].x, r.s.afc->data_coordinates()->get(4, 2));
    EXPECT_EQ(plane.variables[4].y, r.s.afc->data_coordinates()->get(4, 1));
    EXPECT_EQ(plane.individuals[9].id, "e10");
    EXPECT_EQ(plane.individuals[9].x, r.s.afc->entity_coordinates()->get(9, 2));
}

// ==================================================================== results file

std::string temporary_folder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel-afc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Writes the lines through the file writer and reads them back; false when
// a line does not end with CR LF.
bool written_and_read(const std::vector<std::string>& lines, std::string& bytes, std::vector<std::string>& back) {
    const std::string file = temporary_folder() + "/results.txt";
    kel_path path;
    if (!path.set_native_text(file.c_str()) || !tq_write_results_lines(path, lines)) return false;
    bytes = read_bytes(file);
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
    back.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos || lf == 0 || bytes[lf - 1] != '\r') return false;
        back.push_back(bytes.substr(at, lf - 1 - at));
        at = lf + 1;
    }
    return true;
}

// Every field that is a number (alone, or after ": ") becomes "#".
std::string skeleton(const std::string& line) {
    static const std::regex number(R"(^(|.*: )-?[0-9][0-9.]*(e[-+]?[0-9]+)?$)");
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        const std::string field = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        std::smatch m;
        out += std::regex_match(field, m, number) ? m[1].str() + "#" : field;
        if (tab == std::string::npos) break;
        out += "\\t";
        start = tab + 1;
    }
    return out;
}

// The whole file of the ten entities (entity 3 without a class), axes 1
// and 2, as a skeleton: block order, headers, sums lines, empty lines. No
// number is of rounding size: the first classification has no part in
// axis 2 (its contributions 0, not 4e-28, and their sum left out).
TEST(AfcPanelModel, ResultsFileSkeleton) {
    panel_run r({ten_a, {1, 1, 0, 3, 3, 2, 1, 3, 2, 1}}, {2, 3});
    r.run(false, 1, 2);
    std::string bytes;
    std::vector<std::string> lines;
    ASSERT_TRUE(written_and_read(tq_afc_results_lines(*r.s.afc, r.labels, r.modalities), bytes, lines));
    std::vector<std::string> shape;
    for (const std::string& line : lines) shape.push_back(skeleton(line));
    results_test::expect_no_rounding_size(lines);
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); asked && std::string(asked) == "1") {
        std::ofstream out(ostrel_test::fixture_path("modules/statistics/afc_results_skeleton.txt"));
        for (const std::string& line : shape) out << line << '\n';
    }
    std::ifstream golden(ostrel_test::fixture_file("modules/statistics/afc_results_skeleton.txt"));
    ASSERT_TRUE(golden);
    std::vector<std::string> expected;
    for (std::string line; std::getline(golden, line);) expected.push_back(line);
    ASSERT_EQ(shape.size(), expected.size()) << ::testing::PrintToString(shape);
    for (std::size_t i = 0; i < shape.size(); ++i) EXPECT_EQ(shape[i], expected[i]) << "line " << i + 1;
}

// Nothing in the file is scaled, so its tables are headed in every
// language by the principal components' wording less that file's
// "(x 1000)", which the principal components keep.
TEST(AfcPanelModel, ResultsFileHeadingsNameNoScale) {
    const auto text_of = [](const kel_catalogue_table& table, const std::string& key) -> std::string {
        for (std::size_t i = 0; i < table.count; ++i)
            if (key == table.entries[i].key) return table.entries[i].text;
        return "(missing " + key + ")";
    };
    const std::string scale = " (x 1000)";
    for (const kel_catalogue_table* table : {&kel_catalogue_english, &kel_catalogue_french, &kel_catalogue_portuguese})
        for (const char* twin :
             {"ind_coord", "ind_contrib", "ind_rep_qual", "var_coord", "var_contrib", "var_rep_qual"}) {
            const std::string scaled = text_of(*table, twin);
            ASSERT_GT(scaled.size(), scale.size()) << twin;
            EXPECT_EQ(scaled.substr(scaled.size() - scale.size()), scale) << twin;
            EXPECT_EQ(text_of(*table, std::string("afc_") + twin), scaled.substr(0, scaled.size() - scale.size()))
                << twin;
        }
}

// The nc classes, all axes: cp1252, the numbers R's, the weights summing
// to 100 and each block of sums giving its classification's contribution.
TEST(AfcPanelModel, ResultsFileNumbersAreRs) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/ca_reference.txt"));
    const reference_case& ref = cases.at(1).second;
    panel_run r(afc_test::columns_of(ref.at("classes")), afc_test::labels_of(ref.at("labels")));
    kel_string accented;
    ASSERT_TRUE(accented.set_utf8("NWBIR74é"));
    ASSERT_TRUE(r.s.parents[2]->set_name(&accented));
    r.s.parents[2]->labels[0] = "très bas";
    r.run(true, 1, 2);
    const tq_mod_afc& afc = *r.s.afc;
    std::string bytes;
    std::vector<std::string> lines;
    ASSERT_TRUE(written_and_read(tq_afc_results_lines(afc, r.labels, r.modalities), bytes, lines));
    EXPECT_NE(bytes.find("\ttr\xE8s bas\t"), std::string::npos) << "Windows-1252";
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    results_test::expect_no_rounding_size(lines);

    const auto block = [&](const char* key) {
        const auto at = std::find(lines.begin(), lines.end(), kel_message_utf8(key));
        EXPECT_NE(at, lines.end()) << key;
        return at;
    };
    // Eigenvalues: the K - 1 = 11 non-trivial ones.
    auto at = block("prop_values");
    for (std::uint32_t k = 0; k < 11; ++k) {
        const std::vector<std::string> f = fields_of(*(at + 2 + k));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_NEAR(std::stod(f[1]), ref.at("eigenvalues").values[k], 1e-5);
    }
    EXPECT_EQ(*(at + 13), "");
    // Coordinates of the counties (up to the axis's sign) and their weights.
    at = block("afc_ind_coord");
    ASSERT_EQ(fields_of(*(at + 2)).size(), 13u);
    std::vector<double> signs(11, 1);
    for (std::uint32_t k = 0; k < 11; ++k) {
        double dot = 0;
        for (std::uint32_t i = 0; i < 100; ++i)
            dot += std::stod(fields_of(*(at + 3 + i))[2 + k]) * ref.at("row_coord").at(i, k);
        signs[k] = dot < 0 ? -1 : 1;
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
        const std::vector<std::string> f = fields_of(*(at + 3 + i));
        ASSERT_EQ(f[1], "e" + std::to_string(i + 1));
        for (std::uint32_t k = 0; k < 11; ++k)
            EXPECT_NEAR(signs[k] * std::stod(f[2 + k]), ref.at("row_coord").at(i, k), 1e-5);
    }
    at = block("ind_weight");
    for (std::uint32_t i = 0; i < 100; ++i)
        EXPECT_NEAR(std::stod(fields_of(*(at + 3 + i))[2]), ref.at("row_masses").values[i] * 100, 1e-5);
    // Modality weights: they sum to 100.
    at = block("var_weight");
    double weights = 0;
    for (std::uint32_t j = 0; j < 12; ++j) {
        const double w = std::stod(fields_of(*(at + 3 + j))[2]);
        EXPECT_NEAR(w, ref.at("column_masses").values[j] * 100, 1e-5);
        weights += w;
    }
    EXPECT_NEAR(weights, 100, 1e-5);
    // Contributions: R's, and each sums line after a classification holds
    // the sum of its modalities' contributions on every axis.
    at = block("afc_var_contrib");
    EXPECT_EQ(*(at + 3), "\t") << "the sums line before the first classification";
    const std::uint32_t firsts[] = {0, 3, 7, 12};
    std::uint32_t line = 4;
    for (std::uint32_t q = 0; q < 3; ++q) {
        std::vector<double> sums(11, 0);
        for (std::uint32_t j = firsts[q]; j < firsts[q + 1]; ++j, ++line) {
            const std::vector<std::string> f = fields_of(*(at + line));
            ASSERT_EQ(f.size(), 13u) << j;
            for (std::uint32_t k = 0; k < 11; ++k) {
                // Percentages in the short form (7 digits): 1e-5 of a whole.
                EXPECT_NEAR(std::stod(f[2 + k]), ref.at("col_contrib").at(j, k), 1e-3);
                sums[k] += std::stod(f[2 + k]);
            }
        }
        const std::vector<std::string> f = fields_of(*(at + line++));
        // Two axes of 0 are left out of the sums.
        ASSERT_EQ(f.size(), 11u) << q;
        EXPECT_EQ(f[1], "Total");
        for (std::uint32_t k = 0; k < 9; ++k) EXPECT_NEAR(std::stod(f[2 + k]), sums[k], 1e-4) << q << " " << k;
    }
    EXPECT_EQ(*(at + line), "");
}

// Nine entities in two groups that share no class: besides the trivial
// axis a second eigenvalue is 1. The axes come by decreasing eigenvalue,
// as R's, and what the panel shows of an axis is that axis's: the grid's
// rows, the plane of axes 1 and 2 in all-axes mode and in two-axes mode,
// the results file's eigenvalues and coordinates.
TEST(AfcPanelModel, AxesComeByDecreasingEigenvalueEverywhere) {
    const auto cases = read_reference_cases(ostrel_test::fixture_file("modules/statistics/ca_reference.txt"));
    ASSERT_EQ(cases.size(), 3u);
    ASSERT_EQ(cases.at(2).first, "blocks");
    const reference_case& ref = cases.at(2).second;
    const std::vector<double>& lambda = ref.at("eigenvalues").values;
    const reference_section& rows = ref.at("row_coord");
    const reference_section& columns = ref.at("col_coord");
    const auto sign_of = [](const std::vector<double>& ours, const reference_section& theirs, std::uint32_t k) {
        double dot = 0;
        for (std::uint32_t r = 0; r < theirs.rows; ++r) dot += ours[r] * theirs.at(r, k);
        return dot < 0 ? -1.0 : 1.0;
    };
    // The points' coordinates against R's axes k1 and k2.
    const auto expect_plane = [&](const tq_factor_plane_data& plane, std::uint32_t k1, std::uint32_t k2) {
        ASSERT_EQ(plane.individuals.size(), rows.rows);
        ASSERT_EQ(plane.variables.size(), columns.rows);
        std::vector<double> x, y, cx, cy;
        for (const tq_factor_point& p : plane.individuals) x.push_back(p.x), y.push_back(p.y);
        for (const tq_factor_point& p : plane.variables) cx.push_back(p.x), cy.push_back(p.y);
        const double sx = sign_of(x, rows, k1), sy = sign_of(y, rows, k2);
        for (std::uint32_t i = 0; i < rows.rows; ++i) {
            EXPECT_NEAR(sx * x[i], rows.at(i, k1), 1e-9) << "individual " << i;
            EXPECT_NEAR(sy * y[i], rows.at(i, k2), 1e-9) << "individual " << i;
        }
        for (std::uint32_t j = 0; j < columns.rows; ++j) {
            EXPECT_NEAR(sx * cx[j], columns.at(j, k1), 1e-9) << "modality " << j;
            EXPECT_NEAR(sy * cy[j], columns.at(j, k2), 1e-9) << "modality " << j;
        }
    };

    panel_run all(afc_test::columns_of(ref.at("classes")), afc_test::labels_of(ref.at("labels")));
    all.run(true, 1, 2);
    const tq_mod_afc& afc = *all.s.afc;
    ASSERT_EQ(afc.k(), 9u);
    for (std::uint32_t k = 1; k < 8; ++k) EXPECT_LE(afc.eigenvalues()[k + 1], afc.eigenvalues()[k]) << "axis " << k;
    const auto grid = tq_afc_grid_rows(afc);
    ASSERT_EQ(grid.size(), 11u);
    for (std::uint32_t k = 1; k <= 8; ++k) {
        EXPECT_NEAR(std::stod(grid[k].first), lambda[k - 1], 1e-6) << "grid row of axis " << k;
        EXPECT_NEAR(std::stod(grid[k].second), ref.at("percentages").values[k - 1], 1e-4) << "axis " << k;
    }
    expect_plane(tq_afc_plane(afc, all.labels, 1, 2), 0, 1);
    expect_plane(tq_afc_plane(afc, all.labels, 3, 2), 2, 1);

    std::string bytes;
    std::vector<std::string> lines;
    ASSERT_TRUE(written_and_read(tq_afc_results_lines(afc, all.labels, all.modalities), bytes, lines));
    auto at = std::find(lines.begin(), lines.end(), kel_message_utf8("prop_values"));
    ASSERT_NE(at, lines.end());
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_NEAR(std::stod(fields_of(*(at + 2 + k))[1]), lambda[k], 1e-6) << k;
    at = std::find(lines.begin(), lines.end(), kel_message_utf8("afc_ind_coord"));
    ASSERT_NE(at, lines.end());
    for (std::uint32_t k = 0; k < 6; ++k) {
        std::vector<double> written;
        for (std::uint32_t i = 0; i < rows.rows; ++i) written.push_back(std::stod(fields_of(*(at + 3 + i))[2 + k]));
        const double sign = sign_of(written, rows, k);
        for (std::uint32_t i = 0; i < rows.rows; ++i)
            EXPECT_NEAR(sign * written[i], rows.at(i, k), 1e-6) << "axis " << k + 1 << " individual " << i;
    }

    panel_run two(afc_test::columns_of(ref.at("classes")), afc_test::labels_of(ref.at("labels")));
    two.run(false, 1, 2);
    expect_plane(tq_afc_plane(*two.s.afc, two.labels, 1, 2), 0, 1);
}

}  // namespace afc_panel_model_test
