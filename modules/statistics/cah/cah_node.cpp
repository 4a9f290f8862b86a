#include "modules/statistics/cah/cah_node.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/system/memory.h"
#include "data/math/rounding.h"
#include "modules/statistics/cah/cah_build.h"

namespace {

double squared_length(const std::vector<double>& offsets) {
    double sum = 0;
    for (const double d : offsets) sum += d * d;
    return sum;
}

// Per node (list position - 1), the sums over its leaves of each column
// of the matrix: the leaves' rows, then each merged node's sons' sums
// added (its sons come before it).
std::vector<double> leaf_sums(const kel_cah_tree& tree, std::span<const double> matrix) {
    const std::uint32_t n = tree.individuals();
    const std::uint32_t p = tree.variables();
    std::vector<double> sums(std::size_t(tree.size()) * p, 0.0);
    std::copy(matrix.begin(), matrix.begin() + std::ptrdiff_t(std::size_t(n) * p), sums.begin());
    for (std::uint32_t at = n + 1; at <= tree.size(); ++at) {
        const kel_cah_node& node = tree.at(at);
        double* out = sums.data() + std::size_t(at - 1) * p;
        const double* a = sums.data() + std::size_t(node.first_son - 1) * p;
        const double* b = sums.data() + std::size_t(node.second_son - 1) * p;
        for (std::uint32_t i = 0; i < p; ++i) out[i] = a[i] + b[i];
    }
    return sums;
}

}  // namespace

tq_cah_criterion tq_cah_criterion_of(std::int32_t code) {
    switch (code) {
        case 701:
            return tq_cah_criterion::nearest_neighbour;
        case 702:
            return tq_cah_criterion::maximum_diameter;
        case 703:
            return tq_cah_criterion::average_distance;
        case 704:
            return tq_cah_criterion::gravity_centres;
        default:
            return tq_cah_criterion::ward;
    }
}

// ==================================================================== node

kel_cah_node::kel_cah_node(kel_cah_tree& tree) : tree_(tree) {}

std::span<const std::uint32_t> kel_cah_node::elements() const {
    const std::span<const std::uint32_t> order = tree_.leaf_order();
    if (std::size_t(first_element_) + element_count_ > order.size()) return {};
    return order.subspan(first_element_, element_count_);
}

void kel_cah_node::set_coordinate(std::uint32_t i, double value) {
    if (i == 0) return;
    if (coordinates.size() < i) coordinates.resize(i, 0.0);
    coordinates[i - 1] = value;
}

// ==================================================================== tree

kel_cah_tree::kel_cah_tree() = default;
kel_cah_tree::~kel_cah_tree() = default;

void kel_cah_tree::clear() {
    nodes_.clear();
    nodes_.shrink_to_fit();
    centre_.clear();
    scale_.clear();
    std::vector<std::uint32_t>().swap(order_);
    n_ = 0;
    p_ = 0;
    inertia_ = 0;
}

std::uint64_t kel_cah_tree::memory_limit() { return kel_alloc::available_memory(); }

std::uint64_t kel_cah_tree::bytes_needed(std::uint64_t n, std::uint64_t p, tq_cah_criterion criterion) {
    // The module's matrix, its centred and its reduced copies; each node
    // with its coordinates (and its allocations' heads); the leaves'
    // values, the centroid criterion's merged centroids, the leaf order;
    // the sums of the coordinates; what the search keeps.
    const std::uint64_t row = p * sizeof(double);
    const std::uint64_t node = sizeof(kel_cah_node) + 64 + row;
    const std::uint64_t centroids = criterion == tq_cah_criterion::gravity_centres ? n * row : 0;
    return 3 * n * row + 2 * n * node + n * row + centroids + n * sizeof(std::uint32_t) + 2 * n * row +
           kel_cah_build_bytes(n, p, criterion);
}

std::uint32_t kel_cah_tree::largest_count(std::uint32_t p, tq_cah_criterion criterion, std::uint64_t limit) {
    std::uint64_t low = 0;
    std::uint64_t high = 0xFFFFFFFFu;
    while (low < high) {
        const std::uint64_t mid = low + (high - low + 1) / 2;
        if (limit == 0 || bytes_needed(mid, p, criterion) <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    return static_cast<std::uint32_t>(low);
}

std::uint64_t kel_cah_tree::build_steps() const { return kel_cah_build_steps(n_, criterion_); }

tq_cah_init_status kel_cah_tree::init(std::span<const double> matrix, std::uint32_t rows, std::uint32_t columns,
                                      tq_cah_criterion criterion) {
    clear();
    const std::uint64_t limit = memory_limit();
    if (limit != 0 && bytes_needed(rows, columns, criterion) > limit) return tq_cah_init_status::too_large;
    n_ = rows;
    p_ = columns;
    criterion_ = criterion;
    try {
        centre_.assign(columns, 0.0);
        scale_.assign(columns, 0.0);
        order_.resize(rows);
        nodes_.reserve(rows > 0 ? 2 * std::size_t(rows) - 1 : 0);
    } catch (const std::bad_alloc&) {
        clear();
        return tq_cah_init_status::no_memory;
    }
    for (std::uint32_t c = 0; c < columns; ++c) {
        double sum = 0;
        for (std::uint32_t r = 0; r < rows; ++r) {
            const double x = matrix[std::size_t(r) * columns + c];
            sum += x;
            scale_[c] = std::max(scale_[c], std::fabs(x));
        }
        centre_[c] = sum / rows;
    }
    std::vector<double> deviations(rows, 0.0);
    std::vector<double> offsets;
    double total = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        centre_offsets(matrix.data() + std::size_t(r) * columns, 1, offsets);
        deviations[r] = squared_length(offsets);
        total += deviations[r];
    }
    inertia_ = total / rows;
    if (inertia_ == 0) return tq_cah_init_status::null_inertia;
    try {
        for (std::uint32_t r = 0; r < rows; ++r) {
            auto leaf = std::make_unique<kel_cah_node>(*this);
            const std::span<const double> values = matrix.subspan(std::size_t(r) * columns, columns);
            leaf->vector.assign(values.begin(), values.end());
            leaf->row = r;
            leaf->first_element_ = r;
            leaf->element_count_ = 1;
            leaf->weight = 1.0 / rows;
            leaf->centre_deviation = deviations[r];
            leaf->contribution = deviations[r] / (rows * inertia_);
            order_[r] = r + 1;
            nodes_.push_back(std::move(leaf));
        }
    } catch (const std::bad_alloc&) {
        clear();
        return tq_cah_init_status::no_memory;
    }
    return tq_cah_init_status::done;
}

bool kel_cah_tree::build(const std::function<bool(std::uint64_t)>& keep_going) {
    if (size() != n_ || n_ < 2) return false;
    std::vector<double> matrix;
    try {
        matrix.reserve(std::size_t(n_) * p_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t leaf = 1; leaf <= n_; ++leaf) {
        const std::vector<double>& values = at(leaf).vector;
        if (values.size() != p_) return false;
        matrix.insert(matrix.end(), values.begin(), values.end());
    }
    std::vector<kel_cah_merge> merges;
    const tq_cah_search search = full_scan_ ? tq_cah_search::full_scan : tq_cah_search::fastest;
    if (!kel_cah_merges(matrix, n_, p_, criterion_, search, keep_going, merges) || merges.size() != n_ - 1)
        return false;
    try {
        for (const kel_cah_merge& merge : merges) {
            const std::uint32_t made = size() + 1;
            if (merge.first_son <= merge.second_son || merge.first_son >= made || merge.second_son == 0) return false;
            kel_cah_node& first = at(merge.first_son);
            kel_cah_node& second = at(merge.second_son);
            if (!first.active || !second.active) return false;
            auto node = std::make_unique<kel_cah_node>(*this);
            node->first_son = merge.first_son;
            node->second_son = merge.second_son;
            node->level = merge.level;
            node->level_rate = merge.level / inertia_;
            node->element_count_ = first.element_count_ + second.element_count_;
            node->weight = double(node->element_count_) / n_;
            node->row = std::min(first.row, second.row);
            first.active = false;
            second.active = false;
            nodes_.push_back(std::move(node));
        }
        // The leaf order, from the root down: a node's run starts with its
        // first son's.
        at(size()).first_element_ = 0;
        for (std::uint32_t position = size(); position > n_; --position) {
            const kel_cah_node& node = at(position);
            kel_cah_node& first = at(node.first_son);
            first.first_element_ = node.first_element_;
            at(node.second_son).first_element_ = node.first_element_ + first.element_count_;
        }
        for (std::uint32_t leaf = 1; leaf <= n_; ++leaf) order_[at(leaf).first_element_] = leaf;
        // The merged nodes' centres of gravity.
        const std::vector<double> sums = leaf_sums(*this, matrix);
        std::vector<double> offsets;
        for (std::uint32_t position = n_ + 1; position <= size(); ++position) {
            kel_cah_node& node = at(position);
            const double* sum = sums.data() + std::size_t(position - 1) * p_;
            const double count = node.element_count_;
            centre_offsets(sum, node.element_count_, offsets);
            node.centre_deviation = squared_length(offsets);
            node.contribution = count * node.centre_deviation / (n_ * inertia_);
            if (criterion_ == tq_cah_criterion::gravity_centres) {
                node.vector.resize(p_);
                for (std::uint32_t i = 0; i < p_; ++i) node.vector[i] = sum[i] / count;
            }
        }
    } catch (const std::bad_alloc&) {
        nodes_.resize(n_);
        return false;
    }
    return size() == 2 * n_ - 1;
}

void kel_cah_tree::centre_offsets(const double* sums, std::uint32_t count, std::vector<double>& out) const {
    out.assign(p_, 0.0);
    // The root's centre is g itself.
    if (count == 0 || count >= n_) return;
    const double terms = double(count) + double(n_) + 2;
    for (std::uint32_t i = 0; i < p_; ++i)
        out[i] = kel_zero_within_rounding(sums[i] / count - centre_[i], terms, scale_[i]);
}

void kel_cah_tree::compute_coordinates(std::span<const double> matrix) {
    if (matrix.size() < std::size_t(n_) * p_) return;
    const std::vector<double> sums = leaf_sums(*this, matrix);
    for (std::uint32_t position = 1; position <= size(); ++position) {
        kel_cah_node& node = at(position);
        centre_offsets(sums.data() + std::size_t(position - 1) * p_, node.element_count_, node.coordinates);
    }
}

std::vector<std::uint32_t> kel_cah_tree::cut(std::uint32_t k) {
    std::vector<std::uint32_t> selection;
    if (n_ == 0 || size() != 2 * n_ - 1) return selection;
    k = std::clamp<std::uint32_t>(k, 1, n_);
    for (auto& node : nodes_) node->class_number = 0;
    const std::uint32_t root = size();
    if (k == n_) {
        for (std::uint32_t leaf = 1; leaf <= n_; ++leaf) selection.push_back(leaf);
    } else if (k == 1) {
        selection.push_back(root);
    } else if (k == 2) {
        selection = {at(root).first_son, at(root).second_son};
    } else {
        // Each pass splits the pending node, the most recent class, into
        // its sons; the next pending node is the more recent of its first
        // son and the latest class selected.
        selection.push_back(at(root).second_son);
        std::uint32_t pending = at(root).first_son;
        for (std::uint32_t i = 2; i <= k - 1; ++i) {
            const auto latest = std::max_element(selection.begin(), selection.end());
            const kel_cah_node& split = at(pending);
            if (*latest < split.first_son) {
                if (i == k - 1) selection.push_back(split.first_son);
                selection.push_back(split.second_son);
                pending = split.first_son;
            } else {
                const std::uint32_t next = *latest;
                if (i != k - 1) selection.erase(latest);
                selection.push_back(split.first_son);
                selection.push_back(split.second_son);
                pending = next;
            }
        }
    }
    for (std::size_t c = 0; c < selection.size(); ++c) at(selection[c]).class_number = std::uint32_t(c + 1);
    return selection;
}

std::vector<std::uint32_t> kel_cah_tree::leaf_classes() const {
    std::vector<std::uint32_t> classes(n_, 0);
    for (const auto& node : nodes_)
        if (node->class_number != 0)
            for (const std::uint32_t leaf : node->elements()) classes[leaf - 1] = node->class_number;
    return classes;
}
