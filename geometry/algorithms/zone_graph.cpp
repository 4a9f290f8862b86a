// The zone graph: its arrays, building and colouring. The grouping is in
// zone_grouping.cpp.
#include "geometry/algorithms/zone_graph.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/system/alloc.h"
#include "base/text/error.h"

namespace {

template <class T>
std::unique_ptr<T[], kel_slots_free> allocate_slots(std::int32_t n) {
    return std::unique_ptr<T[], kel_slots_free>(
        static_cast<T*>(kel_alloc::allocate(sizeof(T) * static_cast<std::size_t>(n))));
}

// Appends to one of the two growable arrays: when no slot is free, a new
// array of count + step slots replaces the old one.
template <class T>
bool append_item(std::unique_ptr<T[], kel_slots_free>& items, std::int32_t& count, std::int32_t& free_slots, T item,
                 std::int32_t step) {
    if (free_slots == 0) {
        if (count > INT32_MAX - step) return false;
        std::unique_ptr<T[], kel_slots_free> grown = allocate_slots<T>(count + step);
        if (!grown) return false;
        std::copy(items.get(), items.get() + count, grown.get());
        items = std::move(grown);
        free_slots = step;
    }
    items[static_cast<std::size_t>(count)] = item;
    ++count;
    --free_slots;
    return true;
}

}  // namespace

// ------------------------------------------------------------ growable arrays

void kel_slots_free::operator()(void* block) const { kel_alloc::release(block); }

CTableauDynamiqueLong::CTableauDynamiqueLong() : items_(allocate_slots<std::int32_t>(growth_step)) {
    free_slots_ = items_ ? growth_step : 0;
}

CTableauDynamiqueLong::~CTableauDynamiqueLong() = default;

bool CTableauDynamiqueLong::append(std::int32_t item) {
    return append_item(items_, count_, free_slots_, item, growth_step);
}

CTableauDynamiqueVoidStar::CTableauDynamiqueVoidStar() : items_(allocate_slots<void*>(growth_step)) {
    free_slots_ = items_ ? growth_step : 0;
}

CTableauDynamiqueVoidStar::~CTableauDynamiqueVoidStar() = default;

bool CTableauDynamiqueVoidStar::append(void* item) {
    return append_item(items_, count_, free_slots_, item, growth_step);
}

// ------------------------------------------------------------ the graph

CProj2Proj3::CProj2Proj3() = default;

CProj2Proj3::~CProj2Proj3() {
    for (int g = 0; g < groups_.count(); ++g) delete static_cast<CPoleGroup*>(*groups_.item_at(g));
}

CEntite* CProj2Proj3::zone(int number) const {
    if (number < 0 || number >= zone_count_) return nullptr;
    return zones_[static_cast<std::size_t>(number)].get();
}

CPoleGroup* CProj2Proj3::group(int g) const {
    if (g < 0 || g >= group_count_) return nullptr;
    return static_cast<CPoleGroup*>(*const_cast<CTableauDynamiqueVoidStar&>(groups_).item_at(g));
}

bool CProj2Proj3::build_from_pairs(const std::int32_t* zone_a, const std::int32_t* zone_b, const std::int32_t* weight,
                                   int pair_count, int zone_count) {
    if (built_ || zone_count < 0 || pair_count < 0) return false;
    if (pair_count > 0 && (!zone_a || !zone_b || !weight)) return false;
    const auto n = static_cast<std::size_t>(zone_count);
    auto table = std::unique_ptr<std::unique_ptr<CEntite>[]>(new (std::nothrow) std::unique_ptr<CEntite>[n]);
    auto frames = std::unique_ptr<colour_frame[]>(new (std::nothrow) colour_frame[n]);
    auto work = std::unique_ptr<std::int32_t[]>(new (std::nothrow) std::int32_t[n]);
    if (!table || !frames || !work) return false;
    for (std::int32_t z = 0; z < zone_count; ++z) {
        table[static_cast<std::size_t>(z)].reset(new (std::nothrow) CEntite(z));
        CEntite* e = table[static_cast<std::size_t>(z)].get();
        if (!e || e->neighbours.free_slots() == 0) return false;
    }
    zones_ = std::move(table);
    frames_ = std::move(frames);
    work_ = std::move(work);
    zone_count_ = zone_count;
    built_ = true;
    for (int i = 0; i < pair_count; ++i) {
        if (weight[i] <= link_threshold_) continue;
        if (!add_neighbour(zone_a[i], zone_b[i]) || !add_neighbour(zone_b[i], zone_a[i])) {
            zones_.reset();
            frames_.reset();
            work_.reset();
            zone_count_ = 0;
            built_ = false;
            return false;
        }
    }
    group_count_ = 0;
    return true;
}

bool CProj2Proj3::add_neighbour(int zone_number, int other) {
    // A zone is never its own neighbour: it could take no colour at all.
    if (zone_number == other) return true;
    CEntite* z = zone(zone_number);
    if (!z || !zone(other)) return true;
    for (const std::int32_t k : z->neighbours.items())
        if (k == other) return true;
    return z->neighbours.append(other);
}

// ------------------------------------------------------------ colouring

int CProj2Proj3::find_colouring(int n, kel_error* errors) {
    n = std::max(n, 1);
    colouring_cut_ = false;
    for (;;) {
        next_colour_ = 0;
        last_attempt_cut_ = false;
        if (colour_all(n)) return n;
        if (last_attempt_cut_) break;
        ++n;
    }
    // The search ran past its step limit: on this map every further
    // attempt would likely do the same. The zones take the lowest colour
    // free around them instead, in an order that keeps the count low.
    colouring_cut_ = true;
    if (errors) errors->add_detail_line("err_colour_search_cut", n, colouring_step_limit_);
    return std::max(n, colour_smallest_last());
}

// Zones are removed one by one, each time one with the fewest neighbours
// left (buckets by degree, linear time); colouring them in the reverse
// order of removal gives every zone at most as many coloured neighbours
// as it had left when it was removed, so no more colours are needed than
// one plus the largest of those counts (at most 6 for a planar map).
int CProj2Proj3::colour_smallest_last() {
    const auto n = static_cast<std::size_t>(zone_count_);
    std::vector<std::int32_t> degree(n), position(n), order(n);
    int max_degree = 0;
    for (std::size_t z = 0; z < n; ++z) {
        degree[z] = zones_[z]->neighbours.count();
        max_degree = std::max(max_degree, degree[z]);
    }
    std::vector<std::int32_t> bucket_start(static_cast<std::size_t>(max_degree) + 2, 0);
    for (std::size_t z = 0; z < n; ++z) ++bucket_start[static_cast<std::size_t>(degree[z]) + 1];
    for (std::size_t d = 1; d < bucket_start.size(); ++d) bucket_start[d] += bucket_start[d - 1];
    {
        std::vector<std::int32_t> next(bucket_start.begin(), bucket_start.end() - 1);
        for (std::size_t z = 0; z < n; ++z) {
            const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(degree[z])]++);
            order[at] = static_cast<std::int32_t>(z);
            position[z] = static_cast<std::int32_t>(at);
        }
    }
    // order[i] is removed at step i; its neighbours still present lose one
    // from their degree by moving to the front of their bucket.
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = order[i];
        for (const std::int32_t u : zones_[v]->neighbours.items()) {
            const auto uu = static_cast<std::size_t>(u);
            if (static_cast<std::size_t>(position[uu]) <= i || degree[uu] <= degree[static_cast<std::size_t>(v)])
                continue;
            const auto d = static_cast<std::size_t>(degree[uu]);
            const std::int32_t front_at = std::max<std::int32_t>(bucket_start[d], static_cast<std::int32_t>(i) + 1);
            const std::int32_t w = order[static_cast<std::size_t>(front_at)];
            std::swap(order[static_cast<std::size_t>(front_at)], order[static_cast<std::size_t>(position[uu])]);
            std::swap(position[uu], position[static_cast<std::size_t>(w)]);
            bucket_start[d] = front_at + 1;
            --degree[uu];
        }
    }
    for (std::size_t z = 0; z < n; ++z) zones_[z]->colour = -1;
    int used = 1;
    std::vector<char> taken(static_cast<std::size_t>(max_degree) + 1);
    for (std::size_t i = n; i-- > 0;) {
        CEntite& e = *zones_[static_cast<std::size_t>(order[i])];
        std::fill(taken.begin(), taken.end(), 0);
        for (const std::int32_t k : e.neighbours.items())
            if (zones_[k]->colour >= 0 && zones_[k]->colour <= max_degree)
                taken[static_cast<std::size_t>(zones_[k]->colour)] = 1;
        int c = 0;
        while (taken[static_cast<std::size_t>(c)]) ++c;
        e.colour = c;
        used = std::max(used, c + 1);
    }
    return used;
}

int CProj2Proj3::colour_all(int n) {
    if (n < 1) return 0;
    for (int z = 0; z < zone_count_; ++z) zones_[z]->colour = -1;
    colouring_steps_ = 0;
    for (int z = 0; z < zone_count_; ++z) {
        if (zones_[z]->colour != -1) continue;
        const attempt result = try_colours(z, n);
        if (result == attempt::coloured) continue;
        uncolour_zone(z);
        if (result == attempt::cut) last_attempt_cut_ = true;
        return 0;
    }
    return 1;
}

int CProj2Proj3::colour_zone(int zone_number, int n, int colour) {
    if (!zone(zone_number) || n < 1) return 0;
    colouring_steps_ = 0;
    return colour_zone_bounded(zone_number, n, colour) == attempt::coloured ? 1 : 0;
}

CProj2Proj3::attempt CProj2Proj3::try_colours(int zone_number, int n) {
    const int first = next_colour_ % n;
    next_colour_ = (first + 1) % n;
    for (int t = 0; t < n; ++t) {
        const attempt result = colour_zone_bounded(zone_number, n, (first + t) % n);
        if (result != attempt::failed) return result;
    }
    return attempt::failed;
}

// The depth-first search of colour_zone on an explicit stack. A frame is a
// zone being coloured: its next neighbour to look at and, while a
// neighbour of higher number is being coloured below it, the start colour
// and the number of colours tried on that neighbour.
CProj2Proj3::attempt CProj2Proj3::colour_zone_bounded(int zone_number, int n, int colour) {
    const std::int64_t limit = colouring_step_limit_;
    int depth = 0;
    auto push = [&](std::int32_t z, std::int32_t c) {
        zones_[z]->colour = c;
        frames_[depth++] = colour_frame{z, 0, 0, 0};
        ++colouring_steps_;
    };
    push(zone_number, colour);
    bool returned = false;     // a frame has just ended
    bool returned_ok = false;  // ... and its zone is coloured
    while (depth > 0) {
        if (colouring_steps_ > limit) {
            uncolour_zone(zone_number);
            return attempt::cut;
        }
        colour_frame& f = frames_[depth - 1];
        const CEntite& e = *zones_[f.zone];
        const std::span<const std::int32_t> near = e.neighbours.items();
        if (returned) {
            returned = false;
            if (returned_ok) {
                ++f.position;
            } else if (++f.tries < n) {
                push(near[static_cast<std::size_t>(f.position)], (f.first + f.tries) % n);
                continue;
            } else {
                uncolour_zone(f.zone);
                --depth;
                returned = true;
                returned_ok = false;
                continue;
            }
        }
        const std::int32_t c = e.colour;
        bool descended = false;
        bool conflict = false;
        while (static_cast<std::size_t>(f.position) < near.size()) {
            const std::int32_t k = near[static_cast<std::size_t>(f.position)];
            const std::int32_t other = zones_[k]->colour;
            if (other == c) {
                conflict = true;
                break;
            }
            if (other == -1 && k > f.zone) {
                f.first = next_colour_ % n;
                next_colour_ = (f.first + 1) % n;
                f.tries = 0;
                push(k, f.first);
                descended = true;
                break;
            }
            ++f.position;
        }
        if (descended) continue;
        if (conflict) uncolour_zone(f.zone);
        --depth;
        returned = true;
        returned_ok = !conflict;
    }
    return returned_ok ? attempt::coloured : attempt::failed;
}

void CProj2Proj3::uncolour_zone(int zone_number) {
    if (!zone(zone_number)) return;
    // Every zone reached from this one through coloured zones of
    // increasing number loses its colour; each enters the stack once.
    int top = 0;
    zones_[zone_number]->colour = -1;
    work_[top++] = zone_number;
    while (top > 0) {
        const std::int32_t z = work_[--top];
        for (const std::int32_t k : zones_[z]->neighbours.items()) {
            if (k > z && zones_[k]->colour != -1) {
                zones_[k]->colour = -1;
                work_[top++] = k;
            }
        }
    }
}
