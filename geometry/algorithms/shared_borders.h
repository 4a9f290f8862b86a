// Shared vertices and shared borders of closed polygons: which vertices of
// two outlines (or of one outline with itself) coincide, which runs of
// coinciding vertices form the borders two zones share, and whether one
// outline holds most of the vertices of another. Polygon merging, border
// smoothing and the adjacency of map zones (two zones are neighbours when
// their outlines share vertices; the number of shared vertices serves as
// the weight of the link) are built on these three functions.
//
// Vertices. Indices are 0-based. A closed polygon of `count` points has
// count - 1 distinct vertices, 0 to count - 2; point count - 1 is the
// closing copy of vertex 0 and is never searched. The order is cyclic:
// count - 2 and 0 are neighbours.
//
// Tolerance scale. A function takes a scale s rather than a distance: two
// points coincide when their distance is at most |s| x 1e-10, or, in exact
// mode, when x, y and z are all equal. For a whole map pass the width plus
// the height of its box; for agreement to 10^-p of the extent pass
// 10^(10 - p) x (width + height). A scale of 0 behaves as exact mode.
//
// Index lists. A pair list is two lists used in parallel: entry k of the
// first and entry k of the second form one pair. Each function comes in two
// forms: one over kel_list (the vertex index stored in the node's data
// word, see kel_index_to_word) and one over kel_vertex_pairs (two vectors).
// The caller creates and empties the lists; the functions only append, and
// what was appended before a failure code stays.
//
// Pairs from find_shared_vertices: (vertex of a, vertex of b), at most one
// pair per vertex of a, in increasing order of the vertex of a.
//
// Borders from find_shared_borders: two entries per border, (first, last),
// in both lists: entries 2k and 2k + 1 of the first list are the border's
// ends on a, the same entries of the second list its ends on b. Each pair of
// ends is in the polygon's own forward order: the border runs from first
// through increasing indices (wrapping from count - 2 to 0) to last. Since
// two neighbours usually run in opposite directions along their border, the
// first end on a is not necessarily the vertex that coincides with the first
// end on b.
//
// Threads and failures. No state outside a call; the polygons are only
// read. Results are codes; nothing is logged.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

class kel_list;
class kel_vpoly;

// Results of find_shared_vertices.
enum kel_shared_vertices_result : int {
    kel_shared_found = 0,         // at least one pair was appended
    kel_shared_boxes_apart = -1,  // b given and the two boxes do not meet
    kel_shared_none = -2,         // nothing coincides
};

// Results of find_shared_borders.
enum kel_shared_borders_result : int {
    kel_borders_found = 0,          // at least one border was appended
    kel_borders_bad_pairs = -4,     // fewer than 2 pairs, or lists of different lengths
    kel_borders_same_outline = -8,  // every vertex of a shared and b as many points: nothing written
    kel_borders_none = -16,         // the pairs form no border (also a shared ring closing on itself)
    kel_borders_no_start = -32,     // the walk over the pairs did not come round (guard; nothing written)
};

// Two parallel index lists.
struct kel_vertex_pairs {
    std::vector<std::int32_t> a;
    std::vector<std::int32_t> b;

    std::size_t size() const { return a.size(); }
    bool empty() const { return a.empty(); }
    void clear() {
        a.clear();
        b.clear();
    }
    void append(std::int32_t index_a, std::int32_t index_b) {
        a.push_back(index_a);
        b.push_back(index_b);
    }
};

// A vertex index kept in (and read back from) a list node's data word.
inline void* kel_index_to_word(std::int32_t index) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
}
inline std::int32_t kel_word_to_index(const void* word) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(word));
}

// The pairs kept in two parallel lists of index words (the lists' form of
// kel_vertex_pairs).
kel_vertex_pairs kel_pairs_from_lists(const kel_list* first, const kel_list* second);

// True when vertices u and v are neighbours on a closed outline of count
// points (the last point repeating the first).
inline bool kel_outline_neighbours(std::int32_t u, std::int32_t v, int count) {
    return std::abs(u - v) == 1 || (u == 0 && v == count - 2) || (v == 0 && u == count - 2);
}

// Appends one pair for every vertex of a that coincides with a vertex of b.
// With b null the polygon is compared with itself, and a vertex never pairs
// with itself (a place where the outline touches itself is then listed
// twice, as (i, j) and (j, i)).
//
// Continuation rule: after a match with vertex j of b, the next vertex of a
// is first compared with the vertex that continues the run on b (j plus the
// run's direction, once known), then j + 1, then j - 1, and only then with
// every vertex of b from 0 on, the first match winning. Where b has several
// vertices at one place, the one that continues the run wins; two
// neighbours sharing long runs cost little more than one pass.
//
// kel_shared_found, kel_shared_boxes_apart (boxes compared with borders
// included, before any vertex) or kel_shared_none. A null a or null lists:
// kel_shared_none.
int find_shared_vertices(const kel_vpoly* a, const kel_vpoly* b, kel_list* pairs_a, kel_list* pairs_b, double scale,
                         bool exact);
int find_shared_vertices(const kel_vpoly& a, const kel_vpoly* b, kel_vertex_pairs& pairs, double scale, bool exact);

// Turns the pairs that find_shared_vertices found for two polygons of
// count_a and count_b points into borders: maximal runs of pairs that are
// neighbours on both outlines. A border is at least two pairs long; with
// exactly two pairs, those two form the border when they are neighbours.
// See kel_shared_borders_result for the codes; kel_borders_none and
// kel_borders_no_start leave the border lists as they were.
int find_shared_borders(const kel_list* pairs_a, const kel_list* pairs_b, int count_a, int count_b, kel_list* borders_a,
                        kel_list* borders_b);
int find_shared_borders(const kel_vertex_pairs& pairs, int count_a, int count_b, kel_vertex_pairs& borders);

// True when at least 70 % of the points of other (all of them, the closing
// one included) lie inside outline by the tolerant crossing test, where a
// point on an edge or a vertex counts as inside. Whether outline is closed
// is not asked. False for a null polygon.
bool polygon_covers_vertices(const kel_vpoly* outline, const kel_vpoly* other, double scale);
