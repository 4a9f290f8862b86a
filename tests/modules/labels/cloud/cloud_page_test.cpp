// The counties' clouds of two inputs (SID74 in red squares, NWBIR74 / 100 in
// blue crosses) composed by the Displaying module on its worker with their
// legend, and exported to PDF, PNG and EPS: pdftotext finds the legend's
// title and both input names, poppler's picture of the PDF agrees with the
// PNG, and the PNG holds both colours. With OSTREL_KEEP_RENDERS naming a
// folder the pages are kept to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/graphics/color.h"
#include "engine/group/diagram_thread.h"
#include "geometry/algorithms/scatter_hull.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/class_fills.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/labels/cloud/cloud_counties.h"

namespace cloud_page_test {

namespace {

// counties -> SID74 and NWBIR74 / 100 -> clouds -> Displaying.
struct cloud_page {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_cloud* cloud = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    cloud_page() {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* counties = make_in<county_map>(g);
        auto* sid = make_in<county_indicator>(g, "SID74");
        auto* nwbir = make_in<cloud_test::county_hundredths>(g, "NWBIR74");
        cloud = make_in<tq_mod_cloud>(g);
        composer = make_in<tq_mod_export>(g);
        if (!counties || !sid || !nwbir || !cloud || !composer) return;
        (void)sid->set_name(kel_make<kel_string>("Deaths 1974").get());
        (void)nwbir->set_name(kel_make<kel_string>("Non-white births").get());
        (void)cloud->prj_title_string()->set_utf8("Clouds of 1974");
        (void)composer->title_text.set_utf8("North Carolina");
        cloud->symbols = {3, 13};
        for (const kel_color* colour : {kel_color_pool_get_rgb(220, 0, 0), kel_color_pool_get_rgb(0, 0, 220)}) {
            kel_gfill fill;
            fill.color = colour;
            (void)cloud->append_fill(fill);
        }
        if (!counties->link_child(sid) || !counties->link_child(nwbir) || !sid->link_child(cloud) ||
            !nwbir->link_child(cloud) || !cloud->link_child(composer))
            return;
        composer->set_view(&page.view);
        scatter_set_seed(3);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        scatter_set_seed(0);
        ready = composer->is_done();
    }
    ~cloud_page() {
        if (composer) composer->set_view(nullptr);
    }
};

// Pixels close to the colour (12 per channel).
std::size_t pixels_like(const kel_image& image, int r, int g, int b) {
    std::size_t n = 0;
    for (std::uint16_t y = 0; y < image.get_height(); ++y)
        for (std::uint16_t x = 0; x < image.get_width(); ++x) {
            std::uint8_t pr = 0, pg = 0, pb = 0;
            image.get_pixel(x, y, &pr, &pg, &pb);
            if (std::abs(pr - r) <= 12 && std::abs(pg - g) <= 12 && std::abs(pb - b) <= 12) ++n;
        }
    return n;
}

}  // namespace

TEST(CloudPage, TwoInputsExportedWithTheirLegend) {
    cloud_page d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.cloud))
                         << ::testing::PrintToString(messages_of(*d.composer));
    ASSERT_GT(d.cloud->map_drawing()->count(), 1000u);
    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "nc_clouds", 1400, renders));
    for (const char* wanted : {"North Carolina", "Clouds of 1974", "Deaths 1974", "Non-white births"})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    EXPECT_GT(pixels_like(renders.picture, 220, 0, 0), 500u);
    EXPECT_GT(pixels_like(renders.picture, 0, 0, 220), 500u);
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace cloud_page_test
