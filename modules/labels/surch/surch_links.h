// What the sea urchins' drawing and web export share: the entities of a
// map by identifier, and the walk over the rows of a link table whose two
// identifiers both name entities.
//
// Identifiers are keyed by their characters as UTF-8, so that a table read
// in one charset matches a map read in another; case and blanks count.
// Among entities sharing an identifier the last one of the list is kept.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/containers/array_set.h"
#include "base/containers/hash_table.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_object.h"

class tq_link_ids {
public:
    // The entities that have an identifier. False when memory runs out or
    // the stop check answers true (it is asked every 4096 entities).
    template <class Stop>
    [[nodiscard]] bool build(const tq_entities_view& entities, Stop&& stop) {
        try {
            by_id_.clear();
            by_id_.reserve(kel_next_power_of_two(static_cast<std::uint32_t>(entities.size())));
            std::uint32_t seen = 0;
            for (const tq_entity entity : entities) {
                if ((++seen & 4095u) == 0 && stop()) return false;
                const kel_gid* id = entity.head ? entity.head->get_id() : nullptr;
                if (!id || !id->text) continue;
                by_id_.insert_or_assign(id->text->to_utf8(), entity);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // The entity of the identifier; null when none has it.
    const tq_entity* find(const kel_string* id) const {
        if (!id) return nullptr;
        const auto found = by_id_.find(id->to_utf8());
        return found == by_id_.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<std::string, tq_entity> by_id_;
};

// One row of a link table whose cells were both read and whose
// identifiers both name entities.
struct tq_link_row {
    std::uint32_t row = 0;
    const kel_string* origin_id = nullptr;
    const kel_string* destination_id = nullptr;
    const tq_entity* origin = nullptr;
    const tq_entity* destination = nullptr;
    bool same_entity() const { return origin->position == destination->position; }
};

// The number of rows of the table: the values of its first column.
inline std::uint32_t tq_link_row_count(const kel_array_set* table) {
    const kel_array* first = table ? table->column(1) : nullptr;
    return first ? first->count() : 0;
}

// Calls f(row) for every such row in table order; stops and answers false
// as soon as f answers false.
template <class F>
bool tq_for_each_link(const kel_array_set* table, const kel_array_set* states, const tq_link_ids& ids, F&& f) {
    const std::uint32_t rows = tq_link_row_count(table);
    for (std::uint32_t i = 1; i <= rows; ++i) {
        tq_link_row link;
        link.row = i;
        link.origin_id = table->get_string(i, 1);
        link.destination_id = table->get_string(i, 2);
        const bool read = link.origin_id && link.destination_id &&
                          (!states || (states->get_char(i, 1) == 0 && states->get_char(i, 2) == 0));
        if (read) {
            link.origin = ids.find(link.origin_id);
            link.destination = ids.find(link.destination_id);
        }
        if (!f(link)) return false;
    }
    return true;
}
