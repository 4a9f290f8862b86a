// The sector grouping panel without windows: what its controls show, read
// from the working copy of the module's parameter tree, and written back.
// The window (param_weight.h) only mirrors this model.
//
// Controls: the method choice (0..3 for "weight_method" 801..804), the
// island box, the time text (a whole number of seconds), the unlimited
// box, the label choice (0 "output_id", 1 "output_name", 2
// "output_id_name") and the result text of the module's "group_tree".
// Loading a method outside 801..804 leaves the choice as it was. The time
// field is written back only when it holds a whole number; the checks
// refuse any other text ("time_not_integer"), also while the time is
// unlimited.
//
// Failure: a tree that cannot take a value keeps what it held and apply
// answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kel_data_tree;

// Window ids of the panel.
enum tq_weight_id : std::int32_t {
    tq_weight_id_method = 1201,
    tq_weight_id_warning = 1202,
    tq_weight_id_islands = 1203,
    tq_weight_id_time_label = 1204,
    tq_weight_id_time = 1205,
    tq_weight_id_unlimited = 1206,
    tq_weight_id_label = 1207,
    tq_weight_id_result = 1208,
};

struct tq_weight_form {
    std::int32_t method = 1;  // 0..3: 801..804
    bool islands = false;
    std::string time = "10";
    bool unlimited = false;
    std::int32_t label = 1;  // 0 id, 1 name, 2 id-name
    bool time_stop = false;  // the last grouping was cut by the time limit
    std::string result;
};

// The form of the tree; with `done` the result text of its "group_tree".
// The method choice is kept when the tree's method is out of range.
void tq_weight_form_load(const kel_data_tree& tree, bool done, tq_weight_form& form);
[[nodiscard]] bool tq_weight_form_apply(const tq_weight_form& form, kel_data_tree& tree);
// The message keys of the failed checks.
std::vector<const char*> tq_weight_form_check(const tq_weight_form& form);
// The report of a group tree as the result control shows it.
std::string tq_weight_result_text(const kel_data_tree* group_tree);
// The status rule of the time field: "para_unlimited_time" or
// "para_limited_time".
const char* tq_weight_time_rule(bool unlimited);
