// The counties beside their cartogram on a page, exported as PDF, PNG and
// EPS as the user exports a page and drawn again by poppler: the map on
// the left half, the cartogram (right of a gap of 0.2 map widths) on the
// right, its hatched counties in their light tints.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/graphics/color.h"

#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/cartog/mod_cartog.h"
#include "modules/area/prj/mod_prj.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_renders.h"

namespace cartog_page_test {

// Pixels of the picture in the column range that are not white.
std::uint32_t ink(const kel_image& picture, std::uint16_t from_x, std::uint16_t to_x) {
    std::uint32_t count = 0;
    for (std::uint16_t y = 0; y < picture.get_height(); ++y)
        for (std::uint16_t x = from_x; x < to_x && x < picture.get_width(); ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            picture.get_pixel(x, y, &r, &g, &b);
            if (r < 240 || g < 240 || b < 240) ++count;
        }
    return count;
}

TEST(CartogramPage, CountiesBesideTheirCartogramInPdf) {
    owned_group g;
    auto* map = make_in<county_map>(g.get());
    auto* births = make_in<county_indicator>(g.get(), "BIR74");
    auto* cartog = make_in<tq_mod_cartog>(g.get());
    ASSERT_TRUE(map->link_child(births) && births->link_child(cartog));
    cartog->run();
    ASSERT_TRUE(cartog->is_done());

    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {1000, 600, 0}));
    tq_object_list counties = tq_make_object_list();
    tq_object_list cartogram = tq_make_object_list();
    ASSERT_TRUE(counties && cartogram);
    for (kel_vect_object* o : *map->get_output_map()) {
        kel_vect_object* copy = o->clone();
        ASSERT_TRUE(copy && counties->append(copy));
        copy->set_stroke_color(kel_color_black);  // the map's rings come without style
        copy->set_thickness(0);
    }
    for (kel_vect_object* o : *cartog->map_drawing()) {
        kel_vect_object* copy = o->clone();
        ASSERT_TRUE(copy && cartogram->append(copy));
    }
    ASSERT_TRUE(view.adopt_layer(counties.get(), false, true, false, true));
    ASSERT_TRUE(view.adopt_layer(cartogram.get(), false, true, false, true));

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(view, folder, "cartogram", 1100, renders));
    const kel_image& pdf = renders.from_pdf;
    ASSERT_GT(pdf.get_width(), 0);
    // The page is 2.2 map widths wide: the map left of 1/2.2 of it, the
    // cartogram right of 1.2/2.2, nothing much in the gap between.
    const auto w = static_cast<double>(pdf.get_width());
    const std::uint32_t left = ink(pdf, 0, std::uint16_t(w * 0.44));
    const std::uint32_t gap = ink(pdf, std::uint16_t(w * 0.47), std::uint16_t(w * 0.52));
    const std::uint32_t right = ink(pdf, std::uint16_t(w * 0.56), std::uint16_t(w));
    EXPECT_GT(left, 2000u);
    EXPECT_GT(right, 2000u);
    EXPECT_LT(gap, left / 50);
    // Some counties are tinted light blue (200, 200, 250) or light red.
    std::uint32_t tinted = 0;
    for (std::uint16_t y = 0; y < pdf.get_height(); ++y)
        for (std::uint16_t x = std::uint16_t(w * 0.56); x < pdf.get_width(); ++x) {
            std::uint8_t r = 0, gr = 0, b = 0;
            pdf.get_pixel(x, y, &r, &gr, &b);
            if ((r == 200 && gr == 200 && b == 250) || (r == 250 && gr == 200 && b == 200)) ++tinted;
        }
    EXPECT_GT(tinted, 0u);
}

}  // namespace cartog_page_test
