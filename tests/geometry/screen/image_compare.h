// Comparing two pictures drawn by the screen devices, pixel by pixel.
#pragma once

#include <wx/image.h>

namespace screen_test {

// The pixels on which two pictures of one size differ (all of them, plus
// one, when the sizes differ).
inline long differing_pixels(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return long(a.GetWidth()) * a.GetHeight() + 1;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    long differing = 0;
    for (long i = 0, n = long(a.GetWidth()) * a.GetHeight(); i < n; ++i)
        differing += p[3 * i] != q[3 * i] || p[3 * i + 1] != q[3 * i + 1] || p[3 * i + 2] != q[3 * i + 2];
    return differing;
}

}  // namespace screen_test
