// The regression module (family 103, type 503, "Regression"): fits the
// straight line Y = aX + b by least squares to two numeric inputs of the
// same map, X the first parent and Y the second, and gives every object of
// that map its residual Y - (aX + b) as new numeric data.
//
// A compute hands the map's object count n, both value arrays and a mask
// to the module's regression record (kel_reg_info, data/math/reg_info.h),
// with the identifier and name of every position the mask lets through;
// the record fits the line over those complete positions (means and
// population variances divide by their number). The mask lets through the
// head object of every entity whose inputs are both available (the sum of
// the inputs' flags is 0 there): the further parts of a multi-part entity
// carry its values again and would weigh it once per part. Results: the first input's map and entity list
// (borrowed); one residual per map object, computed from the input values
// as they stand, also where a flag is raised (owned); the summed flags,
// 0 where both values exist (owned); the minimum and maximum index, the
// 1-based positions of the smallest and the largest residual among the
// fitted positions (the first wins a tie). The slope, intercept, means,
// variances and correlation are written into the parameter tree after the
// common keys ("coeff_a" ... "correlation"); they are results, never read
// back from a tree. The record keeps the last compute's series, mask,
// labels and line for the scatter chart of the panel, between computes.
//
// Failures (the engine then clears the results, which puts the seven
// numbers back to 0, 0, 0, 0, 1, 1, 0, and adds "err_in_module"): a first
// input without map or entities, an input on another map, an input without
// values or flags or whose value or flag count is not the map's object
// count, a number of inputs other than two "err_mod_input_not_set"; no
// position where both inputs have a value "err_mod_input_null"; all X or
// all Y equal over the complete positions "err_reg_var_null". A stop
// request during the residuals fails without message. Memory that runs out
// fails as an input error.
#pragma once

#include <cstdint>

#include "base/system/object.h"
#include "data/math/reg_info.h"
#include "engine/module/app_module.h"

class kel_data_tree;
struct kel_list_node;

// The result numbers of a module that has none: before any successful
// compute and after a failed one.
struct tq_regress_results {
    double coeff_a = 0;
    double coeff_b = 0;
    double average_x = 0;
    double average_y = 0;
    double variance_x = 1.0;
    double variance_y = 1.0;
    double correlation = 0;

    friend bool operator==(const tq_regress_results&, const tq_regress_results&) = default;
};

// The keys of the result numbers in the parameter tree, in their order.
inline constexpr const char* tq_regress_keys[] = {"coeff_a",    "coeff_b",    "average_x",  "average_y",
                                                  "variance_x", "variance_y", "correlation"};

class tq_mod_regress : public tq_mod_gen {
public:
    explicit tq_mod_regress(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    const char* const* icon_picture() override;

    // ---- the data sheet: the residual of each entity, none where a flag
    // is raised
    const void* get_value(std::uint32_t row) override;

    const tq_regress_results& results_numbers() const { return results_; }
    // The number of positions of the last compute (the map's objects).
    std::uint32_t count() const { return count_; }
    // The record of the last compute; read by the panel while the worker
    // is idle.
    kel_reg_info& record() { return *record_; }
    const kel_reg_info& record() const { return *record_; }

private:
    bool fail_inputs();
    // Reads the inputs into the record; false on an input error.
    bool fill_record();

    tq_regress_results results_;
    std::uint32_t count_ = 0;
    kel_owned<kel_reg_info> record_;
    // The data sheet's row cursor.
};
