/*
 * Describes the histogram's parameter window as data and moves its settings between a parameter
 * tree and editable members. Two tables, built once, give the shared chart and legend code the
 * control numbers and message keys of this window. The model follows a cycle: load fills the
 * members and sets which controls are enabled, events run named rules on that state, validate
 * lists bad entries, and apply writes back to the tree given to load. Orientation, scale and bar
 * width are handled here, the rest by the shared base.
 */
#include "modules/charts/hist/hist_panel_model.h"

#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

// Built on the first call and shared afterwards; the language makes that first initialisation
// thread-safe. Fields not assigned below keep what m{} gives them.
const tq_legend_member& tq_legend_member_his() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqhis";
        // These numbers carry on from tq_his_width, 10023, the last one in the header's enum, so a
        // control added there must not run into them.
        m.caption_page = 10024, m.show_caption = 10025, m.back_square = 10026;
        m.texts_page = 10027, m.title_label = 10028, m.title = 10029, m.prec_auto = 10030, m.prec_label = 10031;
        m.prec_before = 10032, m.prec_dot = 10033, m.prec_after = 10034, m.halign_label = 10035, m.halign = 10036;
        m.col_label = 10037, m.col_nb = 10038, m.pos_label = 10039, m.right_pos = 10040;
        m.font_page = 10041, m.font = 10042;
        m.sizes_page = 10043, m.auto_height = 10044, m.height_label = 10045, m.height = 10046, m.space = 10047;
        m.prop_page = 10048, m.prop_label = 10049, m.prop_title_label = 10050, m.prop_title = 10051;
        m.empty_symb = 10052;
        m.prop_values_page = 10053, m.steps_label = 10054, m.steps = 10055, m.auto_values = 10056;
        // Labels and fields alternate, hence the step of 2: pair k, counted from 1, has its label
        // at 10055 + 2k and its field at 10056 + 2k. Twelve pairs, the most load_parameters allows
        // for prj_steps, end at 10080, just before elem_page.
        m.value_label_first = 10057, m.value_first = 10058, m.value_step = 2;
        m.elem_page = 10081, m.elem_label = 10082, m.invert = 10083;
        m.elem_texts_page = 10084, m.auto_strings = 10085, m.strings_grid = 10086;
        m.caption_title = "uid_tqhis_caption_pan", m.texts_title = "uid_tqhis_captext_pan";
        m.font_title = "uid_tqhis_capfont_pan", m.sizes_title = "uid_tqhis_capsize_pan";
        m.prop_page_title = "uid_tqhis_capprop_pan", m.prop_values_page_title = "uid_tqhis_capprop_elem_pan";
        m.elem_page_title = "uid_tqhis_capelem_pan", m.elem_texts_page_title = "uid_tqhis_capelem_text_pan";
        m.show_caption_key = "uid_tqhis_caption_show_caption", m.back_square_key = "uid_tqhis_caption_back_square";
        m.title_key = "uid_tqhis_caption_title_lab", m.prec_auto_key = "uid_tqhis_caption_prec_auto";
        m.prec_key = "uid_tqhis_caption_precision_lab", m.halign_key = "uid_tqhis_caption_halign_lab";
        m.halign_auto_key = "uid_tqhis_caption_halign_auto", m.halign_left_key = "uid_tqhis_caption_halign_left";
        m.halign_right_key = "uid_tqhis_caption_halign_right";
        m.halign_comma_key = "uid_tqhis_caption_halign_comma";
        m.col_key = "uid_tqhis_caption_col_nb_lab", m.pos_key = "uid_tqhis_caption_text_pos";
        m.right_pos_key = "uid_tqhis_caption_right_pos", m.under_pos_key = "uid_tqhis_caption_under_pos";
        m.auto_height_key = "uid_tqhis_caption_is_auto_height", m.height_key = "uid_tqhis_caption_height_lab";
        m.small_key = "uid_tqhis_caption_small", m.medium_key = "uid_tqhis_caption_medium";
        m.big_key = "uid_tqhis_caption_big";
        m.prop_title_key = "uid_tqhis_prop_title_lab", m.prop_label_key = "uid_tqhis_prop_lab";
        m.empty_symb_key = "uid_tqhis_prop_empty_symb";
        m.steps_key = "uid_tqhis_prop_steps_lab", m.auto_values_key = "uid_tqhis_prop_auto_values";
        m.elem_label_key = "uid_tqhis_elem_lab", m.invert_key = "uid_tqhis_elem_invert";
        m.auto_strings_key = "uid_tqhis_elem_auto_strings";
        m.classes_col_key = "uid_tqhis_data_lab", m.user_strings_col_key = "uid_tqhis_user_strings_lab";
        return m;
    }();
    return member;
}

const tq_chart_member& tq_chart_member_his() {
    static const tq_chart_member member = [] {
        tq_chart_member c{};
        c.legend = &tq_legend_member_his();
        c.param_page = tq_his_param_page, c.param_title = "uid_tqhis_param_pan";
        c.checks = {tq_his_horizontal, tq_his_scale};
        c.check_keys = {"uid_tqhis_is_horizontal", "uid_tqhis_has_scale"};
        c.delta_label = tq_his_delta_label, c.x_label = tq_his_x_label, c.x = tq_his_x;
        c.y_label = tq_his_y_label, c.y = tq_his_y;
        c.delta_key = "uid_tqhis_delta_lab", c.x_key = "uid_tqhis_x_lab", c.y_key = "uid_tqhis_y_lab";
        c.colour_page = tq_his_colour_page, c.colour_title = "uid_tqhis_color_pan";
        c.strip = tq_his_strip, c.change_all = tq_his_change_all, c.has_stroke = tq_his_has_stroke;
        c.stroke_colour = tq_his_stroke_colour;
        c.change_all_key = "uid_tqhis_change_all_colors", c.has_stroke_key = "uid_tqhis_has_stroke";
        c.size_page = tq_his_size_page, c.size_title = "uid_tqhis_size_pan";
        c.auto_size = tq_his_auto_size, c.size_mode = tq_his_size_mode;
        c.size_label = tq_his_size_label, c.size = tq_his_size, c.value_label = tq_his_value_label;
        // The third number slot of the shared table holds the bar width here.
        c.value = tq_his_value, c.third_label = tq_his_width_label, c.third = tq_his_width;
        c.auto_size_key = "uid_tqhis_is_auto_size", c.max_size_key = "uid_tqhis_max_size";
        c.val_size_key = "uid_tqhis_val_size", c.size_key = "uid_tqhis_size_lab";
        c.value_key = "uid_tqhis_value_lab", c.third_key = "uid_tqhis_width_lab";
        return c;
    }();
    return member;
}

// The 27 rules, each inverse right after its rule.
tq_hist_panel_model::tq_hist_panel_model() : tq_chart_panel_model(tq_chart_member_his()) {
    rules.add("para_auto_size", {}, {tq_his_size_mode, tq_his_size, tq_his_value, tq_his_width});
    rules.add_inverse("para_user_size", "para_auto_size");
    // The value field is disabled because compute overwrites value with the largest input value in
    // this mode.
    rules.add("para_max_size", {}, {tq_his_value});
    rules.add_inverse("para_val_size", "para_max_size");
    rules.add("para_stroke", {tq_his_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    tq_chart_add_legend_rules(tq_legend_member_his(), rules);
}

// The tree is kept by pointer for apply, so it must outlive that call. A null tree is remembered
// too and turns a later apply into a no-op, while the members loaded here keep what they had.
void tq_hist_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    if (!tree) return;
    (void)tq_read_boolean(tree, "is_horizontal", horizontal);
    (void)tq_read_boolean(tree, "has_scale", scale);
    // loaded_width_ keeps the text as first shown, so that apply can tell an untouched field from
    // an edited one.
    tq_chart_load_number(tree, "width", width, loaded_width_);
    load_shared(tree);
    // The initial rule pass: sizes, stroke, legend.
    on_auto_size();
    stroke_rule();
    on_show_caption();
}

void tq_hist_panel_model::apply() {
    if (!tree_) return;
    (void)tree_->set_child_boolean("is_horizontal", horizontal);
    (void)tree_->set_child_boolean("has_scale", scale);
    tq_chart_apply_number(tree_, "width", width, loaded_width_);
    apply_shared();
    apply_legend();
}

// Gathers the keys of the failed checks instead of stopping at the first; an empty result means
// nothing failed. apply does not call this itself.
std::vector<const char*> tq_hist_panel_model::validate() const {
    std::vector<const char*> failed;
    validate_shared(failed);
    double number = 0;
    if (!tq_panel_parse_double(width, number)) failed.push_back("width_not_double");
    validate_legend(failed);
    return failed;
}

void tq_hist_panel_model::on_auto_size() {
    if (auto_size) {
        controls.apply("para_auto_size");
        return;
    }
    // Order matters: this rule enables all four size controls, value included, and on_size_mode
    // then settles the value field by the chosen mode.
    controls.apply("para_user_size");
    on_size_mode();
}

void tq_hist_panel_model::apply_caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    // No opposite rule is run when the box is off; the height then keeps the state left by the
    // rule above.
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    on_precision_auto();
    tree_value_rules();
    if (legend.auto_strings) controls.apply("para_auto_strings");
}
