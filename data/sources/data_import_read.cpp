// The previews and the full read of kel_data_import.
//
// The full read is one frame over a row source per kind of file: the
// source gives candidate rows one after the other and the text of a source
// column of the current row; the frame applies the header, the id column
// and the id table, converts the cells by their column types and pads the
// columns at the end.
#include <shapefil.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/system/gdal_calls.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "data/excel/xls_file.h"
#include "data/sources/data_import.h"
#include "data/sources/data_import_handles.h"
#include "data/sources/odbc_support.h"
#include "data/sources/table_values.h"

namespace {

// ODBC values are read in pieces of this size (a longer value takes
// several).
constexpr std::size_t odbc_piece = 5000;
// Room for a column name (with its NUL); a longer name is asked again.
constexpr std::size_t odbc_name_buffer = 100;

bool copy_text(kel_string* target, const kel_string* value) {
    if (!value || value->length() == 0) {
        target->set_text("", value ? value->charset_id() : kel_charset_win);
        return true;
    }
    return target->assign(value);
}

// A text of a dBase file in its code page, as a string (in code page 1252
// when it fits), trimmed of blanks at both ends; a number field's text in
// its shortest form.
bool dbf_text(kel_dbf_codec& codec, const char* bytes, kel_string* target, bool number = false) {
    if (!bytes) bytes = "";
    std::string shortest;
    if (number) {
        shortest = kel_dbf_number_text(bytes);
        bytes = shortest.c_str();
    }
    if (!codec.decode(reinterpret_cast<const unsigned char*>(bytes), std::strlen(bytes), kel_charset_unicode, target))
        return false;
    kel_prefer_system_charset(target);
    target->trim();
    return true;
}

// What a column type reads a cell as: how the cell text is stored at (row,
// column), false when it does not convert (nothing is stored then); and how
// entry n of the column gets the empty value of the type, which also fills
// every gap before it, false when the column cannot grow.
struct column_kind {
    kel_column_type type;
    bool (*store)(kel_array_set* data, std::uint32_t row, std::uint32_t column, const kel_string* text);
    bool (*pad)(kel_array* column, std::uint32_t n);
};

bool store_integer(kel_array_set* data, std::uint32_t row, std::uint32_t column, const kel_string* text) {
    std::int32_t value = 0;
    return kel_parse_table_integer(text, value) && data->set_int(row, column, value);
}
bool store_real(kel_array_set* data, std::uint32_t row, std::uint32_t column, const kel_string* text) {
    double value = 0.0;
    return kel_parse_table_real(text, value) && data->set_double(row, column, value);
}
bool store_text(kel_array_set* data, std::uint32_t row, std::uint32_t column, const kel_string* text) {
    return data->set_string_copy(row, column, text);
}
bool store_file_name(kel_array_set* data, std::uint32_t row, std::uint32_t column, const kel_string* text) {
    kel_path* path = kel_create<kel_path>();
    if (!path) return false;
    if (!path->set_string(text, kel_path::windows_style)) {
        kel_object::discard(path);
        return false;
    }
    return data->set_path(row, column, path);
}
bool pad_integer(kel_array* column, std::uint32_t n) { return column->set_int(n, 0); }
bool pad_real(kel_array* column, std::uint32_t n) { return column->set_double(n, 0.0); }
bool pad_text(kel_array* column, std::uint32_t n) { return column->set_string(n, nullptr); }
bool pad_file_name(kel_array* column, std::uint32_t n) { return column->set_path(n, nullptr); }

constexpr column_kind column_kinds[] = {
    {kel_column_type::integer, store_integer, pad_integer},
    {kel_column_type::real, store_real, pad_real},
    {kel_column_type::text, store_text, pad_text},
    {kel_column_type::qualitative, store_text, pad_text},
    {kel_column_type::file_name, store_file_name, pad_file_name},
};

// The kind of a column type; null for a column that is not read.
const column_kind* column_kind_of(kel_column_type type) {
    for (const column_kind& kind : column_kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// Stores the cell text converted by the column type at (row, column);
// false when it does not convert (nothing is stored then).
bool store_value(kel_array_set* data, std::uint32_t row, std::uint32_t column, kel_column_type type,
                 const kel_string* text) {
    const column_kind* kind = column_kind_of(type);
    return kind && kind->store(data, row, column, text);
}

// Gives entry n of the column the empty value of its type, which also
// fills every gap before it. False when the column cannot grow.
bool pad_column(kel_array* column, std::uint32_t n, kel_column_type type) {
    if (!column || column->count() >= n) return true;
    const column_kind* kind = column_kind_of(type);
    return !kind || kind->pad(column, n);
}

// Gives every cell of rows 1..rows that received nothing an empty text.
bool fill_empty_cells(kel_array_set* table, std::uint32_t rows) {
    for (std::uint32_t c = 1; c <= table->count(); ++c) {
        kel_array* column = table->column(c);
        for (std::uint32_t r = 1; r <= rows; ++r) {
            if (r <= column->count() && column->get_string(r)) continue;
            if (!column->set_text(r, "", kel_charset_win)) return false;
        }
    }
    return true;
}

// ------------------------------------------------------------- row sources

class row_source {
public:
    virtual ~row_source() = default;
    // 1: the next row is current; 0: there is no more; -1: the source
    // failed before its end.
    virtual int next() = 0;
    // The text of the 1-based source column in the current row; false when
    // the row has no value there.
    virtual bool cell(std::uint32_t column, kel_string* target) = 0;

    bool skips_first_row = false;  // the first row is a header
    bool empty_id_skips = false;   // a row whose id text is empty is left out
    bool id_key_is_value = false;  // a non-empty id key is the id column's value
};

class text_rows final : public row_source {
public:
    explicit text_rows(kel_ascii_rw* reader) : reader_(reader) {}
    ~text_rows() override { reader_->rewind(); }

    int next() override {
        fields_.clear();
        kel_list* line = reader_->read_fields();
        if (!line) return reader_->io_failed() ? -1 : 0;
        for (kel_string* field : kel_list_view<kel_string>(line)) fields_.push_back(field);
        return 1;
    }
    bool cell(std::uint32_t column, kel_string* target) override {
        if (column == 0 || column > fields_.size()) return false;
        return copy_text(target, fields_[column - 1]);
    }

private:
    kel_ascii_rw* reader_;
    std::vector<const kel_string*> fields_;
};

// Records in file order; deleted records are not rows. A record that
// cannot be read before the end of the file fails the read.
class dbase_rows final : public row_source {
public:
    dbase_rows(DBFHandle file, kel_dbf_codec& texts)
        : file_(file), texts_(texts), records_(DBFGetRecordCount(file)), fields_(DBFGetFieldCount(file)) {}

    int next() override {
        while (++record_ < records_) {
            if (DBFIsRecordDeleted(file_, record_)) continue;
            if (fields_ > 0 && !DBFReadStringAttribute(file_, record_, 0)) return -1;
            return 1;
        }
        return 0;
    }
    bool cell(std::uint32_t column, kel_string* target) override {
        if (column == 0 || column > static_cast<std::uint32_t>(fields_)) return false;
        const int field = static_cast<int>(column) - 1;
        const char* value = DBFReadStringAttribute(file_, record_, field);
        return value && dbf_text(texts_, value, target, kel_dbf_is_number_type(DBFGetNativeFieldType(file_, field)));
    }

private:
    DBFHandle file_;
    kel_dbf_codec& texts_;
    int records_;
    int fields_;
    int record_ = -1;
};

// Rows of an executed request. The columns a row needs are read at the
// fetch, in increasing order, since drivers need not give columns back in
// any other order.
class odbc_rows final : public row_source {
public:
    odbc_rows(SQLHSTMT statement, std::vector<std::uint32_t> wanted) : statement_(statement), wanted_(wanted) {
        SQLSMALLINT columns = 0;
        if (kel_odbc::succeeded(SQLNumResultCols(statement, &columns)) && columns > 0) columns_ = columns;
        std::sort(wanted_.begin(), wanted_.end());
        wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
        wanted_.erase(
            std::remove_if(wanted_.begin(), wanted_.end(), [this](std::uint32_t c) { return c == 0 || c > columns_; }),
            wanted_.end());
        values_.resize(columns_ + 1);
        present_.assign(columns_ + 1, 0);
        id_key_is_value = true;
    }
    ~odbc_rows() override {
        for (kel_string* value : values_)
            if (value) kel_object::discard(value);
    }

    int next() override {
        const SQLRETURN r = SQLFetch(statement_);
        if (r == SQL_NO_DATA) return 0;
        if (!kel_odbc::succeeded(r)) return -1;
        for (std::uint32_t c : wanted_) {
            if (!values_[c] && !(values_[c] = kel_create<kel_string>())) return -1;
            kel_odbc::cell_read state = kel_odbc::cell_read::failed;
            if (!kel_odbc::read_string(statement_, static_cast<std::uint16_t>(c), odbc_piece, values_[c], &state))
                return -1;
            present_[c] = state == kel_odbc::cell_read::value;
        }
        return 1;
    }
    bool cell(std::uint32_t column, kel_string* target) override {
        if (column == 0 || column > columns_ || !present_[column]) return false;
        return copy_text(target, values_[column]);
    }

private:
    SQLHSTMT statement_;
    std::vector<std::uint32_t> wanted_;
    std::uint32_t columns_ = 0;
    std::vector<kel_string*> values_;
    std::vector<char> present_;
};

class excel_rows final : public row_source {
public:
    explicit excel_rows(const xls_sheet* sheet) : sheet_(sheet) { empty_id_skips = true; }

    int next() override { return ++row_ <= sheet_->greatest_row() ? 1 : 0; }
    bool cell(std::uint32_t column, kel_string* target) override {
        if (column == 0 || static_cast<std::int64_t>(column) - 1 > sheet_->greatest_column()) return false;
        xls_text text;
        if (sheet_->cell_text(row_, static_cast<std::int32_t>(column) - 1, text) != xls_cell_state::text) return false;
        return xls_text_to_string(text, target);
    }

private:
    const xls_sheet* sheet_;
    std::int32_t row_ = -1;
};

// Features in the layer's order; fields taken as texts, trimmed. Unset
// and null fields have no value.
class mapinfo_rows final : public row_source {
public:
    mapinfo_rows(const kel_gdal_calls& gdal, OGRLayerH layer)
        : gdal_(gdal), layer_(layer), utf8_(gdal.OGR_L_TestCapability(layer, OLCStringsAsUTF8) != 0) {
        gdal_.OGR_L_ResetReading(layer_);
    }
    ~mapinfo_rows() override {
        if (feature_) gdal_.OGR_F_Destroy(feature_);
    }

    int next() override {
        if (feature_) gdal_.OGR_F_Destroy(feature_);
        feature_ = gdal_.OGR_L_GetNextFeature(layer_);
        return feature_ ? 1 : 0;
    }
    bool cell(std::uint32_t column, kel_string* target) override {
        if (column == 0 || column > static_cast<std::uint32_t>(gdal_.OGR_F_GetFieldCount(feature_))) return false;
        const int field = static_cast<int>(column) - 1;
        if (!gdal_.OGR_F_IsFieldSetAndNotNull(feature_, field)) return false;
        const char* value = gdal_.OGR_F_GetFieldAsString(feature_, field);
        if (!value) return false;
        const bool ok = utf8_ ? kel_string_from_utf8_bytes(value, std::strlen(value), target)
                              : target->set_text(value, kel_charset_win);
        if (!ok) return false;
        target->trim();
        return true;
    }

private:
    const kel_gdal_calls& gdal_;
    OGRLayerH layer_;
    bool utf8_;
    OGRFeatureH feature_ = nullptr;
};

// The frame of the full read.
bool read_all(kel_data_import& d, row_source& rows, const kel_hash_table* ids, std::uint32_t id_column) {
    kel_array_set* data = d.data_table();
    kel_array_set* states = d.cell_states();
    const kel_array* to_table = d.source_to_table();
    const kel_array* to_source = d.table_to_source();
    const kel_array* types = d.column_types();
    const std::uint32_t columns = to_source->count();
    if (!data->set_column_count(columns) || !states->set_column_count(columns)) return false;

    kel_owned<kel_string> id_text = kel_make<kel_string>();
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!id_text || !text) return false;
    std::uint32_t row = 1;
    for (bool first = true;; first = false) {
        const int step = rows.next();
        if (step < 0) return false;
        if (step == 0) break;
        if (first && rows.skips_first_row) continue;

        kel_owned<kel_string> key;
        if (id_column != 0) {
            if (!rows.cell(id_column, id_text.get())) continue;
            if (rows.empty_id_skips && id_text->length() == 0) continue;
            key.reset(kel_data_import::make_id_key(id_text.get(), true));
            if (!key) return false;
            if (ids && !ids->get_object_key(key.get())) continue;
        }
        for (std::uint32_t c = 1; c <= columns; ++c)
            if (!states->set_char(row, c, 1)) return false;
        for (std::uint32_t i = 1; i <= to_table->count(); ++i) {
            const std::int32_t column = to_table->get_int(i);
            const auto type = static_cast<kel_column_type>(types->get_int(i));
            if (column <= 0 || type == kel_column_type::not_read) continue;
            const kel_string* value = text.get();
            if (i == id_column) {
                const bool is_text = type == kel_column_type::text || type == kel_column_type::qualitative;
                value = is_text || (rows.id_key_is_value && key->length() > 0) ? key.get() : id_text.get();
            } else if (!rows.cell(i, text.get())) {
                continue;
            }
            if (store_value(data, row, static_cast<std::uint32_t>(column), type, value) &&
                !states->set_char(row, static_cast<std::uint32_t>(column), 0))
                return false;
        }
        ++row;
    }
    const std::uint32_t n = row - 1;
    for (std::uint32_t c = 1; c <= columns; ++c) {
        const std::uint32_t source = static_cast<std::uint32_t>(to_source->get_int(c));
        if (!pad_column(data->column(c), n, static_cast<kel_column_type>(types->get_int(source)))) return false;
    }
    return columns > 0 && n > 0;
}

}  // namespace

// ------------------------------------------------------------------ preview

kel_array_set* kel_data_import::read_first_rows(std::uint32_t count) {
    if (!reading_allowed() || count == 0) return nullptr;
    const source_kind* kind = kind_of(type_);
    if (!kind || !kind->read_first_rows) return nullptr;
    empty_results();
    if (!(this->*kind->read_first_rows)(count)) return nullptr;
    kel_array_set* copy = kel_create<kel_array_set>();
    if (copy && !copy->assign(*data_)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

void kel_data_import::prepare_text_reader() {
    kel_ascii_rw* reader = handles_->text.get();
    reader->set_charset(read_charset_);
    reader->set_separator(true, separator_);
    reader->rewind();
}

bool kel_data_import::read_first_text_rows(std::uint32_t count) {
    prepare_text_reader();
    kel_ascii_rw* reader = handles_->text.get();
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    bool ok = true;
    while (ok && rows < count) {
        kel_list* fields = reader->read_fields();
        if (!fields) {
            ok = !reader->io_failed();
            break;
        }
        ++rows;
        if (rows == 1) {
            // Sized once, from the first line, with room for 10 more fields.
            columns = fields->count() + 10;
            ok = data_->set_column_count(columns);
        }
        std::uint32_t i = 0;
        for (kel_list_node* node = fields->first_node(); ok && node && ++i <= columns; node = fields->next_node(node))
            ok = data_->set_string_copy(rows, i, kel_list_item<kel_string>(node));
    }
    reader->rewind();
    if (!ok) return false;
    // Trailing columns that received nothing go.
    while (columns > 0 && data_->column(columns)->count() == 0) --columns;
    if (!data_->set_column_count(columns)) return false;
    return columns > 0 && fill_empty_cells(data_.get(), rows);
}

bool kel_data_import::read_first_dbf_rows(std::uint32_t count) {
    DBFHandle file = static_cast<DBFHandle>(handles_->dbase);
    kel_dbf_codec& texts = *handles_->dbase_texts;
    const int fields = DBFGetFieldCount(file);
    if (fields <= 0 || !data_->set_column_count(static_cast<std::uint32_t>(fields))) return false;
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text) return false;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(file, f, name, &width, &decimals);
        if (!dbf_text(texts, name, text.get()) ||
            !column_names_->set_string_copy(static_cast<std::uint32_t>(f) + 1, text.get()))
            return false;
    }
    const int records = DBFGetRecordCount(file);
    std::uint32_t rows = 0;
    for (int record = 0; record < records && rows < count; ++record) {
        if (DBFIsRecordDeleted(file, record)) continue;
        // A record is a row only when every field could be read.
        std::vector<kel_owned<kel_string>> values;
        for (int f = 0; f < fields; ++f) {
            const char* value = DBFReadStringAttribute(file, record, f);
            if (!value) break;
            kel_owned<kel_string> cell = kel_make<kel_string>();
            if (!cell || !dbf_text(texts, value, cell.get(), kel_dbf_is_number_type(DBFGetNativeFieldType(file, f))))
                return false;
            values.push_back(std::move(cell));
        }
        if (values.size() != static_cast<std::size_t>(fields)) break;
        ++rows;
        for (int f = 0; f < fields; ++f)
            if (!data_->set_string(rows, static_cast<std::uint32_t>(f) + 1, values[f].release())) return false;
    }
    return fill_empty_cells(data_.get(), rows);
}

bool kel_data_import::read_first_odbc_rows(std::uint32_t count) {
    SQLHSTMT statement = handles_->statement;
    if (select_->length() == 0) return false;
    // A cursor left open by an earlier read would refuse the request.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLSetStmtAttr(statement, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(count)), 0);
    // A preview runs where the user waits for it: a request that takes
    // longer than this gives no preview.
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(10)), 0);
    std::string request = kel_utf8_of(select_.get());
    if (!kel_odbc::succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(request.data()),
                                           static_cast<SQLINTEGER>(request.size())))) {
        SQLFreeStmt(statement, SQL_CLOSE);
        return false;
    }
    bool ok = true;
    SQLSMALLINT columns = 0;
    if (!kel_odbc::succeeded(SQLNumResultCols(statement, &columns)) || columns <= 0) ok = false;
    if (ok) ok = data_->set_column_count(static_cast<std::uint32_t>(columns));
    kel_owned<kel_string> text = kel_make<kel_string>();
    ok = ok && text;
    for (SQLSMALLINT c = 1; ok && c <= columns; ++c) {
        // Names are read whole: one cut in the middle of a UTF-8 character
        // would spoil the whole name.
        std::vector<SQLCHAR> name(odbc_name_buffer);
        SQLSMALLINT length = 0;
        SQLSMALLINT data_type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        auto describe = [&] {
            return kel_odbc::succeeded(SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(c), name.data(),
                                                      static_cast<SQLSMALLINT>(name.size()), &length, &data_type, &size,
                                                      &digits, &nullable));
        };
        // A name that fills the buffer may have been cut (drivers do not
        // all tell the whole length): ask again with twice the room.
        bool described = describe();
        while (described && static_cast<std::size_t>(length) + 1 >= name.size() && name.size() < 32767) {
            name.resize(std::min<std::size_t>(std::max(name.size() * 2, static_cast<std::size_t>(length) + 1), 32767));
            described = describe();
        }
        if (!described) continue;
        const char* bytes = reinterpret_cast<const char*>(name.data());
        ok = kel_string_from_utf8_bytes(bytes, strnlen(bytes, name.size() - 1), text.get()) &&
             column_names_->set_string_copy(static_cast<std::uint32_t>(c), text.get());
    }
    std::uint32_t rows = 0;
    while (ok && rows < count && kel_odbc::succeeded(SQLFetch(statement))) {
        ++rows;
        for (SQLSMALLINT c = 1; ok && c <= columns; ++c) {
            // A null value or a failed read gives an empty text.
            kel_owned<kel_string> cell = kel_make<kel_string>();
            ok = cell && kel_odbc::read_string(statement, static_cast<std::uint16_t>(c), odbc_piece, cell.get()) &&
                 data_->set_string(rows, static_cast<std::uint32_t>(c), cell.release());
        }
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return ok && fill_empty_cells(data_.get(), rows);
}

std::int32_t kel_data_import::find_sheet() const {
    const xls_workbook* book = handles_->workbook.get();
    if (!book) return -1;
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!name) return -1;
    for (std::int32_t slot = 0; slot <= book->last_slot_index(); ++slot) {
        const xls_sheet* sheet = book->sheet(slot);
        if (!sheet || sheet->name().bytes.empty()) continue;
        if (xls_text_to_string(sheet->name(), name.get()) && name->equals(sheet_name_.get())) return slot;
    }
    return -1;
}

bool kel_data_import::read_first_xls_rows(std::uint32_t count) {
    const std::int32_t slot = find_sheet();
    if (slot < 0) return false;
    const xls_sheet* sheet = handles_->workbook->sheet(slot);
    if (sheet->greatest_row() < 0 || sheet->greatest_column() < 0) return false;
    const std::uint32_t rows = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(sheet->greatest_row()) + 1);
    const std::uint32_t columns = static_cast<std::uint32_t>(sheet->greatest_column()) + 1;
    if (!data_->set_column_count(columns)) return false;
    xls_text text;
    for (std::uint32_t r = 1; r <= rows; ++r) {
        for (std::uint32_t c = 1; c <= columns; ++c) {
            kel_owned<kel_string> cell = kel_make<kel_string>();
            if (!cell) return false;
            if (sheet->cell_text(static_cast<std::int32_t>(r) - 1, static_cast<std::int32_t>(c) - 1, text) ==
                    xls_cell_state::text &&
                !xls_text_to_string(text, cell.get()))
                return false;
            if (!data_->set_string(r, c, cell.release())) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- full read

bool kel_data_import::read_selected(const kel_hash_table* ids, std::uint32_t id_column) {
    if (!reading_allowed() || table_to_source_->count() == 0 || selected_->count() == 0) return false;
    const source_kind* kind = kind_of(type_);
    if (!kind) return false;
    empty_results();
    return (this->*kind->read_selected)(ids, id_column);
}

bool kel_data_import::read_selected_text(const kel_hash_table* ids, std::uint32_t id_column) {
    prepare_text_reader();
    text_rows rows(handles_->text.get());
    rows.skips_first_row = has_header_;
    return read_all(*this, rows, ids, id_column);
}

bool kel_data_import::read_selected_dbase(const kel_hash_table* ids, std::uint32_t id_column) {
    dbase_rows rows(static_cast<DBFHandle>(handles_->dbase), *handles_->dbase_texts);
    return read_all(*this, rows, ids, id_column);
}

bool kel_data_import::read_selected_odbc(const kel_hash_table* ids, std::uint32_t id_column) {
    SQLHSTMT statement = handles_->statement;
    // Neither the row limit of a preview nor its cursor may stay.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLSetStmtAttr(statement, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(0)), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(0)), 0);
    std::string request = kel_utf8_of(select_.get());
    bool ok = select_->length() > 0 &&
              kel_odbc::succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(request.data()),
                                                static_cast<SQLINTEGER>(request.size())));
    if (ok) {
        std::vector<std::uint32_t> wanted;
        if (id_column) wanted.push_back(id_column);
        for (std::uint32_t c = 1; c <= table_to_source_->count(); ++c)
            wanted.push_back(static_cast<std::uint32_t>(table_to_source_->get_int(c)));
        odbc_rows rows(statement, std::move(wanted));
        ok = read_all(*this, rows, ids, id_column);
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return ok;
}

bool kel_data_import::read_selected_excel(const kel_hash_table* ids, std::uint32_t id_column) {
    const std::int32_t slot = find_sheet();
    if (slot < 0) return false;
    const xls_sheet* sheet = handles_->workbook->sheet(slot);
    if (sheet->greatest_row() < 0) return false;
    excel_rows rows(sheet);
    rows.skips_first_row = has_header_;
    return read_all(*this, rows, ids, id_column);
}

bool kel_data_import::read_selected_mapinfo(const kel_hash_table* ids, std::uint32_t id_column) {
    // An open table means the library is loaded.
    const kel_gdal_calls& gdal = *kel_gdal();
    GDALDatasetH dataset = static_cast<GDALDatasetH>(handles_->mapinfo);
    OGRLayerH layer = gdal.GDALDatasetGetLayer(dataset, 0);
    if (!layer) return false;
    gdal.CPLPushErrorHandler(gdal.CPLQuietErrorHandler);
    bool ok;
    {
        mapinfo_rows rows(gdal, layer);
        ok = read_all(*this, rows, ids, id_column);
    }
    gdal.CPLPopErrorHandler();
    return ok;
}
