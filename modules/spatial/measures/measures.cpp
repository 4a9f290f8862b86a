/*
 * Common ground for modules that produce one value for each map object or one value for each pair
 * of entities. For map positions, start_values makes arrays with everything marked unavailable,
 * then write_by_position spreads entity results over the objects and notes the extremes. For
 * pairs, start_matrix or start_pairs checks the size against limits and physical memory before
 * allocating; set_cell then fills the keyed matrix. step and advance share one counter that drives
 * the progress figure and report a stop request by returning false.
 */
#include "modules/spatial/measures/measures.h"

#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "base/containers/hash_container.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_list.h"
#include "modules/spatial/spatial_rules.h"

// A missing child, or one of another type, leaves the caller's value as it was, so the caller sets
// the default first.
void tq_load_take_centroid(const kel_data_tree* tree, bool& take_centroid) {
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "take_centroid", kel_dt_boolean))
        take_centroid = c->get_boolean() != 0;
}

// ==================================================================== by map position

tq_mod_position_values::tq_mod_position_values(dg_mod_group* group) : tq_mod_gen(group) {
    map_owned = false;
    values_owned = unavailable_owned = true;
    value_type = dg_code(dg_data_type::numeric);
}

const void* tq_mod_position_values::get_value(std::uint32_t row) { return sheet_value(row); }

bool tq_mod_position_values::start_values(const tq_results_view& parent, std::uint32_t objects) {
    pass_on_map(parent);
    output_values = new_array<double>(objects);
    output_unavailable = new_array<std::uint8_t>(objects);
    // Null arrays are an error only when there are objects; an empty map succeeds with counts of
    // 0.
    if (objects > 0 && (!output_values || !output_unavailable)) {
        clear_results();
        return false;
    }
    value_count = unavailable_count = objects;
    for (std::uint32_t i = 0; i < objects; ++i) output_unavailable[i] = 1;
    return true;
}

// Every part of an entity gets the entity's value. With entities {0, 0, 1} and results {4, 7},
// positions 1 and 2 hold 4 and position 3 holds 7; the minimum index is 1 and the maximum 3, since
// a tie keeps the first position. Objects with a negative entity or nothing found stay
// unavailable, and both indexes stay -1 if no value is written.
bool tq_mod_position_values::write_by_position(const tq_spatial_entities& groups, std::span<const double> results,
                                               std::span<const std::uint8_t> found) {
    double low = 1e30, high = -1e30;
    minimum_index = maximum_index = -1;
    for (std::size_t k = 0; k < groups.objects.size() && k < value_count; ++k) {
        const std::int32_t e = groups.entity[k];
        if (e >= 0 && found[std::size_t(e)]) {
            const double v = results[std::size_t(e)];
            output_values[k] = v;
            output_unavailable[k] = 0;
            if (v < low) {
                low = v;
                minimum_index = std::int32_t(k + 1);
            }
            if (v > high) {
                high = v;
                maximum_index = std::int32_t(k + 1);
            }
        }
        if (!step()) return false;
    }
    return true;
}

bool tq_mod_position_values::step() {
    ++done_;
    // Updates progress on every 256th step only, while the stop request is checked on each one.
    if ((done_ & 255) == 0) progress = double(done_) / total_ * 100.0;
    return !is_stop_requested();
}

bool tq_mod_position_values::advance(std::uint64_t steps) {
    done_ += steps;
    // A jump can pass over a multiple of 256, so progress is set on every call.
    progress = double(done_) / total_ * 100.0;
    return !is_stop_requested();
}

// ==================================================================== matrices

namespace {

// What one cell of an n x n matrix costs at least: its entry, its block,
// its bucket and the copy of a key of two short identifiers.
constexpr std::uint64_t cell_bytes = sizeof(kel_hash_entry) + sizeof(double) + sizeof(void*) + 16;

std::uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    // If sysconf cannot tell, the largest number is returned and the memory test refuses nothing.
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size)
                                 : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

tq_mod_matrix_values::tq_mod_matrix_values(dg_mod_group* group) : tq_mod_gen(group) {
    map_owned = false;
    matrix_owned = true;
    value_type = dg_code(dg_data_type::numeric_matrix);
    // The matrix has a sheet of its own, n x n rows in pair order.
    show_matrix_in_sheet(true, false);
}

std::uint32_t tq_mod_matrix_values::get_row_count() { return matrix_row_count(); }

const void* tq_mod_matrix_values::get_value(std::uint32_t row) { return matrix_sheet_cell(row); }

bool tq_mod_matrix_values::start_matrix(std::uint64_t cells, std::uint32_t n) {
    smallest = 1e30;
    largest = -1e30;
    // The first test also keeps the product in the second from overflowing and makes the later
    // cast to 32 bits lossless. For n x n cells, n = 46340 passes it and 46341 does not.
    if (cells >= 0x80000000u || cells * cell_bytes > physical_memory()) {
        add_error("err_matrix_too_large", n);
        return false;
    }
    output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 100u);
    if (!output_matrix || !output_matrix->rehash(kel_next_power_of_two(std::uint32_t(cells)))) {
        add_error("err_matrix_too_large", n);
        return false;
    }
    return true;
}

bool tq_mod_matrix_values::start_pairs(const tq_entities_view& entities, std::uint32_t n) {
    smallest = 1e30;
    largest = -1e30;
    std::uint64_t members = 0;
    // Only entities whose head has a key count. 1000 of them make 499,500 pairs, or 3,996,000
    // bytes of doubles.
    for (const tq_entity e : entities) members += e.head && e.head->entity_key() ? 1 : 0;
    // A child may read every pair by key: the keys must fit in a table.
    const std::uint64_t bytes = members * (members > 0 ? members - 1 : 0) / 2 * sizeof(double);
    if (members * members >= 0x80000000u || bytes > physical_memory()) {
        add_error("err_matrix_too_large", n);
        return false;
    }
    try {
        output_pairs = std::make_unique<tq_pair_matrix>(entities, 0.0);
    } catch (const std::bad_alloc&) {
        add_error("err_matrix_too_large", n);
        return false;
    }
    if (members > 0) {
        // The pairs start at 0.0, so both extremes start there too, on the diagonal cell.
        smallest = largest = 0.0;
        minimum_cell = maximum_cell = output_pairs->diagonal();
    }
    return true;
}

// Needs a successful start_matrix first, because output_matrix is used unchecked. The extremes
// point into the matrix's own cells rather than at copies, so they are good only as long as it is;
// on a tie the earlier cell stays.
bool tq_mod_matrix_values::set_cell(const kel_string* row_id, const kel_string* column_id, double value,
                                    std::uint32_t n) {
    kel_owned<kel_string> key(kel_make_matrix_key(row_id, column_id));
    kel_hash_entry* cell = key ? output_matrix->insert_object_key(key.get(), nullptr) : nullptr;
    if (!cell) {
        add_error("err_matrix_too_large", n);
        return false;
    }
    std::memcpy(cell->value, &value, sizeof value);
    if (value < smallest) {
        smallest = value;
        minimum_cell = cell->value;
    }
    if (value > largest) {
        largest = value;
        maximum_cell = cell->value;
    }
    return true;
}
