#include "modules/charts/pie/pie_panel_model.h"

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/quality_rows.h"
#include "modules/area/prj/tree_values.h"

const tq_legend_member& tq_legend_member_pie() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqpie";
        m.caption_page = 10027, m.show_caption = 10028, m.back_square = 10029;
        m.texts_page = 10030, m.title_label = 10031, m.title = 10032, m.prec_auto = 10033, m.prec_label = 10034;
        m.prec_before = 10035, m.prec_dot = 10036, m.prec_after = 10037, m.halign_label = 10038, m.halign = 10039;
        m.col_label = 10040, m.col_nb = 10041, m.pos_label = 10042, m.right_pos = 10043;
        m.font_page = 10044, m.font = 10045;
        m.sizes_page = 10046, m.auto_height = 10047, m.height_label = 10048, m.height = 10049, m.space = 10050;
        m.prop_page = 10051, m.prop_label = 10052, m.prop_title_label = 10053, m.prop_title = 10054;
        m.empty_symb = 10055, m.prop_invert = 10056;
        m.prop_values_page = 10057, m.steps_label = 10058, m.steps = 10059, m.auto_values = 10060;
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
        c.legend = &tq_legend_member_pie();
        c.param_page = tq_pie_param_page, c.param_title = "uid_tqpie_param_pan";
        c.checks = {tq_pie_proportional, 0}, c.check_keys = {"uid_tqpie_proportionnal", nullptr};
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

tq_pie_panel_model::tq_pie_panel_model() : legend_logic_(tq_legend_member_pie(), legend, controls) {
    controls.set_book(&rules);
    colours.set_automatic(false);
    legend.prec_auto = true;
    register_rules();
}

void tq_pie_panel_model::register_rules() {
    const tq_legend_member& m = tq_legend_member_pie();
    rules.add("para_auto_size", {}, {tq_pie_size, tq_pie_value, tq_pie_size_mode});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_max_size", {}, {tq_pie_value});
    rules.add_inverse("para_val_size", "para_max_size");
    rules.add("para_fixed_size", {}, {tq_pie_size_mode, tq_pie_value});
    rules.add("para_show_min_size", {tq_pie_min_size});
    rules.add_inverse("para_hide_min_size", "para_show_min_size");
    rules.add("para_stroke", {tq_pie_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    tq_chart_add_legend_rules(m, rules);
    rules.add("para_show_prop_book", {m.prop_page, m.prop_values_page});
    rules.add_inverse("para_hide_prop_book", "para_show_prop_book");
}

bool tq_pie_panel_model::usable(std::int32_t id) const {
    const std::int32_t page = tq_chart_page_of(tq_chart_member_pie(), id);
    return controls.enabled(id) && (page == 0 || controls.enabled(page));
}

// ==================================================================== load

void tq_pie_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    if (!tree) return;
    double number = 0;
    const auto read_number = [&](const char* key, std::string& field, std::string& loaded) {
        if (tq_read_double(tree, key, number)) field = tq_short_number(number);
        loaded = field;
    };
    (void)tq_read_boolean(tree, "proportionnal", proportional);
    read_number("min_angle", min_angle, loaded_min_angle_);
    read_number("max_angle", max_angle, loaded_max_angle_);
    if (kel_data_tree* delta = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector); delta && delta->vector_value()) {
        x = tq_short_number(delta->vector_value()->x);
        y = tq_short_number(delta->vector_value()->y);
    }
    loaded_x_ = x, loaded_y_ = y;
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    (void)tq_read_boolean(tree, "is_max_size", max_size_mode);
    read_number("max_size", size, loaded_size_);
    read_number("value", value, loaded_value_);
    read_number("min_size", min_size, loaded_min_size_);

    // The strip: scaled by the map's box when the tree has one, one entry
    // per fill.
    if (const kel_data_tree* bounds = tree->find_child_named("map_bounds"); bounds && bounds->bounds_value())
        colours.set_reference_bounds(bounds->bounds_value());
    std::vector<const kel_gfill*> fills;
    if (kel_data_tree* list = tq_fill_list_node(tree))
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) fills.push_back(tq_fill_of(node));
    colours.set_count(static_cast<std::uint32_t>(fills.size()));
    for (std::size_t k = 0; k < fills.size() && k < tq_strip_model::max_entries; ++k)
        colours.load_fill(fills[k], static_cast<std::uint16_t>(k + 1));
    strip_changed = true;

    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    legend_logic_.load(tree, 0, tq_legend_input::none);
    tree_steps_ = 0;
    (void)tq_read_integer(tree, "prj_steps", tree_steps_);
    // The spins keep their range.
    legend.col_nb = tq_chart_spin_clamp(legend.col_nb, 1, 12);
    legend.steps = tq_chart_spin_clamp(legend.steps, 1, tq_prop_value_count);
    (void)tq_read_boolean(tree, "equal_pies", equal_pies);

    // The initial rule pass.
    proportional_shown = !equal_pies;
    if (!equal_pies && !proportional) {
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_min_size");
    }
    if (auto_size) {
        controls.apply("para_auto_size");
    } else {
        controls.apply("para_user_size");
        if (pies_proportional())
            size_mode_rule();
        else
            controls.apply("para_fixed_size");
    }
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_shown = has_stroke;
    if (legend.show_caption) {
        apply_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

// ==================================================================== apply

void tq_pie_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    double number = 0;
    const auto write_number = [&](const char* key, const std::string& field, const std::string& loaded) {
        if (field != loaded && tq_panel_parse_double(field, number)) (void)tree->set_child_double(key, number);
    };
    (void)tree->set_child_boolean("proportionnal", proportional);
    write_number("min_angle", min_angle, loaded_min_angle_);
    write_number("max_angle", max_angle, loaded_max_angle_);
    if (x != loaded_x_ || y != loaded_y_) {
        kel_vector delta;
        if (kel_data_tree* node = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector); node && node->vector_value())
            delta = *node->vector_value();
        if (tq_panel_parse_double(x, number)) delta.x = number;
        if (tq_panel_parse_double(y, number)) delta.y = number;
        (void)tree->set_child_vector("prj_delta", delta);
    }
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    (void)tree->set_child_boolean("is_max_size", max_size_mode);
    write_number("max_size", size, loaded_size_);
    write_number("value", value, loaded_value_);
    write_number("min_size", min_size, loaded_min_size_);
    // Each fill takes its entry's; the count never changes.
    tq_apply_strip_fills(tree, colours);
    if (stroke_shown && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    legend_logic_.apply(tree);
}

std::vector<const char*> tq_pie_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    const auto check = [&](const std::string& field, const char* key) {
        if (!tq_panel_parse_double(field, number)) failed.push_back(key);
    };
    check(min_angle, "min_angle_not_double");
    check(max_angle, "max_angle_not_double");
    check(x, "delta_not_double");
    check(y, "delta_not_double");
    check(size, "size_not_double");
    check(value, "value_not_double");
    if (!equal_pies) check(min_size, "min_size_not_double");
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
    return failed;
}

// ==================================================================== rules and events

void tq_pie_panel_model::size_mode_rule() { controls.apply(max_size_mode ? "para_max_size" : "para_val_size"); }

void tq_pie_panel_model::value_rule(std::int32_t n) {
    if (n < 1 || n > tq_prop_value_count) return;
    const std::string name = "para_show_val_to_" + std::to_string(n);
    controls.apply(name.c_str());
}

void tq_pie_panel_model::apply_caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    if (pies_proportional()) {
        controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
        if (legend.auto_values)
            controls.apply("para_auto_values");
        else
            value_rule(tree_steps_);
    } else {
        controls.apply("para_hide_min_size");
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_prop_book");
    }
    if (legend.auto_strings) controls.apply("para_auto_strings");
}

void tq_pie_panel_model::apply_value_rules() {
    if (legend.auto_values)
        controls.apply("para_auto_values");
    else
        value_rule(legend.steps);
}

void tq_pie_panel_model::on_proportional() {
    if (proportional) {
        if (!auto_size) {
            controls.apply("para_user_size");
            size_mode_rule();
        }
        controls.apply("para_show_min_size");
        controls.apply("para_choose_precision");
        controls.apply("para_show_prop_book");
        if (legend.auto_values)
            controls.apply("para_auto_values");
        else
            value_rule(tree_steps_);
    } else {
        controls.apply("para_fixed_size");
        controls.apply("para_hide_min_size");
        controls.apply("para_fixed_precision");
        controls.apply("para_hide_prop_book");
    }
}

void tq_pie_panel_model::on_auto_size() {
    if (auto_size) {
        controls.apply("para_auto_size");
        return;
    }
    controls.apply("para_user_size");
    if (!pies_proportional())
        controls.apply("para_fixed_size");
    else
        size_mode_rule();
}

void tq_pie_panel_model::on_size_mode() { size_mode_rule(); }

void tq_pie_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_shown = has_stroke;
}

void tq_pie_panel_model::on_show_caption() {
    if (legend.show_caption) {
        apply_caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

void tq_pie_panel_model::on_precision_auto() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

void tq_pie_panel_model::on_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_pie_panel_model::on_auto_strings() {
    controls.apply(legend.auto_strings ? "para_auto_strings" : "para_user_strings");
}

void tq_pie_panel_model::on_column_count(std::int32_t typed) { legend.col_nb = tq_chart_spin_clamp(typed, 1, 12); }

void tq_pie_panel_model::on_steps(std::int32_t typed) {
    legend.steps = tq_chart_spin_clamp(typed, 1, tq_prop_value_count);
    apply_value_rules();
}

void tq_pie_panel_model::on_change_all_colours() {
    tq_make_computed_palette(colours);
    strip_changed = true;
}

void tq_pie_panel_model::on_entry_edited(std::uint16_t k, const kel_gfill* fill) {
    colours.set_fill(fill, k);
    strip_changed = true;
}
