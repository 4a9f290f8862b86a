#include "modules/spatial/siting/site_sums.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/objects/vrect.h"

std::vector<std::uint32_t> summable_inputs(const tq_potential_grid& grid, std::span<const tq_agbef_type> types) {
    std::vector<std::uint32_t> out;
    const std::span<const std::uint8_t> negative = grid.negative();
    const std::uint32_t n = std::min<std::uint32_t>(grid.input_count(), static_cast<std::uint32_t>(types.size()));
    for (std::uint32_t j = 0; j < n; ++j) {
        if (types[j] != tq_agbef_type::absolute && types[j] != tq_agbef_type::simulation) continue;
        if (j < negative.size() && negative[j] != 0) continue;
        out.push_back(j);
    }
    return out;
}

namespace {

// The distance from the site to the centre of the cell's square.
double centre_distance(const kel_vrect& cell, const kel_vector& site) {
    return std::hypot((cell.bounds.min.x + cell.bounds.max.x) / 2 - site.x,
                      (cell.bounds.min.y + cell.bounds.max.y) / 2 - site.y);
}

// The cells where one input has a value: their distance to the site and
// that value, in slot order.
struct site_cell {
    double distance;
    double value;
};

}  // namespace

std::vector<double> sums_within_radius(const tq_potential_grid& grid, const kel_vector& site, double radius,
                                       std::span<const std::uint32_t> inputs) {
    std::vector<double> sums(inputs.size(), 0.0);
    if (!(radius > 0)) return sums;
    for (std::uint32_t k = 0; k < grid.cell_count(); ++k) {
        const kel_vrect* cell = grid.cell_at(k);
        if (!cell) continue;
        const double dx = (cell->bounds.min.x + cell->bounds.max.x) / 2 - site.x;
        const double dy = (cell->bounds.min.y + cell->bounds.max.y) / 2 - site.y;
        if (std::fabs(dx) >= radius || std::fabs(dy) >= radius) continue;
        if (!(centre_distance(*cell, site) < radius)) continue;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::uint32_t j = inputs[i];
            if (j >= grid.input_count()) continue;
            if (grid.flags_of(j)[k] != 0) continue;
            sums[i] += grid.values_of(j)[k];
        }
    }
    return sums;
}

std::optional<double> objective_radius(const tq_potential_grid& grid, const kel_vector& site, double objective,
                                       std::uint32_t input, const tq_siting_extent& extent) {
    if (input >= grid.input_count() || input >= grid.total().size()) return std::nullopt;
    const double total = grid.total()[input];
    if (!std::isfinite(total) || !(total > 0) || !std::isfinite(objective)) return std::nullopt;
    const double w = extent.width, h = extent.height;
    double r = objective > 0 ? std::sqrt(w * h * objective / (std::numbers::pi * total)) : 0.0;
    if (!std::isfinite(r)) return std::nullopt;
    double lo = 0;
    double hi = std::max(w / 2, h / 2);
    // Every probe sums the same cells at another radius: their distances
    // are taken once. The sum of a probe adds the values in slot order, as
    // sums_within_radius does, so that both give the same number.
    std::vector<site_cell> cells;
    const std::span<const double> values = grid.values_of(input);
    const std::span<const std::uint8_t> flags = grid.flags_of(input);
    const std::size_t slots = std::min({std::size_t(grid.cell_count()), values.size(), flags.size()});
    for (std::uint32_t k = 0; k < slots; ++k) {
        const kel_vrect* cell = grid.cell_at(k);
        if (cell && flags[k] == 0) cells.push_back({centre_distance(*cell, site), values[k]});
    }
    while (hi - lo > tq_siting_precision) {
        double v = 0;
        for (const site_cell& c : cells) v += c.distance < r ? c.value : 0.0;
        if (v >= objective) {
            hi = r;
            r = lo + (r - lo) / 2;
            // No later probe lies beyond hi: the cells at hi or beyond
            // count no more (the others keep their order).
            std::erase_if(cells, [hi](const site_cell& c) { return !(c.distance < hi); });
        } else {
            lo = r;
            r = r + (hi - r) / 2;
        }
    }
    return r;
}
