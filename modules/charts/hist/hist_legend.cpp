// The legend of the histogram module: "prop", grey bars of the reference
// value and of fractions of it (rounded as legend_numbers.h says), side by
// side, each exactly as long as a bar of its written value on the map; and "elem", one square per input in its fill
// with the input's name (or the user's text).
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/charts/hist/mod_hist.h"

kel_vect_object* tq_mod_hist::make_legend_rect(double w, double h, const kel_gfill* fill, bool grey) const {
    kel_owned<kel_vrect> rect = kel_make<kel_vrect>();
    if (!rect) return nullptr;
    rect->set_box(kel_bounds({-w / 2, -h / 2}, {w / 2, h / 2}));
    if (has_stroke) {
        rect->set_stroke_color(stroke_->color);
        rect->set_thickness(0.0);
        if (stroke_->has_dash) rect->set_dash(stroke_->desc_list);
    }
    if (grey) {
        rect->set_fill_color(kel_color_pool_get_rgb(178, 178, 178));
    } else if (fill) {
        rect->set_fill_color(fill->color);
        if (fill->has_hatch)
            rect->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
    }
    return rect.release();
}

void tq_mod_hist::build_legend() {
    clear_legend();
    if (auto_strings) user_strings_.clear();
    if (is_auto_values) user_values.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;

    // The keys both elements share, in their order up to "col_nb".
    auto common = [&](kel_data_tree* element, const kel_string* title, bool auto_size) {
        kel_data_tree* colour = nullptr;
        return element->set_child_string("title", title) &&
               tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
               tq_tree_put_list(element, "strings", kel_dt_string_list) &&
               element->set_child_boolean("symb_auto_size", auto_size) && (colour = element->child_for("text_color")) &&
               colour->set_stroke(text_color_.get()) && element->set_child_string("font", font_.get()) &&
               element->set_child_boolean("back_square", back_square) &&
               element->set_child_boolean("auto_height", caption_auto_height) &&
               element->set_child_double("height", caption_height) &&
               element->set_child_integer("space", caption_space) && element->set_child_integer("col_nb", col_nb);
    };
    kel_data_tree* prop = tq_legend_add_element(legend_tree(), "prop");
    if (!prop || !common(prop, prop_title_.get(), false) || !prop->set_child_boolean("right_pos", right_pos) ||
        !prop->set_child_integer("pres", 3) || !prop->set_child_integer("halign", halign == 0 ? 3 : halign))
        return;
    kel_data_tree* elem = tq_legend_add_element(legend_tree(), "elem");
    if (!elem || !common(elem, title_.get(), true) || !elem->set_child_boolean("invert_order", class_invert) ||
        !elem->set_child_boolean("right_pos", right_pos))
        return;

    // Proportional bars.
    const bool no_reference = !is_max_size && value == 0;
    if (!no_reference && !(empty_symb && !has_stroke)) {
        const double reference = is_max_size ? largest_ : value;
        const std::uint32_t s = prj_steps;
        auto add_bar = [&](double shown, double height) {
            kel_string text;
            return tq_legend_number_text(shown, is_prec_auto, precision_before, precision_after, text) &&
                   tq_legend_add_symbol(prop, legend_graphics(),
                                        make_legend_rect(width, height, nullptr, !empty_symb)) &&
                   tq_legend_add_text(prop, &text);
        };
        if (is_auto_values) {
            // The steps rounded as the legend writes them, each bar as long
            // as a bar of its written value.
            std::vector<double> steps;
            for (std::uint32_t j = s; j-- > 0;)
                steps.push_back((s == 1 ? 1.0 : double(j) * 0.75 / double(s - 1) + 0.25) * reference);
            if (is_prec_auto) tq_legend_round(steps);
            for (const double v : steps) {
                user_values.push_back(v);
                if (!add_bar(v, reference != 0 ? std::fabs(v / reference) * max_size : 0.0)) return;
            }
        } else {
            for (std::uint32_t i = 0; i < s; ++i) {
                const double u = i < user_values.size() ? user_values[i] : 0.0;
                // A negative value is shown as long as its size; its text
                // keeps the sign.
                const double height = reference != 0 ? std::fabs(u * max_size / reference) : 0.0;
                if (!add_bar(u, height)) return;
            }
        }
    }

    // Input squares.
    const std::size_t squares = std::min<std::size_t>(fills_->count(), inputs_.size());
    for (std::size_t k = 0; k < squares; ++k) {
        const kel_gfill* fill = tq_fill_at(fills_.get(), static_cast<std::uint32_t>(k + 1));
        if (!tq_legend_add_symbol(elem, legend_graphics(), make_legend_rect(1.0, 1.0, fill, false))) return;
        if (auto_strings || user_strings_.size() <= k) {
            const kel_string* name = inputs_[k].module->get_name();
            kel_owned<kel_string> copy = tq_copy_text(name);
            if (!copy || !tq_legend_add_text(elem, copy.get())) return;
            user_strings_.push_back(std::move(copy));
        } else {
            const kel_string empty;
            if (!tq_legend_add_text(elem, user_strings_[k] ? user_strings_[k].get() : &empty)) return;
        }
    }
}
