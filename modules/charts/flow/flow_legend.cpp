// The legend of the flow module: a "prop" element of arrow widths for the
// numeric matrix and a "quant" element of one arrow per class for the
// quantified one, in that order, with their arrows in the legend graphics.
//
// Proportional steps. With automatic values step i of s (s down to 1) is
// the value Q x R, Q = (i - 1) x 0.75 / (s - 1) + 0.25 (1 for a single
// step), R the largest magnitude, or the reference value; values of both
// signs add negative steps after the positive ones, and then each sign's
// steps run from that sign's own largest magnitude (at most R) instead of
// R, so the legend shows no value of a sign beyond those the matrix has
// (none of a sign it has none of). The values are rounded as legends round
// their numbers (legend_numbers.h), and each arrow is |v / R| x "max_size"
// wide for the value v it reads. Only the positive steps are kept as the
// user values. With
// the user's values, each value v is an arrow |v / R| x "max_size" wide.
// Beside classes the arrows are grey; otherwise they take the first fill,
// or the second for negative steps; a list of fewer fills than a step asks
// for gives grey. The arrows of positive steps point to the right, those of
// negative steps to the left: the map draws a negative flow from its
// destination to its origin, against the positive ones.
//
// Classes. One arrow 10 long and 5 wide per class, the highest first, with
// the labels of class_labels.h: computed from the thresholds, or the user's
// where given, each at its own class. Only classes that have both their
// thresholds are shown.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/class_labels.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/charts/flow/mod_flow.h"

namespace {

// A horizontal legend arrow over (0, 0) to (length, 0), straight, head
// twice the width over half the length, pointing to the right, or to the
// left when `reversed` (a negative flow, which the map draws from its
// destination to its origin).
kel_varrow* legend_arrow(double length, double width, bool reversed = false) {
    kel_varrow* arrow = kel_create<kel_varrow>();
    const kel_vector left(0, 0), right(length, 0);
    if (arrow) arrow->set_shape(reversed ? right : left, reversed ? left : right, 0, 1, 0, width, 2, 0.5);
    return arrow;
}

const kel_color* legend_grey() { return kel_color_pool_get_rgb(178, 178, 178); }

}  // namespace

bool tq_mod_flow::number_text(double v, bool display, kel_string& out) const {
    return tq_legend_number_text(v, !display || is_prec_auto, precision_before, precision_after, out);
}

bool tq_mod_flow::build_prop_rows(kel_data_tree* element) {
    if (!((has_fill && !empty_symb) || has_stroke) || !(is_max_size || value != 0)) return true;
    const bool mixed = min_cell_ < 0 && max_cell_ >= 0;
    const bool all_negative = max_cell_ < 0;
    const double reference = is_max_size ? magnitude_ : value;
    const int steps = prj_steps;
    const bool filled = has_fill && !empty_symb;
    const std::uint32_t fills = fills_->count();

    const auto add_row = [&](double width, double shown, bool negative, bool user) {
        // A negative step points the other way, as the map's negative flows.
        kel_varrow* arrow = legend_arrow(max_size, width, negative);
        if (!arrow) return false;
        apply_stroke(*arrow);
        if (filled) {
            // Beside classes, or without the fill the step asks for: grey.
            const kel_gfill* fill = nullptr;
            if (!has_classes_) {
                if (negative && fills >= 2)
                    fill = fill_at(2);
                else if (!negative && fills >= (user ? 2u : 1u))
                    fill = fill_at(1);
            }
            if (fill)
                apply_fill(*arrow, fill);
            else
                arrow->set_fill_color(legend_grey());
        }
        kel_string text;
        return tq_legend_add_symbol(element, legend_graphics(), arrow) && number_text(shown, true, text) &&
               tq_legend_add_text(element, &text);
    };

    if (is_auto_values) {
        // Each sign's scale reaches as far as the values of that sign go;
        // a sign that no value has shows none. The values are rounded as
        // the legend writes them, and each arrow is as wide as an arrow of
        // its written value.
        const tq_legend_scale_tops tops = tq_legend_sign_tops(min_cell_, max_cell_, reference);
        struct row {
            int step;
            double shown;
        };
        std::vector<row> rows;
        std::vector<double> shown;
        try {
            for (int i = steps; i >= (mixed ? -steps : 1); --i) {
                if (i == 0) continue;
                const double top = mixed ? (i > 0 ? tops.positive : tops.negative) : reference;
                if (top == 0) continue;
                const double q = steps == 1 ? 1.0 : (std::abs(i) - 1) * 0.75 / (steps - 1) + 0.25;
                rows.push_back({i, q * top * (i < 0 || all_negative ? -1 : 1)});
                shown.push_back(rows.back().shown);
            }
            if (is_prec_auto) tq_legend_round(shown);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const double v = shown[k];
                if (!add_row(std::fabs(v / reference) * max_size, v, rows[k].step < 0 || all_negative, false))
                    return false;
                if (rows[k].step > 0) user_values.push_back(std::fabs(v));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    for (int i = 1; i <= steps; ++i) {
        const double v = static_cast<std::size_t>(i) <= user_values.size() ? user_values[i - 1] : 0.0;
        if (!add_row(std::fabs(v / reference) * max_size, v, v < 0, true)) return false;
    }
    return true;
}

bool tq_mod_flow::build_quant_rows(kel_data_tree* element) {
    if (!has_fill || !(!has_numeric_ || is_max_size || value != 0)) return true;
    // A class needs both its thresholds: never more classes than they bound.
    const std::uint32_t bounded = threshold_count_ > 0 ? threshold_count_ - 1 : 0;
    const std::uint32_t classes = std::min<std::uint32_t>(fills_->count(), bounded);
    for (std::uint32_t k = classes; k >= 1; --k) {
        kel_varrow* arrow = legend_arrow(10, 5);
        if (!arrow) return false;
        apply_stroke(*arrow);
        apply_fill(*arrow, fill_at(k));
        if (!tq_legend_add_symbol(element, legend_graphics(), arrow)) return false;
    }
    tq_class_label_source source;
    source.form = caption_text;
    source.auto_strings = auto_strings;
    source.digits_before = precision_before;
    source.digits_after = precision_after;
    source.thresholds = thresholds_;
    source.threshold_count = threshold_count_;
    const tq_class_slots slots = tq_complete_class_labels(source, classes, user_labels_);
    return tq_legend_add_class_texts(element, source, slots, user_labels_, is_prec_auto);
}

void tq_mod_flow::build_legend() {
    clear_legend();
    if (auto_strings) user_labels_.clear();
    if (is_auto_values) user_values.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;
    const bool between = caption_text == tq_class_label_form::between;
    if (has_classes_ && between) tq_pad_between_labels(auto_strings, class_nb_, user_labels_);

    const auto add_element = [&](const char* kind, const kel_string* title, bool classes) -> kel_data_tree* {
        kel_data_tree* element = tq_legend_add_element(legend_tree(), kind);
        kel_data_tree* stroke = nullptr;
        const bool ok =
            element && element->set_child_string("title", title) &&
            tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
            tq_tree_put_list(element, "strings", kel_dt_string_list) &&
            element->set_child_boolean("symb_auto_size", classes) && (stroke = element->child_for("text_color")) &&
            stroke->set_stroke(text_color_.get()) && element->set_child_string("font", font_.get()) &&
            element->set_child_boolean("back_square", back_square) &&
            element->set_child_boolean("auto_height", caption_auto_height) &&
            element->set_child_double("height", caption_height) && element->set_child_integer("space", caption_space) &&
            element->set_child_integer("col_nb", col_nb) &&
            element->set_child_boolean("invert_order", classes ? class_invert : prop_invert) &&
            element->set_child_boolean("right_pos", right_pos) &&
            (!classes || element->set_child_boolean("inset", between)) &&
            element->set_child_integer("halign", halign != 0 ? halign
                                                 : classes   ? 1
                                                             : 3);
        return ok ? element : nullptr;
    };
    kel_data_tree* prop = has_numeric_ ? add_element("prop", prop_title_.get(), false) : nullptr;
    kel_data_tree* quant = has_classes_ ? add_element("quant", title_.get(), true) : nullptr;
    if (prop && !build_prop_rows(prop)) return;
    if (quant) (void)build_quant_rows(quant);
}
