// The legend of the filling module: one swatch per fill with the label of
// its class, as a "quant" or "qual" element of the legend tree.
//
// Label slots. Quantified classes have one label per class (forms 20 to
// 22), or one per threshold with form 23, whose texts stand between the
// swatches (n + 1 texts for n swatches). The user labels hold the slots in
// ascending order; the legend lists them from the highest. A user label
// list that is shorter than the slots is completed at the missing slots
// themselves with their computed labels, so every label given by the user
// stays at its own class.
#include <algorithm>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"

bool tq_mod_fill::threshold_text(std::uint32_t index, bool display, kel_string& out) const {
    const double value = output_values && index < value_count ? output_values[index] : 0.0;
    const bool automatic = !display || is_prec_auto;
    // Every bound of the legend rounded alike, to the digits they need.
    const int digits =
        automatic && output_values ? tq_legend_significant_digits({output_values, value_count}) : tq_legend_most_digits;
    return tq_legend_number_text(value, automatic, precision_before, precision_after, out, digits);
}

kel_vect_object* tq_mod_fill::make_swatch(const kel_gfill* fill) const {
    const double width = caption_symb == tq_fill_swatch::wide ? 2.0 : 1.0;
    kel_owned<kel_vpoly> swatch = kel_make<kel_vpoly>();
    const double corners[] = {-width / 2, -0.5, -width / 2, 0.5, width / 2, 0.5, width / 2, -0.5, -width / 2, -0.5};
    if (!swatch || !swatch->add_points_xy(corners, 5)) return nullptr;
    if (has_stroke) {
        swatch->set_stroke_color(stroke_->color);
        swatch->set_thickness(thickness);
        if (stroke_->has_dash) swatch->set_dash(stroke_->desc_list);
    }
    if (fill->has_hatch)
        swatch->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
    swatch->set_fill_color(fill->color);
    return swatch.release();
}

void tq_mod_fill::build_quantified_rows(kel_data_tree* element) {
    const std::uint32_t fills = fills_->count();
    const bool between = caption_text == tq_fill_label_form::between;
    const std::uint32_t slots = between ? fills + 1 : fills;

    // The computed label of a slot (1-based): for the legend (display) or
    // for the user labels.
    auto computed = [&](std::uint32_t slot, bool display) -> kel_owned<kel_string> {
        kel_owned<kel_string> lower = kel_make<kel_string>();
        if (!lower || !threshold_text(slot - 1, display, *lower)) return nullptr;
        if (between) return lower;
        kel_string upper;
        if (!threshold_text(slot, display, upper)) return nullptr;
        return kel_owned<kel_string>(tq_make_class_label(caption_text, lower.get(), &upper, slot == fills));
    };

    // Slots beyond the user's labels (every slot, with automatic labels)
    // take their computed labels, at their own positions.
    const std::uint32_t given =
        auto_strings ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(user_labels_.size(), slots));
    if (user_labels_.size() < slots) user_labels_.resize(slots);
    for (std::uint32_t slot = given + 1; slot <= slots; ++slot) user_labels_[slot - 1] = computed(slot, false);

    // The highest class first.
    for (std::uint32_t k = fills; k >= 1; --k)
        if (!tq_legend_add_symbol(element, legend_graphics(), make_swatch(fill_at(k)))) return;
    for (std::uint32_t slot = slots; slot >= 1; --slot) {
        kel_owned<kel_string> own;
        const kel_string* text = nullptr;
        if (slot <= given && user_labels_[slot - 1]) {
            text = user_labels_[slot - 1].get();
        } else if (slot <= given) {
            own = kel_make<kel_string>();
            text = own.get();
        } else {
            own = computed(slot, true);
            text = own.get();
        }
        if (!text || !tq_legend_add_text(element, text)) return;
    }
}

void tq_mod_fill::build_qualitative_rows(kel_data_tree* element) {
    const std::uint32_t fills = fills_->count();
    for (std::uint32_t k = 1; k <= fills; ++k) {
        if (!tq_legend_add_symbol(element, legend_graphics(), make_swatch(fill_at(k)))) return;
        if (auto_strings || user_labels_.size() < k) {
            // A missing label is completed at the end of the list, which
            // is its own position as the rows go up.
            if (user_qual_.size() >= k) {
                const kel_string* name = user_qual_[k - 1].get();
                kel_owned<kel_string> copy = kel_make<kel_string>();
                if (!name || !copy || !copy->assign(name) || !tq_legend_add_text(element, name)) return;
                user_labels_.push_back(std::move(copy));
            }
        } else {
            const kel_string empty;
            const kel_string* label = user_labels_[k - 1] ? user_labels_[k - 1].get() : &empty;
            if (!tq_legend_add_text(element, label)) return;
        }
    }
}

void tq_mod_fill::build_legend() {
    clear_legend();
    if (auto_strings) user_labels_.clear();
    if (caption_auto_height && output_map)
        caption_height = 1.7 / 100.0 * std::max(output_map->bounds.width(), output_map->bounds.height());

    const bool quantified = input_kind_ == tq_fill_input::quantified;
    if (quantified && caption_text == tq_fill_label_form::between) {
        // One text more than swatches: the top threshold. A label list
        // made for the classes alone gets an empty one for it.
        ++class_nb_;
        if (!auto_strings && user_labels_.size() + 1 == static_cast<std::size_t>(class_nb_)) {
            if (kel_owned<kel_string> empty = kel_make<kel_string>()) user_labels_.push_back(std::move(empty));
        }
    }

    kel_data_tree* element = tq_legend_add_element(legend_tree(), quantified ? "quant" : "qual");
    if (!element) return;
    kel_data_tree* stroke = nullptr;
    bool ok = element->set_child_string("title", title_.get()) &&
              tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
              tq_tree_put_list(element, "strings", kel_dt_string_list) &&
              element->set_child_boolean("symb_auto_size", 1) && (stroke = element->child_for("text_color")) &&
              stroke->set_stroke(text_color_.get()) && element->set_child_string("font", font_.get()) &&
              element->set_child_boolean("back_square", back_square) &&
              element->set_child_boolean("auto_height", caption_auto_height) &&
              element->set_child_double("height", caption_height) &&
              element->set_child_integer("space", caption_space) && element->set_child_integer("col_nb", col_nb);
    if (ok && quantified) ok = element->set_child_boolean("invert_order", class_invert);
    ok = ok && element->set_child_boolean("right_pos", right_pos);
    if (ok && quantified) ok = element->set_child_boolean("inset", caption_text == tq_fill_label_form::between);
    ok = ok && element->set_child_integer("halign", halign == 0 ? 1 : halign);
    if (!ok) return;

    if (quantified)
        build_quantified_rows(element);
    else
        build_qualitative_rows(element);
}
