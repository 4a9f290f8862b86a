// The elevation module's class legend: one "quant" element, a swatch per
// fill from the highest class down, and the class texts.
//
// Texts. Every slot (a class, or in inset mode a bound: n + 1 of them) has
// a text before any is emitted: the user's text at that slot when the
// texts are not automatic and the user gave one there, else the text made
// from the quantified parent's thresholds (the legends' automatic form,
// legend_numbers.h, or the fixed form with the set precisions). A bound beyond the thresholds
// is empty. user_string ends with one text per slot, lowest first: those
// the user gave kept, the others completed at their own slots with the
// texts in the automatic form.
#include <algorithm>

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/elevation/mod_3d.h"

void tq_mod_3d::build_legend() {
    clear_legend();
    if (is_auto_strings) user_string_.clear();
    if (caption_auto_height && output_map)
        caption_height = std::max(output_map->bounds.width(), output_map->bounds.height()) * 1.7 / 100.0;

    const bool inset = caption_text == tq_class_label_form::between;
    if (inset) ++class_nb_;

    kel_data_tree* element = tq_legend_add_element(legend_tree(), "quant");
    kel_data_tree* colour = nullptr;
    const bool ok = element && element->set_child_string("title", title_.get()) &&
                    tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
                    tq_tree_put_list(element, "strings", kel_dt_string_list) &&
                    element->set_child_boolean("symb_auto_size", 1) && (colour = element->child_for("text_color")) &&
                    colour->set_stroke(text_color_.get()) && element->set_child_string("font", caption_font_.get()) &&
                    element->set_child_boolean("back_square", has_back_square) &&
                    element->set_child_boolean("auto_height", caption_auto_height) &&
                    element->set_child_double("height", caption_height) &&
                    element->set_child_integer("space", caption_space) &&
                    element->set_child_integer("col_nb", col_nb) &&
                    element->set_child_boolean("right_pos", right_pos) && element->set_child_boolean("inset", inset) &&
                    element->set_child_integer("halign", halign == tq_3d_halign::automatic
                                                             ? static_cast<std::int32_t>(tq_3d_halign::left)
                                                             : static_cast<std::int32_t>(halign));
    if (!ok) return;

    tq_mod_gen* quantified = quantified_parent();
    if (!quantified) return;
    const tq_values_view thresholds = quantified->results().values();
    const std::uint32_t fills = fills_->count();
    const std::uint32_t slots = inset ? fills + 1 : fills;

    // The text of threshold t (1-based), in the display or automatic form;
    // the automatic form rounds every bound alike, to the digits they need.
    const int digits = thresholds.filled() ? tq_legend_significant_digits({thresholds.data(), thresholds.size()})
                                           : tq_legend_most_digits;
    auto bound = [&](std::uint32_t t, bool display, kel_string& out) {
        out.clear();
        if (t < 1 || t > thresholds.size() || !thresholds.filled()) return true;
        const bool automatic = !display || is_prec_auto;
        return tq_legend_number_text(thresholds[t - 1], automatic, precision_before, precision_after, out,
                                     automatic ? digits : tq_legend_most_digits);
    };
    // The made text of a slot.
    auto made = [&](std::uint32_t slot, bool display) -> kel_owned<kel_string> {
        kel_owned<kel_string> text = kel_make<kel_string>();
        kel_string lower, upper;
        if (!text) return nullptr;
        if (inset) {
            if (!bound(slot, display, *text)) return nullptr;
            return text;
        }
        if (!bound(slot, display, lower) || !bound(slot + 1, display, upper) ||
            !class_text(&lower, &upper, slot == fills, *text))
            return nullptr;
        return text;
    };

    const std::uint32_t given =
        is_auto_strings ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(user_string_.size(), slots));
    std::vector<kel_owned<kel_string>> shown;
    try {
        shown.resize(slots);
        if (user_string_.size() < slots) user_string_.resize(slots);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::uint32_t slot = 1; slot <= slots; ++slot) {
        if (slot <= given && user_string_[slot - 1]) {
            shown[slot - 1] = tq_copy_text(user_string_[slot - 1].get());
        } else {
            shown[slot - 1] = made(slot, true);
            user_string_[slot - 1] = made(slot, false);
        }
        if (!shown[slot - 1]) return;
    }

    // The highest class first.
    const kel_gstroke& outline = *stroke_;
    for (std::uint32_t k = fills; k >= 1; --k) {
        kel_owned<kel_vrect> swatch = kel_make<kel_vrect>();
        if (!swatch) return;
        swatch->set_size_centred(caption_symb == tq_3d_swatch::square ? 1.0 : 2.0, 1.0);
        swatch->set_stroke_color(outline.color);
        swatch->set_thickness(0);
        if (outline.has_dash) swatch->set_dash(outline.desc_list);
        const kel_gfill* fill = tq_fill_at(fills_.get(), k);
        swatch->set_fill_color(fill ? fill->color : nullptr);
        if (!tq_legend_add_symbol(element, legend_graphics(), swatch.release())) return;
    }
    for (std::uint32_t slot = slots; slot >= 1; --slot)
        if (!tq_legend_add_text(element, shown[slot - 1].get())) return;
}
