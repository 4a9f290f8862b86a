// Drawing of pictures: the object's pixels (or, on the screen, its display
// copy) handed to the painter's draw_picture over its device box.
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/vimage.h"
#include "geometry/viewmodel/view_model.h"

// One object on the painter: the picture, then what the device keeps with
// the object (SWF: its anchor point, identifier and name). Nothing when
// the device does not draw it (painter.h, draws_picture).
void kel_vimage::paint(kel_painter& painter) {
    if (!get_view()) return;
    const kel_view_model& view = painter.view();
    kel_bounds box;
    view.world_to_device_rect(bounds, box);
    kel_painter_picture picture;
    picture.picture = get_picture();
    picture.display = get_display_image().get();
    picture.smooth_scaling = smooth_scaling;
    if (!painter.draws_picture(picture, box)) return;
    painter.begin_object(box);
    painter.draw_picture(picture, box);
    kel_vector anchor;
    view.world_to_device_point(get_anchor_point(), anchor);
    painter.end_object(anchor, get_id() ? get_id()->text : nullptr, get_name() ? get_name()->text : nullptr);
}
