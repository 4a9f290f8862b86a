// Grouping the zones of the graph around poles: hop distances, the greedy
// growth with its rebalancing, and the search over all assignments.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "base/text/count_key.h"
#include "base/text/error.h"
#include "geometry/algorithms/zone_graph.h"

namespace {

// Taken from the steady clock, so a change of the system time neither shortens nor lengthens a
// running search. A reading has meaning only when compared with another one.
std::int64_t clock_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Zero or negative seconds leave deadline_ at -1, which switches the time limit off; 2 seconds put
// it 2000 above the present reading.
void CProj2Proj3::start_deadline(int seconds) {
    deadline_ = seconds > 0 ? clock_milliseconds() + std::int64_t{seconds} * 1000 : -1;
}

// Adds cost to the running count and answers whether the search may go on. When it refuses, the
// flag it sets lets grow_groups and optimise_groups tell a search cut by the step limit from one
// stopped by its deadline.
bool CProj2Proj3::grouping_step(std::int64_t cost) {
    grouping_steps_ += cost;
    // A time limit set by the caller bounds the search on its own.
    if (deadline_ >= 0 || grouping_steps_ <= grouping_step_limit_) return true;
    grouping_cut_by_steps_ = true;
    return false;
}

bool CProj2Proj3::deadline_passed() const { return deadline_ >= 0 && clock_milliseconds() > deadline_; }

// Copies the working groups into best_group. The searches go on changing group afterwards, and
// fill_deficient_groups starts again from best_group, so a grouping that is not saved here is lost
// to it.
void CProj2Proj3::save_grouping() {
    for (int z = 0; z < zone_count_; ++z) zones_[z]->best_group = zones_[z]->group;
}

// Numbers that match no zone are passed over. The mean and the starting sums are taken from the
// values in compute_hop_distances, so values have to be set before that call to count in them.
void CProj2Proj3::set_values(const std::int32_t* zone_numbers, const double* values, int count) {
    if (!zone_numbers || !values) return;
    for (int i = 0; i < count; ++i)
        if (CEntite* z = zone(zone_numbers[i])) z->value = values[i];
}

bool CProj2Proj3::add_poles(const std::int32_t* zone_numbers, int count, kel_error* errors) {
    if (!zone_numbers || count <= 0) {
        if (errors) errors->add_error("err_no_pole");
        return false;
    }
    // All numbers are checked before the first record is made, so a bad number anywhere in the
    // list adds no pole at all.
    for (int i = 0; i < count; ++i) {
        const std::int32_t z = zone_numbers[i];
        if (!zone(z)) {
            if (errors)
                errors->add_error(kel_count_key(zone_count_, "err_pole_zone_unknown_one", "err_pole_zone_unknown"), z,
                                  zone_count_);
            return false;
        }
        // Compares with the earlier entries of the list, then with the poles of former calls. The
        // list 4, 7, 4 is refused at its third entry.
        bool repeated = std::find(zone_numbers, zone_numbers + i, z) != zone_numbers + i;
        for (int g = 0; g < group_count_ && !repeated; ++g) repeated = group(g)->pole == z;
        if (repeated) {
            if (errors) errors->add_error("err_pole_zone_repeated", z);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        auto* record = new (std::nothrow) CPoleGroup;
        if (!record) return false;
        record->pole = zone_numbers[i];
        // The record belongs to this function until append succeeds, hence the delete on failure.
        if (!groups_.append(record)) {
            delete record;
            return false;
        }
        zones_[zone_numbers[i]]->is_pole = 1;
        ++group_count_;
    }
    // The distance arrays hold one entry per group, so a new group makes them too short. The
    // growth and search methods refuse to run until compute_hop_distances has rebuilt them.
    distances_ready_ = false;
    return true;
}

// Resets every zone, measures the hops from each pole, then derives the mean and each group's
// starting sum. It discards any grouping reached before, best_group included, and needs at least
// one pole because the mean is divided by the group count.
bool CProj2Proj3::compute_hop_distances() {
    distances_ready_ = false;
    if (group_count_ == 0) return false;
    // A path visits a zone at most once, so a real distance is at most zone_count_ - 1 and cannot
    // be mistaken for this marker.
    const std::int32_t unreachable = zone_count_ + 1;
    const auto groups = static_cast<std::size_t>(group_count_);
    for (int z = 0; z < zone_count_; ++z) {
        CEntite& e = *zones_[z];
        e.is_pole = 0;
        e.group = -1;
        e.best_group = -1;
        e.hop_distances.reset(new (std::nothrow) std::int32_t[groups]);
        if (!e.hop_distances) return false;
        std::fill(e.hop_distances.get(), e.hop_distances.get() + groups, unreachable);
    }
    // All poles are marked before the first search starts; otherwise a path from pole 0 would run
    // through a pole not yet marked.
    for (int g = 0; g < group_count_; ++g) {
        CEntite& pole = *zones_[group(g)->pole];
        pole.hop_distances[g] = 0;
        pole.group = g;
        pole.is_pole = 1;
    }
    // Breadth-first from every pole; another pole stops the path.
    for (int g = 0; g < group_count_; ++g) {
        int head = 0;
        int tail = 0;
        work_[tail++] = group(g)->pole;
        while (head < tail) {
            const std::int32_t z = work_[head++];
            const std::int32_t next = zones_[z]->hop_distances[g] + 1;
            for (const std::int32_t k : zones_[z]->neighbours.items()) {
                CEntite& other = *zones_[k];
                // The distance is set at the moment a zone is queued, so a zone enters work_ at
                // most once per pole and the queue never holds more than zone_count_ entries.
                if (other.is_pole || other.hop_distances[g] != unreachable) continue;
                other.hop_distances[g] = next;
                work_[tail++] = k;
            }
        }
    }
    // A zone without value counts as 0, poles included.
    total_ = 0;
    for (int z = 0; z < zone_count_; ++z) {
        CEntite& e = *zones_[z];
        if (e.value == -1.0) e.value = 0.0;
        e.reachable = 0;
        for (int g = 0; g < group_count_; ++g)
            if (e.hop_distances[g] != unreachable) e.reachable = 1;
        // Unreachable zones can join no group, so their values stay out of the total and the mean.
        // With reachable values 10, 20 and 30 and two poles, the mean is 30.
        if (e.reachable) total_ += e.value;
    }
    mean_ = total_ / group_count_;
    for (int g = 0; g < group_count_; ++g) {
        CPoleGroup& r = *group(g);
        r.sum = zones_[r.pole]->value;
        // Positive while the group is below the mean. move_zone changes sum and deficit by the
        // same value in opposite directions, which keeps this relation.
        r.deficit = mean_ - r.sum;
        r.deviation = 0;
    }
    // grow_groups raises level_ and does not set it back, so this is where the rings start again
    // from 1.
    level_ = 1;
    distances_ready_ = true;
    return true;
}

bool CProj2Proj3::has_closer_member_neighbour(int zone_number) const {
    if (!distances_ready_ || !zone(zone_number)) return false;
    const CEntite& e = *zones_[zone_number];
    const std::int32_t g = e.group;
    if (g < 0) return false;
    for (const std::int32_t k : e.neighbours.items()) {
        const CEntite& other = *zones_[k];
        if (other.group == g && other.hop_distances[g] < e.hop_distances[g]) return true;
    }
    return false;
}

// Marks every zone that its group's members connect to the group's pole
// (a flood from each pole through its own group); answers how many zones
// were marked, listed at the start of work_.
int CProj2Proj3::mark_connected_zones() {
    int tail = 0;
    for (int g = 0; g < group_count_; ++g) {
        const std::int32_t pole = group(g)->pole;
        // Each group's flood begins where the last one ended in work_. A zone has a single group
        // and is marked when queued, so the list has no duplicates and fits in zone_count_
        // entries.
        if (zones_[pole]->group != g || zones_[pole]->mark) continue;
        int head = tail;
        zones_[pole]->mark = 1;
        work_[tail++] = pole;
        while (head < tail) {
            const std::int32_t z = work_[head++];
            for (const std::int32_t k : zones_[z]->neighbours.items()) {
                CEntite& other = *zones_[k];
                if (other.mark || other.group != g) continue;
                other.mark = 1;
                work_[tail++] = k;
            }
        }
    }
    return tail;
}

// Checks the working groups for connection. With keep_best it also demands a total deviation
// strictly below best_deviation_, which it then lowers, so an equal grouping found later does not
// replace the first. Without keep_best only the connection decides.
bool CProj2Proj3::evaluate_grouping(bool keep_best) {
    if (!distances_ready_) return false;
    for (int g = 0; g < group_count_; ++g) group(g)->deviation = 0;
    for (int z = zone_count_ - 1; z >= 0; --z) {
        const CEntite& e = *zones_[z];
        if (e.reachable && e.group >= 0 && e.group < group_count_) group(e.group)->deviation += e.value;
    }
    double d = 0;
    for (int g = 0; g < group_count_; ++g) {
        CPoleGroup& r = *group(g);
        // The deviation holds the group's total until here and its distance from the mean
        // afterwards. With mean 30, totals of 25 and 35 give 5 each and d = 10.
        r.deviation = std::fabs(r.deviation - mean_);
        d += r.deviation;
    }
    // Rejecting on the value first spares the costlier connection test.
    if (keep_best && d > best_deviation_) return false;

    // A zone is fine when a member of its group next to it is closer to
    // the pole; otherwise it needs a member at its own distance and a path
    // through its group to the pole. The paths are found once for all
    // zones, when the first zone needs one.
    int marked = -1;
    bool connected = true;
    for (int z = zone_count_ - 1; z >= 0 && connected; --z) {
        const CEntite& e = *zones_[z];
        if (!e.reachable || e.is_pole) continue;
        const std::int32_t g = e.group;
        if (g < 0 || g >= group_count_) continue;
        const std::int32_t own = e.hop_distances[g];
        bool closer = false;
        bool level = false;
        for (const std::int32_t k : e.neighbours.items()) {
            const CEntite& other = *zones_[k];
            if (other.group != g) continue;
            if (other.hop_distances[g] < own) {
                closer = true;
                break;
            }
            if (other.hop_distances[g] == own) level = true;
        }
        // No flood is needed here: the closer member is tested in its own turn, and distances that
        // keep falling end at the pole or at a zone the flood has to confirm.
        if (closer) continue;
        if (level && marked < 0) marked = mark_connected_zones();
        // Two adjacent members at distance 2 with no member at distance 1 next to either are both
        // level, yet the flood misses them and the grouping fails. A zone joined to its group only
        // through farther members fails too, as level stays false.
        connected = level && e.mark;
    }
    // The marks must be 0 again before the next call, since mark_connected_zones skips zones
    // already marked. When no flood ran, marked is -1 and the loop does nothing.
    for (int i = 0; i < marked; ++i) zones_[work_[i]]->mark = 0;
    if (!connected) return false;

    if (!keep_best) return true;
    if (d < best_deviation_) {
        best_deviation_ = d;
        return true;
    }
    return false;
}

// Keeps the sums and deficits of both groups in step with the move. A zone without group has
// nothing to give back, so only the receiving side changes.
void CProj2Proj3::move_zone(int zone_number, int to) {
    CEntite& e = *zones_[zone_number];
    if (e.group >= 0) {
        CPoleGroup& from = *group(e.group);
        from.sum -= e.value;
        from.deficit += e.value;
    }
    CPoleGroup& into = *group(to);
    into.sum += e.value;
    into.deficit -= e.value;
    e.group = to;
}

// Answers -1 when the distances are not ready, 0 when time or steps ran out and 1 when done. After
// 0 the grouping reached so far is still saved in best_group.
int CProj2Proj3::grow_groups(int seconds, bool rebalance, kel_error* errors) {
    if (!distances_ready_) return -1;
    grouping_cut_by_steps_ = false;
    start_deadline(seconds);

    // Growth: by rings of hop distance, a zone joins the first group with
    // room left that already holds one of its neighbours.
    for (bool joined = true; joined; ++level_) {
        if (deadline_passed()) {
            save_grouping();
            return 0;
        }
        joined = false;
        for (int z = 0; z < zone_count_; ++z) {
            CEntite& e = *zones_[z];
            if (e.group != -1 || !e.reachable) continue;
            for (int g = 0; g < group_count_; ++g) {
                // A group closes only once its deficit is negative, so the last zone may
                // overshoot: with mean 30 and sum 25, a zone of 20 still joins and leaves a
                // deficit of -15.
                if (e.hop_distances[g] > level_ || group(g)->deficit < 0) continue;
                const auto near = e.neighbours.items();
                if (std::none_of(near.begin(), near.end(), [&](std::int32_t k) { return zones_[k]->group == g; }))
                    continue;
                move_zone(z, g);
                joined = true;
                break;
            }
        }
    }

    // Attachment of the zones left over: of the groups around a zone, the
    // one with the smallest total takes it (the lowest number on a tie).
    for (bool changed = true; changed;) {
        if (deadline_passed()) {
            save_grouping();
            return 0;
        }
        changed = false;
        for (int z = 0; z < zone_count_; ++z) {
            CEntite& e = *zones_[z];
            if (e.group != -1 || !e.reachable) continue;
            int best = -1;
            for (const std::int32_t k : e.neighbours.items()) {
                const std::int32_t g = zones_[k]->group;
                if (g < 0) continue;
                if (best < 0 || group(g)->sum < group(best)->sum || (group(g)->sum == group(best)->sum && g < best))
                    best = g;
            }
            if (best < 0) continue;
            move_zone(z, best);
            changed = true;
        }
    }

    save_grouping();
    if (!rebalance) return 1;
    const int result = fill_deficient_groups();
    if (grouping_cut_by_steps_ && errors) errors->add_error("err_grouping_search_cut", grouping_step_limit_);
    return result;
}

// Moves zones from groups above the mean into groups below it, one at a time, without breaking a
// connection. It restores group from best_group but not the sums, so these must already describe
// that grouping, as they do after grow_groups and after each improvement in enumerate_groupings.
int CProj2Proj3::fill_deficient_groups() {
    if (!distances_ready_) return -1;
    grouping_cut_by_steps_ = false;
    grouping_steps_ = 0;
    for (int z = 0; z < zone_count_; ++z) zones_[z]->group = zones_[z]->best_group;
    // Farthest from its own pole first; 1000 for a zone without group.
    auto key = [&](std::int32_t z) {
        const CEntite& e = *zones_[z];
        return e.group >= 0 ? e.hop_distances[e.group] : 1000;
    };
    std::vector<std::int32_t> candidates;
    for (int g = 0; g < group_count_; ++g) {
        CPoleGroup& into = *group(g);
        // While g is being filled zones only enter it, so the loop ends at the latest when no
        // candidate is left.
        while (into.sum < mean_) {
            candidates.clear();
            for (int z = 0; z < zone_count_; ++z) {
                const CEntite& e = *zones_[z];
                if (e.group == g || e.is_pole || !e.reachable || e.group < 0) continue;
                if (!(group(e.group)->sum > mean_)) continue;
                const auto near = e.neighbours.items();
                if (std::any_of(near.begin(), near.end(), [&](std::int32_t k) { return zones_[k]->group == g; }))
                    candidates.push_back(z);
            }
            // The stable sort keeps zones of equal distance in increasing number, which makes the
            // choice repeatable.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [&](std::int32_t a, std::int32_t b) { return key(a) > key(b); });
            int chosen = -1;
            for (const std::int32_t z : candidates) {
                CEntite& e = *zones_[z];
                const std::int32_t from = e.group;
                // The receiver may reach the mean but not pass it: with mean 50 and sum 40, a zone
                // of 10 fits and one of 12 does not. The giver has to be above the mean
                // beforehand, but may drop below it.
                if (!(group(from)->sum > mean_) || e.value + into.sum > mean_) continue;
                if (!grouping_step(zone_count_)) {
                    save_grouping();
                    return 0;
                }
                // The trial changes only the group number, because the connection test does not
                // read the sums; move_zone books the values once a zone is chosen.
                e.group = g;
                const bool fine = evaluate_grouping(false);
                e.group = from;
                if (fine) {
                    chosen = z;
                    break;
                }
            }
            if (chosen < 0) break;
            move_zone(chosen, g);
            if (deadline_passed()) {
                save_grouping();
                return 0;
            }
        }
    }
    save_grouping();
    return 1;
}

// Starts from every free zone in group 0 while the poles keep their own groups. The result is read
// from best_group, since group is left wherever the counter stopped.
int CProj2Proj3::optimise_groups(int seconds, bool prune, kel_error* errors) {
    if (!distances_ready_) return -1;
    restart_at_last_ = prune ? 0 : 1;
    start_deadline(seconds);
    for (int z = 0; z < zone_count_; ++z) {
        CEntite& e = *zones_[z];
        if (!e.is_pole) e.group = 0;
        if (!e.reachable) e.group = -1;
    }
    // No grouping found yet: the first connected one is an improvement,
    // whatever the values (all of them 0, or negative ones).
    best_deviation_ = std::numeric_limits<double>::infinity();
    improvement_count_ = 0;
    const int result = enumerate_groupings();
    if (grouping_cut_by_steps_ && errors) errors->add_error("err_grouping_search_cut", grouping_step_limit_);
    return result;
}

// The free zones (neither poles nor unreachable) form a counter whose
// digits are their groups; the zone of highest number is the lowest digit.
int CProj2Proj3::enumerate_groupings() {
    if (!distances_ready_) return -1;
    grouping_cut_by_steps_ = false;
    grouping_steps_ = 0;
    std::vector<std::int32_t> free;
    for (int z = 0; z < zone_count_; ++z)
        if (!zones_[z]->is_pole && zones_[z]->reachable) free.push_back(z);
    const int last = static_cast<int>(free.size()) - 1;
    bool time_up = false;
    for (;;) {
        // The deadline is acted on only after the present assignment has been evaluated, so even a
        // very short limit tries one grouping.
        if (deadline_passed()) time_up = true;
        grouping_steps_ += zone_count_;
        if (evaluate_grouping(true)) {
            ++improvement_count_;
            save_grouping();
            // Rebuilds the sums from the saved grouping, so they match best_group while the
            // counter moves on.
            for (int g = 0; g < group_count_; ++g) group(g)->sum = 0;
            for (int z = 0; z < zone_count_; ++z)
                if (zones_[z]->group >= 0) group(zones_[z]->group)->sum += zones_[z]->value;
        }
        // Advance the counter to the next assignment worth evaluating.
        int digit = last;
        for (;;) {
            // Every digit has wrapped round, so the counter is exhausted. Without free zones this
            // happens right after the single evaluation.
            if (digit < 0) return time_up ? 0 : 1;
            if (!grouping_step(1)) return 0;
            CEntite& e = *zones_[free[static_cast<std::size_t>(digit)]];
            if (e.group < group_count_ - 1) {
                ++e.group;
                if (has_closer_member_neighbour(e.number)) break;
                // Pruning skips every assignment of the later zones under
                // this one; otherwise the counter goes on from its end.
                if (restart_at_last_) digit = last;
            } else {
                e.group = 0;
                --digit;
            }
        }
        if (time_up) return 0;
    }
}
