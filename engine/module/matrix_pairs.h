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
#include <vector>

#include "engine/module/results_view.h"

struct kel_hash_entry;
class kel_string;
class kel_vect_object;

// One pair: its two entities with their rows (0-based, in entity-list
// order) and the cell of each matrix given (null for a matrix not given).
struct tq_matrix_pair {
    std::uint32_t origin_row = 0;
    std::uint32_t destination_row = 0;
    tq_entity origin;
    tq_entity destination;
    const kel_hash_entry* cell = nullptr;
    const kel_hash_entry* class_cell = nullptr;
};

enum class tq_pair_walk { done, stopped, out_of_memory };

// Cells walked so far, cells to walk; false stops the walk.
using tq_pair_poll = std::function<bool(std::uint64_t walked, std::uint64_t total)>;

// How many cells the walk visits between two polls.
inline constexpr std::uint32_t tq_pair_poll_interval = 1024;

// The pairs of the entities that both matrices (either may be null; none
// gives no pair) name, into `pairs` (emptied first). See the top of this
// file.
[[nodiscard]] tq_pair_walk tq_walk_matrix_pairs(const tq_entities_view& entities, const kel_hash_container* matrix,
                                                const kel_hash_container* class_matrix,
                                                std::vector<tq_matrix_pair>& pairs, const tq_pair_poll& poll = {});

// An entity an arrow can start or end at: a closed polygon or a point.
bool tq_pair_end_drawable(const kel_vect_object* object);

// The name of the pair's arrow, "A => B": each entity's name, else its
// identifier (nothing for one that has neither); false when memory runs
// out.
[[nodiscard]] bool tq_pair_name(const kel_vect_object* origin, const kel_vect_object* destination, kel_string& out);
