/*
 * Reads a formatter argument as a signed, unsigned or real number, whichever number type it was
 * built from. Each method switches on the type tag and reads only the union member that was set;
 * texts give 0.
 */
#include "base/text/arg.h"

#include <cmath>
#include <limits>

std::int64_t kel_arg::as_integer() const {
    switch (type) {
        case kind::integer:
            return integer;
        case kind::unsigned_integer:
            return static_cast<std::int64_t>(unsigned_integer);
        case kind::real:
            if (std::isnan(real)) return 0;
            // Casting a double outside the target range is undefined, so reals from 9.2e18, just
            // below 2^63, give the limit.
            if (real >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
            if (real <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(real);
        default:
            return 0;
    }
}

std::uint64_t kel_arg::as_unsigned() const {
    switch (type) {
        case kind::integer:
            // Wraps modulo 2^64: -1 becomes 18446744073709551615.
            return static_cast<std::uint64_t>(integer);
        case kind::unsigned_integer:
            return unsigned_integer;
        case kind::real:
            // Negated so that NaN gives 0 as well.
            if (!(real > 0)) return 0;
            if (real >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
            return static_cast<std::uint64_t>(real);
        default:
            return 0;
    }
}

double kel_arg::as_real() const {
    switch (type) {
        case kind::integer:
            return static_cast<double>(integer);
        case kind::unsigned_integer:
            return static_cast<double>(unsigned_integer);
        case kind::real:
            return real;
        default:
            return 0;
    }
}
