// The principal component analysis panel without windows: its axis checks,
// its two charts, the labels it reads from the module and the results file
// read back (against R for the numbers).
#include "modules/statistics/acp/acp_panel_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vrect.h"
#include "modules/statistics/factor/factor_charts.h"
#include "modules/statistics/factor/factor_panel_model.h"
#include "tests/modules/results_numbers.h"
#include "tests/modules/statistics/acp/acp_setup.h"
#include "tests/support/fixtures.h"

namespace acp_panel_model_test {

using acp_test::acp_setup;
using acp_test::bytes;
using acp_test::columns_of;
using acp_test::doubles;

using keys = std::vector<std::string>;

// A chart list that deletes its objects.
struct owned_chart : kel_vect_list {
    ~owned_chart() override { delete_all(); }
};

keys as_keys(const std::vector<const char*>& in) { return keys(in.begin(), in.end()); }

// Whole-text integers; after a run only, within 1 ... p and different.
TEST(AcpPanelModel, AxisChecks) {
    struct check_case {
        bool computed;
        const char* a1;
        const char* a2;
        keys failed;
    };
    const check_case cases[] = {
        {false, "abc", "", {}},
        {true, "1", "3", {}},
        {true, " 3 ", "1", {}},
        {true, "3x", "2", {"axis_not_integer"}},
        {true, "abc", "5", {"axis_not_integer", "incorrect_axis_values"}},
        {true, "0", "2", {"incorrect_axis_values"}},
        {true, "1", "5", {"incorrect_axis_values"}},
        {true, "2", "2", {"axis_not_different"}},
        {true, "5", "5", {"incorrect_axis_values", "incorrect_axis_values", "axis_not_different"}},
    };
    for (const check_case& c : cases) {
        EXPECT_EQ(as_keys(tq_factor_check_axes(c.computed, 4, c.a1, c.a2)), c.failed) << c.a1 << " / " << c.a2;
    }
    std::int32_t axis = 7;
    EXPECT_FALSE(tq_factor_read_axis("3x", axis));
    EXPECT_EQ(axis, 7) << "no integer, no change";
    EXPECT_TRUE(tq_factor_read_axis("-2", axis));
    EXPECT_EQ(axis, -2);
}

std::vector<kel_vect_object*> objects_of(kel_vect_list& list) {
    std::vector<kel_vect_object*> out;
    for (kel_list_node* n = list.first_node(); n; n = list.next_node(n))
        out.push_back(kel_list_item<kel_vect_object>(n));
    return out;
}

// p = 2: two bars a third of the bar area high each, one gap; the largest
// on top, as long as the scale; a view nine times wider than high (less
// the margin) draws nothing.
TEST(AcpPanelModel, EigenvalueBars) {
    const double eigenvalues[] = {1.5, 0.5};
    owned_chart chart;
    tq_factor_bar_frame frame;
    ASSERT_TRUE(tq_build_eigenvalue_chart(eigenvalues, 220, 100, chart, frame));
    const double d = 1000.0 * 100 / 200;
    EXPECT_DOUBLE_EQ(frame.extent.max.y, d);
    EXPECT_DOUBLE_EQ(frame.device_area.max.x, 200);
    std::vector<kel_vrect*> bars;
    for (kel_vect_object* o : objects_of(chart))
        if (auto* bar = dynamic_cast<kel_vrect*>(o)) bars.push_back(bar);
    ASSERT_EQ(bars.size(), 2u);
    const double h = 0.9 * d - 100;
    const kel_bounds low = bars[0]->inner_bounds();
    const kel_bounds high = bars[1]->inner_bounds();
    EXPECT_NEAR(low.max.y - low.min.y, h / 3, 1e-9);
    EXPECT_NEAR(high.max.y - high.min.y, h / 3, 1e-9);
    EXPECT_NEAR(low.min.y, 100, 1e-9);
    EXPECT_NEAR(high.min.y - low.max.y, h / 3, 1e-9) << "one gap between";
    EXPECT_NEAR(high.max.y, 0.9 * d, 1e-9);
    EXPECT_NEAR(high.max.x - high.min.x, 925, 1e-9) << "the first eigenvalue on top, full length";
    EXPECT_NEAR(low.max.x - low.min.x, 925.0 / 3, 1e-9);
    EXPECT_EQ(utf8(bars[1]->get_id()->text), kel_message_utf8("prop_val") + "1");

    owned_chart flat;
    EXPECT_FALSE(tq_build_eigenvalue_chart(eigenvalues, 920, 100, flat, frame)) << "0.9 d = 100";
    EXPECT_FALSE(tq_build_eigenvalue_chart(eigenvalues, 20, 100, flat, frame));
    EXPECT_EQ(flat.count(), 0u);
}

// Shared scales, the middle for a single x value, the axis labels.
TEST(AcpPanelModel, FactorPlanePlacesBothSetsOnOneScale) {
    tq_factor_plane_data data;
    data.axis1 = 1;
    data.axis2 = 3;
    data.variables = {{0.5, -1, "v", ""}};
    data.individuals = {{0.5, 3, "e1", "one"}, {0.5, 1, "e2", "two"}};
    owned_chart chart;
    tq_build_factor_plane(data, chart);
    std::vector<kel_vpoint*> points;
    std::vector<std::string> texts;
    for (kel_vect_object* o : objects_of(chart)) {
        if (auto* point = dynamic_cast<kel_vpoint*>(o)) points.push_back(point);
    }
    ASSERT_EQ(points.size(), 3u);
    const double ys[] = {25, 950, 25 + 2 * 925.0 / 4};
    for (std::size_t k = 0; k < 3; ++k) {
        const kel_vector at = points[k]->get_anchor_point();
        EXPECT_NEAR(at.x, 487.5, 1e-9) << "one x value: the middle";
        EXPECT_NEAR(at.y, ys[k], 1e-9);
    }
    EXPECT_EQ(utf8(points[1]->get_id()->text), "e1");
    EXPECT_EQ(utf8(points[1]->get_name()->text), "one");
}

// The caption under the plane names the colours of its points: the
// entities red, the variables ("data") blue.
TEST(AcpPanelModel, FactorPlaneColoursAreTheCaptions) {
    ASSERT_EQ(kel_message_utf8("uid_tqacp_plane_lab"), "Red : entities ; Blue : data");
    tq_factor_plane_data data;
    data.axis1 = 1;
    data.axis2 = 2;
    data.variables = {{0.5, -1, "v", ""}};
    data.individuals = {{0.25, 3, "e1", "one"}};
    owned_chart chart;
    tq_build_factor_plane(data, chart);
    std::vector<const kel_color*> fills;
    for (kel_vect_object* o : objects_of(chart))
        if (auto* point = dynamic_cast<kel_vpoint*>(o)) fills.push_back(point->get_fill_color()->color);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0], kel_color_blue) << "the variable";
    EXPECT_EQ(fills[1], kel_color_pool_get_rgb(255, 0, 0)) << "the entity";
}

// ---- the module's results

struct nc_run {
    reference_case r;
    acp_setup s;
    tq_factor_labels labels;

    // The nc table, axes 1 and 3; the first county's value of the second
    // input taken away when asked.
    nc_run(bool one_missing)
        : r(read_reference_cases(ostrel_test::fixture_file("modules/statistics/pca_reference.txt")).at(1).second),
          s(columns_of(r.at("table")), one_missing ? std::vector<bytes>{{}, {1}} : std::vector<bytes>{}) {}

    void run() {
        const char* names[] = {"BIR74", "SID74", "NWBIR74", "BIR79", "SID79", "NWBIR79é"};
        for (std::size_t k = 0; k < s.parents.size(); ++k) {
            kel_string name;
            ASSERT_TRUE(name.set_utf8(names[k]));
            ASSERT_TRUE(s.parents[k]->set_name(&name));
        }
        ASSERT_TRUE(s.link());
        s.set_axes(false, 1, 3);
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.acp));
        labels = tq_read_factor_labels(*s.acp, s.acp->data_count());
    }
};

std::string temporary_folder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel-acp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> split_lines(const std::string& text, bool& only_crlf) {
    std::vector<std::string> lines;
    only_crlf = true;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos || lf == 0 || text[lf - 1] != '\r') {
            only_crlf = false;
            break;
        }
        lines.push_back(text.substr(at, lf - 1 - at));
        at = lf + 1;
    }
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Labels line up with the matrices; the file holds its blocks in order,
// cp1252 with CR LF; the numbers agree with R and the module's matrices
// are left as they were.
TEST(AcpPanelModel, ResultsFileReadBack) {
    nc_run nc(true);
    nc.run();
    tq_mod_acp& acp = *nc.s.acp;
    ASSERT_EQ(nc.labels.variables.size(), 6u);
    ASSERT_EQ(nc.labels.identifiers.size(), 99u);
    EXPECT_EQ(nc.labels.identifiers.front(), "e2");
    EXPECT_EQ(nc.labels.unavailable_ids, (std::vector<std::string>{"e1"}));
    const std::vector<double> before(acp.entity_coordinates()->values().begin(),
                                     acp.entity_coordinates()->values().end());

    const std::string file = temporary_folder() + "/results.txt";
    kel_path path;
    ASSERT_TRUE(path.set_native_text(file.c_str()));
    ASSERT_TRUE(tq_write_results_lines(path, tq_acp_results_lines(acp, nc.labels)));
    const std::vector<double> after(acp.entity_coordinates()->values().begin(),
                                    acp.entity_coordinates()->values().end());
    EXPECT_EQ(before, after) << "scaled while writing only";

    const std::string bytes_read = read_bytes(file);
    bool only_crlf = false;
    const std::vector<std::string> lines = split_lines(bytes_read, only_crlf);
    EXPECT_TRUE(only_crlf);
    EXPECT_NE(bytes_read.find("NWBIR79\xE9"), std::string::npos) << "Windows-1252";

    // The skeleton: the block titles (lines without a leading tab), in order.
    std::vector<std::string> titles;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] != '\t') titles.push_back(line);
    std::vector<std::string> expected;
    for (const char* key : {"unavail_id_list", "cent_reduc_matrix", "prop_values", "prop_vectors", "inertie",
                            "hierarchie", "sum_hierarchie", "infos"})
        expected.push_back(kel_message_utf8(key));
    expected.push_back(kel_message_utf8("choosen_axis") + "1" + kel_message_utf8("and") + "3");
    for (const char* key : {"ind_coord", "ind_contrib", "ind_rep_qual", "sum_ind_rep_qual", "ind_part", "ind_weight",
                            "var_coord", "var_contrib", "var_rep_qual", "sum_var_rep_qual", "var_part", "var_weight"})
        expected.push_back(kel_message_utf8(key));
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(lines[2], "\te1");
    // The headings of the matrices written times 1000 say so.
    for (const char* heading :
         {"Coordinates of the entities (x 1000)", "Contributions of the entities (x 1000)",
          "Representation qualities of the entities (x 1000)",
          "Cumulative representation qualities of the entities (x 1000)", "Coordinates of the data (x 1000)",
          "Contributions of the data (x 1000)", "Representation qualities of the data (x 1000)",
          "Cumulative representation qualities of the data (x 1000)"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), heading), titles.end()) << heading;

    // The coordinates, times 1000, against R's over the same 99 counties
    // (R's table has all 100: the module's are rows 2 ... 100 of a run on
    // those, so compare with a run of the module on all of them instead).
    const auto title_at = std::find(lines.begin(), lines.end(), kel_message_utf8("ind_coord"));
    ASSERT_NE(title_at, lines.end());
    ASSERT_EQ(*(title_at + 2), "\tIdentifiers\taxis1\taxis3");
    for (std::uint32_t i = 0; i < 99; ++i) {
        const std::vector<std::string> f = fields_of(*(title_at + 3 + i));
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[1], nc.labels.identifiers[i]);
        EXPECT_NEAR(std::stod(f[2]) / 1000, acp.entity_coordinates()->get(i, 0), 1e-6);
        EXPECT_NEAR(std::stod(f[3]) / 1000, acp.entity_coordinates()->get(i, 1), 1e-6);
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

// All 100 counties: the file's numbers are R's within 1e-6.
TEST(AcpPanelModel, ResultsFileNumbersAreRs) {
    nc_run nc(false);
    nc.run();
    const std::vector<std::string> lines = tq_acp_results_lines(*nc.s.acp, nc.labels);
    results_test::expect_no_rounding_size(lines);
    const auto title_at = std::find(lines.begin(), lines.end(), kel_message_utf8("ind_coord"));
    ASSERT_NE(title_at, lines.end());
    const reference_section& theirs = nc.r.at("ind_coord");
    for (int c = 0; c < 2; ++c) {
        const std::uint32_t axis = c == 0 ? 0 : 2;
        double dot = 0;
        for (std::uint32_t i = 0; i < 100; ++i) dot += nc.s.acp->entity_coordinates()->get(i, c) * theirs.at(i, axis);
        const double sign = dot < 0 ? -1 : 1;
        for (std::uint32_t i = 0; i < 100; ++i) {
            const std::vector<std::string> f = fields_of(*(title_at + 3 + i));
            ASSERT_EQ(f.size(), 4u);
            EXPECT_NEAR(sign * std::stod(f[2 + c]) / 1000, theirs.at(i, axis), 1e-6) << "row " << i;
        }
    }
    const auto values_at = std::find(lines.begin(), lines.end(), kel_message_utf8("prop_values"));
    ASSERT_NE(values_at, lines.end());
    for (std::uint32_t k = 0; k < 6; ++k)
        EXPECT_NEAR(std::stod(fields_of(*(values_at + 2 + k))[1]), nc.r.at("eigenvalues").values[k], 1e-6);
}

// Two entities by three columns: one axis carries all the inertia, the
// other two eigenvalues are 0 (the solver leaves them as -3e-16 and the
// like). The grid, the bars and the file show 0 for them and their shares,
// and no number of the file is of rounding size.
TEST(AcpPanelModel, EigenvaluesOfRoundingSizeShowAsZero) {
    acp_setup s({{12, 30}, {7.5, 2}, {410, 980}});
    ASSERT_TRUE(s.link());
    s.set_axes(true, 1, 2);
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.acp));
    const tq_mod_acp& acp = *s.acp;
    using row = std::pair<std::string, std::string>;
    EXPECT_EQ(tq_acp_grid_rows(acp), (std::vector<row>{{"3", "100"}, {"0", "0"}, {"0", "0"}}));

    owned_chart chart;
    tq_factor_bar_frame frame;
    ASSERT_TRUE(tq_build_eigenvalue_chart(acp.eigenvalues(), 220, 200, chart, frame));
    std::vector<double> widths;  // the bars, bottom (axis 3) up
    for (kel_vect_object* o : objects_of(chart))
        if (auto* bar = dynamic_cast<kel_vrect*>(o))
            widths.push_back(bar->inner_bounds().max.x - bar->inner_bounds().min.x);
    EXPECT_EQ(widths, (std::vector<double>{0, 0, 925}));

    const std::vector<std::string> lines = tq_acp_results_lines(acp, tq_read_factor_labels(*s.acp, 3));
    const auto block = [&](const char* key) {
        const auto at = std::find(lines.begin(), lines.end(), kel_message_utf8(key));
        EXPECT_NE(at, lines.end()) << key;
        return at;
    };
    const auto values_at = block("prop_values");
    EXPECT_EQ(std::vector<std::string>(values_at + 2, values_at + 6),
              (std::vector<std::string>{"\t3", "\t0", "\t0", ""}));
    const std::string share = "\t" + kel_message_utf8("concent_percent");
    const auto shares_at = block("hierarchie");
    EXPECT_EQ(*(shares_at + 3), "\t" + kel_message_utf8("axis_nb") + "2" + share + "0");
    EXPECT_EQ(*(shares_at + 4), "\t" + kel_message_utf8("axis_nb") + "3" + share + "0");
    const auto sums_at = block("sum_hierarchie");
    EXPECT_EQ(*(sums_at + 4), "\t" + kel_message_utf8("axis_count") + "3" + share + "100");
    results_test::expect_no_rounding_size(lines);
}

// A file that cannot be made: false, and nothing there.
TEST(AcpPanelModel, AFileThatCannotBeMadeFails) {
    const std::string folder = temporary_folder();
    const std::string blocker = folder + "/not-a-folder";
    std::ofstream(blocker) << "x";
    kel_path path;
    ASSERT_TRUE(path.set_native_text((blocker + "/results.txt").c_str()));
    EXPECT_FALSE(tq_write_results_lines(path, {"a", "b"}));
    if (::geteuid() != 0) {
        const std::string locked = folder + "/locked";
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0500);
        kel_path inside;
        ASSERT_TRUE(inside.set_native_text((locked + "/results.txt").c_str()));
        EXPECT_FALSE(tq_write_results_lines(inside, {"a"}));
        EXPECT_FALSE(std::filesystem::exists(locked + "/results.txt"));
        ::chmod(locked.c_str(), 0700);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace acp_panel_model_test
