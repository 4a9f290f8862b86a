// The members of the cairo calls table (see cairo_calls.h): one pointer
// for each cairo function the screen images and devices call.
#pragma once

#include <cairo.h>

#include "geometry/screen/cairo_calls.h"

// The one list of function names, expanded with a different X wherever something is needed for
// each call: the members below, the addresses of the linked library, and the lookups by name in a
// loaded copy. A function added here gets all three; a copy that lacks the symbol then counts as
// incomplete and is not used.
#define KEL_CAIRO_CALLS(X)                 \
    X(cairo_image_surface_create)          \
    X(cairo_image_surface_create_for_data) \
    X(cairo_format_stride_for_width)       \
    X(cairo_image_surface_get_data)        \
    X(cairo_image_surface_get_stride)      \
    X(cairo_surface_status)                \
    X(cairo_surface_destroy)               \
    X(cairo_surface_set_device_offset)     \
    X(cairo_surface_flush)                 \
    X(cairo_surface_mark_dirty)            \
    X(cairo_create)                        \
    X(cairo_destroy)                       \
    X(cairo_save)                          \
    X(cairo_restore)                       \
    X(cairo_set_source_rgb)                \
    X(cairo_set_source)                    \
    X(cairo_pattern_create_rgba)           \
    X(cairo_pattern_destroy)               \
    X(cairo_paint)                         \
    X(cairo_set_line_width)                \
    X(cairo_set_line_cap)                  \
    X(cairo_set_line_join)                 \
    X(cairo_set_dash)                      \
    X(cairo_set_fill_rule)                 \
    X(cairo_fill)                          \
    X(cairo_fill_preserve)                 \
    X(cairo_stroke)                        \
    X(cairo_new_path)                      \
    X(cairo_move_to)                       \
    X(cairo_line_to)                       \
    X(cairo_close_path)                    \
    X(cairo_rectangle)                     \
    X(cairo_arc)                           \
    X(cairo_translate)                     \
    X(cairo_scale)                         \
    X(cairo_clip)                          \
    X(cairo_reset_clip)                    \
    X(cairo_copy_path)                     \
    X(cairo_append_path)                   \
    X(cairo_path_destroy)

// A table starts with null pointers and is usable once it has been filled as a whole. Objects made
// through one table must also be destroyed through it.
struct kel_cairo_calls {
// The member takes its type from the declaration in cairo.h, so calls through the table are
// checked like direct ones.
#define KEL_CAIRO_CALL_MEMBER(name) decltype(&::name) name = nullptr;
    KEL_CAIRO_CALLS(KEL_CAIRO_CALL_MEMBER)
#undef KEL_CAIRO_CALL_MEMBER
};
