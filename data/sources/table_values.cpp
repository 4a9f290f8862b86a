/*
 * Text fields of a table are turned here into ids, numbers, texts and paths, which are gathered in
 * arrays sharing one index: entry i of the ids, of the array for the value kind and of the missing
 * marks describe the same item. Numbers pass through one reader, which tries the parser for the
 * kind and notes written fields that could not be read. Such a field counts as missing and does
 * not stop the work; a false result from the storing methods means that storing failed or the kind
 * is unknown. Once everything is stored, complete_results brings the arrays to the length of the
 * ids.
 */
#include "data/sources/table_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "base/io/path.h"
#include "base/text/c_locale.h"
#include "base/text/string.h"

bool kel_is_value_kind(std::int16_t kind) {
    return kind == kel_value_integer || kind == kel_value_real || kind == kel_value_text || kind == kel_value_file;
}

// False also covers a file that is absent or cannot be opened, so it does not prove that there is
// content. Without the text flag, only a file of no bytes at all is empty.
bool kel_table_file_empty(kel_path* file, bool text) {
    if (!file || !file->is_file()) return false;
    const char* name = file->get_native_text();
    std::FILE* in = name ? std::fopen(name, "rb") : nullptr;
    if (!in) return false;
    // Three bytes are enough for the longest mark looked for, that of UTF-8.
    unsigned char head[3] = {0, 0, 0};
    const std::size_t got = std::fread(head, 1, sizeof head, in);
    bool empty = got == 0;
    if (!empty && text) {
        // Past a byte order mark, the first byte that is no blank, tab or
        // line end (nor, in UTF-16, the other half of one) ends the look.
        std::size_t skip = 0;
        bool wide = false;
        if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
            skip = 3;
        } else if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
            skip = 2;
            wide = true;
        }
        // A nul passes as blank only after a UTF-16 mark: FF FE 20 00 0A 00 is empty, while 20 00
        // 0A 00 without the mark has content at its second byte.
        const auto blank = [wide](int c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (wide && c == 0);
        };
        empty = true;
        // The bytes of the head that follow the mark are tested before the rest of the file, since
        // they have already been taken from the stream.
        for (std::size_t i = skip; i < got && empty; ++i) empty = blank(head[i]);
        for (int c; empty && (c = std::fgetc(in)) != EOF;) empty = blank(c);
    }
    std::fclose(in);
    return empty;
}

// The id owns its own storage and goes to the caller; the early returns free it through kel_owned.
// An empty field gives "?", so an item without a label still has a visible id.
kel_string* kel_make_table_id(std::span<const std::uint32_t> field, std::int16_t charset) {
    kel_owned<kel_string> id = kel_make<kel_string>();
    if (!id) return nullptr;
    if (field.empty()) {
        if (!id->set_text("?", charset)) return nullptr;
        return id.release();
    }
    const std::uint32_t length = kel_table_id_length(field.data(), static_cast<std::uint32_t>(field.size()));
    // A short id fits the smallest storage a string takes: a table holds
    // millions of them.
    if (length <= 10 && !id->set_length(0)) return nullptr;
    if (!id->set_length(length)) return nullptr;
    id->put_code_units(field.data(), 1, length);
    // The units are copied raw, without conversion, so the charset of the field has to be carried
    // over separately.
    id->set_charset_id(charset);
    return id.release();
}

kel_string* kel_make_table_id(const kel_string* field) {
    if (!field) return nullptr;
    return kel_make_table_id(std::span(field->code_units(), field->length()), field->charset_id());
}

// The search starts at the second unit, which is what spares a leading minus: "-5-Nord" gives 2,
// thus the id "-5". Without a further minus the whole length is returned.
std::uint32_t kel_table_id_length(const std::uint32_t* units, std::uint32_t length) {
    // A minus sign at the first position belongs to the id (a negative
    // code); one further right ends it ("75-Paris" gives "75"). The field
    // ends at a nul unit as its text does.
    for (std::uint32_t i = 1; i < length && units[i] != 0; ++i)
        if (units[i] == '-') return i;
    return length;
}

kel_string* kel_make_matrix_key(const kel_string* row_id, const kel_string* column_id) {
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!key || !kel_set_matrix_key(*key, row_id, column_id)) return nullptr;
    return key.release();
}

// Builds row, ">" and column in a key the caller may reuse for many cells. The separator keeps
// pairs apart that would otherwise run together: "7" with "51" gives "7>51", "75" with "1" gives
// "75>1". An empty column id still leaves the sign, as in "75>". The key must not be the column id
// itself, as the first assignment overwrites it, and after a false result it may be half built.
bool kel_set_matrix_key(kel_string& key, const kel_string* row_id, const kel_string* column_id) {
    if (!row_id || !column_id) return false;
    if (!key.assign(row_id) || !key.append_code_unit('>', key.charset_id())) return false;
    return column_id->length() == 0 || key.append(column_id);
}

// The mark for a missing value is exactly four minus signs; with a blank before or after them the
// field is no longer one.
bool kel_is_missing_text(const kel_string* field) {
    if (!field || field->length() != 4) return false;
    const std::uint32_t* u = field->code_units();
    return u[0] == '-' && u[1] == '-' && u[2] == '-' && u[3] == '-';
}

namespace {

// Compared by code unit, so digits of other scripts are refused and no locale plays a part.
bool is_digit_unit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// The place after a field's leading blanks and its sign; whether the sign
// was a minus.
std::uint32_t after_blanks_and_sign(const std::uint32_t* u, std::uint32_t n, bool& negative) {
    // Only the plain blank is skipped, not a tab, and at most one sign is taken. The result equals
    // n when nothing follows, so callers must test it before reading a unit.
    std::uint32_t i = 0;
    while (i < n && u[i] == 32) ++i;
    negative = false;
    if (i < n && (u[i] == '-' || u[i] == '+')) negative = u[i++] == '-';
    return i;
}

}  // namespace

// Notes where the digits, the fraction and the exponent lie, then copies them as ASCII for the
// conversion. Point and comma both separate the fraction. Units after the number are not looked
// at: "12 km" gives 12. The value is written only on success.
bool kel_parse_table_real(const kel_string* field, double& value) {
    if (!field) return false;
    const std::uint32_t* u = field->code_units();
    const std::uint32_t n = field->length();
    if (!u || n == 0) return false;
    bool negative = false;
    std::uint32_t i = after_blanks_and_sign(u, n, negative);
    const std::uint32_t integer_at = i;
    while (i < n && is_digit_unit(u[i])) ++i;
    const std::uint32_t integer_digits = i - integer_at;
    std::uint32_t fraction_at = i;
    std::uint32_t fraction_digits = 0;
    if (i < n && (u[i] == '.' || u[i] == ',')) {
        fraction_at = ++i;
        while (i < n && is_digit_unit(u[i])) ++i;
        fraction_digits = i - fraction_at;
        // A separator needs a digit after it: "5." and "." are no numbers.
        if (fraction_digits == 0) return false;
    }
    // A fraction alone is enough, as in ",5"; a sign alone or a word ends here.
    if (integer_digits == 0 && fraction_digits == 0) return false;
    std::uint32_t exponent_at = i;
    std::uint32_t exponent_units = 0;  // the sign included
    if (i < n && (u[i] == 'e' || u[i] == 'E')) {
        exponent_at = ++i;
        if (i < n && (u[i] == '-' || u[i] == '+')) ++i;
        // The integer digits less one, plus the exponent, may not pass 308.
        const std::uint64_t c = integer_digits > 0 ? integer_digits - 1u : 0u;
        // An "e" without digits after it refuses the whole field, so "12e" is not read as 12.
        if (c > 308 || i >= n || !is_digit_unit(u[i])) return false;
        std::uint64_t exponent = 0;
        for (; i < n && is_digit_unit(u[i]); ++i) {
            exponent = exponent * 10 + (u[i] - '0');
            // Tested at each digit, so the exponent cannot overflow however many digits follow.
            // "10e307" passes with 1 + 307 = 308 and "10e308" does not. The sign is left out of
            // the sum, so "1e-309" is refused as well.
            if (c + exponent > 308) return false;
        }
        exponent_units = i - exponent_at;
    }
    // The number as plain ASCII: digits, a point, digits, "e" and the
    // exponent. Tables hold millions of short numbers: those are written on
    // the stack.
    const std::size_t length = std::size_t(integer_digits > 0 ? integer_digits : 1) + 1 + fraction_digits +
                               (exponent_units > 0 ? exponent_units + 1 : 0);
    // The length counts what is written below, without the sign: "-12,5e3" becomes "12.5e3", which
    // is 2 + 1 + 1 + 2 = 6 characters.
    char small[96];
    std::string large;
    char* text = small;
    if (length > sizeof small) {
        large.resize(length);
        text = large.data();
    }
    std::size_t k = 0;
    // A fraction alone gets a zero in front: ",5" is converted as "0.5". The point is always
    // written, so "5" goes as "5.", which the conversion reads to its end.
    if (integer_digits == 0) text[k++] = '0';
    for (std::uint32_t j = 0; j < integer_digits; ++j) text[k++] = static_cast<char>(u[integer_at + j]);
    text[k++] = '.';
    for (std::uint32_t j = 0; j < fraction_digits; ++j) text[k++] = static_cast<char>(u[fraction_at + j]);
    if (exponent_units > 0) {
        text[k++] = 'e';
        for (std::uint32_t j = 0; j < exponent_units; ++j) text[k++] = static_cast<char>(u[exponent_at + j]);
    }
    double result = 0;
    const std::from_chars_result r = std::from_chars(text, text + k, result);
    // from_chars gives this one code for numbers too large and too small alike, and the second
    // conversion tells them apart. "9e308" passes the exponent test above but becomes infinite
    // here.
    if (r.ec == std::errc::result_out_of_range) {
        // Below the smallest normal double: the C library gives the
        // nearest denormal or zero; an infinity is refused.
        large.assign(text, k);
        // The C locale keeps the point as decimal sign whatever locale the program runs in.
        const locale_t c = kel_c_locale();
        result = c ? strtod_l(large.c_str(), nullptr, c) : std::strtod(large.c_str(), nullptr);
        if (!std::isfinite(result)) return false;
    } else if (r.ec != std::errc() || r.ptr != text + k) {
        return false;
    }
    // The minus is applied last because it was never copied into the text.
    value = negative ? -result : result;
    return true;
}

bool kel_parse_table_integer(const kel_string* field, std::int32_t& value) {
    if (!field) return false;
    const std::uint32_t* u = field->code_units();
    const std::uint32_t n = field->length();
    if (!u || n == 0) return false;
    bool negative = false;
    const std::uint32_t i = after_blanks_and_sign(u, n, negative);
    // The look ahead only settles that digits come first; the whole field, with its blanks and
    // sign, goes to parse_long, whose answer is returned as it is.
    if (i < n && is_digit_unit(u[i])) return field->parse_long(value);
    // A fraction alone (".5", "-,5"): its integer part is 0.
    if (i + 1 < n && (u[i] == '.' || u[i] == ',') && is_digit_unit(u[i + 1])) {
        value = 0;
        return true;
    }
    // Blanks, a sign alone and words end here with the value untouched.
    return false;
}

// Separates a field somebody filled in from one left blank or marked missing, so that only the
// former is reported when its number cannot be read.
bool kel_is_written_text(const kel_string* field) {
    if (!field || kel_is_missing_text(field)) return false;
    const std::uint32_t* u = field->code_units();
    for (std::uint32_t i = 0; i < field->length(); ++i)
        if (u[i] != 32) return true;
    return false;
}

void kel_unread_numbers::note(std::uint32_t row, const kel_string* text) {
    // Counted even when the list of examples is full, so a report can give the true total beside
    // the few texts kept.
    ++count;
    if (first.size() >= kept) return;
    std::string utf8 = text ? text->to_utf8() : std::string();
    // A long text is told by its beginning.
    constexpr std::size_t shown = 40;
    if (utf8.size() > shown) {
        // The byte at the cut is the first one dropped; while it continues a UTF-8 character, the
        // cut moves back to where that character starts. With a two-byte letter at bytes 39 and
        // 40, 39 bytes are kept and no half letter is left.
        std::size_t cut = shown;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        utf8.resize(cut);
        utf8 += "...";
    }
    first.push_back({row, std::move(utf8)});
}

// The kind alone decides how the pointer is read: std::int32_t, double, kel_string or kel_path.
// Nothing checks that they agree, so a wrong pair reads foreign memory.
bool kel_format_table_value(std::int16_t kind, const void* value, kel_string* target) {
    if (!value || !target) return false;
    switch (kind) {
        case kel_value_integer:
            return target->set_long(*static_cast<const std::int32_t*>(value));
        case kel_value_real: {
            char text[400];
            if (kel_real_text(*static_cast<const double*>(value), text, sizeof text) == 0) return false;
            return target->set_text(text, kel_charset_win);
        }
        case kel_value_text:
            return target->assign(static_cast<const kel_string*>(value));
        case kel_value_file: {
            // build_string caches its text in the path; the value itself is
            // not changed.
            kel_path* path = const_cast<kel_path*>(static_cast<const kel_path*>(value));
            // The text stays with the path, so it is copied into the target and not discarded
            // here.
            kel_string* text = path->build_string(kel_path::windows_style);
            return text && target->assign(text);
        }
        default:
            return false;
    }
}

// Puts a blank in place of each tab, line feed and carriage return, so the length stays the same
// and a CR LF pair becomes two blanks.
void kel_flatten_field_text(kel_string* text) {
    if (!text) return;
    const std::uint32_t* units = text->code_units();
    const std::uint32_t n = text->length();
    bool found = false;
    // Looks first through the read-only units, so a text with nothing to replace is never opened
    // for writing.
    for (std::uint32_t i = 0; i < n && !found; ++i) found = units[i] == 9 || units[i] == 10 || units[i] == 13;
    if (!found) return;
    std::uint32_t* writable = text->writable_code_units();
    for (std::uint32_t i = 0; i < n; ++i)
        if (writable[i] == 9 || writable[i] == 10 || writable[i] == 13) writable[i] = 32;
}

// ---------------------------------------------------------- kel_table_results

kel_table_results::kel_table_results() {
    ids = kel_create<kel_array>();
    reals = kel_create<kel_array>();
    integers = kel_create<kel_array>();
    texts = kel_create<kel_array>();
    files = kel_create<kel_array>();
    missing = kel_create<kel_array>();
}

kel_table_results::~kel_table_results() {
    for (kel_array* list : {ids, reals, integers, texts, files, missing})
        if (list) kel_object::discard(list);
}

// To be asked after construction and before anything is stored: the constructor leaves a null
// where an array could not be made, and the storing methods use the arrays without testing them.
bool kel_table_results::results_ready() const { return ids && reals && integers && texts && files && missing; }

void kel_table_results::clear_results() {
    for (kel_array* list : {ids, reals, integers, texts, files, missing})
        if (list) list->clear();
    unread_numbers.clear();
}

// Takes the id over in every case: it goes into the array or is discarded, so the caller must not
// free it afterwards. Positions start at 1, which leaves 0 free to mean failure.
std::uint32_t kel_table_results::append_id(kel_string* id) {
    if (!id) return 0;
    const std::uint32_t index = ids->count() + 1;
    if (!ids->set_string(index, id)) {
        kel_object::discard(id);
        return 0;
    }
    return index;
}

// False means there is no number, for whatever reason; only a written field that did not parse is
// noted with its source row. After a failed integer the value is 0, after a failed real it is
// unchanged, so callers go by the result.
bool kel_read_table_number(const kel_string* field, std::int16_t kind, double& value, kel_unread_numbers& unread,
                           std::uint32_t source_row) {
    if (kel_is_missing_text(field)) return false;
    bool read = false;
    if (kind == kel_value_integer) {
        std::int32_t v = 0;
        read = kel_parse_table_integer(field, v);
        value = v;
    } else if (kind == kel_value_real) {
        read = kel_parse_table_real(field, value);
    }
    if (!read && kel_is_written_text(field)) unread.note(source_row, field);
    return read;
}

// Two answers are kept apart: the return value tells whether storing worked, and *read whether the
// field gave a value. An unreadable number therefore returns true with *read false, and its array
// is not touched.
bool kel_table_results::put(std::uint32_t index, const kel_string* field, std::int16_t kind, std::uint32_t source_row,
                            bool* read) {
    *read = false;
    if (kel_is_missing_text(field)) return true;
    switch (kind) {
        case kel_value_integer:
        case kel_value_real: {
            double v = 0;
            if (!kel_read_table_number(field, kind, v, unread_numbers, source_row)) return true;
            *read = true;
            // The integer comes back from the double unchanged, since a double holds every 32-bit
            // integer exactly.
            return kind == kel_value_integer ? integers->set_int(index, std::int32_t(v)) : reals->set_double(index, v);
        }
        case kel_value_text:
            *read = true;
            // An empty or blank text is a value in its own right; for texts only the four minus
            // signs count as missing.
            return texts->set_string_copy(index, field);
        case kel_value_file: {
            kel_path* path = kel_create<kel_path>();
            if (!path) return false;
            // A text that is no path (nothing but separators) is kept as
            // an empty path rather than lost.
            (void)path->set_string(field, kel_path::windows_style);
            *read = true;
            if (!files->set_path(index, path)) {
                kel_object::discard(path);
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

// For tables where each item keeps its place: the caller chooses the index, and a field without a
// value gets a mark there instead. A value that is read does not clear a mark set earlier at the
// same index.
bool kel_table_results::store_value(std::uint32_t index, const kel_string* field, std::int16_t kind,
                                    std::uint32_t source_row) {
    bool read = false;
    if (!put(index, field, kind, source_row, &read)) return false;
    if (!read) return missing->set_char(index, 1);
    return true;
}

// For sparse tables: a missing cell is skipped and takes no index, so the fields "5", "----", "7"
// fill entries 1 and 2. The caller learns of the skip from *stored, as the return value is true
// then too.
bool kel_table_results::store_cell(const kel_string* key, const kel_string* field, std::int16_t kind,
                                   std::uint32_t source_row, bool* stored) {
    *stored = false;
    // The value goes at the index the key will take.
    const std::uint32_t index = ids->count() + 1;
    bool read = false;
    if (!put(index, field, kind, source_row, &read)) return false;
    if (!read) return true;
    // The key still belongs to the caller, who may reuse it for the next cell, while append_id
    // takes over what it is given.
    kel_string* copy = kel_create<kel_string>();
    if (!copy || !copy->assign(key)) {
        if (copy) kel_object::discard(copy);
        return false;
    }
    if (append_id(copy) == 0) return false;
    *stored = true;
    return true;
}

// To be called after the last item, with the kind used for storing. The arrays grow only when
// written, so they end short if the last items are missing: with 5 ids and the last integer at 3,
// entry 5 is written as 0. The count test ensures that no stored value is overwritten.
bool kel_table_results::complete_results(std::int16_t kind) {
    const std::uint32_t n = ids->count();
    if (n == 0) return true;
    bool ok = true;
    switch (kind) {
        case kel_value_integer:
            if (integers->count() < n) ok = integers->set_int(n, 0);
            break;
        case kel_value_real:
            if (reals->count() < n) ok = reals->set_double(n, 0.0);
            break;
        case kel_value_text:
            if (texts->count() < n) ok = texts->set_string(n, nullptr);
            break;
        case kel_value_file:
            if (files->count() < n) ok = files->set_path(n, nullptr);
            break;
        default:
            return false;
    }
    // Marks are written only for missing items, so without this last entry a table with none
    // missing would have no marks at all.
    if (ok && missing->count() < n) ok = missing->set_char(n, 0);
    return ok;
}
