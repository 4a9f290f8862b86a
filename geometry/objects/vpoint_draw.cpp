// Drawing of point symbols: the symbol of the point's box, drawn by each
// painter by its own rule (geometry/devices/figures.h).
#include <cmath>

#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/objects/vpoint.h"
#include "geometry/viewmodel/view_model.h"

namespace {

template <class R>
const kel_color* color_of(const R* record) {
    return record ? record->color : nullptr;
}

// The symbol in the box of the point, then the object's end (the SWF
// sprite and its script are made even when neither colour is set).
void paint_point(kel_painter& painter, const kel_vpoint& point) {
    kel_bounds box;
    painter.view().world_to_device_rect(point.bounds, box);
    painter.begin_object(box);
    painter.draw_point_symbol(box, color_of(point.get_stroke_color()), color_of(point.get_fill_color()),
                              point.get_dash());
    kel_vector anchor;
    painter.view().world_to_device_point(point.position, anchor);
    painter.end_object(anchor, point.get_id() ? point.get_id()->text : nullptr,
                       point.get_name() ? point.get_name()->text : nullptr);
}

}  // namespace

void kel_vpoint::paint(kel_painter& painter) {
    const kel_view_model* view = get_view();
    if (!view) return;
    // A view that does not refresh its points itself leaves the symbol
    // stale after a zoom: the screen refreshes it here.
    if (painter.refreshes_scale_dependent_sizes() && view->hit_tolerance != symbol_size &&
        !view->scale_dependent_bounds)
        update_scale_dependent_bounds();
    paint_point(painter, *this);
}

void kel_vpoint::draw_screen_highlight(kel_screen_device* dc) {
    const kel_view_model* view = get_view();
    if (!dc || !view) return;
    kel_vector p;
    view->world_to_device_point(position, p);
    const kel_screen_point centre = kel_screen_point_of(p);
    const std::int32_t r = kel_screen_point_of({0.7 * view->world_to_device_length(symbol_size), 0.0, 0.0}).x;
    auto pen = [](kel_screen_color color) {
        kel_screen_pen p;
        p.width = 0;
        p.color = color;
        return p;
    };
    const kel_screen_color black{0, 0, 0};
    if (view->mark_inverted_pass) {
        const kel_logical_function saved = dc->get_logical_function();
        dc->set_logical_function(kel_logical_function::invert);
        dc->set_brush(view->mark_fill_color ? kel_screen_brush::of(black) : kel_screen_brush::none());
        dc->set_pen(view->mark_stroke_color ? pen(black) : kel_screen_pen::none());
        dc->draw_ellipse(centre.x - r, centre.y - r, 2 * r, 2 * r);
        dc->set_logical_function(saved);
    }
    if (view->mark_colored_pass) {
        dc->set_brush(view->mark_fill_color ? kel_screen_brush::of(kel_screen_color_of(*view->mark_fill_color))
                                            : kel_screen_brush::none());
        dc->set_pen(view->mark_stroke_color ? pen(kel_screen_color_of(*view->mark_stroke_color))
                                            : kel_screen_pen::none());
        dc->draw_ellipse(centre.x - r, centre.y - r, 2 * r, 2 * r);
    }
}
