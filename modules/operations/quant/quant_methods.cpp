// The entry point of the classification methods and the progress counter
// they share.
#include "modules/operations/quant/quant_methods.h"

#include <algorithm>

bool tq_quant_method_of(std::uint32_t code, tq_quant_method& method) {
    // On a refused code the method is left untouched, so the caller must test the result before
    // reading it.
    if (code < 801 || code > 807) return false;
    method = static_cast<tq_quant_method>(code);
    return true;
}

void tq_quant_progress::begin(std::uint32_t per_value, std::uint64_t values) {
    total_ = base_ + std::uint64_t(per_value) * values;
    if (total_ == 0) total_ = 1000000;
    done_ = 0;
    // No percentage is -1, so the call below reports 0 even when the object is used for a second
    // run.
    last_percent_ = -1;
    reported();
}

// A larger total with the same done_ lowers the percentage, so a report can go backwards: 90 of
// 100 steps is 90, and 50 more make it 60.
void tq_quant_progress::add_to_total(std::uint64_t steps) {
    total_ += steps;
    reported();
}

bool tq_quant_progress::step() { return steps(1); }

bool tq_quant_progress::steps(std::uint64_t count) {
    done_ += count;
    if (done_ >= look_again_at_) reported();
    // The stop request is polled on every call, whether or not the percentage was looked at.
    return !stop_requested();
}

void tq_quant_progress::complete() {
    done_ = total_;
    reported();
}

double tq_quant_progress::percent() const {
    if (total_ == 0) return 0;
    // The cap holds when more steps are counted than were announced.
    return std::min(100.0, double(done_) / double(total_) * 100.0);
}

void tq_quant_progress::reported() {
    const double p = percent();
    const int whole = static_cast<int>(p);
    if (whole != last_percent_) {
        last_percent_ = whole;
        report(p);
    }
    // With a total of 4500 the next look comes 22 steps later; below 200 the division gives 0 and
    // the next step looks again.
    look_again_at_ = done_ + std::max<std::uint64_t>(1, total_ / 200);
}

bool tq_quantize(std::span<const double> sorted, tq_quant_params& params, tq_quant_lists& lists,
                 tq_quant_progress& progress, tq_jenks_tables* jenks_tables) {
    if (sorted.empty() || params.class_nb == 0) return false;
    switch (params.method) {
        case tq_quant_method::custom:
            return tq_quantize_custom(sorted, params.class_nb, lists, progress);
        case tq_quant_method::equal_counts:
            return tq_quantize_equal_counts(sorted, params.class_nb, lists, progress);
        case tq_quant_method::equal_widths:
            return tq_quantize_equal_widths(sorted, params.class_nb, lists, progress);
        // Passed by reference: params.class_nb may come back changed, so the caller must size by
        // the value after the call.
        case tq_quant_method::recursive_averages:
            return tq_quantize_recursive_averages(sorted, params.class_nb, lists, progress);
        case tq_quant_method::standard_deviation:
            return tq_quantize_standard_deviation(sorted, params.class_nb, params.stddev_factor, false, lists,
                                                  progress);
        case tq_quant_method::standard_deviation_zero:
            return tq_quantize_standard_deviation(sorted, params.class_nb, params.stddev_factor, true, lists, progress);
        case tq_quant_method::jenks:
            return jenks_tables ? tq_quantize_jenks(sorted, params.class_nb, lists, progress, *jenks_tables)
                                : tq_quantize_jenks(sorted, params.class_nb, lists, progress);
    }
    // Reached when method holds a value outside the enumeration, which the cast of a stored code
    // can produce.
    return false;
}
