/*
 * Turns the cells of a numeric matrix, a quantified matrix or both into a map of arrows between
 * entities: numbers give the width and the direction, classes give the fill. compute() gathers its
 * inputs from the parents, settles the fill list and the size, walks the pairs and hands one
 * finished arrow set to the map's drawing, then builds the legend when a caption is wanted. The
 * matrices and thresholds stay the parents' data and are only pointed to, so clear_results() must
 * drop them before each new run. save_parameters() and load_parameters() carry the settings to and
 * from a tree, and loading corrects values out of range so that compute() can rely on them.
 */
#include "modules/charts/flow/mod_flow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/matrix_pairs.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/varrow_set.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/pair_arrows.h"
#include "modules/area/prj/tree_values.h"
#include "modules/charts/chart_inputs.h"
#include "widgets/colour/fill_interpolation.h"

// A failed allocation or copy does not throw here; it only leaves valid false, so a caller has to
// test valid before using the module. The name is set before the two titles because both start as
// copies of it.
tq_mod_flow::tq_mod_flow(dg_mod_group* group)
    : tq_mod_prj(group),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      prop_title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::flows);
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !prop_title_ || !font_ ||
        !set_name(kel_message_text("mod_flow_key")) || !title_->assign(get_name()) || !prop_title_->assign(get_name()))
        valid = false;
}

// The fills are discarded while the list that holds them still exists; the list itself goes
// afterwards with the other members.
tq_mod_flow::~tq_mod_flow() { clear_fills(); }

void tq_mod_flow::clear_fills() { tq_discard_fills(fills_.get()); }

// The list gets its own copy, so the caller keeps its fill: load_parameters passes fills that
// still belong to the tree.
bool tq_mod_flow::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

// Positions count from 1, so a class number can be used directly as a position and fills_->count()
// is the last one.
kel_gfill* tq_mod_flow::fill_at(std::uint32_t position) const { return tq_fill_at(fills_.get(), position); }

// Accepts at most one matrix of each kind and asks for one or two inputs in all, so either kind
// alone is enough to draw.
void tq_mod_flow::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric_matrix, 0, 1);
    set_port_counts(dg_data_type::quantified_matrix, 0, 1);
    set_input_totals(1, 2);
}

// Besides forgetting the last run's figures, this drops numbers_ and thresholds_, which refer to
// data of the parents that may change before the next run. The two flags must be false again
// because compute() reads them as "this kind is already taken". class_nb_ is left as it was.
void tq_mod_flow::clear_results() {
    tq_mod_prj::clear_results();
    input_types_.clear();
    has_numeric_ = has_classes_ = false;
    numbers_ = {};
    thresholds_ = nullptr;
    threshold_count_ = 0;
    magnitude_ = min_cell_ = max_cell_ = 0.0;
}

// Gives a descending order: widths 5 and 2 compare as -1, so the wider arrow is drawn first and
// the thin ones stay visible on top of it.
int tq_mod_flow::compare_arrow_width(const kel_varrow* a, const kel_varrow* b) {
    if (a->width < b->width) return 1;
    if (a->width > b->width) return -1;
    return 0;
}

kel_string* tq_mod_flow::format_class_label(const kel_string* low, const kel_string* high, bool is_last) const {
    return tq_make_class_label(caption_text, low, high, is_last);
}

void tq_mod_flow::adjust_fill_list() {
    // The number of fills wanted is one per class, or two for numbers alone (the first for values
    // from zero up, the second for negative ones), or one without either. Four classes therefore
    // ask for four fills. A negative class count is raised to 0 first, since the unsigned
    // conversion would turn it into a huge number.
    const std::uint32_t t = has_classes_ ? static_cast<std::uint32_t>(std::max(class_nb_, 0)) : has_numeric_ ? 2 : 1;
    (void)tq_adapt_fill_list(*fills_, t, has_classes_ ? tq_fill_completion::ramp : tq_fill_completion::class_colours,
                             auto_palette);
    // No class keeps no fill: the list never holds more fills than classes.
    while (fills_->count() > t) {
        // The pointer is fetched before its node is removed, because afterwards the list no longer
        // leads to the fill that has to be discarded.
        kel_gfill* last = fill_at(fills_->count());
        (void)fills_->remove_node(fills_->last_node());
        kel_object::discard(last);
    }
}

// The thickness comes from the module's own stroke_thickness, while stroke_ supplies the colour
// and, if it has one, the dash. Without a stroke the arrow is left untouched.
void tq_mod_flow::apply_stroke(kel_vect_object& arrow) const {
    if (!has_stroke) return;
    arrow.set_stroke_color(stroke_->color);
    arrow.set_thickness(stroke_thickness);
    if (stroke_->has_dash) arrow.set_dash(stroke_->desc_list);
}

// A null fill is a normal case, not an error: compute() passes it for a class number below 1, and
// the arrow then gets no fill settings.
void tq_mod_flow::apply_fill(kel_vect_object& arrow, const kel_gfill* fill) const {
    if (!fill) return;
    arrow.set_fill_color(fill->color);
    if (fill->has_hatch) arrow.set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
}

// Returns false either through fail, which leaves a message, or plainly, after a stop or a failed
// construction step. The inputs come first, then the class count and fill list, then the size,
// then the pairs and arrows; each stage uses what the one before it settled.
bool tq_mod_flow::compute() {
    progress = 0;
    const tq_parent_cursor_guard cursor(*this);
    clear_results();
    // The kinds are recorded while the parents are read, so a run that fails later must empty the
    // list again; otherwise a saved tree would report inputs of a failed run.
    const auto fail = [this](const char* key) {
        add_error(key);
        input_types_.clear();
        return false;
    };

    // The map and the entities of the first input.
    pass_on_map(tq_chart_first_results(*this));
    if (!output_map || !output_entities) return fail("err_mod_input_not_set");

    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view view = parent->results();
        // Both matrices have to belong to the very same map object as the first input, since their
        // pairs are drawn between the entities of that one map.
        if (view.map().list() != output_map) return fail("err_mod_input_not_set");
        if (parent->output_type() == dg_data_type::quantified_matrix && !has_classes_) {
            // A parent without the matrix is skipped rather than refused; the test after the loop
            // catches the case where no parent delivered anything.
            const kel_hash_container* classes = view.class_matrix();
            if (!classes) continue;
            if (classes->entry_count() == 0) return fail("err_mod_input_all_unavail");
            const tq_values_view thresholds = view.values();
            // A class needs two thresholds: fewer give no class at all.
            if (!thresholds.filled() || thresholds.size() < 2) return fail("err_mod_input_not_set");
            // The const is cast away to fit the output member, but the matrix is still the
            // parent's, so it must not be changed through this pointer. The thresholds are
            // likewise pointed to, not copied.
            output_class_matrix = const_cast<kel_hash_container*>(classes);
            thresholds_ = thresholds.data();
            threshold_count_ = thresholds.size();
            has_classes_ = true;
            input_types_.push_back(static_cast<std::int32_t>(dg_data_type::quantified_matrix));
        } else if (parent->output_type() == dg_data_type::numeric_matrix && !has_numeric_) {
            const tq_pair_numbers numbers = tq_pair_numbers_of(view, output_entities);
            if (!numbers) continue;
            if (numbers.empty()) return fail("err_mod_input_all_unavail");
            if (!parent->minimum_cell || !parent->maximum_cell) return fail("err_mod_input_not_set");
            std::memcpy(&min_cell_, parent->minimum_cell, sizeof min_cell_);
            std::memcpy(&max_cell_, parent->maximum_cell, sizeof max_cell_);
            // The largest distance from zero on either side: cells from -8 to 5 give 8. It becomes
            // a divisor for the widths, which is why zero and non-finite values are refused next.
            magnitude_ = std::max(std::fabs(min_cell_), std::fabs(max_cell_));
            if (magnitude_ == 0 || !std::isfinite(magnitude_)) return fail("err_mod_input_all_null");
            output_matrix = const_cast<kel_hash_container*>(numbers.keyed);
            numbers_ = numbers;
            minimum_cell = parent->minimum_cell;
            maximum_cell = parent->maximum_cell;
            has_numeric_ = true;
            input_types_.push_back(static_cast<std::int32_t>(dg_data_type::numeric_matrix));
        }
    }
    if (!has_numeric_ && !has_classes_) return fail("err_mod_input_not_set");

    // One drawable object is enough to go on, so the search stops at the first. Pairs whose own
    // ends cannot be drawn are skipped one by one later.
    bool drawable = false;
    for (const kel_vect_object* object : *output_map)
        if ((drawable = tq_pair_end_drawable(object))) break;
    if (!drawable) return fail("err_map_all_lines");

    // Thresholds are the limits between and around the classes, so five of them make four classes.
    // This has to precede adjust_fill_list(), which reads class_nb_ for the length of the list.
    if (has_classes_) class_nb_ = std::max<std::int32_t>(0, static_cast<std::int32_t>(threshold_count_) - 1);
    adjust_fill_list();

    // The automatic width is a twentieth of the longer side of the map: bounds of 1000 by 600 give
    // 50. It is a width for the largest value, so the mode is switched to match.
    if (is_auto_size) {
        max_size = std::max(output_map->bounds.width(), output_map->bounds.height()) / 20.0;
        is_max_size = true;
    }
    // In this mode the reference value follows the data, so that value and max_size still describe
    // one arrow. With classes alone there is no number to refer to and it becomes 0.
    if (is_max_size) value = has_numeric_ ? magnitude_ : 0.0;

    // The pairs, from the cells: the first half of the progress.
    std::vector<tq_matrix_pair> pairs;
    // The callback reports progress from 0 to 50 and ends the walk by returning false. A total of
    // 0 is replaced by 1 to keep the division defined.
    const tq_pair_walk walked = tq_walk_matrix_pairs(
        tq_entities_view(output_entities), has_numeric_ ? numbers_ : tq_pair_numbers{},
        has_classes_ ? output_class_matrix : nullptr, pairs, [this](std::uint64_t done, std::uint64_t total) {
            progress.store(50.0 * double(done) / double(total ? total : 1), std::memory_order_relaxed);
            return !is_stop_requested();
        });
    // A stop fails without a message and draws nothing.
    if (walked != tq_pair_walk::done) return false;

    // The arrows, in one set: per arrow its two ends (the centroids, each
    // entered once), its two labels, its width and its style (one per
    // fill).
    kel_owned<kel_varrow_set> set = kel_make<kel_varrow_set>();
    if (!set) return false;
    tq_pair_arrows ends(*set, output_map->count(), tq_entities_view(output_entities).size());
    // The curve changes sign together with arrow_reverse, which also exchanges the two ends of
    // every arrow further down.
    if (!ends.valid() || !set->set_shape({arrow_margin, is_curve_dist, arrow_reverse ? -arrow_curve : arrow_curve,
                                          arrow_head_thick, arrow_end}))
        return false;
    std::vector<std::pair<const kel_gfill*, std::uint16_t>> styles;
    // Finds or creates the style of a fill, known by its address; null counts as a key of its own.
    // This works because the fill list no longer changes once adjust_fill_list() has run. The
    // stroke is the same for the whole run and needs no part in the key, so the list stays short
    // enough for a plain search.
    const auto style_of = [&](const kel_gfill* fill, std::uint16_t& index) {
        for (const auto& [known, at] : styles)
            if (known == fill) {
                index = at;
                return true;
            }
        // This arrow is never drawn: it only carries the stroke and fill settings into the set,
        // which answers with the style's index.
        kel_owned<kel_varrow> model = kel_make<kel_varrow>();
        if (!model) return false;
        apply_stroke(*model);
        if (has_fill) apply_fill(*model, fill);
        if (!set->add_style(*model, index)) return false;
        // Running out of memory is turned into a false result, the way the other steps of
        // compute() report failure.
        try {
            styles.emplace_back(fill, index);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };

    bool accepted = false;
    // Each pair is worth an equal share of the second half of the progress: with 200 pairs, 0.25
    // each. An empty list counts as one pair to avoid dividing by zero.
    const double scale = 50.0 / double(pairs.empty() ? 1 : pairs.size());
    std::uint64_t done = 0;
    for (const tq_matrix_pair& pair : pairs) {
        if (++done % tq_pair_poll_interval == 0) {
            progress.store(50.0 + double(done) * scale, std::memory_order_relaxed);
            if (is_stop_requested()) return false;
        }
        if (!tq_pair_end_drawable(pair.origin.head) || !tq_pair_end_drawable(pair.destination.head)) continue;
        // Set before the width is tested, so a map whose arrows are all too thin still succeeds
        // with an empty drawing, while one without a single drawable pair fails after the loop.
        accepted = true;
        double v = 0;
        if (has_numeric_) std::memcpy(&v, pair.number, sizeof v);
        std::int32_t cls = 0;
        if (has_classes_) std::memcpy(&cls, pair.class_cell->value, sizeof cls);

        // With classes alone every arrow has this full width. With numbers the width is
        // proportional to the value without its sign: a max_size of 50 and a magnitude of 8 give
        // 25 for -4. Measured against a particular value, max_size is no upper limit: with value
        // 2, a cell of 4 gives 100. A reference of 0 gives width 0 instead of a division by zero.
        double w = max_size;
        if (has_numeric_)
            w = is_max_size ? max_size * std::fabs(v / magnitude_) : value == 0 ? 0.0 : max_size * std::fabs(v / value);
        // Written as a negated comparison so that a width that is not a number is dropped too. A
        // width equal to min_size is also left out.
        if (!(w > min_size)) continue;

        // Classes take precedence over the sign of the number. A class below 1 has no fill, and
        // numbers alone choose between the first two fills only when the list has both.
        const kel_gfill* fill = nullptr;
        if (has_classes_)
            fill = cls >= 1 ? fill_at(static_cast<std::uint32_t>(cls)) : nullptr;
        else if (fills_->count() >= 2)
            fill = fill_at(v < 0 ? 2 : 1);

        const bool negative = has_numeric_ && v < 0;
        // A negative value turns the arrow round, and so does arrow_reverse; both together cancel
        // out. With arrow_reverse off, 3 runs from origin to destination and -3 from destination
        // to origin; with it on, the two change places.
        const bool from_origin = arrow_reverse == negative;
        kel_varrow_set::arrow arrow;
        arrow.width = w;
        // A pair of an entity with itself goes from its centroid to that
        // same point of the set: its loop. Two entities on one centroid are
        // two points, and an arrow between them too short to draw.
        std::uint32_t a = 0, b = 0;
        if (!ends.centroid(pair.origin, a)) return false;
        if (pair.origin_row == pair.destination_row)
            b = a;
        else if (!ends.centroid(pair.destination, b))
            return false;
        // The labels stay with the origin and destination of the pair even when the arrow runs the
        // other way; only start and end below are exchanged.
        if (!ends.label(pair.origin_row, pair.origin.head, arrow.origin) ||
            !ends.label(pair.destination_row, pair.destination.head, arrow.destination) || !style_of(fill, arrow.style))
            return false;
        arrow.start = from_origin ? a : b;
        arrow.end = from_origin ? b : a;
        if (!set->add_arrow(arrow)) return false;
    }
    // Swapping with an empty vector gives the memory back before the set is finished; clear()
    // would keep it reserved.
    std::vector<tq_matrix_pair>().swap(pairs);
    if (!accepted) return fail("err_mod_input_all_unavail");

    // The widest first (compare_arrow_width's order).
    if (set->arrow_count() > 0) {
        // The set is released only once the drawing has accepted it. If either step fails, it is
        // still owned here and is destroyed on return. An empty set is never appended and simply
        // goes away.
        if (!set->finish(true) || !map_drawing()->append_object(set.get())) return false;
        (void)set.release();
    }
    progress = 100;
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_flow::save_parameters() {
    // The tree stays owned until the last line, so any early return frees what was written so far
    // and the caller gets either a complete tree or null.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    // The chained calls stop at the first failure, and ok then blocks the steps that follow.
    bool ok = r->set_child_boolean("is_curve_dist", is_curve_dist) && r->set_child_double("arrow_curve", arrow_curve) &&
              r->set_child_double("arrow_margin", arrow_margin) && r->set_child_double("arrow_end", arrow_end) &&
              r->set_child_double("arrow_head_thick", arrow_head_thick) &&
              r->set_child_boolean("arrow_reverse", arrow_reverse) &&
              r->set_child_boolean("is_auto_size", is_auto_size) && r->set_child_boolean("is_max_size", is_max_size) &&
              r->set_child_double("max_size", max_size) && r->set_child_double("value", value) &&
              r->set_child_double("min_size", min_size) && r->set_child_double("stroke_thickness", stroke_thickness) &&
              r->set_child_boolean("auto_palette", auto_palette);
    kel_data_tree* fills = ok ? tq_tree_put_list(r, "fill_list", kel_dt_fill_list) : nullptr;
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        // The entries share one placeholder name: load_parameters finds them by position, so their
        // order in the list is what carries the meaning.
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    kel_data_tree* stroke = nullptr;
    kel_data_tree* text_color = nullptr;
    ok = r->set_child_boolean("has_fill", has_fill) && (stroke = r->child_for("stroke")) &&
         stroke->set_stroke(stroke_.get()) && r->set_child_boolean("has_stroke", has_stroke) &&
         r->set_child_boolean("prj_show_caption", show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
         r->set_child_integer("prj_precision_before", precision_before) &&
         r->set_child_integer("prj_precision_after", precision_after) && r->set_child_integer("halign", halign) &&
         r->set_child_integer("col_nb", col_nb) && (text_color = r->child_for("text_color")) &&
         text_color->set_stroke(text_color_.get()) && r->set_child_boolean("has_back_square", back_square) &&
         r->set_child_boolean("right_pos", right_pos) && r->set_child_string("caption_font", font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", caption_space) && r->set_child_string("prop_title", prop_title_.get()) &&
         r->set_child_boolean("empty_symb", empty_symb) && r->set_child_boolean("prop_invert", prop_invert) &&
         r->set_child_integer("prj_steps", prj_steps) && r->set_child_boolean("is_auto_values", is_auto_values);
    if (!ok || !tq_put_user_values(r, user_values)) return nullptr;
    ok = r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_integer("caption_text", static_cast<std::int32_t>(caption_text)) &&
         r->set_child_boolean("prj_is_auto_strings", auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", user_labels_);
    // The input kinds and the class count describe the last run and are not settings;
    // load_parameters reads neither of them from the tree.
    kel_data_tree* types = ok ? tq_tree_put_list(r, "input_types", kel_dt_integer_list) : nullptr;
    if (!types) return nullptr;
    for (const std::int32_t type : input_types_)
        if (!tq_tree_append_integer(types, type)) return nullptr;
    if (!r->set_child_integer("class_nb", class_nb_)) return nullptr;
    return root.release();
}

// Fails only on a null tree; damaged values are corrected rather than refused. The fills and user
// values are emptied first because the saved ones are appended, and a second load would otherwise
// add to the first. A list left short is completed by adjust_fill_list() in the next run.
bool tq_mod_flow::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    clear_fills();
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.boolean("is_curve_dist", is_curve_dist);
    keys.number("arrow_curve", arrow_curve);
    keys.number("arrow_margin", arrow_margin);
    keys.number("arrow_end", arrow_end);
    keys.number("arrow_head_thick", arrow_head_thick);
    keys.boolean("arrow_reverse", arrow_reverse);
    keys.boolean("is_auto_size", is_auto_size);
    keys.boolean("is_max_size", is_max_size);
    keys.number("max_size", max_size);
    keys.number("value", value);
    keys.number("min_size", min_size);
    keys.number("stroke_thickness", stroke_thickness);
    // An absent key switches the automatic palette off.
    kel_data_tree* palette = kel_dt_typed_child(tree, "auto_palette", kel_dt_boolean);
    // A key of another type than boolean counts as absent here.
    auto_palette = palette && palette->get_boolean() != 0;
    kel_data_tree* fills = tree->find_child_named("fill_list");
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        // Children that are not fills are passed over without ending the loop. A fill that cannot
        // be copied does end it, but the rest of the tree is still loaded.
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            kel_data_tree* child = fills->child_at(i);
            const kel_gfill* fill = child->is_type(kel_dt_fill) ? child->fill_value() : nullptr;
            if (fill && !append_fill(*fill)) break;
        }
    }
    keys.boolean("has_fill", has_fill);
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    keys.boolean("prj_show_caption", show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    tq_legend_numbers legend{precision_before,    precision_after, caption_height,
                             caption_auto_height, caption_space,   col_nb};
    // Both are read into full-width integers so that their range can be checked before they are
    // stored. A saved step count of 65540 would become 4 in 16 bits; here it is still seen as too
    // large and limited to 12.
    std::int32_t steps = prj_steps, form = static_cast<std::int32_t>(caption_text);
    keys.integer("prj_precision_before", legend.precision_before);
    keys.integer("prj_precision_after", legend.precision_after);
    keys.integer("halign", halign);
    keys.integer("col_nb", legend.col_nb);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", legend.caption_auto_height);
    keys.number("caption_height", legend.caption_height);
    keys.integer("caption_space", legend.caption_space);
    keys.text("prop_title", *prop_title_);
    keys.boolean("empty_symb", empty_symb);
    keys.boolean("prop_invert", prop_invert);
    keys.integer("prj_steps", steps);
    keys.boolean("is_auto_values", is_auto_values);
    tq_read_user_values(tree, user_values);
    keys.boolean("class_invert", class_invert);
    keys.integer("caption_text", form);
    keys.boolean("prj_is_auto_strings", auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", user_labels_);

    // Without parents there are no classes to count; with parents the count of the last run stays
    // until compute() sets it again.
    if (has_no_parents()) class_nb_ = 0;

    // Corrections, in this order.
    if (arrow_margin < 0) arrow_margin = 0;
    // The end is limited first and then rounded to a whole percent: 0.456 becomes 45.6, plus 0.5
    // is 46.1, cut to 46 and stored as 0.46.
    arrow_end = std::floor(std::clamp(arrow_end, 0.0, 1.0) * 100 + 0.5) / 100;
    arrow_head_thick = std::clamp(arrow_head_thick, 1.0, 5.0);
    if (is_auto_size) is_max_size = true;
    // A size that would draw nothing switches the automatic size on, and the next compute() then
    // takes both the size and the mode from the map.
    if (max_size <= 0) {
        max_size = 0;
        is_auto_size = true;
    }
    if (min_size < 0) min_size = 0;
    if (stroke_thickness < 0) stroke_thickness = 0;
    // Repaired before narrowing, so that no value wraps.
    legend.repair();
    precision_before = static_cast<std::int16_t>(legend.precision_before);
    precision_after = static_cast<std::int16_t>(legend.precision_after);
    caption_height = legend.caption_height;
    caption_auto_height = legend.caption_auto_height;
    caption_space = static_cast<std::uint16_t>(legend.caption_space);
    col_nb = static_cast<std::uint16_t>(legend.col_nb);
    // The number is checked before the cast, so the enumeration never holds a value outside this
    // range; anything else falls back to brackets.
    caption_text = form >= 20 && form <= 23 ? static_cast<tq_class_label_form>(form) : tq_class_label_form::brackets;
    // Only 1 to 3 are kept; every other number becomes 0.
    if (halign < 1 || halign > 3) halign = 0;
    prj_steps = static_cast<std::uint16_t>(std::clamp(steps, 0, 12));
    return true;
}

// Two crossing arrows, one green and one orange, on a light grey tile.
const char* const* tq_mod_flow::icon_picture() {
    // An XPM picture: the first string gives 24 columns, 24 rows, 5 colours and one character per
    // pixel, and must be changed along with the rows or colours below. The array is static, so the
    // returned pointer stays valid, and the closing null marks its end.
    static const char* const picture[] = {"24 24 5 1",
                                          "  c None",
                                          ". c #D9D9D9",
                                          "g c #2E9E3E",
                                          "o c #F08A1C",
                                          "k c #404040",
                                          "                        ",
                                          " ...................... ",
                                          " ...................... ",
                                          " ..gg..............oo.. ",
                                          " ..ggg............ooo.. ",
                                          " ...ggg..........ooo... ",
                                          " ....ggg........ooo.... ",
                                          " .....ggg......ooo..... ",
                                          " ......ggg....ooo...... ",
                                          " .......ggg..ooo....... ",
                                          " ........gggooo........ ",
                                          " .........oooo......... ",
                                          " ........ooogggg....... ",
                                          " .......ooo..ggg....... ",
                                          " ......ooo....ggg...... ",
                                          " .....ooo......ggg..... ",
                                          " ....ooo........ggg.g.. ",
                                          " ...ooo..........gggg.. ",
                                          " ..oooo...........ggg.. ",
                                          " ..ooooo.........gggg.. ",
                                          " ..o...........gggggg.. ",
                                          " ...................... ",
                                          " ...................... ",
                                          "                        ",
                                          nullptr};
    return picture;
}
