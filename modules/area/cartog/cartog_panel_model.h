// The cartogram panel without windows: the three stop criteria as the
// fields show them, loaded from and applied to the working parameter tree
// of a cartogram module (cartog/mod_cartog.h), their checks, the grid of
// per-pass statistics and the results text of the last run, and the rules
// of the export of the cartogram. The window only mirrors this model.
//
// Grid. One row per measured pass, the start first ("Start", then
// "Iteration Nb 1" ...), columns: pass, density deviation, mean density,
// quality index (short number form). Rows: iter_stop + 1 or the longest
// per-pass list when longer, never more than tq_cartog_most_rows (a
// document's corrupt or negative iter_stop appends no absurd rows and no
// list writes beyond them).
//
// Checks. The quality index a number from 0 to 1 (point or comma); the
// passes and the time whole numbers from 1 to 2^31 - 1 (a larger time
// would be stored negative); the three messages in that order, all
// checked.
//
// Export. Refused with "tqcar_emptymap" before a successful run or with
// an empty cartogram. (The file tool's VXF type forces ".vxf" on the name
// before it asks whether to replace an existing file, so the file asked
// about is the one written.)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class kel_data_tree;

// The grid never has more rows than the measured passes of 1000 passes.
inline constexpr std::uint32_t tq_cartog_most_rows = 1001;

class tq_cartog_panel_model {
public:
    // Fields from the tree; grid and results only when the module's last
    // run succeeded (final_quality: its linear record's index).
    void load(kel_data_tree* tree, bool succeeded, double final_quality);
    // The fields that parse into the tree (others leave their key).
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // "tqcar_emptymap" when there is nothing to export; null otherwise.
    static const char* export_refusal(bool succeeded, std::uint32_t objects);
    // Heights of the scatter and density plots in a panel of that height:
    // two thirds and one third of what 160 pixels leave, at least 1.
    static int scatter_height(int panel_height);
    static int density_height(int panel_height);
    // Width of both plots: the panel's less the grid's and 30, at least 1.
    static int plot_width(int panel_width, int grid_width);

    std::string quality;
    std::string delay;
    std::string iterations;
    std::vector<std::array<std::string, 4>> rows;
    std::string results;

    kel_data_tree* tree() const { return tree_; }

private:
    kel_data_tree* tree_ = nullptr;
};
