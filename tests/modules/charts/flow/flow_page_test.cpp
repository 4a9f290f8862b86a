// A finished flow map: the touching North Carolina counties' flows, wide by
// value and coloured by their 5 Jenks classes, composed by the Displaying
// module on its worker with both legends and exported to PDF, PNG and EPS.
// pdftotext finds the titles, the largest step and the class labels; the
// PDF's picture agrees with the PNG; the web-map package of the page
// passes xmllint and lists the flow's pair file, whose lines all have one
// column count and end in CR LF. With OSTREL_KEEP_RENDERS naming a
// folder the page is kept to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/webmap/webmap_package.h"
#include "engine/group/diagram_thread.h"
#include "modules/area/page/mod_export.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/charts/flow/flow_support.h"
#include "tests/support/command_output.h"

namespace flow_page_test {

using namespace flow_test;

TEST(FlowPage, BothLegendsReachTheExportedPage) {
    page_test::page_view page;
    engine_test::owned_worker w;
    ASSERT_TRUE(w.thread && w.thread->launch());
    dg_mod_group* g = w.thread->group();
    auto* counties = make_in<county_map>(g);
    auto* flow = make_in<tq_mod_flow>(g);
    auto* quant = make_in<tq_mod_quant>(g);
    auto* composer = make_in<tq_mod_export>(g);
    auto* numbers = make_in<tq_mod_dat>(g);
    ASSERT_TRUE(counties && flow && quant && composer && numbers);
    kel_owned<kel_path> path = kel_make<kel_path>();
    ASSERT_TRUE(path->set_native_text(ostrel_test::fixture_file("modules/charts/nc_flows.txt").c_str()));
    numbers->set_output_type(dg_data_type::numeric_matrix);
    numbers->set_file_path(path.get(), true, nullptr);
    numbers->link_to_file(true);
    numbers->has_header = true;
    numbers->column_nb = static_cast<std::int16_t>(flow_column::v);
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    (void)flow->title()->set_utf8("Flow class");
    (void)flow->prop_title()->set_utf8("Births flow");
    (void)composer->title_text.set_utf8("Births between neighbours");
    ASSERT_TRUE(counties->link_child(numbers) && numbers->can_feed(quant) && numbers->link_child(quant) &&
                numbers->link_child(flow) && quant->link_child(flow) && flow->link_child(composer));
    composer->set_view(&page.view);
    (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
    ASSERT_TRUE(composer->is_done()) << ::testing::PrintToString(messages_of(*flow))
                                     << ::testing::PrintToString(messages_of(*composer));
    EXPECT_EQ(drawn_arrow_count(flow->map_drawing()), nc_flows().size());

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.view, folder, "nc_flows", 1200, renders));

    kel_owned<kel_path> document = kel_make<kel_path>();
    ASSERT_TRUE(document->set_native_text(folder.file("flows.tq").c_str()));
    kel_owned<kel_path> package = tq_webmap_folder(document.get());
    ASSERT_TRUE(package && package->create_directories());
    const tq_webmap_page pages[] = {{composer, &page.view}};
    EXPECT_TRUE(write_webmap_package(package.get(), pages, g, tq_webmap_base_name(package.get()), nullptr).written);
    composer->set_view(nullptr);
    const std::string root = folder.file("flows.tqweb");
    for (const char* xml : {"/params_tq.xml", "/params_tqweb.xml"})
        EXPECT_EQ(ostrel_test::command_output("xmllint --noout '" + root + xml + "'"), "") << xml;
    // The pair file, named in the package's data collection.
    std::string pair_file;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/data")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 7 && name.substr(name.size() - 7) != "_th.txt") pair_file = name;
    }
    ASSERT_FALSE(pair_file.empty());
    std::ifstream web(root + "/params_tqweb.xml");
    const std::string web_text((std::istreambuf_iterator<char>(web)), std::istreambuf_iterator<char>());
    EXPECT_NE(web_text.find("data/" + pair_file), std::string::npos);
    std::ifstream pairs(root + "/data/" + pair_file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(pairs)), std::istreambuf_iterator<char>());
    std::size_t lines = 0, start = 0;
    std::set<std::size_t> columns;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        columns.insert(std::count(line.begin(), line.end(), '\t') + 1);
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    EXPECT_EQ(lines, nc_flows().size());
    // Key, class, classified value, value.
    EXPECT_EQ(columns, std::set<std::size_t>{4});
    std::vector<std::string> wanted{"Births between neighbours", "Births flow", "Flow class"};
    kel_data_tree* prop = flow->legend_tree()->find_child_named("prop");
    kel_data_tree* quant_element = flow->legend_tree()->find_child_named("quant");
    ASSERT_TRUE(prop && quant_element);
    wanted.push_back(text_of(prop->find_child_named("strings")->child_at(1)->get_string()));
    kel_data_tree* labels = quant_element->find_child_named("strings");
    for (std::uint32_t i = 1; i <= labels->child_count(); ++i)
        wanted.push_back(text_of(labels->child_at(i)->get_string()));
    EXPECT_EQ(wanted.back().substr(0, 2), "[ ");
    for (const std::string& text : wanted)
        EXPECT_NE(renders.text.find(text), std::string::npos) << text << " in: " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace flow_page_test
