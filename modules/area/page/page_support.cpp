#include "modules/area/page/page_support.h"

#include <algorithm>

#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/viewmodel/view_model.h"

namespace tq_page {

double layout_unit(const kel_bounds& map_bounds) { return std::max(map_bounds.width(), map_bounds.height()) / 100.0; }

kel_bounds accepting_zone(const kel_bounds& map_bounds) {
    kel_bounds zone = map_bounds;
    const double grow = (map_bounds.width() + map_bounds.height()) / 2.0;
    zone.min.x -= grow;
    zone.min.y -= grow;
    zone.max.x += grow;
    zone.max.y += grow;
    return zone;
}

bool inside_2d(const kel_vector& point, const kel_bounds& box) {
    return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y;
}

kel_vtext* make_text(const kel_string* text, const kel_string* font, const kel_color* colour, double height) {
    kel_vtext* t = kel_create<kel_vtext>();
    if (!t) return nullptr;
    if (text) t->set_text(text);
    if (font && font->length() > 0) t->set_font(font);
    if (colour) t->set_stroke_color(colour);
    t->set_anchor(kel_anchor_baseline_left);
    t->set_size(1.0, height);
    t->move_to(kel_vector_zero);
    return t;
}

kel_vpoly* make_polyline(const kel_vector* points, std::uint32_t count, const kel_color* stroke, double thickness) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    if (!p) return nullptr;
    if (!p->add_points(points, count)) {
        kel_object::discard(p);
        return nullptr;
    }
    p->set_stroke_color(stroke);
    p->set_thickness(thickness);
    return p;
}

kel_vrect* make_back_square(const kel_vector& at) {
    kel_vrect* r = kel_create<kel_vrect>();
    if (!r) return nullptr;
    r->set_fill_color(kel_color_white);
    r->set_stroke_color(kel_color_black);
    r->set_thickness(0.0);
    r->bounds = kel_bounds(at, at);
    return r;
}

kel_bounds members_box(const kel_vgroup& group) {
    kel_bounds box;
    bool first = true;
    for (kel_vect_object* m : static_cast<const kel_vect_list&>(group)) {
        if (!m) continue;
        if (first)
            box = m->bounds;
        else
            box.extend_to_bounds(m->bounds);
        first = false;
    }
    return box;
}

void set_group_box(kel_vgroup& group, const kel_bounds& box) {
    group.kel_vect_object::bounds = box;
    group.kel_vect_list::bounds = box;
}

std::uint16_t add_group_layer(kel_view_model& view, kel_vgroup* group, const char* name_key, bool locked,
                              bool selectable, bool html, bool visible) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!group) return 0;
    if (!list || !list->append_object(group)) {
        kel_object::discard(group);
        return 0;
    }
    kel_vlayer* layer = view.add_layer(list.get(), locked, selectable, html, visible);
    list->remove_all();
    if (!layer) {
        kel_object::discard(group);
        return 0;
    }
    if (name_key) layer->set_name(kel_message_text(name_key));
    return layer->number;
}

bool add_group_to_layer(kel_view_model& view, std::uint16_t number, kel_vgroup* group) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!group) return false;
    if (!list || !list->append_object(group)) {
        kel_object::discard(group);
        return false;
    }
    view.add_objects_to_layer(number, list.get());
    list->remove_all();
    if (!group->get_display()) {
        kel_object::discard(group);
        return false;
    }
    return true;
}

}  // namespace tq_page
