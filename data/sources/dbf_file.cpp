/*
 * Reads dBase tables into id-keyed results and writes changed values back by copying a source
 * table record by record. Reading and copying share one path: read_header checks the header and
 * stops at the first record, next_record is then called until it reports the end, and field_text
 * cuts a field out of the record by the widths in that same header. A matrix is gone through
 * twice, since its row and column ids must be known before its cells can be named. Writing needs a
 * second object open for reading; it settles the field widths before the first record goes out and
 * corrects the record count last. The codec's code page must be settled before text is converted,
 * and bytes_ is a scratch buffer shared by the writing methods.
 */
#include "data/sources/dbf_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "data/sources/file_backup.h"

namespace {

// A record opens with one of these two bytes. next_record takes any other byte there for the end
// of the data, not just the end mark.
constexpr unsigned char flag_live = ' ';
constexpr unsigned char flag_deleted = '*';
constexpr unsigned char end_mark = 0x1A;
constexpr unsigned char header_end = 0x0D;
// An address outside 0 to this limit is set to 0 and does not make the file invalid, because field
// positions are summed from the widths.
constexpr std::int32_t max_address = 100000;
// The largest record length the 16-bit header field can state.
constexpr std::uint32_t max_record_length = 65535;

// Numbers in the header are little-endian and are put together byte by byte, so the machine's
// order plays no part: the bytes 0x41 0x01 give 0x0141, or 321.
std::uint32_t get_u16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// Each byte is made unsigned before its shift, as a top byte of 0x80 or more would not fit a
// signed int. Four bytes of 0xFF give -1, which read_header refuses as a record count.
std::int32_t get_i32(const unsigned char* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                     (std::uint32_t(p[3]) << 24));
}
void put_u16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put_i32(unsigned char* p, std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A name that fills its array has no NUL, so the search is bounded by the array and the full size
// is the fallback.
std::size_t name_length(const kel_dbf_field& field) {
    const void* nul = std::memchr(field.name, 0, sizeof field.name);
    return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - field.name) : sizeof field.name;
}

// The result is 0 when there are no fields or all have width 0. Callers refuse such a table, as
// its records would hold nothing but the flag byte.
std::uint8_t largest_width(const kel_dbf_header& header) {
    std::uint8_t largest = 0;
    for (const kel_dbf_field& field : header.fields) largest = std::max(largest, field.width);
    return largest;
}

void discard_dbf_strings(kel_list* list) {
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

// The ".cpg" file beside a file: its extension replaced, or added.
std::string cpg_name(const char* name, const char* extension) {
    std::string s(name);
    const std::size_t slash = s.find_last_of('/');
    const std::size_t dot = s.find_last_of('.');
    // A dot before the last slash belongs to a directory and must stay: "maps/towns.dbf" becomes
    // "maps/towns" plus the extension, while "maps.v2/towns" is only added to.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
    return s + extension;
}

// Both spellings are tried for file systems that tell case apart. The first file that opens
// decides, whatever it says, and the text goes on with its length because fread adds no NUL. A
// result of 0 leaves the choice to the driver byte in the header.
int code_page_from_cpg(const char* name) {
    for (const char* extension : {".cpg", ".CPG"}) {
        std::FILE* file = std::fopen(cpg_name(name, extension).c_str(), "rb");
        if (!file) continue;
        char text[64];
        const std::size_t n = std::fread(text, 1, sizeof text, file);
        std::fclose(file);
        return kel_dbf_code_page_of_cpg(text, n);
    }
    return 0;
}

// Kept as a std::string because the override lists of write_record hold pointers to strings, and
// write_record recognises a missing value by comparing with this text.
const std::string missing_bytes = kel_missing_text;

}  // namespace

// This is the record length without its flag byte; a record in the file is one byte longer. Widths
// of 10, 5 and 8 give 23, so the record takes 24 bytes.
std::uint32_t kel_dbf_header::data_length() const {
    std::uint32_t n = 0;
    for (const kel_dbf_field& field : fields) n += field.width;
    return n;
}

kel_dbf_file::kel_dbf_file() {
    set_byte_order(kel_store_machine_order);
    set_charset(kel_charset_win);
    if (!results_ready()) valid = false;
}

kel_dbf_file::~kel_dbf_file() = default;

void kel_dbf_file::clear() {
    kel_error::clear();
    clear_results();
}

// A page set here outranks the others: user_code_page_ makes open_read_file skip the ".cpg" file,
// and code_page_fixed_ keeps read_header from applying the driver byte. Both remain in force for
// files opened later.
void kel_dbf_file::set_code_page(int code_page) {
    codec_.set_code_page(code_page);
    code_page_fixed_ = true;
    user_code_page_ = true;
}

bool kel_dbf_file::open_read_file(const char* name) {
    if (!kel_binary_rw::open_read_file(name)) return false;
    if (!user_code_page_) {
        const int from_cpg = code_page_from_cpg(name);
        // Set anew at each open, so that a page fixed by the ".cpg" of an earlier file does not
        // stop read_header from using this file's driver byte.
        code_page_fixed_ = from_cpg != 0;
        if (code_page_fixed_) codec_.set_code_page(from_cpg);
    }
    return true;
}

bool kel_dbf_file::open_read_memory(const void* block, std::uint32_t length) {
    if (!kel_binary_rw::open_read_memory(block, length)) return false;
    // A block in memory has no name to look for a ".cpg" beside, so the driver byte decides unless
    // the caller has set a page.
    code_page_fixed_ = user_code_page_;
    return true;
}

bool kel_dbf_file::open_read(kel_path* path) {
    if (!path) return false;
    const char* name = path->get_native_text();
    if (!name) return false;
    const std::string native(name);
    return open_read_file(native.c_str());
}

// ------------------------------------------------------------------ reading

bool kel_dbf_file::read_exact(void* destination, std::size_t n) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (n > 0) {
        const std::uint32_t part = static_cast<std::uint32_t>(std::min<std::size_t>(n, kel_binary_rw::max_block));
        const std::uint32_t got = read_block(to, part);
        if (got == 0) return false;
        to += got;
        n -= got;
    }
    return true;
}

// It starts from the beginning of the file, so calling it again is how the two-pass methods rewind
// to the first record. Besides filling the header it sets the codec's page when nothing else has
// fixed it, so it has to run before any text is decoded.
bool kel_dbf_file::read_header(kel_dbf_header& header) {
    header = kel_dbf_header();
    if (!reading || !seek(0)) return false;
    unsigned char head[32];
    if (!read_exact(head, sizeof head)) return false;
    header.version = head[0];
    header.record_count = get_i32(head + 4);
    // The length is taken as a signed 16-bit number: a stated 0x8001 becomes -32767 here, and that
    // is what the range test below sees.
    const std::int32_t length = static_cast<std::int16_t>(get_u16(head + 8));
    header.driver = head[29];
    // Everything is checked before anything is allocated.
    if (header.record_count < 0 || header.record_count > max_records) return false;
    if (length < min_header_length || length > max_header_length) return false;
    header.header_length = static_cast<std::uint16_t>(length);
    // The fixed part takes 32 bytes and the terminator 1, hence 33. A length of 97 leaves room for
    // (97 - 33) / 32 = 2 descriptors; a remainder is dropped by the division.
    const std::size_t count = (header.header_length - 33u) / 32u;
    header.fields.reserve(count);
    bool terminated = false;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char d[32];
        if (!read_exact(d, sizeof d)) return false;
        if (d[0] == header_end) {
            // Fewer descriptors than the header length leaves room for.
            terminated = true;
            break;
        }
        kel_dbf_field field;
        if (!std::memchr(d, 0, 11)) return false;  // a name of more than 10 characters
        std::memcpy(field.name, d, 11);
        field.type = static_cast<char>(d[11]);
        field.address = get_i32(d + 12);
        if (field.address < 0 || field.address > max_address) field.address = 0;
        field.width = d[16];
        field.decimals = d[17];
        std::memcpy(field.reserved, d + 18, sizeof field.reserved);
        header.fields.push_back(field);
    }
    // When the loop has read all its descriptors, the terminator is still to come. When it broke
    // off early, the terminator was the first byte of the block just read, and that read went past
    // it.
    if (!terminated) {
        unsigned char end = 0;
        if (!read_exact(&end, 1) || end != header_end) return false;
    }
    if (header.fields.empty()) return false;
    if (!code_page_fixed_) {
        const int from_driver = kel_dbf_code_page_of_driver(header.driver);
        codec_.set_code_page(from_driver ? from_driver : kel_code_page_default);
    }
    // The records start at the header length, whatever lies between.
    return seek(header.header_length);
}

// Reads one record, with its flag at index 0 and the fields after it. The caller starts done at 0
// and passes the same variable on each call. Deleted records are counted and reported, not
// skipped, because the writers have to copy them.
kel_dbf_file::record_state kel_dbf_file::next_record(const kel_dbf_header& header, std::int32_t& done,
                                                     std::vector<unsigned char>& record) {
    if (done >= header.record_count) return record_state::end;
    unsigned char flag = 0;
    // The end of the file in place of a flag byte (no end mark) is the
    // normal end of the data.
    if (read_block(&flag, 1) != 1) return io_failed() ? record_state::failed : record_state::end;
    if (flag == end_mark) return record_state::end;
    // The length follows from the field widths; the record length stated in the header is not
    // consulted.
    const std::size_t length = header.data_length();
    record.resize(length + 1);
    record[0] = flag;
    // A record cut short is a damaged file.
    if (!read_exact(record.data() + 1, length)) return record_state::failed;
    ++done;
    if (flag == flag_deleted) return record_state::deleted;
    if (flag == flag_live) return record_state::live;
    // An unknown flag ends the data without an error, even though its bytes have been read and
    // counted in done.
    return record_state::end;
}

bool kel_dbf_file::field_text(const kel_dbf_header& header, const std::vector<unsigned char>& record, std::size_t field,
                              kel_string* target) {
    // Position 0 is the flag, so the fields start at 1. With widths 10, 5 and 8, field 2 starts at
    // 1 + 10 + 5 = 16. The caller must pass the header the record was read with and a field index
    // below its field count.
    std::uint32_t at = 1;
    for (std::size_t i = 0; i < field; ++i) at += header.fields[i].width;
    const unsigned char* p = record.data() + at;
    std::size_t length = header.fields[field].width;
    // The text ends at the first NUL, if there is one, and then loses its trailing blanks. Leading
    // blanks stay, as they can be part of a text.
    if (const void* nul = std::memchr(p, 0, length))
        length = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - p);
    // An all-blank field is empty (an id "?", a missing number).
    while (length > 0 && p[length - 1] == ' ') --length;
    if (kel_dbf_is_number_type(header.fields[field].type)) {
        // A number is read in its shortest form, as the map readers give it.
        const std::string number = kel_dbf_number_text(std::string_view(reinterpret_cast<const char*>(p), length));
        return codec_.decode(reinterpret_cast<const unsigned char*>(number.data()), number.size(), charset, target);
    }
    return codec_.decode(p, length, charset, target);
}

// The position is reported as the failure left it, so nothing may seek between the failed read and
// this call.
void kel_dbf_file::fail_read() {
    add_error("err_dbf_not_dbf");
    add_detail_line("byte_position", tell());
}

// Old results are dropped first, even when the arguments are then refused. For a matrix
// value_column must still not be negative, but is otherwise unused. complete_results runs only
// after all records have been stored.
bool kel_dbf_file::read_data(std::int16_t value_column, std::int16_t kind, bool matrix) {
    kel_error::clear();
    clear_results();
    bool ok = reading && value_column >= 0 && kel_is_value_kind(kind);
    if (ok) ok = matrix ? read_matrix(kind) : read_columns(value_column, kind);
    if (ok) ok = complete_results(kind);
    if (!ok) fail_read();
    return ok;
}

bool kel_dbf_file::read_columns(std::int16_t value_column, std::int16_t kind) {
    kel_dbf_header header;
    if (!read_header(header) || largest_width(header) == 0) {
        add_detail_line("err_dbf_read_header");
        return false;
    }
    const std::size_t k = static_cast<std::size_t>(value_column);
    // Columns count from 0, so value_column 3 needs four fields. Column 0 is allowed: the id
    // column then supplies the values as well.
    if (header.fields.size() < k + 1) {
        add_detail_line("err_dbf_bad_col_nb");
        return false;
    }
    kel_owned<kel_string> id_text = kel_make<kel_string>();
    kel_owned<kel_string> value_text = kel_make<kel_string>();
    if (!id_text || !value_text) return false;
    std::vector<unsigned char> record;
    std::int32_t done = 0;
    for (;;) {
        const record_state state = next_record(header, done, record);
        if (state == record_state::end) return true;
        if (state == record_state::failed) return false;
        if (state == record_state::deleted) continue;
        if (!field_text(header, record, 0, id_text.get()) || !field_text(header, record, k, value_text.get()))
            return false;
        // The id is entered first because its number n is what the value is stored under; an n of
        // 0 means the id could not be added.
        const std::uint32_t n = append_id(make_id(id_text.get()));
        // Records are counted from 1, deleted ones included, as a dBase
        // viewer numbers them.
        if (n == 0 || !store_value(n, value_text.get(), kind, static_cast<std::uint32_t>(done))) return false;
    }
}

// Collects the names of fields 1 and up as column ids and the first field of the live records as
// row ids. It leaves the file read up to the end of its data, so a caller that wants the cells
// must call read_header again.
bool kel_dbf_file::scan_matrix(kel_dbf_header& header, kel_array* column_ids, kel_array* row_ids) {
    if (!read_header(header) || largest_width(header) == 0) {
        add_detail_line("err_dbf_read_header");
        return false;
    }
    if (header.fields.size() < 2) {
        add_detail_line("err_dbf_bad_col_nb");
        return false;
    }
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text) return false;
    for (std::size_t j = 1; j < header.fields.size(); ++j) {
        const kel_dbf_field& field = header.fields[j];
        if (!codec_.decode(field.name, name_length(field), charset, text.get())) return false;
        kel_string* id = make_id(text.get());
        // The index in the array equals the index of the field, which lets the later passes look
        // up a column id by field number. Until set_string accepts the id it belongs to this
        // method, which has to discard it on failure.
        if (!id || !column_ids->set_string(static_cast<std::uint32_t>(j), id)) {
            if (id) kel_object::discard(id);
            return false;
        }
    }
    std::vector<unsigned char> record;
    std::int32_t done = 0;
    for (;;) {
        const record_state state = next_record(header, done, record);
        if (state == record_state::end) break;
        if (state == record_state::failed) return false;
        if (state == record_state::deleted) continue;
        if (!field_text(header, record, 0, text.get())) return false;
        kel_string* id = make_id(text.get());
        // Only live records get here, so row r is the r-th live record. The second pass has to
        // skip deleted records in the same way to stay in step.
        if (!id || !row_ids->set_string(row_ids->count() + 1, id)) {
            if (id) kel_object::discard(id);
            return false;
        }
    }
    // The matrix must be square: one field for the row ids and one for each row. Four fields call
    // for exactly three live records.
    if (header.fields.size() != row_ids->count() + 1u) {
        add_detail_line("err_dbf_bad_line_count");
        return false;
    }
    return true;
}

bool kel_dbf_file::read_matrix(std::int16_t kind) {
    kel_owned<kel_array> column_ids = kel_make<kel_array>();
    kel_owned<kel_array> row_ids = kel_make<kel_array>();
    kel_owned<kel_string> text = kel_make<kel_string>();
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!column_ids || !row_ids || !text || !key) return false;
    kel_dbf_header header;
    if (!scan_matrix(header, column_ids.get(), row_ids.get())) return false;
    // Rewinds to the first record after the scan.
    if (!read_header(header)) {
        add_detail_line("err_dbf_read_header");
        return false;
    }
    std::vector<unsigned char> record;
    std::int32_t done = 0;
    std::uint32_t r = 0;
    // The counter r moves on live records only, which keeps it in step with the row ids of the
    // scan. The flag byte alone cannot be used for this, since done also counts deleted records.
    while (r < row_ids->count()) {
        const record_state state = next_record(header, done, record);
        if (state == record_state::end) break;
        if (state == record_state::failed) return false;
        if (state == record_state::deleted) continue;
        const kel_string* row_id = row_ids->get_string(++r);
        for (std::uint32_t j = 1; j < header.fields.size(); ++j) {
            if (!field_text(header, record, j, text.get())) return false;
            // A cell is named by its row id, '>' and its column id: row "A" and column "B" give
            // "A>B", and an empty column id leaves "A>". write_matrix builds its keys in the same
            // way, and the two must stay alike for values to be found again.
            if (!key->assign(row_id) || !key->append_code_unit('>', key->charset_id())) return false;
            const kel_string* column_id = column_ids->get_string(j);
            if (column_id->length() > 0 && !key->append(column_id)) return false;
            bool stored = false;
            if (!store_cell(key.get(), text.get(), kind, static_cast<std::uint32_t>(done), &stored)) return false;
        }
    }
    return true;
}

// The list is flat: the field names first, then the fields of one live record after another.
// field_count, which may be null, tells the caller where to break it into lines. The list and its
// strings pass to the caller; null is returned on failure.
kel_list* kel_dbf_file::read_preview(std::uint16_t lines, std::uint16_t* field_count) {
    kel_error::clear();
    kel_dbf_header header;
    if (!read_header(header) || largest_width(header) == 0) {
        add_detail_line("err_dbf_read_header");
        return nullptr;
    }
    kel_list* preview = kel_create<kel_list>();
    if (!preview) return nullptr;
    auto add = [&](kel_string* text) {
        if (text && preview->append(text)) return true;
        if (text) kel_object::discard(text);
        return false;
    };
    for (const kel_dbf_field& field : header.fields) {
        kel_string* name = kel_create<kel_string>();
        if (!name || !codec_.decode(field.name, name_length(field), charset, name) || !add(name)) {
            if (name && !preview->find_node(name)) kel_object::discard(name);
            discard_dbf_strings(preview);
            return nullptr;
        }
    }
    std::vector<unsigned char> record;
    std::int32_t done = 0;
    // The names count as one of the lines, so 5 lines show at most 4 records, and 0 or 1 shows the
    // names alone.
    for (int shown = 0; shown + 1 < lines;) {
        const record_state state = next_record(header, done, record);
        if (state == record_state::end) break;
        if (state == record_state::failed) {
            discard_dbf_strings(preview);
            return nullptr;
        }
        if (state == record_state::deleted) continue;
        ++shown;
        for (std::size_t j = 0; j < header.fields.size(); ++j) {
            kel_string* text = kel_create<kel_string>();
            if (!text || !field_text(header, record, j, text) || !add(text)) {
                if (text && !preview->find_node(text)) kel_object::discard(text);
                discard_dbf_strings(preview);
                return nullptr;
            }
        }
    }
    if (field_count) *field_count = static_cast<std::uint16_t>(header.fields.size());
    return preview;
}

// ------------------------------------------------------------------ writing

bool kel_dbf_file::write_header(const kel_dbf_header& header, std::int32_t record_count) {
    const std::size_t n = header.fields.size();
    const std::uint32_t record_length = header.data_length() + 1;
    // Both lengths go into 16-bit fields. 2046 fields make a header of 65505 bytes, which fits;
    // 2047 would need 65537. The test comes before the first write, so nothing goes out on
    // failure.
    if (32 * n + 33 > 65535 || record_length > max_record_length) return false;
    unsigned char head[32] = {};
    head[0] = 3;
    // The date of the last update: 1 January 1998.
    head[1] = 98;
    head[2] = 1;
    head[3] = 1;
    put_i32(head + 4, record_count);
    put_u16(head + 8, static_cast<std::uint32_t>(32 * n + 33));
    put_u16(head + 10, record_length);
    // The language driver of the source, so that the texts keep their
    // code page for every reader.
    head[29] = header.driver;
    if (!write_block(head, sizeof head)) return false;
    for (const kel_dbf_field& field : header.fields) {
        // Name, address and reserved bytes go out as read_header took them in, so what this class
        // does not interpret survives the copy.
        unsigned char d[32] = {};
        std::memcpy(d, field.name, 11);
        d[11] = static_cast<unsigned char>(field.type);
        put_i32(d + 12, field.address);
        d[16] = field.width;
        d[17] = field.decimals;
        std::memcpy(d + 18, field.reserved, sizeof field.reserved);
        if (!write_block(d, sizeof d)) return false;
    }
    // The records follow directly after this byte, at 32 * n + 33 as the header states. Bytes the
    // source had between its terminator and its records are not carried over.
    const unsigned char end = header_end;
    return write_block(&end, 1);
}

bool kel_dbf_file::write_bytes(const void* data, std::size_t length) {
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const std::uint32_t part = static_cast<std::uint32_t>(std::min<std::size_t>(length, kel_binary_rw::max_block));
        if (!write_block(from, part)) return false;
        from += part;
        length -= part;
    }
    return true;
}

// Appends exactly field.width bytes, cutting or padding with blanks as needed. The records rely on
// this: one byte more or less would shift all the fields behind it.
void kel_dbf_file::lay_field(std::string& record, const kel_dbf_field& field, const char* bytes, std::size_t length,
                             bool right_align) const {
    std::size_t n = std::min<std::size_t>(length, field.width);
    // A UTF-8 text is not cut inside a character.
    if (n < length && codec_.code_page() == kel_code_page_utf8)
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    const std::size_t pad = field.width - n;
    if (right_align) record.append(pad, ' ');
    record.append(bytes, n);
    if (!right_align) record.append(pad, ' ');
}

// The width only selects the notation. The result is not cut to it here, and a short notation that
// is still longer is returned whole.
bool kel_dbf_file::real_bytes(double value, std::uint32_t width, std::string& out) {
    char text[400];
    // Plain notation while it fits the field, else the short notation.
    unsigned n = kel_real_text(value, text, sizeof text, true);
    if (n == 0) return false;
    if (n > width) n = kel_real_text(value, text, sizeof text, false);
    out.assign(text, n);
    return true;
}

// The type behind value depends on kind: std::int32_t, double, kel_string or kel_path. A result of
// false means there is no text for the value, not that the write has failed; callers put the
// missing text in its place.
bool kel_dbf_file::value_bytes(std::int16_t kind, const void* value, std::uint32_t width, std::string& out) {
    out.clear();
    if (!value) return false;
    switch (kind) {
        case kel_value_integer: {
            // The longest text, "-2147483648", takes 11 characters and a NUL, so it fits.
            char text[16];
            const int n =
                std::snprintf(text, sizeof text, "%ld", static_cast<long>(*static_cast<const std::int32_t*>(value)));
            out.assign(text, static_cast<std::size_t>(n));
            return true;
        }
        case kel_value_real:
            return real_bytes(*static_cast<const double*>(value), width, out);
        case kel_value_text:
            return codec_.encode(const_cast<kel_string*>(static_cast<const kel_string*>(value)), out);
        case kel_value_file: {
            kel_path* path = const_cast<kel_path*>(static_cast<const kel_path*>(value));
            kel_string* text = path->build_string(kel_path::windows_style);
            return text && codec_.encode(text, out);
        }
        default:
            return false;
    }
}

// The header goes out before the records, so the values are converted once here just to measure
// them. The codec must already have the source's page, as the lengths are counted in encoded
// bytes. The conversions overwrite bytes_.
bool kel_dbf_file::plan_value_field(kel_dbf_field& field, std::int16_t kind, const kel_hash_table* values,
                                    const kel_hash_table* missing) {
    const bool numbers = kind == kel_value_integer || kind == kel_value_real;
    std::size_t longest = missing && missing->entry_count() > 0 ? missing_bytes.size() : 0;
    std::size_t decimals = 0;
    if (values) {
        for (kel_hash_entry* entry = values->first_entry(); entry; entry = values->next_entry(entry)) {
            // The value of an id marked missing is not written, so it must not widen the field. A
            // value that cannot be converted counts with the length of the missing text, which is
            // written for it.
            if (missing && missing->get(entry->key, entry->key_length)) continue;
            if (!value_bytes(kind, entry->value, number_width, bytes_)) {
                longest = std::max(longest, missing_bytes.size());
                continue;
            }
            longest = std::max(longest, bytes_.size());
            // Digits are counted behind the point: "12.375" has 6 characters with the point at 2,
            // which gives 3. Texts with an exponent are passed over, as the part behind their
            // point is not all decimals.
            if (kind == kel_value_real && bytes_.find('e') == std::string::npos) {
                const std::size_t dot = bytes_.find('.');
                if (dot != std::string::npos) decimals = std::max(decimals, bytes_.size() - dot - 1);
            }
        }
    }
    if (numbers) {
        field.type = 'N';
        field.width = static_cast<std::uint8_t>(
            std::min<std::size_t>(std::max<std::size_t>(number_width, longest), max_text_width));
        // Decimals make the column a real one for other readers.
        field.decimals = kind == kel_value_real ? static_cast<std::uint8_t>(std::clamp<std::size_t>(
                                                      decimals, 1, std::min<std::size_t>(15, field.width - 2u)))
                                                : 0;
    } else {
        field.type = 'C';
        // A text field does not shrink to fit the new values, because records without a new value
        // keep their old text in it.
        field.width = static_cast<std::uint8_t>(
            std::min<std::size_t>(std::max<std::size_t>(field.width, longest), max_text_width));
        field.decimals = 0;
    }
    return true;
}

// The header from describes the record passed in and to the one written; their fields are paired
// by index. overrides needs an entry for each field, where null means that the old text is kept.
bool kel_dbf_file::write_record(const kel_dbf_header& from, const kel_dbf_header& to,
                                const std::vector<unsigned char>& record,
                                const std::vector<const std::string*>& overrides) {
    // This is the shared buffer, so no override may point into bytes_: it would be cleared here
    // before it is used.
    std::string& out = bytes_;
    out.clear();
    out.push_back(static_cast<char>(record[0]));
    std::uint32_t at = 1;
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
        const kel_dbf_field& old_field = from.fields[i];
        const kel_dbf_field& field = to.fields[i];
        const char* old = reinterpret_cast<const char*>(record.data() + at);
        at += old_field.width;
        const bool number = field.type == 'N' || field.type == 'F';
        if (const std::string* text = overrides[i]) {
            // A missing number is a blank field, which every dBase reader
            // takes for "no value" (and this one for a missing value);
            // "----" there would read as 0 elsewhere.
            if (number && *text == missing_bytes)
                lay_field(out, field, "", 0, false);
            else
                lay_field(out, field, text->data(), text->size(), number);
        } else if (old_field.width == field.width) {
            // With equal widths the bytes go over untouched, blanks and alignment included.
            out.append(old, field.width);
        } else {
            // The old text moved into the new width: trailing blanks (and
            // leading ones of a number) go, the text is laid out again.
            std::size_t first = 0;
            std::size_t last = old_field.width;
            while (last > 0 && old[last - 1] == ' ') --last;
            // A number drops its leading blanks here and is aligned afresh: "  42 " moved from
            // width 5 to width 8 becomes six blanks and "42". In a text the leading blanks belong
            // to the value.
            if (number)
                while (first < last && old[first] == ' ') ++first;
            // A missing value of a text field stays missing as a number.
            if (number && missing_bytes.compare(0, std::string::npos, old + first, last - first) == 0) first = last;
            lay_field(out, field, old + first, last - first, number);
        }
    }
    return write_bytes(out.data(), out.size());
}

// This object is the target and must be open for writing, while source is open for reading.
bool kel_dbf_file::write_data(std::int16_t value_column, kel_dbf_file* source, std::int16_t kind,
                              const kel_hash_table* values, const kel_hash_table* missing, bool matrix) {
    kel_error::clear();
    bool ok = writing && source && source->reading && value_column >= 0 && kel_is_value_kind(kind);
    if (ok)
        ok = matrix ? write_matrix(source, kind, values, missing)
                    : write_columns(value_column, source, kind, values, missing);
    // An input or output error that none of the calls returned still makes the whole write fail.
    if (ok && io_failed()) ok = false;
    if (!ok) add_error("err_dbf_write_file");
    return ok;
}

// The end mark goes first, while the position is still behind the last record. The seek to 4,
// where write_header put the count, leaves the position inside the header, so nothing may be
// written after this call. With 10 source records and 2 appended ones, 10 is replaced by 12.
bool kel_dbf_file::finish_records(std::int32_t header_count, std::int32_t count) {
    const unsigned char end = end_mark;
    if (!write_block(&end, 1)) return false;
    if (count == header_count) return true;
    // The count the header stated at first was the source's: it becomes
    // that of the records the file holds.
    unsigned char number[4];
    put_i32(number, count);
    return seek(4) && write_block(number, sizeof number);
}

bool kel_dbf_file::write_columns(std::int16_t value_column, kel_dbf_file* source, std::int16_t kind,
                                 const kel_hash_table* values, const kel_hash_table* missing) {
    kel_dbf_header in;
    if (!source->read_header(in)) {
        add_detail_line("err_dbf_read_header");
        return false;
    }
    const std::size_t k = static_cast<std::size_t>(value_column);
    if (in.fields.size() < k + 1) {
        add_detail_line("err_dbf_bad_col_nb");
        return false;
    }
    // The source's page is known only after its read_header, and must be in place before the
    // widths are planned and the ids encoded.
    codec_.set_code_page(source->code_page());
    kel_owned<kel_string> id_text = kel_make<kel_string>();
    kel_owned<kel_hash_table> written = kel_make<kel_hash_table>();
    if (!id_text || !written) return false;
    kel_dbf_header out = in;
    if (!plan_value_field(out.fields[k], kind, values, missing)) return false;
    // Ids appended to the table must fit their field.
    std::string encoded;
    // Ids are measured in encoded bytes, which can outnumber their characters. With k at 0 the
    // field has already been planned as the value field, and an id field that is not of type 'C'
    // keeps its width.
    if (k != 0 && values && out.fields[0].type == 'C') {
        std::size_t longest = out.fields[0].width;
        for (kel_hash_entry* entry = values->first_entry(); entry; entry = values->next_entry(entry)) {
            if (!id_text->set_raw(entry->key, entry->key_length) || !codec_.encode(id_text.get(), encoded))
                return false;
            longest = std::max(longest, encoded.size());
        }
        out.fields[0].width = static_cast<std::uint8_t>(std::min<std::size_t>(longest, max_text_width));
    }
    if (!write_header(out, in.record_count)) return false;

    std::vector<unsigned char> record;
    std::vector<const std::string*> overrides(in.fields.size(), nullptr);
    std::string value;
    std::int32_t done = 0;
    std::int32_t count = 0;
    // The table of written ids needs some address to store; only the presence of a key counts, and
    // the number itself is not read.
    static int written_mark = 1;
    for (;;) {
        const record_state state = source->next_record(in, done, record);
        if (state == record_state::end) break;
        if (state == record_state::failed) return false;
        // Without this reset a deleted record, or one whose id has no new value, would get the
        // value of the record before it.
        overrides[k] = nullptr;
        if (state == record_state::live) {
            if (!source->field_text(in, record, 0, id_text.get())) return false;
            // The id is formed as in read_columns, so a value read from this table is found under
            // the same key. An id found in neither table keeps its old value and is not marked as
            // written.
            kel_owned<kel_string> id(make_id(id_text.get()));
            if (!id) return false;
            const bool is_missing = missing && missing->get_object_key(id.get());
            const void* v = values ? values->get_object_key(id.get()) : nullptr;
            if (is_missing || v) {
                if (is_missing || !value_bytes(kind, v, out.fields[k].width, value)) value = missing_bytes;
                overrides[k] = &value;
                if (!written->insert_object_key(id.get(), &written_mark)) return false;
            }
        }
        // A deleted record is copied as it stands.
        if (!write_record(in, out, record, overrides)) return false;
        ++count;
    }
    // The walk covers values alone, so an id that is only in missing and has no record gets none.
    // Being in missing still takes precedence over the value when both are present.
    if (values) {
        // Ids without a record: one new record each.
        std::vector<const std::string*> fields(out.fields.size(), &missing_bytes);
        for (kel_hash_entry* entry = values->first_entry(); entry; entry = values->next_entry(entry)) {
            if (written->get(entry->key, entry->key_length)) continue;
            if (!id_text->set_raw(entry->key, entry->key_length) || !codec_.encode(id_text.get(), encoded))
                return false;
            const bool is_missing = missing && missing->get(entry->key, entry->key_length);
            if (is_missing || !value_bytes(kind, entry->value, out.fields[k].width, value)) value = missing_bytes;
            // Mirrors reading, where a blank id field becomes "?".
            if (encoded.empty()) encoded.assign(1, '?');
            fields.assign(out.fields.size(), &missing_bytes);
            fields[0] = &encoded;
            // Set after the id, so with k at 0 the value takes the id's place in the field.
            fields[k] = &value;
            // All fields are overridden, so only the flag at index 0 is used from this record; the
            // rest just gives it the length that the layout calls for. That is also why out serves
            // as both layouts below.
            record.assign(1 + out.data_length(), flag_live);
            if (!write_record(out, out, record, fields)) return false;
            ++count;
        }
    }
    return finish_records(in.record_count, count);
}

// Changes cells of rows and columns the source already has. Unlike write_columns it appends
// nothing, so a value whose key matches no cell is not written.
bool kel_dbf_file::write_matrix(kel_dbf_file* source, std::int16_t kind, const kel_hash_table* values,
                                const kel_hash_table* missing) {
    kel_owned<kel_array> column_ids = kel_make<kel_array>();
    kel_owned<kel_array> row_ids = kel_make<kel_array>();
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!column_ids || !row_ids || !key) return false;
    kel_dbf_header in;
    const bool scanned = source->scan_matrix(in, column_ids.get(), row_ids.get());
    // Done before the scan's result is tested, so that it takes place on failure too.
    merge(source, nullptr);
    if (!scanned) return false;
    if (!source->read_header(in)) {
        add_detail_line("err_dbf_read_header");
        return false;
    }
    codec_.set_code_page(source->code_page());
    kel_dbf_header out = in;
    // One plan, made from field 1, serves all cell columns. Field 1 exists because scan_matrix
    // refuses a table with fewer than two fields.
    kel_dbf_field planned = out.fields[1];
    if (!plan_value_field(planned, kind, values, missing)) return false;
    for (std::size_t j = 1; j < out.fields.size(); ++j) {
        kel_dbf_field& field = out.fields[j];
        field.type = planned.type;
        field.decimals = planned.decimals;
        // Number columns all get the planned width. A text column keeps its own if that is larger:
        // with 12 planned, a column of 20 stays at 20 and one of 8 grows to 12.
        field.width = planned.type == 'N' ? planned.width : std::max(field.width, planned.width);
    }
    if (!write_header(out, in.record_count)) return false;

    const std::size_t n = in.fields.size();
    std::vector<unsigned char> record;
    std::vector<const std::string*> overrides(n, nullptr);
    // The overrides of a record point into these strings together, so each column needs its own.
    // The vector keeps its size, which keeps the pointers good.
    std::vector<std::string> cells(n);
    std::int32_t done = 0;
    std::int32_t count = 0;
    std::uint32_t r = 0;
    for (;;) {
        const record_state state = source->next_record(in, done, record);
        if (state == record_state::end) break;
        if (state == record_state::failed) return false;
        std::fill(overrides.begin(), overrides.end(), nullptr);
        // Deleted records do not advance r, as in the scan, and are copied with all overrides
        // null.
        if (state == record_state::live && r < row_ids->count()) {
            const kel_string* row_id = row_ids->get_string(++r);
            for (std::size_t j = 1; j < n; ++j) {
                if (!key->assign(row_id) || !key->append_code_unit('>', key->charset_id())) return false;
                const kel_string* column_id = column_ids->get_string(static_cast<std::uint32_t>(j));
                if (column_id->length() > 0 && !key->append(column_id)) return false;
                const bool is_missing = missing && missing->get_object_key(key.get());
                const void* v = values ? values->get_object_key(key.get()) : nullptr;
                if (!is_missing && !v) continue;
                if (is_missing || !value_bytes(kind, v, out.fields[j].width, cells[j])) cells[j] = missing_bytes;
                overrides[j] = &cells[j];
            }
        }
        if (!write_record(in, out, record, overrides)) return false;
        ++count;
    }
    return finish_records(in.record_count, count);
}

// --------------------------------------------------------------- write-back

bool kel_write_back_dbf_file(kel_path* file, std::int16_t charset, std::int16_t value_column, std::int16_t kind,
                             const kel_hash_table* values, const kel_hash_table* missing, bool matrix,
                             kel_error* report) {
    return kel_write_back_in_place<kel_dbf_file>(file, charset, "err_dbf_not_dbf", "err_dbf_write_file", report,
                                                 [&](kel_dbf_file& target, kel_dbf_file& source) {
                                                     return target.write_data(value_column, &source, kind, values,
                                                                              missing, matrix);
                                                 });
}
