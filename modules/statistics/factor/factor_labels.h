// What the factor analysis panels and the classification report show and
// write about the rows and columns of an analysis, read from the module
// after a successful run: the names of the variables (one per gathered
// input, the parent module's name or "" when it has none) and, for each
// row of the module's matrices, the id and name of its entity's head
// object ("" when it has none). The rows are the map positions the
// compute recorded, in row order (a factor analysis's
// output_row_positions, the classification's individuals): a data sheet
// may have reordered the entity list since, so the list's order never
// names a row. The ids of the entities left out (flag byte not 0, or no
// object of the map) are kept for the results file in the map's order, as
// the rows, those without an id skipped.
//
// Threads: read on the interface thread while the diagram's worker is
// idle, as the module's results.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class tq_mod_gen;

struct tq_factor_labels {
    std::vector<std::string> variables;    // UTF-8, p
    std::vector<std::string> identifiers;  // UTF-8, n
    std::vector<std::string> names;        // UTF-8, n
    bool some_unavailable = false;         // an entity of the list was left out
    std::vector<std::string> unavailable_ids;
};

// The labels of the rows at those map positions, of the module's last run
// with `variable_count` gathered inputs; empty lists for a module without
// output entities.
tq_factor_labels tq_read_factor_labels(tq_mod_gen& module, std::span<const std::uint32_t> rows,
                                       std::uint32_t variable_count);
// The same for the rows of the module's factor coordinates.
tq_factor_labels tq_read_factor_labels(tq_mod_gen& module, std::uint32_t variable_count);

// Writes the lines, each ended by CR LF, in Windows-1252 (a character the
// charset lacks becomes '?') through a temporary file renamed over the
// target once all is written; false when the file cannot be made, a write
// fails or the closing fails (the target is then left as it was).
class kel_path;
[[nodiscard]] bool tq_write_results_lines(kel_path& path, const std::vector<std::string>& lines);
