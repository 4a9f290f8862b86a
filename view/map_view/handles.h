// A square handle of a map view: a world position shown as a square of
// fixed pixel size, used by the four-corner box of the page setup's print
// zone. The view keeps four of them for its life; the handle borrows the
// view only to size and show itself.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"
#include "geometry/viewmodel/view_model.h"

class kel_map_view;

class kel_wxdom_handle {
public:
    kel_wxdom_handle() = default;

    void set_position(double x, double y) { position.set_xyz(x, y, 0.0); }
    // The square in world units: the position plus and minus half_size
    // pixels of the view's scale.
    kel_bounds world_square() const;
    // The square in device units, truncated to whole pixels.
    kel_device_rect device_square() const;
    // Shows the square, or takes it away when it is shown: drawing twice
    // leaves the screen as it was (white outline, black inside, over the
    // view's content). Nothing without a view.
    void draw() const;

    kel_map_view* view = nullptr;  // not owned
    kel_vector position;
    std::uint16_t half_size = 5;
    std::int32_t index = 0;
};
