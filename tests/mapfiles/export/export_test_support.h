// A view holding layers of polygons with a page, as the page setup hands
// it to the exports, and small file helpers of the export tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"

namespace export_test {

// Builds the input of the export tests and checks what comes out. Polygons are made from bare
// coordinates, named if need be, and handed to a page_view, whose layers the exports then draw.
// Callers keep their raw pointers to the objects for later probes, so the page_view must outlive
// those uses. Setup that fails in the polygon, name and path helpers aborts the whole test program
// instead of failing one test.
struct page_view {
    kel_view_model view;

    explicit page_view(const kel_bounds& page) { view.set_page_bounds(page); }

    // A new layer (visible or not) holding the objects, which the view owns.
    std::uint16_t add_layer(const std::vector<kel_vect_object*>& objects, bool visible = true) {
        auto list = kel_make<kel_vect_list>();
        for (kel_vect_object* o : objects) list->append(o);
        kel_vlayer* layer = view.add_layer(list.get(), false, true, true, visible);
        // The temporary list goes away at the end of this function, so it lets go of the objects
        // first; they live on in the layer.
        list->remove_all();
        return layer ? layer->number : 0;
    }
};

inline kel_vpoly* rectangle(double x0, double y0, double x1, double y1, const kel_color* fill) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    // Five points for four corners, as the first is repeated to close the ring: 10, 10, 14, 14
    // gives (10,10), (10,14), (14,14), (14,10), (10,10).
    const double xs[] = {x0, x0, x1, x1, x0}, ys[] = {y0, y1, y1, y0, y0};
    if (!p || !p->add_points_xy_arrays(xs, ys, 5)) std::abort();
    p->set_fill_color(fill);
    return p;
}

// Adds no closing point: a caller who wants a closed ring repeats the first point, otherwise the
// result is an open polyline.
inline kel_vpoly* outline(const std::vector<std::pair<double, double>>& points) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    if (!p) std::abort();
    std::vector<double> xs, ys;
    for (auto [x, y] : points) {
        xs.push_back(x);
        ys.push_back(y);
    }
    if (!p->add_points_xy_arrays(xs.data(), ys.data(), static_cast<std::uint32_t>(xs.size()))) std::abort();
    return p;
}

// A null id or name leaves that property untouched.
inline void name_object(kel_vect_object* o, const char* id_utf8, const char* name_utf8) {
    kel_string s;
    if (id_utf8) {
        if (!s.set_utf8(id_utf8)) std::abort();
        o->set_id(&s);
    }
    if (name_utf8) {
        if (!s.set_utf8(name_utf8)) std::abort();
        o->set_name(&s);
    }
}

inline void set_path(kel_path& p, const std::string& name) {
    if (!p.set_native_text(name.c_str())) std::abort();
}

inline std::string read_file(const std::string& name) {
    // A file that can't be opened reads as an empty string, with no failure of its own.
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& name) { return std::filesystem::exists(name); }

// The mapping of a view, to see that an export gave it back.
struct mapping {
    kel_bounds visible, extent, area;
    double zoom, scale;
    bool keep_y;
    explicit mapping(const kel_view_model& v)
        : visible(v.visible_rect),
          extent(v.map_extent),
          area(v.device_area),
          zoom(v.zoom),
          scale(v.pixels_per_world),
          keep_y(v.keep_y_direction) {}
};

inline void expect_same_mapping(const mapping& a, const mapping& b) {
    auto same = [](const kel_bounds& x, const kel_bounds& y) {
        return x.min.nearly_equals(y.min, 1000) && x.max.nearly_equals(y.max, 1000);
    };
    EXPECT_TRUE(same(a.visible, b.visible));
    EXPECT_TRUE(same(a.extent, b.extent));
    EXPECT_TRUE(same(a.area, b.area));
    EXPECT_DOUBLE_EQ(a.zoom, b.zoom);
    EXPECT_DOUBLE_EQ(a.scale, b.scale);
    // Not a comparison: b is the mapping after the export and must have the flag off, whatever a
    // holds.
    EXPECT_FALSE(b.keep_y);
}

}  // namespace export_test
