// The sector grouping module (family 103, type 529, "Sector grouping"):
// the polygon zones of a map are cut into one sector per pole, each grown
// from its pole over neighbouring zones so that the sectors carry about
// equal totals.
//
// Inputs, found by type: a vector map whose entities name the poles by
// identifier (typically a poles selection's), and numeric data whose map
// holds the zones. A zone is an entity of the numeric data whose head
// object is a closed polygon with an available value; all its closed
// polygons (objects of the same identifier) make its outline, and it takes
// the value and the flag of its head position. Values are used as absolute
// values: all negative values are accepted, mixed signs are refused. The
// objective of a group is the total divided by the number of poles found.
//
// Adjacency. The outlines are found as the colouring finds them
// (tq_color_find_zones: copies cleaned of repeated points where there are
// some; the input map is never changed); two zones border each other when
// their outlines share at least two vertices, compared within 1e-10 of the
// width plus the height of the outlines' box (find_zone_pairs). With
// "island_process", the zones that no chain of contacts (single vertices
// included) joins to the others are linked, smallest component first, to
// the zone of another component nearest to them (connect_islands).
//
// Grouping: the zone graph (zone_graph.h) with the method of
// "weight_method": 801 growth, 802 growth with rebalancing, 803 pruned
// search, 804 exhaustive search; the limit "time" in seconds (0: none),
// none with "unlimited_time". "time_stop" tells that the limit cut the
// method short; the best grouping found is kept.
//
// Output type 10 (qualitative data) on the zones' map and entities,
// borrowed from the numeric data: per map object the number of its group
// (1..group count), every object of a zone taking the zone's group; zones
// in no group are unavailable. Class label g is made from the zone of pole
// g with the label rule (tq_spatial_label: "output_id", "output_name" or
// "output_id_name"). The report ("group_tree") holds "group_nb",
// "sum_val", "group_value", "error_rate", one "group" per group
// ("grp_id", "grp_elem_nb", "grp_value") and "bad_poles" (the pole ids
// that name no zone).
//
// A change of the label option alone relabels the groups from the pole
// entities without grouping again (compute_after_parameter_change).
//
// Failures: a missing input "err_mod_input_not_set"; fewer than two pole
// entities "err_poles_nb"; no usable zone "err_all_unavail"; all values 0
// "err_all_null"; mixed signs "err_data_neg"; no pole among the zones
// "err_poles_bad". A failed compute keeps no result and an empty report; a
// stop request fails without message.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"
#include "geometry/algorithms/zone_pairs.h"
#include "modules/spatial/spatial_rules.h"

class kel_vpoly;

// The grouping methods of "weight_method".
enum class tq_weight_method : std::int32_t {
    extension = 801,
    balancing = 802,
    intelligent_search = 803,
    exhaustive_search = 804,
};

// The connected components of the pair graph, every recorded pair counted
// whatever its weight: the component number (0, 1, ...) of each zone, in
// order of the lowest zone number of each component. Walked with an
// explicit stack, so that a long chain of zones needs no call stack.
[[nodiscard]] std::vector<std::int32_t> tq_label_components(const kel_zone_pairs& pairs, int zone_count);

// Appends, with weight 2, the pairs that join every component of the pair
// graph to the others (see the top of this file): the smallest component
// (the first on a tie) goes to the zone of another component whose box
// meets its search box and whose centroid is nearest to its box centre, the
// box growing by a quarter of its width and height on every side until
// there is one; it is linked from its zone whose centroid is nearest to
// that winner. Throws std::bad_alloc.
void tq_connect_islands(std::span<const kel_vpoly* const> outlines, std::span<const std::int32_t> zone_of_outline,
                        int zone_count, kel_zone_pairs& pairs);

class tq_mod_weight : public tq_mod_gen {
public:
    explicit tq_mod_weight(dg_mod_group* group);
    ~tq_mod_weight() override;

    void declare_ports() override;
    bool compute() override;
    // Relabels only (see the top of this file) when the module holds a
    // result, needs no full compute and the pole entities are as many as
    // the groups; computes otherwise.
    bool compute_after_parameter_change() override;
    void clear_results() override;
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;
    kel_dt_displayer* find_displayer() override;
    kel_data_tree* save_parameters() override;
    // Always true. A method outside 801..804 becomes 802; a negative limited
    // time 30; more than one label flag the name alone. A change of the
    // method, the time or the island option asks for a full compute.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    bool island_process = false;
    tq_weight_method method = tq_weight_method::balancing;
    std::int32_t time = 10;
    bool unlimited_time = false;
    bool time_stop = false;
    bool output_id = false;
    bool output_name = true;
    bool output_id_name = false;

    tq_label_kind label_kind() const;
    const kel_data_tree& group_tree() const { return *group_tree_; }
    bool needs_full_compute() const { return needs_full_compute_; }

private:
    bool relabel();

    kel_owned<kel_data_tree> group_tree_;
    bool needs_full_compute_ = true;
    kel_list_node* row_node_ = nullptr;
    std::uint32_t row_at_ = 0;
};
