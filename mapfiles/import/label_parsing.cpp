/*
 * Turns texts cut from a map line into coordinates and splits an object label at its first dash,
 * where positions count from 1 and a search result of 0 means no dash.
 */
#include "mapfiles/import/label_parsing.h"

#include "base/graphics/vector.h"
#include "base/text/string.h"

bool kel_parse_coordinate_pair(kel_string* x_text, kel_string* y_text, kel_vector* out) {
    if (!x_text || !y_text || !out) return false;
    x_text->replace_char(',', '.', kel_charset_win);
    y_text->replace_char(',', '.', kel_charset_win);
    // Both numbers go into locals first, so a y that does not parse cannot leave out with a new x.
    double x = 0;
    double y = 0;
    if (!x_text->parse_double(x) || !y_text->parse_double(y)) return false;
    out->x = x;
    out->y = y;
    return true;
}

kel_string* kel_label_id_part(const kel_string* label) {
    const std::uint32_t dash = label ? label->find_char('-', kel_charset_win, 1) : 0;
    if (!label || label->length() == 0 || dash == 1) {
        kel_string* unknown = kel_create<kel_string>();
        if (unknown && !unknown->set_text("?", kel_charset_win)) {
            kel_object::discard(unknown);
            return nullptr;
        }
        return unknown;
    }
    if (dash == 0) return kel_new_copy(label);
    // "12-North" has its dash at 3: units 1 to 2 give "12".
    return label->new_substring(1, dash - 1);
}

kel_string* kel_label_name_part(const kel_string* label) {
    const std::uint32_t dash = label ? label->find_char('-', kel_charset_win, 1) : 0;
    if (dash == 0 || dash == label->length()) return nullptr;
    return label->new_substring(dash + 1, label->length());
}
