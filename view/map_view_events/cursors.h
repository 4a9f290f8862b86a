// The pictures of the map view's tool cursors: 16 x 16 (the point tools'
// crosshair 11 x 11) black on white, white being transparent; the hands are
// filled with the almost-white FEFEFE, which stays opaque.
#pragma once

#include <cstdint>

#include "view/map_view/map_view.h"

struct kel_cursor_picture {
    const char* const* xpm = nullptr;  // null: the toolkit's stock cursor
    std::int32_t hot_x = 0;
    std::int32_t hot_y = 0;
};

kel_cursor_picture kel_wxdom_cursor_picture(kel_view_cursor cursor);
