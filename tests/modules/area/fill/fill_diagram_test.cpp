// The choropleth of the North Carolina counties as a diagram runs it on
// its worker: counties -> indicator -> quantization -> filling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "data/sources/txt_file.h"
#include "engine/group/diagram_thread.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/fill/fill_test_support.h"
#include "tests/modules/area/web_package.h"

namespace fill_diagram_test {

namespace {

using texts = std::vector<std::string>;

texts strings_of(tq_mod_fill* m) {
    texts out;
    kel_data_tree* e = m->legend_tree()->child_at(1);
    kel_data_tree* list = e ? e->find_child_named("strings") : nullptr;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(utf8(list->child_at(i)->get_string()));
    return out;
}

std::vector<int> positions_of(tq_mod_fill* m) {
    std::vector<int> out;
    kel_data_tree* list = m->legend_tree()->child_at(1)->find_child_named("symb_pos");
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

struct county_diagram {
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    county_map* counties = nullptr;
    county_indicator* indicator = nullptr;
    tq_mod_quant* quant = nullptr;
    tq_mod_fill* fill = nullptr;

    county_diagram(const char* column, std::uint16_t method, std::uint16_t classes) {
        EXPECT_TRUE(thread && thread->launch());
        dg_mod_group* g = thread->group();
        // Made in another order than they run.
        fill = make_in<tq_mod_fill>(g);
        quant = make_in<tq_mod_quant>(g);
        indicator = make_in<county_indicator>(g, column);
        counties = make_in<county_map>(g);
        EXPECT_TRUE(counties->can_feed(indicator) && counties->link_child(indicator));
        EXPECT_TRUE(indicator->can_feed(quant) && indicator->link_child(quant));
        EXPECT_TRUE(quant->can_feed(fill) && quant->link_child(fill));
        quant->set_quant_type(tq_quant_method{method});
        quant->set_class_nb(classes);
    }
    ~county_diagram() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void run_all() {
        const std::int32_t id = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) kel_sleep_ms(1);
    }
};

// Every available county is drawn, ring by ring, with the fill of the
// class its value falls in (a value equal to a threshold goes to the class
// above); the rings of a county share its fill; a county without a value
// is not drawn.
TEST(FillDiagram, EachCountyTakesTheFillOfItsClass) {
    for (const std::uint16_t classes : {5, 7}) {
        SCOPED_TRACE(classes);
        county_diagram d("SID79", 807, classes);
        d.indicator->missing["37009"] = 1;  // Ashe
        d.run_all();
        ASSERT_TRUE(d.fill->is_done()) << ::testing::PrintToString(messages_of(*d.fill));
        ASSERT_EQ(d.fill->fill_list()->count(), classes);

        const double* thresholds = d.quant->get_output_values();
        ASSERT_EQ(d.quant->value_count, classes + 1u);
        const auto& fips = nc_table().at("FIPS");
        const auto& values = nc_table().at("SID79");
        std::map<std::string, std::uint32_t> class_of;
        for (std::size_t r = 0; r < fips.size(); ++r) {
            const double v = std::stod(values[r]);
            std::uint32_t c = 1;
            for (std::uint32_t k = 1; k < classes; ++k)
                if (v >= thresholds[k]) c = k + 1;
            class_of[fips[r]] = c;
        }

        kel_vect_list* map = d.counties->get_output_map();
        ASSERT_EQ(map->count(), 108u);
        ASSERT_EQ(d.fill->map_drawing()->count(), 107u);
        std::map<std::string, int> rings;
        std::vector<int> per_class(classes + 1, 0);
        for (kel_vect_object* o : *d.fill->map_drawing()) {
            const std::string id = utf8(o->get_id()->text);
            ASSERT_NE(id, "37009");
            const std::uint32_t c = class_of.at(id);
            const kel_gfill* fill = kel_list_view<kel_gfill>(d.fill->fill_list()).at(c);
            EXPECT_EQ(o->get_fill_color()->color, fill->color) << id;
            EXPECT_TRUE(o->is_poly() && o->is_closed());
            ++rings[id];
            ++per_class[c];
        }
        EXPECT_EQ(rings.size(), 99u);
        EXPECT_EQ(rings.at("37055"), 3);  // Dare: three rings
        for (std::uint32_t c = 1; c <= classes; ++c) EXPECT_GT(per_class[c], 0) << c;
        // The drawing is made of copies: the map keeps its own style.
        EXPECT_EQ(map->first_object()->get_fill_color(), nullptr);
    }
}

// The drawing as a page shows it: on the raster device, the pixel at the
// anchor of every ring (those well inside, farther than 3 pixels from
// their outline) has the colour of its class's fill.
TEST(FillDiagram, TheDrawingShowsTheClassColours) {
    county_diagram d("NWBIR74", 807, 5);
    d.run_all();
    ASSERT_TRUE(d.fill->is_done());
    device_page page(kel_bounds({-84.5, 33.7, 0}, {-75.3, 36.8, 0}), 920, 310);
    std::vector<kel_vect_object*> copies;
    for (kel_vect_object* o : *d.fill->map_drawing()) copies.push_back(o->clone());
    ASSERT_NE(page.add_layer(copies), 0);
    kel_image image;
    ASSERT_TRUE(page.render_raster(image));
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        EXPECT_TRUE(image.save_png((std::filesystem::path(folder) / "nc_choropleth.png").string()));
    }

    std::size_t checked = 0;
    for (kel_vect_object* o : *d.fill->map_drawing()) {
        const auto* ring = static_cast<const kel_vpoly*>(o);
        const kel_vector anchor = ring->get_anchor_point();
        double clearance = 1e30;
        for (std::uint32_t i = 0; i + 1 < ring->count(); ++i)
            clearance =
                std::min(clearance, anchor.distance_to_segment(ring->get_point(i), ring->get_point(i + 1), 1.0));
        if (clearance * 100 < 3) continue;
        kel_vector at;
        page.view.world_to_device_point(anchor, at);
        const auto column = static_cast<std::uint16_t>(at.x);
        const auto row = static_cast<std::uint16_t>(page.height() - 1 - static_cast<int>(at.y));
        std::uint8_t r = 0, g = 0, b = 0;
        image.get_pixel(column, row, &r, &g, &b);
        EXPECT_EQ((rgb{r, g, b}), rgb_of(o->get_fill_color()->color)) << utf8(o->get_id()->text);
        ++checked;
    }
    EXPECT_GT(checked, 80u);
}

// The legends of the diagram for 5 and 7 classes: swatches from the
// highest class, the threshold texts of the classification. The
// thresholds keep every digit, so the automatic number form (six
// decimals) shows 35.2, not the 35.200001 of a single-precision store.
TEST(FillDiagram, QuantifiedLegendsForFiveAndSevenClasses) {
    {
        county_diagram d("SID74", 803, 5);  // equal widths over 0 to 44
        d.run_all();
        ASSERT_TRUE(d.fill->is_done());
        EXPECT_EQ(strings_of(d.fill),
                  (texts{"[ 35.2 ; 44 ]", "[ 26.4 ; 35.2 [", "[ 17.6 ; 26.4 [", "[ 8.8 ; 17.6 [", "[ 0 ; 8.8 ["}));
        EXPECT_EQ(positions_of(d.fill), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(texts_of(d.fill->user_labels()),
                  (texts{"[ 0 ; 8.8 [", "[ 8.8 ; 17.6 [", "[ 17.6 ; 26.4 [", "[ 26.4 ; 35.2 [", "[ 35.2 ; 44 ]"}));
        // The blue ramp, lightest first; the highest class's swatch first.
        EXPECT_EQ(rgb_of(d.fill->legend_graphics()->first_object()->get_fill_color()->color),
                  rgb_of(static_cast<kel_gfill*>(d.fill->fill_list()->last_node()->data)->color));
        const double height = d.fill->legend_tree()->child_at(1)->find_child_named("height")->get_double();
        const kel_bounds& box = d.counties->get_output_map()->bounds;
        EXPECT_DOUBLE_EQ(height, 0.017 * std::max(box.width(), box.height()));
    }
    {
        county_diagram d("SID74", 803, 7);
        d.fill->caption_text = tq_fill_label_form::between;
        d.run_all();
        ASSERT_TRUE(d.fill->is_done());
        // Rounded to the digits the bounds need to read apart.
        EXPECT_EQ(strings_of(d.fill), (texts{"44", "37.7", "31.4", "25.1", "18.9", "12.6", "6.29", "0"}));
        // Two digits after the point when the user chooses them.
        d.fill->is_prec_auto = false;
        d.fill->precision_after = 2;
        d.run_all();
        EXPECT_EQ(strings_of(d.fill), (texts{"44.00", "37.71", "31.43", "25.14", "18.86", "12.57", "6.29", "0.00"}));
        EXPECT_EQ(positions_of(d.fill), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(d.fill->class_nb(), 8);
        EXPECT_EQ(boolean_child(d.fill->legend_tree()->child_at(1), "inset"), 1);
    }
}

// Qualitative legends of 5 and 7 categories: one swatch per category in
// fill order, its name, the default class colours.
TEST(FillDiagram, QualitativeLegendsForFiveAndSevenCategories) {
    for (const std::size_t count : {5u, 7u}) {
        SCOPED_TRACE(count);
        fill_setup s(true);
        const texts names = {"Coast", "Piedmont", "Mountains", "Sandhills", "Triad", "Triangle", "Foothills"};
        s.parent->names.assign(names.begin(), names.begin() + static_cast<long>(count));
        for (std::size_t i = 0; i < count; ++i) {
            s.parent->ids.push_back("z" + std::to_string(i));
            s.parent->classes.push_back(static_cast<std::int32_t>(count - i));
        }
        ASSERT_TRUE(s.run());
        EXPECT_EQ(utf8(s.fill->legend_tree()->child_at(1)->name), "qual");
        EXPECT_EQ(strings_of(s.fill), s.parent->names);
        std::vector<int> expected_positions;
        std::vector<rgb> swatches;
        std::vector<rgb> defaults;
        for (std::size_t i = 0; i < count; ++i) {
            expected_positions.push_back(static_cast<int>(i + 1));
            defaults.push_back(rgb_of(tq_mod_prj::default_class_colour(static_cast<std::int32_t>(i))));
        }
        for (kel_vect_object* o : *s.fill->legend_graphics()) swatches.push_back(rgb_of(o->get_fill_color()->color));
        EXPECT_EQ(positions_of(s.fill), expected_positions);
        EXPECT_EQ(swatches, defaults);
    }
}

// The web data of the diagram: a line per county, its class and its
// value, read back by the text reader.
TEST(FillDiagram, WebDataOfTheCounties) {
    county_diagram d("BIR74", 802, 5);
    d.run_all();
    ASSERT_TRUE(d.fill->is_done());
    web_package package;
    // The view only lends its name to the layer collection's entry.
    test_parent* view = make_in<test_parent>(d.thread->group());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    kel_owned<kel_data_tree> tree(d.fill->save_parameters());
    kel_string base("nc");
    ASSERT_TRUE(d.fill->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                       1, &base));

    kel_owned<kel_txt_file> reader = kel_make<kel_txt_file>();
    const std::string file = package.scratch.path() + "/data/ncdata1.txt";
    ASSERT_TRUE(reader->open_read_file(file.c_str()));
    ASSERT_TRUE(reader->read_data(false, 2, kel_value_real, false));
    ASSERT_EQ(reader->ids->count(), 100u);
    const auto& fips = nc_table().at("FIPS");
    const auto& births = nc_table().at("BIR74");
    for (std::uint32_t i = 1; i <= 100; ++i) {
        EXPECT_EQ(utf8(reader->ids->get_string(i)), fips[i - 1]);
        EXPECT_EQ(reader->reals->get_double(i), std::stod(births[i - 1]));
    }
    (void)reader->close();
    const std::string text = package.file_text("data/ncdata1.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 100);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 200);
    EXPECT_EQ(text.find("----"), std::string::npos);
}

}  // namespace

}  // namespace fill_diagram_test
