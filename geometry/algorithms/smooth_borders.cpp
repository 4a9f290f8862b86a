#include "geometry/algorithms/smooth_borders.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/containers/list.h"
#include "geometry/algorithms/polygon_points.h"
#include "geometry/algorithms/shared_borders.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

kel_vector middle(const kel_vector& p, const kel_vector& q) { return (p + q) / 2.0; }

// Vertex index i (0 .. count - 2) of a polygon with at least one vertex.
bool is_vertex(const kel_vpoly& p, int i) { return i >= 0 && p.count() >= 2 && i <= static_cast<int>(p.count()) - 2; }

// Points moved with set_point leave the box as it was: refit it once at
// the end, as replacing each point would have.
void refit(kel_vpoly& p) {
    p.recompute_bounds();
    p.grow_bounds_by_stroke();
}

void move_to_middle(kel_vpoly& p, int i, int with) {
    (void)p.set_point(static_cast<std::uint32_t>(i), middle(p.get_point(static_cast<std::uint32_t>(i)),
                                                            p.get_point(static_cast<std::uint32_t>(with))));
}

double orientation(const kel_vector& a, const kel_vector& b, const kel_vector& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Inside the triangle or on its sides.
bool in_triangle(const kel_vector& p, const kel_vector& a, const kel_vector& b, const kel_vector& c) {
    const double d1 = orientation(a, b, p), d2 = orientation(b, c, p), d3 = orientation(c, a, p);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

bool same_xy(const kel_vector& p, const kel_vector& q) { return p.x == q.x && p.y == q.y; }

// Cutting the corner at v (between u and w) replaces the two half edges
// around v by the segment between their midpoints. Done at every corner of
// a simple outline, this keeps it simple as long as each corner's triangle
// (m1, v, m2) holds no other vertex of the outline and its cut meets no
// other edge. Corners that fail (thin slivers, spikes, repeated points) are
// better left uncut: the outlines given are tested in turn (a border is
// tested against both polygons that share it).
class corner_test {
public:
    void add_outline(const kel_vpoly& p) { rings_.push_back(kel_polygon_vertices(p)); }
    void set_scale(double scale) { scale_ = scale; }

    bool can_cut(const kel_vector& u, const kel_vector& v, const kel_vector& w) const {
        if (same_xy(u, v) || same_xy(v, w) || same_xy(u, w)) return false;
        const kel_vector m1 = middle(u, v), m2 = middle(v, w);
        const double min_x = std::min({m1.x, v.x, m2.x}), max_x = std::max({m1.x, v.x, m2.x});
        const double min_y = std::min({m1.y, v.y, m2.y}), max_y = std::max({m1.y, v.y, m2.y});
        for (const std::vector<kel_vector>& ring : rings_) {
            const std::size_t n = ring.size();
            for (std::size_t k = 0; k < n; ++k) {
                const kel_vector& p = ring[k];
                const kel_vector& q = ring[(k + 1) % n];
                if (std::max(p.x, q.x) < min_x || std::min(p.x, q.x) > max_x || std::max(p.y, q.y) < min_y ||
                    std::min(p.y, q.y) > max_y)
                    continue;
                if (!same_xy(p, u) && !same_xy(p, v) && !same_xy(p, w) && in_triangle(p, m1, v, m2)) return false;
                if (same_xy(p, v) || same_xy(q, v)) continue;
                if (kel_segments_intersect(m1, m2, p, q, scale_)) return false;
            }
        }
        return true;
    }

private:
    std::vector<std::vector<kel_vector>> rings_;
    double scale_ = 0;
};

// The vertex before and after i on a closed outline.
kel_vector vertex_before(const kel_vpoly& p, int i) {
    return p.get_point(static_cast<std::uint32_t>(i == 0 ? static_cast<int>(p.count()) - 2 : i - 1));
}
kel_vector vertex_after(const kel_vpoly& p, int i) { return p.get_point(static_cast<std::uint32_t>(i + 1)); }

}  // namespace

void smooth_outline_stretch(kel_vpoly* polygon, int first, int last) {
    if (!polygon || !is_vertex(*polygon, first) || last < 0 || last > static_cast<int>(polygon->count()) - 1 ||
        first == last)
        return;
    kel_vpoly& p = *polygon;
    if (!p.insert_point(p.get_point(static_cast<std::uint32_t>(first)), static_cast<std::uint32_t>(first + 1))) return;
    if (first < last) ++last;
    const int count = static_cast<int>(p.count());
    int i = first + 1;
    for (int steps = 0; i != last && steps < count; ++steps) {
        if (i >= count - 1) break;  // the closing point never moves on its own
        move_to_middle(p, i, i + 1);
        ++i;
        if (last < first && i == count - 1) i = 0;
    }
    if (first == 0 && last == count - 1) (void)p.remove_point(0);
    refit(p);
}

void smooth_shared_border(kel_vpoly* a, kel_vpoly* b, int first_a, int last_a, int first_b, int last_b) {
    if (!a || !b || a == b || !is_vertex(*a, first_a) || !is_vertex(*a, last_a) || !is_vertex(*b, first_b) ||
        !is_vertex(*b, last_b) || first_a == last_a)
        return;
    const double scale = std::fabs(a->bounds.min.x) + std::fabs(a->bounds.min.y);
    const bool same_direction = a->get_point(static_cast<std::uint32_t>(first_a))
                                    .nearly_equals(b->get_point(static_cast<std::uint32_t>(first_b)), scale);

    if (!a->insert_point(a->get_point(static_cast<std::uint32_t>(first_a)), static_cast<std::uint32_t>(first_a + 1)))
        return;
    if (first_a < last_a) ++last_a;
    int j;
    const int copied = same_direction ? first_b : last_b;
    if (!b->insert_point(b->get_point(static_cast<std::uint32_t>(copied)), static_cast<std::uint32_t>(copied + 1))) {
        refit(*a);
        return;
    }
    j = same_direction ? first_b + 1 : last_b;

    const int count_a = static_cast<int>(a->count());
    const int count_b = static_cast<int>(b->count());
    int i = first_a + 1;
    for (int steps = 0; i != last_a && steps < count_a; ++steps) {
        if (i >= count_a - 1) break;
        const kel_vector m =
            middle(a->get_point(static_cast<std::uint32_t>(i)), a->get_point(static_cast<std::uint32_t>(i + 1)));
        (void)a->set_point(static_cast<std::uint32_t>(i), m);
        // A border longer on a than on b (outlines that do not match) never
        // moves b's closing point.
        if (j >= 0 && j <= count_b - 2) (void)b->set_point(static_cast<std::uint32_t>(j), m);
        ++i;
        if (last_a < first_a && i == count_a - 1) i = 0;
        j += same_direction ? 1 : -1;
        if (last_b < first_b && j == count_b - 1)
            j = 0;
        else if (j == -1)
            j = count_b - 2;
    }
    refit(*a);
    refit(*b);
}

void smooth_free_stretches(kel_vpoly* polygon, std::span<const std::int32_t> ranges) {
    if (!polygon || polygon->count() < 3) return;
    kel_vpoly& p = *polygon;
    const int count = static_cast<int>(p.count());

    std::vector<char> fixed(static_cast<std::size_t>(count), 0);
    fixed[static_cast<std::size_t>(count - 1)] = 1;
    for (std::size_t r = 0; r + 1 < ranges.size(); r += 2) {
        const int first = ranges[r];
        const int last = ranges[r + 1];
        if (!is_vertex(p, first) || !is_vertex(p, last)) continue;
        int k = first;
        fixed[static_cast<std::size_t>(k)] = 1;
        for (int steps = 0; k != last && steps < count; ++steps) {
            ++k;
            if (k >= count - 1) k = 0;
            fixed[static_cast<std::size_t>(k)] = 1;
        }
    }

    int f = -1;
    for (int k = 0; k <= count - 2; ++k)
        if (!fixed[static_cast<std::size_t>(k)]) {
            f = k;
            break;
        }
    if (f < 0) return;
    const int c = f == 0 ? count - 2 : f - 1;
    int last = count - 2;
    int inserted = 0;
    bool at_start = true;
    for (int i = f; i <= last; ++i) {
        if (fixed[static_cast<std::size_t>(i - inserted)]) {
            at_start = true;
            continue;
        }
        // The outline's last vertex when its first free vertex was vertex 0:
        // its stretch runs on across the closing point.
        const bool closing_stretch = i == last && c == last - inserted;
        if (at_start) {
            if (closing_stretch) {
                move_to_middle(p, i, i - 1);
            } else {
                if (!p.insert_point(p.get_point(static_cast<std::uint32_t>(i)), static_cast<std::uint32_t>(i))) break;
                const int before = i == 0 ? static_cast<int>(p.count()) - 2 : i - 1;
                move_to_middle(p, i, before);
                ++inserted;
                ++i;
                ++last;
                at_start = false;
                move_to_middle(p, i, i + 1);
            }
        } else if (closing_stretch) {
            // Its midpoint already stands at the start of the outline.
            (void)p.remove_point(static_cast<std::uint32_t>(i));
        } else {
            move_to_middle(p, i, i + 1);
        }
    }
    refit(p);
}

void smooth_free_stretches(kel_vpoly* polygon, const kel_list* fixed_ranges) {
    std::vector<std::int32_t> ranges;
    if (fixed_ranges)
        for (kel_list_node* n = fixed_ranges->first_node(); n; n = fixed_ranges->next_node(n))
            ranges.push_back(kel_word_to_index(n->data));
    smooth_free_stretches(polygon, ranges);
}

namespace {

// Every inner vertex of the border, first_a .. last_a on a, can be cut in
// both polygons.
bool border_can_be_cut(const kel_vpoly& a, const kel_vpoly& b, int first_a, int last_a, double tolerance) {
    const int count = static_cast<int>(a.count());
    if (!is_vertex(a, first_a) || !is_vertex(a, last_a)) return false;
    corner_test test;
    test.add_outline(a);
    test.add_outline(b);
    test.set_scale(tolerance);
    int i = first_a;
    for (int steps = 0; steps < count; ++steps) {
        i = i + 1 >= count - 1 ? 0 : i + 1;
        if (i == last_a) return true;
        if (!test.can_cut(vertex_before(a, i), a.get_point(static_cast<std::uint32_t>(i)), vertex_after(a, i)))
            return false;
    }
    return false;
}

}  // namespace

void smooth_polygon_borders(kel_vect_list* list, double tolerance, bool exact) {
    if (!list) return;
    struct member {
        kel_vpoly* polygon;
        kel_bounds start_box;
        std::vector<std::int32_t> fixed;
    };
    std::vector<member> members;
    for (kel_vect_object* o : *list)
        if (o && o->is_poly() && o->is_closed()) members.push_back({static_cast<kel_vpoly*>(o), o->bounds, {}});

    // The pairs whose start boxes meet in x and y, in list order, found by
    // a sweep over the boxes sorted by their left side.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_of_members;
    {
        std::vector<std::uint32_t> by_left(members.size());
        for (std::uint32_t k = 0; k < members.size(); ++k) by_left[k] = k;
        std::sort(by_left.begin(), by_left.end(), [&](std::uint32_t u, std::uint32_t v) {
            return members[u].start_box.min.x < members[v].start_box.min.x;
        });
        for (std::size_t s = 0; s < by_left.size(); ++s) {
            const kel_bounds& a = members[by_left[s]].start_box;
            for (std::size_t t = s + 1; t < by_left.size(); ++t) {
                const kel_bounds& b = members[by_left[t]].start_box;
                if (b.min.x > a.max.x) break;
                if (b.min.y <= a.max.y && a.min.y <= b.max.y)
                    pairs_of_members.emplace_back(std::min(by_left[s], by_left[t]), std::max(by_left[s], by_left[t]));
            }
        }
        std::sort(pairs_of_members.begin(), pairs_of_members.end());
    }

    kel_vertex_pairs pairs, borders;
    auto find = [&](const member& a, const member& b) {
        pairs.clear();
        borders.clear();
        find_shared_vertices(*a.polygon, b.polygon, pairs, tolerance, exact);
        find_shared_borders(pairs, static_cast<int>(a.polygon->count()), static_cast<int>(b.polygon->count()), borders);
        return borders.size() >= 2 && borders.size() % 2 == 0;
    };

    // Every shared border, smoothed into both polygons. The outlines change
    // with each border, so the borders are found again before the next.
    for (const auto& [u, v] : pairs_of_members) {
        const member& a = members[u];
        const member& b = members[v];
        const std::size_t bound = a.polygon->count() + b.polygon->count();
        for (std::size_t border = 0; border < bound; border += 2) {
            if (!find(a, b) || border + 1 >= borders.size()) break;
            if (border_can_be_cut(*a.polygon, *b.polygon, borders.a[border], borders.a[border + 1], tolerance))
                smooth_shared_border(a.polygon, b.polygon, borders.a[border], borders.a[border + 1], borders.b[border],
                                     borders.b[border + 1]);
            if (border + 3 >= borders.size()) break;
        }
    }

    // The borders and single contacts stay; everything else is smoothed.
    for (const auto& [u, v] : pairs_of_members) {
        member& a = members[u];
        member& b = members[v];
        if (find(a, b)) {
            a.fixed.insert(a.fixed.end(), borders.a.begin(), borders.a.end());
            b.fixed.insert(b.fixed.end(), borders.b.begin(), borders.b.end());
        } else if (borders.empty() && pairs.size() == 1) {
            a.fixed.insert(a.fixed.end(), {pairs.a[0], pairs.a[0]});
            b.fixed.insert(b.fixed.end(), {pairs.b[0], pairs.b[0]});
        }
    }
    for (member& m : members) {
        // Corners whose cut would make the outline cross or touch itself
        // stay where they are.
        corner_test test;
        test.add_outline(*m.polygon);
        test.set_scale(tolerance);
        const int n = static_cast<int>(m.polygon->count()) - 1;
        for (int i = 0; i < n; ++i)
            if (!test.can_cut(vertex_before(*m.polygon, i), m.polygon->get_point(static_cast<std::uint32_t>(i)),
                              vertex_after(*m.polygon, i)))
                m.fixed.insert(m.fixed.end(), {i, i});
        if (!m.fixed.empty())
            smooth_free_stretches(m.polygon, m.fixed);
        else
            smooth_outline_stretch(m.polygon, 0, static_cast<int>(m.polygon->count()) - 1);
    }
}
