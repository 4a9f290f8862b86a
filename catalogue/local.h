// The message catalogue: every text shown to a user, looked up by its key
// in the one process-wide catalogue, filled at start-up from the table of
// the build's language. A key the catalogue does not hold answers with
// itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/system/object.h"
#include "catalogue/catalogue_tables.h"

class kel_hash_table;
class kel_string;

class kel_local : public virtual kel_object {
public:
    // Fills from the table of the build language.
    kel_local();
    // Fills from the given table (the build language is not consulted).
    explicit kel_local(const kel_catalogue_table& table);
    ~kel_local() override;

    // Stores the text (code page 1252) under the key unless the key is
    // present; answers the stored text either way. Null when the text
    // cannot be made.
    kel_string* add_text(const char* key, const char* text);
    // The text of the key (null key: the empty key). An absent key is added
    // with itself as text. The catalogue owns the string: callers neither
    // change nor delete it. Safe from any thread.
    kel_string* get_text(const char* key);
    kel_string* get_text_for_key_string(kel_string* key);
    // A copy owned by the caller; null when it cannot be made.
    kel_string* new_text_copy(const char* key);
    // Entries held, the keys added by lookups included.
    std::uint32_t entry_count() const;

    // The build language code ("en" unless the build chose another).
    static const char* get_language_code();
    // The table a language code selects: "fr" French, "pt" Portuguese,
    // anything else English.
    static const kel_catalogue_table& table_for_language(const char* code);

    // The catalogue every lookup of the system goes to; the first one
    // built becomes current, and its destruction leaves none.
    static std::atomic<kel_local*> current;

private:
    void build(const kel_catalogue_table& table);
    void fill(const kel_catalogue_table& table);
    void fill_english();
    void fill_french();
    void fill_portuguese();
    kel_string* insert(kel_hash_table* into, const char* key, kel_string* text);
    static kel_string* text_of(kel_hash_table* table, const char* key);

    // Filled during construction and only read afterwards, without a lock.
    kel_hash_table* table_ = nullptr;
    // Keys added after construction (mostly lookups of absent keys), kept
    // apart behind the mutex so that readers of table_ never race a writer.
    kel_hash_table* added_ = nullptr;
    mutable std::mutex mutex_;
    bool filling_ = false;
};
