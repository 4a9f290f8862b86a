// What the principal component analysis panel decides and builds without
// windows: the grid's rows, the
// points of the factor plane and the lines of the results file.
//
// The axis checks are those of factor_panel_model.h, over 1 ... p.
//
// Results file (one string per line, the file writer adds CR LF): the
// blocks of the analysis in a fixed order, each ended by an empty line,
// tab-separated, numbers in the short form; the coordinate, contribution
// and quality matrices are written times 1000, under headings that say
// so ("(x 1000)"), the per-mille arrays as they are. The module's results
// are only read.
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
