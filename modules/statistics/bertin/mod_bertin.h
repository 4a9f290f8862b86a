// The Bertin matrix module (family 103, type 512, "Bertin"): each numeric
// input is a line of the matrix, each entity of the inputs' shared entity
// list a column. The user reorders lines and columns and places group
// boundaries in the chart of the module's panel; the module keeps those
// orders (bertin_order.h) and gives every map object the group number of
// its entity's column: qualitative data on the inputs' map.
//
// Parameters: `same_scale`, `start_from_zero`, `truncate_titles` (the
// chart's options), `col_id` (ids in column order), `line_number` (the line
// order), `thresholds`. A malformed list is repaired on load, never refused.
//
// Results, owned until the next compute: a group per map object (0 and the
// unavailable flag for an object whose id is in no column, or whose entity
// has no value in any line: a column without values belongs to no group),
// the texts
// "Class Nb 1" .. "Class Nb t+1", the 1-based positions of the smallest and
// largest group. Failures: inputs that do not share one map and entity list
// ("err_mod_input_not_set"); a stop request. The parameters are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/module/app_module.h"
#include "modules/statistics/bertin/bertin_order.h"

class kel_data_tree;

class tq_mod_bertin : public tq_mod_gen {
public:
    explicit tq_mod_bertin(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;

    // Brings the orders in line with the output entity list and the inputs,
    // and records the map position of each entity of the list; false when
    // there is no entity list.
    [[nodiscard]] virtual bool synchronise_order();

    const tq_bertin_order& order() const { return order_; }
    // The map positions of the entities the order counts (entity i of
    // order().entity_to_position at item i): the list as it stood when the
    // orders were brought in line. A data sheet may reorder the list since;
    // the panel finds the columns' entities through these.
    const std::vector<std::uint32_t>& entity_positions() const { return entity_positions_; }
    bool same_scale() const { return same_scale_; }
    bool start_from_zero() const { return start_from_zero_; }
    bool truncate_titles() const { return truncate_titles_; }
    std::uint32_t input_count() const;

private:
    [[nodiscard]] bool gather();
    [[nodiscard]] bool step(std::uint32_t& done, double total);

    tq_bertin_order order_;
    std::vector<std::uint32_t> entity_positions_;
    bool same_scale_ = false;
    bool start_from_zero_ = false;
    bool truncate_titles_ = false;
};
