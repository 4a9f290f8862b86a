// Typed stores: a reader/writer joined with an error list, so that a file
// format is written and read value by value and every failure leaves
// message keys. kel_astore (and kel_store, the same parts used as a plain
// line and field writer) is the text store; kel_bstore the binary store,
// with a byte order for its multi-byte numbers and a charset for its
// strings. Callers add their own "line_position" or "byte_position".
#pragma once

#include <cstdint>

#include "base/io/ascii_rw.h"
#include "base/io/binary_rw.h"
#include "base/text/error.h"

class kel_string;

// The byte-order code of this machine (least significant byte first).
inline constexpr std::int16_t kel_store_machine_order = 2;

class kel_astore : public kel_ascii_rw, public kel_error {
public:
    kel_astore();
    ~kel_astore() override;

    // On failure: detail "error_writing", error "err_save_string" with the
    // text.
    bool write_string(kel_string* text);
    bool write_text(const char* text, std::int16_t charset);
    // The decimal text; on failure also "err_save_integer".
    bool write_long(std::int32_t value);
    // The short double form; on failure also "err_save_double".
    bool write_double(double value);
    // The next line into last_string. At the end: detail
    // "unexpected_eof_found", else detail "error_reading"; then error
    // "err_load_string".
    [[nodiscard]] bool read_string();
    // read_string, then the integer; "string_not_integer" and
    // "err_load_integer" on failure.
    [[nodiscard]] bool read_long();
    // The position detail that readers add after their error: "line_position"
    // with the number of lines read.
    void add_position_detail();

    std::int32_t last_long = 0;
    kel_string* last_string = nullptr;
    kel_string* value_text = nullptr;
};

// The same parts as kel_astore, used as a line and field writer with an
// error list.
class kel_store : public kel_astore {
public:
    kel_store() = default;
};

class kel_bstore : public kel_binary_rw, public kel_error {
public:
    kel_bstore();
    ~kel_bstore() override;

    void set_byte_order(std::int16_t order) { byte_order = order; }
    void set_charset(std::int16_t id) { charset = id; }

    bool write_byte(std::uint8_t value);
    bool write_short(std::int16_t value);
    bool write_long(std::int32_t value);
    bool write_float(float value);
    bool write_double(double value);
    // The low byte of the code.
    bool write_char(std::uint32_t code);
    // The 8-bit text in the store's charset, then a NUL.
    bool write_string(kel_string* text);

    [[nodiscard]] bool read_byte();
    [[nodiscard]] bool read_short();
    [[nodiscard]] bool read_long();
    [[nodiscard]] bool read_float();
    [[nodiscard]] bool read_double();
    [[nodiscard]] bool read_char();
    // Bytes up to and including the first NUL, of any length.
    [[nodiscard]] bool read_string();
    // The position detail that readers add after their error: "byte_position"
    // with the current byte position.
    void add_position_detail();

    std::int16_t charset = 3;
    std::int16_t byte_order = kel_store_machine_order;
    kel_string* value_text = nullptr;
    std::uint8_t last_byte = 0;
    std::int16_t last_short = 0;
    std::int32_t last_long = 0;
    float last_float = 0;
    double last_double = 0;
    std::uint32_t last_char = 32;
    kel_string* last_string = nullptr;

private:
    bool put(const void* value, std::uint32_t size, bool number);
    bool get(void* value, std::uint32_t size, bool number);
};
