// The indexed point interpolation of the square gridding module against a
// walk over every sample for every point: the same samples chosen, in the
// same order, so the same values to the last bit and the same carried
// search radius, on small sets made to hold duplicates, exact hits, ties
// at equal distance, cells outside the samples and searches that must grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modules/spatial/square/mod_square.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace square_index_test {

using namespace overlay_parents;

// The interpolation as a plain walk: every sample visited in every pass.
double walk_at(const tq_square_samples& samples, std::size_t k, bool regular, const kel_vector& c, double& radius) {
    const std::size_t n = samples.at.size();
    std::vector<double> distance(n, -1.0);
    std::vector<kel_neighb> candidates;
    double nearest = 1e30;
    std::int64_t nearest_sample = -1;
    std::int64_t hit = -1;
    const auto measure = [&](double r) {
        for (std::size_t i = 0; i < n; ++i) {
            if (distance[i] >= 0) continue;
            const kel_vector& at = samples.at[i];
            if (!(std::fabs(at.x - c.x) < r && std::fabs(at.y - c.y) < r)) continue;
            const double d = std::hypot(at.x - c.x, at.y - c.y);
            distance[i] = d;
            if (std::fabs(d) <= 1e-5) {
                hit = std::int64_t(i);
                return;
            }
            if (d < nearest) {
                nearest = d;
                nearest_sample = std::int64_t(i);
            }
        }
    };
    measure(radius);
    if (hit >= 0) return samples.values[std::size_t(hit)];
    for (std::size_t i = 0; i < n; ++i)
        if (distance[i] >= 0 && distance[i] <= radius) candidates.push_back({std::uint32_t(i), distance[i]});
    while (candidates.size() < k) {
        const double old = radius;
        radius *= 1.25;
        measure(radius);
        if (hit >= 0) return samples.values[std::size_t(hit)];
        for (std::size_t i = 0; i < n; ++i)
            if (distance[i] > old && distance[i] <= radius) candidates.push_back({std::uint32_t(i), distance[i]});
    }
    if (candidates.size() > k)
        std::sort(candidates.begin(), candidates.end(),
                  [](const kel_neighb& a, const kel_neighb& b) { return kel_neighb::compare_distance(a, b) < 0; });
    const double power = regular ? 3.0 : 2.0;
    double weighted = 0, weights = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const double w = 1.0 / std::pow(candidates[j].distance, power);
        weighted += samples.values[candidates[j].sample] * w;
        weights += w;
    }
    double result = weighted / weights;
    if (!regular && nearest_sample >= 0) result = (result + samples.values[std::size_t(nearest_sample)]) / 2;
    if (candidates.size() > 2 * k) radius *= 0.9;
    return result;
}

struct index_case {
    const char* name;
    std::vector<kel_vector> at;       // the samples; values are drawn
    std::vector<kel_vector> centres;  // interpolated in this order, the radius carried
    std::int32_t k;
    bool regular;
    double radius;  // at the first centre
};

std::vector<kel_vector> lattice(double x0, double y0, double x1, double y1, double step) {
    std::vector<kel_vector> out;
    for (double y = y0; y <= y1 + 1e-9; y += step)
        for (double x = x0; x <= x1 + 1e-9; x += step) out.emplace_back(x, y, 0);
    return out;
}

std::vector<kel_vector> scattered(std::mt19937& random, std::size_t n, double extent, std::size_t places) {
    // `places` > 0 draws the samples among so many positions (duplicates).
    std::uniform_real_distribution<double> u(0, extent);
    std::vector<kel_vector> pool;
    for (std::size_t i = 0; i < (places ? places : n); ++i) pool.emplace_back(u(random), u(random), 0);
    if (!places) return pool;
    std::vector<kel_vector> out;
    std::uniform_int_distribution<std::size_t> pick(0, places - 1);
    for (std::size_t i = 0; i < n; ++i) out.push_back(pool[pick(random)]);
    return out;
}

TEST(SquareIndexedInterpolation, GivesWhatTheWalkOverEverySampleGives) {
    std::mt19937 random(121);
    std::vector<kel_vector> spread = scattered(random, 150, 100, 0);
    // Exact hits (within 1e-5) and near misses among the centres.
    std::vector<kel_vector> spread_centres = lattice(-20, -20, 120, 120, 7);
    for (std::size_t i = 0; i < spread.size(); i += 10) {
        spread_centres.emplace_back(spread[i].x + 4e-6, spread[i].y, 0);
        spread_centres.emplace_back(spread[i].x + 2e-5, spread[i].y, 0);
    }
    const std::vector<index_case> cases = {
        // Four or eight samples at the same distance from most centres.
        {"lattice ties", lattice(0, 0, 6, 6, 1), lattice(-2, -2, 8, 8, 0.5), 6, true, 1.0},
        {"lattice ties, large empty spaces", lattice(0, 0, 6, 6, 1), lattice(-2, -2, 8, 8, 0.5), 4, false, 0.3},
        {"duplicates", scattered(random, 60, 20, 9), lattice(-5, -5, 25, 25, 1.5), 5, true, 2.0},
        {"duplicates, large empty spaces", scattered(random, 60, 20, 9), lattice(-5, -5, 25, 25, 1.5), 7, false, 2.0},
        {"scattered, hits and cells far outside", spread, spread_centres, 8, true, 9.0},
        {"scattered, large empty spaces", spread, spread_centres, 3, false, 30.0},
        // The first search finds nothing and grows many times.
        {"empty first search",
         {kel_vector(1000, 1000, 0), kel_vector(1003, 998, 0), kel_vector(-50, 7, 0)},
         lattice(0, 0, 4, 4, 1),
         2,
         true,
         1e-3},
        {"one sample, hit",
         {kel_vector(3, 4, 0)},
         {kel_vector(3, 4 + 1e-6, 0), kel_vector(3 - 9e-6, 4, 0)},
         2,
         true,
         0.5},
        {"two samples at the same place",
         {kel_vector(5, 5, 0), kel_vector(5, 5, 0)},
         lattice(0, 0, 9, 9, 3),
         2,
         false,
         0.2},
    };
    owned_group g;
    auto* module = make_in<tq_mod_square>(g.get());
    ASSERT_TRUE(module);
    module->start();  // a job that may run: no stop requested
    std::uniform_real_distribution<double> value(-100, 1000);
    for (const index_case& t : cases) {
        SCOPED_TRACE(t.name);
        tq_square_settings p;
        p.data_abs = true;
        p.with_interpol = true;
        p.neighb_count = t.k;
        p.is_regular_map = t.regular;
        module->set_settings(p);
        ASSERT_EQ(module->settings().neighb_count, t.k);
        tq_square_samples samples{t.at, {}};
        for (std::size_t i = 0; i < t.at.size(); ++i) samples.values.push_back(value(random));
        const kel_box_index index = tq_square_index_samples(samples);
        double radius = t.radius, walk_radius = t.radius;
        std::size_t grown = 0, hits = 0;
        for (std::size_t j = 0; j < t.centres.size(); ++j) {
            const kel_vector& c = t.centres[j];
            const double before = radius;
            // The one-point form indexes the samples itself.
            const double got = j % 5 == 0 ? module->interpolate_at(samples, c, radius)
                                          : module->interpolate_at(samples, index, c, radius);
            const double want = walk_at(samples, std::size_t(t.k), t.regular, c, walk_radius);
            ASSERT_EQ(got, want) << "centre " << j << " (" << c.x << ", " << c.y << ")";
            ASSERT_EQ(radius, walk_radius) << "centre " << j;
            grown += radius > before;
            hits += std::find(samples.values.begin(), samples.values.end(), got) != samples.values.end();
        }
        // The sets do what they are named for.
        if (std::string(t.name).rfind("one sample", 0) == 0) {
            EXPECT_EQ(hits, t.centres.size());
        }
        if (std::string(t.name) == "empty first search") {
            EXPECT_GT(grown, 0u);
        }
    }
    module->finish(0);
}

}  // namespace square_index_test
