/*
 * Gives each object of the parent's map a value, class, text or media path, or fills a matrix of
 * object pairs, from a data file, a workbook sheet, an ODBC query, a partner database or the
 * module's own table. compute() drives it: for a linked source it empties the outputs, takes the
 * map from the parent, lets that source's reader gather rows of identifier and value, and joins
 * them to the map's identifiers. The join fills the output arrays and leaves its counts in
 * last_join_, which report_join() turns into notes or errors for files, workbooks and ODBC. The
 * four link flags choose the source, and the code keeps at most one of them set. The joins refuse
 * to run without a map or over outputs that are already filled, so clearing and taking the map
 * must come first.
 */
#include "modules/input/dat/mod_dat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "data/excel/xls_file.h"
#include "data/sources/dbf_file.h"
#include "data/sources/sql_client.h"
#include "data/sources/table_values.h"
#include "data/sources/txt_file.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/dat/dat_pairs.h"
#include "modules/input/dat/dat_support.h"
#include "modules/input/dat/datcol_model.h"
#include "modules/input/partner/partner_link.h"

using namespace tq_dat;

namespace {

// 24 x 24: a small table with a header row.
const char* const dat_icon[] = {
    "24 24 3 1",
    ". c None",
    "# c #303030",
    "o c #8CB4E0",
    "........................",
    "........................",
    "..####################..",
    "..#oooooooooooooooooo#..",
    "..#oooooooooooooooooo#..",
    "..####################..",
    "..#......#.....#.....#..",
    "..#......#.....#.....#..",
    "..####################..",
    "..#......#.....#.....#..",
    "..#......#.....#.....#..",
    "..####################..",
    "..#......#.....#.....#..",
    "..#......#.....#.....#..",
    "..####################..",
    "..#......#.....#.....#..",
    "..#......#.....#.....#..",
    "..####################..",
    "..#......#.....#.....#..",
    "..#......#.....#.....#..",
    "..####################..",
    "........................",
    "........................",
    "........................",
};

// The output types this module can produce. set_output_type() turns any other type into none, and
// the switches over the type in has_no_data(), reader_kind() and make_item_arrays() have a branch
// for each type listed here, so a new type must be added in all of them.
bool accepted_type(dg_data_type t) {
    return t == dg_data_type::numeric || t == dg_data_type::text || t == dg_data_type::quantified ||
           t == dg_data_type::qualitative || t == dg_data_type::numeric_matrix ||
           t == dg_data_type::quantified_matrix || is_media_type(t);
}

// An identifier that reads as a pair "A>B": a '>' with text on each side.
bool is_pair_key(std::string_view id) {
    // Only the first '>' is looked at. "A>B" gives at = 1 in a size of 3 and passes; ">B" fails
    // because at is 0, and "A>" fails because at + 1 equals the size of 2.
    const std::size_t at = id.find('>');
    return at != std::string_view::npos && at > 0 && at + 1 < id.size();
}

}  // namespace

// Starts as a numeric, editable module with no source linked. Both source paths begin as the
// current directory plus the module's default name, and a failed path or name allocation is
// recorded in `valid` rather than thrown.
tq_mod_dat::tq_mod_dat(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::data, dg_module_type::none);
    // The output arrays are allocated by this module, so it owns them.
    values_owned = matrix_owned = classes_owned = class_matrix_owned = texts_owned = media_owned = unavailable_owned =
        true;
    // The map belongs to the parent and is only passed on, so it must not be released with this
    // module's outputs.
    map_owned = false;
    base_path_.reset(kel_get_current_directory());
    path_.reset(kel_new_copy(base_path_.get()));
    if (path_) (void)path_->append_component(catalogue_text("mod_dat_key"));
    xls_path_.reset(kel_new_copy(path_.get()));
    value_type = dg_code(dg_data_type::numeric);
    set_editable(true);
    if (!base_path_ || !path_ || !xls_path_) valid = false;
    // Named after its kind until a file or a source names it.
    if (!set_name(catalogue_text("mod_dat_key"))) valid = false;
}

tq_mod_dat::~tq_mod_dat() = default;

// One map goes in and nothing else. The call is qualified with dg_mod_gen to set the type
// directly, past the override below, which would refuse once the module has children and would
// also touch the sheet.
void tq_mod_dat::declare_ports() {
    tq_mod_gen::declare_ports();
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
    // A type of none, left by a refused type, falls back to numeric so that the output port has a
    // type.
    dg_mod_gen::set_output_type(output_type() != dg_data_type::none ? output_type() : dg_data_type::numeric);
}

// Sets the type, its code in value_type and the sheet's matrix view together, so that the three
// agree. An unsupported type is stored as none.
void tq_mod_dat::set_output_type(dg_data_type type) {
    // Once children are attached the type is frozen, since they were connected to an output of the
    // present type. The call then changes nothing and says nothing.
    if (child_count() > 0) return;
    const dg_data_type t = accepted_type(type) ? type : dg_data_type::none;
    dg_mod_gen::set_output_type(t);
    value_type = dg_code(t);
    show_matrix_in_sheet(is_matrix_type(t), true);
}

const char* const* tq_mod_dat::icon_picture() { return dat_icon; }

// ---- parameters

void tq_mod_dat::set_file_path(const kel_path* path, bool absolute, const kel_path* base) {
    // The file path and the workbook path each have their own absolute flag but share base_path_,
    // so a change of base also moves where the other path resolves when that one is relative.
    set_located_path(path_, absolute_, base_path_, path, absolute, base);
}

void tq_mod_dat::set_workbook_path(const kel_path* path, bool absolute, const kel_path* base) {
    set_located_path(xls_path_, absolute_xls_, base_path_, path, absolute, base);
}

void tq_mod_dat::set_base_path_if_relative(const kel_path* folder) {
    // The base counts as soon as one of the two paths is relative, even if the linked one is
    // absolute. With both absolute, or a null folder, the old base stays.
    if (folder && (!absolute_ || !absolute_xls_)) base_path_.reset(kel_new_copy(folder));
}

// Setting one link clears the other three, which keeps source() unambiguous. Passing false
// therefore leaves the module without any source, on its own table. A module linked to a text or
// dBase file stays editable, unlike the other three links.
void tq_mod_dat::link_to_file(bool on) {
    linked_file_ = on;
    linked_xls_ = linked_4d_ = linked_odbc_ = false;
    set_editable(true);
}

// The values of a linked workbook are read-only here, so editing is switched off with the link and
// comes back when the link is dropped. The ODBC and partner links below follow the same rule.
void tq_mod_dat::link_to_workbook(bool on) {
    linked_xls_ = on;
    linked_file_ = linked_4d_ = linked_odbc_ = false;
    set_editable(!on);
}

void tq_mod_dat::link_to_odbc(bool on) {
    linked_odbc_ = on;
    linked_file_ = linked_xls_ = linked_4d_ = false;
    set_editable(!on);
}

void tq_mod_dat::link_to_partner(bool on) {
    linked_4d_ = on;
    linked_file_ = linked_xls_ = linked_odbc_ = false;
    set_editable(!on);
}

// Reads the four flags in a fixed order. The order matters only if two were set at once, which the
// link methods prevent and load_parameters() undoes.
tq_dat_source tq_mod_dat::source() const {
    if (linked_file_) return tq_dat_source::file;
    if (linked_xls_) return tq_dat_source::workbook;
    if (linked_4d_) return tq_dat_source::partner;
    if (linked_odbc_) return tq_dat_source::odbc;
    return tq_dat_source::none;
}

// Gives a new path that the caller owns, or null when the source is not a file or workbook, or
// when a relative path has no base to resolve against.
kel_path* tq_mod_dat::get_source_path() const {
    const kel_path* p = linked_file_ ? path_.get() : linked_xls_ ? xls_path_.get() : nullptr;
    const bool absolute = linked_file_ ? absolute_ : absolute_xls_;
    if (!p) return nullptr;
    // An absolute path is copied as it stands; a relative one is resolved against base_path_, so
    // moving the base folder moves the source with it.
    if (absolute) return kel_new_copy(p);
    return base_path_ ? base_path_->resolve(p) : nullptr;
}

// Links a file by absolute path in one call. A null path leaves everything as it was, and the type
// is still subject to set_output_type(), so it does not change on a module that has children.
void tq_mod_dat::link_data_file(const kel_path* path, dg_data_type type) {
    if (!path) return;
    set_file_path(path, true, nullptr);
    link_to_file(true);
    set_output_type(type);
}

// Adds the checks that get_source_path() leaves out: a path that cannot be built is noted here,
// and the helper then takes over the path and reports on this module if it does not name a regular
// file. The caller owns the result.
kel_path* tq_mod_dat::resolve_source_path() {
    if (!linked_file_ && !linked_xls_) return nullptr;
    kel_owned<kel_path> p(get_source_path());
    if (!p) {
        add_detail_line("bad_path_specif");
        return nullptr;
    }
    return regular_file_or_report(std::move(p), *this);
}

// While automatic naming is on and a source is linked, auto_name() would overwrite a name given by
// hand, so renaming is refused. A module on its own table can be renamed in either case.
bool tq_mod_dat::can_rename() { return !(auto_naming && source() != tq_dat_source::none); }

// Builds the whole parameter tree or nothing: `ok` is carried through each step, later steps are
// skipped after a failure, and the unfinished tree is discarded at the end. load_parameters()
// reads the same keys, so a key changed here must change there too.
kel_data_tree* tq_mod_dat::save_parameters() {
    kel_data_tree* root = tq_mod_gen::save_parameters();
    if (!root) return nullptr;
    kel_owned<kel_string> empty = kel_make<kel_string>();
    // Text fields that were never set are written as empty strings, so their keys are present in
    // each saved tree.
    auto text_or_empty = [&](const kel_owned<kel_string>& s) { return s ? s.get() : empty.get(); };
    bool ok =
        empty && root->set_child_path("path", path_.get()) && root->set_child_boolean("absolute", absolute_) &&
        root->set_child_path("base_path", base_path_.get()) && root->set_child_boolean("auto_name", auto_naming) &&
        root->set_child_boolean("linked_to_file", linked_file_) && root->set_child_integer("column_nb", column_nb) &&
        root->set_child_boolean("squared_matrix", squared_matrix) &&
        root->set_child_boolean("has_header", has_header) &&
        root->set_child_integer("output_type", dg_code(output_type()));
    if (ok) {
        kel_data_tree* list = nullptr;
        // Only a module on its own table saves its values. With a linked source an empty list is
        // written in the same place, because the values are read again from the source at the next
        // compute.
        if (source() == tq_dat_source::none) {
            list = table_to_tree();
        } else {
            list = kel_create<kel_data_tree>();
            if (list && !list->set_list_type(kel_dt_untyped_list)) {
                kel_object::discard(list);
                list = nullptr;
            }
        }
        ok = list != nullptr;
        if (ok) {
            list->set_name("data_list");
            ok = root->add_child(list) != nullptr;
            // The root owns the list only once add_child has succeeded; until then it has to be
            // discarded here.
            if (!ok) kel_object::discard(list);
        }
    }
    if (ok) {
        kel_data_tree* qualities = root->child_for("qualities");
        ok = qualities && qualities->set_list_type(kel_dt_string_list);
        // The names of the classes are kept only for a qualitative output, in class order: entry i
        // names class i + 1. For other types the list is written but stays empty.
        if (ok && output_type() == dg_data_type::qualitative && output_texts) {
            for (std::uint32_t i = 0; ok && i < text_count; ++i) {
                kel_owned<kel_data_tree> item = kel_make<kel_data_tree>();
                ok = item && item->set_string(output_texts[i] ? output_texts[i] : empty.get()) &&
                     qualities->add_child(item.get());
                // The tree has taken the item over, so the local owner lets go of it; otherwise
                // the item would be destroyed twice.
                if (ok) (void)item.release();
            }
        }
    }
    ok = ok && root->set_child_boolean("linked_to_xls", linked_xls_) &&
         root->set_child_path("xls_path", xls_path_.get()) && root->set_child_boolean("absolute_xls", absolute_xls_) &&
         root->set_child_integer("xls_col_id", xls_col_id) && root->set_child_integer("xls_col_data", xls_col_data);
    if (ok) {
        kel_data_tree* sheets = root->child_for("xls_sheets");
        ok = sheets && sheets->set_list_type(kel_dt_string_list);
        for (std::size_t i = 0; ok && i < xls_sheets.size(); ++i) {
            kel_owned<kel_data_tree> item = kel_make<kel_data_tree>();
            ok = item && item->set_text(xls_sheets[i].c_str(), kel_charset_unicode) && sheets->add_child(item.get());
            if (ok) (void)item.release();
        }
    }
    kel_owned<kel_string> request_text = kel_make<kel_string>();
    // A module that never had a query saves the default text from the catalogue instead of an
    // empty one.
    if (request_text) (void)request_text->assign(request ? request.get() : catalogue_text("request_text"));
    ok = ok && request_text && root->set_child_text("xls_sheet_name", xls_sheet_name.c_str(), kel_charset_unicode) &&
         root->set_child_boolean("xls_squared_matrix", xls_squared_matrix) &&
         root->set_child_boolean("xls_has_header", xls_has_header) &&
         root->set_child_boolean("linked_to_4d", linked_4d_) &&
         root->set_child_string("table_name", text_or_empty(table_name)) &&
         root->set_child_string("data_name", text_or_empty(data_name)) &&
         root->set_child_string("key_name", text_or_empty(key_name)) &&
         root->set_child_boolean("linked_to_odbc", linked_odbc_) &&
         root->set_child_string("src_name", text_or_empty(src_name)) &&
         root->set_child_string("src_login", text_or_empty(src_login)) &&
         root->set_child_string("src_psswd", text_or_empty(src_psswd)) &&
         root->set_child_string("request", request_text.get());
    if (!ok) {
        kel_object::discard(root);
        return nullptr;
    }
    return root;
}

// Reads what save_parameters() wrote, and tolerates trees that lack keys: a key that is absent or
// of the wrong type leaves the scalar field at its present value. Lists and texts are emptied
// first, so nothing of an earlier source remains in them. The order matters: type and links must
// be settled before the qualities and the own table are read.
bool tq_mod_dat::load_parameters(kel_data_tree* tree) {
    // No tree means nothing to restore, which counts as success.
    if (!tree) return true;
    xls_sheets.clear();
    xls_sheet_name.clear();
    for (kel_owned<kel_string>* s : {&table_name, &key_name, &data_name, &src_name, &src_login, &src_psswd, &request})
        s->reset();
    (void)tq_mod_gen::load_parameters(tree);

    kel_data_tree* p = child_of_type(tree, "path", kel_dt_path);
    kel_data_tree* a = child_of_type(tree, "absolute", kel_dt_boolean);
    kel_data_tree* b = child_of_type(tree, "base_path", kel_dt_path);
    const bool absolute = a && a->get_boolean();
    kel_path* base = b ? b->path_value() : nullptr;
    // A relative path without a base could not be resolved later, so it is ignored and the present
    // path is kept. The workbook path below follows the same rule with the same base.
    if (p && (absolute || base)) set_file_path(p->path_value(), absolute, base);

    auto read_bool = [&](const char* key, bool& field) {
        if (kel_data_tree* c = child_of_type(tree, key, kel_dt_boolean)) field = c->get_boolean() != 0;
    };
    read_bool("auto_name", auto_naming);
    read_bool("linked_to_file", linked_file_);
    if (kel_data_tree* c = child_of_type(tree, "column_nb", kel_dt_integer))
        column_nb = static_cast<std::int16_t>(c->get_integer());
    read_bool("squared_matrix", squared_matrix);
    read_bool("has_header", has_header);
    if (kel_data_tree* c = child_of_type(tree, "output_type", kel_dt_integer))
        set_output_type(static_cast<dg_data_type>(static_cast<std::uint16_t>(c->get_integer())));

    read_bool("linked_to_xls", linked_xls_);
    kel_data_tree* xp = child_of_type(tree, "xls_path", kel_dt_path);
    kel_data_tree* xa = child_of_type(tree, "absolute_xls", kel_dt_boolean);
    const bool xabsolute = xa && xa->get_boolean();
    if (xp && (xabsolute || base)) set_workbook_path(xp->path_value(), xabsolute, base);
    if (kel_data_tree* c = child_of_type(tree, "xls_col_id", kel_dt_integer))
        xls_col_id = static_cast<std::uint16_t>(c->get_integer());
    if (kel_data_tree* c = child_of_type(tree, "xls_col_data", kel_dt_integer))
        xls_col_data = static_cast<std::uint16_t>(c->get_integer());
    if (kel_data_tree* c = child_of_type(tree, "xls_sheet_name", kel_dt_string))
        xls_sheet_name = utf8_of(c->get_string());
    if (kel_data_tree* list = child_of_type(tree, "xls_sheets", kel_dt_string_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* item = list->child_at(i);
            if (item && item->is_type(kel_dt_string)) xls_sheets.push_back(utf8_of(item->get_string()));
        }
    }
    read_bool("xls_squared_matrix", xls_squared_matrix);
    read_bool("xls_has_header", xls_has_header);

    // The link flag may be stored under either of two keys. The second is looked at only when the
    // first is absent, so a tree that has both follows "linked_to_4d". The ODBC flag below is read
    // the same way.
    if (child_of_type(tree, "linked_to_4d", kel_dt_boolean))
        read_bool("linked_to_4d", linked_4d_);
    else
        read_bool("linked_to_database", linked_4d_);
    auto read_text = [&](const char* key, kel_owned<kel_string>& field) {
        if (kel_data_tree* c = child_of_type(tree, key, kel_dt_string)) field.reset(kel_new_copy(c->get_string()));
    };
    read_text("table_name", table_name);
    read_text("key_name", key_name);
    read_text("data_name", data_name);
    if (child_of_type(tree, "linked_to_odbc", kel_dt_boolean))
        read_bool("linked_to_odbc", linked_odbc_);
    else
        read_bool("linked_odbc", linked_odbc_);
    read_text("src_name", src_name);
    read_text("src_login", src_login);
    read_text("src_psswd", src_psswd);
    read_text("request", request);
    // Blanks around the query are dropped; a query that is absent from the tree stays null, and
    // read_odbc() then refuses to run.
    if (request) request->trim();

    // Two or more links contradict each other and none can be preferred, so all are dropped and
    // the module falls back on its own table. With only the file and workbook flags set the sum is
    // 2, and both go.
    if (int(linked_file_) + int(linked_xls_) + int(linked_4d_) + int(linked_odbc_) >= 2)
        linked_file_ = linked_xls_ = linked_4d_ = linked_odbc_ = false;
    set_editable(!linked_xls_ && !linked_4d_ && !linked_odbc_);
    // Column numbers outside 1 to 1000 are replaced by defaults: the first data column of a file,
    // and for a sheet the identifier in column 1 and the data in column 2.
    if (column_nb < 1 || column_nb > 1000) column_nb = 1;
    if (xls_col_id == 0 || xls_col_id > 1000) xls_col_id = 1;
    if (xls_col_data == 0 || xls_col_data > 1000) xls_col_data = 2;

    if (output_type() == dg_data_type::qualitative) {
        if (kel_data_tree* list = child_of_type(tree, "qualities", kel_dt_string_list)) {
            // The old names are released only when this module owns them; the array is then
            // replaced by one sized to the saved list.
            if (texts_owned && output_texts) {
                for (std::uint32_t i = 0; i < text_count; ++i) kel_object::discard(output_texts[i]);
                delete[] output_texts;
            }
            const std::uint32_t n = list->child_count();
            output_texts = new_array<kel_string*>(n);
            text_count = output_texts ? n : 0;
            for (std::uint32_t i = 0; i < text_count; ++i) {
                // Tree children are numbered from 1 and the array from 0.
                kel_data_tree* item = list->child_at(i + 1);
                output_texts[i] = kel_new_copy(item && item->is_type(kel_dt_string) ? item->get_string() : nullptr);
            }
        }
    }
    // Tested after the links have been made consistent: a saved table is taken only when no source
    // would overwrite it.
    if (source() == tq_dat_source::none) {
        if (kel_data_tree* list = child_of_type(tree, "data_list", kel_dt_untyped_list)) (void)table_from_tree(list);
    }
    return true;
}

// ---- naming

void tq_mod_dat::auto_name() {
    // With automatic naming off the user's name is left alone. Otherwise the name follows the
    // source, and the title of the data column is preferred to the name of the file.
    if (!auto_naming) return;
    const bool matrix = is_matrix_type(output_type());
    auto name_after = [&](const kel_path* p, const kel_owned<kel_string>& title, bool square, long number,
                          bool suffix) {
        if (!p || p->get_component_count() == 0) return;
        // A square matrix is spread over many columns, so the title of one column would not
        // describe it; such a module takes the file's name without a column number.
        if (title && !(matrix && square)) {
            (void)set_name(title.get());
            return;
        }
        // Components are numbered from 1, so the count is the index of the last one, the file's
        // own name.
        kel_owned<kel_string> name(kel_new_copy(p->get_component(p->get_component_count())));
        if (!name) return;
        // The number tells apart modules that read different columns of one file. For a file
        // "towns.txt" without a title, column 3 gives "towns.txt (3)".
        if (suffix && !(matrix && square)) {
            (void)name->append_text(" (", kel_charset_win);
            (void)name->append_long(static_cast<std::int32_t>(number));
            (void)name->append_text(")", kel_charset_win);
        }
        (void)set_name(name.get());
    };
    switch (source()) {
        case tq_dat_source::file:
            // The number is added only when the file has more than one column. column_count_ comes
            // from read_titles(), so it must have run for the number to be right.
            name_after(path_.get(), value_title_, squared_matrix, column_nb, column_count_ > 1);
            break;
        case tq_dat_source::workbook:
            name_after(xls_path_.get(), xls_value_title_, xls_squared_matrix, xls_col_data, xls_col_data != 0);
            break;
        case tq_dat_source::partner:
            if (data_name) (void)set_name(data_name.get());
            break;
        case tq_dat_source::odbc:
            (void)set_name(catalogue_text("mod_dat_key"));
            break;
        case tq_dat_source::none:
            break;
    }
}

void tq_mod_dat::clear_titles() {
    value_title_.reset();
    xls_value_title_.reset();
}

// Emptying the titles before auto_name() makes the name fall back on the file's name, so that a
// failed read does not leave the module named after a column of the earlier read.
void tq_mod_dat::clear_results() {
    tq_mod_gen::clear_results();
    clear_titles();
    set_rows_.reset();
    auto_name();
}

// Tells whether the arrays the present type needs are absent. A matrix has no separate missing
// flags, since a pair without a value simply has no entry. A type of none answers true.
bool tq_mod_dat::has_no_data() const {
    switch (output_type()) {
        case dg_data_type::numeric:
            return !output_values || !output_unavailable;
        case dg_data_type::text:
            return !output_texts || !output_unavailable;
        case dg_data_type::quantified:
        case dg_data_type::qualitative:
            return !output_classes || !output_unavailable;
        case dg_data_type::numeric_matrix:
            return !output_matrix;
        case dg_data_type::quantified_matrix:
            return !output_class_matrix;
        case dg_data_type::image:
        case dg_data_type::video:
        case dg_data_type::sound:
        case dg_data_type::file:
            return !media || !output_unavailable;
        default:
            return true;
    }
}

// ---- compute

bool tq_mod_dat::take_parent_outputs() {
    // The cursor must be placed on the first parent before the module under it is read.
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    // Answers false without a message; compute() has made the same test beforehand and reported
    // it.
    if (!in.map().filled() || !in.entities().filled()) return false;
    pass_on_map(in);
    return true;
}

// Runs the module. An own table is laid onto the map again without being cleared; a linked source
// is emptied and read anew. The identifier table and value_type are brought up to date only after
// a success.
bool tq_mod_dat::compute() {
    {
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        const tq_results_view in = parent ? parent->results() : tq_results_view();
        // Tested before anything is cleared, so a module whose parent is not ready keeps the
        // results it had.
        if (!parent || !in.map().filled() || !in.entities().filled()) {
            add_detail_line("err_mod_input_not_set");
            return false;
        }
    }
    bool ok = false;
    const tq_dat_source from = source();
    if (from == tq_dat_source::none) {
        // The own table is laid onto the map as it stands: no clearing.
        (void)take_parent_outputs();
        progress = 10;
        rebuild_own_table();
        progress = 90;
        ok = true;
    } else {
        // The join refuses outputs that are still filled, so this has to come before the read; the
        // map is taken after it, because the readers need one.
        clear_results();
        (void)take_parent_outputs();
        progress = 10;
        switch (from) {
            case tq_dat_source::file:
            case tq_dat_source::workbook:
                ok = from == tq_dat_source::file ? read_data_file() : read_workbook();
                progress = 90;
                if (ok) {
                    // A read can succeed and still fill nothing, for example with a type of none,
                    // for which no column is read. That counts as a failure here.
                    ok = !has_no_data() && report_join();
                    if (ok) auto_name();
                } else {
                    add_detail_line("err_dat_read_file");
                }
                break;
            case tq_dat_source::partner:
                ok = read_partner();
                progress = 90;
                if (ok)
                    auto_name();
                else
                    add_detail_line("err_dat_read_database");
                break;
            case tq_dat_source::odbc:
                ok = read_odbc() && report_join();
                progress = 90;
                break;
            case tq_dat_source::none:
                break;
        }
    }
    // The positions in the table belong to the former map, so they are dropped even when the read
    // failed. Matrices are keyed by pairs and get no table.
    id_table_.clear();
    if (ok && !is_matrix_type(output_type())) rebuild_id_table();
    if (ok) value_type = dg_code(output_type());
    return ok;
}

// Tells the user how the last join went and whether its result may stand. No rows, or rows of
// which none met the map, are errors and answer false; rows passed over and cells that are not
// numbers only add notes.
bool tq_mod_dat::report_join() {
    const join_counts& c = last_join_;
    if (c.rows == 0) {
        add_error("err_dat_join_no_row");
        return false;
    }
    const auto say_count = [this](const char* one, const char* other, std::uint32_t count) {
        notes().add_detail_line(kel_count_key(count, one, other), static_cast<std::int32_t>(count));
    };
    // The counts are a note only when the join passed rows over: a join
    // that met every row has nothing to tell, and its module stays unmarked.
    if (c.matched < c.rows) {
        say_count("dat_join_rows_one", "dat_join_rows", c.rows);
        say_count("dat_join_met_one", "dat_join_met", c.matched);
        say_count("dat_join_met_none_one", "dat_join_met_none", c.rows - c.matched);
    }
    if (c.matched > 0 && !c.unmatched.empty()) {
        // The first rows passed over, so that the user finds them: an
        // identifier (a pair "A>B" of a matrix) the map does not have.
        std::string named;
        for (const std::string& id : c.unmatched) named += (named.empty() ? "" : ", ") + id;
        // Only the first few identifiers were kept by the join, so the dots appear when more rows
        // were passed over than are named.
        if (c.rows - c.matched > c.unmatched.size()) named += ", ...";
        const kel_string list(named.c_str(), kel_charset_unicode);
        notes().add_detail_line("dat_join_unmatched", &list);
    }
    if (c.matched == 0) {
        // One identifier of each side, so that the user sees how they differ.
        std::string map_id;
        // The first object with an identifier that is not empty serves as the example of the map's
        // side.
        for (kel_vect_object* entity : kel_list_view<kel_vect_object>(output_entities))
            if (const kel_string* id = join_id_of(entity); id && id->length() > 0) {
                map_id = utf8_of(id);
                break;
            }
        kel_string table_text(c.first_id.c_str(), kel_charset_unicode), map_text(map_id.c_str(), kel_charset_unicode);
        // A matrix saved as a column ("A>B" rows, as the sheet of a matrix
        // writes it), its line of titles read as a row or not: the type
        // that reads it, named as the panel offers it.
        const bool titles_as_row = c.pairs + 1 == c.rows && c.first_pair != c.first_id;
        if (c.pairs > 0 && (c.pairs == c.rows || titles_as_row) && !is_matrix_type(output_type())) {
            const kel_string pair_text(c.first_pair.c_str(), kel_charset_unicode);
            add_error("err_dat_join_pairs", &pair_text, kel_message_text("dt_mat_double"));
        }
        add_error("err_dat_join_none", &table_text, &map_text);
        return false;
    }
    // Texts where a number was expected are listed with their rows. row_key holds the message for
    // the kind of row the source has: a line, a dBase record or a sheet row.
    if (reads_numbers(output_type()) && c.unread.count > 0) {
        // "line 4: "n/a"; line 9: "?"": the first texts with their rows.
        kel_string cells;
        const kel_string* row_pattern = c.row_key ? kel_message_text(c.row_key) : nullptr;
        kel_string row_text;
        for (const kel_unread_numbers::cell& cell : c.unread.first) {
            if (cells.length() > 0) (void)cells.append_text("; ", kel_charset_unicode);
            if (row_pattern && format(&row_text, row_pattern, static_cast<std::int32_t>(cell.row)))
                (void)cells.append(&row_text);
            (void)cells.append_text(": \"", kel_charset_unicode);
            kel_string text(cell.text.c_str(), kel_charset_unicode);
            (void)cells.append(&text);
            (void)cells.append_text("\"", kel_charset_unicode);
        }
        // The count covers all such cells while `first` holds only some of them, so the dots mark
        // the rest.
        if (c.unread.count > c.unread.first.size()) (void)cells.append_text("; ...", kel_charset_unicode);
        notes().add_detail_line(kel_count_key(c.unread.count, "dat_not_numbers_one", "dat_not_numbers"),
                                static_cast<std::int32_t>(c.unread.count), &cells);
    }
    // A column without a single number is reported as an error, yet the answer stays true: the
    // identifiers did match, and the objects are there with their values marked missing.
    if (reads_numbers(output_type()) && c.with_value == 0) add_error("err_dat_no_number");
    return true;
}

// Rebuilds the list from identifier to position in the map. It reuses the keys the join has
// already converted to UTF-8 when it can, and otherwise converts each object's identifier again.
void tq_mod_dat::rebuild_id_table() {
    id_table_.clear();
    long_number_ids_.clear();
    if (!output_entities) return;
    // The last entity of an identifier gives its position, as the walk in
    // list order would. The keys the join made of the map's identifiers
    // serve when they are those of this map.
    const bool joined =
        output_map && map_keys_.serial == output_map->serial() && map_keys_.size() == output_map->count();
    try {
        // Searched only when the own table is saved or laid onto another
        // map: its index is made then.
        const std::size_t entities = output_entities->count();
        // Twelve bytes per identifier is only a first guess at the text size, used when the true
        // size is not known from the join.
        id_table_.reserve_appended(entities, joined ? map_keys_.bytes() : entities * 12);
        std::vector<std::string_view> keys;
        if (joined) keys = map_keys_.views();
        for (kel_list_node* n = output_entities->first_node(); n; n = output_entities->next_node(n)) {
            // Positions start at 1 and the keys at 0. An object whose position lies outside the
            // keys falls through to the slower conversion below.
            if (joined && n->index >= 1 && n->index <= keys.size()) {
                if (map_keys_.has_text(n->index - 1)) id_table_.append(keys[n->index - 1], n->index);
                continue;
            }
            const kel_string* id = join_id_of(kel_list_item<kel_vect_object>(n));
            if (id) id_table_.append(utf8_of(id), n->index);
        }
    } catch (const std::bad_alloc&) {
    }
    // The keys served only this rebuild, so their memory is given back; the next join makes them
    // again.
    map_keys_.clear();
}

// Translates the output type into the kind of value a reader must deliver; 0 means that no column
// is to be read. `matrix` is set only for a matrix type laid out as a square table. A matrix
// stored as "A>B" rows leaves it false and is read like a single column.
std::int16_t tq_mod_dat::reader_kind(bool* matrix) const {
    const dg_data_type t = output_type();
    if (matrix) *matrix = false;
    switch (t) {
        case dg_data_type::numeric:
            return kel_value_real;
        case dg_data_type::text:
        case dg_data_type::qualitative:
            // A qualitative column is read as text; the join numbers the distinct texts
            // afterwards.
            return kel_value_text;
        case dg_data_type::quantified:
            return kel_value_integer;
        case dg_data_type::numeric_matrix:
        case dg_data_type::quantified_matrix:
            if (matrix) *matrix = linked_xls_ ? xls_squared_matrix : squared_matrix;
            return t == dg_data_type::numeric_matrix ? kel_value_real : kel_value_integer;
        default:
            return is_media_type(t) ? kel_value_file : 0;
    }
}

// Answers true when the file is empty and has been reported, so that callers stop there instead of
// adding a reader's less useful complaint.
bool tq_mod_dat::refuse_empty_file(kel_path* file) {
    if (!tq_datcol_file_empty(file)) return false;
    add_error("err_dat_file_empty", file->get_component(file->get_component_count()));
    return true;
}

// Finds out which reader understands the file and gives its title row, followed by up to `rows`
// rows of preview, as one flat list of cells, row after row. It also sets column_count_ and
// exactly one of is_text_ and is_dbf_ on success, which read_data_file() relies on. The caller
// owns the list and its strings; null means that the reason has been reported.
kel_list* tq_mod_dat::read_titles(std::uint16_t rows, kel_path* path) {
    is_text_ = is_dbf_ = false;
    column_count_ = 0;
    if (!path || refuse_empty_file(path)) return nullptr;
    // The dBase reader tries first (a dBase file may bear any name), then
    // the text reader. When neither reads the file, what the reader its
    // name chooses (".dbf" dBase, else text) found wrong is reported, not
    // what the other missed in a file never meant for it.
    const bool meant_dbase = tq_datcol_source_of(path) == tq_datcol_source::dbase;
    kel_error dbase_said, text_said;
    {
        kel_owned<kel_dbf_file> dbf = kel_make<kel_dbf_file>();
        if (dbf && dbf->open_read(path)) {
            std::uint16_t fields = 0;
            kel_list* list = dbf->read_preview(rows, &fields);
            // The cells must form whole rows, or the flat list could not be cut back into columns.
            // Ten cells for 4 fields leave a rest of 2, so such a preview is refused and the text
            // reader tries.
            if (list && list->count() > 0 && fields > 0 && list->count() % fields == 0) {
                column_count_ = static_cast<std::int16_t>(fields);
                is_dbf_ = true;
                (void)dbf->close();
                // What was noted on the way to a successful read is dropped, so that it does not
                // show as a fault of the module.
                kel_error::clear();
                return list;
            }
            if (list) {
                kel_discard_items<kel_string>(list);
                kel_object::discard(list);
            }
            dbase_said.add_error("err_dbf_item_count");
            kel_owned<kel_string> prefix(kel_create<kel_string>("DBF"));
            dbase_said.merge(dbf.get(), prefix.get());
            (void)dbf->close();
        }
    }
    const auto refuse = [&]() -> kel_list* {
        // The dBase complaint is filled only when the file opened as dBase but gave no usable
        // preview. A file named ".dbf" that did not open as dBase is therefore reported with the
        // text reader's words.
        add_record(meant_dbase && dbase_said.has_error ? &dbase_said : &text_said);
        column_count_ = 0;
        return nullptr;
    };
    kel_owned<kel_txt_file> txt = kel_make<kel_txt_file>();
    kel_owned<kel_string> prefix(kel_create<kel_string>("TXT"));
    if (!txt || !txt->open_read(path)) {
        text_said.add_error("err_txt_item_count");
        if (txt) text_said.merge(txt.get(), prefix.get());
        return refuse();
    }
    kel_list* result = kel_create<kel_list>();
    // The empty first cell stands above the identifier column, so that column 0 is the identifier
    // here as in a dBase file. Two titles then give three cells and a column_count_ of 3.
    bool ok = result && result->append(kel_create<kel_string>()) != nullptr;
    kel_list* titles = ok ? txt->read_header() : nullptr;
    if (titles && titles->count() > 0) {
        for (kel_string* title : kel_list_view<kel_string>(titles))
            if (!result->append(title)) kel_object::discard(title);
        // The strings now belong to `result`, so the list is emptied without destroying them
        // before it is discarded itself.
        titles->remove_all();
        column_count_ = static_cast<std::int16_t>(result->count());
    } else {
        ok = false;
    }
    if (titles) kel_object::discard(titles);
    if (ok && rows > 0) {
        kel_list* preview = txt->read_preview(rows, static_cast<std::uint16_t>(column_count_));
        // Compared with the count that includes the identifier column: at 3 columns, 6 cells are
        // two full rows and 7 are refused.
        if (preview && preview->count() > 0 && preview->count() % column_count_ == 0) {
            for (kel_string* cell : kel_list_view<kel_string>(preview))
                if (!result->append(cell)) kel_object::discard(cell);
            preview->remove_all();
        } else {
            ok = false;
        }
        if (preview) {
            // Destroys the cells only when they were not handed over above, where remove_all() has
            // already emptied the list.
            kel_discard_items<kel_string>(preview);
            kel_object::discard(preview);
        }
    }
    (void)txt->close();
    if (!ok) {
        text_said.add_error("err_txt_item_count");
        text_said.merge(txt.get(), prefix.get());
        if (result) {
            kel_discard_items<kel_string>(result);
            kel_object::discard(result);
        }
        return refuse();
    }
    is_text_ = true;
    kel_error::clear();
    return result;
}

namespace {

void discard_string_list(kel_list* list) {
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

}  // namespace

// Reads a text or dBase file into the outputs. read_titles() runs first because it decides which
// of the two readers is used; the reader then loads the identifier and data columns, and the join
// copies them into the outputs.
bool tq_mod_dat::read_data_file() {
    if (!output_map || !path_ || (!absolute_ && !base_path_)) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_path> file(resolve_source_path());
    if (!file) {
        add_detail_line("err_dat_file_not_openable");
        return false;
    }
    // Zero rows: only the titles and the kind of file are wanted here.
    kel_list* titles = read_titles(0, file.get());
    if (!titles) {
        add_detail_line("err_dat_access_titles");
        return false;
    }
    value_title_.reset();
    // column_nb counts from 0 with the identifiers in column 0, while the list counts from 1.
    // Column 2 of a file with 3 columns is therefore item 3, and column 3 does not exist.
    if (has_header && column_nb > 0 && column_nb < column_count_) {
        const kel_string* title = kel_list_view<kel_string>(titles).at(static_cast<std::uint32_t>(column_nb) + 1);
        if (title) value_title_.reset(kel_new_copy(title));
    }
    discard_string_list(titles);

    bool matrix = false;
    const std::int16_t kind = reader_kind(&matrix);
    if (is_text_) {
        kel_owned<kel_txt_file> txt = kel_make<kel_txt_file>();
        kel_owned<kel_string> prefix(kel_create<kel_string>("TXT"));
        if (!txt || !txt->open_read(file.get())) {
            add_detail_line("err_dat_file_not_openable");
            return false;
        }
        if (kind && is_matrix_type(output_type()) && !matrix) {
            // The pairs of a matrix in column form are joined as the lines
            // are read, keeping nothing of a line but its pairs.
            const bool ok = join_lines(*txt, kind, prefix.get());
            (void)txt->close();
            if (ok) kel_error::clear();
            return ok;
        }
        bool ok = true;
        if (kind) {
            // A text file needs has_header to know whether its first line is data; the dBase
            // reader below takes no such flag.
            ok = txt->read_data(has_header, column_nb, kind, matrix);
            if (!ok) {
                add_detail_line("err_dat_read_datas");
                merge(txt.get(), prefix.get());
            }
        }
        if (ok) {
            tq_dat_rows rows;
            if (kind)
                rows = {txt->ids,   txt->reals,   txt->integers,        txt->texts,
                        txt->files, txt->missing, &txt->unread_numbers, "dat_cell_line"};
            // The rows only point into arrays held by the reader, so the join must be finished
            // before the reader goes out of scope.
            ok = join_rows(rows);
            if (!ok) merge(txt.get(), prefix.get());
        }
        (void)txt->close();
        // On success the messages gathered by the reading attempts are dropped. compute() calls
        // report_join() after this, so the notes of the join are not lost.
        if (ok) kel_error::clear();
        return ok;
    }
    kel_owned<kel_dbf_file> dbf = kel_make<kel_dbf_file>();
    kel_owned<kel_string> prefix(kel_create<kel_string>("DBF"));
    if (!dbf || !dbf->open_read(file.get())) {
        add_detail_line("err_dat_file_not_openable");
        return false;
    }
    bool ok = true;
    if (kind) {
        ok = dbf->read_data(column_nb, kind, matrix);
        if (!ok) {
            add_detail_line("err_dat_read_datas");
            merge(dbf.get(), prefix.get());
        }
    }
    if (ok) {
        tq_dat_rows rows;
        if (kind)
            rows = {dbf->ids,   dbf->reals,   dbf->integers,        dbf->texts,
                    dbf->files, dbf->missing, &dbf->unread_numbers, "dat_cell_record"};
        ok = join_rows(rows);
        if (!ok) merge(dbf.get(), prefix.get());
    }
    (void)dbf->close();
    if (ok) kel_error::clear();
    return ok;
}

// Reads two columns of a workbook sheet. Unlike a text or dBase file, the identifier column is
// chosen freely, and both columns count from 1.
bool tq_mod_dat::read_workbook() {
    if (!xls_path_ || xls_sheet_name.empty() || (!absolute_xls_ && !base_path_)) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_path> file(resolve_source_path());
    if (!file) {
        add_detail_line("err_dat_file_not_openable");
        return false;
    }
    kel_owned<kel_xls_file> xls = kel_make<kel_xls_file>();
    if (!xls || !xls->open(file.get())) {
        // An empty file is named as such; the message about the format is added only for a file
        // that has content.
        if (!refuse_empty_file(file.get())) add_detail_line("err_xls_not_xls");
        return false;
    }
    kel_owned<kel_string> sheet(kel_create<kel_string>(xls_sheet_name.c_str()));
    if (!sheet) return false;
    if (xls_has_header) {
        kel_list* titles = xls->get_column_titles(sheet.get());
        if (!titles) {
            add_error("err_dat_access_titles");
            merge(xls.get(), nullptr);
            return false;
        }
        xls_value_title_.reset();
        // Columns and list both count from 1, so the column number is used as it is; 0 or a number
        // beyond the last title leaves the title empty.
        if (xls_col_data != 0 && xls_col_data <= titles->count())
            xls_value_title_.reset(kel_new_copy(kel_list_view<kel_string>(titles).at(xls_col_data)));
        discard_string_list(titles);
    }
    bool matrix = false;
    const std::int16_t kind = reader_kind(&matrix);
    bool ok = true;
    if (kind) {
        ok = xls->read_columns(sheet.get(), xls_has_header, xls_col_id, xls_col_data, kind, matrix ? 1 : 0);
        if (!ok) {
            add_detail_line("err_dat_read_datas");
            merge(xls.get(), nullptr);
        }
    }
    if (ok) {
        tq_dat_rows rows;
        if (kind)
            rows = {xls->ids.get(),   xls->reals.get(),       xls->integers.get(),  xls->texts.get(),
                    xls->paths.get(), xls->unavailable.get(), &xls->unread_numbers, "dat_cell_row"};
        ok = join_rows(rows);
        if (ok) kel_error::clear();
    }
    xls->close();
    return ok;
}

// Lists the sheets of an open workbook. The caller owns the list and its strings; a workbook
// without sheets is reported like one that could not be read, and gives null.
kel_list* tq_mod_dat::get_sheet_names(kel_xls_file* workbook) {
    kel_list* names = workbook ? workbook->get_sheet_names() : nullptr;
    if (!names || names->count() == 0) {
        add_detail_line("err_dat_access_sheets");
        if (workbook) merge(workbook, nullptr);
        discard_string_list(names);
        return nullptr;
    }
    kel_error::clear();
    return names;
}

// ---- filling the outputs

bool tq_mod_dat::make_item_arrays(std::uint32_t count, bool all_missing) {
    const dg_data_type t = output_type();
    // One flag per object, whatever the type. The join writes only 1 into these flags, so the
    // others must already be 0 when the array is handed over.
    output_unavailable = new_array<std::uint8_t>(count);
    if (!output_unavailable && count) return false;
    unavailable_count = count;
    // Marks every object missing from the start, for a caller that fills in only some of them.
    if (all_missing && count) std::memset(output_unavailable, 1, count);
    switch (t) {
        case dg_data_type::numeric:
            output_values = new_array<double>(count);
            value_count = output_values ? count : 0;
            // An empty map needs no array, so a null pointer counts as a failure only when there
            // were objects to hold.
            return output_values || !count;
        case dg_data_type::text:
            output_texts = new_array<kel_string*>(count);
            text_count = output_texts ? count : 0;
            return output_texts || !count;
        case dg_data_type::quantified:
        case dg_data_type::qualitative:
            output_classes = new_array<std::int32_t>(count);
            class_count = output_classes ? count : 0;
            return output_classes || !count;
        default:
            if (is_media_type(t)) {
                media = new_array<kel_object*>(count);
                media_count = media ? count : 0;
                return media || !count;
            }
            // A matrix needs no array per object; its table is made by join_pairs().
            return true;
    }
}

bool tq_mod_dat::make_thresholds(std::int32_t largest) {
    if (output_values) delete[] output_values;
    // Classes 1 to n get n + 1 values, and at least one class is assumed. A largest class of 5
    // gives 6 entries; 0 or less gives 2. This replaces output_values, which a class output uses
    // for its thresholds and not for the objects.
    const std::uint32_t n = static_cast<std::uint32_t>(largest < 1 ? 1 : largest) + 1;
    output_values = new_array<double>(n);
    value_count = output_values ? n : 0;
    return output_values != nullptr;
}

void tq_mod_dat::raise_classes(std::int32_t* classes, std::uint32_t count, const std::uint8_t* flags,
                               std::int32_t smallest, std::int32_t largest) {
    (void)largest;
    // Classes must start at 1. When the smallest is lower, all are moved up by the same amount,
    // which keeps their order and distances up to the cap: classes -2, 0 and 3 move by 3 and
    // become 1, 3 and 6.
    if (smallest >= 1) return;
    const std::int32_t shift = 1 - smallest;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A missing object has no class to move; its slot is left as it is.
        if (flags && flags[i]) continue;
        std::int32_t c = classes[i] + shift;
        classes[i] = c > tq_max_class ? tq_max_class : c;
    }
}

// Finds where the smallest and largest values stand: as positions from 1 for lists, as pointers to
// the cells for a matrix. With nothing to compare, the positions stay 1 and the cells null.
void tq_mod_dat::track_min_max() {
    minimum_index = maximum_index = 1;
    minimum_cell = maximum_cell = nullptr;
    const dg_data_type t = output_type();
    if (t == dg_data_type::numeric && output_values && output_unavailable) {
        double lo = 1e30, hi = -1e30;
        for (std::uint32_t i = 0; i < value_count && i < unavailable_count; ++i) {
            if (output_unavailable[i]) continue;
            // The strict comparison keeps the first of several equal values, and missing objects
            // have been skipped above because their slots hold no real value.
            if (output_values[i] < lo) lo = output_values[i], minimum_index = static_cast<std::int32_t>(i + 1);
            if (output_values[i] > hi) hi = output_values[i], maximum_index = static_cast<std::int32_t>(i + 1);
        }
    } else if ((t == dg_data_type::quantified || t == dg_data_type::qualitative) && output_classes &&
               output_unavailable) {
        std::int32_t lo = 100000, hi = -100000;
        for (std::uint32_t i = 0; i < class_count && i < unavailable_count; ++i) {
            if (output_unavailable[i]) continue;
            if (output_classes[i] < lo) lo = output_classes[i], minimum_index = static_cast<std::int32_t>(i + 1);
            if (output_classes[i] > hi) hi = output_classes[i], maximum_index = static_cast<std::int32_t>(i + 1);
        }
    } else if (t == dg_data_type::numeric_matrix && output_matrix) {
        double lo = 0, hi = 0;
        for (kel_hash_entry* e = output_matrix->first_entry(); e; e = output_matrix->next_entry(e)) {
            double v = 0;
            // A cell is raw bytes, so its value is copied out instead of being read through a cast
            // pointer.
            std::memcpy(&v, e->value, sizeof v);
            // A null cell means that none has been seen yet, so the first entry is taken whatever
            // its value; no starting bound is needed.
            if (!minimum_cell || v < lo) lo = v, minimum_cell = e->value;
            if (!maximum_cell || v > hi) hi = v, maximum_cell = e->value;
        }
    } else if (t == dg_data_type::quantified_matrix && output_class_matrix) {
        std::int32_t lo = 0, hi = 0;
        for (kel_hash_entry* e = output_class_matrix->first_entry(); e; e = output_class_matrix->next_entry(e)) {
            std::int32_t v = 0;
            std::memcpy(&v, e->value, sizeof v);
            if (!minimum_cell || v < lo) lo = v, minimum_cell = e->value;
            if (!maximum_cell || v > hi) hi = v, maximum_cell = e->value;
        }
    }
}

// The form used for files and workbooks: among rows with the same identifier the last one wins.
// The database readers call join() with true, and there the first one wins.
bool tq_mod_dat::join_rows(const tq_dat_rows& rows) { return join(rows, false); }

// Lays gathered rows onto the map. Matrix types are handed to join_pairs(). For the others it
// indexes the rows by identifier, looks up every object of the map, fills one slot per object in
// map order and then counts what was met. It fails when there is no map or the outputs are already
// filled.
bool tq_mod_dat::join(const tq_dat_rows& rows, bool first_wins) {
    last_join_ = {};
    if (rows.unread) {
        try {
            last_join_.unread = *rows.unread;
        } catch (const std::bad_alloc&) {
            last_join_.unread.first.clear();
        }
        // Kept with the list so that report_join() can name the rows in the words of the source.
        last_join_.row_key = rows.row_key;
    }
    if (!output_map || !has_no_data()) return false;
    if (!output_map->indices_valid()) (void)output_map->renumber();
    if (is_matrix_type(output_type())) {
        const bool numeric = output_type() == dg_data_type::numeric_matrix;
        return join_pairs(
            [&](const pair_take& take) {
                // Feeds the stored rows one by one to join_pairs(), which joins them as they come.
                // Rows without an array of missing flags count as having a value.
                const std::uint32_t n = rows.ids ? rows.ids->count() : 0;
                std::string key;
                for (std::uint32_t row = 1; row <= n; ++row) {
                    key.clear();
                    if (const kel_string* id = rows.ids->get_string(row)) id->append_utf8_to(key);
                    const bool has_value = !rows.missing || rows.missing->get_char(row) == 0;
                    const double value = numeric         ? (rows.reals ? rows.reals->get_double(row) : 0.0)
                                         : rows.integers ? rows.integers->get_int(row)
                                                         : 0;
                    if (!take(key, has_value, value)) return false;
                }
                return true;
            },
            first_wins);
    }
    // The file join (last row wins) and the database reads (first row
    // wins) both come down to "the row of an id" (1-based).
    tq_dat_keys row_of;
    const std::uint32_t n = rows.ids ? rows.ids->count() : 0;
    tq_utf8_texts row_ids;
    // The rows whose identifier an object of the map carries (by the row
    // the identifier names: the row kept among rows of the same id).
    std::vector<std::uint8_t> met;
    try {
        row_ids.reserve(n, std::size_t(n) * 12);
        for (std::uint32_t row = 1; row <= n; ++row) row_ids.add(rows.ids->get_string(row));
        row_of.reserve(n);
        // Numbers the rows from 1, which leaves 0 free to mean "no row". For rows A, B, A the
        // identifier A stands for row 3, or for row 1 when the first wins.
        row_of.put_each(row_ids.views(), 1, first_wins);
        // One slot more than there are rows: slot 0 takes the marks of objects that found no row.
        met.assign(std::size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Counted once the outputs are made: every row, those with a value
    // (a number for the number kinds), those an object of the map met.
    const auto count_rows = [&] {
        last_join_.rows = n;
        std::vector<std::string_view> ids;
        try {
            ids = row_ids.views();
        } catch (const std::bad_alloc&) {
            return;
        }
        if (n > 0) last_join_.first_id = std::string(ids[0]);
        for (std::uint32_t row = 1; row <= n; ++row) {
            // Counts the identifiers that look like "A>B" and keeps the first. report_join() uses
            // both to suggest a matrix type when nothing matched.
            if (is_pair_key(ids[row - 1]) && last_join_.pairs++ == 0) last_join_.first_pair = std::string(ids[row - 1]);
            if (!rows.missing || rows.missing->get_char(row) == 0) ++last_join_.with_value;
            // A row is looked up by its identifier, so repeated rows count as met together. With A
            // and B on the map and rows A, A, C, both A rows lead to row 2, which is marked: 2 of
            // 3 are matched and C is listed as passed over.
            if (met[row_of.find(ids[row - 1])])
                ++last_join_.matched;
            else if (last_join_.unmatched.size() < unmatched_named)
                last_join_.unmatched.emplace_back(ids[row - 1]);
        }
    };

    const dg_data_type t = output_type();
    const std::uint32_t count = output_map->count();
    if (!make_item_arrays(count, false)) return false;
    // The row of every map object (0: none or missing): the identifiers
    // read in map order from the map's identifier table (an object joins
    // by its key, join_id_of), and found all together.
    std::vector<std::uint32_t> row_at;
    try {
        const kel_identifier_table* table = output_map->identifiers();
        if (!table) return false;
        map_keys_.clear();
        map_keys_.reserve(table->size(), table->size() * 12);
        for (std::size_t i = 0; i < table->size(); ++i) map_keys_.add_key(*table, i);
        // rebuild_id_table() compares this serial with the map's to know whether the keys may be
        // used again.
        map_keys_.serial = output_map->serial();
        row_of.find_each(map_keys_.views(), row_at);
        for (std::size_t i = 0; i < row_at.size(); ++i) {
            // Marked before missing values are taken out, so a row whose identifier is on the map
            // counts as met even if its cell is empty.
            if (table->has_key(i)) met[row_at[i]] = 1;
            // An object without a key and an object whose row has no value both become row 0, so
            // the loop below has a single case for "missing".
            if (!table->has_key(i) || (row_at[i] && rows.missing && rows.missing->get_char(row_at[i]) != 0))
                row_at[i] = 0;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Both start at 1, so classes are moved only when one lies below 1, and a column without
    // classes still gives a valid range.
    std::int32_t smallest = 1, largest = 1;
    std::unordered_map<std::string, std::int32_t> quality_of;
    std::vector<const kel_string*> quality_names;
    for (std::uint32_t i = 0; i < row_at.size() && i < count; ++i) {
        const std::uint32_t row = row_at[i];
        switch (t) {
            case dg_data_type::numeric:
                if (row)
                    output_values[i] = rows.reals ? rows.reals->get_double(row) : 0.0;
                else
                    output_unavailable[i] = 1;
                break;
            case dg_data_type::text: {
                const kel_string* text = row && rows.texts ? rows.texts->get_string(row) : nullptr;
                // Even a missing object gets a string of its own, the missing mark, besides its
                // flag.
                if (row && !(text && kel_is_missing_text(text))) {
                    output_texts[i] = kel_new_copy(text);
                } else {
                    output_texts[i] = kel_create<kel_string>(kel_missing_text, kel_charset_win);
                    output_unavailable[i] = 1;
                }
                break;
            }
            case dg_data_type::quantified: {
                const std::int32_t c = row && rows.integers ? rows.integers->get_int(row) : 0;
                // A class above the limit is treated as missing instead of being cut down to it.
                // Low classes are accepted here and raised after the loop, once the smallest is
                // known.
                if (row && c <= tq_max_class) {
                    output_classes[i] = c;
                    if (c < smallest) smallest = c;
                    if (c > largest) largest = c;
                } else {
                    output_unavailable[i] = 1;
                }
                break;
            }
            case dg_data_type::qualitative: {
                const kel_string* text = row && rows.texts ? rows.texts->get_string(row) : nullptr;
                if (text && text->length() > 0 && !kel_is_missing_text(text)) {
                    const std::string key = utf8_of(text);
                    auto it = quality_of.find(key);
                    std::int32_t number = 0;
                    if (it != quality_of.end()) {
                        number = it->second;
                    } else {
                        // Qualities are numbered in the order the map's objects first show them,
                        // not in the order of the file: objects reading "red", "blue", "red" get
                        // classes 1, 2, 1, and the names are stored as "red", "blue".
                        number = static_cast<std::int32_t>(quality_names.size()) + 1;
                        // At the limit no further name is stored, so each new text gets the same
                        // number above the limit and its object is marked missing, while the
                        // qualities already known are still recognised.
                        if (number <= tq_max_class) {
                            quality_of.emplace(key, number);
                            quality_names.push_back(text);
                        }
                    }
                    if (number <= tq_max_class)
                        output_classes[i] = number;
                    else
                        output_unavailable[i] = 1;
                } else {
                    output_unavailable[i] = 1;
                }
                break;
            }
            default:
                if (is_media_type(t)) {
                    const kel_path* path = row && rows.paths ? rows.paths->get_path(row) : nullptr;
                    if (path) {
                        media[i] = kel_new_copy(path);
                    } else {
                        // An object without a usable path still gets a path object, the missing
                        // one, besides its flag.
                        media[i] = new_missing_path();
                        output_unavailable[i] = 1;
                    }
                }
                break;
        }
    }
    if (t == dg_data_type::quantified) {
        raise_classes(output_classes, count, output_unavailable, smallest, largest);
        // raise_classes() moved the classes but not this local maximum, so the same move and cap
        // are applied here. With a smallest of -2 and a largest of 3 it becomes 6, and the
        // thresholds are sized for that.
        if (smallest < 1) largest = std::min(largest + (1 - smallest), tq_max_class);
        if (!make_thresholds(largest)) return false;
    } else if (t == dg_data_type::qualitative) {
        const std::uint32_t q = static_cast<std::uint32_t>(quality_names.size());
        output_texts = new_array<kel_string*>(q ? q : 1);
        if (!output_texts) return false;
        text_count = q ? q : 1;
        // The names gathered so far point into the source's rows, which end with the reader, so
        // the outputs take copies.
        for (std::uint32_t k = 0; k < q; ++k) output_texts[k] = kel_new_copy(quality_names[k]);
        // When no object had a quality the list still gets one entry, "-", so that there is a name
        // to show for the lone class.
        if (q == 0 || (output_texts[0] && output_texts[0]->length() == 0)) {
            kel_object::discard(output_texts[0]);
            output_texts[0] = kel_create<kel_string>("-");
        }
    }
    track_min_max();
    // Left to the end, so that a join that failed leaves no counts behind.
    count_rows();
    return true;
}

// Joins the "A>B" rows of a text file while reading them, for matrices in column form. Reader and
// join_pairs() call each other: join_pairs() asks for rows, the reader hands over each line, and
// no array of rows is built in between.
bool tq_mod_dat::join_lines(kel_txt_file& txt, std::int16_t kind, const kel_string* prefix) {
    last_join_ = {};
    if (!output_map || !has_no_data()) return false;
    if (!output_map->indices_valid()) (void)output_map->renumber();
    const bool joined = join_pairs(
        [&](const pair_take& take) {
            std::string key;
            const bool read = txt.read_lines(has_header, column_nb, [&](const kel_table_line& line) {
                key.clear();
                // The identifier arrives in the file's own character set and is converted to
                // UTF-8, the form in which keys are compared. The string is reused from line to
                // line to save allocations.
                kel_append_units_utf8(line.id.data(), static_cast<std::uint32_t>(line.id.size()), txt.charset, key);
                double value = 0;
                // A cell that is not a number gives a row without a value and is noted in
                // txt.unread_numbers with its line number, for the report afterwards.
                const bool has_value = kel_read_table_number(line.value, kind, value, txt.unread_numbers, line.line);
                return take(key, has_value, value);
            });
            // Reported here, because join_pairs() only learns that the reading stopped, not why.
            if (!read) {
                add_detail_line("err_dat_read_datas");
                merge(&txt, prefix);
            }
            return read;
        },
        false);
    try {
        // Copied after the join, as the reader's list is complete only once all lines are read. If
        // memory runs out, the samples are dropped and the join still stands.
        last_join_.unread = txt.unread_numbers;
    } catch (const std::bad_alloc&) {
        last_join_.unread.first.clear();
    }
    last_join_.row_key = "dat_cell_line";
    return joined;
}

// Builds the matrix from rows whose key names two objects. `read` pushes the rows; those naming a
// pair of the map are collected, duplicates are settled by first_wins, and the pairs that have a
// value are entered into one hash table in a single step. Classes are then raised to start at 1 as
// in the join of single objects.
bool tq_mod_dat::join_pairs(const pair_read& read, bool first_wins) {
    const bool numeric = output_type() == dg_data_type::numeric_matrix;
    // The pairs refer to objects by their place in this list, which is used again below to build
    // the keys of the table.
    std::vector<const kel_string*> ids;
    for (kel_vect_object* entity : kel_list_view<kel_vect_object>(output_entities))
        if (const kel_string* id = join_id_of(entity)) ids.push_back(id);
    // Counted as the rows come: every row, those with a value (a number),
    // those whose key names a pair of the map's entities.
    join_counts counts;
    std::vector<tq_dat_pair_rows::pair> pairs;
    try {
        tq_dat_pair_rows joined(ids, first_wins);
        const bool read_all = read([&](std::string_view key, bool has_value, double value) {
            ++counts.rows;
            if (counts.rows == 1) counts.first_id = std::string(key);
            if (has_value) ++counts.with_value;
            // The row is matched when its key names a pair of the map, whether or not it has a
            // value; the other rows supply the few examples that report_join() names.
            if (joined.add(key, counts.rows, has_value, value))
                ++counts.matched;
            else if (counts.unmatched.size() < unmatched_named)
                counts.unmatched.emplace_back(key);
            return true;
        });
        if (!read_all) return false;
        pairs = joined.kept();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The pairs that keep a value, in the order of their entities: the
    // table sized for them up front and their keys entered at once, the
    // extremes the first met.
    std::uint32_t valued = 0;
    // Must stay the same test as the one in the loop below, since the table and the arrays are
    // sized from this count.
    for (const tq_dat_pair_rows::pair& p : pairs)
        if (p.has_value && (numeric || p.value <= tq_max_class)) ++valued;
    kel_owned<kel_hash_container> table(
        kel_create<kel_hash_container>(std::uint32_t(numeric ? sizeof(double) : sizeof(std::int32_t)), valued));
    if (!table) return false;
    // Each kept pair's key and value (a double, or a class as 4 bytes),
    // entered at once; the extremes are the first met.
    std::vector<kel_hash_entry*> entries;
    std::int32_t smallest = 1, largest = 1;
    std::size_t lowest_at = 0, highest_at = 0;
    try {
        kel_hash_keys keys;
        std::vector<double> numbers;
        std::vector<std::int32_t> classes;
        if (numeric)
            numbers.reserve(valued);
        else
            classes.reserve(valued);
        std::vector<double> kept;  // the pairs' values as read, for the extremes
        kept.reserve(valued);
        kel_string key;
        for (const tq_dat_pair_rows::pair& p : pairs) {
            if (!p.has_value || (!numeric && p.value > tq_max_class)) continue;
            if (!kel_set_matrix_key(key, ids[p.first], ids[p.second])) return false;
            // Reserved when the first key is known, taking its size for all of them: 100 pairs
            // with keys of 16 bytes reserve 1600 bytes.
            if (keys.size() == 0) keys.reserve(valued, std::size_t(valued) * key.key_size());
            keys.add_object_key(&key);
            if (numeric) {
                numbers.push_back(p.value);
            } else {
                const auto c = static_cast<std::int32_t>(p.value);
                classes.push_back(c);
                smallest = std::min(smallest, c);
                largest = std::max(largest, c);
            }
            // The place of the smallest value so far is its index among the kept pairs. The strict
            // comparison leaves the first of equal values in place: values 4, 2, 2 give index 1.
            if (kept.empty() || p.value < kept[lowest_at]) lowest_at = kept.size();
            if (kept.empty() || p.value > kept[highest_at]) highest_at = kept.size();
            kept.push_back(p.value);
        }
        if (!table->insert_all(keys, entries, numeric ? static_cast<const void*>(numbers.data()) : classes.data()))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!entries.empty()) {
        // `entries` follows the order in which the keys were added, so an index among the kept
        // values is also the index of the cell.
        minimum_cell = entries[lowest_at]->value;
        maximum_cell = entries[highest_at]->value;
    }
    // The collected pairs are no longer needed, and a large matrix can make them bulky, so they
    // are let go before the classes are reworked.
    pairs = {};
    minimum_index = maximum_index = 1;
    if (numeric) {
        output_matrix = table.release();
    } else {
        if (smallest < 1) {
            // The classes are rewritten inside their cells, so the pointers to the extremes set
            // above stay valid. With classes 0 and 4 the shift is 1, the cells become 1 and 5, and
            // the thresholds are made for 5.
            const std::int32_t shift = 1 - smallest;
            for (kel_hash_entry* e = table->first_entry(); e; e = table->next_entry(e)) {
                std::int32_t c = 0;
                std::memcpy(&c, e->value, sizeof c);
                c = std::min(c + shift, tq_max_class);
                std::memcpy(e->value, &c, sizeof c);
            }
            largest = std::min(largest + shift, tq_max_class);
        }
        output_class_matrix = table.release();
        if (!make_thresholds(largest)) return false;
    }
    // The fields are set one by one because join() may already have stored the unread cells in
    // last_join_; replacing the whole record would lose them.
    last_join_.rows = counts.rows;
    last_join_.with_value = counts.with_value;
    last_join_.matched = counts.matched;
    last_join_.first_id = std::move(counts.first_id);
    last_join_.unmatched = std::move(counts.unmatched);
    return true;
}

// ---- ODBC

bool tq_mod_dat::read_odbc() {
    // All four texts must be present, though they may be empty: a source without a password still
    // needs its password field set.
    if (!src_name || !src_login || !src_psswd || !request) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_sql> sql = kel_make<kel_sql>();
    if (!sql) return false;
    sql->set_source(src_name.get());
    sql->set_login(src_login.get());
    sql->set_password(src_psswd.get());
    kel_owned<kel_string> prefix(kel_create<kel_string>("SQL"));
    auto report_driver = [&]() {
        // The driver's own words are put on the module's record under the prefix "SQL", ahead of
        // the general message, so that the user sees the real cause.
        kel_owned<kel_string> text(sql->diagnostics());
        kel_owned<kel_error> record = kel_make<kel_error>();
        if (record && text && text->length() > 0) {
            (void)record->messages->append(kel_new_copy(text.get()));
            merge(record.get(), prefix.get());
        }
    };
    if (!sql->connect()) {
        report_driver();
        add_detail_line("err_sql_connect");
        sql->disconnect();
        return false;
    }
    if (!sql->execute(request.get())) {
        report_driver();
        add_detail_line("err_odbc_bad_request");
        sql->disconnect();
        return false;
    }
    const dg_data_type t = output_type();
    // Rows kept in fetch order, then indexed by their first occurrence:
    // with a database source the first row of an id wins.
    kel_owned<kel_array> ids = kel_make<kel_array>();
    kel_owned<kel_array> reals = kel_make<kel_array>();
    kel_owned<kel_array> integers = kel_make<kel_array>();
    kel_owned<kel_array> texts = kel_make<kel_array>();
    kel_owned<kel_array> paths = kel_make<kel_array>();
    kel_owned<kel_array> missing = kel_make<kel_array>();
    if (!ids || !reals || !integers || !texts || !paths || !missing) {
        sql->disconnect();
        return false;
    }
    std::uint32_t kept = 0;
    bool failed = false;
    for (;;) {
        const std::int16_t f = sql->fetch();
        if (f != 1) break;
        // The first column of the result is the identifier and the second the value; further
        // columns are not read. A result with a single column stops the read as an error.
        if (sql->column_count() < 2) {
            add_detail_line("err_odbc_bad_colnb");
            failed = true;
            break;
        }
        kel_owned<kel_string> id(sql->get_text(1));
        if (!id) continue;
        // The number advances only when a row is kept, so a row that is dropped has its slots
        // overwritten by the next one and the arrays stay without gaps.
        const std::uint32_t row = kept + 1;
        bool keep = true;
        switch (t) {
            case dg_data_type::numeric:
            case dg_data_type::numeric_matrix: {
                bool is_null = false;
                const double v = sql->get_double(2, &is_null);
                // A null number drops the row altogether, so it cannot hide a later one. Rows (A,
                // null), (A, 5), (A, 7) keep 5 and 7 as rows 1 and 2, and as the first row wins, A
                // gets 5.
                keep = !is_null && reals->set_double(row, v);
                break;
            }
            case dg_data_type::quantified:
            case dg_data_type::quantified_matrix:
                keep = integers->set_int(row, sql->get_long(2, nullptr));
                break;
            default: {
                kel_owned<kel_string> text(sql->get_text(2));
                if (!text) text.reset(kel_create<kel_string>());
                if (is_media_type(t)) {
                    kel_path* p = kel_create<kel_path>();
                    if (p && !p->set_string(text.get(), kel_path::windows_style)) {
                        kel_object::discard(p);
                        // A text that does not form a path is kept as the missing path, so the row
                        // itself still counts.
                        p = new_missing_path();
                    }
                    keep = p && paths->set_path(row, p);
                } else {
                    keep = texts->set_string(row, text.get());
                    // The array owns the text once it has accepted it; otherwise the local owner
                    // destroys it.
                    if (keep) (void)text.release();
                }
                break;
            }
        }
        if (!keep) continue;
        if (!ids->set_string(row, id.get())) continue;
        (void)id.release();
        (void)missing->set_char(row, 0);
        kept = row;
    }
    sql->close_cursor();
    // The connection can be closed before the join, as the rows have all been copied into the
    // arrays.
    sql->disconnect();
    if (failed) return false;
    // Nothing fetched, or nothing kept of what was fetched, is reported as an empty result rather
    // than joined as zero rows.
    if (kept == 0) {
        add_detail_line("err_odbc_empty_select");
        return false;
    }
    // With a database source the first row of an id wins.
    tq_dat_rows rows{ids.get(), reals.get(), integers.get(), texts.get(), paths.get(), missing.get()};
    return join(rows, true);
}

// ---- the partner database

bool tq_mod_dat::read_partner() {
    if (!table_name || !key_name || !data_name) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    const dg_data_type t = output_type();
    // The type codes below pair with the calls that read the answer: 2 with real_at, 1 with
    // integer_at, 5 with text_at. An output type that fits none of them gets 0 and is refused once
    // the answer is in.
    const bool matrix = is_matrix_type(t);
    // The value type the request carries and the answer must have.
    const std::int16_t type = (t == dg_data_type::numeric || t == dg_data_type::numeric_matrix)                 ? 2
                              : (t == dg_data_type::quantified || t == dg_data_type::quantified_matrix)         ? 1
                              : (t == dg_data_type::text || t == dg_data_type::qualitative || is_media_type(t)) ? 5
                                                                                                                : 0;
    kel_owned<kel_4d_ipc> link = kel_make<kel_4d_ipc>();
    if (!link) return false;
    (void)link->register_outgoing_message("4D_serves_Ostrel");
    link->set_timeout(partner_timeout_ms);
    link->set_string(4, utf8_of(table_name.get()));
    link->set_string(5, utf8_of(data_name.get()));
    link->set_string(6, utf8_of(key_name.get()));
    // For single objects the request carries every identifier of the map with a blank value of the
    // requested type. A matrix sends no such list.
    if (!matrix && type != 0) {
        const double zero = 0;
        const std::int32_t none = 0;
        kel_string empty;
        for (kel_vect_object* entity : kel_list_view<kel_vect_object>(output_entities)) {
            const kel_string* id = join_id_of(entity);
            if (!id) continue;
            link->add_value(type, id,
                            type == 2   ? static_cast<const void*>(&zero)
                            : type == 1 ? static_cast<const void*>(&none)
                                        : static_cast<const void*>(&empty));
        }
    }
    if (!link->call("get_data")) {
        add_detail_line("err_no_database");
        return false;
    }
    // The call went through but the other side answered with an error; its number is passed on in
    // the message.
    if (link->status() != 0) {
        add_detail_line("err_database_err", link->status());
        return false;
    }
    // An answer of another type, or none at all, fills nothing: the
    // compute fails rather than succeeding empty.
    if (type == 0 || link->value_type() != type) {
        add_detail_line("err_dat_incomptype");
        return false;
    }
    kel_owned<kel_array> ids = kel_make<kel_array>();
    kel_owned<kel_array> reals = kel_make<kel_array>();
    kel_owned<kel_array> integers = kel_make<kel_array>();
    kel_owned<kel_array> texts = kel_make<kel_array>();
    kel_owned<kel_array> paths = kel_make<kel_array>();
    kel_owned<kel_array> missing = kel_make<kel_array>();
    if (!ids || !reals || !integers || !texts || !paths || !missing) return false;
    const std::int32_t n = link->value_count();
    // The answer counts from 1, as the arrays do, so the same number serves for both.
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::uint32_t row = static_cast<std::uint32_t>(i);
        kel_string* id = kel_create<kel_string>(link->name_at(i).c_str());
        if (!id || !ids->set_string(row, id)) {
            // The array did not take the identifier, so it is still ours to destroy.
            kel_object::discard(id);
            return false;
        }
        bool stored = true;
        if (type == 2) stored = reals->set_double(row, link->real_at(i));
        if (type == 1) stored = integers->set_int(row, link->integer_at(i));
        if (type == 5) {
            kel_string* text = kel_create<kel_string>(link->text_at(i).c_str());
            // Text is converted to the Windows character set before it is stored or turned into a
            // path.
            if (text) text->convert_to_charset(kel_charset_win);
            if (is_media_type(t)) {
                kel_path* p = kel_create<kel_path>();
                if (p && (!text || !p->set_string(text, kel_path::windows_style))) {
                    kel_object::discard(p);
                    p = new_missing_path();
                }
                // A path is built from the text, so the text itself is no longer needed; in the
                // other branch the array takes it over instead.
                kel_object::discard(text);
                stored = p && paths->set_path(row, p);
            } else {
                stored = text && texts->set_string(row, text);
                if (!stored) kel_object::discard(text);
            }
        }
        // One value that cannot be stored fails the whole read, whereas the ODBC read skips the
        // row and goes on.
        if (!stored || !missing->set_char(row, 0)) return false;
    }
    tq_dat_rows rows{ids.get(), reals.get(), integers.get(), texts.get(), paths.get(), missing.get()};
    if (!join(rows, true)) return false;
    if (matrix) {
        kel_hash_container* table = t == dg_data_type::numeric_matrix ? output_matrix : output_class_matrix;
        // The join accepts a matrix without entries, so an answer in which no pair of the map has
        // a value is refused here.
        if (!table || table->entry_count() == 0) {
            add_detail_line("err_odbc_empty_select");
            return false;
        }
    }
    return true;
}
