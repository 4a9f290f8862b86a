/*
 * Keeps a point's world position and its symbol box in step. Moves shift both by one displacement,
 * while attaching to a view or refreshing rebuilds the box from the view's pick length. The size
 * setters do nothing, and fitting into a box comes down to a move.
 */
#include "geometry/objects/vpoint.h"

#include <cmath>

#include "geometry/viewmodel/view_model.h"

bool kel_vpoint::assign(const kel_vpoint* other) {
    if (!other || other == this) return true;
    if (!kel_vect_object::assign(other)) return false;
    position = other->position;
    return true;
}

kel_vpoint* kel_vpoint::clone() const {
    kel_vpoint* copy = kel_create<kel_vpoint>();
    if (!copy) return nullptr;
    if (!copy->assign(this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

bool kel_vpoint::snap_to_vertex(const kel_vector& point, kel_vector& out) const {
    const kel_view_model* view = get_view();
    if (!view) return false;
    const double c = view->hit_tolerance;
    // Written as negated comparisons so that a NaN coordinate counts as a miss.
    if (!(std::fabs(point.x - position.x) <= c) || !(std::fabs(point.y - position.y) <= c)) return false;
    out = position;
    return true;
}

kel_vector* kel_vpoint::get_handle(int) { return &position; }

void kel_vpoint::set_thickness(double) {}

void kel_vpoint::set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) {
    // The base attaches first, because the refresh below reads the view through get_view().
    kel_vect_object::set_display(view, node, layer);
    update_scale_dependent_bounds();
}

void kel_vpoint::update_scale_dependent_bounds() {
    const kel_view_model* view = get_view();
    if (!view) return;
    symbol_size = view->hit_tolerance;
    // A pick length of 8 around x = 10 gives a box from 6 to 14.
    const double h = symbol_size / 2;
    bounds.min = {position.x - h, position.y - h, position.z};
    bounds.max = {position.x + h, position.y + h, position.z};
    geometry_changed();
}

void kel_vpoint::move_to(const kel_vector& point) {
    // The displacement is taken from the old position, so the box must shift before position is
    // overwritten.
    bounds.translate(point.minus(position));
    position = point;
    geometry_changed();
}

void kel_vpoint::translate(const kel_vector& delta) {
    bounds.translate(delta);
    position = position.plus(delta);
    geometry_changed();
}

void kel_vpoint::fit_into_box(const kel_bounds& box) {
    move_to(kel_vector_divided_by_scalar(box.min.plus(box.max), 2.0));
}

void kel_vpoint::set_size(double, double) {}

void kel_vpoint::set_size_centred(double, double) {}
