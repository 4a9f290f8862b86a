/*
 * Turns an input's available values into statistics and hands them to a calculator as variables,
 * together with the values that change from one evaluation to the next. Values gathered at the
 * entities' positions go through compute into a plain record, which define_statistics stores under
 * keys formed in the constructor. The letter and its inverse are instead written straight into the
 * calculator's storage through remembered pointers. A failed construction clears valid_, and every
 * define function then gives false.
 */
#include "modules/operations/input_variables.h"

#include <new>

#include "base/text/charset_tables.h"
#include "base/text/messages.h"
#include "data/calc/calc.h"
#include "data/math/bw_info.h"

namespace {

// The catalogue keys of the suffixes, in the order of the name slots after
// the letter.
constexpr const char* variable_suffix_keys[] = {
    "calc_suffix_invert", "calc_suffix_min", "calc_suffix_max",       "calc_suffix_avg",
    "calc_suffix_med",    "calc_suffix_sum", "calc_suffix_quart_inf", "calc_suffix_quart_sup",
};

}  // namespace

// The values must not view this record's own sorted list, because the record is emptied before
// they are read.
bool tq_input_statistics::compute(std::span<const double> values, const kel_string* name) {
    *this = tq_input_statistics{};
    // Without value the record keeps its bounds: the minimum +1e30, the
    // maximum -1e30 (so L_N past the count is -2e30), the rest 0.
    minimum = 1e30;
    maximum = -1e30;
    if (values.empty()) return false;
    try {
        kel_owned<kel_bw_info> record = kel_make<kel_bw_info>();
        if (!record) return false;
        record->set_dad_name(name);
        record->reset(static_cast<std::uint32_t>(values.size()));
        if (!record->compute_box_plot(values)) return false;
        minimum = record->minimum();
        maximum = record->maximum();
        mean = record->average();
        sum = record->sum();
        median = record->median();
        lower_quartile = record->lower_quartile();
        upper_quartile = record->upper_quartile();
        const std::span<const double> s = record->sorted_values();
        // The span owns nothing and the record ends with this block, so the values are copied out.
        sorted.assign(s.begin(), s.end());
    } catch (const std::bad_alloc&) {
        *this = tq_input_statistics{};
        return false;
    }
    return true;
}

std::optional<double> tq_input_statistics::rank_value(const kel_string* threshold) const {
    std::uint32_t n = 0;
    if (!threshold || threshold->length() == 0 || !threshold->is_all_digits() || !threshold->parse_ulong(n) || n == 0)
        return std::nullopt;
    // With sorted values 2, 5, 9, the text "2" gives sorted[1], which is 5, and "4" lies past the
    // count and gives 2 * 9 = 18.
    if (n <= sorted.size()) return sorted[n - 1];
    return 2 * maximum;
}

tq_input_variables::tq_input_variables(std::uint32_t input) : input_(input) {
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        names_[slot] = kel_make<kel_string>();
        if (!names_[slot] || !names_[slot]->append_code_unit(letter_of(input), kel_charset_unicode)) {
            valid_ = false;
            return;
        }
        // Slot 0 is the bare letter, so suffixes are shifted by one: for input 2, slot_min (2)
        // takes variable_suffix_keys[1] and appends it to B.
        if (slot > 0 && !names_[slot]->append(kel_message_text(variable_suffix_keys[slot - 1]))) valid_ = false;
        if (!kel_calc::variable_key(names_[slot].get(), keys_[slot])) valid_ = false;
    }
    rank_name_ = kel_make<kel_string>();
    if (!rank_name_) valid_ = false;
}

// Pass only slot_letter or slot_inverse, since any other slot would share the inverse's pointer.
// Though const, this writes the mutable cache, so two threads must not use one object at the same
// time.
double* tq_input_variables::slot(kel_calc& calc, name_slot which) const {
    if (!valid_) return nullptr;
    if (slots_of_ != calc.serial()) {
        // Another calculator: its variables are found again, each when it
        // is first defined (a variable never defined is none).
        slots_of_ = calc.serial();
        letter_slot_ = inverse_slot_ = nullptr;
    }
    double*& stored = which == slot_letter ? letter_slot_ : inverse_slot_;
    // A null result is not remembered as found: the next call asks the calculator again.
    if (!stored) stored = calc.variable_slot(keys_[which].c_str());
    return stored;
}

bool tq_input_variables::define_value(kel_calc& calc, double value) const {
    double* stored = slot(calc, slot_letter);
    if (stored) *stored = value;
    return stored != nullptr;
}

bool tq_input_variables::define_inverse(kel_calc& calc, double value) const {
    double* stored = slot(calc, slot_inverse);
    if (stored) *stored = value;
    return stored != nullptr;
}

bool tq_input_variables::define_statistics(kel_calc& calc, const tq_input_statistics& statistics,
                                           const kel_string* threshold) const {
    if (!valid_) return false;
    const std::pair<name_slot, double> values[] = {
        {slot_min, statistics.minimum},
        {slot_max, statistics.maximum},
        {slot_avg, statistics.mean},
        {slot_med, statistics.median},
        {slot_sum, statistics.sum},
        {slot_quart_inf, statistics.lower_quartile},
        {slot_quart_sup, statistics.upper_quartile},
    };
    for (const auto& [slot, value] : values)
        if (!calc.store_variable(keys_[slot].c_str(), value)) return false;
    const std::optional<double> rank = statistics.rank_value(threshold);
    // A threshold that gives no rank is no failure, as the seven statistics are already stored.
    if (!rank) return true;
    // The threshold is not null here, since rank_value gave a number for it. Its text is appended
    // as written: input 2 with "4" makes B_4. The name depends on the threshold, so it has no key
    // formed in advance and is built anew on each call.
    if (!rank_name_->assign(names_[slot_letter].get()) || !rank_name_->append_code_unit('_', kel_charset_unicode) ||
        !rank_name_->append(threshold))
        return false;
    return calc.set_variable(rank_name_.get(), *rank);
}

void tq_available_at_entities(const tq_values_view& values, const tq_entities_view& entities,
                              std::vector<double>& out) {
    out.clear();
    // The range test comes first, so availability is asked only for positions the view contains.
    // Entities sharing a position each add its value, which then counts more than once in the
    // statistics.
    for (const tq_entity entity : entities)
        if (values.contains(entity.position) && values.is_available(entity.position))
            out.push_back(values[entity.position]);
}
