/*
 * Moves the potential panel's settings between the parameter tree and an editable form. load
 * starts from an empty form and sorts each list node into the data or the network rows; set_type
 * changes a row while keeping its coefficient and lock in step; failed_check judges the
 * coefficient texts, and apply parses them again and writes them to nodes found by name. apply
 * does not run the check itself and stores 0 for a coefficient it cannot read, so failed_check has
 * to come first.
 */
#include "modules/spatial/potential/potential_panel_model.h"

#include <cstdlib>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/symbol_library.h"

namespace {

constexpr std::int32_t locked_item = 2;  // simulation only, blocking

// An empty result means the number could not be formatted; load then shows an empty coefficient.
std::string grouped(double value) {
    kel_string text;
    if (!text.set_double_grouped(value)) return {};
    return text.to_utf8();
}

// Digits pair up with the high one first, in either case: "1aFF00" gives 26, 255, 0. A bad digit
// late in the text leaves rgb partly filled, so its content counts only after a true answer.
bool hex_colour(const std::string& text, std::uint8_t rgb[3]) {
    if (text.size() != 6) return false;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t v = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = text[std::size_t(i * 2 + j)];
            std::uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = std::uint32_t(c - 'A' + 10);
            else
                return false;
            v = v * 16 + d;
        }
        rgb[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// The ends are included and the gap around zero is refused: 0.1 and -10 pass, 0.05 and 0 do not. A
// NaN fails too, since comparisons with it are false.
bool coefficient_ok(const std::string& text) {
    double v = 0;
    return tq_panel_parse_double(text, v) && ((v >= 0.1 && v <= 10) || (v >= -10 && v <= -0.1));
}

// Children are numbered from 1. A null list gives null, which makes apply pass over its rows; a
// node without a string "dad_name" cannot match, and the first match wins.
kel_data_tree* node_named(kel_data_tree* list, const std::string& name) {
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
        kel_data_tree* node = list->child_at(i);
        const kel_data_tree* n = node ? kel_dt_typed_child(node, "dad_name", kel_dt_string) : nullptr;
        if (n && n->string_value() && n->string_value()->to_utf8() == name) return node;
    }
    return nullptr;
}

}  // namespace

void tq_agbef_panel_model::load(kel_data_tree& tree) {
    // A fresh form keeps the rows of an earlier load from piling up and restores the defaults for
    // keys the tree lacks.
    form = tq_agbef_form();
    if (const kel_data_tree* list = kel_dt_typed_child(&tree, "dad_info_list", kel_dt_untyped_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            const kel_data_tree* node = list->child_at(i);
            if (!node || !node->is_type(kel_dt_untyped_list)) continue;
            tq_agbef_row row;
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_name", kel_dt_string))
                if (const kel_string* text = n->string_value()) row.name = text->to_utf8();
            // A node without "dad_type" keeps 0 and so becomes a data row with the first item.
            std::int32_t type = 0;
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_type", kel_dt_integer)) type = n->get_integer();
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_coeff", kel_dt_double))
                row.coefficient = grouped(n->get_double());
            // Network types are stored 3 above their list position: 4 becomes item 1, and 5
            // becomes item 2, which is locked. A value outside 0 to 5 also lands among the
            // networks, with item 0; apply adds the 3 back, so a stored 9 is written as 3.
            const bool network = type < 0 || type > 2;
            row.type_item = network ? type - 3 : type;
            if (row.type_item < 0 || row.type_item > 2) row.type_item = 0;
            if (row.type_item == locked_item) {
                row.coefficient.clear();
                row.coefficient_locked = true;
            }
            if (network) {
                if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_symbol", kel_dt_string)) {
                    // A symbol takes precedence when the node holds both a symbol and a colour;
                    // apply tests them in the same order.
                    row.style = tq_agbef_style::symbol;
                    const kel_string* name = n->string_value();
                    kel_owned<kel_path> file = tq_symbol_library_find(folder_, name);
                    const char* path = file ? file->get_native_text() : nullptr;
                    // The path text belongs to file, so it is copied into the row while file is
                    // still alive.
                    row.style_text = path ? path : name ? name->to_utf8() : std::string();
                } else if (const kel_data_tree* c = kel_dt_typed_child(node, "dad_color", kel_dt_fill)) {
                    row.style = tq_agbef_style::colour;
                    const kel_gfill* fill = c->fill_value();
                    // Six digits and the terminator. The preset zeros stay when the node has no
                    // fill or the fill has no colour.
                    char hex[7] = "000000";
                    if (fill && fill->color) fill->color->hex_text(hex);
                    row.style_text = hex;
                }
                if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_size", kel_dt_integer))
                    row.size_item = n->get_integer() >= 0 && n->get_integer() <= 2 ? n->get_integer() : 0;
                form.networks.push_back(std::move(row));
            } else {
                form.data.push_back(std::move(row));
            }
        }
    }
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "prj_color", kel_dt_fill))
        if (const kel_gfill* fill = n->fill_value()) form.colour = fill->color;
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "action_ray_size", kel_dt_integer))
        form.action_ray = n->get_integer() >= 0 && n->get_integer() <= 2 ? n->get_integer() : 0;
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "calc_quick", kel_dt_boolean))
        form.quick = n->get_boolean() != 0;
}

void tq_agbef_panel_model::set_type(bool network, std::size_t row, std::int32_t item) {
    std::vector<tq_agbef_row>& rows = network ? form.networks : form.data;
    // A row or item out of range leaves the form as it was.
    if (row >= rows.size() || item < 0 || item > 2) return;
    tq_agbef_row& r = rows[row];
    r.type_item = item;
    r.coefficient_locked = item == locked_item;
    // Choosing the type a row already has also puts "1" back, dropping what was typed.
    r.coefficient = r.coefficient_locked ? std::string() : std::string("1");
}

const char* tq_agbef_panel_model::failed_check() const {
    // Data rows are checked before network rows. Locked rows are skipped because their text is
    // empty by design.
    for (const std::vector<tq_agbef_row>* rows : {&form.data, &form.networks})
        for (const tq_agbef_row& r : *rows)
            if (r.type_item != locked_item && !coefficient_ok(r.coefficient)) return "coeff_not_correct";
    return nullptr;
}

bool tq_agbef_panel_model::apply(kel_data_tree& tree) const {
    kel_data_tree* list = kel_dt_typed_child(&tree, "dad_info_list", kel_dt_untyped_list);
    // Once ok turns false it stays so, and the && chains skip the remaining writes even though the
    // loops run on.
    bool ok = true;
    for (const bool network : {false, true}) {
        for (const tq_agbef_row& r : network ? form.networks : form.data) {
            kel_data_tree* node = node_named(list, r.name);
            if (!node) continue;
            double coefficient = 0;
            // The reset to 0 also covers a failed parse, whatever the parser left in the variable.
            if (r.type_item == locked_item || !tq_panel_parse_double(r.coefficient, coefficient)) coefficient = 0;
            ok = ok && node->set_child_integer("dad_type", r.type_item + (network ? 3 : 0)) &&
                 node->set_child_double("dad_coeff", coefficient);
            if (!network) continue;
            // The node's own content picks the branch, not the row's style, so a node keeps the
            // kind of style it already has. Text that is not six hexadecimal digits leaves the
            // stored colour alone.
            if (kel_dt_typed_child(node, "dad_symbol", kel_dt_string)) {
                if (!r.style_text.empty()) {
                    const kel_string path(r.style_text.c_str());
                    // Undoes the lookup made by load: the row shows a full path, the tree keeps
                    // only a file name.
                    kel_owned<kel_string> name = tq_symbol_library_file_name(&path);
                    ok = ok && name && node->set_child_string("dad_symbol", name.get());
                }
            } else if (std::uint8_t rgb[3]; hex_colour(r.style_text, rgb)) {
                kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
                kel_data_tree* child = node->child_for("dad_color");
                ok = ok && fill && child;
                // The fill or the child may be null here, so neither is touched before ok has been
                // tested.
                if (ok) {
                    fill->set_color(kel_color_pool_get_rgb(rgb[0], rgb[1], rgb[2]));
                    ok = child->set_fill(fill.get());
                }
            }
            ok = ok && node->set_child_integer("dad_size", r.size_item);
        }
    }
    // With no colour chosen, a "prj_color" already in the tree is left untouched.
    if (form.colour) {
        kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
        kel_data_tree* child = tree.child_for("prj_color");
        ok = ok && fill && child;
        if (ok) {
            fill->set_color(form.colour);
            ok = child->set_fill(fill.get());
        }
    }
    return ok && tree.set_child_integer("action_ray_size", form.action_ray) &&
           tree.set_child_boolean("calc_quick", form.quick ? 1 : 0);
}
