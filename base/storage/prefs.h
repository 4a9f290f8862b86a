// The user's preferences: typed values under text tags in the table
// "prefs" (columns "tag" and "value") of a record store. The store has no
// defaults of its own: every getter reports through `found` whether the
// tag was present, and the caller writes its default when it was not.
#pragma once

#include <cstdint>

#include "base/system/object.h"

class kel_color;
class kel_db;
class kel_db_record;
class kel_global_date;
class kel_path;
class kel_string;

class kel_prefman : public virtual kel_object {
public:
    // Over an open store; every setter commits at once until
    // suspend_commit.
    explicit kel_prefman(kel_db* store);
    ~kel_prefman() override;

    // Tags are 8-bit text in charset 3. Every getter sets `found`.
    //
    // The text value buffer, emptied first; when the tag holds text, a
    // copy of it (found = 1). The buffer belongs to the store and keeps
    // its content until the next get_string.
    kel_string* get_string(const char* tag);
    // The path value buffer, reset first to the empty path; when the tag
    // holds a path, a copy of it (found = 1).
    kel_path* get_path(const char* tag);
    // The stored integer (byte) when the tag is present; found = 1 even
    // when its value is of another type, which gives 0 (false).
    std::int32_t get_int(const char* tag);
    bool get_bool(const char* tag);
    // The date value buffer, reset first to 00:00:00 1/1/0; when the tag
    // holds a date, a copy of its six fields (found = 1).
    kel_global_date* get_date(const char* tag);
    // The colour held by the value field when the tag holds a colour
    // (found = 1), else null; valid until the next operation on the store.
    const kel_color* get_color(const char* tag);

    // Writes the tag's row, replacing the one present, and commits unless
    // commits are suspended. False when the value cannot be stored (the
    // old value then stays) or the commit fails.
    [[nodiscard]] bool set_string(const char* tag, const kel_string* value);
    [[nodiscard]] bool set_path(const char* tag, const kel_path* value);
    [[nodiscard]] bool set_int(const char* tag, std::int32_t value);
    [[nodiscard]] bool set_bool(const char* tag, bool value);
    [[nodiscard]] bool set_date(const char* tag, const kel_global_date* value);
    [[nodiscard]] bool set_color(const char* tag, const kel_color* value);
    // Deletes the tag's row when present (and commits unless suspended);
    // an absent tag changes nothing. False only when a deletion or its
    // commit fails.
    [[nodiscard]] bool remove(const char* tag);

    // Later setters and removals are not committed one by one.
    void suspend_commit() { auto_commit_ = false; }
    // Commits the store, then commits after every change again. False when
    // the commit failed (the changes stay pending).
    [[nodiscard]] bool commit();

    // 1 when the last getter found the tag (with a value of its type for
    // text, date and colour).
    std::uint8_t found = 0;

private:
    bool look_up(const char* tag);
    bool put_tag(const char* tag);
    bool store_row();

    kel_db* store_ = nullptr;
    kel_owned<kel_string> tag_;
    kel_owned<kel_string> text_value_;
    kel_owned<kel_path> path_value_;
    kel_owned<kel_global_date> date_value_;
    kel_owned<kel_db_record> layout_;
    bool auto_commit_ = true;
};

// The table "version" (one field "version", not keyed) that tells which
// layout a preferences database has. Writing adds a row holding the
// integer and commits; reading gives the integer of the first row.
[[nodiscard]] bool kel_db_write_version(kel_db* store, std::int32_t version);
[[nodiscard]] bool kel_db_read_version(kel_db* store, std::int32_t* version);
