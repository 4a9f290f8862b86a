// The description itself: settings, the "data_import" tree, opening and
// closing each kind of source, the known-id check and the display text.
// The previews and the full read are in data_import_read.cpp.
#include "data/sources/data_import.h"

#include <shapefil.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/charsets/utf8_text.h"
#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "base/system/gdal_calls.h"
#include "base/text/charset_tables.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/excel/xls_file.h"
#include "data/sources/data_import_handles.h"
#include "data/sources/odbc_support.h"

namespace {

constexpr SQLULEN login_timeout_seconds = 5;

bool copy_text(kel_string* target, const kel_string* value) {
    if (!target) return false;
    // A null value is no failure by itself: it empties the target. from_tree relies on this for a
    // child without a string.
    if (!value || value->length() == 0) return target->set_text("", kel_charset_win);
    return target->assign(value);
}

bool is_named(const kel_data_tree* node, const char* name) {
    return node && node->name && node->name->equals_text(name, kel_charset_win);
}

// A list node with one child per array item, named by its position.
kel_data_tree* list_node(const char* name, kel_dt_type list_type, const kel_array* items) {
    // kel_owned frees the unfinished list on each early return, so a caller gets either the whole
    // list or null.
    kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
    if (!list) return nullptr;
    list->set_name(name);
    if (!list->set_list_type(list_type)) return nullptr;
    const std::uint32_t n = items ? items->count() : 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        if (!child) return nullptr;
        char position[16];
        std::snprintf(position, sizeof position, "%u", i);
        child->set_name(position);
        bool ok = false;
        switch (list_type) {
            case kel_dt_boolean_list:
                ok = child->set_boolean(items->get_char(i) != 0 ? 1 : 0);
                break;
            case kel_dt_integer_list:
                ok = child->set_integer(items->get_int(i));
                break;
            default: {
                kel_owned<kel_string> empty = kel_make<kel_string>();
                const kel_string* text = items->get_string(i);
                ok = empty && child->set_string(text ? text : empty.get());
                break;
            }
        }
        if (!ok || !list->add_child(child.get())) return nullptr;
        // add_child took the child over, so the local owner must let go; on failure it still owns
        // the child and frees it.
        child.release();
    }
    return list.release();
}

}  // namespace

// ------------------------------------------------------------ construction

kel_data_import::kel_data_import() {
    handles_.reset(new (std::nothrow) source_handles);
    if (handles_) handles_->text = kel_make<kel_ascii_rw>();
    data_ = kel_make<kel_array_set>();
    states_ = kel_make<kel_array_set>();
    path_ = kel_make<kel_path>();
    sheet_name_ = kel_make<kel_string>();
    login_ = kel_make<kel_string>();
    password_ = kel_make<kel_string>();
    select_ = kel_make<kel_string>();
    database_ = kel_make<kel_string>();
    selected_ = kel_make<kel_array>();
    column_types_ = kel_make<kel_array>();
    column_labels_ = kel_make<kel_array>();
    source_to_table_ = kel_make<kel_array>();
    table_to_source_ = kel_make<kel_array>();
    sheet_names_ = kel_make<kel_array>();
    column_names_ = kel_make<kel_array>();
    // The setters and open_source use these members without testing them, so an object with valid
    // false must not be used further.
    if (!handles_ || !handles_->text || !data_ || !states_ || !path_ || !sheet_name_ || !login_ || !password_ ||
        !select_ || !database_ || !selected_ || !column_types_ || !column_labels_ || !source_to_table_ ||
        !table_to_source_ || !sheet_names_ || !column_names_)
        valid = false;
}

kel_data_import::~kel_data_import() {
    if (handles_) close_source();
}

// ---------------------------------------------------------------- settings

bool kel_data_import::set_path(const kel_path* path) { return path && path_->assign(path); }
// These setters take null as an empty text, while set_path refuses a null path. They do not touch
// a source already open: path, database and login are read when open_source runs.
bool kel_data_import::set_sheet_name(const kel_string* name) { return copy_text(sheet_name_.get(), name); }
bool kel_data_import::set_login(const kel_string* login) { return copy_text(login_.get(), login); }
bool kel_data_import::set_password(const kel_string* password) { return copy_text(password_.get(), password); }
bool kel_data_import::set_select(const kel_string* request) { return copy_text(select_.get(), request); }
bool kel_data_import::set_database(const kel_string* name) { return copy_text(database_.get(), name); }

// Stores the flags and numbers the chosen columns from 1 in both directions. Flags 1, 0, 1 give
// source_to_table_ 1 for column 1 and 2 for column 3, and table_to_source_ 1 and 3. Without flags,
// the selection and both maps end up empty.
bool kel_data_import::set_column_selection(const kel_array* flags) {
    source_to_table_->clear();
    table_to_source_->clear();
    if (!flags || flags->count() == 0) {
        selected_->clear();
        return true;
    }
    if (flags != selected_.get() && !selected_->assign(*flags)) return false;
    std::int32_t counter = 1;
    for (std::uint32_t i = 1; i <= selected_->count(); ++i) {
        if (selected_->get_char(i) == 0) continue;
        // The two maps must stay inverse to each other. counter moves on after both are written,
        // so the chosen columns are numbered without gaps; a failure returns with the maps partly
        // filled.
        if (!source_to_table_->set_int(i, counter) ||
            !table_to_source_->set_int(static_cast<std::uint32_t>(counter), static_cast<std::int32_t>(i)))
            return false;
        ++counter;
    }
    return true;
}

bool kel_data_import::set_column_types(const kel_array* types) {
    if (!types || types->count() == 0) {
        column_types_->clear();
        return true;
    }
    return types == column_types_.get() || column_types_->assign(*types);
}

// ----------------------------------------------------------- the data tree

kel_data_tree* kel_data_import::to_tree() const {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name("data_import");
    // The names and types here must match those from_tree asks for, as it stops at the first child
    // it cannot find. The && chain skips the remaining settings after a failure.
    bool ok = root->set_list_type(kel_dt_untyped_list) && root->set_child_integer("type", type_) &&
              root->set_child_path("path", path_.get()) && root->set_child_string("sheet_name", sheet_name_.get()) &&
              root->set_child_string("login", login_.get()) && root->set_child_string("passwd", password_.get()) &&
              root->set_child_string("select", select_.get()) && root->set_child_string("database", database_.get()) &&
              root->set_child_boolean("has_header", has_header_ ? 1 : 0) &&
              root->set_child_boolean("is_matrix", is_matrix_ ? 1 : 0) &&
              root->set_child_character("sep_char", separator_) &&
              root->set_child_integer("read_charset", read_charset_) && root->set_child_integer("colid", id_column_);
    const struct {
        const char* name;
        kel_dt_type type;
        const kel_array* items;
    } lists[] = {{"colnb", kel_dt_boolean_list, selected_.get()},
                 {"coltype", kel_dt_integer_list, column_types_.get()},
                 {"collabel", kel_dt_string_list, column_labels_.get()}};
    for (const auto& list : lists) {
        if (!ok) break;
        kel_data_tree* node = list_node(list.name, list.type, list.items);
        ok = node && root->add_child(node);
        if (!ok && node) kel_object::discard(node);
    }
    return ok ? root.release() : nullptr;
}

// Resets first, so a tree of another name or type leaves the defaults. Reading then follows a
// fixed order and ends without a report at the first missing or mistyped child: without
// "sep_char", the type, path, texts and two flags are kept, while the separator and all later
// values stay at their defaults.
void kel_data_import::from_tree(kel_data_tree* tree) {
    reset();
    if (!tree || !is_named(tree, "data_import") || !tree->is_type(kel_dt_untyped_list)) return;

    kel_data_tree* node = kel_dt_typed_child(tree, "type", kel_dt_integer);
    if (!node) return;
    type_ = node->get_integer();
    if (!(node = kel_dt_typed_child(tree, "path", kel_dt_path))) return;
    if (kel_path* path = node->path_value(); path && !path_->assign(path)) return;

    const struct {
        const char* name;
        kel_string* target;
    } texts[] = {{"sheet_name", sheet_name_.get()},
                 {"login", login_.get()},
                 {"passwd", password_.get()},
                 {"select", select_.get()},
                 {"database", database_.get()}};
    for (const auto& text : texts) {
        if (!(node = kel_dt_typed_child(tree, text.name, kel_dt_string))) return;
        copy_text(text.target, node->get_string());
    }
    if (!(node = kel_dt_typed_child(tree, "has_header", kel_dt_boolean))) return;
    has_header_ = node->get_boolean() != 0;
    if (!(node = kel_dt_typed_child(tree, "is_matrix", kel_dt_boolean))) return;
    is_matrix_ = node->get_boolean() != 0;
    if (!(node = kel_dt_typed_child(tree, "sep_char", kel_dt_character))) return;
    separator_ = node->get_character();
    if (!(node = kel_dt_typed_child(tree, "read_charset", kel_dt_integer))) return;
    read_charset_ = static_cast<std::int16_t>(node->get_integer());
    if (!(node = kel_dt_typed_child(tree, "colid", kel_dt_integer))) return;
    id_column_ = static_cast<std::uint16_t>(node->get_integer());

    // List entries count by their position; an entry of another type than
    // the list's counts as 0 or an empty text.
    if (!(node = kel_dt_typed_child(tree, "colnb", kel_dt_boolean_list))) return;
    {
        // The flags go through set_column_selection, not straight into selected_, so that the two
        // column maps are rebuilt with them.
        kel_owned<kel_array> flags = kel_make<kel_array>();
        if (!flags) return;
        for (std::uint32_t i = 1; i <= node->child_count(); ++i) {
            const kel_data_tree* entry = node->child_at(i);
            if (!flags->set_char(i, entry->is_type(kel_dt_boolean) && entry->get_boolean() != 0 ? 1 : 0)) return;
        }
        if (!set_column_selection(flags.get())) return;
    }
    if (!(node = kel_dt_typed_child(tree, "coltype", kel_dt_integer_list))) return;
    for (std::uint32_t i = 1; i <= node->child_count(); ++i) {
        const kel_data_tree* entry = node->child_at(i);
        if (!column_types_->set_int(i, entry->is_type(kel_dt_integer) ? entry->get_integer() : 0)) return;
    }
    if (!(node = kel_dt_typed_child(tree, "collabel", kel_dt_string_list))) return;
    for (std::uint32_t i = 1; i <= node->child_count(); ++i) {
        kel_data_tree* entry = node->child_at(i);
        kel_string* text = entry->is_type(kel_dt_string) ? entry->get_string() : nullptr;
        const bool stored =
            text ? column_labels_->set_string_copy(i, text) : column_labels_->set_text(i, "", kel_charset_win);
        if (!stored) return;
    }
}

// Puts the settings back to their defaults and closes an open source. The cells, states and names
// already read stay; clear() empties those and leaves the settings.
void kel_data_import::reset() {
    close_source();
    type_ = 0;
    if (kel_owned<kel_path> root = kel_make<kel_path>()) path_ = std::move(root);
    for (kel_string* text : {sheet_name_.get(), login_.get(), password_.get(), select_.get(), database_.get()})
        text->set_text("", kel_charset_win);
    selected_->clear();
    column_types_->clear();
    column_labels_->clear();
    source_to_table_->clear();
    table_to_source_->clear();
    has_header_ = false;
    is_matrix_ = false;
    separator_ = 9;
    read_charset_ = kel_charset_win;
    id_column_ = 0;
}

void kel_data_import::clear() {
    if (!handles_) return;
    close_source();
    empty_results();
    sheet_names_->clear();
}

// Leaves sheet_names_ alone, because open_excel fills them on opening and not during a read;
// open_source and clear() empty them separately.
void kel_data_import::empty_results() {
    data_->clear();
    states_->clear();
    column_names_->clear();
}

// ---------------------------------------------------------- kinds of source

const kel_data_import::source_kind* kel_data_import::kind_of(std::int32_t type) {
    // Each entry holds a type and its open, close, preview and full read functions. The table is
    // static, so the returned pointer stays valid. The preview can be null and must be tested
    // before a call.
    static constexpr source_kind kinds[] = {
        {kel_source_type::text, &kel_data_import::open_text, &kel_data_import::close_text,
         &kel_data_import::read_first_text_rows, &kel_data_import::read_selected_text},
        {kel_source_type::dbase, &kel_data_import::open_dbase, &kel_data_import::close_dbase,
         &kel_data_import::read_first_dbf_rows, &kel_data_import::read_selected_dbase},
        {kel_source_type::odbc, &kel_data_import::odbc_connect, &kel_data_import::odbc_disconnect,
         &kel_data_import::read_first_odbc_rows, &kel_data_import::read_selected_odbc},
        {kel_source_type::excel, &kel_data_import::open_excel, &kel_data_import::close_excel,
         &kel_data_import::read_first_xls_rows, &kel_data_import::read_selected_excel},
        // A MapInfo table has no preview.
        {kel_source_type::mapinfo, &kel_data_import::open_mapinfo, &kel_data_import::close_mapinfo, nullptr,
         &kel_data_import::read_selected_mapinfo},
    };
    for (const source_kind& kind : kinds)
        if (static_cast<std::int32_t>(kind.type) == type) return &kind;
    return nullptr;
}

// ----------------------------------------------------------- open and close

bool kel_data_import::open_source() {
    // The old source and its results go first, so a failed open does not leave earlier data
    // behind.
    close_source();
    empty_results();
    sheet_names_->clear();
    const source_kind* kind = kind_of(type_);
    // An open function that fails must release what it took, because open_ then stays false and
    // close_source will not call the matching close.
    const bool ok = kind && (this->*kind->open)();
    open_ = ok;
    opened_type_ = ok ? type_ : 0;
    return ok;
}

void kel_data_import::close_source() {
    if (!open_) return;
    // Chosen by opened_type_ and not type_: a source opened as dBASE must be closed by close_dbase
    // even if the type has been set to Excel since.
    if (const source_kind* kind = kind_of(opened_type_)) (this->*kind->close)();
    open_ = false;
    opened_type_ = 0;
}

// False after the type is changed on an open source, because the handles then belong to the other
// kind; open_source has to run again first.
bool kel_data_import::reading_allowed() const { return open_ && opened_type_ == type_; }

bool kel_data_import::open_text() { return handles_->text->open_read(path_.get()); }

// A file open for reading: closing has nothing to report.
void kel_data_import::close_text() { (void)handles_->text->close(); }

void kel_data_import::close_dbase() {
    if (handles_->dbase) DBFClose(static_cast<DBFHandle>(handles_->dbase));
    handles_->dbase = nullptr;
}

void kel_data_import::close_excel() {
    if (handles_->workbook) handles_->workbook->close();
}

void kel_data_import::close_mapinfo() {
    if (handles_->mapinfo) kel_gdal()->GDALClose(static_cast<GDALDatasetH>(handles_->mapinfo));
    handles_->mapinfo = nullptr;
}

bool kel_data_import::open_dbase() {
    const char* name = path_->get_native_text();
    if (!name) return false;
    source_handles& h = *handles_;
    // The codec is made at the first dBASE open and kept for later ones.
    if (!h.dbase_texts) h.dbase_texts.reset(new (std::nothrow) kel_dbf_codec);
    if (!h.dbase_texts) return false;
    h.dbase = DBFOpen(name, "rb");
    if (!h.dbase) return false;
    // shapelib gives the ".cpg" text when there is one, else "LDID/<byte>".
    int code_page = 0;
    if (const char* named = DBFGetCodePage(static_cast<DBFHandle>(h.dbase))) {
        // For "LDID/87" the five characters of the prefix are skipped and 87 goes to the lookup by
        // driver byte; other text is looked up as a code page name.
        if (std::strncmp(named, "LDID/", 5) == 0)
            code_page = kel_dbf_code_page_of_driver(static_cast<std::uint8_t>(std::atoi(named + 5)));
        else
            code_page = kel_dbf_code_page_of_cpg(named, std::strlen(named));
    }
    // code_page is 0 when the file names none or the lookup gives none, and the default then
    // applies. Setting it on each open replaces the page of an earlier file.
    h.dbase_texts->set_code_page(code_page != 0 ? code_page : kel_code_page_default);
    return true;
}

bool kel_data_import::odbc_connect() {
    // Nothing is tried without a database name and a request. The request is not run here: this
    // opens the connection and a statement for it.
    if (database_->length() == 0 || select_->length() == 0) return false;
    source_handles& h = *handles_;
    // Environment, connection and statement are made in this order, since each needs the one
    // before. ok carries the first failure past the later steps to the cleanup at the end, which
    // frees the handles that are not null.
    bool ok = kel_odbc::succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.environment));
    if (!ok) h.environment = nullptr;
    // ODBC wants the version declared before a connection is allocated from the environment.
    ok = ok && kel_odbc::succeeded(
                   SQLSetEnvAttr(h.environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    if (ok && !kel_odbc::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, h.environment, &h.connection))) {
        h.connection = nullptr;
        ok = false;
    }
    bool connected = false;
    // The login timeout has to be set before SQLConnect. Its result is ignored, so a driver that
    // refuses it still gets its try at connecting.
    if (ok) {
        (void)SQLSetConnectAttr(h.connection, SQL_ATTR_LOGIN_TIMEOUT,
                                reinterpret_cast<SQLPOINTER>(login_timeout_seconds), 0);
        // SQLConnect takes pointers to non-const characters, so it gets local strings, which live
        // until the call returns.
        std::string name = kel_utf8_of(database_.get());
        std::string login = kel_utf8_of(login_.get());
        std::string password = kel_utf8_of(password_.get());
        connected = kel_odbc::succeeded(
            SQLConnect(h.connection, reinterpret_cast<SQLCHAR*>(name.data()), static_cast<SQLSMALLINT>(name.size()),
                       reinterpret_cast<SQLCHAR*>(login.data()), static_cast<SQLSMALLINT>(login.size()),
                       reinterpret_cast<SQLCHAR*>(password.data()), static_cast<SQLSMALLINT>(password.size())));
        ok = connected;
    }
    if (ok && !kel_odbc::succeeded(SQLAllocHandle(SQL_HANDLE_STMT, h.connection, &h.statement))) {
        h.statement = nullptr;
        ok = false;
    }
    if (ok) return true;
    // connected is kept apart from ok for this case: the statement failed but the connection
    // stands. It must be disconnected before its handle is freed, and the environment goes last.
    if (connected) SQLDisconnect(h.connection);
    if (h.statement) SQLFreeHandle(SQL_HANDLE_STMT, h.statement);
    if (h.connection) SQLFreeHandle(SQL_HANDLE_DBC, h.connection);
    if (h.environment) SQLFreeHandle(SQL_HANDLE_ENV, h.environment);
    h.statement = h.connection = h.environment = nullptr;
    return false;
}

void kel_data_import::odbc_disconnect() {
    // Frees in the reverse order of odbc_connect. The handles are set to null so that a later pass
    // finds nothing to free.
    source_handles& h = *handles_;
    if (h.statement) SQLFreeHandle(SQL_HANDLE_STMT, h.statement);
    if (h.connection) {
        SQLDisconnect(h.connection);
        SQLFreeHandle(SQL_HANDLE_DBC, h.connection);
    }
    if (h.environment) SQLFreeHandle(SQL_HANDLE_ENV, h.environment);
    h.statement = h.connection = h.environment = nullptr;
}

bool kel_data_import::open_excel() {
    source_handles& h = *handles_;
    if (!h.workbook) h.workbook.reset(new (std::nothrow) xls_workbook);
    const char* name = path_->get_native_text();
    if (!h.workbook || !name || !h.workbook->open(name)) return false;
    // The names of the sheets that have one, in workbook order.
    std::uint32_t n = 0;
    for (std::int32_t slot = 0; slot <= h.workbook->last_slot_index(); ++slot) {
        const xls_sheet* sheet = h.workbook->sheet(slot);
        // n grows just for sheets that are stored, so the names have no gaps: with slot 1 empty,
        // slots 0 and 2 become names 1 and 2. A position in sheet_names_ is therefore not a slot
        // number.
        if (!sheet || sheet->name().bytes.empty()) continue;
        kel_string* name_text = kel_create<kel_string>();
        // set_string takes the name over when it succeeds; otherwise it is discarded here. The
        // workbook is closed as well, since close_source will not do it after a failed open.
        if (!name_text || !xls_text_to_string(sheet->name(), name_text) || !sheet_names_->set_string(++n, name_text)) {
            if (name_text) kel_object::discard(name_text);
            h.workbook->close();
            sheet_names_->clear();
            return false;
        }
    }
    return true;
}

bool kel_data_import::open_mapinfo() {
    const char* name = path_->get_native_text();
    const kel_gdal_calls* gdal = name ? kel_gdal() : nullptr;
    if (!gdal) return false;
    // Failure is reported by the return value, so GDAL's own messages are silenced during the
    // attempt. The handler is taken off before the result is tested, so both outcomes leave the
    // handler stack as it was.
    gdal->CPLPushErrorHandler(gdal->CPLQuietErrorHandler);
    GDALDatasetH dataset = kel_gdal_open_mapinfo(*gdal, name);
    gdal->CPLPopErrorHandler();
    if (!dataset) return false;
    handles_->mapinfo = dataset;
    return true;
}

// ------------------------------------------------------------------ id keys

kel_string* kel_data_import::make_id_key(const kel_string* text, bool trim) {
    // Returns a new string for the caller to own. A null text gives an empty key, while a null
    // result means that the key could not be made.
    kel_string* key = kel_create<kel_string>();
    if (!key || !text) return key;
    const std::uint32_t minus = text->find_code_unit('-', kel_charset_unicode, 1);
    // The key is the part before the first dash: "12-Paris" has it at 3 and gives "12". A dash in
    // first place, as in "-5", does not count, and the text is kept whole.
    const bool ok = minus >= 2 ? key->assign_substring(text, 1, minus - 1) : key->assign(text);
    if (!ok && text->length() > 0) {
        kel_object::discard(key);
        return nullptr;
    }
    // Trimming follows the cut, so for "12 - Paris" the space before the dash goes as well.
    if (trim) key->trim();
    kel_prefer_system_charset(key);
    return key;
}

// Looks through cells already read into data_ and stops at the first one whose key is in ids; with
// 12 known, the cells "x" and "12-a" give true. A null table, a missing column or one that holds
// no texts gives false.
bool kel_data_import::column_has_known_id(const kel_hash_table* ids, std::uint32_t column) const {
    if (!ids) return false;
    const kel_array* cells = data_->column(column);
    if (!cells || cells->get_type() != kel_array::type_string) return false;
    for (std::uint32_t row = 1; row <= cells->count(); ++row) {
        const kel_string* text = cells->get_string(row);
        if (!text) continue;
        kel_owned<kel_string> key(make_id_key(text, false));
        if (key && ids->get_object_key(key.get())) return true;
    }
    return false;
}

// ------------------------------------------------------------ display text

kel_string* kel_data_import::describe(const kel_path* base_folder) const {
    // The caller owns the returned text. A label or path that cannot be had is left out, so null
    // is returned just when this first string cannot be made.
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text) return nullptr;
    auto append_label = [&](const char* key) {
        const kel_string* label = kel_message_text(key);
        if (label) text->append(label);
    };
    auto append_utf8 = [&](const char* utf8) {
        kel_owned<kel_string> part = kel_make<kel_string>();
        if (part && utf8 && part->set_utf8(utf8)) {
            kel_prefer_system_charset(part.get());
            // When the charsets differ, the text gathered so far is turned into Unicode, which can
            // hold both pieces.
            if (part->charset_id() != text->charset_id()) text->convert_to_charset(kel_charset_unicode);
            text->append(part.get());
        }
    };
    auto append_text = [&](const kel_string* part) {
        if (!part || part->length() == 0) return;
        if (part->charset_id() != text->charset_id() && part->charset_id() == kel_charset_unicode)
            text->convert_to_charset(kel_charset_unicode);
        text->append(part);
    };

    // The file, relative to the base folder when it lies within it.
    if (path_->get_component_count() > 0) {
        kel_owned<kel_path> relative;
        // For the base folder /data and the file /data/in/a.txt, the label is followed by "...  "
        // and the path from the folder on, in/a.txt. A relative path without components falls back
        // to the full one.
        if (base_folder && path_->is_within(base_folder)) relative.reset(base_folder->relative_path_to(path_.get()));
        if (relative && relative->get_component_count() > 0) {
            append_label("datimp_file_lab");
            text->append_text("...  ", kel_charset_win);
            append_utf8(relative->get_native_text());
        } else if (const char* native = path_->get_native_text(); native && *native) {
            append_label("datimp_file_lab");
            append_utf8(native);
        }
    }
    if (type_ == static_cast<std::int32_t>(kel_source_type::odbc)) {
        // A database has no file to show; this drops the file line that a path left from other
        // settings may have added above.
        text->set_text("", kel_charset_win);
        append_label("datimp_odbc_database_lab");
        append_text(database_.get());
        text->append_char('\n', kel_charset_win);
        append_label("datimp_odbc_login_lab");
        append_text(login_.get());
        text->append_char('\n', kel_charset_win);
        append_label("datimp_odbc_select_lab");
        append_text(select_.get());
    } else if (type_ == static_cast<std::int32_t>(kel_source_type::excel)) {
        text->append_char('\n', kel_charset_win);
        append_label("datimp_xls_sheet_lab");
        append_text(sheet_name_.get());
    }
    kel_prefer_system_charset(text.get());
    return text.release();
}
