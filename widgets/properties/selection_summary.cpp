/*
 * Folds a selection, one object after another, into a state and a shared value for each attribute.
 * consider() is the entry: a text first updates the text states, then every object that is not a
 * picture updates the shape states, and finally one group is copied over the other. Because of
 * that copy, the next object is compared with what both kinds have shown so far. The two helper
 * templates hold the state changes; their callbacks compare with the kept value or record it.
 */
#include "widgets/properties/selection_summary.h"

#include "base/graphics/font_catalogue.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vtext.h"

namespace {

using state = kel_shared_state;

// One attribute: the first object records its value when it has one; later
// objects make the state mixed as soon as they differ.
template <class Same, class Record>
void update_single(kel_tristate& s, bool present, Same same, Record record) {
    // The widths 5, 5, 7 give one, one, mixed. Mixed is final: no branch below leads out of it.
    // The value is recorded only by the first object, so after a difference it still holds the
    // first one's and is not to be used.
    if (s.first) {
        s.first = false;
        s.state = present ? state::one : state::none;
        if (present) record();
        return;
    }
    if (present) {
        if ((s.state == state::one && !same()) || s.state == state::none) s.state = state::mixed;
    } else if (s.state == state::one) {
        s.state = state::mixed;
    }
}

// A presence and a value. An object without the attribute after objects
// that had it with different values leaves the fill's presence as it was
// (they all had a fill) but makes the thickness's mixed.
template <class Same, class Record>
void update_pair(kel_tristate& presence, kel_tristate& value, bool present, bool absent_mixes, Same same,
                 Record record) {
    // The two first markers are cleared together, so testing one is enough. Widths 1 and 2 leave
    // the presence at one and the value mixed; a third object without thickness then makes the
    // presence mixed too.
    if (value.first) {
        presence.first = value.first = false;
        presence.state = value.state = present ? state::one : state::none;
        if (present) record();
        return;
    }
    if (present) {
        if (value.state == state::one && !same())
            value.state = state::mixed;
        else if (value.state == state::none)
            presence.state = value.state = state::mixed;
    } else if (value.state == state::one) {
        presence.state = value.state = state::mixed;
    } else if (presence.state == state::one && value.state == state::mixed) {
        if (absent_mixes) presence.state = state::mixed;
    }
}

}  // namespace

kel_properties_summary::kel_properties_summary(double hatch_scale) : hatch_scale_(hatch_scale) {}

void kel_properties_summary::consider(const kel_vect_object* object) {
    if (!object || object->is_image()) return;
    if (object->is_text()) consider_text(object);
    consider_shape(object);
    if (object->is_text())
        cross_after_text();
    else
        cross_after_shape();
}

void kel_properties_summary::consider_text(const kel_vect_object* object) {
    const auto* text = static_cast<const kel_vtext*>(object);
    ++texts_seen;
    const kel_gfont* f = text->get_font();
    // A font without text, or one the lookup does not find, still counts as present but with a
    // null face. The dialog therefore tests the face as well as the state.
    kel_font_info* found = f && f->text ? kel_font_find(f->text) : nullptr;
    update_single(
        font, f != nullptr, [&] { return found == face; }, [&] { face = found; });
    const kel_gstroke_color* ink = text->get_stroke_color();
    // Colours are compared by address, here and in the other colour attributes: two separate
    // colour objects with equal components would count as different.
    update_single(
        text_colour, ink != nullptr, [&] { return ink->color == text_colour_value; },
        [&] { text_colour_value = ink->color; });
    const kel_gfill_color* back = text->get_fill_color();
    update_single(
        text_background, back != nullptr, [&] { return back->color == background_colour; },
        [&] { background_colour = back->color; });
    // A size of zero or less counts as having no size.
    const double s = text->get_size();
    update_single(
        text_size, s > 0, [&] { return s == size; }, [&] { size = s; });
}

void kel_properties_summary::consider_shape(const kel_vect_object* object) {
    if (object->is_arrow()) {
        // Only arrows touch the curve state, so other shapes in the selection do not make it
        // mixed.
        const double bend = static_cast<const kel_varrow*>(object)->bend;
        arrow_seen = true;
        update_single(
            curve, true, [&] { return bend == curve_value; }, [&] { curve_value = bend; });
    }
    const kel_gfill_color* fill = object->get_fill_color();
    update_pair(
        fill_presence, fill_value, fill != nullptr, false, [&] { return fill->color == fill_colour; },
        [&] { fill_colour = fill->color; });
    const kel_ghatch* h = object->get_hatch();
    update_single(
        hatch, h != nullptr, [&] { return h->equals(&hatch_value, hatch_scale_); },
        [&] { (void)hatch_value.assign(h); });
    const kel_gthickness* t = object->get_thickness();
    update_pair(
        thickness_presence, thickness_value, t != nullptr, true, [&] { return t->width == thickness; },
        [&] { thickness = t->width; });
    const kel_gstroke_color* ink = object->get_stroke_color();
    update_single(
        stroke, ink != nullptr, [&] { return ink->color == stroke_colour; }, [&] { stroke_colour = ink->color; });
}

void kel_properties_summary::cross_after_text() {
    // Whole states are copied, first markers included, replacing what consider_shape() has just
    // worked out for this text's stroke, fill and thickness. The hatch is not replaced.
    stroke = text_colour;
    if (stroke.state == state::one) stroke_colour = text_colour_value;
    fill_presence = fill_value = text_background;
    if (fill_value.state == state::one) fill_colour = background_colour;
    thickness_presence = thickness_value = text_size;
    if (thickness_value.state == state::one) thickness = size;
}

void kel_properties_summary::cross_after_shape() {
    text_background.state = fill_presence.state;
    if (text_background.state == state::one) background_colour = fill_colour;
    text_colour.state = thickness_presence.state;
    if (text_colour.state == state::one) text_colour_value = stroke_colour;
    text_size.state = thickness_value.state;
    if (text_size.state == state::one) size = thickness;
    // With the markers cleared, a text that follows shapes is compared with them instead of
    // starting afresh: a green-filled shape and then a text without background make the background
    // mixed.
    text_background.first = text_colour.first = text_size.first = false;
}
