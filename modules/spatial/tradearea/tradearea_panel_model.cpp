/*
 * Moves the trade area settings between the parameter tree and a plain form, checks that form, and
 * turns the computed shares into a text table. Loading starts from defaults and overrides them
 * with what the tree holds; applying writes back only values that are readable and in range. The
 * check reports what apply would silently skip, so it belongs before apply. The export first
 * builds its lines in memory and then writes them in one call.
 */
#include "modules/spatial/tradearea/tradearea_panel_model.h"

#include "base/containers/list_view.h"
#include "base/io/text_lines.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/spatial/tradearea/mod_tradearea.h"

namespace {

// Everything but 1 and 2 counts as numeric, including a radio box without selection, which gives
// -1.
dg_data_type data_type_of_output(std::int32_t output) {
    return output == 1 ? dg_data_type::map : output == 2 ? dg_data_type::qualitative : dg_data_type::numeric;
}

// "id-name", the id alone, or "?" without id.
std::string export_label(const kel_vect_object* object) {
    const std::string id = object ? tq_spatial_id_key(*object) : std::string();
    // This exit also covers a null object, whose id is left empty, and so protects the get_name
    // call below.
    if (id.empty()) return "?";
    const kel_gname* name = object->get_name();
    const std::string text = name && name->text ? name->text->to_utf8() : std::string();
    return text.empty() ? id : id + "-" + text;
}

std::string export_number(const std::optional<double>& value) {
    return value ? tq_short_number(*value) : std::string("----");
}

}  // namespace

void tq_trade_form_load(const kel_data_tree& tree, const dg_mod_gen& module, tq_trade_form& form) {
    // Starting from a fresh form means a tree without a given entry yields its default, not a
    // value left from an earlier load.
    form = tq_trade_form();
    double radius = 50.0;
    double exponent = 2.0;
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "radius", kel_dt_double)) radius = c->get_double();
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "exponent", kel_dt_double)) exponent = c->get_double();
    form.radius = tq_short_number(radius);
    form.exponent = tq_short_number(exponent);
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "take_centroid", kel_dt_boolean))
        form.centroid = c->get_boolean() != 0;
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "distribute_data", kel_dt_boolean))
        form.distribute = c->get_boolean() != 0;
    // A stored number outside 0 to 3 is ignored and the form keeps 0, so the radio box gets a
    // selection it has.
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "output", kel_dt_integer))
        if (c->get_integer() >= 0 && c->get_integer() <= 3) form.output = c->get_integer();
    form.rows = tq_input_rows_of(module, tq_row_order::parents);
}

bool tq_trade_form_apply(const tq_trade_form& form, kel_data_tree& tree, dg_mod_gen& module) {
    tq_apply_input_rows(module, form.rows, tq_row_order::parents);
    bool ok = true;
    double v = 0;
    // The call stands before "&& ok" so that each value is still written after an earlier one
    // failed. Text that does not parse leaves the tree's old number in place.
    if (tq_panel_parse_double(form.radius, v)) ok = tree.set_child_double("radius", v) && ok;
    if (tq_panel_parse_double(form.exponent, v)) ok = tree.set_child_double("exponent", v) && ok;
    ok = tree.set_child_boolean("take_centroid", form.centroid ? 1 : 0) && ok;
    ok = tree.set_child_boolean("distribute_data", form.distribute ? 1 : 0) && ok;
    if (form.output >= 0 && form.output <= 3) ok = tree.set_child_integer("output", form.output) && ok;
    return ok;
}

std::vector<const char*> tq_trade_form_check(const tq_trade_form& form, const tq_mod_tradearea& module) {
    std::vector<const char*> failed;
    double v = 0;
    if (!tq_panel_parse_double(form.radius, v)) failed.push_back("radius_not_double");
    if (!tq_panel_parse_double(form.exponent, v)) failed.push_back("exponent_not_double");
    // Changing between outputs of one type is allowed even with children: a numeric module may go
    // from 0 to 3, but going to 1 fails while another module depends on it.
    if (data_type_of_output(form.output) != module.output_type() && !module.has_no_children())
        failed.push_back("output_not_leaf");
    return failed;
}

std::vector<std::string> tq_trade_export_lines(const tq_mod_tradearea& module) {
    std::vector<std::string> lines;
    if (!module.has_tables() || !module.pole_map()) return lines;
    const std::uint32_t poles = module.pole_count();
    // The header ends with a tab and the other rows do not: poles A and B give tab, A, tab, B,
    // tab, while a land row is its label, then a tab before each share.
    std::string line = "\t";
    for (const kel_vect_object* pole : kel_list_view<const kel_vect_object>(module.pole_map()))
        line += export_label(pole) + "\t";
    lines.push_back(std::move(line));
    // Counts along land_heads, the order in which entity_share is indexed, so both must advance
    // together.
    std::uint32_t e = 0;
    for (const kel_vect_object* entity : module.land_heads()) {
        line = export_label(entity);
        for (std::uint32_t k = 0; k < poles; ++k) line += "\t" + export_number(module.entity_share(e, k));
        lines.push_back(std::move(line));
        ++e;
    }
    // The string was moved from above, so it has to be cleared before it is appended to again.
    line.clear();
    for (std::uint32_t k = 0; k < poles; ++k) line += "\t" + export_number(module.pole_total(k));
    lines.push_back(std::move(line));
    return lines;
}

bool tq_trade_export(const tq_mod_tradearea& module, kel_path& path) {
    const std::vector<std::string> lines = tq_trade_export_lines(module);
    // An empty table stops here, before the path is touched.
    return !lines.empty() && kel_write_crlf_lines(path, lines, false);
}
