// Feeds arbitrary bytes to the reading of an update server's answer (HTTP
// text, a Burlap string, base64, a Latin-1 XML document) and checks what it
// promises: a failure leaves nothing behind; a success offering an update
// carries an address that may be opened; no success both offers an update
// and reports an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/update/update_check.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kel_create_charset_tables()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    kel_upgrade_result result;
    const bool read = kel_upgrade_read_reply(answer.c_str(), result);
    if (!result.message || !result.address) return 0;
    if (!read) {
        if (result.message->length() || result.address->length() || result.available || result.error_text) std::abort();
        return 0;
    }
    if (result.available && (!kel_upgrade_address_allowed(result.address.get()) || result.error_text)) std::abort();
    if (!result.available && result.address->length()) std::abort();
    (void)result.message->get_utf8();
    return 0;
}
