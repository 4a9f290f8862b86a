/*
 * Fills the table in one pass over the objects: each key's units go into words_, and the entry at
 * the object's position keeps where they start, how many there are and their hash. build starts
 * from an empty table and sets the stamp only after the last object, so a failed build leaves no
 * stamp of its list behind. append_utf8 works from the packed words alone, without going back to
 * the objects.
 */
#include "geometry/objects/identifier_table.h"

#include <new>

#include "base/containers/hash_bytes.h"
#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

namespace {

const kel_string* text_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id ? id->text : nullptr;
}

}  // namespace

void kel_identifier_table::clear() {
    entries_ = {};
    words_ = {};
    made_at_ = {};
    one_charset_ = true;
    keys_distinct_ = false;
}

void kel_identifier_table::build(std::span<kel_vect_object* const> objects, stamp made_at) {
    clear();
    try {
        const std::size_t n = objects.size();
        entries_.resize(n);
        words_.reserve(n * 12);
        // Each object, its identifier record, the record's text and its
        // units lie in blocks of their own: each is asked for some objects
        // ahead of the one read, one link further at each step, so that
        // the waits for memory of several objects overlap.
        constexpr std::size_t ahead = 8;
        bool keyed = false;
        std::int16_t first_charset = 0;
        const auto ask = [&](std::size_t i) {
            // With ahead at 8, step 0 asks for object 24, the identifier record of object 16 and
            // the units of object 8.
            if (i + 3 * ahead < n && objects[i + 3 * ahead]) __builtin_prefetch(objects[i + 3 * ahead]);
            if (i + 2 * ahead < n && objects[i + 2 * ahead])
                if (const kel_gid* id = objects[i + 2 * ahead]->get_id()) __builtin_prefetch(id);
            if (i + ahead < n)
                if (const kel_string* text = text_of(objects[i + ahead])) __builtin_prefetch(text->code_units());
        };
        for (std::size_t i = 0; i < n; ++i) {
            ask(i);
            kel_vect_object* object = objects[i];
            if (!object) continue;
            // Marked before its text is looked at, so that an object without an identifier counts
            // as read too.
            object->note_identifier_tabled();
            const kel_string* text = text_of(object);
            if (!text) continue;
            entry& e = entries_[i];
            const std::uint32_t length = text->length();
            if (length == 0 || !text->code_units()) {
                // Any offset but no_text marks the object as identified; with length 0 it is not
                // used to read words_.
                e.offset = 0;
                continue;
            }
            // Keeps every offset within 32 bits and below no_text, which would read as no
            // identifier.
            if (words_.size() + length + 2 > no_text) throw std::bad_alloc();
            e.offset = static_cast<std::uint32_t>(words_.size());
            e.length = length;
            const std::uint32_t* units = text->code_units();
            words_.insert(words_.end(), units, units + length);
            words_.push_back(0);
            // Going through 16 bits keeps a negative charset from filling the whole word: -1 is
            // stored as 65535, and charset() turns it back into -1.
            words_.push_back(static_cast<std::uint16_t>(text->charset_id()));
            if (!keyed) first_charset = text->charset_id();
            keyed = true;
            one_charset_ = one_charset_ && text->charset_id() == first_charset;
            e.hash = kel_hash_bytes(
                std::string_view(reinterpret_cast<const char*>(units), std::size_t(length) * sizeof(std::uint32_t)));
        }
    } catch (const std::bad_alloc&) {
        clear();
        throw;
    }
    made_at_ = made_at;
}

void kel_identifier_table::append_utf8(std::size_t at, std::string& out) const {
    if (has_key(at)) kel_append_units_utf8(units(at), length(at), charset(at), out);
}
