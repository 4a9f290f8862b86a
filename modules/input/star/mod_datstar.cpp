/*
 * Gives each object of a parent map one value read from a database. Compute borrows the parent's
 * map, parses the entries the map carries into a list of offered columns, picks one by its label,
 * runs a select for it and joins the rows to the map objects by key text. The steps hand over
 * through members: the parsing needs output_map set, the query needs table, column and
 * key_columns, and the join needs data_type_ settled. The same members then serve the data sheet
 * methods at the end.
 */
#include "modules/input/star/mod_datstar.h"

#include <cstring>
#include <unordered_map>

#include "base/containers/list.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "data/sources/sql_client.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/dat/dat_support.h"
#include "modules/input/dat/mod_dat.h"

using namespace tq_dat;

namespace {

// XPM layout: 24 pixels wide, 24 high, 3 colours, one character per pixel. A change to the drawing
// must keep 24 rows of 24 characters, or the first string must follow.
const char* const datstar_icon[] = {
    "24 24 3 1",
    ". c None",
    "# c #303030",
    "o c #E0B040",
    "........................",
    "........................",
    "...##################...",
    "...#oooo#oooo#oooooo#...",
    "...##################...",
    "...#oooo#oooo#oooooo#...",
    "...#oooo#oooo#oooooo#...",
    "...##################...",
    "...#oooo#oooo#oooooo#...",
    "...#oooo#oooo#oooooo#...",
    "...##################...",
    "...#oooo#oooo#oooooo#...",
    "...#oooo#oooo#oooooo#...",
    "...##################...",
    "...#oooo#oooo#oooooo#...",
    "...#oooo#oooo#oooooo#...",
    "...##################...",
    "........................",
    "..........#.............",
    ".........###............",
    "........#####...........",
    ".......#######..........",
    "........................",
    "........................",
};

// Works in both directions: written for an object without a row, and recognised as unavailable
// when the database itself returns this text.
constexpr const char* missing_text = "----";
// Applied to the size of each key part before the parts are joined, so a joined key of two parts
// can reach 255 + 1 + 255.
constexpr std::size_t key_text_limit = 255;

// Gives an empty string when the element, its attributes or the named attribute is absent, so
// callers test only for empty.
std::string attribute(const kel_data_tree* element, const char* name) {
    const kel_data_tree* attributes = element ? element->get_xmltag() : nullptr;
    const kel_string* s = attributes ? attributes->get_child_string(name) : nullptr;
    return s ? s->to_utf8() : std::string();
}

// A string of blanks alone has no first position to cut from and gives an empty string.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// An unnamed child of the list.
bool add_entry(kel_data_tree* list, const std::string* text, const std::int32_t* number) {
    kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
    if (!child) return false;
    if (text) {
        kel_string s;
        if (!s.set_utf8(text->c_str()) || !child->set_string(&s)) return false;
    } else if (!child->set_integer(*number)) {
        return false;
    }
    // The child is released only once the list has accepted it. On each earlier return, and when
    // add_child refuses, kel_owned still holds the child and frees it.
    if (!list->add_child(child.get())) return false;
    (void)child.release();
    return true;
}

}  // namespace

// part_start is true at the beginning and after each dot, which is how empty parts and leading
// digits are caught. "dbo.T1" passes; "a..b" fails at the second dot, "1a" at its first character,
// and "a." at the end because a part was opened and never filled. The explicit ASCII ranges do not
// depend on the locale, so accented letters, blanks and quotes are refused.
bool tq_is_sql_identifier(const std::string& name) {
    if (name.empty()) return false;
    bool part_start = true;
    for (const char c : name) {
        if (c == '.') {
            if (part_start) return false;
            part_start = true;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && !part_start)) return false;
        part_start = false;
    }
    return !part_start;
}

tq_mod_datstar::tq_mod_datstar(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::partner_data, dg_module_type::none);
    // The arrays filled here belong to this module, while the map is the parent's and must not be
    // freed with the results.
    values_owned = classes_owned = texts_owned = unavailable_owned = true;
    map_owned = false;
    value_type = dg_code(dg_data_type::numeric);
    if (!set_name(catalogue_text("mod_datstar_key"))) valid = false;
}

tq_mod_datstar::~tq_mod_datstar() = default;

const char* const* tq_mod_datstar::icon_picture() { return datstar_icon; }

// The base declaration runs first, so the settings below have the last word: one map as the only
// input, numeric output.
void tq_mod_datstar::declare_ports() {
    tq_mod_gen::declare_ports();
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
    dg_mod_gen::set_output_type(dg_data_type::numeric);
}

// Keeps data_type_, the port's output type and value_type in step, so the type should be changed
// through here alone. The refusal with a child keeps the type constant under a module already
// connected to it. An unknown type becomes 0, for which fill_outputs has no branch and reports an
// error.
bool tq_mod_datstar::set_data_type(std::int16_t type) {
    if (child_count() > 0) return false;
    const std::int16_t t = type == 2 || type == 5 || type == 10 ? type : 0;
    data_type_ = t;
    dg_mod_gen::set_output_type(static_cast<dg_data_type>(t));
    value_type = t;
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_datstar::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    // columns_ is filled by compute, so a module that has not read its map yet saves no lists.
    if (!columns_.empty()) {
        const char* names[] = {"data_names", "data_types", "data_tables"};
        // The three lists are parallel: entry i of each describes the same column. An early return
        // frees the partly built tree through root.
        for (int list = 0; list < 3; ++list) {
            kel_data_tree* node = root->child_for(names[list]);
            if (!node || !node->set_list_type(kel_dt_untyped_list)) return nullptr;
            for (const kel_star_data& c : columns_) {
                const std::int32_t type = c.type;
                const bool ok = list == 0   ? add_entry(node, &c.label, nullptr)
                                : list == 1 ? add_entry(node, nullptr, &type)
                                            : add_entry(node, &c.table_label, nullptr);
                if (!ok) return nullptr;
            }
        }
    }
    kel_string name, condition;
    if (!name.set_utf8(data_name.c_str()) || !condition.set_utf8(filter.c_str())) return nullptr;
    if (!root->set_child_integer("data_type", data_type_) || !root->set_child_string("data_name", &name) ||
        !root->set_child_string("filter", &condition))
        return nullptr;
    return root.release();
}

// A missing entry leaves the current name or filter as it is, and the result is true even then.
// The type goes through set_data_type, so an unknown number in the document ends up as 0.
bool tq_mod_datstar::load_parameters(kel_data_tree* tree) {
    if (!tree) return true;
    (void)tq_mod_gen::load_parameters(tree);
    const kel_data_tree* type = child_of_type(tree, "data_type", kel_dt_integer);
    // A document without a type is read as numeric.
    const std::int16_t loaded = type ? static_cast<std::int16_t>(type->get_integer()) : 2;
    if (kel_data_tree* n = child_of_type(tree, "data_name", kel_dt_string)) data_name = utf8_of(n->get_string());
    if (kel_data_tree* f = child_of_type(tree, "filter", kel_dt_string)) filter = trimmed(utf8_of(f->get_string()));
    if (loaded != data_type_) (void)set_data_type(loaded);
    return true;
}

// ---- compute

bool tq_mod_datstar::compute() {
    clear_results();
    // Emptied before anything can fail. read_star_description appends to columns_, so without this
    // a second compute would list each column twice, and a single offered column would no longer
    // be selected by itself.
    key_columns.clear();
    columns_.clear();
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    if (!parent || !in.map().filled() || !in.entities().filled() || !group() || !group()->extra_data()) {
        add_detail_line("err_mod_input_not_set");
        return false;
    }
    // Must come before the description is read, since that takes the entries from output_map.
    pass_on_map(in);
    kel_vect_list* map = output_map;
    // Codes and texts are paired by index, so lists of different length cannot be interpreted.
    if (!map || map->info_codes->count() == 0 || map->info_codes->count() != map->info_texts->count()) {
        add_detail_line("star_no_data");
        clear_results();
        return false;
    }
    // data_name is tested after the call because the reading fills it when the map offers exactly
    // one column.
    if (!read_star_description() || data_name.empty()) {
        add_detail_line("err_mod_param_not_set");
        clear_results();
        return false;
    }
    if (!run_query()) {
        clear_results();
        return false;
    }
    // The module takes the label of its column as its name. A failure here does not undo the
    // computed results.
    kel_string holder;
    if (holder.set_utf8(data_name.c_str())) (void)kel_dt_holder::set_name(&holder);
    return true;
}

bool tq_mod_datstar::read_star_description() {
    // A source name already set is kept with its login and password; the partner request is
    // consulted only while the name is empty.
    if (source_name.empty()) {
        const kel_data_tree* open =
            group() && group()->extra_data() ? group()->extra_data()->find_child_named("open_diag") : nullptr;
        const kel_data_tree* source = open ? open->find_child_named("odbc_source") : nullptr;
        if (source) {
            source_name = attribute(source, "name");
            login = attribute(source, "login");
            password = attribute(source, "password");
        }
        if (source_name.empty()) return false;
    }
    kel_vect_list* map = output_map;
    if (!map) {
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        map = parent ? parent->get_output_map() : nullptr;
    }
    if (!map) return false;
    std::string current_table, current_label;
    std::vector<std::string> current_keys;
    bool new_keys = true;
    const std::uint32_t n = map->info_codes->count();
    // The entries form a sequence in which order matters: kind 0 opens a table, kind 1 adds a key,
    // kind 2 adds a column that copies the table and keys seen so far. Keys must therefore precede
    // the columns they serve.
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::int32_t kind = map->info_codes->get_int(i);
        const std::string text = utf8_of(map->info_texts->get_string(i));
        if (kind == 0) {
            // The last comma separates name from label: "FACTS,Sales" gives table "FACTS" and
            // label "Sales". Without a comma the text serves as both.
            const auto comma = text.rfind(',');
            current_table = comma == std::string::npos ? text : text.substr(0, comma);
            current_label = comma == std::string::npos ? text : text.substr(comma + 1);
            new_keys = true;
        } else if (kind == 1) {
            // Old keys are dropped at the first key after a table entry, not at the table entry
            // itself. A table that lists no keys of its own thus continues with those of the table
            // before it.
            if (new_keys) current_keys.clear();
            new_keys = false;
            current_keys.push_back(text);
        } else if (kind == 2) {
            kel_star_data data;
            // "AMOUNT,Turnover,str" gives column "AMOUNT", label "Turnover" and type 10. With
            // fewer than two commas the column name doubles as the label and the type is numeric;
            // "AMOUNT" alone gives label "AMOUNT" and type 2.
            const auto first = text.find(',');
            data.column = first == std::string::npos ? text : text.substr(0, first);
            const auto second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
            std::string type_text = "num";
            if (second != std::string::npos) {
                data.label = text.substr(first + 1, second - first - 1);
                type_text = text.substr(second + 1);
            } else {
                data.label = data.column;
            }
            data.type = type_text == "str" ? 10 : 2;
            data.table = current_table;
            data.table_label = current_label;
            data.keys = current_keys;
            columns_.push_back(std::move(data));
        }
    }
    // Points into columns_, which is complete by now; adding a column after this would invalidate
    // it.
    const kel_star_data* chosen = nullptr;
    if (!data_name.empty()) {
        // Labels need not be unique: the first column with the saved label is taken.
        for (const kel_star_data& c : columns_)
            if (c.label == data_name) {
                chosen = &c;
                break;
            }
    } else if (columns_.size() == 1) {
        chosen = &columns_.front();
        data_name = chosen->label;
    }
    // Without a match table and column keep their former contents, but key_columns stays as
    // compute emptied it, and run_query stops on that.
    if (chosen) {
        table = chosen->table;
        key_columns = chosen->keys;
        column = chosen->column;
        (void)set_data_type(chosen->type);
    }
    return true;
}

bool tq_mod_datstar::run_query() {
    if (source_name.empty() || table.empty() || column.empty() || key_columns.empty()) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    // Names from the partner enter the select only as plain identifiers.
    bool plain = tq_is_sql_identifier(table) && tq_is_sql_identifier(column);
    for (const std::string& k : key_columns) plain = plain && tq_is_sql_identifier(k);
    if (!plain) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_sql> sql = kel_make<kel_sql>();
    if (!sql) return false;
    kel_string s_source, s_login, s_password, request;
    if (!s_source.set_utf8(source_name.c_str())) return false;
    (void)s_login.set_utf8(login.c_str());
    (void)s_password.set_utf8(password.c_str());
    sql->set_source(&s_source);
    sql->set_login(&s_login);
    sql->set_password(&s_password);
    kel_owned<kel_string> prefix(kel_create<kel_string>("SQL"));
    // Collects the driver's own messages under the "SQL" prefix, or adds nothing when there are
    // none. Both callers run it before disconnecting and before adding their own error line.
    auto report_driver = [&]() {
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
    // Keys REGION and DEPT with column AMOUNT of table FACTS give "select REGION,DEPT,AMOUNT from
    // FACTS". The fetch loop relies on this order: result columns 1 to k are the keys and k + 1 is
    // the value.
    std::string select = "select ";
    for (const std::string& k : key_columns) select += k + ",";
    select += column + " from " + table;
    // Tested in trimmed form, since a "where" followed by blanks alone would not be a valid
    // statement.
    if (!trimmed(filter).empty()) select += " where " + filter;
    if (!request.set_utf8(select.c_str()) || !sql->execute(&request)) {
        report_driver();
        add_detail_line("err_odbc_bad_request");
        sql->disconnect();
        return false;
    }
    const std::uint16_t k = static_cast<std::uint16_t>(key_columns.size());
    std::vector<std::string> keys, texts;
    std::vector<double> reals;
    while (sql->fetch() == 1) {
        std::string key;
        // Builds the key in the form the map uses for identifiers: parts "12" and "A" become
        // "12/A". The order of the key entries in the map's description thus decides whether
        // objects match.
        for (std::uint16_t c = 1; c <= k; ++c) {
            kel_owned<kel_string> part(sql->get_text(c));
            std::string text = utf8_of(part.get());
            if (text.size() > key_text_limit) text.resize(key_text_limit);
            if (c > 1) key += "/";
            key += text;
        }
        keys.push_back(std::move(key));
        // Just one of reals and texts is filled, and it grows together with keys, so one row index
        // serves both vectors.
        if (data_type_ == 2) {
            bool is_null = false;
            reals.push_back(sql->get_double(static_cast<std::uint16_t>(k + 1), &is_null));
        } else {
            kel_owned<kel_string> value(sql->get_text(static_cast<std::uint16_t>(k + 1)));
            texts.push_back(utf8_of(value.get()));
        }
    }
    sql->close_cursor();
    sql->disconnect();
    if (keys.empty()) {
        add_detail_line("err_odbc_empty_select");
        return false;
    }
    return fill_outputs(keys, reals, texts);
}

// Walks the map in its own order, so position p in each output array belongs to the map's object p
// + 1. A false return may leave arrays half filled; compute then clears them.
bool tq_mod_datstar::fill_outputs(const std::vector<std::string>& keys, const std::vector<double>& reals,
                                  const std::vector<std::string>& texts) {
    kel_vect_list* map = output_map;
    if (!map) return false;
    // Earlier item outputs go; the borrowed map and entity list stay.
    kel_list* entities = output_entities;
    clear_results();
    output_map = map;
    output_entities = entities;
    // Each key indexed once: the first row of a key wins.
    std::unordered_map<std::string, std::size_t> row_of;
    row_of.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) row_of.emplace(keys[i], i);
    const std::uint32_t n = map->count();
    // The loops below write only ones, so the zeros of available objects must come from new_array.
    // A null array is accepted for an empty map.
    output_unavailable = new_array<std::uint8_t>(n);
    if (!output_unavailable && n) return false;
    unavailable_count = n;
    // Gives a 0-based row index, or -1 for an object without identifier or without a row.
    auto matched_row = [&](const kel_vect_object* o) -> long {
        const kel_string* id = id_of(o);
        if (!id) return -1;
        const auto at = row_of.find(utf8_of(id));
        return at == row_of.end() ? -1 : static_cast<long>(at->second);
    };
    // Positions are 1-based and stay at 1 when no object has a value.
    minimum_index = maximum_index = 1;
    std::uint32_t p = 0;
    if (data_type_ == 2) {
        output_values = new_array<double>(n);
        if (!output_values && n) return false;
        value_count = n;
        double lo = 1e30, hi = -1e30;
        for (const kel_vect_object* o : *map) {
            const long row = matched_row(o);
            if (row < 0) {
                output_unavailable[p] = 1;
            } else {
                const double v = reals[static_cast<std::size_t>(row)];
                output_values[p] = v;
                // Strict comparisons keep the first of equal values: 4, 9, 9 gives minimum_index 1
                // and maximum_index 2.
                if (v < lo) lo = v, minimum_index = static_cast<std::int32_t>(p + 1);
                if (v > hi) hi = v, maximum_index = static_cast<std::int32_t>(p + 1);
            }
            ++p;
        }
        return true;
    }
    if (data_type_ == 5) {
        output_texts = new_array<kel_string*>(n);
        if (!output_texts && n) return false;
        text_count = n;
        for (const kel_vect_object* o : *map) {
            const long row = matched_row(o);
            std::string text = row < 0 ? std::string(missing_text) : texts[static_cast<std::size_t>(row)];
            // An empty text from the database stays available; only a missing row or the marker
            // text counts as unavailable.
            if (row < 0 || text == missing_text) {
                output_unavailable[p] = 1;
                text = missing_text;
            }
            kel_string* s = kel_create<kel_string>();
            if (!s || !s->set_utf8(text.c_str())) {
                kel_object::discard(s);
                return false;
            }
            output_texts[p++] = s;
        }
        return true;
    }
    // Objects with texts "B", "A", "B" get classes 1, 2, 1, and the labels become "B", "A". Class
    // c has its label at output_texts[c - 1], so text_count is here the number of classes, not of
    // objects.
    if (data_type_ == 10) {
        output_classes = new_array<std::int32_t>(n);
        if (!output_classes && n) return false;
        class_count = n;
        std::unordered_map<std::string, std::int32_t> class_of;
        std::vector<std::string> names;
        std::int32_t lo = 100000, hi = -100000;
        for (const kel_vect_object* o : *map) {
            const long row = matched_row(o);
            const std::string* text = row < 0 ? nullptr : &texts[static_cast<std::size_t>(row)];
            std::int32_t c = 0;
            if (text && !text->empty() && *text != missing_text) {
                const auto known = class_of.find(*text);
                // Once tq_max_class names exist, a new text keeps class 0 and its object becomes
                // unavailable, while texts already known still find their class.
                if (known != class_of.end()) {
                    c = known->second;
                } else if (names.size() < static_cast<std::size_t>(tq_max_class)) {
                    names.push_back(*text);
                    c = static_cast<std::int32_t>(names.size());
                    class_of.emplace(*text, c);
                }
            }
            output_classes[p] = c;
            if (c == 0) {
                output_unavailable[p] = 1;
            } else {
                if (c < lo) lo = c, minimum_index = static_cast<std::int32_t>(p + 1);
                if (c > hi) hi = c, maximum_index = static_cast<std::int32_t>(p + 1);
            }
            ++p;
        }
        // Keeps at least one label, so the class count is 1 even when no object has a class.
        if (names.empty()) names.emplace_back("-");
        output_texts = new_array<kel_string*>(static_cast<std::uint32_t>(names.size()));
        if (!output_texts) return false;
        text_count = static_cast<std::uint32_t>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            kel_string* s = kel_create<kel_string>();
            if (!s || !s->set_utf8(names[i].c_str())) {
                kel_object::discard(s);
                return false;
            }
            output_texts[i] = s;
        }
        return true;
    }
    add_detail_line("err_mod_param_not_set");
    return false;
}

// ---- data sheet

std::uint32_t tq_mod_datstar::get_row_count() { return output_entities ? output_entities->count() : 0; }

// Hands out pointers into the module's own arrays, so the caller must not free them and they last
// only until the results are cleared. Texts need the sheet row translated to a map position first,
// and position 0 or one past the end gives null.
const void* tq_mod_datstar::get_value(std::uint32_t row) {
    switch (data_type_) {
        case 2:
            return sheet_value(row);
        case 5: {
            const std::uint32_t p = sheet_position(row);
            return output_texts && p >= 1 && p <= text_count ? output_texts[p - 1] : nullptr;
        }
        case 10:
            return sheet_class(row);
        default:
            return nullptr;
    }
}

// The type test matters because text_count holds the number of objects for type 5.
std::int16_t tq_mod_datstar::get_class_count() { return data_type_ == 10 ? static_cast<std::int16_t>(text_count) : 0; }

// The caller receives a string of its own in each case; a class number out of range gives an empty
// string instead of null.
kel_string* tq_mod_datstar::get_class_label(std::int16_t n) {
    if (data_type_ == 10 && n >= 1 && static_cast<std::uint32_t>(n) <= text_count && output_texts)
        return kel_new_copy(output_texts[n - 1]);
    return kel_create<kel_string>();
}
