// What the correspondence analysis panel decides and builds without
// windows: the names of the modalities, the grid's rows, the points of the
// factor plane and the lines of the results file. The axis checks are
// those of factor_panel_model.h, over 1 ... M.
//
// Modalities: the module's parents in order and, within a parent, its
// class labels in order (the module's columns); each is named by the
// parent's name ("" when it has none), " : " and the label, and written
// in the file by the label alone.
//
// Grid: one row per eigenvalue, all M of them, the trivial one first; the
// percentage of axis k stands on row k + 1, the first row and the rows past
// K stay without one.
//
// Results file (one string per line, the file writer adds CR LF; numbers
// in the short form, none scaled): the unavailable entities, the K - 1
// non-trivial eigenvalues, the total inertia, the percentages and their
// sums, the chosen axes, then the coordinates, weights (masses × 100),
// contributions (in percent) and qualities of the individuals and of the
// modalities. The modality contributions carry running sums per
// classification: a sums line ("contrib_cumul" and the sums that are not
// 0) before each classification's first modality and after the last one,
// the first holding a lone tab. Since no value is scaled, the headings
// of the coordinate, contribution and quality tables are keys of their
// own ("afc_ind_coord", ...), the principal components' wording without
// its "(x 1000)". The module's results are only read.
//
// Threads: interface thread, while the diagram's worker is idle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modules/statistics/factor/factor_charts.h"
#include "modules/statistics/factor/factor_labels.h"

class tq_mod_afc;
class tq_mod_gen;

struct tq_afc_modalities {
    std::vector<std::string> names;        // "parent : label", UTF-8
    std::vector<std::string> labels;       // the label alone
    std::vector<std::uint32_t> parent_of;  // 0-based parent of each modality
};

// The modalities of the module's parents, at most `count` of them.
tq_afc_modalities tq_afc_read_modalities(tq_mod_gen& module, std::uint32_t count);

// The grid (see above): the eigenvalue and the percentage texts per row.
std::vector<std::pair<std::string, std::string>> tq_afc_grid_rows(const tq_mod_afc& afc);

// The plane of the axes a1 and a2 (from the working tree); labels.variables
// holds the modality names.
tq_factor_plane_data tq_afc_plane(const tq_mod_afc& afc, const tq_factor_labels& labels, std::int32_t axis1,
                                  std::int32_t axis2);

// The results file's lines (see above).
std::vector<std::string> tq_afc_results_lines(const tq_mod_afc& afc, const tq_factor_labels& labels,
                                              const tq_afc_modalities& modalities);
