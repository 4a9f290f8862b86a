/*
 * Tests the update check from the request sent to the outcome read. Whole checks run through
 * exchange, which sends a real request to a stub server on the loopback interface and keeps the
 * result. The rules for replies, addresses and dates are tested by direct calls without a network,
 * the table of replies being wrapped in base64 by burlap_answer. Where a check fails, the tests
 * also expect an empty message.
 */
#include "app/update/update_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "tests/app/update/stub_server.h"

namespace {

using update_test::burlap_answer;
using update_test::stub_server;

const char* const prolog = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// Takes the bytes as Windows charset text. An empty value skips set_text, so the string stays as
// kel_make built it.
kel_owned<kel_string> text(const std::string& value) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (s && !value.empty()) {
        EXPECT_TRUE(s->set_text(value.c_str(), kel_charset_win));
    }
    return s;
}

// A missing string reads as "<null>", so a comparison with "" passes only for a string that exists
// and is empty.
std::string utf8(const kel_owned<kel_string>& s) { return s ? s->to_utf8() : std::string("<null>"); }

// Runs a whole check against a stub answering with the bytes.
struct exchange {
    // The whole check runs in the constructor, so ok and result are final once the object exists,
    // and request() can then join the server's thread.
    explicit exchange(const std::string& answer, const std::string& product = "ostrel") : server(answer) {
        const tq_update_server where{"127.0.0.1", server.port()};
        kel_owned<kel_string> host = text(where.host);
        kel_owned<kel_string> address = text(kel_upgrade_request_address(where));
        kel_owned<kel_string> code = text(product);
        kel_owned<kel_string> patch = text("015");
        ok = kel_upgrade_check(host.get(), where.port, address.get(), code.get(), 56, patch.get(), result);
    }
    stub_server server;
    kel_upgrade_result result;
    bool ok = false;
};

TEST(UpdateCheck, RequestCountsTheBodyWithItsLineEndAndEndsWithTwoMoreLineEnds) {
    // A product code of 49 characters makes a body of exactly 200.
    const std::string product(49, 'p');
    exchange run(burlap_answer(std::string(prolog) + "<up_to_date/>"), product);
    ASSERT_TRUE(run.ok);
    // The code depends on where the test runs, so it is asked for and put into the expected body.
    const std::string language = kel_local::get_language_code();
    const std::string body = "<burlap:call><method>test_version</method><string>" + product +
                             "</string><string>56</string><string>015</string><string>win</string><string>" + language +
                             "</string></burlap:call>";
    // The size holds for a two-letter code only: 149 bytes of tags and fixed values, 49 of product
    // and 2 of language make 200.
    if (language.size() == 2) {
        EXPECT_EQ(body.size(), 200u);
    }
    // The declared length takes in the body and one line end, 200 + 2 = 202. The other two line
    // ends lie outside it; they are the four bytes the stub still reads after the counted body.
    const std::string expected = "POST http://127.0.0.1:" + std::to_string(run.server.port()) +
                                 "/patch.patch_index HTTP/1.0\r\nContent-Length: " + std::to_string(body.size() + 2) +
                                 "\r\n\r\n" + body + "\r\n\r\n\r\n";
    EXPECT_EQ(run.server.request(), expected);
    EXPECT_NE(expected.find("Content-Length: 202\r\n"), std::string::npos);
}

TEST(UpdateCheck, RequestAddressLeavesOutTheStandardPort) {
    EXPECT_EQ(kel_upgrade_request_address({"updates.example", 80}), "http://updates.example/patch.patch_index");
    EXPECT_EQ(kel_upgrade_request_address({"127.0.0.1", 8080}), "http://127.0.0.1:8080/patch.patch_index");
}

TEST(UpdateCheck, TheFirstDecidingElementOfTheAnswerDecides) {
    // Made with coreutils base64 (76-character lines, "=" padding): up to
    // date, then a new patch.
    const std::string wrapped =
        "PD94bWwgdmVyc2lvbj0iMS4wIiBlbmNvZGluZz0iSVNPLTg4NTktMSI/PjxhbnN3ZXI+PHVwX3Rv\r\n"
        "X2RhdGUvPjxuZXdfcGF0Y2ggdmVycz0iNS42IiBwYXRjaD0iMDE2IiB0ZXh0PSJGaXhlcyIgdXJs\r\n"
        "PSJodHRwOi8vdmVubWFyay5leGFtcGxlL3AiLz48L2Fuc3dlcj4=";
    // The line breaks stay inside the string element, so the decoder has to pass over CR LF in the
    // middle of the base64 text.
    exchange run("HTTP/1.0 200 OK\r\n\r\n<burlap:reply><string>" + wrapped + "</string></burlap:reply>");
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(utf8(run.result.message), "You are using the latest version");
    EXPECT_FALSE(run.result.available);
    // The address is an existing empty string, while error_text below stays null when the server
    // reports no error.
    EXPECT_EQ(utf8(run.result.address), "");
    EXPECT_FALSE(run.result.error_text);
}

struct reply_case {
    const char* name;
    std::string document;  // the decoded answer, after the prolog
    // Whether the reply could be used at all. An error reported by the server counts as read, so
    // that case has ok true and available false.
    bool ok;
    bool available;
    std::string message;
    std::string address;
    std::string error;  // "" when none
};

TEST(UpdateCheck, RepliesAreReadAsTheirFirstDecidingElement) {
    const std::string offer = "New version available :\nVersion : 6.0\nPatch number : 001\nDescription : ";
    // An element that decides nothing, such as <x/>, is passed over. An offer lacking an attribute
    // still decides: without its url the new product fails the reply although <up_to_date/>
    // follows. The first row has a bare & in its url, which must come through unchanged, and the
    // Latin-1 byte E9 must come out as the UTF-8 pair C3 A9.
    const std::vector<reply_case> cases = {
        {"new product, web address",
         "<r><x/><new_prod vers=\"6.0\" patch=\"001\" text=\"Big\" url=\"https://v.example/d?a=1&b=2\"/></r>", true,
         true, offer + "Big", "https://v.example/d?a=1&b=2", ""},
        {"new patch, mail address",
         "<r><new_patch vers=\"5.6\" patch=\"016\" text=\"Fixes\" url=\"mailto:sales@v.example\"/><up_to_date/></r>",
         true, true, "Minor update available :\nVersion : 5.6\nPatch number : 016\nDescription : Fixes",
         "mailto:sales@v.example", ""},
        {"Latin-1 text", "<r><new_prod vers=\"6\" patch=\"0\" text=\"\xE9t\xE9\" url=\"HTTP://v.example\"/></r>", true,
         true, "New version available :\nVersion : 6\nPatch number : 0\nDescription : \xC3\xA9t\xC3\xA9",
         "HTTP://v.example", ""},
        {"new product without url", "<r><new_prod vers=\"6.0\" patch=\"001\" text=\"Big\"/><up_to_date/></r>", false,
         false, "", "", ""},
        {"new patch without vers", "<r><new_patch patch=\"001\" text=\"t\" url=\"http://v.example\"/></r>", false,
         false, "", "", ""},
        {"file address", "<r><new_prod vers=\"6\" patch=\"0\" text=\"t\" url=\"file:///etc/passwd\"/></r>", false,
         false, "", "", ""},
        {"program address", "<r><new_patch vers=\"6\" patch=\"0\" text=\"t\" url=\"javascript:alert(1)\"/></r>", false,
         false, "", "", ""},
        {"server error", "<r><error text=\"Unknown product\"/><up_to_date/></r>", true, false, "", "",
         "Unknown product"},
        {"error without text", "<r><error/></r>", false, false, "", "", ""},
        {"nothing deciding", "<r><news/></r>", false, false, "", "", ""},
        {"unpaired tags", "<r><up_to_date>", false, false, "", "", ""},
    };
    for (const reply_case& c : cases) {
        SCOPED_TRACE(c.name);
        kel_upgrade_result result;
        const std::string answer = burlap_answer(prolog + c.document);
        EXPECT_EQ(kel_upgrade_read_reply(answer.c_str(), result), c.ok);
        EXPECT_EQ(result.available, c.available);
        EXPECT_EQ(utf8(result.message), c.message);
        EXPECT_EQ(utf8(result.address), c.address);
        // Null and empty error texts are treated alike here, since the table writes "" for none.
        EXPECT_EQ(result.error_text ? utf8(result.error_text) : "", c.error);
    }
}

TEST(UpdateCheck, AnswersWithoutABurlapStringFail) {
    // Each answer stops the reader at another point: no bytes, headers alone, no string element,
    // an empty one, an element in place of text, and a reply that is never closed.
    const std::vector<std::string> answers = {
        "",
        "HTTP/1.0 404 Not Found\r\n\r\n",
        "HTTP/1.0 200 OK\r\n\r\n<burlap:reply><int>1</int></burlap:reply>",
        "HTTP/1.0 200 OK\r\n\r\n<burlap:reply><string></string></burlap:reply>",
        "HTTP/1.0 200 OK\r\n\r\n<burlap:reply><string><b>x</b></string></burlap:reply>",
        "HTTP/1.0 200 OK\r\n\r\n<burlap:reply><string>PHVwX3RvX2RhdGU+</string>",  // unclosed
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        kel_upgrade_result result;
        EXPECT_FALSE(kel_upgrade_read_reply(answer.c_str(), result));
        EXPECT_EQ(utf8(result.message), "");
    }
}

TEST(UpdateCheck, FailsWithoutServerOrAnswer) {
    {
        // The server closes without a word.
        exchange run("");
        EXPECT_FALSE(run.ok);
        // The stub reads the request before it closes, so this shows that the failure came from
        // the empty answer and not from a request that was never sent.
        EXPECT_NE(run.server.request().find("POST "), std::string::npos);
    }
    // A port nobody listens on: taken from a socket that is closed again.
    const std::uint16_t port = update_test::unused_port();
    // unused_port gives 0 when it could get no port, and the rest of the test would then prove
    // nothing.
    ASSERT_NE(port, 0);
    kel_owned<kel_string> host = text("127.0.0.1");
    kel_owned<kel_string> address = text("http://127.0.0.1/patch.patch_index");
    kel_owned<kel_string> code = text("ostrel");
    kel_upgrade_result result;
    EXPECT_FALSE(kel_upgrade_check(host.get(), port, address.get(), code.get(), 56, code.get(), result));
    EXPECT_EQ(utf8(result.message), "");
    EXPECT_FALSE(result.available);
}

TEST(UpdateCheck, OnlyWebAndMailAddressesAreAllowed) {
    // The scheme is matched without regard to case, and mailto: needs no slashes.
    for (const char* good : {"http://a", "https://a/b", "mailto:x@y", "HTTPS://A", "MailTo:x"})
        EXPECT_TRUE(kel_upgrade_address_allowed(text(good).get())) << good;
    for (const char* bad : {"", "file:///etc/passwd", "ftp://a", "javascript:x", "http:/a", " http://a", "/bin/sh"})
        EXPECT_FALSE(kel_upgrade_address_allowed(text(bad).get())) << bad;
    EXPECT_FALSE(kel_upgrade_address_allowed(nullptr));
}

TEST(UpdateCheck, DueAfterMoreThanFifteenDays) {
    // A fixed time keeps the cases independent of the day the test runs.
    const std::time_t now = 1'780'000'000;  // 2026
    const std::time_t day = 24 * 60 * 60;
    struct due_case {
        std::time_t last;
        bool due;
    };
    // The second case lies one minute short of fifteen days, 1,295,940 seconds back, and is not
    // yet due; sixteen days are.
    for (const due_case& c : {due_case{now - 14 * day, false}, due_case{now - 15 * day + 60, false},
                              due_case{now - 16 * day, true}, due_case{now - 400 * day, true}, due_case{now, false}}) {
        kel_global_date last;
        tq_set_local_date(last, c.last);
        // The division drops the remainder, so the case one minute short of fifteen days is
        // reported as 14 days.
        EXPECT_EQ(tq_update_check_due(last, now), c.due) << (now - c.last) / day << " days";
    }
    kel_global_date never;  // 1/1/0, as read for a missing key
    EXPECT_TRUE(tq_update_check_due(never, now));
}

}  // namespace
