// The numbers of the VXF map file: record kinds, fixed lengths and the
// limits readers and writers hold to. The layout itself is described in
// vxf_file.h.
#pragma once

#include <cstdint>

namespace kel_vxf {

// Signature block: "VXF", three version bytes, the byte-order mark, a
// 16-bit zero.
inline constexpr std::uint32_t signature_size = 12;
inline constexpr std::int32_t byte_order_mark = 0x12345678;

// Every record starts with kind (int16), a reserved int16 and the whole
// record length (int32, head included).
inline constexpr std::int32_t head_size = 8;

enum record_kind : std::int16_t {
    file_info = 1,
    projection = 2,
    code_table = 3,
    point = 0x1001,
    polyline = 0x1002,
    image = 0x1007,
    layer = 0x1502,
    stroke_colour = 0x2001,
    fill_colour = 0x2002,
    thickness = 0x2005,
    state = 0x200b,
    data = 0x200c,
    name = 0x2031,
    identifier = 0x2032,
    end = -1,
};

inline bool is_entity_kind(std::int16_t kind) { return kind >= 0x1000 && kind <= 0x1FFF; }
inline bool is_attribute_kind(std::int16_t kind) { return kind >= 0x2000 && kind <= 0x2FFF; }

inline constexpr std::int32_t file_info_size = 24;
// Coordinate types: below 4 float32 with the old layer colours, 4 float32,
// 5 and more float64 with the projection and code-table records. Written: 6.
inline constexpr std::uint8_t first_plain_colour_type = 4;
inline constexpr std::uint8_t first_double_type = 5;
inline constexpr std::uint8_t written_type = 6;

// Limits of what a reader accepts; the writer refuses what a reader could
// not take back.
inline constexpr std::uint16_t max_layer_value = 5000;
inline constexpr std::int32_t max_reals = 100;
inline constexpr std::int32_t max_code_pairs = 1000;
inline constexpr std::uint32_t max_poly_points = 100000;
inline constexpr std::int32_t max_data_texts = 1000;
inline constexpr std::uint32_t max_image_side = 65535;

// Skipped bytes go through a buffer of this size, in blocks of at most
// 65,536 bytes.
inline constexpr std::uint32_t work_buffer_size = 65537;

}  // namespace kel_vxf
