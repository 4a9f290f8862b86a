/*
 * Keeps records as rows of SQLite tables, each field encoded into a self-describing blob cell. A
 * record is a list of named, typed fields; on first use a view is built from its names and key
 * settings, creating or widening the tables when the database is writable, and holds the prepared
 * statements. Writing encodes the fields, binds the bytes and steps an insert inside a transaction
 * that stays open until commit; closing rolls back what is pending. Searching starts with
 * begin_search, then read_next moves cursors kept in the record, and remove_current deletes the
 * row they stand on.
 */
#include "base/storage/record_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/string.h"

namespace {

using byte_buffer = std::vector<std::uint8_t, kel_alloc::allocator<std::uint8_t>>;

// Multi-byte numbers of a cell: byte-order code 1 is most significant
// byte first, code 2 (this machine's order) least significant first.
// Growth failures throw std::bad_alloc, caught by the encoder.
class cell_writer {
public:
    cell_writer(byte_buffer& out, bool big_endian) : out_(out), big_(big_endian) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { number(v, 2); }
    void u32(std::uint32_t v) { number(v, 4); }
    // The bit pattern is copied into an integer so that a double goes through the same byte
    // ordering as the whole numbers.
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        number(bits, 8);
    }
    void bytes(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }

private:
    // Appends the low `size` bytes of v. For v = 0x1234 and size 2 the shifts are 8, 0 when big_
    // is set, giving 12 34, and 0, 8 otherwise, giving 34 12.
    void number(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }

    // The caller's buffer, not owned; the writer only appends, so the caller empties it first.
    byte_buffer& out_;
    bool big_;
};

// Reads the bytes that cell_writer produces, with a bounds check before each read. The bytes are
// borrowed and must outlive the reader; a failed read returns false and consumes nothing.
class cell_reader {
public:
    cell_reader(const std::uint8_t* p, std::uint32_t n) : p_(p), left_(n) {}

    // Must be called before the first number wider than one byte is read. Single bytes come out
    // the same in either order, which lets the order code itself be read first.
    void set_big_endian(bool big) { big_ = big; }
    std::uint32_t left() const { return left_; }
    bool u8(std::uint8_t& v) {
        std::uint64_t x;
        if (!number(x, 1)) return false;
        v = static_cast<std::uint8_t>(x);
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint64_t x;
        if (!number(x, 2)) return false;
        v = static_cast<std::uint16_t>(x);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint64_t x;
        if (!number(x, 4)) return false;
        v = static_cast<std::uint32_t>(x);
        return true;
    }
    bool f64(double& v) {
        std::uint64_t x;
        if (!number(x, 8)) return false;
        std::memcpy(&v, &x, sizeof v);
        return true;
    }
    // Gives a pointer into the source bytes, not a copy, and moves past them; null when fewer than
    // n bytes are left.
    const std::uint8_t* take(std::uint32_t n) {
        if (n > left_) return nullptr;
        const std::uint8_t* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }

private:
    // Inverse of cell_writer::number: the bytes 12 34 give 0x1234 when big_ is set and 0x3412 when
    // it is not. v is left untouched when too few bytes remain.
    bool number(std::uint64_t& v, int size) {
        const std::uint8_t* at = take(static_cast<std::uint32_t>(size));
        if (!at) return false;
        v = 0;
        for (int i = 0; i < size; ++i) {
            const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            v |= static_cast<std::uint64_t>(at[i]) << shift;
        }
        return true;
    }

    const std::uint8_t* p_;
    std::uint32_t left_;
    bool big_ = false;
};

bool valid_code(std::uint16_t code) { return code == 1 || code == 2; }

}  // namespace

// ---------------------------------------------------------------------------
// kel_db_field

kel_db_field::kel_db_field(kel_db_record* record) : record_(record) {
    name_ = kel_make<kel_string>();
    if (!name_) valid = false;
}

kel_db_field::~kel_db_field() { clear_value(); }

// The view's SQL contains the field names, so the owning record drops it before a name changes.
// Null text gives an empty name, and view_of refuses a record that has a field with an empty name.
bool kel_db_field::set_name(const char* text, std::int16_t charset_id) {
    if (record_) record_->drop_view();
    if (!name_) return false;
    if (!text) return name_->set_length(0);
    return name_->set_text(text, charset_id);
}

// Brings the field back to "no value"; the setters call it first, so a setter that then fails
// leaves the field empty rather than with its old value. Swapping with a temporary frees the
// buffers' memory, which clear() would keep. The colour, vector and bounds members may stay as
// they are, because type_ decides which member is read.
void kel_db_field::clear_value() {
    text_.reset();
    path_.reset();
    date_.reset();
    byte_buffer().swap(blob_);
    byte_buffer().swap(cache_);
    cached_ = false;
    type_ = type_none;
    carried_flag_ = 0;
    int_value_ = 0;
    short_value_ = 0;
    byte_value_ = 0;
    double_value_ = 0.0;
}

bool kel_db_field::set_int(std::int32_t value) {
    clear_value();
    int_value_ = value;
    type_ = type_int;
    return true;
}

// The byte is kept as given, not reduced to 0 or 1.
bool kel_db_field::set_bool(std::uint8_t value) {
    clear_value();
    byte_value_ = value;
    type_ = type_byte;
    return true;
}

// Stores a copy, so the caller keeps its string. type_ is set last, once the copy has succeeded;
// null or a failed copy leaves the field without a value.
bool kel_db_field::set_string(const kel_string* value) {
    clear_value();
    if (!value) return false;
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(value)) return false;
    // Keys and match fields are compared as encoded bytes, and the charset id is among those
    // bytes, so text is brought to one charset before it is kept.
    copy->convert_to_charset(kel_charset_unicode);
    text_ = std::move(copy);
    type_ = type_text;
    return true;
}

bool kel_db_field::set_path(const kel_path* value) {
    clear_value();
    if (!value) return false;
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !copy->assign(value)) return false;
    // As for text, one charset for the whole path; encode relies on this when it writes a single
    // charset id for all components.
    copy->set_charset(kel_charset_unicode);
    path_ = std::move(copy);
    type_ = type_path;
    return true;
}

bool kel_db_field::set_date(const kel_global_date* value) {
    clear_value();
    if (!value) return false;
    kel_owned<kel_global_date> copy = kel_make<kel_global_date>();
    if (!copy) return false;
    copy->second = value->second;
    copy->minute = value->minute;
    copy->hour = value->hour;
    copy->day = value->day;
    copy->month = value->month;
    copy->year = value->year;
    date_ = std::move(copy);
    type_ = type_date;
    return true;
}

bool kel_db_field::set_color(const kel_color* value) {
    clear_value();
    if (!value) return false;
    color_ = *value;
    type_ = type_color;
    return true;
}

bool kel_db_field::set_vector(const kel_vector* value) {
    clear_value();
    if (!value) return false;
    vector_ = *value;
    type_ = type_vector;
    return true;
}

bool kel_db_field::set_bounds(const kel_bounds* value) {
    clear_value();
    if (!value) return false;
    bounds_ = *value;
    type_ = type_bounds;
    return true;
}

// Copies the bytes. Null or zero length is refused, so there is no empty blob value. The upper
// limit is not tested here but in encode, so a blob accepted by this call can still be refused
// when the record is written.
bool kel_db_field::set_blob(const void* bytes, std::uint32_t length) {
    clear_value();
    if (!bytes || length == 0) return false;
    try {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        blob_.assign(p, p + length);
    } catch (const std::bad_alloc&) {
        byte_buffer().swap(blob_);
        return false;
    }
    type_ = type_blob;
    return true;
}

// The record keeps a summary of whether one of its fields is a match field, which read_next uses
// to choose its walk, so it is worked out again here. The view stays, since its statements do not
// depend on the match flags.
void kel_db_field::set_match(bool match) {
    match_ = match;
    if (record_) record_->update_match_state();
}

// Gives the encoded cell, encoding only when the cache was made for another code or version or the
// value has changed since. The bytes belong to the field and hold until its value changes or
// another code or version is asked for. Both out pointers may be null, which write_record uses to
// test that a value can be encoded and to fill the cache for the later bind.
bool kel_db_field::to_bytes(const std::uint8_t** bytes, std::uint32_t* length, std::uint16_t code,
                            std::uint8_t version) {
    if (!(cached_ && cached_code_ == code && cached_version_ == version)) {
        if (!encode(code, version)) {
            // encode may have overwritten an earlier good encoding with part of a new one, so the
            // cache is dropped as a whole.
            byte_buffer().swap(cache_);
            cached_ = false;
            if (bytes) *bytes = nullptr;
            if (length) *length = 0;
            return false;
        }
        cached_ = true;
        cached_code_ = code;
        cached_version_ = version;
    }
    if (bytes) *bytes = cache_.data();
    if (length) *length = static_cast<std::uint32_t>(cache_.size());
    return true;
}

// Builds the cell in cache_: the version byte when version is not 0, the order code, the type as
// two bytes, the value, and a closing flag byte when there is a version. An int thus takes 1 + 2 +
// 4 = 7 bytes without a version and 9 with one. A change of this layout must be mirrored in
// set_from_bytes, and makes stored keys unequal to newly encoded ones.
bool kel_db_field::encode(std::uint16_t code, std::uint8_t version) {
    cache_.clear();
    // A version of 1 or 2 would be read back as a byte-order code, and a
    // code other than 1 and 2 could not be read back at all.
    if (!valid_code(code) || version == 1 || version == 2) return false;
    try {
        cell_writer w(cache_, code == 1);
        if (version) w.u8(version);
        w.u8(static_cast<std::uint8_t>(code));
        w.u16(type_);
        switch (type_) {
            case type_int:
                w.u32(static_cast<std::uint32_t>(int_value_));
                break;
            case type_double:
                w.f64(double_value_);
                break;
            case type_byte:
                w.u8(byte_value_);
                break;
            case type_int_short:
                w.u32(static_cast<std::uint32_t>(int_value_));
                w.u16(static_cast<std::uint16_t>(short_value_));
                break;
            case type_text: {
                if (!text_) return false;
                const std::uint32_t n = text_->length();
                // Charset id, number of code units, then four bytes per unit: a text of 3 units
                // takes 2 + 4 + 12 = 18 bytes after the type.
                w.u16(static_cast<std::uint16_t>(text_->charset_id()));
                w.u32(n);
                const std::uint32_t* units = text_->code_units();
                for (std::uint32_t i = 0; i < n; ++i) w.u32(units[i]);
                break;
            }
            case type_path: {
                if (!path_) return false;
                const std::uint32_t m = path_->get_component_count();
                // Components are numbered from 1. The charset id of the first one stands for all
                // of them; a path without components writes kel_charset_win in its place.
                const kel_string* first = m ? path_->get_component(1) : nullptr;
                w.u16(static_cast<std::uint16_t>(first ? first->charset_id() : kel_charset_win));
                w.u8(path_->relative);
                w.u16(static_cast<std::uint16_t>(path_->style));
                w.u8(path_->unc);
                w.u32(m);
                for (std::uint32_t i = 1; i <= m; ++i) {
                    const kel_string* c = path_->get_component(i);
                    const std::uint32_t n = c->length();
                    w.u32(n);
                    const std::uint32_t* units = c->code_units();
                    for (std::uint32_t k = 0; k < n; ++k) w.u32(units[k]);
                }
                break;
            }
            case type_blob:
                // Checked before the cast to 32 bits and before copying; set_from_bytes applies
                // the same limit.
                if (blob_.size() > max_blob_length) return false;
                w.u32(static_cast<std::uint32_t>(blob_.size()));
                w.bytes(blob_.data(), blob_.size());  // bytes are never reversed
                break;
            case type_date:
                if (!date_) return false;
                w.u8(static_cast<std::uint8_t>(date_->second));
                w.u8(static_cast<std::uint8_t>(date_->minute));
                w.u8(static_cast<std::uint8_t>(date_->hour));
                w.u8(static_cast<std::uint8_t>(date_->day));
                w.u8(static_cast<std::uint8_t>(date_->month));
                // The width of the year depends on the version: four bytes with one, two without.
                // The reader makes the same choice from the version it found in the cell.
                if (version)
                    w.u32(static_cast<std::uint32_t>(date_->year));
                else
                    w.u16(static_cast<std::uint16_t>(date_->year));
                break;
            case type_color:
                w.u8(color_.red);
                w.u8(color_.green);
                w.u8(color_.blue);
                break;
            case type_vector:
                w.f64(vector_.x);
                w.f64(vector_.y);
                w.f64(vector_.z);
                break;
            case type_bounds:
                w.f64(bounds_.min.x);
                w.f64(bounds_.min.y);
                w.f64(bounds_.min.z);
                w.f64(bounds_.max.x);
                w.f64(bounds_.max.y);
                w.f64(bounds_.max.z);
                break;
            // A field without a value ends here, so a record with an unset field cannot be
            // written.
            default:
                return false;
        }
        // The flag exists only in versioned cells and comes last, after the value.
        if (version) w.u8(carried_flag_ ? 1 : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Replaces the value with the one decoded from a cell. The cell names its own version, byte order
// and type, so the caller passes none of them. On failure the field ends without a value; bytes
// after the expected end are ignored.
bool kel_db_field::set_from_bytes(const void* bytes, std::uint32_t length) {
    clear_value();
    if (!bytes) return false;
    cell_reader r(static_cast<const std::uint8_t*>(bytes), length);
    std::uint8_t first = 0, code = 0, version = 0;
    if (!r.u8(first)) return false;
    // A first byte of 1 or 2 is the order code of a cell without a version; another value is the
    // version, and the order code follows. This is why encode refuses the versions 1 and 2.
    if (first == 1 || first == 2) {
        code = first;
    } else {
        version = first;
        if (!r.u8(code) || !valid_code(code)) return false;
    }
    // The type is the first two-byte number in the cell, so the order has to be known before it is
    // read.
    r.set_big_endian(code == 1);
    std::uint16_t type = 0;
    if (!r.u16(type)) return false;

    bool ok = false;
    switch (type) {
        case type_int: {
            std::uint32_t v;
            ok = r.u32(v) && set_int(static_cast<std::int32_t>(v));
            break;
        }
        case type_double: {
            double v;
            // The value is written straight to the members, since clear_value has already run at
            // the top.
            if ((ok = r.f64(v))) {
                double_value_ = v;
                type_ = type_double;
            }
            break;
        }
        case type_byte: {
            std::uint8_t v;
            ok = r.u8(v) && set_bool(v);
            break;
        }
        case type_int_short: {
            std::uint32_t a;
            std::uint16_t b;
            if ((ok = r.u32(a) && r.u16(b))) {
                int_value_ = static_cast<std::int32_t>(a);
                short_value_ = static_cast<std::int16_t>(b);
                type_ = type_int_short;
            }
            break;
        }
        case type_text: {
            std::uint16_t charset;
            std::uint32_t n;
            // The count is tested against the bytes really left before memory is asked for, so a
            // damaged count cannot cause a huge allocation. Dividing avoids the overflow that n *
            // 4 could have: with 10 bytes left, 10 / 4 = 2, so n = 3 is refused. Once this holds,
            // the reads in the loop below cannot run out of bytes, and their results are not
            // tested.
            if (!r.u16(charset) || !r.u32(n) || n > r.left() / 4) break;
            kel_owned<kel_string> text = kel_make<kel_string>();
            if (!text || !text->set_length(n)) break;
            for (std::uint32_t i = 1; i <= n; ++i) {
                std::uint32_t unit;
                r.u32(unit);
                text->put_code_units(&unit, i, 1);
            }
            // The stored id goes on before set_string, which copies the text and converts it to
            // kel_charset_unicode.
            text->set_charset_id(static_cast<std::int16_t>(charset));
            ok = set_string(text.get());
            break;
        }
        case type_path: {
            std::uint16_t charset, style;
            std::uint8_t relative, unc;
            std::uint32_t m;
            // A component takes at least four bytes, its length, so more than left / 4 components
            // cannot be present.
            if (!r.u16(charset) || !r.u8(relative) || !r.u16(style) || !r.u8(unc) || !r.u32(m) || m > r.left() / 4)
                break;
            kel_owned<kel_path> path = kel_make<kel_path>();
            if (!path) break;
            path->relative = relative;
            path->style = static_cast<std::int16_t>(style);
            path->unc = unc;
            bool built = true;
            for (std::uint32_t i = 0; i < m && built; ++i) {
                std::uint32_t n;
                kel_owned<kel_string> component = kel_make<kel_string>();
                // Evaluated from left to right: the length is read, tested against the bytes left
                // as for text, and only then used to size the component. The first failure ends
                // both loops.
                built = component && r.u32(n) && n <= r.left() / 4 && component->set_length(n);
                for (std::uint32_t k = 1; built && k <= n; ++k) {
                    std::uint32_t unit;
                    r.u32(unit);
                    component->put_code_units(&unit, k, 1);
                }
                if (built) {
                    // The cell holds one charset id, so each component receives the same one.
                    component->set_charset_id(static_cast<std::int16_t>(charset));
                    built = path->append_component(component.get());
                }
            }
            ok = built && set_path(path.get());
            break;
        }
        case type_blob: {
            std::uint32_t n;
            // take tests n against the bytes left, and set_blob refuses n = 0, so a cell with an
            // empty blob fails to decode.
            if (!r.u32(n) || n > max_blob_length) break;
            const std::uint8_t* p = r.take(n);
            ok = p && set_blob(p, n);
            break;
        }
        case type_date: {
            std::uint8_t f[5];
            std::int32_t year = 0;
            if (!r.u8(f[0]) || !r.u8(f[1]) || !r.u8(f[2]) || !r.u8(f[3]) || !r.u8(f[4])) break;
            if (version) {
                std::uint32_t y;
                if (!r.u32(y)) break;
                year = static_cast<std::int32_t>(y);
            } else {
                std::uint16_t y;
                if (!r.u16(y)) break;
                // Going through the signed 16-bit type keeps years before 0: the stored value
                // 0xFFFF gives -1, not 65535.
                year = static_cast<std::int16_t>(y);
            }
            kel_global_date date;
            date.set_all(static_cast<std::int8_t>(f[0]), static_cast<std::int8_t>(f[1]), static_cast<std::int8_t>(f[2]),
                         static_cast<std::int8_t>(f[3]), static_cast<std::int8_t>(f[4]), year);
            ok = set_date(&date);
            break;
        }
        case type_color: {
            std::uint8_t c[3];
            if (!r.u8(c[0]) || !r.u8(c[1]) || !r.u8(c[2])) break;
            kel_color color;
            color.set_rgb(c[0], c[1], c[2]);
            ok = set_color(&color);
            break;
        }
        case type_vector: {
            kel_vector v;
            ok = r.f64(v.x) && r.f64(v.y) && r.f64(v.z) && set_vector(&v);
            break;
        }
        case type_bounds: {
            kel_bounds b;
            ok = r.f64(b.min.x) && r.f64(b.min.y) && r.f64(b.min.z) && r.f64(b.max.x) && r.f64(b.max.y) &&
                 r.f64(b.max.z) && set_bounds(&b);
            break;
        }
        default:
            break;
    }
    // Read after the value because the setters above call clear_value, which zeroes the flag. A
    // versioned cell that ends before its flag byte is refused as a whole; a flag byte other than
    // 1 counts as 0.
    if (ok && version) {
        std::uint8_t flag;
        if (r.u8(flag))
            carried_flag_ = flag == 1 ? 1 : 0;
        else
            ok = false;
    }
    // A failure in the flag byte comes after the value was set, so the field is emptied here once
    // more.
    if (!ok) clear_value();
    return ok;
}

// ---------------------------------------------------------------------------
// kel_db_record

kel_db_record::kel_db_record(kel_db* store) : kel_table(false), store_(store) {
    name_ = kel_make<kel_string>();
    if (!name_) valid = false;
}

// Going through set_field_count also drops the view, which finalizes its statements.
kel_db_record::~kel_db_record() { (void)set_field_count(0); }  // removing fields cannot fail

// The view's SQL names the table, so it is dropped before the name changes. An empty name is
// allowed here, but view_of then refuses the record.
bool kel_db_record::set_name(const char* text, std::int16_t charset_id) {
    drop_view();
    if (!name_) return false;
    if (!text) return name_->set_length(0);
    return name_->set_text(text, charset_id);
}

// Grows or shrinks the list of fields; the record creates and discards them itself. A growth that
// fails on the way keeps the fields made so far: going from 2 to 5 with a failure at field 4
// returns false and leaves 3 fields, with no empty slot among them.
bool kel_db_record::set_field_count(std::uint32_t n) {
    drop_view();
    const std::uint32_t old = count();
    if (n < old) {
        // The fields are discarded before the table shrinks, since their slots are gone
        // afterwards.
        for (std::uint32_t i = n + 1; i <= old; ++i) kel_object::discard(get_field(i));
        (void)kel_table::resize(n);  // shrinking never allocates
        // The fields removed may have been the only match fields.
        update_match_state();
        return true;
    }
    if (n == old) return true;
    if (!kel_table::resize(n)) return false;
    for (std::uint32_t i = old + 1; i <= n; ++i) {
        kel_db_field* field = kel_create<kel_db_field>(this);
        if (!field) {
            (void)kel_table::resize(i - 1);  // shrinking never allocates
            return false;
        }
        (void)kel_table::set(i, field);  // the slot exists
    }
    return true;
}

// An index outside 1..count() is no error: it changes nothing and keeps the view. Otherwise the
// view goes first, because it refers to fields by index.
bool kel_db_record::remove_field(std::uint32_t index) {
    if (index == 0 || index > count()) return true;
    drop_view();
    kel_object::discard(get_field(index));
    kel_table::remove(index);
    update_match_state();
    return true;
}

// These three refuse so that no foreign pointer enters the table: get_field casts each slot to
// kel_db_field, and set_field_count discards what it finds there. The class itself fills slots
// through the qualified kel_table::set.
bool kel_db_record::set(std::uint32_t, void*) { return false; }
bool kel_db_record::insert_after(std::uint32_t, void*) { return false; }
bool kel_db_record::append_table(kel_table&) { return false; }

kel_db_field* kel_db_record::get_field(std::uint32_t index) const {
    return static_cast<kel_db_field*>(kel_table::get(index));
}

// The two flags decide the table definition and which statements exist, so a change drops the
// view; setting the same flags again keeps it.
void kel_db_record::set_keyed(bool keyed, bool unique) {
    if (keyed != keyed_ || unique != unique_) drop_view();
    keyed_ = keyed;
    unique_ = unique;
}

// Counts afresh from all fields rather than adjusting the old answer, so it is right after a
// removal as well as after a flag change.
void kel_db_record::update_match_state() {
    has_match_ = false;
    for (std::uint32_t i = 1; i <= count(); ++i)
        if (kel_db_field* f = get_field(i); f && f->is_match()) has_match_ = true;
}

// ---------------------------------------------------------------------------
// Views: the statements of one record's table, prepared on first use.

struct kel_db_view {
    // Finalizing a null statement does nothing, so a view whose preparation stopped halfway can be
    // deleted like a complete one.
    ~kel_db_view() {
        for (sqlite3_stmt* s : {insert, next_row, find_key, remove_row, sub_insert, sub_next, sub_remove, sub_any})
            sqlite3_finalize(s);
    }

    // The number of the opening whose handle the statements were prepared on; view_of rebuilds the
    // view when it differs from the store's.
    std::uint64_t generation = 0;
    bool exists = false;  // false: a table missing from a read-only database
    // 1-based field indices: in the table's column order (for grouped
    // tables the key fields), and the grouped fields.
    std::vector<std::uint32_t> columns;
    // Filled for grouped tables only; empty otherwise, so loops over it do nothing.
    std::vector<std::uint32_t> sub_columns;
    // Their order is that of the parameters ?1, ?2 and so on in find_key.
    std::vector<std::uint32_t> key_fields;

    sqlite3_stmt* insert = nullptr;      // a row (a key row for grouped tables)
    sqlite3_stmt* next_row = nullptr;    // rowid, columns of the first row after ?1
    sqlite3_stmt* find_key = nullptr;    // rowid, columns of the row of the key
    sqlite3_stmt* remove_row = nullptr;  // deletes row ?1
    sqlite3_stmt* sub_insert = nullptr;  // grouped row under key row ?1
    sqlite3_stmt* sub_next = nullptr;    // rowid, columns of the grouped row of ?1 after ?2
    sqlite3_stmt* sub_remove = nullptr;  // deletes grouped row ?1
    sqlite3_stmt* sub_any = nullptr;     // a row when key row ?1 still has grouped rows
};

// Deleting the view finalizes its statements, so pointers to it must not be used after a call that
// reaches here. The next use of the record builds a new one.
void kel_db_record::drop_view() {
    delete view_;
    view_ = nullptr;
}

namespace {

// Makes an SQL identifier out of a table or field name by doubling the quotes inside it: a"b
// becomes "a""b". Names cannot be bound as parameters, so they have to be quoted into the
// statement text.
std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

bool exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v2(db, sql.c_str(), -1, out, nullptr) == SQLITE_OK;
}

// The column names of a table; false when it has none (it is missing).
bool table_columns(sqlite3* db, const std::string& table, std::vector<std::string>& names) {
    names.clear();
    sqlite3_stmt* s = nullptr;
    // table_info gives no rows, rather than an error, for a table that does not exist; that is why
    // an empty list means missing. Result column 1 is the column's name.
    if (!prepare(db, "PRAGMA table_info(" + quoted(table) + ")", &s)) return false;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* n = sqlite3_column_text(s, 1);
        names.emplace_back(n ? reinterpret_cast<const char*>(n) : "");
    }
    sqlite3_finalize(s);
    return !names.empty();
}

// SQLite compares column names without regard to ASCII case. An exact comparison would take "Tag"
// for missing when "tag" exists, and adding it would fail.
bool has_column(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (sqlite3_stricmp(n.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) s += separator;
        s += parts[i];
    }
    return s;
}

// Creates the table when it is missing and adds the columns it lacks
// (key columns cannot be added to an existing table). `begin` starts the
// write transaction before the first change; it is null for a read-only
// database, where a missing table leaves `exists` false.
template <class Begin>
bool ensure_table(sqlite3* db, Begin* begin, const std::string& table, const std::string& definition,
                  const std::vector<std::string>& columns, const std::vector<std::string>& keys, bool& exists,
                  bool& created) {
    // `columns` and `keys` are plain names, because they are compared with the names the database
    // reports; `definition` is already quoted. `created` lets the caller add an index only to a
    // table that is new.
    std::vector<std::string> present;
    created = false;
    exists = table_columns(db, table, present);
    if (!exists) {
        if (!begin) return true;
        if (!(*begin)() || !exec(db, "CREATE TABLE " + quoted(table) + " (" + definition + ")")) return false;
        exists = created = true;
        return true;
    }
    for (const std::string& c : columns) {
        if (has_column(present, c)) continue;
        // A missing column ends in failure for a read-only database and for a key column. An added
        // column is NULL in the rows already there, and decode_row refuses such a cell when its
        // field is to be read.
        if (!begin || has_column(keys, c) || !(*begin)()) return false;
        if (!exec(db, "ALTER TABLE " + quoted(table) + " ADD COLUMN " + quoted(c) + " BLOB")) return false;
    }
    return true;
}

}  // namespace

// Returns the record's view, building it when there is none or when it was made for another
// opening. The view belongs to the record and is deleted by drop_view. Building may create tables
// and so leave a write transaction open; view_for_reading deals with that for searches. Null means
// closed store, unusable names or keys, or a failed statement.
kel_db_view* kel_db::view_of(kel_db_record* record) {
    if (!handle_ || !record) return nullptr;
    if (record->view_ && record->view_->generation == generation_) return record->view_;
    record->drop_view();

    kel_db_view* view = new (std::nothrow) kel_db_view;
    if (!view) return nullptr;
    view->generation = generation_;
    bool ok = false;
    try {
        // The work sits in a lambda so that each early return, like an exception, arrives at the
        // one place below that deletes the unfinished view.
        ok = [&]() {
            const char* table_text = record->name_ ? record->name_->get_utf8() : "";
            if (!*table_text) return false;
            const std::string table = table_text;
            // Three shapes follow from the two flags: not keyed gives plain rows, keyed and unique
            // gives one row per key, and keyed but not unique gives a key table plus a table of
            // grouped rows.
            const bool grouped = record->keyed_ && !record->unique_;
            // Quoted and plain column names of the key and the other fields.
            std::vector<std::string> keys, others, key_plain, other_plain;
            std::vector<std::uint32_t> key_index, other_index;
            for (std::uint32_t i = 1; i <= record->count(); ++i) {
                kel_db_field* f = record->get_field(i);
                const char* n = f && f->name_ ? f->name_->get_utf8() : "";
                if (!*n) return false;
                // A field's key flag counts only when the record is keyed.
                const bool is_key = record->keyed_ && f->key;
                (is_key ? keys : others).push_back(quoted(n));
                (is_key ? key_plain : other_plain).emplace_back(n);
                (is_key ? key_index : other_index).push_back(i);
            }
            if (keys.empty() && others.empty()) return false;
            if (record->keyed_ && keys.empty()) return false;
            // Key fields come before the others, whatever their place in the record. With fields 1
            // and 2 plain and 3 the key, a unique record has columns = {3, 1, 2}; a grouped one
            // has columns = {3} and sub_columns = {1, 2}.
            view->key_fields = key_index;

            std::vector<std::string> table_cols = keys;  // quoted, in column order
            std::vector<std::string> plain_cols = key_plain;
            view->columns = key_index;
            if (grouped) {
                view->sub_columns = other_index;
            } else {
                table_cols.insert(table_cols.end(), others.begin(), others.end());
                plain_cols.insert(plain_cols.end(), other_plain.begin(), other_plain.end());
                view->columns.insert(view->columns.end(), other_index.begin(), other_index.end());
            }

            auto begin = [this] { return begin_write(); };
            // With a null writer ensure_table cannot change anything, which keeps a read-only
            // database untouched.
            auto* writer = mode_ == 1 ? &begin : nullptr;
            std::vector<std::string> typed;
            // A BLOB column has no type conversion, so cells come back byte for byte as they were
            // bound.
            for (const std::string& c : table_cols) typed.push_back(c + " BLOB");
            std::string definition = joined(typed, ", ");
            // The primary key makes a key's row unique, which the ON CONFLICT clauses rely on, and
            // gives find_key its index.
            if (record->keyed_) definition += ", PRIMARY KEY (" + joined(keys, ", ") + ")";
            bool exists = false, created = false;
            if (!ensure_table(handle_, writer, table, definition, plain_cols, key_plain, exists, created)) return false;
            view->exists = exists;

            const std::string sub_table = table + "_sub";
            if (grouped && exists) {
                // "_owner" holds the rowid of the key row that a grouped row belongs to.
                std::string sub_def = "\"_owner\" INTEGER NOT NULL";
                for (const std::string& c : others) sub_def += ", " + c + " BLOB";
                if (!ensure_table(handle_, writer, sub_table, sub_def, other_plain, {}, exists, created)) return false;
                view->exists = exists;
                // Grouped rows are looked up by owner in rowid order; SQLite's index entries carry
                // the rowid after the indexed column, so this index serves both.
                if (created && !exec(handle_, "CREATE INDEX " + quoted(sub_table + "_owner") + " ON " +
                                                  quoted(sub_table) + " (\"_owner\")"))
                    return false;
            }
            // A view without tables is still a valid result, with all statements null; callers
            // must test `exists` before they use one.
            if (!view->exists) return true;

            const std::string qt = quoted(table), qs = quoted(sub_table);
            std::string params;
            // For three columns this gives "?1, ?2, ?3"; parameter j + 1 belongs to columns[j].
            for (std::size_t i = 1; i <= table_cols.size(); ++i) params += (i > 1 ? ", ?" : "?") + std::to_string(i);
            std::string insert = "INSERT INTO " + qt + " (" + joined(table_cols, ", ") + ") VALUES (" + params + ")";
            if (grouped || (record->keyed_ && others.empty())) {
                // An existing key row is left alone and keeps its rowid, to which its grouped rows
                // refer.
                insert += " ON CONFLICT DO NOTHING";
            } else if (record->keyed_) {
                // For the key "tag" and the field "value" the clause reads ON CONFLICT ("tag") DO
                // UPDATE SET "value" = excluded."value". The row is updated in place and keeps its
                // rowid, so a cursor standing on it stays good.
                std::vector<std::string> sets;
                for (const std::string& c : others) sets.push_back(c + " = excluded." + c);
                insert += " ON CONFLICT (" + joined(keys, ", ") + ") DO UPDATE SET " + joined(sets, ", ");
            }
            const std::string cols = joined(table_cols, ", ");
            // next_row looks up the row after a given rowid each time instead of keeping one long
            // query open. A search therefore holds no statement open between calls, and rows may
            // be written or removed in between.
            if (!prepare(handle_, insert, &view->insert) ||
                !prepare(handle_, "SELECT rowid, " + cols + " FROM " + qt + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1",
                         &view->next_row) ||
                !prepare(handle_, "DELETE FROM " + qt + " WHERE rowid = ?1", &view->remove_row))
                return false;
            // Keys are compared as whole cells, including their order code and version, so a key
            // is found only when searched with the code and version it was written with.
            if (record->keyed_) {
                std::vector<std::string> terms;
                for (std::size_t i = 0; i < keys.size(); ++i) terms.push_back(keys[i] + " = ?" + std::to_string(i + 1));
                if (!prepare(handle_, "SELECT rowid, " + cols + " FROM " + qt + " WHERE " + joined(terms, " AND "),
                             &view->find_key))
                    return false;
            }
            if (grouped) {
                // The owner takes ?1, so the grouped fields start at ?2; write_record binds them
                // at j + 2.
                std::string sub_cols = "\"_owner\"", sub_params = "?1";
                for (std::size_t i = 0; i < others.size(); ++i) {
                    sub_cols += ", " + others[i];
                    sub_params += ", ?" + std::to_string(i + 2);
                }
                const std::string selected = others.empty() ? std::string("rowid") : "rowid, " + joined(others, ", ");
                if (!prepare(handle_, "INSERT INTO " + qs + " (" + sub_cols + ") VALUES (" + sub_params + ")",
                             &view->sub_insert) ||
                    !prepare(handle_,
                             "SELECT " + selected + " FROM " + qs +
                                 " WHERE \"_owner\" = ?1 AND rowid > ?2 ORDER BY rowid LIMIT 1",
                             &view->sub_next) ||
                    !prepare(handle_, "DELETE FROM " + qs + " WHERE rowid = ?1", &view->sub_remove) ||
                    !prepare(handle_, "SELECT 1 FROM " + qs + " WHERE \"_owner\" = ?1 LIMIT 1", &view->sub_any))
                    return false;
            }
            return true;
        }();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Deleting the view finalizes whatever was prepared. The record is left without a view, so the
    // next call tries again.
    if (!ok) {
        delete view;
        return nullptr;
    }
    record->view_ = view;
    return view;
}

// ---------------------------------------------------------------------------
// kel_db

namespace {

// Each opening of a database gets its own number, so that a record never
// uses statements prepared on a database since closed.
std::uint64_t next_generation() {
    // Shared by all stores, so two stores never have the same number for their openings. Atomic,
    // because stores may be opened on different threads.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The statement reset when it goes out of scope.
struct stepping {
    explicit stepping(sqlite3_stmt* s) : stmt(s) {}
    // Resetting ends the statement's hold on the database and allows it to be bound again; a
    // statement stopped on a row refuses new bindings. Clearing the bindings matters too: they
    // point into the fields' caches, which the next change of a value frees.
    ~stepping() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    stepping(const stepping&) = delete;
    stepping& operator=(const stepping&) = delete;
    sqlite3_stmt* stmt;
};

// SQLITE_STATIC means SQLite keeps the pointer and does not copy the bytes. The field must not
// change until the statement has been stepped and its bindings cleared, so callers hold a
// `stepping` around the bind.
bool bind_cell(sqlite3_stmt* s, int index, kel_db_field* f, std::uint16_t code, std::uint8_t version) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    if (!f->to_bytes(&bytes, &length, code, version)) return false;
    return sqlite3_bind_blob(s, index, bytes, static_cast<int>(length), SQLITE_STATIC) == SQLITE_OK;
}

// The blob is asked for before its size, the order SQLite recommends. A NULL cell equals nothing.
bool cell_equals(sqlite3_stmt* s, int column, const std::uint8_t* bytes, std::uint32_t length) {
    const void* cell = sqlite3_column_blob(s, column);
    const int n = sqlite3_column_bytes(s, column);
    return cell && static_cast<std::uint32_t>(n) == length && std::memcmp(cell, bytes, length) == 0;
}

// Decodes the fields picked by `wanted` from the row's columns, which
// start at result column `first` and follow `fields`. An empty cell or a
// decoding failure gives false.
template <class Wanted>
bool decode_row(sqlite3_stmt* s, int first, const std::vector<std::uint32_t>& fields, kel_db_record* record,
                Wanted wanted) {
    // Result column first + j belongs to fields[j]; callers pass 1 because column 0 is the rowid.
    // Fields that are not wanted keep their values. Decoding stops at the first failure, so the
    // fields before it already hold the new row's values.
    for (std::size_t j = 0; j < fields.size(); ++j) {
        kel_db_field* f = record->get_field(fields[j]);
        if (!wanted(f)) continue;
        const int column = first + static_cast<int>(j);
        const void* cell = sqlite3_column_blob(s, column);
        const int n = sqlite3_column_bytes(s, column);
        if (!cell || n <= 0) {
            f->clear_value();
            return false;
        }
        if (!f->set_from_bytes(cell, static_cast<std::uint32_t>(n))) return false;
    }
    return true;
}

// Steps a statement that selects "rowid, ..." and gives the rowid.
bool step_row(sqlite3_stmt* s, std::int64_t& rowid) {
    // The end of the rows and an error both give false and are not told apart.
    if (sqlite3_step(s) != SQLITE_ROW) return false;
    rowid = sqlite3_column_int64(s, 0);
    return true;
}

}  // namespace

kel_db::kel_db() = default;

kel_db::~kel_db() { close(); }

void kel_db::close() {
    if (!handle_) return;
    // Nothing written since the last commit survives the closing.
    if (!sqlite3_get_autocommit(handle_)) exec(handle_, "ROLLBACK");
    // Records may still hold views with statements on this handle. sqlite3_close_v2 accepts that
    // and releases the connection when the last of them is finalized.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    mode_ = 0;
    // Makes the views of the old handle stale, so view_of replaces them.
    generation_ = next_generation();
}

bool kel_db::open(kel_path* path, std::uint8_t mode) {
    if (!path) {
        close();
        return false;
    }
    return open_file(path->get_native_text(), mode);
}

bool kel_db::open_file(const char* utf8_name, std::uint8_t mode) {
    // The current database is closed, and its pending changes lost, even when the new one then
    // cannot be opened.
    close();
    if (!utf8_name || !*utf8_name || mode > 1) return false;
    if (mode == 0) {
        // Reading needs an existing regular file, so a directory or a device is refused before
        // SQLite sees it. Mode 1 instead creates a missing file.
        struct stat st;
        if (::stat(utf8_name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    }
    const int flags = mode == 0 ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(utf8_name, &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed.
        sqlite3_close_v2(db);
        return false;
    }
    // A lock held by another connection is waited for up to 1000 milliseconds before a statement
    // fails.
    sqlite3_busy_timeout(db, 1000);
    // A file that is not a database is refused here rather than at its
    // first use.
    if (!exec(db, "SELECT count(*) FROM sqlite_master")) {
        sqlite3_close_v2(db);
        return false;
    }
    // The members are set only after all checks, so a failed open leaves the store closed.
    handle_ = db;
    mode_ = mode;
    generation_ = next_generation();
    return true;
}

// Opens a transaction unless one is open already, so it may be called before each change. SQLite
// has autocommit off exactly while a transaction started by BEGIN is open, which saves a flag of
// our own.
bool kel_db::begin_write() {
    if (!handle_ || mode_ != 1) return false;
    if (!sqlite3_get_autocommit(handle_)) return true;
    return exec(handle_, "BEGIN");
}

// With nothing pending, or with no database open, there is nothing to do and the result is true.
bool kel_db::commit() {
    if (!handle_ || mode_ != 1 || sqlite3_get_autocommit(handle_)) return true;
    return exec(handle_, "COMMIT");
}

// Adds the record as a row; for a unique key it replaces the row present. It does not commit: the
// change stays pending until commit(), and close() discards it. A field without a value makes it
// return false.
bool kel_db::write_record(kel_db_record* record, std::uint16_t code) {
    kel_db_view* v = view_of(record);
    if (!v || !v->exists) return false;
    const std::uint8_t version = record_version;
    // Every cell is encoded before anything is written: a row is written
    // whole or not at all.
    for (const auto* list : {&v->columns, &v->sub_columns})
        for (std::uint32_t i : *list)
            if (!record->get_field(i)->to_bytes(nullptr, nullptr, code, version)) return false;
    if (!begin_write()) return false;

    // Only grouped views have sub_insert. The other shapes need a single insert, which SQLite
    // undoes by itself when it fails.
    if (!v->sub_insert) {
        stepping st(v->insert);
        for (std::size_t j = 0; j < v->columns.size(); ++j)
            if (!bind_cell(v->insert, static_cast<int>(j + 1), record->get_field(v->columns[j]), code, version))
                return false;
        return sqlite3_step(v->insert) == SQLITE_DONE;
    }

    // Grouped: the key row, found or added, then the grouped row under it.
    if (!exec(handle_, "SAVEPOINT kel_write")) return false;
    // Two inserts must succeed together. The savepoint undoes a key row added just before a
    // failure, while earlier changes of the same transaction stay.
    const bool ok = [&] {
        {
            stepping st(v->insert);
            for (std::size_t j = 0; j < v->columns.size(); ++j)
                if (!bind_cell(v->insert, static_cast<int>(j + 1), record->get_field(v->columns[j]), code, version))
                    return false;
            if (sqlite3_step(v->insert) != SQLITE_DONE) return false;
        }
        // The owner is looked up by key because an insert that met an existing key adds nothing,
        // and the last inserted rowid would then be that of some other row.
        std::int64_t owner = -1;
        {
            stepping st(v->find_key);
            for (std::size_t j = 0; j < v->key_fields.size(); ++j)
                if (!bind_cell(v->find_key, static_cast<int>(j + 1), record->get_field(v->key_fields[j]), code,
                               version))
                    return false;
            if (!step_row(v->find_key, owner)) return false;
        }
        stepping st(v->sub_insert);
        sqlite3_bind_int64(v->sub_insert, 1, owner);
        for (std::size_t j = 0; j < v->sub_columns.size(); ++j)
            if (!bind_cell(v->sub_insert, static_cast<int>(j + 2), record->get_field(v->sub_columns[j]), code, version))
                return false;
        return sqlite3_step(v->sub_insert) == SQLITE_DONE;
    }();
    if (!ok) exec(handle_, "ROLLBACK TO kel_write");
    // Needed in both cases, since ROLLBACK TO undoes the changes but leaves the savepoint in
    // place. Inside the transaction opened above, RELEASE commits nothing.
    exec(handle_, "RELEASE kel_write");
    return ok;
}

// Puts both cursors before the first row; the rowids SQLite assigns start at 1, so "after -1"
// finds the first. Call it before a new search, otherwise read_next goes on from the old place.
bool kel_db::begin_search(kel_db_record* record) {
    if (!record) return false;
    record->row_cursor = -1;
    record->sub_row_cursor = -1;
    return true;
}

kel_db_view* kel_db::view_for_reading(kel_db_record* record) {
    // A table made or widened for a search is committed at once when no
    // change was pending: a search must not hold the file's write lock,
    // which would keep every other process out until this one commits.
    const bool idle = handle_ && mode_ == 1 && sqlite3_get_autocommit(handle_);
    kel_db_view* v = view_of(record);
    if (idle && handle_ && !sqlite3_get_autocommit(handle_)) exec(handle_, "COMMIT");
    return v;
}

// Moves to the next row of the search and loads its fields. False means the end, a closed store,
// or a cell that could not be encoded or decoded. The cursor is moved before decoding, so after a
// bad row the next call goes on behind it.
bool kel_db::read_next(kel_db_record* record, std::uint16_t code) {
    kel_db_view* v = view_for_reading(record);
    if (!v || !v->exists) return false;
    const std::uint8_t version = record_version;
    // Only fields with read_back set are loaded. The second filter also leaves out key fields,
    // which already hold their value when the key chose the row or when the key row was decoded
    // first.
    auto read_back = [](kel_db_field* f) { return f->read_back; };
    auto read_back_not_key = [](kel_db_field* f) { return f->read_back && !f->key; };

    // Leaves find_key on the row of the key fields' values, if any.
    auto step_key_row = [&](std::int64_t& rowid) {
        // The caller owns the `stepping`, so the row found is still current when this returns and
        // can be decoded.
        for (std::size_t j = 0; j < v->key_fields.size(); ++j)
            if (!bind_cell(v->find_key, static_cast<int>(j + 1), record->get_field(v->key_fields[j]), code, version))
                return false;
        return step_row(v->find_key, rowid);
    };
    // The first row after `after` (key rows for grouped tables).
    auto step_next_row = [&](std::int64_t after, std::int64_t& rowid) {
        sqlite3_bind_int64(v->next_row, 1, after);
        return step_row(v->next_row, rowid);
    };

    if (!record->is_keyed()) {
        for (;;) {
            // Made anew in each round, because the statement has to be reset before another cursor
            // can be bound.
            stepping st(v->next_row);
            std::int64_t rowid;
            if (!step_next_row(record->row_cursor, rowid)) return false;
            // Stored for rows that do not match as well. With rowids 1, 2, 3 and a match on 3
            // only, one call walks over 1 and 2 and returns 3; the next call starts after 3.
            record->row_cursor = rowid;
            // Stays true when there are no match fields, so each row is then accepted. With
            // several, all must be equal.
            bool matched = true;
            for (std::size_t j = 0; j < v->columns.size() && matched; ++j) {
                kel_db_field* f = record->get_field(v->columns[j]);
                if (!f->is_match()) continue;
                const std::uint8_t* bytes;
                std::uint32_t length;
                if (!f->to_bytes(&bytes, &length, code, version)) return false;
                // Result column 0 is the rowid, hence j + 1.
                matched = cell_equals(v->next_row, static_cast<int>(j + 1), bytes, length);
            }
            if (matched)
                return decode_row(v->next_row, 1, v->columns, record,
                                  [](kel_db_field* f) { return f->read_back && !f->is_match(); });
        }
    }

    if (record->is_unique()) {
        std::int64_t rowid;
        // A match on whichever field selects the lookup by key, and that lookup binds all key
        // fields, so each of them needs a value.
        if (record->has_match()) {
            // One row at most: the row of the key.
            if (record->row_cursor != -1) return false;
            stepping st(v->find_key);
            if (!step_key_row(rowid)) return false;
            record->row_cursor = rowid;
            return decode_row(v->find_key, 1, v->columns, record, read_back_not_key);
        }
        stepping st(v->next_row);
        if (!step_next_row(record->row_cursor, rowid)) return false;
        record->row_cursor = rowid;
        return decode_row(v->next_row, 1, v->columns, record, read_back);
    }

    // Grouped.
    auto step_sub_row = [&](std::int64_t& rowid) {
        // A sub_row_cursor of -1 gives the first grouped row under the key row.
        sqlite3_bind_int64(v->sub_next, 1, record->row_cursor);
        sqlite3_bind_int64(v->sub_next, 2, record->sub_row_cursor);
        return step_row(v->sub_next, rowid);
    };
    std::int64_t rowid;
    if (record->has_match()) {
        // The key is looked up on the first call only. For key row 7 with grouped rows 3 and 9,
        // the cursor pair goes from (-1, -1) to (7, 3), then (7, 9), and the third call returns
        // false.
        if (record->row_cursor == -1) {
            stepping st(v->find_key);
            if (!step_key_row(rowid)) return false;
            record->row_cursor = rowid;
            record->sub_row_cursor = -1;
        }
        stepping st(v->sub_next);
        if (!step_sub_row(rowid)) return false;
        record->sub_row_cursor = rowid;
        return decode_row(v->sub_next, 1, v->sub_columns, record, read_back_not_key);
    }
    // Every grouped row of every key row, in order; the walk ends at a key
    // row without grouped rows.
    if (record->row_cursor == -1) {
        stepping st(v->next_row);
        if (!step_next_row(-1, rowid)) return false;
        record->row_cursor = rowid;
        record->sub_row_cursor = -1;
    }
    // Takes the next grouped row under the current key row or, when there is none, moves to the
    // next key row and tries again. With grouped rows 1 and 3 under key row 1 and row 2 under key
    // row 2, the calls give 1, 3, 2 and then false.
    for (;;) {
        {
            stepping sub(v->sub_next);
            if (step_sub_row(rowid)) {
                record->sub_row_cursor = rowid;
                stepping key(v->next_row);
                std::int64_t key_rowid;
                // Fetches the current key row again: the first rowid above row_cursor - 1 is
                // row_cursor itself. Another rowid means that the key row has been removed, and
                // the search ends.
                if (!step_next_row(record->row_cursor - 1, key_rowid) || key_rowid != record->row_cursor) return false;
                return decode_row(v->next_row, 1, v->columns, record, read_back) &&
                       decode_row(v->sub_next, 1, v->sub_columns, record, read_back_not_key);
            }
        }
        // Still -1 means that nothing was found under this key row; after at least one grouped row
        // it holds that row's rowid.
        if (record->sub_row_cursor == -1) return false;
        stepping st(v->next_row);
        if (!step_next_row(record->row_cursor, rowid)) return false;
        record->row_cursor = rowid;
        record->sub_row_cursor = -1;
    }
}

// Deletes the row that the last read_next stopped on, so it fails when no row was read since
// begin_search or since the last removal. It does not commit. On success the cursors return to -1,
// so the next read_next starts at the beginning again.
bool kel_db::remove_current(kel_db_record* record) {
    kel_db_view* v = view_for_reading(record);
    if (!v || !v->exists || record->row_cursor == -1) return false;
    if (!record->is_keyed() || record->is_unique()) {
        if (!begin_write()) return false;
        stepping st(v->remove_row);
        sqlite3_bind_int64(v->remove_row, 1, record->row_cursor);
        // No change counted means that the row was already gone, which is reported as a failure.
        if (sqlite3_step(v->remove_row) != SQLITE_DONE || sqlite3_changes(handle_) == 0) return false;
        record->row_cursor = -1;
        return true;
    }
    // A grouped record needs both cursors: the grouped row is what is deleted, and its owner is
    // needed for the test that follows.
    if (record->sub_row_cursor == -1 || !begin_write()) return false;
    {
        stepping st(v->sub_remove);
        sqlite3_bind_int64(v->sub_remove, 1, record->sub_row_cursor);
        if (sqlite3_step(v->sub_remove) != SQLITE_DONE || sqlite3_changes(handle_) == 0) return false;
    }
    bool empty;
    {
        stepping st(v->sub_any);
        sqlite3_bind_int64(v->sub_any, 1, record->row_cursor);
        empty = sqlite3_step(v->sub_any) != SQLITE_ROW;
    }
    // The key row goes with its last grouped row. If it stayed, the walk over all keys in
    // read_next would end at it and miss the key rows behind.
    if (empty) {
        stepping st(v->remove_row);
        sqlite3_bind_int64(v->remove_row, 1, record->row_cursor);
        sqlite3_step(v->remove_row);
    }
    record->row_cursor = -1;
    record->sub_row_cursor = -1;
    return true;
}
