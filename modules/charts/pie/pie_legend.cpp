// The legend of the pie modules: an element "prop" (proportional pies or
// Portions) and an element "elem", in that order.
//
// "prop": prj_steps grey discs (red, green and blue 178) with their
// values. Automatic values go down from the reference R (the largest
// absolute total, or for Portions the largest absolute value; the user's
// "value" when "is_max_size" is off) by the area ratio q = 0.25^(1/(n-1)):
// for n = 3 the values R, R/2 and R/4, rounded as legends round their
// numbers (legend_numbers.h) and sized from what they then read (diameters
// of about 1, 0.7071 and 0.5 x max_size); those values are kept in
// "user_values". User values are
// sized by sqrt(|v / R|). Its numbers are aligned on the decimal point
// unless the user chose another alignment.
//
// "elem": one disc of radius 0.5 (a three-quarter disc without
// "full_circle") per input, in the input's fill, with the user's text of
// that input or the input module's name; automatic texts are copied into
// "prj_user_string", and a user list shorter than the inputs is completed
// with the names of the inputs it lacks.
//
// No symbol is drawn without a reference (a failed run, or "is_max_size"
// off with "value" 0), and no proportional disc when it would be neither
// filled nor outlined.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/class_labels.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/charts/pie/mod_pie.h"

namespace pie_legend {

namespace {

// The element's keys in their order, with empty "symb_pos" and "strings".
kel_data_tree* add_element(tq_mod_pie& m, kel_data_tree* legend, bool prop) {
    kel_data_tree* element = tq_legend_add_element(legend, prop ? "prop" : "elem");
    if (!element) return nullptr;
    kel_data_tree* colour = nullptr;
    bool ok = element->set_child_string("title", prop ? m.prop_title() : m.prj_title_string()) &&
              tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
              tq_tree_put_list(element, "strings", kel_dt_string_list) &&
              element->set_child_boolean("symb_auto_size", prop ? 0 : 1) &&
              (colour = element->child_for("text_color")) && colour->set_stroke(m.text_color()) &&
              element->set_child_string("font", m.caption_font()) &&
              element->set_child_boolean("back_square", m.has_back_square) &&
              element->set_child_boolean("auto_height", m.caption_auto_height) &&
              element->set_child_double("height", m.caption_height) &&
              element->set_child_integer("space", m.caption_space) && element->set_child_integer("col_nb", m.col_nb) &&
              element->set_child_boolean("invert_order", prop ? m.prop_invert : m.class_invert) &&
              element->set_child_boolean("right_pos", m.right_pos);
    if (ok && prop) ok = element->set_child_integer("halign", m.halign != 0 ? m.halign : 3);
    return ok ? element : nullptr;
}

void apply_stroke(const tq_mod_pie& m, kel_vect_object& symbol) {
    if (!m.has_stroke || !m.stroke()) return;
    symbol.set_stroke_color(m.stroke()->color);
    symbol.set_thickness(0.0);
    if (m.stroke()->has_dash) symbol.set_dash(m.stroke()->desc_list);
}

// A disc of that diameter about the origin, between the two angles.
kel_owned<kel_varc> make_disc(double diameter, double end_angle) {
    kel_owned<kel_varc> arc = kel_make<kel_varc>();
    if (!arc || !arc->set_angles(0, end_angle)) return nullptr;
    arc->set_size_centred(diameter, diameter);
    return arc;
}

bool add_row(kel_data_tree* element, kel_vect_list* graphics, kel_owned<kel_varc> symbol, const kel_string* text) {
    return symbol && tq_legend_add_symbol(element, graphics, symbol.release()) && tq_legend_add_text(element, text);
}

bool add_prop_rows(tq_mod_pie& m, kel_data_tree* element) {
    const double ref = m.is_max_size ? m.reference_max() : m.value;
    const std::uint32_t n = m.prj_steps;
    kel_string text;
    auto row = [&](double diameter, double shown) {
        kel_owned<kel_varc> disc = make_disc(diameter, 360);
        if (!disc) return false;
        if (!m.empty_symb) disc->set_fill_color(kel_color_pool_get_rgb(178, 178, 178));
        apply_stroke(m, *disc);
        if (!tq_legend_number_text(shown, m.is_prec_auto, m.prj_precision_before, m.prj_precision_after, text))
            return false;
        return add_row(element, m.legend_graphics(), std::move(disc), &text);
    };
    if (m.is_auto_values) {
        // The steps rounded as the legend writes them, each disc the size of
        // a pie of its written value.
        const double q = n == 1 ? 1.0 : std::pow(0.25, 1.0 / (n - 1.0));
        std::vector<double> steps;
        try {
            for (std::uint32_t j = n; j >= 1; --j) steps.push_back(std::pow(q, static_cast<double>(n - j)) * ref);
            if (m.is_prec_auto) tq_legend_round(steps);
            for (const double v : steps) m.user_values.push_back(v);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (const double v : steps)
            if (!row(std::sqrt(std::fabs(v / ref)) * m.max_size, v)) return false;
        return true;
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
        const double v = i <= m.user_values.size() ? m.user_values[i - 1] : 0.0;
        if (!row(std::sqrt(std::fabs(v / ref)) * m.max_size, v)) return false;
    }
    return true;
}

bool add_input_rows(tq_mod_pie& m, kel_data_tree* element) {
    const auto& inputs = m.inputs();
    std::uint32_t k = 0;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(m.fill_list())) {
        if (k >= inputs.size()) break;
        kel_owned<kel_varc> disc = make_disc(1.0, m.full_circle ? 360 : 270);
        if (!disc) return false;
        disc->set_fill_color(fill->color);
        if (fill->has_hatch)
            disc->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
        apply_stroke(m, *disc);
        const kel_string* text = nullptr;
        if (!m.prj_is_auto_strings && k < m.prj_user_string.size() && m.prj_user_string[k]) {
            text = m.prj_user_string[k].get();
        } else {
            kel_owned<kel_string> name = tq_copy_text(inputs[k].module ? inputs[k].module->get_name() : nullptr);
            if (!name) return false;
            text = name.get();
            try {
                m.prj_user_string.push_back(std::move(name));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        if (!add_row(element, m.legend_graphics(), std::move(disc), text)) return false;
        ++k;
    }
    return true;
}

}  // namespace

}  // namespace pie_legend

void tq_mod_pie::build_legend() {
    using namespace pie_legend;
    clear_legend();
    kel_data_tree* legend = legend_tree();
    if (!legend || !legend_graphics()) return;
    if (prj_is_auto_strings) prj_user_string.clear();
    if (is_auto_values) user_values.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;

    const bool sized = equal_pies || proportionnal;
    const bool referenced = is_max_size || value != 0.0;
    if (sized) {
        kel_data_tree* prop = add_element(*this, legend, true);
        if (!prop) return;
        if (reference_max_ > 0 && referenced && (!empty_symb || has_stroke) && !add_prop_rows(*this, prop)) return;
    }
    kel_data_tree* elem = add_element(*this, legend, false);
    if (!elem) return;
    if (referenced) (void)add_input_rows(*this, elem);
}
