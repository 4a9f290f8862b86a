// The fixture page of the drawing tests: the North Carolina counties, one
// polygon per ring, every fifth county with a solid fill, a two-way line
// hatch, a dot screen, a gradient or a dashed outline, all outlined.
#pragma once

#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vpoly.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/support/fixtures.h"

namespace nc_page {

inline std::string shapefile() { return ostrel_test::fixture_file("geometry/polygons/nc.shp"); }

// The world rectangle of the page (degrees of longitude and latitude).
inline kel_bounds world() { return kel_bounds({-84.5, 33.7, 0}, {-75.3, 36.8, 0}); }

enum class style { solid, hatch, dots, gradient, dashed };

inline style style_of(std::size_t county) { return static_cast<style>(county % 5); }

// The polygons of the page, styled; the caller owns them. Lengths are in
// degrees: at 100 device units per degree a hatch line is 2 units wide
// and 5 apart.
inline std::vector<kel_vpoly*> make_objects() {
    std::vector<kel_vpoly*> out;
    const auto records = shp_test::read_polygon_rings(shapefile());
    const kel_color* classes[] = {kel_color_pool_get_rgb(254, 229, 217), kel_color_pool_get_rgb(252, 174, 145),
                                  kel_color_pool_get_rgb(251, 106, 74), kel_color_pool_get_rgb(203, 24, 29)};
    for (std::size_t county = 0; county < records.size(); ++county) {
        for (const shp_test::ring& r : records[county]) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p) continue;
            if (!p->add_points_xy_arrays(r.x.data(), r.y.data(), static_cast<std::uint32_t>(r.x.size()))) {
                kel_object::discard(p);
                continue;
            }
            const kel_color* fill = classes[county % 4];
            p->set_thickness(0);
            p->set_stroke_color(kel_color_pool_get_rgb(60, 60, 60));
            switch (style_of(county)) {
                case style::solid:
                    p->set_fill_color(fill);
                    break;
                case style::hatch: {
                    auto h = kel_make<kel_ghatch>();
                    h->add_line1(0.05f);
                    h->add_line1(0.0201f);  // just above 2 units: the raster truncates widths
                    h->add_line2(0.06f);
                    h->add_line2(0.0101f);
                    p->set_hatch(45, 0, h->desc_list1, h->desc_list2, 0);
                    p->set_fill_color(kel_color_pool_get_rgb(30, 60, 160));
                    break;
                }
                case style::dots: {
                    auto h = kel_make<kel_ghatch>();
                    h->add_line1(0.03f);
                    h->add_line1(0.03f);
                    p->set_hatch(30, 0, h->desc_list1, h->desc_list2, 1);
                    p->set_fill_color(kel_color_pool_get_rgb(20, 110, 40));
                    break;
                }
                case style::gradient: {
                    auto g = kel_make<kel_ggrad>();
                    const bool stops = g->positions->set_double(1, 0.0) && g->positions->set_double(2, 1.0) &&
                                       g->colors->set_color(1, kel_color_pool_get_rgb(255, 240, 180)) &&
                                       g->colors->set_color(2, kel_color_pool_get_rgb(230, 180, 60));
                    if (!stops) break;
                    p->set_gradient(static_cast<std::int16_t>(1 + county / 5 % 3), {0.2, -0.1, 0}, g->positions,
                                    g->colors);
                    break;
                }
                case style::dashed: {
                    p->set_fill_color(fill);
                    p->set_thickness(0.02);
                    p->set_stroke_color(kel_color_pool_get_rgb(0, 0, 120));
                    auto d = kel_make<kel_gdash>();
                    d->add_length(0.03f);
                    d->add_length(0.06f);
                    p->set_dash(d->desc_list);
                    break;
                }
            }
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace nc_page
