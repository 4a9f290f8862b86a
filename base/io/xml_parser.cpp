/*
 * Turns one document string into a table of text and markup pieces, then links and measures them.
 * The parser's parse drives it: a single scan passes the units through the line counter and cuts
 * off text runs and tags, a second step pairs tags by name, and a third sums nesting depths from
 * the pairs. Pairing needs the names and self-partners set by the attribute reader, and depths
 * need partners and table indexes, so the order is fixed. Failures become error texts, and a
 * memory flag shared by the steps decides whether depths are still computed.
 */
#include "base/io/xml_parser.h"

#include <cstdio>
#include <new>
#include <string>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/text/string.h"

namespace {

constexpr std::uint32_t code_lt = '<';
constexpr std::uint32_t code_gt = '>';
constexpr std::uint32_t code_quote = 34;
constexpr std::uint32_t code_apostrophe = 39;
constexpr std::uint32_t code_equals = '=';
constexpr std::uint32_t code_slash = '/';
constexpr std::uint32_t code_blank = 32;
constexpr std::uint32_t code_tab = 9;
constexpr std::uint32_t code_cr = 13;
constexpr std::uint32_t code_lf = 10;

using unit_buffer = std::basic_string<std::uint32_t>;

// A new string holding the units, in the charset; null when out of memory.
kel_string* make_string(const std::uint32_t* units, std::size_t count, std::int16_t charset) {
    kel_string* s = kel_create<kel_string>();
    if (!s) return nullptr;
    s->set_charset_id(charset);
    if (!s->set_length(static_cast<std::uint32_t>(count))) {
        kel_object::discard(s);
        return nullptr;
    }
    s->put_code_units(units, 1, static_cast<std::uint32_t>(count));
    return s;
}

void discard_string(kel_string*& s) {
    if (s) kel_object::discard(s);
    s = nullptr;
}

// '=' and '/' split tokens just as blanks do, so b=1/ needs no spaces: it yields b, then 1, then
// the closing slash. parse_attributes asks this only outside quotes.
bool is_separator(std::uint32_t c) {
    return c == code_blank || c == code_tab || c == code_cr || c == code_lf || c == code_equals || c == code_slash;
}

bool all_blank(const unit_buffer& token) {
    for (std::uint32_t c : token)
        if (c != code_blank && c != code_tab && c != code_cr && c != code_lf) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- tags

kel_xml_tag::kel_xml_tag() {
    attribute_names = kel_create<kel_array>();
    attribute_values = kel_create<kel_array>();
    attribute_quotes = kel_create<kel_array>();
    if (!attribute_names || !attribute_values || !attribute_quotes) valid = false;
}

kel_xml_tag::~kel_xml_tag() {
    for (kel_array* a : {attribute_names, attribute_values, attribute_quotes})
        if (a) kel_object::discard(a);
    discard_string(text);
    discard_string(name);
}

void kel_xml_tag::set_text(kel_string* new_text) {
    if (new_text == text) return;
    discard_string(text);
    text = new_text;
}

void kel_xml_tag::classify() {
    // Starting from kind_text means that a tag with nothing between its brackets keeps that kind,
    // and match_tags later passes over it.
    kind = kind_text;
    if (!is_markup || !text || text->length() == 0) return;
    const std::uint32_t first = text->get_code_unit(1);
    if (first == '!' || first == '%' || first == '?')
        kind = kind_declaration;
    else if (first == code_slash)
        kind = kind_end;
    else
        kind = kind_start;
}

void kel_xml_tag::delete_attributes() {
    for (kel_array* a : {attribute_names, attribute_values, attribute_quotes})
        if (a) a->clear();
}

void kel_xml_tag::clear_attributes() {
    delete_attributes();
    discard_string(name);
    // Only this side of the link goes. parse has parse_attributes run before match_tags, so no
    // pair exists yet at that time.
    partner = nullptr;
}

kel_string* kel_xml_tag::get_attribute(const kel_string* attribute_name) const {
    if (!attribute_name) return nullptr;
    for (std::uint32_t i = 1; i <= attribute_count(); ++i) {
        kel_string* n = attribute_names->get_string(i);
        kel_string* v = attribute_values->get_string(i);
        if (v && n && n->equals(attribute_name)) return v;
    }
    return nullptr;
}

kel_string* kel_xml_tag::get_attribute(const char* attribute_name) const {
    if (!attribute_name) return nullptr;
    for (std::uint32_t i = 1; i <= attribute_count(); ++i) {
        kel_string* n = attribute_names->get_string(i);
        kel_string* v = attribute_values->get_string(i);
        if (v && n && n->equals_text(attribute_name, kel_charset_win)) return v;
    }
    return nullptr;
}

// Collects units into token and decides at each separator or closing quote what the token was:
// first the tag name, then attribute names, and a value while value_pending is set. For a b="1"/
// the blank makes a the name, '=' makes b an attribute, the second quote stores 1, and the final
// slash sets empty_element with nothing after it, so the tag becomes its own partner.
bool kel_xml_tag::parse_attributes() {
    clear_attributes();
    const std::int16_t charset = text ? text->charset_id() : kel_charset_win;
    const std::uint32_t n = text ? text->length() : 0;
    const std::uint32_t* units = n ? text->code_units() : nullptr;

    unit_buffer token;
    std::uint32_t quote = code_quote;
    bool in_quotes = false, in_apostrophes = false;
    bool name_read = false, value_pending = false, empty_element = false;
    bool ok = true;

    try {
        // The token becomes the tag name.
        auto take_name = [&]() {
            name = make_string(token.data(), token.size(), charset);
            if (!name) ok = false;
            name_read = true;
            token.clear();
        };
        // The token becomes the name of a new attribute, without a value.
        auto new_attribute = [&]() {
            // The three arrays grow together here, so entry i of each belongs to the same
            // attribute. The null value and quote 34 stand until store_value replaces them; an
            // attribute written without a value keeps them.
            const std::uint32_t at = attribute_count() + 1;
            kel_string* s = make_string(token.data(), token.size(), charset);
            if (!s || !attribute_names->set_string(at, s)) {
                discard_string(s);
                ok = false;
            } else if (!attribute_values->set_string(at, nullptr) || !attribute_quotes->set_character(at, code_quote)) {
                ok = false;
            }
            token.clear();
        };
        // The token becomes the value of the last attribute.
        auto store_value = [&](std::uint32_t with_quote) {
            const std::uint32_t at = attribute_count();
            if (at) {
                kel_string* s = make_string(token.data(), token.size(), charset);
                if (!s || !attribute_values->set_string(at, s)) {
                    discard_string(s);
                    ok = false;
                } else if (!attribute_quotes->set_character(at, with_quote)) {
                    ok = false;
                }
            }
            token.clear();
            quote = code_quote;
        };

        for (std::uint32_t i = 0; i < n && ok; ++i) {
            const std::uint32_t c = units[i];
            // Inside quotes a separator is an ordinary character, so b="x = y/z" stays one value.
            if (in_quotes || in_apostrophes || !is_separator(c)) {
                if (c == code_apostrophe) {
                    if (in_apostrophes) {
                        in_apostrophes = false;
                        if (value_pending) {
                            store_value(code_apostrophe);
                            // The closing quote ends the value without waiting for a separator.
                            // Clearing empty_element keeps an earlier slash from counting as the
                            // closing one.
                            value_pending = empty_element = false;
                        }
                    } else if (in_quotes) {
                        token.push_back(c);
                    } else {
                        in_apostrophes = true;
                        quote = code_apostrophe;
                    }
                } else if (c == code_quote) {
                    if (in_apostrophes) {
                        token.push_back(c);
                    } else if (in_quotes) {
                        in_quotes = false;
                        if (value_pending) {
                            store_value(code_quote);
                            value_pending = empty_element = false;
                        }
                    } else {
                        in_quotes = true;
                        quote = code_quote;
                    }
                } else {
                    token.push_back(c);
                }
            } else if (c == code_equals && !token.empty()) {
                new_attribute();
                value_pending = true;
                empty_element = false;
            } else if (c == code_slash) {
                // A slash only marks the tag as possibly empty; what follows can overrule it. In
                // the end tag /a the slash comes first, with an empty token, and a is then left
                // over as the token at the end, so the tag does not become its own partner.
                empty_element = true;
                if (!name_read && !token.empty()) {
                    take_name();
                } else if (!value_pending) {
                    if (!token.empty()) {
                        new_attribute();
                        value_pending = true;
                    }
                } else {
                    store_value(quote);
                    value_pending = false;
                }
            } else {  // blank, tab, CR, LF, or '=' after an empty token
                if (!name_read && !token.empty()) {
                    take_name();
                    // Needed for an end tag with a line break after its name: read_tag trims only
                    // blanks, so /a plus LF arrives here with empty_element set by the leading
                    // slash, and without the reset the tag would become its own partner.
                    empty_element = false;
                } else if (value_pending) {
                    store_value(quote);
                    value_pending = empty_element = false;
                } else if (!token.empty() && !all_blank(token)) {
                    // Quoted blanks with no value pending can leave a token of blanks only; the
                    // test above keeps it from becoming an attribute name.
                    new_attribute();
                    value_pending = true;
                    empty_element = false;
                }
            }
        }

        if (ok) {
            // The text may end without a separator, so the last token is settled here: in a b the
            // b becomes an attribute without a value, in a b=1 the 1 becomes the value of b.
            if (token.empty()) {
                if (empty_element) partner = this;
            } else if (!name_read) {
                take_name();
            } else if (value_pending) {
                store_value(quote);
            } else {
                new_attribute();
            }
        }
        // match_tags skips tags whose name is null, so a tag whose text gave no name gets an empty
        // string instead.
        if (ok && !name) {
            name = make_string(nullptr, 0, charset);
            if (!name) ok = false;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) clear_attributes();
    return ok;
}

// ---------------------------------------------------------------- parser

kel_xml::kel_xml() {
    if (!valid) return;
    text = kel_create<kel_string>();
    tags = kel_create<kel_table>();
    errors = kel_create<kel_array>();
    if (!text || !tags || !errors) valid = false;
}

kel_xml::~kel_xml() {
    delete_pieces();
    discard_string(text);
    if (tags) kel_object::discard(tags);
    if (errors) kel_object::discard(errors);
    tags = nullptr;
    errors = nullptr;
}

void kel_xml::delete_pieces() {
    if (!tags) return;
    const std::uint32_t n = tags->count();
    for (std::uint32_t i = 1; i <= n; ++i)
        if (auto* piece = static_cast<kel_xml_tag*>(tags->get(i))) kel_object::discard(piece);
    (void)tags->resize(0);  // shrinking never allocates
}

void kel_xml::delete_errors() {
    if (errors) errors->clear();
}

void kel_xml::set_text(kel_string* new_text) {
    delete_pieces();
    delete_errors();
    if (new_text != text) {
        discard_string(text);
        text = new_text;
    }
    line = column = 1;
}

void kel_xml::count_position(std::uint32_t at) {
    const std::uint32_t c = text->code_units()[at];
    if (c == code_cr) {
        ++line;
        column = 1;
        previous_cr_ = true;
        return;
    }
    if (c == code_lf) {
        if (!previous_cr_) {
            ++line;
            column = 1;
        }
        previous_cr_ = false;
        return;
    }
    ++column;
    previous_cr_ = false;
}

void kel_xml::add_error_text(const char* message) {
    const std::int16_t charset = text ? text->charset_id() : kel_charset_win;
    kel_string* s = kel_create<kel_string>();
    if (s) s->set_charset_id(charset);
    // The array owns the string once set_string succeeds; until then it is discarded here. An
    // error text that cannot be stored counts as out of memory, so parse still returns false.
    if (!s || !s->append_text(message, kel_charset_win) || !errors->set_string(errors->count() + 1, s)) {
        discard_string(s);
        out_of_memory_ = true;
    }
}

// Joins the parts in order: the prefix "no more begin tag for tag [", the name b, the middle "] at
// line " and the numbers "3 col 7". A null or empty name is left out.
void kel_xml::add_position_text(const char* prefix, const kel_string* name, const char* middle, std::int32_t at_line,
                                std::int32_t at_column) {
    const std::int16_t charset = text ? text->charset_id() : kel_charset_win;
    kel_string* s = kel_create<kel_string>();
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d col %d", static_cast<int>(at_line), static_cast<int>(at_column));
    bool ok = s != nullptr;
    if (ok) {
        s->set_charset_id(charset);
        ok = s->append_text(prefix, kel_charset_win);
        if (ok && name && name->length()) ok = s->append(name);
        if (ok && *middle) ok = s->append_text(middle, kel_charset_win);
        if (ok) ok = s->append_text(numbers, kel_charset_win);
    }
    if (ok && errors->set_string(errors->count() + 1, s)) return;
    discard_string(s);
    out_of_memory_ = true;
}

// Takes over the piece in every case: it is in the table on true and already discarded on false,
// so callers must not touch it after a failure. Passing the limit does not by itself set
// out_of_memory_, which lets parse still compute depths for the pieces gathered so far.
bool kel_xml::append_piece(kel_xml_tag* piece) {
    if (tags->count() >= max_pieces) {
        char message[96];
        std::snprintf(message, sizeof message, "document holds more than %u pieces", max_pieces);
        add_error_text(message);
        kel_object::discard(piece);
        return false;
    }
    if (!tags->append(piece)) {
        kel_object::discard(piece);
        out_of_memory_ = true;
        return false;
    }
    // The count after appending is the piece's 1-based position, which compute_depths relies on.
    piece->index = static_cast<std::int32_t>(tags->count());
    return true;
}

// The bounds are 1-based and inclusive, while parse scans with 0-based indexes: when a document
// starts with ab and a '<' at index 2, the call is for 1 to 2.
bool kel_xml::add_text_piece(std::uint32_t first, std::uint32_t last) {
    kel_xml_tag* piece = kel_create<kel_xml_tag>();
    kel_string* s = kel_create<kel_string>();
    if (!piece || !s || !s->assign_substring(text, first, last)) {
        discard_string(s);
        if (piece) kel_object::discard(piece);
        out_of_memory_ = true;
        return false;
    }
    piece->set_text(s);
    return append_piece(piece);
}

std::uint32_t kel_xml::read_tag(std::uint32_t at, bool& ok) {
    const std::uint32_t n = text->length();
    const std::uint32_t* units = text->code_units();
    kel_xml_tag* piece = kel_create<kel_xml_tag>();
    if (!piece) {
        out_of_memory_ = true;
        ok = false;
        return n - 1;
    }
    piece->set_markup(true);
    piece->start = static_cast<std::int32_t>(at);
    // Recorded before the '<' is counted, so the tag gets the position of the '<' and not of the
    // unit after it.
    piece->set_position(line, column);
    count_position(at);

    // The tag's text runs from the first collected unit; '<' outside quotes
    // is the only unit left out, so most tags are one slice of the text.
    unit_buffer collected;
    bool in_quotes = false, in_apostrophes = false, found = false;
    std::uint32_t j = at + 1;
    // A comment ends at the first "-->" and a character data section at the
    // first "]]>", whatever quotes or brackets they hold: an apostrophe in
    // a comment must not swallow the rest of the document.
    auto starts_with = [&](const char* s) {
        std::uint32_t k = at + 1;
        for (; *s; ++s, ++k)
            if (k >= n || units[k] != static_cast<unsigned char>(*s)) return false;
        return true;
    };
    const char* closing = starts_with("!--") ? "--" : starts_with("![CDATA[") ? "]]" : nullptr;
    try {
        if (closing) {
            // The opening is 3 units for !-- and 8 for ![CDATA[, and the two closing units must
            // come after it. With '<' at 0 the earliest '>' accepted for a comment is at 1 + 3 + 2
            // = 6, after !----. In !--> the '>' at 4 would share its dashes with the opening, so
            // it is collected as text.
            const std::uint32_t opening = closing[0] == '-' ? 3 : 8;
            for (; j < n; ++j) {
                const std::uint32_t c = units[j];
                count_position(j);
                if (c == code_gt && j >= at + 1 + opening + 2 &&
                    units[j - 1] == static_cast<unsigned char>(closing[1]) &&
                    units[j - 2] == static_cast<unsigned char>(closing[0])) {
                    found = true;
                    break;
                }
                collected.push_back(c);
            }
        }
        // Does work for ordinary tags only: after a comment or character data section either found
        // is set or j has reached n.
        for (; j < n && !found; ++j) {
            const std::uint32_t c = units[j];
            count_position(j);
            const bool outside = !in_quotes && !in_apostrophes;
            // Each kind of quote toggles only outside the other, so the apostrophe in "it's" opens
            // nothing, and a '>' inside a quoted value does not close the tag.
            if (c == code_apostrophe && !in_quotes) {
                in_apostrophes = !in_apostrophes;
            } else if (c == code_quote && !in_apostrophes) {
                in_quotes = !in_quotes;
            } else if (outside && c == code_gt) {
                found = true;
                break;
            } else if (outside && c == code_lt) {
                continue;
            }
            collected.push_back(c);
        }
    } catch (const std::bad_alloc&) {
        kel_object::discard(piece);
        out_of_memory_ = true;
        ok = false;
        return n - 1;
    }

    if (found) {
        std::size_t first = 0, last = collected.size();
        while (first < last && collected[first] == code_blank) ++first;
        while (last > first && collected[last - 1] == code_blank) --last;
        kel_string* s = make_string(collected.data() + first, last - first, text->charset_id());
        if (!s) {
            kel_object::discard(piece);
            out_of_memory_ = true;
            ok = false;
            return j;
        }
        piece->set_text(s);
        piece->end = static_cast<std::int32_t>(j);
        piece->classify();
        // Declarations and comments keep only their text, so their name stays null and match_tags
        // passes over them.
        if ((piece->kind == kel_xml_tag::kind_start || piece->kind == kel_xml_tag::kind_end) &&
            !piece->parse_attributes()) {
            kel_object::discard(piece);
            out_of_memory_ = true;
            ok = false;
            return j;
        }
    } else {
        // Without a '>' the scan has used up the document. The piece is kept with an empty text
        // and is not classified, so it stays kind_text and takes no part in the pairing; ok is
        // left as it was. The line and column reported are where the scan ended, not where the tag
        // began.
        j = n - 1;
        piece->end = static_cast<std::int32_t>(j);
        kel_string* s = make_string(nullptr, 0, text->charset_id());
        if (!s) {
            kel_object::discard(piece);
            out_of_memory_ = true;
            ok = false;
            return j;
        }
        piece->set_text(s);
        add_position_text("'>' not found for tag at line ", nullptr, "", line, column);
    }
    if (!append_piece(piece)) ok = false;
    return j;
}

bool kel_xml::parse() {
    // Everything left from an earlier run is reset first, so parse can be called again on the same
    // text and builds a fresh table.
    delete_pieces();
    delete_errors();
    line = column = 1;
    previous_cr_ = false;
    out_of_memory_ = false;
    if (!tags) return false;
    if (!text) return true;

    const std::uint32_t n = text->length();
    // Checked before any piece is built. The limit of 33,554,432 units also lets every index fit
    // the signed 32-bit start and end fields.
    if (n > max_length) {
        char message[96];
        std::snprintf(message, sizeof message, "document longer than %u characters", max_length);
        add_error_text(message);
        return false;
    }
    const std::uint32_t* units = text->code_units();
    bool ok = true;
    std::uint32_t text_start = 0;  // 0-based start of the pending text run
    std::uint32_t i = 0;
    while (i < n && ok) {
        if (units[i] == code_lt) {
            if (text_start < i && !add_text_piece(text_start + 1, i)) {
                ok = false;
                break;
            }
            i = read_tag(i, ok) + 1;
            text_start = i;
        } else {
            count_position(i);
            ++i;
        }
    }
    if (ok && text_start < n && !add_text_piece(text_start + 1, n)) ok = false;
    if (ok) ok = match_tags();
    if (ok || !out_of_memory_) {
        // Depths are still given when pairs are missing.
        if (!compute_depths()) ok = false;
    }
    if (out_of_memory_) {
        // Storing this text may fail too, but the result is false either way.
        add_error_text("out of memory");
        ok = false;
    }
    return ok;
}

// Keeps one stack of open start tags per name, so an end tag pairs with the latest open tag of its
// own name, whatever else is open. For the tags a, b, /a, /b in that order, piece 1 pairs with 3
// and piece 2 with 4; such overlap is not reported.
bool kel_xml::match_tags() {
    const std::uint32_t n = tags->count();
    kel_hash_table* stacks = kel_create<kel_hash_table>();
    if (!stacks) {
        out_of_memory_ = true;
        return false;
    }
    // Sizing up front only saves later growth.
    if (n > stacks->bucket_count()) (void)stacks->rehash(kel_next_power_of_two(n));

    bool ok = true;
    for (std::uint32_t i = 1; i <= n && ok; ++i) {
        auto* tag = static_cast<kel_xml_tag*>(tags->get(i));
        // Empty-element tags already point at themselves and never enter a stack.
        if (!tag->is_markup || tag->partner || !tag->name) continue;
        if (tag->kind == kel_xml_tag::kind_start) {
            auto* stack = static_cast<kel_list*>(stacks->get_object_key(tag->name));
            if (!stack) {
                stack = kel_create<kel_list>();
                if (stack && !stacks->insert_object_key(tag->name, stack)) {
                    kel_object::discard(stack);
                    stack = nullptr;
                }
            }
            if (!stack || !stack->append(tag)) ok = false;
        } else if (tag->kind == kel_xml_tag::kind_end) {
            auto* stack = static_cast<kel_list*>(stacks->get_object_key(tag->name));
            // A name not opened so far is left for the loop below to report. An emptied stack is
            // reported at once and again below: for a, /a, /a the third tag gets both messages.
            if (!stack) continue;
            if (stack->count() == 0) {
                add_position_text("no more begin tag for tag [", tag->name, "] at line ", tag->line, tag->column);
                continue;
            }
            kel_list_node* top = stack->last_node();
            auto* opening = kel_list_item<kel_xml_tag>(top);
            stack->remove_node(top);
            opening->partner = tag;
            tag->partner = opening;
        }
    }
    for (kel_hash_entry* e = stacks->first_entry(); e; e = stacks->next_entry(e))
        kel_object::discard(static_cast<kel_list*>(e->value));
    kel_object::discard(stacks);
    if (!ok) {
        out_of_memory_ = true;
        return false;
    }

    bool paired = true;
    for (std::uint32_t i = 1; i <= n; ++i) {
        auto* tag = static_cast<kel_xml_tag*>(tags->get(i));
        if (!tag->is_markup || (tag->kind != kel_xml_tag::kind_start && tag->kind != kel_xml_tag::kind_end)) continue;
        if (!tag->partner) {
            add_position_text("matching tag not found for tag [", tag->name, "] at line ", tag->line, tag->column);
            // The loop goes on after this, so each tag without a partner gets its own message.
            paired = false;
        } else if (tag->partner->partner != tag) {
            paired = false;
            break;
        }
    }
    return paired;
}

// For the pieces a, x, b/ and /a the start tag at 1 with its partner at 4 puts +1 at 2 and -1 at
// 4, and the running sum gives the depths 0, 1, 1, 0. One pass sets the marks and one adds them
// up, however deep the nesting is.
bool kel_xml::compute_depths() {
    // Each start tag adds 1 to every piece strictly between it and its
    // partner: a running sum over the opening and closing marks.
    const std::uint32_t n = tags->count();
    std::vector<std::int32_t, kel_alloc::allocator<std::int32_t>> marks;
    try {
        marks.assign(n + 2, 0);
    } catch (const std::bad_alloc&) {
        out_of_memory_ = true;
        return false;
    }
    for (std::uint32_t k = 1; k <= n; ++k) {
        auto* tag = static_cast<kel_xml_tag*>(tags->get(k));
        if (tag->kind != kel_xml_tag::kind_start || !tag->partner) continue;
        const std::uint32_t m = static_cast<std::uint32_t>(tag->partner->index);
        // Adjacent partners have nothing between them, and an empty-element tag has m equal to k,
        // so neither leaves a mark.
        if (m > k + 1 && m <= n) {
            ++marks[k + 1];
            --marks[m];
        }
    }
    std::int32_t depth = 0;
    const kel_xml_tag* last_markup = nullptr;
    bool too_deep = false;
    for (std::uint32_t k = 1; k <= n; ++k) {
        depth += marks[k];
        auto* piece = static_cast<kel_xml_tag*>(tags->get(k));
        piece->depth = depth;
        if (piece->is_markup) last_markup = piece;
        // Reported once, at the first piece beyond 1000 levels, while the loop goes on so that
        // every piece gets its depth. Text pieces carry no line of their own, so the position of
        // the latest tag is used.
        if (depth > max_depth && !too_deep) {
            too_deep = true;
            char message[64];
            std::snprintf(message, sizeof message, "tags nested deeper than %d levels at line ",
                          static_cast<int>(max_depth));
            add_position_text(message, nullptr, "", last_markup ? last_markup->line : 0,
                              last_markup ? last_markup->column : 0);
        }
    }
    return !too_deep;
}

// Compacts the table in place: kept never passes i, so no item is overwritten before it has been
// looked at. With a tag, blank text and a second tag as pieces 1 to 3, the last moves to position
// 2 but keeps index 3, so index no longer serves as a table position. Partner pointers stay valid,
// since only text pieces are discarded.
void kel_xml::drop_blank_text() {
    if (!tags) return;
    const std::uint32_t n = tags->count();
    void** items = tags->items();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* piece = static_cast<kel_xml_tag*>(items[i]);
        // Testing is_markup instead of kind keeps a tag with empty text, whose kind is kind_text
        // as well.
        if (!piece->is_markup && piece->text && piece->text->is_blank()) {
            kel_object::discard(piece);
            continue;
        }
        items[kept++] = piece;
    }
    (void)tags->resize(kept);  // shrinking never allocates
}
