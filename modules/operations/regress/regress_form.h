// The regression panel's logic without windows: the result numbers read
// from the module's parameter tree, the result text, the labels of the
// input list and the size of the chart within the panel.
//
// Result text: "Y=aX+b \n  a=" a "\n  b=" b, then the catalogue texts of
// "corr", "avg_x", "avg_y", "var_x" and "var_y" (in the current language),
// each followed by its number; every number in the short form of
// kel_string::set_double.
//
// Failures: a tree missing a number (or holding it as another type)
// leaves that number at its cleared value (a, b, means, correlation 0,
// variances 1).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "modules/operations/regress/mod_regress.h"

class kel_data_tree;

// The seven numbers of the tree.
tq_regress_results tq_regress_read_results(const kel_data_tree& tree);
// The text of the result field (UTF-8).
std::string tq_regress_result_text(const tq_regress_results& results);
// The label of the input list's row at that 1-based position: "X : " on
// the first row, "Y : " on the others, then the input's name.
std::string tq_regress_row_label(std::size_t position, std::string_view name);
// The chart's share of a panel w pixels wide: w - floor((2w + 40) / 5),
// at least 1.
int tq_regress_chart_side(int panel_width);
