/*
 * Reads tab-separated tables into the shared result lists and writes them back with new values
 * merged in. Column reads go line by line through scan_lines, which hands an id and a value field
 * to a callback; matrix reads take two passes, scan_matrix for the ids and the shape, then a
 * second one for the cells. Writing with a source pulls lines from a second reader object while
 * this one writes. The reader's position is shared state: a matrix scan ends after the last line,
 * so a rewind must come before the cells are read.
 */
#include "data/sources/txt_file.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "data/sources/file_backup.h"

namespace {

constexpr std::uint32_t tab = 9;
// No bound on the columns of a matrix without a header line.
constexpr std::uint32_t unbounded_columns = 10000000;

// Positions count from 1, so field_at(line, 1) is the id field.
kel_string* field_at(kel_list* fields, std::uint32_t position) {
    return kel_list_view<kel_string>(fields).at(position);
}

// The fields of a line in an array, for direct access.
void collect_fields(kel_list* fields, std::vector<kel_string*>& out) {
    // Clearing first lets one vector serve every line of a loop. The pointers are borrowed from
    // the list, so they are to be used before the reader moves on to its next line.
    out.clear();
    for (kel_string* field : kel_list_view<kel_string>(fields)) out.push_back(field);
}

void discard_strings(kel_list* list) {
    // The strings go before the list, because they can only be reached through it.
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

bool append_unit(kel_string* line, std::uint32_t unit) { return line->append_code_unit(unit, line->charset_id()); }

bool append_missing(kel_string* line) { return line->append_text(kel_missing_text, kel_charset_win); }

// A null or empty field adds nothing and counts as success, so an empty field stays as two tabs
// side by side.
bool append_field(kel_string* line, const kel_string* field) {
    return !field || field->length() == 0 || line->append(field);
}

// A NUL unit would end the line's text where it stands and lose the rest:
// it is written as a blank.
void blank_nul_units(kel_string* line) {
    const std::uint32_t n = line->length();
    const std::uint32_t* units = line->code_units();
    std::uint32_t i = 0;
    while (i < n && units[i] != 0) ++i;
    // The usual line has no NUL and leaves here before writable units are asked for; otherwise the
    // loop below goes on from the first NUL found.
    if (i == n) return;
    std::uint32_t* writable = line->writable_code_units();
    for (; i < n; ++i)
        if (writable[i] == 0) writable[i] = 32;
}

// The reader stopped: true when that was the end of the data, false when a
// line could not be read (memory, or a read error of the file).
bool ended_cleanly(const kel_ascii_rw* reader) { return reader->at_end && !reader->io_failed(); }

}  // namespace

// The base class has already tried to make the six lists when this body runs; if one could not be
// made, the object is marked as not valid.
kel_txt_file::kel_txt_file() {
    if (!results_ready()) valid = false;
}

kel_txt_file::~kel_txt_file() = default;

void kel_txt_file::clear() {
    kel_error::clear();
    clear_results();
}

// ------------------------------------------------------------------ reading

bool kel_txt_file::read_whole(bool can_read, const std::function<bool()>& read) {
    kel_error::clear();
    // Results of an earlier read go before anything is checked, so a refused read also leaves
    // empty lists and not the old values.
    clear_results();
    set_separator(true, tab);
    // The checks stand before the call, so `read` runs only on a file open for reading and with
    // accepted arguments. A refusal and a failure in the middle get the same messages, added after
    // any detail the read itself left.
    const bool ok = reading && can_read && read();
    if (!ok) {
        add_error("err_txt_not_txt");
        add_detail_line("line_position", line_count);
    }
    return ok;
}

bool kel_txt_file::read_data(bool has_header, std::int16_t value_column, std::int16_t kind, bool matrix) {
    return read_whole((matrix || value_column > 0) && kel_is_value_kind(kind), [&] {
        // The lists are brought to equal length only after a complete scan. This is needed because
        // a missing value stores nothing in the list of its kind, which may then be shorter than
        // the ids.
        const bool scanned = matrix ? read_matrix(has_header, kind) : read_columns(has_header, value_column, kind);
        return scanned && complete_results(kind);
    });
}

bool kel_txt_file::read_lines(bool has_header, std::int16_t value_column,
                              const std::function<bool(const kel_table_line&)>& take) {
    // The results stay empty here, since the lines go to `take` and not into the lists.
    return read_whole(value_column > 0, [&] { return scan_lines(has_header, value_column, take); });
}

bool kel_txt_file::scan_lines(bool has_header, std::int16_t value_column,
                              const std::function<bool(const kel_table_line&)>& take) {
    // The header is only stepped over; its titles are not looked at. A file without even that line
    // fails here, while one with a header and no data lines reads as an empty table.
    if (has_header && !load_line()) {
        add_detail_line("err_txt_read_header");
        return false;
    }
    const std::uint32_t k = static_cast<std::uint32_t>(value_column);
    // One string holds the value field of every line in turn, which is why a line's value is valid
    // only until the next one is read.
    kel_owned<kel_string> value_field = kel_make<kel_string>();
    if (!value_field) return false;
    static constexpr std::uint32_t unknown_id[] = {'?'};
    // Only the first field and the value field of a line are taken out:
    // the line is searched for the tabs around them.
    while (load_line()) {
        const std::uint32_t* units = work_line->code_units();
        const std::uint32_t n = work_line->length();
        // Counts the tabs met so far. For the line "FR-1<TAB>5<TAB>7<TAB>x" and k = 2, the first
        // tab sets first_end = 4, the second value_start = 7 and the third value_end = 8, so the
        // value is "7". If the value is the last field there is no third tab, and value_end keeps
        // its initial n.
        std::uint32_t tabs = 0;
        std::uint32_t first_end = n;
        std::uint32_t value_start = 0;
        std::uint32_t value_end = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (units[i] != tab) continue;
            ++tabs;
            if (tabs == 1) first_end = i;
            if (tabs == k) value_start = i + 1;
            if (tabs == k + 1) {
                value_end = i;
                break;
            }
        }
        // A line of k fields or fewer has no value.
        if (tabs < k) continue;
        // Equal start and end give an empty value field, which is still handed on: the line
        // reaches the column, unlike the shorter lines skipped above.
        if (!value_field->set_length(value_end - value_start)) return false;
        value_field->put_code_units(units + value_start, 1, value_end - value_start);
        value_field->set_charset_id(charset);
        // The id rule is applied to the units in place, without making a string. In "FR-1" it
        // keeps 2 units, "FR"; a length of 0 selects the static "?" below.
        const std::uint32_t id_length = kel_table_id_length(units, first_end);
        const kel_table_line line{.id = id_length ? std::span<const std::uint32_t>(units, id_length)
                                                  : std::span<const std::uint32_t>(unknown_id),
                                  .value = value_field.get(),
                                  .line = static_cast<std::uint32_t>(line_count)};
        // A false answer ends the whole read as a failure; a callback that only wants to skip a
        // line must answer true.
        if (!take(line)) return false;
    }
    // load_line also answers false on an error, so the end of the loop alone does not prove that
    // the file was read whole.
    return ended_cleanly(this);
}

bool kel_txt_file::read_columns(bool has_header, std::int16_t value_column, std::int16_t kind) {
    return scan_lines(has_header, value_column, [&](const kel_table_line& line) {
        // The id is appended first because its index says where the value goes; index 0 means that
        // the append failed. A field that is no number still answers true from store_value, so the
        // id stays in the list with its missing flag set and the read goes on.
        const std::uint32_t index = append_id(kel_make_table_id(line.id, charset));
        return index != 0 && store_value(index, line.value, kind, line.line);
    });
}

bool kel_txt_file::scan_matrix(bool has_header, kel_array* column_ids, kel_array* row_ids) {
    std::uint32_t columns = unbounded_columns;
    if (has_header) {
        kel_list* header = read_fields();
        if (!header || header->count() < 2) {
            add_detail_line("err_txt_read_header");
            return false;
        }
        // The first header field stands above the row ids and names no column, so it is left out
        // of the count and the loop starts at the second node.
        columns = header->count() - 1;
        std::uint32_t j = 0;
        for (kel_list_node* node = header->next_node(header->first_node()); node; node = header->next_node(node)) {
            kel_string* id = make_id(kel_list_item<kel_string>(node));
            if (!id || !column_ids->set_string(++j, id)) {
                // The array has not taken the id when set_string fails, so it is discarded here.
                if (id) kel_object::discard(id);
                return false;
            }
        }
    }
    while (kel_list* line = read_fields()) {
        const std::uint32_t u = line->count();
        if (has_header) {
            // With a header each line must have exactly as many fields as the header; without one,
            // shorter and longer lines are accepted and the shortest sets the column count.
            if (u != columns + 1) {
                add_detail_line("err_txt_bad_col_nb");
                return false;
            }
        } else {
            // Keeps the smallest count of value fields seen. Lines of 4, 5 and 4 fields give
            // min(3, 4, 3) = 3 columns, and with these 3 rows the matrix passes the square check
            // below; the extra field of the second line is not read.
            columns = std::min(columns, u - 1);
            if (columns == 0) {
                add_detail_line("err_txt_bad_col_nb");
                return false;
            }
        }
        kel_string* id = make_id(field_at(line, 1));
        if (!id || !row_ids->set_string(row_ids->count() + 1, id)) {
            if (id) kel_object::discard(id);
            return false;
        }
    }
    if (!ended_cleanly(this)) return false;
    // The matrix must be square. A file with no data lines fails here too, as the row count 0
    // cannot equal the column count, which is at least 1.
    if (row_ids->count() != columns) {
        add_detail_line("err_txt_bad_line_count");
        return false;
    }
    // Without a header the rows name the columns in the same order: with rows A, B and C, the
    // second value of row A gets the key "A>B".
    if (!has_header && !column_ids->assign(*row_ids)) return false;
    return true;
}

bool kel_txt_file::read_matrix(bool has_header, std::int16_t kind) {
    kel_owned<kel_array> column_ids = kel_make<kel_array>();
    kel_owned<kel_array> row_ids = kel_make<kel_array>();
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!column_ids || !row_ids || !key) return false;
    if (!scan_matrix(has_header, column_ids.get(), row_ids.get())) return false;
    const std::uint32_t columns = column_ids->count();
    // The scan left the reader after the last line. The second pass starts again from the top and
    // so has to step over the header once more.
    rewind();
    if (has_header && !read_fields()) {
        add_detail_line("err_txt_read_header");
        return false;
    }
    std::vector<kel_string*> cells;
    for (std::uint32_t r = 1; r <= row_ids->count(); ++r) {
        kel_list* line = read_fields();
        if (!line) break;
        collect_fields(line, cells);
        const kel_string* row_id = row_ids->get_string(r);
        // cells[0] is the row id, so cells[j] is the value of column j. The first bound drops
        // fields beyond the square, the second keeps the access inside the line.
        for (std::uint32_t j = 1; j <= columns && j < cells.size(); ++j) {
            // The key is built in place: row id, ">", column id.
            if (!key->assign(row_id) || !append_unit(key.get(), '>') ||
                !append_field(key.get(), column_ids->get_string(j)))
                return false;
            bool stored = false;
            // `stored` is not looked at: a missing or unreadable cell simply has no id in the
            // results, and only a false return stops the read.
            if (!store_cell(key.get(), cells[j], kind, static_cast<std::uint32_t>(line_count), &stored)) return false;
        }
    }
    return !io_failed();
}

kel_list* kel_txt_file::read_header() {
    kel_error::clear();
    set_separator(true, tab);
    // A list of the caller's own is asked for, because its strings are given away; the other
    // readers here use read_fields, whose list they never discard.
    kel_list* titles = read_fields_new_list();
    if (!titles) return nullptr;
    if (titles->count() < 2) {
        discard_strings(titles);
        return nullptr;
    }
    kel_list_node* first = titles->first_node();
    // The title above the ids is discarded before its node is removed, since the node is the way
    // to it.
    kel_object::discard(kel_list_item<kel_string>(first));
    titles->remove_node(first);
    return titles;
}

kel_list* kel_txt_file::read_preview(std::uint16_t lines, std::uint16_t field_count) {
    kel_error::clear();
    // The list is flat: with 3 fields a line, cells 1 to 3 are the first line and 4 to 6 the
    // second. A line "a<TAB>b" gives "a", "b", "----".
    kel_list* preview = kel_create<kel_list>();
    if (!preview) return nullptr;
    for (std::uint16_t i = 0; i < lines; ++i) {
        kel_list* line = read_fields();
        if (!line) {
            // Fewer lines than asked for is no failure; the list is then shorter and no lines are
            // made up to fill it.
            if (ended_cleanly(this)) break;
            discard_strings(preview);
            return nullptr;
        }
        kel_list_node* node = line->first_node();
        for (std::uint16_t j = 0; j < field_count; ++j) {
            kel_string* cell = kel_create<kel_string>();
            bool ok = cell != nullptr;
            if (ok && node) {
                ok = cell->assign(kel_list_item<kel_string>(node));
                node = line->next_node(node);
            } else if (ok) {
                ok = cell->set_text(kel_missing_text, charset);
            }
            if (ok) ok = preview->append(cell) != nullptr;
            if (!ok) {
                // A cell that was not appended is not in the preview yet, so it is discarded apart
                // from the list.
                if (cell) kel_object::discard(cell);
                discard_strings(preview);
                return nullptr;
            }
        }
    }
    return preview;
}

// ------------------------------------------------------------------ writing

bool kel_txt_file::value_text(std::int16_t kind, const void* value, bool is_missing, kel_string* target) {
    // A value without a text (a real that is not finite) is written as
    // missing rather than failing the whole table.
    if (is_missing || !kel_format_table_value(kind, value, target)) return target->set_text(kel_missing_text, charset);
    // Done after formatting, because a text or file name may bring tabs or line ends of its own.
    kel_flatten_field_text(target);
    return true;
}

bool kel_txt_file::write_data(bool has_header, std::int16_t value_column, kel_txt_file* source, std::int16_t kind,
                              const kel_hash_table* values, const kel_hash_table* missing, bool matrix) {
    kel_error::clear();
    // With a source the value column must be at least 1, for a matrix as well. Without one, 0 is
    // accepted and gives the same "id<TAB>value" lines as 1.
    bool ok =
        writing && kel_is_value_kind(kind) && value_column >= 0 && (!source || (source->reading && value_column > 0));
    if (ok) {
        if (source) source->set_separator(true, tab);
        // A matrix needs a source for its row and column order; without one the entries are
        // written as plain id and value lines.
        ok = matrix && source ? write_matrix(has_header, source, kind, values)
                              : write_columns(has_header, value_column, source, kind, values, missing);
    }
    // A write error of the file may show only in its error state, so that is checked even when
    // each step succeeded.
    if (ok && io_failed()) ok = false;
    if (!ok) add_error("err_txt_write_file");
    return ok;
}

bool kel_txt_file::write_columns(bool has_header, std::int16_t value_column, kel_txt_file* source, std::int16_t kind,
                                 const kel_hash_table* values, const kel_hash_table* missing) {
    const std::uint32_t k = static_cast<std::uint32_t>(value_column);
    kel_owned<kel_hash_table> written = kel_make<kel_hash_table>();
    kel_owned<kel_string> line = kel_make<kel_string>();
    kel_owned<kel_string> value = kel_make<kel_string>();
    if (!written || !line || !value) return false;
    // The table of written ids is asked only whether an id is there; this gives it a non-null
    // pointer to hold.
    static int written_mark = 1;
    std::vector<kel_string*> cells;
    if (source) {
        bool first_line = true;
        while (kel_list* fields = source->read_fields()) {
            // The header is copied and filled like other lines, but its first field is never
            // looked up as an id.
            const bool header_line = has_header && first_line;
            first_line = false;
            collect_fields(fields, cells);
            if (!line->set_length(0)) return false;
            line->set_charset_id(charset);
            // An empty line stays empty: filled with "----" fields it would
            // read back as an entity "?".
            if (cells.size() == 1 && cells[0]->length() == 0) {
                if (!write_string(line.get())) return false;
                continue;
            }
            const std::uint32_t m = static_cast<std::uint32_t>(cells.size());
            bool replace = false;
            bool is_missing = false;
            const void* v = nullptr;
            kel_owned<kel_string> id;
            if (!header_line) {
                id.reset(make_id(cells[0]));
                if (!id) return false;
                // A line whose id was written already keeps its own value.
                if (!written->get_object_key(id.get())) {
                    // `missing` wins over a value for the same id, and an id that is only in
                    // `missing` is replaced too.
                    is_missing = missing && missing->get_object_key(id.get());
                    v = values ? values->get_object_key(id.get()) : nullptr;
                    replace = is_missing || v;
                }
            }
            // Lines shorter than the value column are filled with "----"
            // up to it.
            const std::uint32_t width = std::max(m, replace ? k + 1 : k);
            // With k = 3, a line of 2 fields "A<TAB>5" and a new value 9, the width is max(2, 4) =
            // 4 and the line becomes "A<TAB>5<TAB>----<TAB>9". Without a new value the width is 3
            // and it ends at the "----". Longer lines keep their fields after the value column.
            for (std::uint32_t i = 1; i <= width; ++i) {
                if (i > 1 && !append_unit(line.get(), tab)) return false;
                if (replace && i == k + 1) {
                    if (!value_text(kind, v, is_missing, value.get()) || !append_field(line.get(), value.get()))
                        return false;
                } else if (i <= m) {
                    if (!append_field(line.get(), cells[i - 1])) return false;
                } else if (!append_missing(line.get())) {
                    return false;
                }
            }
            blank_nul_units(line.get());
            if (!write_string(line.get())) return false;
            // Only replaced lines are marked, so the first line of an id takes the new value and
            // the id is not added again at the end.
            if (replace && !written->insert_object_key(id.get(), &written_mark)) return false;
        }
        // A source that could not be read to its end must not replace
        // the file with a part of it.
        if (!ended_cleanly(source)) return false;
    }
    if (!values) return true;
    kel_owned<kel_string> id = kel_make<kel_string>();
    if (!id) return false;
    for (kel_hash_entry* entry = values->first_entry(); entry; entry = values->next_entry(entry)) {
        // The raw key bytes are compared, so this finds the ids that were marked through their
        // string objects above.
        if (written->get(entry->key, entry->key_length)) continue;
        if (!id->set_raw(entry->key, entry->key_length)) return false;
        const bool is_missing = missing && missing->get(entry->key, entry->key_length);
        if (!line->assign(id.get())) return false;
        // The key keeps its own charset for the lookups; only the copy that goes into the line is
        // converted to the file's.
        line->convert_to_charset(charset);
        kel_flatten_field_text(line.get());
        if (line->length() == 0 && !line->set_text("?", charset)) return false;
        if (!append_unit(line.get(), tab)) return false;
        // Fills the fields between the id and the value: k = 3 gives two "----", k = 0 or 1 none.
        for (std::uint32_t i = 1; i < k; ++i)
            if (!append_missing(line.get()) || !append_unit(line.get(), tab)) return false;
        if (!value_text(kind, entry->value, is_missing, value.get()) || !append_field(line.get(), value.get()))
            return false;
        blank_nul_units(line.get());
        if (!write_string(line.get())) return false;
    }
    return true;
}

bool kel_txt_file::write_matrix(bool has_header, kel_txt_file* source, std::int16_t kind,
                                const kel_hash_table* values) {
    kel_owned<kel_array> column_ids = kel_make<kel_array>();
    kel_owned<kel_array> row_ids = kel_make<kel_array>();
    kel_owned<kel_string> key = kel_make<kel_string>();
    kel_owned<kel_string> line = kel_make<kel_string>();
    kel_owned<kel_string> value = kel_make<kel_string>();
    if (!column_ids || !row_ids || !key || !line || !value) return false;
    // The ids and the checks come from the source, read by its own reader;
    // the messages are this writer's.
    const bool scanned = source->scan_matrix(has_header, column_ids.get(), row_ids.get());
    // The source's messages are taken over now because read_data clears them when it starts.
    merge(source, nullptr);
    if (!scanned) return false;
    source->rewind();
    // Checks that the source reads through as a matrix of this kind. The values written below do
    // not come from it, but from `values`. Column 0 is accepted as this is a matrix read.
    if (!source->read_data(has_header, 0, kind, true)) {
        merge(source, nullptr);
        return false;
    }
    const std::uint32_t columns = column_ids->count();
    if (has_header) {
        if (!line->set_text("id", charset)) return false;
        for (std::uint32_t j = 1; j <= columns; ++j)
            if (!append_unit(line.get(), tab) || !append_field(line.get(), column_ids->get_string(j))) return false;
        blank_nul_units(line.get());
        if (!write_string(line.get())) return false;
    }
    for (std::uint32_t r = 1; r <= row_ids->count(); ++r) {
        const kel_string* row_id = row_ids->get_string(r);
        if (!line->assign(row_id)) return false;
        line->convert_to_charset(charset);
        for (std::uint32_t j = 1; j <= columns; ++j) {
            if (!key->assign(row_id) || !append_unit(key.get(), '>') ||
                !append_field(key.get(), column_ids->get_string(j)))
                return false;
            // The key must be built just as the reader builds it for the lookup to match. A cell
            // without an entry in `values` is written as "----", even when the source held a
            // number there, so the caller has to pass all the cells it wants to keep.
            const void* v = values ? values->get_object_key(key.get()) : nullptr;
            if (!append_unit(line.get(), tab) || !value_text(kind, v, v == nullptr, value.get()) ||
                !append_field(line.get(), value.get()))
                return false;
        }
        blank_nul_units(line.get());
        if (!write_string(line.get())) return false;
    }
    return true;
}

// --------------------------------------------------------------- write-back

bool kel_write_back_text_file(kel_path* file, std::int16_t charset, bool has_header, std::int16_t value_column,
                              std::int16_t kind, const kel_hash_table* values, const kel_hash_table* missing,
                              bool matrix, kel_error* report) {
    return kel_write_back_in_place<kel_txt_file>(file, charset, "err_txt_not_txt", "err_txt_write_file", report,
                                                 [&](kel_txt_file& target, kel_txt_file& source) {
                                                     // The new file is the writer and the old one its
                                                     // source, so the two must be separate open objects;
                                                     // a false answer here reports the write as failed.
                                                     return target.write_data(has_header, value_column, &source, kind,
                                                                              values, missing, matrix);
                                                 });
}
