// Statistical tables in dBase III files: the first field of each record
// identifies a map entity and another holds its value (column form), or a
// square table whose field names after the first are the column ids
// (matrix form). Every field is read and written as text of its declared
// width, whatever its dBase type; "----" is the missing value. A number
// field (N, F) reads in its shortest form (kel_dbf_number_text: "0.114",
// not "0.114000000000000"), ids included, so that its ids are those the
// map readers give; a write-back copies the other fields byte for byte.
//
// File layout (numbers little-endian): a 32-byte header (version, date,
// record count at 4, header length at 8, record length at 10, language
// driver at 29), one 32-byte descriptor per field (name of up to 10
// characters and its NUL, type, data address, width, decimal count), the
// byte 0x0D, then from the header length on the records: a flag byte
// (blank in use, "*" deleted) and the fields; 0x1A may end the data.
//
// Reading checks the header before it allocates anything (length 65 to
// 20,000, record count 0 to 20,000,000, names of at most 10 characters, the
// 0x0D after the descriptors); it reads the records the header counts,
// skips deleted ones and stops early at 0x1A or at the end of the file.
// Texts are converted from the file's code page (kel_dbf_codec) into the
// store's charset (3 unless set_charset says otherwise).
//
// A write-back copies a source file with one value column replaced: the
// column becomes N for numbers (at least 20 wide, with decimals for reals)
// and C for texts (widened to the longest text, up to 254 bytes); deleted
// records are copied unchanged; ids that have no record are appended. A
// missing value is "----" in a text field and a blank number field (no
// value for every dBase reader, a missing one for this reader). The
// caller opens both files and closes them; on failure the written file is
// to be abandoned (kel_binary_rw::abandon), and kel_write_back_dbf_file
// does the whole write-back of a file in place with a ".bak" copy.
//
// A failed read leaves its details, then "err_dbf_not_dbf" with
// "byte_position"; a failed write "err_dbf_write_file".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/charsets/dbf_code_page.h"
#include "base/io/store.h"
#include "data/sources/table_values.h"

class kel_hash_table;
class kel_list;
class kel_path;
class kel_string;

// One field descriptor as it stands in the file.
struct kel_dbf_field {
    unsigned char name[11] = {};  // up to 10 characters, NUL-terminated
    char type = 'C';
    std::int32_t address = 0;
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    unsigned char reserved[14] = {};
};

struct kel_dbf_header {
    std::uint8_t version = 3;
    std::int32_t record_count = 0;
    std::uint16_t header_length = 0;
    std::uint8_t driver = 0;  // language driver byte
    std::vector<kel_dbf_field> fields;

    // Bytes of a record after its flag byte.
    std::uint32_t data_length() const;
};

class kel_dbf_file : public kel_bstore, public kel_table_results {
public:
    static constexpr std::int32_t max_records = 20000000;
    static constexpr std::uint16_t min_header_length = 65;
    static constexpr std::uint16_t max_header_length = 20000;
    static constexpr std::uint8_t max_text_width = 254;
    static constexpr std::uint8_t number_width = 20;

    kel_dbf_file();
    ~kel_dbf_file() override;

    // The messages and the results.
    void clear() override;

    // Open a file for reading and take its code page from the ".cpg" file
    // beside it, when there is one (else from the header when it is read).
    bool open_read(kel_path* path);
    bool open_read_file(const char* name);
    // A block in memory has no ".cpg" file: the header decides.
    bool open_read_memory(const void* block, std::uint32_t length);

    // Reads the open file: field value_column (0-based, 0 being the id
    // field) of every record in column form, or every cell in matrix form.
    // Refused for a negative column or a kind not of kel_value_kind.
    [[nodiscard]] bool read_data(std::int16_t value_column, std::int16_t kind, bool matrix);

    // Writes into this object's file, open for writing, a copy of the
    // source (a kel_dbf_file open for reading) with field value_column + 1
    // (column form) or fields 2 to n keyed "row>column" (matrix form) set
    // from `values` (id kel_string -> pointer to an int32, a double, a
    // kel_string or a kel_path by kind) and `missing` (id -> non-zero:
    // "----"). In column form, ids of `values` without a record are
    // appended with "----" in the other fields.
    [[nodiscard]] bool write_data(std::int16_t value_column, kel_dbf_file* source, std::int16_t kind,
                                  const kel_hash_table* values, const kel_hash_table* missing, bool matrix);

    // The field names, then the texts of every field of up to lines - 1
    // records, in one new list of new strings (the caller owns both); the
    // number of fields into *field_count. Null on failure.
    kel_list* read_preview(std::uint16_t lines, std::uint16_t* field_count);

    // The id rule of the first field (kel_make_table_id).
    static kel_string* make_id(const kel_string* field) { return kel_make_table_id(field); }

    // The code page of the texts: from the ".cpg" file, else from the
    // header's language driver, else 1252. A write takes its source's.
    int code_page() const { return codec_.code_page(); }
    // Fixes the code page of the texts, overriding the file's own.
    void set_code_page(int code_page);

private:
    enum class record_state { end, live, deleted, failed };

    // Reads and checks the header from the start of the file and leaves
    // the reader at the first record.
    bool read_header(kel_dbf_header& header);
    // The next record of the header's count into `record` (flag included).
    record_state next_record(const kel_dbf_header& header, std::int32_t& done, std::vector<unsigned char>& record);
    // The text of a field of a record: up to its first NUL, trailing
    // blanks removed, in the store's charset.
    bool field_text(const kel_dbf_header& header, const std::vector<unsigned char>& record, std::size_t field,
                    kel_string* target);
    bool read_columns(std::int16_t value_column, std::int16_t kind);
    bool read_matrix(std::int16_t kind);
    // First pass of a matrix: column ids from the field names, row ids
    // from the records.
    bool scan_matrix(kel_dbf_header& header, kel_array* column_ids, kel_array* row_ids);
    bool write_columns(std::int16_t value_column, kel_dbf_file* source, std::int16_t kind, const kel_hash_table* values,
                       const kel_hash_table* missing);
    bool write_matrix(kel_dbf_file* source, std::int16_t kind, const kel_hash_table* values,
                      const kel_hash_table* missing);
    bool write_header(const kel_dbf_header& header, std::int32_t record_count);
    // Appends a field's bytes to a record, cut or filled with blanks to
    // its width (numbers right-aligned).
    void lay_field(std::string& record, const kel_dbf_field& field, const char* bytes, std::size_t length,
                   bool right_align) const;
    bool write_bytes(const void* data, std::size_t length);
    // The end mark, and the record count of the header made right when the
    // file holds another number of records than the header first said.
    bool finish_records(std::int32_t header_count, std::int32_t count);
    // A real in plain notation while it fits the width, else in the short
    // notation.
    bool real_bytes(double value, std::uint32_t width, std::string& out);
    // The bytes written for a value of the kind in a field of the width.
    bool value_bytes(std::int16_t kind, const void* value, std::uint32_t width, std::string& out);
    // Type, width and decimals of a written value field for the values.
    bool plan_value_field(kel_dbf_field& field, std::int16_t kind, const kel_hash_table* values,
                          const kel_hash_table* missing);
    // Writes a record of the source (laid out by `from`, flag byte first)
    // in the layout of `to`: a field with an override (non-null) takes its
    // bytes, any other keeps its old bytes (trailing blanks moved to the
    // new width when the width changed).
    bool write_record(const kel_dbf_header& from, const kel_dbf_header& to, const std::vector<unsigned char>& record,
                      const std::vector<const std::string*>& overrides);
    bool read_exact(void* destination, std::size_t n);
    void fail_read();

    kel_dbf_codec codec_;
    bool code_page_fixed_ = false;  // from a ".cpg" file or set_code_page
    bool user_code_page_ = false;   // set_code_page
    std::string bytes_;
};

// Writes a value column back into the dBase file at `file`: reads it as the
// source and writes the new file beside it, then keeps the old file as
// "<name>.bak" and puts the new one in its place. The file is never
// truncated: on any failure it stays as it was, and `report` (when given)
// receives the messages of the write. `charset` is that of the ids and
// texts of the tables (the file's own code page is kept).
[[nodiscard]] bool kel_write_back_dbf_file(kel_path* file, std::int16_t charset, std::int16_t value_column,
                                           std::int16_t kind, const kel_hash_table* values,
                                           const kel_hash_table* missing, bool matrix, kel_error* report);
