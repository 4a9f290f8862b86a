// The data tree's memory form and its two XML forms, and the XML reader.
//
// Both XML forms are UTF-8 with LF line ends and are well-formed: '&', '<',
// '>' and '"' are written as references in values and texts, tab, LF and CR
// in attribute values as character references (so that they survive the
// normalisation of conforming readers), and code points XML cannot carry
// at all as U+FFFD. Node names that are not XML names are written with
// every offending character as _xHHHH_ (a '_' that precedes an 'x' is
// written _x005F_ so that the mapping reads back); the reader undoes it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/ascii_rw.h"
#include "base/io/path.h"
#include "base/io/xml_parser.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "base/tree/data_tree_internal.h"

namespace {

using code_points = std::u32string;

// The text as Unicode code points.
bool points_of(const kel_string* s, code_points& out) {
    // Clearing first lets a caller reuse one buffer for many strings, and makes a null or empty
    // string a success with no points. False is left for the one case that can fail, the copy
    // below.
    out.clear();
    if (!s || s->length() == 0) return true;
    if (s->charset_id() == kel_charset_unicode) {
        out.assign(s->code_units(), s->code_units() + s->length());
        return true;
    }
    // The conversion runs on a copy because it changes the string in place, and the caller's
    // string must keep its charset.
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(s)) return false;
    copy->convert_to_charset(kel_charset_unicode);
    out.assign(copy->code_units(), copy->code_units() + copy->length());
    return true;
}

// This is the character range of XML 1.0. Surrogates (0xD800 to 0xDFFF), 0xFFFE, 0xFFFF and the
// control characters below 0x20 other than tab, LF and CR fail it.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The replacement comes before the length is chosen, so the last branch sees nothing above
// 0x10FFFF and four bytes are enough. It also turns 0 into U+FFFD, so no zero byte gets into the
// text, which append_lines later passes on as a C string. Example: 0x20AC takes the three-byte
// branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (!is_xml_char(c)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code points as the text of an attribute value between double quotes.
void append_escaped(std::string& out, const code_points& text) {
    // The apostrophe falls through to the default and is written as it stands, which is correct
    // only because the values stand between double quotes.
    for (char32_t c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                append_utf8(out, c);
        }
    }
}

// The conversion is finished before anything is appended, so out is unchanged when this returns
// false.
bool append_escaped(std::string& out, const kel_string* text) {
    code_points points;
    if (!points_of(text, points)) return false;
    append_escaped(out, points);
    return true;
}

// The ranges leave gaps on purpose: 0xD7 and 0xF7, the multiplication and division signs, are not
// name characters. The colon, which XML itself would allow, is not in the list either, so xml_name
// maps it.
bool is_name_start(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, '-' and '.' are accepted here but not by is_name_start, so they stand unmapped only from
// the second character on.
bool is_name_char(char32_t c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A node name as an XML name (':' is mapped too, as namespaces would read
// it as a prefix).
std::string xml_name(const code_points& name) {
    std::string out;
    // An element or attribute cannot go without a name, so an empty one becomes a lone underscore.
    // It is too short to be a mapped character, and decode_name leaves it as it is.
    if (name.empty()) return "_";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t c = name[i];
        // The first character is held to the stricter test: "1a" becomes "_x0031_a", while "a1"
        // stays as it is and "a b" becomes "a_x0020_b".
        const bool fits = i == 0 ? is_name_start(c) : is_name_char(c);
        // Without this a name that already looks mapped would change on reading. The name
        // "_x0041_" is written "_x005F_x0041_"; decode_name turns the first seven characters into
        // '_' and copies "x0041_" after it, which gives the name back and not "A".
        const bool escape_mark = c == '_' && i + 1 < name.size() && name[i + 1] == 'x';
        if (fits && !escape_mark) {
            append_utf8(out, c);
        } else {
            // The longest form has eight digits and three marks, eleven characters and the
            // terminating zero, so it fits. The digit counts must stay at four and eight, the two
            // that mapped_code tries.
            char code[16];
            if (c <= 0xFFFF)
                std::snprintf(code, sizeof code, "_x%04X_", static_cast<unsigned>(c));
            else
                std::snprintf(code, sizeof code, "_x%08X_", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

bool xml_name(const kel_string* name, std::string& out) {
    code_points points;
    if (!points_of(name, points)) return false;
    out = xml_name(points);
    return true;
}

// The element name of a node: "item" for the entries named "?".
bool element_name(const kel_string* name, std::string& out) {
    // The mapping goes one way: set_name_from_xml does not turn "item" back into "?", so a node
    // whose own name is "item" and an unnamed entry look the same in the XML.
    if (name && name->equals_text("?", kel_charset_win)) {
        out = "item";
        return true;
    }
    return xml_name(name, out);
}

// Lower-case digits are taken as well, though xml_name writes upper-case ones. The callers test
// for -1 before they use the number they have built.
int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Reads _xHHHH_ or _xHHHHHHHH_ at i; the code point, or -1.
long mapped_code(const code_points& s, std::size_t i, std::size_t& length) {
    // Both bounds checks come before the characters they guard are read, so i may be any position
    // in the text, even the last. For "_x0020_" at 0 the eight-digit try needs a character at 10
    // and is passed over; the four-digit try finds '_' at 6 and gives 0x20.
    if (i + 2 >= s.size() || s[i] != '_' || s[i + 1] != 'x') return -1;
    for (std::size_t digits : {8u, 4u}) {
        if (i + 2 + digits >= s.size() || s[i + 2 + digits] != '_') continue;
        long v = 0;
        bool ok = true;
        for (std::size_t k = 0; k < digits && ok; ++k) {
            const int h = hex_value(s[i + 2 + k]);
            ok = h >= 0;
            v = v * 16 + h;
        }
        if (ok && v <= 0x10FFFF) {
            // The length covers the digits and the three marks '_', 'x' and '_', so decode_name
            // can step over the whole group. It is set only on success.
            length = digits + 3;
            return v;
        }
    }
    return -1;
}

code_points decode_name(const code_points& s) {
    code_points out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = 0;
        const long c = mapped_code(s, i, length);
        // Zero is refused along with -1: "_x0000_" stays as plain text, so that no zero character
        // gets into a name. Either branch moves on by at least one character, so the loop ends.
        if (c > 0) {
            out.push_back(static_cast<char32_t>(c));
            i += length;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

// Character and entity references of the five predefined entities and
// numeric ones; anything else is kept as it stands.
code_points decode_references(const code_points& s) {
    code_points out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out.push_back(s[i++]);
            continue;
        }
        // The search for ';' gives up after twelve characters, enough for every reference known
        // here. The limit keeps a text full of bare '&' from being scanned to its end again for
        // each of them.
        std::size_t end = i + 1;
        while (end < s.size() && end - i <= 12 && s[end] != ';') ++end;
        // Only the '&' is copied and the scan goes on right behind it, so a reference further on
        // is still found. The same happens below for an unknown name: in "& b&lt;" the first '&'
        // is kept and the result is "& b<".
        if (end >= s.size() || s[end] != ';') {
            out.push_back(s[i++]);
            continue;
        }
        const code_points entity = s.substr(i + 1, end - i - 1);
        long c = -1;
        if (entity == U"amp")
            c = '&';
        else if (entity == U"lt")
            c = '<';
        else if (entity == U"gt")
            c = '>';
        else if (entity == U"quot")
            c = '"';
        else if (entity == U"apos")
            c = '\'';
        else if (entity.size() >= 2 && entity[0] == '#') {
            // The size test above makes entity[1] readable. "#x" without digits leaves nothing to
            // read, so ok starts false and the text is kept as it stands.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            long v = 0;
            std::size_t k = hex ? 2 : 1;
            bool ok = k < entity.size();
            for (; ok && k < entity.size(); ++k) {
                const int d =
                    hex ? hex_value(entity[k]) : (entity[k] >= '0' && entity[k] <= '9' ? int(entity[k] - '0') : -1);
                ok = d >= 0;
                v = v * (hex ? 16 : 10) + d;
                // Testing after each digit, not at the end, keeps the number from overflowing: it
                // is at most 0x10FFFF before the next multiplication. A bad digit, -1, also spoils
                // the number, but ok is already false then and the number is dropped.
                if (v > 0x10FFFF) ok = false;
            }
            // A reference to character 0 is kept as text, since zero cannot be a character of an
            // XML document.
            if (ok && v > 0) c = v;
        }
        if (c < 0) {
            out.push_back(s[i++]);
            continue;
        }
        out.push_back(static_cast<char32_t>(c));
        // The scan goes on behind the ';', so a decoded character is not looked at again:
        // "&amp;lt;" gives "&lt;" and not "<". Decoding a value twice would break this.
        i = end + 1;
    }
    return out;
}

// A new string of the code points (charset 1); null when out of memory.
kel_string* string_of(const code_points& points) {
    // The new string belongs to the caller; the callers here put it into a kel_owned at once, so
    // that each of their early returns frees it.
    kel_string* s = kel_create<kel_string>();
    if (!s) return nullptr;
    s->set_charset_id(kel_charset_unicode);
    if (!s->set_length(static_cast<std::uint32_t>(points.size()))) {
        kel_object::discard(s);
        return nullptr;
    }
    // The length is set first so that the units have a place to go. Positions in a string start at
    // 1, and the cast relies on char32_t and std::uint32_t having the same size.
    s->put_code_units(reinterpret_cast<const std::uint32_t*>(points.data()), 1,
                      static_cast<std::uint32_t>(points.size()));
    return s;
}

// Sets a node's name from XML name text, undoing the name mapping.
bool set_name_from_xml(kel_data_tree* node, const kel_string* xml_text) {
    // The node's name is set as the last step, so it is unchanged when memory runs out on the way.
    code_points points;
    if (!points_of(xml_text, points)) return false;
    kel_owned<kel_string> decoded(string_of(decode_name(points)));
    if (!decoded) return false;
    node->set_name(decoded->get_text(kel_charset_win));
    return true;
}

// Appends the UTF-8 lines to the list as strings of charset 1.
bool append_lines(kel_list* lines, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        // Each string belongs to this loop until append has taken it, so a string that fails
        // before or in append is discarded here. Those appended earlier stay in the list even when
        // false is returned; the caller has to discard them, as the two file writers do.
        kel_string* s = kel_create<kel_string>();
        if (!s || !s->set_utf8(text.c_str()) || !lines->append(s)) {
            if (s) kel_object::discard(s);
            return false;
        }
    }
    return true;
}

// Writes the lines (charset 1, LF) to the file; the old file stays intact
// unless every line was written.
bool write_xml_lines(kel_list* lines, kel_path* path, kel_error* error) {
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    if (!writer || !writer->open_write(path)) {
        if (error) error->add_error("err_open_write", path->build_string(kel_path::slash_style));
        return false;
    }
    writer->set_charset(kel_charset_unicode);
    bool ok = true;
    for (kel_list_node* node = lines->first_node(); ok && node; node = lines->next_node(node))
        ok = writer->write_string(kel_list_item<kel_string>(node));
    // close stands on the left so that it runs even after a failed write. Its own result counts
    // too, as the last data may fail only when the file is closed. Swapping the operands would
    // leave the file open after an error.
    ok = writer->close() && ok;
    if (!ok && error) error->add_error("error_writing");
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- memory form

bool kel_data_tree::write_memory(unsigned char** buffer, std::int32_t* length, kel_error* error) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    if (!buffer || !length || !lines || !writer || !writer->open_write_memory(buffer, length)) {
        if (error) error->add_error("error_writing");
        return false;
    }
    // The charset passes through file_lines before it reaches the writer, so set_charset has to
    // stay behind that call and ahead of the first write_string.
    std::int16_t file_charset = kel_charset_win;
    bool ok = file_lines(lines.get(), kel_charset_win, file_charset, error);
    writer->set_charset(file_charset);
    for (kel_list_node* node = ok ? lines->first_node() : nullptr; ok && node; node = lines->next_node(node))
        ok = writer->write_string(kel_list_item<kel_string>(node));
    // Remembers whether the trouble came before the close. If file_lines fails without giving a
    // line, no "error_writing" is added, as that call was given the error object itself; a failure
    // with lines present, or of the close alone, is reported here.
    const bool written = ok;
    ok = writer->close() && ok;
    if (!ok && error && (written || lines->count())) error->add_error("error_writing");
    // The list is made with false and its strings are discarded by hand, on success and on failure
    // alike.
    kel_discard_items<kel_string>(lines.get());
    return ok;
}

kel_data_tree* kel_data_tree_read_memory(const void* text, std::uint32_t length, kel_error* error) {
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    kel_owned<kel_string> line = kel_make<kel_string>();
    if (!reader || !line || !text || !reader->open_read_memory(text, length)) {
        if (error) error->add_error("error_read");
        return nullptr;
    }
    // Each line read into its node as it comes, through one string.
    kel_dt_detail::tree_builder builder(error, true);
    while (reader->read_line(line.get())) builder.add(line.get());
    (void)reader->close();  // every line was read; the close of a reader cannot lose data
    return builder.finish();
}

// ---------------------------------------------------------------- typed-element form

bool kel_data_tree::write_xml_typed_lines(kel_list* lines, kel_error* error) {
    if (!lines) return false;
    // The typed form is built from the line form: write_lines gives the text lines, each is parsed
    // back into a single node, and that node's level, name, type and raw text make one element.
    // The caller's list gets nothing until all elements are ready.
    kel_owned<kel_list> text_lines = kel_make<kel_list>(false);
    kel_owned<kel_string> scratch = kel_make<kel_string>();
    kel_owned<kel_string> value = kel_make<kel_string>();
    if (!text_lines || !scratch || !value) return false;
    if (!write_lines(text_lines.get(), error)) {
        kel_discard_items<kel_string>(text_lines.get());
        return false;
    }

    struct open_element {
        int level;
        std::string name;
    };
    // This form indents by one space for each level, the attribute form by two.
    auto closing = [](const open_element& e) {
        return std::string(static_cast<std::size_t>(e.level), ' ') + "</" + e.name + ">";
    };
    std::vector<std::string> out;
    // For levels 0, 1, 2, 1 the third element is ended with "/>" when the fourth arrives, the
    // second is closed because its level is not below 1, and the first stays open until the end.
    // The fourth string then holds the end tag of the second and the start of the fourth.
    std::vector<open_element> stack;
    // Levels are raised to at least 0 below, so the first node is deeper than -1 and takes the
    // first branch. The other branch reads the last element of out and pops the stack, which must
    // not happen while they are empty.
    int previous = -1;
    bool ok = true;
    // The standard strings and vectors report lack of memory by throwing. Catching it inside this
    // function lets the text lines still be discarded at the end.
    try {
        for (kel_list_node* n = text_lines->first_node(); ok && n; n = text_lines->next_node(n)) {
            // The parser is handed a copy, because the original stays in text_lines and is
            // discarded with it after the loop.
            kel_string* copy = kel_create<kel_string>();
            if (!copy || !copy->assign(kel_list_item<kel_string>(n))) {
                if (copy) kel_object::discard(copy);
                ok = false;
                break;
            }
            kel_owned<kel_data_tree> node(kel_data_tree_parse_line(copy, error, scratch.get()));
            if (!node) {
                ok = false;
                break;
            }
            // The level is also used as a count of spaces; a negative one would turn into a huge
            // unsigned number.
            const int level = node->level < 0 ? 0 : node->level;
            open_element element{level, {}};
            ok = element_name(node->name, element.name);
            std::string line;
            // The stack holds the open elements and, on top, the previous
            // one; levels are compared, so a subtree of any level works.
            if (level > previous) {
                // The previous element turns out to have a child, so its start tag is ended and it
                // stays on the stack until its end tag is due.
                if (!out.empty()) out.back() += ">";
            } else {
                // The previous element has no children and ends itself. It is popped without an
                // end tag; only the elements below it on the stack need one.
                out.back() += "/>";
                stack.pop_back();
                while (!stack.empty() && stack.back().level >= level) {
                    // The end tags go in front of the new start tag within the same string,
                    // separated by LF, so one string of the list can hold several lines of the
                    // file.
                    line += closing(stack.back()) + "\n";
                    stack.pop_back();
                }
            }
            stack.push_back(element);
            previous = level;
            line.append(static_cast<std::size_t>(level), ' ');
            line += "<" + element.name + " type=\"";
            ok = ok && append_escaped(line, node->type);
            line += "\" value=\"";
            // The raw text still carries the escapes of the line form. They are undone first and
            // the XML references put in afterwards; otherwise a reader of the XML would get the
            // line form's escapes as part of the value.
            const kel_string* raw = node->get_raw_text();
            if (raw && raw->length())
                ok = ok && kel_dt_detail::unescape_into(value.get(), raw) && append_escaped(line, value.get());
            // The tag is left without its end, since only the level of the next node tells whether
            // ">" or "/>" belongs there.
            line += "\"";
            out.push_back(std::move(line));
        }
        // No further node will end the last element, so it is done here. What remains on the stack
        // are its ancestors, closed from the innermost outwards. Without any node, out is empty
        // and the call succeeds without appending a line.
        if (ok && !out.empty()) {
            out.back() += "/>";
            stack.pop_back();
            while (!stack.empty()) {
                out.push_back(closing(stack.back()));
                stack.pop_back();
            }
        }
        if (ok) ok = append_lines(lines, out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    kel_discard_items<kel_string>(text_lines.get());
    return ok;
}

bool kel_data_tree::write_xml_typed_file(kel_path* path, kel_error* error) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    if (!lines || !path) return false;
    // The file is opened only after all lines have been built, so a tree that cannot be written
    // does not touch the path.
    bool ok = write_xml_typed_lines(lines.get(), error) && write_xml_lines(lines.get(), path, error);
    kel_discard_items<kel_string>(lines.get());
    return ok;
}

// ---------------------------------------------------------------- attribute form

namespace {

constexpr const char* xml_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The attribute text of a child; false when the child's type gives no
// attribute.
bool attribute_text(kel_data_tree* child, std::string& out, bool& memory) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    // False has two meanings, told apart by memory: cleared, the call failed; untouched, the
    // child's type gives no attribute. The flag is not set to true in here, so the caller must do
    // that before each call.
    if (!s) return memory = false;
    switch (child->type_index()) {
        case kel_dt_character: {
            const std::uint32_t unit = child->get_character();
            // Character 0 leaves the string empty, and so do a null string, path or colour below:
            // the attribute is then written with an empty value, not left out.
            if (unit && !s->set_code_unit(unit, kel_charset_win)) return memory = false;
            break;
        }
        case kel_dt_integer:
            if (!s->set_long(child->get_integer())) return memory = false;
            break;
        case kel_dt_double:
            if (!kel_data_tree_append_double(s.get(), child->get_double())) return memory = false;
            break;
        case kel_dt_boolean:
            // "Y" and "N" need no escaping, so they go straight to the output.
            out += child->get_boolean() ? "Y" : "N";
            return true;
        case kel_dt_string:
            if (child->string_value() && !s->assign(child->string_value())) return memory = false;
            break;
        case kel_dt_path: {
            kel_path* path = child->path_value();
            kel_string* text = path ? path->build_string(3) : nullptr;
            if (text && !s->assign(text)) return memory = false;
            break;
        }
        case kel_dt_fill_color:
        case kel_dt_stroke_color: {
            const kel_color* colour =
                child->type_index() == kel_dt_fill_color
                    ? (child->fill_color_value() ? child->fill_color_value()->color : nullptr)
                    : (child->stroke_color_value() ? child->stroke_color_value()->color : nullptr);
            if (colour && !colour->append_hex(s.get())) return memory = false;
            break;
        }
        default:
            return false;
    }
    if (!append_escaped(out, s.get())) return memory = false;
    return true;
}

bool write_element(kel_data_tree* node, std::vector<std::string>& out) {
    // The indentation comes from the node's stored level and not from the depth of the recursion,
    // so a subtree written by itself keeps the indentation of its place in the tree.
    std::string line(2 * static_cast<std::size_t>(node->level < 0 ? 0 : node->level), ' ');
    std::string name;
    if (!element_name(node->name, name)) return false;
    line += "<" + name + " ";
    std::unordered_set<std::string> used;
    bool has_list = false;
    std::uint32_t position = 0;
    for (kel_list_node* n = node->first_node(); n; n = node->next_node(n)) {
        kel_data_tree* child = kel_data_tree::of_node(n);
        // Every child is counted, also lists and children that give no attribute, so the number is
        // the place in the node. An unnamed string, a list and another unnamed string give item1
        // and item3.
        ++position;
        if (kel_dt_is_list(child->type_index())) {
            // Attributes have to stand in the start tag, ahead of any child element. So lists are
            // only noted in this pass and written by the second loop, once the tag is closed.
            has_list = true;
            continue;
        }
        std::string text;
        bool memory = true;
        if (!attribute_text(child, text, memory)) {
            if (!memory) return false;
            continue;
        }
        std::string attribute;
        // List entries have no names of their own: they are numbered.
        if (child->name && child->name->equals_text("?", kel_charset_win))
            attribute = "item" + std::to_string(position);
        else if (!xml_name(child->name, attribute))
            return false;
        // An attribute may appear once in an element: later children of
        // the same name are left out.
        if (!used.insert(attribute).second) continue;
        line += attribute + "=\"" + text + "\" ";
    }
    if (!has_list) {
        out.push_back(line + "/>");
        return true;
    }
    out.push_back(line + ">");
    for (kel_list_node* n = node->first_node(); n; n = node->next_node(n)) {
        kel_data_tree* child = kel_data_tree::of_node(n);
        if (kel_dt_is_list(child->type_index()) && !write_element(child, out)) return false;
    }
    out.push_back(std::string(2 * static_cast<std::size_t>(node->level < 0 ? 0 : node->level), ' ') + "</" + name +
                  ">");
    return true;
}

}  // namespace

bool kel_data_tree::write_xml_element(kel_list* lines, kel_error* /*error*/) {
    if (!lines) return false;
    std::vector<std::string> out;
    try {
        // The whole element is built in out first, so a failure in the middle of the tree adds
        // nothing to the caller's list.
        if (!write_element(this, out)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return append_lines(lines, out);
}

bool kel_data_tree::write_xml_file(kel_path* path, kel_error* error) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    if (!lines || !path) return false;
    // The declaration must be the first thing in the file. Each step runs only if the one before
    // it succeeded, and the strings are discarded below in either case.
    bool ok = append_lines(lines.get(), {xml_declaration}) && write_xml_element(lines.get(), error) &&
              write_xml_lines(lines.get(), path, error);
    kel_discard_items<kel_string>(lines.get());
    return ok;
}

// ---------------------------------------------------------------- reading XML

kel_data_tree* kel_data_tree_from_xml_attributes(const kel_xml_tag* item) {
    if (!item) return nullptr;
    kel_owned<kel_data_tree> list = kel_make<kel_data_tree>();
    if (!list) return nullptr;
    list->set_name("attributes");
    list->set_list_type(kel_dt_string_list);
    code_points points;
    // Names and values are two parallel lists counted from 1. A tag without attributes gives an
    // empty list node, so null is left to mean a missing tag or a failure.
    for (std::uint32_t i = 1; i <= item->attribute_count(); ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        if (!child || !set_name_from_xml(child.get(), item->attribute_names->get_string(i))) return nullptr;
        // Names and values are decoded differently: a name has the _xHHHH_ mapping undone, a value
        // its character and entity references.
        if (!points_of(item->attribute_values->get_string(i), points)) return nullptr;
        kel_owned<kel_string> value(string_of(decode_references(points)));
        if (!value || !child->set_string(value.get())) return nullptr;
        if (!list->add_child(child.get())) return nullptr;
        // The list owns the child only once add_child has succeeded. Until then kel_owned frees it
        // on every return.
        child.release();
    }
    return list.release();
}

namespace {

// Appends a child without setting the levels of its subtree: a subtree
// built bottom-up is levelled once, when it is complete, so the read costs
// time in proportion to the document, whatever its depth.
bool attach(kel_data_tree* node, kel_data_tree* child) {
    if (!node->append(child)) return false;
    // The parent is set only after the append has worked, so a child that was refused has no link
    // to the node and the caller can discard it.
    child->parent = node;
    return true;
}

kel_data_tree* from_item(kel_xml* xml, std::uint32_t& index, int depth) {
    kel_xml_tag* item = xml->tag_at(index);
    // On entry index stands on the tag to read; on return it stands on the last tag used, so the
    // caller's own ++index reaches the next one. The depth limit bounds the recursion on deeply
    // nested documents.
    if (!item || depth > kel_xml::max_depth) return nullptr;
    // Declarations, empty markup and the end tags of crossed pairs give
    // no node.
    if (item->is_markup && item->kind != kel_xml_tag::kind_start) return nullptr;
    kel_owned<kel_data_tree> node = kel_make<kel_data_tree>();
    if (!node) return nullptr;
    code_points points;
    // Text between tags becomes a string node named "?", like an unnamed list entry, with its
    // references decoded.
    if (!item->is_markup) {
        node->set_name("?");
        if (!points_of(item->text, points)) return nullptr;
        kel_owned<kel_string> text(string_of(decode_references(points)));
        if (!text || !node->set_string(text.get())) return nullptr;
        return node.release();
    }
    if (!item->name || item->name->length() < 2)
        node->set_name("?");
    else if (!set_name_from_xml(node.get(), item->name))
        return nullptr;
    kel_owned<kel_data_tree> attributes(kel_data_tree_from_xml_attributes(item));
    // A markup node gets its attribute list even when that is empty, so null can only mean that
    // the list could not be made.
    if (!attributes || !node->set_xmltag(attributes.get())) return nullptr;
    if (!item->partner) {
        if (!node->set_string(item->text)) return nullptr;
        return node.release();
    }
    // A tag that is its own partner has no content. The loop below would find no end tag for it
    // and would take the rest of the document as its children.
    if (item->partner == item) return node.release();
    for (++index; index <= xml->count(); ++index) {
        kel_xml_tag* next = xml->tag_at(index);
        // Stops with index on the end tag. With tags 1 and 5 as one pair, 2 and 4 as another and
        // text at 3, the inner call returns with index 4, the outer loop moves to 5 and stops
        // there.
        if (next->partner == item) break;
        kel_data_tree* child = from_item(xml, index, depth + 1);
        if (child && !attach(node.get(), child)) {
            kel_object::discard(child);
            return nullptr;
        }
    }
    return node.release();
}

kel_data_tree* read_xml_text(kel_string* text, kel_error* error) {
    // The text belongs to this function from the call on: it is discarded here if no parser can be
    // made, and otherwise handed to the parser by set_text.
    kel_owned<kel_xml> xml = kel_make<kel_xml>();
    if (!xml) {
        kel_object::discard(text);
        return nullptr;
    }
    xml->set_text(text);
    if (!xml->parse()) {
        if (error) {
            error->add_error("err_xml_end");
            error->add_error("dtt_err_load");
        }
        return nullptr;
    }
    // Has to come before the walk, so that white space between tags, such as the space put in for
    // each line end, does not become "?" nodes.
    xml->drop_blank_text();
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    // All top-level items are gathered under this one list, so a document that parses but holds no
    // element gives an empty list and not null.
    root->set_name("specific_data");
    root->set_list_type(kel_dt_untyped_list);
    for (std::uint32_t index = 1; index <= xml->count(); ++index) {
        // The call moves index to the end of the element it has read, and the loop's increment
        // then steps to the next top-level item. Null stands for an item without a node, such as
        // the XML declaration, and is passed over.
        kel_data_tree* node = kel_data_tree_from_xml_item(xml.get(), index);
        if (node && !root->add_child(node)) {
            kel_object::discard(node);
            return nullptr;
        }
    }
    return root.release();
}

}  // namespace

kel_data_tree* kel_data_tree_from_xml_item(kel_xml* xml, std::uint32_t& index) {
    if (!xml || index == 0 || index > xml->count()) return nullptr;
    kel_data_tree* node = from_item(xml, index, 0);
    // The nodes were joined by attach, which sets no levels, so they are set here in one go from
    // the finished top node.
    if (node) node->set_level(0);
    return node;
}

kel_data_tree* kel_data_tree_read_xml(kel_ascii_rw* reader, kel_error* error) {
    if (!reader) return nullptr;
    kel_string* text = kel_create<kel_string>();
    if (!text) return nullptr;
    // The text takes the reader's charset before the first line is appended, so a caller must set
    // the reader's charset before this call.
    text->set_charset_id(reader->get_charset());
    while (kel_string* line = reader->read_long_line()) {
        // A line end becomes one space, so a tag broken between its name and an attribute keeps
        // them apart. An empty line adds just the space.
        const bool ok = (line->length() == 0 || text->append(line)) && text->append_code_unit(' ', kel_charset_win);
        kel_object::discard(line);
        if (!ok) {
            kel_object::discard(text);
            return nullptr;
        }
    }
    // The text is handed over here and must not be discarded afterwards, whatever the result.
    return read_xml_text(text, error);
}

kel_data_tree* kel_data_tree_read_xml_memory(const void* text, std::uint32_t length, kel_error* error) {
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    if (!reader || !text || !reader->open_read_memory(text, length)) {
        if (error) error->add_error("error_read");
        return nullptr;
    }
    // The charset is set after opening and before the first read, as kel_data_tree_read_xml copies
    // it to the text it collects.
    reader->set_charset(kel_charset_unicode);
    kel_data_tree* tree = kel_data_tree_read_xml(reader.get(), error);
    (void)reader->close();  // a failed read already shows in the tree's result
    return tree;
}
