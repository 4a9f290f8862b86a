#include "geometry/devices/gd_polygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// An edge that is not flat, its lower end first.
struct edge {
    int y1, y2, x1, x2;
    // What each row's crossing takes (GD's arithmetic below): x2 - x1 in
    // int, y2 - y1 as a float, x1 as a double.
    int run;
    float height;
    double start;
};

// Whether a plain pixel of this colour would come out other than the
// colour itself (GD blends or layers it with what lies below).
bool plain_pixel_differs(gdImagePtr im, int color) {
    switch (im->alphaBlendingFlag) {
        case gdEffectReplace:
            return false;
        case gdEffectAlphaBlend:
        case gdEffectNormal:
            return gdTrueColorGetAlpha(color) != gdAlphaOpaque;
        default:
            return true;
    }
}

bool gd_would_differ(gdImagePtr im, int color) { return !kel_gd_draws_directly(im, color) || im->thick > 1; }

// The edges of an outline in gdImagePolygon's order: the closing edge
// (first point to last) first, then each in turn.
template <class Line>
void each_outline_edge(std::span<const gdPoint> points, bool closed, Line line) {
    if (closed) line(points.front(), points.back());
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i]);
}

// GD's C arithmetic on int as it runs here: sums and differences wrap,
// and a double out of int's range converts to INT_MIN.
int wrapped_sub(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
int wrapped_add(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int wrapped_abs(int a) { return a < 0 ? wrapped_sub(0, a) : a; }
int truncated(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
    return static_cast<int>(v);
}

// GD's cut of a line's ends to [low, high] along one axis (called once for
// x, then with the axes swapped for y). Note the far end's one case that
// adds in double before truncating.
bool clip_axis(int& a0, int& b0, int& a1, int& b1, int low, int high) {
    auto slope = [&] { return wrapped_sub(b1, b0) / static_cast<double>(wrapped_sub(a1, a0)); };
    if (a0 < low) {
        if (a1 < low) return false;
        const double m = slope();
        b0 = wrapped_sub(b0, truncated(m * wrapped_sub(a0, low)));
        a0 = low;
        if (a1 > high) {
            b1 = truncated(b1 + m * wrapped_sub(high, a1));
            a1 = high;
        }
        return true;
    }
    if (a0 > high) {
        if (a1 > high) return false;
        const double m = slope();
        b0 = wrapped_add(b0, truncated(m * wrapped_sub(high, a0)));
        a0 = high;
        if (a1 < low) {
            b1 = wrapped_sub(b1, truncated(m * wrapped_sub(a1, low)));
            a1 = low;
        }
        return true;
    }
    if (a1 > high) {
        const double m = slope();
        b1 = wrapped_add(b1, truncated(m * wrapped_sub(high, a1)));
        a1 = high;
    } else if (a1 < low) {
        const double m = slope();
        b1 = wrapped_sub(b1, truncated(m * wrapped_sub(a1, low)));
        a1 = low;
    }
    return true;
}

// The first of the rows top, top + step ... at or below row `low`.
int first_row_within(int top, int step, int low) {
    if (top >= low) return top;
    return int(top + (std::int64_t{low} - top + step - 1) / step * step);
}

// The antialiasing pen's pixels on a true-colour image: the line's ends are
// cut to the clip rectangle, its pixels written on the rows first_row,
// first_row + row_step ... up to last_row only.
struct aa_pen {
    gdImagePtr im;
    int color, dont_blend, thick;
    int left, top, right, bottom;  // the clip rectangle
    int first_row, last_row, row_step;

    aa_pen(gdImagePtr image, int pen_color, int pen_dont_blend, int thickness, kel_gd_rows rows)
        : im(image),
          color(pen_color),
          dont_blend(pen_dont_blend),
          thick(thickness),
          left(image->cx1),
          top(image->cy1),
          right(image->cx2),
          bottom(image->cy2),
          row_step(std::max(rows.step, 1)) {
        first_row = first_row_within(rows.top, row_step, top);
        last_row = std::min(rows.bottom, bottom);
    }
    explicit aa_pen(gdImagePtr image)
        : aa_pen(image, image->AA_color, image->AA_dont_blend, image->thick, {image->cy1, image->cy2, 1}) {}

    bool inside(std::int64_t x, std::int64_t y) const {
        return x >= left && x <= right && y >= first_row && y <= last_row && steps_to(y - first_row);
    }
    // Whether 0 <= n < 2^32 is a multiple of the row step, by one product
    // (Lemire's test: n * ceil(2^64 / step) mod 2^64 < ceil(2^64 / step)).
    bool steps_to(std::int64_t n) const { return std::uint64_t(std::uint32_t(n)) * step_magic <= step_magic - 1; }
    // The first row of the pen's at or after y.
    std::int64_t row_from(std::int64_t y) const {
        if (y <= first_row) return first_row;
        return y + (row_step - (y - first_row) % row_step) % row_step;
    }

    void plain(std::int64_t x, std::int64_t y) const {
        if (inside(x, y)) im->tpixels[y][x] = color;
    }

    // The pixel blended with the pen (mix) where it is one of the pen's.
    void blend(std::int64_t x, std::int64_t y, int weight) const {
        if (inside(x, y)) blend_on_row(x, y, weight);
    }
    // The same on a row known to be the pen's.
    void blend_on_row(std::int64_t x, std::int64_t y, int weight) const {
        if (x < left || x > right) return;
        int& p = im->tpixels[y][x];
        p = mix(p, weight);
    }
    // The pen's colour with the pixel `below` by weight/256, opaque; `below`
    // itself where the pen leaves it (of the pen's colour, or of the "don't
    // blend" colour with a weight), chosen without a branch. GD's rounding
    // per channel c, d = (below - pen) * weight:
    // pen + ((d + (d >> 8) + 0x80) >> 8), here for the three channels at
    // once in 21-bit lanes of one 64-bit word, kept non-negative by adding
    // 255 * 256 to d (which takes 255 off d >> 8 and 256 off the result).
    int mix(int below, int weight) const {
        const std::uint64_t w = std::uint64_t(weight);
        const std::uint64_t e = spread(below) * w + (lanes(255 * 256) - spread_color * w);
        const std::uint64_t f = e + ((e >> 8) & lanes(0x1FFF)) + lanes(129);
        const std::uint64_t mixed = spread_color + ((f >> 8) & lanes(0x1FFF)) - lanes(256);
        const int out = gdTrueColorAlpha(int(mixed >> 42), int((mixed >> 21) & 0xFF), int(mixed & 0xFF), gdAlphaOpaque);
        const int keep = -int((below == color) | ((below == dont_blend) & (weight != 0)));
        return (below & keep) | (out & ~keep);
    }

    // mix on two neighbouring pixels, the first by weight, the second by
    // 255 - weight. With SSE2 both at once: the channels as 16-bit lanes
    // less the pen's, d as the 32-bit products of those lanes and the
    // weights, GD's rounding on them, the results packed back to bytes
    // with a nil alpha (opaque).
    void mix_pair(int* pixels, int weight) const {
#if defined(__SSE2__)
        const __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
        const __m128i channels = _mm_unpacklo_epi8(below, _mm_setzero_si128());
        const __m128i d = _mm_sub_epi16(channels, pen_lanes);
        // 255 - weight as weight ^ 255 (weight within 0 ... 255).
        const __m128i w = _mm_xor_si128(_mm_set1_epi16(short(weight)), _mm_set_epi16(255, 255, 255, 255, 0, 0, 0, 0));
        const __m128i lo = _mm_mullo_epi16(d, w), hi = _mm_mulhi_epi16(d, w);
        auto rounded = [](__m128i v) {
            return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_srai_epi32(v, 8)), _mm_set1_epi32(0x80)), 8);
        };
        const __m128i sums = _mm_add_epi16(
            _mm_packs_epi32(rounded(_mm_unpacklo_epi16(lo, hi)), rounded(_mm_unpackhi_epi16(lo, hi))), pen_lanes);
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(sums, sums), _mm_set1_epi32(0x00FFFFFF));
        __m128i keep = _mm_cmpeq_epi32(below, _mm_set1_epi32(color));
        // Per pixel, whether its weight is nil: the 16-bit lanes' test
        // narrowed to bytes, four a pixel.
        const __m128i nil = _mm_cmpeq_epi16(w, _mm_setzero_si128());
        const __m128i shy =
            _mm_andnot_si128(_mm_packs_epi16(nil, nil), _mm_cmpeq_epi32(below, _mm_set1_epi32(dont_blend)));
        keep = _mm_or_si128(keep, shy);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels),
                         _mm_or_si128(_mm_and_si128(keep, below), _mm_andnot_si128(keep, mixed)));
#else
        pixels[0] = mix(pixels[0], weight);
        pixels[1] = mix(pixels[1], 255 - weight);
#endif
    }
#if defined(__SSE2__)
    // The pen's channels, blue first, as the lanes of two pixels.
    __m128i pen_lanes = _mm_set_epi16(0, short(gdTrueColorGetRed(color)), short(gdTrueColorGetGreen(color)),
                                      short(gdTrueColorGetBlue(color)), 0, short(gdTrueColorGetRed(color)),
                                      short(gdTrueColorGetGreen(color)), short(gdTrueColorGetBlue(color)));
#endif

    static constexpr std::uint64_t lanes(std::uint64_t v) { return v << 42 | v << 21 | v; }
    static std::uint64_t spread(int c) {
        return std::uint64_t(gdTrueColorGetRed(c)) << 42 | std::uint64_t(gdTrueColorGetGreen(c)) << 21 |
               std::uint64_t(gdTrueColorGetBlue(c));
    }
    std::uint64_t spread_color = spread(color);
    std::uint64_t step_magic = ~std::uint64_t{0} / std::uint64_t(row_step) + 1;
};

bool aa_line_would_differ(gdImagePtr im) {
    if (!im || !gdImageTrueColor(im) || im->AA_color < 0 || im->thick < 0 || im->thick > 1) return true;
    return plain_pixel_differs(im, im->AA_color);
}

// One antialiased line once GD's own call is ruled out; false where GD's
// pen width would not be one pixel.
//
// GD steps a 16.16 fraction along the longer axis: after k steps of inc
// (|inc| <= 1.0) the position across is the start plus floor(k inc) and
// the fraction k inc - floor(k inc), which is what is worked out here for
// the steps that can set a pixel.
bool draw_aa_line(const aa_pen& pen, int x1, int y1, int x2, int y2) {
    if (!clip_axis(x1, y1, x2, y2, pen.left, pen.right)) return true;
    if (!clip_axis(y1, x1, y2, x2, pen.top, pen.bottom)) return true;
    std::int64_t dx = wrapped_sub(x2, x1), dy = wrapped_sub(y2, y1);
    if (dx == 0 && dy == 0) {
        pen.plain(x1, y1);
        return true;
    }
    if (pen.thick != 0) {  // with none GD's width is 0, taken as 1
        const double angle = std::atan2(double(dy), double(dx));
        const double ag = std::fabs(wrapped_abs(int(dy)) < wrapped_abs(int(dx)) ? std::cos(angle) : std::sin(angle));
        const int wid = ag != 0 ? truncated(pen.thick / ag) : 1;
        if (wid != 1 && wid != 0) return false;
    }
    if (dx == 0) {
        for (std::int64_t y = std::min(y1, y2), end = std::max(y1, y2); y <= end; ++y) pen.plain(x1, y);
        return true;
    }
    if (dy == 0) {
        for (std::int64_t x = std::min(x1, x2), end = std::max(x1, x2); x <= end; ++x) pen.plain(x, y1);
        return true;
    }
    const bool along_x = wrapped_abs(int(dx)) > wrapped_abs(int(dy));
    if (along_x ? dx < 0 : dy < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = wrapped_sub(x2, x1);
        dy = wrapped_sub(y2, y1);
    }
    const std::int64_t inc = along_x ? (dy * 65536) / dx : (dx * 65536) / dy;
    if (inc > 65536 || inc < -65536) return false;  // only where differences wrapped
    // GD's own int positions: the pixel after the line's is one further.
    auto positions = [](std::int64_t across) {
        return std::pair<std::int64_t, std::int64_t>{int(across), wrapped_add(int(across), 1)};
    };
    if (along_x) {
        // Columns outside the clip rectangle set nothing.
        const std::int64_t first = std::max(x1, pen.left), last = std::min(x2, pen.right);
        for (std::int64_t x = first; x <= last; ++x) {
            const std::int64_t sum = (x - x1) * inc, frac = sum & 0xFFFF;
            const auto [on, next] = positions(y1 + (sum >> 16));
            pen.blend(x, on, int((frac >> 8) & 0xFF));
            pen.blend(x, next, int((~frac >> 8) & 0xFF));
        }
    } else {
        // Only the pen's rows.
        const std::int64_t first = pen.row_from(y1), last = std::min(y2, pen.last_row);
        const std::int64_t left = pen.left, right = pen.right, step = pen.row_step;
        int* const* const image_rows = pen.im->tpixels;
        for (std::int64_t y = first; y <= last; y += step) {
            const std::int64_t sum = (y - y1) * inc, frac = sum & 0xFFFF;
            const auto [on, next] = positions(x1 + (sum >> 16));
            int* const row = image_rows[y];
            const int w = int((frac >> 8) & 0xFF);
            if (on >= left && on < right) {
                pen.mix_pair(row + on, w);
                continue;
            }
            if (on >= left && on <= right) row[on] = pen.mix(row[on], w);
            if (next >= left && next <= right) row[next] = pen.mix(row[next], int((~frac >> 8) & 0xFF));
        }
    }
    return true;
}

// n > 0 pixels of a row set to the colour: four at a time, the last four
// overlapping the ones before where n is no multiple of four; two or
// three as two pairs that may overlap.
void fill_run(int* pixels, int n, int color) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(color);
    if (n >= 4) {
        int* const last = pixels + n - 4;
        for (; pixels < last; pixels += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four);
    } else if (n >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels), four);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + n - 2), four);
    } else {
        pixels[0] = color;
    }
#else
    std::fill(pixels, pixels + n, color);
#endif
}

// The fill's rows top, top + step ... up to bottom (within the clip
// rectangle): edges taken in order of their lower end, each kept while a
// row can cross it.
void fill_rows(gdImagePtr im, std::span<const gdPoint> points, int color, int top, int bottom, int step) {
    const int n = static_cast<int>(points.size());
    int miny = points[0].y, maxy = points[0].y;
    for (const gdPoint& p : points) {
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    const int left = im->cx1, right = im->cx2;
    if (miny == maxy) {
        // GD draws a flat polygon as the line over its extent.
        if (n < 2 || miny < top || miny > bottom || (miny - top) % step != 0) return;
        int from = points[0].x, to = points[0].x;
        for (const gdPoint& p : points) {
            from = std::min(from, p.x);
            to = std::max(to, p.x);
        }
        from = std::max(from, left);
        to = std::min(to, right);
        if (from <= to) std::fill(im->tpixels[miny] + from, im->tpixels[miny] + to + 1, color);
        return;
    }
    const int last = maxy;
    if (miny > top) miny += (step - (miny - top) % step) % step;
    miny = std::max(miny, top);
    maxy = std::min(maxy, bottom);
    if (miny > maxy) return;

    // Scratch of the calling thread, plain arrays in the row loop.
    thread_local std::vector<edge> edge_store;
    thread_local std::vector<std::size_t> active_store;
    thread_local std::vector<int> crossing_store;
    edge_store.clear();
    for (int i = 0; i < n; ++i) {
        const gdPoint& a = points[i == 0 ? n - 1 : i - 1];
        const gdPoint& b = points[i];
        const gdPoint* low = a.y < b.y ? &a : a.y > b.y ? &b : nullptr;
        if (!low) continue;
        const gdPoint& high = low == &a ? b : a;
        edge_store.push_back({low->y, high.y, low->x, high.x, wrapped_sub(high.x, low->x),
                              static_cast<float>(wrapped_sub(high.y, low->y)), static_cast<double>(low->x)});
    }
    std::sort(edge_store.begin(), edge_store.end(), [](const edge& a, const edge& b) { return a.y1 < b.y1; });
    active_store.resize(edge_store.size());
    crossing_store.resize(edge_store.size());
    const edge* edges = edge_store.data();
    const std::size_t edge_count = edge_store.size();
    std::size_t* active = active_store.data();
    int* xs = crossing_store.data();
    std::size_t next = 0, active_count = 0;
    for (int y = miny; y <= maxy; y += step) {
        while (next < edge_count && edges[next].y1 <= y) active[active_count++] = next++;
        std::size_t count = 0;
        for (std::size_t k = 0; k < active_count;) {
            const edge& e = edges[active[k]];
            if (y < e.y2) {
                // GD's own arithmetic: the product in int (wrapping as
                // GD's does), the quotient in float, the rounding in double.
                xs[count++] = static_cast<int>(
                    static_cast<float>(static_cast<int>(std::int64_t{wrapped_sub(y, e.y1)} * e.run)) / e.height + 0.5 +
                    e.start);
            } else if (y == last && y == e.y2) {
                xs[count++] = e.x2;
            } else {
                // Past its upper end: no later row crosses it.
                active[k] = active[--active_count];
                continue;
            }
            ++k;
        }
        int* row = im->tpixels[y];
        if (count == 2) {
            // The usual row: one run between two crossings.
            const int from = std::max(std::min(xs[0], xs[1]), left), to = std::min(std::max(xs[0], xs[1]), right);
            if (from <= to) fill_run(row + from, to - from + 1, color);
            continue;
        }
        // Few crossings: sorted by insertion.
        for (std::size_t i = 1; i < count; ++i) {
            const int x = xs[i];
            std::size_t j = i;
            for (; j > 0 && xs[j - 1] > x; --j) xs[j] = xs[j - 1];
            xs[j] = x;
        }
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            const int from = std::max(xs[i], left), to = std::min(xs[i + 1], right);
            if (from <= to) fill_run(row + from, to - from + 1, color);
        }
    }
}

}  // namespace

void kel_gd_fill_polygon(gdImagePtr im, std::span<const gdPoint> points, int color) {
    if (points.empty() || !im) return;
    if (gd_would_differ(im, color)) {
        gdImageFilledPolygon(im, const_cast<gdPointPtr>(points.data()), int(points.size()), color);
        return;
    }
    fill_rows(im, points, color, im->cy1, im->cy2, 1);
}

void kel_gd_antialiased_line(gdImagePtr im, int x1, int y1, int x2, int y2) {
    if (!im) return;
    if (aa_line_would_differ(im) || !draw_aa_line(aa_pen(im), x1, y1, x2, y2))
        gdImageLine(im, x1, y1, x2, y2, gdAntiAliased);
}

void kel_gd_antialiased_outline(gdImagePtr im, std::span<const gdPoint> points, bool closed) {
    if (!im || points.empty()) return;
    if (aa_line_would_differ(im)) {
        auto* p = const_cast<gdPointPtr>(points.data());
        if (closed)
            gdImagePolygon(im, p, int(points.size()), gdAntiAliased);
        else
            gdImageOpenPolygon(im, p, int(points.size()), gdAntiAliased);
        return;
    }
    const aa_pen pen(im);
    each_outline_edge(points, closed, [&](const gdPoint& a, const gdPoint& b) {
        if (!draw_aa_line(pen, a.x, a.y, b.x, b.y)) gdImageLine(im, a.x, a.y, b.x, b.y, gdAntiAliased);
    });
}

bool kel_gd_draws_directly(gdImagePtr im, int color) {
    return im && gdImageTrueColor(im) && color >= 0 && !plain_pixel_differs(im, color);
}

void kel_gd_fill_polygon_rows(gdImagePtr im, std::span<const gdPoint> points, int color, kel_gd_rows rows) {
    if (points.empty() || !im) return;
    const int step = std::max(rows.step, 1);
    fill_rows(im, points, color, first_row_within(rows.top, step, im->cy1), std::min(rows.bottom, im->cy2), step);
}

void kel_gd_antialiased_outline_rows(gdImagePtr im, std::span<const gdPoint> points, bool closed, int color,
                                     kel_gd_rows rows) {
    if (!im || points.empty()) return;
    const aa_pen pen(im, color, -1, 0, rows);
    if (pen.first_row > pen.last_row) return;
    each_outline_edge(points, closed,
                      [&](const gdPoint& a, const gdPoint& b) { (void)draw_aa_line(pen, a.x, a.y, b.x, b.y); });
}
