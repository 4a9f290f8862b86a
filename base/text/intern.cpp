/*
 * Keeps one kel_string for each distinct key in a process-wide hash table, and turns small
 * charset, platform and path-style ids into names and separators. Creation publishes the pool
 * pointer only once the table has proved usable, interning looks up and inserts under the table's
 * lock, and destruction discards the strings before the table. The pointer itself is read without
 * a lock, so creation must come before the first intern and destruction after the last.
 */
#include "base/text/intern.h"

#include <cstring>

#include "base/containers/hash_table.h"

kel_hash_table* kel_string_pool_global = nullptr;

bool kel_create_string_pool() {
    if (kel_string_pool_global) return true;
    auto* pool = new (std::nothrow) kel_hash_table(true);
    if (!pool) return false;
    if (!pool->valid || !pool->on_constructed()) {
        kel_object::discard(pool);
        return false;
    }
    kel_string_pool_global = pool;
    return true;
}

void kel_destroy_string_pool() {
    kel_hash_table* pool = kel_string_pool_global;
    if (!pool) return;
    pool->lock();
    // The entries are the way to the strings, so the strings are discarded first and the entries
    // removed afterwards.
    for (kel_hash_entry* e = pool->first_entry(); e; e = pool->next_entry(e))
        kel_object::discard(static_cast<kel_string*>(e->value));
    pool->remove_all();
    pool->unlock();
    kel_object::discard(pool);
    kel_string_pool_global = nullptr;
}

kel_string* kel_intern_string(const char* key) {
    if (!key) return nullptr;
    kel_hash_table* pool = kel_string_pool_global;
    if (!pool) return nullptr;
    const auto length = static_cast<std::uint32_t>(std::strlen(key));
    // One hold covers lookup and insertion. Otherwise two threads could both miss a key and make
    // two strings for it, and comparing by address would fail.
    std::lock_guard<kel_hash_table> hold(*pool);
    if (void* found = pool->get(key, length)) return static_cast<kel_string*>(found);
    kel_string* s = kel_create<kel_string>();
    if (!s) return nullptr;
    if (!s->set_text(key, kel_charset_win) || !pool->insert(key, length, s)) {
        kel_object::discard(s);
        return nullptr;
    }
    return s;
}

namespace {
const char* const charset_names[] = {"unicode", "mac", "win", "latin1", "next", "adobe", "dos"};
const char* const platform_long[] = {"", "MacOs 9", "MacOs X", "Ms Windows", "Linux", "Solaris", "NeXT"};
const char* const platform_short[] = {"", "mac", "macx", "win", "linux", "sol", "next"};
}  // namespace

const char* kel_charset_name(std::int16_t charset_id) {
    // Ids start at 1 and the array at 0: id 3 reads entry 2, "win". The signed id needs both
    // bounds.
    if (charset_id >= 1 && charset_id <= 7) return charset_names[charset_id - 1];
    return "none";
}

std::int16_t kel_charset_id_of(const char* name) {
    if (!name) return 0;
    for (std::int16_t id = 1; id <= 7; ++id)
        if (std::strcmp(name, charset_names[id - 1]) == 0) return id;
    return 0;
}

const char* kel_platform_long_name(std::uint16_t platform_id) {
    return platform_id <= 6 ? platform_long[platform_id] : "";
}

const char* kel_platform_short_name(std::uint16_t platform_id) {
    return platform_id <= 6 ? platform_short[platform_id] : "none";
}

char kel_path_separator_of(std::uint16_t path_style) {
    if (path_style == 1) return ':';
    if (path_style == 2) return '\\';
    return '/';
}
