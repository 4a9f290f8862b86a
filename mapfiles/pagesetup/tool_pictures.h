// The pictures of the page tools and of the graph dialog's buttons, drawn
// in code (no file is read): a square of the asked size on a transparent
// background, in three roles for the picture buttons: the tool as it
// rests, under the pointer (on a light square) and held (on a darker
// square, moved down by one pixel).
//
// GUI thread only (the toolkit's drawing).
#pragma once

#include <wx/bitmap.h>

#include <cstdint>

enum class kel_tool_picture : std::uint8_t {
    select,        // an arrow pointer
    zone_rect,     // a dashed rectangle
    zone_circle,   // a dashed circle
    zone_free,     // a dashed free outline
    text,          // a letter
    image,         // a framed landscape
    line,          // a slanting line
    rect,          // a rectangle
    circle,        // a circle
    zoom_in,       // a magnifier with plus
    zoom_out,      // a magnifier with minus
    general_view,  // a page with a magnifier
    properties,    // a brush over colour swatches
    print_zone,    // a page with corner handles
    help,          // a question mark
    export_tray,   // a tray with an arrow into it
    printer,       // a printer
    find,          // binoculars
};

enum class kel_picture_role : std::uint8_t { normal, hover, pressed };

// The picture of the tool, size x size pixels.
wxBitmap kel_draw_tool_picture(kel_tool_picture kind, int size, kel_picture_role role);
