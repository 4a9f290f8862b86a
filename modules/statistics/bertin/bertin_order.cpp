/*
 * Keeps a matrix's column ids, line permutation and group boundaries usable while its entities and
 * inputs change. Saved lines enter through load_line_order, which tolerates defective entries, and
 * synchronise then repairs them against the current inputs. line_order and line_inverse form a
 * pair: whoever changes one must change the other, because line_order_valid rejects a mismatch and
 * synchronise answers that with a full reset.
 */
#include "modules/statistics/bertin/bertin_order.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

void tq_bertin_order::load_line_order(const std::vector<std::int32_t>& values) {
    const auto n = static_cast<std::int32_t>(values.size());
    line_order.assign(values.size(), -1);
    line_inverse.assign(values.size(), -1);
    // Values {1, 1} give line_order {1, 1} and line_inverse {-1, 1}: a repeat passes here and is
    // left for line_order_valid to reject.
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t v = values[std::size_t(k)];
        if (v >= 0 && v < n) {
            line_order[std::size_t(k)] = v;
            line_inverse[std::size_t(v)] = k;
        }
    }
}

void tq_bertin_order::natural_line_order(std::uint32_t n) {
    line_order.resize(n);
    line_inverse.resize(n);
    std::iota(line_order.begin(), line_order.end(), 0);
    std::iota(line_inverse.begin(), line_inverse.end(), 0);
}

void tq_bertin_order::make_thresholds_non_decreasing() {
    // Each step compares with the entry already raised, so a high value carries on: {4, 2, 3, 7}
    // becomes {4, 4, 4, 7}.
    for (std::size_t k = 1; k < thresholds.size(); ++k) thresholds[k] = std::max(thresholds[k], thresholds[k - 1]);
}

bool tq_bertin_order::line_order_valid() const {
    const std::size_t n = line_order.size();
    if (line_inverse.size() != n) return false;
    std::vector<bool> seen(n, false);
    for (std::size_t p = 0; p < n; ++p) {
        const std::int32_t v = line_order[p];
        // The range test must come first, since v then indexes seen and line_inverse.
        if (v < 0 || std::size_t(v) >= n || seen[std::size_t(v)]) return false;
        seen[std::size_t(v)] = true;
        if (line_inverse[std::size_t(v)] != static_cast<std::int32_t>(p)) return false;
    }
    return true;
}

void tq_bertin_order::synchronise(const std::vector<std::string>& entity_ids, std::uint32_t inputs) {
    // Columns: ids still present, each once, in their order; then the new
    // ones in entity order.
    const std::unordered_set<std::string> present(entity_ids.begin(), entity_ids.end());
    std::unordered_set<std::string> kept;
    std::vector<std::string> columns;
    columns.reserve(entity_ids.size());
    // insert copies the id into kept before the move empties it; column_ids is replaced below, so
    // the moved-out strings are not read again.
    for (std::string& id : column_ids)
        if (!id.empty() && present.count(id) && kept.insert(id).second) columns.push_back(std::move(id));
    for (const std::string& id : entity_ids)
        if (!id.empty() && kept.insert(id).second) columns.push_back(id);
    column_ids = std::move(columns);

    std::unordered_map<std::string, std::int32_t> position_of;
    for (std::size_t j = 0; j < column_ids.size(); ++j)
        position_of.emplace(column_ids[j], static_cast<std::int32_t>(j));
    position_to_entity.assign(column_ids.size(), -1);
    entity_to_position.assign(entity_ids.size(), -1);
    for (std::size_t i = 0; i < entity_ids.size(); ++i) {
        if (entity_ids[i].empty()) continue;
        // at finds every id here, because each non-empty entity id was placed in column_ids above.
        const std::int32_t j = position_of.at(entity_ids[i]);
        // An id borne by two entities: the column shows the first.
        if (position_to_entity[std::size_t(j)] < 0) position_to_entity[std::size_t(j)] = static_cast<std::int32_t>(i);
        entity_to_position[i] = j;
    }

    // Lines: fewer inputs keep the entries that still name one, in order.
    const std::uint32_t n = line_count();
    // Order {2, 1, 0} with 2 inputs becomes {1, 0}. Display positions shift, so the inverse is
    // rebuilt from scratch.
    if (inputs < n) {
        std::vector<std::int32_t> order;
        for (const std::int32_t v : line_order)
            if (v >= 0 && static_cast<std::uint32_t>(v) < inputs) order.push_back(v);
        line_order = std::move(order);
        line_inverse.assign(line_order.size(), -1);
        for (std::size_t p = 0; p < line_order.size(); ++p)
            if (static_cast<std::uint32_t>(line_order[p]) < line_inverse.size())
                line_inverse[std::size_t(line_order[p])] = static_cast<std::int32_t>(p);
    }
    const std::size_t before = line_order.size();
    line_order.resize(inputs, -1);
    line_inverse.resize(inputs, -1);
    // Added inputs go last, each under its own index; a clash with an earlier entry fails the
    // check below.
    for (std::size_t p = before; p < inputs; ++p) {
        line_order[p] = static_cast<std::int32_t>(p);
        line_inverse[p] = static_cast<std::int32_t>(p);
    }
    if (!line_order_valid()) {
        natural_line_order(inputs);
        return;
    }

    const auto columns_count = static_cast<std::int32_t>(column_count());
    // A single boundary at the right edge puts all columns in group 1. With 5 columns, {2, 7} is
    // clamped to {2, 5}.
    if (thresholds.empty()) thresholds.push_back(columns_count);
    for (std::int32_t& t : thresholds) t = std::clamp(t, 0, columns_count);
}

std::int32_t tq_bertin_order::group_of_position(std::uint32_t position) const {
    std::int32_t j = 1;
    // With thresholds {2, 5}, position 1 is in group 1, position 2 in group 2 and position 5 in
    // group 3. The 64-bit cast avoids comparing signed with unsigned.
    while (static_cast<std::size_t>(j) <= thresholds.size() &&
           static_cast<std::int64_t>(position) >= thresholds[std::size_t(j - 1)])
        ++j;
    return j;
}
