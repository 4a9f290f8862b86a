// What a candidate site gathers on the grid of a potential analysis
// (modules/spatial/potential/potential_grid.h): the sums of the inputs'
// cell values within a radius of the site, and the radius at which one
// input's sum reaches an objective. No window and no module: the
// site-location simulation runs these for each of its sites.
//
// Inputs are named by their block in the grid (from 0, the potential
// analysis' input order). A cell counts for an input when the input has a
// value there (flag 0) and the cell's centre (the centre of its square) lies
// strictly nearer than the radius to the site; distances are Euclidean in
// map units.
//
// Failures. The sums never fail: an input outside the grid sums to 0. An
// objective that cannot be used (no such input, or a total that is not a
// positive number: a total of 0 would make the first estimate infinite)
// gives no radius, and the caller falls back to the fixed distance.
// Neither function keeps anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "modules/spatial/potential/potential_grid.h"

// The inputs whose values can be added up: absolute data and data for the
// simulation only, without a value below 0 in the grid; in input order.
// `types` gives each input's role, in input order.
std::vector<std::uint32_t> summable_inputs(const tq_potential_grid& grid, std::span<const tq_agbef_type> types);

// For each input of `inputs`, in order, the sum of its available values
// over the cells whose centre lies at a distance strictly below `radius`
// from `site`.
std::vector<double> sums_within_radius(const tq_potential_grid& grid, const kel_vector& site, double radius,
                                       std::span<const std::uint32_t> inputs);

// The extent the objective search spans: the width and height of the
// bounds of the potential analysis' drawing.
struct tq_siting_extent {
    double width = 0;
    double height = 0;
};

// The radius around `site` within which input `input` gathers `objective`.
// The search starts from the radius of a disc that would hold the
// objective if the input's total T were spread evenly over the extent,
// sqrt(W x H x objective / (pi x T)) (0 for an objective not above 0), with
// the interval [0, max(W, H) / 2]; it then halves the interval towards the
// objective until it is no wider than `precision`: a probe whose sum
// reaches the objective narrows from above, one below it from below. An
// estimate beyond the interval whose sum stays below the objective ends
// the search halfway between the estimate and the interval's top. Empty
// for an input outside the grid or a total (or objective) that is not a
// finite number, or a total not above 0.
inline constexpr double tq_siting_precision = 0.00001;
[[nodiscard]] std::optional<double> objective_radius(const tq_potential_grid& grid, const kel_vector& site,
                                                     double objective, std::uint32_t input,
                                                     const tq_siting_extent& extent);
