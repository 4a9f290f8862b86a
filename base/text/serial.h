// Base of the objects that write themselves to a stream and read
// themselves back. The stream is itself a kel_serial: it carries the open
// file, the charset in which text is written and whether the bytes of
// every item are reversed on writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/system/object.h"

// Byte-order code of this machine (least significant byte first).
constexpr std::uint16_t kel_machine_byte_order = 2;

class kel_serial : public virtual kel_object {
public:
    // The base versions read or write only the 16-bit type id; read is
    // true when the id read equals type_id().
    [[nodiscard]] virtual bool read(kel_serial* stream);
    [[nodiscard]] virtual bool write(kel_serial* stream);
    virtual std::uint16_t type_id() const { return 0; }

    // Writes count items of item_size bytes to the stream's file, each
    // reversed byte by byte when the stream's swap_bytes is set. Stops at
    // the first failure.
    [[nodiscard]] static bool write_items(const void* data, std::size_t item_size, std::uint32_t count,
                                          kel_serial* stream);
    // Reads count items as they stand. True when all were read.
    [[nodiscard]] static bool read_items(void* data, std::size_t item_size, std::uint32_t count, kel_serial* stream);

    std::uint16_t byte_order = kel_machine_byte_order;
    std::int16_t stream_charset_id = 3;  // charset of text written and read
    std::FILE* file = nullptr;           // not owned
    bool swap_bytes = false;
};
