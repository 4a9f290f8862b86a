/*
 * Moves the panel's settings between a parameter tree and a plain form, and decides which controls
 * are usable. A load fills the form and then applies the named rules; the change handlers edit the
 * same form and apply the matching rule again; apply writes the form back. The size and origin
 * kept by the load are what the automatic boxes restore, so a load has to come before the handlers
 * are of use. The checks only read the form, and the export lines come from the module's results,
 * not from the form.
 */
#include "modules/spatial/square/square_panel_model.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_object.h"
#include "modules/spatial/square/square_grid.h"

namespace {

// Among the blur levels, 7 gives index 3, while 4 is not listed and gives the fallback.
std::int32_t item_of(std::int32_t value, std::span<const std::int32_t> items, std::int32_t otherwise) {
    const auto at = std::find(items.begin(), items.end(), value);
    return at == items.end() ? otherwise : std::int32_t(at - items.begin());
}

bool boolean_of(const kel_data_tree& tree, const char* key, bool otherwise) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_boolean);
    return c ? c->get_boolean() != 0 : otherwise;
}

double double_of(const kel_data_tree& tree, const char* key, double otherwise) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_double);
    return c ? c->get_double() : otherwise;
}

std::int32_t integer_of(const kel_data_tree& tree, const char* key, std::int32_t otherwise) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_integer);
    return c ? c->get_integer() : otherwise;
}

}  // namespace

// The control states work on this object's rule book, which the constructor fills before a rule
// can be applied. The first list of a rule holds the controls it enables, the second those it
// greys, and the inverse swaps them: relative data enables the blur level and greys the three
// interpolation controls.
tq_square_panel_model::tq_square_panel_model() : controls(&book) {
    book.add("para_auto_size", {}, {tq_square_id_size});
    book.add_inverse("para_user_size", "para_auto_size");
    book.add("para_auto_origin", {}, {tq_square_id_origin_x, tq_square_id_origin_y});
    book.add_inverse("para_user_origin", "para_auto_origin");
    book.add("para_data_rel", {tq_square_id_blur},
             {tq_square_id_neighbours, tq_square_id_margin, tq_square_id_map_kind});
    book.add_inverse("para_data_abs", "para_data_rel");
    book.add("para_squ_show_export", {tq_square_id_export});
    book.add_inverse("para_squ_hide_export", "para_squ_show_export");
}

void tq_square_panel_model::load(const kel_data_tree& tree, bool last_run_ok) {
    tq_square_form& f = form;
    f.interpolation_page = boolean_of(tree, "with_interpol", false);
    f.auto_origin = boolean_of(tree, "is_auto_origin", true);
    f.auto_size = boolean_of(tree, "is_auto_size", true);
    f.data_type = boolean_of(tree, "data_abs", false) ? 0 : 1;
    f.map_kind = boolean_of(tree, "is_regular_map", true) ? 0 : 1;
    // A stored level of 5 selects item 2. An unlisted level such as 4 selects item 0, that is
    // level 1; an unlisted margin likewise becomes 0 percent, though a missing one becomes 5.
    f.blur_item = item_of(integer_of(tree, "blur_level", 1), tq_square_blur_items, 0);
    f.margin_item = item_of(integer_of(tree, "margin_percent", 5), tq_square_margin_items, 0);
    const std::int32_t points = integer_of(tree, "pt_calc_type", 0);
    f.points_item = points >= 0 && points <= 2 ? points : 0;
    f.kept_size = double_of(tree, "size", 1.0);
    f.kept_origin = kel_vector();
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "origin", kel_dt_vector))
        if (const kel_vector* v = c->vector_value()) f.kept_origin = *v;
    f.map_bounds = kel_bounds();
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "map_bounds", kel_dt_bounds))
        if (const kel_bounds* b = c->bounds_value()) f.map_bounds = *b;
    f.threshold = tq_short_number(double_of(tree, "threshold", 50.0));
    f.size = tq_short_number(f.kept_size);
    f.origin_x = tq_short_number(f.kept_origin.x);
    f.origin_y = tq_short_number(f.kept_origin.y);
    f.neighbours = std::to_string(integer_of(tree, "neighb_count", 6));
    f.last_run_ok = last_run_ok;
    controls.apply(f.auto_size ? "para_auto_size" : "para_user_size");
    controls.apply(f.auto_origin ? "para_auto_origin" : "para_user_origin");
    // For relative data this overrides the stored kind of computation, so an empty tree, which
    // counts as relative, ends with Count selected.
    if (f.data_type == 1) {
        controls.apply("para_data_rel");
        f.sum_enabled = f.average_enabled = false;
        f.points_item = 2;
    } else {
        controls.apply("para_data_abs");
        f.sum_enabled = f.average_enabled = true;
    }
    controls.apply(last_run_ok ? "para_squ_show_export" : "para_squ_hide_export");
}

void tq_square_panel_model::on_data_type_changed() {
    tq_square_form& f = form;
    if (f.data_type == 1) {
        // Sum and Average are about to be greyed, so neither may stay selected; an empty selection
        // (-1) is left alone.
        if (f.points_item == 0 || f.points_item == 1) f.points_item = 2;
        controls.apply("para_data_rel");
        f.sum_enabled = f.average_enabled = false;
    } else {
        f.blur_item = 0;
        controls.apply("para_data_abs");
        f.sum_enabled = f.average_enabled = true;
    }
}

void tq_square_panel_model::on_auto_size_changed() {
    // Ticking the box discards the typed size. Unticking keeps the shown text as the starting
    // point for editing.
    if (form.auto_size) form.size = tq_short_number(form.kept_size);
    controls.apply(form.auto_size ? "para_auto_size" : "para_user_size");
}

void tq_square_panel_model::on_auto_origin_changed() {
    if (form.auto_origin) {
        form.origin_x = tq_short_number(form.kept_origin.x);
        form.origin_y = tq_short_number(form.kept_origin.y);
    }
    controls.apply(form.auto_origin ? "para_auto_origin" : "para_user_origin");
}

bool tq_square_panel_model::apply(kel_data_tree& tree) const {
    const tq_square_form& f = form;
    // The chained calls stop at the first key that cannot be written; keys written before it stay
    // written.
    bool ok = tree.set_child_boolean("with_interpol", f.interpolation_page) &&
              tree.set_child_boolean("is_auto_origin", f.auto_origin) &&
              tree.set_child_boolean("is_auto_size", f.auto_size) &&
              tree.set_child_boolean("data_abs", f.data_type == 0) &&
              tree.set_child_boolean("is_regular_map", f.map_kind == 0);
    // Without a selection the defaults of load are written, level 1 and 5 percent.
    const bool blur_chosen = f.blur_item >= 0 && f.blur_item < std::int32_t(std::size(tq_square_blur_items));
    const bool margin_chosen = f.margin_item >= 0 && f.margin_item < std::int32_t(std::size(tq_square_margin_items));
    ok = ok && tree.set_child_integer("blur_level", blur_chosen ? tq_square_blur_items[f.blur_item] : 1) &&
         tree.set_child_integer("margin_percent", margin_chosen ? tq_square_margin_items[f.margin_item] : 5);
    // Text that is no integer, or a negative count, leaves the stored neighbour count as it was; a
    // bad size or threshold is skipped the same way.
    std::int32_t neighbours = 0;
    if (ok && tq_panel_parse_long(f.neighbours, neighbours) && neighbours >= 0)
        ok = tree.set_child_integer("neighb_count", neighbours);
    double number = 0;
    if (ok && tq_panel_parse_double(f.size, number)) ok = tree.set_child_double("size", number);
    if (ok && tq_panel_parse_double(f.threshold, number)) ok = tree.set_child_double("threshold", number);
    // The origin, unlike the size, is written even when a field is no number: that coordinate
    // becomes 0.
    kel_vector origin;
    if (!tq_panel_parse_double(f.origin_x, origin.x)) origin.x = 0;
    if (!tq_panel_parse_double(f.origin_y, origin.y)) origin.y = 0;
    kel_data_tree* node = ok ? tree.child_for("origin") : nullptr;
    ok = node && node->set_vector(origin);
    if (ok && f.points_item >= 0 && f.points_item <= 2) ok = tree.set_child_integer("pt_calc_type", f.points_item);
    return ok;
}

std::vector<const char*> tq_square_panel_model::failed_checks() const {
    std::vector<const char*> failed;
    double number = 0;
    // The number is parsed only to see whether it can be. The keys are string literals, so the
    // pointers stay valid after the call.
    if (!tq_panel_parse_double(form.size, number)) failed.push_back("squ_size_not_double");
    if (!tq_panel_parse_double(form.threshold, number)) failed.push_back("threshold_not_double");
    if (!tq_panel_parse_double(form.origin_x, number)) failed.push_back("origin_x_not_double");
    if (!tq_panel_parse_double(form.origin_y, number)) failed.push_back("origin_y_not_double");
    return failed;
}

bool tq_square_panel_model::grid_too_large() const {
    double size = 0;
    if (!tq_panel_parse_double(form.size, size)) return false;
    const bool blur_chosen = form.blur_item >= 0 && form.blur_item < std::int32_t(std::size(tq_square_blur_items));
    const std::int32_t blur = blur_chosen ? tq_square_blur_items[form.blur_item] : 1;
    // A size that is no positive number lays out no grid: the module
    // refuses it at its load (automatic size), nothing to ask.
    const tq_square_layout layout = tq_square_lattice(form.map_bounds, form.kept_origin, size);
    // With 310 columns and rows, blur 5 gives 316 x 316 = 99,856 cells and passes, blur 7 gives
    // 318 x 318 = 101,124 and asks. Zero counts leave (blur + 1) squared, at most 100.
    return tq_square_padded_cells(layout, blur) > tq_square_cell_limit;
}

// ---- export

std::vector<std::string> tq_square_export_lines(tq_mod_gen& module) {
    std::vector<std::string> lines;
    const tq_results_view grid = module.results();
    const tq_values_view values = grid.values();
    for (const tq_entity entity : grid.entities()) {
        // An entity without head or key still gets its line, with an empty id, and one without a
        // value ends after the tab, so lines and entities stay in step.
        const kel_string* id = entity.head ? entity.head->entity_key() : nullptr;
        std::string line = id ? id->to_utf8() : std::string();
        line += '\t';
        if (values.contains(entity.position)) line += tq_short_number(values[entity.position]);
        lines.push_back(std::move(line));
    }
    return lines;
}
