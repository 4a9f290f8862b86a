// What the modules share about matrices over the pairs of an entity list:
// the pairs a matrix names (the walk below), a matrix kept as one number
// per pair (tq_pair_matrix), the cells of a module's matrix by entity rows
// whichever way it is kept (tq_matrix_cells).
//
// The pairs of entities that a matrix names, found from its cells.
//
// Model. A matrix (numeric or of classes) keys each cell by the text of
// the origin's identifier, the character ">" and the destination's
// identifier (kel_make_matrix_key: the key takes the origin's charset, and
// the destination's text is brought into it). The pairs of an entity list
// that a matrix names are those an ordered loop over every origin and
// every destination of the list with an identifier would find by building
// each key and looking it up:
//   - an entity without identifier (entity_key null) takes no part;
//   - an entity paired with itself is a pair ("A>A");
//   - two entities of the same identifier each make their own pairs with
//     the same cell;
//   - an identifier holding ">" is matched wherever the key splits into
//     two identifiers of the list, so "x>y>z" names (x, y>z) and (x>y, z)
//     when the list has all four.
// Instead of the E² keys of that loop, the walk visits the cells once:
// each key is split at each ">" whose two sides are identifiers of the
// list (looked up by their code units in the key's charset), and every
// origin of the first side is paired with every destination of the
// second. With two matrices the one with fewer cells is walked and a pair
// is kept only when the other has the same key. The pairs come out sorted
// by the origin's row in the entity list, then the destination's: the
// order of that loop.
//
// Stop and progress. The poll is called after every 1,024 cells walked
// with the cells walked and the cells to walk (64-bit counts); when it
// answers false the walk ends at once, with what it found so far left in
// the output, unsorted.
//
// Failure. Out of memory ends the walk as a stop does; the output then
// holds what was found.
//
// Threads. The caller's (the worker during a compute; the interface thread
// during a web export): the walk reads the entity list and the matrices
// and changes neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/system/object.h"
#include "engine/module/results_view.h"

class kel_list;
struct kel_hash_entry;
class kel_string;
class kel_vect_object;

// One pair: its two entities with their rows (0-based, in entity-list
// order) and the cell of each matrix given (null for a matrix not given).
// number: the eight bytes of the pair's number (a double, read with
// memcpy), the numeric cell's value or a pair matrix's number; null
// without numbers.
struct tq_matrix_pair {
    std::uint32_t origin_row = 0;
    std::uint32_t destination_row = 0;
    tq_entity origin;
    tq_entity destination;
    const kel_hash_entry* cell = nullptr;
    const kel_hash_entry* class_cell = nullptr;
    const void* number = nullptr;
};

enum class tq_pair_walk { done, stopped, out_of_memory };

// The keys that name a pair: the one kel_make_matrix_key makes of the two
// identifiers (in the origin's charset), or also, for a walk over one
// matrix, that key made of both identifiers brought into code page 1252
// when the table has no key of the first kind for the pair (an own table
// read from a document keeps its keys in code page 1252, whatever the
// charset of the map's identifiers).
enum class tq_pair_keys { made, made_or_code_page_1252 };

// What a walk over keyed matrices tells beside its pairs (set when it is
// done).
struct tq_pair_walk_report {
    // The walked cells that named at least one pair.
    std::uint64_t cells_naming = 0;
    // No pair was named through a key in code page 1252: each pair's cell
    // is under the key its identifiers make.
    bool keys_as_made = true;
};

// Cells walked so far, cells to walk; false stops the walk.
using tq_pair_poll = std::function<bool(std::uint64_t walked, std::uint64_t total)>;

// How many cells the walk visits between two polls.
inline constexpr std::uint32_t tq_pair_poll_interval = 1024;

// The pairs of the entities that both matrices (either may be null; none
// gives no pair) name, into `pairs` (emptied first), and, when asked, what
// the walk tells of them (`report`). See the top of this file.
[[nodiscard]] tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const kel_hash_container* matrix,
                                                const kel_hash_container* class_matrix,
                                                std::vector<tq_matrix_pair>& pairs, const tq_pair_poll& poll = {},
                                                tq_pair_keys keys = tq_pair_keys::made,
                                                tq_pair_walk_report* report = nullptr);

// The value a numeric matrix gives a pair of entities (their rows, from 0).
struct tq_pair_value {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    double value = 0;
};

// The walk above over one numeric matrix, giving each pair's rows and
// number (the cell's double) rather than the pair: into `values` (emptied
// first), in the pairs' order; a stop or a want of memory leaves what was
// found, unsorted.
[[nodiscard]] tq_pair_walk tq_walk_matrix_numbers(const tq_entities_view& entities, const kel_hash_container& matrix,
                                                  std::vector<tq_pair_value>& values, const tq_pair_poll& poll = {});

class tq_pair_matrix;

// The numbers of a module's numeric matrix as a child walks their pairs
// over an entity list: the module's tq_pair_matrix (a distance), read by
// the entities of its own entity list, when the child walks that list; else
// the keyed table (for a pair matrix, made at its first request). The
// keyed table of a distance of n entities holds n² keyed cells of about
// 138 bytes: a child that reads the pairs directly never makes it.
struct tq_pair_numbers {
    const tq_pair_matrix* pairs = nullptr;
    const kel_hash_container* keyed = nullptr;
    // There is a matrix, of one kind or the other.
    explicit operator bool() const { return pairs || keyed; }
    // It has no cell.
    bool empty() const;
};
// The module's numbers for a walk over `entities` (null: none).
[[nodiscard]] tq_pair_numbers tq_pair_numbers_of(const tq_results_view& module, const kel_list* entities);

// The walk above over the numbers of a module and an optional class
// matrix. Numbers of a pair matrix are read by entities: without a class
// matrix every two rows of the list with identifiers make a pair, in row
// order (the pairs of the keyed walk over the pair matrix's keyed table,
// but that the number of a pair is always its own two entities': the
// table's keys of two pairs may meet, as "x>y>z" for (x, y>z) and
// (x>y, z)); with a class matrix its cells are walked and each pair takes
// its two entities' number. The poll counts the pairs of rows, or the
// class cells, walked.
[[nodiscard]] tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const tq_pair_numbers& numbers,
                                                const kel_hash_container* class_matrix,
                                                std::vector<tq_matrix_pair>& pairs, const tq_pair_poll& poll = {});

// An entity an arrow can start or end at: a closed polygon or a point.
bool tq_pair_end_drawable(const kel_vect_object* object);

// The name of the pair's arrow, "A => B": each entity's name, else its
// identifier (nothing for one that has neither); false when memory runs
// out.
[[nodiscard]] bool tq_pair_name(const kel_vect_object* origin, const kel_vect_object* destination, kel_string& out);

// ==================================================================== one number per pair

// A numeric matrix between the entities of a list that reads the same both
// ways (a distance), kept as plain numbers: one double per unordered pair
// of members and one number for every member with itself, 4 bytes an
// ordered pair.
//
// Members. The entities whose head object has an identifier (entity_key),
// in the order of the list when the matrix was made; member k is the k-th
// of them. The cell of members
// i and j (i != j) is kept once, in the strict lower triangle row by row.
//
// Keys. A child that reads the matrix by pair keys ("idA>idB",
// kel_make_matrix_key) gets make_keyed's table: the cell of every ordered
// pair of members entered in member order, so that of members with the
// same identifier (text and charset) the later one's cells stay, as in any
// table filled in that order. at answers what that table holds under the
// identifiers of two entities, without the table.
//
// Entities, not rows. The data sheet may reorder the entity list after the
// compute (each entity keeping its map position), and the list is often
// its parent's: the matrix finds an entity by its map position as the
// compute saw it (4 bytes per position of the map), never by its row, so
// that a pair read after a sort still gets its own two entities' number.
//
// Failure. The constructor throws std::bad_alloc; make_keyed answers null
// when memory runs out.
//
// Threads. Filled by its module's compute on the worker; read by the
// module's children there, and by its sheet on the interface thread
// between commands.
class tq_pair_matrix {
public:
    // The members of the entities, every cell not yet set.
    tq_pair_matrix(const tq_entities_view& entities, double diagonal);

    std::uint32_t member_count() const { return static_cast<std::uint32_t>(members_.size()); }
    // The head object of member k.
    const kel_vect_object* member(std::uint32_t k) const { return members_[k]; }
    // The cell of two different members.
    double& cell(std::uint32_t i, std::uint32_t j) { return cells_[slot(i, j)]; }
    // The number of every member with itself.
    double* diagonal() { return &diagonal_; }
    const double* diagonal() const { return &diagonal_; }
    // The cell the keyed table holds under the identifiers of the two
    // entities, found by their map positions; null when either has no
    // identifier or was no entity of the list the matrix was made over.
    const double* at(tq_entity a, tq_entity b) const;
    // A new table of every ordered pair's cell under its pair key (8-byte
    // items, sized for member_count()^2 keys); the caller owns it. Null
    // when memory runs out.
    [[nodiscard]] kel_hash_container* make_keyed() const;

private:
    static std::size_t slot(std::uint32_t i, std::uint32_t j) {
        if (i < j) std::swap(i, j);
        return std::size_t(i) * (i - 1) / 2 + j;
    }

    struct cells_free {
        void operator()(double* cells) const;
    };

    // The member of a map position (index position - 1).
    std::int32_t member_at(tq_map_position position) const {
        return position.names_object() && position.index() < position_member_.size()
                   ? position_member_[position.index()]
                   : -1;
    }

    std::vector<const kel_vect_object*> members_;
    // Per map position (index position - 1), the member whose cells the
    // keys of its entity's identifier find (the last member of that
    // identifier); -1 for a position of no entity with an identifier.
    std::vector<std::int32_t> position_member_;
    // From 2 MiB on, on pages of 2 MiB where the system gives them (one
    // page fault where there would be 512).
    std::unique_ptr<double[], cells_free> cells_;
    double diagonal_;
};

// The cells of a module's numeric matrix between the entities of its
// list, whichever way the module keeps them: a tq_pair_matrix read
// directly (by the entities' map positions), a keyed table through the
// pair keys of the entities' identifiers.
//
// Failure. at throws std::bad_alloc when a key cannot be made.
//
// Threads. Those of the module's results (results_view.h).
class tq_matrix_cells {
public:
    explicit tq_matrix_cells(const tq_results_view& module);

    // The module has no matrix, or one without a cell.
    bool empty() const;
    // How many cells a keyed table of the matrix holds (at least).
    std::uint64_t count() const;
    // The cell of the two entities of the module's list, as the keys of
    // their identifiers find it; null when there is none.
    const double* at(tq_entity a, tq_entity b) const;

private:
    const tq_pair_matrix* pairs_ = nullptr;
    const kel_hash_container* table_ = nullptr;
};
