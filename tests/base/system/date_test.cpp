/*
 * Checks two date types: kel_global_date, six calendar fields kept in range, and kel_date, which
 * also ties them to a 32-bit count of seconds since 1970 and a weekday. Setting, formatting and
 * parsing are compared with tables of expected fields or texts. Tests that depend on local time
 * use the LocalTime fixture, which fixes the time zone for the process and restores it afterwards.
 * The last test replays a reference file covering daylight-saving changes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "base/system/alloc.h"
#include "base/system/date.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"

namespace {

// The arguments run from second to year, the same order as set_all.
void expect_fields(const kel_global_date& d, int s, int mi, int h, int dd, int mo, int y) {
    EXPECT_EQ(d.second, s);
    EXPECT_EQ(d.minute, mi);
    EXPECT_EQ(d.hour, h);
    EXPECT_EQ(d.day, dd);
    EXPECT_EQ(d.month, mo);
    EXPECT_EQ(d.year, y);
}

// Central European time with its daylight-saving rule, written out so no
// time zone files are needed.
constexpr const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";

// Fixes the zone so results do not depend on the machine: one hour ahead of UTC, and two from the
// last Sunday of March to the last Sunday of October.
class LocalTime : public testing::Test {
protected:
    void SetUp() override {
        // The text is copied because setenv may overwrite what getenv returned. had_ tells a TZ
        // that was unset from one that was empty.
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
        setenv("TZ", cet, 1);
        // The C library reads TZ again only here, so a change to the variable needs this call.
        tzset();
    }
    void TearDown() override {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace

TEST(GlobalDate, FieldsAreKeptInRange) {
    kel_global_date d;
    expect_fields(d, 0, 0, 0, 1, 1, 0);
    // Every year divisible by 4 is a leap year, 1900 included.
    d.set_all(0, 0, 0, 29, 2, 1900);
    expect_fields(d, 0, 0, 0, 29, 2, 1900);
    // 2001 has no 29 February, so changing only the year also moves the day to 28.
    d.set_field(kel_global_date::kind_year, 2001);
    expect_fields(d, 0, 0, 0, 28, 2, 2001);

    // Kinds run from 1 for the second to 6 for the year. A value out of range goes to the nearest
    // limit, so second 75 becomes 59 and month 13 becomes 12. The day first loses all but its low
    // byte: 263 counts as 7.
    const struct {
        std::uint8_t kind;
        std::int32_t value;
        int second, minute, hour, day, month;
    } rows[] = {
        {4, 31, 0, 0, 0, 30, 4}, {5, 13, 0, 0, 0, 1, 12},     {5, 0, 0, 0, 0, 1, 1},   {1, -5, 0, 0, 0, 1, 4},
        {1, 75, 59, 0, 0, 1, 4}, {2, 60, 0, 59, 0, 1, 4},     {3, 24, 0, 0, 23, 1, 4}, {3, -1, 0, 0, 0, 1, 4},
        {4, 0, 0, 0, 0, 1, 4},   {4, 256 + 7, 0, 0, 0, 7, 4},  // the low byte counts
        {7, 5, 0, 0, 0, 1, 4},                                 // no such kind
    };
    for (const auto& r : rows) {
        kel_global_date g;
        // Every row starts again from 1 April 2008, so a field not named in the row must still
        // show that date.
        g.set_all(0, 0, 0, 1, 4, 2008);
        g.set_field(r.kind, r.value);
        SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " value " << r.value);
        expect_fields(g, r.second, r.minute, r.hour, r.day, r.month, 2008);
    }
    // Moving to a shorter month shortens the day.
    kel_global_date m;
    m.set_all(0, 0, 0, 31, 1, 2007);
    m.set_field(kel_global_date::kind_month, 2);
    EXPECT_EQ(m.day, 28);
    // Every argument but the year is out of range, and each is held to its own limit: 70 to 59, -3
    // to 0, 30 to 23, day 0 to 1, month 14 to 12.
    m.set_all(70, -3, 30, 0, 14, 2007);
    expect_fields(m, 59, 0, 23, 1, 12, 2007);
    m.set_all(0, 0, 0, 31, 6, 2007);
    EXPECT_EQ(m.day, 30);

    kel_global_date copy;
    EXPECT_TRUE(copy.assign(m));
    EXPECT_TRUE(copy.equals(m));
    copy.set_field(kel_global_date::kind_second, 1);
    EXPECT_FALSE(copy.equals(m));
}

TEST(GlobalDate, Format) {
    kel_global_date d;
    d.set_all(5, 7, 9, 25, 12, 2008);
    // %o gives the month as a number and %O as a name; %y gives the year in four digits and %Y its
    // last two.
    const struct {
        const char* pattern;
        const char* language;
        const char* expected;
    } rows[] = {
        {"(%d/%o/%y)\n", "fr", "(25/12/2008)\n"},
        {"%Y", "fr", "08"},
        {"%O", "en", "decembre"},
        {"le %d %O %y", "fr",
         "le 25 d\xE9"
         "cembre 2008"},
        {"%h:%m:%s", "en", "09:07:05"},
        {"100%%", "en", "100%"},
        {"%q%", "en", "q"},        // unknown directive: itself; a final % ends the text
        {"%O", "de", "decembre"},  // other languages get the English names
        {"", "fr", ""},
    };
    for (const auto& r : rows) EXPECT_STREQ(d.format(r.pattern, r.language), r.expected) << r.pattern;

    // The text is cut at 4 x the length of the pattern, even inside a name.
    d.set_field(kel_global_date::kind_month, 9);
    // The pattern has two characters, so eight are kept of the nine in "septembre"; one more
    // pattern character raises the limit to twelve.
    EXPECT_STREQ(d.format("%O", "fr"), "septembr");
    EXPECT_STREQ(d.format("%O.", "fr"), "septembre.");
    d.set_field(kel_global_date::kind_month, 2);
    EXPECT_STREQ(d.format("%O", "fr"), "f\xE9vrier");
    d.set_field(kel_global_date::kind_year, 12345);
    // Only the last two digits remain: 12345 gives 45.
    EXPECT_STREQ(d.format("%Y", "fr"), "45");
    d.set_field(kel_global_date::kind_year, 7);
    EXPECT_STREQ(d.format("%y/%Y", "fr"), "0007/07");

    EXPECT_EQ(d.format(nullptr, "fr"), nullptr);
    EXPECT_EQ(d.format("%d", nullptr), nullptr);
    {
        kel_alloc::fail_scope fail(1);
        EXPECT_EQ(d.format("%d", "fr"), nullptr);
    }
}

TEST(GlobalDate, StringForms) {
    kel_global_date d;
    d.set_all(0, 30, 14, 25, 12, 2008);
    kel_string* s = d.format_to_string("%d %O %y", "fr");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->charset_id(), kel_charset_win);
    EXPECT_STREQ(s->get_utf8(),
                 "25 d\xC3\xA9"
                 "cembre 2008");
    // The same string is reused.
    EXPECT_EQ(d.format_to_string("%y", "en"), s);
    EXPECT_STREQ(s->get_text(kel_charset_win), "2008");
    EXPECT_EQ(d.format_to_string(nullptr, "en"), nullptr);

    kel_string text("1/2/2003 4:05", kel_charset_unicode);
    EXPECT_TRUE(d.parse_string(&text));
    expect_fields(d, 0, 5, 4, 1, 2, 2003);
    EXPECT_FALSE(d.parse_string(nullptr));

    // A clock date's string carries its weekday names.
    kel_date c;
    c.set_all(0, 0, 12, 25, 12, 2008);
    kel_string* w = c.format_to_string("%w", "en");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->get_text(kel_charset_win), "thursday");
}

TEST(GlobalDate, Parse) {
    const struct {
        const char* text;
        bool result;
        int second, minute, hour, day, month, year;
    } rows[] = {
        {"25/12/2008 14:30", true, 0, 30, 14, 25, 12, 2008},
        {"14:30:15 25/12/2008", true, 15, 30, 14, 25, 12, 2008},
        {"14:30:75", false, 0, 0, 0, 1, 1, 1999},  // nothing set
        {"31/02/2001", true, 0, 0, 0, 28, 2, 2001},
        {"word", false, 0, 0, 0, 1, 1, 1999},
        {"", false, 0, 0, 0, 1, 1, 1999},
        {"32/01/2000", false, 0, 0, 0, 1, 1, 1999},
        {"12/13/2000", false, 0, 0, 0, 1, 1, 1999},
        {"12/11", false, 0, 0, 0, 1, 1, 1999},  // the second "/" is missing
        {"24:00", false, 0, 0, 0, 1, 1, 1999},
        {"8:05", true, 0, 5, 8, 1, 1, 1999},
        // An earlier part stays set when a later part fails.
        {"10:20 40/01/2000", false, 0, 20, 10, 1, 1, 1999},
        {"1/1/2000 trailing", true, 0, 0, 0, 1, 1, 2000},
        {"  5/6/2007   23:59:59", true, 59, 59, 23, 5, 6, 2007},
    };
    for (const auto& r : rows) {
        kel_global_date d;
        // The odd year marks what parsing left alone: a row expecting 1 January 1999 had no date
        // part set.
        d.set_field(kel_global_date::kind_year, 1999);
        EXPECT_EQ(d.parse_text(r.text), r.result) << r.text;
        SCOPED_TRACE(r.text);
        expect_fields(d, r.second, r.minute, r.hour, r.day, r.month, r.year);
    }
    kel_global_date d;
    EXPECT_FALSE(d.parse_text(nullptr));
    // Only the first 199 characters are read.
    std::string text(196, ' ');  // leaves "1/2" of the date
    text += "1/2/2003";
    EXPECT_FALSE(d.parse_text(text.c_str()));
}

TEST_F(LocalTime, YearsHeldToTheClockRange) {
    kel_date d;
    d.set_all(0, 0, 12, 1, 6, 2000);
    d.set_field(kel_global_date::kind_year, 1960);
    EXPECT_EQ(d.year, 1970);
    d.set_field(kel_global_date::kind_year, 2100);
    EXPECT_EQ(d.year, 2040);
    d.set_all(0, 0, 0, 1, 1, 1900);
    EXPECT_EQ(d.year, 1970);
    // Midnight of 1 January 1970 here is before the epoch: held to it, not
    // wrapped round to 2106.
    EXPECT_EQ(d.get_time(), 0u);
    expect_fields(d, 0, 0, 1, 1, 1, 1970);
    // Parsing goes through the same setters.
    EXPECT_TRUE(d.parse_text("3/4/1950 10:00"));
    expect_fields(d, 0, 0, 10, 3, 4, 1970);

    // The clock itself.
    kel_date now;
    // Read after now is built: the other way round, a tick between the two could make the unsigned
    // difference wrap to a huge number.
    const auto t = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_LE(t - now.get_time(), 2u);
}

TEST_F(LocalTime, WeekdayNamesAndAdd) {
    kel_date d;
    d.set_all(0, 0, 12, 28, 12, 2008);  // a Sunday
    // Weekdays count from Monday as 1 to Sunday as 7.
    EXPECT_EQ(d.weekday, 7);
    EXPECT_STREQ(d.format("%w %d", "en"), "sunday 28");
    EXPECT_STREQ(d.format("%d %w", "fr"), "28 dimanche");
    EXPECT_STREQ(d.format("%%w %w", "en"), "%w sunday");
    EXPECT_STREQ(d.format("%w%O", "en"), "sundaydecembre");
    EXPECT_EQ(d.format(nullptr, "en"), nullptr);

    d.set_all(0, 0, 12, 1, 3, 2008);
    const std::uint32_t before = d.get_time();
    // The units use the same numbers as the field kinds, so 4 is a day, counted as 86400 seconds.
    d.add(4, -1);
    EXPECT_EQ(d.get_time(), before - 86400);
    expect_fields(d, 0, 0, 12, 29, 2, 2008);
    EXPECT_EQ(d.weekday, 5);
    // Noon on 29 February plus 36 hours is midnight at the start of 2 March.
    d.add(3, 36);
    expect_fields(d, 0, 0, 0, 2, 3, 2008);
    d.add(2, -1);
    expect_fields(d, 0, 59, 23, 1, 3, 2008);
    d.add(1, 61);
    expect_fields(d, 1, 0, 0, 2, 3, 2008);
    d.add(9, 1000);  // no such unit
    expect_fields(d, 1, 0, 0, 2, 3, 2008);
    // Seconds count modulo 2^32.
    d.set_time(10);
    // 10 - 20 is -10, which is 0xFFFFFFF6 in 32 bits.
    d.add(1, -20);
    EXPECT_EQ(d.get_time(), 0xFFFFFFF6u);

    kel_global_date g;
    g.set_all(1, 2, 3, 4, 5, 1800);
    // Assigning from the other type applies the clock's year limits too, so 1800 becomes 1970.
    EXPECT_TRUE(d.assign(g));
    expect_fields(d, 1, 2, 3, 4, 5, 1970);
}

// Against time values and local fields worked out from the daylight-saving
// rule and checked with date(1) (tests/fixtures/date/gen_dates.py).
TEST_F(LocalTime, AgreesWithTheReference) {
    std::ifstream in(ostrel_test::fixture_file("date/reference.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    int times = 0, locals = 0, changes = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "time") {
            long long t;
            int s, mi, h, dd, mo, y, wd;
            ls >> t >> s >> mi >> h >> dd >> mo >> y >> wd;
            kel_date d;
            d.set_time(static_cast<std::uint32_t>(t));
            SCOPED_TRACE(line);
            expect_fields(d, s, mi, h, dd, mo, y);
            EXPECT_EQ(d.weekday, wd);
            ++times;
        } else if (tag == "local" || tag == "gap" || tag == "twice") {
            int s, mi, h, dd, mo, y;
            long long t1, t2 = -1;
            ls >> s >> mi >> h >> dd >> mo >> y >> t1;
            // A skipped or repeated local time has two candidate counts of seconds; a plain one
            // has just t1.
            if (tag != "local") ls >> t2;
            kel_date d;
            d.set_all(static_cast<std::int8_t>(s), static_cast<std::int8_t>(mi), static_cast<std::int8_t>(h),
                      static_cast<std::int8_t>(dd), static_cast<std::int8_t>(mo), y);
            SCOPED_TRACE(line);
            const long long got = d.get_time();
            if (tag == "local") {
                EXPECT_EQ(got, t1);
                expect_fields(d, s, mi, h, dd, mo, y);
                ++locals;
            } else {
                // A skipped or repeated local time: either reading, chosen by
                // the daylight-saving state of the day the test runs.
                EXPECT_TRUE(got == t1 || got == t2) << got;
                // Both readings of a repeated time show the same clock fields. A skipped time does
                // not exist, so its fields cannot come back unchanged and are not compared.
                if (tag == "twice") expect_fields(d, s, mi, h, dd, mo, y);
                ++changes;
            }
        }
    }
    // These floors make a truncated or wrongly tagged reference file fail instead of passing with
    // few checks.
    EXPECT_GT(times, 250);
    EXPECT_GT(locals, 100);
    EXPECT_EQ(changes, 5);
}
