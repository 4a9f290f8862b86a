// The variables a formula sees of one input of a formula module: the
// filter (modules/operations/filter/) and the free operations share them.
//
// Input n (1 for the first parent, in link order) is named by the letter
// whose code is 64 + n (A, B, C, ...). Its variables:
//
//   L                  the value of the entity (or pair) being evaluated
//   L_inv              matrix mode: the value of the reversed pair, 0 when
//                      it has none
//   L_min, L_max, L_avg, L_med, L_sum, L_quart_inf, L_quart_sup
//                      the statistics of the input's available values
//                      (kel_bw_info: minimum, maximum, mean, median, sum,
//                      lower and upper quartile)
//   L_N                the input's threshold text N (an unsigned decimal
//                      number, as the threshold list of the module holds
//                      it): the N-th smallest available value, or twice the
//                      maximum when N exceeds their count; no variable for
//                      0 or a text that is no such number
//
// The suffixes are the catalogue texts of "calc_suffix_invert",
// "calc_suffix_min", ... in the current language ("_inv", "_min", ...).
//
// Use: make the statistics once per compute from the available values of
// each input (tq_input_statistics::of), define them once with
// tq_input_variables::define_statistics, then per evaluation define the
// letter (define_value) and, in matrix mode, define_inverse. The names
// and the calculator's keys of them are formed once, when the
// tq_input_variables is made, so that defining a value is one look-up.
//
// Failures: of gives false when there is no value or memory runs out (the
// record then holds zeros and no sorted values); the define functions give
// false when the calculator cannot take a variable (memory), leaving the
// variables defined so far.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/object.h"
#include "base/text/string.h"
#include "engine/module/results_view.h"

class kel_calc;

// The statistics of one input's available values.
// The input's available values at the entities' map positions (what its
// statistics are made of), into `out`, which is emptied first.
void tq_available_at_entities(const tq_values_view& values, const tq_entities_view& entities, std::vector<double>& out);

struct tq_input_statistics {
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    double sum = 0;
    double median = 0;
    double lower_quartile = 0;
    double upper_quartile = 0;
    // The available values, ascending; its size is their count.
    std::vector<double> sorted;

    // The statistics of the values (every one counts) through kel_bw_info,
    // its data named `name` (may be null). False without value (the
    // minimum is then +1e30, the maximum -1e30, the rest 0), or when
    // memory runs out.
    [[nodiscard]] bool compute(std::span<const double> values, const kel_string* name);
    std::uint32_t count() const { return static_cast<std::uint32_t>(sorted.size()); }
    // The value of L_N for the threshold text: the N-th smallest value, or
    // twice the maximum past the count; none when the text is not an
    // unsigned decimal number, or is 0.
    std::optional<double> rank_value(const kel_string* threshold) const;
};

// The names of one input's variables, made once.
class tq_input_variables {
public:
    // Input n, from 1. valid() is false when memory ran out.
    explicit tq_input_variables(std::uint32_t input);

    bool valid() const { return valid_; }
    // The letter of input n (64 + n).
    static char32_t letter_of(std::uint32_t input) { return static_cast<char32_t>(64 + input); }
    const kel_string* letter() const { return names_[0].get(); }

    [[nodiscard]] bool define_value(kel_calc& calc, double value) const;
    [[nodiscard]] bool define_inverse(kel_calc& calc, double value) const;
    // The seven statistics, then L_N for the threshold text (null: none).
    [[nodiscard]] bool define_statistics(kel_calc& calc, const tq_input_statistics& statistics,
                                         const kel_string* threshold) const;

private:
    enum name_slot : std::uint8_t {
        slot_letter,
        slot_inverse,
        slot_min,
        slot_max,
        slot_avg,
        slot_med,
        slot_sum,
        slot_quart_inf,
        slot_quart_sup,
        slot_count,
    };
    std::uint32_t input_;
    bool valid_ = true;
    kel_owned<kel_string> names_[slot_count];
    // The calculator's keys of the names (kel_calc::variable_key).
    std::string keys_[slot_count];
    // Scratch for L_N.
    mutable kel_owned<kel_string> rank_name_;
    // Where the calculator last given keeps the letter and the inverse
    // (kel_calc::variable_slot), so that defining them row after row is a
    // store.
    mutable std::uint64_t slots_of_ = 0;  // the calculator's serial
    mutable double* letter_slot_ = nullptr;
    mutable double* inverse_slot_ = nullptr;
    [[nodiscard]] double* slot(kel_calc& calc, name_slot which) const;
};
