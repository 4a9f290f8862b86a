#include "geometry/algorithms/scatter_hull.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/system/alloc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

std::atomic<std::uint32_t> scatter_calls{0};
// 0: the clock seeds each call.
std::atomic<std::uint32_t> scatter_fixed_seed{0};

struct grid {
    double step = 0;
    std::uint64_t columns = 1;
    std::uint64_t rows = 1;

    void fit(double surface, double cells, double width, double height) {
        step = std::sqrt(surface / cells);
        columns = cells_along(width);
        rows = cells_along(height);
    }
    std::uint64_t cells_along(double extent) const {
        // At least one cell; counts past 10^15 (a box far longer than its
        // area suggests) are cut there, which no walk of at most 100n
        // candidates can tell apart.
        const double c = std::floor(extent / step + 0.5);
        if (!(c >= 1)) return 1;
        return c > 1e15 ? std::uint64_t{1'000'000'000'000'000} : static_cast<std::uint64_t>(c);
    }
};

// The direction of v in [0, 2 pi): angles from -pi up to 0 (0 excluded)
// are turned once more.
double full_turn_angle(const kel_vector& v) {
    const double a = v.angle();
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

}  // namespace

void scatter_set_seed(std::uint32_t seed) {
    scatter_fixed_seed.store(seed, std::memory_order_relaxed);
    scatter_calls.store(0, std::memory_order_relaxed);
}

kel_point_block scatter_points_in_polygon(kel_vect_object* area, unsigned n) {
    if (!area || n == 0) return nullptr;
    const bool rectangle = area->is_rect();
    const kel_vpoly* polygon = nullptr;
    if (!rectangle) {
        if (!area->is_poly() || !area->is_closed()) return nullptr;
        polygon = dynamic_cast<const kel_vpoly*>(area);
        if (!polygon) return nullptr;
    }
    const kel_bounds box = area->bounds;
    const double width = box.width();
    const double height = box.height();
    const double surface = area->get_surface();
    if (!(std::fabs(surface) > (width + height) * kel_relative_tolerance)) return nullptr;

    kel_point_block points(static_cast<kel_vector*>(kel_alloc::allocate(sizeof(kel_vector) * std::size_t{n})));
    if (!points) return nullptr;
    unsigned stored = 0;
    auto accept = [&](const kel_vector& p) {
        if (!rectangle && !p.is_in_polygon(polygon->points(), polygon->count())) return false;
        points[stored++] = kel_vector{p.x, p.y, 0.0};
        return true;
    };

    const std::uint32_t call = ++scatter_calls;
    const std::uint32_t fixed = scatter_fixed_seed.load(std::memory_order_relaxed);
    std::uint32_t state = (fixed != 0 ? fixed : static_cast<std::uint32_t>(kel_time_now())) * call;
    if (state == 0) state = 0x9E3779B9u;  // the register would stay at 0

    grid cells;
    cells.fit(std::fabs(surface), n, width, height);
    const std::uint64_t n64 = n;
    const std::uint64_t cap = 100 * n64;
    std::uint64_t k = 0;

    if (n == 1) {
        if (accept(area->get_centroid())) return points;
        k = 1;  // the centroid was one candidate
    } else if (n <= 5) {
        const kel_vector centre = area->get_centroid();
        double angle = 0;
        const std::uint64_t tries = 3 * n64 + 1;
        for (std::uint64_t t = 0; t < tries; ++t) {
            accept(centre + kel_vector{std::cos(angle) * height / 10, std::sin(angle) * width / 10, 0.0});
            if (stored == n) return points;
            angle += 1.2 * 2 * std::numbers::pi / n;
        }
        k = tries;
    }
    // The grid numbers its candidates from 0 after a single centroid, from
    // the number of ring tries after the ring; `drawn` counts every
    // candidate, the centroid and the ring included.
    std::uint64_t candidate = n == 1 ? 0 : k;
    bool refined = false;
    for (std::uint64_t drawn = k; drawn < cap; ++drawn) {
        const std::uint64_t column = candidate % cells.columns;
        const std::uint64_t row = (candidate / cells.columns) % cells.rows;
        state = kel_lfsr_next(state);
        const std::uint32_t r1 = state;
        state = kel_lfsr_next(state);
        const std::uint32_t r2 = state;
        const double u = r1 / 4294967295.0;
        const double v = r2 / 4294967295.0;
        accept({box.min.x + (static_cast<double>(column) + 0.25 + 0.5 * u) * cells.step,
                box.min.y + (static_cast<double>(row) + 0.25 + 0.5 * v) * cells.step, 0.0});
        ++candidate;
        if (stored == n) return points;
        if (!refined && candidate > 3 * n64) {
            cells.fit(std::fabs(surface), 3.0 * n, width, height);
            refined = true;
        }
    }
    return nullptr;
}

kel_owned<kel_vpoly> convex_hull_of_points(const kel_vect_list* list) {
    if (!list) return nullptr;
    std::vector<kel_vector> p;
    p.reserve(list->count());
    kel_bounds box;
    for (kel_vect_object* member : *list) {
        if (!member || !member->is_point()) return nullptr;
        const kel_vector at = member->get_anchor_point();
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
        if (p.empty()) box = kel_bounds(at, at);
        box.extend_to_point(at);
        p.push_back(at);
    }
    // A position given twice counts once, or the hull could list a vertex
    // twice (a copy of the start point would close it a second time).
    std::vector<std::size_t> order(p.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return p[a].x < p[b].x || (p[a].x == p[b].x && p[a].y < p[b].y);
    });
    std::vector<char> repeated(p.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i)
        if (p[order[i]].x == p[order[i - 1]].x && p[order[i]].y == p[order[i - 1]].y) repeated[order[i]] = 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!repeated[i]) p[kept++] = p[i];
    p.resize(kept);
    if (p.size() < 2) return nullptr;
    const double scale = box.width() + box.height();
    const std::size_t count = p.size();

    std::size_t c = 0;
    for (std::size_t j = 1; j < count; ++j) {
        if (p[j].y < p[c].y || (kel_nearly_equal(p[j].y, p[c].y, scale) && p[j].x < p[c].x)) c = j;
    }
    const double two_pi = 2 * std::numbers::pi;
    std::size_t h = 0;
    double t = 0;
    double b = two_pi;
    double q = -two_pi;
    // Every turn adds a hull point or replaces a collinear one by a point
    // farther along the same line: the bound only guards the loop.
    for (std::size_t turn = 0; turn < 4 * count + 4; ++turn) {
        std::swap(p[h], p[c]);
        ++h;
        c = 0;
        for (std::size_t j = h; j < count; ++j) {
            const double a = full_turn_angle(p[j] - p[h - 1]);
            if (t <= a && a <= b) {
                c = j;
                b = a;
            }
        }
        if (std::fabs(b - q) <= two_pi * kel_relative_tolerance) --h;
        q = t = b;
        b = full_turn_angle(p[0] - p[c]);
        if (c != 0) continue;

        if (h <= 1) return nullptr;
        kel_owned<kel_vpoly> hull = kel_make<kel_vpoly>();
        if (!hull || !hull->add_points(p.data(), static_cast<std::uint32_t>(h)) || !hull->add_point(p[0]))
            return nullptr;
        return hull;
    }
    return nullptr;
}
