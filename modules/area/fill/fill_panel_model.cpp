/*
 * Holds the state of the area-fill panel and the effect of each event on it, with no window
 * involved. Loading reads the working tree into two palette strips, the quality rows, the stroke
 * and the legend, then applies named rules that enable or disable controls. Events keep the two
 * strips in step and raise flags for what has to be redrawn. Applying writes the state back to the
 * tree kept by the last load, taking the fills from the colour strip alone.
 */
#include "modules/area/fill/fill_panel_model.h"

#include <algorithm>

#include "base/containers/hash_container.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

tq_fill_panel_model::tq_fill_panel_model(std::uint32_t random_seed)
    : seed(random_seed), legend_logic_(tq_legend_member_fill(), legend, controls) {
    controls.set_book(&rules);
    register_rules();
}

void tq_fill_panel_model::register_rules() {
    rules.add("para_show_auto_palette",
              {tq_fill_auto_palette, tq_fill_ramps, tq_fill_multicolours, tq_fill_hatch_lines, tq_fill_hatch_points});
    rules.add_inverse("para_hide_auto_palette", "para_show_auto_palette");
    rules.add("para_show_invert_palette", {tq_fill_invert});
    rules.add_inverse("para_hide_invert_palette", "para_show_invert_palette");
    rules.add("para_stroke", {tq_fill_thickness, tq_fill_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    // The empty first list enables nothing; the second names the controls this rule disables.
    rules.add("para_hide_qual_book", {}, {tq_fill_count, tq_fill_import, tq_fill_quality_strip, tq_fill_quality_grid});
    // What the rule above disables comes back when the input changes.
    rules.add_inverse("para_show_qual_book", "para_hide_qual_book");
    rules.add("para_show_qual_import", {tq_fill_import});
    rules.add_inverse("para_hide_qual_import", "para_show_qual_import");
    rules.add("para_show_qual_palette", {tq_fill_quality_strip});
    rules.add_inverse("para_hide_qual_palette", "para_show_qual_palette");
    tq_legend_add_rules(tq_legend_member_fill(), rules);
}

kel_data_tree* tq_fill_panel_model::fill_list() const { return tq_fill_list_node(tree_); }

std::uint32_t tq_fill_panel_model::fill_count() const {
    kel_data_tree* list = fill_list();
    return list ? list->child_count() : 0;
}

void tq_fill_panel_model::add_random_class(std::uint16_t j) { rows_.add_random_class(tree_, j); }

void tq_fill_panel_model::resize_grid(std::uint32_t c) {
    rows_.resize(c);
    grid_changed = true;
}

void tq_fill_panel_model::copy_colours_to_quality_strip() { tq_copy_strip_fills(colours, quality_strip); }

// ==================================================================== load

void tq_fill_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    // Makes on_quality_count return at once until the load ends, so a count event raised meanwhile
    // can't change the fill list.
    loading = true;
    std::int32_t input_type = 0, class_nb = 0;
    (void)tq_read_integer(tree, "input_type", input_type);
    (void)tq_read_integer(tree, "class_nb", class_nb);
    // A stored count of -2 becomes 0 and 20000 becomes 16384. Without the lower bound the unsigned
    // casts below would turn a negative count into a huge one, and the upper bound keeps class
    // numbers within 16 bits.
    if (class_nb < 0) class_nb = 0;
    if (class_nb > max_count) class_nb = max_count;
    quantified = input_type == 9;
    qualitative = input_type == 10;

    // The automatic palette, off for qualitative input.
    bool automatic = false;
    // Qualitative input ignores the stored flag, so a later apply writes false unless a palette
    // choice or the user turns it on.
    if (!qualitative) (void)tq_read_boolean(tree, "auto_palette", automatic);
    auto_palette = automatic;
    colours.set_automatic(automatic);
    quality_strip.set_automatic(automatic);

    const kel_data_tree* bounds_node = tree ? tree->find_child_named("map_bounds") : nullptr;
    const kel_bounds* bounds = bounds_node ? bounds_node->bounds_value() : nullptr;
    colours.set_reference_bounds(bounds);
    quality_strip.set_reference_bounds(bounds);

    // The colour strip: one entry per fill.
    // The fills in order (one walk of the list).
    std::vector<const kel_gfill*> loaded;
    if (kel_data_tree* list = fill_list()) {
        loaded.reserve(list->child_count());
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
            if (loaded.size() >= static_cast<std::size_t>(max_count)) break;
            loaded.push_back(tq_fill_of(node));
        }
    }
    const auto fills = static_cast<std::uint32_t>(loaded.size());
    colours.set_count(fills);
    for (std::uint32_t k = 1; k <= fills; ++k) colours.load_fill(loaded[k - 1], std::uint16_t(k));

    // Stroke.
    has_stroke = false;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    double width = 0;
    if (tq_read_double(tree, "thickness", width)) thickness = tq_short_number(width);

    // Qualities grid, count and strip: one row and entry per class.
    const std::vector<std::string> names = tq_read_text_list(tree, "user_qual");
    class_labels.clear();
    qualities.clear();
    resize_grid(static_cast<std::uint32_t>(class_nb));
    // Stops at the shorter list: with 3 classes and 5 names the last two names are dropped, with 5
    // classes and 3 names rows 4 and 5 stay as resize_grid made them.
    for (std::size_t r = 0; r < qualities.size() && r < names.size(); ++r) qualities[r] = names[r];
    quality_count = class_nb;
    quality_strip.set_count(static_cast<std::uint32_t>(class_nb));
    // The strips can differ in length. With 5 fills and 3 classes the colour strip holds 5 entries
    // and this one the first 3.
    for (std::uint32_t k = 1; k <= fills && k <= static_cast<std::uint32_t>(class_nb); ++k)
        quality_strip.load_fill(loaded[k - 1], std::uint16_t(k));

    // Without classified input, the missing fills get random colours.
    if (!quantified && !qualitative && fills < static_cast<std::uint32_t>(class_nb)) {
        // With 2 fills and 5 classes the strip grows to 5 and classes 3, 4 and 5 get a random
        // colour. Each also adds a node to the working tree's fill list, so loading can change the
        // tree before any apply.
        colours.set_count(static_cast<std::uint32_t>(class_nb));
        for (std::uint32_t j = fills + 1; j <= static_cast<std::uint32_t>(class_nb); ++j)
            add_random_class(static_cast<std::uint16_t>(j));
    }
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};

    const tq_legend_input input = quantified    ? tq_legend_input::quantified
                                  : qualitative ? tq_legend_input::qualitative
                                                : tq_legend_input::none;
    legend_logic_.load(tree, class_nb, input);

    controls.apply(qualitative ? "para_hide_auto_palette" : "para_show_auto_palette");
    // Counts the tree's nodes afresh, so the fills just added for missing classes are included.
    controls.apply(fill_count() > 0 ? "para_show_invert_palette" : "para_hide_invert_palette");
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_active = has_stroke;
    // The order matters, as the book rule and the import rule both cover the import button.
    // Quantified input disables the count, import, strip and grid. Qualitative input enables all
    // four. With neither, the book rule enables all four and the import rule then disables the
    // import button again.
    controls.apply(quantified ? "para_hide_qual_book" : "para_show_qual_book");
    controls.apply(quantified ? "para_hide_qual_palette" : "para_show_qual_palette");
    controls.apply(qualitative ? "para_show_qual_import" : "para_hide_qual_import");
    legend_logic_.load_rules();
    strips_changed = true;
    grid_changed = true;
    loading = false;
}

// ==================================================================== apply

void tq_fill_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    (void)tree->set_child_boolean("auto_palette", auto_palette);
    tq_apply_strip_fills(tree, colours);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    if (stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    double width = 0;
    // Text that doesn't parse leaves the thickness already in the tree; validate reports the same
    // text as a failure.
    if (tq_panel_parse_double(thickness, width)) (void)tree->set_child_double("thickness", width);
    (void)tq_write_text_list(tree, "user_qual", qualities);
    legend_logic_.apply(tree);
}

std::vector<const char*> tq_fill_panel_model::validate() const {
    std::vector<const char*> failed;
    double width = 0;
    if (!tq_panel_parse_double(thickness, width)) failed.push_back("stroke_thickness_not_double");
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
    return failed;
}

// ==================================================================== events

void tq_fill_panel_model::on_entry_edited(bool colour_strip, std::uint16_t k, const kel_gfill* fill) {
    // Both strips take the new fill because apply reads only the colour strip: an edit made in the
    // qualities strip would otherwise never reach the tree.
    tq_strip_model& edited = colour_strip ? colours : quality_strip;
    tq_strip_model& other = colour_strip ? quality_strip : colours;
    edited.set_fill(fill, k);
    other.set_fill(fill, k);
    shown_palette = {tq_palette_family::ramp, tq_colour_palette_of(colours)};
    strips_changed = true;
}

void tq_fill_panel_model::on_auto_palette() {
    colours.set_automatic(auto_palette);
    quality_strip.set_automatic(auto_palette);
    strips_changed = true;
}

void tq_fill_panel_model::on_invert_palette() {
    tq_invert_palette(colours, quality_strip);
    strips_changed = true;
}

void tq_fill_panel_model::on_palette_chosen(tq_palette_family family, std::int32_t index) {
    // The chooser's result replaces the automatic flag, so a palette choice can switch it on or
    // off.
    auto_palette = tq_choose_palette(family, index, colours, quality_strip, seed);
    shown_palette = {family, index};
    strips_changed = true;
}

// Expects has_stroke to hold the box's new state already, and enables or disables the thickness
// and colour controls to match.
void tq_fill_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_active = has_stroke;
}

void tq_fill_panel_model::on_quality_count(std::int32_t typed) {
    if (loading) return;
    const tq_rows_changed changed = rows_.set_count(tree_, typed);
    // The flags are combined with their old values, so a change the window hasn't copied yet isn't
    // lost when this event changes nothing.
    grid_changed = grid_changed || changed.grid;
    strips_changed = strips_changed || changed.strips;
}

void tq_fill_panel_model::on_import_qualities(const std::vector<std::string>& names) {
    if (!qualitative) return;
    const tq_rows_changed changed = rows_.import(tree_, names);
    grid_changed = grid_changed || changed.grid;
    strips_changed = strips_changed || changed.strips;
}
