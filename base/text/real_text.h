// The text of a double as data files write it: the fewest digits that read
// back as the same double, with a point whatever the locale.
#pragma once

// The shortest text that reads back as the same finite double, with a
// point: in plain notation from 0.0001 up to 1e10 and in exponent notation
// outside ("1e-05", "2.5e+12"), or always in plain notation when `plain` is
// set (up to 330 characters for the smallest numbers). The length written
// into `out` (NUL-terminated); 0 for a non-finite value or when `size` is
// too small.
unsigned kel_real_text(double value, char* out, unsigned size, bool plain = false);
