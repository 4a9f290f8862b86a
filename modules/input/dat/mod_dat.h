// The statistical data module (family 102, type 0, "Datas"): the door
// through which a statistical table enters a diagram. It takes the map of
// its one parent (a vector map), reads one column of values from its
// source and attaches each value to the map objects that carry the same
// identifier.
//
// Sources: a data file (tab-separated text or dBase, told apart by
// content: dBase is tried first), one sheet of an Excel workbook, an ODBC
// data source queried with the user's request, the partner database
// ("get_data" over the partner link, one request value per entity; pair
// keys for the matrix types, whose answer must fill at least one pair, or
// the compute fails with "err_odbc_empty_select"), or none: the module then
// keeps a table of its own, edited in the data sheet, saved in the
// document ("data_list") and laid again onto the current map by
// identifier at every compute. At most one source is linked.
//
// Outputs by output type (arrays indexed by map position - 1):
//   2 values + unavailable flags; 5 texts + flags; 9 classes (1..16384,
//   raised so the smallest is 1) + thresholds (largest class + 1, 0.0) +
//   flags; 10 quality numbers + quality names (numbered in map order) +
//   flags; 11 numeric matrix keyed "A>B"; 12 class matrix + thresholds;
//   14..17 one kel_path per map position ("----" when missing) + flags.
//
// Join rules. Identifiers match when their texts are identical (case and
// blanks count). File and workbook rows: the readers cut an id before its
// first "-"; a later row with the same id replaces the earlier one, also
// when it is missing. ODBC and partner rows: the first row with the id wins.
// The identifiers of a text or dBase file are its first column. After the
// join of a file, a workbook or an ODBC source that passed rows over, the
// notes give how many rows met an object of the map and how many met none
// (a join that met every row leaves no note); a join where no row met
// the map fails ("err_dat_join_none", naming an identifier of each side,
// or "err_dat_join_no_row" for a table without rows), and a number column
// in which no row holds a number is an error message on a module that
// still succeeds ("err_dat_no_number"), so that its panel says it.
//
// Sheet. Numbers, texts, classes and media are a column of the sheet of
// the map's module, one row per entity. A matrix (numeric or quantified)
// has a sheet of its own (tq_mod_gen::show_matrix_in_sheet), whose rows
// are the pairs it holds, in the order of the entity list: a key column
// names each pair "idA>idB", the module's column shows its cells, the
// matrices of the modules below it beside them; the module leaves the
// map's sheet for it when its type becomes a matrix and comes back when
// the type is no matrix any more.
//
// Editing. Rows are read and written alike: the entity of the row, or for
// a matrix the pair of the row (its sheet's pairs; in a sheet of the map,
// row (A - 1) x n + B is the pair A>B). The input matrix dialog edits a
// matrix over the n x n pairs of the entities wherever it shows
// (set_pair_cell). A committed edit of a module linked to a data file
// writes the file back (beside it, then renamed over it, the old file
// kept as "<name>.bak"); when that fails the file is untouched, the messages stay
// in the module's record and the commit does not recompute from the file.
// Otherwise the module asks its group to rerun it and what lies below it:
// in a diagram the group hands that to the diagram, which has the worker
// compute while the interface waits; the module never computes on the
// interface thread.
//
// Failures leave catalogue keys in the module's error record; the engine
// then drops the results and adds "err_in_module".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/object.h"
#include "data/sources/table_values.h"
#include "engine/module/app_module.h"
#include "modules/input/dat/dat_keys.h"

class kel_array;
class kel_data_tree;
class kel_hash_container;
class kel_hash_table;
class kel_list;
class kel_path;
class kel_string;
class kel_txt_file;
class kel_xls_file;

// The largest class number of quantified and qualitative data.
inline constexpr std::int32_t tq_max_class = 16384;

// Which source a data module reads.
enum class tq_dat_source : std::uint8_t { none, file, workbook, partner, odbc };

// The six parallel arrays a table reader gives (1-based kel_array), borrowed,
// with the texts a number column could not read and the catalogue key
// naming a row of the source ("line %d", "record %d", "row %d").
struct tq_dat_rows {
    kel_array* ids = nullptr;
    kel_array* reals = nullptr;
    kel_array* integers = nullptr;
    kel_array* texts = nullptr;
    kel_array* paths = nullptr;
    kel_array* missing = nullptr;
    const kel_unread_numbers* unread = nullptr;
    const char* row_key = nullptr;
};

class tq_mod_dat : public tq_mod_gen {
public:
    explicit tq_mod_dat(dg_mod_group* group);
    ~tq_mod_dat() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    bool can_rename() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- parameters
    // Numeric, text, quantified and qualitative data, the numeric and
    // quantified matrices and the media types are taken; any other sets
    // none (no output, every compute fails). Nothing changes while the
    // module feeds a child. A matrix type gives the module a sheet of its
    // own; any other puts it back in the sheet of its map.
    void set_output_type(dg_data_type type);
    // Nothing for a null path, or a relative path without base folder.
    void set_file_path(const kel_path* path, bool absolute, const kel_path* base);
    void set_workbook_path(const kel_path* path, bool absolute, const kel_path* base);
    void set_base_path_if_relative(const kel_path* folder);
    // The document's working folder: set_base_path_if_relative.
    void set_base_folder(const kel_path* folder) override { set_base_path_if_relative(folder); }
    // Links (or unlinks) the data file and unlinks every other source.
    void link_to_file(bool on);
    void link_to_workbook(bool on);
    void link_to_odbc(bool on);
    // The effective path of a linked data file or workbook (caller owns);
    // null for other sources or a path that cannot be resolved.
    [[nodiscard]] kel_path* get_source_path() const;
    // The document's partner layers: set_file_path (absolute),
    // link_to_file, set_output_type; and get_source_path.
    void link_data_file(const kel_path* path, dg_data_type type) override;
    [[nodiscard]] kel_path* data_file_path() const override { return get_source_path(); }
    tq_dat_source source() const;
    // Values can be edited unless they come from a workbook, an ODBC source
    // or the partner database; the sheet reads it as the editable bit of
    // the column flags.
    bool editable() const { return editable_; }
    // True when the output of the current type is missing.
    bool has_no_data() const;
    void auto_name();

    bool auto_naming = true;
    std::int16_t column_nb = 1;  // value column of the data file (1 = after the id)
    bool squared_matrix = false;
    bool has_header = false;
    std::uint16_t xls_col_id = 1;
    std::uint16_t xls_col_data = 2;
    bool xls_squared_matrix = false;
    bool xls_has_header = false;
    std::string xls_sheet_name;  // UTF-8; empty: none
    std::vector<std::string> xls_sheets;
    // ODBC: absent texts are null.
    kel_owned<kel_string> src_name, src_login, src_psswd, request;
    // Partner database names, and the wait for its answer (20 s).
    kel_owned<kel_string> table_name, key_name, data_name;
    std::uint32_t partner_timeout_ms = 20000;
    void link_to_partner(bool on);

    // ---- reading (used by the compute; public for the batch run and the panel)
    // Detects dBase then text; the column titles (identifier column first)
    // and the first `rows` rows. Caller owns; null on failure, with what
    // the reader the file's name chooses found wrong (".dbf" dBase, else
    // text), or "err_dat_file_empty" for a file that holds nothing.
    [[nodiscard]] kel_list* read_titles(std::uint16_t rows, kel_path* path);
    std::int16_t column_count() const { return column_count_; }
    bool is_text_file() const { return is_text_; }
    bool is_dbf_file() const { return is_dbf_; }
    const kel_string* value_title() const { return value_title_.get(); }
    // Sheet names of an open workbook (caller owns the list and strings).
    [[nodiscard]] kel_list* get_sheet_names(kel_xls_file* workbook);
    // Fills the outputs of the current type from reader rows (file join:
    // the last row of an id wins). False when there is no map or the
    // outputs already exist.
    [[nodiscard]] bool join_rows(const tq_dat_rows& rows);
    // What the last join met: the rows read, those holding a value (a
    // number for the number types), and those whose identifier an object
    // of the map carries (for the matrix types, a pair of objects), and the
    // first row's identifier. All 0 before a join and after one that
    // failed.
    struct join_counts {
        std::uint32_t rows = 0;
        std::uint32_t with_value = 0;
        std::uint32_t matched = 0;
        std::uint32_t pairs = 0;  // rows whose identifier reads as a pair "A>B"
        std::string first_id;     // UTF-8, of the first row
        std::string first_pair;   // UTF-8, of the first row that reads as a pair
        // UTF-8, the identifiers of the first rows that match no object
        // (at most unmatched_named), in row order.
        std::vector<std::string> unmatched;
        // The texts of a number column that are no number (they count as
        // missing values), and the key naming their rows.
        kel_unread_numbers unread;
        const char* row_key = nullptr;
    };
    static constexpr std::size_t unmatched_named = 5;
    const join_counts& last_join() const { return last_join_; }

    // ---- data sheet
    std::uint32_t get_row_count() override;
    const void* get_value(std::uint32_t row) override;
    void set_value(std::uint32_t row, const void* value) override;
    void commit_values() override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t n) override;
    void set_class_label(std::int16_t n, const kel_string* text) override;
    double get_threshold(std::int16_t n) override;
    void set_threshold(std::int16_t n, double value) override;
    void set_value_by_id(const kel_string* id, const void* value);
    void set_pair_value_by_ids(const kel_string* first, const kel_string* second, const void* value);
    // The result of the last write-back of a commit (true when none ran).
    bool last_write_back_ok() const { return last_write_back_ok_; }

    // ---- own table, write-back, export
    // A new untyped_list of {"id", "val"} entries (caller owns; the caller
    // names it). Empty with a source linked.
    [[nodiscard]] virtual kel_data_tree* table_to_tree();
    virtual bool table_from_tree(kel_data_tree* list);
    void rebuild_own_table();
    // Identifier (charset 3) -> pointer to the value, and the missing ids.
    // For a matrix the missing ids are every pair key of two entities
    // (itself with itself too) that the matrix does not hold: the export
    // to a new file writes each of them "----", so that work and table
    // grow with the square of the entities (one key laid per pair from
    // its two identifiers' parts, nothing made for it but its entry).
    // Missing pairs that would take more than the memory limit are refused
    // before any is listed ("err_matrix_too_large" with the number of
    // entities with an identifier).
    [[nodiscard]] bool export_tables(kel_hash_table* values, kel_hash_table* missing,
                                     std::vector<kel_owned<kel_string>>& keys);
    // The memory the export's missing pairs may take; 0 (the default) for
    // the machine's physical memory.
    void set_memory_limit(std::uint64_t bytes) { memory_limit_ = bytes; }
    // Rewrites the linked data file with the current values; the file is
    // replaced only by a complete new one.
    [[nodiscard]] bool write_back();
    // The current column as a new text data file "id<TAB>name" + lines.
    [[nodiscard]] bool save_as_text_file(kel_path* path);

    // Quality names of qualitative data (1-based number n at index n - 1).
    std::uint32_t quality_count() const { return text_count; }

private:
    // The input matrix dialog's edit of a pair: set_pair_value_by_ids with
    // the two entities' identifiers.
    void set_pair_cell(const tq_entity& origin, const tq_entity& destination, const void* value) override;
    // When the file holds nothing for the reader its name chooses, says
    // so ("err_dat_file_empty" with its name) and answers true.
    bool refuse_empty_file(kel_path* file);
    bool read_data_file();
    bool read_workbook();
    bool read_odbc();
    bool read_partner();
    bool join(const tq_dat_rows& rows, bool first_wins);
    // The matrix types: a row of the source (its key in UTF-8, whether it
    // has a value, the value) taken by the join; false stops the reading.
    using pair_take = std::function<bool(std::string_view key, bool has_value, double value)>;
    // Hands every row of a source to the join in order; false when the
    // source could not be read (its messages then said why).
    using pair_read = std::function<bool(const pair_take& take)>;
    // Fills the matrix of the output type from the rows `read` hands over
    // (tq_dat_pair_rows: the last row of a key wins, or the first), the
    // counts of last_join() with it. False when reading fails or memory
    // runs out.
    bool join_pairs(const pair_read& read, bool first_wins);
    // The same for the lines of a text file in column form, read as they
    // are joined (the reader's messages merged under `prefix` when it
    // fails).
    bool join_lines(kel_txt_file& txt, std::int16_t kind, const kel_string* prefix);
    // After the join of a file, workbook or ODBC source: the counts in the
    // notes when rows were passed over, with how many texts of a number column were no number (the
    // first few with their rows), a warning when a number column gave no
    // number, and false with the error when no row met the map.
    bool report_join();
    bool take_parent_outputs();
    [[nodiscard]] kel_path* resolve_source_path();
    void rebuild_id_table();
    std::int16_t reader_kind(bool* matrix) const;
    bool make_item_arrays(std::uint32_t count, bool all_missing);
    void track_min_max();
    void raise_classes(std::int32_t* classes, std::uint32_t count, const std::uint8_t* flags, std::int32_t smallest,
                       std::int32_t largest);
    bool make_thresholds(std::int32_t largest);
    void set_editable(bool on) {
        editable_ = on;
        set_column_flag(kel_dt_column_editable, on);
    }
    void clear_titles();
    struct pair_cell {
        std::string key;  // "A>B", UTF-8
        void* value;      // the entry's block
    };
    // False when memory runs out.
    [[nodiscard]] bool pair_cells(kel_hash_container* table, std::vector<pair_cell>& cells) const;

    bool linked_file_ = false, linked_xls_ = false, linked_4d_ = false, linked_odbc_ = false;
    bool editable_ = true;
    kel_owned<kel_path> base_path_, path_, xls_path_;
    bool absolute_ = true, absolute_xls_ = true;
    std::int16_t column_count_ = 1;
    bool is_text_ = false, is_dbf_ = false;
    kel_owned<kel_string> value_title_, xls_value_title_;
    // Identifier (UTF-8) -> 1-based position (map position after a
    // compute, own-table entry after a load).
    tq_dat_keys id_table_;
    // An own table's identifiers that a dBase number column gave in its
    // long form, under their shortest form (see table_from_tree); emptied
    // once the identifiers are the map's.
    tq_dat_keys long_number_ids_;
    // The UTF-8 identifiers of the map objects in map order, made by the
    // join for the identifier table that follows it.
    tq_utf8_texts map_keys_;
    // The cursor of the rows the sheet writes (it reads through the base's).
    tq_row_cursor set_rows_;
    bool last_write_back_ok_ = true;
    std::uint64_t memory_limit_ = 0;
    join_counts last_join_;
};
