// Vector arrows on a composed page, in both modes: the flows between
// touching counties as one arrow per pair, then as one mean arrow per
// county, composed by the Displaying module on its worker and exported to
// PDF, PNG and EPS. pdftotext finds the page title, the legend title and
// the largest legend value; the PDF's picture agrees with the PNG. With
// OSTREL_KEEP_RENDERS naming a folder the pages are kept to be looked at.
#include <gtest/gtest.h>

#include <string>

#include "engine/group/diagram_thread.h"
#include "modules/area/page/mod_export.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/labels/vector/vect_test_support.h"

namespace vect_page_test {

using namespace vect_test;

TEST(VectorPage, BothModesReachTheExportedPage) {
    for (const bool average : {false, true}) {
        SCOPED_TRACE(average ? "mean arrows" : "one arrow per pair");
        page_test::page_view page;
        engine_test::owned_worker w;
        ASSERT_TRUE(w.thread && w.thread->launch());
        dg_mod_group* g = w.thread->group();
        auto* counties = make_in<county_map>(g);
        auto* matrix = make_in<tq_mod_dat>(g);
        auto* vect = make_in<tq_mod_vect>(g);
        auto* composer = make_in<tq_mod_export>(g);
        ASSERT_TRUE(counties && matrix && vect && composer);
        kel_owned<kel_path> path = kel_make<kel_path>();
        ASSERT_TRUE(path->set_native_text(fixture("vect_matrix.txt").c_str()));
        matrix->set_output_type(dg_data_type::numeric_matrix);
        matrix->set_file_path(path.get(), true, nullptr);
        matrix->link_to_file(true);
        matrix->has_header = true;
        matrix->column_nb = 1;
        vect->is_average = average;
        (void)vect->title()->set_utf8("Births over distance");
        (void)composer->title_text.set_utf8("Towards the neighbours");
        ASSERT_TRUE(counties->link_child(matrix) && matrix->link_child(vect) && vect->link_child(composer));
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        const bool done = composer->is_done();
        if (!done) composer->set_view(nullptr);
        ASSERT_TRUE(done) << ::testing::PrintToString(messages_of(*vect));
        EXPECT_EQ(drawn_arrow_count(vect->map_drawing()), average ? 100u : 490u);

        scratch_folder folder;
        page_test::page_renders renders;
        ASSERT_NO_FATAL_FAILURE(
            page_test::export_and_render(page.view, folder, average ? "nc_mean_vectors" : "nc_vectors", 1200, renders));
        composer->set_view(nullptr);
        kel_data_tree* prop = vect->legend_tree()->find_child_named("prop");
        ASSERT_NE(prop, nullptr);
        const std::string largest = text_of(prop->find_child_named("strings")->child_at(1)->get_string());
        for (const std::string& text :
             {std::string("Towards the neighbours"), std::string("Births over distance"), largest})
            EXPECT_NE(renders.text.find(text), std::string::npos) << text << " in: " << renders.text;
        expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    }
}

}  // namespace vect_page_test
