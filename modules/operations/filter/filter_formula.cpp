// The numeric filter: a formula per entity or per pair of entities
// (mod_filter.h).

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

std::uint64_t tq_filtermat_info::bytes_for(std::uint64_t pairs) {
    return tq_pair_table_bytes(pairs, 2 * sizeof(double) + 2);
}

void tq_filtermat_info::allocate(std::uint64_t pairs) {
    if (pairs > std::numeric_limits<std::size_t>::max() / sizeof(double)) throw std::bad_alloc();
    const auto n = static_cast<std::size_t>(pairs);
    pair_count = pairs;
    values.assign(n, 0.0);
    inverse_values.assign(n, 0.0);
    unavailable.assign(n, 0);
    inverse_unavailable.assign(n, 0);
}

bool tq_mod_filter::compute_formula_data() {
    input_type_ = dg_data_type::numeric;
    const auto report = [this](double percent) { return report_progress(percent); };
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    std::vector<tq_filter_info> infos;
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
                if (in.map().list() != first_map || !values.filled() || !values.has_flags() || values.size() != n) {
                    input_error = true;
                    break;
                }
                tq_available_at_entities(values, entities, available);
                tq_filter_info info;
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
        input_error = true;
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

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    if (!calc || !formula) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::vector<std::unique_ptr<tq_input_variables>> names;
    tq_formula_steps steps(report, std::uint64_t(infos.size()) * (std::uint64_t(n) + 1));
    for (std::size_t k = 0; k < infos.size(); ++k) {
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
    double lowest = 1e30;
    double highest = -1e30;
    try {
        std::uint32_t i = 0;
        for (const kel_vect_object* object : *first_map) {
            const std::uint32_t at = i++;
            if (lacking[at]) continue;
            for (std::size_t k = 0; k < infos.size(); ++k)
                if (!names[k]->define_value(*calc, infos[k].values[at])) throw std::bad_alloc();
            const double result = calc->evaluate(formula.get());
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
    if (out_map()->count() == 0) {
        add_error("err_filter_empty");
        return false;
    }
    build_entities_from_map();
    if (output_map_) return true;
    const auto kept = static_cast<std::uint32_t>(kept_values.size());
    output_values = new_array<double>(kept);
    output_unavailable = new_array<std::uint8_t>(kept);
    if (!output_values || !output_unavailable) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::memcpy(output_values, kept_values.data(), kept * sizeof(double));
    value_count = kept;
    unavailable_count = kept;
    minimum_index = lowest_at;
    maximum_index = highest_at;
    return true;
}

bool tq_mod_filter::compute_formula_matrix() {
    input_type_ = dg_data_type::numeric_matrix;
    const auto report = [this](double percent) { return report_progress(percent); };
    (void)report_progress(0);
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    std::vector<const kel_string*> ids;  // per entity, null without identifier
    if (!input_error) {
        const tq_results_view first = inputs.front()->results();
        first_map = first.map().list();
        input_error = !first_map || !first.entities().filled();
        if (!input_error)
            for (const tq_entity entity : first.entities()) ids.push_back(tq_pair_id_of(entity.head));
    }
    std::vector<tq_filtermat_info> infos;
    for (std::size_t k = 0; !input_error && k < inputs.size(); ++k) {
        const tq_results_view in = inputs[k]->results();
        const kel_hash_container* matrix = in.matrix();
        if (in.map().list() != first_map || !matrix || matrix->entry_count() == 0) {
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

    const auto m = static_cast<std::uint64_t>(ids.size());
    const std::uint64_t pairs = m * m;
    tq_formula_steps steps(report, 2 * std::uint64_t(infos.size()) + 2 * std::uint64_t(infos.size()) * pairs);
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!key) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // The values of every pair, read once per input; the reversed pairs
    // are the transposed arrays.
    try {
        if (!tq_pair_tables_fit(tq_filtermat_info::bytes_for(pairs), infos.size())) throw std::bad_alloc();
        tq_pair_places places;
        const bool by_entries = places.make(ids);
        const auto advance = [&steps](std::uint64_t n) { return steps.advance(n); };
        std::vector<double> present;
        for (tq_filtermat_info& info : infos) {
            info.allocate(pairs);
            if (!tq_read_pair_values(*info.matrix, ids, by_entries ? &places : nullptr, info.values, info.unavailable,
                                     info.present_count, advance))
                return false;
            for (std::uint64_t i = 0; i < m; ++i)
                for (std::uint64_t j = 0; j < m; ++j) {
                    if (!ids[i] || !ids[j]) continue;
                    info.inverse_values[i * m + j] = info.values[j * m + i];
                    info.inverse_unavailable[i * m + j] = info.unavailable[j * m + i];
                }
            present.clear();
            present.reserve(info.present_count);
            for (std::uint64_t at = 0; at < pairs; ++at)
                if (!info.unavailable[at] && ids[at / m] && ids[at % m]) present.push_back(info.values[at]);
            kel_owned<kel_string> name = kel_make<kel_string>();
            if (name && !info.name.empty()) (void)name->set_utf8(info.name.c_str());
            (void)info.statistics.compute(present, name.get());
            if (!steps.advance()) return false;
        }
    } catch (const std::bad_alloc&) {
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
    for (std::size_t k = 0; k < infos.size(); ++k) {
        names.push_back(std::make_unique<tq_input_variables>(std::uint32_t(k + 1)));
        kel_owned<kel_string> threshold = kel_make<kel_string>();
        if (!threshold || !threshold->set_utf8(thresholds_[k].c_str()) || !names[k]->valid() ||
            !names[k]->define_statistics(*calc, infos[k].statistics, threshold.get())) {
            add_error("err_mod_input_not_set");
            return false;
        }
        if (!steps.advance()) return false;
    }

    if (!start_output_map(nullptr)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    out_map()->append_clones(first_map);
    output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)), 100u);
    if (!output_matrix) {
        add_error("err_mod_input_not_set");
        return false;
    }
    double lowest = 1e30;
    double highest = -1e30;
    for (std::uint64_t i = 0; i < m; ++i) {
        for (std::uint64_t j = 0; j < m; ++j) {
            if (!ids[i] || !ids[j]) continue;
            const std::uint64_t at = i * m + j;
            // The value written is that of the last input holding the pair.
            const tq_filtermat_info* holder = nullptr;
            for (std::size_t k = 0; k < infos.size(); ++k) {
                const tq_filtermat_info& info = infos[k];
                if (!info.unavailable[at]) holder = &info;
                // Every input's letters describe this pair (0 where the
                // input has no value), so that a formula naming several
                // inputs never reads another pair's values.
                if (!names[k]->define_value(*calc, info.values[at]) ||
                    !names[k]->define_inverse(*calc, info.inverse_values[at])) {
                    add_error("err_mod_input_not_set");
                    return false;
                }
            }
            if (!steps.advance(2 * infos.size())) return false;
            if (!holder) continue;
            const double result = calc->evaluate(formula.get());
            if (calc->formula_error) {
                add_error("err_calc_bad_formula");
                merge(calc.get(), nullptr);
                return false;
            }
            if (result == 0 || calc->has_error) continue;
            if (!tq_make_pair_key(*key, ids[i], ids[j])) {
                add_error("err_mod_input_not_set");
                return false;
            }
            kel_hash_entry* entry = output_matrix->insert_object_key(key.get(), nullptr);
            if (!entry) {
                add_error("err_mod_input_not_set");
                return false;
            }
            const double v = holder->values[at];
            std::memcpy(entry->value, &v, sizeof v);
            if (v < lowest) {
                lowest = v;
                minimum_cell = entry;
            }
            if (v > highest) {
                highest = v;
                maximum_cell = entry;
            }
        }
    }
    if (output_matrix->entry_count() == 0) {
        add_error("err_filter_empty");
        return false;
    }
    build_entities_from_map();
    return true;
}
