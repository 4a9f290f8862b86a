/*
 * Draws the cells of a numeric matrix as arrows between map objects: one per pair from the
 * origin's centroid towards the destination, its length proportional to the value, or one mean
 * arrow per origin. The compute settles the sizes first, because the lengths are divided by them,
 * then walks the matrix into a list of pairs, turns the pairs into arrows of one shared set and
 * hands that set to the map drawing. Saving and loading use the same keys, and loading repairs
 * what it reads. The compute writes automatic sizes and the reference value back into the saved
 * members, so a later save stores the figures last used.
 */
#include "modules/labels/vector/mod_vect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/containers/hash_container.h"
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

namespace {

// Copies the bytes of the untyped cell instead of casting its pointer, so the cell needs no
// particular alignment. It must hold a double.
double cell_value(const void* cell) {
    double v = 0;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

double length_of(const kel_vector& v) { return std::hypot(v.x, v.y); }

// The arrows of one origin while they are built: a mean arrow keeps only
// their sum and the first one (its start, labels and style).
struct origin_arrows {
    kel_vector start;
    // Sum of the kept offsets in map units. The averaging pass overwrites it in place with the
    // mean, rescaled, so it is a sum only until the pair loop ends.
    kel_vector sum;
    // Counts the arrows that passed the minimum size, not all pairs of the origin. An entry is
    // created just before its first count, so the division by it never meets zero.
    std::uint32_t count = 0;
    // Its labels are those of the first kept pair, so a mean arrow carries that pair's destination
    // label. Its end is still unset here and is filled in when the mean is drawn.
    kel_varrow_set::arrow first;
};

}  // namespace

tq_mod_vect::tq_mod_vect(dg_mod_group* group)
    : tq_mod_prj(group),
      fill_(kel_make<kel_gfill>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::vectors);
    // The null tests come first in the chain because the calls after them already use the title,
    // and the fill is used below. A failure leaves the object built but with valid at false. The
    // title starts out as the module's own name.
    if (!fill_ || !stroke_ || !text_color_ || !title_ || !font_ || !set_name(kel_message_text("mod_vect_key")) ||
        !title_->assign(get_name())) {
        valid = false;
        return;
    }
    fill_->color = kel_color_pool_get_rgb(0, 153, 204);
}

tq_mod_vect::~tq_mod_vect() = default;

void tq_mod_vect::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric_matrix, 1, 0);
    set_input_totals(1, 1);
}

// Reads the range from the parent's stored extreme cells without scanning the matrix. Both results
// are written only on success, so a false return leaves the caller's numbers as they were.
bool tq_mod_vect::matrix_extremes(double& low, double& high) const {
    tq_mod_gen* parent = parent_modules().first();
    if (!parent || !parent->minimum_cell || !parent->maximum_cell) return false;
    // A distance's pairs are asked first: its keyed table is not made.
    const tq_results_view in = parent->results();
    if (!in.pairs() && !in.matrix()) return false;
    low = cell_value(parent->minimum_cell);
    high = cell_value(parent->maximum_cell);
    return true;
}

// Tests has_stroke itself, so it may be called unconditionally; without a stroke the arrow keeps
// the attributes it was made with.
void tq_mod_vect::apply_stroke(kel_vect_object& arrow) const {
    if (!has_stroke) return;
    arrow.set_stroke_color(stroke_->color);
    arrow.set_thickness(stroke_thickness);
    if (stroke_->has_dash) arrow.set_dash(stroke_->desc_list);
}

// Unlike apply_stroke, it does not test its own switch: the caller must check has_fill first. The
// hatch is added over the colour, which is set in both cases.
void tq_mod_vect::apply_fill(kel_vect_object& arrow) const {
    arrow.set_fill_color(fill_->color);
    if (fill_->has_hatch)
        arrow.set_hatch(fill_->angle1, fill_->angle2, fill_->desc_list1, fill_->desc_list2, fill_->is_weft);
}

// Returns false with a message when the input cannot be drawn, and false without one when stopped
// or when a step of building the arrows fails. A run in which no arrow exceeds min_size still
// succeeds, with nothing drawn.
bool tq_mod_vect::compute() {
    progress = 0;
    clear_results();
    const auto fail = [this](const char* key) {
        add_error(key);
        return false;
    };

    tq_mod_gen* parent = parent_modules().first();
    if (!parent) return fail("err_mod_input_not_set");
    const tq_results_view in = parent->results();
    // Has to come before the tests below, which look at the map and entity list that this module
    // now holds as its own output.
    pass_on_map(in);
    if (!output_map || !output_entities) return fail("err_mod_input_not_set");
    const tq_pair_numbers numbers = tq_pair_numbers_of(in, output_entities);
    if (!numbers) return fail("err_mod_input_not_set");
    if (numbers.empty()) return fail("err_mod_input_all_unavail");
    double low = 0, high = 0;
    if (!matrix_extremes(low, high)) return fail("err_mod_input_not_set");
    // The order of the three tests picks the message: a range of 0 to 0 is reported as all null,
    // while -3 to 0 falls through to the third. Past them high is not zero, which the divisions by
    // it rely on.
    if (high < 0) return fail("err_mod_input_all_neg");
    if (high == 0 && low == 0) return fail("err_mod_input_all_null");
    if (high == 0) return fail("err_mod_input_all_unavail");

    bool usable = false;
    // One object that can serve as an arrow end is enough to go on. Both ends of a pair are tested
    // again in the pair loop.
    for (const kel_vect_object* object : *output_map)
        if ((usable = tq_pair_end_drawable(object))) break;
    if (!usable) return fail("err_map_all_lines");

    // A map 2000 wide and 1000 high gives a longest arrow of 2000 / 20 = 100 and a thickness of
    // 10. The automatic size also forces the maximum as reference, whatever was chosen before.
    if (is_auto_size) {
        max_size = std::max(output_map->bounds.width(), output_map->bounds.height()) / 20.0;
        thickness = max_size / 10.0;
        is_max_size = true;
    }
    // From here on value is the number whose arrow is max_size long. It must be set before the
    // pair loop and the averaging, which both divide by it.
    if (is_max_size) value = high;

    // The pairs, from the cells: the first half of the progress. A stop
    // fails without a message and keeps nothing.
    std::vector<tq_matrix_pair> pairs;
    const tq_pair_walk walked = tq_walk_matrix_pairs(
        tq_entities_view(output_entities), numbers, nullptr, pairs, [this](std::uint64_t done, std::uint64_t total) {
            // The total is replaced by 1 when it is zero, so an empty walk does not divide by
            // zero. Returning false from this callback is what ends the walk on a stop request.
            progress.store(50.0 * double(done) / double(total ? total : 1), std::memory_order_relaxed);
            return !is_stop_requested();
        });
    if (walked != tq_pair_walk::done) return false;

    // The arrows, in one set: per arrow its start (the origin's centroid,
    // entered once), its end, its two labels and the module's one style.
    kel_owned<kel_varrow_set> set = kel_make<kel_varrow_set>();
    if (!set) return false;
    tq_pair_arrows ends(*set, output_map->count(), tq_entities_view(output_entities).size());
    std::uint16_t style = 0;
    {
        // The model arrow only carries the stroke and fill into add_style, which gives back the
        // style number that the arrows below refer to. It is dropped at the end of this block.
        kel_owned<kel_varrow> model = kel_make<kel_varrow>();
        if (!model || !ends.valid() || !set->set_shape({0, true, 0, arrow_head_thick, arrow_end})) return false;
        apply_stroke(*model);
        if (has_fill) apply_fill(*model);
        if (!set->add_style(*model, style)) return false;
    }

    std::vector<origin_arrows> origins;
    bool candidate = false;
    const double scale = 50.0 / double(pairs.empty() ? 1 : pairs.size());
    std::uint64_t done = 0;
    std::uint32_t origin_row = 0;
    try {
        for (const tq_matrix_pair& pair : pairs) {
            // Counted before any pair is skipped, so that a long run of skipped pairs still moves
            // the progress and notices a stop request.
            if (++done % tq_pair_poll_interval == 0) {
                progress.store(50.0 + double(done) * scale, std::memory_order_relaxed);
                if (is_stop_requested()) return false;
            }
            if (pair.origin_row == pair.destination_row) continue;
            const double v = cell_value(pair.number);
            // Written as a negated comparison so that a NaN is skipped along with the negative
            // values.
            if (!(v >= 0)) continue;
            if (!tq_pair_end_drawable(pair.origin.head) || !tq_pair_end_drawable(pair.destination.head)) continue;
            // Set before the length is tested: arrows that are all too short are a valid empty
            // drawing, whereas no usable pair at all is reported as an error after the loop.
            candidate = true;
            // With max_size 100 and a maximum of 50, a value of 20 gives a length of 40. With a
            // fixed reference of 25 the same value gives 80, and the maximum gives 200, so arrows
            // can then exceed max_size.
            const double length = is_max_size ? max_size * v / high : value == 0 ? 0.0 : max_size * v / value;
            // Strictly greater: with min_size at 0, a zero value draws no arrow. In the average
            // mode such pairs are left out of the count too, and so do not shorten the mean.
            if (!(length > min_size)) continue;

            std::uint32_t start = 0;
            if (!ends.centroid(pair.origin, start)) return false;
            // The start is read back by its index, so the offset is measured from the very point
            // the arrow will refer to.
            const kel_vector s = ends.centroid_point(start);
            const kel_vector c = const_cast<kel_vect_object*>(pair.destination.head)->get_centroid();
            const kel_vector d(c.x - s.x, c.y - s.y);
            const double distance = length_of(d);
            // The arrow as an offset from its start: opposite flows of
            // equal value give exactly opposite offsets.
            const kel_vector offset =
                distance == 0 ? kel_vector(0, 0) : kel_vector(d.x * length / distance, d.y * length / distance);
            const kel_vector end(s.x + offset.x, s.y + offset.y);

            kel_varrow_set::arrow arrow;
            arrow.start = start;
            arrow.width = thickness;
            arrow.style = style;
            if (!ends.label(pair.origin_row, pair.origin.head, arrow.origin) ||
                !ends.label(pair.destination_row, pair.destination.head, arrow.destination))
                return false;
            if (is_average) {
                // A new entry opens whenever the origin row changes, so this relies on the pairs
                // of one origin following each other. The test for an empty list is needed because
                // origin_row starts at 0, which can also be the first real row.
                if (origins.empty() || origin_row != pair.origin_row) {
                    origins.emplace_back();
                    origins.back().start = s;
                    origins.back().first = arrow;
                    origin_row = pair.origin_row;
                }
                origin_arrows& o = origins.back();
                o.sum.x += offset.x;
                o.sum.y += offset.y;
                ++o.count;
                continue;
            }
            if (!ends.point(end, arrow.end) || !set->add_arrow(arrow)) return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Swapping with an empty vector gives the memory back at once, which clear() need not do.
    std::vector<tq_matrix_pair>().swap(pairs);
    if (!candidate) return fail("err_mod_input_all_unavail");

    if (is_average) {
        // M per origin, then the longest drawn max_size x MAX / value long.
        double longest = 0;
        // Multiplying by high / max_size undoes the length scale. With max_size 100 and both high
        // and value 50, flows of 50 east and 25 west have offsets 100 and -50, a mean of 25, and
        // so M = 12.5.
        for (origin_arrows& o : origins) {
            o.sum.x = o.sum.x / o.count * high / max_size;
            o.sum.y = o.sum.y / o.count * high / max_size;
            longest = std::max(longest, length_of(o.sum));
        }
        // A mean below the rounding of its sum is no direction at all.
        if (longest > 1e-12 * high && value != 0) {
            // One common factor keeps the proportions between origins. Continuing the example, if
            // 12.5 is the longest M, the factor is 100 x 50 / (12.5 x 50) = 8 and its arrow is 100
            // long. The minimum size is not applied again to the means.
            const double factor = max_size * high / (longest * value);
            for (const origin_arrows& o : origins) {
                kel_varrow_set::arrow arrow = o.first;
                const kel_vector end(o.start.x + o.sum.x * factor, o.start.y + o.sum.y * factor);
                if (!ends.point(end, arrow.end) || !set->add_arrow(arrow)) return false;
            }
        }
    }
    if (set->arrow_count() > 0) {
        // The set is released only after the drawing has accepted it. Until then the local owner
        // keeps it, so a failure here does not leak it.
        if (!set->finish(false) || !map_drawing()->append_object(set.get())) return false;
        (void)set.release();
    }
    progress = 100;
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_vect::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    kel_data_tree* fill = nullptr;
    kel_data_tree* stroke = nullptr;
    kel_data_tree* text_color = nullptr;
    // The chain stops at the first key that fails, and the partly filled tree is then dropped with
    // its owner. The three child nodes are assigned inside the chain, each just before it is used.
    // A key renamed here must be renamed in load_parameters as well.
    const bool ok =
        r->set_child_double("arrow_end", arrow_end) && r->set_child_double("arrow_head_thick", arrow_head_thick) &&
        r->set_child_boolean("is_average", is_average) && r->set_child_boolean("is_auto_size", is_auto_size) &&
        r->set_child_boolean("is_max_size", is_max_size) && r->set_child_double("max_size", max_size) &&
        r->set_child_double("value", value) && r->set_child_double("thickness", thickness) &&
        r->set_child_double("min_size", min_size) && r->set_child_double("stroke_thickness", stroke_thickness) &&
        (fill = r->child_for("fill")) && fill->set_fill(fill_.get()) && r->set_child_boolean("has_fill", has_fill) &&
        (stroke = r->child_for("stroke")) && stroke->set_stroke(stroke_.get()) &&
        r->set_child_boolean("has_stroke", has_stroke) && r->set_child_boolean("prj_show_caption", show_caption) &&
        r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
        r->set_child_integer("prj_precision_before", precision_before) &&
        r->set_child_integer("prj_precision_after", precision_after) && r->set_child_integer("halign", halign) &&
        r->set_child_integer("col_nb", col_nb) && (text_color = r->child_for("text_color")) &&
        text_color->set_stroke(text_color_.get()) && r->set_child_boolean("has_back_square", back_square) &&
        r->set_child_boolean("right_pos", right_pos) && r->set_child_string("caption_font", font_.get()) &&
        r->set_child_boolean("caption_auto_height", caption_auto_height) &&
        r->set_child_double("caption_height", caption_height) && r->set_child_integer("caption_space", caption_space) &&
        r->set_child_boolean("empty_symb", empty_symb) && r->set_child_boolean("prop_invert", prop_invert) &&
        r->set_child_integer("prj_steps", prj_steps) && r->set_child_boolean("is_auto_values", is_auto_values);
    if (!ok || !tq_put_user_values(r, user_values)) return nullptr;
    // On success the caller takes over the ownership of the tree.
    return root.release();
}

bool tq_mod_vect::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // Emptied before reading, so that values from an earlier load do not linger.
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.number("arrow_end", arrow_end);
    keys.number("arrow_head_thick", arrow_head_thick);
    keys.boolean("is_average", is_average);
    keys.boolean("is_auto_size", is_auto_size);
    keys.boolean("is_max_size", is_max_size);
    keys.number("max_size", max_size);
    keys.number("value", value);
    keys.number("thickness", thickness);
    keys.number("min_size", min_size);
    keys.number("stroke_thickness", stroke_thickness);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "fill", kel_dt_fill); c && c->fill_value())
        (void)fill_->assign(c->fill_value());
    keys.boolean("has_fill", has_fill);
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    keys.boolean("prj_show_caption", show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    // The legend numbers start from the current members and are copied back only after the repair
    // below.
    tq_legend_numbers legend{precision_before,    precision_after, caption_height,
                             caption_auto_height, caption_space,   col_nb};
    // Read into a wider integer than the member, so that an out-of-range number reaches the clamp
    // unwrapped.
    std::int32_t steps = prj_steps;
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
    keys.boolean("empty_symb", empty_symb);
    keys.boolean("prop_invert", prop_invert);
    keys.integer("prj_steps", steps);
    keys.boolean("is_auto_values", is_auto_values);
    tq_read_user_values(tree, user_values);
    // Any alignment outside 1 to 3 becomes 0: both 5 and -1 end up there.
    if (halign < 1 || halign > 3) halign = 0;

    // Repairs, in this order.
    arrow_end = std::floor(std::clamp(arrow_end, 0.0, 1.0) * 100 + 0.5) / 100;
    arrow_head_thick = std::clamp(arrow_head_thick, 1.0, 5.0);
    // When the automatic size is switched on only by one of the next two repairs, it is the
    // compute that sets is_max_size.
    if (is_auto_size) is_max_size = true;
    // Zero counts as unusable here, since every arrow would have no length. For the thickness
    // below, zero is accepted and only a negative number switches to the automatic size.
    if (max_size <= 0) {
        max_size = 0;
        is_auto_size = true;
    }
    if (thickness < 0) {
        thickness = 0;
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
    // A document asking for two billion legend arrows would hang the
    // compute: the steps stay within what the panel offers.
    prj_steps = static_cast<std::uint16_t>(std::clamp(steps, 0, 12));
    return true;
}

// A blue arrow pointing up and right over a light tile, a thin one beside.
const char* const* tq_mod_vect::icon_picture() {
    // An XPM picture: the first string gives 24 columns, 24 rows, 4 colours and one character per
    // pixel. The colour lines and pixel rows that follow must agree with these counts, so a change
    // to either needs the first string changed too.
    static const char* const picture[] = {"24 24 4 1",
                                          "  c None",
                                          ". c #E6E6E6",
                                          "b c #0099CC",
                                          "k c #30506A",
                                          "                        ",
                                          " ...................... ",
                                          " ..............kkkkkk.. ",
                                          " ...............kkkkk.. ",
                                          " ................kkkk.. ",
                                          " ...............kkkkk.. ",
                                          " ..............kkk.kk.. ",
                                          " .............kkk...k.. ",
                                          " ............kkk....... ",
                                          " ...........kkk........ ",
                                          " ..........kbbbbbbbb... ",
                                          " .........kkkbbbbbbb... ",
                                          " ........kkk..bbbbbb... ",
                                          " .......kkk..bbbbbbb... ",
                                          " ......kkk..bbbbbbbb... ",
                                          " .....kkk..bbbbb.bbb... ",
                                          " ....kkk..bbbbb..bbb... ",
                                          " .......bbbbb...bb..... ",
                                          " ......bbbbb........... ",
                                          " .....bbbbb............ ",
                                          " ....bbbbb............. ",
                                          " ...bbbb............... ",
                                          " ...................... ",
                                          "                        ",
                                          nullptr};
    return picture;
}
