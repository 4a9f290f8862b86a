/*
 * Keeps the panel's state as plain values, without touching a window, and converts it from and to
 * the parameter tree. load fills the state and remembers the tree, and apply writes back to that
 * same tree, so apply does nothing before a load. The event methods expect the state to be freshly
 * read from the controls and answer by applying named rules to the control state, which the window
 * then shows. Numbers are held as text and parsed only by validate and apply.
 */
#include "modules/labels/value/value_panel_model.h"

#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

namespace {

// The descriptor a font chooser writes: the stored one while it names the
// chosen face, else the face's own (no size part).
void write_font(kel_data_tree* tree, const char* key, const tq_value_font_choice& choice) {
    // Without a chosen face the font in the tree stays untouched.
    if (!choice.face) return;
    // Looks the stored descriptor up again and compares faces, so an unchanged choice writes back
    // the exact stored text with whatever size it carries. A stored descriptor the catalogue does
    // not know matches no face and gives way to the chosen one.
    const bool same = !choice.loaded.empty() && kel_font_find(choice.loaded.c_str()) == choice.face;
    (void)tq_write_text(tree, key, same ? choice.loaded : choice.face->descriptor.to_utf8());
}

// A missing key changes nothing. The descriptor is remembered even when no face is found for it.
void read_font(kel_data_tree* tree, const char* key, tq_value_font_choice& choice) {
    std::string font;
    if (!tq_read_text(tree, key, font)) return;
    choice.loaded = font;
    // A descriptor the catalogue does not know leaves the choice.
    if (kel_font_info* face = kel_font_find(font.c_str())) choice.face = face;
}

// A new stroke (no dash) of that colour under the key.
void write_stroke(kel_data_tree* tree, const char* key, const kel_color* colour) {
    kel_gstroke stroke;
    stroke.color = colour;
    // Without a node the colour goes unwritten, and the caller is not told.
    if (kel_data_tree* node = tree->child_for(key)) (void)node->set_stroke(&stroke);
}

}  // namespace

tq_value_panel_model::tq_value_panel_model() {
    // The control state needs the rule book, since every later apply names its rule by key.
    controls.set_book(&rules);
    rules.add("para_show_add_text", {tq_value_add_text, tq_value_text_pos, tq_value_prec_auto});
    rules.add_inverse("para_hide_add_text", "para_show_add_text");
    // The second list holds what a rule switches off: fixed precision takes the two digit fields
    // away and its inverse gives them back. The size and caption height pairs work alike.
    rules.add("para_fixed_precision", {}, {tq_value_prec_before, tq_value_prec_after});
    rules.add_inverse("para_choose_precision", "para_fixed_precision");
    rules.add("para_auto_size", {}, {tq_value_size});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_caption_auto_height", {}, {tq_value_caption_height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
    // Covers three whole pages besides the background box. The caption box itself is in no rule,
    // so a caption that was switched off can be switched on again.
    rules.add("para_show_caption",
              {tq_value_back_square, tq_value_captext_page, tq_value_capfont_page, tq_value_capsize_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
}

void tq_value_panel_model::load(kel_data_tree* tree) {
    // Borrowed, not owned: the tree has to live until the last apply.
    tree_ = tree;
    tq_legend_state& s = legend;

    std::int32_t input = 0;
    (void)tq_read_integer(tree, "input_type", input);
    // The codes are those of tq_value_input, with 0 for no input found yet. Types 5, 9 and 10 set
    // none of the three flags, which later rules out a choice of digits for them.
    numeric_input = input == 2;
    map_input = !numeric_input && input == 7;
    no_input_yet = !numeric_input && !map_input && input == 0;

    bool data = false, name = false, id = false;
    (void)tq_read_boolean(tree, "val_data", data);
    (void)tq_read_boolean(tree, "val_name", name);
    (void)tq_read_boolean(tree, "val_id", id);
    // Values win over names and names over identifiers: with val_name and val_id both true the
    // display is 1. With none true it keeps its former number.
    if (data)
        display = 0;
    else if (name)
        display = 1;
    else if (id)
        display = 2;

    (void)tq_read_text(tree, "add_text", add_text);
    bool on = false;
    if (tq_read_boolean(tree, "add_text_after", on)) text_position = on ? 1 : 0;
    (void)tq_read_boolean(tree, "is_prec_auto", prec_auto);
    std::int32_t value = 0;
    if (tq_read_integer(tree, "precision_before", value)) prec_before = std::to_string(value);
    if (tq_read_integer(tree, "precision_after", value)) prec_after = std::to_string(value);
    // Only a child of vector type that holds a vector replaces the two offset texts.
    if (kel_data_tree* delta = tree ? kel_dt_typed_child(tree, "prj_delta", kel_dt_vector) : nullptr;
        delta && delta->vector_value()) {
        delta_x = tq_short_number(delta->vector_value()->x);
        delta_y = tq_short_number(delta->vector_value()->y);
    }

    read_font(tree, "val_font", font);
    // A stored stroke without a colour counts as undefined, and apply then leaves that stroke
    // alone.
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) {
        text_colour = stroke->color;
        text_colour_defined = stroke->color != nullptr;
    }
    bool transparent = true;
    if (tq_read_boolean(tree, "is_transparant", transparent)) {
        // Box and colour are separate facts: an opaque label whose fill has no colour keeps its
        // background ticked with the colour undefined, and apply then writes only the opacity.
        if (transparent) {
            with_background = false;
            back_colour_defined = false;
        } else {
            kel_data_tree* node = tree->find_child_named("back_color");
            const kel_gfill* fill = node ? tq_fill_of(node) : nullptr;
            with_background = true;
            back_colour = fill ? fill->color : nullptr;
            back_colour_defined = back_colour != nullptr;
        }
    }

    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    double number = 0;
    if (tq_read_double(tree, "val_size", number)) size = tq_short_number(number);

    (void)tq_read_boolean(tree, "prj_show_caption", s.show_caption);
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    (void)tq_read_text(tree, "prj_title_string", s.title);
    const std::vector<std::string> captions = tq_read_text_list(tree, "prj_user_string");
    // The panel edits a single caption: the first of the list is shown, and apply writes a list of
    // one.
    if (!captions.empty()) s.caption_text = captions.front();
    // Here true is button 0, the reverse of add_text_after, where true is button 1; apply mirrors
    // both.
    if (tq_read_boolean(tree, "right_pos", on)) s.position = on ? 0 : 1;
    // The legend state holds face and descriptor as two fields, so they pass through a font choice
    // for read_font and are copied back.
    tq_value_font_choice caption_font{s.face, s.loaded_font};
    read_font(tree, "caption_font", caption_font);
    s.face = caption_font.face;
    s.loaded_font = caption_font.loaded;
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "text_color")) {
        s.text_colour = stroke->color;
        s.text_colour_defined = stroke->color != nullptr;
    }
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    if (tq_read_double(tree, "caption_height", number)) s.height = tq_short_number(number);
    // A spacing outside 0 to 2 is ignored: a stored 5 leaves the former choice.
    if (tq_read_integer(tree, "caption_space", value) && value >= 0 && value <= 2) s.space = value;

    values_choosable = !map_input;

    // The rules of the loaded state.
    if (display != 0) {
        // Names and identifiers use neither a fixed text nor a number format, so both groups are
        // switched off.
        controls.apply("para_hide_add_text");
        controls.apply("para_fixed_precision");
    } else {
        controls.apply("para_show_add_text");
        const bool typed_input = numeric_input || no_input_yet;
        // The digit fields open only for numeric or still unknown input with automatic precision
        // off. Input 2 with the box clear gives para_choose_precision; input 9 gives
        // para_fixed_precision whatever the box says.
        controls.apply(!typed_input || prec_auto ? "para_fixed_precision" : "para_choose_precision");
    }
    controls.apply(auto_size ? "para_auto_size" : "para_user_size");
    if (s.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        // With the flag cleared apply writes no text_color, so the stored colour survives while
        // the caption is hidden.
        s.text_colour_defined = false;
    }
}

// Write failures are not reported, and a number text that does not parse leaves the stored number.
// validate is the place that tells the user about such texts.
void tq_value_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    const tq_legend_state& s = legend;
    (void)tree->set_child_boolean("val_data", display == 0);
    (void)tree->set_child_boolean("val_name", display == 1);
    (void)tree->set_child_boolean("val_id", display == 2);
    (void)tq_write_text(tree, "add_text", add_text);
    (void)tree->set_child_boolean("add_text_after", text_position == 1);
    (void)tree->set_child_boolean("is_prec_auto", prec_auto);
    std::int32_t value = 0;
    // No range check here: 12 goes into the tree as 12, and the module brings it within its limits
    // when it loads the tree.
    if (tq_panel_parse_long(prec_before, value)) (void)tree->set_child_integer("precision_before", value);
    if (tq_panel_parse_long(prec_after, value)) (void)tree->set_child_integer("precision_after", value);
    // Starts from the stored offset, so that if only y parses, x keeps its stored value instead of
    // falling to the default.
    kel_data_tree* delta_node = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector);
    kel_vector delta = delta_node && delta_node->vector_value() ? *delta_node->vector_value() : kel_vector();
    double number = 0;
    if (tq_panel_parse_double(delta_x, number)) delta.x = number;
    if (tq_panel_parse_double(delta_y, number)) delta.y = number;
    (void)tree->set_child_vector("prj_delta", delta);

    write_font(tree, "val_font", font);
    if (text_colour_defined && text_colour) write_stroke(tree, "stroke", text_colour);
    (void)tree->set_child_boolean("is_transparant", !with_background);
    // Independent of the transparency flag: without a defined colour the stored back_color stays
    // in the tree, even for transparent labels.
    if (back_colour_defined && back_colour) {
        kel_gfill fill;
        fill.color = back_colour;
        if (kel_data_tree* node = tree->child_for("back_color")) (void)node->set_fill(&fill);
    }
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    if (tq_panel_parse_double(size, number)) (void)tree->set_child_double("val_size", number);

    (void)tree->set_child_boolean("prj_show_caption", s.show_caption);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tq_write_text(tree, "prj_title_string", s.title);
    (void)tq_write_text_list(tree, "prj_user_string", {s.caption_text});
    (void)tree->set_child_boolean("right_pos", s.position == 0);
    write_font(tree, "caption_font", tq_value_font_choice{s.face, s.loaded_font});
    if (s.text_colour_defined && s.text_colour) write_stroke(tree, "text_color", s.text_colour);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    if (tq_panel_parse_double(s.height, number)) (void)tree->set_child_double("caption_height", number);
    (void)tree->set_child_integer("caption_space", s.space);
}

// Returns the message keys in field order; an empty list means all checks passed. Only the number
// syntax is tested, not the range.
std::vector<const char*> tq_value_panel_model::validate() const {
    std::vector<const char*> failed;
    std::int32_t integer = 0;
    double number = 0;
    if (!tq_panel_parse_long(prec_before, integer)) failed.push_back("precision_before_not_int");
    if (!tq_panel_parse_long(prec_after, integer)) failed.push_back("precision_after_not_int");
    if (!tq_panel_parse_double(delta_x, number)) failed.push_back("delta_not_double");
    if (!tq_panel_parse_double(delta_y, number)) failed.push_back("delta_not_double");
    if (!tq_panel_parse_double(size, number)) failed.push_back("val_size_not_double");
    return failed;
}

// Relies on prec_auto already holding the new state of the box.
void tq_value_panel_model::on_prec_auto() {
    controls.apply(prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

void tq_value_panel_model::on_display() {
    if (display != 0) {
        controls.apply("para_hide_add_text");
        controls.apply("para_fixed_precision");
    } else {
        controls.apply("para_show_add_text");
        // By the input alone: the automatic precision box is not looked at.
        controls.apply(numeric_input || no_input_yet ? "para_choose_precision" : "para_fixed_precision");
    }
}

void tq_value_panel_model::on_auto_size() { controls.apply(auto_size ? "para_auto_size" : "para_user_size"); }

void tq_value_panel_model::on_show_caption() {
    if (legend.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        // Mirrors load: a hidden caption has no defined colour, and caption_rules sets the flag
        // again when the caption returns.
        legend.text_colour_defined = false;
    }
}

void tq_value_panel_model::on_caption_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

// Shared by load and the caption event. The flag is raised even when the colour is still null,
// which is harmless because apply tests both.
void tq_value_panel_model::caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = true;
    // Comes after the rule that switches the pages on, so that with automatic height the height
    // field ends switched off.
    if (legend.auto_height) controls.apply("para_caption_auto_height");
}
