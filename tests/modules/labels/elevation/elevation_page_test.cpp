// Elevation scenes composed by the Displaying module on its worker and
// exported to PDF, PNG and EPS: the North Carolina counties raised by their
// births of 1974 in five Jenks classes with the class legend, and a square
// grid of Gaussian hills with its peak labels. pdftotext finds the legend's
// texts and the labels; poppler's picture of the PDF agrees with the PNG.
// With OSTREL_KEEP_RENDERS naming a folder the pages are kept to be looked
// at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "geometry/objects/vtext.h"
#include "modules/area/page/mod_export.h"
#include "modules/labels/elevation/mod_3d.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/labels/elevation/elevation_test_support.h"

namespace elevation_page_test {

// counties -> births -> Jenks classes, births and classes -> elevation ->
// page.
struct prism_page {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_3d* scene = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    prism_page() {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* counties = make_in<county_map>(g);
        auto* births = make_in<county_indicator>(g, "BIR74");
        auto* quant = make_in<tq_mod_quant>(g);
        scene = make_in<tq_mod_3d>(g);
        composer = make_in<tq_mod_export>(g);
        if (!counties || !births || !quant || !scene || !composer) return;
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        (void)scene->title_string()->set_utf8("Births 1974");
        (void)composer->title_text.set_utf8("North Carolina");
        if (!counties->link_child(births) || !births->link_child(quant) || !births->link_child(scene) ||
            !quant->link_child(scene) || !scene->link_child(composer))
            return;
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = composer->is_done();
    }
    ~prism_page() {
        if (composer) composer->set_view(nullptr);
    }
};

TEST(ElevationPage, PrismsInFiveClassesWithTheirLegend) {
    prism_page d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.scene))
                         << ::testing::PrintToString(messages_of(*d.composer));
    EXPECT_TRUE(d.scene->has_quant());
    EXPECT_EQ(d.scene->class_nb(), 5);
    EXPECT_GT(d.scene->map_drawing()->count(), 300u);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "nc_prisms", 1400, renders));
    EXPECT_NE(renders.text.find("Births 1974"), std::string::npos) << renders.text;
    // The five class texts of the legend, the highest first.
    const auto strings =
        elevation_test::child_texts(d.scene->legend_tree()->find_child_named("quant")->find_child_named("strings"));
    ASSERT_EQ(strings.size(), 5u);
    for (const std::string& s : strings)
        EXPECT_NE(renders.text.find(s), std::string::npos) << s << " in " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

// A square grid of two Gaussian hills, labelled.
TEST(ElevationPage, LabelledPeakScene) {
    page_test::page_view page;
    engine_test::owned_worker w;
    ASSERT_TRUE(w.thread && w.thread->launch());
    dg_mod_group* g = w.thread->group();
    auto* grid = make_in<elevation_test::scene_parent>(g, true);
    auto* scene = make_in<tq_mod_3d>(g);
    auto* composer = make_in<tq_mod_export>(g);
    ASSERT_TRUE(grid && scene && composer);
    std::vector<double> values;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 36; ++i)
            values.push_back(std::round(100 * (40 * std::exp(-((i - 9) * (i - 9) + (j - 7) * (j - 7)) / 18.0) +
                                               70 * std::exp(-((i - 25) * (i - 25) + (j - 15) * (j - 15)) / 30.0))) /
                             100);
    elevation_test::lay_grid(*grid, 36, 24, values);
    scene->has_label = true;
    scene->label_is_transparant = false;
    scene->space()->set_view(-70, 35, 20);
    ASSERT_TRUE(grid->link_child(scene) && scene->link_child(composer));
    composer->set_view(&page.view);
    (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
    ASSERT_TRUE(composer->is_done()) << ::testing::PrintToString(messages_of(*scene));
    const auto labels = elevation_test::label_texts(*scene);
    ASSERT_EQ(labels.size(), 2u);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.view, folder, "grid_peaks", 1400, renders));
    for (const std::string& l : labels)
        EXPECT_NE(renders.text.find(l), std::string::npos) << l << " in " << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    composer->set_view(nullptr);
}

}  // namespace elevation_page_test
