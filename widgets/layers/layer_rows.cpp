/*
 * Turns a layer's data into the texts shown in the layer windows, and typed text back into numbers
 * and colours. The row texts build on each other, the delete dialog's row being the panel's row
 * with a count added. Missing parts of a layer are replaced by defaults, while unusable typed text
 * mostly comes back as an empty optional.
 */
#include "widgets/layers/layer_rows.h"

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"

namespace {

std::string catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    // A key without a catalogue entry is shown as it stands.
    return text ? text->to_utf8() : std::string(key);
}

}  // namespace

std::string kel_layer_row_text(std::uint32_t position, const kel_vlayer& layer) {
    std::string row = std::to_string(position);
    if (const kel_gname* name = layer.get_name(); name && name->text && name->text->length() > 0)
        row += " : " + name->text->to_utf8();
    if (const kel_gstate* state = layer.get_state(); state && state->html) row += " (html)";
    return row;
}

std::string kel_layer_kill_row_text(std::uint32_t position, const kel_vlayer& layer) {
    const std::uint32_t count = layer.objects ? layer.objects->count() : 0;
    // The noun's key is picked by the count, with separate entries for one object and for several.
    return kel_layer_row_text(position, layer) + catalogue_text("uid_layerk_has") + std::to_string(count) +
           catalogue_text(kel_count_key(count, "uid_layerk_obj_one", "uid_layerk_obj"));
}

const char* kel_layer_type_key(const kel_vect_list* objects) {
    // The order is shared by keys and tests below, so a new kind must be put at the same place in
    // all three.
    enum : std::uint8_t { arc, arrow, image, poly, point, rect, text, kinds };
    static const char* const keys[kinds] = {"uid_layerd_arc",  "uid_layerd_arrow", "uid_layerd_image",
                                            "uid_layerd_poly", "uid_layerd_point", "uid_layerd_rect",
                                            "uid_layerd_text"};
    const char* misc = "uid_layerd_misc";
    if (!objects) return misc;
    // Holds the tests passed by the first non-null object. Each later object must pass all of
    // them, or the result is misc; further tests it passes are ignored. Three plain lines
    // therefore give the poly key, and a line followed by a text gives misc.
    bool flags[kinds] = {};
    bool first = true;
    for (const kel_vect_object* o : *objects) {
        if (!o) continue;
        const bool tests[kinds] = {o->is_arc(),   o->is_arrow(), o->is_image(), o->is_poly(),
                                   o->is_point(), o->is_rect(),  o->is_text()};
        if (first) {
            for (int k = 0; k < kinds; ++k) flags[k] = tests[k];
            first = false;
            continue;
        }
        for (int k = 0; k < kinds; ++k)
            if (flags[k] && !tests[k]) return misc;
    }
    const char* key = misc;
    for (int k = 0; k < kinds; ++k)
        if (flags[k]) key = keys[k];
    return key;
}

std::string kel_layer_thickness_text(const kel_vlayer& layer) {
    const kel_gthickness* thickness = layer.get_thickness();
    if (!thickness) return "0";
    kel_string text;
    // A width that cannot be written as text reads like a missing one.
    if (!text.set_double(thickness->width)) return "0";
    return text.to_utf8();
}

std::optional<double> kel_parse_thickness(const std::string& text) {
    kel_string typed;
    if (!typed.set_utf8(text.c_str())) return std::nullopt;
    double value = 0;
    if (!typed.parse_double(value)) return std::nullopt;
    return value;
}

std::string kel_colour_hex(const kel_color* colour) {
    if (!colour) return "000000";
    char hex[8];
    colour->hex_text(hex);
    return hex;
}

std::optional<kel_rgb_bytes> kel_parse_colour_hex(const std::string& text) {
    if (text.size() != 6) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    // Two digits make one byte, at most 15 * 16 + 15 = 255. "1A2b3C" gives 26, 43 and 60.
    auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])); };
    return kel_rgb_bytes{pair(0), pair(2), pair(4)};
}
