// Search, replace and split operations of kel_string.
#include <cstring>

#include "base/containers/list_view.h"
#include "base/text/string.h"

namespace {

// Largest own code of a charset's table; ids without a table get the
// 8-bit range.
std::uint32_t max_code_of(std::int16_t id) {
    switch (id) {
        case 1:
            return 65533;
        case 5:
            return 254;
        case 6:
            return 251;
        default:
            return 255;
    }
}

// The skip table is folded onto the low byte of a unit: an entry stands
// for every unit of the pattern with that low byte. A unit that shares
// its entry with another pattern unit may get a shorter shift than it
// could, never a longer one, so every search still finds the first (or
// last) occurrence, whatever the units (above max_code included). The
// table lives on the stack: no search can fail for want of memory.
constexpr std::uint32_t skip_slots = 256;
// The mask works because skip_slots is a power of two: units 0x41 and 0x141 both land in entry
// 0x41.
inline std::uint32_t slot(std::uint32_t unit) { return unit & (skip_slots - 1); }

// A temporary copy of `other` brought into charset `id` by text
// conversion; null when it cannot be made.
kel_owned<kel_string> converted_copy(const kel_string* other, std::int16_t id) {
    // Works on a copy, so the caller's string keeps its own charset and units.
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(other)) return nullptr;
    // The find methods pair the units of this copy with the length of the original, so the
    // conversion has to keep the number of units.
    copy->convert_to_charset(id);
    return copy;
}

// Disposes of the strings of the nodes after `last_before` (all of them
// when it is null), and of those nodes.
void remove_added(kel_list* list, kel_list_node* last_before) {
    // Walks back from the tail, so it relies on new pieces having been appended at the end. The
    // string is discarded before its node is removed, since the node is the way to reach it.
    while (list->count() > 0 && list->last_node() != last_before) {
        kel_list_node* node = list->last_node();
        kel_object::discard(kel_list_item<kel_string>(node));
        list->remove_node(node);
    }
}

}  // namespace

const std::uint32_t* kel_find_units(const std::uint32_t* text, std::uint32_t n, const std::uint32_t* pattern,
                                    std::uint32_t m, std::uint32_t /*max_code*/) {
    // The n < m test must come before the loop below: n - m is unsigned and would wrap to a huge
    // bound.
    if (!text || !pattern || m == 0 || pattern[0] == 0 || text[0] == 0 || n < m) return nullptr;
    // A single-unit pattern needs no table. This scan stops at the zero unit that ends the text
    // rather than at n, so both arrays must be zero-terminated.
    if (pattern[1] == 0) {
        for (const std::uint32_t* p = text; *p; ++p)
            if (*p == pattern[0]) return p;
        return nullptr;
    }
    std::int32_t skip[skip_slots] = {};
    // Holds the distance from a unit's last place in the pattern to the pattern's end, 1 to m,
    // with 0 meaning absent. Going forward lets later places overwrite earlier ones: in "abca" the
    // entry of 'a' ends as 1, not 4.
    for (std::uint32_t i = 0; i < m; ++i) skip[slot(pattern[i])] = std::int32_t(m - i);
    std::uint32_t s = 0;
    while (s <= n - m) {
        // Compares from the right end of the window. k is signed and wide because it reaches -1 on
        // a full match.
        std::int64_t k = std::int64_t(m) - 1;
        while (k >= 0 && text[s + k] == pattern[k]) --k;
        if (k < 0) return text + s;
        const std::int32_t r = skip[slot(text[s + k])];
        // The mismatched unit is nowhere in the pattern, so the window can start just after it.
        // "abcd" in "abcxabcd" fails on 'x' at k = 3 and moves straight to s = 4.
        if (r == 0) {
            s += std::uint32_t(k) + 1;
        } else {
            // j is the last place of the mismatched unit in the pattern, and the shift lines it up
            // with the text. "abcd" in "abxabcd" fails on 'a' at k = 3 with r = 4, so j = 0 and
            // the window moves by 3 onto the match. With j at or past k that shift would be zero
            // or backwards, so it is 1.
            const std::int64_t j = std::int64_t(m) - r;
            // j == k only happens with a folded entry
            s += j >= k ? 1 : std::uint32_t(k - j);
        }
    }
    return nullptr;
}

const std::uint32_t* kel_rfind_units(const std::uint32_t* text, std::uint32_t n, const std::uint32_t* pattern,
                                     std::uint32_t m, std::uint32_t /*max_code*/) {
    if (!text || !pattern || m == 0 || pattern[0] == 0 || text[0] == 0 || n < m) return nullptr;
    // Here the scan is bounded by n, because the caller may pass only the front part of a longer
    // text.
    if (pattern[1] == 0) {
        for (std::uint32_t i = n; i-- > 0;)
            if (text[i] == pattern[0]) return text + i;
        return nullptr;
    }
    std::int32_t skip[skip_slots] = {};
    // The mirror of the forward table: going down keeps the first place of a unit, stored as index
    // + 1 so that 0 still means absent.
    for (std::uint32_t i = m; i-- > 0;) skip[slot(pattern[i])] = std::int32_t(i + 1);
    std::uint32_t t = 0;
    while (t <= n - m) {
        // t counts how far the window has moved left from the end of the text. The loop condition
        // keeps this subtraction from wrapping.
        const std::uint32_t start = n - m - t;
        std::uint32_t k = 0;
        while (k < m && text[start + k] == pattern[k]) ++k;
        if (k == m) return text + start;
        const std::int32_t r = skip[slot(text[start + k])];
        // Puts the window's end just before the mismatched unit. If no full window fits there, t
        // exceeds n - m and the loop ends.
        if (r == 0) {
            t = n - start - k;
        } else {
            // "abcd" in "abcdab" starts at 2 and fails on 'c' at k = 0. The entry gives j = 2, so
            // t becomes 2 and the window at 0 matches.
            const std::uint32_t j = std::uint32_t(r - 1);
            // j == k only happens with a folded entry
            t += j <= k ? 1 : j - k;
        }
    }
    return nullptr;
}

std::uint32_t kel_string::find(const kel_string* other, std::uint32_t start) const {
    const std::uint32_t n = length();
    // Positions are 1-based and 0 means not found, so a start of 0 is refused. Checking start > n
    // first keeps n - start + 1 from wrapping.
    if (!other || other->length() == 0 || start == 0 || start > n) return 0;
    const std::uint32_t m = other->length();
    if (n - start + 1 < m) return 0;
    kel_owned<kel_string> copy = converted_copy(other, charset_id());
    if (!copy) return 0;
    const std::uint32_t* text = code_units() + (start - 1);
    const std::uint32_t* hit = kel_find_units(text, n - start + 1, copy->code_units(), m, max_code_of(charset_id()));
    // The hit is measured from the start of the whole string, not from start: "na" in "banana"
    // from 4 gives 5.
    return hit ? std::uint32_t(hit - code_units()) + 1 : 0;
}

std::uint32_t kel_string::find_text(const char* text, std::int16_t id, std::uint32_t start) const {
    if (!text || !*text) return 0;
    kel_owned<kel_string> other = kel_make<kel_string>();
    if (!other || !other->set_text(text, id)) return 0;
    return find(other.get(), start);
}

std::uint32_t kel_string::find_code_unit(std::uint32_t unit, std::int16_t id, std::uint32_t start) const {
    // An empty string is refused here too, since a start of 1 is already past its length.
    if (unit == 0 || start == 0 || start > length()) return 0;
    const std::uint32_t wanted = unit_from(unit, id);
    const std::uint32_t* all = code_units();
    for (const std::uint32_t* p = all + (start - 1); *p; ++p)
        if (*p == wanted) return std::uint32_t(p - all) + 1;
    return 0;
}

std::uint32_t kel_string::find_char(char c, std::int16_t id, std::uint32_t start) const {
    // The cast keeps a byte above 127 from being sign-extended: 0xE9 must become 233, not a huge
    // unit.
    return find_code_unit(static_cast<unsigned char>(c), id, start);
}

std::uint32_t kel_string::rfind(const kel_string* other, std::uint32_t start) const {
    if (!other || other->length() == 0) return 0;
    const std::uint32_t n = length();
    const std::uint32_t m = other->length();
    // A start equal to the length means from the very end, so it moves back to the last place
    // where the pattern fits: length 10 and pattern 3 give 8. Other starts too near the end give
    // 0.
    if (start == n && n >= m) start = n - m + 1;
    if (start == 0 || start > n || n - start + 1 < m) return 0;
    kel_owned<kel_string> copy = converted_copy(other, charset_id());
    if (!copy) return 0;
    // Cutting the text to start + m - 1 units allows a match to begin at start at the latest.
    const std::uint32_t* hit =
        kel_rfind_units(code_units(), start + m - 1, copy->code_units(), m, max_code_of(charset_id()));
    return hit ? std::uint32_t(hit - code_units()) + 1 : 0;
}

std::uint32_t kel_string::rfind_text(const char* text, std::int16_t id, std::uint32_t start) const {
    if (!text || !*text) return 0;
    kel_owned<kel_string> other = kel_make<kel_string>();
    if (!other || !other->set_text(text, id)) return 0;
    return rfind(other.get(), start);
}

std::uint32_t kel_string::rfind_char(char c, std::int16_t id, std::uint32_t start) const {
    const std::uint32_t unit = static_cast<unsigned char>(c);
    if (unit == 0 || start == 0 || start > length()) return 0;
    const std::uint32_t wanted = unit_from(unit, id);
    const std::uint32_t* all = code_units();
    // Positions count from 1, so the unsigned i can stop at 0 without wrapping.
    for (std::uint32_t i = start; i >= 1; --i)
        if (all[i - 1] == wanted) return i;
    return 0;
}

void kel_string::replace_all(const kel_string* pattern, const kel_string* replacement) {
    // An empty replacement also leaves the text as it is, so this method cannot be used to delete
    // a pattern.
    if (!pattern || !replacement || pattern->length() == 0 || replacement->length() == 0 || length() == 0) return;
    kel_owned<kel_string> what = converted_copy(pattern, charset_id());
    kel_owned<kel_string> with = converted_copy(replacement, charset_id());
    kel_owned<kel_string> result = kel_make<kel_string>();
    if (!what || !with || !result || !result->set_length(0)) return;
    result->set_charset_id(charset_id());
    // The new text is built aside and takes the place of the old one only
    // when complete, so a failed allocation leaves the text as it was.
    const std::uint32_t p = what->length();
    const std::uint32_t q = with->length();
    const std::uint32_t total = length();
    // Stays valid through the loop, because only result grows; this string is not changed before
    // the final assign.
    const std::uint32_t* all = code_units();
    const std::uint32_t max_code = max_code_of(charset_id());
    std::uint32_t b = 1;
    for (;;) {
        const std::uint32_t* hit = b + p - 1 <= total
                                       ? kel_find_units(all + (b - 1), total - b + 1, what->code_units(), p, max_code)
                                       : nullptr;
        const std::uint32_t d = hit ? std::uint32_t(hit - all) + 1 : 0;
        // The unmatched stretch runs from b up to but not including stop. Without a further hit,
        // stop lies one past the end, so the rest of the text is copied.
        const std::uint32_t stop = d ? d : total + 1;
        if (stop > b) {
            const std::uint32_t had = result->length();
            if (!result->set_length(had + (stop - b))) return;
            result->put_code_units(all + (b - 1), had + 1, stop - b);
        }
        if (!d) break;
        const std::uint32_t had = result->length();
        if (!result->set_length(had + q)) return;
        result->put_code_units(with->code_units(), had + 1, q);
        // Goes on after the match in the old text, so inserted units are never searched again and
        // replacing "a" with "aa" ends. Matches do not overlap: "aa" in "aaa" is replaced once, at
        // 1, and the last 'a' is copied.
        b = d + p;
    }
    assign(result.get());
}

void kel_string::replace_all_text(const char* pattern, const char* replacement, std::int16_t id) {
    if (!pattern || !replacement) return;
    kel_owned<kel_string> a = kel_make<kel_string>();
    kel_owned<kel_string> b = kel_make<kel_string>();
    if (!a || !b || !a->set_text(pattern, id) || !b->set_text(replacement, id)) return;
    if (id != charset_id()) {
        a->convert_to_charset(charset_id());
        b->convert_to_charset(charset_id());
    }
    replace_all(a.get(), b.get());
}

// first and last are 1-based and both included. The caller owns the result; null means it could
// not be made.
kel_string* kel_string::new_substring(std::uint32_t first, std::uint32_t last) const {
    kel_string* piece = kel_create<kel_string>();
    if (!piece) return nullptr;
    if (!piece->assign_substring(this, first, last)) {
        kel_object::discard(piece);
        return nullptr;
    }
    return piece;
}

bool kel_string::split_into_list(const kel_string* separators, bool keep_empty, kel_list* list) const {
    if (!separators || !list || !has_storage()) return false;
    // Remembers the old tail, so a failure takes back only the pieces added by this call and
    // leaves earlier entries alone.
    kel_list_node* const last_before = list->last_node();
    const std::uint32_t* all = code_units();
    const std::uint32_t* seps = separators->code_units();
    // The separators are a set of single units, not one string: ", " splits at a comma and also at
    // a blank. Without a unit buffer there is no separator and the whole text is one piece.
    auto is_separator = [seps](std::uint32_t unit) {
        if (!seps) return false;
        for (const std::uint32_t* s = seps; *s; ++s)
            if (*s == unit) return true;
        return false;
    };
    // Appends the piece [first, end) (0-based); false on failure.
    auto add_piece = [&](std::uint32_t first, std::uint32_t end) {
        if (end > first) {
            kel_string* piece = new_substring(first + 1, end);
            if (!piece) return false;
            if (!list->append(piece)) {
                kel_object::discard(piece);
                return false;
            }
            return true;
        }
        if (!keep_empty) return true;
        kel_string* piece = kel_create<kel_string>();
        if (!piece) return true;  // an empty piece that cannot be made is skipped
        if (!piece->set_length(0)) {
            kel_object::discard(piece);
            return true;
        }
        // An empty piece does not come from new_substring, so it is given the charset here.
        piece->set_charset_id(charset_id());
        if (!list->append(piece)) {
            kel_object::discard(piece);
            return false;
        }
        return true;
    };
    std::uint32_t first = 0;
    std::uint32_t i = 0;
    for (; all[i]; ++i) {
        if (!is_separator(all[i])) continue;
        if (!add_piece(first, i)) {
            remove_added(list, last_before);
            return false;
        }
        first = i + 1;
    }
    // The piece after the last separator has no separator to trigger it. With keep_empty "a,,b"
    // gives "a", "" and "b", and "a," gives "a" and "".
    if (!add_piece(first, i)) {
        remove_added(list, last_before);
        return false;
    }
    return true;
}

kel_list* kel_string::split(kel_string* separators, bool keep_empty) const {
    if (!separators || !has_storage()) return nullptr;
    // Converts the caller's own string in place; its charset stays changed after the call.
    if (separators->charset_id() != charset_id()) separators->convert_to_charset(charset_id());
    kel_list* list = kel_create<kel_list>(false);
    if (!list) return nullptr;
    // On failure split_into_list has already removed its pieces, so only the list itself is left
    // to discard.
    if (!split_into_list(separators, keep_empty, list)) {
        kel_object::discard(list);
        return nullptr;
    }
    return list;
}

kel_list* kel_string::split_by_text(const char* text, std::int16_t id, bool keep_empty) const {
    if (!text) return nullptr;
    kel_owned<kel_string> seps = kel_make<kel_string>();
    if (!seps || !seps->set_text(text, id)) return nullptr;
    return split(seps.get(), keep_empty);
}

kel_list* kel_string::split_by_code_unit(std::uint32_t unit, std::int16_t id, bool keep_empty) const {
    if (unit == 0) return nullptr;
    kel_owned<kel_string> seps = kel_make<kel_string>();
    if (!seps || !seps->set_code_unit(unit, id)) return nullptr;
    return split(seps.get(), keep_empty);
}

kel_list* kel_string::split_by_char(char c, std::int16_t id, bool keep_empty) const {
    const std::uint32_t unit = static_cast<unsigned char>(c);
    // Only 7-bit characters are accepted; a zero or higher byte gives null rather than an unsplit
    // list.
    if (unit == 0 || unit >= 128) return nullptr;
    return split_by_code_unit(unit, id, keep_empty);
}
