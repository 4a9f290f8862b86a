/*
 * Keeps a date and time as separate calendar fields, clamps them as they are set, prints them
 * through "%" patterns and reads them back from text. The clock date adds a 32-bit count of
 * seconds that must agree with the fields. Setting its fields runs recompute_time, which turns
 * them into seconds through local time; set_time then rewrites the fields and the weekday from
 * those seconds. Its format expands the weekday first and leaves the other codes to the base
 * format. The formatted text belongs to the date and lasts until the next format call.
 */
#include "base/system/date.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/system/alloc.h"
#include "base/text/string.h"

namespace {

// Month and weekday names, 8-bit text in charset 3 ("win"). The English
// table keeps the French spelling of September to December.
const char* const month_names_fr[12] = {"janvier", "f\xE9vrier", "mars",      "avril",   "mai",      "juin",
                                        "juillet", "aout",       "septembre", "octobre", "novembre", "d\351cembre"};
const char* const month_names_en[12] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "septembre", "octobre", "novembre", "decembre"};
// Monday comes first, so weekday 1 to 7 less one is the index.
const char* const weekday_names_fr[7] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
const char* const weekday_names_en[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// Codes other than "fr" get the English names.
bool is_french(const char* language) { return std::strcmp(language, "fr") == 0; }

// Appends to a buffer of fixed capacity, cutting whatever would go beyond.
struct bounded_text {
    // The buffer needs capacity + 1 bytes, because finish writes its zero at data[length] and
    // length can equal capacity.
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    void put(char c) {
        if (length < capacity) data[length++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    void finish() { data[length] = '\0'; }
};

// Keeps eight bits and reads them as signed, before any clamping: 300 becomes 44, and 200 becomes
// -56, which set_field then raises to the lower limit.
std::int8_t low_byte(std::int32_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)); }

template <class T>
T limited(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// --- kel_global_date -----------------------------------------------------------

kel_global_date::~kel_global_date() {
    kel_alloc::release(formatted_);
    kel_object::discard(text_);
}

int kel_global_date::month_length(int m, std::int32_t y) {
    switch (m) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            return y % 4 == 0 ? 29 : 28;
        default:
            return 31;
    }
}

// A plain copy without clamping, so values out of range in the source stay out of range here.
bool kel_global_date::assign(const kel_global_date& o) {
    second = o.second;
    minute = o.minute;
    hour = o.hour;
    day = o.day;
    month = o.month;
    year = o.year;
    return true;
}

bool kel_global_date::equals(const kel_global_date& o) const {
    return second == o.second && minute == o.minute && hour == o.hour && day == o.day && month == o.month &&
           year == o.year;
}

void kel_global_date::set_field(std::uint8_t kind, std::int32_t value) {
    switch (kind) {
        case kind_second:
            second = limited<std::int8_t>(low_byte(value), 0, 59);
            break;
        case kind_minute:
            minute = limited<std::int8_t>(low_byte(value), 0, 59);
            break;
        case kind_hour:
            hour = limited<std::int8_t>(low_byte(value), 0, 23);
            break;
        case kind_day:
            // The upper limit comes from the month and year already held, so a caller changing all
            // three must set the day last.
            day = limited<std::int8_t>(low_byte(value), 1, static_cast<std::int8_t>(month_length(month, year)));
            break;
        case kind_month:
            month = limited<std::int8_t>(low_byte(value), 1, 12);
            // A shorter month pulls the day back: the 31st with month 4 becomes the 30th.
            if (day > month_length(month, year)) day = static_cast<std::int8_t>(month_length(month, year));
            break;
        case kind_year:
            year = value;
            // February 29 moved to a year such as 2023 becomes February 28.
            if (month == 2 && year % 4 != 0 && day > 28) day = 28;
            break;
        default:
            break;
    }
}

void kel_global_date::set_all(std::int8_t s, std::int8_t mi, std::int8_t h, std::int8_t d, std::int8_t mo,
                              std::int32_t y) {
    second = limited<std::int8_t>(s, 0, 59);
    minute = limited<std::int8_t>(mi, 0, 59);
    hour = limited<std::int8_t>(h, 0, 23);
    day = d < 1 ? 1 : d;
    month = limited<std::int8_t>(mo, 1, 12);
    year = y;
    // Comes after month and year are stored, since both decide the limit: day 31 with month 4 ends
    // as 30.
    if (day > month_length(month, year)) day = static_cast<std::int8_t>(month_length(month, year));
}

// Takes ownership of the text and frees the previous one, so a pointer returned earlier is no
// longer valid. Null just drops the old text.
const char* kel_global_date::keep_formatted(char* text) {
    kel_alloc::release(formatted_);
    formatted_ = text;
    return formatted_;
}

const char* kel_global_date::format(const char* pattern, const char* language) {
    keep_formatted(nullptr);
    if (!pattern || !language) return nullptr;
    // Four bytes of output for each pattern character: "%d/%o/%y" has 8 characters and gets 32
    // bytes, while a four-digit year needs 10. Output beyond the capacity is cut, not grown.
    const std::size_t capacity = 4 * std::strlen(pattern);
    char* data = static_cast<char*>(kel_alloc::allocate(capacity + 1));
    if (!data) return nullptr;
    bounded_text out{data, capacity};
    const bool fr = is_french(language);
    // The longest 32-bit year, "-2147483648", takes 12 bytes with its zero.
    char number[16];
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        if (!p[1]) break;  // a final "%" ends the text
        switch (*++p) {
            case 'y':
                std::snprintf(number, sizeof number, "%04d", static_cast<int>(year));
                out.put(number);
                break;
            case 'Y': {
                const int n = std::snprintf(number, sizeof number, "%04d", static_cast<int>(year));
                // Keeps the last two characters of the padded year: 2024 gives "24" and 7, printed
                // as "0007", gives "07".
                out.put(n >= 2 ? number + n - 2 : number);
                break;
            }
            case 'o':
                std::snprintf(number, sizeof number, "%02d", month);
                out.put(number);
                break;
            case 'O':
                // A month outside 1 to 12, which assign can copy in, prints nothing instead of
                // indexing past the table.
                if (month >= 1 && month <= 12) out.put((fr ? month_names_fr : month_names_en)[month - 1]);
                break;
            case 'd':
                std::snprintf(number, sizeof number, "%02d", day);
                out.put(number);
                break;
            case 'h':
                std::snprintf(number, sizeof number, "%02d", hour);
                out.put(number);
                break;
            case 'm':
                std::snprintf(number, sizeof number, "%02d", minute);
                out.put(number);
                break;
            case 's':
                std::snprintf(number, sizeof number, "%02d", second);
                out.put(number);
                break;
            default:
                // "%%" prints one percent sign, and an unknown code prints its own letter without
                // the sign.
                out.put(*p);
                break;
        }
    }
    out.finish();
    return keep_formatted(data);
}

kel_string* kel_global_date::format_to_string(const char* pattern, const char* language) {
    // Through the slot, so a clock date expands its weekday names too.
    const char* formatted = format(pattern, language);
    if (!formatted) return nullptr;
    // One string object is made on first use and refilled by later calls, so a result kept by the
    // caller changes with the next call.
    if (!text_) text_ = kel_create<kel_string>();
    if (!text_ || !text_->set_text(formatted, kel_charset_win)) return nullptr;
    return text_;
}

bool kel_global_date::parse_string(kel_string* text) {
    if (!text) return false;
    return parse_text(text->get_text(kel_charset_win));
}

// Reads a time, a date or both in either order, as in "12/5/2024 14:30". Each token is applied as
// soon as it checks out, so a false result can still leave fields from the other token changed.
// The last token holding a colon or a slash decides the result; one with neither has no effect on
// it.
bool kel_global_date::parse_text(const char* text) {
    if (!text || !*text) return false;
    char buffer[200];
    std::strncpy(buffer, text, 199);
    // strncpy writes no zero when the text has 199 characters or more; the excess is ignored.
    buffer[199] = '\0';

    // At most two tokens cut at blanks; the second runs to the end.
    char* tokens[2] = {nullptr, nullptr};
    int count = 0;
    char* p = buffer;
    while (*p == ' ') ++p;
    if (*p) {
        tokens[count++] = p;
        while (*p && *p != ' ') ++p;
        if (*p) {
            *p++ = '\0';
            while (*p == ' ') ++p;
            if (*p) tokens[count++] = p;
        }
    }

    bool outcome = false;
    for (int i = 0; i < count; ++i) {
        const char* token = tokens[i];
        const char* rest = token;
        if (const char* colon = std::strchr(token, ':')) {
            // A time h:m or h:m:s.
            const int h = std::atoi(token);
            // atoi stops at the first character that is not a digit, so "14:30" gives 14 and 30,
            // and a part without digits counts as 0.
            const int m = std::atoi(colon + 1);
            const char* colon2 = std::strchr(colon + 1, ':');
            const int s = colon2 ? std::atoi(colon2 + 1) : 0;
            if (h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59) {
                set_field(kind_hour, h);
                set_field(kind_minute, m);
                // Without a second colon the seconds keep their old value; they are not reset to
                // 0.
                if (colon2) set_field(kind_second, s);
                outcome = true;
            } else {
                outcome = false;
            }
            // The date search starts after the last colon, so that the hour is not read as the
            // day.
            rest = colon2 ? colon2 + 1 : colon + 1;
        }
        if (const char* slash = std::strchr(rest, '/')) {
            // A date d/m/y.
            const int d = std::atoi(rest);
            const char* slash2 = std::strchr(slash + 1, '/');
            const int m = std::atoi(slash + 1);
            // The second slash is required, so a day and month without a year are refused.
            if (d >= 1 && d <= 31 && slash2 && m >= 1 && m <= 12) {
                // Year, then month, then day, because the day is clamped against the other two:
                // "31/4/2024" is accepted and stored as April 30.
                set_field(kind_year, std::atoi(slash2 + 1));
                set_field(kind_month, m);
                set_field(kind_day, d);
                outcome = true;
            } else {
                outcome = false;
            }
        }
    }
    return outcome;
}

// --- kel_date ------------------------------------------------------------------

kel_date::kel_date() { set_now(); }

// Goes through set_all rather than copying fields, so that the year is limited and the seconds and
// weekday follow the new date.
bool kel_date::assign(const kel_global_date& o) {
    set_all(o.second, o.minute, o.hour, o.day, o.month, o.year);
    return true;
}

void kel_date::set_field(std::uint8_t kind, std::int32_t value) {
    // The year is limited before the base class sees it, so the day is clamped against the year
    // really stored.
    if (kind == kind_year) value = limited(value, first_year, last_year);
    kel_global_date::set_field(kind, value);
    recompute_time();
}

void kel_date::set_all(std::int8_t s, std::int8_t mi, std::int8_t h, std::int8_t d, std::int8_t mo, std::int32_t y) {
    kel_global_date::set_all(s, mi, h, d, mo, limited(y, first_year, last_year));
    recompute_time();
}

void kel_date::set_now() {
    time_value = static_cast<std::int64_t>(std::time(nullptr));
    set_time(static_cast<std::uint32_t>(time_value));
}

// Derives the local calendar fields and the weekday from the seconds. If the conversion fails, the
// new seconds stay but the fields keep their old values.
void kel_date::set_time(std::uint32_t t) {
    time_value = t;
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm rec{};
    if (!localtime_r(&tt, &rec)) return;
    calendar = rec;
    // The C library may report second 60 for a leap second, while the field stops at 59.
    second = static_cast<std::int8_t>(rec.tm_sec > 59 ? 59 : rec.tm_sec);
    minute = static_cast<std::int8_t>(rec.tm_min);
    hour = static_cast<std::int8_t>(rec.tm_hour);
    day = static_cast<std::int8_t>(rec.tm_mday);
    month = static_cast<std::int8_t>(rec.tm_mon + 1);
    year = rec.tm_year + 1900;
    // The C library counts Sunday as 0; here it is 7, after Saturday's 6.
    weekday = static_cast<std::uint8_t>(rec.tm_wday == 0 ? 7 : rec.tm_wday);
}

// Units 1 to 4 are seconds, minutes, hours and days; another unit adds nothing. A day is a fixed
// 86400 seconds, so the local hour can shift when daylight saving changes in between.
void kel_date::add(std::uint8_t unit, std::int32_t amount) {
    std::int64_t factor = 0;
    switch (unit) {
        case 1:
            factor = 1;
            break;
        case 2:
            factor = 60;
            break;
        case 3:
            factor = 3600;
            break;
        case 4:
            factor = 86400;
            break;
        default:
            break;
    }
    // Seconds count modulo 2^32: only the low half of the sum is kept.
    const auto step = static_cast<std::uint32_t>(static_cast<std::uint64_t>(amount * factor));
    time_value = static_cast<std::uint32_t>(static_cast<std::uint32_t>(time_value) + step);
    set_time(static_cast<std::uint32_t>(time_value));
}

void kel_date::recompute_time() {
    // A record with the current daylight-saving state to start from.
    const std::time_t now = std::time(nullptr);
    std::tm rec{};
    if (!localtime_r(&now, &rec)) return;
    auto put_fields = [&] {
        rec.tm_sec = second;
        rec.tm_min = minute;
        rec.tm_hour = hour;
        rec.tm_mday = day;
        rec.tm_mon = month - 1;
        rec.tm_year = year - 1900;
    };
    put_fields();
    std::mktime(&rec);  // settles the daylight-saving flag for those fields
    // The first mktime may have moved the hour. If it is summer now and the fields say noon in
    // January, it reads noon as summer time, changes it to 11:00 and clears the flag. Restoring
    // the fields makes the second call mean noon in winter time.
    put_fields();
    std::time_t t = std::mktime(&rec);
    // A local time before the epoch (the first hours of 1970 east of
    // Greenwich) is held to the epoch rather than wrapping round to 2106.
    if (t < 0) t = 0;
    // set_time takes 32 bits, and a bare cast would turn 2^32 into 0.
    if (t > static_cast<std::time_t>(UINT32_MAX)) t = static_cast<std::time_t>(UINT32_MAX);
    // Writes the fields back as well, so a local time skipped by a clock change ends up as the
    // valid time mktime chose.
    set_time(static_cast<std::uint32_t>(t));
}

const char* kel_date::format(const char* pattern, const char* language) {
    // The base format handles null arguments: it drops the old text and returns null.
    if (!pattern || !language) return kel_global_date::format(pattern, language);
    // The extra 50 bytes are for weekday names: "wednesday" takes seven more than the "%w" it
    // replaces. Text beyond the capacity is cut.
    const std::size_t capacity = std::strlen(pattern) + 50;
    char* work = static_cast<char*>(kel_alloc::allocate(capacity + 1));
    if (!work) {
        // The old text is dropped here too, as the base format does when it fails.
        keep_formatted(nullptr);
        return nullptr;
    }
    bounded_text out{work, capacity};
    // A weekday outside 1 to 7 falls back to the first name.
    const char* name =
        (is_french(language) ? weekday_names_fr : weekday_names_en)[(weekday >= 1 && weekday <= 7 ? weekday : 1) - 1];
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 'w') {
            out.put(name);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            // "%%" stays a pair for the base format, so "%%w" is a literal "%w".
            out.put("%%");
            ++p;
        } else {
            out.put(*p);
        }
    }
    out.finish();
    const char* result = kel_global_date::format(work, language);
    // The base format reads this buffer but returns one of its own, so it can be freed only now,
    // and the result stays valid.
    kel_alloc::release(work);
    return result;
}
