// A finished flow map: the touching North Carolina counties' flows, wide by
// value and coloured by their 5 Jenks classes, composed by the Displaying
// module on its worker with both legends and exported to PDF, PNG and EPS.
// pdftotext finds the titles, the largest step and the class labels; the
// PDF's picture agrees with the PNG. With OSTREL_KEEP_RENDERS naming a
// folder the page is kept to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "modules/area/page/mod_export.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/charts/flow/flow_support.h"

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
    EXPECT_EQ(flow->map_drawing()->count(), nc_flows().size());

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.view, folder, "nc_flows", 1200, renders));
    composer->set_view(nullptr);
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
