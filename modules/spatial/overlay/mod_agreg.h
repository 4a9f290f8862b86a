// The geographical aggregation module (family 103, type 517,
// "Aggregation"): the numeric data of the objects of one map summed,
// averaged or counted in the zones of another.
//
// Inputs: a vector map (the targets) and numeric data (its map is the data
// map; its values and unavailable flags). For each target, in map order,
// that is a closed polygon or a rectangle (tested as its closed outline),
// the data objects with a value that lie inside it are gathered: a polygon
// or polyline wholly inside (every vertex, no crossing, every midpoint), a
// rectangle whose outline is, a point inside or on the outline. Each data
// object counts once, for the first target in map order that holds it, so
// a point on a border shared by two targets counts only for the first and
// the sums add up to the total of the data gathered; a data object of
// several parts (one identifier) counts once too. Targets that share an
// identifier share one accumulator and get the same value.
//
// Output (numeric data, owned values and flags, on the target map passed
// on): per target object, the sum of the values ("agreg_type" 0), their
// average (1) or the number of objects (2); unavailable when its
// identifier gathered nothing. Minimum and maximum index: the first target
// with the smallest and the first with the largest value (1 when none).
//
// Failures: a missing map, entity list, values or flags
// "err_mod_input_not_set"; a stop request fails without message. A failed
// compute keeps nothing.
#pragma once

#include <cstdint>

#include "engine/module/app_module.h"

enum class tq_agreg_type : std::int32_t {
    sum = 0,
    average = 1,
    count = 2,
};

class tq_mod_agreg : public tq_mod_gen {
public:
    explicit tq_mod_agreg(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    const void* get_value(std::uint32_t row) override;
    kel_dt_displayer* find_displayer() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    tq_agreg_type agreg_type() const { return type_; }
    void set_agreg_type(tq_agreg_type type) { type_ = type; }

private:
    tq_agreg_type type_ = tq_agreg_type::sum;
};
