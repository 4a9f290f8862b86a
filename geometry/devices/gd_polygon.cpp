#include "geometry/devices/gd_polygon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// An edge that is not flat, its lower end first.
struct edge {
    int y1, y2, x1, x2;
};

bool gd_would_differ(gdImagePtr im, int color) {
    if (!im || !gdImageTrueColor(im) || color < 0 || im->thick > 1) return true;
    return im->alphaBlendingFlag != 0 && gdTrueColorGetAlpha(color) != gdAlphaOpaque;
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
