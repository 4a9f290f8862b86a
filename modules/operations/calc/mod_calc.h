// The free-operations module (family 103, type 501, "Operations"): a new
// numeric variable from a formula over one or more numeric inputs, per
// entity or per pair of entities.
//
// Mode. The type of the first parent linked while the module has no link
// at all fixes it: numeric data (2) works per entity and gives numeric
// data; numeric matrices (11) work per pair and give a numeric matrix.
// Afterwards only inputs of that type are accepted, until every link is
// gone. A loaded "work_on_matrix" sets the mode only on an isolated module.
//
// Variables. Input n (in the order of the module's parents) is the letter
// of code 64 + n with its statistics and its rank threshold (see
// modules/operations/input_variables.h): "A/B", "A>A_avg", "A<A_11". The
// statistics cover the available values at the map positions of the first
// input's entities (per pair: the pairs holding a value, and with
// unavail_is_zero every pair of entities with identifiers, absent ones as
// 0). Threshold text n belongs to input n; the list grows with the inputs
// at each compute, failed or not (new texts empty), and never shrinks.
//
// Per entity: every map position of the first input's map is evaluated
// when no input lacks it, or, with unavail_is_zero, always (a missing
// value reads as 0). The result's flag is 0 when the calculator managed,
// 1 when it failed (a division by zero...); a position that is not
// evaluated keeps the number of inputs that lack it as its flag and 0 as
// its value. The minimum and maximum indexes are the first map positions
// (from 1) of the extremes.
//
// Per pair: every pair of entities with identifiers that some input holds
// (with unavail_is_zero, every such pair) is a key; a key is evaluated
// when every input holds it (or with unavail_is_zero) and gets an entry
// in the output matrix unless the evaluation failed. Keys go in entity
// order, row by row; the extremes' entries are the first met. The pairs
// an input holds are found from its matrix's entries (the pair walk of
// engine/module/matrix_pairs.h), so that without unavail_is_zero the work
// and the memory go with the entries of the inputs, not with the square
// of the entities; with it every pair of entities is evaluated.
//
// Results: the first input's map and entity list (borrowed), owned values
// and flags (one per map object) or an owned matrix. The data sheet reads
// one row per entity, stepping from the row it read last; per pair, the
// rows of the sheet it shows in (tq_mod_gen's matrix rows).
//
// Failures (the engine then clears the results and adds "err_in_module"):
// inputs that do not fit "err_mod_input_not_set"; pairs that would ask
// more memory than the machine has (or than the limit set), or an
// allocation that fails, "err_pairs_no_memory" with the megabytes asked;
// no formula "err_mod_param_not_set"; a formula
// the calculator cannot read "err_calc_bad_formula" with its details. A
// stop request fails without message. The parameters stay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module/app_module.h"

class kel_data_tree;
class kel_list;
struct kel_list_node;

// The keys of the parameter tree, in the order they are saved.
inline constexpr std::array<const char*, 4> tq_calc_keys = {"formula", "thresholds", "work_on_matrix",
                                                            "unavail_is_zero"};

class tq_mod_calc : public tq_mod_gen {
public:
    explicit tq_mod_calc(dg_mod_group* group);
    ~tq_mod_calc() override;

    void declare_ports() override;
    // While the module has no link, the candidate's output type fixes the
    // mode first; then the usual link rules.
    bool accepts_parent(dg_mod_gen* candidate) override;
    bool compute() override;
    void clear_results() override;
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- the data sheet
    // The entities (0 without entity list), or per pair the pairs of the
    // sheet's rows.
    std::uint32_t get_row_count() override;
    // A pointer to the row's double, null when it has none.
    const void* get_value(std::uint32_t row) override;

    // ---- the computes, as compute runs them after clearing the results
    // True on success; on failure the messages are in the error record.
    bool compute_columns();
    bool compute_matrix();

    // ---- parameters
    // Line feeds and carriage returns become blanks, blanks around it go;
    // none before one is set.
    const std::optional<std::string>& formula() const { return formula_; }
    void set_formula(std::string_view text);
    void clear_formula() { formula_.reset(); }
    // One threshold text per input position (the rank N of L_N).
    const std::vector<std::string>& thresholds() const { return thresholds_; }
    void set_thresholds(std::vector<std::string> texts) { thresholds_ = std::move(texts); }
    // Appends an empty threshold text for every input position that has
    // none; the list never shrinks.
    void sync_thresholds();
    bool work_on_matrix() const { return work_on_matrix_; }
    // Only while the module has neither parent nor child: the mode and the
    // port types follow.
    void set_work_on_matrix(bool on);
    bool unavail_is_zero() const { return unavail_is_zero_; }
    void set_unavail_is_zero(bool on) { unavail_is_zero_ = on; }
    // The most memory a compute per pair may ask for its pairs (bytes; 0:
    // the machine's memory).
    void set_memory_limit(std::uint64_t bytes) { memory_limit_ = bytes; }

private:
    void set_mode(bool matrix);
    [[nodiscard]] bool report_progress(double percent);

    // A position in the entity list kept between calls of get_value: the
    // next row is one step from the last.
    struct entity_cursor {
        const kel_list* list = nullptr;
        std::uint64_t changes = 0;
        kel_list_node* node = nullptr;
        std::uint32_t row = 0;
        kel_list_node* seek(const kel_list* entities, std::uint32_t wanted);
    };

    std::optional<std::string> formula_;
    std::vector<std::string> thresholds_;
    bool work_on_matrix_ = false;
    bool unavail_is_zero_ = false;
    std::uint64_t memory_limit_ = 0;
    entity_cursor row_cursor_;
};
