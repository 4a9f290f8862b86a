/*
 * Moves the settings shared by the chart windows between a working tree and plain fields, and
 * turns control events into named rules applied to the control states. Loading remembers the
 * number texts as shown; applying writes back those that changed and parse. Strip edits gather in
 * `colours` and reach the tree at apply. tq_chart_add_legend_rules registers rules under names
 * that the model later applies, so the names must agree on both sides and registration must
 * precede the first event. The size and stroke rules applied here are not among them and have to
 * be registered separately.
 */
#include "modules/charts/chart_panel.h"

#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/quality_rows.h"
#include "modules/area/prj/tree_values.h"

void tq_chart_add_legend_rules(const tq_legend_member& m, tq_rule_book& book) {
    book.add("para_fixed_precision", {}, {m.prec_before, m.prec_after});
    book.add_inverse("para_choose_precision", "para_fixed_precision");
    book.add("para_caption_auto_height", {}, {m.height});
    book.add_inverse("para_caption_user_height", "para_caption_auto_height");
    std::vector<std::int32_t> values;
    for (std::int32_t k = 1; k <= tq_prop_value_count; ++k) values.push_back(tq_value_field_id(m, k));
    book.add_ids("para_auto_values", {}, values);
    for (std::int32_t n = 1; n <= tq_prop_value_count; ++n) {
        // For n = 3 the first list holds the fields of values 1 to 3 and the second those of 4 to
        // 12; for n = 12 the second is empty.
        const std::string name = "para_show_val_to_" + std::to_string(n);
        book.add_ids(name.c_str(), {values.begin(), values.begin() + n}, {values.begin() + n, values.end()});
    }
    book.add("para_auto_strings", {}, {m.strings_grid});
    book.add_inverse("para_user_strings", "para_auto_strings");
    std::vector<std::int32_t> shown = {m.back_square, m.texts_page, m.font_page, m.sizes_page};
    for (const std::int32_t page : {m.prop_page, m.prop_values_page, m.elem_page, m.elem_texts_page})
        if (page) shown.push_back(page);
    book.add_ids("para_show_caption", shown);
    book.add_inverse("para_hide_caption", "para_show_caption");
}

// The cast comes before the range check, so only the low 16 bits count: in the range 1 to 12, -1
// becomes 65535 and gives 12, while 65537 becomes 1 and gives 1.
std::int32_t tq_chart_spin_clamp(std::int32_t typed, std::int32_t low, std::int32_t high) {
    const auto value = static_cast<std::int32_t>(static_cast<std::uint16_t>(typed));
    if (value == 0 || value < low) return low;
    if (value > high) return high;
    return value;
}

// Relies on the controls of a page being numbered after it and before the next page: with pages
// 100 and 120, id 125 gives 120 and id 99 gives 0. The title row is answered first, outside that
// numbering.
std::int32_t tq_chart_page_of(const tq_chart_member& c, std::int32_t id) {
    const tq_legend_member& m = *c.legend;
    if (id == m.prop_title || id == m.prop_title_label) return m.texts_page;
    std::int32_t best = 0;
    for (const std::int32_t page :
         {c.param_page, c.colour_page, c.size_page, m.caption_page, m.texts_page, m.font_page, m.sizes_page,
          m.prop_page, m.prop_values_page, m.elem_page, m.elem_texts_page, m.presentation_page, m.classes_page})
        if (page && page <= id && page > best) best = page;
    return best;
}

// When the key does not read, the text stays as it was and still becomes `loaded`, so apply leaves
// the key alone until the field is edited.
void tq_chart_load_number(kel_data_tree* tree, const char* key, std::string& text, std::string& loaded) {
    double number = 0;
    if (tq_read_double(tree, key, number)) text = tq_short_number(number);
    loaded = text;
}

// A text that does not parse is passed over silently; validate_shared is what reports it.
void tq_chart_apply_number(kel_data_tree* tree, const char* key, const std::string& text, const std::string& loaded) {
    double number = 0;
    if (text != loaded && tq_panel_parse_double(text, number)) (void)tree->set_child_double(key, number);
}

void tq_chart_load_offset(kel_data_tree* tree, std::string& x, std::string& y) {
    if (kel_data_tree* delta = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector); delta && delta->vector_value()) {
        x = tq_short_number(delta->vector_value()->x);
        y = tq_short_number(delta->vector_value()->y);
    }
}

void tq_chart_apply_offset(kel_data_tree* tree, const std::string& x, const std::string& y, const std::string& loaded_x,
                           const std::string& loaded_y) {
    if (x == loaded_x && y == loaded_y) return;
    kel_vector delta;
    // Starting from the stored vector keeps z: with (10, 20, 5) stored and x changed to "12", (12,
    // 20, 5) is written. A coordinate whose text does not parse keeps its stored number.
    if (kel_data_tree* node = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector); node && node->vector_value())
        delta = *node->vector_value();
    double number = 0;
    if (tq_panel_parse_double(x, number)) delta.x = number;
    if (tq_panel_parse_double(y, number)) delta.y = number;
    (void)tree->set_child_vector("prj_delta", delta);
}

void tq_chart_load_strip(kel_data_tree* tree, tq_strip_model& colours) {
    if (const kel_data_tree* bounds = tree->find_child_named("map_bounds"); bounds && bounds->bounds_value())
        colours.set_reference_bounds(bounds->bounds_value());
    std::vector<const kel_gfill*> fills;
    if (kel_data_tree* list = tq_fill_list_node(tree))
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) fills.push_back(tq_fill_of(node));
    colours.set_count(static_cast<std::uint32_t>(fills.size()));
    // Strip entries are numbered from 1, hence k + 1; fills beyond max_entries are not loaded.
    for (std::size_t k = 0; k < fills.size() && k < tq_strip_model::max_entries; ++k)
        colours.load_fill(fills[k], static_cast<std::uint16_t>(k + 1));
}

// ==================================================================== the shared model

tq_chart_panel_model::tq_chart_panel_model(const tq_chart_member& member)
    : member_(&member), legend_logic_(*member.legend, legend, controls) {
    // No rule is registered here: the book has to be filled before an event applies a rule by
    // name.
    controls.set_book(&rules);
    colours.set_automatic(false);
    legend.prec_auto = true;
}

// Page 0 means the id lies before every page, so the control's own state decides alone.
bool tq_chart_panel_model::usable(std::int32_t id) const {
    const std::int32_t page = tq_chart_page_of(*member_, id);
    return controls.enabled(id) && (page == 0 || controls.enabled(page));
}

void tq_chart_panel_model::load_shared(kel_data_tree* tree) {
    tq_chart_load_offset(tree, x, y);
    loaded_x_ = x, loaded_y_ = y;
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    (void)tq_read_boolean(tree, "is_max_size", max_size_mode);
    tq_chart_load_number(tree, "max_size", size, loaded_size_);
    tq_chart_load_number(tree, "value", value, loaded_value_);
    tq_chart_load_strip(tree, colours);
    strip_changed = true;
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    legend_logic_.load(tree, 0, tq_legend_input::none);
    // Reset first, so that a tree without the key does not keep the steps of an earlier load.
    // Unlike legend.steps this number is not clamped: 0 or 13 makes value_rule do nothing.
    tree_steps_ = 0;
    (void)tq_read_integer(tree, "prj_steps", tree_steps_);
    // The spins keep their range.
    legend.col_nb = tq_chart_spin_clamp(legend.col_nb, 1, 12);
    legend.steps = tq_chart_spin_clamp(legend.steps, 1, tq_prop_value_count);
}

// tree_ must be set by then, as load_shared fills the fields without assigning it. The flags are
// written whether or not they changed.
void tq_chart_panel_model::apply_shared() const {
    kel_data_tree* tree = tree_;
    tq_chart_apply_offset(tree, x, y, loaded_x_, loaded_y_);
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    (void)tree->set_child_boolean("is_max_size", max_size_mode);
    tq_chart_apply_number(tree, "max_size", size, loaded_size_);
    tq_chart_apply_number(tree, "value", value, loaded_value_);
    tq_apply_strip_fills(tree, colours);
    // stroke_shown is has_stroke as of the last stroke_rule; while it is false the stored colour
    // is left alone.
    if (stroke_shown && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
}

// A failure does not stop the checks, so two bad offsets add "delta_not_double" twice.
void tq_chart_panel_model::validate_shared(std::vector<const char*>& failed) const {
    double number = 0;
    const auto check = [&](const std::string& field, const char* key) {
        if (!tq_panel_parse_double(field, number)) failed.push_back(key);
    };
    check(x, "delta_not_double");
    check(y, "delta_not_double");
    check(size, "size_not_double");
    check(value, "value_not_double");
}

void tq_chart_panel_model::validate_legend(std::vector<const char*>& failed) const {
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
}

void tq_chart_panel_model::stroke_rule() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_shown = has_stroke;
}

// The range check keeps out names that were never registered, such as para_show_val_to_0.
void tq_chart_panel_model::value_rule(std::int32_t n) {
    if (n < 1 || n > tq_prop_value_count) return;
    const std::string name = "para_show_val_to_" + std::to_string(n);
    controls.apply(name.c_str());
}

// Uses the steps read from the tree, where apply_value_rules uses those currently in the spin.
void tq_chart_panel_model::tree_value_rules() {
    if (legend.auto_values)
        controls.apply("para_auto_values");
    else
        value_rule(tree_steps_);
}

void tq_chart_panel_model::apply_value_rules() {
    if (legend.auto_values)
        controls.apply("para_auto_values");
    else
        value_rule(legend.steps);
}

void tq_chart_panel_model::on_stroke() { stroke_rule(); }

void tq_chart_panel_model::on_size_mode() { controls.apply(max_size_mode ? "para_max_size" : "para_val_size"); }

// Hiding also clears text_colour_defined; showing goes through the virtual apply_caption_rules, so
// the derived model decides which rules to apply again.
void tq_chart_panel_model::on_show_caption() {
    if (legend.show_caption) {
        apply_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

void tq_chart_panel_model::on_precision_auto() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

void tq_chart_panel_model::on_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_chart_panel_model::on_auto_strings() {
    controls.apply(legend.auto_strings ? "para_auto_strings" : "para_user_strings");
}

void tq_chart_panel_model::on_column_count(std::int32_t typed) { legend.col_nb = tq_chart_spin_clamp(typed, 1, 12); }

// The clamp comes first because apply_value_rules reads legend.steps: typing 40 stores 12 and,
// without automatic values, applies para_show_val_to_12.
void tq_chart_panel_model::on_steps(std::int32_t typed) {
    legend.steps = tq_chart_spin_clamp(typed, 1, tq_prop_value_count);
    apply_value_rules();
}

void tq_chart_panel_model::on_change_all_colours() {
    tq_make_computed_palette(colours);
    // Raised whenever entries change, on load and on a single edit too; this class does not lower
    // it.
    strip_changed = true;
}

void tq_chart_panel_model::on_entry_edited(std::uint16_t k, const kel_gfill* fill) {
    colours.set_fill(fill, k);
    strip_changed = true;
}
