#include "modules/operations/filter/mod_filter.h"

#include <utility>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

constexpr std::array<const char*, tq_filter_operator_count> operator_symbols = {
    " ", "=", "#", "<", "<=", ">", ">=", "[]", "][", "(", ")",
};

}  // namespace

const char* tq_filter_operator_symbol(tq_filter_operator op) {
    const auto index = static_cast<std::size_t>(op);
    return index < operator_symbols.size() ? operator_symbols[index] : " ";
}

std::optional<tq_filter_operator> tq_filter_operator_of(std::string_view symbol) {
    for (std::size_t i = 0; i < operator_symbols.size(); ++i)
        if (symbol == operator_symbols[i]) return static_cast<tq_filter_operator>(i);
    return std::nullopt;
}

tq_mod_filter::tq_mod_filter(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::filter);
    map_owned = true;
    values_owned = true;
    matrix_owned = true;
    classes_owned = true;
    texts_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::text);
    bind_displayer(nullptr, true);
    if (!set_name(kel_message_text("mod_filter_key"))) valid = false;
}

tq_mod_filter::~tq_mod_filter() = default;

void tq_mod_filter::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    for (const dg_data_type type : {dg_data_type::numeric, dg_data_type::text, dg_data_type::map,
                                    dg_data_type::qualitative, dg_data_type::numeric_matrix})
        set_port_counts(type, 0, dg_unlimited);
    set_input_totals(1, dg_max_parents);
}

bool tq_mod_filter::accepts_parent(dg_mod_gen* candidate) { return tq_mod_gen::accepts_parent(candidate); }

bool tq_mod_filter::compute() {
    clear_results();
    if (filter_num_ && work_on_matrix_) return compute_formula_matrix();
    if (filter_num_) return compute_formula_data();
    return compute_conditions();
}

void tq_mod_filter::clear_results() { tq_mod_gen::clear_results(); }

kel_data_tree* tq_mod_filter::save_parameters() { return tq_mod_gen::save_parameters(); }

bool tq_mod_filter::load_parameters(kel_data_tree* tree) { return tree && tq_mod_gen::load_parameters(tree); }

bool tq_mod_filter::compute_conditions() { return false; }
bool tq_mod_filter::compute_formula_data() { return false; }
bool tq_mod_filter::compute_formula_matrix() { return false; }

tq_filter_id_set tq_mod_filter::select_by_condition(std::uint16_t, tq_filter_operator, const tq_filter_key&,
                                                    const tq_filter_key&) const {
    return {};
}

void tq_mod_filter::pad_thresholds() {}

tq_filter_mode tq_mod_filter::mode() const {
    if (!filter_num_) return tq_filter_mode::conditions;
    return work_on_matrix_ ? tq_filter_mode::formula_matrix : tq_filter_mode::formula_data;
}

void tq_mod_filter::set_filter(bool numeric, bool on_matrix) {
    (void)numeric;
    (void)on_matrix;
}

void tq_mod_filter::set_output_map(bool on) { output_map_ = on; }

void tq_mod_filter::set_formula(std::string_view text) { formula_ = std::string(text); }

void tq_mod_filter::set_condition(std::size_t index, tq_filter_condition condition) {
    if (index < conditions_.size()) conditions_[index] = std::move(condition);
}

void tq_mod_filter::set_types_for(dg_data_type) {}
void tq_mod_filter::set_numeric_ports(bool) {}
void tq_mod_filter::keep_input_type(dg_data_type) {}
bool tq_mod_filter::index_inputs(bool&) { return false; }

tq_filter_key tq_filter_normalise(std::string_view) { return {}; }
tq_filter_key tq_filter_normalise(const kel_string*) { return {}; }
bool tq_filter_key_selected(tq_filter_operator, const tq_filter_key&, const tq_filter_key&, const tq_filter_key&) {
    return false;
}
