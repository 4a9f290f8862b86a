#include "geometry/devices/gd_polygon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// An edge that is not flat, its lower end first.
struct edge {
    int y1, y2, x1, x2;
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

bool gd_would_differ(gdImagePtr im, int color) {
    if (!im || !gdImageTrueColor(im) || color < 0 || im->thick > 1) return true;
    return plain_pixel_differs(im, color);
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

// The antialiasing pen's pixels on a true-colour image.
struct aa_pen {
    gdImagePtr im;
    int color, dont_blend;
    int left, top, right, bottom;

    explicit aa_pen(gdImagePtr image)
        : im(image),
          color(image->AA_color),
          dont_blend(image->AA_dont_blend),
          left(image->cx1),
          top(image->cy1),
          right(image->cx2),
          bottom(image->cy2) {}

    bool inside(std::int64_t x, std::int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }

    void plain(std::int64_t x, std::int64_t y) const {
        if (inside(x, y)) im->tpixels[y][x] = color;
    }

    // The pen's colour with the pixel's own by weight/256 (rounded as GD
    // rounds), opaque.
    void blend(std::int64_t x, std::int64_t y, int weight) const {
        if (!inside(x, y)) return;
        int& p = im->tpixels[y][x];
        if (p == color || (p == dont_blend && weight != 0)) return;
        auto mix = [weight](int pen, int below) {
            const int d = (below - pen) * weight;
            return pen + ((d + (d >> 8) + 0x80) >> 8);
        };
        p = gdTrueColorAlpha(mix(gdTrueColorGetRed(color), gdTrueColorGetRed(p)),
                             mix(gdTrueColorGetGreen(color), gdTrueColorGetGreen(p)),
                             mix(gdTrueColorGetBlue(color), gdTrueColorGetBlue(p)), gdAlphaOpaque);
    }
};

bool aa_line_would_differ(gdImagePtr im) {
    if (!im || !gdImageTrueColor(im) || im->AA_color < 0 || im->thick < 0 || im->thick > 1) return true;
    return plain_pixel_differs(im, im->AA_color);
}

// Floor division and remainder by 65536 of a step sum.
std::int64_t floor_steps(std::int64_t s) { return s >= 0 ? s / 65536 : -((-s + 65535) / 65536); }

// One antialiased line once GD's own call is ruled out; false where GD's
// pen width would not be one pixel.
bool draw_aa_line(const aa_pen& pen, int x1, int y1, int x2, int y2) {
    if (!clip_axis(x1, y1, x2, y2, pen.left, pen.right)) return true;
    if (!clip_axis(y1, x1, y2, x2, pen.top, pen.bottom)) return true;
    std::int64_t dx = wrapped_sub(x2, x1), dy = wrapped_sub(y2, y1);
    if (dx == 0 && dy == 0) {
        pen.plain(x1, y1);
        return true;
    }
    {
        const double angle = std::atan2(double(dy), double(dx));
        const double ag = std::fabs(wrapped_abs(int(dy)) < wrapped_abs(int(dx)) ? std::cos(angle) : std::sin(angle));
        const int wid = ag != 0 ? truncated(pen.im->thick / ag) : 1;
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
    // Steps outside the clip rectangle's span on the long axis set nothing:
    // start at the first that may, with the fraction it has there.
    const int from = along_x ? x1 : y1, to = along_x ? x2 : y2;
    const int low = along_x ? pen.left : pen.top, high = along_x ? pen.right : pen.bottom;
    const std::int64_t inc = along_x ? (dy * 65536) / dx : (dx * 65536) / dy;
    if (inc > 65536 || inc < -65536) return false;  // only where differences wrapped
    const std::int64_t first = std::max<std::int64_t>(from, low), last = std::min<std::int64_t>(to, high);
    if (first > last) return true;
    const std::int64_t sum = (first - from) * inc;
    std::int64_t across = std::int64_t{along_x ? y1 : x1} + floor_steps(sum);
    std::int64_t frac = sum - floor_steps(sum) * 65536;
    for (std::int64_t along = first; along <= last; ++along) {
        const int near = int((frac >> 8) & 0xFF), far = int((~frac >> 8) & 0xFF);
        // GD's own int positions: the pixel after the line's is one further.
        const std::int64_t on = int(across), next = wrapped_add(int(across), 1);
        if (along_x) {
            pen.blend(along, on, near);
            pen.blend(along, next, far);
        } else {
            pen.blend(on, along, near);
            pen.blend(next, along, far);
        }
        frac += inc;
        if (frac >= 65536) {
            frac -= 65536;
            ++across;
        } else if (frac < 0) {
            frac += 65536;
            --across;
        }
    }
    return true;
}

}  // namespace

void kel_gd_fill_polygon(gdImagePtr im, std::span<const gdPoint> points, int color) {
    const int n = static_cast<int>(points.size());
    if (n <= 0 || !im) return;
    int miny = points[0].y, maxy = points[0].y;
    for (const gdPoint& p : points) {
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    if (gd_would_differ(im, color) || miny == maxy) {
        gdImageFilledPolygon(im, const_cast<gdPointPtr>(points.data()), n, color);
        return;
    }
    const int last = maxy;
    miny = std::max(miny, im->cy1);
    maxy = std::min(maxy, im->cy2);
    if (miny > maxy) return;

    thread_local std::vector<edge> edges;
    thread_local std::vector<int> xs;
    edges.clear();
    for (int i = 0; i < n; ++i) {
        const gdPoint& a = points[i == 0 ? n - 1 : i - 1];
        const gdPoint& b = points[i];
        if (a.y < b.y)
            edges.push_back({a.y, b.y, a.x, b.x});
        else if (a.y > b.y)
            edges.push_back({b.y, a.y, b.x, a.x});
    }
    const int left = im->cx1, right = im->cx2;
    for (int y = miny; y <= maxy; ++y) {
        xs.clear();
        for (const edge& e : edges) {
            if (y >= e.y1 && y < e.y2) {
                // GD's own arithmetic: the product in int (wrapping as
                // GD's does), the quotient in float, the rounding in double.
                xs.push_back(
                    static_cast<int>(static_cast<float>(static_cast<int>(std::int64_t{y - e.y1} * (e.x2 - e.x1))) /
                                         static_cast<float>(e.y2 - e.y1) +
                                     0.5 + e.x1));
            } else if (y == last && y == e.y2) {
                xs.push_back(e.x2);
            }
        }
        std::sort(xs.begin(), xs.end());
        int* row = im->tpixels[y];
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int from = std::max(xs[i], left), to = std::min(xs[i + 1], right);
            if (from <= to) std::fill(row + from, row + to + 1, color);
        }
    }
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
    auto line = [&](const gdPoint& a, const gdPoint& b) {
        if (!draw_aa_line(pen, a.x, a.y, b.x, b.y)) gdImageLine(im, a.x, a.y, b.x, b.y, gdAntiAliased);
    };
    if (closed) line(points.front(), points.back());
    for (std::size_t i = 1; i < points.size(); ++i) line(points[i - 1], points[i]);
}
