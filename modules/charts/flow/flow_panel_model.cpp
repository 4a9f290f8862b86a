/*
 * Holds the state and the enabling rules behind the flow settings panel, apart from any widget.
 * Loading a data tree fills text fields and flags, then runs a first pass of named rules that turn
 * controls on or off. After that, each event handler expects its field to have been changed
 * already and applies the rules that follow from it. Validation reports the texts that are not
 * numbers, and applying writes the state back to the tree remembered from loading. The two
 * descriptor tables at the top supply the control ids and text keys that the rules and the page
 * lookup use.
 */
#include "modules/charts/flow/flow_panel_model.h"

#include <algorithm>
#include <cmath>

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

// Built once, on the first call, by a lambda run in the initialiser of a static. Every caller gets
// the same object, so its address can be kept, as tq_chart_member_flo does.
const tq_legend_member& tq_legend_member_flo() {
    static const tq_legend_member member = [] {
        // Value initialised, so a member that gets no assignment below holds its default instead
        // of an indeterminate value.
        tq_legend_member m{};
        m.prefix = "tqflo";
        m.caption_page = 10036, m.show_caption = tq_flow_show_caption, m.back_square = 10038;
        m.texts_page = 10039, m.title_label = 10040, m.title = 10041, m.prec_auto = tq_flow_prec_auto,
        m.prec_label = 10043;
        m.prec_before = 10044, m.prec_dot = 10045, m.prec_after = 10046, m.halign_label = 10047, m.halign = 10048;
        m.col_label = 10049, m.col_nb = tq_flow_col_nb, m.pos_label = 10051, m.right_pos = 10052;
        m.font_page = 10053, m.font = 10054;
        m.sizes_page = 10055, m.auto_height = tq_flow_auto_height, m.height_label = 10057, m.height = 10058,
        m.space = 10059;
        m.prop_page = 10060, m.prop_label = 10061, m.prop_title_label = 10062, m.prop_title = 10063;
        m.empty_symb = 10064, m.prop_invert = 10065;
        m.prop_values_page = 10066, m.steps_label = 10067, m.steps = tq_flow_steps, m.auto_values = tq_flow_auto_values;
        // Labels and fields alternate, hence the step of 2: the third pair is 10074 and 10075. The
        // ids up to 10093 hold 12 pairs; a thirteenth would run into the class page at 10094.
        m.value_label_first = 10070, m.value_first = 10071, m.value_step = 2;
        // The class page is built as the charts' element page (a label and
        // the inverted order), its texts as the class texts page.
        m.presentation_page = 10094, m.elem_label = 10095, m.invert = 10096;
        m.classes_page = 10097, m.auto_strings = tq_flow_auto_strings, m.text_type = tq_flow_text_type,
        m.strings_grid = 10100;
        m.caption_title = "uid_tqflo_caption_pan", m.texts_title = "uid_tqflo_captext_pan";
        m.font_title = "uid_tqflo_capfont_pan", m.sizes_title = "uid_tqflo_capsize_pan";
        m.prop_page_title = "uid_tqflo_capprop_pan", m.prop_values_page_title = "uid_tqflo_capprop_elem_pan";
        m.presentation_title = "uid_tqflo_capclass_pan", m.classes_title = "uid_tqflo_capclass_text_pan";
        m.show_caption_key = "uid_tqflo_caption_show_caption", m.back_square_key = "uid_tqflo_caption_back_square";
        m.title_key = "uid_tqflo_caption_title_lab", m.prec_auto_key = "uid_tqflo_caption_prec_auto";
        m.prec_key = "uid_tqflo_caption_precision_lab", m.halign_key = "uid_tqflo_caption_halign_lab";
        m.halign_auto_key = "uid_tqflo_caption_halign_auto", m.halign_left_key = "uid_tqflo_caption_halign_left";
        m.halign_right_key = "uid_tqflo_caption_halign_right";
        m.halign_comma_key = "uid_tqflo_caption_halign_comma";
        m.col_key = "uid_tqflo_caption_col_nb_lab", m.pos_key = "uid_tqflo_caption_text_pos";
        m.right_pos_key = "uid_tqflo_caption_right_pos", m.under_pos_key = "uid_tqflo_caption_under_pos";
        m.auto_height_key = "uid_tqflo_caption_is_auto_height", m.height_key = "uid_tqflo_caption_height_lab";
        m.small_key = "uid_tqflo_caption_small", m.medium_key = "uid_tqflo_caption_medium";
        m.big_key = "uid_tqflo_caption_big";
        m.prop_title_key = "uid_tqflo_prop_title_lab", m.prop_label_key = "uid_tqflo_prop_lab";
        m.empty_symb_key = "uid_tqflo_prop_empty_symb", m.prop_invert_key = "uid_tqflo_prop_invert";
        m.steps_key = "uid_tqflo_prop_steps_lab", m.auto_values_key = "uid_tqflo_prop_auto_values";
        m.elem_label_key = "uid_tqflo_class_lab", m.invert_key = "uid_tqflo_class_invert";
        m.auto_strings_key = "uid_tqflo_class_auto_strings", m.text_type_key = "uid_tqflo_class_text_type";
        m.hook_key = "uid_tqflo_class_text_hook", m.fromto_key = "uid_tqflo_class_text_fromto";
        m.between_key = "uid_tqflo_class_text_between", m.inset_key = "uid_tqflo_class_text_inset";
        m.classes_col_key = "uid_tqflo_classes_lab", m.user_strings_col_key = "uid_tqflo_user_strings_lab";
        return m;
    }();
    return member;
}

// Also built once on first use. It points at the legend table instead of copying it, which holds
// because that table is a static too and is finished before its address is taken.
const tq_chart_member& tq_chart_member_flo() {
    static const tq_chart_member member = [] {
        tq_chart_member c{};
        c.legend = &tq_legend_member_flo();
        c.param_page = tq_flow_param_page, c.param_title = "uid_tqflo_param_pan";
        c.curve_group = tq_flow_curve_group, c.curve_choice = tq_flow_curve_choice, c.curve = tq_flow_curve;
        c.curve_group_key = "uid_tqflo_curve_group";
        c.curve_ray_key = "uid_tqflo_curve_ray", c.curve_dist_key = "uid_tqflo_curve_dist";
        // The three row arrays run in parallel: one index gives the label, the field and the text
        // key of the same row, so an entry must be added or moved in all of them together.
        c.row_labels = {tq_flow_margin_label, tq_flow_end_label, tq_flow_head_label};
        c.row_fields = {tq_flow_margin, tq_flow_end, tq_flow_head};
        c.row_keys = {"uid_tqflo_arrow_margin_lab", "uid_tqflo_arrow_end_lab", "uid_tqflo_arrow_head_thick_lab"};
        c.closing_check = tq_flow_reverse, c.closing_check_key = "uid_tqflo_arrow_reverse";
        c.colour_page = tq_flow_colour_page, c.colour_title = "uid_tqflo_color_pan";
        c.strip = tq_flow_strip, c.has_stroke = tq_flow_has_stroke, c.stroke_colour = tq_flow_stroke_colour;
        c.has_stroke_key = "uid_tqflo_has_stroke";
        c.has_fill = tq_flow_has_fill, c.auto_palette = tq_flow_auto_palette;
        c.ramps = tq_flow_ramps, c.hatch_line_label = tq_flow_hatch_line_label, c.hatch_lines = tq_flow_hatch_lines;
        c.multicolours = tq_flow_multicolours, c.hatch_point_label = tq_flow_hatch_point_label;
        c.hatch_points = tq_flow_hatch_points;
        c.has_fill_key = "uid_tqflo_has_fill", c.auto_palette_key = "uid_tqflo_auto_palette";
        c.hatch_line_key = "uid_tqflo_pal_hatchline_lab", c.hatch_point_key = "uid_tqflo_pal_hatchpoint_lab";
        c.size_page = tq_flow_size_page, c.size_title = "uid_tqflo_size_pan";
        c.auto_size = tq_flow_auto_size, c.size_mode = tq_flow_size_mode;
        c.size_label = tq_flow_size_label, c.size = tq_flow_size, c.value_label = tq_flow_value_label;
        // The third and fourth places of the size page are general slots; the flow panel puts the
        // minimum size and the stroke thickness there.
        c.value = tq_flow_value, c.third_label = tq_flow_min_size_label, c.third = tq_flow_min_size;
        c.fourth_label = tq_flow_thickness_label, c.fourth = tq_flow_thickness;
        c.auto_size_key = "uid_tqflo_is_auto_size", c.max_size_key = "uid_tqflo_max_size";
        c.val_size_key = "uid_tqflo_val_size", c.size_key = "uid_tqflo_size_lab";
        c.value_key = "uid_tqflo_value_lab", c.third_key = "uid_tqflo_min_size_lab";
        c.fourth_key = "uid_tqflo_stroke_thick_lab";
        return c;
    }();
    return member;
}

// The legend logic works on this model's own legend and controls, so what it loads is what the
// handlers here read and change.
tq_flow_panel_model::tq_flow_panel_model(std::uint32_t seed_value)
    : seed(seed_value), legend_logic_(tq_legend_member_flo(), legend, controls) {
    // The controls get the address of a book that is still empty; register_rules fills it before
    // load or a handler applies the first rule.
    controls.set_book(&rules);
    colours.set_automatic(false);
    legend.prec_auto = true;
    register_rules();
}

// Rules are found by name, so a name changed here must change in the handlers too. The first list
// holds the controls a rule turns on, the second those it turns off, and an inverse swaps the two.
// Controls in neither list are left as they are, which is why the handlers apply several rules in
// a fixed order.
void tq_flow_panel_model::register_rules() {
    const tq_legend_member& m = tq_legend_member_flo();
    rules.add("para_auto_size", {}, {tq_flow_size, tq_flow_value, tq_flow_size_mode});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_max_size", {}, {tq_flow_value});
    rules.add_inverse("para_val_size", "para_max_size");
    // For input that has classes only: it turns off the size mode and the reference value but
    // leaves the size itself alone. It has no inverse; para_user_size turns both on again.
    rules.add("para_fixed_size", {}, {tq_flow_size_mode, tq_flow_value});
    rules.add("para_show_auto_palette",
              {tq_flow_auto_palette, tq_flow_ramps, tq_flow_multicolours, tq_flow_hatch_lines, tq_flow_hatch_points});
    rules.add_inverse("para_hide_auto_palette", "para_show_auto_palette");
    rules.add("para_fill", {tq_flow_strip});
    rules.add_inverse("para_no_fill", "para_fill");
    rules.add("para_stroke", {tq_flow_thickness, tq_flow_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    rules.add("para_fixed_precision", {}, {m.prec_before, m.prec_after});
    rules.add_inverse("para_choose_precision", "para_fixed_precision");
    rules.add("para_show_text_pos", {m.right_pos});
    rules.add_inverse("para_hide_text_pos", "para_show_text_pos");
    rules.add("para_caption_auto_height", {}, {m.height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
    // The ids of all the value fields in order, so that a prefix of this list is the set of fields
    // a step count needs.
    std::vector<std::int32_t> values;
    for (std::int32_t k = 1; k <= tq_prop_value_count; ++k) values.push_back(tq_value_field_id(m, k));
    rules.add_ids("para_auto_values", {}, values);
    for (std::int32_t n = 1; n <= tq_prop_value_count; ++n) {
        // One rule per step count. For n = 3 the first three fields are turned on and the rest
        // off; for the highest n the second list is empty. value_rule builds the same name, so
        // both must agree.
        const std::string name = "para_show_val_to_" + std::to_string(n);
        rules.add_ids(name.c_str(), {values.begin(), values.begin() + n}, {values.begin() + n, values.end()});
    }
    rules.add("para_show_empty_symb", {m.empty_symb});
    rules.add_inverse("para_hide_empty_symb", "para_show_empty_symb");
    rules.add("para_show_class_text", {m.text_type});
    rules.add_inverse("para_hide_class_text", "para_show_class_text");
    rules.add("para_auto_strings", {}, {m.strings_grid});
    rules.add_inverse("para_user_strings", "para_auto_strings");
    // Turns on the pages of both books whatever the input is, so a rule that hides one of the
    // books has to come after it.
    rules.add("para_show_caption", {m.back_square, m.texts_page, m.font_page, m.sizes_page, m.prop_page,
                                    m.prop_values_page, m.presentation_page, m.classes_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
    // Neither this rule nor the next has an inverse: their pages come back through
    // para_show_caption.
    rules.add("para_hide_prop_book", {}, {m.prop_page, m.prop_values_page});
    rules.add("para_hide_class_book", {}, {m.presentation_page, m.classes_page});
}

// A control can be on by its own rules while its page is off, so both are asked. Page 0 means that
// no page governs the id, and its own state decides.
bool tq_flow_panel_model::usable(std::int32_t id) const {
    const std::int32_t page = tq_chart_page_of(tq_chart_member_flo(), id);
    return controls.enabled(id) && (page == 0 || controls.enabled(page));
}

// ==================================================================== load

namespace {

// The arrow end as a whole percent: floor(v x 100 + 0.5), within 0 .. 100
// so that no stored value overflows the integer.
std::string percent_text(double end) {
    // Adding 0.5 before the floor rounds halves up: 0.125 becomes 12.5, then 13. An end of 1.7 is
    // cut to 1 and reads 100.
    const double percent = std::floor(std::clamp(end, 0.0, 1.0) * 100.0 + 0.5);
    return std::to_string(static_cast<std::int32_t>(percent));
}

}  // namespace

// The tree is remembered even when null, and apply then does nothing. Otherwise it must outlive
// the model's use of it, as apply writes to the same tree. A key the tree lacks leaves the field
// at the value it had.
void tq_flow_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    if (!tree) return;
    double number = 0;
    // The loaded copy is taken whether or not the key was found. Apply compares against it, so
    // neither an untouched default nor the shortened form of a stored number is written back.
    const auto read_number = [&](const char* key, std::string& field, std::string& loaded) {
        if (tq_read_double(tree, key, number)) field = tq_short_number(number);
        loaded = field;
    };

    // The input kind first: the palette and the rules depend on it.
    bool numeric = false, quantified = false;
    if (kel_data_tree* types = kel_dt_typed_child(tree, "input_types", kel_dt_integer_list))
        for (kel_data_tree* item : kel_list_view<kel_data_tree>(types)) {
            if (!item->is_type(kel_dt_integer)) continue;
            if (item->get_integer() == 11) numeric = true;
            if (item->get_integer() == 12) quantified = true;
        }
    has_quantified_input = quantified;
    // Both kinds present and neither present give equal flags, and both cases count as mixed.
    // has_quantified_input keeps the difference for on_class_text_type.
    input = numeric == quantified ? tq_flow_input::mixed : numeric ? tq_flow_input::numeric : tq_flow_input::quantified;

    (void)tq_read_boolean(tree, "is_curve_dist", curve_dist);
    read_number("arrow_curve", curve, loaded_curve_);
    read_number("arrow_margin", margin, loaded_margin_);
    // The tree holds a fraction and the field shows a percent, so this one does not go through
    // read_number; apply divides by 100 on the way back.
    if (tq_read_double(tree, "arrow_end", number)) end = percent_text(number);
    loaded_end_ = end;
    read_number("arrow_head_thick", head, loaded_head_);
    (void)tq_read_boolean(tree, "arrow_reverse", reverse);
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    (void)tq_read_boolean(tree, "is_max_size", max_size_mode);
    read_number("max_size", size, loaded_size_);
    read_number("value", value, loaded_value_);
    read_number("min_size", min_size, loaded_min_size_);
    read_number("stroke_thickness", thickness, loaded_thickness_);

    // The strip: manual for numbers alone, whatever the tree says.
    (void)tq_read_boolean(tree, "auto_palette", auto_palette);
    // This needs the input kind found above. Apply stores the flag, so a tree that said true for
    // numeric input ends up with false.
    if (numeric_only()) auto_palette = false;
    colours.set_automatic(auto_palette);
    if (const kel_data_tree* bounds = tree->find_child_named("map_bounds"); bounds && bounds->bounds_value())
        colours.set_reference_bounds(bounds->bounds_value());
    // The fills are gathered first because the strip must know its entry count before entries can
    // be loaded into it.
    std::vector<const kel_gfill*> fills;
    if (kel_data_tree* list = tq_fill_list_node(tree))
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) fills.push_back(tq_fill_of(node));
    colours.set_count(static_cast<std::uint32_t>(fills.size()));
    // Strip entries count from 1, the vector from 0. Fills beyond the strip's capacity are not
    // loaded.
    for (std::size_t k = 0; k < fills.size() && k < tq_strip_model::max_entries; ++k)
        colours.load_fill(fills[k], static_cast<std::uint16_t>(k + 1));
    // The strip may match no choice the user made, so the palette to show is worked out from the
    // colours themselves, as after an edited entry.
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};
    strip_changed = true;
    (void)tq_read_boolean(tree, "has_fill", has_fill);

    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);

    std::int32_t class_nb = 0;
    (void)tq_read_integer(tree, "class_nb", class_nb);
    legend_logic_.load(tree, class_nb, tq_legend_input::none);
    // The tree's step count as stored, 0 when absent, kept apart from the clamped legend.steps.
    // apply_caption_rules chooses the value fields by it, and a count out of range applies no
    // value rule.
    tree_steps_ = 0;
    (void)tq_read_integer(tree, "prj_steps", tree_steps_);
    // The spins keep their range.
    legend.col_nb = tq_chart_spin_clamp(legend.col_nb, 1, 12);
    legend.steps = tq_chart_spin_clamp(legend.steps, 1, tq_prop_value_count);

    // The initial rule pass.
    if (auto_size) {
        controls.apply("para_auto_size");
    } else {
        // The order matters: para_user_size turns on the reference value as well, and the mode
        // rule then turns it off again when the size is a maximum.
        controls.apply("para_user_size");
        size_mode_rule();
    }
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    // Follows the stroke rule last applied; apply writes the stroke colour only while this is set.
    stroke_shown = has_stroke;
    if (has_fill) {
        controls.apply("para_fill");
        controls.apply(numeric_only() ? "para_hide_auto_palette" : "para_show_auto_palette");
    } else {
        controls.apply("para_no_fill");
        controls.apply("para_hide_auto_palette");
    }
    // The caption comes last because its rules refine earlier ones: for quantified input they turn
    // off the size mode and value that the size rules may have turned on.
    if (legend.show_caption) {
        apply_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

// ==================================================================== apply

void tq_flow_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    double number = 0;
    // Writes only a text that was edited and that parses. A text that does not parse is passed
    // over silently and the tree keeps its number, so validate is the place where the user learns
    // of it.
    const auto write_number = [&](const char* key, const std::string& field, const std::string& loaded) {
        if (field != loaded && tq_panel_parse_double(field, number)) (void)tree->set_child_double(key, number);
    };
    (void)tree->set_child_boolean("is_curve_dist", curve_dist);
    write_number("arrow_curve", curve, loaded_curve_);
    write_number("arrow_margin", margin, loaded_margin_);
    // A whole percent, clamped before the rounding: no text overflows it.
    if (end != loaded_end_ && tq_panel_parse_double(end, number) && !std::isnan(number)) {
        // A typed 12.5 becomes 13 and is stored as 0.13; 250 is cut to 100 and stored as 1. NaN is
        // excluded beforehand because the clamp would let it through to the integer conversion.
        const double percent = std::floor(std::clamp(number, 0.0, 100.0) + 0.5);
        (void)tree->set_child_double("arrow_end", static_cast<std::int32_t>(percent) / 100.0);
    }
    write_number("arrow_head_thick", head, loaded_head_);
    (void)tree->set_child_boolean("arrow_reverse", reverse);
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    (void)tree->set_child_boolean("is_max_size", max_size_mode);
    write_number("max_size", size, loaded_size_);
    write_number("value", value, loaded_value_);
    write_number("min_size", min_size, loaded_min_size_);
    write_number("stroke_thickness", thickness, loaded_thickness_);
    (void)tree->set_child_boolean("auto_palette", auto_palette);
    // Each fill takes its entry's; the count never changes.
    if (kel_data_tree* list = tq_fill_list_node(tree)) {
        std::uint32_t k = 1;
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
            // Nodes and entries are paired by position. Nodes past the last entry keep the fill
            // they have.
            if (k > colours.count()) break;
            // An entry without a fill or without a colour leaves its node untouched.
            if (const kel_gfill* fill = colours.entry(static_cast<std::uint16_t>(k)); fill && fill->color)
                (void)node->set_fill(fill);
            ++k;
        }
    }
    (void)tree->set_child_boolean("has_fill", has_fill);
    // With the stroke off, the tree keeps its former colour and only the flag below changes.
    if (stroke_shown && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    legend_logic_.apply(tree);
}

// Returns the message key of each field that does not parse, in the order checked, and an empty
// list when all do. Fields of controls that are turned off are checked too. Ranges are not tested;
// the arrow end, for one, is clamped in apply.
std::vector<const char*> tq_flow_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    const auto check = [&](const std::string& field, const char* key) {
        if (!tq_panel_parse_double(field, number)) failed.push_back(key);
    };
    check(curve, "arrow_curve_not_double");
    check(margin, "arrow_margin_not_double");
    check(end, "arrow_end_not_double");
    check(head, "arrow_head_thick_not_double");
    check(size, "size_not_double");
    check(value, "value_not_double");
    check(min_size, "min_size_not_double");
    check(thickness, "stroke_thickness_not_double");
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
    return failed;
}

// ==================================================================== rules and events

void tq_flow_panel_model::size_mode_rule() { controls.apply(max_size_mode ? "para_max_size" : "para_val_size"); }

void tq_flow_panel_model::value_rule(std::int32_t n) {
    // A count outside this range has no registered rule. It does occur: tree_steps_ is 0 when the
    // tree has no step count.
    if (n < 1 || n > tq_prop_value_count) return;
    const std::string name = "para_show_val_to_" + std::to_string(n);
    controls.apply(name.c_str());
}

// Turns everything of the caption on, then takes away what the input kind and the flags do not
// allow. Running it again after the caption was hidden therefore rebuilds the state from the
// fields.
void tq_flow_panel_model::apply_caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    // Chosen once but applied inside each case, because its place among the other rules differs
    // with the input.
    const char* precision = legend.prec_auto ? "para_fixed_precision" : "para_choose_precision";
    const auto tree_value_rule = [&] {
        if (legend.auto_values)
            controls.apply("para_auto_values");
        else
            value_rule(tree_steps_);
    };
    switch (input) {
        case tq_flow_input::numeric:
            controls.apply("para_hide_class_book");
            controls.apply(precision);
            tree_value_rule();
            break;
        case tq_flow_input::quantified:
            controls.apply("para_hide_prop_book");
            // Comes after the size rules of load, which do not look at the input kind, and so
            // overrides them.
            controls.apply("para_fixed_size");
            controls.apply(precision);
            if (legend.auto_strings) {
                controls.apply("para_auto_strings");
                if (legend.text_type == 3) controls.apply("para_hide_text_pos");
            } else {
                // The user's own class texts need no computed numbers, so the precision fields go
                // off here even if the rule just applied had turned them on.
                controls.apply("para_hide_class_text");
                controls.apply("para_fixed_precision");
            }
            // Leaves before the empty symbol rule under the switch, which serves numeric and mixed
            // input; the proportional pages are already off.
            return;
        case tq_flow_input::mixed:
            // Mixed input keeps both books. The user's class texts do not turn off the precision
            // here, since the proportional rows still write numbers with it.
            controls.apply(legend.auto_strings ? "para_auto_strings" : "para_hide_class_text");
            controls.apply(precision);
            tree_value_rule();
            break;
    }
    if (!has_fill) controls.apply("para_hide_empty_symb");
}

// Takes the clamped step count that the user sees, where apply_caption_rules takes the one stored
// in the tree.
void tq_flow_panel_model::apply_value_rules() {
    if (legend.auto_values)
        controls.apply("para_auto_values");
    else
        value_rule(legend.steps);
}

// para_fill governs the strip alone, so the palette controls need a rule of their own; for purely
// numeric input they stay hidden even with the fill on.
void tq_flow_panel_model::on_fill() {
    if (has_fill) {
        controls.apply("para_fill");
        controls.apply("para_show_empty_symb");
        controls.apply(numeric_only() ? "para_hide_auto_palette" : "para_show_auto_palette");
    } else {
        controls.apply("para_no_fill");
        controls.apply("para_hide_empty_symb");
        controls.apply("para_hide_auto_palette");
    }
}

// The strip is told of the new mode here; the flag itself reaches the tree only through apply.
void tq_flow_panel_model::on_auto_palette() {
    colours.set_automatic(auto_palette);
    strip_changed = true;
}

void tq_flow_panel_model::on_palette_chosen(tq_palette_family family, std::int32_t index) {
    // The palette maker fills the strip and its result replaces the automatic flag, so choosing a
    // palette can switch that mode on or off.
    auto_palette = tq_make_palette(family, index, colours, seed);
    shown_palette = {family, index};
    strip_changed = true;
}

void tq_flow_panel_model::on_entry_edited(std::uint16_t k, const kel_gfill* fill) {
    colours.set_fill(fill, k);
    // Looked up again after the entry has changed, since the edited colours may no longer be those
    // of the palette shown before.
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};
    strip_changed = true;
}

void tq_flow_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_shown = has_stroke;
}

// The automatic rule covers all three size controls, so nothing follows it. The user rule turns
// all three on, and a second rule must then turn off those that do not apply.
void tq_flow_panel_model::on_auto_size() {
    if (auto_size) {
        controls.apply("para_auto_size");
        return;
    }
    controls.apply("para_user_size");
    // Classes alone leave just the size to enter; other input goes by the chosen size mode.
    if (quantified_only())
        controls.apply("para_fixed_size");
    else
        size_mode_rule();
}

void tq_flow_panel_model::on_size_mode() { size_mode_rule(); }

void tq_flow_panel_model::on_show_caption() {
    if (legend.show_caption) {
        apply_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        // A hidden caption shows no text colour; apply_caption_rules sets this again when a colour
        // exists. The colour itself is kept.
        legend.text_colour_defined = false;
    }
}

void tq_flow_panel_model::on_precision_auto() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

void tq_flow_panel_model::on_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

// Automatic texts bring back the text type and the precision and turn the grid of user texts off;
// user texts do the reverse, except for the precision.
void tq_flow_panel_model::on_auto_strings() {
    if (legend.auto_strings) {
        controls.apply("para_auto_strings");
        controls.apply("para_show_class_text");
        controls.apply("para_choose_precision");
    } else {
        controls.apply("para_user_strings");
        controls.apply("para_hide_class_text");
        // Only with classes alone do user texts leave no number to format.
        if (quantified_only()) controls.apply("para_fixed_precision");
    }
}

void tq_flow_panel_model::on_class_text_type() {
    // Asks has_quantified_input and not the input kind, because a tree that names neither kind
    // also counts as mixed.
    controls.apply(legend.text_type == 3 && has_quantified_input ? "para_hide_text_pos" : "para_show_text_pos");
}

void tq_flow_panel_model::on_column_count(std::int32_t typed) { legend.col_nb = tq_chart_spin_clamp(typed, 1, 12); }

// Clamping first means value_rule finds a rule for the count: a typed 0 becomes 1, and with user
// values only the first value field stays on.
void tq_flow_panel_model::on_steps(std::int32_t typed) {
    legend.steps = tq_chart_spin_clamp(typed, 1, tq_prop_value_count);
    apply_value_rules();
}
