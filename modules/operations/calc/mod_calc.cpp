#include "modules/operations/calc/mod_calc.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/containers/hash_container.h"
#include "base/containers/list.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/calc/calc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/formula_support.h"
#include "modules/operations/input_variables.h"

namespace {

// Result bounds before the first result.
constexpr double calc_no_minimum = 1e30;
constexpr double calc_no_maximum = -1e30;

// Per entity: an input's values and flags (borrowed) with its statistics.
struct tq_calc_info {
    tq_values_view values;
    tq_input_statistics statistics;
};

// Per pair: an input's dense tables (formula_support.h) with the
// statistics of its present values.
struct tq_calcmat_info {
    std::vector<double> values;             // m x m, 0 where absent
    std::vector<std::uint8_t> unavailable;  // 1 where the pair has no value
    const kel_hash_container* matrix = nullptr;
    tq_input_statistics statistics;
    std::uint64_t pair_count = 0;
    std::uint64_t present_count = 0;
};
constexpr std::uint64_t calcmat_bytes_per_pair = sizeof(double) + 1;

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
    for (std::size_t k = 0; k < names.size(); ++k) {
        kel_owned<kel_string> threshold = kel_make<kel_string>();
        if (!threshold || !threshold->set_utf8(thresholds[k].c_str()) || !names[k]->valid() ||
            !names[k]->define_statistics(calc, *statistics[k], threshold.get()))
            return false;
    }
    return true;
}

std::vector<std::unique_ptr<tq_input_variables>> calc_input_names(std::size_t inputs) {
    std::vector<std::unique_ptr<tq_input_variables>> names;
    for (std::size_t k = 0; k < inputs; ++k)
        names.push_back(std::make_unique<tq_input_variables>(std::uint32_t(k + 1)));
    return names;
}

}  // namespace

tq_mod_calc::tq_mod_calc(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::calculator);
    map_owned = false;
    values_owned = true;
    unavailable_owned = true;
    matrix_owned = true;
    value_type = dg_code(dg_data_type::numeric);
    row_key_ = kel_make<kel_string>();
    if (!row_key_ || !set_name(kel_message_text("mod_calc_key"))) valid = false;
}

tq_mod_calc::~tq_mod_calc() = default;

void tq_mod_calc::declare_ports() {
    tq_mod_gen::declare_ports();
    set_input_totals(1, dg_max_parents);
    set_mode(work_on_matrix_);
    // Until the first link both input types are accepted.
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, dg_unlimited);
}

void tq_mod_calc::set_mode(bool matrix) {
    work_on_matrix_ = matrix;
    const dg_data_type type = matrix ? dg_data_type::numeric_matrix : dg_data_type::numeric;
    set_output_type(type);
    value_type = dg_code(type);
    set_port_counts(dg_data_type::numeric, 0, matrix ? 0 : dg_unlimited);
    set_port_counts(dg_data_type::numeric_matrix, 0, matrix ? dg_unlimited : 0);
}

bool tq_mod_calc::accepts_parent(dg_mod_gen* candidate) {
    if (candidate && is_isolated()) {
        if (candidate->output_type() == dg_data_type::numeric) set_mode(false);
        if (candidate->output_type() == dg_data_type::numeric_matrix) set_mode(true);
    }
    return tq_mod_gen::accepts_parent(candidate);
}

void tq_mod_calc::set_work_on_matrix(bool on) {
    if (is_isolated()) set_mode(on);
}

void tq_mod_calc::set_formula(std::string_view text) { formula_ = tq_formula_normalised(text); }

void tq_mod_calc::sync_thresholds() {
    const std::uint32_t inputs = parent_count();
    while (thresholds_.size() < inputs) thresholds_.emplace_back();
}

bool tq_mod_calc::report_progress(double percent) {
    progress = percent;
    return !is_stop_requested();
}

void tq_mod_calc::clear_results() {
    tq_mod_gen::clear_results();
    row_cursor_ = {};
    column_cursor_ = {};
}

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
    bool input_error = inputs.empty();
    const kel_vect_list* first_map = nullptr;
    std::vector<tq_calc_info> infos;
    std::uint32_t n = 0;
    try {
        if (!input_error) {
            const tq_results_view first = inputs.front()->results();
            first_map = first.map().list();
            input_error = !first_map || !first.entities().filled();
            if (!input_error) pass_on_map(first);
        }
        if (!input_error) {
            n = first_map->count();
            output_values = new_array<double>(n);
            output_unavailable = new_array<std::uint8_t>(n);
            if (n > 0 && (!output_values || !output_unavailable)) throw std::bad_alloc();
            value_count = unavailable_count = n;
            const tq_entities_view entities = inputs.front()->results().entities();
            std::vector<double> available;
            for (tq_mod_gen* input : inputs) {
                const tq_results_view in = input->results();
                const tq_values_view values = in.values();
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
        input_error = true;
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

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    const auto names = calc_input_names(infos.size());
    std::vector<const tq_input_statistics*> statistics;
    for (const tq_calc_info& info : infos) statistics.push_back(&info.statistics);
    if (!calc || !formula || !calc_define_statistics(*calc, names, statistics, thresholds_)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    tq_formula_steps steps([this](double percent) { return report_progress(percent); },
                           std::uint64_t(infos.size()) + n);
    if (!steps.advance(infos.size())) return false;

    minimum_index = 1;
    maximum_index = 1;
    double lowest = calc_no_minimum;
    double highest = calc_no_maximum;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (output_unavailable[i] == 0 || unavail_is_zero_) {
            for (std::size_t k = 0; k < infos.size(); ++k) {
                const double v = infos[k].values.is_available(i) ? infos[k].values[i] : 0.0;
                if (!names[k]->define_value(*calc, v)) {
                    add_error("err_mod_input_not_set");
                    return false;
                }
            }
            const double result = calc->evaluate(formula.get());
            if (calc->formula_error) {
                add_error("err_calc_bad_formula");
                merge(calc.get(), nullptr);
                return false;
            }
            output_values[i] = result;
            output_unavailable[i] = calc->has_error ? 1 : 0;
            if (!calc->has_error) {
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
    std::vector<const kel_string*> ids;  // per entity, null without identifier
    if (!input_error) {
        const tq_results_view first = inputs.front()->results();
        first_map = first.map().list();
        input_error = !first_map || !first.entities().filled();
        if (!input_error) {
            pass_on_map(first);
            for (const tq_entity entity : first.entities()) ids.push_back(tq_pair_id_of(entity.head));
        }
    }
    std::vector<tq_calcmat_info> infos;
    for (std::size_t k = 0; !input_error && k < inputs.size(); ++k) {
        const tq_results_view in = inputs[k]->results();
        const kel_hash_container* matrix = in.matrix();
        if (in.map().list() != first_map || !matrix || matrix->entry_count() == 0) {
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

    // 64-bit pair counts: m x m passes 32 bits from m = 65,536.
    const auto m = static_cast<std::uint64_t>(ids.size());
    const std::uint64_t pairs = m * m;
    const std::uint64_t k_inputs = infos.size();
    tq_formula_steps steps([this](double percent) { return report_progress(percent); }, k_inputs * (pairs + 1));
    std::vector<std::uint8_t> is_key;  // per pair: 1 when it is a key
    std::uint64_t keys = 0;
    try {
        if (!tq_pair_tables_fit(tq_pair_table_bytes(pairs, calcmat_bytes_per_pair), infos.size() + 1))
            throw std::bad_alloc();
        if (pairs > std::size_t(-1) / sizeof(double)) throw std::bad_alloc();
        const auto size = static_cast<std::size_t>(pairs);
        tq_pair_places places;
        const bool by_entries = places.make(ids);
        const auto advance = [&steps](std::uint64_t step) { return steps.advance(step); };
        is_key.assign(size, 0);
        std::vector<double> present;
        for (tq_calcmat_info& info : infos) {
            info.values.assign(size, 0.0);
            info.unavailable.assign(size, 0);
            info.pair_count = pairs;
            if (!tq_read_pair_values(*info.matrix, ids, by_entries ? &places : nullptr, info.values, info.unavailable,
                                     info.present_count, advance))
                return false;
            present.clear();
            for (std::uint64_t at = 0; at < pairs; ++at) {
                if (!ids[at / m] || !ids[at % m]) continue;
                if (!info.unavailable[at] || unavail_is_zero_) {
                    present.push_back(info.values[at]);
                    is_key[at] = 1;
                }
            }
            info.present_count = present.size();
            (void)info.statistics.compute(present, calc_name_of(inputs[&info - infos.data()]).get());
        }
        for (std::uint64_t at = 0; at < pairs; ++at) keys += is_key[at];
    } catch (const std::bad_alloc&) {
        add_error("err_mod_input_not_set");
        return false;
    }
    steps.set_total(k_inputs * (pairs + 1) + keys * k_inputs);

    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_owned<kel_string> formula = tq_formula_string(formula_);
    kel_owned<kel_string> key = kel_make<kel_string>();
    const auto names = calc_input_names(infos.size());
    std::vector<const tq_input_statistics*> statistics;
    for (const tq_calcmat_info& info : infos) statistics.push_back(&info.statistics);
    output_matrix = kel_create<kel_hash_container>(std::uint32_t(sizeof(double)),
                                                   std::uint32_t(std::min<std::uint64_t>(keys ? keys : 1, 1u << 30)));
    if (!calc || !formula || !key || !output_matrix || !calc_define_statistics(*calc, names, statistics, thresholds_)) {
        add_error("err_mod_input_not_set");
        return false;
    }
    if (!steps.advance(k_inputs)) return false;

    double lowest = calc_no_minimum;
    double highest = calc_no_maximum;
    for (std::uint64_t at = 0; at < pairs; ++at) {
        if (!is_key[at]) continue;
        bool complete = true;
        for (std::size_t k = 0; k < infos.size() && complete; ++k) {
            const bool absent = infos[k].unavailable[at] != 0;
            if (absent && !unavail_is_zero_) {
                complete = false;
                break;
            }
            if (!names[k]->define_value(*calc, absent ? 0.0 : infos[k].values[at])) {
                add_error("err_mod_input_not_set");
                return false;
            }
        }
        if (!steps.advance(k_inputs)) return false;
        if (!complete) continue;
        const double result = calc->evaluate(formula.get());
        if (calc->formula_error) {
            add_error("err_calc_bad_formula");
            merge(calc.get(), nullptr);
            return false;
        }
        if (calc->has_error) continue;
        if (!tq_make_pair_key(*key, ids[at / m], ids[at % m])) {
            add_error("err_mod_input_not_set");
            return false;
        }
        kel_hash_entry* entry = output_matrix->insert_object_key(key.get(), nullptr);
        if (!entry) {
            add_error("err_mod_input_not_set");
            return false;
        }
        std::memcpy(entry->value, &result, sizeof result);
        if (result < lowest) {
            lowest = result;
            minimum_cell = entry;
        }
        if (result > highest) {
            highest = result;
            maximum_cell = entry;
        }
    }
    return true;
}

// ==================================================================== the data sheet

kel_list_node* tq_mod_calc::entity_cursor::seek(const kel_list* entities, std::uint32_t wanted) {
    if (!entities || wanted < 1 || wanted > entities->count()) return nullptr;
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

std::uint32_t tq_mod_calc::get_row_count() {
    if (!output_entities) return 0;
    const std::uint32_t n = output_entities->count();
    if (!work_on_matrix_) return n;
    const std::uint64_t rows = std::uint64_t(n) * n;
    return rows > UINT32_MAX ? UINT32_MAX : std::uint32_t(rows);
}

const void* tq_mod_calc::get_value(std::uint32_t row) {
    if (!output_entities || row < 1) return nullptr;
    if (work_on_matrix_) {
        const std::uint64_t m = output_entities->count();
        if (m == 0 || row > m * m || !output_matrix) return nullptr;
        kel_list_node* r = row_cursor_.seek(output_entities, std::uint32_t((row - 1) / m + 1));
        kel_list_node* c = column_cursor_.seek(output_entities, std::uint32_t((row - 1) % m + 1));
        const kel_string* ir = r ? tq_pair_id_of(kel_list_item<kel_vect_object>(r)) : nullptr;
        const kel_string* ic = c ? tq_pair_id_of(kel_list_item<kel_vect_object>(c)) : nullptr;
        if (!ir || !ic || !tq_make_pair_key(*row_key_, ir, ic)) return nullptr;
        return output_matrix->get_object_key(row_key_.get());
    }
    kel_list_node* entity = row_cursor_.seek(output_entities, row);
    if (!entity) return nullptr;
    const std::uint32_t position = entity->index;  // from 1
    if (position < 1 || position > value_count || position > unavailable_count || !output_values ||
        !output_unavailable || output_unavailable[position - 1])
        return nullptr;
    return &output_values[position - 1];
}

// ==================================================================== parameters

kel_data_tree* tq_mod_calc::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    kel_owned<kel_string> formula = kel_make<kel_string>();
    bool ok = formula && formula->set_utf8(formula_ ? formula_->c_str() : "") &&
              root->set_child_string("formula", formula.get());
    kel_data_tree* list = ok ? root->child_for("thresholds") : nullptr;
    ok = list && list->set_list_type(kel_dt_string_list);
    for (std::size_t i = 0; ok && i < thresholds_.size(); ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        kel_owned<kel_string> text = kel_make<kel_string>();
        ok = child && text && text->set_utf8(thresholds_[i].c_str()) && child->set_string(text.get()) &&
             list->add_child(child.get());
        if (ok) (void)child.release();
    }
    ok = ok && root->set_child_boolean("work_on_matrix", work_on_matrix_ ? 1 : 0) &&
         root->set_child_boolean("unavail_is_zero", unavail_is_zero_ ? 1 : 0);
    return ok ? root.release() : nullptr;
}

bool tq_mod_calc::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    const bool base = tq_mod_gen::load_parameters(tree);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "formula", kel_dt_string))
        set_formula(calc_utf8_of(c->get_string()));
    if (kel_data_tree* list = kel_dt_typed_child(tree, "thresholds", kel_dt_string_list)) {
        thresholds_.clear();
        for (std::uint32_t i = 1; i <= list->child_count(); ++i)
            if (kel_data_tree* item = list->child_at(i); item && item->is_type(kel_dt_string))
                thresholds_.push_back(calc_utf8_of(item->get_string()));
    }
    if (kel_data_tree* c = kel_dt_typed_child(tree, "work_on_matrix", kel_dt_boolean))
        set_work_on_matrix(c->get_boolean() != 0);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "unavail_is_zero", kel_dt_boolean))
        unavail_is_zero_ = c->get_boolean() != 0;
    return base;
}
