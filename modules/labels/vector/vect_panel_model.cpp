/*
 * Holds the vector panel's state as plain values and decides, without touching a window, which
 * controls are switched on or off. load takes the values from a parameter tree and keeps its
 * pointer, the event methods apply named rules to controls, and apply writes the values back into
 * that same tree. The check box and radio box methods read the members, so the caller must store
 * the new state before calling them. The legend fields are left to legend_logic_, which works on
 * this object's legend and controls.
 */
#include "modules/labels/vector/vect_panel_model.h"

#include <cmath>
#include <string>

#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

namespace {

// The value field ids, in step order.
std::vector<std::int32_t> value_ids() {
    std::vector<std::int32_t> ids;
    // Ids go up in steps of two, giving tq_vect_value_first, then + 2, + 4 and so on.
    for (std::int32_t i = 0; i < tq_prop_value_count; ++i) ids.push_back(tq_vect_value_first + 2 * i);
    return ids;
}

// A key that cannot be read leaves the field's text as it was.
void read_number(kel_data_tree* tree, const char* key, std::string& field) {
    double v = 0;
    if (tq_read_double(tree, key, v)) field = tq_short_number(v);
}

// Text that does not parse as a number leaves the stored value untouched.
void write_number(kel_data_tree* tree, const char* key, const std::string& field) {
    double v = 0;
    if (tq_panel_parse_double(field, v)) (void)tree->set_child_double(key, v);
}

}  // namespace

// In a rule, the first list names the controls it switches on and the second those it switches
// off; an inverse rule does the opposite of the one it names. The book is attached to controls
// before a rule can be applied by name.
tq_vect_panel_model::tq_vect_panel_model() : legend_logic_(tq_legend_member_vec(), legend, controls) {
    controls.set_book(&rules);
    rules.add("para_auto_size", {}, {tq_vect_size, tq_vect_value, tq_vect_size_mode, tq_vect_thickness});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_max_size", {}, {tq_vect_value});
    rules.add_inverse("para_val_size", "para_max_size");
    rules.add("para_fill", {tq_vect_fill});
    rules.add_inverse("para_no_fill", "para_fill");
    rules.add("para_stroke", {tq_vect_stroke_thick, tq_vect_stroke});
    rules.add_inverse("para_no_stroke", "para_stroke");
    rules.add("para_caption_auto_height", {}, {tq_vect_caption_height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
    rules.add("para_fixed_precision", {}, {tq_vect_prec_before, tq_vect_prec_after});
    rules.add_inverse("para_choose_precision", "para_fixed_precision");
    const std::vector<std::int32_t> values = value_ids();
    rules.add_ids("para_auto_values", {}, values);
    // One rule per possible step count. With n = 3 the fields at + 0, + 2 and + 4 are switched on
    // and the rest off, so going from five steps to three also switches off the fourth and fifth.
    for (std::int32_t n = 1; n <= tq_prop_value_count; ++n) {
        const std::string name = "para_show_val_to_" + std::to_string(n);
        rules.add_ids(name.c_str(), {values.begin(), values.begin() + n}, {values.begin() + n, values.end()});
    }
    rules.add("para_show_empty_symb", {tq_vect_empty_symb});
    rules.add_inverse("para_hide_empty_symb", "para_show_empty_symb");
    rules.add("para_show_caption", {tq_vect_back_square, tq_vect_captext_page, tq_vect_capfont_page,
                                    tq_vect_capsize_page, tq_vect_capprop_page, tq_vect_capprop_elem_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
}

// Gives the count stored in the tree, or 0 when prj_steps cannot be read.
std::int32_t tq_vect_panel_model::tree_steps() const {
    std::int32_t steps = 0;
    (void)tq_read_integer(tree_, "prj_steps", steps);
    return steps;
}

// A null tree is remembered too, which makes a later apply do nothing; the fields then keep their
// values.
void tq_vect_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    if (!tree) return;
    double number = 0;
    // The tree stores a fraction and the field shows a whole percentage: 0.1 gives floor(10 +
    // 0.5), shown as "10", and 0.126 is shown as "13".
    if (tq_read_double(tree, "arrow_end", number))
        arrow_end = std::to_string(static_cast<long long>(std::floor(number * 100 + 0.5)));
    read_number(tree, "arrow_head_thick", head_thick);
    (void)tq_read_boolean(tree, "is_average", is_average);

    (void)tq_read_boolean(tree, "has_fill", has_fill);
    if (kel_data_tree* bounds = kel_dt_typed_child(tree, "map_bounds", kel_dt_bounds); bounds && bounds->bounds_value())
        palette_bounds = *bounds->bounds_value();
    // The model makes its own copy, so its fill does not depend on the tree's node. If the copy
    // fails, the former fill stays.
    if (kel_data_tree* node = tree->find_child_named("fill")) {
        if (const kel_gfill* stored = tq_fill_of(node)) {
            kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
            if (copy && copy->assign(stored)) fill = std::move(copy);
        }
    }
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;

    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    // Mode 0 is the maximum size and mode 1 the value; a missing key keeps the present mode.
    bool max = true;
    if (tq_read_boolean(tree, "is_max_size", max)) size_mode = max ? 0 : 1;
    read_number(tree, "max_size", size);
    read_number(tree, "value", value);
    read_number(tree, "thickness", thickness);
    read_number(tree, "min_size", min_size);
    read_number(tree, "stroke_thickness", stroke_thickness);

    // The legend pages: the family's reading (a vector legend has no
    // classes).
    legend_logic_.load(tree, 0, tq_legend_input::none);

    // The rules of the loaded state, in order.
    if (auto_size) {
        controls.apply("para_auto_size");
    } else {
        // The broad rule must come first. It switches on size, value, mode and thickness, and
        // para_max_size then switches value off again; in the other order value would stay on.
        controls.apply("para_user_size");
        controls.apply(size_mode == 1 ? "para_val_size" : "para_max_size");
    }
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    // With the outline off, a known colour counts as undefined, and apply then leaves the stored
    // colour alone.
    stroke_colour_defined = has_stroke && stroke_colour;
    controls.apply(has_fill ? "para_fill" : "para_no_fill");
    if (legend.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

// Runs when the caption is shown. para_show_caption switches the legend pages on as a whole, so
// the narrower rules for height, precision and values have to follow it.
void tq_vect_panel_model::caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
    legend_logic_.apply_value_row_rule(tree_steps());
    // Empty samples make a difference just for filled arrows, since build_legend fills a sample
    // when has_fill is set and empty_symb is not.
    if (!has_fill) controls.apply("para_hide_empty_symb");
}

// Writes into the tree last given to load. A number that does not parse is skipped on its own,
// without stopping the other writes, so validate should be called beforehand.
void tq_vect_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    double number = 0;
    // The reverse of the conversion in load: "10" becomes 0.1, and "12.6" is rounded to 13 and
    // stored as 0.13.
    if (tq_panel_parse_double(arrow_end, number))
        (void)tree->set_child_double("arrow_end", std::floor(number + 0.5) / 100);
    write_number(tree, "arrow_head_thick", head_thick);
    (void)tree->set_child_boolean("is_average", is_average);
    (void)tree->set_child_boolean("has_fill", has_fill);
    if (fill) {
        if (kel_data_tree* node = tree->child_for("fill")) (void)node->set_fill(fill.get());
    }
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    // Only the colour changes: the stored dash stays.
    if (stroke_colour_defined && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    (void)tree->set_child_boolean("is_max_size", size_mode == 0);
    write_number(tree, "max_size", size);
    write_number(tree, "value", value);
    write_number(tree, "thickness", thickness);
    write_number(tree, "min_size", min_size);
    write_number(tree, "stroke_thickness", stroke_thickness);
    legend_logic_.apply(tree);
}

// Collects the message keys of the failing fields instead of stopping at the first. Fields that a
// rule has switched off are tested as well, so their text must also be a number.
std::vector<const char*> tq_vect_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    const std::pair<const std::string*, const char*> fields[] = {
        {&arrow_end, "arrow_end_not_double"},
        {&head_thick, "arrow_head_thick_not_double"},
        {&size, "size_not_double"},
        {&value, "value_not_double"},
        {&thickness, "thickness_not_double"},
        {&min_size, "min_size_not_double"},
        {&stroke_thickness, "stroke_thickness_not_double"},
    };
    for (const auto& [text, key] : fields)
        if (!tq_panel_parse_double(*text, number)) failed.push_back(key);
    std::int32_t integer = 0;
    if (!tq_panel_parse_long(legend.prec_before, integer)) failed.push_back("precision_before_not_int");
    if (!tq_panel_parse_long(legend.prec_after, integer)) failed.push_back("precision_after_not_int");
    if (const char* values = legend_logic_.validate_values()) failed.push_back(values);
    return failed;
}

// The fill decides two things: whether the palette can be used and whether the empty sample option
// is offered.
void tq_vect_panel_model::on_fill() {
    controls.apply(has_fill ? "para_fill" : "para_no_fill");
    controls.apply(has_fill ? "para_show_empty_symb" : "para_hide_empty_symb");
}

void tq_vect_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_colour_defined = has_stroke && stroke_colour;
}

// Automatic size needs no mode rule, as it switches off the mode box itself. Otherwise the mode is
// applied again after para_user_size, which has just switched the value field on.
void tq_vect_panel_model::on_auto_size() {
    if (auto_size) {
        controls.apply("para_auto_size");
        return;
    }
    controls.apply("para_user_size");
    on_size_mode();
}

// In maximum mode the value field is off because the matrix's largest cell serves as the
// reference, as build_legend shows.
void tq_vect_panel_model::on_size_mode() { controls.apply(size_mode == 1 ? "para_val_size" : "para_max_size"); }

// Hiding the caption marks its text colour as undefined but keeps the colour itself, so
// caption_rules can mark it defined again.
void tq_vect_panel_model::on_show_caption() {
    if (legend.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

// Automatic precision switches off both digit fields; choosing it by hand switches them on.
void tq_vect_panel_model::on_prec_auto() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

void tq_vect_panel_model::on_column_count(std::int32_t typed) { legend_logic_.on_column_count(typed); }

void tq_vect_panel_model::on_caption_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_vect_panel_model::on_steps(std::int32_t typed) { legend_logic_.on_steps(typed); }

void tq_vect_panel_model::on_auto_values() { legend_logic_.apply_value_row_rule(); }
