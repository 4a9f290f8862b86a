// What the principal component analysis panel decides and builds without
// windows: the axis checks, the axes an apply takes, the grid's rows, the
// points of the factor plane and the lines of the results file.
//
// Axis texts hold a number only when the whole text is an integer (blanks
// around it allowed): "3x" is no axis. Before the module's first
// successful run every text is accepted; after it, each text must be an
// integer ("axis_not_integer") within 1 ... p ("incorrect_axis_values"),
// and two integers must differ ("axis_not_different"), in all-axes mode
// too; every failed check is one message, in that order.
//
// Results file (one string per line, the file writer adds CR LF): the
// blocks of the analysis in a fixed order, each ended by an empty line,
// tab-separated, numbers in the short form; the coordinate, contribution
// and quality matrices are written times 1000, the per-mille arrays as
// they are. The module's results are only read.
//
// Threads: interface thread, while the diagram's worker is idle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modules/statistics/factor/factor_charts.h"
#include "modules/statistics/factor/factor_labels.h"

class tq_mod_acp;

// The message keys of the failed checks, in order; empty when the axes
// are accepted. `computed`: the module has results, over p variables.
std::vector<const char*> tq_acp_check_axes(bool computed, std::uint32_t p, const std::string& axis1,
                                           const std::string& axis2);

// The value an apply takes from an axis text; false (the parameter left
// as it is) when the text is no integer.
[[nodiscard]] bool tq_acp_read_axis(const std::string& text, std::int32_t& axis);

// The grid: one row per axis, the eigenvalue and its percentage, in the
// short form.
std::vector<std::pair<std::string, std::string>> tq_acp_grid_rows(const tq_mod_acp& acp);

// The plane of the axes a1 and a2 (from the working tree): the columns
// a1 - 1 and a2 - 1 of the module's matrices in all-axes mode, columns 0
// and 1 in two-axes mode.
tq_factor_plane_data tq_acp_plane(const tq_mod_acp& acp, const tq_factor_labels& labels, std::int32_t axis1,
                                  std::int32_t axis2);

// The results file's lines (see above).
std::vector<std::string> tq_acp_results_lines(const tq_mod_acp& acp, const tq_factor_labels& labels);
