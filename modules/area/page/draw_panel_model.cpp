/*
 * Carries the page-composition settings from a parameter tree into plain fields and back, and
 * works out which controls are usable. load() remembers the tree, so it has to come before
 * apply_values(), on_font_chosen() and append_force_recalc(), which write to that same tree.
 * Enable states follow from named rules: build_rules() registers them once, then update_rules()
 * and the reactions apply them by name. Layer order and visibility bypass the tree and go straight
 * to the module in apply_layers().
 */
#include "modules/area/page/draw_panel_model.h"

#include <algorithm>

#include "base/containers/graph.h"
#include "base/containers/hash_table.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "engine/module/panel_paths.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/tree_values.h"

namespace {

// load() and apply_values() walk the table by index and the lookup functions index it by enum
// value, so its rows must stay in step with both tq_draw_element and the elements array.
struct element_keys {
    const char* font;
    const char* colour;
    const char* height;
    const char* frame;
};

// In the order of tq_draw_element.
constexpr element_keys keys_of[tq_draw_element_count] = {
    {"drw_title_font", "drw_title_color", "drw_title_height_w", "drw_title_back_square"},
    {"drw_scale_font", "drw_scale_color", "drw_scale_height_w", "drw_scale_back_square"},
    {"drw_comment_font", "drw_comment_color", "drw_comment_height_w", "drw_comment_back_square"},
    {"drw_orientation_font", "drw_orientation_color", "drw_orientation_height_w", "drw_orientation_back_square"},
};

// An unreadable key gives an empty text rather than "0", so a missing value stays distinct from a
// stored zero.
std::string decimal(kel_data_tree* tree, const char* key) {
    std::int32_t value = 0;
    return tq_read_integer(tree, key, value) ? std::to_string(value) : std::string();
}

std::string short_decimal(kel_data_tree* tree, const char* key) {
    double value = 0;
    return tq_read_double(tree, key, value) ? tq_short_number(value) : std::string();
}

bool has_quote(const std::string& text) { return text.find('"') != std::string::npos; }

// Takes the smallest face by family, then by face name, so the walk order of the hash table
// matters only between faces of equal names. Entries without a face are passed over; null means no
// table or no usable entry.
kel_font_info* first_face() {
    const kel_hash_table* files = kel_get_font_files();
    if (!files) return nullptr;
    kel_font_info* first = nullptr;
    for (kel_hash_entry* e = files->first_entry(); e; e = files->next_entry(e)) {
        auto* face = static_cast<kel_font_info*>(e->value);
        if (!face) continue;
        if (!first) {
            first = face;
            continue;
        }
        // The face name decides only within one family: with Arial Regular held, Arial Bold
        // replaces it, while Courier Bold does not.
        const int family = face->family.compare(&first->family);
        if (family < 0 || (family == 0 && face->face.compare(&first->face) < 0)) first = face;
    }
    return first;
}

}  // namespace

// The index is not checked, so element must be one of the four enumerators.
const char* tq_draw_font_key(tq_draw_element element) { return keys_of[static_cast<std::size_t>(element)].font; }
const char* tq_draw_colour_key(tq_draw_element element) { return keys_of[static_cast<std::size_t>(element)].colour; }

kel_font_info* tq_draw_display_face(const std::string& descriptor) {
    if (kel_font_info* face = kel_font_find(descriptor.c_str())) return face;
    if (kel_font_info* face = kel_font_find(tq_default_font)) return face;
    return first_face();
}

tq_draw_panel_model::tq_draw_panel_model() {
    // The book is handed over by address, so it has to stay where it is for as long as the states
    // are used; the class forbids copying.
    controls.set_book(&rules);
    build_rules();
}

void tq_draw_panel_model::build_rules() {
    rules.add("para_show_title", {tq_draw_map_title, tq_draw_title_font, tq_draw_title_size, tq_draw_title_frame});
    rules.add_inverse("para_hide_title", "para_show_title");
    rules.add("para_show_scale",
              {tq_draw_scale_value, tq_draw_scale_font, tq_draw_scale_size, tq_draw_scale_frame, tq_draw_form1,
               tq_draw_form2, tq_draw_form3, tq_draw_point_count, tq_draw_text_position, tq_draw_scale_unit,
               tq_draw_precision_before, tq_draw_precision_after, tq_draw_invert});
    rules.add_inverse("para_hide_scale", "para_show_scale");
    // Refines para_show_scale, which enables the text position together with the other scale
    // controls; this pair then decides that one control by the point count.
    rules.add("para_scale_no_pts_nb", {tq_draw_text_position});
    rules.add_inverse("para_scale_pts_nb", "para_scale_no_pts_nb");
    rules.add("para_scale_colors", {tq_draw_invert});
    rules.add_inverse("para_scale_no_colors", "para_scale_colors");
    // The second list names what the rule switches off: comment 1 alone disables the field of
    // comment 2 but keeps the shared font, size and frame. The single-comment rules have no
    // inverse, since switching one off says nothing about those shared controls.
    rules.add("para_show_comment1",
              {tq_draw_comment1, tq_draw_comment_font, tq_draw_comment_size, tq_draw_comment_frame},
              {tq_draw_comment2});
    rules.add("para_show_comment2",
              {tq_draw_comment2, tq_draw_comment_font, tq_draw_comment_size, tq_draw_comment_frame},
              {tq_draw_comment1});
    rules.add("para_show_both_comments",
              {tq_draw_comment1, tq_draw_comment2, tq_draw_comment_font, tq_draw_comment_size, tq_draw_comment_frame});
    rules.add_inverse("para_hide_both_comments", "para_show_both_comments");
    rules.add("para_show_orientation",
              {tq_draw_orientation, tq_draw_orientation_font, tq_draw_orientation_size, tq_draw_orientation_frame});
    rules.add_inverse("para_hide_orientation", "para_show_orientation");
    // Enables nothing; it takes away the four size fields that the show rules hand out.
    rules.add("para_auto_size", {},
              {tq_draw_title_size, tq_draw_scale_size, tq_draw_comment_size, tq_draw_orientation_size});
    rules.add_inverse("para_user_size", "para_auto_size");
}

// The tree is kept as a plain pointer and not owned here, so it must outlive the later writes of
// this model.
void tq_draw_panel_model::load(kel_data_tree* tree, const tq_mod_export* module) {
    tree_ = tree;
    (void)tq_read_text(tree, "drw_map_title", map_title);
    (void)tq_read_text(tree, "drw_comment1", comment1);
    (void)tq_read_text(tree, "drw_comment2", comment2);
    scale_value = short_decimal(tree, "drw_scale_value");
    (void)tq_read_text(tree, "drw_scale_unit", scale_unit);
    precision_before = decimal(tree, "drw_scale_before");
    precision_after = decimal(tree, "drw_scale_after");
    std::int32_t value = 1;
    (void)tq_read_integer(tree, "drw_scale_form", value);
    form = value >= 1 && value <= 3 ? value : 1;
    value = 0;
    (void)tq_read_integer(tree, "drw_scale_pts_nb", value);
    // An out-of-range count falls back to 0, not to the nearest bound: a stored 7 loads as 0,
    // whereas on_point_count_changed(7) gives 4.
    point_count = value >= point_count_min && value <= point_count_max ? value : 0;
    (void)tq_read_boolean(tree, "drw_scale_middle_text", middle_text);
    (void)tq_read_boolean(tree, "drw_scale_invert_colors", invert);
    orientation = decimal(tree, "drw_orientation");
    (void)tq_read_boolean(tree, "drw_display_title", display_title);
    (void)tq_read_boolean(tree, "drw_display_scale", display_scale);
    (void)tq_read_boolean(tree, "drw_display_comment1", display_comment1);
    (void)tq_read_boolean(tree, "drw_display_comment2", display_comment2);
    (void)tq_read_boolean(tree, "drw_display_orientation", display_orientation);
    (void)tq_read_boolean(tree, "drw_map_back_square", map_frame);
    (void)tq_read_boolean(tree, "drw_is_auto_size", auto_size);
    for (std::size_t i = 0; i < tq_draw_element_count; ++i) {
        tq_draw_element_state& e = elements[i];
        e.size = short_decimal(tree, keys_of[i].height);
        (void)tq_read_boolean(tree, keys_of[i].frame, e.frame);
        // Cleared first, so that an element without a readable font key does not keep the
        // descriptor of an earlier load.
        e.descriptor.clear();
        (void)tq_read_text(tree, keys_of[i].font, e.descriptor);
        e.face = tq_draw_display_face(e.descriptor);
        // Null stands for no readable stroke, and apply_values() then leaves the colour key alone.
        // Otherwise the pointer refers to the stroke's own colour, not to a copy.
        e.colour = nullptr;
        if (const kel_gstroke* stroke = tq_read_stroke(tree, keys_of[i].colour)) e.colour = stroke->color;
    }

    rows.clear();
    if (module) {
        const auto& records = module->layer_records();
        rows.reserve(records.size());
        // Walks backwards, so the last record becomes row 1; apply_layers() turns the order round
        // again with n - i + 1. Null records get no row, so there can be fewer rows than records.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            const tq_layer* record = it->get();
            if (!record) continue;
            const kel_graph* input = record->module;
            rows.push_back({record->name.to_utf8(), input, record->visible});
        }
    }
    // Comes last because the rules are chosen from the display flags, form and count just loaded.
    update_rules();
}

// Collects every failure instead of stopping at the first, so quotes in both comments list the
// same key twice. Precisions and sizes are not checked here; apply_values() skips those that do
// not parse.
std::vector<const char*> tq_draw_panel_model::validate() const {
    std::vector<const char*> failed;
    if (has_quote(map_title)) failed.push_back("drw_quote_in_map_title");
    if (has_quote(scale_unit)) failed.push_back("drw_quote_in_scale_unit");
    if (has_quote(comment1)) failed.push_back("drw_quote_in_comment");
    if (has_quote(comment2)) failed.push_back("drw_quote_in_comment");
    double number = 0;
    if (!tq_panel_parse_double(scale_value, number)) failed.push_back("drw_val_not_numeric");
    std::int32_t degrees = 0;
    // Both ends are allowed: 360 passes, 361 fails. The range is tested only after a successful
    // parse.
    if (!tq_panel_parse_long(orientation, degrees) || degrees < 0 || degrees > 360)
        failed.push_back("drw_orientation_not_deg");
    return failed;
}

// Every step is guarded by ok, so the first refused write skips all later ones and its false
// reaches the caller. Font descriptors are not written here, because on_font_chosen() has already
// stored them.
bool tq_draw_panel_model::apply_values() {
    kel_data_tree* tree = tree_;
    if (!tree) return false;
    bool ok = tq_write_text(tree, "drw_map_title", map_title) && tq_write_text(tree, "drw_comment1", comment1) &&
              tq_write_text(tree, "drw_comment2", comment2);
    double number = 0;
    std::int32_t whole = 0;
    if (ok && tq_panel_parse_double(scale_value, number)) ok = tree->set_child_double("drw_scale_value", number);
    ok = ok && tq_write_text(tree, "drw_scale_unit", scale_unit);
    // Text that is no number is not a failure: ok stays true and the writing goes on with the next
    // key.
    if (ok && tq_panel_parse_long(precision_before, whole)) ok = tree->set_child_integer("drw_scale_before", whole);
    if (ok && tq_panel_parse_long(precision_after, whole)) ok = tree->set_child_integer("drw_scale_after", whole);
    // form is a public field that can be set without on_form_selected(), so its range is tested
    // again before it is stored.
    if (ok && form >= 1 && form <= 3) ok = tree->set_child_integer("drw_scale_form", form);
    ok = ok && tree->set_child_integer("drw_scale_pts_nb", point_count) &&
         tree->set_child_boolean("drw_scale_middle_text", middle_text) &&
         tree->set_child_boolean("drw_scale_invert_colors", invert);
    if (ok && tq_panel_parse_long(orientation, whole)) ok = tree->set_child_integer("drw_orientation", whole);
    for (std::size_t i = 0; ok && i < tq_draw_element_count; ++i)
        if (tq_panel_parse_double(elements[i].size, number)) ok = tree->set_child_double(keys_of[i].height, number);
    ok = ok && tree->set_child_boolean("drw_display_title", display_title) &&
         tree->set_child_boolean("drw_display_scale", display_scale) &&
         tree->set_child_boolean("drw_display_comment1", display_comment1) &&
         tree->set_child_boolean("drw_display_comment2", display_comment2) &&
         tree->set_child_boolean("drw_display_orientation", display_orientation) &&
         tree->set_child_boolean("drw_is_auto_size", auto_size);
    for (std::size_t i = 0; ok && i < tq_draw_element_count; ++i)
        ok = tree->set_child_boolean(keys_of[i].frame, elements[i].frame);
    ok = ok && tree->set_child_boolean("drw_map_back_square", map_frame);
    // The loaded stroke keeps its other attributes; only its colour changes.
    for (std::size_t i = 0; ok && i < tq_draw_element_count; ++i)
        if (elements[i].colour) ok = tq_write_stroke_colour(tree, keys_of[i].colour, elements[i].colour);
    return ok;
}

void tq_draw_panel_model::apply_layers(tq_mod_export& module) const {
    const auto n = static_cast<std::uint32_t>(rows.size());
    for (std::uint32_t i = 1; i <= n; ++i) {
        const tq_draw_layer_row& row = rows[i - 1];
        // The row's module is compared with the inputs before anything of
        // it is read: a module deleted since the load is no input.
        kel_list_node* link = module.find_parent_link(row.module);
        if (!link) continue;
        // With inputs A, B, C and rows A, C, B, row 1 sends A to position 3, giving B, C, A. C and
        // B then already stand at their targets 2 and 1, the reverse of the rows.
        if (module.set_parent_cursor(link)) (void)module.move_parent_at_cursor(n - i + 1);
        // Goes through all records without stopping at a match, since several may belong to the
        // same module and each needs the flag.
        for (const auto& record : module.layer_records())
            if (record && record->module && static_cast<const kel_graph*>(record->module) == row.module)
                record->visible = row.shown;
    }
}

bool tq_draw_panel_model::append_force_recalc() { return tq_append_force_recalc(tree_); }

// Order matters, because later rules override the states set by earlier ones on the same controls.
void tq_draw_panel_model::update_rules() {
    controls.apply(display_title ? "para_show_title" : "para_hide_title");
    if (display_scale) {
        // Enables the whole scale group first, then narrows it: with 2 points and form 1, the text
        // position and the invert box are disabled again.
        controls.apply("para_show_scale");
        controls.apply(point_count != 0 ? "para_scale_pts_nb" : "para_scale_no_pts_nb");
        controls.apply(form == 1 ? "para_scale_no_colors" : "para_scale_colors");
    } else {
        // The point and colour rules are left out here, as they could enable single controls of a
        // hidden scale.
        controls.apply("para_hide_scale");
    }
    if (display_comment1 && display_comment2)
        controls.apply("para_show_both_comments");
    else if (display_comment1)
        controls.apply("para_show_comment1");
    else if (display_comment2)
        controls.apply("para_show_comment2");
    else
        controls.apply("para_hide_both_comments");
    controls.apply(display_orientation ? "para_show_orientation" : "para_hide_orientation");
    // Must follow the show rules, which enable the size fields. No else branch is needed: without
    // automatic size, those rules have already set the fields.
    if (auto_size) controls.apply("para_auto_size");
}

void tq_draw_panel_model::on_form_selected(std::int32_t selected) {
    // An unknown form is ignored, leaving the current one and its control states in place.
    if (selected < 1 || selected > 3) return;
    form = selected;
    controls.apply(form == 1 ? "para_scale_no_colors" : "para_scale_colors");
}

void tq_draw_panel_model::on_point_count_changed(std::int32_t value) {
    // Clamps to the nearest bound: -1 becomes 0 and 7 becomes 4.
    point_count = std::min(std::max(value, point_count_min), point_count_max);
    controls.apply(point_count == point_count_min ? "para_scale_no_pts_nb" : "para_scale_pts_nb");
}

// A null face changes nothing. Otherwise the model takes the choice before the write, so it holds
// the new font even when false is returned. The colour stays in the model until apply_values()
// stores it.
bool tq_draw_panel_model::on_font_chosen(tq_draw_element which, kel_font_info* face, const kel_color* colour) {
    tq_draw_element_state& e = element(which);
    if (!face) return false;
    e.face = face;
    e.colour = colour;
    e.descriptor = face->descriptor.to_utf8();
    return tree_ && tq_write_text(tree_, tq_draw_font_key(which), e.descriptor);
}
