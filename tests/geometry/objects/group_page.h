// The fixture page of the group drawing tests: a legend-like group (filled,
// hatched and outlined polygons, straight, curved and looping arrows, a
// swatch, a label, a nested group) on the left half of a 200 x 100 world, and a copy of it
// fitted into a box on the right half and restyled: one fill colour, one
// outline.
#pragma once

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/files.h"
#include "base/text/string.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"

namespace group_page {

inline kel_bounds world() { return kel_bounds({0, 0, 0}, {200, 100, 0}); }
constexpr int width = 600;
constexpr int height = 300;

// The label's font: Liberation Sans catalogued with the user folder in
// the given scratch folder. False when the fonts are not installed.
inline bool fonts_ready(const std::string& user_folder) {
    const std::string liberation = "/usr/share/fonts/truetype/liberation";
    if (!kel_fs::is_file(liberation + "/LiberationSans-Regular.ttf")) return false;
    kel_fs::set_user_folder(user_folder);
    return kel_font_catalogue_init() && kel_font_catalogue_scan_folder(liberation);
}

// Where the restyled copy goes, and its colour.
inline kel_bounds copy_box() { return kel_bounds({115, 15, 0}, {185, 85, 0}); }
inline const kel_color* copy_color() { return kel_color_pool_get_rgb(120, 40, 160); }

inline kel_vpoly* polygon(std::initializer_list<std::pair<double, double>> xy) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    if (!p) return nullptr;
    for (const auto& [x, y] : xy)
        if (!p->add_point({x, y, 0})) break;
    p->close();
    return p;
}

inline kel_varrow* arrow(const kel_vector& start, const kel_vector& end, double margin, double bend, double w,
                         double ratio, const kel_color* fill) {
    kel_varrow* a = kel_create<kel_varrow>();
    if (!a) return nullptr;
    a->set_shape(start, end, margin, 1, bend, w, 2, ratio);
    a->set_fill_color(fill);
    return a;
}

// The members of the legend group, in drawing order.
inline std::vector<kel_vect_object*> members() {
    std::vector<kel_vect_object*> out;
    kel_vpoly* frame = polygon({{5, 5}, {95, 5}, {95, 95}, {5, 95}});
    frame->set_fill_color(kel_color_pool_get_rgb(235, 240, 250));
    frame->set_thickness(0.6);
    frame->set_stroke_color(kel_color_pool_get_rgb(40, 40, 40));
    out.push_back(frame);

    kel_vpoly* hatched = polygon({{10, 10}, {40, 10}, {40, 35}, {10, 35}});
    auto h = kel_make<kel_ghatch>();
    h->add_line1(2.0f);
    h->add_line1(1.0f);
    hatched->set_hatch(45, 0, h->desc_list1, h->desc_list2, 0);
    hatched->set_fill_color(kel_color_pool_get_rgb(30, 90, 160));
    hatched->set_thickness(0.4);
    hatched->set_stroke_color(kel_color_black);
    out.push_back(hatched);

    kel_varrow* straight = arrow({50, 15}, {90, 30}, 1, 0, 5, 0.3, kel_color_pool_get_rgb(200, 30, 30));
    straight->set_thickness(0.5);
    straight->set_stroke_color(kel_color_black);
    out.push_back(straight);
    out.push_back(arrow({10, 50}, {45, 50}, 0.5, 10, 4, 0.25, kel_color_pool_get_rgb(20, 140, 60)));
    out.push_back(arrow({50, 60}, {90, 45}, 0.5, -8, 3, 0.2, kel_color_pool_get_rgb(40, 60, 200)));
    kel_varrow* loop = arrow({25, 66}, {25, 66}, 2, 22, 3, 0.2, kel_color_pool_get_rgb(240, 150, 20));
    loop->set_thickness(0.4);
    loop->set_stroke_color(kel_color_black);
    out.push_back(loop);

    // A swatch, as legends have them.
    kel_vrect* swatch = kel_create<kel_vrect>();
    swatch->bounds = kel_bounds({10, 78, 0}, {22, 88, 0});
    swatch->set_fill_color(kel_color_pool_get_rgb(250, 210, 60));
    swatch->set_thickness(0.5);
    swatch->set_stroke_color(kel_color_black);
    out.push_back(swatch);

    kel_vtext* label = kel_create<kel_vtext>();
    const kel_string words("Flows");
    label->set_text(&words);
    label->set_size(0, 6);
    label->move_to({56, 36, 0});
    label->set_stroke_color(kel_color_pool_get_rgb(20, 20, 20));
    out.push_back(label);

    // A nested group: a dashed outline and an arrow.
    kel_vgroup* inner = kel_create<kel_vgroup>();
    kel_vpoly* box = polygon({{55, 70}, {90, 70}, {90, 90}, {55, 90}});
    box->set_thickness(0.8);
    box->set_stroke_color(kel_color_pool_get_rgb(90, 90, 90));
    auto d = kel_make<kel_gdash>();
    d->add_length(2.0f);
    d->add_length(3.0f);
    box->set_dash(d->desc_list);
    (void)inner->append_object(box);
    (void)inner->append_object(arrow({58, 80}, {87, 80}, 0, 0, 6, 0.35, kel_color_pool_get_rgb(10, 10, 10)));
    out.push_back(inner);
    return out;
}

// The legend group, and its copy fitted into copy_box(), filled in
// copy_color() and outlined in dark grey; the caller owns both.
inline std::vector<kel_vect_object*> make_objects() {
    kel_vgroup* legend = kel_create<kel_vgroup>();
    for (kel_vect_object* m : members()) (void)legend->append_object(m);
    kel_vgroup* copy = legend->clone();
    copy->fit_into_box(copy_box());
    copy->set_fill_color(copy_color());
    copy->set_stroke_color(kel_color_pool_get_rgb(30, 30, 30));
    copy->set_thickness(0.5);
    return {legend, copy};
}

// The objects a page shows per group: every member that is not a group;
// texts alone when only_texts, the others alone when not.
inline std::size_t leaf_count(const kel_vgroup& g, bool only_texts) {
    std::size_t n = 0;
    for (const kel_vect_object* m : static_cast<const kel_vect_list&>(g)) {
        if (const auto* inner = dynamic_cast<const kel_vgroup*>(m))
            n += leaf_count(*inner, only_texts);
        else if (m && m->is_text() == only_texts)
            ++n;
    }
    return n;
}

// Over the objects of a page.
inline std::size_t leaf_count(const std::vector<kel_vect_object*>& objects, bool only_texts) {
    std::size_t n = 0;
    for (const kel_vect_object* o : objects)
        if (const auto* g = dynamic_cast<const kel_vgroup*>(o)) n += leaf_count(*g, only_texts);
    return n;
}

}  // namespace group_page
