#include "modules/statistics/cah/cah_build.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <queue>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/excel/big_block.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::uint32_t none = 0xFFFFFFFFu;

// The work the build tells keep_going, in pairs of nodes looked at, so
// that the progress shown grows with the time the work takes: a unit per
// leaf distance computed (row i of the triangle: n - 1 - i), and at each
// merge two per active node (the search for the nearest and the update).
// The leaf distances before row i.
std::uint64_t entries_before_row(std::uint64_t n, std::uint64_t i) { return i * (n - 1) - i * (i - 1) / 2; }
// The work of the first k merges among n nodes.
std::uint64_t merge_work(std::uint64_t n, std::uint64_t k) { return 2 * (k * n - k * (k - 1) / 2); }

bool over_leaf_distances(tq_cah_criterion criterion) {
    return criterion == tq_cah_criterion::nearest_neighbour || criterion == tq_cah_criterion::maximum_diameter ||
           criterion == tq_cah_criterion::average_distance;
}

// Ward's value of two nodes of na and nb leaves whose centroids lie at the
// squared distance s, among n individuals; the same for (a, b) and (b, a).
inline double ward_value(double na, double nb, double s, double n) { return na * nb * s / ((na + nb) * n); }

// The order the full scan forms the nodes in, told while the chain makes
// them: leaves (ids 0 .. N - 1) by position, before every merged node;
// merged nodes (ids N, N + 1, ... as made) by level, then by their first
// son's rank. Among nodes merged at one level the scan takes the pairs
// whose later node comes first, and every node it forms later has a
// higher level or lies after the nodes it was made of.
class node_ranks {
public:
    explicit node_ranks(std::uint32_t n) : n_(n) {
        first_.reserve(n);
        level_.reserve(n);
    }
    // The id of the new node.
    std::uint32_t add(std::uint32_t first_son, double level) {
        first_.push_back(first_son);
        level_.push_back(level);
        return n_ + static_cast<std::uint32_t>(first_.size()) - 1;
    }
    bool less(std::uint32_t a, std::uint32_t b) const {
        while (a != b) {
            const bool leaf_a = a < n_;
            const bool leaf_b = b < n_;
            if (leaf_a || leaf_b) return leaf_a && (!leaf_b || a < b);
            const double level_a = level_[a - n_];
            const double level_b = level_[b - n_];
            if (level_a != level_b) return level_a < level_b;
            a = first_[a - n_];
            b = first_[b - n_];
        }
        return false;
    }

private:
    std::uint32_t n_;
    std::vector<std::uint32_t> first_;
    std::vector<double> level_;
};

// A merge the chain made, between node ids (first: the son of higher rank).
struct made_merge {
    std::uint32_t first;
    std::uint32_t second;
    double level;
};

// The merges in the order the full scan makes them: by level, then by the
// position of the later son, each as soon as both its sons are placed.
bool order_merges(std::uint32_t n, const std::vector<made_merge>& made, std::vector<kel_cah_merge>& out) {
    const std::size_t m = made.size();
    std::vector<std::uint32_t> position(n + m, 0);
    std::vector<std::uint32_t> father(n + m, none);
    std::vector<std::uint8_t> waiting(m, 2);
    for (std::uint32_t i = 0; i < n; ++i) position[i] = i + 1;
    using key = std::tuple<double, std::uint32_t, std::uint32_t>;  // level, later son's position, merge
    std::priority_queue<key, std::vector<key>, std::greater<>> ready;
    const auto place_son = [&](std::uint32_t k) {
        if (--waiting[k] != 0) return;
        const std::uint32_t later = std::max(position[made[k].first], position[made[k].second]);
        ready.emplace(made[k].level, later, k);
    };
    for (std::uint32_t k = 0; k < m; ++k) {
        father[made[k].first] = k;
        father[made[k].second] = k;
    }
    for (std::uint32_t k = 0; k < m; ++k) {
        if (made[k].first < n) place_son(k);
        if (made[k].second < n) place_son(k);
    }
    out.clear();
    out.reserve(m);
    while (!ready.empty()) {
        const std::uint32_t k = std::get<2>(ready.top());
        ready.pop();
        const std::uint32_t a = position[made[k].first];
        const std::uint32_t b = position[made[k].second];
        out.push_back({std::max(a, b), std::min(a, b), made[k].level});
        position[n + k] = n + static_cast<std::uint32_t>(out.size());
        if (father[n + k] != none) place_son(father[n + k]);
    }
    return out.size() == m;
}

// ==================================================================== leaf distances

// The triangle of the values between slots (a slot holds a leaf, then the
// node that took its place): the leaf distances at first, each slot's row
// updated at each merge. Row i holds the entries of i with the slots after
// it; the entry of a slot with an earlier one lies in the earlier one's
// row. Taken from the system, in huge pages where it gives them, and
// written once without being cleared first: filling hundreds of megabytes
// page after page is what such a table costs most.
class leaf_table {
public:
    [[nodiscard]] bool init(std::span<const double> matrix, std::uint32_t n, std::uint32_t p,
                            const std::function<bool(std::uint64_t)>& keep_going) {
        n_ = n;
        block_ = xls_big_block(std::size_t(n) * (n - 1) / 2 * sizeof(double));
        values_ = reinterpret_cast<double*>(block_.data());
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            if (!keep_going(entries_before_row(n, i))) return false;
            const double* a = matrix.data() + std::size_t(i) * p;
            double* row = values_ + base(i);
            for (std::uint32_t j = i + 1; j < n; ++j) {
                const double* b = matrix.data() + std::size_t(j) * p;
                double sum = 0;
                for (std::uint32_t k = 0; k < p; ++k) {
                    const double d = a[k] - b[k];
                    sum += d * d;
                }
                row[j - i - 1] = std::sqrt(sum);
            }
        }
        return true;
    }
    // The entry of slots i and j (i != j).
    double& at(std::uint32_t i, std::uint32_t j) {
        if (i > j) std::swap(i, j);
        return values_[base(i) + (j - i - 1)];
    }
    // The entry of slot j with the later slot i.
    double& before(std::uint32_t j, std::uint32_t i) { return values_[base(j) + (i - j - 1)]; }
    // Slot i's row: entry (i, j) at [j] for j > i.
    struct row_view {
        double* values;
        std::size_t offset;  // modulo 2^64: base(i) - i - 1
        double& operator[](std::uint32_t j) const { return values[offset + j]; }
    };
    row_view row(std::uint32_t i) { return {values_, base(i) - i - 1}; }

private:
    // Where the row of slot i (its values with the slots after it) starts.
    std::size_t base(std::uint32_t i) const { return std::size_t(i) * (2 * std::size_t(n_) - i - 1) / 2; }

    std::uint32_t n_ = 0;
    xls_big_block block_;
    double* values_ = nullptr;
};

// The value between two nodes from their slots' entry and leaf counts.
inline double leaf_value(tq_cah_criterion criterion, double entry, double na, double nb) {
    return criterion == tq_cah_criterion::average_distance ? entry / (na * nb) : entry;
}

// The entry of a merged node with a third from its sons' entries.
inline double merged_entry(tq_cah_criterion criterion, double a, double b) {
    switch (criterion) {
        case tq_cah_criterion::nearest_neighbour:
            return std::min(a, b);
        case tq_cah_criterion::maximum_diameter:
            return std::max(a, b);
        default:
            return a + b;
    }
}

struct leaf_state {
    leaf_table table;
    std::vector<std::uint32_t> active;   // slots, increasing
    std::vector<std::uint32_t> node_of;  // per slot
    std::vector<std::uint32_t> slot_of;  // per node id
    std::vector<double> count;           // per slot

    [[nodiscard]] bool init(std::uint32_t n) {
        active.resize(n);
        node_of.resize(n);
        slot_of.assign(2 * std::size_t(n), none);
        count.assign(n, 1.0);
        for (std::uint32_t i = 0; i < n; ++i) active[i] = node_of[i] = slot_of[i] = i;
        return true;
    }
    // Slot `keep` takes the node made of the nodes of slots a and b.
    void merge(tq_cah_criterion criterion, std::uint32_t a, std::uint32_t b, std::uint32_t made) {
        const std::uint32_t keep = std::min(a, b);
        const std::uint32_t gone = std::max(a, b);
        const leaf_table::row_view keep_row = table.row(keep);
        const leaf_table::row_view gone_row = table.row(gone);
        for (const std::uint32_t x : active) {
            if (x < keep) {
                double& entry = table.before(x, keep);
                entry = merged_entry(criterion, entry, table.before(x, gone));
            } else if (x > keep && x < gone) {
                keep_row[x] = merged_entry(criterion, keep_row[x], table.before(x, gone));
            } else if (x > gone) {
                keep_row[x] = merged_entry(criterion, keep_row[x], gone_row[x]);
            }
        }
        count[keep] = count[a] + count[b];
        node_of[keep] = made;
        slot_of[made] = keep;
        active.erase(std::lower_bound(active.begin(), active.end(), gone));
    }
};

bool leaf_chain(std::uint32_t n, tq_cah_criterion criterion, leaf_state& s, std::uint64_t steps_before,
                const std::function<bool(std::uint64_t)>& keep_going, std::vector<made_merge>& made) {
    node_ranks ranks(n);
    std::vector<std::uint32_t> chain;
    std::vector<std::uint8_t> in_chain(2 * std::size_t(n), 0);
    chain.reserve(n);
    made.reserve(n - 1);
    while (s.active.size() > 1) {
        if (!keep_going(steps_before + merge_work(n, made.size()))) return false;
        if (chain.empty()) {
            chain.push_back(s.node_of[s.active.front()]);
            in_chain[chain.back()] = 1;
        }
        const std::uint32_t top = chain.back();
        const std::uint32_t a = s.slot_of[top];
        const double na = s.count[a];
        std::uint32_t best = none;
        double best_value = infinity;
        // The slots before a hold a's entries in their rows, one memory
        // line each: asked for some slots ahead.
        const leaf_table::row_view row = s.table.row(a);
        const std::uint32_t* active = s.active.data();
        const std::size_t count = s.active.size();
        const std::size_t split = std::lower_bound(active, active + count, a) - active;
        constexpr std::size_t ahead = 12;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t x = active[i];
            if (x == a) continue;
            if (i + ahead < split) __builtin_prefetch(&s.table.before(active[i + ahead], a));
            const double entry = x < a ? s.table.before(x, a) : row[x];
            const double v = leaf_value(criterion, entry, na, s.count[x]);
            if (v < best_value || (v == best_value && best != none && ranks.less(s.node_of[x], best))) {
                best_value = v;
                best = s.node_of[x];
            }
        }
        if (best == none) return false;
        const std::uint32_t previous = chain.size() >= 2 ? chain[chain.size() - 2] : none;
        if (best != previous && !in_chain[best]) {
            chain.push_back(best);
            in_chain[best] = 1;
            continue;
        }
        // Each other's nearest: merged. (A nearest neighbour further down
        // the chain can only come from rounding; the chain then closes on
        // the previous node.)
        const std::uint32_t b = s.slot_of[previous];
        const double level = leaf_value(criterion, s.table.at(a, b), na, s.count[b]);
        const bool top_first = ranks.less(previous, top);
        const std::uint32_t first = top_first ? top : previous;
        const std::uint32_t second = top_first ? previous : top;
        const std::uint32_t node = ranks.add(first, level);
        made.push_back({first, second, level});
        s.merge(criterion, a, b, node);
        in_chain[top] = in_chain[previous] = 0;
        chain.resize(chain.size() - 2);
    }
    return true;
}

// Every active pair at every step, in list order: the first pair of the
// smallest value `value(b, a)` (a listed before b) is merged by
// `merge(b, a, node)` and the node listed last. Step k is told to
// keep_going as steps_before + merge_work(n, k).
template <class Value, class Merge>
bool scan_every_pair(std::uint32_t n, std::uint64_t steps_before, const std::function<bool(std::uint64_t)>& keep_going,
                     std::vector<kel_cah_merge>& out, Value value, Merge merge) {
    std::vector<std::uint32_t> listed(n);  // active node ids in list order
    for (std::uint32_t i = 0; i < n; ++i) listed[i] = i;
    for (std::uint32_t step = 0; step + 1 < n; ++step) {
        if (!keep_going(steps_before + merge_work(n, step))) return false;
        double best = infinity;
        std::uint32_t best_b = none;
        std::uint32_t best_a = none;
        for (std::size_t bi = 1; bi < listed.size(); ++bi)
            for (std::size_t ai = 0; ai < bi; ++ai) {
                const double v = value(listed[bi], listed[ai]);
                if (v < best) {
                    best = v;
                    best_b = listed[bi];
                    best_a = listed[ai];
                }
            }
        if (best_b == none) return false;
        const std::uint32_t node = n + step;
        out.push_back({best_b + 1, best_a + 1, best});
        merge(best_b, best_a, node);
        std::erase_if(listed, [&](std::uint32_t x) { return x == best_a || x == best_b; });
        listed.push_back(node);
    }
    return true;
}

// Every active pair at every step, slots in list order.
bool leaf_scan(std::uint32_t n, tq_cah_criterion criterion, leaf_state& s, std::uint64_t steps_before,
               const std::function<bool(std::uint64_t)>& keep_going, std::vector<kel_cah_merge>& out) {
    return scan_every_pair(
        n, steps_before, keep_going, out,
        [&](std::uint32_t b, std::uint32_t a) {
            const std::uint32_t sb = s.slot_of[b];
            const std::uint32_t sa = s.slot_of[a];
            return leaf_value(criterion, s.table.at(sb, sa), s.count[sb], s.count[sa]);
        },
        [&](std::uint32_t b, std::uint32_t a, std::uint32_t node) {
            s.merge(criterion, s.slot_of[b], s.slot_of[a], node);
        });
}

// ==================================================================== centroids

// The active nodes' centroids, column by column (entry i of column k at
// k * N + i), with their leaf counts and node ids; a removed entry takes
// the last one.
class centroid_table {
public:
    [[nodiscard]] bool init(std::span<const double> matrix, std::uint32_t n, std::uint32_t p) {
        n_ = n;
        p_ = p;
        m_ = n;
        columns_.resize(std::size_t(n) * p);
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t k = 0; k < p; ++k) columns_[std::size_t(k) * n + i] = matrix[std::size_t(i) * p + k];
        count_.assign(n, 1.0);
        node_.resize(n);
        where_.assign(2 * std::size_t(n), none);
        values_.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) node_[i] = where_[i] = i;
        return true;
    }
    std::uint32_t size() const { return m_; }
    std::uint32_t node(std::uint32_t i) const { return node_[i]; }
    std::uint32_t where(std::uint32_t node) const { return where_[node]; }
    double count(std::uint32_t i) const { return count_[i]; }

    // The values of entry t with every entry, in values() (entry t
    // itself: infinity), and the least of them. One pass over the
    // centroids, two entries at a time where the processor has SSE2: each
    // lane computes what value_of computes, in the same order.
    double values_with(std::uint32_t t, tq_cah_criterion criterion, double total) {
        const bool ward = criterion == tq_cah_criterion::ward;
        double least = infinity;
        if (ward) {
            values_in<true>(0, t, t, total, least);
            values_in<true>(t + 1, m_, t, total, least);
        } else {
            values_in<false>(0, t, t, total, least);
            values_in<false>(t + 1, m_, t, total, least);
        }
        values_[t] = infinity;
        return least;
    }
    double* values() { return values_.data(); }

    // The value of entries a and b (the same for b and a).
    double value_of(std::uint32_t a, std::uint32_t b, tq_cah_criterion criterion, double total) const {
        double s = 0;
        for (std::uint32_t k = 0; k < p_; ++k) {
            const double* c = columns_.data() + std::size_t(k) * n_;
            const double d = c[b] - c[a];
            s += d * d;
        }
        return criterion == tq_cah_criterion::ward ? ward_value(count_[a], count_[b], s, total) : std::sqrt(s);
    }

    // Entries `first` and `second` become the node made of them; its
    // centroid moves from the first son's towards the second's.
    void merge(std::uint32_t first, std::uint32_t second, std::uint32_t made) {
        const double nf = count_[first];
        const double ns = count_[second];
        const double w = ns / (nf + ns);
        for (std::uint32_t k = 0; k < p_; ++k) {
            double* c = columns_.data() + std::size_t(k) * n_;
            c[first] = c[first] + (c[second] - c[first]) * w;
        }
        count_[first] = nf + ns;
        where_[node_[first]] = none;
        where_[node_[second]] = none;
        node_[first] = made;
        where_[made] = first;
        remove(second);
    }

private:
    // values_with over the entries from .. to, for P columns (0: p_) and
    // the criterion (Ward's when `ward`, else the centroid distance).
    template <std::uint32_t P, bool ward>
    void values_in(std::uint32_t from, std::uint32_t to, std::uint32_t t, double total, double& least) {
        const std::uint32_t p = P != 0 ? P : p_;
        const double nt = count_[t];
        double* v = values_.data();
        centre_.resize(p);
        for (std::uint32_t k = 0; k < p; ++k) centre_[k] = columns_[std::size_t(k) * n_ + t];
        const double* centre = centre_.data();
        std::uint32_t i = from;
#if defined(__SSE2__)
        __m128d low = _mm_set1_pd(least);
        const __m128d nt2 = _mm_set1_pd(nt);
        const __m128d total2 = _mm_set1_pd(total);
        for (; i + 2 <= to; i += 2) {
            __m128d s = _mm_setzero_pd();
            const double* c = columns_.data() + i;
            for (std::uint32_t k = 0; k < p; ++k, c += n_) {
                const __m128d d = _mm_sub_pd(_mm_loadu_pd(c), _mm_load1_pd(centre + k));
                s = _mm_add_pd(s, _mm_mul_pd(d, d));
            }
            __m128d value;
            if constexpr (ward) {
                const __m128d ni = _mm_loadu_pd(count_.data() + i);
                value = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(nt2, ni), s), _mm_mul_pd(_mm_add_pd(nt2, ni), total2));
            } else {
                value = _mm_sqrt_pd(s);
            }
            _mm_storeu_pd(v + i, value);
            low = _mm_min_pd(value, low);
        }
        alignas(16) double lanes[2];
        _mm_store_pd(lanes, low);
        least = std::min(least, std::min(lanes[0], lanes[1]));
#endif
        for (; i < to; ++i) {
            double s = 0;
            for (std::uint32_t k = 0; k < p; ++k) {
                const double d = columns_[std::size_t(k) * n_ + i] - centre[k];
                s += d * d;
            }
            if constexpr (ward)
                v[i] = ward_value(nt, count_[i], s, total);
            else
                v[i] = std::sqrt(s);
            least = v[i] < least ? v[i] : least;
        }
    }
    template <bool ward>
    void values_in(std::uint32_t from, std::uint32_t to, std::uint32_t t, double total, double& least) {
        switch (p_) {
            case 1:
                return values_in<1, ward>(from, to, t, total, least);
            case 2:
                return values_in<2, ward>(from, to, t, total, least);
            case 3:
                return values_in<3, ward>(from, to, t, total, least);
            case 4:
                return values_in<4, ward>(from, to, t, total, least);
            default:
                return values_in<0, ward>(from, to, t, total, least);
        }
    }

    void remove(std::uint32_t i) {
        const std::uint32_t last = m_ - 1;
        if (i != last) {
            for (std::uint32_t k = 0; k < p_; ++k) {
                double* c = columns_.data() + std::size_t(k) * n_;
                c[i] = c[last];
            }
            count_[i] = count_[last];
            node_[i] = node_[last];
            where_[node_[i]] = i;
        }
        --m_;
    }

    std::uint32_t n_ = 0;
    std::uint32_t p_ = 0;
    std::uint32_t m_ = 0;
    std::vector<double> columns_;
    std::vector<double> count_;
    std::vector<std::uint32_t> node_;
    std::vector<std::uint32_t> where_;
    std::vector<double> values_;
    std::vector<double> centre_;  // the centroid values_with measures from
};

// The first entry from `from` whose value is `value` (m when none).
std::uint32_t next_equal(const double* v, std::uint32_t from, std::uint32_t m, double value) {
    std::uint32_t i = from;
#if defined(__SSE2__)
    const __m128d wanted = _mm_set1_pd(value);
    for (; i + 2 <= m; i += 2) {
        const int hits = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(v + i), wanted));
        if (hits != 0) return i + ((hits & 1) ? 0 : 1);
    }
#endif
    for (; i < m; ++i)
        if (v[i] == value) return i;
    return m;
}

bool ward_chain(std::uint32_t n, centroid_table& t, const std::function<bool(std::uint64_t)>& keep_going,
                std::vector<made_merge>& made) {
    node_ranks ranks(n);
    std::vector<std::uint32_t> chain;
    std::vector<std::uint8_t> in_chain(2 * std::size_t(n), 0);
    chain.reserve(n);
    made.reserve(n - 1);
    const double total = n;
    while (t.size() > 1) {
        if (!keep_going(merge_work(n, made.size()))) return false;
        if (chain.empty()) {
            chain.push_back(t.node(0));
            in_chain[chain.back()] = 1;
        }
        const std::uint32_t top = chain.back();
        const std::uint32_t at = t.where(top);
        const std::uint32_t m = t.size();
        const double best_value = t.values_with(at, tq_cah_criterion::ward, total);
        const double* v = t.values();
        std::uint32_t best = none;
        if (best_value < infinity)
            for (std::uint32_t i = next_equal(v, 0, m, best_value); i < m; i = next_equal(v, i + 1, m, best_value))
                if (best == none || ranks.less(t.node(i), best)) best = t.node(i);
        if (best == none) return false;
        const std::uint32_t previous = chain.size() >= 2 ? chain[chain.size() - 2] : none;
        if (best != previous && !in_chain[best]) {
            chain.push_back(best);
            in_chain[best] = 1;
            continue;
        }
        const std::uint32_t other = t.where(previous);
        const double level = v[other];
        const bool top_first = ranks.less(previous, top);
        const std::uint32_t first = top_first ? top : previous;
        const std::uint32_t second = top_first ? previous : top;
        const std::uint32_t node = ranks.add(first, level);
        made.push_back({first, second, level});
        t.merge(t.where(first), t.where(second), node);
        in_chain[top] = in_chain[previous] = 0;
        chain.resize(chain.size() - 2);
    }
    return true;
}

// Kept partners (see the header): node ids are list positions - 1, as the
// merges come in list order.
class partner_search {
public:
    partner_search(std::uint32_t n, tq_cah_criterion criterion, centroid_table& t)
        : n_(n),
          criterion_(criterion),
          t_(t),
          partner_(2 * std::size_t(n), none),
          value_(2 * std::size_t(n), infinity),
          active_(2 * std::size_t(n), 0) {
        std::fill(active_.begin(), active_.begin() + n, 1);
    }

    // The closest active node before x (the earliest of equal ones).
    void find_partner(std::uint32_t x) {
        const std::uint32_t m = t_.size();
        (void)t_.values_with(t_.where(x), criterion_, n_);
        const double* v = t_.values();
        std::uint32_t best = none;
        double best_value = infinity;
        for (std::uint32_t i = 0; i < m; ++i) {
            const std::uint32_t y = t_.node(i);
            if (y >= x) continue;
            const double value = v[i];
            if (value < best_value || (value == best_value && best != none && y < best)) {
                best_value = value;
                best = y;
            }
        }
        partner_[x] = best;
        value_[x] = best_value;
    }

    bool run(const std::function<bool(std::uint64_t)>& keep_going, std::vector<kel_cah_merge>& out) {
        for (std::uint32_t x = 1; x < n_; ++x) {
            if (!keep_going(std::uint64_t(x - 1) * n_)) return false;
            find_partner(x);
        }
        out.reserve(n_ - 1);
        for (std::uint32_t step = 0; step + 1 < n_; ++step) {
            std::uint32_t b = none;
            for (;;) {
                if (!keep_going(std::uint64_t(n_ - 1) * n_ + merge_work(n_, step))) return false;
                b = none;
                for (std::uint32_t i = 0; i < t_.size(); ++i) {
                    const std::uint32_t x = t_.node(i);
                    if (partner_[x] == none) continue;
                    if (b == none || value_[x] < value_[b] || (value_[x] == value_[b] && x < b)) b = x;
                }
                if (b == none || !(value_[b] < infinity)) return false;
                if (active_[partner_[b]]) break;
                find_partner(b);
            }
            const std::uint32_t a = partner_[b];
            const std::uint32_t made = n_ + step;
            out.push_back({b + 1, a + 1, value_[b]});
            active_[a] = active_[b] = 0;
            active_[made] = 1;
            t_.merge(t_.where(b), t_.where(a), made);
            find_partner(made);
        }
        return true;
    }

private:
    std::uint32_t n_;
    tq_cah_criterion criterion_;
    centroid_table& t_;
    std::vector<std::uint32_t> partner_;
    std::vector<double> value_;
    std::vector<std::uint8_t> active_;
};

bool centroid_scan(std::uint32_t n, tq_cah_criterion criterion, centroid_table& t,
                   const std::function<bool(std::uint64_t)>& keep_going, std::vector<kel_cah_merge>& out) {
    return scan_every_pair(
        n, 0, keep_going, out,
        [&](std::uint32_t b, std::uint32_t a) { return t.value_of(t.where(b), t.where(a), criterion, n); },
        [&](std::uint32_t b, std::uint32_t a, std::uint32_t node) { t.merge(t.where(b), t.where(a), node); });
}

}  // namespace

std::uint64_t kel_cah_build_steps(std::uint32_t n, tq_cah_criterion criterion) {
    if (n == 0) return 0;
    const std::uint64_t merges = merge_work(n, n - 1);
    if (over_leaf_distances(criterion)) return entries_before_row(n, n) + merges;
    // The kept partners: each node's first search over every centroid.
    if (criterion == tq_cah_criterion::gravity_centres) return std::uint64_t(n - 1) * n + merges;
    return merges;
}

std::uint64_t kel_cah_build_bytes(std::uint64_t n, std::uint64_t p, tq_cah_criterion criterion) {
    // Per individual: ranks, chain, positions, counts, ids (about 100
    // bytes); then the triangle or the centroids and one row of values.
    const std::uint64_t kept =
        over_leaf_distances(criterion) ? n * (n - 1) / 2 * sizeof(double) : n * p * sizeof(double) + n * sizeof(double);
    return n * 100 + kept;
}

bool kel_cah_merges(std::span<const double> matrix, std::uint32_t n, std::uint32_t p, tq_cah_criterion criterion,
                    tq_cah_search search, const std::function<bool(std::uint64_t)>& keep_going,
                    std::vector<kel_cah_merge>& out) {
    out.clear();
    if (n == 0 || matrix.size() < std::size_t(n) * p) return false;
    for (std::size_t i = 0; i < std::size_t(n) * p; ++i)
        if (!std::isfinite(matrix[i])) return false;
    if (n == 1) return true;
    // The last step: the whole work, once every merge is made.
    const std::uint64_t total = kel_cah_build_steps(n, criterion);
    try {
        if (over_leaf_distances(criterion)) {
            leaf_state s;
            if (!s.init(n) || !s.table.init(matrix, n, p, keep_going)) return false;
            const std::uint64_t distances = entries_before_row(n, n);
            if (search == tq_cah_search::full_scan)
                return leaf_scan(n, criterion, s, distances, keep_going, out) && keep_going(total);
            std::vector<made_merge> made;
            return leaf_chain(n, criterion, s, distances, keep_going, made) && order_merges(n, made, out) &&
                   keep_going(total);
        }
        centroid_table t;
        if (!t.init(matrix, n, p)) return false;
        if (search == tq_cah_search::full_scan)
            return centroid_scan(n, criterion, t, keep_going, out) && keep_going(total);
        if (criterion == tq_cah_criterion::gravity_centres)
            return partner_search(n, criterion, t).run(keep_going, out) && keep_going(total);
        std::vector<made_merge> made;
        return ward_chain(n, t, keep_going, made) && order_merges(n, made, out) && keep_going(total);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}
