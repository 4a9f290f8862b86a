/*
 * Moves fixed-size items between memory and a stream's open file, and gives kel_serial a default
 * form that is just its type id. Both directions fail on a missing stream or file, and on null
 * data with a nonzero count.
 */
#include "base/text/serial.h"

bool kel_serial::write_items(const void* data, std::size_t item_size, std::uint32_t count, kel_serial* stream) {
    if (!stream || !stream->file || (!data && count)) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!stream->swap_bytes || item_size < 2) return std::fwrite(bytes, item_size, count, stream->file) == count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* item = bytes + i * item_size;
        // Last byte first: an item held as 01 02 03 04 goes out as 04 03 02 01.
        for (std::size_t k = item_size; k-- > 0;)
            if (std::fputc(item[k], stream->file) == EOF) return false;
    }
    return true;
}

bool kel_serial::read_items(void* data, std::size_t item_size, std::uint32_t count, kel_serial* stream) {
    if (!stream || !stream->file || (!data && count)) return false;
    return std::fread(data, item_size, count, stream->file) == count;
}

bool kel_serial::write(kel_serial* stream) {
    const std::uint16_t id = type_id();
    return write_items(&id, 2, 1, stream);
}

bool kel_serial::read(kel_serial* stream) {
    std::uint16_t id = 0;
    return read_items(&id, 2, 1, stream) && id == type_id();
}
