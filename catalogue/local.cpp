/*
 * Holds the user texts in two hash tables and answers lookups by key. The constructor fills table_
 * from one language table while no other thread can see the object, then publishes the object in
 * current if no catalogue is there yet, and kel_set_message_provider receives provide as the way
 * in. A lookup tries table_ without a lock, then added_ under the mutex, where an absent key is
 * stored with itself as text. The strings and both tables belong to the catalogue and go with it.
 */
#include "catalogue/local.h"

#include <cstring>

#include "base/containers/hash_table.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "ostrel_language.h"

std::atomic<kel_local*> kel_local::current{nullptr};

namespace {

// The acquire load pairs with the exchange in build: a thread that sees the pointer also sees
// table_ completely filled. Without a catalogue the answer is null.
const kel_string* provide(const char* key) {
    kel_local* catalogue = kel_local::current.load(std::memory_order_acquire);
    return catalogue ? catalogue->get_text(key) : nullptr;
}

// A key's bytes with their NUL.
std::uint32_t key_length(const char* key) { return std::uint32_t(std::strlen(key)) + 1; }

// A new string from a UTF-8 text of a table, in code page 1252.
kel_string* new_table_text(const char* utf8) {
    kel_string* text = kel_create<kel_string>();
    if (!text) return nullptr;
    if (text->set_utf8(utf8)) {
        text->convert_to_charset(3);
        return text;
    }
    // Bytes that do not decode as UTF-8 are taken as code page 1252 instead, so the entry is kept.
    if (text->set_text(utf8, 3)) return text;
    kel_object::discard(text);
    return nullptr;
}

kel_string* new_8bit_text(const char* text8) {
    kel_string* text = kel_create<kel_string>();
    if (text && !text->set_text(text8, 3)) {
        kel_object::discard(text);
        return nullptr;
    }
    return text;
}

// Runs before the tables themselves are discarded, since the strings are reached through their
// entries.
void discard_texts(kel_hash_table* table) {
    if (!table) return;
    for (kel_hash_entry* e = table->first_entry(); e; e = table->next_entry(e))
        kel_object::discard(static_cast<kel_string*>(e->value));
}

}  // namespace

kel_local::kel_local() { build(table_for_language(get_language_code())); }

kel_local::kel_local(const kel_catalogue_table& table) { build(table); }

void kel_local::build(const kel_catalogue_table& table) {
    if (!valid) return;
    table_ = kel_create<kel_hash_table>(false);
    added_ = kel_create<kel_hash_table>(false);
    if (!table_ || !added_) {
        valid = false;
        return;
    }
    (void)table_->rehash(kel_next_power_of_two(2000));  // sizing only saves later growth
    filling_ = true;
    // Tables are told apart by address, not by content; a table that is none of the three goes
    // through fill directly.
    if (&table == &kel_catalogue_french)
        fill_french();
    else if (&table == &kel_catalogue_portuguese)
        fill_portuguese();
    else if (&table == &kel_catalogue_english)
        fill_english();
    else
        fill(table);
    filling_ = false;
    // The exchange succeeds only while current is null, so a second catalogue leaves the first in
    // place and installs no provider.
    kel_local* none = nullptr;
    if (current.compare_exchange_strong(none, this)) kel_set_message_provider(provide);
}

kel_local::~kel_local() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Withdraws from current before the texts go, and only if this object is the one published
    // there.
    kel_local* self = this;
    if (current.compare_exchange_strong(self, nullptr)) kel_set_message_provider(nullptr);
    discard_texts(table_);
    discard_texts(added_);
    kel_object::discard(table_);
    kel_object::discard(added_);
}

void kel_local::fill(const kel_catalogue_table& table) {
    for (std::size_t i = 0; i < table.count; ++i) {
        const kel_catalogue_entry& entry = table.entries[i];
        if (!entry.key || !entry.text) continue;
        if (text_of(table_, entry.key)) continue;  // the first text stays
        // An entry whose text cannot be made is left out; a later lookup of its key then answers
        // with the key.
        kel_string* text = new_table_text(entry.text);
        if (text && !insert(table_, entry.key, text)) kel_object::discard(text);
    }
}

void kel_local::fill_english() { fill(kel_catalogue_english); }
void kel_local::fill_french() { fill(kel_catalogue_french); }
void kel_local::fill_portuguese() { fill(kel_catalogue_portuguese); }

const char* kel_local::get_language_code() { return OSTREL_LANGUAGE; }

const kel_catalogue_table& kel_local::table_for_language(const char* code) {
    if (code && std::strcmp(code, "fr") == 0) return kel_catalogue_french;
    if (code && std::strcmp(code, "pt") == 0) return kel_catalogue_portuguese;
    return kel_catalogue_english;
}

// The length includes the NUL, as in insert; a lookup with another length would miss the entry.
kel_string* kel_local::text_of(kel_hash_table* table, const char* key) {
    return table ? static_cast<kel_string*>(table->get(key, key_length(key))) : nullptr;
}

kel_string* kel_local::insert(kel_hash_table* into, const char* key, kel_string* text) {
    return into->insert(key, key_length(key), text) ? text : nullptr;
}

kel_string* kel_local::add_text(const char* key, const char* text) {
    if (!key) key = "";
    if (!text || !table_) return nullptr;
    if (kel_string* present = text_of(table_, key)) return present;
    kel_hash_table* into = table_;
    std::unique_lock<std::mutex> hold(mutex_, std::defer_lock);
    if (!filling_) {
        hold.lock();
        // Looked up again under the lock: another thread may have added the key in the meantime,
        // and both must get the same string.
        if (kel_string* present = text_of(added_, key)) return present;
        into = added_;
    }
    kel_string* made = new_8bit_text(text);
    if (!made) return nullptr;
    if (!insert(into, key, made)) {
        kel_object::discard(made);
        return nullptr;
    }
    return made;
}

kel_string* kel_local::get_text(const char* key) {
    if (!key) key = "";
    if (kel_string* present = text_of(table_, key)) return present;
    return add_text(key, key);
}

kel_string* kel_local::get_text_for_key_string(kel_string* key) { return get_text(key ? key->get_text(3) : ""); }

kel_string* kel_local::new_text_copy(const char* key) {
    kel_string* text = get_text(key);
    kel_string* copy = kel_create<kel_string>();
    // A failed copy gives an empty string, so null means that no string could be created.
    if (copy && text && !copy->assign(text)) copy->clear();
    return copy;
}

std::uint32_t kel_local::entry_count() const {
    // Needed because lookups of absent keys can grow added_ at the same time.
    std::lock_guard<std::mutex> hold(mutex_);
    return (table_ ? table_->entry_count() : 0) + (added_ ? added_->entry_count() : 0);
}
