// The legend of the proportional-symbol module: up to six elements of the
// legend tree, always in the order "prop", "prop_line", "quant",
// "quant_line", "qual", "qual_line", each made when its input is there and
// the run drew area symbols (the plain names) or line widths ("_line").
// Their symbols are added in another order: proportional bars, then
// proportional symbols, class bars, class symbols, quality bars, quality
// symbols.
//
// Proportional entries (with numeric input, and a reference R: the largest
// absolute value, or the user's value when it is not 0). Automatic values
// take n = prj_steps steps X from n down to 1, and on from -1 down to -n
// when the values have both signs: symbols by the area ratio
// W = q^(n - |X|), q = 0.25^(1 / (n - 1)) (values 1, 0.5, 0.25 of R for
// n = 3), bars by the linear ratio 0.25 + 0.75 (|X| - 1) / (n - 1); the
// value is +-W x T, T being R, or with values of both signs the largest
// magnitude of the step's sign (at most R): no step shows a value of a
// sign beyond those the map has, none of a sign it has none of. The values
// are rounded as legends round their numbers (legend_numbers.h) and each
// symbol is sized by the value it reads (side sqrt(|v / R|) x max_size,
// bars |v / R| x max_size). The magnitudes the legend shows are kept in
// user_values. Negative steps (or all values negative) take fill 2. User values are shown as given, sized by |v / R|.
// Beside a class input the proportional entries are grey: colour then tells the classes.
//
// Class entries list the fills from the highest class down; quality
// entries from the first fill. Label slots: one per class, or, with the
// thresholds between the symbols (form 23), one per threshold (n + 1),
// lowest first in prj_user_string. Automatic labels are copied there in
// the automatic number form; a user list shorter than the slots is
// completed at the missing slots with their computed labels, so each user
// label stays with its class, and no slot beyond the list is ever read. A
// class whose threshold is missing (more fills than classes) gets an
// empty label.
//
// Keys the legend rewrites: prj_user_string, user_values, caption_height
// (automatic), class_nb (one more with form 23), and for a map that drew
// line widths only, symbol_nb (wide rectangle), has_stroke (off),
// prj_delta (0), caption_pres (aligned) and empty_symb (off).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/class_labels.h"
#include "modules/area/prj/legend_numbers.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/mod_symb.h"

namespace symb_legend {

namespace {

const kel_color* grey() { return kel_color_pool_get_rgb(178, 178, 178); }

// A rectangle of that size about the origin, without style.
kel_owned<kel_vect_object> make_rectangle(double width, double height) {
    kel_owned<kel_vrect> rect = kel_make<kel_vrect>();
    if (!rect) return nullptr;
    rect->fit_into_box(kel_bounds({-width / 2, -height / 2, 0}, {width / 2, height / 2, 0}));
    return rect;
}

// The symbol's outline as the module draws it: the colour, width and dash
// of its stroke, or none.
void apply_stroke(const tq_mod_symb& m, kel_vect_object& symbol) {
    const kel_gstroke* stroke = m.stroke();
    if (m.has_stroke && stroke) {
        symbol.set_stroke_color(stroke->color);
        symbol.set_thickness(m.stroke_thickness);
        if (stroke->has_dash) symbol.set_dash(stroke->desc_list);
    } else {
        symbol.remove_stroke_color();
    }
}

void apply_fill(kel_vect_object& symbol, const kel_gfill* fill) {
    if (!fill) {
        symbol.remove_fill_color();
        return;
    }
    if (fill->has_hatch)
        symbol.set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
    symbol.set_fill_color(fill->color);
}

// A number as the legend writes it: the automatic form, or the fixed one
// with the digits of the keys; trimmed.
bool number_text(const tq_mod_symb& m, double value, bool automatic, kel_string& out) {
    return tq_legend_number_text(value, automatic, m.prj_precision_before, m.prj_precision_after, out);
}

// The element's keys in their order, with empty "symb_pos" and "strings".
enum class element_kind { prop, quant, qual };

kel_data_tree* add_element(tq_mod_symb& m, kel_data_tree* legend, const char* name, element_kind kind, bool lines) {
    kel_data_tree* element = tq_legend_add_element(legend, name);
    if (!element) return nullptr;
    const bool prop = kind == element_kind::prop;
    const auto halign = static_cast<std::int32_t>(m.halign);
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
              element->set_child_integer("space", static_cast<std::int32_t>(m.caption_space)) &&
              element->set_child_integer("col_nb", m.col_nb);
    if (ok && kind != element_kind::qual)
        ok = element->set_child_boolean("invert_order", prop ? m.prop_invert : m.class_invert);
    ok = ok && element->set_child_boolean("right_pos", m.right_pos);
    if (ok && prop) ok = element->set_child_integer("pres", lines ? 0 : static_cast<std::int32_t>(m.caption_pres));
    if (ok && kind == element_kind::quant)
        ok = element->set_child_boolean("inset", m.caption_text == tq_class_label_form::between);
    ok = ok && element->set_child_integer("halign", halign != 0 ? halign : prop ? 3 : 1);
    return ok ? element : nullptr;
}

// ---------------------------------------------------------------- proportional

struct prop_step {
    double ratio = 0;  // of the reference: v / R, v the value written
    double shown = 0;  // the value written
    bool negative = false;
};

// The steps of the proportional entries, for bars (linear ratios) or
// symbols (area ratios). Automatic steps reach, for each sign of values of
// both signs, as far as that sign's values go (a sign without values has
// none), and are rounded as the legend writes them, their ratios following
// the values written.
std::vector<prop_step> prop_steps(const tq_mod_symb& m, double reference, double vmin, double vmax, bool bars) {
    const bool mixed = vmin < 0 && vmax >= 0;
    const bool all_negative = vmin < 0 && vmax < 0;
    std::vector<prop_step> steps;
    const std::int32_t n = m.prj_steps;
    if (!m.is_auto_values) {
        for (std::int32_t i = 1; i <= n; ++i) {
            const double v = static_cast<std::size_t>(i) <= m.user_values.size()
                                 ? m.user_values[static_cast<std::size_t>(i - 1)]
                                 : 0;
            steps.push_back({v / reference, v, v < 0});
        }
        return steps;
    }
    const double q = n <= 1 ? 1.0 : std::pow(0.25, 1.0 / (n - 1));
    const tq_legend_scale_tops tops = tq_legend_sign_tops(vmin, vmax, reference);
    auto add = [&](std::int32_t x) {
        const double top = mixed ? (x > 0 ? tops.positive : tops.negative) : reference;
        if (top == 0) return;
        const std::int32_t a = std::abs(x);
        const double w = bars ? (n <= 1 ? 1.0 : 0.25 + 0.75 * (a - 1) / (n - 1)) : std::pow(q, n - a);
        const bool negative = x < 0 || all_negative;
        steps.push_back({0, negative ? -w * top : w * top, negative});
    };
    for (std::int32_t x = n; x >= 1; --x) add(x);
    if (mixed)
        for (std::int32_t x = -1; x >= -n; --x) add(x);
    std::vector<double> shown;
    for (const prop_step& step : steps) shown.push_back(step.shown);
    if (m.is_prec_auto) tq_legend_round(shown);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k].shown = shown[k];
        steps[k].ratio = shown[k] / reference;
    }
    return steps;
}

void build_prop_entries(tq_mod_symb& m, kel_data_tree* element, bool bars, bool classified) {
    const tq_symb_run& run = m.last_run();
    auto value_at = [&](std::int32_t position) {
        return run.values && position >= 1 && static_cast<std::uint32_t>(position) <= run.value_count
                   ? run.values[position - 1]
                   : 0.0;
    };
    const double vmin = value_at(run.min_position);
    const double vmax = value_at(run.max_position);
    const double reference = m.is_max_size ? std::max(std::fabs(vmin), std::fabs(vmax)) : m.value;
    if (reference == 0 || !std::isfinite(reference)) return;
    const double s0 = m.max_size;
    const kel_gfill* positive_fill = m.fill_at(1);
    const kel_gfill* negative_fill = m.fill_list() && m.fill_list()->count() > 1 ? m.fill_at(2) : positive_fill;
    // The values shown are kept by the symbols, else by the bars.
    const bool keep_values = m.is_auto_values && (!bars || !m.last_run().area_symbols);
    const bool text_symbol = m.symbol_nb == tq_symb_kind::text;

    for (const prop_step& step : prop_steps(m, reference, vmin, vmax, bars)) {
        if (keep_values) m.user_values.push_back(std::fabs(step.shown));
        const kel_gfill* fill = step.negative ? negative_fill : positive_fill;
        const kel_color* colour = classified ? grey() : fill ? fill->color : nullptr;
        kel_owned<kel_vect_object> symbol;
        if (bars) {
            if (!m.has_fill) continue;
            symbol = make_rectangle(std::fabs(step.ratio) * s0, 0.25 * s0);
            if (!symbol) return;
            symbol->set_thickness(0);
            symbol->set_fill_color(colour);
            symbol->set_stroke_color(colour);
        } else {
            if (!((m.has_fill && !m.empty_symb) || m.has_stroke)) continue;
            symbol.reset(m.symbol_template() ? m.symbol_template()->clone() : nullptr);
            if (!symbol) return;
            const double side = std::sqrt(std::fabs(step.ratio)) * s0;
            symbol->fit_size_centred(side, side);
            if (text_symbol) {
                symbol->set_stroke_color(colour);
                symbol->set_thickness(0);
                symbol->remove_fill_color();
            } else {
                apply_stroke(m, *symbol);
                if (!m.has_fill || m.empty_symb)
                    symbol->remove_fill_color();
                else if (classified)
                    symbol->set_fill_color(grey());
                else
                    apply_fill(*symbol, fill);
            }
        }
        kel_string text;
        if (!number_text(m, step.shown, m.is_prec_auto, text)) return;
        if (!tq_legend_add_symbol(element, m.legend_graphics(), symbol.release()) ||
            !tq_legend_add_text(element, &text))
            return;
    }
}

// ---------------------------------------------------------------- classes

// The legend symbol of fill k of a class or quality element.
kel_owned<kel_vect_object> class_symbol(const tq_mod_symb& m, const kel_gfill* fill, bool bars) {
    const auto shape = m.caption_symb;
    kel_owned<kel_vect_object> symbol;
    if (bars) {
        symbol = shape == tq_class_legend_symbol::square ? make_rectangle(1, 1) : make_rectangle(2, 1);
        if (!symbol) return nullptr;
        symbol->set_fill_color(fill->color);
        symbol->set_stroke_color(fill->color);
        symbol->set_thickness(0);
        return symbol;
    }
    if (shape == tq_class_legend_symbol::real)
        symbol.reset(m.symbol_template() ? m.symbol_template()->clone() : nullptr);
    else
        symbol = shape == tq_class_legend_symbol::square ? make_rectangle(1, 1) : make_rectangle(2, 1);
    if (!symbol) return nullptr;
    if (m.symbol_nb == tq_symb_kind::text && shape == tq_class_legend_symbol::real) {
        symbol->set_stroke_color(fill->color);
        symbol->set_thickness(0);
        symbol->remove_fill_color();
    } else {
        apply_stroke(m, *symbol);
        apply_fill(*symbol, fill);
    }
    return symbol;
}

// What the class labels are made of.
tq_class_label_source label_source(const tq_mod_symb& m) {
    tq_class_label_source source;
    source.form = m.caption_text;
    source.auto_strings = m.prj_is_auto_strings;
    source.digits_before = m.prj_precision_before;
    source.digits_after = m.prj_precision_after;
    source.thresholds = m.last_run().thresholds;
    source.threshold_count = m.last_run().threshold_count;
    return source;
}

void build_class_entries(tq_mod_symb& m, kel_data_tree* element, const tq_class_slots& slots, bool bars) {
    // "quant" writes its numbers in the fixed form, "quant_line" as the
    // keys say.
    const bool automatic = bars && m.is_prec_auto;
    for (std::uint32_t k = slots.classes; k >= 1; --k) {
        const kel_gfill* fill = m.fill_at(k);
        if (!fill || !tq_legend_add_symbol(element, m.legend_graphics(), class_symbol(m, fill, bars).release())) return;
    }
    (void)tq_legend_add_class_texts(element, label_source(m), slots, m.prj_user_string, automatic);
}

// ---------------------------------------------------------------- qualities

void build_quality_entries(tq_mod_symb& m, kel_data_tree* element, bool bars) {
    const std::uint32_t fills = m.fill_list() ? m.fill_list()->count() : 0;
    for (std::uint32_t k = 1; k <= fills; ++k) {
        const kel_gfill* fill = m.fill_at(k);
        if (!fill || !tq_legend_add_symbol(element, m.legend_graphics(), class_symbol(m, fill, bars).release()) ||
            !tq_legend_add_quality_text(element, k, m.prj_is_auto_strings, m.class_nb, m.user_qual, m.prj_user_string))
            return;
    }
}

}  // namespace

}  // namespace symb_legend

void tq_mod_symb::build_legend() {
    using namespace symb_legend;
    clear_legend();
    if (prj_is_auto_strings) prj_user_string.clear();
    if (is_auto_values) user_values.clear();
    if (caption_auto_height && input_map())
        caption_height = std::max(input_map()->bounds.width(), input_map()->bounds.height()) * 1.7 / 100.0;
    if (run_.quantified && caption_text == tq_class_label_form::between) {
        // One text more than classes: the top threshold.
        tq_pad_between_labels(prj_is_auto_strings, class_nb, prj_user_string);
    }
    if (run_.line_widths && !run_.area_symbols) {
        // Lines only: the legend shows bars.
        symbol_nb = tq_symb_kind::x_rect;
        has_stroke = false;
        prj_delta = kel_vector();
        caption_pres = tq_prop_legend_pres::aligned;
        empty_symb = false;
    }

    kel_data_tree* legend = legend_tree();
    const bool numeric = run_.numeric;
    const bool quantified = run_.quantified;
    const bool qualitative = run_.qualitative;
    const bool areas = run_.area_symbols;
    const bool lines = run_.line_widths;
    kel_data_tree* prop = nullptr;
    kel_data_tree* prop_line = nullptr;
    kel_data_tree* quant = nullptr;
    kel_data_tree* quant_line = nullptr;
    kel_data_tree* qual = nullptr;
    kel_data_tree* qual_line = nullptr;
    auto make = [&](bool wanted, kel_data_tree*& out, const char* name, element_kind kind, bool bars) {
        if (!wanted) return true;
        out = add_element(*this, legend, name, kind, bars);
        return out != nullptr;
    };
    if (!make(numeric && areas, prop, "prop", element_kind::prop, false) ||
        !make(numeric && lines, prop_line, "prop_line", element_kind::prop, true) ||
        !make(quantified && areas, quant, "quant", element_kind::quant, false) ||
        !make(quantified && lines, quant_line, "quant_line", element_kind::quant, true) ||
        !make(qualitative && areas, qual, "qual", element_kind::qual, false) ||
        !make(qualitative && lines, qual_line, "qual_line", element_kind::qual, true))
        return;

    // Entries only where a reference size exists.
    const bool sized = !numeric || is_max_size || value != 0;
    const bool classified = quantified || qualitative;
    if (numeric && (is_max_size || value != 0)) {
        if (prop_line) build_prop_entries(*this, prop_line, true, classified);
        if (prop) build_prop_entries(*this, prop, false, classified);
    }
    if (quantified && has_fill && sized) {
        const std::uint32_t fills = fill_list() ? fill_list()->count() : 0;
        const tq_class_slots slots = tq_complete_class_labels(label_source(*this), fills, prj_user_string);
        if (quant_line) build_class_entries(*this, quant_line, slots, true);
        if (quant) build_class_entries(*this, quant, slots, false);
    }
    if (qualitative && has_fill && sized) {
        if (qual_line) build_quality_entries(*this, qual_line, true);
        if (qual) build_quality_entries(*this, qual, false);
    }
}
