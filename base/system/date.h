// Calendar dates with a time of day. kel_global_date is a plain calendar
// value with validation, text in French or English and a small parser;
// kel_date ties the fields to the system clock (seconds since 1970, local
// time) and holds years to 1970..2040.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/system/object.h"

class kel_string;

class kel_global_date : public virtual kel_object {
public:
    // Field kinds of set_field.
    enum : std::uint8_t { kind_second = 1, kind_minute, kind_hour, kind_day, kind_month, kind_year };

    kel_global_date() = default;
    ~kel_global_date() override;

    // Copies the six fields.
    virtual bool assign(const kel_global_date& other);
    bool equals(const kel_global_date& other) const;

    // Sets one field, kept within its range (kinds 1-5 use the low byte of
    // value as a signed number); other kinds change nothing.
    virtual void set_field(std::uint8_t kind, std::int32_t value);
    virtual void set_all(std::int8_t second, std::int8_t minute, std::int8_t hour, std::int8_t day, std::int8_t month,
                         std::int32_t year);
    // Expands the pattern: %y year, %Y its last two digits, %o month
    // number, %O month name, %d day, %h hour, %m minute, %s second, and %x
    // gives x. The text holds at most 4 x (pattern length) characters (the
    // month names are 8-bit text in charset 3, "win"). It belongs to the
    // date and lives until the next call; null when either argument is
    // null.
    virtual const char* format(const char* pattern, const char* language);
    // The text of format as a string in charset 3, owned by the date and
    // valid until the date goes; null when format gives null.
    virtual kel_string* format_to_string(const char* pattern, const char* language);
    // Sets the fields from a time h:m[:s] and a date d/m/y, in either
    // order, separated by a blank. Fields set by an earlier part of the
    // text stay set when a later part fails.
    [[nodiscard]] virtual bool parse_text(const char* text);
    // parse_text of the string's text in charset 3.
    [[nodiscard]] virtual bool parse_string(kel_string* text);

    // Days in the month of the year: a year divisible by 4 is a leap year.
    static int month_length(int month, std::int32_t year);

    std::int8_t second = 0;
    std::int8_t minute = 0;
    std::int8_t hour = 0;
    std::int8_t day = 1;
    std::int8_t month = 1;
    std::int32_t year = 0;

protected:
    // Takes ownership of a text made by kel_alloc::allocate as the result
    // of the last format.
    const char* keep_formatted(char* text);

private:
    char* formatted_ = nullptr;
    kel_string* text_ = nullptr;  // created on first use
};

class kel_date : public kel_global_date {
public:
    // The current time.
    kel_date();

    bool assign(const kel_global_date& other) override;
    // Kinds and limits as the base, with the year held to 1970..2040; the
    // time value is then recomputed from the fields.
    void set_field(std::uint8_t kind, std::int32_t value) override;
    void set_all(std::int8_t second, std::int8_t minute, std::int8_t hour, std::int8_t day, std::int8_t month,
                 std::int32_t year) override;
    // Expands %w to the weekday name, then the base directives.
    const char* format(const char* pattern, const char* language) override;

    void set_now();
    // Seconds since 1970-01-01 00:00 UTC; all fields follow in local time.
    void set_time(std::uint32_t t);
    std::uint32_t get_time() const { return static_cast<std::uint32_t>(time_value); }
    // Unit 1 seconds, 2 minutes, 3 hours, 4 days; modulo 2^32 seconds.
    void add(std::uint8_t unit, std::int32_t amount);

    static constexpr std::int32_t first_year = 1970;
    static constexpr std::int32_t last_year = 2040;

    std::uint8_t weekday = 1;  // 1 Monday .. 7 Sunday
    std::tm calendar{};        // the last local-time conversion
    std::int64_t time_value = 0;

private:
    void recompute_time();
};
