// The "C" locale of the process, made once and kept: number text that must
// take a point whatever the user's locale is written (uselocale around
// printf) and read (strtod_l) under it. Null when the C library cannot make
// it; callers then use the process locale.
#pragma once

#include <locale.h>

locale_t kel_c_locale();
