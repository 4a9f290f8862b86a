// The description of one external statistical data source, and its
// reading. A source is a delimited text file, a dBase file, an ODBC data
// source queried with a select request, one sheet of an Excel workbook, or
// the attribute table of a MapInfo table (.tab or .mif). The description
// keeps what is needed to reach the source again (type, path, sheet, data
// source name, login, password, request, header and matrix flags, field
// separator, read charset, id column) and the user's column choices (which
// source columns are read, as what type, under what label), and saves
// itself as a "data_import" data tree:
//
//   data_import untyped_list
//     type integer (0..5), path path, sheet_name string, login string,
//     passwd string (as typed), select string, database string,
//     has_header boolean, is_matrix boolean, sep_char character,
//     read_charset integer, colid integer,
//     colnb boolean_list, coltype integer_list, collabel string_list
//       (one child per source column, named 1, 2, ...)
//
// Reading (after open_source): a preview takes the first rows of the
// source with every cell as a text, for a wizard's grid; a full read takes
// the selected columns of every row into typed columns, optionally keeping
// only the rows whose id is known to an id table (the map's ids). Both
// fill the data table; the full read also fills the cell-state table
// (1 = no value was read for the cell). Callers read both tables, the
// sheet names and the source column names directly; they may clear them
// but never delete them.
//
// Id keys: the text before its first "-" when that sign is not the first
// character, else the whole text; the full read and the id filter trim
// blanks from both ends, column_has_known_id does not. Keys are compared in
// code page 1252 whenever the text fits it.
//
// A source remembers the type it was opened as: closing uses that type's
// closing whatever the type has become since, and reads fail while the
// type differs from it (close and open again after changing the type).
// Every operation answers with a boolean or null; nothing is reported to
// the user here. A failed open leaves the source closed; a failed read
// leaves the tables as the reading left them. One description serves one
// thread; each owns its own workbook, connection and files.
#pragma once

#include <cstdint>
#include <memory>

#include "base/containers/array_set.h"
#include "base/containers/typed_array.h"
#include "base/system/object.h"

class kel_data_tree;
class kel_hash_table;
class kel_path;
class kel_string;

enum class kel_source_type : std::int32_t {
    none = 0,  // after construction or reset: every read fails
    text = 1,
    dbase = 2,
    odbc = 3,
    excel = 4,
    mapinfo = 5,
};

// How a source column is read (the typed-array numbers of its values).
enum class kel_column_type : std::int32_t {
    not_read = 0,
    integer = 1,       // int32
    real = 2,          // double
    text = 5,          // kel_string
    qualitative = 10,  // kel_string, read like text
    file_name = 17,    // kel_path from a Windows-style text
};

class kel_data_import : public virtual kel_object {
public:
    kel_data_import();
    // Closes an open source, then frees everything.
    ~kel_data_import() override;

    // ---- settings (copies; changing one neither closes nor opens)
    void set_type(std::int32_t type) { type_ = type; }
    [[nodiscard]] bool set_path(const kel_path* path);
    [[nodiscard]] bool set_sheet_name(const kel_string* name);
    [[nodiscard]] bool set_login(const kel_string* login);
    [[nodiscard]] bool set_password(const kel_string* password);
    [[nodiscard]] bool set_select(const kel_string* request);
    [[nodiscard]] bool set_database(const kel_string* name);
    void set_has_header(bool on) { has_header_ = on; }
    void set_is_matrix(bool on) { is_matrix_ = on; }
    void set_separator(std::uint32_t code) { separator_ = code; }
    void set_read_charset(std::int16_t charset) { read_charset_ = charset; }
    void set_id_column(std::uint16_t column) { id_column_ = column; }
    // The selected flags by source column (non-zero = read); rebuilds the
    // source-to-table and table-to-source maps. False when memory runs out.
    [[nodiscard]] bool set_column_selection(const kel_array* flags);
    [[nodiscard]] bool set_column_types(const kel_array* types);

    std::int32_t type() const { return type_; }
    kel_path* path() const { return path_.get(); }
    kel_string* sheet_name() const { return sheet_name_.get(); }
    kel_string* login() const { return login_.get(); }
    kel_string* password() const { return password_.get(); }
    kel_string* select() const { return select_.get(); }
    kel_string* database() const { return database_.get(); }
    bool has_header() const { return has_header_; }
    bool is_matrix() const { return is_matrix_; }
    std::uint32_t separator() const { return separator_; }
    std::int16_t read_charset() const { return read_charset_; }
    std::uint16_t id_column() const { return id_column_; }
    kel_array* column_selection() const { return selected_.get(); }
    kel_array* column_types() const { return column_types_.get(); }
    // The labels are the callers' own (kept and saved, not used in
    // reading); they fill this array directly.
    kel_array* column_labels() const { return column_labels_.get(); }
    // Entry i: the data table column of source column i (0: not read).
    kel_array* source_to_table() const { return source_to_table_.get(); }
    // Entry j: the source column shown in data table column j.
    kel_array* table_to_source() const { return table_to_source_.get(); }

    // ---- the data tree
    // A new "data_import" tree (caller owns); null when memory runs out.
    kel_data_tree* to_tree() const;
    // Resets, then loads the settings of a "data_import" untyped list; the
    // children are taken by name in the order above, and loading stops at
    // the first one that is missing or of another type (the settings after
    // it keep their defaults). List entries are taken by position.
    void from_tree(kel_data_tree* tree);
    // Closes, then restores every default: type 0, path "/", empty texts,
    // no column lists, no header, no matrix, tab, charset 3, no id column.
    // The tables, sheet names and column names stay.
    void reset();
    // Closes, then empties both tables, the sheet names and the column
    // names. The settings stay.
    void clear() override;

    // ---- the source
    // Closes, empties the tables and lists, then opens the source of the
    // current type. The open flag.
    [[nodiscard]] bool open_source();
    // Closes what was opened, as the type it was opened as.
    void close_source();
    bool is_open() const { return open_; }

    // The preview: the first `count` rows, every cell a text. Null when
    // the source is not open, count is 0, the type is 0 or 5 (a MapInfo
    // table has no preview) or the preview fails; otherwise the data table
    // holds the preview and a copy of it is returned (caller owns).
    kel_array_set* read_first_rows(std::uint32_t count);
    // The full read of the selected columns, by their column types. With
    // an id column (1-based source column), rows without an id are left
    // out, and with an id table also the rows whose id key it does not
    // know. False when the source is not open, nothing is selected, the
    // type is 0, the source cannot be read or no row was read.
    [[nodiscard]] bool read_selected(const kel_hash_table* ids, std::uint32_t id_column);
    // True when that data table column (as a preview left it) holds texts
    // and one of them, cut to its id key but not trimmed, is known to the
    // id table.
    bool column_has_known_id(const kel_hash_table* ids, std::uint32_t column) const;

    // The display text of the source (caller owns): the file (relative to
    // the base folder when it lies within it), or the data source, login
    // and request of an ODBC source, and the sheet of a workbook.
    kel_string* describe(const kel_path* base_folder) const;

    // ---- results (owned here)
    kel_array_set* data_table() const { return data_.get(); }
    kel_array_set* cell_states() const { return states_.get(); }
    kel_array* sheet_names() const { return sheet_names_.get(); }
    kel_array* source_column_names() const { return column_names_.get(); }

    // The id key of a cell text as a new string (caller owns), trimmed or
    // not; null when memory runs out.
    static kel_string* make_id_key(const kel_string* text, bool trim);

    struct source_handles;

private:
    // What one kind of source does: how it opens and closes, its preview
    // and its full read. The table of kinds (data_import.cpp) has one entry
    // per type other than none; a new kind of source is one entry there
    // and its four steps.
    struct source_kind;
    // The entry of the type, or null (none, or a type no kind has).
    static const source_kind* kind_of(std::int32_t type);

    void empty_results();
    bool reading_allowed() const;

    bool open_text();
    void close_text();
    bool open_dbase();
    void close_dbase();
    bool odbc_connect();
    void odbc_disconnect();
    bool open_excel();
    void close_excel();
    bool open_mapinfo();
    void close_mapinfo();

    bool read_first_text_rows(std::uint32_t count);
    bool read_first_dbf_rows(std::uint32_t count);
    bool read_first_odbc_rows(std::uint32_t count);
    bool read_first_xls_rows(std::uint32_t count);

    bool read_selected_text(const kel_hash_table* ids, std::uint32_t id_column);
    bool read_selected_dbase(const kel_hash_table* ids, std::uint32_t id_column);
    bool read_selected_odbc(const kel_hash_table* ids, std::uint32_t id_column);
    bool read_selected_excel(const kel_hash_table* ids, std::uint32_t id_column);
    bool read_selected_mapinfo(const kel_hash_table* ids, std::uint32_t id_column);
    // The index of the named sheet in the workbook, -1 when none has it.
    std::int32_t find_sheet() const;
    // Sets up the line reader of a text source: separator, charset, first
    // line.
    void prepare_text_reader();

    std::unique_ptr<source_handles> handles_;
    kel_owned<kel_array_set> data_;
    kel_owned<kel_array_set> states_;
    std::int32_t type_ = 0;
    kel_owned<kel_path> path_;
    kel_owned<kel_string> sheet_name_;
    kel_owned<kel_string> login_;
    kel_owned<kel_string> password_;
    kel_owned<kel_string> select_;
    kel_owned<kel_string> database_;
    kel_owned<kel_array> selected_;
    kel_owned<kel_array> column_types_;
    kel_owned<kel_array> column_labels_;
    bool has_header_ = false;
    bool is_matrix_ = false;
    std::uint32_t separator_ = 9;
    std::int16_t read_charset_ = 3;
    std::uint16_t id_column_ = 0;
    kel_owned<kel_array> source_to_table_;
    kel_owned<kel_array> table_to_source_;
    kel_owned<kel_array> sheet_names_;
    kel_owned<kel_array> column_names_;
    bool open_ = false;
    // The type the open source was opened as.
    std::int32_t opened_type_ = 0;
};
