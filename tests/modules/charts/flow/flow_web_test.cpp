// The flow module's web-map data: the pair file of each input kind on the
// county flows (one column count, CR LF, the fixture's values), the
// thresholds file, the package keys, and the failures of a file that
// cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/charts/flow/flow_support.h"

namespace flow_web_test {

using namespace flow_test;

// The lines of a file cut at CR LF; a bare CR or LF fails the test.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "the last line ends with CR LF";
        if (end == std::string::npos) break;
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        rows.push_back(fields);
        start = end + 2;
    }
    return rows;
}

struct exported {
    web_package package;
    test_parent* view = nullptr;
    kel_owned<kel_data_tree> module_tree;
    kel_string base{"doc"};

    bool run(tq_mod_flow* flow, dg_mod_group* g) {
        if (!view) {
            view = make_in<test_parent>(g);
            kel_string name("Displaying 1");
            EXPECT_TRUE(view->set_name(&name));
        }
        module_tree.reset(flow->save_parameters());
        return flow->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                    package.folder_path.get(), 3, &base);
    }
    std::vector<std::string> datastruct() const {
        std::vector<std::string> out;
        kel_data_tree* list = module_tree->find_child_named("xml_datastruct");
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
            out.push_back(text_of(list->child_at(i)->get_string()));
        return out;
    }
};

struct kind_case {
    const char* name;
    bool numbers;
    bool classes;
    std::vector<std::string> structure;
};

class FlowWebKinds : public ::testing::TestWithParam<kind_case> {};

// One line per pair in the order of the counties, every line with the same
// columns: key, class and classified value (with classes), value (with
// numbers).
TEST_P(FlowWebKinds, PairFileHasOneLinePerPairAndEveryColumn) {
    const kind_case& c = GetParam();
    flow_diagram d;
    tq_mod_dat* numbers = c.numbers ? d.numbers() : nullptr;
    tq_mod_quant* quant = c.classes ? d.jenks_classes(numbers) : nullptr;
    ASSERT_TRUE(d.run()) << ::testing::PrintToString(messages_of(*d.flow));
    exported e;
    ASSERT_TRUE(e.run(d.flow, d.g.get()));
    EXPECT_EQ(string_child(e.module_tree.get(), "xml_datapath"), "data/docdata3.txt");
    EXPECT_EQ(e.datastruct(), c.structure);
    const auto rows = rows_of(e.package.file_text("data/docdata3.txt"));
    ASSERT_EQ(rows.size(), nc_flows().size());
    std::map<std::string, const nc_flow*> by_key;
    for (const nc_flow& f : nc_flows()) by_key[f.origin + ">" + f.destination] = &f;
    const std::size_t columns = 1 + (c.classes ? 2 : 0) + (c.numbers ? 1 : 0);
    std::set<std::size_t> widths;
    for (const auto& row : rows) {
        widths.insert(row.size());
        ASSERT_EQ(row.size(), columns);
        const nc_flow* f = by_key.at(row[0]);
        std::size_t k = 1;
        if (c.classes) {
            EXPECT_EQ(std::stoi(row[k++]), f->cls) << row[0];
            EXPECT_NEAR(std::stod(row[k++]), f->v, 1e-8 * f->v) << row[0];
        }
        if (c.numbers) {
            EXPECT_NEAR(std::stod(row[k++]), f->v, 1e-8 * f->v) << row[0];
        }
    }
    EXPECT_EQ(widths.size(), 1u);

    const auto data = web_package::children_named(e.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata3.txt");
    if (c.classes) {
        EXPECT_EQ(string_child(e.module_tree.get(), "xml_thresholds"), "data/docdata3_th.txt");
        const auto thresholds = rows_of(e.package.file_text("data/docdata3_th.txt"));
        ASSERT_EQ(thresholds.size(), 6u);
        EXPECT_NEAR(std::stod(thresholds[0][0]), d.flow->class_thresholds()[0], 1e-6 * d.flow->class_thresholds()[0]);
        (void)quant;
    } else {
        EXPECT_FALSE(std::filesystem::exists(e.package.scratch.path() + "/data/docdata3_th.txt"));
    }
}

const kind_case kind_cases[] = {
    {"numbers", true, false, {"double"}},
    {"classes", false, true, {"integer"}},
    {"both", true, true, {"integer", "double"}},
};
INSTANTIATE_TEST_SUITE_P(kinds, FlowWebKinds, ::testing::ValuesIn(kind_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The layer's keys, the representation once for two exports, lines for
// pairs that draw nothing (an open polyline, a zero value), ids with tabs
// written as blanks, and a file that cannot be written.
TEST(FlowWeb, PackageKeysPairsThatDrawNothingAndWriteFailures) {
    owned_group g;
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());
    auto* numbers = make_in<pair_parent>(g.get(), dg_data_type::numeric_matrix);
    ASSERT_TRUE(numbers->link_child(flow));
    numbers->ids = {"A\tx", "B", "C"};
    numbers->shapes = {test_box::kind::closed_poly, test_box::kind::point, test_box::kind::open_poly};
    numbers->cells = {{"A\tx", "B", 2}, {"B", "C", 3}, {"B", "A\tx", 0}};
    flow->run();
    ASSERT_TRUE(flow->is_done());
    EXPECT_EQ(drawn_arrow_count(flow->map_drawing()), 1u);

    exported e;
    ASSERT_TRUE(e.run(flow, g.get()));
    const auto rows = rows_of(e.package.file_text("data/docdata3.txt"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"A x>B", "2"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"B>A x", "0"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"B>C", "3"}));
    kel_data_tree* layer = web_package::children_named(e.package.view_entry(), "layer").front();
    EXPECT_EQ(boolean_child(layer, "showLegend"), 1);
    EXPECT_EQ(boolean_child(layer, "mouseOver"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Flow");
    ASSERT_TRUE(e.run(flow, g.get()));
    const auto representations =
        web_package::children_named(e.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(string_child(representations[0], "type"), "stroke");

    // No "data" folder: the pair file cannot be written, and the export
    // says so.
    std::filesystem::remove_all(e.package.scratch.path() + "/data");
    EXPECT_FALSE(e.run(flow, g.get()));
    EXPECT_EQ(e.module_tree->find_child_named("xml_datapath"), nullptr);
}

}  // namespace flow_web_test
