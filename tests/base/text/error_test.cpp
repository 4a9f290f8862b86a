/*
 * Exercises kel_error from filling to reporting: keys and typed arguments become messages and
 * details, which are then merged, cleared or written out as plain text or HTML. Expected values
 * are whole texts, so a changed blank or line break fails a test. Strings are read back through
 * small helpers that turn them into std::string. The message provider is state shared by the
 * tests, so those that replace it put the previous one back; the same goes for the numeric locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "tests/base/text/string_test_support.h"

namespace {

using string_test::str;

// A text in code page 1252; "<null>" for none.
std::string cp1252_text_of(kel_string* s) { return s ? s->get_text(3) : "<null>"; }

// Takes over the string a report call returns: hold releases it on return, after its text has been
// copied into the result.
std::string owned_text(kel_string* s) {
    kel_owned<kel_string> hold(s);
    return cp1252_text_of(s);
}

// Keeps the order of the list, which lets the tests take back() as the message added last.
std::vector<std::string> messages_of(const kel_error& e) {
    std::vector<std::string> out;
    for (kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(cp1252_text_of(message));
    return out;
}

// A provider with a few texts of the stores, in place of the catalogue.
const kel_string* test_texts(const char* key) {
    // Built on the first call and kept until the program ends, so the raw pointers given out below
    // stay valid after the call.
    static std::map<std::string, kel_owned<kel_string>> texts = [] {
        std::map<std::string, kel_owned<kel_string>> t;
        t["err_save_long"] = str("Error storing the long integer '%ld'");
        t["dg_moreinfo"] = str("Additional information : ");
        t["tst_all"] = str("%s|%d|%u|%c|%5.2f|%g|%x|%%|%-4s|");
        return t;
    }();
    // Null means the key has no text here; the tests below show that the key then stands in for
    // its text.
    auto found = texts.find(key);
    return found == texts.end() ? nullptr : found->second.get();
}

// Swaps the provider for one scope. The old one is read in the initializer, before the body
// replaces it, and the destructor restores it even when an ASSERT leaves the test early.
struct with_test_texts {
    with_test_texts() : previous(kel_get_message_provider()) { kel_set_message_provider(test_texts); }
    ~with_test_texts() { kel_set_message_provider(previous); }
    kel_message_provider previous;
};

// Also checks the count kel_format_message returns: it must equal the length up to the terminating
// zero, so it neither counts the terminator nor reports characters that were cut off.
std::string formatted(const char* pattern, std::initializer_list<kel_arg> args, unsigned size = 256) {
    std::vector<char> out(size);
    const unsigned n = kel_format_message(out.data(), size, pattern, args);
    EXPECT_EQ(n, std::string(out.data()).size());
    return out.data();
}

TEST(ErrorList, MessagesFromKeysAndArguments) {
    with_test_texts texts;
    kel_error e;
    ASSERT_TRUE(e.valid);
    e.add_error("err_save_long", 7);
    EXPECT_TRUE(e.has_error);
    EXPECT_FALSE(e.has_detail);
    EXPECT_EQ(messages_of(e), std::vector<std::string>{"Error storing the long integer '7'"});

    kel_error d;
    // The two detail calls differ only in the line end: add_detail_line closes its text with a
    // newline, add_detail leaves it open. Neither touches has_error.
    d.add_detail_line("err_save_long", 7);
    EXPECT_FALSE(d.has_error);
    EXPECT_TRUE(d.has_detail);
    EXPECT_EQ(cp1252_text_of(d.details), "Error storing the long integer '7'\n");
    d.add_detail("err_save_long", -1);
    EXPECT_EQ(cp1252_text_of(d.details), "Error storing the long integer '7'\nError storing the long integer '-1'");

    // A key the catalogue lacks shows as itself.
    e.add_error("no_such_key_here");
    EXPECT_EQ(messages_of(e).back(), "no_such_key_here");
    e.set_headline("headline_key");
    EXPECT_EQ(cp1252_text_of(e.headline), "headline_key");

    kel_owned<kel_string> name = str("roads");
    // Eight arguments serve nine conversions because %% takes none. Width and precision hold too:
    // %5.2f turns 3.14159 into " 3.14" and %-4s pads "ab" on the right to four characters.
    e.add_error("tst_all", name.get(), -3, 4u, 'Z', 3.14159, 0.5, 255, "ab");
    EXPECT_EQ(messages_of(e).back(), "roads|-3|4|Z| 3.14|0.5|ff|%|ab  |");
}

TEST(ErrorList, NoProviderMeansEveryKeyAnswersItself) {
    const kel_message_provider previous = kel_get_message_provider();
    kel_set_message_provider(nullptr);
    const kel_string* a = kel_message_text("err_whatever");
    const kel_string* b = kel_message_text("err_whatever");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // The text comes back const, while cp1252_text_of needs a string it may change, hence the
    // copy.
    kel_string copy;
    copy.assign(a);
    EXPECT_EQ(cp1252_text_of(&copy), "err_whatever");
    // A null key gives an empty string, not a null pointer.
    ASSERT_TRUE(kel_message_text(nullptr));
    EXPECT_EQ(kel_message_text(nullptr)->length(), 0u);
    kel_set_message_provider(previous);
}

// Arguments travel with their types: each conversion takes the next one
// and converts it; nothing is read past the last argument.
TEST(ErrorList, TypedFormatting) {
    struct row {
        const char* pattern;
        // Aggregate initialization keeps the array behind each braced list alive as long as rows;
        // a row built through a constructor would be left with a dangling list.
        std::initializer_list<kel_arg> args;
        const char* expected;
    };
    // The conversion decides, not the argument's type: -1 under %u wraps to 4294967295, 2.9 under
    // %d is cut to 2, and the integer 1 under %.3f prints as 1.000. Conversions that are not
    // supported, such as %n or %*d, are copied as they stand and use up no argument.
    const row rows[] = {
        {"%ld items", {7}, "7 items"},
        {"%d %d", {-2147483647 - 1, 2147483647}, "-2147483648 2147483647"},
        {"%u", {-1}, "4294967295"},
        {"%lu", {4294967295u}, "4294967295"},
        {"%f", {2.5}, "2.500000"},
        {"%.3f|%e", {1, 12345.678}, "1.000|1.234568e+04"},
        {"%d", {2.9}, "2"},
        {"%s", {"text"}, "text"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"%s", {static_cast<kel_string*>(nullptr)}, ""},
        {"%s", {42}, "42"},
        // A real given to %s reads back as itself, in its fewest digits.
        {"%s|%s|%s", {200.0, 254.5, 1234567.25}, "200|254.5|1234567.25"},
        {"%s|%s", {0.1, -3e-7}, "0.1|-3e-07"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"[%c|%3c]", {0, "text"}, "[|   ]"},
        {"%08.3f", {-3.14159}, "-003.142"},
        {"%d and %d", {1}, "1 and "},
        {"%s", {}, ""},
        {"100%%", {}, "100%"},
        {"%n%*d%q", {5, 6}, "%n%*d%q"},
        {"tail %", {}, "tail %"},
    };
    for (const row& r : rows) EXPECT_EQ(formatted(r.pattern, r.args), r.expected) << r.pattern;
    // The buffer bounds the text.
    EXPECT_EQ(formatted("%s-%s", {"abcdef", "ghij"}, 8), "abcdef-");
    // A width of 200 in ten bytes leaves nine characters and the terminator.
    EXPECT_EQ(formatted("%200d", {1}, 10).size(), 9u);
    std::string big(6000, 'x');
    kel_error e;
    e.add_error(big.c_str());
    // The 6000 characters stand as their own text and are cut to exactly max_message.
    EXPECT_EQ(messages_of(e).back().size(), std::size_t(kel_error::max_message));
}

TEST(ErrorList, NumbersTakeAPointWhateverTheLocale) {
    const char* names[] = {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"};
    bool set = false;
    // Once one name has been accepted, || stops further setlocale calls, so the first locale found
    // stays in force.
    for (const char* name : names) set = set || std::setlocale(LC_NUMERIC, name);
    if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(formatted("%.2f", {1.5}), "1.50");
    // The locale belongs to the whole process. The check above is an EXPECT, which carries on
    // after a failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ErrorList, TextReport) {
    kel_error e;
    e.headline->set_text("H", 3);
    e.add_error("a");
    e.add_error("b");
    // Written straight into the string, past add_detail, and the report still prints it.
    e.details->set_text("d", 3);
    // Messages are numbered from 1, and two empty lines set the details apart.
    EXPECT_EQ(owned_text(e.make_text_report(nullptr)), "H\n1:a\n2:b\n\n\nd\n");
    kel_owned<kel_string> title = str("T");
    EXPECT_EQ(owned_text(e.make_text_report(title.get())), "============ (T) ============\nH\n1:a\n2:b\n\n\nd\n");
    kel_error empty;
    EXPECT_EQ(owned_text(empty.make_text_report(nullptr)), "");
}

TEST(ErrorList, HtmlReport) {
    // Needed for the caption "Additional information : ", which the HTML report looks up under
    // dg_moreinfo.
    with_test_texts texts;
    kel_error e;
    e.add_error("m");
    EXPECT_EQ(owned_text(e.make_html_report(nullptr)), "<html><body>m<br></body></html>");

    kel_owned<kel_string> title = str("T");
    e.set_headline("H");
    e.add_detail("d");
    // The rule <hr> closes the heading part. It is absent above, where there is neither title nor
    // headline, and present below with a title alone.
    EXPECT_EQ(owned_text(e.make_html_report(title.get())),
              "<html><body><b><big>T</big></b><br><b><big><font color='#FF0000'>H</font></big></b><hr>m<br>"
              "<p><font color='#707070'>Additional information : <br>d</font></p></body></html>");

    // Texts are escaped, so a message cannot break the page.
    kel_error x;
    x.add_error("a<b> & <script>");
    kel_owned<kel_string> t2 = str("R&D");
    EXPECT_EQ(owned_text(x.make_html_report(t2.get())),
              "<html><body><b><big>R&amp;D</big></b><br><hr>a&lt;b&gt; &amp; &lt;script&gt;<br></body></html>");
}

// Details keep their lines and their indentation but wrap: no "<pre>",
// whose long lines run off the window.
TEST(ErrorList, HtmlLinesKeepBreaksAndBlanksAndWrap) {
    struct row {
        const char* text;
        const char* html;
    };
    // In a run of blanks inside a line the first stays an ordinary blank, so the line can still
    // wrap there, and the rest become &nbsp;. At the start of a line all of them do, with a tab
    // counting as four. Input is taken as plain text, so "&amp;" is escaped again.
    const row rows[] = {
        {"one\ntwo\n", "one<br>two<br>"},
        {"a  b   c", "a &nbsp;b &nbsp;&nbsp;c"},
        {"  indented\n\tx", "&nbsp;&nbsp;indented<br>&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {"crlf\r\nend", "crlf<br>end"},
        {"<b>&amp;", "&lt;b&gt;&amp;amp;"},
        {"", ""},
    };
    for (const row& r : rows) {
        kel_owned<kel_string> page = kel_make<kel_string>();
        kel_owned<kel_string> text = kel_make<kel_string>();
        ASSERT_TRUE(page && text);
        // The empty row leaves the string as it was made, which covers one that never held a text.
        if (*r.text) {
            ASSERT_TRUE(text->set_text(r.text, 3));
        }
        kel_append_html_lines(page.get(), text.get());
        EXPECT_EQ(cp1252_text_of(page.get()), r.html) << r.text;
    }
    // A long detail line of a report: words a window can break between.
    kel_error e;
    e.add_detail_line("Shape 53 of 100 cannot be read: the file is damaged");
    const std::string html = owned_text(e.make_html_report(nullptr));
    EXPECT_EQ(html.find("<pre>"), std::string::npos) << html;
    // The <br> comes from the newline add_detail_line puts at the end.
    EXPECT_NE(html.find("Shape 53 of 100 cannot be read: the file is damaged<br>"), std::string::npos) << html;
}

TEST(ErrorList, MergeAndClear) {
    kel_error other;
    other.add_error("a");
    other.add_error("b");
    other.add_detail_line("d");
    kel_error e;
    e.set_headline("H");
    kel_owned<kel_string> prefix = str("P");
    // The prefix goes before each message with an arrow and into a dashed line above the details;
    // one more newline closes the merged block.
    e.merge(&other, prefix.get());
    EXPECT_EQ(messages_of(e), (std::vector<std::string>{"P -> a", "P -> b"}));
    EXPECT_EQ(cp1252_text_of(e.details), "----------------P------------------\nd\n\n");
    EXPECT_TRUE(e.has_error);
    EXPECT_TRUE(e.has_detail);
    EXPECT_EQ(e.headline->length(), 0u);  // the other's empty headline

    // Without a prefix the arrow remains but the dashed line is dropped.
    e.merge(&other, nullptr);
    EXPECT_EQ(messages_of(e).back(), " -> b");
    EXPECT_EQ(cp1252_text_of(e.details), "----------------P------------------\nd\n\nd\n\n");
    // A null record changes nothing: the count stays at the four messages from the two merges.
    e.merge(nullptr, prefix.get());
    EXPECT_EQ(e.messages->count(), 4u);

    // Merging a record into itself takes its messages once.
    e.merge(&e, nullptr);
    // Four messages become eight. Walking the list while it grows would keep meeting the copies
    // just added.
    EXPECT_EQ(e.messages->count(), 8u);
    EXPECT_EQ(messages_of(e).back(), " ->  -> b");

    e.clear();
    EXPECT_FALSE(e.has_error);
    EXPECT_FALSE(e.has_detail);
    EXPECT_EQ(e.messages->count(), 0u);

    // Added as it stands: no arrow, no dashed line; into itself, once.
    e.add_record(&other);
    EXPECT_EQ(messages_of(e), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cp1252_text_of(e.details), "d\n");
    EXPECT_TRUE(e.has_error && e.has_detail);
    // The messages double from two to four, but the details stay a single "d\n".
    e.add_record(&e);
    EXPECT_EQ(messages_of(e), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_EQ(cp1252_text_of(e.details), "d\n");
    e.clear();
    EXPECT_EQ(e.messages->count(), 0u);
    EXPECT_EQ(e.details->length(), 0u);
    EXPECT_EQ(e.headline->length(), 0u);
}

}  // namespace
