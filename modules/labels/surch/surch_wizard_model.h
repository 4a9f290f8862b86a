// The link-table wizard of the sea urchins without windows: which source
// the user chose (a text, dBase or Excel file, or an ODBC data source and
// its request), the preview of its first 30 rows, the sheet of a workbook,
// the start and end identifier columns, the page that follows each page,
// the refusals of each page and the texts the pages show. The wizard's
// pages (surch/surch_wizard.h) only mirror this model.
//
// Pages: source type, ODBC, sheet, start column, end column. The source
// type page leads to the sheet page for a workbook, to the ODBC page for an
// ODBC source, else to the start column page; the start column page leads
// to the end column page, except for a preview of two columns, where the
// end column is the other column and the start column page ends the
// wizard.
//
// Columns are 1-based source columns (0: none). The end column is never
// the start column: where it would be (the start column picked where the
// end column stood, or none chosen) it becomes the first other column, so
// that a finished wizard always names two columns.
//
// Refusals are message keys (null: accepted); after a refusal what was done
// stays done (the type chosen, the source opened or tried), as a user sees
// it on the page. The source stays open after a successful page until it is
// opened again, a new file is chosen or the model ends.
//
// Identifiers: the map's identifiers (their text before a hyphen that is
// not the first character, as the link table's cells are cut) are kept in
// a table; with an empty table no question is asked.
//
// GUI thread only (the ODBC connection and the previews run where the
// wizard runs, with the reader's login and query timeouts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"

class kel_array_set;
class kel_data_import;
class kel_data_tree;
class kel_hash_table;
class kel_list;
class kel_path;
class kel_string;

enum class tq_surch_page : std::uint8_t { none, type, odbc, sheet, start_column, end_column };

// The chosen source type (the data import's type codes).
enum class tq_surch_source : std::int32_t { none = 0, text = 1, dbase = 2, odbc = 3, excel = 4 };

class tq_surch_wizard_model {
public:
    static constexpr std::uint32_t preview_limit = 30;
    static constexpr const char* default_request = "select idchamp,datachamp from table where champ>5";

    tq_surch_wizard_model();
    ~tq_surch_wizard_model();
    tq_surch_wizard_model(const tq_surch_wizard_model&) = delete;
    tq_surch_wizard_model& operator=(const tq_surch_wizard_model&) = delete;

    // ---- what the caller gives
    // The folder file paths are shown relative to (borrowed; may be null).
    void set_base_path(const kel_path* folder) { base_path_ = folder; }
    const kel_path* base_path() const { return base_path_; }
    // A saved "data_import" description: the source, its type, its file or
    // ODBC fields and sheet, and the two columns (a flagged column equal to
    // the preset start column stays the start column, the last other
    // flagged column is the end column).
    void load_description(kel_data_tree* node);
    // The identifiers of the entities of the list (kel_vect_object heads of
    // the entity list); only while the table is empty.
    void set_map_ids(const kel_list* entities);
    std::uint32_t map_id_count() const;

    // ---- source type page
    // A file chosen with its pattern (the file tool's): the description
    // restarts on that file, the columns are 1 and 2.
    void choose_file(const kel_path* file, const std::string& pattern);
    // "Select an ODBC data source".
    void choose_odbc();
    // Leaving forward: decides the type, opens the source, reads the
    // preview. Null, or the key of the refusal.
    [[nodiscard]] const char* leave_type_page();
    // The selection text on the source type page: the description, with
    // the column summary once a type is known.
    std::string type_page_text() const;

    // ---- ODBC page
    struct odbc_fields {
        std::string source, login, password, request;
    };
    // The fields shown: those of the description that are set, the
    // default request when neither the description nor the page has one.
    odbc_fields shown_odbc_fields();
    // The fields as the user left them.
    void store_odbc_fields(const odbc_fields& fields) { odbc_ = fields; }
    const odbc_fields& odbc() const { return odbc_; }
    // Leaving the ODBC page: the preview goes in both directions; forward,
    // connects and reads the preview. Null, or the key of the refusal. A
    // connection text that changed resets the columns to 1 and 2.
    [[nodiscard]] const char* leave_odbc_page(bool forward);

    // ---- sheet page
    const std::vector<std::string>& sheet_names() const { return sheet_names_; }
    const std::string& sheet_name() const { return sheet_name_; }
    // Another sheet: its first rows (no preview when they cannot be read).
    void select_sheet(const std::string& name);
    [[nodiscard]] const char* leave_sheet_page(bool forward) const;

    // ---- page sequence
    tq_surch_page next(tq_surch_page page);
    tq_surch_page previous(tq_surch_page page) const;

    // ---- preview
    bool has_preview() const;
    std::uint32_t preview_columns() const;
    std::uint32_t preview_rows() const;
    // The preview cell (1-based) as UTF-8; empty when absent.
    std::string preview_cell(std::uint32_t row, std::uint32_t column) const;
    // dBase and ODBC previews show the source's column names first.
    bool has_name_row() const;
    // The column pages' grid: the name row (dBase, ODBC), then the rows.
    std::vector<std::vector<std::string>> grid_rows() const;

    // ---- column pages
    // The start column as its page shows it (out of range: 1).
    void show_start_page();
    // The end column as its page shows it: out of range, none or the start
    // column gives the first other column.
    void show_end_page();
    // The column selected (0-based; -1: none) stored as the page's.
    void store_start(int selected);
    void store_end(int selected);
    // Whether leaving forward with that column asks the identifier
    // question (the map has identifiers and the column holds none).
    bool asks_identifier_question(std::uint32_t column) const;

    std::int32_t start_column = 1;
    std::int32_t end_column = 1;

    // "\n-----------------\nColumn for start data : s" (when s > 0) and
    // "\nColumn for end data : e" (when e > 0).
    std::string columns_text() const;
    // The description of the source (relative to the base path) and the
    // column summary.
    std::string selection_text() const;

    // ---- results
    kel_data_import& source() const { return *source_; }
    tq_surch_source chosen_type() const { return chosen_; }
    const kel_path* chosen_path() const { return chosen_path_.get(); }
    const std::string& chosen_pattern() const { return pattern_; }
    bool file_chosen() const { return file_chosen_; }

private:
    void drop_preview();
    // Reads the preview of the open source; false when none came back.
    bool read_preview();
    // The first column that is not `other`, within the preview.
    std::int32_t first_other(std::int32_t other) const;

    kel_owned<kel_data_import> source_;
    kel_owned<kel_array_set> preview_;
    kel_owned<kel_path> chosen_path_;
    std::string pattern_;
    bool file_chosen_ = false;
    tq_surch_source chosen_ = tq_surch_source::none;
    std::vector<std::string> sheet_names_;
    std::string sheet_name_;
    odbc_fields odbc_;
    std::string connection_;
    kel_owned<kel_hash_table> map_ids_;
    const kel_path* base_path_ = nullptr;
};

// The column summary: "\n-----------------\nColumn for start data : s"
// when s > 0, then "\nColumn for end data : e" when e > 0.
std::string tq_surch_columns_text(std::int32_t start, std::int32_t end);
// The pattern text of a file tool filter key, as the catalogue gives it.
std::string tq_surch_pattern(const char* filter_key);
// The source type of a pattern: text for "*.txt" and "*.*", dBase for
// "*.dbf", Excel for "*.xls", none for anything else.
tq_surch_source tq_surch_source_of_pattern(const std::string& pattern);
