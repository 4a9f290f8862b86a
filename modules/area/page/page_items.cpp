// The page items: the scale bar (scale_bar.cpp), comment 1, comment 2 and
// the orientation mark in a row below the map, the title above it. Each is
// one group in a layer of its own, holding a reference point at the
// item's place: where the user dragged it, when the next composition finds
// the point within the accepting zone, or where the document saved it.
#include <cmath>
#include <numbers>

#include "base/graphics/color.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/page_support.h"

namespace {

// The height of an item: the parameter, or factor x unit stored into it when
// it is 0 or the size is automatic.
double item_height(double& parameter, double factor, double unit, bool automatic) {
    // The height is stored through the reference, so with automatic sizing off a later call reuses
    // it, while with automatic sizing on it follows the map. Comment 1 and comment 2 share one
    // parameter, so the first one built can set the height for both. With a unit of 10 and a
    // factor of 1.7, a stored 0 becomes 17.
    if (parameter == 0 || automatic) parameter = factor * unit;
    return parameter;
}

kel_bounds grown(kel_bounds box, double margin) {
    box.min.x -= margin;
    box.min.y -= margin;
    box.max.x += margin;
    box.max.y += margin;
    return box;
}

// These are message keys, which add_group_layer turns into the layer's name. A null, as for the
// map frame, makes it skip the naming.
const char* layer_name_key(tq_page_item item) {
    switch (item) {
        case tq_page_item::title:
            return "drw_title_layer_name";
        case tq_page_item::comment1:
            return "drw_default_comment1";
        case tq_page_item::comment2:
            return "drw_default_comment2";
        case tq_page_item::scale:
            return "drw_scale_layer_name";
        case tq_page_item::orientation:
            return "drw_orientation_layer_name";
        case tq_page_item::map_frame:
            break;
    }
    return nullptr;
}

}  // namespace

// Prefers the reference point in the view, then the saved position, then flow, the item's place in
// the row. A point found outside the zone gives flow at once; the saved position counts when the
// view yields no point. The old layer is deleted as well, so an item that is to stay on the page
// must be built again afterwards.
kel_vector tq_mod_export::kept_item_position(tq_page_item item, const char* key, const kel_vector& flow,
                                             const kel_bounds& zone) {
    kel_vector s = flow;
    tq_layer& record = page_item(item);
    kel_vect_object* ref = nullptr;
    // The range is checked before the cast, because 65537 would be cut down to 1 and could find
    // another layer's point.
    if (view_ && record.item_layer > 0 && record.item_layer <= 0xFFFF &&
        view_->find_reference_point(static_cast<std::uint16_t>(record.item_layer), nullptr, ref)) {
        if (tq_page::inside_2d(ref->get_anchor_point(), zone)) s = ref->get_anchor_point();
    } else if (const auto kept = legend_positions_.find(key); kept != legend_positions_.end()) {
        s = kept->second.position;
    }
    // Must follow the reading of the position, since ref belongs to the layer being deleted.
    delete_view_layer(record.item_layer);
    return s;
}

// Hands the group to the view first, then sets and places the text and fits the square round it.
// The returned box includes the margin and tells place_page_items how far to move along the row;
// on failure it is a default box.
kel_bounds tq_mod_export::build_text_item(tq_page_item item, const kel_string& text, const kel_string& font,
                                          const kel_gstroke& colour, double height, bool back_square,
                                          const kel_vector& s) {
    kel_vgroup* group = kel_create<kel_vgroup>();
    kel_vref* ref = kel_create<kel_vref>();
    kel_vtext* label = kel_create<kel_vtext>();
    kel_vrect* square = back_square ? tq_page::make_back_square(s) : nullptr;
    // No group holds these objects yet, so each one that was created must be discarded singly. A
    // missing square is a failure when one was asked for.
    if (!group || !ref || !label || (back_square && !square)) {
        for (kel_object* o : {static_cast<kel_object*>(group), static_cast<kel_object*>(ref),
                              static_cast<kel_object*>(label), static_cast<kel_object*>(square)})
            if (o) kel_object::discard(o);
        return {};
    }
    ref->move_to(s);
    group->append(static_cast<kel_vect_object*>(ref));
    // The square goes in ahead of the label, so that drawing in list order puts its white fill
    // under the text.
    if (square) group->append(static_cast<kel_vect_object*>(square));
    group->append(static_cast<kel_vect_object*>(label));
    const std::uint16_t number = tq_page::add_group_layer(*view_, group, layer_name_key(item), false, true, true, true);
    // add_group_layer has already discarded the group on failure, so none of the pointers may be
    // used from here.
    if (number == 0) return {};
    page_item(item).item_layer = number;

    // In the view from here on: measured with the view's metrics.
    label->set_text(&text);
    label->set_font(&font);
    label->set_stroke_color(colour.color);
    label->set_size(1.0, height);
    if (item == tq_page_item::title) {
        // With height 10, s.x = 0 and a title 100 wide, the centre is at 15 and the left edge at
        // -35; over is then 35, and the second move puts the centre at 50 and the left edge at 0.
        label->move_to_with_anchor(kel_anchor_centre, {s.x + 1.5 * height, s.y + height, 0});
        // Centred on a point near its place, a long title would reach left
        // of the page and be cut: it then starts at its place instead.
        if (const double over = s.x - label->bounds.min.x; over > 0)
            label->move_to_with_anchor(kel_anchor_centre, {s.x + 1.5 * height + over, s.y + height, 0});
    } else {
        // Moved twice because the height has to be measured first: the baseline starts at s.y,
        // then drops by the measured height so that the text hangs below s.
        label->move_to_with_anchor(kel_anchor_baseline_left, {s.x + 1.5 * height, s.y, 0});
        const double th = label->bounds.height();
        label->move_to_with_anchor(kel_anchor_baseline_left, {s.x + 1.5 * height, s.y - th, 0});
    }
    // The margin is one text height on each side. The box comes from the label alone; the
    // reference point does not extend it.
    const kel_bounds box = grown(label->bounds, height);
    if (square) square->fit_into_box(box);
    tq_page::set_group_box(*group, box);
    return box;
}

kel_bounds tq_mod_export::build_orientation(double h, const kel_vector& s) {
    kel_vgroup* group = kel_create<kel_vgroup>();
    kel_vref* ref = kel_create<kel_vref>();
    kel_vtext* letter = kel_create<kel_vtext>();
    kel_varrow* arrow = kel_create<kel_varrow>();
    kel_vrect* square = orientation_back_square ? tq_page::make_back_square(s) : nullptr;
    if (!group || !ref || !letter || !arrow || (orientation_back_square && !square)) {
        for (kel_object* o :
             {static_cast<kel_object*>(group), static_cast<kel_object*>(ref), static_cast<kel_object*>(letter),
              static_cast<kel_object*>(arrow), static_cast<kel_object*>(square)})
            if (o) kel_object::discard(o);
        return {};
    }
    ref->move_to(s);
    group->append(static_cast<kel_vect_object*>(ref));
    if (square) group->append(static_cast<kel_vect_object*>(square));
    group->append(static_cast<kel_vect_object*>(letter));
    group->append(static_cast<kel_vect_object*>(arrow));
    const std::uint16_t number =
        tq_page::add_group_layer(*view_, group, layer_name_key(tq_page_item::orientation), false, true, true, true);
    if (number == 0) return {};
    page_item(tq_page_item::orientation).item_layer = number;

    // The angle is in degrees, anticlockwise from the x axis: 90 gives d = (0, 1), an arrow
    // pointing up.
    const double theta = orientation * std::numbers::pi / 180.0;
    const kel_vector d(std::cos(theta), std::sin(theta));
    // A trial place: the arrow is 4 h long with s at its middle, and the letter is centred h
    // beyond the tip. The boxes measured there give the shift below.
    const kel_vector a = s - d * (2 * h);
    const kel_vector e = s + d * (2 * h);
    arrow->set_shape(a, e, 0.0, 1, 0.0, h / 3.0, 2.0, 0.2);
    arrow->set_thickness(0.0);
    arrow->set_stroke_color(orientation_color.color);
    kel_string north("N");
    letter->set_text(&north);
    letter->set_font(&orientation_font);
    letter->set_stroke_color(orientation_color.color);
    letter->set_size(1.0, h);
    letter->move_to_with_anchor(kel_anchor_centre, e + d * h);

    // The mark hangs below and to the right of s.
    kel_bounds mark = arrow->bounds;
    mark.extend_to_bounds(letter->bounds);
    // Leaves a gap of h that the margin added later fills exactly. With s = (0, 0) and h = 10, the
    // mark's left edge goes to 10 and its top to -10, so the grown box has its upper left corner
    // at s.
    const kel_vector shift(s.x + h - mark.min.x, s.y - h - mark.max.y);
    // Both parts take the same shift, which keeps the letter in line with the arrow.
    arrow->move_to(arrow->bounds.min + shift);
    letter->move_to_with_anchor(kel_anchor_centre, e + shift + d * h);

    // The boxes are read again because mark still describes the trial place.
    kel_bounds box = arrow->bounds;
    box.extend_to_bounds(letter->bounds);
    box = grown(box, h);
    if (square) square->fit_into_box(box);
    tq_page::set_group_box(*group, box);
    return box;
}

// Lays the items out in a fixed order, each starting where the shown ones before it end. A map
// 1000 wide and 600 high with its lower left corner at (0, 0) has a unit of 10, and its row starts
// at (0, -20).
void tq_mod_export::place_page_items(const kel_bounds& b) {
    if (!view_) return;
    const double unit = tq_page::layout_unit(b);
    const kel_bounds zone = tq_page::accepting_zone(b);
    kel_vector p(b.min.x, b.min.y - 2 * unit);
    // The next place in the row below the map, after an item of that box.
    auto advance = [&](const kel_bounds& box, double gap) {
        // An item dragged elsewhere still takes up its width here. The wrap tests where the next
        // item would start, not where it would end, and the new row lies below the last box by its
        // height plus two units.
        p.x += box.width() + gap;
        if (p.x > b.max.x) p = kel_vector(b.min.x, p.y - box.height() - 2 * unit);
    };

    // Called whether or not the item is displayed, so that switching it off removes its old layer.
    // It must precede the building, which records a new layer.
    kel_vector s = kept_item_position(tq_page_item::scale, "!scale", p, zone);
    if (display_scale) advance(build_scale_bar(unit, s), 0.0);

    s = kept_item_position(tq_page_item::comment1, "!comment1", p, zone);
    if (display_comment1) {
        const double h = item_height(comment_height, 1.7, unit, auto_size);
        advance(build_text_item(tq_page_item::comment1, comment1_text, comment_font, comment_color, h,
                                comment_back_square, s),
                0.0);
    }
    s = kept_item_position(tq_page_item::comment2, "!comment2", p, zone);
    if (display_comment2) {
        const double h = item_height(comment_height, 1.7, unit, auto_size);
        advance(build_text_item(tq_page_item::comment2, comment2_text, comment_font, comment_color, h,
                                comment_back_square, s),
                2 * unit);
    }
    s = kept_item_position(tq_page_item::orientation, "!orientation", p, zone);
    if (display_orientation) build_orientation(item_height(orientation_height, 1.7, unit, auto_size), s);

    // The title starts from its own place, two units above the map's upper left corner, whatever
    // the row below has used.
    p = kel_vector(b.min.x, b.max.y + 2 * unit);
    s = kept_item_position(tq_page_item::title, "!title", p, zone);
    if (display_title) {
        const double h = item_height(title_height, 3.4, unit, auto_size);
        build_text_item(tq_page_item::title, title_text, title_font, title_color, h, title_back_square, s);
    }
}
