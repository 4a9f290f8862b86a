/*
 * Converts cell texts to colours, font queries and file paths and back, and computes the sizes
 * pictures are drawn at. Reading is lenient: a bad colour digit counts as 0, a descriptor without
 * tags stands for itself, and a text that makes no path gives null. The font label and the
 * catalogue query both rest on descriptor_part, so what a cell shows and what is asked for it
 * agree. No state is kept between calls.
 */
#include "widgets/grid/cell_text.h"

#include <cstdio>

#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The caller must ensure that at + 1 lies inside the text. The largest value, 15 * 16 + 15 = 255,
// fits the byte.
std::uint8_t hex_pair(std::string_view text, std::size_t at) {
    return static_cast<std::uint8_t>(hex_digit(text[at]) * 16 + hex_digit(text[at + 1]));
}

// The part after the tag (the whole text without the tag), cut before its
// first "-" unless the part starts with it.
std::string_view descriptor_part(std::string_view text, std::string_view tag) {
    std::string_view part = text;
    if (const std::size_t at = text.find(tag); at != std::string_view::npos) part = text.substr(at + tag.size());
    // For "family:Arial-face:medium" and the tag "family:" the dash is at 5, leaving "Arial". With
    // an empty family, "family:-face:x", the dash is at 0 and the part stays "-face:x". The result
    // is a view into the caller's text.
    if (const std::size_t dash = part.find('-'); dash != std::string_view::npos && dash > 0)
        part = part.substr(0, dash);
    return part;
}

}  // namespace

kel_cell_rgb kel_cell_color_of_text(std::string_view text) {
    // This length check is what keeps the three hex_pair calls inside the text.
    if (text.size() != 6) return {};
    return {hex_pair(text, 0), hex_pair(text, 2), hex_pair(text, 4)};
}

std::string kel_cell_text_of_color(kel_cell_rgb colour) {
    // Six digits and the terminator need 7 bytes; a byte value never prints more than two
    // hexadecimal digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string kel_font_cell_label(std::string_view text) {
    std::string label(descriptor_part(text, "family:"));
    label += ' ';
    label += descriptor_part(text, "face:");
    return label;
}

std::string kel_font_cell_query(std::string_view text) {
    std::string query("family:");
    query += descriptor_part(text, "family:");
    query += "-face:";
    query += descriptor_part(text, "face:");
    return query;
}

std::string kel_font_cell_without_size(std::string_view text) {
    // Without "-size:" find gives npos, and substr then takes the whole text.
    return std::string(text.substr(0, text.find("-size:")));
}

std::string kel_symbol_cell_text(kel_path* path) {
    if (!path) return {};
    const char* text = path->get_utf8_text();
    // A std::string must not be built from a null pointer, hence the empty text.
    return text ? text : "";
}

kel_owned<kel_path> kel_symbol_cell_path(std::string_view text) {
    if (text.empty()) return nullptr;
    kel_owned<kel_path> path = kel_make<kel_path>();
    // The view need not end in a null character, so it is copied into a string for the C-style
    // call.
    if (!path || !path->set_utf8_text(std::string(text).c_str(), kel_path::windows_style)) return nullptr;
    // A network path keeps its server and share as one component; any
    // other full path is rooted.
    if (!path->unc) path->relative = 0;
    // Changed only after parsing, which needed the Windows style to split at backslashes.
    path->style = kel_path::slash_style;
    return path;
}

kel_picture_kind kel_picture_kind_of(const kel_path* path) {
    if (!path || path->get_component_count() == 0) return kel_picture_kind::none;
    if (path->name_ends_with_text(".png", kel_charset_win)) return kel_picture_kind::png;
    if (path->name_ends_with_text(".gif", kel_charset_win)) return kel_picture_kind::gif;
    if (path->name_ends_with_text(".jpeg", kel_charset_win) || path->name_ends_with_text(".jpg", kel_charset_win))
        return kel_picture_kind::jpeg;
    return kel_picture_kind::none;
}

kel_cell_size kel_symbol_drawn_size(kel_cell_size fixed, kel_cell_size picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    // Whole numbers: fixed x h / w truncated is the drawn side, exactly.
    const long long fw = fixed.width, fh = fixed.height, w = picture.width, h = picture.height;
    // In 20 x 20 a 100 x 50 picture gives 20 x 10. The other side is not held to the cell: 90 x
    // 100 in 20 x 50 gives 45 x 50.
    if (h < w) return {fixed.width, static_cast<int>(fw * h / w)};
    return {static_cast<int>(fh * w / h), fixed.height};
}

kel_cell_size kel_preview_size(kel_cell_size picture, int side) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    const long long w = picture.width, h = picture.height;
    // The products are formed in 64 bits, so large pictures do not overflow. With side 64, 1000 x
    // 10 gives 64 x 0, which the lines below raise to 64 x 1.
    kel_cell_size size = w < h ? kel_cell_size{static_cast<int>(w * side / h), side}
                               : kel_cell_size{side, static_cast<int>(h * side / w)};
    if (size.width == 0) size.width = 1;
    if (size.height == 0) size.height = 1;
    return size;
}
