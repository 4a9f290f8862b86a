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
            const kel_string* s = typed ? string_value() : raw();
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

// Where the parts of a line lie: its level, its three tokens (level, name,
// type; 0-based, each from start to the gap after it) and the quotes
// around its value.
struct line_parts {
    std::int32_t level = 0;
    std::uint32_t start[3] = {};
    std::uint32_t end[3] = {};
    std::uint32_t open = 0;
    std::uint32_t close = 0;
};

enum class line_form { node, empty, bad_level, invalid };

// The parts of a line of the text form (scratch holds the level's text).
line_form split_line(const kel_string& line, kel_string& scratch, line_parts& parts) {
    const std::uint32_t n = line.length();
    if (n == 0) return line_form::empty;
    const std::uint32_t* u = line.code_units();
    // Three tokens, each followed by a blank or a tab.
    std::uint32_t i = 0;
    int tokens = 0;
    for (; tokens < 3; ++tokens) {
        while (i < n && is_gap(u[i])) ++i;
        if (i >= n) break;
        parts.start[tokens] = i;
        while (i < n && !is_gap(u[i])) ++i;
        if (i >= n) break;
        parts.end[tokens] = i;
        ++i;
    }
    if (tokens >= 1) {
        // A level of a few digits read as it stands; another as a number.
        const std::uint32_t digits = parts.end[0] - parts.start[0];
        bool plain = digits > 0 && digits <= 9;
        std::int32_t level = 0;
        for (std::uint32_t k = parts.start[0]; plain && k < parts.end[0]; ++k) {
            plain = u[k] >= '0' && u[k] <= '9';
            level = level * 10 + std::int32_t(u[k] - '0');
        }
        if (plain)
            parts.level = level;
        else if (!scratch.assign_substring(&line, parts.start[0] + 1, parts.end[0]) || !scratch.parse_long(parts.level))
            return line_form::bad_level;
    }
    if (tokens < 3) return line_form::invalid;
    std::uint32_t open = i;
    while (open < n && u[open] != '"') ++open;
    std::uint32_t close = open + 1;
    while (close < n && u[close] != '"') ++close;
    if (open >= n || close >= n) return line_form::invalid;
    parts.open = open;
    parts.close = close;
    return line_form::node;
}

// The double of a value written as the writer writes a finite one: an
// optional minus, digits, a point and digits, an exponent, nothing more
// (read from the text as kel_data_tree_parse_double reads it: correctly
// rounded, the exponent within the bounds that reader keeps); false for
// any other text, which that reader then takes.
bool read_plain_double(const std::uint32_t* u, std::uint32_t n, double& value) {
    char text[64];
    if (n == 0 || n >= sizeof text) return false;
    std::uint32_t i = 0;
    if (u[0] == '-') ++i;
    const std::uint32_t integer_at = i;
    while (i < n && u[i] >= '0' && u[i] <= '9') ++i;
    const std::uint32_t integer_digits = i - integer_at;
    if (integer_digits == 0) return false;
    if (i < n && u[i] == '.') {
        const std::uint32_t decimals_at = ++i;
        while (i < n && u[i] >= '0' && u[i] <= '9') ++i;
        if (i == decimals_at) return false;
    }
    if (i < n && (u[i] == 'e' || u[i] == 'E')) {
        ++i;
        if (i < n && (u[i] == '-' || u[i] == '+')) ++i;
        const std::uint32_t digits_at = i;
        std::uint64_t exponent = 0;
        for (; i < n && u[i] >= '0' && u[i] <= '9' && exponent <= 1000; ++i) exponent = exponent * 10 + (u[i] - '0');
        if (i == digits_at || integer_digits - 1 + exponent > 308) return false;
    }
    if (i != n) return false;
    for (std::uint32_t k = 0; k < n; ++k) text[k] = static_cast<char>(u[k]);
    const std::from_chars_result read = std::from_chars(text, text + n, value);
    return read.ec == std::errc() && read.ptr == text + n && std::isfinite(value);
}

// The error of a line that is not of the form; false for an empty one.
bool report_line(line_form form, kel_error* error) {
    if (form == line_form::empty) return false;
    if (error) error->add_error(form == line_form::bad_level ? "dtt_bad_level" : "dtt_invalid_line");
    return true;
}

// The level as a node keeps it: whole until the level rules have seen it,
// a value outside 16 bits stored as -1, which no rule accepts.
std::int16_t node_level(std::int32_t level) {
    return (level < -32768 || level > 32767) ? std::int16_t(-1) : static_cast<std::int16_t>(level);
}

// The 8-bit text (code page 1252) of token k of the line, through scratch;
// null when memory runs out.
const char* token_text(const kel_string& line, const line_parts& parts, int k, kel_string& scratch) {
    if (!scratch.assign_substring(&line, parts.start[k] + 1, parts.end[k])) return nullptr;
    return scratch.get_text(kel_charset_win);
}

}  // namespace

kel_data_tree* kel_data_tree_parse_line(kel_string* line, kel_error* error, kel_string* scratch) {
    if (!line) return nullptr;
    kel_owned<kel_string> owned(line);
    if (line->length() == 0) return nullptr;
    kel_owned<kel_string> own_scratch;
    if (!scratch) {
        own_scratch = kel_make<kel_string>();
        if (!(scratch = own_scratch.get())) return nullptr;
    }
    line_parts parts;
    const line_form form = split_line(*line, *scratch, parts);
    if (form != line_form::node) {
        (void)report_line(form, error);
        return nullptr;
    }
    kel_owned<kel_data_tree> node = kel_make<kel_data_tree>();
    if (!node) return nullptr;
    node->level = node_level(parts.level);
    const char* name = token_text(*line, parts, 1, *scratch);
    if (!name) return nullptr;
    node->set_name(name);
    const char* type_text = token_text(*line, parts, 2, *scratch);
    kel_string* type = type_text ? kel_intern_string(type_text) : nullptr;
    if (!type) return nullptr;
    // The line's own storage keeps the value's text.
    const bool cut =
        parts.close == parts.open + 1 ? line->set_length(0) : line->keep_range(parts.open + 2, parts.close);
    if (!cut) return nullptr;
    node->set_raw(type, owned.release());
    return node.release();
}

// ---------------------------------------------------------------- reading the lines

namespace kel_dt_detail {

namespace {

constexpr std::int32_t max_levels = 5000;

}  // namespace

tree_builder::tree_builder(kel_error* error, bool collapse) : error_(error), collapse_(collapse) {
    scratch_ = kel_make<kel_string>();
    if (!scratch_) return;
    try {
        slots_.assign(max_levels, nullptr);
    } catch (const std::bad_alloc&) {
        return;
    }
    ready_ = true;
}

tree_builder::~tree_builder() {
    if (root_) kel_object::discard(root_);
}

const tree_builder::interned* tree_builder::intern_token(const kel_string& line, std::uint32_t first, std::uint32_t end,
                                                         bool as_name) {
    // The token's 8-bit text in code page 1252: a line of that charset
    // whose units are bytes is its own text; another is converted.
    std::string_view text;
    const std::uint32_t* u = line.code_units();
    bool bytes = line.charset_id() == kel_charset_win && end - first < sizeof token_;
    for (std::uint32_t i = first; bytes && i < end; ++i) bytes = u[i] > 0 && u[i] < 256;
    if (bytes) {
        for (std::uint32_t i = first; i < end; ++i) token_[i - first] = static_cast<char>(u[i]);
        text = std::string_view(token_, end - first);
    } else {
        if (!scratch_->assign_substring(&line, first + 1, end)) return nullptr;
        const char* converted = scratch_->get_text(kel_charset_win);
        if (!converted) return nullptr;
        text = converted;
    }
    // The last text met at its place of a small table first (the few names
    // and types of a document come again and again), then every text met.
    recent& last = recent_[(text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 +
                            static_cast<unsigned char>(text.back()) + (as_name ? 0 : 128)) %
                           recent_.size()];
    if (last.found && last.as_name == as_name && last.text == text) return last.found;
    auto& cache = as_name ? names_ : types_;
    try {
        const interned* found = nullptr;
        if (const auto known = cache.find(text); known != cache.end()) {
            found = &known->second;
        } else {
            const std::string key(text);
            kel_string* made = as_name ? interned_name(key.c_str()) : kel_intern_string(key.c_str());
            if (!made) return nullptr;
            found = &cache.emplace(key, interned{made, kel_data_tree_type_of(made)}).first->second;
        }
        last.text.assign(text);
        last.as_name = as_name;
        last.found = found;
        return found;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

kel_data_tree* tree_builder::read_line(const kel_string& line, bool& out_of_memory) {
    out_of_memory = false;
    line_parts parts;
    const line_form form = split_line(line, *scratch_, parts);
    if (form != line_form::node) {
        (void)report_line(form, error_);
        return nullptr;
    }
    // From here on a line of the form: what fails is memory.
    out_of_memory = true;
    kel_owned<kel_data_tree> node = kel_make<kel_data_tree>();
    if (!node) return nullptr;
    node->level = node_level(parts.level);
    const interned* name = intern_token(line, parts.start[1], parts.end[1], true);
    if (!name) return nullptr;
    node->name = name->text;
    const interned* type = intern_token(line, parts.start[2], parts.end[2], false);
    if (!type) return nullptr;
    const std::uint32_t first = parts.open + 2, last = parts.close;  // the value, 1-based
    const bool empty = last < first;
    if (collapse_) {
        // Values the pass reads without their text, read now.
        const kel_dt_type t = type->type;
        if (t == kel_dt_none || kel_dt_is_list(t) || kel_dt_is_object(t)) {
            node->set_raw(type->text, nullptr);
            out_of_memory = false;
            return node.release();
        }
        if (t == kel_dt_integer || t == kel_dt_double) {
            std::int32_t whole = 0;
            double real = 0;
            if (t == kel_dt_double && !empty &&
                read_plain_double(line.code_units() + first - 1, last - first + 1, real)) {
                node->set_read_scalar(type->text, &real, sizeof real);
                out_of_memory = false;
                return node.release();
            }
            if (!empty && scratch_->assign_substring(&line, first, last)) {
                if (t == kel_dt_integer ? scratch_->parse_long(whole)
                                        : kel_data_tree_parse_double(scratch_.get(), real)) {
                    if (t == kel_dt_integer)
                        node->set_read_scalar(type->text, &whole, sizeof whole);
                    else
                        node->set_read_scalar(type->text, &real, sizeof real);
                    out_of_memory = false;
                    return node.release();
                }
            }
        } else if (t == kel_dt_boolean && !empty) {
            const std::uint8_t value = line.code_units()[first - 1] == kel_charset_tables::ascii_code('T');
            node->set_read_scalar(type->text, &value, sizeof value);
            out_of_memory = false;
            return node.release();
        }
    }
    // The value's text, in the line's charset, in storage of its size.
    kel_owned<kel_string> raw = kel_make<kel_string>();
    if (!raw || !raw->reserve_exact(empty ? 0 : last - first + 1)) return nullptr;
    if (empty) {
        raw->set_charset_id(line.charset_id());
        if (!raw->set_length(0)) return nullptr;
    } else if (!raw->assign_substring(&line, first, last)) {
        return nullptr;
    }
    node->set_raw(type->text, raw.release());
    out_of_memory = false;
    return node.release();
}

void tree_builder::add(const kel_string* line) {
    if (stopped_ || !ready_) return;
    const bool empty = !line || line->length() == 0;
    bool out_of_memory = false;
    kel_data_tree* t = line ? read_line(*line, out_of_memory) : nullptr;
    if (!t) {
        // An empty line ends the tree silently; a bad one with its message
        // and position; a line that memory lacked room for fails the load.
        if (out_of_memory) {
            if (error_) error_->add_error("dtt_err_load");
            broken_ = true;
        }
        if (!empty && error_) error_->add_detail_line("line_position", line_count_ + 1);
        stopped_ = true;
        return;
    }
    ++line_count_;
    t->line_number = line_count_;
    const std::int32_t level = t->level;
    const bool breaks = line_count_ == 1 ? level != 0 : (level <= 0 || level >= max_levels || level > previous_ + 1);
    kel_data_tree* parent = breaks || level == 0 ? nullptr : slots_[level - 1];
    if (breaks || (level > 0 && !parent->add_child(t))) {
        if (error_) {
            error_->add_error(breaks ? "dtt_bad_level" : "dtt_err_load");
            error_->add_detail_line("line_position", line_count_);
        }
        kel_object::discard(t);
        broken_ = stopped_ = true;
        return;
    }
    if (level == 0) root_ = t;
    slots_[level] = t;
    previous_ = level;
}

kel_data_tree* tree_builder::finish() {
    if (!ready_) {
        if (error_) error_->add_error("dtt_err_load");
        return nullptr;
    }
    if (broken_) {
        if (error_) {
            error_->add_detail_line("dtt_stop_line_nb", line_count_);
            error_->add_error("dtt_err_load");
        }
        return nullptr;
    }
    if (!root_) {
        if (error_) {
            error_->add_error("dtt_no_data_found");
            error_->add_error("dtt_err_load");
        }
        return nullptr;
    }
    if (collapse_ && !root_->parse_values(error_)) {
        if (error_) {
            error_->add_error("dtt_error_collapse");
            error_->add_error("dtt_err_load");
        }
        return nullptr;
    }
    kel_data_tree* tree = root_;
    root_ = nullptr;
    return tree;
}

}  // namespace kel_dt_detail

kel_data_tree* kel_data_tree_parse_lines(kel_list* lines, kel_error* error, bool collapse) {
    if (!lines) return nullptr;
    kel_dt_detail::tree_builder builder(error, collapse);
    if (!builder.ready()) {
        kel_discard_items<kel_string>(lines);
        if (error) error->add_error("dtt_err_load");
        return nullptr;
    }
    for (kel_list_node* node = lines->first_node(); node; node = lines->next_node(node)) {
        kel_string* line = kel_list_item<kel_string>(node);
        node->data = nullptr;
        builder.add(line);
        if (line) kel_object::discard(line);
    }
    lines->remove_all();
    return builder.finish();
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

void kel_data_tree::drop_raw() {
    if (!typed) kel_object::discard(static_cast<kel_string*>(value_));
    value_ = nullptr;
    typed = 1;
}

bool kel_data_tree::read_scalar_text(kel_error* error) {
    using kel_dt_detail::raise;
    kel_string* raw = this->raw();
    const std::uint32_t length = raw ? raw->length() : 0;
    switch (type_index_) {
        case kel_dt_none:
            drop_raw();
            return true;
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
            return true;
        }
        case kel_dt_integer: {
            std::int32_t v = 0;
            const bool ok = raw && raw->parse_long(v);
            drop_raw();
            scalar_set(ok ? v : std::int32_t(0));
            if (!ok) raise(error, "dtt_bad_intval", this);
            return ok;
        }
        case kel_dt_double: {
            double v = 0;
            const bool ok = raw && kel_data_tree_parse_double(raw, v);
            drop_raw();
            scalar_set(ok ? v : 0.0);
            if (!ok) raise(error, "dtt_bad_dblval", this);
            return ok;
        }
        case kel_dt_boolean: {
            const bool empty = length == 0;
            const std::uint8_t v = !empty && raw->get_code_unit(1) == kel_charset_tables::ascii_code('T');
            drop_raw();
            scalar[0] = v;
            if (empty) raise(error, "dtt_bad_boolval", this);
            return !empty;
        }
        case kel_dt_string:
        case kel_dt_symbol:
            // The raw text becomes the value.
            typed = 1;
            return true;
        default:
            return true;
    }
}

bool kel_data_tree::parse_values(kel_error* error) {
    if (typed) return true;
    using kel_dt_detail::raise;
    bool failed = false;
    const kel_dt_type t = type_index_;
    // The work on the node's own text is done apart (read_scalar_text),
    // so that the frame of this pass, which recurses once per level of a
    // list, stays small.
    if (read_ahead_) {
        // The scalar was read with its line.
        read_ahead_ = false;
        typed = 1;
    } else if (kel_dt_is_list(t)) {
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
    } else if (kel_dt_is_object(t)) {
        drop_raw();
        if (!parse_object_value(error)) failed = true;
    } else if (t != kel_dt_unknown) {
        failed = !read_scalar_text(error);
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
