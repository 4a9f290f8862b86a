// The line text form of the data tree: writing nodes as lines, reading
// lines back into nodes, and the value pass that types the raw texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "base/tree/data_tree_internal.h"

// ---------------------------------------------------------------- doubles

bool kel_data_tree_append_double(kel_string* target, double value) {
    if (!target) return false;
    if (std::isnan(value)) return target->append_text("nan", 3);
    if (std::isinf(value)) return target->append_text(value < 0 ? "-inf" : "inf", 3);
    char text[512];
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
    if (r.ec != std::errc()) return false;
    *r.ptr = 0;
    // The number parser refuses an exponent beyond 308 (counting the
    // integer digits); the tiniest numbers are then written in full.
    if (char* e = std::strchr(text, 'e')) {
        const long exponent = std::strtol(e + 1, nullptr, 10);
        if (exponent > 308 || exponent < -308) {
            r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed);
            if (r.ec != std::errc()) return false;
            *r.ptr = 0;
        }
    }
    return target->append_text(text, 3);
}

bool kel_data_tree_parse_double(const kel_string* text, double& value) {
    if (!text) return false;
    const std::uint32_t* u = text->code_units();
    std::uint32_t n = text->length(), i = 0;
    while (i < n && (u[i] == ' ' || u[i] == '\t')) ++i;
    auto word = [&](const char* w) {
        std::uint32_t k = i;
        for (; *w; ++w, ++k)
            if (k >= n || u[k] != static_cast<unsigned char>(*w)) return false;
        return true;
    };
    if (word("nan")) {
        value = std::nan("");
        return true;
    }
    if (word("inf") || word("+inf")) {
        value = HUGE_VAL;
        return true;
    }
    if (word("-inf")) {
        value = -HUGE_VAL;
        return true;
    }
    return text->parse_double(value);
}

// ---------------------------------------------------------------- writing

namespace kel_dt_detail {

void raise(kel_error* error, const char* key, const kel_data_tree* at) {
    if (!error) return;
    error->add_error(key);
    if (at && at->line_number > 0) error->add_detail_line("line_position", at->line_number);
}

bool write_temporary(kel_data_tree* node, std::int16_t level, kel_list* lines, kel_error* error) {
    if (!node) return false;
    const bool ok = node->write_lines_at(lines, error, level);
    kel_object::discard(node);
    return ok;
}

}  // namespace kel_dt_detail

namespace {

kel_string* line_start(const kel_data_tree* node, std::int16_t level) {
    kel_string* line = kel_create<kel_string>();
    if (!line) return nullptr;
    char head[32];
    std::snprintf(head, sizeof head, "%d", static_cast<int>(level));
    bool ok = line->set_text(head, kel_charset_win);
    // Lines are held in charset 1 so that no character of a value is lost
    // before the file's charset is known.
    line->set_charset_id(kel_charset_unicode);
    for (int i = 0; ok && i < 2 * (level + 1); ++i) ok = line->append_code_unit(' ', kel_charset_win);
    ok = ok && line->append(node->name) && line->append_code_unit(' ', kel_charset_win) && line->append(node->type) &&
         line->append_text(" \"", kel_charset_win);
    if (!ok) return (kel_object::discard(line), nullptr);
    return line;
}

}  // namespace

kel_string* kel_data_tree::begin_line() { return line_start(this, level); }

bool kel_data_tree::append_value_text(kel_string* line) {
    switch (type_index_) {
        case kel_dt_character: {
            std::uint32_t unit = get_character();
            // The value sits between double quotes on one line: those three
            // codes are written as the string setter stores them.
            if (unit == '"') unit = '\'';
            if (unit == '\n' || unit == '\r') unit = ' ';
            return unit == 0 || line->append_code_unit(unit, kel_charset_win);
        }
        case kel_dt_integer: {
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(get_integer()));
            return line->append_text(text, kel_charset_win);
        }
        case kel_dt_double:
            return kel_data_tree_append_double(line, get_double());
        case kel_dt_boolean:
            return line->append_code_unit(scalar[0] ? 'T' : 'F', kel_charset_win);
        case kel_dt_string:
        case kel_dt_symbol: {
            const kel_string* s = typed ? string_value() : raw_;
            if (!s || s->length() == 0) return true;
            // A NUL (possible in a value read from a damaged file) would end the
            // line where it is written out, taking the closing quote with it:
            // it is written as a blank, as the setter stores it.
            const std::uint32_t* units = s->code_units();
            if (std::find(units, units + s->length(), 0u) == units + s->length()) return line->append(s);
            for (std::uint32_t i = 0; i < s->length(); ++i)
                if (!line->append_code_unit(units[i] ? units[i] : ' ', s->charset_id())) return false;
            return true;
        }
        default:
            return true;
    }
}

bool kel_data_tree::write_lines(kel_list* lines, kel_error* error) { return write_lines_at(lines, error, level); }

bool kel_data_tree::write_lines_at(kel_list* lines, kel_error* error, std::int16_t at_level) {
    if (!lines) return false;
    if (type_index_ == kel_dt_unknown) return true;  // a type outside the table writes nothing
    kel_string* line = line_start(this, at_level);
    bool ok = line && append_value_text(line) && line->append_code_unit('"', kel_charset_win) && lines->append(line);
    if (!ok) {
        if (line) kel_object::discard(line);
    } else if (kel_dt_is_object(type_index_) && type_index_ != kel_dt_xmltag) {
        ok = write_object_lines(lines, error, at_level);
    } else if (type_index_ == kel_dt_xmltag) {
        if (xml_attributes) ok = xml_attributes->write_lines_at(lines, error, static_cast<std::int16_t>(at_level + 1));
        for (kel_list_node* node = first_node(); ok && node; node = next_node(node))
            ok = of_node(node)->write_lines_at(lines, error, static_cast<std::int16_t>(at_level + 1));
    } else if (kel_dt_is_list(type_index_)) {
        for (kel_list_node* node = first_node(); ok && node; node = next_node(node))
            ok = of_node(node)->write_lines_at(lines, error, static_cast<std::int16_t>(at_level + 1));
    }
    if (!ok && error) error->add_detail_line("dtt_error_save", name);
    return ok;
}

// ---------------------------------------------------------------- reading a line

namespace {

bool is_gap(std::uint32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

kel_data_tree* kel_data_tree_parse_line(kel_string* line, kel_error* error, kel_string* scratch) {
    if (!line) return nullptr;
    kel_owned<kel_string> owned(line);
    const std::uint32_t n = line->length();
    if (n == 0) return nullptr;
    kel_owned<kel_string> own_scratch;
    if (!scratch) {
        own_scratch = kel_make<kel_string>();
        if (!(scratch = own_scratch.get())) return nullptr;
    }
    const std::uint32_t* u = line->code_units();

    // Three tokens, each followed by a blank or a tab.
    std::uint32_t start[3] = {}, end[3] = {};
    std::uint32_t i = 0;
    int tokens = 0;
    for (; tokens < 3; ++tokens) {
        while (i < n && is_gap(u[i])) ++i;
        if (i >= n) break;
        start[tokens] = i;
        while (i < n && !is_gap(u[i])) ++i;
        if (i >= n) break;
        end[tokens] = i;
        ++i;
    }
    std::int32_t level = 0;
    if (tokens >= 1) {
        if (!scratch->assign_substring(line, start[0] + 1, end[0]) || !scratch->parse_long(level)) {
            if (error) error->add_error("dtt_bad_level");
            return nullptr;
        }
    }
    if (tokens < 3) {
        if (error) error->add_error("dtt_invalid_line");
        return nullptr;
    }
    std::uint32_t open = i;
    while (open < n && u[open] != '"') ++open;
    std::uint32_t close = open + 1;
    while (close < n && u[close] != '"') ++close;
    if (open >= n || close >= n) {
        if (error) error->add_error("dtt_invalid_line");
        return nullptr;
    }

    kel_data_tree* node = kel_create<kel_data_tree>();
    if (!node) return nullptr;
    // The level is kept whole until the level rules have seen it: a value
    // outside 16 bits is stored as -1, which no rule accepts.
    node->level = (level < -32768 || level > 32767) ? std::int16_t(-1) : static_cast<std::int16_t>(level);
    if (!scratch->assign_substring(line, start[1] + 1, end[1])) return (kel_object::discard(node), nullptr);
    node->set_name(scratch->get_text(kel_charset_win));
    if (!scratch->assign_substring(line, start[2] + 1, end[2])) return (kel_object::discard(node), nullptr);
    kel_string* type = kel_intern_string(scratch->get_text(kel_charset_win));
    if (!type) return (kel_object::discard(node), nullptr);
    const bool cut = close == open + 1 ? line->set_length(0) : line->keep_range(open + 2, close);
    if (!cut) return (kel_object::discard(node), nullptr);
    node->set_raw(type, owned.release());
    return node;
}

// ---------------------------------------------------------------- reading the lines

namespace {

constexpr std::int32_t max_levels = 5000;

void free_list_strings(kel_list* lines) { kel_discard_items<kel_string>(lines); }

}  // namespace

kel_data_tree* kel_data_tree_parse_lines(kel_list* lines, kel_error* error, bool collapse) {
    if (!lines) return nullptr;
    kel_owned<kel_string> scratch = kel_make<kel_string>();
    std::vector<kel_data_tree*> slots;
    bool memory = scratch != nullptr;
    if (memory) {
        try {
            slots.assign(max_levels, nullptr);
        } catch (...) {
            memory = false;
        }
    }
    if (!memory) {
        free_list_strings(lines);
        if (error) error->add_error("dtt_err_load");
        return nullptr;
    }

    kel_data_tree* root = nullptr;
    std::int32_t previous = -1;
    std::int32_t line_count = 0;
    bool broken = false;
    bool stopped = false;
    for (kel_list_node* node = lines->first_node(); node; node = lines->next_node(node)) {
        kel_string* line = kel_list_item<kel_string>(node);
        node->data = nullptr;
        if (stopped) {
            if (line) kel_object::discard(line);
            continue;
        }
        const bool empty = !line || line->length() == 0;
        kel_data_tree* t = kel_data_tree_parse_line(line, error, scratch.get());
        if (!t) {
            // An empty line ends the tree silently; a bad one with its
            // message and position.
            if (!empty && error) error->add_detail_line("line_position", line_count + 1);
            stopped = true;
            continue;
        }
        ++line_count;
        t->line_number = line_count;
        const std::int32_t level = t->level;
        const bool breaks = line_count == 1 ? level != 0 : (level <= 0 || level >= max_levels || level > previous + 1);
        kel_data_tree* parent = breaks || level == 0 ? nullptr : slots[level - 1];
        if (breaks || (level > 0 && !parent->add_child(t))) {
            if (error) {
                error->add_error(breaks ? "dtt_bad_level" : "dtt_err_load");
                error->add_detail_line("line_position", line_count);
            }
            kel_object::discard(t);
            broken = stopped = true;
            continue;
        }
        if (level == 0) root = t;
        slots[level] = t;
        previous = level;
    }
    lines->remove_all();

    if (broken) {
        if (error) {
            error->add_detail_line("dtt_stop_line_nb", line_count);
            error->add_error("dtt_err_load");
        }
        if (root) kel_object::discard(root);
        return nullptr;
    }
    if (!root) {
        if (error) {
            error->add_error("dtt_no_data_found");
            error->add_error("dtt_err_load");
        }
        return nullptr;
    }
    if (collapse && !root->parse_values(error)) {
        if (error) {
            error->add_error("dtt_error_collapse");
            error->add_error("dtt_err_load");
        }
        kel_object::discard(root);
        return nullptr;
    }
    return root;
}

// ---------------------------------------------------------------- the value pass

namespace {

const char* list_error_key(kel_dt_type t) {
    switch (t) {
        case kel_dt_untyped_list:
            return "dtt_bad_ulistval";
        case kel_dt_character_list:
            return "dtt_bad_clistval";
        case kel_dt_integer_list:
            return "dtt_bad_ilistval";
        case kel_dt_double_list:
            return "dtt_bad_dlistval";
        case kel_dt_boolean_list:
            return "dtt_bad_blistval";
        case kel_dt_string_list:
            return "dtt_bad_slistval";
        case kel_dt_path_list:
            return "dtt_bad_plistval";
        case kel_dt_fill_list:
            return "dtt_bad_fillistval";
        case kel_dt_date_list:
            return "dtt_bad_dtlistval";
        default:
            return "dtt_undefined_type";
    }
}

}  // namespace

bool kel_data_tree::parse_values(kel_error* error) {
    if (typed) return true;
    using kel_dt_detail::raise;
    bool failed = false;
    kel_string* raw = raw_;
    const std::uint32_t length = raw ? raw->length() : 0;
    const kel_dt_type t = type_index_;

    auto drop_raw = [this] {
        if (raw_) kel_object::discard(raw_);
        raw_ = nullptr;
        typed = 1;
    };

    switch (t) {
        case kel_dt_none:
            drop_raw();
            break;
        case kel_dt_character: {
            // A code unit 0 is written as an empty value, so an empty value
            // reads back as 0. The unit is a code of charset 3, as the setter
            // takes it, whatever the charset of the line.
            std::uint32_t unit = length ? raw->get_code_unit(1) : 0;
            const std::int16_t cs = raw ? raw->charset_id() : kel_charset_win;
            std::int16_t unit_charset = cs;
            // The writer puts one unit between the quotes, so several units
            // forming one UTF-8 sequence come from a UTF-8 file, whose lines are
            // held byte per unit until the tree is decoded.
            if (unit >= 0xC2 && length > 1 && length <= 4) {
                char bytes[5] = {};
                bool bytes_only = true;
                for (std::uint32_t i = 1; i <= length; ++i) {
                    const std::uint32_t b = raw->get_code_unit(i);
                    if (b > 0xFF) bytes_only = false;
                    bytes[i - 1] = static_cast<char>(b);
                }
                kel_string decoded;
                if (bytes_only && decoded.set_utf8(bytes) && decoded.length() == 1) {
                    unit = decoded.get_code_unit(1);
                    unit_charset = kel_charset_unicode;
                }
            }
            if (unit > 127 && unit_charset != kel_charset_win && kel_charset_tables_global &&
                kel_charset_tables_global->has_table(unit_charset))
                unit = kel_charset_tables_global->convert(unit, unit_charset, kel_charset_win);
            drop_raw();
            scalar_set(unit);
            break;
        }
        case kel_dt_integer: {
            std::int32_t v = 0;
            const bool ok = raw && raw->parse_long(v);
            drop_raw();
            if (ok)
                scalar_set(v);
            else {
                scalar_set(std::int32_t(0));
                raise(error, "dtt_bad_intval", this);
                failed = true;
            }
            break;
        }
        case kel_dt_double: {
            double v = 0;
            const bool ok = raw && kel_data_tree_parse_double(raw, v);
            drop_raw();
            if (ok)
                scalar_set(v);
            else {
                scalar_set(0.0);
                raise(error, "dtt_bad_dblval", this);
                failed = true;
            }
            break;
        }
        case kel_dt_boolean: {
            const bool empty = length == 0;
            const std::uint8_t v = !empty && raw->get_code_unit(1) == kel_charset_tables::ascii_code('T');
            drop_raw();
            scalar[0] = v;
            if (empty) {
                raise(error, "dtt_bad_boolval", this);
                failed = true;
            }
            break;
        }
        case kel_dt_string:
        case kel_dt_symbol:
            value_ = raw_;
            raw_ = nullptr;
            typed = 1;
            break;
        case kel_dt_untyped_list:
        case kel_dt_character_list:
        case kel_dt_integer_list:
        case kel_dt_double_list:
        case kel_dt_boolean_list:
        case kel_dt_string_list:
        case kel_dt_path_list:
        case kel_dt_fill_list:
        case kel_dt_date_list: {
            drop_raw();
            const kel_dt_type element = kel_dt_element_type(t);
            for (kel_list_node* node = first_node(); node; node = next_node(node)) {
                kel_data_tree* child = of_node(node);
                const bool wrong_type = t != kel_dt_untyped_list && child->type_index_ != element;
                if (wrong_type || !child->parse_values(error)) {
                    // A child of the wrong type is pointed at here; one whose own
                    // pass failed has given its position already.
                    raise(error, list_error_key(t), wrong_type ? child : nullptr);
                    delete_child(child);
                    failed = true;
                    break;
                }
            }
            break;
        }
        case kel_dt_unknown:
            break;
        default:
            drop_raw();
            if (!parse_object_value(error)) failed = true;
            break;
    }

    if (!failed && !typed) {
        raise(error, "dtt_undefined_type", this);
        failed = true;
    }
    // Children nobody typed: unused sub-nodes, lines under scalar nodes,
    // entries after a failing one, children of an unknown type.
    bool removed = false;
    for (kel_list_node* node = first_node(); node;) {
        kel_list_node* next = next_node(node);
        kel_data_tree* child = of_node(node);
        if (!child->typed) {
            kel_object::discard(child);
            remove_node(node);
            removed = true;
        }
        node = next;
    }
    if (removed) renumber();
    if (failed && error) error->add_detail_line("dtt_err_collapse", name);
    return !failed;
}

// ---------------------------------------------------------------- charsets of files

namespace {

bool tree_fits_win(const kel_data_tree* node) {
    if (node->typed) {
        if (const kel_string* s = node->string_value(); s && !kel_dt_detail::string_fits_win(s)) return false;
        if (node->is_type(kel_dt_path) && !kel_dt_detail::path_fits_win(node->get_object())) return false;
    } else if (!kel_dt_detail::string_fits_win(node->get_raw_text())) {
        return false;
    }
    if (node->xml_attributes && !tree_fits_win(node->xml_attributes)) return false;
    for (kel_list_node* c = node->first_node(); c; c = node->next_node(c))
        if (!tree_fits_win(kel_data_tree::of_node(c))) return false;
    return true;
}

}  // namespace

std::int16_t kel_data_tree::charset_for_file(std::int16_t charset) const {
    if (charset != kel_charset_win) return charset;
    kel_data_tree* marker = find_child_named("charset");
    if (!marker || !marker->is_type(kel_dt_string)) return charset;
    kel_string* text = marker->get_string();
    if (!text || kel_charset_id_of(text->get_text(kel_charset_win)) != kel_charset_win) return charset;
    return tree_fits_win(this) ? charset : kel_charset_unicode;
}
