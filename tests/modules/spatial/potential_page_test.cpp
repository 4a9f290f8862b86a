// The potential analysis on a composed page: the counties' births with a
// road network drawn in red lines and a few towns as symbols, composed by
// the Displaying module on its worker and exported to PDF, PNG and EPS.
// The PNG holds the lightest and the darkest of the ten shades, the red of
// the roads and the blue of the symbols; the PDF's and the EPS's pictures
// agree with it. With OSTREL_KEEP_RENDERS naming a folder the pages are
// kept to be looked at.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "engine/group/diagram_thread.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace potential_page_test {

using namespace overlay_parents;

// A view as a headless page shows it: a device area of 1000 x 600 pixels.
struct page_view {
    kel_view_model view;
    page_view() { view.set_device_area(kel_bounds({0, 0, 0}, {1000, 600, 0})); }
};

// The counties' births of 1974, one value per map object.
std::vector<double> county_births() {
    std::map<std::string, double> bir74 = county_bir74();
    std::vector<double> out;
    kel_owned<kel_vect_list> nc(read_shapefile("shapefile/nc.shp"));
    if (!nc) return out;
    for (const kel_vect_object* o : *nc) out.push_back(bir74[o->entity_key()->to_utf8()]);
    nc->delete_all();
    return out;
}

TEST(PotentialPage, TenShadesWithTheNetworksOver) {
    page_view page;
    engine_test::owned_worker w;
    ASSERT_TRUE(w.thread && w.thread->launch());
    dg_mod_group* g = w.thread->group();
    auto* births = make_in<map_source>(g, true);
    auto* roads = make_in<map_source>(g);
    auto* towns = make_in<map_source>(g);
    auto* potential = make_in<tq_mod_agbef>(g);
    auto* composer = make_in<tq_mod_export>(g);
    ASSERT_TRUE(births && roads && towns && potential && composer);
    births->shapefile = "shapefile/nc.shp";
    births->values = county_births();
    ASSERT_EQ(births->values.size(), 108u);
    roads->shapes = {line("1", {-84.0, 35.2, -81.5, 35.6, -79.0, 35.8, -76.5, 35.9}),
                     line("2", {-80.8, 34.2, -80.2, 35.2, -79.6, 36.4})};
    towns->shapes = {point("1", -78.6, 35.8), point("2", -80.8, 35.2), point("3", -77.9, 34.2)};
    const kel_string roads_name("Roads"), towns_name("Towns");
    ASSERT_TRUE(roads->set_name(&roads_name) && towns->set_name(&towns_name));
    // The roads in red, large; the towns keep their defaults.
    {
        kel_owned<kel_data_tree> tree(potential->save_parameters());
        kel_data_tree* list = tq_tree_put_list(tree.get(), "dad_info_list", kel_dt_untyped_list);
        kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
        kel_owned<kel_gfill> red = kel_make<kel_gfill>();
        red->set_color(kel_color_pool_get_rgb(255, 0, 0));
        ASSERT_TRUE(node->set_child_string("dad_name", &roads_name) && node->set_child_integer("dad_type", 3) &&
                    node->set_child_double("dad_coeff", 2.0) && node->child_for("dad_color")->set_fill(red.get()) &&
                    node->set_child_integer("dad_size", 2) && tree->set_child_boolean("calc_quick", 0));
        ASSERT_TRUE(potential->load_parameters(tree.get()));
    }
    ASSERT_TRUE(births->link_child(potential) && roads->link_child(potential) && towns->link_child(potential) &&
                potential->link_child(composer));
    composer->set_view(&page.view);
    (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
    const bool done = composer->is_done();
    if (!done) composer->set_view(nullptr);
    ASSERT_TRUE(done) << ::testing::PrintToString(messages_of(*potential));
    std::set<std::int32_t> classes;
    for (const kel_vect_object* o : *potential->map_drawing())
        if (o->get_index() > 0) classes.insert(o->get_index());
    EXPECT_EQ(classes.size(), 10u);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(page.view, folder, "nc_potential", 1200, renders));
    composer->set_view(nullptr);

    // The colours the PNG holds, as red, green and blue.
    std::set<std::tuple<int, int, int>> colours;
    const kel_image& png = renders.picture;
    for (std::uint16_t y = 0; y < png.get_height(); ++y)
        for (std::uint16_t x = 0; x < png.get_width(); ++x) {
            std::uint8_t r = 0, gr = 0, b = 0;
            png.get_pixel(x, y, &r, &gr, &b);
            colours.insert({r, gr, b});
        }
    const kel_color& base = *potential->gradient_fill().color;
    for (const std::int32_t k : {1, 10}) {
        kel_color shade;
        shade.set_hsl(base.hue, tq_mod_agbef::class_lightness(k), base.saturation);
        EXPECT_TRUE(colours.count({shade.red, shade.green, shade.blue})) << "class " << k;
    }
    EXPECT_TRUE(colours.count({255, 0, 0})) << "the roads";
    EXPECT_TRUE(colours.count({0, 0, 255})) << "the towns";
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
    expect_rasters_close(renders.picture, renders.from_eps, "PNG against EPS", 0.02, 0.08);
}

}  // namespace potential_page_test
