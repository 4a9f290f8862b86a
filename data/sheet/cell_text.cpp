/*
 * Converts sheet cells between typed values and text, in both directions. For display, a raw
 * pointer is read according to its type code and its text appended to a string. For input, text is
 * parsed into a kel_sheet_value, whose pointer() then gives an address of the kind the display
 * side reads. Matrix types are handled as their element type both ways. Class types depend on the
 * holder, and parsing them can add classes to it, so reading a text is not free of side effects.
 */
#include "data/sheet/cell_text.h"

#include "base/table_model/dt_holder.h"

namespace {

using type_code = kel_sheet_type;

bool is(std::int16_t type, type_code code) { return type == static_cast<std::int16_t>(code); }

// The element type a matrix type shows its values as.
std::int16_t element_type(std::int16_t type) {
    // Types other than the three matrix types pass through unchanged, so callers can apply this to
    // any code.
    switch (static_cast<type_code>(type)) {
        case type_code::numeric_matrix:
            return static_cast<std::int16_t>(type_code::numeric);
        case type_code::quantified_matrix:
            return static_cast<std::int16_t>(type_code::quantified);
        case type_code::qualitative_matrix:
            return static_cast<std::int16_t>(type_code::qualitative);
        default:
            return type;
    }
}

void append_utf8(kel_string& work, std::string& out) {
    if (const char* text = work.get_utf8()) out += text;
}

bool is_missing_text(const std::string& text) { return text == kel_sheet_missing_text; }

}  // namespace

// The matrix types are not in this list, so they give false here; kel_sheet_append_cell_text maps
// them to their element type before asking.
bool kel_sheet_type_shown(std::int16_t type) {
    switch (static_cast<type_code>(type)) {
        case type_code::integer:
        case type_code::numeric:
        case type_code::boolean:
        case type_code::character:
        case type_code::text:
        case type_code::quantified:
        case type_code::qualitative:
        case type_code::file:
        case type_code::byte:
            return true;
        default:
            return false;
    }
}

bool kel_sheet_type_is_matrix(std::int16_t type) {
    return is(type, type_code::numeric_matrix) || is(type, type_code::quantified_matrix) ||
           is(type, type_code::qualitative_matrix);
}

// The result tells whether the type has a text form, not whether text was added: a conversion that
// fails appends nothing and still gives true. The value must point to storage of the width its
// case reads, for example 32 bits for a quantified class and 8 for a boolean. The string work is
// scratch space that a caller can reuse from cell to cell.
bool kel_sheet_append_cell_text(kel_dt_holder& holder, std::int16_t type, const void* value, kel_string& work,
                                std::string& out) {
    const std::int16_t shown = element_type(type);
    if (!kel_sheet_type_shown(shown)) return false;
    // Tested after the type, so a type without a text form gives false even for a null value.
    if (!value) {
        out += kel_sheet_missing_text;
        return true;
    }
    switch (static_cast<type_code>(shown)) {
        case type_code::integer:
        case type_code::quantified:
            if (work.set_long(*static_cast<const std::int32_t*>(value))) append_utf8(work, out);
            break;
        case type_code::numeric:
            if (work.set_double(*static_cast<const double*>(value))) append_utf8(work, out);
            break;
        case type_code::boolean:
            if (*static_cast<const std::uint8_t*>(value) != 0) out += 'X';
            break;
        case type_code::character:
            if (work.set_code_unit(*static_cast<const std::uint32_t*>(value), kel_charset_win)) append_utf8(work, out);
            break;
        case type_code::text:
            if (work.assign(static_cast<const kel_string*>(value))) append_utf8(work, out);
            break;
        case type_code::qualitative: {
            // A class number is read from its 32-bit slot.
            const auto number = static_cast<std::int16_t>(*static_cast<const std::int32_t*>(value));
            // A class without a label shows as nothing, not as its number or the missing text.
            kel_owned<kel_string> label(holder.get_class_label(number));
            if (label) append_utf8(*label, out);
            break;
        }
        case type_code::file: {
            // The text is taken from a local copy, which lives until the append is done.
            kel_path copy;
            if (copy.assign(static_cast<const kel_path*>(value)))
                if (const char* text = copy.get_native_text()) out += text;
            break;
        }
        case type_code::byte:
            if (work.set_long(*static_cast<const std::uint8_t*>(value))) append_utf8(work, out);
            break;
        // Each type accepted by kel_sheet_type_shown has a case above; a type added there needs
        // one here too, or it ends in this false.
        default:
            return false;
    }
    return true;
}

std::string kel_sheet_cell_text(kel_dt_holder& holder, std::int16_t type, const void* value) {
    kel_string work;
    std::string out;
    (void)kel_sheet_append_cell_text(holder, type, value, work, out);
    return out;
}

// The address lies inside this object or in the text or path it owns, so it must not outlive the
// object. Integers, characters and both class types share the integer member, which is why they
// fall to the default.
const void* kel_sheet_value::pointer() const {
    if (kind != kel_sheet_parse::value) return nullptr;
    switch (static_cast<type_code>(element_type(type))) {
        case type_code::numeric:
            return &real;
        case type_code::boolean:
        case type_code::byte:
            return &byte;
        case type_code::text:
            return text.get();
        case type_code::file:
            return path.get();
        default:
            return &integer;
    }
}

// Looks for an existing label first and creates a class last. As the search precedes the other
// tests, a label that is empty or equals the missing text still matches as a class.
kel_sheet_parse kel_sheet_class_of_text(kel_dt_holder& holder, const std::string& text, std::int32_t* class_number,
                                        bool* created) {
    *created = false;
    const std::int16_t count = holder.get_class_count();
    // The test c >= 1 ends the loop if the count is 32767: the increment then wraps to -32768,
    // which would otherwise stay below the count and go on.
    for (std::int16_t c = 1; c >= 1 && c <= count; ++c) {
        kel_owned<kel_string> label(holder.get_class_label(c));
        if (label && label->to_utf8() == text) {
            *class_number = c;
            return kel_sheet_parse::value;
        }
    }
    // Closed classes take existing labels only: neither a missing value
    // nor a new class.
    if (holder.has_column_flag(kel_dt_column_closed_classes)) return kel_sheet_parse::refused;
    if (text.empty() || is_missing_text(text)) return kel_sheet_parse::missing;
    // The sum is formed in int, so the limit is tested before the number is narrowed to 16 bits.
    if (count + 1 > kel_sheet_max_class) return kel_sheet_parse::missing;
    kel_owned<kel_string> label = kel_make<kel_string>(text.c_str(), kel_charset_win);
    if (!label) return kel_sheet_parse::missing;
    const auto next = static_cast<std::int16_t>(count + 1);
    holder.set_class_label(next, label.get());
    *class_number = next;
    *created = true;
    return kel_sheet_parse::value;
}

// The kind starts as missing and take() raises it to value after a conversion succeeded, so a text
// that cannot be parsed counts as missing. Callers must look at the kind before the fields, since
// a field can be filled while the kind is still missing, as with a quantified number out of range.
kel_sheet_value kel_sheet_value_of_text(kel_dt_holder& holder, std::int16_t type, const std::string& text) {
    kel_sheet_value out;
    out.type = type;
    out.kind = kel_sheet_parse::missing;
    kel_string parsed(text.c_str(), kel_charset_win);
    auto take = [&out] { out.kind = kel_sheet_parse::value; };
    switch (static_cast<type_code>(element_type(type))) {
        case type_code::integer:
            if (parsed.parse_long(out.integer)) take();
            break;
        case type_code::numeric:
            if (parsed.parse_double(out.real)) take();
            break;
        case type_code::boolean:
            if (!is_missing_text(text)) {
                // Mirrors the display, where 0 is empty and anything else is X: empty text gives
                // 0, and other text gives 1.
                out.byte = text.empty() ? 0 : 1;
                take();
            }
            break;
        case type_code::character:
            if (!text.empty() && !is_missing_text(text) && parsed.length() > 0) {
                // The first character of code page 1252, widened unsigned.
                out.integer = static_cast<unsigned char>(parsed.get_char(1, kel_charset_win));
                take();
            }
            break;
        case type_code::text:
            if (!is_missing_text(text)) {
                out.text = kel_make<kel_string>(text.c_str(), kel_charset_win);
                if (out.text) take();
            }
            break;
        case type_code::quantified:
            if (parsed.parse_long(out.integer) && out.integer >= 1 && out.integer <= kel_sheet_max_class) {
                // A class above the holder's count first makes the classes.
                if (out.integer > holder.get_class_count())
                    holder.set_threshold(static_cast<std::int16_t>(out.integer + 1), 0.0);
                take();
            }
            break;
        case type_code::qualitative:
            // The kind is taken over whole, so refused can come out of this case, and new_class
            // tells the caller that the holder gained a label.
            out.kind = kel_sheet_class_of_text(holder, text, &out.integer, &out.new_class);
            break;
        case type_code::file:
            if (!is_missing_text(text)) {
                out.path = kel_make<kel_path>();
                if (out.path && out.path->set_native_text(text.c_str()))
                    take();
                else
                    out.path.reset();
            }
            break;
        case type_code::byte:
            if (parsed.parse_long(out.integer)) {
                // Keeps the low 8 bits: 300 gives 44 and -1 gives 255.
                out.byte = static_cast<std::uint8_t>(out.integer & 0xFF);
                take();
            }
            break;
        default:
            // Kept apart from missing, so a caller can tell a type that has no parsing from a text
            // that did not parse.
            out.kind = kel_sheet_parse::no_rule;
            break;
    }
    return out;
}
