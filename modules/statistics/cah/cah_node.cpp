#include "modules/statistics/cah/cah_node.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/system/memory.h"

namespace {

// The value no pair reaches: the search starts there and keeps a pair only
// below it.
constexpr double no_pair = 1e30;
// The single linkage's start and the complete linkage's.
constexpr double smallest_start = 1e30;
constexpr double largest_start = -1e30;

double squared_distance(std::span<const double> a, std::span<const double> b) {
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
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

bool kel_cah_node::set_leaf(std::span<const double> values, std::uint32_t leaf_row) {
    const std::uint32_t n = tree_.individuals();
    if (leaf_row >= n) return false;
    try {
        vector.assign(values.begin(), values.end());
        elements.assign(1, tree_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    row = leaf_row;
    weight = 1.0 / n;
    centre_deviation = tree_.cache(leaf_row, leaf_row);
    contribution = centre_deviation / (n * tree_.total_inertia());
    return tree_.append(this);
}

bool kel_cah_node::leaf_distance(std::uint32_t leaf_a, std::uint32_t leaf_b, double& out) const {
    const kel_cah_node& a = tree_.at(leaf_a);
    const kel_cah_node& b = tree_.at(leaf_b);
    const double kept = tree_.cache(a.row, b.row);
    if (kept != -1) {
        out = kept;
        return true;
    }
    out = std::sqrt(squared_distance(a.vector, b.vector));
    tree_.set_cache(a.row, b.row, out);
    return true;
}

bool kel_cah_node::nearest_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    double best = smallest_start;
    for (const std::uint32_t i : a.elements)
        for (const std::uint32_t j : b.elements) {
            double d = 0;
            if (!leaf_distance(i, j, d)) return false;
            if (d < best) best = d;
        }
    out = best;
    return true;
}

bool kel_cah_node::diameter_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    double best = largest_start;
    for (const std::uint32_t i : a.elements)
        for (const std::uint32_t j : b.elements) {
            double d = 0;
            if (!leaf_distance(i, j, d)) return false;
            if (d > best) best = d;
        }
    out = best;
    return true;
}

bool kel_cah_node::average_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    if (a.elements.empty() || b.elements.empty()) return false;
    double sum = 0;
    for (const std::uint32_t i : a.elements)
        for (const std::uint32_t j : b.elements) {
            double d = 0;
            if (!leaf_distance(i, j, d)) return false;
            sum += d;
        }
    out = sum / (double(a.elements.size()) * double(b.elements.size()));
    return true;
}

bool kel_cah_node::centroid_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    const double kept = tree_.cache(a.row, b.row);
    if (kept != -1) {
        out = kept;
        return true;
    }
    out = std::sqrt(squared_distance(a.vector, b.vector));
    tree_.set_cache(a.row, b.row, out);
    return true;
}

bool kel_cah_node::ward_distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    double joined = tree_.cache(a.row, b.row);
    if (joined == -1) {
        std::vector<double> centroid;
        if (!union_centroid(a, b, centroid)) return false;
        joined = squared_distance(centroid, tree_.centre());
        tree_.set_cache(a.row, b.row, joined);
    }
    const double na = double(a.elements.size());
    const double nb = double(b.elements.size());
    out = (na * tree_.cache(a.row, a.row) + nb * tree_.cache(b.row, b.row) - (na + nb) * joined) / tree_.individuals();
    return true;
}

bool kel_cah_node::distance(const kel_cah_node& a, const kel_cah_node& b, double& out) const {
    switch (tree_.criterion()) {
        case tq_cah_criterion::nearest_neighbour:
            return nearest_distance(a, b, out);
        case tq_cah_criterion::maximum_diameter:
            return diameter_distance(a, b, out);
        case tq_cah_criterion::average_distance:
            return average_distance(a, b, out);
        case tq_cah_criterion::gravity_centres:
            return centroid_distance(a, b, out);
        case tq_cah_criterion::ward:
            break;
    }
    return ward_distance(a, b, out);
}

bool kel_cah_node::union_centroid(const kel_cah_node& a, const kel_cah_node& b, std::vector<double>& out) const {
    const std::size_t length = std::min(a.vector.size(), b.vector.size());
    const std::size_t count = a.elements.size() + b.elements.size();
    if (count == 0) return false;
    try {
        out.assign(length, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const kel_cah_node* side : {&a, &b})
        for (const std::uint32_t leaf : side->elements) {
            const std::vector<double>& values = tree_.at(leaf).vector;
            const std::size_t m = std::min(length, values.size());
            for (std::size_t i = 0; i < m; ++i) out[i] += values[i];
        }
    for (double& v : out) v /= double(count);
    return true;
}

void kel_cah_node::set_coordinate(std::uint32_t i, double value) {
    if (i == 0) return;
    if (coordinates.size() < i) coordinates.resize(i, 0.0);
    coordinates[i - 1] = value;
}

bool kel_cah_node::merge_closest(std::uint32_t step) {
    const std::uint32_t n = tree_.individuals();
    if (step >= n || tree_.size() < n) return false;
    std::uint32_t b_at = 0;
    std::uint32_t a_at = 0;
    double best = no_pair;
    if (!tree_.closest_pair(b_at, a_at, best)) return false;
    kel_cah_node& b = tree_.at(b_at);
    kel_cah_node& a = tree_.at(a_at);
    first_son = b_at;
    second_son = a_at;
    b.active = false;
    a.active = false;
    const tq_cah_criterion criterion = tree_.criterion();
    if (criterion == tq_cah_criterion::ward) centre_deviation = tree_.cache(b.row, a.row);
    if (criterion == tq_cah_criterion::ward || criterion == tq_cah_criterion::gravity_centres) {
        tree_.forget_row(b.row);
        tree_.forget_row(a.row);
    }
    active = true;
    row = std::min(a.row, b.row);
    try {
        elements.reserve(b.elements.size() + a.elements.size());
        elements.assign(b.elements.begin(), b.elements.end());
        elements.insert(elements.end(), a.elements.begin(), a.elements.end());
        if (criterion != tq_cah_criterion::gravity_centres) vector.assign(b.vector.size(), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (criterion == tq_cah_criterion::ward) {
        tree_.set_cache(row, row, centre_deviation);
    } else {
        std::vector<double> centroid;
        if (!union_centroid(b, a, centroid)) return false;
        centre_deviation = squared_distance(centroid, tree_.centre());
        if (criterion == tq_cah_criterion::gravity_centres) vector = std::move(centroid);
    }
    const double inertia = tree_.total_inertia();
    level = best;
    level_rate = best / inertia;
    weight = double(elements.size()) / n;
    contribution = double(elements.size()) * centre_deviation / (n * inertia);
    if (!tree_.append(this)) return false;
    return tree_.merged(b_at, a_at);
}

// ==================================================================== tree

kel_cah_tree::kel_cah_tree() = default;
kel_cah_tree::~kel_cah_tree() = default;

std::uint64_t kel_cah_tree::cache_bytes(std::uint64_t n) { return n * (n + 1) / 2 * sizeof(double); }

void kel_cah_tree::clear() {
    nodes_.clear();
    nodes_.shrink_to_fit();
    std::vector<double>().swap(cache_);
    centre_.clear();
    partner_.clear();
    partner_value_.clear();
    active_.clear();
    n_ = 0;
    p_ = 0;
    inertia_ = 0;
}

tq_cah_init_status kel_cah_tree::init(std::span<const double> matrix, std::uint32_t rows, std::uint32_t columns,
                                      tq_cah_criterion criterion) {
    clear();
    n_ = rows;
    p_ = columns;
    criterion_ = criterion;
    const std::uint64_t bytes = cache_bytes(rows);
    const std::uint64_t memory = kel_alloc::physical_memory();
    if (memory != 0 && bytes > memory) return tq_cah_init_status::too_large;
    try {
        cache_.assign(std::size_t(bytes / sizeof(double)), -1.0);
        centre_.assign(columns, 0.0);
        nodes_.reserve(rows > 0 ? 2 * std::size_t(rows) - 1 : 0);
    } catch (const std::bad_alloc&) {
        clear();
        return tq_cah_init_status::no_memory;
    }
    for (std::uint32_t c = 0; c < columns; ++c) {
        double sum = 0;
        for (std::uint32_t r = 0; r < rows; ++r) sum += matrix[std::size_t(r) * columns + c];
        centre_[c] = sum / rows;
    }
    double total = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const double d = squared_distance(matrix.subspan(std::size_t(r) * columns, columns), centre_);
        set_cache(r, r, d);
        total += d;
    }
    inertia_ = total / rows;
    if (inertia_ == 0) return tq_cah_init_status::null_inertia;
    for (std::uint32_t r = 0; r < rows; ++r) {
        auto leaf = std::unique_ptr<kel_cah_node>(new (std::nothrow) kel_cah_node(*this));
        if (!leaf || !leaf->set_leaf(matrix.subspan(std::size_t(r) * columns, columns), r)) {
            clear();
            return tq_cah_init_status::no_memory;
        }
        (void)leaf.release();
    }
    return tq_cah_init_status::done;
}

bool kel_cah_tree::append(kel_cah_node* node) {
    try {
        nodes_.emplace_back(node);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void kel_cah_tree::forget_row(std::uint32_t r) {
    for (std::uint32_t j = 0; j < n_; ++j) set_cache(r, j, -1);
}

bool kel_cah_tree::find_partner(std::uint32_t b) {
    const kel_cah_node& node = at(b);
    std::uint32_t partner = 0;
    double best = no_pair;
    for (const std::uint32_t a : active_) {
        if (a >= b) break;
        double value = 0;
        if (!node.distance(node, at(a), value)) return false;
        if (value < best) {
            best = value;
            partner = a;
        }
    }
    partner_[b - 1] = partner;
    partner_value_[b - 1] = best;
    return true;
}

bool kel_cah_tree::scan(std::uint32_t& b_out, std::uint32_t& a_out, double& value) const {
    double best = no_pair;
    bool found = false;
    for (std::uint32_t b = 2; b <= size(); ++b) {
        const kel_cah_node& node_b = at(b);
        if (!node_b.active) continue;
        for (std::uint32_t a = 1; a < b; ++a) {
            const kel_cah_node& node_a = at(a);
            if (!node_a.active) continue;
            double d = 0;
            if (!node_b.distance(node_b, node_a, d)) return false;
            if (d < best) {
                best = d;
                b_out = b;
                a_out = a;
                found = true;
            }
        }
    }
    value = best;
    return found;
}

bool kel_cah_tree::closest_pair(std::uint32_t& b_out, std::uint32_t& a_out, double& value) {
    if (full_scan_) return scan(b_out, a_out, value);
    double best = no_pair;
    bool found = false;
    for (const std::uint32_t b : active_) {
        if (partner_[b - 1] != 0 && partner_value_[b - 1] < best) {
            best = partner_value_[b - 1];
            b_out = b;
            a_out = partner_[b - 1];
            found = true;
        }
    }
    value = best;
    return found;
}

bool kel_cah_tree::merged(std::uint32_t b, std::uint32_t a) {
    if (full_scan_) return true;
    const std::uint32_t made = size();
    std::erase_if(active_, [&](std::uint32_t x) { return x == a || x == b; });
    try {
        active_.push_back(made);
        partner_.push_back(0);
        partner_value_.push_back(no_pair);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!find_partner(made)) return false;
    for (const std::uint32_t x : active_)
        if (x != made && (partner_[x - 1] == a || partner_[x - 1] == b))
            if (!find_partner(x)) return false;
    return true;
}

bool kel_cah_tree::build(const std::function<bool(std::uint32_t)>& keep_going) {
    if (size() != n_ || n_ == 0) return false;
    if (!full_scan_) {
        try {
            active_.clear();
            active_.reserve(n_);
            for (std::uint32_t b = 1; b <= n_; ++b) active_.push_back(b);
            partner_.assign(n_, 0);
            partner_value_.assign(n_, no_pair);
            partner_.reserve(2 * std::size_t(n_));
            partner_value_.reserve(2 * std::size_t(n_));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::uint32_t b = 2; b <= n_; ++b) {
            if (!keep_going(0)) return false;
            if (!find_partner(b)) return false;
        }
    }
    for (std::uint32_t step = 1; step < n_; ++step) {
        if (!keep_going(step - 1)) return false;
        auto node = std::unique_ptr<kel_cah_node>(new (std::nothrow) kel_cah_node(*this));
        if (!node) return false;
        const std::uint32_t before = size();
        const bool made = node->merge_closest(step);
        // Once appended, the node is the tree's even when the merge failed
        // after that.
        if (size() != before) (void)node.release();
        if (!made) return false;
    }
    return size() == 2 * n_ - 1;
}

void kel_cah_tree::compute_coordinates(std::span<const double> matrix, bool less_mean) {
    std::vector<double> means(p_, 0.0);
    if (less_mean)
        for (std::uint32_t c = 0; c < p_; ++c) {
            double sum = 0;
            for (std::uint32_t r = 0; r < n_; ++r) sum += matrix[std::size_t(r) * p_ + c];
            means[c] = sum / n_;
        }
    for (const std::unique_ptr<kel_cah_node>& node : nodes_) {
        node->coordinates.assign(p_, 0.0);
        if (node->elements.empty()) continue;
        for (std::uint32_t i = 0; i < p_; ++i) {
            double sum = 0;
            for (const std::uint32_t leaf : node->elements) sum += matrix[std::size_t(leaf - 1) * p_ + i];
            node->set_coordinate(i + 1, sum / double(node->elements.size()) - means[i]);
        }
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
            for (const std::uint32_t leaf : node->elements) classes[leaf - 1] = node->class_number;
    return classes;
}
