// The numbers of the enhanced-metafile format that the writer and its
// callers use: record types, pen, brush and hatch styles, stock objects,
// text alignment, background modes, clipping modes and alpha blending.
// Every value is the one stored in the file, so none of them may change.
#pragma once

#include <cstddef>
#include <cstdint>

// Record types.
enum class kel_emr : std::uint32_t {
    header = 1,
    polygon = 3,
    polyline = 4,
    poly_polygon = 8,
    set_window_ext_ex = 9,
    set_window_org_ex = 10,
    eof = 14,
    set_bk_mode = 18,
    set_poly_fill_mode = 19,
    set_text_align = 22,
    set_text_color = 24,
    move_to_ex = 27,
    select_object = 37,
    create_pen = 38,
    create_brush_indirect = 39,
    delete_object = 40,
    ellipse = 42,
    arc = 45,
    pie = 47,
    line_to = 54,
    begin_path = 59,
    end_path = 60,
    select_clip_path = 67,
    ext_select_clip_rgn = 75,
    ext_create_font_indirect_w = 82,
    ext_text_out_w = 84,
    ext_create_pen = 95,
    alpha_blend = 114,
};

// The " EMF" signature of the header record.
inline constexpr std::uint32_t kel_emf_signature = 0x464D4520;
inline constexpr std::uint32_t kel_emf_version = 0x00010000;

// Pen styles: one line style, optionally with an end cap and a join, and
// for extended pens the pen type.
namespace kel_emf_pen {
inline constexpr std::uint32_t solid = 0;
inline constexpr std::uint32_t dash = 1;
inline constexpr std::uint32_t dot = 2;
inline constexpr std::uint32_t null = 5;
inline constexpr std::uint32_t user_style = 7;
inline constexpr std::uint32_t style_mask = 0x0000000F;
inline constexpr std::uint32_t endcap_round = 0x00000000;
inline constexpr std::uint32_t endcap_square = 0x00000100;
inline constexpr std::uint32_t endcap_flat = 0x00000200;
inline constexpr std::uint32_t join_round = 0x00000000;
inline constexpr std::uint32_t join_bevel = 0x00001000;
inline constexpr std::uint32_t join_miter = 0x00002000;
inline constexpr std::uint32_t cosmetic = 0x00000000;
inline constexpr std::uint32_t geometric = 0x00010000;
// An extended pen with a user style takes at most this many lengths.
inline constexpr std::uint32_t max_style_entries = 16;
}  // namespace kel_emf_pen

enum class kel_emf_brush_style : std::uint32_t {
    solid = 0,
    null = 1,
    hatched = 2,
};

enum class kel_emf_hatch_style : std::uint32_t {
    horizontal = 0,
    vertical = 1,
    fdiagonal = 2,  // "\\\\": down from the left
    bdiagonal = 3,  // "////": up from the left
    cross = 4,
    diagcross = 5,
};

// Objects every metafile knows without creating them.
enum class kel_emf_stock_object : std::uint32_t {
    white_brush = 0,
    light_grey_brush = 1,
    grey_brush = 2,
    dark_grey_brush = 3,
    black_brush = 4,
    null_brush = 5,
    white_pen = 6,
    black_pen = 7,
    null_pen = 8,
    system_font = 13,
    device_default_font = 14,
};
// Stock objects are named in records by their number with the top bit set.
inline constexpr std::uint32_t kel_emf_stock_flag = 0x80000000u;

enum class kel_emf_bk_mode : std::uint32_t {
    transparent = 1,
    opaque = 2,
};

// How polygons that cross themselves, and polygons drawn together, are
// filled and clipped: odd-even (alternate) or non-zero winding.
enum class kel_emf_poly_fill_mode : std::uint32_t {
    alternate = 1,
    winding = 2,
};

// Text alignment flags: a horizontal and a vertical choice added up.
namespace kel_emf_text_align {
inline constexpr std::uint32_t left = 0;
inline constexpr std::uint32_t right = 2;
inline constexpr std::uint32_t center = 6;
inline constexpr std::uint32_t top = 0;
inline constexpr std::uint32_t bottom = 8;
inline constexpr std::uint32_t baseline = 24;
}  // namespace kel_emf_text_align

enum class kel_emf_region_mode : std::uint32_t {
    and_ = 1,
    or_ = 2,
    xor_ = 3,
    diff = 4,
    copy = 5,
};

enum class kel_emf_graphics_mode : std::uint32_t {
    compatible = 1,
    advanced = 2,
};

// Font weights and the constants of a logical font.
namespace kel_emf_font {
inline constexpr std::int32_t weight_default = 0;
inline constexpr std::int32_t weight_normal = 400;
inline constexpr std::int32_t weight_bold = 700;
inline constexpr std::uint8_t default_charset = 1;
inline constexpr std::uint8_t out_default_precis = 0;
inline constexpr std::uint8_t clip_default_precis = 0;
inline constexpr std::uint8_t draft_quality = 1;
inline constexpr std::uint8_t default_pitch = 0;
inline constexpr std::uint8_t ff_dontcare = 0;
// Face names hold at most 31 UTF-16 units and a terminating 0.
inline constexpr std::size_t face_name_units = 32;
}  // namespace kel_emf_font

// Alpha blending: the only operation is "source over", and the source
// alpha is used per pixel when the format says so.
namespace kel_emf_blend_values {
inline constexpr std::uint8_t src_over = 0;
inline constexpr std::uint8_t src_alpha = 1;
}  // namespace kel_emf_blend_values

// Sizes of the fixed parts of records (bytes).
namespace kel_emf_size {
inline constexpr std::uint32_t header = 108;
inline constexpr std::uint32_t eof = 20;
inline constexpr std::uint32_t log_font_panose = 320;
inline constexpr std::uint32_t bitmap_info_header = 40;
inline constexpr std::uint32_t ext_text_out_w = 76;  // up to the string
inline constexpr std::uint32_t alpha_blend = 108;    // up to the bitmap header
}  // namespace kel_emf_size
