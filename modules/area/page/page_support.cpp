/*
 * Provides the measuring and building steps shared by the page items. Some functions derive
 * distances and boxes from the map or from a group's members; others create single objects or hand
 * a finished group to the view. A group's box can be taken as it is stored, or widened to cover
 * what its texts and point symbols need at other scales. The functions that add a group take
 * charge of it even when they fail, so a caller must drop its pointer after a failure.
 */
#include "modules/area/page/page_support.h"

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// A point's symbol is a square of the view's pick length, ten device units.
constexpr double point_symbol_side = 10.0;

// The largest share by which a text drawn at least smallest_drawn_text
// high comes out wider than its exact size: its size rounded to whole
// points, n / (n - 0.5) at most, 5 / 4.5 from 4 device units on.
double largest_rounding(double smallest) {
    // From 4 on, n = 4 gives 4 / max(3.5, 4) = 1, n = 5 gives 5 / 4.5 = 1.111 and n = 6 gives 6 /
    // 5.5 = 1.091. The ratio falls as n rises further, so a few steps are enough.
    double largest = 1.0;
    for (double n = std::floor(smallest + 0.5); n <= smallest + 2.0; n += 1.0)
        if (n >= 1.0) largest = std::max(largest, n / std::max(n - 0.5, smallest));
    return largest;
}

void grow(kel_bounds& box, double left, double bottom, double right, double top) {
    box.min.x -= left;
    box.min.y -= bottom;
    box.max.x += right;
    box.max.y += top;
}

// The smallest size of the group's texts (nested groups included); 0
// without text.
double smallest_text_size(const kel_vgroup& group) {
    double smallest = 0.0;
    for (const kel_vect_object* m : static_cast<const kel_vect_list&>(group)) {
        double size = 0.0;
        if (const auto* t = dynamic_cast<const kel_vtext*>(m))
            size = t->get_size();
        else if (const auto* g = dynamic_cast<const kel_vgroup*>(m))
            size = smallest_text_size(*g);
        // A size of 0 means no text here, so other objects and groups without text do not pull the
        // minimum down.
        if (size > 0 && (smallest == 0 || size < smallest)) smallest = size;
    }
    return smallest;
}

// The box of one text at any scale where it is at least `smallest` device
// units high.
kel_bounds text_reach(const kel_vtext& t, const kel_view_model& view, double largest) {
    kel_bounds box = t.bounds;
    // The view's present scale is taken as the one the box was measured at. The negated test also
    // turns away a size that is not a number.
    const double measured_px = view.world_to_device_length(t.get_size());
    if (!(measured_px >= 1.0 && measured_px <= 3000.0)) return box;  // not measured
    // The box holds the size rounded at the measuring scale: n / x of the
    // exact one.
    const double measured_share = std::floor(measured_px + 0.5) / measured_px;
    // At 7.4 device units the size was rounded to 7, a share of 0.946; with largest at 1.111 the
    // growth is 0.175, so a box 100 wide gains 17.5. A text already rounded up by more than
    // largest would give a negative growth, which is held at 0.
    const double growth = std::max(0.0, largest / measured_share - 1.0);
    const double dx = growth * box.width(), dy = growth * box.height();
    // A turned text does not widen along the axes, so the larger growth is applied on all four
    // sides.
    if (t.get_angle() != 0.0) {
        const double d = std::max(dx, dy);
        grow(box, d, d, d, d);
        return box;
    }
    // The anchor point stays put when the size changes, so the width grows away from it. The
    // baseline anchors get the full dy both above and below.
    switch (t.get_anchor()) {
        case kel_anchor_baseline_left:
            grow(box, 0, dy, dx, dy);
            break;
        case kel_anchor_baseline_right:
            grow(box, dx, dy, 0, dy);
            break;
        case kel_anchor_centre:
            grow(box, dx / 2, dy / 2, dx / 2, dy / 2);
            break;
        case kel_anchor_baseline_centre:
            grow(box, dx / 2, dy, dx / 2, dy);
            break;
        default:  // decimal: either part may grow
            grow(box, dx, dy, dx, dy);
            break;
    }
    return box;
}

void extend_with_reach(const kel_vgroup& group, const kel_view_model& view, double largest, double point_side,
                       bool& first, kel_bounds& out) {
    for (const kel_vect_object* m : static_cast<const kel_vect_list&>(group)) {
        if (!m) continue;
        kel_bounds box = m->bounds;
        if (const auto* t = dynamic_cast<const kel_vtext*>(m)) {
            box = text_reach(*t, view, largest);
        } else if (const auto* g = dynamic_cast<const kel_vgroup*>(m)) {
            // The nested call shares first and out, so its members join the same union. The nested
            // group's own stored box is added afterwards, as it may be larger than its members.
            extend_with_reach(*g, view, largest, point_side, first, out);
        } else if (m->is_point() && point_side > 0) {
            const kel_vector at = m->get_anchor_point();
            const double half = point_side / 2;
            box.extend_to_bounds(kel_bounds({at.x - half, at.y - half, at.z}, {at.x + half, at.y + half, at.z}));
        }
        if (first)
            out = box;
        else
            out.extend_to_bounds(box);
        first = false;
    }
}

}  // namespace

namespace tq_page {

// A hundredth of the map's longer side: 8 for a map of 800 by 600.
double layout_unit(const kel_bounds& map_bounds) { return std::max(map_bounds.width(), map_bounds.height()) / 100.0; }

kel_bounds accepting_zone(const kel_bounds& map_bounds) {
    kel_bounds zone = map_bounds;
    // The margin is the mean of width and height: a map of 800 by 600 gains 700 on each side,
    // giving a zone of 2200 by 2000.
    const double grow = (map_bounds.width() + map_bounds.height()) / 2.0;
    zone.min.x -= grow;
    zone.min.y -= grow;
    zone.max.x += grow;
    zone.max.y += grow;
    return zone;
}

// Points on the edge count as inside, and z is ignored.
bool inside_2d(const kel_vector& point, const kel_bounds& box) {
    return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y;
}

// A null text, font or colour, or an empty font name, leaves the new object's own setting. The
// text is placed at the origin, so the caller has to move it.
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
    // A polyline that could not take its points is discarded here, so the caller gets either a
    // complete one or null.
    if (!p->add_points(points, count)) {
        kel_object::discard(p);
        return nullptr;
    }
    p->set_stroke_color(stroke);
    p->set_thickness(thickness);
    return p;
}

// Starts with no extent, at the given point; the caller fits it to its contents once those have
// been measured.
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
    // The flag keeps the default box out of the union, which would otherwise be stretched to
    // include it. A group without members returns that default box.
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

kel_bounds drawn_box(const kel_vgroup& group, const kel_view_model& view) {
    const double largest = largest_rounding(smallest_drawn_text);
    // At the smallest scale the group is drawn at, its smallest text stands
    // smallest_drawn_text high.
    const double smallest = smallest_text_size(group);
    // Converts the symbol's fixed device size to map units at that smallest scale: with
    // smallest_drawn_text at 4 and a smallest text of size 2, 10 device units become 5. Without
    // text there is no such scale, and points keep their plain boxes.
    const double point_side = smallest > 0 ? point_symbol_side * smallest / smallest_drawn_text : 0.0;
    kel_bounds out;
    bool first = true;
    extend_with_reach(group, view, largest, point_side, first, out);
    return out;
}

// The group inherits a separate box from each of its two bases. Both must be set together, or code
// reading through the other base would see an old box.
void set_group_box(kel_vgroup& group, const kel_bounds& box) {
    group.kel_vect_object::bounds = box;
    group.kel_vect_list::bounds = box;
}

// Returns the new layer's number, or 0 on failure, when the group has been discarded.
std::uint16_t add_group_layer(kel_view_model& view, kel_vgroup* group, const char* name_key, bool locked,
                              bool selectable, bool html, bool visible) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!group) return 0;
    if (!list || !list->append_object(group)) {
        kel_object::discard(group);
        return 0;
    }
    kel_vlayer* layer = view.add_layer(list.get(), locked, selectable, html, visible);
    // The list is just a carrier for the call. It is emptied before it goes out of scope, so that
    // it does not take the group with it, and before the failure branch discards the group.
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
    // Whether the layer took the group is judged by its display: a group still without one was not
    // added and is discarded.
    if (!group->get_display()) {
        kel_object::discard(group);
        return false;
    }
    return true;
}

}  // namespace tq_page
