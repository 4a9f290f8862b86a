/*
 * Brings a class fill list to a wanted length and writes the label of one quantified class. The
 * list is cut or extended in place, and a flag set on the way decides whether its colours are
 * interpolated at the end. New fills and labels stay with a local owner until the list or the
 * caller takes them; an exit before that destroys them.
 */
#include "modules/area/prj/class_fills.h"

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "modules/area/prj/mod_prj.h"
#include "widgets/colour/fill_interpolation.h"

namespace {

const kel_color* ramp_colour(std::uint32_t j, std::uint32_t n) {
    // Needs j < n, as the subtraction is unsigned. Multiplying before dividing keeps the steps
    // even: n = 4 gives 247, 173, 99 and 25.
    const std::uint32_t lightness = n > 1 ? 222 * (n - 1 - j) / (n - 1) + 25 : 25;
    kel_color colour;
    colour.set_hsl(240, static_cast<std::uint8_t>(lightness), 255);
    return kel_color_pool_get_rgb(colour.red, colour.green, colour.blue);
}

// Appends the catalogue text of the key (nothing when it has none).
bool append_label_message(kel_string& target, const char* key) {
    const kel_string* text = kel_message_text(key);
    // A missing catalogue text counts as success. The code adds no spaces to the from-to label, so
    // those around the numbers have to come from these texts.
    return !text || text->length() == 0 || target.append(text);
}

}  // namespace

bool tq_adapt_fill_list(kel_list& fills, std::uint32_t n, tq_fill_completion completion, bool auto_palette) {
    bool interpolate = false;
    // Too many: without automatic palette the last ones go; with it the
    // last fill stays and those before it go.
    while (fills.count() > n) {
        kel_list_node* victim = fills.last_node();
        if (auto_palette) {
            if (fills.count() <= 1) break;
            // Cutting A B C D E to 3 drops D, then C, and leaves A B E; B is then recoloured to
            // lie between the two ends.
            victim = fills.previous_node(victim);
            interpolate = true;
        }
        kel_object::discard(kel_list_item<kel_gfill>(victim));
        fills.remove_node(victim);
    }

    // Too few.
    const std::uint32_t had = fills.count();
    const kel_gfill* last_before = had ? kel_list_view<kel_gfill>(&fills).last() : nullptr;
    const kel_color* repeated = last_before ? last_before->color : nullptr;
    for (std::uint32_t j = had; j < n; ++j) {
        kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
        if (!fill) break;
        if (completion == tq_fill_completion::class_colours) {
            fill->color = tq_mod_prj::default_class_colour(static_cast<std::int32_t>(j));
        } else if (!auto_palette || had == 0) {
            // j counts from the start of the list, so a list of 2 completed to 4 without automatic
            // palette gets the dark end of the ramp, 99 and 25.
            fill->color = ramp_colour(j, n);
        } else {
            fill->color = repeated;
            interpolate = true;
        }
        if (!fill->color) fill->color = kel_color_white;
        if (!fills.append(fill.get())) break;
        (void)fill.release();
    }

    // A single fill has nothing to blend with: cutting 3 fills to 1 answers false and keeps the
    // last colour.
    if (!interpolate || fills.count() <= 1) return false;
    kel_interpolate_fills(&fills);
    return true;
}

kel_string* tq_make_class_label(tq_class_label_form form, const kel_string* lower, const kel_string* upper, bool last) {
    kel_owned<kel_string> label = kel_make<kel_string>();
    if (!label || !lower || !upper) return nullptr;
    // An empty threshold text is skipped and does not fail the label.
    auto add = [&](const kel_string* s) { return s->length() == 0 || label->append(s); };
    auto add_text = [&](const char* t) { return label->append_text(t, kel_charset_win); };
    bool ok = true;
    switch (form) {
        case tq_class_label_form::brackets:
            ok = add_text("[ ") && add(lower) && add_text(" ; ") && add(upper) && add_text(last ? " ]" : " [");
            break;
        case tq_class_label_form::from_to:
            ok = append_label_message(*label, "symb_text_from") && add(lower) &&
                 append_label_message(*label, "symb_text_to") && add(upper);
            break;
        case tq_class_label_form::dash:
            ok = add(lower) && add_text(" - ") && add(upper);
            break;
        case tq_class_label_form::between:
            ok = add(upper);
            break;
    }
    return ok ? label.release() : nullptr;
}

void tq_discard_fills(kel_list* fills) {
    if (fills) kel_discard_items<kel_gfill>(fills);
}

bool tq_append_fill_copy(kel_list* fills, const kel_gfill& fill) {
    kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
    if (!copy || !copy->assign(&fill) || !fills || !fills->append(copy.get())) return false;
    (void)copy.release();
    return true;
}

kel_gfill* tq_fill_at(const kel_list* fills, std::uint32_t position) {
    return kel_list_view<kel_gfill>(fills).at(position);
}
