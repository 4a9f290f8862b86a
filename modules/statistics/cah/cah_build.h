// The merges of a hierarchical ascending classification, without nodes:
// from the N x P matrix of the individuals (rows), the N - 1 merges in the
// order of the node list (the leaves at positions 1 .. N, merged node k at
// N + k), each with its sons' positions and its level.
//
// The closest pair. At each step the pair of active nodes with the
// smallest value is merged; among equal values the pair whose later node
// (in list order) comes first, then whose earlier node comes first: what a
// scan of every pair (B from the second node on, A over the nodes before
// B, a strictly smaller value replacing the best) picks.
//
// Values. Over the Euclidean distances of the leaves: nearest neighbour
// (the smallest), maximum diameter (the largest) and average distance (the
// sum over both nodes' leaves divided by the product of their counts); the
// Euclidean distance between the nodes' centroids; Ward's loss of
// between-class inertia, n(a) n(b) |c(a) - c(b)|^2 / ((n(a) + n(b)) N). A
// merged node's centroid is c(first) + (c(second) - c(first)) n(second) /
// (n(first) + n(second)), which keeps equal centroids equal to the bit.
//
// Searches:
// - Nearest-neighbour chain (nearest neighbour, maximum diameter, average
//   distance, Ward; D. Muellner, "Modern hierarchical, agglomerative
//   clustering algorithms", 2011): from any node, step to its nearest
//   neighbour until two nodes are each other's; merge them and go on from
//   the chain's rest. These four criteria never bring a merged node closer
//   to a third than the nearer of its sons, so the pairs merged are those
//   of the full scan and about 2N searches over the active nodes make the
//   tree, O(N^2). Equal values go to the neighbour of lowest rank: leaves
//   by their position, before any merged node; merged nodes by level, then
//   by the rank of their first son (the son of higher rank). That rank is
//   the order the full scan forms the nodes in, so its choice among equal
//   values is the scan's; the merges are then put in that order. The
//   average distance's sums are added in the chain's order: its levels
//   may differ from the full scan's in their last bit, and so may a tie
//   that rounding alone makes or breaks.
// - Kept partners (gravity centres, whose merged node may come closer to a
//   third than its sons were): each active node keeps its closest earlier
//   node; a node's earlier nodes only go away, so the kept value is a
//   lower bound, and a partner merged meanwhile is looked for again only
//   when its node reaches the lowest value. The merges come in the scan's
//   order; usually about N^2 distances, N^3 at worst.
// - Full scan (for the comparison in the tests): every active pair at
//   every step, N^3.
//
// Memory: the three criteria over leaf distances keep the triangle of
// N (N - 1) / 2 doubles (a node's row updated at each merge: the smaller,
// the larger, the sum of its sons'), taken from the system in huge pages
// where it gives them; the centroid criteria keep only the active
// centroids, N x P doubles.
//
// Failures: false when the matrix holds a value that is not finite, when
// memory runs out, when no pair can be compared (values that are not
// numbers) or when keep_going answers false; `out` is then incomplete.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "modules/statistics/cah/cah_node.h"

struct kel_cah_merge {
    std::uint32_t first_son = 0;   // list position, the later son
    std::uint32_t second_son = 0;  // list position, the earlier son
    double level = 0;
};

enum class tq_cah_search : std::uint8_t { fastest, full_scan };

// The steps keep_going counts up to, the work of the build in pairs of
// nodes looked at: the leaf distances computed (for the first three
// criteria) or the kept partners' first searches (for the gravity
// centres), then at each merge two per node still active (an early merge
// among many nodes costs more than a late one). The last step is this
// total, told once every merge is made.
std::uint64_t kel_cah_build_steps(std::uint32_t n, tq_cah_criterion criterion);
// The bytes the search itself needs beyond the matrix.
std::uint64_t kel_cah_build_bytes(std::uint64_t n, std::uint64_t p, tq_cah_criterion criterion);

// `matrix` is N x P, row-major. keep_going is asked between steps with the
// steps done so far, never fewer than it was told before.
[[nodiscard]] bool kel_cah_merges(std::span<const double> matrix, std::uint32_t n, std::uint32_t p,
                                  tq_cah_criterion criterion, tq_cah_search search,
                                  const std::function<bool(std::uint64_t)>& keep_going,
                                  std::vector<kel_cah_merge>& out);
