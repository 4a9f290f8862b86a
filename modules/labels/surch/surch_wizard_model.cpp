/*
 * Holds the state behind the link-table wizard: the chosen source, its preview, the two columns
 * and the page sequence, with no window code. A file is recorded first and opened when the type
 * page is left; ODBC is opened when its own page is left. The preview read then decides which
 * columns are valid and whether an end column page is needed. The leave methods return a catalogue
 * key as refusal or null to go on. Columns, rows and preview cells count from 1, and a column of 0
 * means none.
 */
#include "modules/labels/surch/surch_wizard_model.h"

#include "base/charsets/utf8_text.h"
#include "base/containers/array_set.h"
#include "base/containers/hash_table.h"
#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sources/data_import.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_object.h"

namespace {

std::string wizard_catalogue_text(const char* key) {
    const kel_string* text = kel_message_text(key);
    // A key without a catalogue text stands for itself, so a message is never null.
    return text ? text->to_utf8() : std::string(key);
}

std::string wizard_utf8(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// A new string of the UTF-8 text; null when memory runs out.
kel_owned<kel_string> wizard_string(const std::string& utf8) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && !s->set_utf8(utf8.c_str())) s.reset();
    return s;
}

}  // namespace

// The same lookup supplies the filter texts stored in pattern_ and those compared below, so both
// sides must come from the same catalogue language.
std::string tq_surch_pattern(const char* filter_key) { return wizard_catalogue_text(filter_key); }

// Recognises the source kind by comparing the whole filter text. The filter for all files is read
// as text, so a .dbf picked under it isn't treated as dBASE. Empty or unknown patterns give none,
// which leave_type_page refuses.
tq_surch_source tq_surch_source_of_pattern(const std::string& pattern) {
    if (pattern.empty()) return tq_surch_source::none;
    if (pattern == tq_surch_pattern("filtool_ext_txt") || pattern == tq_surch_pattern("filtool_ext_all"))
        return tq_surch_source::text;
    if (pattern == tq_surch_pattern("filtool_ext_dbf")) return tq_surch_source::dbase;
    if (pattern == tq_surch_pattern("filtool_ext_xls")) return tq_surch_source::excel;
    return tq_surch_source::none;
}

tq_surch_wizard_model::tq_surch_wizard_model()
    : source_(kel_make<kel_data_import>()),
      chosen_path_(kel_make<kel_path>()),
      map_ids_(kel_make<kel_hash_table>(false)) {}

tq_surch_wizard_model::~tq_surch_wizard_model() {
    // An open source is closed before the members are destroyed. The pointer is tested because
    // kel_make may have returned null.
    if (source_) source_->close_source();
}

void tq_surch_wizard_model::drop_preview() { preview_.reset(); }

bool tq_surch_wizard_model::read_preview() {
    // The old preview is replaced even when reading fails, so cells of a former source can't be
    // taken for the new one's.
    preview_.reset(source_->read_first_rows(preview_limit));
    return preview_ != nullptr;
}

// ==================================================================== loading

void tq_surch_wizard_model::load_description(kel_data_tree* node) {
    // A null node leaves the model untouched, including a preset start column.
    if (!node) return;
    source_->from_tree(node);
    // The enum is cast from and to the source's type number, so its values must match the cases
    // below. Type 0 keeps the current choice.
    if (source_->type() != 0) chosen_ = static_cast<tq_surch_source>(source_->type());
    switch (source_->type()) {
        case 0:
        case 1:
        case 2:
            (void)chosen_path_->assign(source_->path());
            // Recreates the filter text a user would have chosen, because leave_type_page derives
            // the source kind from it. Type 0 maps to the filter for all files, which reads as
            // text.
            pattern_ = tq_surch_pattern(source_->type() == 0   ? "filtool_ext_all"
                                        : source_->type() == 1 ? "filtool_ext_txt"
                                                               : "filtool_ext_dbf");
            break;
        case 3:
            odbc_ = {wizard_utf8(source_->database()), wizard_utf8(source_->login()), wizard_utf8(source_->password()),
                     wizard_utf8(source_->select())};
            break;
        case 4:
            (void)chosen_path_->assign(source_->path());
            pattern_ = tq_surch_pattern("filtool_ext_xls");
            sheet_name_ = wizard_utf8(source_->sheet_name());
            break;
        default:
            break;
    }
    // The flags mark the used columns but not their roles; the start column preset by the caller
    // tells them apart. With flags on 2 and 3 and a preset of 3, start becomes 3 and end 2. If the
    // preset isn't flagged, start becomes 0 and the last flagged column is the end.
    std::int32_t start = 0, end = 0;
    if (const kel_array* flags = source_->column_selection()) {
        for (std::uint32_t c = 1; c <= flags->count(); ++c) {
            if (flags->get_char(c) == 0) continue;
            if (static_cast<std::int32_t>(c) == start_column)
                start = start_column;
            else
                end = static_cast<std::int32_t>(c);
        }
    }
    // Assigned after the loop, since the loop still compares with the preset value.
    start_column = start;
    end_column = end;
}

void tq_surch_wizard_model::set_map_ids(const kel_list* entities) {
    // Filled once: a table that already has entries is kept, and a later call changes nothing.
    if (!map_ids_ || !entities || map_ids_->entry_count() > 0) return;
    (void)map_ids_->rehash(kel_next_power_of_two(entities->count()));
    // The table is used for its keys; the value is just a non-null address, static so that it
    // outlives the call.
    static int marker = 0;
    for (const tq_entity entity : tq_entities_view(entities)) {
        const kel_gid* id = entity.head ? entity.head->get_id() : nullptr;
        // Entities without an identifier text are left out and so don't count in map_id_count.
        if (!id || !id->text) continue;
        // Keyed as the table's cells are (make_id_key's charset choice).
        kel_string key;
        if (!key.assign(id->text)) continue;
        kel_prefer_system_charset(&key);
        (void)map_ids_->insert_object_key(&key, &marker);
    }
}

std::uint32_t tq_surch_wizard_model::map_id_count() const { return map_ids_ ? map_ids_->entry_count() : 0; }

// ==================================================================== source type page

void tq_surch_wizard_model::choose_file(const kel_path* file, const std::string& pattern) {
    // A null file or a failed copy of the path leaves the earlier choice fully in place.
    if (!file || !chosen_path_->assign(file)) return;
    // Tells leave_type_page to start from a clean source, in contrast to one loaded from a
    // description.
    file_chosen_ = true;
    // Replaces an earlier ODBC choice too. The real kind is derived from the pattern when the page
    // is left.
    chosen_ = tq_surch_source::none;
    pattern_ = pattern;
    sheet_name_.clear();
    start_column = 1;
    end_column = 2;
    // The source is emptied before the path is set, and the empty arrays below replace the former
    // table's column selection and types.
    source_->reset();
    source_->clear();
    (void)source_->set_path(file);
    kel_array none;
    (void)source_->set_column_selection(&none);
    (void)source_->set_column_types(&none);
}

// Marks the choice and nothing more; the connection is made in leave_odbc_page. The file path
// stays stored.
void tq_surch_wizard_model::choose_odbc() { chosen_ = tq_surch_source::odbc; }

// Opens the chosen file and reads its preview. The kind is set before opening, and a refusal
// leaves the user on the page to choose again. ODBC passes at once because its own page does this
// work.
const char* tq_surch_wizard_model::leave_type_page() {
    if (chosen_ == tq_surch_source::odbc) return nullptr;
    if (!chosen_path_ || chosen_path_->get_component_count() == 0) return "uid_tqpsurchtype_notchosen";
    drop_preview();
    // A loaded description keeps its settings; the reset applies to a file picked in this wizard.
    if (file_chosen_) {
        source_->reset();
        (void)source_->set_path(chosen_path_.get());
    }
    chosen_ = tq_surch_source_of_pattern(pattern_);
    if (chosen_ == tq_surch_source::none) return "uid_tqpsurchtype_readfail";
    source_->set_type(static_cast<std::int32_t>(chosen_));
    bool opened = source_->open_source();
    if (opened && chosen_ == tq_surch_source::excel) {
        sheet_names_.clear();
        if (const kel_array* names = source_->sheet_names())
            for (std::uint32_t i = 1; i <= names->count(); ++i)
                sheet_names_.push_back(wizard_utf8(names->get_string(i)));
        // The first sheet becomes current and fills the first preview; the sheet page can change
        // it through select_sheet. A workbook without sheets gives an empty name.
        sheet_name_ = sheet_names_.empty() ? std::string() : sheet_names_.front();
        kel_owned<kel_string> name = wizard_string(sheet_name_);
        // A sheet name that can't be set counts as a failed opening and ends in the read refusal
        // below.
        opened = name && source_->set_sheet_name(name.get());
    }
    if (opened && chosen_ == tq_surch_source::excel) {
        // The sheet page judges the sheet: a workbook whose first sheet
        // holds one column may hold the table on another.
        (void)read_preview();
        return nullptr;
    }
    if (!opened || !read_preview()) return "uid_tqpsurchtype_readfail";
    // The link needs a start and an end column, so a table with one column is refused.
    if (preview_columns() < 2) return "uid_tqpsurchtype_colfail";
    return nullptr;
}

std::string tq_surch_wizard_model::type_page_text() const {
    kel_owned<kel_string> text(source_->describe(base_path_));
    std::string shown = wizard_utf8(text.get());
    // The columns are added once the source has a type; selection_text adds them regardless.
    if (source_->type() != 0) shown += columns_text();
    return shown;
}

// ==================================================================== ODBC page

tq_surch_wizard_model::odbc_fields tq_surch_wizard_model::shown_odbc_fields() {
    // A filled value of the source wins, while an empty one keeps what the user typed. A source
    // without a login therefore doesn't wipe the login entered before.
    const auto take = [](const kel_string* from, std::string& field) {
        const std::string text = wizard_utf8(from);
        if (!text.empty()) field = text;
    };
    take(source_->database(), odbc_.source);
    take(source_->login(), odbc_.login);
    take(source_->password(), odbc_.password);
    take(source_->select(), odbc_.request);
    // The default request appears when neither the source nor the user has supplied one.
    if (wizard_utf8(source_->select()).empty() && odbc_.request.empty()) odbc_.request = default_request;
    return odbc_;
}

const char* tq_surch_wizard_model::leave_odbc_page(bool forward) {
    // Dropped in both directions, since the fields may change before the page is left again.
    drop_preview();
    if (!forward) return nullptr;
    // Login and password may stay empty; the source name and the request may not.
    if (odbc_.source.empty() || odbc_.request.empty()) return "uid_tqpsurchodbc_invalid_param";
    const kel_owned<kel_string> database = wizard_string(odbc_.source);
    const kel_owned<kel_string> login = wizard_string(odbc_.login);
    const kel_owned<kel_string> password = wizard_string(odbc_.password);
    const kel_owned<kel_string> request = wizard_string(odbc_.request);
    // The null tests stand first, and the short-circuit keeps a failed string from being
    // dereferenced in the setters.
    if (!database || !login || !password || !request || !source_->set_database(database.get()) ||
        !source_->set_login(login.get()) || !source_->set_password(password.get()) ||
        !source_->set_select(request.get()))
        return "uid_tqpsurchodbc_cannotconnect";
    source_->set_type(static_cast<std::int32_t>(tq_surch_source::odbc));
    if (!source_->open_source()) return "uid_tqpsurchodbc_cannotconnect";
    // Opening and reading are refused with different texts, so the user can tell a failed
    // connection from a bad request.
    if (!read_preview()) return "err_odbc_bad_request";
    if (preview_columns() <= 1) return "uid_tqpsurchtype_colfail";
    const std::string connection = odbc_.source + odbc_.login + odbc_.password + odbc_.request;
    // Compared after the preview has succeeded. Passing the page again with unchanged fields keeps
    // the chosen columns; a different connection starts again at 1 and 2.
    if (connection != connection_) {
        connection_ = connection;
        start_column = 1;
        end_column = 2;
    }
    return nullptr;
}

// ==================================================================== sheet page

void tq_surch_wizard_model::select_sheet(const std::string& name) {
    // The preview goes first and the name is kept even if the sheet can't be read. The page then
    // shows an empty grid, and leave_sheet_page refuses to go forward.
    drop_preview();
    sheet_name_ = name;
    kel_owned<kel_string> sheet = wizard_string(name);
    if (sheet && source_->set_sheet_name(sheet.get())) (void)read_preview();
}

const char* tq_surch_wizard_model::leave_sheet_page(bool forward) const {
    if (forward && preview_columns() < 2) return "uid_tqpsurchtype_colfail";
    return nullptr;
}

// ==================================================================== sequence

tq_surch_page tq_surch_wizard_model::next(tq_surch_page page) {
    // Not const, because leaving the start page can also settle the end column.
    switch (page) {
        case tq_surch_page::type:
            if (chosen_ == tq_surch_source::excel) return tq_surch_page::sheet;
            if (chosen_ == tq_surch_source::odbc) return tq_surch_page::odbc;
            return tq_surch_page::start_column;
        case tq_surch_page::odbc:
        case tq_surch_page::sheet:
            return tq_surch_page::start_column;
        case tq_surch_page::start_column:
            // Without a preview there are no columns to choose from, so the sequence ends here.
            if (!has_preview()) return tq_surch_page::none;
            // With two columns, start 1 gives end 2 and start 2 gives end 1, so there is nothing
            // left to ask.
            if (preview_columns() == 2) {
                // The end page is never shown: its column is the other one.
                show_end_page();
                return tq_surch_page::none;
            }
            return tq_surch_page::end_column;
        default:
            return tq_surch_page::none;
    }
}

tq_surch_page tq_surch_wizard_model::previous(tq_surch_page page) const {
    switch (page) {
        case tq_surch_page::odbc:
        case tq_surch_page::sheet:
            return tq_surch_page::type;
        case tq_surch_page::start_column:
            // The way back from the start column follows the source kind, mirroring next().
            if (chosen_ == tq_surch_source::odbc) return tq_surch_page::odbc;
            if (chosen_ == tq_surch_source::excel) return tq_surch_page::sheet;
            return tq_surch_page::type;
        case tq_surch_page::end_column:
            return tq_surch_page::start_column;
        default:
            return tq_surch_page::none;
    }
}

// ==================================================================== preview

bool tq_surch_wizard_model::has_preview() const { return preview_ && preview_->count() > 0; }

std::uint32_t tq_surch_wizard_model::preview_columns() const { return preview_ ? preview_->count() : 0; }

std::uint32_t tq_surch_wizard_model::preview_rows() const {
    // The length of column 1 stands for the whole table; without columns there are 0 rows.
    const kel_array* first = preview_ && preview_->count() > 0 ? preview_->column(1) : nullptr;
    return first ? first->count() : 0;
}

std::string tq_surch_wizard_model::preview_cell(std::uint32_t row, std::uint32_t column) const {
    return preview_ ? wizard_utf8(preview_->get_string(row, column)) : std::string();
}

bool tq_surch_wizard_model::has_name_row() const {
    // For these two kinds grid_rows puts the source's column names above the data as an extra
    // first row. The grid's row numbers are then shifted by one, while its columns aren't.
    return chosen_ == tq_surch_source::dbase || chosen_ == tq_surch_source::odbc;
}

std::vector<std::vector<std::string>> tq_surch_wizard_model::grid_rows() const {
    std::vector<std::vector<std::string>> rows;
    const std::uint32_t columns = preview_columns();
    if (columns == 0) return rows;
    if (has_name_row()) {
        std::vector<std::string>& names = rows.emplace_back(columns);
        const kel_array* list = source_->source_column_names();
        // The name list may be null or shorter than the table. With 3 columns and 2 names the
        // third cell stays empty, so the row keeps its full width.
        for (std::uint32_t c = 1; c <= columns && list; ++c)
            if (c <= list->count()) names[c - 1] = wizard_utf8(list->get_string(c));
    }
    for (std::uint32_t r = 1; r <= preview_rows(); ++r) {
        std::vector<std::string>& row = rows.emplace_back(columns);
        for (std::uint32_t c = 1; c <= columns; ++c) row[c - 1] = preview_cell(r, c);
    }
    return rows;
}

// ==================================================================== columns

std::int32_t tq_surch_wizard_model::first_other(std::int32_t other) const { return other == 1 ? 2 : 1; }

void tq_surch_wizard_model::show_start_page() {
    const auto columns = static_cast<std::int32_t>(preview_columns());
    // Brings a stored column into the current table: 5 in a table of 3 columns becomes 1, and so
    // does 0.
    if (start_column <= 0 || start_column > columns) start_column = 1;
}

void tq_surch_wizard_model::show_end_page() {
    const auto columns = static_cast<std::int32_t>(preview_columns());
    // Keeps the end inside the table and different from the start. With start 1 and a stored end
    // of 7 in 4 columns, the end becomes 2. It relies on the start being in range already.
    if (end_column <= 0 || end_column > columns || end_column == start_column) end_column = first_other(start_column);
    if (columns == 2) end_column = first_other(start_column);
}

// Turns a grid column into a model column: 2 becomes 3, and -1 for no selection becomes 1.
void tq_surch_wizard_model::store_start(int selected) { start_column = selected >= 0 ? selected + 1 : 1; }

void tq_surch_wizard_model::store_end(int selected) {
    end_column = selected >= 0 ? selected + 1 : first_other(start_column);
    // The start column is hidden on the end page; it is never the end.
    if (end_column == start_column) end_column = first_other(start_column);
}

bool tq_surch_wizard_model::asks_identifier_question(std::uint32_t column) const {
    // Without map identifiers there is nothing to compare with, so no question arises. Otherwise
    // it is asked when the column holds none of them.
    if (map_id_count() == 0) return false;
    return !source_->column_has_known_id(map_ids_.get(), column);
}

std::string tq_surch_columns_text(std::int32_t start, std::int32_t end) {
    std::string text;
    // Columns of 0 or less are left out. For 1 and 2 the result is a dashed line, the start text
    // followed by 1, then the end text followed by 2; the dashes belong to the start part and
    // disappear with it.
    if (start > 0)
        text += "\n-----------------\n" + wizard_catalogue_text("uid_tqpsurchcol1_sel") + std::to_string(start);
    if (end > 0) text += "\n" + wizard_catalogue_text("uid_tqpsurchcol2_sel") + std::to_string(end);
    return text;
}

std::string tq_surch_wizard_model::columns_text() const { return tq_surch_columns_text(start_column, end_column); }

std::string tq_surch_wizard_model::selection_text() const {
    // The description comes as a new string owned here; a null one counts as empty, so the columns
    // are still shown.
    kel_owned<kel_string> text(source_->describe(base_path_));
    return wizard_utf8(text.get()) + columns_text();
}
