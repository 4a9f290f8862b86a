// The orders a Bertin matrix keeps between two runs: the entity ids in
// column order (left to right), the line order (for each display line, the
// index of the input shown there, inputs in parent order) with its inverse,
// and the group boundaries (thresholds) as column positions: a boundary t
// separates positions t - 1 and t; t = column count is the right edge.
//
// synchronise brings the orders in line with the inputs of a run: ids that
// no entity has any more are dropped (a repeated id is kept once, at its
// first place), new ids are appended in entity order, the position maps are
// rebuilt, the line order is compacted or extended to the input count, and
// an order that is no permutation (a repeated or unset entry, -1) is reset
// to the natural order, in which case the thresholds are left as they are
// for that run. Entities without an id get no column (position -1).
// Nothing here fails; the state stays consistent after every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tq_bertin_order {
    std::vector<std::string> column_ids;
    std::vector<std::int32_t> line_order;
    std::vector<std::int32_t> line_inverse;
    std::vector<std::int32_t> thresholds;
    // Rebuilt by synchronise: the entity (0-based, list order) at each column
    // position, and the position of each entity (-1 without an id).
    std::vector<std::int32_t> position_to_entity;
    std::vector<std::int32_t> entity_to_position;

    std::uint32_t line_count() const { return static_cast<std::uint32_t>(line_order.size()); }
    std::uint32_t column_count() const { return static_cast<std::uint32_t>(column_ids.size()); }

    // The saved line order: n entries, each set where 0 <= v < n (else left
    // at -1, which synchronise resets).
    void load_line_order(const std::vector<std::int32_t>& values);
    void natural_line_order(std::uint32_t n);
    // Raises every entry below the one before it.
    void make_thresholds_non_decreasing();
    // True when the line order is a permutation of 0..n-1 with its inverse.
    [[nodiscard]] bool line_order_valid() const;

    void synchronise(const std::vector<std::string>& entity_ids, std::uint32_t inputs);

    // The group (1 .. thresholds + 1) of a column position.
    [[nodiscard]] std::int32_t group_of_position(std::uint32_t position) const;
};
