#include "modules/charts/chart_panel.h"

#include <string>
#include <vector>

void tq_chart_add_legend_rules(const tq_legend_member& m, tq_rule_book& book) {
    book.add("para_fixed_precision", {}, {m.prec_before, m.prec_after});
    book.add_inverse("para_choose_precision", "para_fixed_precision");
    book.add("para_caption_auto_height", {}, {m.height});
    book.add_inverse("para_caption_user_height", "para_caption_auto_height");
    std::vector<std::int32_t> values;
    for (std::int32_t k = 1; k <= tq_prop_value_count; ++k) values.push_back(tq_value_field_id(m, k));
    book.add_ids("para_auto_values", {}, values);
    for (std::int32_t n = 1; n <= tq_prop_value_count; ++n) {
        const std::string name = "para_show_val_to_" + std::to_string(n);
        book.add_ids(name.c_str(), {values.begin(), values.begin() + n}, {values.begin() + n, values.end()});
    }
    book.add("para_auto_strings", {}, {m.strings_grid});
    book.add_inverse("para_user_strings", "para_auto_strings");
    std::vector<std::int32_t> shown = {m.back_square, m.texts_page, m.font_page, m.sizes_page};
    for (const std::int32_t page : {m.prop_page, m.prop_values_page, m.elem_page, m.elem_texts_page})
        if (page) shown.push_back(page);
    book.add_ids("para_show_caption", shown);
    book.add_inverse("para_hide_caption", "para_show_caption");
}

std::int32_t tq_chart_spin_clamp(std::int32_t typed, std::int32_t low, std::int32_t high) {
    const auto value = static_cast<std::int32_t>(static_cast<std::uint16_t>(typed));
    if (value == 0 || value < low) return low;
    if (value > high) return high;
    return value;
}

std::int32_t tq_chart_page_of(const tq_chart_member& c, std::int32_t id) {
    const tq_legend_member& m = *c.legend;
    if (id == m.prop_title || id == m.prop_title_label) return m.texts_page;
    std::int32_t best = 0;
    for (const std::int32_t page :
         {c.param_page, c.colour_page, c.size_page, m.caption_page, m.texts_page, m.font_page, m.sizes_page,
          m.prop_page, m.prop_values_page, m.elem_page, m.elem_texts_page, m.presentation_page, m.classes_page})
        if (page && page <= id && page > best) best = page;
    return best;
}
