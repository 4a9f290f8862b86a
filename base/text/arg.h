// One argument of the library's formatters (the string formatter and the
// error list): a number or a text, carried with its type so that no
// formatter has to guess what the caller passed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

class kel_string;

struct kel_arg {
    enum class kind : std::uint8_t { integer, unsigned_integer, real, text, string };

    template <std::signed_integral T>
    kel_arg(T v) : type(kind::integer), integer(v) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) kel_arg(T v) : type(kind::unsigned_integer), unsigned_integer(v) {}
    kel_arg(bool v) : type(kind::integer), integer(v ? 1 : 0) {}
    kel_arg(char v) : type(kind::integer), integer(static_cast<unsigned char>(v)) {}
    kel_arg(double v) : type(kind::real), real(v) {}
    kel_arg(float v) : type(kind::real), real(v) {}
    // A NUL-terminated 8-bit text in code page 1252; null reads as "".
    kel_arg(const char* v) : type(kind::text), text(v) {}
    kel_arg(char* v) : type(kind::text), text(v) {}
    // A string; null appends nothing.
    kel_arg(const kel_string* v) : type(kind::string), string(v) {}
    kel_arg(kel_string* v) : type(kind::string), string(v) {}
    kel_arg(std::nullptr_t) : type(kind::string), string(nullptr) {}

    bool is_number() const { return type <= kind::real; }
    // The value as a signed, unsigned or real number (0 for a text).
    std::int64_t as_integer() const;
    std::uint64_t as_unsigned() const;
    double as_real() const;

    kind type;
    union {
        std::int64_t integer;
        std::uint64_t unsigned_integer;
        double real;
        const char* text;
        const kel_string* string;
    };
};
