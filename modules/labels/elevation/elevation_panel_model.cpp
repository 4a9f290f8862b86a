/*
 * Keeps the values of the elevation panel and the enabled state of its controls, moving them
 * between a parameter tree and plain fields. load must come first: it keeps the tree, fills the
 * fields, then applies named rules from the rule book filled at construction. Event methods expect
 * the control's new value to be in the fields already and bring the rules, the shown flags and the
 * strip in line with it. apply writes the fields back to the same tree and does not call validate,
 * so a caller that wants bad input reported must run the checks itself.
 */
#include "modules/labels/elevation/elevation_panel_model.h"

#include <algorithm>

#include "base/containers/list_view.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

namespace elevation_panel_model {

namespace {

// The fill of a "fill" key; null when absent.
const kel_gfill* read_fill(kel_data_tree* tree, const char* key) {
    // A null tree counts as an absent key, and the typed lookup is meant to keep a child of
    // another kind from being read as a fill.
    kel_data_tree* node = tree ? kel_dt_typed_child(tree, key, kel_dt_fill) : nullptr;
    return node ? node->fill_value() : nullptr;
}

// A plain fill of that colour into the key (no colour leaves it).
void write_fill_colour(kel_data_tree* tree, const char* key, const kel_color* colour) {
    if (!colour) return;
    // The fill is built before the key is asked for, so a failed build leaves the tree as it was.
    kel_owned<kel_gfill> fill = tq_plain_fill(colour);
    kel_data_tree* node = fill ? tree->child_for(key) : nullptr;
    if (node) (void)node->set_fill(fill.get());
}

// The text is parsed into a local first and the key is set only on success. Text that is no number
// therefore keeps the stored value instead of writing the 0 that value starts with.
void write_double(kel_data_tree* tree, const char* key, const std::string& text) {
    double value = 0;
    if (tq_panel_parse_double(text, value)) (void)tree->set_child_double(key, value);
}

void write_integer(kel_data_tree* tree, const char* key, const std::string& text) {
    std::int32_t value = 0;
    if (tq_panel_parse_long(text, value)) (void)tree->set_child_integer(key, value);
}

// The text changes only when the key reads as a number, so an absent key leaves what the field
// showed before.
void read_number(kel_data_tree* tree, const char* key, std::string& text) {
    double value = 0;
    if (tq_read_double(tree, key, value)) text = tq_short_number(value);
}

}  // namespace

}  // namespace elevation_panel_model

using namespace elevation_panel_model;

// The control states are handed the address of this object's own rule book, which is one reason
// the model must not be copied. The rules must be registered before load or an event names one.
tq_3d_panel_model::tq_3d_panel_model(std::uint32_t seed) : seed_(seed) {
    controls.set_book(&rules);
    register_rules();
}

// In each rule the first list holds the controls to enable and the second those to disable; an
// inverse swaps the two. For example para_auto_height disables tq3d_height, so para_user_height
// enables it. A name applied elsewhere in the model has to be registered here with the same
// spelling.
void tq_3d_panel_model::register_rules() {
    rules.add("para_auto_height", {}, {tq3d_height});
    rules.add_inverse("para_user_height", "para_auto_height");
    rules.add("para_auto_ray", {}, {tq3d_ray});
    rules.add_inverse("para_user_ray", "para_auto_ray");
    // This enables the label height and the back colour along with the rest, so the rules for
    // automatic height and transparency must be applied after it to disable them again.
    rules.add("para_show_label", {tq3d_label_font_button, tq3d_label_sample, tq3d_label_auto_height, tq3d_label_height,
                                  tq3d_label_colour, tq3d_label_transparent, tq3d_label_back_colour});
    rules.add_inverse("para_hide_label", "para_show_label");
    // Unlike para_hide_label this also disables the tq3d_has_label check box itself, for a tree
    // whose has_square is false.
    rules.add("para_disable_label", {},
              {tq3d_has_label, tq3d_label_font_button, tq3d_label_sample, tq3d_label_auto_height, tq3d_label_height,
               tq3d_label_colour, tq3d_label_transparent, tq3d_label_back_colour});
    rules.add("para_label_auto_height", {}, {tq3d_label_height});
    rules.add_inverse("para_label_user_height", "para_label_auto_height");
    rules.add("para_show_auto_palette", {tq3d_auto_palette, tq3d_ramps, tq3d_multicolours});
    rules.add_inverse("para_hide_auto_palette", "para_show_auto_palette");
    rules.add("para_shadow", {tq3d_shadow_colour});
    rules.add_inverse("para_no_shadow", "para_shadow");
    rules.add("para_label_is_transparant", {}, {tq3d_label_back_colour});
    rules.add_inverse("para_label_back_color", "para_label_is_transparant");
    // Both precision fields are governed by this pair alone. The caption and label rules do not
    // touch them, so callers must apply a precision rule of their own.
    rules.add("para_fixed_precision", {}, {tq3d_prec_before, tq3d_prec_after});
    rules.add_inverse("para_choose_precision", "para_fixed_precision");
    rules.add("para_show_text_pos", {tq3d_right_pos});
    rules.add_inverse("para_hide_text_pos", "para_show_text_pos");
    rules.add("para_caption_auto_height", {}, {tq3d_caption_height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
    rules.add("para_show_class_text", {tq3d_text_type});
    rules.add_inverse("para_hide_class_text", "para_show_class_text");
    rules.add("para_auto_strings", {}, {tq3d_strings_grid});
    rules.add_inverse("para_user_strings", "para_auto_strings");
    // Showing the caption enables the whole group at once, including fields that an automatic
    // setting should lock. apply_caption_rules narrows it afterwards.
    rules.add("para_show_caption", {10044, tq3d_prec_auto, 10051, tq3d_col_nb, 10041, tq3d_right_pos, tq3d_caption_font,
                                    tq3d_caption_auto_height, tq3d_caption_height, 10062, tq3d_text_type,
                                    tq3d_auto_strings, 10068, tq3d_strings_grid});
    rules.add_inverse("para_hide_caption", "para_show_caption");
    // The automatic precision and the alignment stay as they are: the
    // peak labels use them too.
    rules.add(
        "para_disable_caption", {},
        {tq3d_show_caption, 10044, tq3d_col_nb, 10041, tq3d_right_pos, tq3d_caption_font, tq3d_caption_auto_height,
         tq3d_caption_height, 10062, tq3d_text_type, tq3d_auto_strings, 10068, tq3d_strings_grid});
}

// ==================================================================== load

void tq_3d_panel_model::load(kel_data_tree* tree) {
    // The tree is remembered even when null. In that case the fields keep their former values and
    // apply does nothing.
    tree_ = tree;
    if (!tree) return;
    // Both flags are cleared first so that a tree without these keys does not inherit the answer
    // of the tree loaded before.
    has_square = has_quant = false;
    (void)tq_read_boolean(tree, "has_square", has_square);
    (void)tq_read_boolean(tree, "has_quant", has_quant);
    class_nb = 0;
    (void)tq_read_integer(tree, "class_nb", class_nb);
    // A stored count outside the range is brought to its nearest end: -5 gives 0 and 20000 gives
    // 16384. This bounds the rows built for the class grid below.
    class_nb = std::clamp(class_nb, 0, max_classes);

    // The view.
    if (kel_data_tree* node = kel_dt_typed_child(tree, "space", kel_dt_space); node && node->space_value()) {
        const kel_space* view = node->space_value();
        teta = tq_short_number(view->teta);
        phi = tq_short_number(view->phi);
        ray = tq_short_number(view->ray);
    }
    (void)tq_read_boolean(tree, "is_auto_height", auto_height);
    read_number(tree, "map_height", height);
    (void)tq_read_boolean(tree, "is_auto_ray", auto_ray);

    // The palette: its mode first, then its fills as stored.
    (void)tq_read_boolean(tree, "auto_palette", auto_palette);
    strip.set_automatic(auto_palette);
    std::vector<const kel_gfill*> fills;
    if (kel_data_tree* list = kel_dt_typed_child(tree, "fill_list", kel_dt_fill_list))
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
            // Fills beyond the strip's capacity are ignored, which also bounds the 16-bit entry
            // number used below.
            if (fills.size() >= tq_strip_model::max_entries) break;
            fills.push_back(tq_fill_of(node));
        }
    strip.set_count(static_cast<std::uint32_t>(fills.size()));
    // Strip entries are numbered from 1 while the vector starts at 0, so fills[0] goes to entry 1.
    // The count is set beforehand so that the entries exist when the fills arrive.
    for (std::size_t i = 0; i < fills.size(); ++i) strip.load_fill(fills[i], static_cast<std::uint16_t>(i + 1));
    strip_changed = true;

    (void)tq_read_boolean(tree, "has_shadow", has_shadow);
    if (const kel_gfill* fill = read_fill(tree, "shadow")) shadow_colour = fill->color;
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_label", has_label);
    // Labels need has_square, so a stored true is dropped here. A later apply then writes false to
    // the tree.
    if (!has_square) has_label = false;
    std::string font;
    // Cleared first, so a tree without a label font does not keep the face of the previous one.
    label_face = nullptr;
    if (tq_read_text(tree, "label_font", font)) label_face = kel_font_find(font.c_str());
    (void)tq_read_boolean(tree, "label_auto_height", label_auto_height);
    read_number(tree, "label_height", label_height);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "label_color")) label_colour = stroke->color;
    (void)tq_read_boolean(tree, "label_is_transparant", label_transparent);
    if (const kel_gfill* fill = read_fill(tree, "label_back_color")) label_back_colour = fill->color;

    // The legend.
    tq_legend_state& s = legend;
    (void)tq_read_boolean(tree, "show_caption", s.show_caption);
    // A caption needs has_quant. Forcing the flag off here also steers the rules below and the
    // value that apply writes back.
    if (!has_quant) s.show_caption = false;
    (void)tq_read_text(tree, "title_string", s.title);
    (void)tq_read_boolean(tree, "is_prec_auto", s.prec_auto);
    std::int32_t value = 0;
    // A code outside 0 to 3 is ignored and the former alignment stays, whereas the column count
    // below is clamped: a stored 0 becomes 1 and 20 becomes 12.
    if (tq_read_integer(tree, "halign", value) && value >= 0 && value <= 3) s.halign = value;
    if (tq_read_integer(tree, "precision_before", value)) s.prec_before = std::to_string(value);
    if (tq_read_integer(tree, "precision_after", value)) s.prec_after = std::to_string(value);
    if (tq_read_integer(tree, "col_nb", value)) s.col_nb = std::clamp(value, 1, 12);
    s.face = nullptr;
    s.loaded_font.clear();
    if (tq_read_text(tree, "caption_font", font)) {
        // The descriptor is kept as stored, beside the face looked up from it, so it remains known
        // even if the lookup finds no face.
        s.loaded_font = font;
        s.face = kel_font_find(font.c_str());
    }
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "text_color")) s.text_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    bool right = true;
    // Position 0 stands for right_pos true and 1 for false; apply turns it back with position ==
    // 0. An absent key leaves the position alone.
    if (tq_read_boolean(tree, "right_pos", right)) s.position = right ? 0 : 1;
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    read_number(tree, "caption_height", s.height);
    // A copy of the height text as it stood after loading, separate from the field that the user
    // edits.
    s.loaded_height = s.height;
    if (tq_read_integer(tree, "caption_space", value) && value >= 0 && value <= 2) s.space = value;
    // The tree stores 11 or 12 and the model 0 or 1, so 12 becomes 1. The text type below is
    // shifted in the same way by 20, so 23 becomes 3, the inset choice. apply adds the offsets
    // back.
    if (tq_read_integer(tree, "caption_symb", value) && (value == 11 || value == 12)) s.symbol = value - 11;
    if (tq_read_integer(tree, "caption_text", value) && value >= 20 && value <= 23) s.text_type = value - 20;
    (void)tq_read_boolean(tree, "is_auto_strings", s.auto_strings);

    // The class grid: class_nb rows, the custom captions by position.
    const std::vector<std::string> captions = tq_read_text_list(tree, "user_string");
    s.class_labels.clear();
    s.user_strings.clear();
    // Both lists end up with exactly class_nb entries. With 4 classes and 2 stored captions, rows
    // 2 and 3 get empty strings; with 6 stored captions the last two are dropped, and apply then
    // writes back the shortened list.
    for (std::int32_t r = 0; r < class_nb; ++r) {
        s.class_labels.push_back(tq_class_row_label(static_cast<std::uint32_t>(r)));
        s.user_strings.push_back(static_cast<std::size_t>(r) < captions.size() ? captions[std::size_t(r)]
                                                                               : std::string());
    }

    // The rules of the loaded state, in order.
    controls.apply(auto_height ? "para_auto_height" : "para_user_height");
    controls.apply(auto_ray ? "para_auto_ray" : "para_user_ray");
    // There are three cases: labels shown, labels possible but hidden, and labels impossible. The
    // last also disables the check box. Each case sets the two shown flags as well, since the
    // rules do not change them.
    if (has_square) {
        if (has_label) {
            label_rules_on();
        } else {
            controls.apply("para_hide_label");
            label_colour_shown = label_back_shown = false;
        }
    } else {
        controls.apply("para_disable_label");
        label_colour_shown = label_back_shown = false;
    }
    if (has_quant) {
        controls.apply("para_show_auto_palette");
    } else {
        // Without a quantization the automatic palette is turned off in the model too, so apply
        // stores false whatever the tree held.
        auto_palette = false;
        controls.apply("para_hide_auto_palette");
    }
    controls.apply(has_shadow ? "para_shadow" : "para_no_shadow");
    shadow_shown = has_shadow;
    if (has_quant) {
        if (s.show_caption) {
            apply_caption_rules();
        } else {
            controls.apply("para_hide_caption");
            s.text_colour_defined = false;
        }
    } else {
        // This disables the show_caption check box as well, while para_hide_caption above leaves
        // it usable so that the caption can be switched on.
        controls.apply("para_disable_caption");
        s.text_colour_defined = false;
    }
    // The automatic precision takes no part here.
    controls.apply(has_label || (has_quant && s.show_caption) ? "para_choose_precision" : "para_fixed_precision");
}

// The order matters: para_show_label enables all label controls, then the height and transparency
// rules disable those that do not apply. With automatic height and a transparent background, the
// height field and the back colour end up disabled.
void tq_3d_panel_model::label_rules_on() {
    controls.apply("para_show_label");
    controls.apply(label_auto_height ? "para_label_auto_height" : "para_label_user_height");
    label_colour_shown = true;
    controls.apply(label_transparent ? "para_label_is_transparant" : "para_label_back_color");
    label_back_shown = !label_transparent;
}

// Decides from the automatic flag alone. Callers for which the precision may have no use at all,
// with label and caption both off, choose the rule themselves.
void tq_3d_panel_model::precision_rule() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

// Starts from everything enabled and then takes controls away, so it relies on para_show_caption
// coming first. It reads the legend's current flags and can therefore serve both load and the
// event that shows the caption.
void tq_3d_panel_model::apply_caption_rules() {
    tq_legend_state& s = legend;
    controls.apply("para_show_caption");
    s.text_colour_defined = s.text_colour != nullptr;
    // No rule is needed for a user height, because para_show_caption has just enabled that field.
    if (s.auto_height) controls.apply("para_caption_auto_height");
    precision_rule();
    if (s.auto_strings) {
        controls.apply("para_auto_strings");
        // The inset choice has no use for the text position, so tq3d_right_pos is disabled. For
        // the other choices it is already enabled by para_show_caption.
        if (s.text_type == tq3d_inset_choice) controls.apply("para_hide_text_pos");
    } else {
        // With custom strings the grid stays enabled from para_show_caption, and the class text
        // choice is disabled instead.
        controls.apply("para_hide_class_text");
    }
}

// ==================================================================== apply

void tq_3d_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    // The view: the stored one turned, its centres kept.
    if (kel_data_tree* node = kel_dt_typed_child(tree, "space", kel_dt_space); node && node->space_value()) {
        // The changes are made on a copy, which goes back to the node when complete. If the copy
        // cannot be made, the stored view stays untouched.
        kel_space view;
        if (view.assign(node->space_value())) {
            // The stored angles and distance are the starting values, so a field that fails to
            // parse keeps its stored number while the others still take effect.
            double t = view.teta, p = view.phi, r = view.ray;
            (void)tq_panel_parse_double(teta, t);
            (void)tq_panel_parse_double(phi, p);
            (void)tq_panel_parse_double(ray, r);
            // The arguments go phi first, then teta, then ray, which differs from the order in
            // which the fields are read above.
            view.set_view(p, t, r);
            (void)node->set_space(&view);
        }
    }
    (void)tree->set_child_boolean("is_auto_height", auto_height);
    write_double(tree, "map_height", height);
    (void)tree->set_child_boolean("is_auto_ray", auto_ray);
    (void)tree->set_child_boolean("auto_palette", auto_palette);
    // The fills, one per child; the count never changes here.
    tq_apply_strip_fills(tree, strip);
    (void)tree->set_child_boolean("has_shadow", has_shadow);
    write_fill_colour(tree, "shadow", shadow_colour);
    // A null colour means none was loaded or chosen, and the stored stroke is left alone. The
    // label and text colours below follow the same rule.
    if (stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_label", has_label);
    (void)tree->set_child_boolean("label_auto_height", label_auto_height);
    write_double(tree, "label_height", label_height);
    if (label_colour) (void)tq_write_stroke_colour(tree, "label_color", label_colour);
    (void)tree->set_child_boolean("label_is_transparant", label_transparent);
    write_fill_colour(tree, "label_back_color", label_back_colour);

    const tq_legend_state& s = legend;
    (void)tree->set_child_boolean("show_caption", s.show_caption);
    (void)tq_write_text(tree, "title_string", s.title);
    (void)tree->set_child_boolean("is_prec_auto", s.prec_auto);
    (void)tree->set_child_integer("halign", std::clamp(s.halign, 0, 3));
    write_integer(tree, "precision_before", s.prec_before);
    write_integer(tree, "precision_after", s.prec_after);
    (void)tree->set_child_integer("col_nb", std::clamp(s.col_nb, 1, 12));
    if (s.text_colour) (void)tq_write_stroke_colour(tree, "text_color", s.text_colour);
    tq_legend_write_caption_font(tree, s);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tree->set_child_boolean("right_pos", s.position == 0);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    write_double(tree, "caption_height", s.height);
    (void)tree->set_child_integer("caption_space", std::clamp(s.space, 0, 2));
    (void)tree->set_child_integer("caption_symb", s.symbol == 1 ? 12 : 11);
    (void)tree->set_child_integer("caption_text", 20 + std::clamp(s.text_type, 0, 3));
    (void)tree->set_child_boolean("is_auto_strings", s.auto_strings);
    (void)tq_write_text_list(tree, "user_string", s.user_strings);
}

// All checks run even after one fails, so the caller gets the complete list of message keys.
// Nothing in the model or the tree changes.
std::vector<const char*> tq_3d_panel_model::validate() const {
    std::vector<const char*> failed;
    double value = 0;
    if (!tq_panel_parse_double(height, value)) failed.push_back("tq3d_map_height_not_double");
    // The limits themselves are accepted: 90 passes and 90.5 fails. The text must parse first, so
    // value is not compared when the field is unreadable.
    if (!tq_panel_parse_double(teta, value) || value < -90 || value > 90) failed.push_back("tq3d_space_teta_not_teta");
    if (!tq_panel_parse_double(phi, value) || value < -180 || value > 180) failed.push_back("tq3d_space_phi_not_phi");
    // Zero fails as well as negative numbers, and the negated form also rejects a value that is
    // not a number.
    if (!tq_panel_parse_double(ray, value) || !(value > 0)) failed.push_back("tq3d_space_ray_not_ray");
    // The parsed numbers are discarded here; the two precisions need only read as integers, and no
    // range is imposed on them.
    std::int32_t digits = 0;
    if (!tq_panel_parse_long(legend.prec_before, digits)) failed.push_back("precision_before_not_int");
    if (!tq_panel_parse_long(legend.prec_after, digits)) failed.push_back("precision_after_not_int");
    if (!tq_panel_parse_double(label_height, value)) failed.push_back("size_not_double");
    return failed;
}

// ==================================================================== events

void tq_3d_panel_model::on_auto_height() { controls.apply(auto_height ? "para_auto_height" : "para_user_height"); }

void tq_3d_panel_model::on_auto_ray() { controls.apply(auto_ray ? "para_auto_ray" : "para_user_ray"); }

// Follows the same order as label_rules_on and adds the precision rule, because the peak labels
// use the precision fields too.
void tq_3d_panel_model::on_has_label() {
    if (has_label) {
        controls.apply("para_show_label");
        precision_rule();
        controls.apply(label_auto_height ? "para_label_auto_height" : "para_label_user_height");
        label_colour_shown = true;
        controls.apply(label_transparent ? "para_label_is_transparant" : "para_label_back_color");
        label_back_shown = !label_transparent;
    } else {
        controls.apply("para_hide_label");
        // Turning the labels off locks the precision fields if the caption is also hidden, as
        // neither then needs them. While the caption is shown they go on following the automatic
        // flag.
        if (has_quant && !legend.show_caption)
            controls.apply("para_fixed_precision");
        else
            precision_rule();
        label_colour_shown = label_back_shown = false;
    }
}

void tq_3d_panel_model::on_label_auto_height() {
    controls.apply(label_auto_height ? "para_label_auto_height" : "para_label_user_height");
}

void tq_3d_panel_model::on_auto_palette() {
    strip.set_automatic(auto_palette);
    // The count set again rebuilds the strip.
    strip.set_count(strip.count());
    strip_changed = true;
}

// A multicolour choice turns the automatic palette off and a ramp turns it on, so the check box
// follows the kind of palette chosen. The seed given at construction is passed to the multicolour
// generator.
void tq_3d_panel_model::on_palette_chosen(tq_palette_family family, std::int32_t index) {
    if (family == tq_palette_family::multicolour) {
        tq_make_multicolour_palette(index, strip, seed_);
        auto_palette = false;
    } else {
        tq_make_colour_palette(index, strip);
        auto_palette = true;
    }
    strip_changed = true;
}

void tq_3d_panel_model::on_shadow() {
    controls.apply(has_shadow ? "para_shadow" : "para_no_shadow");
    shadow_shown = has_shadow;
}

void tq_3d_panel_model::on_label_transparent() {
    controls.apply(label_transparent ? "para_label_is_transparant" : "para_label_back_color");
    label_back_shown = !label_transparent;
}

void tq_3d_panel_model::on_show_caption() {
    if (legend.show_caption) {
        apply_caption_rules();
        // Repeats the rule that apply_caption_rules has already applied; the outcome is the same.
        precision_rule();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
        // With the caption hidden, the precision fields stay open only for labels that are on and
        // not set to automatic precision. Labels on with prec_auto true still lock them.
        controls.apply(has_label && !legend.prec_auto ? "para_choose_precision" : "para_fixed_precision");
    }
}

void tq_3d_panel_model::on_prec_auto() { precision_rule(); }

void tq_3d_panel_model::on_column_count(std::int32_t typed) {
    constexpr std::uint16_t low = 1, high = 12;
    // The conversion keeps the low 16 bits before the limits are checked. So -1 becomes 65535 and
    // ends as 12, while 65540 becomes 4 and is accepted as 4.
    std::uint16_t v = static_cast<std::uint16_t>(typed);
    if (v == 0 || v < low) v = low;
    if (v > high) v = high;
    legend.col_nb = v;
}

void tq_3d_panel_model::on_caption_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

// Choice 3 disables the text position control and any other choice enables it again.
void tq_3d_panel_model::on_text_type() {
    controls.apply(legend.text_type == tq3d_inset_choice ? "para_hide_text_pos" : "para_show_text_pos");
}

// Automatic strings lock the grid and open the class text choice if there is a quantization.
// Custom strings do the reverse, so the two are not editable together.
void tq_3d_panel_model::on_auto_strings() {
    if (legend.auto_strings) {
        controls.apply("para_auto_strings");
        controls.apply(has_quant ? "para_show_class_text" : "para_hide_class_text");
    } else {
        controls.apply("para_user_strings");
        controls.apply("para_hide_class_text");
    }
}

void tq_3d_panel_model::on_label_font_chosen(kel_font_info* face) {
    // Needs a tree from load, since the descriptor is written straight into it.
    if (!face || !tree_) return;
    // The face is remembered only when the write succeeds, so the model does not show a font that
    // the tree lacks.
    if (tq_write_text(tree_, "label_font", face->descriptor.to_utf8())) label_face = face;
}
