/*
 * Reads the first rows of a data file into a table of texts and settles which of its columns are
 * shown and read back. The column functions are plain arithmetic in which with_id_page selects the
 * numbering. The preview object drops its former reader and rows at each read, then opens the new
 * source and copies its cells. The search for a column of numbers relies on that table, so it
 * needs a preview that was read with success.
 */
#include "modules/input/dat/datcol_model.h"

#include "base/containers/array_set.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sources/data_import.h"
#include "data/sources/table_values.h"

tq_datcol_source tq_datcol_source_of(const kel_path* file) {
    if (!file) return tq_datcol_source::none;
    if (file->name_ends_with_text(".dbf", kel_charset_unicode)) return tq_datcol_source::dbase;
    if (file->name_ends_with_text(".xls", kel_charset_unicode)) return tq_datcol_source::excel;
    return tq_datcol_source::text;
}

bool tq_datcol_file_empty(kel_path* file) {
    return kel_table_file_empty(file, tq_datcol_source_of(file) == tq_datcol_source::text);
}

std::uint32_t tq_datcol_shown_id(std::uint32_t chosen, std::uint32_t columns) {
    return chosen == 0 || chosen > columns ? 1 : chosen;
}

std::uint32_t tq_datcol_shown_data(std::uint32_t chosen, std::uint32_t id_column, std::uint32_t columns,
                                   bool with_id_page) {
    // The column count includes the identifiers at 0, so a file of 5 columns accepts 1 to 4, and 5
    // falls back to 1.
    if (!with_id_page) return chosen == 0 || chosen >= columns ? 1 : chosen;
    if (chosen == 0 || chosen > columns) chosen = 1;
    // Steps off the identifier column: to 2 when that is column 1, otherwise to 1. Both exist
    // because a preview has at least two columns.
    if (chosen == id_column) chosen = id_column == 1 ? 2 : 1;
    return chosen;
}

std::uint32_t tq_datcol_read_data(int selected, std::uint32_t id_column, bool with_id_page) {
    // A grid index of 3 means column 4 on a sheet, but data column 3 on a file, where index and
    // number agree. On a sheet without a selection the first column that is not the identifiers'
    // is taken.
    if (with_id_page) return selected >= 0 ? std::uint32_t(selected) + 1 : (id_column == 1 ? 2 : 1);
    return selected >= 0 ? std::uint32_t(selected) : 2;
}

std::uint32_t tq_datcol_number_data(const tq_datcol_preview& preview, std::uint32_t shown, std::uint32_t id_column,
                                    bool with_id_page) {
    // The 0-based grid column of a data column in the page's numbering
    // (1-based on a sheet, 0-based on a file whose column 0 is the
    // identifiers).
    const auto grid_column = [&](std::uint32_t data) { return with_id_page ? data - 1 : data; };
    if (preview.holds_numbers(grid_column(shown))) return shown;
    // For 6 columns the last data column is 6 on a sheet and 5 on a file. The count is unsigned,
    // so the preview must have columns before one is taken off.
    const std::uint32_t last = with_id_page ? preview.column_count() : preview.column_count() - 1;
    for (std::uint32_t data = 1; data <= last; ++data) {
        if (with_id_page && data == id_column) continue;
        if (preview.holds_numbers(grid_column(data))) return data;
    }
    return shown;
}

int tq_datcol_range_column(int left, int right, int cursor, bool file_data_page) {
    // When a selection is extended the cursor stands at one end, and the other end is the new
    // choice: 2 to 4 with the cursor in 2 gives 4, with the cursor in 4 gives 2.
    int column = left == cursor ? right : left;
    if (file_data_page && column == 0) column = 1;
    return column;
}

tq_datcol_preview::tq_datcol_preview() = default;

tq_datcol_preview::~tq_datcol_preview() { close(); }

// May be called repeatedly, since the reader is gone after the first call. The source type and the
// refusal text are kept.
void tq_datcol_preview::close() {
    if (reader_) reader_->close_source();
    reader_.reset();
    rows_.clear();
    columns_ = 0;
}

const char* tq_datcol_preview::read(kel_path* file, const std::string& sheet) {
    const char* refused = read_rows(file, sheet);
    refusal_.clear();
    if (!refused) return nullptr;
    kel_string text;
    const kel_string* pattern = kel_message_text(refused);
    const kel_string* name = file ? file->get_component(file->get_component_count()) : nullptr;
    if (pattern && format(&text, pattern, name)) refusal_ = text.to_utf8();
    // A missing or unusable catalogue text leaves the message key itself, so a refusal has a text
    // to show.
    if (refusal_.empty()) refusal_ = refused;
    return refused;
}

const char* tq_datcol_preview::read_rows(kel_path* file, const std::string& sheet) {
    close();
    source_ = tq_datcol_source_of(file);
    // An empty file is said to be empty, not to be unreadable as the
    // reader of its kind would find it.
    if (tq_datcol_file_empty(file)) return "err_dat_file_empty";
    reader_ = kel_make<kel_data_import>();
    if (!reader_ || !file || !reader_->set_path(file)) return "err_dat_read_file";
    reader_->set_type(static_cast<std::int32_t>(source_));
    if (!reader_->open_source()) return "err_dat_read_file";
    if (source_ == tq_datcol_source::excel) {
        kel_string name(sheet.c_str(), kel_charset_unicode);
        if (!reader_->set_sheet_name(&name)) return "err_dat_read_file";
    }
    // A dBase file's field names take the place of its first record.
    const bool names_row = source_ == tq_datcol_source::dbase;
    kel_owned<kel_array_set> table(reader_->read_first_rows(names_row ? row_limit - 1 : row_limit));
    if (!table) return "err_dat_read_file";
    columns_ = table->count();
    if (columns_ < 2) {
        // Back to zero so that the count agrees with the rows, which are still empty at this
        // point.
        columns_ = 0;
        return "uid_cmpdattype_colfail";
    }
    const kel_array* first = table->column(1);
    const std::uint32_t row_count = first ? first->count() : 0;
    const std::uint32_t top = names_row ? 1 : 0;
    rows_.assign(row_count + top, std::vector<std::string>(columns_));
    if (names_row) {
        const kel_array* names = reader_->source_column_names();
        for (std::uint32_t c = 1; c <= columns_ && names; ++c)
            if (const kel_string* name = names->get_string(c)) rows_[0][c - 1] = name->to_utf8();
    }
    for (std::uint32_t r = 1; r <= row_count; ++r)
        for (std::uint32_t c = 1; c <= columns_; ++c)
            if (const kel_string* cell = table->get_string(r, c)) rows_[top + r - 1][c - 1] = cell->to_utf8();
    return nullptr;
}

bool tq_datcol_preview::holds_numbers(std::uint32_t column) const {
    if (column >= columns_) return false;
    std::size_t numbers = 0, others = 0;
    kel_string cell;
    // Starts below the title row. Cells "12", "", "----", "*****" and "7" count two numbers
    // against one other, so the column holds numbers; a tie or a column without usable cells does
    // not.
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        const std::string& text = rows_[r][column];
        if (text.find_first_not_of(' ') == std::string::npos || text == kel_missing_text) continue;
        double value = 0;
        if (cell.set_utf8(text.c_str()) && kel_parse_table_real(&cell, value))
            ++numbers;
        else
            ++others;
    }
    return numbers > others;
}
