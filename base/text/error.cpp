/*
 * Collects the errors of an operation in one record and turns them into a plain text or HTML
 * report. A message key is looked up in the catalogue, its pattern is filled by the bounded
 * formatter kel_format_message, and the result becomes a new string in code page 1252. That string
 * then joins the message list, is appended to the running details or replaces the headline, and
 * the matching flag is set. Records can be combined by copying their messages, and the two report
 * makers read a record without changing it. The HTML helpers also serve callers outside the class.
 */
#include "base/text/error.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/c_locale.h"
#include "base/text/messages.h"
#include "base/text/real_text.h"
#include "base/text/string.h"

namespace {

// The process locale is set aside while messages are formatted, so that
// numbers take a point whatever the locale.
struct c_locale_scope {
    // uselocale changes the locale of the calling thread only and returns the one it replaces. A
    // zero in previous means that no C locale was available and nothing was switched, so the
    // destructor has nothing to restore.
    c_locale_scope() : previous(kel_c_locale() ? uselocale(kel_c_locale()) : static_cast<locale_t>(0)) {}
    ~c_locale_scope() {
        if (previous) uselocale(previous);
    }
    locale_t previous;
};

// Bounded writer into the caller's buffer.
struct sink {
    // The buffer belongs to the caller and size counts its terminator, so size must be at least 1.
    // Between calls len stays at or below size - 1 and out[len] is the terminating zero; both
    // writers depend on this.
    char* out;
    unsigned size;
    unsigned len = 0;
    void put(const char* text, std::size_t n) {
        // Cannot wrap below zero, because len never passes size - 1. Text beyond the room is cut
        // without a report.
        const std::size_t room = size - 1 - len;
        if (n > room) n = room;
        std::memcpy(out + len, text, n);
        len += unsigned(n);
        out[len] = 0;
    }
    // The type of value must be the one that spec asks for, since snprintf cannot check it; each
    // caller therefore builds spec together with a cast or a known type.
    template <class V>
    void print(const char* spec, V value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::snprintf(out + len, size - len, spec, value);
#pragma GCC diagnostic pop
        // A failed conversion may have left part of its output behind, so the text is ended again
        // where it stood before the call.
        if (n < 0) {
            out[len] = 0;
            return;
        }
        // snprintf returns the length it wanted, not the length it stored. With size 10, len 6 and
        // a value of 7 characters there are 4 bytes left: 3 characters and the zero are stored,
        // and len becomes 9, not 13.
        len += unsigned(n) < size - len ? unsigned(n) : size - len - 1;
    }
};

// The 8-bit text (code page 1252) of a string that may be shared: read
// from a private copy, so the shared string's caches are never written.
struct text_of {
    // When s is null or the copy cannot be made, text stays the empty string, so it can be printed
    // without a test. The text is obtained from copy and must not be used after this object is
    // gone.
    explicit text_of(const kel_string* s) {
        if (s && (copy = kel_make<kel_string>()) && copy->assign(s)) text = copy->get_text(3);
    }
    kel_owned<kel_string> copy;
    const char* text = "";
};

void append_text(kel_string* target, const char* text) {
    if (text && *text) target->append_text(text, 3);
}

void append_escaped(kel_string* target, const kel_string* text) { kel_append_html_escaped(target, text); }

}  // namespace

// The page receives the escaped text in one append at the end, so it is left unchanged when the
// private copy cannot be made. Line breaks and runs of blanks pass through as they are;
// kel_append_html_lines is the variant that keeps them visible.
void kel_append_html_escaped(kel_string* page, const kel_string* text) {
    if (!page || !text || text->length() == 0) return;
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(text)) return;
    // The ampersand has to go first: the two later replacements insert ampersands of their own,
    // which would otherwise be escaped a second time.
    copy->replace_all_text("&", "&amp;", 3);
    copy->replace_all_text("<", "&lt;", 3);
    copy->replace_all_text(">", "&gt;", 3);
    page->append(copy.get());
}

// Escapes like kel_append_html_escaped but also keeps the layout of the text, in one pass over its
// code units, which are numbered from 1. The output is gathered in a vector and reaches the page
// only when it is complete.
void kel_append_html_lines(kel_string* page, const kel_string* text) {
    if (!page || !text || text->length() == 0) return;
    std::vector<std::uint32_t> units;
    auto put = [&units](const char* ascii) {
        for (const char* c = ascii; *c; ++c) units.push_back(static_cast<unsigned char>(*c));
    };
    try {
        // Room for one eighth of growth is only a first estimate; the vector grows further when
        // the text has many escapes.
        units.reserve(text->length() + text->length() / 8);
        bool after_blank = true;  // a line's first blank is kept too
        for (std::uint32_t i = 1; i <= text->length(); ++i) {
            const std::uint32_t u = text->get_code_unit(i);
            const bool blank = u == ' ' || u == '\t';
            switch (u) {
                case '&':
                    put("&amp;");
                    break;
                case '<':
                    put("&lt;");
                    break;
                case '>':
                    put("&gt;");
                    break;
                // Dropped, so that a CR LF pair gives a single line break, the one of its line
                // feed.
                case '\r':
                    break;
                case '\n':
                    put("<br>");
                    break;
                case '\t':
                    put("&nbsp;&nbsp;&nbsp;&nbsp;");
                    break;
                case ' ':
                    // HTML shows a run of plain spaces as one, so only the first space after other
                    // text stays plain. For "a", two spaces, "b" the first is written as a space
                    // and the second as a non-breaking one; a space at the start of a line is
                    // non-breaking too.
                    if (after_blank)
                        put("&nbsp;");
                    else
                        units.push_back(' ');
                    break;
                default:
                    units.push_back(u);
                    break;
            }
            after_blank = blank || u == '\n';
        }
    } catch (const std::bad_alloc&) {
        // Nothing has been appended yet, so running out of memory leaves the page as it was.
        return;
    }
    // Happens for a text made only of carriage returns.
    if (units.empty()) return;
    kel_owned<kel_string> lines = kel_make<kel_string>();
    if (!lines || !lines->set_length(static_cast<std::uint32_t>(units.size()))) return;
    lines->put_code_units(units.data(), 1, static_cast<std::uint32_t>(units.size()));
    // The units were copied in the charset of the text, so the new string must carry the same id.
    // The inserted markup is ASCII, which has the same codes in every charset.
    lines->set_charset_id(text->charset_id());
    page->append(lines.get());
}

// Fills out with the pattern and returns the stored length without the terminator, at most size -
// 1. Arguments are used in order, one for each directive that is carried out; surplus ones are
// ignored. Every directive is parsed here and rebuilt for the actual type of its argument, so a
// pattern whose length modifier or conversion does not suit the argument still gives a matching
// snprintf call.
unsigned kel_format_message(char* out, unsigned size, const char* pattern, std::initializer_list<kel_arg> args) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!pattern) return 0;
    c_locale_scope in_c;
    sink s{out, size};
    const kel_arg* next = args.begin();
    const char* p = pattern;
    // Stops as soon as only the terminator still fits, which leaves the rest of the pattern
    // unread.
    while (*p && s.len + 1 < size) {
        if (*p != '%') {
            const char* run = std::strchr(p, '%');
            const std::size_t n = run ? std::size_t(run - p) : std::strlen(p);
            s.put(p, n);
            p += n;
            continue;
        }
        if (p[1] == '%') {
            s.put("%", 1);
            p += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        const char* start = p++;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        // A star would make snprintf read a further argument that is not passed to it. Such a
        // directive is copied as plain text and uses up no argument: "%*d" comes out as "%*d".
        bool supported = true;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '*') supported = false;
        if (*p == '.') {
            ++p;
            if (*p == '*') supported = false;
            while (*p >= '0' && *p <= '9') ++p;
        }
        // Everything before this point is kept in the rebuilt directive; the length modifiers
        // after it are skipped and replaced.
        const char* length_at = p;
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        const char conversion = *p;
        // The pattern ends inside a directive, which is shown as it stands.
        if (!conversion) {
            s.put(start, std::size_t(p - start));
            break;
        }
        ++p;
        // Conversions outside this list, n and p among them, never reach snprintf; they are copied
        // as text.
        if (!supported || !std::strchr("diouxXcseEfFgGaA", conversion)) {
            s.put(start, std::size_t(p - start));
            continue;
        }
        // The directive rebuilt with the length that fits the value.
        char spec[64];
        const std::size_t head = std::size_t(length_at - start);
        // At most 40 characters of head, two of length, the conversion and the terminator make 44,
        // which fits in spec.
        if (head > 40) {
            s.put(start, std::size_t(p - start));
            continue;
        }
        std::memcpy(spec, start, head);
        // Taken only after the directive has passed all checks, so one that was copied as text
        // does not shift the arguments of those after it.
        const kel_arg* arg = next != args.end() ? next++ : nullptr;
        if (!arg) continue;  // nothing to show for a missing argument
        // Completes spec after its head and terminates it. With the head "%5" and the length "ll",
        // conversion d gives "%5lld".
        auto finish = [&](const char* length) {
            std::snprintf(spec + head, sizeof spec - head, "%s%c", length, conversion);
        };
        switch (conversion) {
            case 'd':
            case 'i':
                // Integers are passed as long long whatever length the pattern names, so "%d" and
                // "%hd" both become "%lld".
                finish("ll");
                s.print(spec, static_cast<long long>(arg->as_integer()));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                // A negative 32-bit value reads as its 32-bit pattern.
                unsigned long long v = arg->as_unsigned();
                // Keeps a 32-bit value at eight hexadecimal digits: -1 under "%x" gives ffffffff.
                // Values below -2147483648 need more than 32 bits and keep the result of
                // as_unsigned.
                if (arg->type == kel_arg::kind::integer && arg->integer < 0 && arg->integer >= -2147483648LL)
                    v = static_cast<std::uint32_t>(arg->integer);
                finish("ll");
                s.print(spec, v);
                break;
            }
            case 'c': {
                // A NUL character would end the message early: it gives
                // nothing but its field width.
                const int c = static_cast<unsigned char>(arg->as_integer());
                if (c) {
                    finish("");
                    s.print(spec, c);
                } else {
                    // Turns "%5c" into "%5s" with an empty text, which writes five blanks.
                    spec[head] = 's';
                    spec[head + 1] = 0;
                    s.print(spec, "");
                }
                break;
            }
            case 's': {
                // Accepts an argument of every kind: a number is first written into a local buffer
                // and then printed as text, so width and precision count characters of that text.
                finish("");
                if (arg->type == kel_arg::kind::text) {
                    s.print(spec, arg->text ? arg->text : "");
                } else if (arg->type == kel_arg::kind::string) {
                    // Has to live until print returns, since t.text comes from its copy.
                    text_of t(arg->string);
                    s.print(spec, t.text);
                } else {
                    char number[64];
                    // A real is written in its shortest form that reads
                    // back as the same number ("200", "254.5", "1e-05").
                    if (arg->type == kel_arg::kind::real) {
                        if (kel_real_text(arg->real, number, sizeof number) == 0)
                            std::snprintf(number, sizeof number, "%g", arg->real);
                    } else if (arg->type == kel_arg::kind::integer)
                        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(arg->integer));
                    else
                        std::snprintf(number, sizeof number, "%llu",
                                      static_cast<unsigned long long>(arg->unsigned_integer));
                    s.print(spec, static_cast<const char*>(number));
                }
                break;
            }
            default:
                // A length modifier in the pattern is dropped here, so "%Lf" is printed as "%f".
                finish("");
                s.print(spec, arg->as_real());
                break;
        }
    }
    return s.len;
}

// If one of the three parts cannot be made, the record is marked invalid but what was made stays
// for the destructor. A pointer may then be null, which is why the methods test their parts before
// use.
kel_error::kel_error() {
    if (!valid) return;
    messages = kel_create<kel_list>(false);
    details = kel_create<kel_string>();
    headline = kel_create<kel_string>();
    if (!messages || !details || !headline || !details->set_length(0) || !headline->set_length(0)) valid = false;
}

kel_error::~kel_error() {
    // The messages are discarded while the list that leads to them still exists.
    kel_error::clear();
    kel_object::discard(messages);
    kel_object::discard(details);
    kel_object::discard(headline);
}

namespace {

// The message of a key formatted with the arguments, as a new string in
// code page 1252; null when it cannot be made.
kel_string* new_message(const char* key, std::initializer_list<kel_arg> args) {
    const kel_string* entry = kel_message_text(key);
    text_of pattern(entry);
    // A key without a catalogue entry serves as its own pattern, so the reader still sees
    // something and a caller can pass literal text. pattern must outlive the formatting below,
    // because format_text may point to its text.
    const char* format_text = entry ? pattern.text : (key ? key : "");
    // A longer message is cut to max_message characters.
    char buffer[kel_error::max_message + 1];
    kel_format_message(buffer, sizeof buffer, format_text, args);
    kel_string* message = kel_create<kel_string>();
    if (message && !message->set_text(buffer, 3)) {
        kel_object::discard(message);
        return nullptr;
    }
    return message;
}

}  // namespace

// The record owns the message once it is in the list; until then a failure has to discard it here.
// has_error is set only after the append, so a message that could not be stored does not raise the
// flag.
void kel_error::add_error_with(const char* key, std::initializer_list<kel_arg> args) {
    if (!messages) return;
    kel_string* message = new_message(key, args);
    if (!message) return;
    if (!messages->append(message)) {
        kel_object::discard(message);
        return;
    }
    has_error = true;
}

// Details form one running text, and no separator is put between two calls. A message that comes
// out empty adds nothing but still sets has_detail.
void kel_error::add_detail_with(const char* key, std::initializer_list<kel_arg> args) {
    if (!details) return;
    kel_owned<kel_string> message(new_message(key, args));
    if (!message) return;
    if (message->length() > 0 && !details->append(message.get())) return;
    has_detail = true;
}

void kel_error::add_detail_line_with(const char* key, std::initializer_list<kel_arg> args) {
    if (!details) return;
    kel_owned<kel_string> message(new_message(key, args));
    // The line feed joins the message before the append, so the line goes into the details in one
    // step.
    if (!message || !message->append_code_unit('\n', 3)) return;
    if (!details->append(message.get())) return;
    has_detail = true;
}

// Replaces an earlier headline. It counts as an error by itself, even when the message list is
// empty.
void kel_error::set_headline_with(const char* key, std::initializer_list<kel_arg> args) {
    if (!headline) return;
    kel_owned<kel_string> message(new_message(key, args));
    if (!message || !headline->assign(message.get())) return;
    has_error = true;
}

// The list and the two strings stay allocated and only their contents go, so the record can be
// filled again.
void kel_error::clear() {
    kel_discard_items<kel_string>(messages);
    if (details) details->clear();
    if (headline) headline->clear();
    has_error = false;
    has_detail = false;
}

// Adds copies of the other record's messages, so both records keep their own strings. A message
// that cannot be copied is left out and the rest still follow. The other headline replaces this
// one only when it is not empty.
void kel_error::add_record(const kel_error* other) {
    if (!other || !messages || !details || !headline) return;
    // Fixed before the loop, because a record added to itself grows while it is read: with 2
    // messages it ends at 4, whereas a walk to the end of the list would keep meeting its own
    // copies.
    const std::uint32_t count = other->messages ? other->messages->count() : 0;
    kel_list_node* node = count ? other->messages->first_node() : nullptr;
    for (std::uint32_t i = 0; i < count && node; ++i, node = other->messages->next_node(node)) {
        kel_string* message = kel_create<kel_string>();
        if (!message) continue;
        if (!message->assign(kel_list_item<kel_string>(node)) || !messages->append(message))
            kel_object::discard(message);
    }
    if (other != this && other->details && other->details->length() > 0) details->append(other->details);
    if (other->has_error) has_error = true;
    if (other->has_detail) has_detail = true;
    if (other != this && other->headline && other->headline->length() > 0) headline->assign(other->headline);
}

// Like add_record, but marks where the messages came from: with the prefix "Import" the message
// "bad row" is stored as "Import -> bad row", and with a null prefix as " -> bad row". The details
// get a rule with the prefix above them, and the other headline is taken over even when it is
// empty.
void kel_error::merge(const kel_error* other, const kel_string* prefix) {
    if (!other || !messages || !details || !headline) return;
    // Counted first, so that a record merged into itself takes its own
    // messages once.
    const std::uint32_t count = other->messages ? other->messages->count() : 0;
    kel_list_node* node = count ? other->messages->first_node() : nullptr;
    for (std::uint32_t i = 0; i < count && node; ++i, node = other->messages->next_node(node)) {
        kel_string* message = kel_create<kel_string>();
        if (!message) continue;
        bool ok = message->set_length(0);
        if (ok && prefix) message->append(prefix);
        ok = ok && message->append_text(" -> ", 3);
        const kel_string* m = kel_list_item<kel_string>(node);
        if (ok && m && m->length() > 0) ok = message->append(m);
        // A message that could not be completed is dropped rather than stored in part.
        if (!ok || !messages->append(message)) kel_object::discard(message);
    }
    if (other->details && other->details->length() > 0) {
        if (prefix) {
            details->append_text("----------------", 3);
            details->append(prefix);
            details->append_text("------------------\n", 3);
        }
        details->append(other->details);
        details->append_code_unit('\n', 3);
    }
    if (other->has_error) has_error = true;
    if (other->has_detail) has_detail = true;
    if (other->headline) headline->assign(other->headline);
}

// The caller owns the returned string; null means that it could not be created. Messages are
// numbered from 1 in list order, one to a line, such as "1:bad row", while an absent title or an
// empty headline or details leave no trace.
kel_string* kel_error::make_text_report(const kel_string* title) const {
    kel_owned<kel_string> report = kel_make<kel_string>();
    if (!report || !report->set_length(0)) return nullptr;
    if (title) {
        append_text(report.get(), "============ (");
        report->append(title);
        append_text(report.get(), ") ============\n");
    }
    if (headline && headline->length() > 0) {
        report->append(headline);
        report->append_code_unit('\n', 3);
    }
    if (messages) {
        std::uint32_t number = 1;
        for (const kel_string* message : kel_list_view<kel_string>(messages)) {
            report->append_ulong(number++);
            report->append_code_unit(':', 3);
            report->append(message);
            report->append_code_unit('\n', 3);
        }
    }
    if (details && details->length() > 0) {
        append_text(report.get(), "\n\n");
        report->append(details);
        report->append_code_unit('\n', 3);
    }
    return report.release();
}

// The caller owns the returned string, as with make_text_report. Title, headline, messages and
// details all pass through an escaping helper, so that markup characters in them show as text;
// only the fixed tags are appended raw.
kel_string* kel_error::make_html_report(const kel_string* title) const {
    kel_owned<kel_string> report = kel_make<kel_string>();
    if (!report || !report->set_length(0)) return nullptr;
    kel_string* r = report.get();
    append_text(r, "<html><body>");
    if (title) {
        append_text(r, "<b><big>");
        append_escaped(r, title);
        append_text(r, "</big></b><br>");
    }
    if (headline && headline->length() > 0) {
        append_text(r, "<b><big><font color='#FF0000'>");
        append_escaped(r, headline);
        append_text(r, "</font></big></b>");
    }
    if (title) append_text(r, "<hr>");
    if (messages)
        for (const kel_string* message : kel_list_view<kel_string>(messages)) {
            append_escaped(r, message);
            append_text(r, "<br>");
        }
    if (details && details->length() > 0) {
        append_text(r, "<p><font color='#707070'>");
        // Without a catalogue entry this adds nothing, since the helper ignores a null text.
        append_escaped(r, kel_message_text("dg_moreinfo"));
        append_text(r, "<br>");
        // Details may hold several lines, from add_detail_line_with or merge, so they need the
        // variant that turns line feeds into breaks.
        kel_append_html_lines(r, details);
        append_text(r, "</font></p>");
    }
    append_text(r, "</body></html>");
    return report.release();
}
