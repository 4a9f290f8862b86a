/*
 * Evaluates one formula over the values of all linked inputs, once per map position or once per
 * pair of entities, depending on work_on_matrix_. Both computes check the inputs against the first
 * one's map, define the inputs' statistics and then their current values as variables of one
 * calculator, and evaluate the formula for each place that qualifies. The mode also fixes the
 * output type and the accepted ports, so it changes only while the module has no links. The data
 * sheet reads the finished results through get_value, and a compute that fails or is stopped
 * leaves none behind.
 */
#include "modules/operations/calc/mod_calc.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/calc/calc.h"
#include "data/sources/table_values.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/formula_support.h"
#include "modules/operations/input_variables.h"

namespace {

// Result bounds before the first result.
constexpr double calc_no_minimum = 1e30;
// The bounds start crossed, so a first result of 5 lies below 1e30 and above -1e30 and becomes
// both the lowest and the highest.
constexpr double calc_no_maximum = -1e30;

// Per entity: an input's values and flags (borrowed) with its statistics.
struct tq_calc_info {
    tq_values_view values;
    tq_input_statistics statistics;
};

// Per pair: an input's values under the pairs it holds, in the pairs'
// order (formula_support.h), with their statistics.
struct tq_calcmat_info {
    std::vector<tq_pair_value> values;
    // Borrowed from the input's results. It is set while the inputs are checked; values stays
    // empty until the memory estimate has been accepted.
    const kel_hash_container* matrix = nullptr;
    tq_input_statistics statistics;
};

// An unnamed module gives an empty string and a failed allocation gives null. Neither ends a
// compute, since the callers ignore what the statistics answer.
kel_owned<kel_string> calc_name_of(const tq_mod_gen* module) {
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (name && module->get_name()) (void)name->assign(module->get_name());
    return name;
}

std::string calc_utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// Each input's seven statistics and its rank threshold in the calculator.
bool calc_define_statistics(kel_calc& calc, const std::vector<std::unique_ptr<tq_input_variables>>& names,
                            const std::vector<const tq_input_statistics*>& statistics,
                            const std::vector<std::string>& thresholds) {
    // Indexes thresholds by input without a bounds check, so sync_thresholds must have run since
    // the last link was made.
    for (std::size_t k = 0; k < names.size(); ++k) {
        kel_owned<kel_string> threshold = kel_make<kel_string>();
        if (!threshold || !threshold->set_utf8(thresholds[k].c_str()) || !names[k]->valid() ||
            !names[k]->define_statistics(calc, *statistics[k], threshold.get()))
            return false;
    }
    return true;
}

// Variables are numbered by the input's place among the parents, from 1: three inputs give 1, 2
// and 3. Reordering the inputs therefore changes which one a variable reads.
std::vector<std::unique_ptr<tq_input_variables>> calc_input_names(std::size_t inputs) {
    std::vector<std::unique_ptr<tq_input_variables>> names;
    for (std::size_t k = 0; k < inputs; ++k)
        names.push_back(std::make_unique<tq_input_variables>(std::uint32_t(k + 1)));
    return names;
}

}  // namespace

tq_mod_calc::tq_mod_calc(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::calculator);
    // The map is passed on from the first input and stays that input's property, while the values,
    // flags and matrix are created by this module's computes.
    map_owned = false;
    values_owned = true;
    unavailable_owned = true;
    matrix_owned = true;
    value_type = dg_code(dg_data_type::numeric);
    if (!set_name(kel_message_text("mod_calc_key"))) valid = false;
}

tq_mod_calc::~tq_mod_calc() = default;

void tq_mod_calc::declare_ports() {
    tq_mod_gen::declare_ports();
    set_input_totals(1, dg_max_parents);
    // Must come before the two calls below: set_mode closes the port type its mode does not use,
    // and they open both again.
    set_mode(work_on_matrix_);
    // Until the first link both input types are accepted.
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, dg_unlimited);
}

// Keeps the mode, the output type, value_type and the port counts in step. A maximum of 0 closes a
// type: matrix mode takes 0 numeric inputs and any number of numeric matrices.
void tq_mod_calc::set_mode(bool matrix) {
    work_on_matrix_ = matrix;
    const dg_data_type type = matrix ? dg_data_type::numeric_matrix : dg_data_type::numeric;
    set_output_type(type);
    value_type = dg_code(type);
    set_port_counts(dg_data_type::numeric, 0, matrix ? 0 : dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, matrix ? dg_unlimited : 0);
}

// The first link decides the mode. While the module is isolated, the candidate's output type sets
// it before the base check, which then sees port counts that fit the candidate. A candidate of
// another type leaves the mode alone.
bool tq_mod_calc::accepts_parent(dg_mod_gen* candidate) {
    if (candidate && is_isolated()) {
        if (candidate->output_type() == dg_data_type::numeric) set_mode(false);
        if (candidate->output_type() == dg_data_type::numeric_matrix) set_mode(true);
    }
    return tq_mod_gen::accepts_parent(candidate);
}

// Ignored on a linked module, whose existing links already depend on the port and output types.
void tq_mod_calc::set_work_on_matrix(bool on) {
    if (is_isolated()) set_mode(on);
}

// formula_ may end up without a value, which both computes report as a parameter not set.
void tq_mod_calc::set_formula(std::string_view text) { formula_ = tq_formula_normalised(text); }

// Only lengthens the list: two thresholds and three inputs gain one empty entry, while three
// thresholds and one input stay three, so those of removed inputs are kept.
void tq_mod_calc::sync_thresholds() {
    const std::uint32_t inputs = parent_count();
    while (thresholds_.size() < inputs) thresholds_.emplace_back();
}

// False asks the caller to end. The computes reach this through tq_formula_steps, whose advance
// hands the answer on to their loops.
bool tq_mod_calc::report_progress(double percent) {
    progress = percent;
    return !is_stop_requested();
}

// The cursor remembers a node of the entity list, so it is reset with the results and cannot lead
// into a list that is gone.
void tq_mod_calc::clear_results() {
    tq_mod_gen::clear_results();
    row_cursor_ = {};
}

// Results are cleared before the run and again after a failure or a stop, so no partly filled
// output can be read as a result.
bool tq_mod_calc::compute() {
    clear_results();
    const bool done = work_on_matrix_ ? compute_matrix() : compute_columns();
    if (!done) clear_results();
    return done;
}

// ==================================================================== per entity

bool tq_mod_calc::compute_columns() {
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    // Input failures are noted rather than returned at once, so that sync_thresholds below runs in
    // those cases too.
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    std::vector<tq_calc_info> infos;
    std::uint32_t n = 0;
    try {
        if (!input_error) {
            const tq_results_view first = inputs.front()->results();
            first_map = first.map().list();
            // The first input sets the map and the entities for the whole compute.
            input_error = !first_map || !first.entities().filled();
            if (!input_error) pass_on_map(first);
        }
        if (!input_error) {
            n = first_map->count();
            output_values = new_array<double>(n);
            // The counting further down adds to these flags and so needs them to start at zero.
            output_unavailable = new_array<std::uint8_t>(n);
            if (n > 0 && (!output_values || !output_unavailable)) throw std::bad_alloc();
            // get_value uses these counts as its bounds, so they are set only once both arrays are
            // known to exist.
            value_count = unavailable_count = n;
            const tq_entities_view entities = inputs.front()->results().entities();
            std::vector<double> available;
            for (tq_mod_gen* input : inputs) {
                const tq_results_view in = input->results();
                const tq_values_view values = in.values();
                // The map must be the very same list object, not an equal one, because position i
                // has to mean the same object in every input. One value and one flag per position
                // are needed as well.
                if (in.map().list() != first_map || !values.filled() || !values.has_flags() || values.size() != n) {
                    input_error = true;
                    break;
                }
                // The statistics of the values at the entities' map
                // positions.
                tq_available_at_entities(values, entities, available);
                tq_calc_info info;
                info.values = values;
                kel_owned<kel_string> name = calc_name_of(input);
                (void)info.statistics.compute(available, name.get());
                infos.push_back(std::move(info));
                // Each flag counts the inputs that lack the position.
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!values.is_available(i)) ++output_unavailable[i];
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory takes the same way out as an unusable input.
        input_error = true;
    }
    sync_thresholds();
    if (input_error) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Tested after the inputs, so a module lacking both an input and a formula reports the input.
    if (!formula_) {
        add_error("err_mod_param_not_set");
        return false;
    }

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    const auto names = calc_input_names(infos.size());
    std::vector<const tq_input_statistics*> statistics;
    // These pointers lead into infos, which must not grow or move from here on.
    for (const tq_calc_info& info : infos) statistics.push_back(&info.statistics);
    if (!calc || !formula || !calc_define_statistics(*calc, names, statistics, thresholds_)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // One step per input and one per position: three inputs on a map of 100 objects make 103
    // steps, of which the three are taken at once below.
    tq_formula_steps steps([this](double percent) { return report_progress(percent); },
                           std::uint64_t(infos.size()) + n);
    // A requested stop ends the compute without adding an error.
    if (!steps.advance(infos.size())) return false;

    // Counted from 1, and left at 1 when no position gets a result.
    minimum_index = 1;
    maximum_index = 1;
    double lowest = calc_no_minimum;
    double highest = calc_no_maximum;
    for (std::uint32_t i = 0; i < n; ++i) {
        // A position that some input lacks is skipped and keeps its count, which reads as
        // unavailable. With unavail_is_zero_ it is evaluated, and the missing values enter as 0.
        if (output_unavailable[i] == 0 || unavail_is_zero_) {
            for (std::size_t k = 0; k < infos.size(); ++k) {
                const double v = infos[k].values.is_available(i) ? infos[k].values[i] : 0.0;
                if (!names[k]->define_value(*calc, v)) {
                    add_error("err_mod_input_not_set");
                    return false;
                }
            }
            const double result = calc->evaluate(formula.get());
            // An error in the formula itself would recur at every position, so it ends the
            // compute; has_error below concerns this position alone.
            if (calc->formula_error) {
                add_error("err_calc_bad_formula");
                merge(calc.get(), nullptr);
                return false;
            }
            output_values[i] = result;
            // Replaces the count of lacking inputs: with unavail_is_zero_, a position that two
            // inputs lack goes from 2 to 0 when its evaluation succeeds.
            output_unavailable[i] = calc->has_error ? 1 : 0;
            if (!calc->has_error) {
                // Strict comparisons keep the first of equal results: 4, 9, 9 gives minimum index
                // 1 and maximum index 2.
                if (result < lowest) {
                    lowest = result;
                    minimum_index = std::int32_t(i + 1);
                }
                if (result > highest) {
                    highest = result;
                    maximum_index = std::int32_t(i + 1);
                }
            }
        }
        if (!steps.advance()) return false;
    }
    return true;
}

// ==================================================================== per pair

bool tq_mod_calc::compute_matrix() {
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    tq_entities_view entities;
    // Runs parallel to the entities, so a row number found in a pair or in members indexes it
    // directly.
    std::vector<const kel_string*> ids;  // per entity, null without identifier
    if (!input_error) {
        const tq_results_view first = inputs.front()->results();
        first_map = first.map().list();
        input_error = !first_map || !first.entities().filled();
        if (!input_error) {
            pass_on_map(first);
            entities = first.entities();
            for (const tq_entity entity : entities) ids.push_back(tq_pair_id_of(entity.head));
        }
    }
    std::vector<tq_calcmat_info> infos;
    for (std::size_t k = 0; !input_error && k < inputs.size(); ++k) {
        // The map first: asking for it runs an input not yet run, which
        // makes its matrix again.
        const tq_results_view in = inputs[k]->results();
        const bool same_map = in.map().list() == first_map;
        const kel_hash_container* matrix = in.matrix();
        // An empty matrix counts as an input not set, as does one on another map.
        if (!same_map || !matrix || matrix->entry_count() == 0) {
            input_error = true;
            break;
        }
        tq_calcmat_info info;
        info.matrix = matrix;
        infos.push_back(std::move(info));
    }
    sync_thresholds();
    if (input_error) {
        add_error("err_mod_input_not_set");
        return false;
    }
    if (!formula_) {
        add_error("err_mod_param_not_set");
        return false;
    }

    // The rows of the entities that make pairs (those with identifiers).
    std::vector<std::uint32_t> members;
    {
        std::uint32_t row = 0;
        for (const tq_entity entity : entities) {
            // Holds row numbers in ascending order. With rows 0, 1 and 2 of which row 1 has no
            // key, members is 0, 2.
            if (entity.head && entity.head->entity_key()) members.push_back(row);
            ++row;
        }
    }
    // What the compute asks: each input's pairs with their statistics and,
    // per pair evaluated, an output entry. Without unavail_is_zero only the
    // pairs every input holds are evaluated, so their work and memory go
    // with the inputs' entries; with it every pair of members is (absent
    // values read as 0, and count so in the statistics).
    const std::uint64_t k_inputs = infos.size();
    std::uint64_t entries = 0;
    // Starts at the largest value so that the first input replaces it; infos cannot be empty here,
    // as having no inputs has already ended the compute.
    std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max();
    for (const tq_calcmat_info& info : infos) {
        entries += info.matrix->entry_count();
        fewest = std::min<std::uint64_t>(fewest, info.matrix->entry_count());
    }
    // Pairs of a member with itself count too: 1000 members make 1,000,000 pairs.
    const std::uint64_t all_pairs = std::uint64_t(members.size()) * members.size();
    // The pairs held by every input cannot outnumber the smallest input's entries: with 500 and
    // 300 entries, at most 300 are evaluated.
    const std::uint64_t evaluated = unavail_is_zero_ ? all_pairs : fewest;
    // The estimate is made from counts alone, before pair values are read. With unavail_is_zero_
    // two doubles per input are added for each pair, so three inputs add 48 bytes a pair.
    const std::uint64_t asked = tq_pair_bytes_sum(
        tq_pair_bytes_product(entries, tq_pair_read_bytes + 2 * sizeof(double)),
        tq_pair_bytes_product(
            evaluated,
            tq_pair_entry_bytes + (unavail_is_zero_ ? tq_pair_bytes_product(k_inputs, 2 * sizeof(double)) : 0)));
    if (!tq_pair_bytes_fit(asked, memory_limit_)) {
        tq_report_pair_memory(*this, asked);
        return false;
    }

    // The total covers only the reading for now; the evaluation's share is added once the reading
    // is done.
    tq_formula_steps steps([this](double percent) { return report_progress(percent); }, entries + k_inputs);
    std::uint64_t keys = 0;
    try {
        const auto advance = [&steps](std::uint64_t n) { return steps.advance(n); };
        std::vector<double> present;
        for (std::size_t k = 0; k < infos.size(); ++k) {
            tq_calcmat_info& info = infos[k];
            const tq_pair_walk read = tq_read_pair_values(entities, *info.matrix, info.values, advance);
            // A stop leaves quietly, while a lack of memory is thrown to join the handler below,
            // which reports it.
            if (read == tq_pair_walk::stopped) return false;
            if (read == tq_pair_walk::out_of_memory) throw std::bad_alloc();
            // The statistics of the pairs holding a value, or, with
            // unavail_is_zero, of every pair of members, absent as 0.
            present.clear();
            if (unavail_is_zero_) {
                present.reserve(std::size_t(all_pairs));
                // The cursor is asked by ascending row, then column, which is also the order of
                // info.values, so members must stay sorted.
                tq_pair_cursor cursor(info.values);
                for (const std::uint32_t r : members)
                    for (const std::uint32_t c : members) {
                        const double* v = cursor.at(tq_pair_order(r, c));
                        present.push_back(v ? *v : 0.0);
                    }
            } else {
                present.reserve(info.values.size());
                for (const tq_pair_value& v : info.values) present.push_back(v.value);
            }
            (void)info.statistics.compute(present, calc_name_of(inputs[k]).get());
            if (!steps.advance()) return false;
        }
        // The keys, which the output table is sized for: with
        // unavail_is_zero every pair of members; otherwise every pair some
        // input holds.
        if (unavail_is_zero_) {
            keys = all_pairs;
        } else {
            std::vector<const std::vector<tq_pair_value>*> lists;
            for (const tq_calcmat_info& info : infos) lists.push_back(&info.values);
            (void)tq_for_each_pair_held(lists, [&keys](std::uint64_t) {
                ++keys;
                return true;
            });
        }
    } catch (const std::bad_alloc&) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    // Evaluation takes one step per input and pair. With unavail_is_zero_, 2 inputs of 400 entries
    // and 30 members bring the total from 802 to 802 + 900 * 2 = 2602.
    steps.set_total(entries + k_inputs + evaluated * k_inputs);

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    const auto names = calc_input_names(infos.size());
    std::vector<const tq_input_statistics*> statistics;
    for (const tq_calcmat_info& info : infos) statistics.push_back(&info.statistics);
    // The size asked for is kept between 1 and 2^30, so the narrowing to 32 bits cannot cut it and
    // a compute without pairs still gets a table.
    output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)),
                                                   std::uint32_t(std::min<std::uint64_t>(keys ? keys : 1, 1u << 30)));
    if (!calc || !formula || !output_matrix || !calc_define_statistics(*calc, names, statistics, thresholds_)) {
        tq_report_pair_memory(*this, asked);
        return false;
    }

    tq_pair_output output(*output_matrix, minimum_cell, maximum_cell);
    // Evaluates the pair with every input's value (0 where an input has
    // none); false when the compute must end.
    std::vector<const double*> values(infos.size());
    // Reads the shared values vector, which the loops below must fill for the pair before each
    // call. A null pointer in it stands for an absent value.
    const auto evaluate = [&](std::uint32_t r, std::uint32_t c) {
        for (std::size_t k = 0; k < infos.size(); ++k)
            if (!names[k]->define_value(*calc, values[k] ? *values[k] : 0.0)) {
                tq_report_pair_memory(*this, asked);
                return false;
            }
        const double result = calc->evaluate(formula.get());
        if (calc->formula_error) {
            add_error("err_calc_bad_formula");
            merge(calc.get(), nullptr);
            return false;
        }
        // A pair whose result cannot be computed gets no entry and the compute goes on; in a
        // matrix, absence does the work of the per-entity flag.
        if (calc->has_error) return true;
        if (!output.put(ids[r], ids[c], result)) {
            tq_report_pair_memory(*this, asked);
            return false;
        }
        return true;
    };
    // New cursors for this second pass, one per input, since those used for the statistics were
    // local to their loop.
    std::vector<tq_pair_cursor> cursors;
    for (const tq_calcmat_info& info : infos) cursors.emplace_back(info.values);
    if (unavail_is_zero_) {
        for (const std::uint32_t r : members)
            for (const std::uint32_t c : members) {
                for (std::size_t k = 0; k < infos.size(); ++k) values[k] = cursors[k].at(tq_pair_order(r, c));
                if (!evaluate(r, c) || !steps.advance(k_inputs)) return false;
            }
    } else {
        // The pairs every input holds: those of the first input that the
        // others hold too.
        for (const tq_pair_value& pair : infos.front().values) {
            const std::uint64_t at = tq_pair_order(pair.row, pair.column);
            bool complete = true;
            // The first input is looked up as well, to fill values[0]. The search ends at the
            // first input without the pair; entries after it may be left from an earlier pair, but
            // evaluate is then not called.
            for (std::size_t k = 0; k < infos.size() && complete; ++k)
                complete = (values[k] = cursors[k].at(at)) != nullptr;
            // Incomplete pairs advance the steps too, so a stop is noticed even where the inputs
            // share few pairs.
            if ((complete && !evaluate(pair.row, pair.column)) || !steps.advance(k_inputs)) return false;
        }
    }
    // Must follow the last put; a failure here is reported like a failed put.
    if (!output.finish()) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    return true;
}

// ==================================================================== the data sheet

kel_list_node* tq_mod_calc::entity_cursor::seek(const kel_list* entities, std::uint32_t wanted) {
    // Rows count from 1. The node of the last call is kept, so reading the sheet downwards moves
    // one node per row instead of looking each row up by number.
    if (!entities || wanted < 1 || wanted > entities->count()) return nullptr;
    // The kept node is trusted only for the same list with the same change count, as an insertion
    // or removal may have moved or freed it.
    const bool kept = list == entities && changes == entities->changes() && node;
    if (kept && row == wanted) return node;
    if (kept && row + 1 == wanted)
        node = entities->next_node(node);
    else
        node = entities->node_at(wanted);
    list = entities;
    changes = entities->changes();
    row = node ? wanted : 0;
    return node;
}

// Per entity, the sheet has a row for each output entity, not for each object of the map.
std::uint32_t tq_mod_calc::get_row_count() {
    if (work_on_matrix_) return matrix_row_count();
    return output_entities ? output_entities->count() : 0;
}

// The pointer leads into the module's own results and holds until they are cleared; null stands
// for a row without a value.
const void* tq_mod_calc::get_value(std::uint32_t row) {
    if (work_on_matrix_) return matrix_cell_at(row, output_matrix);
    if (!output_entities || row < 1) return nullptr;
    kel_list_node* entity = row_cursor_.seek(output_entities, row);
    if (!entity) return nullptr;
    // Values are stored by map position, not by row: if the entity of row 3 has index 17, the row
    // shows output_values[16].
    const std::uint32_t position = entity->index;  // from 1
    if (position < 1 || position > value_count || position > unavailable_count || !output_values ||
        !output_unavailable || output_unavailable[position - 1])
        return nullptr;
    return &output_values[position - 1];
}

// ==================================================================== parameters

kel_data_tree* tq_mod_calc::save_parameters() {
    // The root stays owned here until the last key is written, so a failure on the way frees the
    // partly filled tree and answers null.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    kel_owned<kel_string> formula = kel_make<kel_string>();
    bool ok = formula && formula->set_utf8(formula_ ? formula_->c_str() : "") &&
              root->set_child_string("formula", formula.get());
    kel_data_tree* list = ok ? root->child_for("thresholds") : nullptr;
    // An earlier failure leaves list null, so ok stays false and the loop does not run.
    ok = list && list->set_list_type(kel_dt_string_list);
    for (std::size_t i = 0; ok && i < thresholds_.size(); ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        kel_owned<kel_string> text = kel_make<kel_string>();
        ok = child && text && text->set_utf8(thresholds_[i].c_str()) && child->set_string(text.get()) &&
             list->add_child(child.get());
        // Once added, the child belongs to the list and must not be freed here too.
        if (ok) (void)child.release();
    }
    ok = ok && root->set_child_boolean("work_on_matrix", work_on_matrix_ ? 1 : 0) &&
         root->set_child_boolean("unavail_is_zero", unavail_is_zero_ ? 1 : 0);
    return ok ? root.release() : nullptr;
}

// Absent keys leave the current settings untouched. The module's own keys are read even when the
// base part fails, and the base's answer is the one returned.
bool tq_mod_calc::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    const bool base = tq_mod_gen::load_parameters(tree);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "formula", kel_dt_string))
        set_formula(calc_utf8_of(c->get_string()));
    // A stored list replaces the thresholds as a whole. Children that are not strings are skipped,
    // so the texts after them move up by one input.
    if (kel_data_tree* list = kel_dt_typed_child(tree, "thresholds", kel_dt_string_list)) {
        thresholds_.clear();
        for (std::uint32_t i = 1; i <= list->child_count(); ++i)
            if (kel_data_tree* item = list->child_at(i); item && item->is_type(kel_dt_string))
                thresholds_.push_back(calc_utf8_of(item->get_string()));
    }
    // Goes through set_work_on_matrix, so the stored mode takes effect only on a module without
    // links.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "work_on_matrix", kel_dt_boolean))
        set_work_on_matrix(c->get_boolean() != 0);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "unavail_is_zero", kel_dt_boolean))
        unavail_is_zero_ = c->get_boolean() != 0;
    return base;
}
