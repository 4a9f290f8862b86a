/*
 * Copies layer markers and reference points, hands a layer's style to objects and moves reference
 * points. Both clones give null when kel_create does; otherwise the layer's copy is filled by the
 * layer's own assign, the point's by the inherited one. Each move of a point shifts its box and
 * its position by the same amount, then reports the change.
 */
#include "geometry/objects/layer_objects.h"

#include "base/text/string.h"

// ------------------------------------------------------------ layer

kel_vlayer::~kel_vlayer() { objects = nullptr; }

kel_object* kel_vlayer::on_constructed() {
    kel_string empty;
    set_name(&empty);
    return get_name() ? this : nullptr;
}

bool kel_vlayer::assign(const kel_vlayer* other) {
    if (!other || other == this) return true;
    kel_vect_object::assign(other);
    objects = other->objects;
    number = other->number;
    if (const kel_gname* name = other->get_name())
        set_name(name->text);
    else
        remove_name();
    return true;
}

kel_vlayer* kel_vlayer::clone() const {
    kel_vlayer* copy = kel_create<kel_vlayer>();
    if (copy) copy->assign(this);
    return copy;
}

kel_vector* kel_vlayer::get_handle(int) {
    static kel_vector origin;
    return &origin;
}

void kel_vlayer::impose_style_on(kel_vect_object* object) const {
    if (!object) return;
    if (const kel_gstroke_color* stroke = get_stroke_color()) {
        object->set_stroke_color(stroke->color);
        const kel_gthickness* t = get_thickness();
        object->set_thickness(t ? t->width : 0.0);
    } else {
        object->remove_stroke_color();
    }
    if (const kel_gfill_color* fill = get_fill_color()) {
        object->set_fill_color(fill->color);
        if (const kel_ghatch* h = get_hatch())
            object->set_hatch(h->angle1, h->angle2, h->desc_list1, h->desc_list2, h->is_weft);
    } else {
        object->remove_fill_color();
        object->remove_hatch();
    }
}

// ------------------------------------------------------------ reference point

kel_vref* kel_vref::clone() const {
    kel_vref* copy = kel_create<kel_vref>();
    if (!copy) return nullptr;
    copy->assign(this);
    // The inherited assign knows nothing of position, a member of this class.
    copy->position = position;
    return copy;
}

void kel_vref::move_to(const kel_vector& point) {
    // The shift is measured from the old position, so the box moves first: going from (2, 3) to
    // (5, 7) shifts it by (3, 4).
    bounds.translate(point.minus(position));
    position = point;
    geometry_changed();
}

void kel_vref::translate(const kel_vector& delta) {
    bounds.translate(delta);
    position = position.plus(delta);
    geometry_changed();
}

void kel_vref::fit_into_box(const kel_bounds& box) {
    // A box from (0, 4) to (10, 8) puts the point at (5, 6); the point takes no size from it.
    move_to(kel_vector((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2));
}
