// The network of the North Carolina counties on a page: the county
// outlines, and over them the sea urchins' lines between the points of
// touching counties, composed by the Displaying module with their legend
// and exported to PDF, PNG and EPS, whose renderings by poppler and
// Ghostscript agree with the PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "engine/group/diagram_thread.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/labels/surch/surch_test_support.h"

namespace surch_page_test {

// counties -> outlines, county points -> sea urchins, both composed on one
// page (the lines above), run on a diagram's worker.
struct network_page {
    page_test::page_view page;
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    tq_mod_surch* surch = nullptr;
    tq_mod_export* composer = nullptr;

    network_page() {
        EXPECT_TRUE(thread && thread->launch());
        dg_mod_group* g = thread->group();
        auto* counties = make_in<county_map>(g);
        auto* dress = make_in<tq_mod_dress>(g);
        auto* points = make_in<surch_test::point_map>(g);
        surch = make_in<tq_mod_surch>(g);
        composer = make_in<tq_mod_export>(g);
        EXPECT_TRUE(counties && dress && points && surch && composer && counties->link_child(dress) &&
                    dress->link_child(composer) && points->link_child(surch) && surch->link_child(composer));
        dress->stroke()->color = kel_color_grey;
        dress->size = 0.005;
        surch_test::describe_links(*surch->link_source(), surch_test::source_kind::text);
        surch->color()->color = kel_color_red;
        surch->thickness = 0.02;
        surch->show_caption = true;
        (void)surch->title()->set_utf8("Touching counties");
        (void)composer->title_text.set_utf8("Neighbours in North Carolina");
        composer->set_view(&page.view);
    }
    ~network_page() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void run_all() {
        const std::int32_t id = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) kel_sleep_ms(1);
    }
};

TEST(SeaUrchinsPage, NetworkOfTheCountiesExported) {
    network_page d;
    ASSERT_NO_FATAL_FAILURE(d.run_all());
    ASSERT_TRUE(d.composer->is_done()) << ::testing::PrintToString(messages_of(*d.composer));

    EXPECT_EQ(page_test::layer_names(d.page.view),
              (std::vector<std::string>{"Outlines", "Sea urchins", "Sea urchins (Caption)", "Title"}));
    const tq_layer* lines = d.composer->find_record(d.surch);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(page_test::layer(d.page.view, lines->map_layer)->objects->count(), surch_test::expected_lines().size());
    kel_vgroup* legend = page_test::group_of(d.page.view, lines->item_layer);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(page_test::texts_of(legend), (std::vector<std::string>{"Touching counties"}));
    const auto samples = page_test::members_of<kel_vpoly>(legend);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0]->get_stroke_color()->color, kel_color_red);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "network", 900, renders));
    for (const char* wanted : {"Neighbours in North Carolina", "Touching counties"})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    // The red lines are there: pixels far more red than green.
    std::uint32_t red = 0;
    for (std::uint16_t y = 0; y < renders.picture.get_height(); ++y)
        for (std::uint16_t x = 0; x < renders.picture.get_width(); ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            renders.picture.get_pixel(x, y, &r, &g, &b);
            if (r > 180 && g < 90 && b < 90) ++red;
        }
    EXPECT_GT(red, 2000u);
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    expect_rasters_close(renders.picture, renders.from_eps, "PNG against EPS", 0.02, 0.08);
}

}  // namespace surch_page_test
