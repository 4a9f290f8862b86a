/*
 * Lets equal names share one record through a hash table with linear probing. The method share
 * either points the object at the record found or stores the object's own, and find runs the same
 * probe without changing the table. Entries are not removed one by one, so an empty slot proves a
 * text absent. The masks need a table size that is a power of two.
 */
#include "mapfiles/import/name_records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

void kel_name_records::share(kel_vect_object& object) {
    const kel_gname* name = object.get_name();
    if (!name || !name->text || name->text->length() == 0 || full_) return;
    const std::uint64_t hash = hash_of(*name->text);
    // Growing before the probe gives the first name its table and keeps an empty slot to stop at:
    // with 64 slots, the 33rd record makes 66 > 64.
    if (2 * (used_ + 1) > slots_.size() && !grow()) return;
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        slot& s = slots_[at];
        if (!s.record) {
            s = {hash, name};
            ++used_;
            return;
        }
        if (s.hash == hash && same_text(*s.record->text, *name->text)) {
            if (s.record != name) object.kel_vect_object::set_name(s.record->text);
            return;
        }
    }
}

const kel_gname* kel_name_records::find(const kel_string& text) const {
    if (text.length() == 0 || slots_.empty()) return nullptr;
    const std::uint64_t hash = hash_of(text);
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        const slot& s = slots_[at];
        if (!s.record) return nullptr;
        if (s.hash == hash && same_text(*s.record->text, text)) return s.record;
    }
}

std::uint64_t kel_name_records::hash_of(const kel_string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ static_cast<std::uint16_t>(text.charset_id());
    const std::uint32_t* units = text.code_units();
    for (std::uint32_t i = 0; i < text.length(); ++i) h = (h ^ units[i]) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

bool kel_name_records::same_text(const kel_string& a, const kel_string& b) {
    return a.length() == b.length() && a.charset_id() == b.charset_id() &&
           std::memcmp(a.code_units(), b.code_units(), std::size_t{a.length()} * sizeof(std::uint32_t)) == 0;
}

bool kel_name_records::grow() {
    try {
        std::vector<slot> larger(std::max<std::size_t>(64, 2 * slots_.size()));
        for (const slot& s : slots_) {
            if (!s.record) continue;
            // The stored records already differ in text, so the first empty slot will do without
            // comparing.
            std::size_t at = s.hash & (larger.size() - 1);
            while (larger[at].record) at = (at + 1) & (larger.size() - 1);
            larger[at] = s;
        }
        slots_.swap(larger);
        return true;
    } catch (const std::bad_alloc&) {
        // The old table is untouched and find still works; only share stops.
        full_ = true;
        return false;
    }
}
