/*
 * Keeps the state of a settings panel between a working data tree and the panel's controls. load
 * turns the tree's keys into fields, with numbers held as texts, fills two palette strips and the
 * legend state, then runs the passes that switch controls on and off through named rules
 * registered at construction. The event handlers update fields and reapply the rules they affect;
 * a few also write to the tree at once. apply writes the fields back, and validate names the texts
 * that are not numbers. Rules act on shared controls in sequence, so broad rules must come before
 * the ones that narrow them.
 */
#include "modules/symbols/symb_panel_model.h"

#include <algorithm>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"

// The table is built once, at the first call, and handed out by reference. The legend logic and
// register_rules both work from it, so a control id changed here also changes which control the
// rules act on.
const tq_legend_member& tq_legend_member_symb() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqsymb";
        m.caption_page = 12005, m.texts_page = 12006, m.font_page = 12007, m.sizes_page = 12008;
        m.prop_page = 12009, m.prop_values_page = 12010, m.classes_page = 12011, m.presentation_page = 12012;
        m.show_caption = 12200, m.back_square = 12201;
        m.title_label = 12202, m.title = 12203, m.prec_auto = 12204, m.prec_label = 12205, m.prec_before = 12206;
        m.prec_dot = 12207, m.prec_after = 12208, m.halign_label = 12209, m.halign = 12210, m.col_label = 12211;
        m.col_nb = 12212, m.pos_label = 12213, m.right_pos = 12214, m.font = 12215;
        m.auto_height = 12216, m.height_label = 12217, m.height = 12218, m.space = 12219;
        m.auto_strings = 12220, m.text_type = 12221, m.strings_grid = 12222, m.invert = 12223, m.symbol = 12224;
        m.prop_title_label = 12225, m.prop_title = 12226;
        m.prop_label = 12227, m.pres = 12228, m.empty_symb = 12229, m.prop_invert = 12230;
        // Two series start on the next lines. Numbered upward from 12240, a twenty-first value
        // would take 12260, the id of the first value label.
        m.steps_label = 12231, m.steps = 12232, m.auto_values = 12233, m.value_first = 12240;
        m.value_label_first = 12260;
        m.caption_title = "uid_tqsymb_caption_pan", m.texts_title = "uid_tqsymb_captext_pan";
        m.font_title = "uid_tqsymb_capfont_pan", m.sizes_title = "uid_tqsymb_capsize_pan";
        m.classes_title = "uid_tqsymb_capclass_text_pan", m.presentation_title = "uid_tqsymb_cap_symbol_pan";
        m.prop_page_title = "uid_tqsymb_capprop_pan", m.prop_values_page_title = "uid_tqsymb_capprop_elem_pan";
        m.show_caption_key = "uid_tqsymb_caption_show_caption", m.back_square_key = "uid_tqsymb_caption_back_square";
        m.title_key = "uid_tqsymb_caption_title_lab", m.prec_auto_key = "uid_tqsymb_caption_prec_auto";
        m.prec_key = "uid_tqsymb_caption_precision_lab", m.halign_key = "uid_tqsymb_caption_halign_lab";
        m.halign_auto_key = "uid_tqsymb_caption_halign_auto", m.halign_left_key = "uid_tqsymb_caption_halign_left";
        m.halign_right_key = "uid_tqsymb_caption_halign_right";
        m.halign_comma_key = "uid_tqsymb_caption_halign_comma";
        m.col_key = "uid_tqsymb_caption_col_nb_lab", m.pos_key = "uid_tqsymb_caption_text_pos";
        m.right_pos_key = "uid_tqsymb_caption_right_pos", m.under_pos_key = "uid_tqsymb_caption_under_pos";
        m.auto_height_key = "uid_tqsymb_caption_is_auto_height", m.height_key = "uid_tqsymb_caption_height_lab";
        m.small_key = "uid_tqsymb_caption_small", m.medium_key = "uid_tqsymb_caption_medium";
        m.big_key = "uid_tqsymb_caption_big";
        m.auto_strings_key = "uid_tqsymb_class_auto_strings", m.text_type_key = "uid_tqsymb_class_text_type";
        m.hook_key = "uid_tqsymb_class_text_hook", m.fromto_key = "uid_tqsymb_class_text_fromto";
        m.between_key = "uid_tqsymb_class_text_between", m.inset_key = "uid_tqsymb_class_text_inset";
        // The class grid's column titles are the fill panel's.
        m.classes_col_key = "uid_tqfil_classes_lab", m.user_strings_col_key = "uid_tqfil_user_strings_lab";
        m.invert_key = "uid_tqsymb_inverse_order", m.symbol_type_key = "uid_tqsymb_symbol_type";
        m.square_key = "uid_tqsymb_symbol_square", m.rectangle_key = "uid_tqsymb_symbol_rectangle";
        m.real_key = "uid_tqsymb_symbol_real";
        m.prop_title_key = "uid_tqsymb_prop_title_lab";
        m.prop_label_key = "uid_tqsymb_prop_lab", m.pres_key = "uid_tqsymb_symb_pres";
        m.pres_align_key = "uid_tqsymb_symb_align", m.pres_abacus_key = "uid_tqsymb_symb_abaque";
        m.pres_encase_key = "uid_tqsymb_symb_encase";
        m.empty_symb_key = "uid_tqsymb_prop_empty_symb", m.prop_invert_key = "uid_tqsymb_prop_invert";
        m.steps_key = "uid_tqsymb_prop_steps_lab", m.auto_values_key = "uid_tqsymb_prop_auto_values";
        m.classes_in_columns = true;
        return m;
    }();
    return member;
}

tq_symb_panel_model::tq_symb_panel_model(std::uint32_t random_seed)
    : seed(random_seed), legend_logic_(tq_legend_member_symb(), legend, controls) {
    // The book is handed over by address while still empty and filled by the next call. Rules are
    // looked up by name later, so they must all be registered before the first load or event
    // applies one.
    controls.set_book(&rules);
    register_rules();
}

// Each rule has a name, the controls it enables and, in the second list, those it disables. An
// inverse swaps the two, so "para_symbol_image" enables the library button that
// "para_symbol_no_image" disables. A control named by several rules takes the state of the last
// one applied.
void tq_symb_panel_model::register_rules() {
    const tq_legend_member& m = tq_legend_member_symb();
    rules.add("para_symbol_no_image", {}, {tq_symb_library_button});
    rules.add_inverse("para_symbol_image", "para_symbol_no_image");
    rules.add("para_symbol_no_text", {}, {tq_symb_font_button, tq_symb_text});
    rules.add_inverse("para_symbol_text", "para_symbol_no_text");
    rules.add("para_symbol_no_path", {}, {tq_symb_choose_path, tq_symb_path});
    rules.add_inverse("para_symbol_path", "para_symbol_no_path");
    // Its inverse, "para_user_size", brings back all three controls, the value included. That is
    // why size_pass applies the mode rule after it: "para_max_size" then takes the value away
    // again.
    rules.add("para_auto_size", {}, {tq_symb_size_mode, tq_symb_size, tq_symb_value});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_max_size", {}, {tq_symb_value});
    rules.add_inverse("para_val_size", "para_max_size");
    // No inverse is registered: the mode control it disables comes back through "para_user_size",
    // and the value through that rule or "para_val_size".
    rules.add("para_fixed_size", {}, {tq_symb_size_mode, tq_symb_value});
    rules.add("para_show_auto_palette",
              {tq_symb_auto_palette, tq_symb_ramps, tq_symb_hatch_lines, tq_symb_multicolours, tq_symb_hatch_points});
    rules.add_inverse("para_hide_auto_palette", "para_show_auto_palette");
    rules.add("para_fill", {tq_symb_colour_strip});
    rules.add_inverse("para_no_fill", "para_fill");
    rules.add("para_show_qual_palette", {tq_symb_quality_strip});
    rules.add_inverse("para_hide_qual_palette", "para_show_qual_palette");
    rules.add("para_stroke", {tq_symb_thickness, tq_symb_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    tq_legend_add_rules(m, rules);
    rules.add("para_hide_qual_book", {},
              {m.strings_grid, tq_symb_quality_strip, tq_symb_import, tq_symb_count, tq_symb_quality_grid});
    // What only the rule above disables comes back with another input.
    rules.add("para_show_qual_book", {tq_symb_count, tq_symb_quality_grid});
    // Import has a rule pair of its own because without any input the quality grid is open while
    // import stays off.
    rules.add("para_show_qual_import", {tq_symb_import});
    rules.add_inverse("para_hide_qual_import", "para_show_qual_import");
    rules.add("para_hide_class_book", {}, {m.symbol, m.invert, m.text_type, m.auto_strings, m.strings_grid});
}

// ==================================================================== passes

void tq_symb_panel_model::symbol_pass() {
    // At most one of the three groups ends up enabled: -1 the library button, -2 the text and its
    // font, -3 the path. With a code from 0 up, such as 4, all three are disabled.
    const std::int32_t c = symbol_code;
    controls.apply(c == -1 ? "para_symbol_image" : "para_symbol_no_image");
    controls.apply(c == -2 ? "para_symbol_text" : "para_symbol_no_text");
    controls.apply(c == -3 ? "para_symbol_path" : "para_symbol_no_path");
}

// check_box tells a click on the automatic size box from a load. On a click with class input alone
// the mode and value are locked here; during load that lock comes from apply_legend_rules, which
// runs later.
void tq_symb_panel_model::size_pass(bool check_box) {
    if (auto_size) {
        controls.apply("para_auto_size");
        return;
    }
    // Has to come first: it enables the size, its mode and the value together, and the rule that
    // follows disables what does not apply. In the other order the mode and value would end up
    // enabled again.
    controls.apply("para_user_size");
    if (check_box && classified_only())
        controls.apply("para_fixed_size");
    else
        controls.apply(max_size_mode ? "para_max_size" : "para_val_size");
}

// The graded palette goes with quantified input, the quality strip with qualitative input, and
// both are open when there is no input at all. Numeric input alone gives neither; numeric with
// quantified gives the graded palette only. The empty symbol rule is applied here on a click; in
// load it is left to apply_legend_rules, which knows whether the legend is shown.
void tq_symb_panel_model::fill_pass(bool check_box) {
    if (has_fill) {
        controls.apply("para_fill");
        if (check_box) controls.apply("para_show_empty_symb");
        controls.apply(quantified || (!numeric && !qualitative) ? "para_show_auto_palette" : "para_hide_auto_palette");
        controls.apply(qualitative || (!numeric && !quantified) ? "para_show_qual_palette" : "para_hide_qual_palette");
    } else {
        controls.apply("para_no_fill");
        if (check_box) controls.apply("para_hide_empty_symb");
        controls.apply("para_hide_auto_palette");
        controls.apply("para_hide_qual_palette");
    }
}

void tq_symb_panel_model::stroke_pass() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    // Copies the check box so that the active state changes together with the rule and not merely
    // when the box's field does.
    stroke_active = has_stroke;
}

// Three outcomes: qualitative input opens the quality grid and import; numeric or quantified input
// without it closes both; no input opens the grid but not import. The quality strip is closed by
// "para_hide_qual_book" but not reopened by "para_show_qual_book"; fill_pass does that, so load
// runs fill_pass first.
void tq_symb_panel_model::qualities_pass() {
    if (qualitative) {
        controls.apply("para_show_qual_book");
        controls.apply("para_show_qual_import");
        return;
    }
    if (numeric || quantified)
        controls.apply("para_hide_qual_book");
    else
        controls.apply("para_show_qual_book");
    controls.apply("para_hide_qual_import");
}

void tq_symb_panel_model::precision_rule() {
    controls.apply(legend.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

std::int32_t tq_symb_panel_model::tree_steps() const {
    // Starts at 0 so that a tree without the key counts as having no steps. This is the stored
    // number, while apply_value_row_rule passes the one in the legend state.
    std::int32_t steps = 0;
    (void)tq_read_integer(tree_, "prj_steps", steps);
    return steps;
}

void tq_symb_panel_model::apply_value_row_rule() { legend_logic_.apply_value_row_rule(legend.steps); }

// Replays the legend's rules from the start, for load and for a caption switched on again.
// "para_show_caption" opens the legend as a whole, and what follows closes the parts that the
// inputs and options rule out, so it must stay first. Three cases follow: numeric input alone,
// classes alone, and the rest.
void tq_symb_panel_model::apply_legend_rules() {
    // A reference and not a copy: the write to legend two lines below is visible through it too.
    const tq_legend_state& s = legend;
    controls.apply("para_show_caption");
    legend.text_colour_defined = s.text_colour != nullptr;
    if (s.auto_height) controls.apply("para_caption_auto_height");
    if (numeric_only()) {
        controls.apply("para_hide_class_book");
        precision_rule();
        legend_logic_.apply_value_row_rule(tree_steps());
        if (!has_fill) controls.apply("para_hide_empty_symb");
        // A presentation other than 0 drops the inversion and the text position together here. In
        // the mixed case at the end only the inversion goes, and on_presentation decides about the
        // text position.
        if (s.pres != 0) {
            controls.apply("para_hide_prop_invert");
            controls.apply("para_hide_text_pos");
        }
    } else if (classified_only()) {
        controls.apply("para_hide_prop_book");
        controls.apply("para_fixed_size");
        if (qualitative) {
            controls.apply("para_hide_class_text");
            controls.apply("para_hide_class_invert");
            controls.apply("para_fixed_precision");
        }
        // Follows the qualitative block on purpose: with both kinds of class input the quantified
        // labels still need a precision, so this overrides the fixed one set above. User strings
        // fix it again below, whatever the input.
        if (quantified) precision_rule();
        if (s.auto_strings) {
            controls.apply("para_auto_strings");
            if (s.text_type == 3) controls.apply("para_hide_text_pos");
        } else {
            controls.apply("para_user_strings");
            controls.apply("para_hide_class_text");
            controls.apply("para_fixed_precision");
        }
    } else {
        if (numeric && qualitative) {
            controls.apply("para_hide_class_text");
            controls.apply("para_hide_class_invert");
        }
        controls.apply(s.auto_strings ? "para_auto_strings" : "para_hide_class_text");
        precision_rule();
        legend_logic_.apply_value_row_rule(tree_steps());
        if (!has_fill) controls.apply("para_hide_empty_symb");
        if (s.pres != 0) controls.apply("para_hide_prop_invert");
    }
}

// ==================================================================== load

void tq_symb_panel_model::load(kel_data_tree* tree) {
    // The tree is kept by pointer, not owned here as far as this method goes: later handlers and
    // apply work on the same one, so it has to outlive them or be replaced by another load.
    tree_ = tree;
    // While this is set, on_quality_count returns at once, so a count event raised during loading
    // cannot reshape the rows being filled.
    loading = true;

    // Cleared before reading, so that a second load does not inherit inputs from the first. Codes
    // 2, 9 and 10 set one flag each and may occur together; other codes and items that are not
    // integers are passed over.
    numeric = quantified = qualitative = false;
    if (kel_data_tree* types = kel_dt_typed_child(tree, "input_types", kel_dt_integer_list)) {
        for (std::uint32_t i = 1; i <= types->child_count(); ++i) {
            kel_data_tree* item = types->child_at(i);
            if (!item || !item->is_type(kel_dt_integer)) continue;
            switch (item->get_integer()) {
                case 2:
                    numeric = true;
                    break;
                case 9:
                    quantified = true;
                    break;
                case 10:
                    qualitative = true;
                    break;
                default:
                    break;
            }
        }
    }
    std::int32_t class_nb = 0;
    (void)tq_read_integer(tree, "class_nb", class_nb);
    // Bounds the rows and strip entries made below. A stored -5 gives 0 rows, and the 16-bit casts
    // further down rely on max_count fitting in them.
    class_nb = std::clamp(class_nb, 0, max_count);

    // The symbol.
    std::int32_t code = 0;
    (void)tq_read_integer(tree, "symbol_nb", code);
    // Codes from -3 to 17 are accepted, and anything else falls back to 0: 18 and -4 both become
    // 0.
    symbol_code = code >= -3 && code <= 17 ? code : 0;
    // The library name and the symbol text are read for their own kind alone, as apply writes
    // them. For another kind the field keeps what it held.
    if (symbol_code == -1) (void)tq_read_text(tree, "lib_symbol_name", library_name);
    if (symbol_code == -2) (void)tq_read_text(tree, "symbol_text", symbol_text);
    (void)tq_read_text(tree, "symbol_text_font", symbol_font);
    // Emptied first, so a tree without a path does not show the previous tree's image.
    image_path.clear();
    if (kel_data_tree* node = kel_dt_typed_child(tree, "path_symbol", kel_dt_path))
        image_path = kel_native_of(node->path_value());
    if (kel_data_tree* node = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector)) {
        if (const kel_vector* delta = node->vector_value()) {
            x_offset = tq_short_number(delta->x);
            y_offset = tq_short_number(delta->y);
        }
    }

    // Sizes.
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    (void)tq_read_boolean(tree, "is_max_size", max_size_mode);
    double number = 0;
    // Each text is replaced only if its key could be read; otherwise the earlier text stays. The
    // fields hold text so that what the user types survives until apply or validate parses it.
    if (tq_read_double(tree, "max_size", number)) size = tq_short_number(number);
    if (tq_read_double(tree, "value", number)) value = tq_short_number(number);
    if (tq_read_double(tree, "min_size", number)) threshold = tq_short_number(number);
    if (tq_read_double(tree, "stroke_thickness", number)) thickness = tq_short_number(number);
    (void)tq_read_boolean(tree, "size_sorting", sort);

    // The automatic palette, only where the classes are graded.
    bool automatic = false;
    // The same condition as in fill_pass, so the option is read just where its control is open.
    // Elsewhere the local stays false, replaces any earlier setting and is what apply writes back.
    if (quantified || (!numeric && !qualitative)) (void)tq_read_boolean(tree, "auto_palette", automatic);
    auto_palette = automatic;
    colours.set_automatic(automatic);
    quality_strip.set_automatic(automatic);

    const kel_data_tree* bounds_node = tree ? tree->find_child_named("map_bounds") : nullptr;
    const kel_bounds* bounds = bounds_node ? bounds_node->bounds_value() : nullptr;
    colours.set_reference_bounds(bounds);
    quality_strip.set_reference_bounds(bounds);

    // Borrowed pointers to the tree's fills, used until the end of this method and not stored.
    // Reading stops at max_count entries.
    std::vector<const kel_gfill*> loaded;
    if (kel_data_tree* list = tq_fill_list_node(tree)) {
        loaded.reserve(list->child_count());
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
            if (loaded.size() >= static_cast<std::size_t>(max_count)) break;
            loaded.push_back(tq_fill_of(node));
        }
    }
    const auto fills = static_cast<std::uint32_t>(loaded.size());
    colours.set_count(fills);
    // Strip entries count from 1 and the vector from 0, hence the k - 1.
    for (std::uint32_t k = 1; k <= fills; ++k) colours.load_fill(loaded[k - 1], std::uint16_t(k));
    (void)tq_read_boolean(tree, "has_fill", has_fill);
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;

    // Qualities: one row and one qualities strip entry per class.
    const std::vector<std::string> names = tq_read_text_list(tree, "user_qual");
    // Both lists are emptied before the resize so that no old label or quality survives in a
    // reused row. The loop below then stops at the shorter list: with 3 classes and 5 stored names
    // the last two names are ignored, and with 2 names the third row keeps what the resize gave
    // it.
    class_labels.clear();
    qualities.clear();
    rows_.resize(static_cast<std::uint32_t>(class_nb));
    for (std::size_t r = 0; r < qualities.size() && r < names.size(); ++r) qualities[r] = names[r];
    quality_count = class_nb;
    quality_strip.set_count(static_cast<std::uint32_t>(class_nb));
    for (std::uint32_t k = 1; k <= fills && k <= static_cast<std::uint32_t>(class_nb); ++k)
        quality_strip.load_fill(loaded[k - 1], std::uint16_t(k));

    // Without any input, the classes without a fill get random colours.
    if (!numeric && !quantified && !qualitative && fills < static_cast<std::uint32_t>(class_nb)) {
        // The strip grows before the missing classes are added. With 2 fills and 5 classes,
        // entries 3, 4 and 5 get random colours and the 2 stored fills stay.
        colours.set_count(static_cast<std::uint32_t>(class_nb));
        for (std::uint32_t j = fills + 1; j <= static_cast<std::uint32_t>(class_nb); ++j)
            rows_.add_random_class(tree_, static_cast<std::uint16_t>(j));
    }
    // Worked out from the strip's entries, so it must wait until they are all loaded or added.
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};

    // Quantified input wins when both class kinds are present; numeric input alone counts as none,
    // since the legend's class part has nothing to list.
    const tq_legend_input input = quantified    ? tq_legend_input::quantified
                                  : qualitative ? tq_legend_input::qualitative
                                                : tq_legend_input::none;
    // Must precede the passes: the rules below depend on legend fields such as show_caption,
    // auto_height and pres.
    legend_logic_.load(tree, class_nb, input);

    // The legend rules run after these passes because they narrow their result: for classes alone,
    // "para_fixed_size" closes the mode and value that size_pass may just have opened.
    symbol_pass();
    size_pass(false);
    fill_pass(false);
    stroke_pass();
    qualities_pass();
    if (legend.show_caption) {
        apply_legend_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
    strips_changed = true;
    grid_changed = true;
    loading = false;
}

// ==================================================================== apply

void tq_symb_panel_model::apply() {
    kel_data_tree* tree = tree_;
    // Without a loaded tree there is nothing to write to. The symbol's font and image path are not
    // written below, because their handlers put them in the tree as soon as they are chosen.
    if (!tree) return;
    (void)tree->set_child_integer("symbol_nb", symbol_code);
    if (symbol_code == -1) (void)tq_write_text(tree, "lib_symbol_name", library_name);
    if (symbol_code == -2) (void)tq_write_text(tree, "symbol_text", symbol_text);
    // Starts from the stored offset so that a part that does not parse keeps its value. With (3,
    // 5) stored and the texts "7" and "abc", (7, 5) is written.
    kel_vector delta;
    if (kel_data_tree* node = kel_dt_typed_child(tree, "prj_delta", kel_dt_vector))
        if (const kel_vector* stored = node->vector_value()) delta = *stored;
    double number = 0;
    if (tq_panel_parse_double(x_offset, number)) delta.x = number;
    if (tq_panel_parse_double(y_offset, number)) delta.y = number;
    (void)tree->set_child_vector("prj_delta", delta);
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    (void)tree->set_child_boolean("is_max_size", max_size_mode);
    // A text that does not parse writes nothing, so the tree keeps its former number. The shared
    // variable is therefore read only after a successful parse.
    if (tq_panel_parse_double(size, number)) (void)tree->set_child_double("max_size", number);
    if (tq_panel_parse_double(value, number)) (void)tree->set_child_double("value", number);
    if (tq_panel_parse_double(threshold, number)) (void)tree->set_child_double("min_size", number);
    if (tq_panel_parse_double(thickness, number)) (void)tree->set_child_double("stroke_thickness", number);
    (void)tree->set_child_boolean("size_sorting", sort);
    (void)tree->set_child_boolean("auto_palette", auto_palette);
    // The fills keep their count; each takes its strip entry.
    tq_apply_strip_fills(tree, colours);
    (void)tree->set_child_boolean("has_fill", has_fill);
    // Without a stroke colour the one in the tree is left as it is.
    if (stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    (void)tq_write_text_list(tree, "user_qual", qualities);
    legend_logic_.apply(tree);
}

// Returns message keys in field order, and an empty list when every text parses. Nothing is
// changed and all fields are checked, even those currently disabled. The two offsets share a key,
// so it appears twice when both fail. apply does not call this, so a caller wanting to refuse bad
// input has to ask first.
std::vector<const char*> tq_symb_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    const auto check = [&](const std::string& text, const char* key) {
        if (!tq_panel_parse_double(text, number)) failed.push_back(key);
    };
    check(x_offset, "delta_not_double");
    check(y_offset, "delta_not_double");
    check(size, "size_not_double");
    check(value, "value_not_double");
    check(threshold, "min_size_not_double");
    check(thickness, "stroke_thickness_not_double");
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
    return failed;
}

// ==================================================================== events

void tq_symb_panel_model::on_symbol_kind(std::int32_t code) {
    // Choosing the library or text kind rereads its name or font from the tree, so the field shows
    // the stored setting, then symbol_pass moves the enabled group.
    symbol_code = code;
    if (code == -1) (void)tq_read_text(tree_, "lib_symbol_name", library_name);
    if (code == -2) (void)tq_read_text(tree_, "symbol_text_font", symbol_font);
    symbol_pass();
}

// Written to the tree at once, unlike most fields: on_symbol_kind rereads the font from there and
// would otherwise bring back the former one.
void tq_symb_panel_model::on_text_font_chosen(const std::string& text, const std::string& descriptor) {
    symbol_text = text;
    symbol_font = descriptor;
    (void)tq_write_text(tree_, "symbol_text", text);
    (void)tq_write_text(tree_, "symbol_text_font", descriptor);
}

void tq_symb_panel_model::on_image_chosen(const std::string& path) {
    // Dropped when the working tree has no image path.
    kel_data_tree* node = kel_dt_typed_child(tree_, "path_symbol", kel_dt_path);
    if (!node) return;
    kel_owned<kel_path> chosen = kel_make<kel_path>();
    // The checks run left to right, and image_path changes only once the node has accepted the
    // path, so after a failure the panel and the tree still agree.
    if (!chosen || !chosen->set_native_text(path.c_str()) || !node->set_path(chosen.get())) return;
    image_path = path;
}

// Held in the panel alone; apply writes it, and then only if the symbol kind is still -1.
void tq_symb_panel_model::on_library_chosen(const std::string& file_name) { library_name = file_name; }

void tq_symb_panel_model::on_auto_size() { size_pass(true); }

// The mode rule suffices without "para_user_size": the mode control is disabled under automatic
// size, so the size is already the user's when this event comes.
void tq_symb_panel_model::on_size_mode() { controls.apply(max_size_mode ? "para_max_size" : "para_val_size"); }

void tq_symb_panel_model::on_fill() { fill_pass(true); }

// Both strips follow the option, but only the colour strip is interpolated, and only when it is
// switched on. Switching it off leaves the present fills in place.
void tq_symb_panel_model::on_auto_palette() {
    colours.set_automatic(auto_palette);
    quality_strip.set_automatic(auto_palette);
    if (auto_palette) colours.interpolate_entries();
    strips_changed = true;
}

void tq_symb_panel_model::on_invert_palette() {
    tq_invert_palette(colours, quality_strip);
    strips_changed = true;
}

void tq_symb_panel_model::on_palette_chosen(tq_palette_family family, std::int32_t index) {
    // The choice itself decides whether the palette is automatic: the option takes the returned
    // value whatever it was before. The seed given at construction is passed along.
    auto_palette = tq_choose_palette(family, index, colours, quality_strip, seed);
    shown_palette = {family, index};
    strips_changed = true;
}

// Entry k is set in the edited strip and then in the other, so a class has the same fill in both.
// The shown palette is worked out again because the edit may no longer match the one that was
// chosen.
void tq_symb_panel_model::on_entry_edited(bool colour_strip, std::uint16_t k, const kel_gfill* fill) {
    (colour_strip ? colours : quality_strip).set_fill(fill, k);
    (colour_strip ? quality_strip : colours).set_fill(fill, k);
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};
    strips_changed = true;
}

void tq_symb_panel_model::on_stroke() { stroke_pass(); }

void tq_symb_panel_model::on_quality_count(std::int32_t typed) {
    if (loading) return;
    const tq_rows_changed changed = rows_.set_count(tree_, typed);
    // Joined with the earlier flag so that a call that changes nothing does not erase a change
    // still waiting to be shown.
    grid_changed = grid_changed || changed.grid;
    strips_changed = strips_changed || changed.strips;
}

void tq_symb_panel_model::on_import_qualities(const std::vector<std::string>& names) {
    // The same condition under which qualities_pass enables import, so a late event cannot fill
    // the rows for another input.
    if (!qualitative) return;
    const tq_rows_changed changed = rows_.import(tree_, names);
    grid_changed = grid_changed || changed.grid;
    strips_changed = strips_changed || changed.strips;
}

// Switching the caption on replays all the legend rules, since options may have changed while it
// was hidden; switching it off needs one rule and marks the text colour as undefined.
void tq_symb_panel_model::on_show_caption() {
    if (legend.show_caption) {
        apply_legend_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

void tq_symb_panel_model::on_precision_auto() { precision_rule(); }

void tq_symb_panel_model::on_auto_height() {
    // Both directions are needed here, while apply_legend_rules applies the automatic rule alone,
    // after "para_show_caption".
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_symb_panel_model::on_presentation() {
    if (legend.pres == 0) {
        controls.apply("para_show_prop_invert");
        controls.apply("para_show_text_pos");
        return;
    }
    controls.apply("para_hide_prop_invert");
    // With numeric and quantified input and a presentation of 1, automatic strings of type 3 hide
    // the text position, while type 1 shows it. With numeric input alone it is hidden whatever the
    // type.
    const bool hide = numeric_only() || (legend.auto_strings && legend.text_type == 3);
    controls.apply(hide ? "para_hide_text_pos" : "para_show_text_pos");
}

void tq_symb_panel_model::on_steps(std::int32_t typed) { legend_logic_.on_steps(typed); }

void tq_symb_panel_model::on_auto_values() { apply_value_row_rule(); }

void tq_symb_panel_model::on_text_type() {
    // With type 3, quantified input alone hides the text position at any presentation; with
    // numeric input beside it, presentation 0 keeps it shown and any other hides it. This must
    // agree with on_presentation, which settles the same control from the other side.
    const bool quantified_only = quantified && !numeric && !qualitative;
    const bool hide = legend.text_type == 3 && (quantified_only || legend.pres != 0);
    controls.apply(hide ? "para_hide_text_pos" : "para_show_text_pos");
}

// Class text options go with automatic strings of classes that are not qualitative; in the other
// cases they are closed after the strings rule has run.
void tq_symb_panel_model::on_auto_strings() {
    if (legend.auto_strings) {
        controls.apply("para_auto_strings");
        if (!qualitative) {
            controls.apply("para_show_class_text");
            controls.apply("para_choose_precision");
        } else {
            controls.apply("para_hide_class_text");
        }
    } else {
        controls.apply("para_user_strings");
        controls.apply("para_hide_class_text");
        // With numeric input present the precision stays open, because the proportional entries
        // still write numbers when the class labels are the user's own.
        if (quantified && !numeric) controls.apply("para_fixed_precision");
    }
}
