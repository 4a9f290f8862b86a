/*
 * Merges polygons that share border vertices into union outlines, for two polygons or for a whole
 * list. For two, the walker follows one outline, crosses to the other at shared vertices and keeps
 * the result only if it covers both inputs. For a list, each member gets a numbered slot, a grid
 * finds the neighbours, and a queue hands out the pairs to try; a merged pair is replaced by a new
 * slot. Flat loops, which enclose no area, are cut out on the way. The list merge touches the list
 * only once everything has succeeded, so a failure leaves the members as they were.
 */
#include "geometry/algorithms/merge_polygons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "base/containers/list.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/algorithms/polygon_points.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

namespace {

// Counted per pass over both sides together, turns without a start included, so a side gets at
// most 50 starts in a pass.
constexpr int max_attempts = 100;
// The eleventh failure in a row is the one that changes how the list merge goes on.
constexpr int max_consecutive_failures = 10;
constexpr double coverage_share = 0.7;

// The tolerance grows with the scale, so a value counts as zero relative to the size of the
// drawing. With a scale of 0 only an exact 0 passes. Lengths are compared with a length as scale,
// areas in the report with its square.
bool within_zero(double v, double scale) { return std::fabs(v) <= std::fabs(scale) * kel_relative_tolerance; }

// The remainder of a negative number is negative in C++: -1 % 5 is -1, which becomes 4 here. n
// must not be 0.
int wrap(int x, int n) {
    x %= n;
    return x < 0 ? x + n : x;
}

const kel_string* text_of(const kel_gtext_record* record) { return record ? record->text : nullptr; }
bool has_text(const kel_gtext_record* record) { return record && record->text && record->text->length() > 0; }

// ------------------------------------------------------------ two outlines

// The union outline of two polygons sharing vertices, found by walking.
class outline_walker {
public:
    // Keeps references to both polygons and to the pairs, so all three must outlive the walker.
    outline_walker(const kel_vpoly& a, const kel_vpoly& b, const kel_vertex_pairs& pairs, double scale)
        : pairs_(pairs), scale_(scale), n_(static_cast<int>(pairs.size())) {
        side_[0].poly = &a;
        side_[1].poly = &b;
        side_[0].index = &pairs.a;
        side_[1].index = &pairs.b;
    }

    // Null when the pairs do not fit the polygons or no outline is found.
    kel_vpoly* run() {
        // One common vertex is only a point of contact; a shared border needs two. The two index
        // lists must be equally long because pair k is read from both.
        if (n_ < 2 || pairs_.a.size() != pairs_.b.size()) return nullptr;
        for (side_state& s : side_) {
            s.v = kel_polygon_vertices(*s.poly);
            const int nv = s.nv();
            if (nv == 0) return nullptr;
            s.first_pair.assign(static_cast<std::size_t>(nv), -1);
            s.last_pair.assign(static_cast<std::size_t>(nv), -1);
            for (int k = 0; k < n_; ++k) {
                const int v = (*s.index)[static_cast<std::size_t>(k)];
                // Checked before the value is used as an index, here and throughout the walk; a
                // single bad pair rejects the whole merge.
                if (v < 0 || v >= nv) return nullptr;
                // A vertex may occur in several pairs. As k rises, first_pair keeps the lowest and
                // last_pair ends with the highest: for the indices 4, 7, 4, vertex 4 gets 0 and 2.
                // Forward walks read the first, backward walks the last.
                if (s.first_pair[static_cast<std::size_t>(v)] < 0) s.first_pair[static_cast<std::size_t>(v)] = k;
                s.last_pair[static_cast<std::size_t>(v)] = k;
            }
        }
        // The coinciding case applies when the pairs reach the vertex count
        // of either polygon; the walk needs a free vertex on some side.
        coinciding_ = n_ >= side_[0].nv() || n_ >= side_[1].nv();

        bool exhausted[2] = {false, false};
        // The backward pass runs only if the forward one found nothing. It can give another
        // result, since it visits the starts in the opposite order and reads last_pair instead of
        // first_pair.
        kel_vpoly* result = pass(+1, exhausted);
        if (!result) result = pass(-1, exhausted);
        if (!result) return nullptr;

        const kel_vpoly& a = *side_[0].poly;
        const kel_vpoly& b = *side_[1].poly;
        // The result is named after both inputs only if both have an identifier: "12" and "15"
        // give "12+15". If the string cannot be made, the outline is still returned, without an
        // identifier.
        if (a.get_id() && b.get_id()) {
            kel_owned<kel_string> id = kel_make<kel_string>();
            if (id) {
                if (const kel_string* t = text_of(a.get_id())) id->assign(t);
                id->append_text("+", id->charset_id());
                if (const kel_string* t = text_of(b.get_id())) id->append(t);
                result->set_id(id.get());
            }
        }
        return result;
    }

private:
    struct side_state {
        const kel_vpoly* poly = nullptr;
        const std::vector<std::int32_t>* index = nullptr;  // this side's vertex in each pair
        std::vector<kel_vector> v;
        std::vector<int> first_pair, last_pair;  // by vertex; -1 when not shared
        // By vertex: 1 once the vertex has served as a start in the current pass.
        std::vector<char> tried;
        int cursor = 0;
        int nv() const { return static_cast<int>(v.size()); }
        int count() const { return static_cast<int>(poly->count()); }
    };

    // One pass of attempts, forwards (+1) or backwards (-1).
    kel_vpoly* pass(int direction, bool exhausted[2]) {
        for (side_state& s : side_) {
            s.tried.assign(static_cast<std::size_t>(s.nv()), 0);
            // The cursor begins at the end from which the direction moves on, so the whole outline
            // lies ahead of it.
            s.cursor = direction > 0 ? 0 : s.nv() - 1;
        }
        for (int attempt = 0; attempt < max_attempts; ++attempt) {
            // Every attempt of the coinciding case does the same work: one
            // decides for all of them.
            if (coinciding_) return direction > 0 ? coinciding_union() : nullptr;
            // The sides take turns as the start: even attempts begin on the first polygon, odd
            // ones on the second.
            const int which = attempt % 2;
            const int start = next_start(side_[static_cast<std::size_t>(which)], direction);
            if (start < 0) {
                exhausted[which] = true;
                if (exhausted[0] && exhausted[1]) return nullptr;
                continue;
            }
            // Marked before the walk, so that a start whose walk fails is not picked again by
            // next_start().
            side_[static_cast<std::size_t>(which)].tried[static_cast<std::size_t>(start)] = 1;
            if (!walk(which, start, direction)) continue;
            // A walk can close and still be wrong, for example around a gap between the polygons.
            // Such an outline does not cover the inputs, and the next start is tried.
            if (kel_vpoly* r = accepted(points_)) return r;
        }
        return nullptr;
    }

    // Gives the next vertex that is neither shared nor tried, or -1. A start must be unshared
    // because the walk recognises its end by coming back to that vertex on that side. The cursor
    // never turns back within a pass, so all calls together scan the outline once; going backwards
    // it ends at -1 by itself.
    int next_start(side_state& s, int direction) {
        auto free = [&](int v) {
            return s.first_pair[static_cast<std::size_t>(v)] < 0 && !s.tried[static_cast<std::size_t>(v)];
        };
        if (direction > 0) {
            while (s.cursor < s.nv() && !free(s.cursor)) ++s.cursor;
            return s.cursor < s.nv() ? s.cursor : -1;
        }
        while (s.cursor >= 0 && !free(s.cursor)) --s.cursor;
        return s.cursor;
    }

    // Walks from vertex start of side `which`; true when the outline closed
    // on its start, the points in points_.
    bool walk(int which, int start, int direction) {
        // Take unit squares A (0,0) (1,0) (1,1) (0,1) and B (1,0) (2,0) (2,1) (1,1) with the pairs
        // A1-B0 and A2-B3. From A0 the walk reaches A1, crosses to B and takes B1, B2, B3, crosses
        // back to A3 and closes on A0. The points are (0,0) (1,0) (2,0) (2,1) (1,1) (0,1) (0,0):
        // the common edge is gone and the first point is repeated at the end.
        points_.clear();
        const std::size_t limit =
            static_cast<std::size_t>(side_[0].count()) + static_cast<std::size_t>(side_[1].count());
        // Never reached by a walk that can still close (see the limit on
        // shared vertices); it only bounds the loop.
        const std::size_t guard = 2 * limit + 4;
        int p = which;
        int i = start;
        int step = direction;
        points_.push_back(vertex(p, i));
        for (;;) {
            const side_state& s = side_[static_cast<std::size_t>(p)];
            i = wrap(i + step, s.nv());
            const int k =
                direction > 0 ? s.first_pair[static_cast<std::size_t>(i)] : s.last_pair[static_cast<std::size_t>(i)];
            points_.push_back(vertex(p, i));
            if (k < 0) {
                if (p == which && i == start) return true;
            } else {
                // A union cannot need more points than both inputs have together, so a longer walk
                // is going round in circles and is given up.
                if (points_.size() > limit) return false;
                const int q = 1 - p;
                const side_state& o = side_[static_cast<std::size_t>(q)];
                const int j = (*o.index)[static_cast<std::size_t>(k)];
                // The pair that follows along the current step, cyclically. Its vertex on the
                // other side tells which way the common border runs there.
                const int neighbour = step > 0 ? (k + 1) % n_ : (k + n_ - 1) % n_;
                const int nq = (*o.index)[static_cast<std::size_t>(neighbour)];
                // Step away from the common border: if the neighbouring pair lies at j + 1 on the
                // other side, the walk goes to j - 1, otherwise to j + 1. In the squares above, at
                // A1, j is 0 and the neighbouring pair is B3, not B1, so the step is +1. Backward
                // walks make the mirrored test.
                if (direction > 0)
                    step = nq == wrap(j + 1, o.nv()) ? -1 : +1;
                else
                    step = nq == wrap(j - 1, o.nv()) ? +1 : -1;
                // Vertex j is the same place as the point just stored, so the walk goes on one
                // step beyond it and does not store it twice.
                p = q;
                i = wrap(j + step, o.nv());
                points_.push_back(vertex(p, i));
                if (p == which && i == start) return true;
            }
            if (points_.size() > guard) return false;
        }
    }

    const kel_vector& vertex(int side, int i) const {
        return side_[static_cast<std::size_t>(side)].v[static_cast<std::size_t>(i)];
    }

    // The outline as a polygon when both inputs are covered, else null.
    kel_vpoly* accepted(const std::vector<kel_vector>& points) {
        if (points.empty()) return nullptr;
        kel_owned<kel_vpoly> r = kel_make<kel_vpoly>();
        // A failed allocation counts as no outline; the caller cannot tell the two apart.
        if (!r || !r->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) return nullptr;
        if (!covers(*r)) return nullptr;
        return r.release();
    }

    // Asks about each input separately, since an outline may follow one polygon correctly and
    // leave out part of the other.
    bool covers(const kel_vpoly& r) const {
        return r.count() > 0 && polygon_covers_vertices(&r, side_[0].poly, scale_) &&
               polygon_covers_vertices(&r, side_[1].poly, scale_);
    }

    // Every vertex of one polygon (F) is shared: the union is the other
    // (the base) with its shared run replaced by the edge of F that leaves
    // the base.
    kel_vpoly* coinciding_union() {
        int f;
        // When both polygons fit, the first is taken as F. When neither count matches exactly, as
        // with more pairs than vertices, there is no result.
        if (n_ == side_[0].count() - 1)
            f = 0;
        else if (n_ == side_[1].count() - 1)
            f = 1;
        else
            return nullptr;
        const side_state& fs = side_[static_cast<std::size_t>(f)];
        const side_state& base = side_[static_cast<std::size_t>(1 - f)];
        kel_owned<kel_vpoly> r = kel_make<kel_vpoly>();
        // The work is done on a copy of the base, whose points keep their numbers, so the base's
        // pair indices can be used on r directly.
        if (!r || !r->assign(*base.poly)) return nullptr;

        // Starting from the last pair makes the edge between the last and the first pair the first
        // one tested, so the cycle has no gap.
        int previous = n_ - 1;
        for (int k = 0; k < n_; ++k) {
            const int fk = (*fs.index)[static_cast<std::size_t>(k)];
            const int fp = (*fs.index)[static_cast<std::size_t>(previous)];
            if (kel_outline_neighbours(fk, fp, fs.count())) {
                // Both ends of the edge lie on the base, so only a point between them can tell
                // whether the edge runs inside or outside it.
                const kel_vector middle =
                    (fs.v[static_cast<std::size_t>(fp)] + fs.v[static_cast<std::size_t>(fk)]) / 2.0;
                const bool inside = r->bounds.intersects(kel_bounds(middle, middle)) && r->is_closed() &&
                                    middle.is_in_polygon_tolerant(r->points(), r->count(), scale_);
                // The outside edge of F becomes the new border. If F is a triangle filling a
                // notch, with its corners at pairs 0, 1 and 2 and the open edge between 2 and 0,
                // the notch's tip at pair 1 is removed and the base then runs straight from one
                // rim to the other.
                if (!inside) {
                    std::vector<unsigned char> flags(r->count(), 0);
                    for (int t = 0; t < n_; ++t)
                        flags[static_cast<std::size_t>((*base.index)[static_cast<std::size_t>(t)])] = 1;
                    // The two ends of the edge stay, as they carry the new border; all other
                    // shared points of the base go.
                    flags[static_cast<std::size_t>((*base.index)[static_cast<std::size_t>(k)])] = 0;
                    flags[static_cast<std::size_t>((*base.index)[static_cast<std::size_t>(previous)])] = 0;
                    r->remove_flagged_points(flags.data());
                    break;
                }
            }
            previous = k;
        }
        // With no outside edge r is still the plain base, which is the right union only if it
        // already covers F. The same test catches a removal that cut too much.
        if (!covers(*r)) return nullptr;
        return r.release();
    }

    const kel_vertex_pairs& pairs_;
    double scale_;
    int n_;
    bool coinciding_ = false;
    side_state side_[2];
    // The outline of the current walk, cleared at the start of each and reused between attempts.
    std::vector<kel_vector> points_;
};

// ------------------------------------------------------------ flat loops

double loop_surface(const kel_vpoly& p, const std::vector<std::uint32_t>& indices) {
    // The loop is copied into a polygon of its own to measure its surface. Without memory the
    // answer is 1, so that the caller does not take the loop for a flat one and delete it.
    kel_owned<kel_vpoly> loop = kel_make<kel_vpoly>();
    if (!loop) return 1;  // cannot tell: not flat
    std::vector<kel_vector> points;
    points.reserve(indices.size());
    for (std::uint32_t k : indices) points.push_back(p.get_point(k));
    if (!loop->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) return 1;
    return loop->compute_surface();
}

}  // namespace

kel_vpoly* merge_two_polygons(const kel_vpoly& a, const kel_vpoly& b, const kel_vertex_pairs& pairs, double scale) {
    return outline_walker(a, b, pairs, scale).run();
}

kel_vpoly* merge_two_polygons(const kel_vpoly* a, const kel_vpoly* b, const kel_list* pairs_a, const kel_list* pairs_b,
                              double scale) {
    if (!a || !b || !pairs_a || !pairs_b) return nullptr;
    // The converted pairs are a temporary that lives until the end of this statement, which is as
    // long as the walker needs its reference to them.
    return merge_two_polygons(*a, *b, kel_pairs_from_lists(pairs_a, pairs_b), scale);
}

// Cuts out the parts of an outline that leave a vertex and come back to the same place without
// enclosing area. If vertices 2 and 4 of a 7-point polygon coincide and 2, 3, 4 is flat, points 3
// and 4 go and 0, 1, 2, 5, 6 stay. Null means that nothing was cut or that no result could be
// made; the input is unchanged in both cases, and the caller owns a result.
kel_vpoly* remove_zero_area_loops(const kel_vertex_pairs& pairs, const kel_vpoly& polygon, double scale) {
    const std::uint32_t count = polygon.count();
    const std::size_t n = std::min(pairs.a.size(), pairs.b.size());
    if (count < 2 || n == 0) return nullptr;
    // The last point is taken as the repeated first one, so vertices run from 0 to count - 2 and a
    // pair naming the closing point is ignored.
    const auto nv = static_cast<std::int32_t>(count - 1);
    auto valid = [nv](std::int32_t v) { return v >= 0 && v < nv; };

    // For each vertex, the positions where it is the partner, in order.
    std::vector<std::vector<std::uint32_t>> partner_at(static_cast<std::size_t>(nv));
    // Filled with rising m, so each vertex's positions are sorted, as the binary search below
    // requires.
    for (std::size_t m = 0; m < n; ++m)
        if (valid(pairs.b[m]))
            partner_at[static_cast<std::size_t>(pairs.b[m])].push_back(static_cast<std::uint32_t>(m));

    std::vector<unsigned char> removal(count, 0);
    bool removed = false, wrapped = false;
    std::size_t last_m = 0;
    std::int32_t last_e = -1;
    std::vector<std::uint32_t> loop;
    for (std::size_t position = 0; position < n; ++position) {
        const std::int32_t i = pairs.a[position];
        if (!valid(i) || !valid(pairs.b[position])) continue;
        // After a cut, pairs already dealt with must not cut again. As long as no cut went over
        // the end of the outline, positions up to the last match are passed over; in the example
        // above this skips the mirrored pair (4, 2). After a cut over the end, the vertices
        // themselves are tested, since removed ones then lie at both ends.
        if (removed) {
            if (!wrapped) {
                if (position <= last_m) continue;
            } else if (i == last_e || removal[static_cast<std::size_t>(i)] ||
                       removal[static_cast<std::size_t>(pairs.b[position])]) {
                continue;
            }
        }
        const std::vector<std::uint32_t>& at = partner_at[static_cast<std::size_t>(i)];
        // The nearest later pair that names i as its partner; its first vertex e lies at the same
        // place as i.
        const auto later = std::upper_bound(at.begin(), at.end(), static_cast<std::uint32_t>(position));
        if (later == at.end()) continue;
        const std::size_t m = *later;
        const std::int32_t e = pairs.a[m];
        last_m = m;
        last_e = e;
        // The loop from i to e is only read forwards. This comes after last_m and last_e are set,
        // so the match still counts for the skipping above.
        if (e <= i) continue;

        loop.clear();
        for (std::int32_t k = i; k <= e; ++k) loop.push_back(static_cast<std::uint32_t>(k));
        // The loop i to e is flat: vertex i stays to stand for the common place, and everything
        // after it up to e goes.
        if (within_zero(loop_surface(polygon, loop), scale)) {
            for (std::int32_t k = i + 1; k <= e; ++k) removal[static_cast<std::size_t>(k)] = 1;
            removed = true;
            continue;
        }
        // Otherwise the rest of the outline may be the flat part: from e over the closing point
        // round to i. In that case e stays and the points on both sides of the seam go.
        loop.clear();
        for (std::uint32_t k = static_cast<std::uint32_t>(e); k < count; ++k) loop.push_back(k);
        for (std::int32_t k = 0; k <= i; ++k) loop.push_back(static_cast<std::uint32_t>(k));
        if (within_zero(loop_surface(polygon, loop), scale)) {
            for (std::uint32_t k = static_cast<std::uint32_t>(e) + 1; k < count; ++k) removal[k] = 1;
            for (std::int32_t k = 0; k <= i; ++k) removal[static_cast<std::size_t>(k)] = 1;
            removed = wrapped = true;
        }
    }
    if (!removed) return nullptr;

    std::vector<kel_vector> kept;
    for (std::uint32_t k = 0; k < count; ++k)
        if (!removal[k]) kept.push_back(polygon.get_point(k));
    if (kept.empty()) return nullptr;
    // Point 0 is removed only by a cut over the end, which also takes the closing point. The
    // outline is then closed again on the first point kept.
    if (removal[0]) kept.push_back(kept.front());
    kel_owned<kel_vpoly> result = kel_make<kel_vpoly>();
    if (!result || !result->add_points(kept.data(), static_cast<std::uint32_t>(kept.size()))) return nullptr;
    if (has_text(polygon.get_id())) result->set_id(polygon.get_id()->text);
    if (has_text(polygon.get_name())) result->set_name(polygon.get_name()->text);
    return result.release();
}

kel_vpoly* remove_zero_area_loops(const kel_list* pairs_a, const kel_list* pairs_b, const kel_vpoly* polygon,
                                  double scale) {
    if (!pairs_a || !pairs_b || !polygon) return nullptr;
    return remove_zero_area_loops(kel_pairs_from_lists(pairs_a, pairs_b), *polygon, scale);
}

void remove_zero_area_loops_in_list(kel_vect_list* list, double tolerance, bool exact) {
    if (!list) return;
    const double scale = list->bounds.width() + list->bounds.height();
    // The nodes are collected before anything changes: the loop below removes nodes and appends
    // replacements, which a walk over the live list would trip over or visit again.
    std::vector<kel_list_node*> present;
    for (kel_list_node* n = list->first_node(); n; n = list->next_node(n)) present.push_back(n);
    kel_vertex_pairs pairs;
    for (kel_list_node* node : present) {
        kel_vect_object* o = kel_vect_list::get_node_data(node);
        if (!o || !o->is_poly() || !o->is_closed()) continue;
        auto* p = static_cast<kel_vpoly*>(o);
        pairs.clear();
        if (find_shared_vertices(*p, nullptr, pairs, tolerance, exact) != kel_shared_found) continue;
        kel_vpoly* q = remove_zero_area_loops(pairs, *p, scale);
        if (!q) continue;
        // The cleaned polygon goes to the end of the list, not to the old place, so the order of
        // the members changes.
        list->remove_node(node);
        kel_object::discard(p);
        list->append(q);
    }
}

// ------------------------------------------------------------ the merge of a list

namespace {

// A uniform grid over the list's box that finds the members whose boxes
// meet a given box. Members are registered in every cell their box covers;
// the cells forget members that died when they are next read.
class box_grid {
public:
    // The side is the smallest g with g * g at least the number of members, at most 1024: 10
    // members give a 4 by 4 grid. An extent without width or height gets a cell size of 1, which
    // avoids a division by zero.
    box_grid(const kel_bounds& extent, std::size_t members) : extent_(extent) {
        std::size_t g = 1;
        while (g * g < members && g < 1024) ++g;
        side_ = static_cast<int>(g);
        cell_w_ = extent.width() > 0 ? extent.width() / side_ : 1;
        cell_h_ = extent.height() > 0 ? extent.height() / side_ : 1;
        cells_.resize(g * g);
    }

    void insert(std::uint32_t slot, const kel_bounds& box) {
        int x0, y0, x1, y1;
        range(box, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cells_[cell(x, y)].push_back(slot);
    }

    // Calls visit(slot) once for every live member registered in a cell the
    // box covers.
    template <class Alive, class Visit>
    void query(const kel_bounds& box, Alive alive, Visit visit) {
        // A fresh stamp for each query marks the slots already visited, so a member lying in
        // several cells comes once and no marks need clearing.
        ++stamp_;
        int x0, y0, x1, y1;
        range(box, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                std::vector<std::uint32_t>& c = cells_[cell(x, y)];
                std::size_t kept = 0;
                for (std::uint32_t slot : c) {
                    if (!alive(slot)) continue;
                    // Live slots move down over the dead ones while the cell is read, so visit()
                    // must not insert into the grid.
                    c[kept++] = slot;
                    if (slot >= seen_.size()) seen_.resize(slot + 1, 0);
                    if (seen_[slot] == stamp_) continue;
                    seen_[slot] = stamp_;
                    visit(slot);
                }
                c.resize(kept);
            }
    }

private:
    void range(const kel_bounds& b, int& x0, int& y0, int& x1, int& y1) const {
        auto clampi = [this](double v) {
            // Also takes NaN and places left of or below the extent to cell 0. With the upper
            // clamp, a box beyond the extent lands in a border cell, so two boxes that meet still
            // share a cell: with cells of 25 in a grid of 4, 30 to 60 covers cells 1 and 2, and
            // 130 goes to 3.
            if (!(v > 0)) return 0;
            if (v >= side_ - 1) return side_ - 1;
            return static_cast<int>(v);
        };
        x0 = clampi((b.min.x - extent_.min.x) / cell_w_);
        x1 = clampi((b.max.x - extent_.min.x) / cell_w_);
        y0 = clampi((b.min.y - extent_.min.y) / cell_h_);
        y1 = clampi((b.max.y - extent_.min.y) / cell_h_);
    }
    std::size_t cell(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + x; }

    kel_bounds extent_;
    int side_ = 1;
    double cell_w_ = 1, cell_h_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
};

// The merge of one list, done on working members; the list itself is only
// changed by commit().
class list_merger {
public:
    list_merger(kel_vect_list& list, double tolerance, bool exact)
        : list_(list), tolerance_(tolerance), exact_(exact) {}
    // Frees the working polygons that did not reach the list. After a commit these are no longer
    // owned here, so this matters when run() ends early.
    ~list_merger() {
        for (slot& s : slots_)
            if (s.alive && s.owned) kel_object::discard(s.poly);
    }

    // Checks, prepares, merges and untangles on the slots and returns one of the kel_merge_ codes.
    // Only after kel_merge_done may commit() be called. The two outputs are set just before the
    // merging starts, once the members are cleaned.
    int run(bool untangle_first, double& area_before, double& scale) {
        // Preparation: members must be closed polygons; those with repeated
        // points are cleaned on a copy.
        for (kel_list_node* n = list_.first_node(); n; n = list_.next_node(n)) {
            kel_vect_object* o = kel_vect_list::get_node_data(n);
            if (!o || !o->is_poly() || !o->is_closed()) return kel_merge_not_polygon;
        }
        for (kel_list_node* n = list_.first_node(); n; n = list_.next_node(n)) {
            auto* p = static_cast<kel_vpoly*>(kel_vect_list::get_node_data(n));
            slot s;
            s.original = p;
            s.node = n;
            s.origin = static_cast<std::uint32_t>(slots_.size());
            s.poly = p;
            if (has_repeated_points(*p)) {
                kel_vpoly* copy = p->clone();
                if (!copy) return kel_merge_no_memory;
                // The original must stay as it is until commit(), so the cleaning is done on a
                // copy that the slot owns.
                copy->remove_repeated_points(tolerance_, exact_);
                s.poly = copy;
                s.owned = true;
                s.cleaned = true;
            }
            slots_.push_back(s);
        }
        // Slots below this number stand for the list's members in their order; later ones are new
        // or moved polygons.
        original_count_ = static_cast<std::uint32_t>(slots_.size());
        scale_ = list_.bounds.width() + list_.bounds.height();
        if (untangle_first && !untangle()) return kel_merge_no_memory;

        scale = scale_;
        area_before = total_area();
        if (!merge_loop()) return kel_merge_no_memory;
        if (live_count() == 0) return kel_merge_emptied;
        if (!untangle()) return kel_merge_no_memory;
        return kel_merge_done;
    }

    // Puts the result into the list: members that were never replaced nor
    // moved keep their nodes; the others go, and the results are appended
    // in order.
    void commit() {
        // Two questions per original: does it still live in its own slot, so that its node can
        // stay, and does its object live at all, perhaps in a later slot? If 0 and 1 merged into
        // slot 3 and 2 was left alone, node 2 stays, 0 and 1 are discarded, and the list becomes
        // 2, 3.
        std::vector<char> keep_node(original_count_, 0);
        std::vector<char> survives(original_count_, 0);
        for (std::uint32_t k = 0; k < slots_.size(); ++k) {
            const slot& s = slots_[k];
            if (!s.alive || !s.original) continue;
            survives[s.origin] = 1;
            if (k < original_count_) keep_node[s.origin] = 1;
        }
        for (std::uint32_t k = 0; k < original_count_; ++k) {
            const slot& first = slots_[k];
            if (keep_node[k]) {
                finish_original(slots_[k]);
                continue;
            }
            list_.remove_node(first.node);
            // A moved original loses its node here but not its object, which the loop below
            // appends again.
            if (!survives[k]) kel_object::discard(first.original);
        }
        for (std::uint32_t k = original_count_; k < slots_.size(); ++k) {
            slot& s = slots_[k];
            if (!s.alive) continue;
            if (s.original) {
                finish_original(s);
                list_.append(s.original);
            } else {
                list_.append(s.poly);
                // The list holds the polygon from here on; without this the destructor would
                // discard it as well.
                s.owned = false;
            }
        }
        list_.renumber();
    }

private:
    struct slot {
        kel_vpoly* poly = nullptr;      // the working polygon
        kel_vpoly* original = nullptr;  // the list member it stands for, or null for a new polygon
        kel_list_node* node = nullptr;  // the original's node
        std::uint32_t origin = 0;       // the original's slot
        bool owned = false;             // poly is ours to dispose of
        bool cleaned = false;           // poly is a cleaned copy of the original
        bool alive = true;
    };

    // The member ends as the original object itself: cleaned in place when
    // its working copy was.
    void finish_original(slot& s) {
        // The same cleaning is repeated on the original, so the list keeps its own object, and the
        // working copy is dropped.
        if (s.cleaned) {
            s.original->remove_repeated_points(tolerance_, exact_);
            kel_object::discard(s.poly);
            s.poly = s.original;
            s.owned = false;
            s.cleaned = false;
        }
    }

    bool has_repeated_points(const kel_vpoly& p) const {
        const double t = std::fabs(tolerance_) * kel_relative_tolerance;
        const kel_vector* s = p.points();
        for (std::uint32_t i = 1; i < p.count(); ++i) {
            const kel_vector last = i == 1 ? kel_vector{} : s[i - 1];
            if (exact_ ? kel_vectors_equal(s[i], last) : s[i].minus(last).length() <= t) return true;
        }
        return false;
    }

    std::uint32_t add(kel_vpoly* poly, bool owned, const slot* moved_from = nullptr) {
        slot s;
        s.poly = poly;
        s.owned = owned;
        // A moved member keeps its link to the original, so that commit() appends that object
        // itself and not a stranger.
        if (moved_from) {
            s.original = moved_from->original;
            s.node = moved_from->node;
            s.origin = moved_from->origin;
            s.cleaned = moved_from->cleaned;
        }
        slots_.push_back(s);
        return static_cast<std::uint32_t>(slots_.size() - 1);
    }

    // The slot's polygon is used up.
    void consume(std::uint32_t k) {
        // Discards only what the slot owns. A list member used directly is left alone until
        // commit(), because the merge may still fail.
        slot& s = slots_[k];
        s.alive = false;
        if (s.owned) kel_object::discard(s.poly);
        s.poly = nullptr;
    }

    std::uint32_t live_count() const {
        std::uint32_t n = 0;
        for (const slot& s : slots_) n += s.alive;
        return n;
    }

    double total_area() const {
        double sum = 0;
        for (const slot& s : slots_)
            if (s.alive) sum += s.poly->compute_surface();
        return sum;
    }

    // The members present now, in order, without their flat loops.
    bool untangle() {
        // Fixed before the loop, since cleaned polygons are added as new slots at the end and need
        // no second look.
        const std::size_t present = slots_.size();
        kel_vertex_pairs pairs;
        for (std::uint32_t k = 0; k < present; ++k) {
            if (!slots_[k].alive || !slots_[k].poly->is_closed()) continue;
            pairs.clear();
            if (find_shared_vertices(*slots_[k].poly, nullptr, pairs, tolerance_, exact_) != kel_shared_found) continue;
            kel_vpoly* q = remove_zero_area_loops(pairs, *slots_[k].poly, scale_);
            if (!q) continue;
            // The cleaned polygon is a new one with no original, so commit() will discard the
            // member it came from and append this one.
            consume(k);
            add(q, true);
        }
        return true;
    }

    // The box of the points (the object box may hold a stroke margin).
    static kel_bounds points_box(const kel_vpoly& p) {
        kel_bounds b;
        for (std::uint32_t k = 0; k < p.count(); ++k) {
            const kel_vector v = p.get_point(k);
            if (k == 0)
                b = kel_bounds(v, v);
            else
                b.extend_to_point(v);
        }
        return b;
    }

    // No point of inner lies farther than the tolerance outside outer's box:
    // otherwise outer cannot contain inner.
    bool box_may_contain(std::uint32_t outer, std::uint32_t inner) const {
        const kel_bounds& o = boxes_[outer];
        const kel_bounds& i = boxes_[inner];
        // The margin keeps this quick test from rejecting pairs that the tolerant containment test
        // might still accept.
        const double t = 2 * std::fabs(scale_) * kel_relative_tolerance;
        return i.min.x >= o.min.x - t && i.min.y >= o.min.y - t && i.max.x <= o.max.x + t && i.max.y <= o.max.y + t;
    }

    void register_slot(std::uint32_t k) {
        if (boxes_.size() < slots_.size()) boxes_.resize(slots_.size());
        // The box of the points serves the containment test; the object's own bounds, below, serve
        // the search for neighbours.
        boxes_[k] = points_box(*slots_[k].poly);
        const kel_bounds& box = slots_[k].poly->bounds;
        // The query must come before the insert: it drops from the cells every slot its test
        // rejects, and k is one of them. Each pair is queued by its higher slot, so it enters the
        // queue once and with the lower number first.
        grid_->query(
            box, [&](std::uint32_t s) { return slots_[s].alive && s != k; },
            [&](std::uint32_t s) {
                if (s < k && slots_[s].poly->bounds.intersects(box)) queue_.emplace(s, k);
            });
        grid_->insert(k, box);
    }

    std::uint32_t replace(std::uint32_t a, std::uint32_t b, kel_vpoly* by) {
        // The polygon put in must not be either of the two used up, as an owned one is discarded
        // here.
        consume(a);
        consume(b);
        const std::uint32_t k = add(by, true);
        register_slot(k);
        return k;
    }

    // Tries the pairs of members in list order (the lowest pair of slot
    // numbers first; a new or moved member takes the next number, as an
    // append would), until no untried pair is left. A pair that gave
    // nothing is not tried again: its two polygons never change.
    bool merge_loop() {
        // Working members may reach beyond the list's box, so their own boxes widen the grid.
        kel_bounds extent = list_.bounds;
        for (const slot& s : slots_)
            if (s.alive) extent.extend_to_bounds(s.poly->bounds);
        grid_ = std::make_unique<box_grid>(extent, slots_.size());
        for (std::uint32_t k = 0; k < slots_.size(); ++k)
            if (slots_[k].alive) register_slot(k);

        int failures = 0;
        bool stuck = false;
        kel_vertex_pairs pairs, self;
        // The loop ends because a merge lowers the number of live members by one, and at most
        // eleven moves to the end can come between two merges. Pairs leave the queue in order: (0,
        // 3), then (0, 5), then (1, 2).
        while (!queue_.empty()) {
            const auto [a, b] = queue_.top();
            queue_.pop();
            // Pairs are not taken out of the queue when a member is used up; they are dropped here
            // instead.
            if (!slots_[a].alive || !slots_[b].alive) continue;
            kel_vpoly& pa = *slots_[a].poly;
            kel_vpoly& pb = *slots_[b].poly;

            // One inside the other: the outer one stays, as a copy.
            const kel_vpoly* outer = nullptr;
            // The cheap box test comes first and spares most distant shapes the full one. For two
            // equal polygons the second is the one that stays.
            if (box_may_contain(b, a) && pb.contains_polygon(pa, true, true, scale_))
                outer = &pb;
            else if (box_may_contain(a, b) && pa.contains_polygon(pb, true, true, scale_))
                outer = &pa;
            if (outer) {
                // Both slots are about to be used up and the outer polygon may belong to the list,
                // so a copy takes their place.
                kel_vpoly* copy = outer->clone();
                if (!copy) return false;
                replace(a, b, copy);
                failures = 0;
                continue;
            }

            pairs.clear();
            // The result needs no check: with fewer than two pairs the merge below gives null.
            find_shared_vertices(pa, &pb, pairs, tolerance_, exact_);
            kel_vpoly* c = merge_two_polygons(pa, pb, pairs, scale_);
            if (!c) continue;

            self.clear();
            const bool touches = find_shared_vertices(*c, nullptr, self, tolerance_, exact_) == kel_shared_found;
            kel_vpoly* d = touches ? remove_zero_area_loops(self, *c, scale_) : nullptr;
            // Once stuck, a merged outline is accepted even if it touches itself, and no member is
            // moved any more. The flag is never reset, which guarantees the end of the loop.
            if (stuck) {
                if (d) kel_object::discard(c);
                replace(a, b, d ? d : c);
                continue;
            }
            if (!touches) {
                replace(a, b, c);
                failures = 0;
            } else if (d) {
                kel_object::discard(c);
                replace(a, b, d);
                failures = 0;
            } else {
                // The merged outline touches itself and cannot be cleaned:
                // the first polygon goes to the end of the list.
                kel_object::discard(c);
                // Taken by value, since the old slot is emptied before the new one is made.
                // consume() would be wrong here: it would discard an owned polygon that lives on
                // in the new slot.
                const slot moved = slots_[a];
                slots_[a].alive = false;
                slots_[a].poly = nullptr;
                const std::uint32_t k = add(moved.poly, moved.owned, &moved);
                // Under its new number the polygon is queued with its neighbours again, so the
                // same two meet once more, later and in swapped roles.
                register_slot(k);
                if (++failures > max_consecutive_failures) stuck = true;
            }
        }
        return true;
    }

    kel_vect_list& list_;
    double tolerance_;
    bool exact_;
    double scale_ = 0;
    std::uint32_t original_count_ = 0;
    // Only grows: dead slots stay, so the numbers held in the queue, the grid and boxes_ remain
    // valid.
    std::vector<slot> slots_;
    std::vector<kel_bounds> boxes_;
    std::unique_ptr<box_grid> grid_;
    std::priority_queue<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>,
                        std::greater<>>
        queue_;
};

// The report of a finished merge.
kel_string* merge_report(const kel_string* id, const kel_string* name, double area_before, double area_after,
                         double scale, std::uint32_t members) {
    // The label is the identifier, or a general text without one, followed by the name: "7" and
    // "North" give "7-North".
    kel_owned<kel_string> label = kel_make<kel_string>();
    if (!label) return nullptr;
    if (id)
        label->assign(id);
    else if (const kel_string* t = kel_message_text("groupsurf_newgroup"))
        label->assign(t);
    if (name && name->length() > 0) {
        label->append_text("-", label->charset_id());
        label->append(name);
    }

    kel_owned<kel_string> report;
    double change = area_after - area_before;
    const double s2 = scale * scale;
    if (!within_zero(change, s2)) {
        // Beyond a numerical trace, the change in percent of the area before.
        if (!within_zero(area_before, s2)) change = change / area_before * 100.0;
        report = kel_make<kel_string>();
        if (!report) return nullptr;
        format(report.get(), kel_message_text(change > 0 ? "groupsurf_surf_sup" : "groupsurf_surf_inf"), label.get(),
               std::fabs(change));
    }
    if (members >= 2) {
        if (!report) report = kel_make<kel_string>();
        kel_owned<kel_string> line = kel_make<kel_string>();
        if (!report || !line) return nullptr;
        format(line.get(), kel_message_text("groupsurf_nb_ent"), label.get(), static_cast<std::int32_t>(members));
        report->append(line.get());
    }
    if (report) report->append_text("\n", report->charset_id());
    // Null when the area did not change noticeably and fewer than two members remain: there is
    // nothing to tell.
    return report.release();
}

}  // namespace

int merge_polygons(const kel_string* id, const kel_string* name, bool untangle_first, double tolerance, bool exact,
                   kel_vect_list* list, kel_string** report) {
    // Cleared first, so that each early return leaves the caller with null and not an old pointer.
    if (report) *report = nullptr;
    if (!list || list->count() == 0) return kel_merge_no_list;

    double area_before = 0, scale = 0;
    list_merger merger(*list, tolerance, exact);
    const int result = merger.run(untangle_first, area_before, scale);
    // Nothing has reached the list yet; the merger's destructor frees the working polygons.
    if (result != kel_merge_done) return result;
    merger.commit();

    double area_after = 0;
    for (kel_vect_object* o : *list) {
        // All remaining members get the same identifier and name, including those that were never
        // merged. A null or empty text removes the old one, also the joined "12+15" form.
        if (id && id->length() > 0)
            o->set_id(id);
        else
            o->remove_id();
        if (name && name->length() > 0)
            o->set_name(name);
        else
            o->remove_name();
        area_after += o->get_surface();
    }
    if (report) *report = merge_report(id, name, area_before, area_after, scale, list->count());
    return kel_merge_done;
}
