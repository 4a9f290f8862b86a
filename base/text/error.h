// The error record carried by readers, writers, stores and modules: a list
// of messages built from catalogue keys, a details text, a headline and two
// flags, shown as a plain-text or an HTML report. The HTML report's
// details keep their lines but wrap at the window's edge
// (kel_append_html_lines), so a long line is never cut off.
#pragma once

#include <initializer_list>

#include "base/system/object.h"
#include "base/text/arg.h"

class kel_list;
class kel_string;

class kel_error : public virtual kel_object {
public:
    // Longest formatted message, in bytes (a longer one is cut there).
    static constexpr unsigned max_message = 4999;
    static constexpr unsigned max_arguments = 10;

    kel_error();
    ~kel_error() override;

    // The catalogue text of the key is a printf format of the arguments.
    // Arguments keep their types (numbers, 8-bit texts in code page 1252,
    // strings): a conversion takes the next argument whatever it is and
    // never reads past the last one.
    template <class... A>
    void add_error(const char* key, const A&... args) {
        static_assert(sizeof...(A) <= max_arguments, "at most ten arguments");
        add_error_with(key, {kel_arg(args)...});
    }
    template <class... A>
    void add_detail(const char* key, const A&... args) {
        static_assert(sizeof...(A) <= max_arguments, "at most ten arguments");
        add_detail_with(key, {kel_arg(args)...});
    }
    template <class... A>
    void add_detail_line(const char* key, const A&... args) {
        static_assert(sizeof...(A) <= max_arguments, "at most ten arguments");
        add_detail_line_with(key, {kel_arg(args)...});
    }
    template <class... A>
    void set_headline(const char* key, const A&... args) {
        static_assert(sizeof...(A) <= max_arguments, "at most ten arguments");
        set_headline_with(key, {kel_arg(args)...});
    }

    void add_error_with(const char* key, std::initializer_list<kel_arg> args);
    void add_detail_with(const char* key, std::initializer_list<kel_arg> args);
    void add_detail_line_with(const char* key, std::initializer_list<kel_arg> args);
    void set_headline_with(const char* key, std::initializer_list<kel_arg> args);

    // Deletes the messages, empties both texts and clears both flags.
    void clear() override;
    // Adds the other record's messages under the prefix (either may be null).
    void merge(const kel_error* other, const kel_string* prefix);
    // Adds the other record's messages and details as they stand (no
    // prefix, no " -> ", no dashed line), or-s its flags; its headline,
    // when it has one, replaces this one's. A record added to itself takes
    // its messages once.
    void add_record(const kel_error* other);
    // New strings owned by the caller; null when memory runs out.
    [[nodiscard]] kel_string* make_text_report(const kel_string* title) const;
    [[nodiscard]] kel_string* make_html_report(const kel_string* title) const;

    bool has_error = false;
    bool has_detail = false;
    kel_list* messages = nullptr;    // owned, of owned kel_string
    kel_string* details = nullptr;   // owned
    kel_string* headline = nullptr;  // owned
};

// The text appended to an HTML page with "&", "<" and ">" written as
// entities (user text never turns into markup).
void kel_append_html_escaped(kel_string* page, const kel_string* text);
// The same, keeping the text's lines and its runs of blanks while letting
// each line wrap: a line end becomes "<br>", a blank at a line's start or
// after another blank a non-breaking space, a tab four of them, CR
// nothing. (A "<pre>" block never wraps: its long lines run off the
// window.)
void kel_append_html_lines(kel_string* page, const kel_string* text);

// Formats `pattern` the way printf would, taking each conversion's value
// from `args` in order (with the value converted to what the conversion
// needs). Writes at most `size` - 1 bytes and a NUL; returns the length.
// Numbers are written with a point whatever the locale; a number given to
// "%s" is written as its text: an integer in decimal, a real in the
// shortest form that reads back as the same double ("200", "254.5",
// kel_real_text), which is how messages show the numbers of a user's data.
// "%n" and "*" widths are written out as text.
unsigned kel_format_message(char* out, unsigned size, const char* pattern, std::initializer_list<kel_arg> args);
