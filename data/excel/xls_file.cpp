#include "data/excel/xls_file.h"

#include <string>
#include <utility>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"

namespace {

// Frees a list of owned strings with its items.
void discard_list(kel_list* list) {
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

// Appends a string (taking it); false, with the string freed, on failure.
bool append_owned(kel_list* list, kel_string* item) {
    if (!item) return false;
    if (!list->append(item)) {
        kel_object::discard(item);
        return false;
    }
    return true;
}

kel_string* new_text_string(const xls_text& text) {
    kel_string* s = kel_create<kel_string>();
    if (s && !xls_text_to_string(text, s)) {
        kel_object::discard(s);
        return nullptr;
    }
    return s;
}

// The text of the cell as a new string: empty for an absent or textless
// cell; null only when memory runs out.
kel_string* new_cell_string(const xls_sheet& sheet, std::int32_t row, std::int32_t column) {
    xls_text text;
    if (sheet.cell_text(row, column, text) != xls_cell_state::text) return kel_create<kel_string>();
    return new_text_string(text);
}

bool is_missing_mark(const kel_string* text) { return text->equals_text("----", kel_charset_win); }

bool reads_numbers(std::int16_t type) { return type == kel_array::type_int || type == kel_array::type_double; }

}  // namespace

bool xls_text_to_string(const xls_text& text, kel_string* target) {
    if (!target) return false;
    if (text.mark != 2) {
        // 8-bit text up to its first NUL.
        const bool ok = target->set_text(text.bytes.c_str(), kel_charset_win);
        if (!ok) target->set_text("", kel_charset_win);
        return ok;
    }
    const std::size_t count = text.bytes.size() / 2;
    std::vector<std::uint32_t> units;
    units.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(text.bytes.data());
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
            const std::uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (u != 0) units.push_back(u);
    }
    if (!target->set_length(static_cast<std::uint32_t>(units.size()))) {
        target->set_text("", kel_charset_win);
        return false;
    }
    target->set_charset_id(kel_charset_unicode);
    if (!units.empty()) target->put_code_units(units.data(), 1, static_cast<std::uint32_t>(units.size()));
    // Into code page 1252 only when nothing would be lost on the way.
    const kel_charset_tables* tables = kel_charset_tables_global;
    if (!tables || !tables->has_table(kel_charset_unicode) || !tables->has_table(kel_charset_win)) return true;
    for (std::uint32_t u : units)
        if (u > 127 && tables->convert(u, kel_charset_unicode, kel_charset_win) == 32) return true;
    target->convert_to_charset(kel_charset_win);
    return true;
}

// ---------------------------------------------------------------- the object

kel_xls_file::kel_xls_file() {
    ids = kel_make<kel_array>();
    reals = kel_make<kel_array>();
    integers = kel_make<kel_array>();
    texts = kel_make<kel_array>();
    paths = kel_make<kel_array>();
    unavailable = kel_make<kel_array>();
}

kel_xls_file::~kel_xls_file() = default;

bool kel_xls_file::open(kel_path* path) {
    open_ = false;
    if (!path) return false;
    if (!workbook_) workbook_.reset(new (std::nothrow) xls_workbook);
    const char* name = path->get_native_text();
    if (workbook_ && name && workbook_->open(name)) {
        open_ = true;
    } else {
        if (workbook_) workbook_->close();
        add_error("err_xls_not_xls");
    }
    return open_;
}

void kel_xls_file::close() {
    if (workbook_) workbook_->close();
    open_ = false;
}

const xls_sheet* kel_xls_file::find_sheet(const kel_string* name) const {
    if (!name || !workbook_) return nullptr;
    kel_owned<kel_string> slot_name = kel_make<kel_string>();
    if (!slot_name) return nullptr;
    for (std::int32_t slot = 0; slot <= workbook_->last_slot_index(); ++slot) {
        const xls_sheet* sheet = workbook_->sheet(slot);
        if (!sheet || sheet->name().bytes.empty()) continue;
        if (xls_text_to_string(sheet->name(), slot_name.get()) && name->equals(slot_name.get())) return sheet;
    }
    return nullptr;
}

kel_list* kel_xls_file::get_sheet_names() {
    clear();
    if (!open_) return nullptr;
    kel_list* list = kel_create<kel_list>();
    bool ok = list != nullptr;
    for (std::int32_t slot = 0; ok && slot <= workbook_->last_slot_index(); ++slot) {
        const xls_sheet* sheet = workbook_->sheet(slot);
        if (sheet && !sheet->name().bytes.empty()) ok = append_owned(list, new_text_string(sheet->name()));
    }
    if (!ok || list->count() == 0) {
        discard_list(list);
        add_error("err_xls_bad_sheets");
        return nullptr;
    }
    return list;
}

kel_list* kel_xls_file::get_column_titles(const kel_string* sheet_name) { return get_first_rows(sheet_name, 1, false); }

kel_list* kel_xls_file::get_first_rows(const kel_string* sheet_name, std::uint16_t count, bool with_labels) {
    clear();
    if (!open_) return nullptr;
    const xls_sheet* sheet = find_sheet(sheet_name);
    if (!sheet) {
        add_error("err_xls_bad_sheet");
        return nullptr;
    }
    kel_list* list = kel_create<kel_list>();
    bool ok = list != nullptr;
    const std::int32_t last_row = std::min<std::int32_t>(sheet->greatest_row(), std::int32_t(count) - 1);
    for (std::int32_t row = 0; ok && row <= last_row; ++row) {
        if (with_labels) {
            kel_string* label = kel_create<kel_string>();
            const kel_string* prefix = kel_message_text("xls_line_nb");
            ok = label && label->assign(prefix) && label->append_long(row + 1);
            if (!ok) {
                if (label) kel_object::discard(label);
                break;
            }
            ok = append_owned(list, label);
        }
        for (std::int32_t column = 0; ok && column <= sheet->greatest_column(); ++column)
            ok = append_owned(list, new_cell_string(*sheet, row, column));
    }
    if (!ok || list->count() == 0) {
        discard_list(list);
        add_error("err_xls_bad_data");
        return nullptr;
    }
    return list;
}

kel_string* kel_xls_file::make_id(const kel_string* text) {
    if (!text) return nullptr;
    kel_string* id = kel_create<kel_string>();
    if (!id) return nullptr;
    const std::uint32_t minus = text->find_char('-', text->charset_id(), 1);
    bool ok;
    if (minus >= 2)
        ok = id->assign_substring(text, 1, minus - 1);
    else if (text->length() == 0)
        ok = id->set_text("?", kel_charset_win);
    else
        ok = id->assign(text);
    if (!ok) {
        kel_object::discard(id);
        return nullptr;
    }
    id->trim();
    return id;
}

void kel_xls_file::empty_arrays() {
    for (kel_owned<kel_array>* a : {&ids, &reals, &integers, &texts, &paths, &unavailable})
        if (*a) (*a)->clear();
    unread_numbers.clear();
}

bool kel_xls_file::store_value(std::uint32_t position, const kel_string* text, std::int16_t type) {
    switch (type) {
        case kel_array::type_int: {
            std::int32_t v;
            return kel_parse_table_integer(text, v) && integers && integers->set_int(position, v);
        }
        case kel_array::type_double: {
            double v;
            return kel_parse_table_real(text, v) && reals && reals->set_double(position, v);
        }
        case kel_array::type_string:
            return texts && texts->set_string_copy(position, text);
        case kel_array::type_path: {
            kel_path* path = kel_create<kel_path>();
            if (!path) return false;
            if (!path->set_string(text, kel_path::windows_style) || !paths || !paths->set_path(position, path)) {
                kel_object::discard(path);
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

bool kel_xls_file::read_columns(const kel_string* sheet_name, bool has_header, std::uint16_t id_column,
                                std::uint16_t value_column, std::int16_t type, std::uint8_t matrix) {
    clear();
    empty_arrays();
    if (!open_) return false;
    if (!matrix && (id_column == 0 || value_column == 0)) {
        add_error("err_xls_bad_col_nb");
        return false;
    }
    if (type != kel_array::type_int && type != kel_array::type_double && type != kel_array::type_string &&
        type != kel_array::type_path)
        return false;
    if (!ids || !unavailable) return false;
    const xls_sheet* sheet = find_sheet(sheet_name);
    if (!sheet) {
        add_error("err_xls_bad_sheet");
        return false;
    }
    const bool ok =
        matrix ? read_matrix(*sheet, has_header, type) : read_pairs(*sheet, has_header, id_column, value_column, type);
    if (!ok) return false;
    // The value array of the type and the flags get one item per id.
    const std::uint32_t n = ids->count();
    if (n == 0) return true;
    bool extended = unavailable->count() >= n || unavailable->set_char(n, unavailable->get_char(n));
    switch (type) {
        case kel_array::type_int:
            extended = extended && integers && (integers->count() >= n || integers->set_int(n, 0));
            break;
        case kel_array::type_double:
            extended = extended && reals && (reals->count() >= n || reals->set_double(n, 0.0));
            break;
        case kel_array::type_string:
            extended = extended && texts && (texts->count() >= n || texts->set_string(n, nullptr));
            break;
        default:
            extended = extended && paths && (paths->count() >= n || paths->set_path(n, nullptr));
            break;
    }
    return extended;
}

bool kel_xls_file::read_pairs(const xls_sheet& sheet, bool has_header, std::uint16_t id_column,
                              std::uint16_t value_column, std::int16_t type) {
    if (id_column > sheet.greatest_column() + 1 || value_column > sheet.greatest_column() + 1) {
        add_error("err_xls_bad_col_nb");
        return false;
    }
    xls_text text;
    for (std::int32_t row = has_header ? 1 : 0; row <= sheet.greatest_row(); ++row) {
        if (sheet.cell_text(row, id_column - 1, text) != xls_cell_state::text) continue;
        kel_owned<kel_string> cell = kel_make<kel_string>();
        if (!cell || !xls_text_to_string(text, cell.get())) return false;
        kel_string* id = make_id(cell.get());
        const std::uint32_t n = ids->count() + 1;
        if (!id || !ids->set_string(n, id)) {
            if (id) kel_object::discard(id);
            return false;
        }
        bool available = false;
        if (sheet.cell_text(row, value_column - 1, text) == xls_cell_state::text) {
            if (!xls_text_to_string(text, cell.get())) return false;
            available = !is_missing_mark(cell.get()) && store_value(n, cell.get(), type);
            if (!available && reads_numbers(type) && kel_is_written_text(cell.get()))
                unread_numbers.note(static_cast<std::uint32_t>(row) + 1, cell.get());
        }
        if (!available && !unavailable->set_char(n, 1)) return false;
    }
    if (ids->count() == 0) {
        add_error("err_xls_bad_id");
        return false;
    }
    return true;
}

bool kel_xls_file::read_matrix(const xls_sheet& sheet, bool has_header, std::int16_t type) {
    using keyed = std::pair<std::int32_t, kel_owned<kel_string>>;
    auto id_at = [&](std::int32_t row, std::int32_t column, kel_owned<kel_string>& id) -> bool {
        xls_text text;
        if (sheet.cell_text(row, column, text) != xls_cell_state::text) return false;
        kel_owned<kel_string> cell = kel_make<kel_string>();
        if (!cell || !xls_text_to_string(text, cell.get())) return false;
        id.reset(make_id(cell.get()));
        return id != nullptr;
    };
    const std::int32_t first_row = has_header ? 1 : 0;

    // Each data row and each data column is named by an identifier of its
    // own: the text in column 0 of the row, and the header text of the
    // column (without a header, column j names the entity of the j-th data
    // row). A row or column without an identifier is left out, so a value
    // is never paired with a neighbour's identifier.
    std::vector<keyed> rows;
    for (std::int32_t r = first_row; r <= sheet.greatest_row(); ++r) {
        kel_owned<kel_string> id;
        if (id_at(r, 0, id)) rows.emplace_back(r, std::move(id));
    }
    std::vector<keyed> columns;
    if (has_header) {
        for (std::int32_t c = 1; c <= sheet.greatest_column(); ++c) {
            kel_owned<kel_string> id;
            if (id_at(0, c, id)) columns.emplace_back(c, std::move(id));
        }
        if (columns.empty()) {
            add_detail_line("err_xls_bad_col_nb");
            return false;
        }
        if (rows.size() != columns.size()) {
            add_detail_line("err_xls_bad_line_count");
            return false;
        }
    } else {
        if (rows.empty()) {
            add_detail_line("err_xls_bad_col_nb");
            return false;
        }
        for (std::int32_t c = 1; c <= sheet.greatest_column(); ++c) {
            kel_owned<kel_string> id;
            if (id_at(first_row + c - 1, 0, id)) columns.emplace_back(c, std::move(id));
        }
    }

    kel_owned<kel_string> cell = kel_make<kel_string>();
    if (!cell) return false;
    xls_text text;
    for (const keyed& row : rows) {
        for (const keyed& column : columns) {
            if (sheet.cell_text(row.first, column.first, text) != xls_cell_state::text) continue;
            if (!xls_text_to_string(text, cell.get())) return false;
            if (is_missing_mark(cell.get())) continue;
            const std::uint32_t n = ids->count() + 1;
            if (!store_value(n, cell.get(), type)) {
                if (reads_numbers(type) && kel_is_written_text(cell.get()))
                    unread_numbers.note(static_cast<std::uint32_t>(row.first) + 1, cell.get());
                continue;
            }
            kel_string* pair = kel_create<kel_string>();
            bool made = pair && pair->assign(row.second.get());
            // A Unicode part keeps the whole key in Unicode.
            if (made && column.second->charset_id() == kel_charset_unicode)
                pair->convert_to_charset(kel_charset_unicode);
            made = made && pair->append_char('>', kel_charset_win) &&
                   (column.second->length() == 0 || pair->append(column.second.get()));
            if (!made || !ids->set_string(n, pair)) {
                if (pair) kel_object::discard(pair);
                return false;
            }
        }
    }
    return true;
}
