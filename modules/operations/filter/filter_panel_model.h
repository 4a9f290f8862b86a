// The filter panel without windows: what the controls of its two pages
// show (the numeric page: formula, threshold texts and the entries list;
// the text page: the compared text, and or or, four condition rows of
// input, operator, value and upper bound; the output choice below both),
// how they are loaded from and written into the working parameter tree of
// a filter module (103/514), the named enable rules and their state, the
// reaction to an operator chosen in a row, the entries relabelled after a
// drag, the checks and the reordering of the module's inputs. The window
// (param_filter.h) only mirrors this model.
//
// Texts are UTF-8 in the model; values are stored in code page 1252 when
// it holds them, else as Unicode, so nothing typed is lost; operators are
// stored as their symbols in code page 1252.
//
// Inputs. The entries list holds one row per input of the module, in the
// order of its inputs when loaded, each row keeping its module (compared
// with the inputs only, never followed). Row n is labelled with the letter
// of code 64 + n, " : " and the module's name, whatever order the rows
// are dragged into. The row input lists of the text page show the same
// labels; a row whose stored input position is beyond the inputs has no
// selection and writes 0, which the module reads as the first input.
//
// Input kind. The module saves the data type of its inputs at its last
// compute ("input_type"); a module without inputs, or one that never
// computed, has no known kind, and then no page is disabled and every
// check on the kind passes.
//
// Rules. Applying a rule sets the enabled state of the window ids it
// names; the names applied since the window last took them are kept so
// that the window applies the very same rules to its controls. Each load
// starts from every control enabled. "para_hide_filter_idname" is not a
// rule: with text or qualitative inputs the names and identifiers choices
// stay enabled (the module then compares the data texts anyway).
//
// Failure: a tree that cannot take a value leaves the keys written so far
// and apply answers false; nothing else is lost.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/module/module_codes.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/input_order.h"

class kel_data_tree;
class kel_graph;

// Window ids of the filter panel.
enum tq_filter_id : std::int32_t {
    tq_filter_id_notebook = 1002,
    tq_filter_id_num_page = 1003,
    tq_filter_id_text_page = 1004,
    tq_filter_id_formula = 1005,
    tq_filter_id_entries = 1006,
    tq_filter_id_entries_label = 1008,
    tq_filter_id_output = 1009,
    tq_filter_id_compared = 1011,
    tq_filter_id_operation = 1012,
};

inline constexpr std::size_t tq_filter_row_count = 4;
// The controls of condition rows 1 to 4.
inline constexpr std::array<std::int32_t, tq_filter_row_count> tq_filter_input_ids = {1017, 1014, 1021, 1025};
inline constexpr std::array<std::int32_t, tq_filter_row_count> tq_filter_operator_ids = {1013, 1022, 1018, 1029};
inline constexpr std::array<std::int32_t, tq_filter_row_count> tq_filter_value_ids = {1015, 1030, 1031, 1027};
inline constexpr std::array<std::int32_t, tq_filter_row_count> tq_filter_upper_ids = {1016, 1020, 1024, 1028};

// The operator list's items are the operators in their order
// (tq_filter_operator): item i shows the catalogue text of "di_filter_"
// followed by the symbol of operator i.
// The catalogue key of the operator's item.
std::string tq_filter_operator_key(tq_filter_operator op);
// The item of a stored symbol; no condition for any other text.
tq_filter_operator tq_filter_operator_item(const std::string& symbol);

// The data type the inputs had at the module's last compute.
enum class tq_filter_input_kind : std::uint8_t { none, numeric, matrix, map, qualitative, text };
tq_filter_input_kind tq_filter_kind_of(std::int32_t input_type);

using tq_filter_entry = tq_input_entry;

struct tq_filter_row {
    int input = -1;                                      // 0-based item of the row's input list; -1: none
    tq_filter_operator oper = tq_filter_operator::none;  // the operator list's item
    std::string value;
    std::string upper;  // the upper bound of the interval operators
};

struct tq_filter_rule {
    const char* name;
    std::vector<std::int32_t> enabled;
    std::vector<std::int32_t> disabled;
};

class tq_filter_panel_model {
public:
    // The panel's rules, each with its ids: the window registers these.
    static const std::vector<tq_filter_rule>& rules();
    // Row n's label (n from 1): the letter of code 64 + n, " : ", the name.
    static std::string entry_label(std::size_t position, const std::string& name);

    // Fills the model from the working tree and the module's inputs in
    // order (load steps 2 to 8 and 10); the rules it applies are kept for
    // the window.
    void load(const kel_data_tree& tree, std::vector<tq_filter_entry> inputs);
    // Row n (1 to 4): no operator disables the value and upper bound, an
    // interval operator enables both, any other the value alone.
    void on_operator_changed(std::size_t row);
    // The entries in their new order (a drag), keeping their modules; the
    // labels follow the new positions.
    void renumber_entries(std::vector<tq_filter_entry> order);
    // The labels of the entries (and of the row input lists), in order.
    std::vector<std::string> labels() const;

    // The message keys of the failed checks, one per failure, in check
    // order; none when the panel can be applied. has_outputs: the module
    // feeds another; output_type: its output type now.
    std::vector<const char*> validate(bool has_outputs, dg_data_type output_type) const;
    // Writes the controls into the working tree (every key but the input
    // order); `grid_thresholds` is the threshold column of the formula
    // editor's grid, one text per row. False when the tree could not take
    // a value.
    [[nodiscard]] bool apply(kel_data_tree& tree, std::span<const std::string> grid_thresholds) const;
    // Moves the module's inputs into the order of the entries: entry e's
    // module becomes input e; an entry whose module is no input any more is
    // passed over. The diagram's worker must be idle.
    void reorder_inputs(kel_graph& module) const;

    // ---- rule state
    void apply_rule(const char* name);
    // Ids no rule named are enabled.
    bool enabled(std::int32_t id) const;
    // The names applied since the last call, in order.
    std::vector<std::string> take_applied();

    // ---- what the controls show
    bool numeric_page = true;  // the notebook shows page 0
    bool output_map = true;    // item 0 of 1009
    std::string formula;
    // The threshold entries handed to the formula editor, entry n for
    // input n ("A_1" when the tree has none).
    std::vector<std::string> thresholds;
    std::vector<tq_filter_entry> entries;
    tq_filter_compared compared = tq_filter_compared::data;  // the item of 1011
    bool operation_and = true;
    std::array<tq_filter_row, tq_filter_row_count> rows;
    tq_filter_input_kind kind = tq_filter_input_kind::none;
    // Radio items the kind disables: "Data" of 1009, "values" of 1011.
    bool data_output_item_enabled = true;
    bool values_item_enabled = true;

private:
    std::map<std::int32_t, bool> enabled_;
    std::vector<std::string> applied_;
};
