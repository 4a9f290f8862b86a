// The outlines module on a real map: the North Carolina counties restyled
// keep their geometry (object count, area and vertex count as GDAL
// measures them, tests/fixtures/modules/dress/nc_sums.txt), and a finished
// map, the counties filled by their births of 1974 with red dashed
// outlines over them, composed by the Displaying module and exported to
// PDF, PNG and EPS, whose renderings by poppler and Ghostscript agree with
// the PNG.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/dress/dress_test_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/fixtures.h"

namespace {

// "key value" lines.
std::map<std::string, std::string> read_sums() {
    std::map<std::string, std::string> out;
    std::ifstream in(ostrel_test::fixture_file("modules/dress/nc_sums.txt"));
    for (std::string key, value; in >> key >> value;) out[key] = value;
    return out;
}

// The outline every test here draws: red, 0.01 degree thick, dashes of
// 0.08 and gaps of 0.04 degree.
void red_dashes(tq_mod_dress& dress) {
    dress.stroke()->color = kel_color_red;
    dress.stroke()->add_length(0.08f);
    dress.stroke()->add_length(0.04f);
    dress.size = 0.01;
}

// The drawing of the counties is the map restyled: as many polygons, the
// same total area and vertex count as GDAL finds in the file, each with
// the outline's colour, thickness and dash and without fill.
TEST(DressMap, CountiesRestyledKeepTheirGeometry) {
    const auto sums = read_sums();
    ASSERT_EQ(sums.size(), 3u);
    owned_group g;
    auto* counties = make_in<county_map>(g.get());
    auto* dress = make_in<tq_mod_dress>(g.get());
    ASSERT_TRUE(counties->link_child(dress));
    red_dashes(*dress);
    dress->run();
    ASSERT_TRUE(dress->is_done()) << ::testing::PrintToString(messages_of(*dress));

    kel_vect_list* drawing = dress->map_drawing();
    EXPECT_EQ(drawing->count(), std::stoul(sums.at("objects")));
    double area = 0;
    std::uint64_t points = 0;
    for (kel_vect_object* o : *drawing) {
        auto* polygon = dynamic_cast<kel_vpoly*>(o);
        ASSERT_NE(polygon, nullptr);
        area += polygon->get_surface();
        points += polygon->count();
        ASSERT_NE(o->get_stroke_color(), nullptr);
        EXPECT_EQ(o->get_stroke_color()->color, kel_color_red);
        EXPECT_EQ(o->get_thickness()->width, 0.01);
        ASSERT_NE(o->get_dash(), nullptr);
        EXPECT_EQ(o->get_dash()->length_count(), 2u);
        EXPECT_EQ(o->get_dash()->length_at(1), 0.08f);
        EXPECT_EQ(o->get_dash()->length_at(2), 0.04f);
        EXPECT_EQ(o->get_fill_color(), nullptr);
    }
    EXPECT_NEAR(area, std::stod(sums.at("area")), 1e-9 * std::stod(sums.at("area")));
    EXPECT_EQ(points, std::stoull(sums.at("points")));
    EXPECT_TRUE(dress->surfaces_met());
    EXPECT_FALSE(dress->lines_met() || dress->points_met());
}

// counties -> births of 1974 -> five Jenks classes -> filling, and the
// counties -> outlines, both composed on one page (the outlines above), as
// a diagram runs them on its worker.
struct outlined_map {
    page_test::page_view page;
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    county_map* counties = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_dress* dress = nullptr;
    tq_mod_export* composer = nullptr;

    outlined_map() {
        EXPECT_TRUE(thread && thread->launch());
        dg_mod_group* g = thread->group();
        auto* quant = county_births_in_jenks_classes(g, &counties);
        fill = make_in<tq_mod_fill>(g);
        dress = make_in<tq_mod_dress>(g);
        composer = make_in<tq_mod_export>(g);
        EXPECT_TRUE(quant && quant->link_child(fill) && fill->link_child(composer) && counties->link_child(dress) &&
                    dress->link_child(composer));
        (void)fill->title()->set_utf8("Births 1974");
        red_dashes(*dress);
        dress->show_caption = true;
        (void)dress->user_text()->set_utf8("County borders");
        (void)composer->title_text.set_utf8("Births in North Carolina");
        composer->map_back_square = true;
        composer->set_view(&page.view);
    }
    ~outlined_map() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void run_all() {
        const std::int32_t id = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) kel_sleep_ms(1);
    }
};

TEST(DressMap, DashedOutlinesOverTheFilledCounties) {
    outlined_map d;
    ASSERT_NO_FATAL_FAILURE(d.run_all());
    ASSERT_TRUE(d.composer->is_done()) << ::testing::PrintToString(messages_of(*d.composer));

    // The maps in parent order (the outlines above the filling), then
    // their legends: both layers have one.
    EXPECT_EQ(page_test::layer_names(d.page.view), (std::vector<std::string>{"Filling", "Outlines", "Filling (Caption)",
                                                                             "Outlines (Caption)", "", "Title"}));
    const tq_layer* outlines = d.composer->find_record(d.dress);
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(page_test::layer(d.page.view, outlines->map_layer)->objects->count(), 108u);
    kel_vgroup* legend = page_test::group_of(d.page.view, outlines->item_layer);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(page_test::texts_of(legend), (std::vector<std::string>{"Outlines", "County borders"}));
    const auto samples = page_test::members_of<kel_vpoly>(legend);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_NE(samples[0]->get_dash(), nullptr);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "outlined", 900, renders));
    for (const char* wanted : {"Births in North Carolina", "Births 1974", "Outlines", "County borders"})
        EXPECT_NE(renders.text.find(wanted), std::string::npos) << wanted << " in: " << renders.text;
    // Blocks as strict as for the filled map alone. Pixels less so: the
    // raster device draws the dashed hairlines as whole pixels, poppler and
    // Ghostscript smooth them over two, so about one pixel in twenty of
    // the outlines differs however well the dashes agree.
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    expect_rasters_close(renders.picture, renders.from_eps, "PNG against EPS", 0.02, 0.08);
}

}  // namespace
