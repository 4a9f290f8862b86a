// What the measure modules share: length and surface, flying distance,
// minimum distance and matrix operations.
//
// Numbers by map position. A module whose result is a number per entity
// (length, surface, minimum distance) keeps its values and unavailable
// flags in map order, one item per object of the map it passes on; all
// objects of one identifier get the value of their entity, and the sheet
// row of an entity shows the item at its head object's map position. An
// object without identifier (or with an empty one) has no value. The
// minimum and maximum index are the first map positions of the smallest
// and largest value (-1 when no object has a value).
//
// Matrices. A module whose result is a numeric matrix (flying distance,
// matrix operations) has its cells "idA>idB" (kel_make_matrix_key): the
// flying distance keeps them as one number per pair (tq_pair_matrix,
// engine/module/matrix_pairs.h), from which a child that reads them by key
// gets the keyed table; the matrix operations keep a keyed table. Its
// sheet access (get_row_count, get_value) follows tq_mod_gen's matrix
// rows: n x n rows for n entities, in entity-list order, row (A - 1) x n +
// B the cell A>B (its own sheet never reorders them; the entity list is
// the parent's, whose sheet may: a row then shows the pair of the entities
// now at rows A and B, its cell found by those entities, not by where the
// compute saw them). The module has a data sheet of its own
// (tq_mod_gen::show_matrix_in_sheet): the key column names each row's pair
// ("idA>idB"), the module's cells beside it, then the matrix columns of
// the modules below it; so the sheet's text reads back into a data module
// as the matrix. A matrix of n x n cells is
// refused before it is filled when n x n does not fit in a hash table or
// its cells would not fit in the memory of the machine
// ("err_matrix_too_large", naming n); a cell that cannot be had while
// filling fails the run with the same message.
//
// Progress and stop. The runs count their steps against a total fixed
// before they start (1,000,000 when it is 0) and read the stop request
// between steps; a stop fails the run without a message and keeps
// nothing.
#pragma once

#include <cstdint>
#include <span>

#include "engine/module/app_module.h"
#include "engine/module/matrix_pairs.h"

class kel_data_tree;
struct tq_spatial_entities;

// The "take_centroid" key of a parameter tree into the flag when the key is
// there and boolean; the flag stays as it is otherwise.
void tq_load_take_centroid(const kel_data_tree* tree, bool& take_centroid);

// A module whose numbers lie by map position.
class tq_mod_position_values : public tq_mod_gen {
public:
    explicit tq_mod_position_values(dg_mod_group* group);

    // The value of the entity at the sheet row (from 1): the item at its
    // head object's map position; null without entity list, outside the
    // rows, outside the map or where the flag is raised.
    const void* get_value(std::uint32_t row) override;

protected:
    // Takes the parent's map and entity list (borrowed) and makes the
    // owned values and flags, one item per object, every flag raised.
    // False when memory runs out (nothing kept then).
    [[nodiscard]] bool start_values(const tq_results_view& parent, std::uint32_t objects);
    // Gives each object of an entity that has a result (found[e] true) its
    // entity's value and a clear flag, and moves the minimum and maximum
    // index; one step per object. False when a stop was requested.
    bool write_by_position(const tq_spatial_entities& groups, std::span<const double> results,
                           std::span<const std::uint8_t> found);
    // Counts one step; false when a stop is requested.
    bool step();
    // Counts that many steps at once; false when a stop is requested.
    bool advance(std::uint64_t steps);
    void set_total(double steps) {
        total_ = steps > 0 ? steps : 1e6;
        done_ = 0;
    }

private:
    double total_ = 1e6;
    std::uint64_t done_ = 0;
};

// A module whose result is a numeric matrix shown n x n in a sheet of its
// own.
class tq_mod_matrix_values : public tq_mod_gen {
public:
    explicit tq_mod_matrix_values(dg_mod_group* group);

    // n x n for n entities, 0 without entity list.
    std::uint32_t get_row_count() override;
    // The cell row r shows (see tq_mod_gen's matrix rows), from the pairs
    // or the keyed table, whichever the module keeps.
    const void* get_value(std::uint32_t row) override;

protected:
    // A new owned keyed matrix of 8-byte cells expecting `cells` cells:
    // false with "err_matrix_too_large" naming n when that many cells
    // cannot be held, or memory runs out.
    [[nodiscard]] bool start_matrix(std::uint64_t cells, std::uint32_t n);
    // The owned pairs of the entities (output_pairs), the diagonal 0 and
    // the smallest and largest cell that diagonal: false with
    // "err_matrix_too_large" naming n when the keys of every pair of
    // members would not fit in a hash table, the pairs not in memory, or
    // memory runs out.
    [[nodiscard]] bool start_pairs(const tq_entities_view& entities, std::uint32_t n);
    // Sets the cell of the two identifiers to the value and moves the
    // minimum and maximum cell (strict comparisons, from 1e30 and -1e30).
    // False with "err_matrix_too_large" naming n when the cell cannot be
    // had.
    [[nodiscard]] bool set_cell(const kel_string* row_id, const kel_string* column_id, double value, std::uint32_t n);
    double smallest = 1e30;
    double largest = -1e30;
};
