/*
 * Supplies the chooser's sorted face table, the search for a typed family, and the conversion of
 * typed sizes and angles to values in range. Text must pass a strict check of its whole form
 * before it is parsed, so a number with trailing letters gives 0, not its leading digits. The
 * search relies on the order that the fill creates.
 */
#include "widgets/fonts/font_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/graphics/font_catalogue.h"
#include "base/text/string.h"

namespace {

bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// Whether the text, blanks around it aside, is one number and nothing
// else: a sign, digits, and for decimals a separator ("." or ",") with
// digits after it and an exponent with digits.
bool is_whole_number(const kel_string* text, bool decimals) {
    // Trimming works on a copy, so the caller's text keeps its blanks.
    kel_string copy;
    if (!text || !copy.assign(text)) return false;
    copy.trim();
    const std::uint32_t n = copy.length();
    std::uint32_t i = 1;
    // Reading past the end yields 0, which matches no sign, digit or separator, so the tests below
    // need no bounds checks.
    auto at = [&](std::uint32_t k) { return k <= n ? copy.get_code_unit(k) : 0u; };
    auto digits = [&] {
        const std::uint32_t start = i;
        while (i <= n && is_digit(at(i))) ++i;
        return i > start;
    };
    if (at(i) == '+' || at(i) == '-') ++i;
    if (!digits()) return false;
    if (decimals) {
        if (at(i) == '.' || at(i) == ',') {
            ++i;
            if (!digits()) return false;
        }
        if (at(i) == 'e' || at(i) == 'E') {
            ++i;
            if (at(i) == '+' || at(i) == '-') ++i;
            if (!digits()) return false;
        }
    }
    // For "12pt" the scan stops at position 3 of 4, so the text is refused.
    return i == n + 1;
}

}  // namespace

bool kel_font_list_fill(kel_table* faces) {
    if (!faces) return false;
    (void)faces->resize(0);
    const kel_hash_table* catalogue = kel_get_font_files();
    if (!catalogue) return true;
    std::vector<kel_font_info*> sorted;
    try {
        sorted.reserve(catalogue->entry_count());
        for (kel_hash_entry* e = catalogue->first_entry(); e; e = catalogue->next_entry(e))
            sorted.push_back(static_cast<kel_font_info*>(e->value));
    } catch (const std::bad_alloc&) {
        // Memory failure is reported as false, with the table already emptied.
        return false;
    }
    // Family and face together name one face of the catalogue, so the order
    // is total.
    std::sort(sorted.begin(), sorted.end(), [](const kel_font_info* a, const kel_font_info* b) {
        const int family = a->family.compare(&b->family);
        if (family != 0) return family < 0;
        return a->face.compare(&b->face) < 0;
    });
    if (!faces->resize(static_cast<std::uint32_t>(sorted.size()))) return false;
    for (std::size_t i = 0; i < sorted.size(); ++i) (void)faces->set(static_cast<std::uint32_t>(i + 1), sorted[i]);
    return true;
}

std::uint32_t kel_font_list_find_family(const kel_table* faces, const kel_string* prefix) {
    if (!faces || !prefix) return 0;
    for (std::uint32_t i = 1; i <= faces->count(); ++i) {
        const auto* face = static_cast<const kel_font_info*>(faces->get(i));
        // In sorted order the first match is the nearest: among "arial", "courier" and "times",
        // "co" gives 2 and "z" gives 0.
        if (face && face->family.compare(prefix) >= 0) return i;
    }
    return 0;
}

double kel_font_size_of_text(const kel_string* text) {
    double value = 0.0;
    if (!is_whole_number(text, true) || !text->parse_double(value) || !std::isfinite(value)) return 0.0;
    // "2000" gives 1000 and "-5" gives 0.
    return std::clamp(value, 0.0, 1000.0);
}

std::int32_t kel_font_angle_of_text(const kel_string* text) {
    std::int32_t parsed = 0;
    if (!is_whole_number(text, false) || !text->parse_long(parsed)) return 0;
    // Widened so that negating the lowest 32-bit value cannot overflow.
    std::int64_t value = parsed;
    // Both limits stay as they are; beyond them the remainder keeps the sign: -190 gives -10, 200
    // gives 20.
    if (value < -180) value = -((-value) % 180);
    if (value > 180) value %= 180;
    return static_cast<std::int32_t>(value);
}

std::int32_t kel_font_fold_angle(double angle) {
    // Converting NaN or infinity to an integer would be undefined.
    if (!std::isfinite(angle)) return 0;
    if (angle < -180) angle = -std::fmod(std::trunc(-angle), 180.0);
    if (angle > 180) angle = std::fmod(std::trunc(angle), 180.0);
    // Drops the fraction toward zero: -45.9 gives -45.
    return static_cast<std::int32_t>(std::trunc(angle));
}
