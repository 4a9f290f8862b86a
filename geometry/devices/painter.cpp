#include "geometry/devices/painter.h"

#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vect_object.h"
#include "geometry/viewmodel/view_model.h"

void kel_paint_shape(kel_painter& painter, const kel_vect_object& object, std::span<const kel_vector> points,
                     bool closed, const kel_color* unfilled_brush) {
    if (points.empty()) return;
    const kel_view_model& view = painter.view();
    kel_bounds box;
    view.world_to_device_rect(object.bounds, box);
    painter.begin_object(box);

    if (closed) {
        if (const kel_ggrad* gradient = object.get_gradient())
            if (painter.begin_clip(points)) {
                painter.fill_gradient(*gradient);
                painter.end_clip();
            }
    }
    const kel_color* fill = nullptr;
    const kel_gfill_color* fill_color = object.get_fill_color();
    if (closed && fill_color && fill_color->color) {
        if (const kel_ghatch* hatch = object.get_hatch()) {
            if (painter.begin_clip(points)) {
                painter.fill_hatch(*hatch, *fill_color->color);
                painter.end_clip();
            }
        } else {
            fill = fill_color->color;
        }
    } else {
        fill = unfilled_brush;
    }

    kel_stroke_style stroke;
    const kel_gthickness* thickness = object.get_thickness();
    const kel_gstroke_color* stroke_color = object.get_stroke_color();
    const bool outlined = thickness && stroke_color && stroke_color->color;
    if (outlined) {
        stroke.color = stroke_color->color;
        stroke.width = view.world_to_device_length(thickness->width);
        stroke.dash = object.get_dash();
    }
    painter.draw_shape(points, closed, fill, outlined ? &stroke : nullptr);

    kel_vector anchor;
    view.world_to_device_point(object.get_anchor_point(), anchor);
    painter.end_object(anchor, object.get_id() ? object.get_id()->text : nullptr,
                       object.get_name() ? object.get_name()->text : nullptr);
}
