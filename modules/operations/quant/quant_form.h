// What the quantization panel shows and writes back, without a window: the
// controls' contents read from a copy of the module's parameter tree
// (class_nb, stddur_fact, quant_type, user_thresholds, auto_thresholds,
// classes_count, jenks, tai, inter_grp, intra_grp), written back into it,
// checked, the statistics report, and the thresholds read back from the
// handles the user dragged on the chart. The panel (param_quant.h) copies
// these into its controls and back.
//
// The threshold grid holds one row per inner threshold of the class count
// in the field (class_nb - 1 rows), on load and whenever the count
// changes: its automatic column shows the module's inner thresholds as far
// as they reach, its custom column the saved custom ones when there are
// as many, else each row repeats the row above (the data's minimum for the
// first). Applying writes the minimum placeholder 0.0, one value per row
// and the maximum placeholder 0.0, exactly class_nb + 1 entries, which the
// module turns into the minimum, the inner thresholds and the maximum.
//
// Number texts are taken whole (blanks around them aside): "6.5" and "5abc"
// are no class count, "1.5x" no factor.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class kel_bw_info;
class kel_data_tree;

// The method codes of the radio items, in their order: standard deviation,
// zero-centred standard deviation, equal counts, equal widths, recursive
// averages, Jenks, custom.
inline constexpr std::array<std::int32_t, 7> tq_quant_radio_codes = {805, 806, 802, 803, 804, 807, 801};
inline constexpr int tq_quant_radio_custom = 6;
inline constexpr std::int32_t tq_quant_custom_code = 801;

// The radio item of a method code; any other code gives the custom item.
int tq_quant_radio_of(std::int32_t code);
// The two standard-deviation items take the factor.
inline bool tq_quant_radio_uses_factor(int index) { return index == 0 || index == 1; }

// Whole-text parsing of the two number fields (a point or a comma as
// decimal separator).
[[nodiscard]] bool tq_parse_whole_ulong(const std::string& text, std::uint32_t& value);
[[nodiscard]] bool tq_parse_whole_double(const std::string& text, double& value);

// A number as the panel writes it (kel_string::set_double), in UTF-8.
std::string tq_quant_number_text(double value);

struct tq_quant_form {
    std::uint32_t class_nb = 0;  // n, from the tree
    std::string class_text;      // field 1008
    std::string factor_text;     // field 1009
    int method = tq_quant_radio_custom;
    double minimum = 0;  // the data's, the custom rows' fallback
    // Inner thresholds, index i standing for threshold i + 1.
    std::vector<double> automatic;
    std::vector<double> custom;
    // The grid, one entry per row: the automatic column (read-only) and
    // the custom column.
    std::vector<std::string> grid_automatic;
    std::vector<std::string> grid_custom;
    double jenks = 0, tai = 0, between = 0, within = 0;
    std::vector<std::uint32_t> class_counts;  // n, 0 where the tree has none
    bool has_method = false;                  // the tree holds quant_type

    std::size_t row_count() const { return grid_custom.size(); }
    bool custom_mode() const { return method == tq_quant_radio_custom; }
};

// Fills the form from the working tree (missing nodes leave defaults).
void tq_quant_form_load(const kel_data_tree& tree, tq_quant_form& form);

// The grid sized to `rows` rows: rows kept as they are, new rows with
// their automatic threshold (empty beyond the module's) and the custom
// value of the row above (the minimum for the first).
void tq_quant_form_resize(tq_quant_form& form, std::size_t rows);
// Button "copy": each row's custom value becomes its automatic threshold
// (rows beyond the module's repeat the row above).
void tq_quant_copy_automatic(tq_quant_form& form);
// The grid's row count for a class-count text: class_nb - 1, or the
// current count when the text is no class count.
std::size_t tq_quant_rows_for(const tq_quant_form& form, const std::string& class_text);

// Writes the form into the working tree: class_nb and stddur_fact when
// their texts parse (else the nodes stay), quant_type, and user_thresholds
// (0.0, the custom column row by row, a cell that is no number giving 0.0,
// then 0.0); the custom values follow the cells.
void tq_quant_form_apply(tq_quant_form& form, kel_data_tree& tree);

// The catalogue keys of the messages validation shows, in order: none when
// both fields parse.
std::vector<const char*> tq_quant_form_problems(const tq_quant_form& form);

// The statistics report of the form's statistics and counts, the box
// statistics and the sorted values (UTF-8).
std::string tq_quant_report(const tq_quant_form& form, const kel_bw_info& box, std::span<const double> sorted);

// The handles' read-back: xs holds the x of each handle's anchor, in the
// layer's order. Handles beyond the grid's rows are ignored; a value below
// min or above max is pulled onto it (pulled records which, for moving the
// handle); the values become the custom thresholds, sorted when
// they are out of order, and the grid's
// custom column.
void tq_quant_read_back(tq_quant_form& form, std::span<const double> xs, double min, double max,
                        std::vector<std::uint8_t>& pulled);
