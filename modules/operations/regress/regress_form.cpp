/*
 * Turns the module's parameter tree into result numbers and those into display text, and works out
 * row labels and the chart's width, all without touching a window.
 */
#include "modules/operations/regress/regress_form.h"

#include <algorithm>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

// A number that cannot be formatted gives an empty string, so its label still appears.
std::string short_form(double value) {
    kel_string text;
    if (!text.set_double(value)) return {};
    return text.to_utf8();
}

std::string catalogue(const char* key) {
    const kel_string* text = kel_message_text(key);
    return text ? text->to_utf8() : std::string();
}

}  // namespace

tq_regress_results tq_regress_read_results(const kel_data_tree& tree) {
    tq_regress_results r;
    // This order must match tq_regress_keys entry by entry; the assertion below compares only the
    // lengths, so two swapped entries would still compile.
    double* fields[] = {&r.coeff_a,    &r.coeff_b,    &r.average_x,  &r.average_y,
                        &r.variance_x, &r.variance_y, &r.correlation};
    static_assert(std::size(fields) == std::size(tq_regress_keys));
    for (std::size_t k = 0; k < std::size(fields); ++k)
        if (kel_data_tree* node = kel_dt_typed_child(&tree, tq_regress_keys[k], kel_dt_double))
            *fields[k] = node->get_double();
    return r;
}

std::string tq_regress_result_text(const tq_regress_results& r) {
    std::string text = "Y=aX+b \n  a=" + short_form(r.coeff_a) + "\n  b=" + short_form(r.coeff_b);
    text += catalogue("corr") + short_form(r.correlation);
    text += catalogue("avg_x") + short_form(r.average_x);
    text += catalogue("avg_y") + short_form(r.average_y);
    text += catalogue("var_x") + short_form(r.variance_x);
    text += catalogue("var_y") + short_form(r.variance_y);
    return text;
}

std::string tq_regress_row_label(std::size_t position, std::string_view name) {
    std::string label = position <= 1 ? "X : " : "Y : ";
    label += name;
    return label;
}

// A width of 500 gives 500 - 1040 / 5 = 292. A width of 10 gives 10 - 12 = -2, which is raised to
// 1.
int tq_regress_chart_side(int panel_width) { return std::max(1, panel_width - (2 * panel_width + 40) / 5); }
