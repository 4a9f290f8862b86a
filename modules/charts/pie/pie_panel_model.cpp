/*
 * Supplies the pie panel's constant tables of control ids and text keys, the named rules that
 * enable or disable controls, and the transfer of the pie's own values between a parameter tree
 * and its fields. The constructor hands the chart table to the base class and registers the rules.
 * load keeps the tree pointer, fills the fields and then runs the first rules; apply later writes
 * through that same pointer, so the tree must still exist then. The event methods read fields
 * already changed and apply rules by name, where the order decides the outcome.
 */
#include "modules/charts/pie/pie_panel_model.h"

#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

// Built once, on the first call, and shared as a constant from then on; the language makes that
// first initialization thread-safe. Members not assigned in the lambda keep their default values.
const tq_legend_member& tq_legend_member_pie() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqpie";
        // These numbers follow directly on tq_pie_min_size = 10026 in tq_pie_id, so an id added at
        // the end of that enum would collide with caption_page.
        m.caption_page = 10027, m.show_caption = 10028, m.back_square = 10029;
        m.texts_page = 10030, m.title_label = 10031, m.title = 10032, m.prec_auto = 10033, m.prec_label = 10034;
        m.prec_before = 10035, m.prec_dot = 10036, m.prec_after = 10037, m.halign_label = 10038, m.halign = 10039;
        m.col_label = 10040, m.col_nb = 10041, m.pos_label = 10042, m.right_pos = 10043;
        m.font_page = 10044, m.font = 10045;
        m.sizes_page = 10046, m.auto_height = 10047, m.height_label = 10048, m.height = 10049, m.space = 10050;
        m.prop_page = 10051, m.prop_label = 10052, m.prop_title_label = 10053, m.prop_title = 10054;
        m.empty_symb = 10055, m.prop_invert = 10056;
        m.prop_values_page = 10057, m.steps_label = 10058, m.steps = 10059, m.auto_values = 10060;
        // Labels and value fields alternate, hence the step of 2: the second pair is 10063 and
        // 10064, the twelfth 10083 and 10084. A thirteenth would run into elem_page at 10085.
        m.value_label_first = 10061, m.value_first = 10062, m.value_step = 2;
        m.elem_page = 10085, m.elem_label = 10086, m.symbol = 10087, m.invert = 10088;
        m.elem_texts_page = 10089, m.auto_strings = 10090, m.strings_grid = 10091;
        m.caption_title = "uid_tqpie_caption_pan", m.texts_title = "uid_tqpie_captext_pan";
        m.font_title = "uid_tqpie_capfont_pan", m.sizes_title = "uid_tqpie_capsize_pan";
        m.prop_page_title = "uid_tqpie_capprop_pan", m.prop_values_page_title = "uid_tqpie_capprop_elem_pan";
        m.elem_page_title = "uid_tqpie_capelem_pan", m.elem_texts_page_title = "uid_tqpie_capelem_text_pan";
        m.show_caption_key = "uid_tqpie_caption_show_caption", m.back_square_key = "uid_tqpie_caption_back_square";
        m.title_key = "uid_tqpie_caption_title_lab", m.prec_auto_key = "uid_tqpie_caption_prec_auto";
        m.prec_key = "uid_tqpie_caption_precision_lab", m.halign_key = "uid_tqpie_caption_halign_lab";
        m.halign_auto_key = "uid_tqpie_caption_halign_auto", m.halign_left_key = "uid_tqpie_caption_halign_left";
        m.halign_right_key = "uid_tqpie_caption_halign_right";
        m.halign_comma_key = "uid_tqpie_caption_halign_comma";
        m.col_key = "uid_tqpie_caption_col_nb_lab", m.pos_key = "uid_tqpie_caption_text_pos";
        m.right_pos_key = "uid_tqpie_caption_right_pos", m.under_pos_key = "uid_tqpie_caption_under_pos";
        m.auto_height_key = "uid_tqpie_caption_is_auto_height", m.height_key = "uid_tqpie_caption_height_lab";
        m.small_key = "uid_tqpie_caption_small", m.medium_key = "uid_tqpie_caption_medium";
        m.big_key = "uid_tqpie_caption_big";
        m.prop_title_key = "uid_tqpie_prop_title_lab", m.prop_label_key = "uid_tqpie_prop_lab";
        m.empty_symb_key = "uid_tqpie_prop_empty_symb", m.prop_invert_key = "uid_tqpie_prop_invert";
        m.steps_key = "uid_tqpie_prop_steps_lab", m.auto_values_key = "uid_tqpie_prop_auto_values";
        m.elem_label_key = "uid_tqpie_elem_lab", m.symbol_type_key = "uid_tqpie_elem_symbol_type";
        m.full_circle_key = "uid_tqpie_elem_full_circle", m.three_quarter_key = "uid_tqpie_elem_3_4_circle";
        m.invert_key = "uid_tqpie_elem_invert", m.auto_strings_key = "uid_tqpie_elem_auto_strings";
        m.classes_col_key = "uid_tqpie_data_lab", m.user_strings_col_key = "uid_tqpie_user_strings_lab";
        return m;
    }();
    return member;
}

const tq_chart_member& tq_chart_member_pie() {
    static const tq_chart_member member = [] {
        tq_chart_member c{};
        // Keeping the address is sound because the legend member is a function-local static that
        // lives until the program ends.
        c.legend = &tq_legend_member_pie();
        c.param_page = tq_pie_param_page, c.param_title = "uid_tqpie_param_pan";
        // The pie fills one of the two check slots; the other has id 0 and a null key, and the two
        // arrays must stay in step.
        c.checks = {tq_pie_proportional, 0}, c.check_keys = {"uid_tqpie_proportionnal", nullptr};
        // The three row arrays run in parallel: index 0 is the minimum angle, index 1 the maximum.
        // Reordering one means reordering all three.
        c.row_labels = {tq_pie_min_angle_label, tq_pie_max_angle_label};
        c.row_fields = {tq_pie_min_angle, tq_pie_max_angle};
        c.row_keys = {"uid_tqpie_min_angle_lab", "uid_tqpie_max_angle_lab"};
        c.delta_label = tq_pie_delta_label, c.x_label = tq_pie_x_label, c.x = tq_pie_x;
        c.y_label = tq_pie_y_label, c.y = tq_pie_y;
        c.delta_key = "uid_tqpie_delta_lab", c.x_key = "uid_tqpie_x_lab", c.y_key = "uid_tqpie_y_lab";
        c.colour_page = tq_pie_colour_page, c.colour_title = "uid_tqpie_color_pan";
        c.strip = tq_pie_strip, c.change_all = tq_pie_change_all, c.has_stroke = tq_pie_has_stroke;
        c.stroke_colour = tq_pie_stroke_colour;
        c.change_all_key = "uid_tqpie_change_all_colors", c.has_stroke_key = "uid_tqpie_has_stroke";
        c.size_page = tq_pie_size_page, c.size_title = "uid_tqpie_size_pan";
        c.auto_size = tq_pie_auto_size, c.size_mode = tq_pie_size_mode;
        c.size_label = tq_pie_size_label, c.size = tq_pie_size, c.value_label = tq_pie_value_label;
        c.value = tq_pie_value, c.third_label = tq_pie_min_size_label, c.third = tq_pie_min_size;
        c.auto_size_key = "uid_tqpie_is_auto_size", c.max_size_key = "uid_tqpie_max_size";
        c.val_size_key = "uid_tqpie_val_size", c.size_key = "uid_tqpie_size_lab";
        c.value_key = "uid_tqpie_value_lab", c.third_key = "uid_tqpie_min_size_lab";
        return c;
    }();
    return member;
}

tq_pie_panel_model::tq_pie_panel_model() : tq_chart_panel_model(tq_chart_member_pie()) {
    const tq_legend_member& m = tq_legend_member_pie();
    // The first list names the controls a rule enables, the second those it disables, and
    // add_inverse swaps the two. So para_user_size enables the size, the value and the size mode
    // together.
    rules.add("para_auto_size", {}, {tq_pie_size, tq_pie_value, tq_pie_size_mode});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_max_size", {}, {tq_pie_value});
    rules.add_inverse("para_val_size", "para_max_size");
    // Does not touch tq_pie_size: applied after para_user_size it leaves the size enabled, applied
    // after para_auto_size it leaves it disabled.
    rules.add("para_fixed_size", {}, {tq_pie_size_mode, tq_pie_value});
    rules.add("para_show_min_size", {tq_pie_min_size});
    rules.add_inverse("para_hide_min_size", "para_show_min_size");
    rules.add("para_stroke", {tq_pie_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    tq_chart_add_legend_rules(m, rules);
    rules.add("para_show_prop_book", {m.prop_page, m.prop_values_page});
    rules.add_inverse("para_hide_prop_book", "para_show_prop_book");
}

// ==================================================================== load

void tq_pie_panel_model::load(kel_data_tree* tree) {
    // Stored even when null, so that after a load without a tree apply does nothing instead of
    // writing to the tree loaded before.
    tree_ = tree;
    if (!tree) return;
    (void)tq_read_boolean(tree, "proportionnal", proportional);
    // The field and its loaded_ copy must be paired the same way here and in apply, which compares
    // them to tell whether the text was edited.
    tq_chart_load_number(tree, "min_angle", min_angle, loaded_min_angle_);
    tq_chart_load_number(tree, "max_angle", max_angle, loaded_max_angle_);
    tq_chart_load_number(tree, "min_size", min_size, loaded_min_size_);
    load_shared(tree);
    (void)tq_read_boolean(tree, "equal_pies", equal_pies);

    // The initial rule pass.
    proportional_shown = !equal_pies;
    // The same test as !pies_proportional(): equal_pies alone counts as proportional, whatever the
    // check box holds.
    if (!equal_pies && !proportional) {
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_min_size");
    }
    // Must follow the reading of both flags, because it chooses between the fixed size and the
    // size mode from them.
    on_auto_size();
    stroke_rule();
    on_show_caption();
}

// ==================================================================== apply

void tq_pie_panel_model::apply() {
    if (!tree_) return;
    (void)tree_->set_child_boolean("proportionnal", proportional);
    tq_chart_apply_number(tree_, "min_angle", min_angle, loaded_min_angle_);
    tq_chart_apply_number(tree_, "max_angle", max_angle, loaded_max_angle_);
    tq_chart_apply_number(tree_, "min_size", min_size, loaded_min_size_);
    apply_shared();
    apply_legend();
}

// Goes on after a failure, so the caller gets the failing keys in the order of the checks; an
// empty result means that nothing failed. The parsed numbers are dropped.
std::vector<const char*> tq_pie_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    const auto check = [&](const std::string& field, const char* key) {
        if (!tq_panel_parse_double(field, number)) failed.push_back(key);
    };
    check(min_angle, "min_angle_not_double");
    check(max_angle, "max_angle_not_double");
    validate_shared(failed);
    // With equal pies the minimum size is not shown, so a bad text there is not reported to a user
    // who could not correct it.
    if (!equal_pies) check(min_size, "min_size_not_double");
    validate_legend(failed);
    return failed;
}

// ==================================================================== rules and events

void tq_pie_panel_model::apply_caption_rules() {
    // Comes first as the base state; the rules after it adjust single groups and would be
    // overridden if it ran later.
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    if (pies_proportional()) {
        on_precision_auto();
        tree_value_rules();
    } else {
        controls.apply("para_hide_min_size");
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_prop_book");
    }
    // Only the checked state has a rule here; unchecked, the controls stay as the rules above left
    // them.
    if (legend.auto_strings) controls.apply("para_auto_strings");
}

void tq_pie_panel_model::on_proportional() {
    if (proportional) {
        // With automatic size on, the size controls are left as they are. Otherwise para_user_size
        // first enables the whole group and on_size_mode then narrows it; the reverse order would
        // undo the narrowing.
        if (!auto_size) {
            controls.apply("para_user_size");
            on_size_mode();
        }
        controls.apply("para_show_min_size");
        controls.apply("para_choose_precision");
        controls.apply("para_show_prop_book");
        tree_value_rules();
    } else {
        controls.apply("para_fixed_size");
        controls.apply("para_hide_min_size");
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_prop_book");
    }
}

void tq_pie_panel_model::on_auto_size() {
    if (auto_size) {
        // Returning here matters: a size mode rule such as para_val_size, applied afterwards,
        // would enable the value field again.
        controls.apply("para_auto_size");
        return;
    }
    // For a pie that is not proportional, this enables size, value and size mode, and
    // para_fixed_size then disables the last two, leaving just the size.
    controls.apply("para_user_size");
    if (!pies_proportional())
        controls.apply("para_fixed_size");
    else
        on_size_mode();
}
