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
// between-class inertia, n(a) n(b) |c(a) - c(b)|^2 / ((n(a) + n(b)) N),
// which is (n(a) D(a) + n(b) D(b) - (n(a) + n(b)) D(a u b)) / N with D(x)
// the squared distance of x's centre of gravity to the global one.
//
// Closest pair: among equal values, the pair whose later node comes first
// in the list, then whose earlier node does (what a scan of every pair
// with a strictly smaller value replacing the best picks). How the pairs
// are found, in about N^2 distances, is told in cah_build.h; the full scan
// stays available (set_full_scan) for the comparison.
//
// A node's leaves (elements) are one run of the tree's leaf order (the
// root's leaves: each node's first son's, then its second son's), so the
// tree keeps N positions for all of them.
//
// Centres. A node's coordinates are the offsets of its centre of gravity
// from g, the centre of all the individuals (the column means of the
// matrix; with a centred matrix g is 0 up to rounding), and its centre
// deviation is their squared length. The root holds every individual: its
// offsets are 0. Another node's offset on a variable is 0 when it lies
// within the rounding the two means carry, (m + N + 2) ε times the
// variable's largest magnitude (m the node's leaves, ε the double's
// epsilon): each mean is a sum of at most N terms divided once, so a
// centre that equals g in exact arithmetic never shows as 1e-17 of it,
// whatever order the sums were taken in.
//
// Memory: the first three criteria keep the N (N - 1) / 2 leaf distances
// while the tree is built, the centroid criteria N x P centroids; init
// refuses a tree larger than the memory the system has available now
// (kel_alloc::available_memory: what it can give without taking it from
// the other programs) before anything is allocated
// (tq_cah_init_status::too_large; largest_count says how many individuals
// would fit), and memory running out.
//
// Failures: a build stopped by its callback, or whose distances cannot be
// compared (values that are not finite numbers), leaves the leaves only
// (the caller then drops the tree).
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

    // The leaves under the node (a leaf: itself) as list positions, the
    // first son's then the second son's.
    std::span<const std::uint32_t> elements() const;
    std::uint32_t element_count() const { return element_count_; }
    // Coordinate i (1-based; 0 is ignored).
    void set_coordinate(std::uint32_t i, double value);

    // List positions (1-based) of the sons, 0 for a leaf: the first son
    // is the later of the two in the list, the second the earlier one.
    std::uint32_t first_son = 0;
    std::uint32_t second_son = 0;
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
    // A leaf's individual (0-based); a merged node's smaller row of its
    // sons.
    std::uint32_t row = 0;
    // A leaf's values; for the centroid criterion a merged node's centroid
    // (empty otherwise).
    std::vector<double> vector;

private:
    friend class kel_cah_tree;
    kel_cah_tree& tree_;
    // The node's run in the tree's leaf order.
    std::uint32_t first_element_ = 0;
    std::uint32_t element_count_ = 0;
};

enum class tq_cah_init_status : std::uint8_t { done, too_large, no_memory, null_inertia };

class kel_cah_tree {
public:
    kel_cah_tree();
    ~kel_cah_tree();
    kel_cah_tree(const kel_cah_tree&) = delete;
    kel_cah_tree& operator=(const kel_cah_tree&) = delete;

    // The N x P matrix (row-major) to classify: the centre of gravity, the
    // total inertia and the N leaves. null_inertia when every row lies on
    // the centre.
    tq_cah_init_status init(std::span<const double> matrix, std::uint32_t rows, std::uint32_t columns,
                            tq_cah_criterion criterion);
    // The steps build reports (fixed by init).
    std::uint64_t build_steps() const;
    // The merges over the leaves' values; `keep_going` is asked between
    // steps with the steps done so far (false stops the build). True when
    // the list then holds 2N - 1 nodes.
    [[nodiscard]] bool build(const std::function<bool(std::uint64_t)>& keep_going);
    // Every node's coordinates: per variable the mean over its leaves of
    // the matrix less the column mean (see Centres above).
    void compute_coordinates(std::span<const double> matrix);
    // The cut into k classes (limited to 1 .. N); the classes' nodes, in
    // class order, get their class numbers. Empty before a build.
    std::vector<std::uint32_t> cut(std::uint32_t k);
    // The class of each leaf (index: list position - 1) after a cut.
    std::vector<std::uint32_t> leaf_classes() const;
    // Drops the nodes and the centre.
    void clear();

    // Scan every active pair at each merge instead.
    void set_full_scan(bool on) { full_scan_ = on; }
    // The bytes a tree may take: the memory available now (0: it cannot
    // be told, and nothing is refused).
    static std::uint64_t memory_limit();
    // The bytes a tree of n individuals and p variables needs, from the
    // matrix the module builds to the finished nodes.
    static std::uint64_t bytes_needed(std::uint64_t n, std::uint64_t p, tq_cah_criterion criterion);
    // The most individuals of p variables the criterion can classify
    // within `limit` bytes.
    static std::uint32_t largest_count(std::uint32_t p, tq_cah_criterion criterion, std::uint64_t limit);

    // ---- read by the panel and the report
    std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
    // 1-based list position.
    kel_cah_node& at(std::uint32_t position) { return *nodes_[position - 1]; }
    const kel_cah_node& at(std::uint32_t position) const { return *nodes_[position - 1]; }
    std::uint32_t individuals() const { return n_; }
    std::uint32_t variables() const { return p_; }
    double total_inertia() const { return inertia_; }
    const std::vector<double>& centre() const { return centre_; }
    tq_cah_criterion criterion() const { return criterion_; }
    // The leaves of the root, first sons first.
    std::span<const std::uint32_t> leaf_order() const { return order_; }

private:
    // The offsets from g of the centre of a node of `count` leaves whose
    // values sum to `sums` (P values), into out.
    void centre_offsets(const double* sums, std::uint32_t count, std::vector<double>& out) const;

    std::vector<std::unique_ptr<kel_cah_node>> nodes_;
    std::vector<double> centre_;
    std::vector<double> scale_;  // per variable, its largest magnitude in the matrix
    std::vector<std::uint32_t> order_;
    std::uint32_t n_ = 0;
    std::uint32_t p_ = 0;
    double inertia_ = 0;
    tq_cah_criterion criterion_ = tq_cah_criterion::ward;
    bool full_scan_ = false;
};
