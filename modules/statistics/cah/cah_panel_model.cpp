#include "modules/statistics/cah/cah_panel_model.h"

#include <algorithm>

#include "base/text/whole_number.h"
#include "base/tree/data_tree.h"
#include "modules/statistics/cah/cah_node.h"

namespace {

constexpr const char* criterion_keys[] = {"uid_tqcah_min", "uid_tqcah_max", "uid_tqcah_avg", "uid_tqcah_center",
                                          "uid_tqcah_delta"};

const kel_data_tree* child(const kel_data_tree* tree, const char* key, kel_dt_type type) {
    return tree ? kel_dt_typed_child(const_cast<kel_data_tree*>(tree), key, type) : nullptr;
}

}  // namespace

tq_cah_form tq_cah_read_form(const kel_data_tree* tree) {
    tq_cah_form form;
    if (const kel_data_tree* c = child(tree, "cah_type", kel_dt_integer))
        form.criterion_item = static_cast<int>(tq_cah_criterion_of(c->get_integer())) - 701;
    if (const kel_data_tree* c = child(tree, "center_matrix", kel_dt_boolean)) form.centre = c->get_boolean() != 0;
    if (const kel_data_tree* c = child(tree, "class_nb", kel_dt_integer))
        form.class_text = std::to_string(c->get_integer());
    if (const kel_data_tree* c = child(tree, "axis_nb", kel_dt_integer))
        form.axis_text = std::to_string(c->get_integer());
    if (const kel_data_tree* c = child(tree, "draw_nb", kel_dt_integer)) form.drawn_nodes = c->get_integer();
    if (const kel_data_tree* c = child(tree, "ind_nb", kel_dt_integer))
        form.individuals = static_cast<std::uint32_t>(std::max(0, c->get_integer()));
    if (const kel_data_tree* c = child(tree, "var_nb", kel_dt_integer))
        form.variables = static_cast<std::uint32_t>(std::max(0, c->get_integer()));
    if (const kel_data_tree* c = child(tree, "acp_dad", kel_dt_boolean))
        form.from_factor_analysis = c->get_boolean() != 0;
    return form;
}

bool tq_cah_write_form(kel_data_tree* tree, const tq_cah_form& form) {
    if (!tree) return false;
    const int item = std::clamp(form.criterion_item, 0, 4);
    if (!tree->set_child_integer("cah_type", 701 + item) ||
        !tree->set_child_boolean("center_matrix", form.centre ? 1 : 0))
        return false;
    const auto write_count = [tree](const char* key, const std::string& text) {
        std::uint32_t n = 0;
        if (!kel_parse_whole_ulong(text, n) || n > 0x7FFFFFFFu) return true;
        return tree->set_child_integer(key, static_cast<std::int32_t>(n));
    };
    return write_count("class_nb", form.class_text) && write_count("axis_nb", form.axis_text) &&
           write_count("draw_nb", form.drawn_text);
}

std::int32_t tq_cah_drawn_count(std::uint32_t individuals, std::int32_t draw_nb) {
    const std::int64_t all = 2 * std::int64_t(individuals) - 1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(all, draw_nb)));
}

const char* tq_cah_criterion_key(int item) { return criterion_keys[std::clamp(item, 0, 4)]; }
