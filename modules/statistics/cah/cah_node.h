// The tree of a hierarchical ascending classification and its nodes,
// without a window: the individuals (rows of a matrix) are the leaves; the
// two closest active nodes are merged, step after step, until one node is
// left, which gives 2N - 1 nodes for N individuals, the leaves first (list
// positions 1 .. N, in row order), then each merged node in the order of
// its merge (the root last).
//
// Criteria (tq_cah_criterion): nearest neighbour, maximum diameter and
// average distance over the Euclidean distances of the leaves of both
// nodes; the distance between the two nodes' centroids; Ward's loss of
// between-class inertia, (n(a) D(a) + n(b) D(b) - (n(a) + n(b)) D(a u b)) / N
// with D(x) the squared distance of x's centre of gravity to the global one.
//
// Closest pair. The pair (B, A) of active nodes, A before B in list order,
// with the smallest value; among equal values the pair with the earliest B,
// then the earliest A (the full scan of B from the second node on, A over
// the nodes before it, a strictly smaller value replacing the best). The
// tree keeps, for each active node, its closest partner among the nodes
// before it, and after a merge computes again only the new node's partner
// and those of the nodes whose partner was one of the merged pair: every
// other distance is unchanged (each active node owns its own row of the
// distance cache), so the merges, their order and their levels are those
// of the full scan, to the last bit. The full scan stays available
// (set_full_scan) for the comparison.
//
// Distance cache. A triangle of N (N + 1) / 2 doubles (-1: not computed
// yet): leaf-to-leaf distances for the first three criteria, valid for the
// whole run; for the centroid and Ward criteria the entries of each active
// node's row, forgotten when the node is merged (the merged node takes the
// smaller row of its sons). The diagonal holds each active node's squared
// distance to the centre of gravity.
//
// Failures: init refuses a cache larger than the machine's memory
// (tq_cah_init_status::too_large) and memory running out; a build stopped
// by its stop callback, or whose distances cannot be compared, leaves a
// partial tree (the caller then drops it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/system/object.h"

enum class tq_cah_criterion : std::int16_t {
    nearest_neighbour = 701,
    maximum_diameter = 702,
    average_distance = 703,
    gravity_centres = 704,
    ward = 705,
};

// A stored code as a criterion: any code other than 701 .. 704 is Ward.
tq_cah_criterion tq_cah_criterion_of(std::int32_t code);

class kel_cah_tree;

class kel_cah_node : public virtual kel_object {
public:
    // An active, empty node of the tree (borrowed: the tree outlives it).
    explicit kel_cah_node(kel_cah_tree& tree);

    // Makes this node the leaf of row `row` with its values, appended to
    // the tree's list; false when the row is not below N or memory runs
    // out.
    [[nodiscard]] bool set_leaf(std::span<const double> values, std::uint32_t row);
    // Makes this node the father of the two closest active nodes, appended
    // to the list; false when step is not below N, the list holds fewer
    // than N nodes, a distance fails or no pair is found.
    [[nodiscard]] bool merge_closest(std::uint32_t step);
    // The mean of the vectors of every leaf of a and b (the shorter length
    // of a's and b's vectors).
    [[nodiscard]] bool union_centroid(const kel_cah_node& a, const kel_cah_node& b, std::vector<double>& out) const;
    // Coordinate i (1-based; 0 is ignored).
    void set_coordinate(std::uint32_t i, double value);

    // ---- the five distances between two nodes; false when none can be had
    [[nodiscard]] bool nearest_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;
    [[nodiscard]] bool diameter_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;
    [[nodiscard]] bool average_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;
    [[nodiscard]] bool centroid_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;
    [[nodiscard]] bool ward_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;
    // The tree's criterion's distance.
    [[nodiscard]] bool distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const;

    // List positions (1-based) of the sons, 0 for a leaf: the first son
    // is the later of the two in the list, the second the earlier one.
    std::uint32_t first_son = 0;
    std::uint32_t second_son = 0;
    // The leaves under the node (a leaf: itself) as list positions, the
    // first son's then the second son's.
    std::vector<std::uint32_t> elements;
    double level = 0;
    double level_rate = 0;
    double cumulative_rate = 0;  // set by the report
    double weight = 0;
    double centre_deviation = 0;
    double contribution = 0;
    // Per variable (index i - 1 for variable i).
    std::vector<double> coordinates;
    // Set by the dendrogram.
    double x = 0;
    double y = 0;
    std::uint32_t rank = 0;
    // The class the cut gives the node (0: none).
    std::uint32_t class_number = 0;
    bool active = true;
    std::uint32_t row = 0;
    // A leaf's values; for the centroid criterion a merged node's centroid.
    std::vector<double> vector;

private:
    [[nodiscard]] bool leaf_distance(std::uint32_t leaf_a, std::uint32_t leaf_b, double& out) const;
    kel_cah_tree& tree_;
};

enum class tq_cah_init_status : std::uint8_t { done, too_large, no_memory, null_inertia };

class kel_cah_tree {
public:
    kel_cah_tree();
    ~kel_cah_tree();
    kel_cah_tree(const kel_cah_tree&) = delete;
    kel_cah_tree& operator=(const kel_cah_tree&) = delete;

    // The N x P matrix (row-major) to classify: the cache, the centre of
    // gravity, the total inertia and the N leaves. null_inertia when every
    // row lies on the centre.
    tq_cah_init_status init(std::span<const double> matrix, std::uint32_t rows, std::uint32_t columns,
                            tq_cah_criterion criterion);
    // The merges; `keep_going` is asked between steps with the merges done
    // so far (false stops the build). True when the list then holds
    // 2N - 1 nodes.
    [[nodiscard]] bool build(const std::function<bool(std::uint32_t)>& keep_going);
    // Every node's coordinates: per variable the mean over its leaves of
    // the matrix, less the column mean when `less_mean`.
    void compute_coordinates(std::span<const double> matrix, bool less_mean);
    // The cut into k classes (limited to 1 .. N); the classes' nodes, in
    // class order, get their class numbers. Empty before a build.
    std::vector<std::uint32_t> cut(std::uint32_t k);
    // The class of each leaf (index: list position - 1) after a cut.
    std::vector<std::uint32_t> leaf_classes() const;
    // Drops the nodes, the cache and the centre.
    void clear();

    // Scan every active pair at each merge instead of keeping partners.
    void set_full_scan(bool on) { full_scan_ = on; }
    // The bytes the cache of n rows needs.
    static std::uint64_t cache_bytes(std::uint64_t n);

    // ---- read by the nodes, the panel and the report
    std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
    // 1-based list position.
    kel_cah_node& at(std::uint32_t position) { return *nodes_[position - 1]; }
    const kel_cah_node& at(std::uint32_t position) const { return *nodes_[position - 1]; }
    std::uint32_t individuals() const { return n_; }
    std::uint32_t variables() const { return p_; }
    double total_inertia() const { return inertia_; }
    const std::vector<double>& centre() const { return centre_; }
    tq_cah_criterion criterion() const { return criterion_; }

    // The cache entry of two rows (-1 when not computed); set both ways.
    double cache(std::uint32_t i, std::uint32_t j) const { return cache_[index(i, j)]; }
    void set_cache(std::uint32_t i, std::uint32_t j, double value) { cache_[index(i, j)] = value; }
    // Forgets the row and column of r.
    void forget_row(std::uint32_t r);
    // Appends the node, which the tree owns from then on (the caller lets it
    // go only on success); its position is the new size.
    [[nodiscard]] bool append(kel_cah_node* node);
    // The closest pair as the full scan finds it (positions B, A); false
    // when a distance fails or none lies below 1e30.
    [[nodiscard]] bool closest_pair(std::uint32_t& b, std::uint32_t& a, double& value);
    // Told by a merge: the sons have gone and the new node is last.
    [[nodiscard]] bool merged(std::uint32_t b, std::uint32_t a);

private:
    std::size_t index(std::uint32_t i, std::uint32_t j) const {
        if (i < j) std::swap(i, j);
        return std::size_t(i) * (i + 1) / 2 + j;
    }
    // The closest partner of active node b among the active nodes before
    // it (0 when none).
    [[nodiscard]] bool find_partner(std::uint32_t b);
    [[nodiscard]] bool scan(std::uint32_t& b, std::uint32_t& a, double& value) const;

    std::vector<std::unique_ptr<kel_cah_node>> nodes_;
    std::vector<double> cache_;
    std::vector<double> centre_;
    std::uint32_t n_ = 0;
    std::uint32_t p_ = 0;
    double inertia_ = 0;
    tq_cah_criterion criterion_ = tq_cah_criterion::ward;
    bool full_scan_ = false;
    // Per list position - 1: the closest earlier partner and its value.
    std::vector<std::uint32_t> partner_;
    std::vector<double> partner_value_;
    // The active nodes in list order.
    std::vector<std::uint32_t> active_;
};
