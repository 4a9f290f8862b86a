// The record store: small typed records in one SQLite database file.
//
// kel_db owns the open database and writes, searches and deletes rows; a
// kel_db_record describes one table as an ordered set of kel_db_field
// objects and carries the current values of one row; each kel_db_field
// holds one typed value and converts it to and from the bytes of its cell.
// Every column is a BLOB column: the typing lives in a self-describing
// encoding inside each cell:
//
//   [record version, when not 0][byte-order code][type, 16-bit][value]
//   [carried flag, when the record version is not 0]
//
// Byte-order code 2 is the machine's order (least significant byte
// first), code 1 the reversed one (most significant byte first); every
// caller of the store passes 1, so stored numbers are big-endian. A
// reader takes the first byte as the byte-order code when it is 1 or 2
// (record version 0: no version byte, no flag byte, 16-bit years).
//
// Table shapes, each a table of the database named after the record:
// - not keyed: one row per write, read back in the order written;
// - keyed and unique: the key columns form the primary key, and a write
//   whose key is present replaces the other columns of that row in place;
// - keyed and grouped: the table holds one row per key and the table
//   "<name>_sub" the rows grouped under it (column "_owner" names the
//   key row).
#pragma once

#include <cstdint>
#include <vector>

#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/vector.h"
#include "base/system/alloc.h"
#include "base/system/object.h"

class kel_db;
class kel_db_record;
class kel_global_date;
class kel_path;
class kel_string;
struct kel_db_view;
struct sqlite3;

class kel_db_field : public virtual kel_object {
public:
    // Value types; the code is stored in every cell.
    enum : std::uint16_t {
        type_none = 0,
        type_int = 1,
        type_double = 2,     // decoded only
        type_byte = 3,       // booleans
        type_int_short = 4,  // 32-bit then 16-bit integer; decoded only
        type_text = 5,
        type_path = 17,
        type_blob = 20,
        type_date = 21,
        type_color = 22,
        type_vector = 23,
        type_bounds = 25,
    };
    // The largest byte block a cell can hold.
    static constexpr std::uint32_t max_blob_length = 65536;

    explicit kel_db_field(kel_db_record* record);
    ~kel_db_field() override;
    void clear() override { clear_value(); }

    // The column name; an empty text leaves the field without a column.
    [[nodiscard]] bool set_name(const char* text, std::int16_t charset_id);
    kel_string* name() const { return name_.get(); }

    // Frees the value and the cached encoding; type 0, carried flag 0.
    void clear_value();

    // Every setter first clears the value. A failed setter leaves type 0
    // and gives false.
    [[nodiscard]] bool set_int(std::int32_t value);
    [[nodiscard]] bool set_bool(std::uint8_t value);
    // A copy held in charset 1 (Unicode); false for null.
    [[nodiscard]] bool set_string(const kel_string* value);
    // A copy whose components are held in charset 1; false for null.
    [[nodiscard]] bool set_path(const kel_path* value);
    [[nodiscard]] bool set_date(const kel_global_date* value);
    [[nodiscard]] bool set_color(const kel_color* value);
    [[nodiscard]] bool set_vector(const kel_vector* value);
    [[nodiscard]] bool set_bounds(const kel_bounds* value);
    // A copy of the block; false for null, a length of 0 or no memory. A
    // block longer than max_blob_length is held but cannot be encoded.
    [[nodiscard]] bool set_blob(const void* bytes, std::uint32_t length);

    std::uint16_t type() const { return type_; }
    std::uint8_t carried_flag() const { return carried_flag_; }
    // The integer of a type-1 value, else 0.
    std::int32_t get_int() const { return type_ == type_int ? int_value_ : 0; }
    // The byte of a type-3 value, else false.
    bool get_bool() const { return type_ == type_byte && byte_value_ != 0; }
    // The held text (charset 1, owned by the field) of a type-5 value,
    // else null.
    kel_string* get_string() const { return type_ == type_text ? text_.get() : nullptr; }
    kel_path* get_path() const { return type_ == type_path ? path_.get() : nullptr; }
    kel_global_date* get_date() const { return type_ == type_date ? date_.get() : nullptr; }
    const kel_color* get_color() const { return type_ == type_color ? &color_ : nullptr; }

    // The field is a search criterion of kel_db::read_next.
    void set_match(bool match);
    bool is_match() const { return match_; }

    // The cell encoding for the byte-order code (1 or 2) and the record
    // version (0, or 3 and above). The bytes belong to the field and stay
    // valid until its value changes; the encoding is reused while the
    // value, the code and the version stay the same. False, with *bytes
    // null and *length 0, for type 0, a byte block too long, a code or a
    // version that could not be read back, or no memory.
    [[nodiscard]] bool to_bytes(const std::uint8_t** bytes, std::uint32_t* length, std::uint16_t code,
                                std::uint8_t version);
    // Decodes a cell into the field; false (and type 0) on failure.
    [[nodiscard]] bool set_from_bytes(const void* bytes, std::uint32_t length);

    // Set by the owner of the layout: kel_db::read_next decodes this
    // field from the row found; the field belongs to the key.
    bool read_back = false;
    bool key = false;

private:
    friend class kel_db;
    bool encode(std::uint16_t code, std::uint8_t version);

    kel_db_record* record_ = nullptr;
    std::uint16_t type_ = type_none;
    std::uint8_t carried_flag_ = 0;
    bool match_ = false;

    std::int32_t int_value_ = 0;
    std::int16_t short_value_ = 0;
    std::uint8_t byte_value_ = 0;
    double double_value_ = 0.0;
    kel_color color_;
    kel_vector vector_;
    kel_bounds bounds_;
    kel_owned<kel_string> text_;
    kel_owned<kel_path> path_;
    kel_owned<kel_global_date> date_;
    std::vector<std::uint8_t, kel_alloc::allocator<std::uint8_t>> blob_;

    kel_owned<kel_string> name_;
    bool cached_ = false;
    std::uint16_t cached_code_ = 0;
    std::uint8_t cached_version_ = 0;
    std::vector<std::uint8_t, kel_alloc::allocator<std::uint8_t>> cache_;
};

// The layout of one table: a 1-based table of owned fields.
class kel_db_record : public kel_table {
public:
    explicit kel_db_record(kel_db* store);
    ~kel_db_record() override;
    // Frees every field.
    void clear() override { (void)set_field_count(0); }  // removing fields cannot fail

    // kel_table's resize and remove act on owned fields.
    [[nodiscard]] bool resize(std::uint32_t n) override { return set_field_count(n); }
    bool remove(std::uint32_t position) override { return remove_field(position); }
    // The record makes and owns its fields: no other item can be put in.
    [[nodiscard]] bool set(std::uint32_t position, void* item) override;
    [[nodiscard]] bool insert_after(std::uint32_t position, void* item) override;
    [[nodiscard]] bool append_table(kel_table& other) override;

    // Sets the table name and drops the cached view.
    [[nodiscard]] bool set_name(const char* text, std::int16_t charset_id);
    kel_string* name() const { return name_.get(); }
    // Deletes the fields past n and fills new slots with new empty
    // fields; false (fields unchanged beyond those made) when a field
    // cannot be created.
    [[nodiscard]] bool set_field_count(std::uint32_t n);
    // Deletes the field at the 1-based index; 0 or past the count changes
    // nothing. True.
    bool remove_field(std::uint32_t index);
    kel_db_field* get_field(std::uint32_t index) const;
    void set_keyed(bool keyed, bool unique);
    bool is_keyed() const { return keyed_; }
    bool is_unique() const { return unique_; }
    // has match = some field has its match flag.
    void update_match_state();
    bool has_match() const { return has_match_; }
    kel_db* store() const { return store_; }

    // The row of the last kel_db::read_next hit and the row inside its
    // group for grouped tables; -1 before the first.
    std::int64_t row_cursor = -1;
    std::int64_t sub_row_cursor = -1;

private:
    friend class kel_db;
    friend class kel_db_field;
    void drop_view();

    kel_db* store_ = nullptr;
    kel_owned<kel_string> name_;
    kel_db_view* view_ = nullptr;
    bool keyed_ = false;
    bool unique_ = false;
    bool has_match_ = false;
};

class kel_db : public virtual kel_object {
public:
    kel_db();
    // Closes the database without committing: what was written since the
    // last commit is lost.
    ~kel_db() override;

    // Closes any open database, then opens the file of the path: mode 0
    // read-only, which requires an existing regular file; mode 1
    // read-write, which creates the file when it is missing. False (and
    // the store closed) when the file is not a database.
    [[nodiscard]] bool open(kel_path* path, std::uint8_t mode);
    // The same for a file named by its native (UTF-8) text: mode 0 read-only, which requires an existing regular file;
    // mode 1 read-write, which creates the file when it is missing. False
    // (and the store closed) when the file is not a database.
    [[nodiscard]] bool open_file(const char* utf8_name, std::uint8_t mode);
    bool is_open() const { return handle_ != nullptr; }
    std::uint8_t mode() const { return mode_; }

    // Makes what was written since the last commit durable. True when
    // nothing was pending or the commit succeeded; false when it failed
    // (the changes then stay pending for the next commit).
    [[nodiscard]] bool commit();
    // Writes the record's current values as a row. False, writing
    // nothing, when a field cannot be encoded or the database refuses the
    // row.
    [[nodiscard]] bool write_record(kel_db_record* record, std::uint16_t code);
    // Both cursors of the record to -1.
    bool begin_search(kel_db_record* record);
    // The next matching row; decodes the read-back fields. False when
    // there is none or a cell cannot be decoded.
    [[nodiscard]] bool read_next(kel_db_record* record, std::uint16_t code);
    // Deletes the row (or the grouped row) found by the last read_next.
    [[nodiscard]] bool remove_current(kel_db_record* record);

    // Written as the first byte of every cell.
    std::uint8_t record_version = 10;

private:
    friend class kel_db_record;
    void close();
    bool begin_write();
    kel_db_view* view_of(kel_db_record* record);
    // view_of for a search or a removal.
    kel_db_view* view_for_reading(kel_db_record* record);

    sqlite3* handle_ = nullptr;
    std::uint8_t mode_ = 0;
    // Changes whenever the database is closed, so that records rebuild
    // their views.
    std::uint64_t generation_ = 0;
};
