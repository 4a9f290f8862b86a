/*
 * Carries the free-operations panel's state between a working parameter tree and plain UTF-8
 * strings. Loading replaces the whole model and fills in defaults for absent keys; applying writes
 * the grid's thresholds, then the formula and the flag, and stops at the first failure.
 */
#include "modules/operations/calc/calc_panel_model.h"

#include "base/system/object.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

// A missing node and a node without a string both read as empty text.
std::string calc_panel_text(const kel_data_tree* node) {
    const kel_string* text = node ? node->string_value() : nullptr;
    return text ? text->to_utf8() : std::string();
}

// A string node's text as the module writes it.
kel_owned<kel_string> calc_panel_string(const std::string& utf8) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    // A null result stands for a failed allocation or conversion; apply tests it before using the
    // text.
    if (text && !text->set_utf8(utf8.c_str())) return nullptr;
    return text;
}

}  // namespace

void tq_calc_panel_model::load(const kel_data_tree& tree, std::vector<tq_input_entry> inputs) {
    entries = std::move(inputs);
    unavail_is_zero = false;
    if (const kel_data_tree* c = tree.find_child_typed("unavail_is_zero", kel_dt_boolean))
        unavail_is_zero = c->get_boolean() != 0;
    formula = calc_panel_text(tree.find_child_typed("formula", kel_dt_string));
    thresholds.clear();
    if (const kel_data_tree* list = tree.find_child_typed("thresholds", kel_dt_string_list))
        for (std::uint32_t i = 1; i <= list->child_count(); ++i)
            thresholds.push_back(calc_panel_text(list->child_at(i)));
    // The count comes from entries, which must therefore be set first: three inputs and no stored
    // threshold give "1", "1", "1".
    if (thresholds.empty()) thresholds.assign(entries.size(), "1");
}

bool tq_calc_panel_model::apply(kel_data_tree& tree, std::span<const std::string> grid_thresholds) const {
    kel_data_tree* list = tree.child_for("thresholds");
    bool ok = list && list->set_list_type(kel_dt_string_list);
    for (std::size_t i = 0; ok && i < grid_thresholds.size(); ++i) {
        kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
        kel_owned<kel_string> text = calc_panel_string(grid_thresholds[i]);
        ok = child && text && child->set_string(text.get()) && list->add_child(child.get());
        // The list owns the child once add_child has succeeded; until then the local owner frees
        // it.
        if (ok) (void)child.release();
    }
    kel_owned<kel_string> text = calc_panel_string(formula);
    return ok && text && tree.set_child_string("formula", text.get()) &&
           tree.set_child_boolean("unavail_is_zero", unavail_is_zero ? 1 : 0);
}
