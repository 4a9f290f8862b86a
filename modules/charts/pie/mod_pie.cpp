/*
 * Draws a pie on each eligible entity of a map, with one slice per numeric input, and saves and
 * restores the settings for it. compute first gathers the inputs, then leaves each entity's total
 * in output_values and its exclusion in output_unavailable; draw_pies reads both, so they must be
 * final before it runs. The finished pies wait in a pending store and enter the drawing only when
 * all of them have been built. The portions variant runs the same code with equal_pies set: its
 * slices share the angle equally and show their value by diameter instead.
 */
#include "modules/charts/pie/mod_pie.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <type_traits>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

// A part that cannot be allocated, or a text that cannot be set, does not throw here: it clears
// valid. The null tests come first in the condition, so title_ and prop_title_ are used only once
// they exist.
tq_mod_pie::tq_mod_pie(dg_mod_group* group)
    : tq_mod_prj(group),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)),
      prop_title_(kel_make<kel_string>()) {
    set_codes(dg_family::representation, dg_module_type::pies);
    // compute allocates the values and the flags itself, unlike the map and the entity list, which
    // it takes from the first parent.
    values_owned = true;
    unavailable_owned = true;
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !font_ || !prop_title_ ||
        !set_name(kel_message_text("mod_pie_key")) || !title_->assign(get_name()) ||
        !prop_title_->assign(kel_message_text("mod_pie_key_sizes")))
        valid = false;
}

// The body runs before the members are destroyed, so fills_ still exists while its fills are
// discarded.
tq_mod_pie::~tq_mod_pie() { clear_fills(); }

// Runs on a module already built as a pie and replaces its codes, name and both titles. It can
// clear valid but does not set it, so an earlier failure of the pie constructor stands.
void tq_mod_pie::become_portions() {
    set_codes(dg_family::representation, dg_module_type::portions);
    equal_pies = true;
    if (!set_name(kel_message_text("mod_port_key")) || !title_->assign(get_name()) ||
        !prop_title_->assign(kel_message_text("mod_port_key_sizes")))
        valid = false;
}

tq_mod_port::tq_mod_port(dg_mod_group* group) : tq_mod_pie(group) { become_portions(); }

void tq_mod_pie::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_pie::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

void tq_mod_pie::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, 101);
    // compute relies on the lower bound of 1: it starts each total from inputs_.front().
    set_input_totals(1, 100);
}

// compute calls this before it reads a parent, so a run that ends at one of its checks leaves
// reference_max_ at 0.
void tq_mod_pie::clear_results() {
    tq_mod_prj::clear_results();
    inputs_.clear();
    reference_max_ = 0.0;
}

// The target count is inputs_.size(), so this has its effect only after the inputs have been
// gathered.
void tq_mod_pie::sync_fill_list() {
    if (fills_) tq_chart_sync_fill_list(*fills_, static_cast<std::uint32_t>(inputs_.size()));
}

// Orders by decreasing box area: for areas 4 and 9 the result is 1, which puts the 9 first. Large
// pies thus come before small ones, and small ones drawn later lie on top.
int tq_mod_pie::compare_group_area(const kel_vect_object* a, const kel_vect_object* b) {
    const double area_a = tq_chart_box_area(*a);
    const double area_b = tq_chart_box_area(*b);
    return area_b > area_a ? 1 : area_b < area_a ? -1 : 0;
}

// ---- compute

bool tq_mod_pie::compute() {
    progress = 0;
    // Pies wait here until the run succeeds; a stop or a failure disposes
    // of them.
    tq_chart_pending pending;
    clear_results();
    const tq_parent_cursor_guard cursor(*this);
    first_parent();

    // An error without a message key, such as a stop, adds no message but still ends the run with
    // false.
    auto fail = [&](tq_chart_error error) {
        if (const char* key = tq_chart_error_key(error)) add_error(key);
        return false;
    };

    // Sets output_map and output_entities, which the rest of the run reads; the same map is then
    // handed to the gathering as the one the inputs are compared with.
    pass_on_map(tq_chart_first_results(*this));
    if (!output_map || !output_entities) return fail(tq_chart_error::input_not_set);

    const std::uint32_t n = output_map->count();
    // An empty map allocates nothing, and the span below is then empty too. A failed allocation
    // ends the run without a message.
    if (n > 0) {
        output_unavailable = new_array<std::uint8_t>(n);
        output_values = new_array<double>(n);
        if (!output_unavailable || !output_values) return false;
    }
    // The counts are set once the arrays exist. draw_pies takes its bound n from
    // unavailable_count.
    unavailable_count = value_count = n;
    // A view on output_unavailable, not a copy: each flag set through it below is what draw_pies
    // later tests.
    const std::span<std::uint8_t> flags(output_unavailable, n);

    // Fills inputs_ and the flags together; the loops below skip the positions it has flagged.
    if (const tq_chart_error error = tq_chart_gather_numeric(*this, output_map, flags, inputs_);
        error != tq_chart_error::none)
        return fail(error);

    // The totals; inputs of opposite signs make the entity unavailable.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (flags[i] != 0) continue;
        double total = inputs_.front()[i];
        for (std::size_t k = 1; k < inputs_.size(); ++k) {
            const double v = inputs_[k][i];
            // The running total carries the sign of the values met so far, and a total of 0
            // accepts either sign. Inputs 0, -2, 3 give totals 0, -2 and then a conflict at 3, so
            // the entity is flagged; 3, 0, 5 pass with a total of 8.
            if ((total < 0 && v > 0) || (total > 0 && v < 0)) {
                flags[i] = 1;
                break;
            }
            total += v;
        }
        // After a conflict the total is only a partial sum, so 0 is stored in its place.
        output_values[i] = flags[i] == 0 ? total : 0.0;
    }

    // Drawable entities whose total is 0 get no pie; Tmax over the others.
    double tmax = 0.0;
    const tq_chart_error eligible =
        tq_chart_check_eligibility(*output_map, flags, [&](std::uint32_t i, const kel_vect_object&) {
            // As the signs cannot differ here, a total of 0 means that each input is 0. The flag
            // keeps draw_pies from dividing by that total when it computes the shares.
            if (output_values[i] == 0.0)
                flags[i] = 1;
            else
                tmax = std::max(tmax, std::fabs(output_values[i]));
        });
    if (eligible != tq_chart_error::none) return fail(eligible);
    // The negated test also catches a NaN, and isfinite catches sums of finite inputs that
    // overflowed.
    if (!(tmax > 0.0) || !std::isfinite(tmax)) return fail(tq_chart_error::all_null);
    // Taken after the eligibility pass, so that entities flagged there for a zero total are
    // already marked.
    const double vmax = tq_chart_largest_value(inputs_, flags);
    if (!(vmax > 0.0) || !std::isfinite(vmax)) return fail(tq_chart_error::all_null);

    // Must precede the drawing, which looks up one fill per input by position.
    sync_fill_list();
    reference_max_ = equal_pies ? vmax : tmax;
    // A map of 400 by 300 gives a max_size of 20. Turning is_max_size on makes the next step take
    // the reference value from the data as well.
    if (is_auto_size) {
        max_size = std::max(output_map->bounds.width(), output_map->bounds.height()) / 20.0;
        is_max_size = true;
    }
    if (is_max_size) value = tmax;

    if (!draw_pies(tmax, vmax, pending)) return false;
    // The first point where the drawing changes: any return above this leaves the pies in pending,
    // which disposes of them.
    if (!pending.move_into_by_area(*map_drawing())) return false;
    if (prj_show_caption) build_legend();
    return true;
}

// Makes two passes over the entities with the same test: one to count the slices for the progress,
// one to build a group of slices per entity. Returns false on a stop or a failed allocation,
// without a message; the groups already built stay with pending.
bool tq_mod_pie::draw_pies(double tmax, double vmax, tq_chart_pending& pending) {
    const std::uint32_t n = unavailable_count;
    const auto m = static_cast<std::uint32_t>(inputs_.size());
    const tq_entities_view entities(output_entities);
    auto drawn_here = [&](const tq_entity& e) {
        // The position is compared with n before its index is used on the flag array, so the order
        // of these tests matters.
        return e.position.names_object() && e.position.number() <= n && output_unavailable[e.position.index()] == 0 &&
               tq_chart_is_drawable(e.head);
    };
    // Pies dropped later for their small size are counted here in full. With 3 entities of 4
    // inputs and one dropped at its first slice, progress ends at 9 of 12, or 75 percent.
    double total_slices = 0;
    for (const tq_entity e : entities)
        if (drawn_here(e)) total_slices += m;
    if (total_slices == 0) total_slices = 1000000.0;
    double done = 0;

    const double range = max_angle - min_angle;
    for (const tq_entity e : entities) {
        if (!drawn_here(e)) continue;
        const std::uint32_t i = e.position.index();
        const double total = output_values[i];
        kel_owned<kel_vgroup> group = kel_make<kel_vgroup>();
        if (!group) return false;
        // The centroid is cached by the object: the head is the parent's,
        // read on this thread only.
        const kel_vector centre = const_cast<kel_vect_object*>(e.head)->get_centroid() + prj_delta;
        double share = 0.0;
        bool drawn = true;
        for (std::uint32_t k = 0; k < m; ++k) {
            done += 1;
            progress.store(done / total_slices * 100.0, std::memory_order_relaxed);
            const double v = inputs_[k][i];
            const double share_start = share;
            // v and total have the same sign, so each share lies between 0 and 1 even for negative
            // data. Inputs 1 and 3 over a full circle from 0 give 0 to 0.25 and 0.25 to 1, that is
            // 0 to 90 and 90 to 360 degrees.
            share += v / total;
            // Kept as it is when neither equal_pies nor proportionnal is set: the pies then all
            // have the same diameter.
            double d = max_size;
            if (equal_pies) {
                // The square root makes the area, not the diameter, follow the value: with
                // max_size 20 and vmax 100, a value of 25 gives a diameter of 10. A reference
                // value of 0 gives 0 instead of a division by zero.
                d = is_max_size    ? std::sqrt(std::fabs(v / vmax)) * max_size
                    : value == 0.0 ? 0.0
                                   : std::sqrt(std::fabs(v / value)) * max_size;
            } else if (proportionnal) {
                // The same rule applied to the entity's total, so all slices of one pie get the
                // same diameter.
                d = is_max_size    ? std::sqrt(std::fabs(total / tmax)) * max_size
                    : value == 0.0 ? 0.0
                                   : std::sqrt(std::fabs(total / value)) * max_size;
                // The diameter does not depend on k, so a pie that is too small is dropped at its
                // first slice, while its group is still empty. A min_size of 0 still drops pies of
                // diameter 0.
                if (d <= min_size) {
                    drawn = false;
                    break;
                }
            }
            double start = 0, end = 0;
            // The angle ignores the value here: 4 inputs over 0 to 180 degrees get 45 degrees
            // each.
            if (equal_pies) {
                start = min_angle + range * k / m;
                end = min_angle + range * (k + 1) / m;
            } else {
                start = min_angle + range * share_start;
                end = min_angle + range * share;
            }
            // Both ends move together, so the slice keeps its width: 450 to 540 becomes 90 to 180.
            // One turn is enough within the limits set by load_parameters, where a start stays
            // below 720. A start of exactly 360 is left alone.
            if (start > 360.0) {
                start -= 360.0;
                end -= 360.0;
            }
            kel_owned<kel_varc> slice = kel_make<kel_varc>();
            if (!slice) return false;
            slice->move_centre_to(centre);
            slice->set_size_centred(d, d);
            (void)slice->set_angles(start, end);
            if (has_stroke) {
                slice->set_stroke_color(stroke_->color);
                slice->set_thickness(0.0);
                if (stroke_->has_dash) slice->set_dash(stroke_->desc_list);
            }
            // Fills are numbered from 1 and inputs from 0, hence k + 1. A slice without a fill
            // keeps the colours it was created with.
            if (const kel_gfill* fill = tq_fill_at(fills_.get(), k + 1)) {
                slice->set_fill_color(fill->color);
                if (fill->has_hatch)
                    slice->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
            }
            // The slice is released only after the group has accepted it; until then it is freed
            // here on failure.
            if (!group->append(static_cast<kel_vect_object*>(slice.get()))) return false;
            (void)slice.release();
            // Tested after each slice, so a stop does not wait for the end of a pie with many
            // inputs.
            if (is_stop_requested()) return false;
        }
        // The unused group is freed at the end of this turn of the loop, and the entity gets
        // nothing in the drawing.
        if (!drawn) continue;
        // The pie takes over the head's identifier and name, when it has them, which ties it to
        // its entity.
        if (const kel_gid* id = e.head->get_id()) group->set_id(id->text);
        if (const kel_gname* name = e.head->get_name()) group->set_name(name->text);
        if (!pending.add(kel_owned<kel_vect_object>(group.release()))) return false;
    }
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_pie::save_parameters() {
    // root owns the tree until the last line, so each early return of null frees what was built so
    // far.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [&](const char* key, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(key);
        return node && node->set_stroke(stroke);
    };
    // The chain stops at the first key that cannot be stored, and its order is the order of the
    // calls that write the keys.
    bool ok = r->set_child_boolean("proportionnal", proportionnal) && r->set_child_double("min_angle", min_angle) &&
              r->set_child_double("max_angle", max_angle) && r->set_child_vector("prj_delta", prj_delta) &&
              r->set_child_boolean("is_auto_size", is_auto_size) && r->set_child_boolean("is_max_size", is_max_size) &&
              r->set_child_double("max_size", max_size) && r->set_child_double("value", value) &&
              r->set_child_double("min_size", min_size);
    if (!ok) return nullptr;
    kel_data_tree* fills = tq_tree_put_list(r, "fill_list", kel_dt_fill_list);
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        // Each entry starts without a type and is given its fill by set_fill; load_parameters goes
        // by the type of the entry and not by its name.
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    ok = put_stroke("stroke", stroke_.get()) && r->set_child_boolean("has_stroke", has_stroke) &&
         r->set_child_boolean("prj_show_caption", prj_show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
         r->set_child_integer("prj_precision_before", prj_precision_before) &&
         r->set_child_integer("prj_precision_after", prj_precision_after) && r->set_child_integer("halign", halign) &&
         r->set_child_integer("col_nb", col_nb) && put_stroke("text_color", text_color_.get()) &&
         r->set_child_boolean("has_back_square", has_back_square) && r->set_child_boolean("right_pos", right_pos) &&
         r->set_child_string("caption_font", font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", caption_space) && r->set_child_string("prop_title", prop_title_.get()) &&
         r->set_child_boolean("empty_symb", empty_symb) && r->set_child_boolean("prop_invert", prop_invert) &&
         r->set_child_integer("prj_steps", prj_steps) && r->set_child_boolean("is_auto_values", is_auto_values);
    if (!ok) return nullptr;
    if (!tq_put_user_values(r, user_values)) return nullptr;
    // equal_pies and elem_nb are written for the record only: load_parameters reads neither of
    // them back.
    ok = r->set_child_boolean("full_circle", full_circle) && r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_boolean("prj_is_auto_strings", prj_is_auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", prj_user_string) && r->set_child_boolean("equal_pies", equal_pies) &&
         r->set_child_integer("elem_nb", static_cast<std::int32_t>(parent_count()));
    return ok ? root.release() : nullptr;
}

// False only for a null tree; the base's own result is ignored. The fills and user values are
// emptied first, so a tree without these keys leaves them empty rather than mixed with the old
// ones.
bool tq_mod_pie::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    clear_fills();
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.boolean("proportionnal", proportionnal);
    keys.number("min_angle", min_angle);
    keys.number("max_angle", max_angle);
    keys.vector("prj_delta", prj_delta);
    keys.boolean("is_auto_size", is_auto_size);
    keys.boolean("is_max_size", is_max_size);
    keys.number("max_size", max_size);
    keys.number("value", value);
    keys.number("min_size", min_size);
    kel_data_tree* fills = tree->find_child_named("fill_list");
    // An untyped list is accepted too. Children that are not fills are skipped, while a fill that
    // cannot be copied ends the reading and keeps those already added.
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            kel_data_tree* child = fills->child_at(i);
            const kel_gfill* fill = child->is_type(kel_dt_fill) ? child->fill_value() : nullptr;
            if (fill && !append_fill(*fill)) break;
        }
    }
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    keys.boolean("prj_show_caption", prj_show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    keys.integer_in("prj_precision_before", prj_precision_before, 1, 10);
    keys.integer_in("prj_precision_after", prj_precision_after, 0, 10);
    // Read into a wider local so that an odd number can be tested before it is stored: 7 becomes
    // 0, and only 1 to 3 are kept as they are.
    std::int32_t align = halign;
    keys.integer("halign", align);
    halign = align >= 1 && align <= 3 ? align : 0;
    keys.integer_in("col_nb", col_nb, 1, 12);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", has_back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    std::int32_t space = caption_space;
    // The limits are the whole integer range on purpose, so that the correction further down sees
    // the saved number itself: 5 then falls back to 1 instead of to the nearest bound.
    keys.integer_in("caption_space", space, INT32_MIN, INT32_MAX);
    keys.text("prop_title", *prop_title_);
    keys.boolean("empty_symb", empty_symb);
    keys.boolean("prop_invert", prop_invert);
    keys.integer_in("prj_steps", prj_steps, 0, 12);
    keys.boolean("is_auto_values", is_auto_values);
    tq_read_user_values(tree, user_values);
    keys.boolean("full_circle", full_circle);
    keys.boolean("class_invert", class_invert);
    keys.boolean("prj_is_auto_strings", prj_is_auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", prj_user_string);

    // The corrections, in this order.
    if (min_angle < 0) min_angle = 0;
    if (min_angle >= 360) min_angle = 359.99;
    if (max_angle < min_angle) max_angle = min_angle;
    if (max_angle > min_angle + 360) max_angle = min_angle + 360;
    if (is_auto_size) is_max_size = true;
    // With one diameter for all pies no reference value enters the drawing, so the setting for a
    // chosen one is switched off.
    if (!equal_pies && !proportionnal) is_max_size = true;
    // Written as a negation so that a NaN is corrected as well. With is_auto_size on, compute
    // replaces the 0 by a size taken from the map.
    if (!(max_size > 0)) {
        max_size = 0;
        is_auto_size = true;
    }
    if (min_size < 0) min_size = 0;
    if (!(caption_height > 0)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    caption_space = space >= 0 && space <= 2 ? static_cast<std::uint16_t>(space) : 1;
    // The two modes exclude each other, and equal_pies wins, as it does in draw_pies.
    if (equal_pies) proportionnal = false;
    return true;
}

// A window holding a disc of three sectors.
const char* const* tq_mod_pie::icon_picture() {
    // An XPM picture: 24 by 24 pixels, 7 colours, 2 characters per pixel. Each row therefore has
    // 48 characters, and a colour added or removed must also change the count in this first
    // string. The array is static, so the returned pointer stays valid.
    static const char* const picture[] = {"24 24 7 2",
                                          "   c None",
                                          ".. c #404040",
                                          "tt c #3F5FBF",
                                          "ww c #FFFFFF",
                                          "oo c #F08020",
                                          "gg c #30A040",
                                          "bb c #2050D0",
                                          "                                                ",
                                          "  ............................................  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwoooooooooooowwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwoooooooooooooooooooowwwwwwwwww..  ",
                                          "  ..wwwwwwwwoooooooooooooooooooooooowwwwwwww..  ",
                                          "  ..wwwwwwwwoooooooooooooooooooooooowwwwwwww..  ",
                                          "  ..wwwwwwggggoooooooooooooooooooooooowwwwww..  ",
                                          "  ..wwwwwwggggggggoooooooooooooooooooowwwwww..  ",
                                          "  ..wwwwwwggggggggggoooooooooooooooooowwwwww..  ",
                                          "  ..wwwwggggggggggggggggoooooooooooooooowwww..  ",
                                          "  ..wwwwwwggggggggggggggbbbbbbbbbbbbbbwwwwww..  ",
                                          "  ..wwwwwwggggggggggggbbbbbbbbbbbbbbbbwwwwww..  ",
                                          "  ..wwwwwwggggggggggggbbbbbbbbbbbbbbbbwwwwww..  ",
                                          "  ..wwwwwwwwggggggggggbbbbbbbbbbbbbbwwwwwwww..  ",
                                          "  ..wwwwwwwwggggggggbbbbbbbbbbbbbbbbwwwwwwww..  ",
                                          "  ..wwwwwwwwwwggggggbbbbbbbbbbbbbbwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwbbbbbbbbbbbbwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ............................................  ",
                                          "                                                "};
    return picture;
}

// A window holding a small blue half disc beside a larger orange one.
const char* const* tq_mod_port::icon_picture() {
    // The same XPM layout as the pie's icon but with 6 colours, which the first string must match.
    static const char* const picture[] = {"24 24 6 2",
                                          "   c None",
                                          ".. c #404040",
                                          "tt c #3F5FBF",
                                          "ww c #FFFFFF",
                                          "oo c #F08020",
                                          "bb c #2050D0",
                                          "                                                ",
                                          "  ............................................  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwoooooowwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwoooooooooowwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwoooooooooooowwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwoooooooooooowwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwbbbboooooooooooooowwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwbbbbbboooooooooooooowwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwbbbbbboooooooooooooowwwwww..  ",
                                          "  ..wwwwwwwwwwwwbbbbbbbboooooooooooooooowwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ............................................  ",
                                          "                                                "};
    return picture;
}
