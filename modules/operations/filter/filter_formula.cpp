// The numeric filter: a formula per entity or per pair of entities
// (mod_filter.h).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "data/calc/calc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/filter/filter_info.h"
#include "modules/operations/filter/mod_filter.h"
#include "modules/operations/formula_support.h"

// The per entity filter runs in stages. It checks that the inputs share one map and carry numeric
// values, computes each input's statistics, defines those in the calculator, then evaluates the
// formula for each entity and clones the ones it accepts. Whichever stage fails, false is
// returned. When progress reporting stops the work, false comes back without an added error.
bool tq_mod_filter::compute_formula_data() {
    input_type_ = dg_data_type::numeric;
    const auto report = [this](double percent) { return report_progress(percent); };
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    std::vector<tq_filter_info> infos;
    // One mark per map position, set as soon as a single input has no value there. A marked entity
    // is dropped without evaluating the formula, even if the formula does not name the input that
    // lacks the value.
    std::vector<std::uint8_t> lacking;
    std::uint32_t n = 0;
    try {
        if (!input_error) {
            const tq_results_view first = inputs.front()->results();
            first_map = first.map().list();
            input_error = !first_map || !first.entities().filled();
        }
        if (!input_error) {
            n = first_map->count();
            lacking.assign(n, 0);
            const tq_entities_view entities = inputs.front()->results().entities();
            std::vector<double> available;
            for (tq_mod_gen* input : inputs) {
                const tq_results_view in = input->results();
                const tq_values_view values = in.values();
                // The maps are compared by address, so an input with an equal but separate map is
                // turned away. The size test matters because every input's values are later
                // indexed by the first map's positions.
                if (in.map().list() != first_map || !values.filled() || !values.has_flags() || values.size() != n) {
                    input_error = true;
                    break;
                }
                tq_available_at_entities(values, entities, available);
                tq_filter_info info;
                // The pointer is borrowed from the input's results and read again in the entity
                // loop, so the inputs must keep their values until this compute ends.
                info.values = values.data();
                kel_owned<kel_string> name = kel_make<kel_string>();
                if (name && input->get_name()) (void)name->assign(input->get_name());
                (void)info.statistics.compute(available, name.get());
                infos.push_back(std::move(info));
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!values.is_available(i)) lacking[i] = 1;
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while gathering ends in the same error as a missing or unsuitable
        // input.
        input_error = true;
    }
    // The threshold list is indexed below with each input's number, so this has to come before the
    // loop that defines the variables.
    pad_thresholds();
    // The formula is only reported as missing when the inputs are fine. If both are wrong, the
    // input error below is the one reported.
    if (!input_error && !formula_) {
        add_error("err_mod_param_not_set");
        return false;
    }
    if (input_error) {
        add_error("err_mod_input_not_set");
        return false;
    }

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    if (!calc || !formula) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::vector<std::unique_ptr<tq_input_variables>> names;
    // The total is one step per input for its statistics, plus one per input for each entity. Two
    // inputs over 100 entities make 2 * 101 = 202 steps. Skipped entities do not advance, so a run
    // may finish below the total.
    tq_formula_steps steps(report, std::uint64_t(infos.size()) * (std::uint64_t(n) + 1));
    for (std::size_t k = 0; k < infos.size(); ++k) {
        // Inputs are numbered from 1 in the order of the parent modules, so changing that order
        // changes which input a formula's variables refer to.
        names.push_back(std::make_unique<tq_input_variables>(std::uint32_t(k + 1)));
        kel_owned<kel_string> threshold = kel_make<kel_string>();
        if (!threshold || !threshold->set_utf8(thresholds_[k].c_str()) || !names[k]->valid() ||
            !names[k]->define_statistics(*calc, infos[k].statistics, threshold.get())) {
            add_error("err_mod_input_not_set");
            return false;
        }
        if (!steps.advance()) return false;
    }

    if (!start_output_map(first_map)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::vector<double> kept_values;
    std::int32_t lowest_at = 1;
    std::int32_t highest_at = 1;
    // The comparisons below are strict, so on equal values the first one met keeps the place.
    // Positions count from 1 among the kept values, not on the input map: kept values 5, 2, 9, 2
    // give a lowest position of 2 and a highest of 3.
    double lowest = 1e30;
    double highest = -1e30;
    try {
        std::uint32_t i = 0;
        for (const kel_vect_object* object : *first_map) {
            // The position is taken and advanced before the skip, so it stays in step with the map
            // when an entity is passed over.
            const std::uint32_t at = i++;
            if (lacking[at]) continue;
            // All inputs' values are set again for each entity before evaluating, otherwise the
            // formula would read those of the entity before. The exception only serves to reach
            // the single error exit below.
            for (std::size_t k = 0; k < infos.size(); ++k)
                if (!names[k]->define_value(*calc, infos[k].values[at])) throw std::bad_alloc();
            const double result = calc->evaluate(formula.get());
            // A formula error ends the whole compute, since it would return for the next entities
            // too. An evaluation error, tested further down, only drops the current entity.
            if (calc->formula_error) {
                add_error("err_calc_bad_formula");
                merge(calc.get(), nullptr);
                return false;
            }
            if (!steps.advance(infos.size())) return false;
            // An evaluation that failed (a division by zero...) keeps
            // nothing, whatever it answered.
            if (result == 0 || calc->has_error) continue;
            if (!keep_clone(object)) throw std::bad_alloc();
            if (output_map_) continue;
            // The formula only decides; the value written is the first input's. With inputs
            // holding 3 and 7 and a result of 1, the output holds 3.
            const double v = infos.front().values[at];
            kept_values.push_back(v);
            const auto position = static_cast<std::int32_t>(kept_values.size());
            if (v < lowest) {
                lowest = v;
                lowest_at = position;
            }
            if (v > highest) {
                highest = v;
                highest_at = position;
            }
        }
    } catch (const std::bad_alloc&) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // A filter that keeps nothing is an error, not an empty result.
    if (out_map()->count() == 0) {
        add_error("err_filter_empty");
        return false;
    }
    build_entities_from_map();
    // A map output needs no values, and the loop above gathered none for it.
    if (output_map_) return true;
    const auto kept = static_cast<std::uint32_t>(kept_values.size());
    output_values = new_array<double>(kept);
    output_unavailable = new_array<std::uint8_t>(kept);
    if (!output_values || !output_unavailable) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // One value was pushed per clone, in map order, so value i belongs to the i-th kept entity.
    std::memcpy(output_values, kept_values.data(), kept * sizeof(double));
    value_count = kept;
    unavailable_count = kept;
    minimum_index = lowest_at;
    maximum_index = highest_at;
    return true;
}

// The pair filter keeps every entity and filters only the matrix entries. It estimates its memory
// before allocating, reads each input's pairs into two sorted lists, then walks the union of the
// pairs once, evaluating the formula for each and writing the accepted ones.
bool tq_mod_filter::compute_formula_matrix() {
    input_type_ = dg_data_type::numeric_matrix;
    const auto report = [this](double percent) { return report_progress(percent); };
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    tq_entities_view entities;
    std::vector<const kel_string*> ids;  // per entity, null without identifier
    if (!input_error) {
        const tq_results_view first = inputs.front()->results();
        first_map = first.map().list();
        input_error = !first_map || !first.entities().filled();
        if (!input_error) {
            entities = first.entities();
            // This list follows the order of the first input's entities, because the row and
            // column numbers of a pair are used as indices into it.
            for (const tq_entity entity : entities) ids.push_back(tq_pair_id_of(entity.head));
        }
    }
    std::vector<tq_filtermat_info> infos;
    for (std::size_t k = 0; !input_error && k < inputs.size(); ++k) {
        // The map first: asking for it runs an input not yet run, which
        // makes its matrix again.
        const tq_results_view in = inputs[k]->results();
        const bool same_map = in.map().list() == first_map;
        const kel_hash_container* matrix = in.matrix();
        if (!same_map || !matrix || matrix->entry_count() == 0) {
            input_error = true;
            break;
        }
        tq_filtermat_info info;
        info.matrix = matrix;
        if (inputs[k]->get_name()) info.name = inputs[k]->get_name()->to_utf8();
        infos.push_back(std::move(info));
    }
    pad_thresholds();
    if (!input_error && !formula_) {
        add_error("err_mod_param_not_set");
        return false;
    }
    if (input_error) {
        add_error("err_mod_input_not_set");
        return false;
    }

    // What the compute asks: each input's pairs twice (in their order and
    // in the reversed pairs' order) with their statistics, and an output
    // entry per pair an input holds.
    const std::uint64_t k_inputs = infos.size();
    // Inputs are summed separately, so a pair held by two of them counts twice. That makes the sum
    // an upper bound for the number of output entries.
    std::uint64_t entries = 0;
    for (const tq_filtermat_info& info : infos) entries += info.matrix->entry_count();
    // The bytes per entry cover reading it, its copy in the reversed list, two doubles for the
    // statistics and a possible output entry. A change to the lists kept below should be followed
    // here.
    const std::uint64_t asked = tq_pair_bytes_product(
        entries, tq_pair_read_bytes + sizeof(tq_pair_value) + 2 * sizeof(double) + tq_pair_entry_bytes);
    if (!tq_pair_bytes_fit(asked, memory_limit_)) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    // The terms are the reading of the entries, two steps per input (statistics, then variables)
    // and one per input for each pair walked. Inputs of 100 and 50 entries give 150 + 4 + 300 =
    // 454.
    tq_formula_steps steps(report, entries + 2 * k_inputs + entries * k_inputs);
    try {
        const auto advance = [&steps](std::uint64_t n) { return steps.advance(n); };
        std::vector<double> present;
        for (tq_filtermat_info& info : infos) {
            const tq_pair_walk read = tq_read_pair_values(entities, *info.matrix, info.values, advance);
            if (read == tq_pair_walk::stopped) return false;
            if (read == tq_pair_walk::out_of_memory) throw std::bad_alloc();
            // The copy is sorted by the swapped key. Pairs (1,2) and (3,1) have the swapped keys
            // (2,1) and (1,3), so (3,1) comes first here although it is last in the direct list.
            info.by_reversed = info.values;
            std::sort(info.by_reversed.begin(), info.by_reversed.end(),
                      [](const tq_pair_value& x, const tq_pair_value& y) {
                          return tq_pair_order(x.column, x.row) < tq_pair_order(y.column, y.row);
                      });
            present.clear();
            present.reserve(info.values.size());
            for (const tq_pair_value& v : info.values) present.push_back(v.value);
            kel_owned<kel_string> name = kel_make<kel_string>();
            if (name && !info.name.empty()) (void)name->set_utf8(info.name.c_str());
            (void)info.statistics.compute(present, name.get());
            if (!steps.advance()) return false;
        }
    } catch (const std::bad_alloc&) {
        tq_report_pair_memory(*this, asked);
        return false;
    }

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    if (!calc || !formula) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    std::vector<std::unique_ptr<tq_input_variables>> names;
    for (std::size_t k = 0; k < infos.size(); ++k) {
        names.push_back(std::make_unique<tq_input_variables>(std::uint32_t(k + 1)));
        kel_owned<kel_string> threshold = kel_make<kel_string>();
        if (!threshold || !threshold->set_utf8(thresholds_[k].c_str()) || !names[k]->valid() ||
            !names[k]->define_statistics(*calc, infos[k].statistics, threshold.get())) {
            tq_report_pair_memory(*this, asked);
            return false;
        }
        if (!steps.advance()) return false;
    }

    if (!start_output_map(nullptr)) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    // Unlike the per entity filter, the output map takes all of the first map's entities, so an
    // entity whose pairs are all refused still appears in it.
    out_map()->append_clones(first_map);
    output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 100u);
    if (!output_matrix) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    tq_pair_output output(*output_matrix, minimum_cell, maximum_cell);
    // Each cursor is asked for pairs in the walk's order, and its list is sorted by the very key
    // it is asked for. The cursors and the pointers in lists refer to vectors inside infos, which
    // must not be changed until the walk is over.
    std::vector<tq_pair_cursor> direct, reversed;
    std::vector<const std::vector<tq_pair_value>*> lists;
    for (const tq_filtermat_info& info : infos) {
        direct.emplace_back(info.values);
        reversed.emplace_back(info.by_reversed, true);
        lists.push_back(&info.values);
    }
    // Every pair some input holds, once, in the pairs' order.
    bool failed = false;
    // Returning false from the callback ends the walk; the flag records that it ended on a
    // failure.
    const auto fail = [&failed] {
        failed = true;
        return false;
    };
    const bool walked = tq_for_each_pair_held(lists, [&](std::uint64_t pair) {
        // A pair is packed with its row in the high 32 bits and its column in the low ones. Row 2
        // and column 5 make 2 * 4294967296 + 5 = 8589934597.
        const auto r = static_cast<std::uint32_t>(pair >> 32);
        const auto c = static_cast<std::uint32_t>(pair);
        // The value written is that of the last input holding the pair.
        const double* held = nullptr;
        for (std::size_t k = 0; k < infos.size(); ++k) {
            const double* value = direct[k].at(pair);
            // For the pair (2,5) this finds the same input's value for (5,2).
            const double* inverse = reversed[k].at(pair);
            if (value) held = value;
            // Every input's letters describe this pair (0 where the input
            // has no value), so that a formula naming several inputs never
            // reads another pair's values.
            if (!names[k]->define_value(*calc, value ? *value : 0.0) ||
                !names[k]->define_inverse(*calc, inverse ? *inverse : 0.0)) {
                tq_report_pair_memory(*this, asked);
                return fail();
            }
        }
        if (!steps.advance(k_inputs)) return fail();
        const double result = calc->evaluate(formula.get());
        if (calc->formula_error) {
            add_error("err_calc_bad_formula");
            merge(calc.get(), nullptr);
            return fail();
        }
        // Returning true without writing drops this pair and lets the walk go on.
        if (result == 0 || calc->has_error) return true;
        // The walk only gives pairs that at least one input holds, so held has been set by the
        // loop above.
        if (!output.put(ids[r], ids[c], *held)) {
            tq_report_pair_memory(*this, asked);
            return fail();
        }
        return true;
    });
    if (!walked || failed) return false;
    // The output is closed before its entries are counted.
    if (!output.finish()) {
        tq_report_pair_memory(*this, asked);
        return false;
    }
    if (output_matrix->entry_count() == 0) {
        add_error("err_filter_empty");
        return false;
    }
    build_entities_from_map();
    return true;
}
