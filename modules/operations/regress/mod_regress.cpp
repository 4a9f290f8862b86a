#include "modules/operations/regress/mod_regress.h"

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

namespace {

// The steps of a compute, in percent.
constexpr double progress_started = 10;
constexpr double progress_filled = 30;
constexpr double progress_fitted = 60;
constexpr double progress_residuals = 80;
constexpr double progress_finished = 100;

const kel_string* text_of(const kel_gtext_record* record) { return record ? record->text : nullptr; }

// The record's mask byte of a map position that heads no entity.
constexpr std::uint8_t not_an_entity = 1;

}  // namespace

tq_mod_regress::tq_mod_regress(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::regression);
    values_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::numeric);
    record_ = kel_make<kel_reg_info>();
    if (!record_ || !set_name(kel_message_text("mod_regress_key"))) valid = false;
}

void tq_mod_regress::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric);
    set_port_counts(dg_data_type::numeric, 2, 0);
    set_input_totals(2, 2);
}

bool tq_mod_regress::fail_inputs() {
    add_error("err_mod_input_not_set");
    return false;
}

// The inputs read into the owned slots and the record. An input is taken
// only when its values and flags describe exactly the objects of the
// first input's map: anything shorter would be read past its end, anything
// longer describes another map.
bool tq_mod_regress::fill_record() {
    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    if (!first) return false;
    pass_on_map(first->results());
    if (!output_map || !output_entities || output_entities->count() == 0) return false;
    const std::uint32_t n = output_map->count();
    if (n == 0) return false;
    output_values = new_array<double>(n);
    output_unavailable = new_array<std::uint8_t>(n);
    if (!output_values || !output_unavailable) return false;
    value_count = n;
    unavailable_count = n;
    count_ = n;

    std::vector<const double*> series;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        if (in.map().list() != output_map) return false;
        const tq_values_view values = in.values();
        if (!values.filled() || !values.has_flags() || values.size() != n || values.flag_count() != n) return false;
        series.push_back(values.data());
        const std::span<const std::uint8_t> flags = values.flags();
        // Summed, but never past the largest byte: a wrap would make a
        // missing value look present.
        for (std::uint32_t i = 0; i < n; ++i)
            output_unavailable[i] = static_cast<std::uint8_t>(std::min(255, output_unavailable[i] + flags[i]));
    }
    if (series.size() != 2) return false;

    // One pair per entity: the further parts of a multi-part entity carry
    // its values again and take no part in the fit, the chart or the
    // bounds (they still get their residual, under the summed flags).
    std::vector<std::uint8_t> mask;
    try {
        mask.assign(n, not_an_entity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const tq_entity entity : tq_entities_view(output_entities))
        if (entity.position.names_object() && entity.position.number() <= n)
            mask[entity.position.index()] = output_unavailable[entity.position.index()];

    kel_reg_info& r = *record_;
    r.set_count(n);
    r.set_values(std::span<const double>(series[0], n), std::span<const double>(series[1], n));
    r.set_mask(mask);
    if (!r.has_values() || r.mask_length() != n) return false;
    r.clear_item_labels();
    std::uint32_t i = 0;
    for (const kel_vect_object* object : tq_map_view(output_map)) {
        if (i >= n) break;
        if (mask[i] == 0 && object && !r.set_item_labels(i + 1, text_of(object->get_id()), text_of(object->get_name())))
            return false;
        ++i;
    }
    return true;
}

bool tq_mod_regress::compute() {
    clear_results();
    progress = progress_started;
    if (!fill_record()) return fail_inputs();
    const std::uint32_t n = count_;
    kel_reg_info& r = *record_;
    progress = progress_filled;
    const bool fitted = r.compute();
    progress = progress_fitted;
    results_.average_x = r.mean_x();
    results_.average_y = r.mean_y();
    results_.variance_x = r.variance_x();
    results_.variance_y = r.variance_y();
    if (!fitted) {
        add_error(r.used() == 0 ? "err_mod_input_null" : "err_reg_var_null");
        return false;
    }
    const double a = r.slope();
    const double b = r.intercept();
    results_.coeff_a = a;
    results_.coeff_b = b;
    results_.correlation = r.correlation();
    progress = progress_residuals;

    const std::span<const double> x = r.x_values();
    const std::span<const double> y = r.y_values();
    const std::span<const std::uint8_t> used = r.mask();
    double lowest = 1e30;
    double highest = -1e30;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double e = r.residual(x[i], y[i]);
        output_values[i] = e;
        // The bounds name the fitted positions only: a residual where a
        // value is missing is no residual of the fit.
        if (used[i] == 0) {
            if (e < lowest) {
                lowest = e;
                minimum_index = static_cast<std::int32_t>(i + 1);
            }
            if (e > highest) {
                highest = e;
                maximum_index = static_cast<std::int32_t>(i + 1);
            }
        }
        if (is_stop_requested()) return false;
    }
    value_type = dg_code(dg_data_type::numeric);
    progress = progress_finished;
    return true;
}

void tq_mod_regress::clear_results() {
    tq_mod_gen::clear_results();
    results_ = {};
    count_ = 0;
}

kel_data_tree* tq_mod_regress::save_parameters() {
    kel_data_tree* root = tq_mod_gen::save_parameters();
    if (!root) return nullptr;
    const double numbers[] = {results_.coeff_a,    results_.coeff_b,    results_.average_x,  results_.average_y,
                              results_.variance_x, results_.variance_y, results_.correlation};
    static_assert(std::size(numbers) == std::size(tq_regress_keys));
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        if (!root->set_child_double(tq_regress_keys[k], numbers[k])) {
            kel_object::discard(root);
            return nullptr;
        }
    }
    return root;
}

// ---- data sheet

const void* tq_mod_regress::get_value(std::uint32_t row) { return sheet_value(row); }
