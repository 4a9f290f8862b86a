// The adjacency graph of the zones of a map, its colouring and the grouping
// of its zones around poles.
//
// Model. A graph (CProj2Proj3) owns one record per zone (CEntite), numbered
// 0 to zone_count - 1. A zone knows the numbers of the zones it borders, in
// the order the links were made and each at most once, a value for the
// grouping and the working fields of the two algorithms. The graph is built
// once from pairs of zones with a weight (callers use the number of
// vertices two outlines share; see zone_pairs.h): a pair links its zones
// only when its weight is greater than the link threshold (1 by default,
// so that zones touching in a single vertex are no neighbours; 0 makes them
// neighbours). A zone never borders itself: such pairs are dropped.
//
// Colouring. find_colouring(n) gives every zone a colour 0 to k - 1, with
// k >= n as small as its search finds, so that no two neighbours share a
// colour. Each attempt with a fixed number of colours is a depth-first
// search: zones are taken in number order; an uncoloured zone tries the
// colours from a rotating start colour (next_colour, shared by the whole
// attempt and advanced by one at every new try on a zone), and colouring a
// zone colours its uncoloured neighbours of higher number in turn; when a
// zone admits no colour, the zone that led to it gives its colour up, with
// every coloured higher-numbered neighbour down the chain. The search runs
// on an explicit stack, so the depth (up to the number of zones) needs no
// call stack. A failure undoes the colours of every coloured zone reached
// from the failing one through zones of increasing number, which on a large
// map can undo most of the work done so far: the search may then take very
// long. An attempt that takes more steps than the step limit ends the
// search; the zones are then coloured in one pass instead, each with the
// lowest colour its neighbours leave free, taken in smallest-last order
// (repeatedly setting aside a zone with the fewest neighbours left, and
// colouring in the reverse order), which needs at most 6 colours on a
// planar map. find_colouring therefore always ends with a valid colouring.
//
// Grouping. The zones are split into one connected group per pole, with
// totals of the zone values as close as possible to their mean: set_values,
// add_poles, compute_hop_distances, then grow_groups (greedy growth from
// the poles by hop distance, optionally rebalanced) or optimise_groups (a
// search over all assignments, optionally pruned). The result is every
// zone's best_group (0-based, -1 for zones left out). Both methods stop at
// a time limit (seconds <= 0: none); without one, the rebalancing and the
// exhaustive search stop at a step limit instead, so that no grouping runs
// without end. They then answer 0 and leave the grouping reached so far,
// or the best one found, in best_group.
//
// Failures. Building answers false when memory runs out (the graph then
// has no zones) or when the graph was built already. add_poles refuses,
// adding nothing, an empty pole list, a zone number out of range and a zone
// given as a pole twice. The methods that take an error record write their
// refusals and cut searches into it.
//
// Threads. A graph is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class kel_error;

// Releases the slots of the growable arrays.
struct kel_slots_free {
    void operator()(void* block) const;
};

// A growable array of 32-bit integers: 50 slots at creation, 50 more each
// time it is full. Items are never removed. An array that cannot grow
// keeps its items and refuses the new one.
class CTableauDynamiqueLong final {
public:
    static constexpr std::int32_t growth_step = 50;

    CTableauDynamiqueLong();
    virtual ~CTableauDynamiqueLong();
    CTableauDynamiqueLong(const CTableauDynamiqueLong&) = delete;
    CTableauDynamiqueLong& operator=(const CTableauDynamiqueLong&) = delete;

    // False, with nothing added, when the array cannot grow.
    [[nodiscard]] virtual bool append(std::int32_t item);
    virtual int count() const { return count_; }
    // The address of item `index` (0-based, below count: not checked).
    virtual std::int32_t* item_at(int index) { return items_.get() + index; }
    // The address of the last item (the array must not be empty).
    virtual std::int32_t* last_item() { return items_.get() + count_ - 1; }

    int free_slots() const { return free_slots_; }
    std::span<const std::int32_t> items() const { return {items_.get(), static_cast<std::size_t>(count_)}; }

private:
    std::unique_ptr<std::int32_t[], kel_slots_free> items_;
    std::int32_t count_ = 0;
    std::int32_t free_slots_ = 0;
};

// The same array of pointers; it does not own what they point to.
class CTableauDynamiqueVoidStar final {
public:
    static constexpr std::int32_t growth_step = 50;

    CTableauDynamiqueVoidStar();
    virtual ~CTableauDynamiqueVoidStar();
    CTableauDynamiqueVoidStar(const CTableauDynamiqueVoidStar&) = delete;
    CTableauDynamiqueVoidStar& operator=(const CTableauDynamiqueVoidStar&) = delete;

    [[nodiscard]] virtual bool append(void* item);
    virtual int count() const { return count_; }
    virtual void** item_at(int index) { return items_.get() + index; }
    virtual void** last_item() { return items_.get() + count_ - 1; }

    int free_slots() const { return free_slots_; }

private:
    std::unique_ptr<void*[], kel_slots_free> items_;
    std::int32_t count_ = 0;
    std::int32_t free_slots_ = 0;
};

// One zone of the graph.
class CEntite final {
public:
    explicit CEntite(std::int32_t number_) : number(number_) {}
    virtual ~CEntite() = default;
    CEntite(const CEntite&) = delete;
    CEntite& operator=(const CEntite&) = delete;

    std::int32_t number;
    CTableauDynamiqueLong neighbours;               // numbers of the bordering zones
    double value = -1.0;                            // -1.0: no value (counts as 0 in the grouping)
    std::int32_t colour = -1;                       // -1: uncoloured
    std::int32_t group = -1;                        // current group of the grouping, -1: none
    std::int32_t best_group = -1;                   // saved or best grouping, -1: none
    std::unique_ptr<std::int32_t[]> hop_distances;  // per group, borders to cross from its pole
    std::int32_t is_pole = 0;
    std::int32_t reachable = 0;  // some pole reaches the zone
    std::int32_t mark = 0;       // working flag of the connectivity test
};

// One group of the grouping: the group of pole number g is record g.
struct CPoleGroup {
    double sum = 0;         // total value of the zones in the group
    double deficit = 0;     // mean - sum, kept by the greedy methods
    std::int32_t pole = 0;  // zone number of the pole
    double deviation = 0;   // |sum - mean| while a grouping is evaluated
};

class CProj2Proj3 final {
public:
    // Attempts of the colouring, and the rebalancing and the exhaustive
    // grouping when they run without time limit, stop after this many
    // steps unless set otherwise. A colouring step is one try of a colour
    // on a zone; in the grouping, one move of the assignment counter is a
    // step and one test of a grouping costs as many steps as there are
    // zones.
    static constexpr std::int64_t default_colouring_step_limit = 20'000'000;
    static constexpr std::int64_t default_grouping_step_limit = 200'000'000;

    CProj2Proj3();
    virtual ~CProj2Proj3();
    CProj2Proj3(const CProj2Proj3&) = delete;
    CProj2Proj3& operator=(const CProj2Proj3&) = delete;

    // ---- building
    // Set before building; a pair links only when its weight is greater.
    void set_link_threshold(std::int32_t threshold) { link_threshold_ = threshold; }
    std::int32_t link_threshold() const { return link_threshold_; }
    // Creates zone_count zones, then links the zones of every pair whose
    // weight passes the threshold (pairs naming a zone out of range or the
    // same zone twice are skipped). The three arrays hold pair_count
    // entries. False when the graph was built already, zone_count is
    // negative or memory runs out (no zones are left then, and the graph
    // may be built again).
    [[nodiscard]] bool build_from_pairs(const std::int32_t* zone_a, const std::int32_t* zone_b,
                                        const std::int32_t* weight, int pair_count, int zone_count);
    // Appends other to the neighbours of zone unless it is there already;
    // nothing for a number out of range or when both are the same zone.
    // False only when memory runs out.
    bool add_neighbour(int zone, int other);

    int zone_count() const { return zone_count_; }
    // The zone of that number, null out of range.
    CEntite* zone(int number) const;

    // ---- colouring
    // Colours every zone with at least n colours (n below 1 counts as 1)
    // and answers the number used. When an attempt runs past the step
    // limit, the search stops there: colouring_was_cut() turns true, the
    // error record (when given) gets a note in its details, and the zones
    // are coloured without search (see the top of this file).
    int find_colouring(int n, kel_error* errors = nullptr);
    // One attempt with n colours: 1 when every zone got a colour, 0 when a
    // zone admitted none or the step limit was reached.
    int colour_all(int n);
    // Gives the zone that colour and colours its uncoloured neighbours of
    // higher number in turn: 1 on success, 0 on failure (the zone and the
    // neighbours coloured below it are then uncoloured).
    int colour_zone(int zone, int n, int colour);
    // Uncolours the zone and, down the chain, its coloured neighbours of
    // higher number.
    void uncolour_zone(int zone);
    std::int32_t next_colour() const { return next_colour_; }
    void set_colouring_step_limit(std::int64_t steps) { colouring_step_limit_ = steps; }
    bool colouring_was_cut() const { return colouring_cut_; }

    // ---- grouping
    // The value of every listed zone; numbers out of range are skipped.
    void set_values(const std::int32_t* zones, const double* values, int count);
    // One group per listed zone, in order. Refused as a whole, with a
    // message in errors, for an empty list, a number out of range or a
    // zone listed twice or already a pole.
    [[nodiscard]] bool add_poles(const std::int32_t* zones, int count, kel_error* errors = nullptr);
    // Hop distances from every pole, reachability, the total and the mean.
    // Runs after set_values and add_poles and before either method; may run
    // again to start over. False when there is no pole.
    [[nodiscard]] bool compute_hop_distances();
    // Greedy growth, then attachment of the zones left over, optionally
    // followed by fill_deficient_groups. 1 when finished, 0 when the time
    // or (while rebalancing) the step limit ran out, the step limit noted
    // in errors; -1 when compute_hop_distances has not run.
    int grow_groups(int seconds, bool rebalance, kel_error* errors = nullptr);
    // Search over the assignments of the free zones, pruned or not. 1 when
    // the search was complete, 0 when the time or the step limit ran out
    // (the step limit noted in errors), -1 when compute_hop_distances has
    // not run.
    int optimise_groups(int seconds, bool prune, kel_error* errors = nullptr);
    void set_grouping_step_limit(std::int64_t steps) { grouping_step_limit_ = steps; }
    bool grouping_cut_by_steps() const { return grouping_cut_by_steps_; }

    // Operations of the methods.
    // True when the current grouping keeps every group connected (and, with
    // keep_best, improves on best_deviation, which it then updates).
    bool evaluate_grouping(bool keep_best);
    // A neighbour in the zone's group is strictly closer to its pole.
    bool has_closer_member_neighbour(int zone) const;
    // Moves border zones from groups above the mean into groups below it
    // while every group stays connected: 1 when done, 0 when the time or
    // the step limit ran out.
    int fill_deficient_groups();
    // The counter over the assignments (see optimise_groups).
    int enumerate_groupings();

    int group_count() const { return group_count_; }
    CPoleGroup* group(int g) const;
    double mean() const { return mean_; }
    double total() const { return total_; }
    std::int32_t level() const { return level_; }
    double best_deviation() const { return best_deviation_; }
    std::int32_t improvement_count() const { return improvement_count_; }
    // Hop distance of zone z from pole g; zone_count + 1 when unreachable,
    // -1 for numbers out of range or before compute_hop_distances.
    std::int32_t hop_distance(int z, int g) const {
        if (!distances_ready_ || !zone(z) || g < 0 || g >= group_count_) return -1;
        return zones_[z]->hop_distances[g];
    }

private:
    enum class attempt { failed, coloured, cut };
    attempt colour_zone_bounded(int zone, int n, int colour);
    attempt try_colours(int zone, int n);
    // Colours every zone without search, each with the lowest colour its
    // neighbours leave free, in smallest-last order; answers the number of
    // colours used.
    int colour_smallest_last();
    bool deadline_passed() const;
    // Counts the cost against the grouping step limit; false (and the cut
    // noted) once past it.
    bool grouping_step(std::int64_t cost);
    void start_deadline(int seconds);
    void save_grouping();
    void move_zone(int zone, int to);
    int mark_connected_zones();

    std::unique_ptr<std::unique_ptr<CEntite>[]> zones_;
    std::int32_t zone_count_ = 0;
    std::int32_t link_threshold_ = 1;
    std::int32_t next_colour_ = 0;
    std::int32_t improvement_count_ = 0;
    double best_deviation_ = 0;
    CTableauDynamiqueVoidStar groups_;  // of CPoleGroup*, owned by the graph
    std::int32_t group_count_ = 0;
    double mean_ = 0;
    double total_ = 0;
    std::int32_t level_ = 0;
    std::int64_t deadline_ = -1;  // steady clock, milliseconds; -1: no limit
    std::int32_t restart_at_last_ = 0;

    bool built_ = false;
    bool distances_ready_ = false;
    std::int64_t colouring_step_limit_ = default_colouring_step_limit;
    std::int64_t colouring_steps_ = 0;
    bool colouring_cut_ = false;
    bool last_attempt_cut_ = false;
    std::int64_t grouping_step_limit_ = default_grouping_step_limit;
    bool grouping_cut_by_steps_ = false;
    std::int64_t grouping_steps_ = 0;

    // Work areas of the explicit stacks.
    struct colour_frame {
        std::int32_t zone;
        std::int32_t position;  // next neighbour to look at
        std::int32_t first;     // start colour of the child being tried
        std::int32_t tries;     // colours tried on that child
    };
    std::unique_ptr<colour_frame[]> frames_;
    std::unique_ptr<std::int32_t[]> work_;  // uncolouring stack, flood queue
};
