/*
 * Moves the outline settings between a parameter tree and plain values a window can show, and
 * keeps the enabled state of the controls in step through named rules. load comes first: it
 * remembers the tree, fills the values and applies the matching rules; apply later writes into
 * that same tree. In between, the toggle methods react to a check box whose new value is already
 * in the model. apply does not call validate, so that check is left to the caller.
 */
#include "modules/area/dress/dress_panel_model.h"

#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

// In a rule the first list holds the controls it enables, the second those it disables. An inverse
// swaps the two: para_no_fill disables the swatch that para_fill enables.
tq_dress_panel_model::tq_dress_panel_model() {
    const tq_legend_member& m = tq_legend_member_dress();
    controls.set_book(&rules);
    rules.add("para_fill", {tq_dress_fill});
    rules.add_inverse("para_no_fill", "para_fill");
    rules.add("para_inval_fill", {}, {tq_dress_has_fill, tq_dress_fill});
    // What the rule above disables comes back when the map changes.
    rules.add_inverse("para_valid_fill", "para_inval_fill");
    rules.add("para_stroke", {tq_dress_thickness, tq_dress_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    rules.add("para_caption_auto_height", {}, {m.height});
    rules.add("para_caption_user_height", {m.height});
    rules.add("para_hide_symb", {}, {m.symbol});
    rules.add_inverse("para_show_symb", "para_hide_symb");
    rules.add("para_show_caption", {m.back_square, m.texts_page, m.font_page, m.sizes_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
    swatch.set_automatic(false);
    swatch.set_count(1);
}

void tq_dress_panel_model::load(kel_data_tree* tree) {
    // Only the pointer is kept, so the tree must stay alive until the last apply or the next load.
    tree_ = tree;
    tq_legend_state& s = legend;

    // Colours.
    (void)tq_read_boolean(tree, "has_fill", has_fill);
    swatch.set_count(1);
    const kel_data_tree* bounds_node = tree ? tree->find_child_named("map_bounds") : nullptr;
    swatch.set_reference_bounds(bounds_node ? bounds_node->bounds_value() : nullptr);
    if (kel_data_tree* fill = tree ? tree->find_child_named("fill") : nullptr)
        if (const kel_gfill* f = tq_fill_of(fill)) swatch.set_fill(f, 1);
    swatch_changed = true;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    double value = 0;
    if (tq_read_double(tree, "size", value)) thickness = tq_short_number(value);

    // Legend.
    (void)tq_read_boolean(tree, "prj_show_caption", s.show_caption);
    (void)tq_read_text(tree, "prj_title_string", s.title);
    const std::vector<std::string> texts = tq_read_text_list(tree, "prj_user_string");
    // Only the first text of the list is edited; an empty list leaves the present text alone.
    if (!texts.empty()) s.caption_text = texts.front();
    bool on = false;
    if (tq_read_boolean(tree, "right_pos", on)) s.position = on ? 1 : 0;
    if (tq_read_boolean(tree, "symb_square", on)) s.symbol = on ? 0 : 1;
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    std::string font;
    if (tq_read_text(tree, "caption_font", font)) {
        // The name is kept exactly as stored so that apply can write it back unchanged. A name the
        // catalogue does not find leaves the face as it was.
        s.loaded_font = font;
        if (kel_font_info* face = kel_font_find(font.c_str())) s.face = face;
    }
    if (const kel_gstroke* text = tq_read_stroke(tree, "text_color")) s.text_colour = text->color;
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    if (tq_read_double(tree, "caption_height", value)) s.height = tq_short_number(value);
    std::int32_t space = 0;
    // A spacing outside 0 to 2 is ignored and the present one stays.
    if (tq_read_integer(tree, "caption_space", space) && space >= 0 && space <= 2) s.space = space;

    // Geometry met by the last run.
    dress_surf = dress_line = dress_pt = false;
    (void)tq_read_boolean(tree, "dress_surf", dress_surf);
    (void)tq_read_boolean(tree, "dress_line", dress_line);
    (void)tq_read_boolean(tree, "dress_pt", dress_pt);
    // Open lines alone rule out a fill: lines with points still allow one. Clearing has_fill here
    // also means that the next apply stores it as false.
    if (dress_line && !dress_surf && !dress_pt) {
        has_fill = false;
        controls.apply("para_inval_fill");
    } else {
        // Must run before the fill rules below: it enables the swatch as well as the check box,
        // and para_no_fill then disables the swatch again when the box is unticked.
        controls.apply("para_valid_fill");
    }
    if (has_fill) {
        controls.apply("para_fill");
    } else {
        controls.apply("para_no_fill");
        controls.apply("para_hide_symb");
    }
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    // Only the flag drops when there is no outline. stroke_colour stays, so ticking the box again
    // brings the colour back.
    stroke_defined = has_stroke;
    if (s.show_caption) {
        show_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        s.text_colour_defined = false;
    }
}

void tq_dress_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    const tq_legend_state& s = legend;
    (void)tree->set_child_boolean("has_fill", has_fill);
    // An entry without a colour is not written, so the tree keeps the fill it had.
    if (const kel_gfill* f = swatch.entry(1); f && f->color)
        if (kel_data_tree* node = tree->child_for("fill")) (void)node->set_fill(f);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    if (stroke_defined && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    double value = 0;
    // A thickness text that does not parse leaves the stored size untouched; the caption height
    // below is treated the same way.
    if (tq_panel_parse_double(thickness, value)) (void)tree->set_child_double("size", value);
    (void)tree->set_child_boolean("prj_show_caption", s.show_caption);
    (void)tq_write_text(tree, "prj_title_string", s.title);
    (void)tq_write_text_list(tree, "prj_user_string", {s.caption_text});
    if (s.face) {
        // Several names may lead to one face. While the loaded name still finds the chosen face,
        // that name is written back; only a real change of face stores the face's own descriptor.
        const bool same = !s.loaded_font.empty() && kel_font_find(s.loaded_font.c_str()) == s.face;
        (void)tq_write_text(tree, "caption_font", same ? s.loaded_font : s.face->descriptor.to_utf8());
    }
    if (s.text_colour_defined && s.text_colour) (void)tq_write_stroke_colour(tree, "text_color", s.text_colour);
    (void)tree->set_child_boolean("right_pos", s.position == 1);
    (void)tree->set_child_boolean("symb_square", s.symbol == 0);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    if (tq_panel_parse_double(s.height, value)) (void)tree->set_child_double("caption_height", value);
    (void)tree->set_child_integer("caption_space", s.space);
}

std::vector<const char*> tq_dress_panel_model::validate() const {
    double value = 0;
    // The thickness is the only value checked, so the list holds at most one key.
    if (!tq_panel_parse_double(thickness, value)) return {"stroke_thickness_not_double"};
    return {};
}

void tq_dress_panel_model::on_fill_toggled() {
    if (has_fill) {
        controls.apply("para_fill");
        // Ticking the fill is not enough for the symbol choice: with only points met,
        // symbol_allowed is false and the choice stays disabled. Before any run all three flags
        // are false, and it is allowed.
        if (symbol_allowed()) controls.apply("para_show_symb");
    } else {
        controls.apply("para_no_fill");
        controls.apply("para_hide_symb");
    }
}

void tq_dress_panel_model::on_stroke_toggled() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_defined = has_stroke;
}

void tq_dress_panel_model::on_caption_toggled() {
    if (legend.show_caption) {
        show_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        // With the flag down apply leaves the stored text colour alone; text_colour itself is kept
        // for show_caption_rules.
        legend.text_colour_defined = false;
    }
}

void tq_dress_panel_model::on_auto_size_toggled() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_dress_panel_model::show_caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    // The first half is the opposite of symbol_allowed, so load and the caption event follow the
    // same condition as the fill event.
    if ((!dress_surf && (dress_line || dress_pt)) || !has_fill) controls.apply("para_hide_symb");
    if (legend.auto_height) controls.apply("para_caption_auto_height");
}
