/*
 * Pairs up coinciding vertices of closed outlines, condenses those pairs into border ends, and
 * tests how much of one outline another holds. Vertices are first copied out as world positions
 * without the closing point; shared_vertices then walks a and asks a vertex_finder for partners on
 * b, continuing the current run before it searches. The resulting pairs feed find_shared_borders,
 * which depends on their order around a to recognise runs. The kel_list forms work on local
 * kel_vertex_pairs through the vector forms and copy the result out. polygon_covers_vertices
 * stands apart and uses none of these pairs.
 */
#include "geometry/algorithms/shared_borders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "base/containers/list.h"
#include "geometry/algorithms/polygon_points.h"
#include "geometry/objects/vpoly.h"

namespace {

// Finds, for a point, the lowest vertex of b that coincides with it. The
// plain scan is used for the first few questions; after that the vertices
// are sorted by x once and each question looks only at those within the
// tolerance on x, which gives the same answer.
class vertex_finder {
public:
    // The factor 1 + 1e-9 makes reach_ a little wider than the tolerance, so that rounding in the
    // per-axis tests does not drop a pair that nearly_equals would accept. In exact mode reach_ is
    // 0 and the sorted search looks at equal x only.
    vertex_finder(std::span<const kel_vector> b, double scale, bool exact, bool self)
        : b_(b),
          scale_(scale),
          exact_(exact),
          self_(self),
          reach_(exact ? 0.0 : std::fabs(scale) * kel_relative_tolerance * (1 + 1e-9)) {}

    // Expects j already wrapped into 0 to size - 1. In self mode i == j is refused, or each vertex
    // would simply find itself.
    bool match(const kel_vector& p, std::int32_t i, std::int32_t j) const {
        if (self_ && i == j) return false;
        const kel_vector& q = b_[static_cast<std::size_t>(j)];
        if (exact_) return kel_vectors_equal(p, q);
        // Farther apart than the tolerance on one axis: no need to measure.
        if (std::fabs(p.x - q.x) > reach_ || std::fabs(p.y - q.y) > reach_) return false;
        return p.nearly_equals(q, scale_);
    }

    // The lowest j matching vertex i at p, or -1.
    std::int32_t first_match(const kel_vector& p, std::int32_t i) {
        const auto n = static_cast<std::int32_t>(b_.size());
        // The count rises only while no sorted index exists; below 64 vertices the plain scan is
        // kept however many questions come. With 100 vertices, questions 1 to 8 scan and the ninth
        // sorts.
        if (by_x_.empty() && (++scans_ <= plain_scans || n < 64)) {
            for (std::int32_t j = 0; j < n; ++j)
                if (match(p, i, j)) return j;
            return -1;
        }
        if (by_x_.empty()) sort_by_x();
        auto low = std::lower_bound(by_x_.begin(), by_x_.end(), p.x - reach_,
                                    [&](std::int32_t j, double x) { return b_[static_cast<std::size_t>(j)].x < x; });
        // Candidates come in order of x, not of index, so the walk cannot stop at the first match:
        // it keeps the lowest index seen and measures only candidates that would lower it.
        std::int32_t best = -1;
        for (auto it = low; it != by_x_.end() && b_[static_cast<std::size_t>(*it)].x <= p.x + reach_; ++it)
            if ((best < 0 || *it < best) && match(p, i, *it)) best = *it;
        return best;
    }

private:
    static constexpr int plain_scans = 8;

    void sort_by_x() {
        by_x_.resize(b_.size());
        for (std::size_t j = 0; j < b_.size(); ++j) by_x_[j] = static_cast<std::int32_t>(j);
        std::stable_sort(by_x_.begin(), by_x_.end(), [&](std::int32_t u, std::int32_t v) {
            return b_[static_cast<std::size_t>(u)].x < b_[static_cast<std::size_t>(v)].x;
        });
    }

    // A view, not a copy: the vertices must outlive the finder and stay unchanged, since by_x_ is
    // built from them once.
    std::span<const kel_vector> b_;
    double scale_;
    bool exact_;
    bool self_;
    double reach_;
    int scans_ = 0;
    std::vector<std::int32_t> by_x_;
};

int shared_vertices(std::span<const kel_vector> va, std::span<const kel_vector> vb, bool self, double scale, bool exact,
                    kel_vertex_pairs& pairs) {
    const auto na = static_cast<std::int32_t>(va.size());
    const auto nb = static_cast<std::int32_t>(vb.size());
    if (na == 0 || nb == 0) return kel_shared_none;
    vertex_finder finder(vb, scale, exact, self);
    // Brings an index one step past either end back onto the ring: with nb = 5, 5 becomes 0 and -1
    // becomes 4. Larger overshoots are not handled, and the steps of 1 below never produce them.
    auto wrap = [nb](std::int32_t j) { return j < 0 ? nb - 1 : (j >= nb ? 0 : j); };

    const std::size_t before = pairs.size();
    std::int32_t previous = -1;
    int direction = 0;
    for (std::int32_t i = 0; i < na; ++i) {
        const kel_vector& p = va[static_cast<std::size_t>(i)];
        std::int32_t found = -1;
        // previous is -1 after a vertex without a partner, so a broken run is not continued and
        // the next vertex goes straight to the full search.
        if (i > 0 && previous >= 0) {
            if (direction != 0 && finder.match(p, i, wrap(previous + direction))) {
                found = wrap(previous + direction);
            } else if (finder.match(p, i, wrap(previous + 1))) {
                found = wrap(previous + 1);
                direction = 1;
            } else if (finder.match(p, i, wrap(previous - 1))) {
                found = wrap(previous - 1);
                direction = -1;
            }
        }
        // A partner found by searching says nothing about which way b runs, so the direction is
        // forgotten and the next vertex tries both neighbours again.
        if (found < 0) {
            direction = 0;
            previous = -1;
            found = finder.first_match(p, i);
        }
        if (found >= 0) {
            pairs.append(i, found);
            previous = found;
        }
    }
    // The caller's vectors may already hold pairs; only what this call added decides the code.
    return pairs.size() > before ? kel_shared_found : kel_shared_none;
}

// v follows u in the outline's forward order.
bool follows(std::int32_t v, std::int32_t u, int count) { return v == u + 1 || (v == 0 && u == count - 2); }

void append_to_lists(const kel_vertex_pairs& from, std::size_t start, kel_list* first, kel_list* second) {
    for (std::size_t k = start; k < from.size(); ++k) {
        (void)first->append(kel_index_to_word(from.a[k]));
        (void)second->append(kel_index_to_word(from.b[k]));
    }
}

}  // namespace

int find_shared_vertices(const kel_vpoly& a, const kel_vpoly* b, kel_vertex_pairs& pairs, double scale, bool exact) {
    // Passing the same object twice counts as a self comparison too, which keeps its vertices from
    // pairing with themselves.
    const bool self = b == nullptr || b == &a;
    if (!self && !a.bounds.intersects(b->bounds)) return kel_shared_boxes_apart;
    const std::vector<kel_vector> va = kel_polygon_vertices(a);
    if (self) return shared_vertices(va, va, true, scale, exact, pairs);
    const std::vector<kel_vector> vb = kel_polygon_vertices(*b);
    return shared_vertices(va, vb, false, scale, exact, pairs);
}

int find_shared_vertices(const kel_vpoly* a, const kel_vpoly* b, kel_list* pairs_a, kel_list* pairs_b, double scale,
                         bool exact) {
    // A null b is let through, as it asks for the comparison of a with itself.
    if (!a || !pairs_a || !pairs_b) return kel_shared_none;
    kel_vertex_pairs pairs;
    const int result = find_shared_vertices(*a, b, pairs, scale, exact);
    append_to_lists(pairs, 0, pairs_a, pairs_b);
    return result;
}

int find_shared_borders(const kel_vertex_pairs& pairs, int count_a, int count_b, kel_vertex_pairs& borders) {
    const std::size_t n = pairs.a.size();
    if (n < 2 || pairs.b.size() != n) return kel_borders_bad_pairs;
    // A closed outline of count_a points has count_a - 1 vertices, so 4 pairs with both counts at
    // 5 mean that all of a is matched.
    if (n + 1 == static_cast<std::size_t>(count_a) && count_a == count_b) return kel_borders_same_outline;

    // Each pair against the one before it (the first against the last).
    std::vector<unsigned char> flag(n), forward_a(n), forward_b(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Comparing pair 0 with the last pair keeps a border that runs across vertex 0 of a in one
        // piece.
        const std::size_t p = k == 0 ? n - 1 : k - 1;
        if (kel_outline_neighbours(pairs.a[k], pairs.a[p], count_a) &&
            kel_outline_neighbours(pairs.b[k], pairs.b[p], count_b)) {
            flag[k] = 1;
            forward_a[k] = follows(pairs.a[k], pairs.a[p], count_a);
            forward_b[k] = follows(pairs.b[k], pairs.b[p], count_b);
        }
    }

    // Walk the pairs cyclically from the first. A border opens at the pair
    // before the first pair of a run of neighbours and closes at the last
    // pair of the run. Without any border the walk ends after one round;
    // otherwise when it comes back to where the first border opened.
    const std::size_t before = borders.size();
    std::size_t previous = 0;
    std::size_t stop = n;  // unset
    bool open = false;
    std::int32_t open_a = 0, open_b = 0;
    for (std::size_t step = 1;; ++step) {
        if (step > 2 * n) {
            // Cannot happen: the stop position comes round within 2n steps.
            borders.a.resize(before);
            borders.b.resize(before);
            return kel_borders_no_start;
        }
        const std::size_t k = step % n;
        // Until a border opens, n steps visit every pair once, pair 0 last. Afterwards the walk
        // goes on to the opening position, so a run that wraps past pair 0 is still closed.
        if (stop < n ? k == stop : step > n) break;
        if (!open) {
            // Take pairs (1,7), (2,6), (3,5) on outlines of 6 and 10 points: flags are 0, 1, 1.
            // The border opens at k = 1 with ends 1 and 7, and closes at k = 0 with 3 and 5. It is
            // forward on a, giving (1, 3), and backward on b, giving (5, 7). With n == 2 both
            // pairs are flagged, so no unflagged pair marks the ends and the extra conditions open
            // and close instead.
            if (flag[k] && (!flag[previous] || n == 2)) {
                open = true;
                open_a = pairs.a[previous];
                open_b = pairs.b[previous];
                if (stop == n) stop = k;
            }
        } else if (flag[previous] && (!flag[k] || (n == 2 && k != stop))) {
            open = false;
            const std::int32_t close_a = pairs.a[previous];
            const std::int32_t close_b = pairs.b[previous];
            if (forward_a[previous])
                borders.a.insert(borders.a.end(), {open_a, close_a});
            else
                borders.a.insert(borders.a.end(), {close_a, open_a});
            if (forward_b[previous])
                borders.b.insert(borders.b.end(), {open_b, close_b});
            else
                borders.b.insert(borders.b.end(), {close_b, open_b});
        }
        previous = k;
    }
    return borders.size() > before ? kel_borders_found : kel_borders_none;
}

int find_shared_borders(const kel_list* pairs_a, const kel_list* pairs_b, int count_a, int count_b, kel_list* borders_a,
                        kel_list* borders_b) {
    // The vector form checks sizes as well, but here the check also guards against null lists
    // before they are read.
    if (!pairs_a || !pairs_b || pairs_a->count() < 2 || pairs_a->count() != pairs_b->count())
        return kel_borders_bad_pairs;
    if (!borders_a || !borders_b) return kel_borders_none;
    const kel_vertex_pairs pairs = kel_pairs_from_lists(pairs_a, pairs_b);
    kel_vertex_pairs borders;
    const int result = find_shared_borders(pairs, count_a, count_b, borders);
    append_to_lists(borders, 0, borders_a, borders_b);
    return result;
}

bool polygon_covers_vertices(const kel_vpoly* outline, const kel_vpoly* other, double scale) {
    if (!outline || !other) return false;
    const std::uint32_t count = other->count();
    const double needed = 0.7 * static_cast<double>(count);
    const kel_polygon_box box(*outline, scale);
    std::uint32_t inside = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (static_cast<double>(inside) >= needed) return true;
        // Gives up once even a full remainder could not reach the share. For 5 points needed is
        // 3.5: after two misses at most 3 can be inside, so the answer is false without testing
        // the rest.
        if (static_cast<double>(inside + (count - k)) < needed) return false;
        const kel_vector p = other->get_point(k);
        if (box.may_hold(p) && p.is_in_polygon_tolerant(outline->points(), outline->count(), scale)) ++inside;
    }
    return static_cast<double>(inside) >= needed;
}

// Both lists must be given. They are walked separately, so lists of unequal length give vectors of
// unequal length, and comparing the sizes is left to the caller.
kel_vertex_pairs kel_pairs_from_lists(const kel_list* first, const kel_list* second) {
    kel_vertex_pairs pairs;
    for (kel_list_node* n = first->first_node(); n; n = first->next_node(n))
        pairs.a.push_back(kel_word_to_index(n->data));
    for (kel_list_node* n = second->first_node(); n; n = second->next_node(n))
        pairs.b.push_back(kel_word_to_index(n->data));
    return pairs;
}
