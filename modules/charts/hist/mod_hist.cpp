/*
 * Draws a small bar chart on each usable map object, one bar per numeric input, and saves and
 * restores the settings that shape it. compute takes the map and entities from the parents,
 * gathers the inputs and a flag per object, fixes the scaling, builds one group per entity and
 * hands the groups to the map drawing together, then builds the legend. The flags, inputs_ and
 * largest_ outlive the run because the legend and the web export read them. load_parameters brings
 * saved numbers into the ranges that compute and the legend rely on.
 */
#include "modules/charts/hist/mod_hist.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/chart_inputs.h"

tq_mod_hist::tq_mod_hist(dg_mod_group* group)
    : tq_mod_prj(group),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)),
      prop_title_(kel_make<kel_string>()) {
    set_codes(dg_family::representation, dg_module_type::histograms);
    unavailable_owned = true;
    // A failed allocation is only recorded in valid. Other methods dereference these members
    // without a test, so an object that is not valid must not be used. Both titles start as the
    // module's name.
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !font_ || !prop_title_ ||
        !set_name(kel_message_text("mod_hist_key")) || !title_->assign(get_name()) || !prop_title_->assign(get_name()))
        valid = false;
}

tq_mod_hist::~tq_mod_hist() { clear_fills(); }

void tq_mod_hist::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_hist::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

void tq_mod_hist::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_input_totals(1, static_cast<std::uint16_t>(dg_max_parents));
}

// compute calls this first, so a run that fails early leaves no inputs or largest value from the
// run before.
void tq_mod_hist::clear_results() {
    tq_mod_prj::clear_results();
    inputs_.clear();
    largest_ = 0.0;
}

// Gives one unbroken line that draws the axis, five ticks and the base of the bars by going out to
// each tick and back. For vertical bars with n = 3, w = 2 and reference = 100 it visits (0,100),
// (-1,100), (0,100), then the same at 75, 50, 25 and 0, and ends at (6,0). That makes 5 * 3 + 1 =
// 16 points. The horizontal form starts at the far end of the base instead.
std::vector<kel_vector> tq_mod_hist::scale_points(bool horizontal, std::uint32_t n, double w, double reference) {
    std::vector<kel_vector> points;
    points.reserve(16);
    const double base = double(n) * w;
    if (!horizontal) {
        for (int i = 4; i >= 0; --i) {
            const double y = i * reference / 4;
            points.emplace_back(0.0, y);
            points.emplace_back(-w / 2, y);
            points.emplace_back(0.0, y);
        }
        points.emplace_back(base, 0.0);
    } else {
        points.emplace_back(0.0, base);
        for (int i = 0; i <= 4; ++i) {
            const double x = i * reference / 4;
            points.emplace_back(x, 0.0);
            points.emplace_back(x, -w / 2);
            points.emplace_back(x, 0.0);
        }
    }
    return points;
}

bool tq_mod_hist::fail(tq_chart_error error) {
    if (const char* key = tq_chart_error_key(error)) add_error(key);
    return false;
}

// Returns false both for input errors, which fail reports by key, and for a stop request or a
// failed allocation, which add no key here. Nothing reaches the map drawing before the last step.
bool tq_mod_hist::compute() {
    progress = 0;
    clear_results();
    const tq_parent_cursor_guard keep_cursor(*this);
    first_parent();

    pass_on_map(tq_chart_first_results(*this));
    if (!output_map || !output_entities) return fail(tq_chart_error::input_not_set);
    const std::uint32_t objects = output_map->count();
    output_unavailable = new_array<std::uint8_t>(objects);
    // A map without objects may give a null array; only a null for a nonzero count is a failure.
    // The count is stored after this test, so it never promises flags that do not exist.
    if (!output_unavailable && objects) return false;
    unavailable_count = objects;
    const std::span<std::uint8_t> flags(output_unavailable, objects);

    if (const tq_chart_error e = tq_chart_gather_numeric(*this, output_map, flags, inputs_); e != tq_chart_error::none)
        return fail(e);
    if (const tq_chart_error e = tq_chart_check_eligibility(*output_map, flags); e != tq_chart_error::none)
        return fail(e);
    const double m = tq_chart_largest_value(inputs_, flags);
    // m is the divisor of the length scale in maximum mode, so zero has to end the run here.
    if (m == 0) return fail(tq_chart_error::all_null);
    largest_ = m;

    const auto n = static_cast<std::uint32_t>(inputs_.size());
    // Matches the fill list to the inputs before the fills are looked up by input number below.
    tq_chart_sync_fill_list(*fills_, n);
    // Automatic sizes replace the stored ones: a map 2000 wide and 1000 high gives max_size 100
    // and width 25.
    if (is_auto_size) {
        const double extent = std::max(output_map->bounds.width(), output_map->bounds.height());
        max_size = extent / 20;
        width = max_size * 0.25;
        is_max_size = true;
    }
    if (is_max_size) value = m;

    // The map objects by position, and the charts to make.
    std::vector<kel_vect_object*> by_position;
    try {
        by_position.reserve(objects);
        for (kel_vect_object* object : *output_map) by_position.push_back(object);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Both the counting pass and the drawing pass use this test, so they agree on which entities
    // get a chart. The range check must come before the flag and object lookups, which do none.
    const auto charted_at = [&](tq_map_position at) -> kel_vect_object* {
        if (!at.names_object() || at.number() > objects || flags[at.index()]) return nullptr;
        kel_vect_object* object = by_position[at.index()];
        return tq_chart_is_drawable(object) ? object : nullptr;
    };
    std::uint32_t charted = 0;
    for (const tq_entity entity : tq_entities_view(output_entities))
        if (charted_at(entity.position)) ++charted;
    // Progress counts bars: 40 charts of 3 bars make a total of 120, and bar 30 reports 25
    // percent. With nothing charted the loop skips each entity and never divides by this.
    const double total = charted ? double(charted) * n : 1000000.0;

    std::vector<const kel_gfill*> fills(n, nullptr);
    for (std::uint32_t k = 0; k < n; ++k) fills[k] = tq_fill_at(fills_.get(), k + 1);
    const double w = width;
    const bool proportional = is_max_size;
    // In maximum mode the largest value gets max_size: with max_size 100 and m 50, a value of 25
    // becomes 50 long. Otherwise value gets that length: with value 20 the factor is 5, and 50
    // becomes 250, longer than max_size. A value of 0 gives bars of no length.
    const double length_scale = proportional ? max_size / m : (value == 0 ? 0.0 : max_size / value);
    // The scale's reference length: that of the longest bar.
    const bool scaled = has_scale && (proportional || value != 0);
    // Read only when scaled is true, which rules out a zero value. With the numbers above, 50 *
    // 100 / 20 = 250.
    const double reference = proportional ? max_size : m * max_size / value;
    const std::vector<kel_vector> scale =
        scaled ? scale_points(is_horizontal, n, w, reference) : std::vector<kel_vector>();

    // Finished groups wait here, so a stop or failure midway leaves no partial set of charts in
    // the drawing.
    tq_chart_pending pending;
    std::uint32_t bars = 0;
    for (const tq_entity entity : tq_entities_view(output_entities)) {
        if (is_stop_requested()) return false;
        kel_vect_object* object = charted_at(entity.position);
        if (!object) continue;
        const std::uint32_t index = entity.position.index();
        kel_owned<kel_vgroup> group = kel_make<kel_vgroup>();
        if (!group) return false;
        for (std::uint32_t k = 0; k < n; ++k) {
            progress.store(double(++bars) / total * 100.0, std::memory_order_relaxed);
            const double length = inputs_[k][index] * length_scale;
            // Keeps the box corners in ascending order: a length of -30 spans -30 to 0, and 30
            // spans 0 to 30.
            const double low = std::min(length, 0.0);
            const double offset = double(k) * w;
            kel_owned<kel_vrect> bar = kel_make<kel_vrect>();
            if (!bar) return false;
            bar->set_box(is_horizontal ? kel_bounds({low, offset}, {low + std::fabs(length), offset + w})
                                       : kel_bounds({offset, low}, {offset + w, low + std::fabs(length)}));
            if (has_stroke) {
                bar->set_stroke_color(stroke_->color);
                bar->set_thickness(0.0);
                if (stroke_->has_dash) bar->set_dash(stroke_->desc_list);
            }
            if (const kel_gfill* fill = fills[k]) {
                bar->set_fill_color(fill->color);
                if (fill->has_hatch)
                    bar->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
            }
            // The bar is released only after the append succeeded; until then its owner still
            // frees it on a failed return.
            if (!group->append(bar.get())) return false;
            (void)bar.release();
            if (is_stop_requested()) return false;
        }
        if (scaled) {
            kel_owned<kel_vpoly> line = kel_make<kel_vpoly>();
            // Room for exactly the 16 points of scale_points; more ticks there need a larger array
            // here.
            double pairs[32];
            for (std::size_t i = 0; i < scale.size(); ++i) {
                pairs[2 * i] = scale[i].x;
                pairs[2 * i + 1] = scale[i].y;
            }
            if (!line || !line->add_points_xy(pairs, static_cast<std::uint32_t>(scale.size()))) return false;
            line->set_stroke_color(stroke_->color);
            line->set_thickness(0.0);
            if (!group->append(line.get())) return false;
            (void)line.release();
        }
        // Bars and scale were laid out from the local origin, so the move comes after the last
        // append and shifts them as one. The centre is that of the whole group, scale included.
        group->move_centre_to(object->get_centroid() + prj_delta);
        if (const kel_gid* id = object->get_id()) group->set_id(id->text);
        if (const kel_gname* name = object->get_name()) group->set_name(name->text);
        if (!pending.add(kel_owned<kel_vect_object>(group.release()))) return false;
    }
    if (!map_drawing() || !pending.move_into_by_area(*map_drawing())) return false;
    // Runs last because it reads the synchronised fills, the sizes and largest_. It returns
    // nothing, so a legend cut short does not fail the run.
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_hist::save_parameters() {
    // The owner frees the half-built tree on the early returns; the caller receives it only when
    // each key was written.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [r](const char* key, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(key);
        return node && node->set_stroke(stroke);
    };
    bool ok = r->set_child_boolean("is_horizontal", is_horizontal) && r->set_child_boolean("has_scale", has_scale) &&
              r->set_child_vector("prj_delta", prj_delta) && r->set_child_boolean("is_auto_size", is_auto_size) &&
              r->set_child_boolean("is_max_size", is_max_size) && r->set_child_double("max_size", max_size) &&
              r->set_child_double("value", value) && r->set_child_double("width", width);
    kel_data_tree* fills = ok ? tq_tree_put_list(r, "fill_list", kel_dt_fill_list) : nullptr;
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    ok = put_stroke("stroke", stroke_.get()) && r->set_child_boolean("has_stroke", has_stroke) &&
         r->set_child_boolean("prj_show_caption", show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
         r->set_child_integer("prj_precision_before", precision_before) &&
         r->set_child_integer("prj_precision_after", precision_after) && r->set_child_integer("halign", halign) &&
         r->set_child_integer("col_nb", col_nb) && put_stroke("text_color", text_color_.get()) &&
         r->set_child_boolean("has_back_square", back_square) && r->set_child_boolean("right_pos", right_pos) &&
         r->set_child_string("caption_font", font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", caption_space) && r->set_child_string("prop_title", prop_title_.get()) &&
         r->set_child_boolean("empty_symb", empty_symb) && r->set_child_integer("prj_steps", prj_steps) &&
         r->set_child_boolean("is_auto_values", is_auto_values);
    if (!ok || !tq_put_user_values(r, user_values)) return nullptr;
    ok = r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_boolean("prj_is_auto_strings", auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", user_strings_) &&
         r->set_child_integer("elem_nb", static_cast<std::int32_t>(parent_count()));
    return ok ? root.release() : nullptr;
}

bool tq_mod_hist::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // Fills are appended below, so the old ones must go first or a second load would add to them.
    clear_fills();
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.boolean("is_horizontal", is_horizontal);
    keys.boolean("has_scale", has_scale);
    keys.vector("prj_delta", prj_delta);
    keys.boolean("is_auto_size", is_auto_size);
    keys.boolean("is_max_size", is_max_size);
    keys.number("max_size", max_size);
    keys.number("value", value);
    keys.number("width", width);
    kel_data_tree* fills = tree->find_child_named("fill_list");
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            const kel_gfill* fill = fills->child_at(i)->fill_value();
            // An entry without a fill is skipped, while a failed append ends the fills but not the
            // loading.
            if (fill && !append_fill(*fill)) break;
        }
    }
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    keys.boolean("prj_show_caption", show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    // Wide locals let the limits apply before narrowing: 65540 steps would wrap to 4 in 16 bits,
    // but here become 12. Starting from the members keeps the current setting when a key is
    // absent.
    std::int64_t before = precision_before, after = precision_after, align = halign, columns = col_nb,
                 space = caption_space, steps = prj_steps;
    keys.integer("prj_precision_before", before);
    keys.integer("prj_precision_after", after);
    keys.integer("halign", align);
    keys.integer("col_nb", columns);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    keys.integer("caption_space", space);
    keys.text("prop_title", *prop_title_);
    keys.boolean("empty_symb", empty_symb);
    keys.integer("prj_steps", steps);
    keys.boolean("is_auto_values", is_auto_values);
    tq_read_user_values(tree, user_values);
    keys.boolean("class_invert", class_invert);
    keys.boolean("prj_is_auto_strings", auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", user_strings_);

    halign = align >= 1 && align <= 3 ? static_cast<std::int32_t>(align) : 0;
    if (is_auto_size) is_max_size = true;
    // Written as a negated comparison so that NaN is caught along with zero and negatives; compute
    // then derives the size from the map.
    if (!(max_size > 0)) {
        max_size = 0;
        is_auto_size = true;
    }
    if (!(width > 0)) {
        width = 0;
        is_auto_size = true;
    }
    precision_before = static_cast<std::int16_t>(std::clamp<std::int64_t>(before, 1, 10));
    precision_after = static_cast<std::int16_t>(std::clamp<std::int64_t>(after, 0, 10));
    // With the automatic flag set, build_legend takes 1.7 percent of the larger map side, so 2000
    // gives 34.
    if (!(caption_height > 0)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    caption_space = space >= 0 && space <= 2 ? static_cast<std::uint16_t>(space) : 1;
    // A column count of 0 would reach the legend's layout, which divides
    // by it.
    col_nb = static_cast<std::uint16_t>(std::clamp<std::int64_t>(columns, 1, 12));
    // Zero is allowed and leaves the legend without proportional bars; 12 is also the number of
    // value fields in the panel.
    prj_steps = static_cast<std::uint16_t>(std::clamp<std::int64_t>(steps, 0, 12));
    return true;
}
