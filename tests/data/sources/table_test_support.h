// Helpers of the table reader tests: strings in and out as UTF-8, the
// value and missing tables a write takes, the messages of an error list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "tests/support/fixtures.h"

inline std::string utf8_of(kel_string* s) { return s ? std::string(s->get_utf8()) : std::string("<null>"); }

inline kel_owned<kel_string> make_string(const std::string& utf8, std::int16_t charset = kel_charset_win) {
    return kel_owned<kel_string>(kel_create<kel_string>(utf8.c_str(), charset));
}

// The strings of a list, as UTF-8.
inline std::vector<std::string> strings_of(kel_list* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (kel_string* text : kel_list_view<kel_string>(list)) out.push_back(utf8_of(text));
    return out;
}

inline void discard_string_list(kel_list* list) {
    kel_discard_items<kel_string>(list);
    kel_object::discard(list);
}

inline std::vector<std::string> ids_of(const kel_array* ids) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; i <= ids->count(); ++i) out.push_back(utf8_of(ids->get_string(i)));
    return out;
}

// The number texts every reader of tables reads alike (text fields, dBase
// fields, workbook text cells, data source fields): the text, whether it
// is a number, the real and the integer it reads as. A text that is no
// number is missing and counted among the unread numbers; an empty cell
// and "----" are missing without being counted.
struct number_text_case {
    const char* text;
    bool number;
    double real;
    std::int32_t integer;
    bool counted;  // no number, and neither empty nor "----"
};
inline const std::vector<number_text_case>& number_text_cases() {
    static const std::vector<number_text_case> cases = {
        {".097", true, 0.097, 0, false},   {"-.5", true, -0.5, 0, false},    {"+.5", true, 0.5, 0, false},
        {",25", true, 0.25, 0, false},     {"0.097", true, 0.097, 0, false}, {" 12.5", true, 12.5, 12, false},
        {"-3,75", true, -3.75, -3, false}, {".5e2", true, 50.0, 0, false},   {"abc", false, 0, 0, true},
        {".", false, 0, 0, true},          {"-.", false, 0, 0, true},        {".e3", false, 0, 0, true},
        {"n/a", false, 0, 0, true},        {"", false, 0, 0, false},         {"----", false, 0, 0, false},
        {"   ", false, 0, 0, false},
    };
    return cases;
}

// What a reader made of number_text_cases() read as reals or as integers
// (`numbers`), case i on source row i + 1 after a title row: the numbers
// read, the others missing, the written texts counted and the first of
// them kept with their rows.
inline void expect_number_texts_read(const kel_array& missing, const kel_array& numbers, bool as_reals,
                                     const kel_unread_numbers& unread) {
    const std::vector<number_text_case>& cases = number_text_cases();
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 1; i <= cases.size(); ++i) {
        const number_text_case& c = cases[i - 1];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(missing.get_char(i), c.number ? 0 : 1);
        if (c.number && as_reals) {
            EXPECT_DOUBLE_EQ(numbers.get_double(i), c.real);
        }
        if (c.number && !as_reals) {
            EXPECT_EQ(numbers.get_int(i), c.integer);
        }
        if (c.counted) rows.push_back(i + 1);
    }
    EXPECT_EQ(unread.count, rows.size());
    ASSERT_EQ(unread.first.size(), std::min(rows.size(), kel_unread_numbers::kept));
    for (std::size_t k = 0; k < unread.first.size(); ++k) EXPECT_EQ(unread.first[k].row, rows[k]);
    EXPECT_EQ(unread.first[0].text, "abc");
}

// Messages then details of an error list, one text per line.
inline std::string messages_of(const kel_error& error) {
    std::string out;
    for (kel_string* message : kel_list_view<kel_string>(error.messages)) out += utf8_of(message) + "\n";
    if (error.details) out += const_cast<kel_string*>(error.details)->get_utf8();
    return out;
}

// The values and missing tables of a write: ids (in the given charset)
// mapped to values the table keeps alive.
class value_table {
public:
    explicit value_table(std::int16_t charset = kel_charset_win) : charset_(charset) {}

    void add_real(const std::string& id, double v) {
        (void)values_->insert_object_key(key(id), &reals_.emplace_back(v));
    }
    void add_int(const std::string& id, std::int32_t v) {
        (void)values_->insert_object_key(key(id), &ints_.emplace_back(v));
    }
    void add_text(const std::string& id, const std::string& text) {
        texts_.push_back(make_string(text, charset_));
        (void)values_->insert_object_key(key(id), texts_.back().get());
    }
    void add_path(const std::string& id, const std::string& windows_text) {
        paths_.push_back(kel_make<kel_path>());
        EXPECT_TRUE(paths_.back()->set_windows_text(windows_text.c_str()));
        (void)values_->insert_object_key(key(id), paths_.back().get());
    }
    void add_missing(const std::string& id) { (void)missing_->insert_object_key(key(id), &mark_); }

    const kel_hash_table* values() const { return values_.get(); }
    const kel_hash_table* missing() const { return missing_.get(); }

private:
    kel_string* key(const std::string& id) {
        keys_.push_back(make_string(id, charset_));
        return keys_.back().get();
    }

    std::int16_t charset_;
    kel_owned<kel_hash_table> values_ = kel_make<kel_hash_table>();
    kel_owned<kel_hash_table> missing_ = kel_make<kel_hash_table>();
    std::vector<kel_owned<kel_string>> keys_;
    std::deque<double> reals_;
    std::deque<std::int32_t> ints_;
    std::vector<kel_owned<kel_string>> texts_;
    std::vector<kel_owned<kel_path>> paths_;
    int mark_ = 1;
};

// Stems and optional companions among them: no check here; the tests assert
// what they read.
inline std::string fixture_path(const std::string& name) { return ostrel_test::fixture_path("data/sources/" + name); }
