/*
 * Carries the colouring parameters from a tree into a plain form and back, and builds the
 * statistics text. No state is kept between calls: the form holds it all. The check and the write
 * parse the colour number with the same function, so the two agree on what counts as a number.
 */
#include "modules/operations/color/color_panel_model.h"

#include <algorithm>
#include <cstdint>

#include "base/system/object.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/operations/quant/quant_form.h"

namespace {

// A catalogue text formatted with one number, in UTF-8.
std::string formatted(const char* key, std::int32_t number) {
    // A format that fails gives an empty piece, and the rest of the statistics is still built.
    kel_string out;
    if (!format(&out, kel_message_text(key), number)) return std::string();
    return out.to_utf8();
}

}  // namespace

std::string tq_color_statistics_text(const kel_data_tree* colour_tree) {
    std::string text;
    if (!colour_tree) return text;
    std::int32_t colour = 0;
    for (std::uint32_t i = 1; i <= colour_tree->child_count(); ++i) {
        const kel_data_tree* node = colour_tree->child_at(i);
        // Other nodes are passed over before the counter moves, so the children "color", "x",
        // "color" give colours 1 and 2.
        if (!kel_dt_named(node, "color")) continue;
        ++colour;
        const std::int32_t count = node->get_child_integer("col_elem_nb");
        const std::int32_t share = node->get_child_integer("col_percent");
        text += formatted("col_id", colour);
        if (count > 0)
            text += formatted(kel_count_key(count, "col_elem", "col_elems"), count);
        else
            text += kel_message_utf8("col_no_elem");
        text += formatted("col_percent", share);
    }
    return text;
}

void tq_color_form_load(const kel_data_tree& tree, bool run_succeeded, tq_color_form& form) {
    // A missing or differently typed "col_nb" leaves the form's text as it was, whereas a missing
    // "one_point" clears the flag.
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "col_nb", kel_dt_integer)) {
        kel_string text;
        (void)text.set_ulong(static_cast<std::uint32_t>(c->get_integer()));
        form.colour_text = text.to_utf8();
    }
    const kel_data_tree* one_point = kel_dt_typed_child(&tree, "one_point", kel_dt_boolean);
    form.one_point = one_point && one_point->get_boolean() != 0;
    if (run_succeeded) form.statistics = tq_color_statistics_text(tree.find_child_named("color_tree"));
}

bool tq_color_form_apply(const tq_color_form& form, kel_data_tree& tree) {
    bool ok = tree.set_child_boolean("one_point", form.one_point ? 1 : 0);
    std::uint32_t n = 0;
    // The tree's integer is signed, so larger numbers are capped: 3000000000 is stored as
    // 2147483647, where a bare cast would turn negative. The write stands before "&& ok" so that
    // it is tried even when "one_point" failed.
    if (tq_parse_whole_ulong(form.colour_text, n))
        ok = tree.set_child_integer("col_nb", static_cast<std::int32_t>(std::min<std::uint32_t>(n, INT32_MAX))) && ok;
    return ok;
}

const char* tq_color_form_problem(const tq_color_form& form) {
    std::uint32_t n = 0;
    return tq_parse_whole_ulong(form.colour_text, n) ? nullptr : "col_nb_not_integer";
}
