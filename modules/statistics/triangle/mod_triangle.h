// The triangular diagram module (family 103, type 522, "Triangular
// diagram"): three numeric columns that are the shares, in percent, of one
// whole, checked entity by entity for its parameter panel, which draws
// every valid entity as a point of a ternary plot (triangle_chart.h).
//
// Inputs: exactly three numeric data modules on one map, in share order
// (first, second, third parent). An entity is valid when none of its three
// values is missing and their sum lies within 99.999 .. 100.0001 (both
// bounds valid). Every other entity gets an incident text in the result
// tree ("result_tree", a string list): "triangle_unavail" when a value is
// missing, "triangle_bad_sum" when the sum is outside; incidents name the
// entity by its identifier (the empty text when it has none). When every
// entity is valid the tree holds the single text "triangle_good".
//
// Results, until the next compute or clear_results: the three share
// arrays (one value per map object, copies of the parents'), the
// unavailable flags (owned, per map object: the sum of the parents' flags,
// 1 for a bad sum), the result tree; the map and the entity list are the
// first parent's, borrowed. The module gives no data to other modules
// (output type 0). Its parameter tree is the base keys followed by a copy
// of the result tree; nothing of its own is read back.
//
// Failures: parents without map, entities, values or flags, on different
// maps, or fewer than three value columns, "err_mod_input_not_set"; no
// entity with its three values, "err_all_unavail"; no entity with a sum of
// 100, "triangle_all_bad_sum". A failed compute keeps no results and an
// empty result tree; the parents are left as they were.
//
// Threads: compute on the worker; the panel reads the results with the
// worker idle.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"

// The sums a valid entity's shares may have: both bounds are valid.
inline constexpr double tq_triangle_low_sum = 99.999;
inline constexpr double tq_triangle_high_sum = 100.0001;

class tq_mod_triangle : public tq_mod_gen {
public:
    explicit tq_mod_triangle(dg_mod_group* group);
    ~tq_mod_triangle() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    const char* const* icon_picture() override;

    // The shares of each map object (index = map position - 1); empty
    // without results.
    std::span<const double> first_share() const { return first_; }
    std::span<const double> second_share() const { return second_; }
    std::span<const double> third_share() const { return third_; }
    // The incidents of the last compute.
    const kel_data_tree& result_tree() const { return *result_tree_; }
    // The flags and the entity list as the panel reads them (the module's
    // own slots, never running it).
    std::span<const std::uint8_t> flags() const {
        return output_unavailable ? std::span<const std::uint8_t>(output_unavailable, unavailable_count)
                                  : std::span<const std::uint8_t>();
    }
    const kel_list* entities() const { return output_entities; }

private:
    // Appends the catalogue text of the key, its "%s" given the text.
    void add_incident(const char* key, const kel_string* id);

    std::vector<double> first_;
    std::vector<double> second_;
    std::vector<double> third_;
    kel_owned<kel_data_tree> result_tree_;
};
