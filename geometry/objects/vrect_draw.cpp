// Drawing of rectangles: the box without stroke margin handed to the
// painter's rectangle primitives (geometry/devices/figures.h).
#include "geometry/devices/figures.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/vrect.h"
#include "geometry/viewmodel/view_model.h"

void kel_vrect::paint(kel_painter& painter) {
    if (!get_view()) return;
    kel_bounds box;
    painter.view().world_to_device_rect(inner_bounds(), box);
    kel_paint_rect(painter, *this, box);
}
