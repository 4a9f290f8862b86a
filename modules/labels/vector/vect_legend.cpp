// The vector arrows' legend: one "prop" element whose rows are sample
// arrows from (0, 0) along x, the longest first, each with its value. The
// head of a sample is fixed (twice the shaft, a tenth of the length)
// whatever the map's arrows use, so that the samples read alike. Automatic
// values are rounded as legends round their numbers (legend_numbers.h),
// each sample as long as an arrow of the value it reads.
#include <algorithm>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/class_labels.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/vector/mod_vect.h"

void tq_mod_vect::build_legend() {
    clear_legend();
    if (is_auto_values) user_values.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;

    kel_data_tree* element = tq_legend_add_element(legend_tree(), "prop");
    kel_data_tree* stroke = nullptr;
    const bool ok =
        element && element->set_child_string("title", title_.get()) &&
        tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
        tq_tree_put_list(element, "strings", kel_dt_string_list) && element->set_child_boolean("symb_auto_size", 0) &&
        (stroke = element->child_for("text_color")) && stroke->set_stroke(text_color_.get()) &&
        element->set_child_string("font", font_.get()) && element->set_child_boolean("back_square", back_square) &&
        element->set_child_boolean("auto_height", caption_auto_height) &&
        element->set_child_double("height", caption_height) && element->set_child_integer("space", caption_space) &&
        element->set_child_integer("col_nb", col_nb) && element->set_child_boolean("invert_order", prop_invert) &&
        element->set_child_boolean("right_pos", right_pos) &&
        element->set_child_integer("halign", halign != 0 ? halign : 3);
    if (!ok) return;

    const bool filled = has_fill && !empty_symb;
    if (!(filled || has_stroke) || !(is_max_size || value != 0)) return;
    double low = 0, largest = 0;
    // Without the matrix there is no largest value to measure against.
    if (!matrix_extremes(low, largest) && is_max_size) return;
    if (is_max_size && largest == 0) return;

    const auto add_row = [&](double length, double shown) {
        kel_varrow* arrow = kel_create<kel_varrow>();
        if (!arrow) return false;
        arrow->set_shape(kel_vector(0, 0), kel_vector(length, 0), 0, 1, 0, thickness, 2.0, 0.1);
        apply_stroke(*arrow);
        if (filled) apply_fill(*arrow);
        kel_string text;
        return tq_legend_add_symbol(element, legend_graphics(), arrow) &&
               tq_legend_number_text(shown, is_prec_auto, precision_before, precision_after, text) &&
               tq_legend_add_text(element, &text);
    };
    const int steps = prj_steps;
    const double reference = is_max_size ? largest : value;
    if (is_auto_values) {
        // The steps rounded as the legend writes them, each arrow as long as
        // an arrow of its written value.
        std::vector<double> shown;
        for (int k = steps - 1; k >= 0; --k)
            shown.push_back((steps == 1 ? 1.0 : 0.25 + 0.75 * k / (steps - 1)) * reference);
        if (is_prec_auto) tq_legend_round(shown);
        for (const double v : shown) {
            user_values.push_back(v);
            if (!add_row(v * max_size / reference, v)) return;
        }
        return;
    }
    for (int i = 1; i <= steps; ++i) {
        const double v = static_cast<std::size_t>(i) <= user_values.size() ? user_values[i - 1] : 0.0;
        if (!add_row(v * max_size / reference, v)) return;
    }
}
