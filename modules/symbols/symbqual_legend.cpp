// The legend of the qualitative-symbol module: one element, by the input
// of the last run: "quant" (quantified), "qual" (qualitative) or "map" (a
// base map), with its keys in the order the page composition reads them.
//
// Each entry's symbol is the class's symbol as the map draws it, at unit
// size (the page composition sizes it). Class k's entry reads item k of
// each per-class list; the entries run over the classes every list
// describes (the shortest list bounds them), so lists of unequal length
// never pair the items of different classes.
//
// "quant": the classes from the highest down, labelled as
// prj/class_labels.h says (the number form of is_prec_auto; with the
// thresholds between the symbols, one text more than classes). "qual":
// the qualities in their order, named from user_qual. "map": one entry,
// the first class's symbol, named after the input module.
//
// Keys the legend rewrites: prj_user_string (automatic labels, missing
// labels completed in place), caption_height (automatic) and class_nb (one
// more with the thresholds between the symbols).
#include <algorithm>
#include <cstdint>

#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/class_labels.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/mod_symbqual.h"

namespace symbqual_legend {

namespace {

enum class element_kind { quant, qual, map };

// The element's keys in their order, with empty "symb_pos" and "strings".
kel_data_tree* add_element(tq_mod_symbqual& m, kel_data_tree* legend, element_kind kind) {
    const char* name = kind == element_kind::quant ? "quant" : kind == element_kind::qual ? "qual" : "map";
    kel_data_tree* element = tq_legend_add_element(legend, name);
    if (!element) return nullptr;
    const auto halign = static_cast<std::int32_t>(m.halign);
    kel_data_tree* colour = nullptr;
    bool ok = element->set_child_string("title", m.prj_title_string()) &&
              tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
              tq_tree_put_list(element, "strings", kel_dt_string_list) &&
              element->set_child_boolean("symb_auto_size", 1) && (colour = element->child_for("text_color")) &&
              colour->set_stroke(m.text_color()) && element->set_child_string("font", m.caption_font()) &&
              element->set_child_boolean("back_square", m.has_back_square) &&
              element->set_child_boolean("auto_height", m.caption_auto_height) &&
              element->set_child_double("height", m.caption_height) &&
              element->set_child_integer("space", static_cast<std::int32_t>(m.caption_space));
    if (ok && kind != element_kind::map) ok = element->set_child_integer("col_nb", m.col_nb);
    if (ok && kind == element_kind::quant) ok = element->set_child_boolean("invert_order", m.class_invert);
    ok = ok && element->set_child_boolean("right_pos", m.right_pos);
    if (ok && kind == element_kind::quant)
        ok = element->set_child_boolean("inset", m.caption_text == tq_class_label_form::between);
    if (ok && kind != element_kind::map) ok = element->set_child_integer("halign", halign != 0 ? halign : 1);
    return ok ? element : nullptr;
}

// The classes every per-class list describes.
std::uint32_t described_classes(const tq_mod_symbqual& m) {
    std::size_t n = m.symbols.size();
    for (const std::size_t size : {m.lib_symbols.size(), m.name_symbols.size(), m.path_symbols.size(),
                                   m.symb_texts.size(), m.symb_text_fonts.size()})
        n = std::min(n, size);
    n = std::min<std::size_t>(n, m.fill_list() ? m.fill_list()->count() : 0);
    return static_cast<std::uint32_t>(n);
}

bool add_symbol(tq_mod_symbqual& m, kel_data_tree* element, std::uint32_t k) {
    kel_vgroup* symbol = m.make_class_symbol(k);
    return symbol && tq_legend_add_symbol(element, m.legend_graphics(), symbol);
}

}  // namespace

}  // namespace symbqual_legend

void tq_mod_symbqual::build_legend() {
    using namespace symbqual_legend;
    clear_legend();
    if (prj_is_auto_strings) prj_user_string.clear();
    if (caption_auto_height && input_map())
        caption_height = std::max(input_map()->bounds.width(), input_map()->bounds.height()) * 1.7 / 100.0;
    // The classes before the thresholds between the symbols add a text.
    const std::uint32_t classes = std::min<std::uint32_t>(described_classes(*this), std::max(class_nb, 0));
    if (run_.quantified && caption_text == tq_class_label_form::between)
        tq_pad_between_labels(prj_is_auto_strings, class_nb, prj_user_string);

    const element_kind kind = run_.quantified    ? element_kind::quant
                              : run_.qualitative ? element_kind::qual
                                                 : element_kind::map;
    if (!run_.quantified && !run_.qualitative && !run_.base_map) return;
    kel_data_tree* element = add_element(*this, legend_tree(), kind);
    if (!element) return;

    if (kind == element_kind::quant) {
        tq_class_label_source source;
        source.form = caption_text;
        source.auto_strings = prj_is_auto_strings;
        source.digits_before = prj_precision_before;
        source.digits_after = prj_precision_after;
        source.thresholds = run_.thresholds;
        source.threshold_count = run_.threshold_count;
        // The last threshold closes the highest class, shown or not.
        const std::uint32_t highest = run_.threshold_count > 1 ? run_.threshold_count - 1 : classes;
        const tq_class_slots slots = tq_complete_class_labels(source, classes, prj_user_string, highest);
        for (std::uint32_t k = classes; k >= 1; --k)
            if (!add_symbol(*this, element, k)) return;
        (void)tq_legend_add_class_texts(element, source, slots, prj_user_string, is_prec_auto);
        return;
    }
    if (kind == element_kind::qual) {
        for (std::uint32_t k = 1; k <= classes; ++k)
            if (!add_symbol(*this, element, k) ||
                !tq_legend_add_quality_text(element, k, prj_is_auto_strings, class_nb, user_qual, prj_user_string))
                return;
        return;
    }
    // The base map: its first class, named after the input module.
    if (!add_symbol(*this, element, 1)) return;
    if (prj_is_auto_strings || prj_user_string.empty()) {
        tq_mod_gen* parent = nullptr;
        for (tq_mod_gen* p : parent_modules()) {
            parent = p;
            break;
        }
        kel_owned<kel_string> name = tq_copy_text(parent ? parent->get_name() : nullptr);
        if (!name || !tq_legend_add_text(element, name.get())) return;
        prj_user_string.push_back(std::move(name));
        return;
    }
    const kel_string empty;
    (void)tq_legend_add_text(element, prj_user_string.front() ? prj_user_string.front().get() : &empty);
}
