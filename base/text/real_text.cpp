#include "base/text/real_text.h"

#include <charconv>
#include <cmath>

unsigned kel_real_text(double value, char* out, unsigned size, bool plain) {
    if (!out || size == 0 || !std::isfinite(value)) return 0;
    const double a = std::fabs(value);
    const bool exponent = !plain && a > 0 && (a < 0.0001 || a >= 1e10);
    // Without a precision, to_chars writes the fewest digits that read
    // back as the same double.
    const std::to_chars_result r =
        std::to_chars(out, out + size - 1, value, exponent ? std::chars_format::scientific : std::chars_format::fixed);
    if (r.ec != std::errc()) {
        out[0] = 0;
        return 0;
    }
    *r.ptr = 0;
    return static_cast<unsigned>(r.ptr - out);
}
