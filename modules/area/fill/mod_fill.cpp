/*
 * Draws the parent's map as filled surfaces: compute passes the parent's results on, fits the fill
 * list to the classes, copies each usable surface of the map and paints it with the fill of its
 * class. What was drawn is kept in last_drawing_, which pairs every copy with its map position and
 * its place in the fill list. A later compute on the same map with the same outline uses that
 * record to repaint the copies instead of making them anew. remake_drawing and repaint_copies use
 * it too, to build or recolour a drawing held elsewhere, so they refuse to work until a compute
 * has left a valid record. Saving and loading carry the settings through a parameter tree, and
 * loading brings out-of-range values back into bounds.
 */
#include "modules/area/fill/mod_fill.h"

#include <cmath>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/tree_values.h"
#include "widgets/colour/fill_interpolation.h"

tq_mod_fill::tq_mod_fill(dg_mod_group* group)
    : tq_mod_prj(group),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::fill);
    // The chain stops at the first member that could not be made, so title_ is only used once it
    // exists. The name is set before the title because the title starts as a copy of it. A failure
    // here leaves the object constructed but with valid false.
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !font_ || !set_name(kel_message_text("mod_fill_key")) ||
        !title_->assign(get_name()))
        valid = false;
}

// The fills are discarded in the destructor's body, while fills_ still exists; the list itself
// goes afterwards with the other members.
tq_mod_fill::~tq_mod_fill() { clear_fills(); }

void tq_mod_fill::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_fill::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

// Positions count from 1, as class numbers do. Callers test the result for null and take that as
// "no fill".
kel_gfill* tq_mod_fill::fill_at(std::uint32_t position) const { return tq_fill_at(fills_.get(), position); }

void tq_mod_fill::declare_ports() {
    tq_mod_prj::declare_ports();
    // Neither kind of input is required by itself, but the totals ask for exactly one: either
    // quantified or qualitative data, not both. compute relies on this when it picks its single
    // parent.
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    set_input_totals(1, 1);
}

void tq_mod_fill::clear_results() {
    tq_mod_prj::clear_results();
    // compute sets the kind again once the parent has proved usable, so after a failed input check
    // it stays at none.
    input_kind_ = tq_fill_input::none;
}

// ---- compute

void tq_mod_fill::adjust_fill_list() {
    // Needs input_kind_ and class_nb_ to be set already, which is why compute calls it after
    // counting the classes. For qualitative input the automatic palette is switched off in the
    // module's own setting, so it stays off for later runs and is saved that way.
    const bool qualitative = input_kind_ == tq_fill_input::qualitative;
    if (qualitative) auto_palette = false;
    // A count of zero or less becomes 0 before the change to unsigned; -1 would otherwise turn
    // into 4294967295 classes.
    const std::uint32_t n = class_nb_ > 0 ? static_cast<std::uint32_t>(class_nb_) : 0;
    const bool interpolated = tq_adapt_fill_list(
        *fills_, n, qualitative ? tq_fill_completion::class_colours : tq_fill_completion::ramp, auto_palette);
    // The filling keeps its ramp whole: the fills between the first and
    // the last always follow them.
    if (!interpolated && auto_palette && fills_->count() > 1) kel_interpolate_fills(fills_.get());
}

// The outline setting the clones take, as the last drawing was made with.
tq_mod_fill::outline_setting tq_mod_fill::current_outline() const {
    // Everything is copied by value, the dash lengths included, so the result can be compared with
    // a later setting even after stroke_ has been edited. Without an outline the other fields keep
    // their initial values, so changing the colour of a hidden outline does not force a new
    // drawing.
    outline_setting o;
    o.drawn = has_stroke;
    if (has_stroke && stroke_) {
        o.color = stroke_->color;
        o.thickness = thickness;
        o.dashed = stroke_->has_dash;
        for (kel_list_node* n = stroke_->desc_list ? stroke_->desc_list->first_node() : nullptr; n;
             n = stroke_->desc_list->next_node(n))
            o.dash.push_back(kel_word_to_float(n->data));
    }
    return o;
}

// Takes one of two routes after checking the input: repaint the last drawing when it would hold
// the same objects, or copy the map's surfaces again. It returns false on bad input, a stop
// request or lack of memory.
bool tq_mod_fill::compute() {
    progress = 0;
    // The objects of the last drawing are let go with the results, but the
    // copies of this one are made in them: as the map's objects come in
    // the same order, each meets the spare that was its copy.
    // A drawing handed over to the page keeps no objects here, only its
    // record: its objects count as kept, and a restyle repaints the page's.
    tq_spare_objects spares;
    // The handed-over case needs a valid record because the number of kept objects can then only
    // come from that record.
    const bool handed_over = drawing_handed_over() && last_drawing_.valid;
    const std::uint32_t kept_count = handed_over     ? static_cast<std::uint32_t>(last_drawing_.positions.size())
                                     : own_drawing() ? own_drawing()->count()
                                                     : 0;
    // Read before the results are cleared; the repainting route gives it back through
    // keep_drawing_shape.
    const std::uint64_t kept_shape = drawing_shape();
    // The old copies move to the spares before the results are cleared, so that they outlive the
    // clearing and can be returned whole or reused one by one.
    if (own_drawing()) spares.take_all(*own_drawing());
    clear_results();

    // The parent's results are passed on as this module's own (borrowed):
    // its map, entities and flags, its thresholds or class names, and its
    // classes.
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    pass_on_map(in);
    pass_on_flags(in);
    if (!parent || !output_map || !output_entities || !output_unavailable) {
        add_error("err_mod_input_not_set");
        input_kind_ = tq_fill_input::none;
        // With no input there is nothing to draw; marking the record invalid makes the next
        // successful compute build from the map instead of repainting.
        last_drawing_.valid = false;
        return false;
    }
    const dg_data_type kind = parent->output_type();
    if (kind == dg_data_type::quantified)
        pass_on_values(in);
    else if (kind == dg_data_type::qualitative)
        pass_on_texts(in);
    pass_on_classes(in);
    // Quantified data come with at least two thresholds, and both kinds
    // with their classes.
    const bool usable = (kind == dg_data_type::quantified && output_values && value_count >= 2) ||
                        (kind == dg_data_type::qualitative && (output_texts || text_count == 0));
    if (!usable || !output_classes) {
        add_error("err_mod_input_not_set");
        input_kind_ = tq_fill_input::none;
        last_drawing_.valid = false;
        return false;
    }
    input_kind_ = kind == dg_data_type::quantified ? tq_fill_input::quantified : tq_fill_input::qualitative;
    const bool quantified = input_kind_ == tq_fill_input::quantified;

    if (quantified) {
        // Thresholds are the bounds of the classes, so five thresholds give four classes. The
        // check for at least two above keeps the result at 1 or more.
        class_nb_ = static_cast<std::int32_t>(value_count - 1);
    } else {
        // The parent's names are copied only into an empty list, so a list that was loaded or
        // filled earlier keeps its names and their order when the parent changes. The number of
        // classes follows this list, not the parent's count.
        if (user_qual_.empty()) {
            for (std::uint32_t i = 0; i < text_count; ++i) {
                kel_owned<kel_string> name = tq_copy_text(output_texts[i]);
                if (!name) return false;
                user_qual_.push_back(std::move(name));
            }
        }
        class_nb_ = static_cast<std::int32_t>(user_qual_.size());
    }
    adjust_fill_list();

    const tq_classes_view classes = in.classes();
    const tq_texts_view class_names = in.texts();
    // The fill of the object of class cls and its position in the fill
    // list (0 without fill); false when a qualitative class's name is not
    // in the module's list (the object is then not drawn).
    const auto fill_of = [&](std::int32_t cls, const kel_gfill*& fill, std::uint32_t& at) {
        fill = nullptr;
        at = 0;
        if (quantified) {
            // A quantified class is itself the position of its fill. A class below 1, or one
            // without a fill, still returns true: the object is drawn, only without a fill of this
            // module.
            if (cls >= 1) fill = fill_at(static_cast<std::uint32_t>(cls));
            if (fill) at = static_cast<std::uint32_t>(cls);
            return true;
        }
        // A class number outside the parent's names, such as 3 when there are two names, gives no
        // name, so the search finds nothing and the object is left out.
        const kel_string* name =
            cls >= 1 && static_cast<std::uint32_t>(cls) <= class_names.size() ? class_names[cls - 1] : nullptr;
        std::uint32_t position = 0;
        // The match is by text, not by number, because the module's list may be ordered
        // differently from the parent's. If the parent's class 2 is "Forest" and user_qual_ holds
        // "Water", "Town", "Forest", the object takes fill 3. When a name occurs twice the first
        // one wins.
        for (std::uint32_t i = 0; name && i < user_qual_.size(); ++i) {
            if (user_qual_[i] && user_qual_[i]->equals(name)) {
                position = i + 1;
                break;
            }
        }
        if (position == 0) return false;
        fill = fill_at(position);
        if (fill) at = position;
        return true;
    };

    const std::uint32_t objects = output_map->count();
    // Taken once, so that the comparison with the last drawing, the styling of the copies and the
    // new record all use the same setting.
    const outline_setting outline = current_outline();
    // The last drawing restyled, when it was made from this very map with
    // this outline and would hold the very same objects: only fills and
    // hatches can then differ.
    if (last_drawing_.valid && last_drawing_.map_serial == output_map->serial() &&
        last_drawing_.surface.size() == objects && last_drawing_.positions.size() == kept_count &&
        last_drawing_.outline == outline) {
        std::vector<const kel_gfill*> fills;
        std::vector<std::uint32_t> fill_positions;
        std::uint32_t available = 0;
        bool same = true;
        // Running out of memory here does not end the compute: same becomes false and the full
        // route below takes over, with the spares still in hand.
        try {
            fills.reserve(kept_count);
            fill_positions.reserve(kept_count);
            // This walk must skip objects for the same reasons, in the same order, as the copying
            // loop further down; otherwise it would accept a kept drawing that the loop would not
            // have produced.
            for (std::uint32_t p = 1; p <= objects && same; ++p) {
                const tq_map_position at(p);
                if (!classes.is_available(at)) continue;
                ++available;
                if (!last_drawing_.surface[at.index()]) continue;
                const kel_gfill* fill = nullptr;
                std::uint32_t fill_position = 0;
                if (!fill_of(classes.value_or(at, 0), fill, fill_position)) continue;
                // The n-th object to draw must be the n-th one recorded. With recorded positions 2
                // and 5, meeting 2 and then 4 ends the walk and leads to a full rebuild. The size
                // is tested first, so the index stays inside the record.
                same = fills.size() < kept_count && last_drawing_.positions[fills.size()] == p;
                fills.push_back(fill);
                fill_positions.push_back(fill_position);
            }
        } catch (const std::bad_alloc&) {
            same = false;
        }
        // Equal counts catch a drawing that would now be shorter. When no object is available the
        // full route is taken on purpose, since that is where the error is reported.
        if (same && fills.size() == kept_count && available > 0) {
            // The copies go back into the drawing unchanged and in full; restyle_drawing then
            // walks them in step with fills.
            spares.return_all(*own_drawing());
            last_drawing_.fill_positions = std::move(fill_positions);
            if (handed_over) {
                // The page's copies are the drawing: they take the new
                // paint there (repaint_copies), the drawing stays the page's.
                restyle_record(fills);
                keep_handed_over();
            } else if (!restyle_drawing(fills)) {
                // A stop during the repainting leaves the record invalid, so the next compute
                // makes the copies again rather than trusting half-painted ones.
                return false;
            }
            // The same objects, only their fills and hatches changed.
            keep_drawing_shape(kept_shape);
            if (show_caption) build_legend();
            return true;
        }
    }
    // From here to the end of the loop the drawing is incomplete. Any early return must leave the
    // record invalid, or a partial drawing could later be taken for a whole one.
    last_drawing_.valid = false;

    std::vector<std::uint32_t> positions, fill_positions;
    std::vector<std::uint8_t> surface;
    std::vector<std::uint8_t> filled, hatched;
    try {
        surface.assign(objects, 0);
        // As many as the map's objects at most: no array grows by copies.
        positions.reserve(objects);
        fill_positions.reserve(objects);
        filled.reserve(objects);
        hatched.reserve(objects);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The share of one object in a progress of 0 to 100: with 250 objects each counts 0.4, so the
    // 50th shows 20. The large substitute only avoids a division by zero for an empty map.
    const double scale = 100.0 / (objects ? objects : 1000000000.0);
    std::uint32_t available = 0;
    std::uint32_t surfaces = 0;
    std::uint32_t done = 0;
    bool stopped = false;
    for (kel_vect_object* object : *output_map) {
        if (is_stop_requested()) {
            stopped = true;
            break;
        }
        // Counted before any object is skipped, null ones included, because classes and flags are
        // looked up by place in the map and not by place in the drawing.
        const tq_map_position at(++done);  // the object's map position
        // A plain store: the window only ever reads the last value.
        progress.store(done * scale, std::memory_order_relaxed);
        // Only closed polygons and rectangles can be filled. A null object counts as no surface,
        // which keeps it away from the copying below.
        const bool is_surface = object && ((object->is_poly() && object->is_closed()) || object->is_rect());
        // Stored before the availability test, so that the record also covers objects without a
        // value today. If such an object gets one later, the check for repainting can see that it
        // now belongs in the drawing.
        if (at.number() <= objects) surface[at.index()] = is_surface;
        // Positions beyond the parent's flags have no value, those beyond
        // its classes no class.
        if (!classes.is_available(at)) continue;
        ++available;
        if (!is_surface) continue;
        // Counted before the class is looked up: a map whose classes are all absent from the
        // module's list gives an empty drawing, not the error about missing surfaces.
        ++surfaces;

        const kel_gfill* fill = nullptr;
        std::uint32_t fill_position = 0;
        if (!fill_of(classes.value_or(at, 0), fill, fill_position)) continue;

        kel_vect_object* clone = spares.copy_of(*object);
        if (!clone) return false;
        style_clone(*clone, outline, stroke_->desc_list, fill);
        // Until it has been appended the copy belongs to nobody else, so a failed append has to
        // discard it here.
        if (!spares.append(*own_drawing(), clone)) {
            kel_object::discard(clone);
            return false;
        }
        try {
            // The four arrays and the drawing grow together: index k describes the k-th copy in
            // each of them. The positions also rise steadily, which lets the later walks match
            // them to the map in a single pass.
            positions.push_back(at.number());
            fill_positions.push_back(fill_position);
            filled.push_back(fill ? 1 : 0);
            hatched.push_back(fill && fill->has_hatch ? 1 : 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // A stop fails without a message, whatever was reached before it.
    if (stopped) return false;
    // The two counts tell two failures apart: no object with a value at all, or objects with
    // values of which none is a surface.
    if (available == 0) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    if (surfaces == 0) {
        add_error("err_map_not_surf");
        return false;
    }
    last_drawing_.map_serial = output_map->serial();
    last_drawing_.outline = outline;
    last_drawing_.positions = std::move(positions);
    last_drawing_.fill_positions = std::move(fill_positions);
    last_drawing_.surface = std::move(surface);
    last_drawing_.filled = std::move(filled);
    last_drawing_.hatched = std::move(hatched);
    // Set last, when every part of the record belongs to the drawing just made.
    last_drawing_.valid = true;
    if (show_caption) build_legend();
    return true;
}

// ---- the drawing handed over

void tq_mod_fill::style_clone(kel_vect_object& clone, const outline_setting& outline, const kel_list* dash,
                              const kel_gfill* fill) {
    // Expects a fresh copy of a map object. Without an outline the stroke is removed, so the map's
    // own outline does not show through either.
    if (outline.drawn) {
        clone.set_stroke_color(outline.color);
        clone.set_thickness(outline.thickness);
        if (outline.dashed) clone.set_dash(dash);
    } else {
        clone.remove_stroke_color();
    }
    // There is no other branch: without a fill the copy keeps the colour and hatch of the map
    // object, and a fill without a hatch leaves the map's hatch in place. paint_fill and
    // restyle_drawing bring back this same look.
    if (fill) {
        clone.set_fill_color(fill->color);
        if (fill->has_hatch)
            clone.set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
    }
}

// Unlike style_clone, this meets copies that may still wear an earlier fill. Colour and hatch are
// therefore settled separately, each from the fill if it has one, else from the map object, else
// removed.
void tq_mod_fill::paint_fill(kel_vect_object& clone, const kel_vect_object& source, const kel_gfill* fill) {
    const kel_gfill_color* own = clone.get_fill_color();
    if (fill) {
        // The colour is set only when it differs from the one the copy already has.
        if (!own || own->color != fill->color) clone.set_fill_color(fill->color);
    } else if (const kel_gfill_color* mapped = source.get_fill_color()) {
        if (!own || own->color != mapped->color) clone.set_fill_color(mapped->color);
    } else if (own) {
        clone.remove_fill_color();
    }
    if (fill && fill->has_hatch)
        clone.set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
    else if (const kel_ghatch* mapped = source.get_hatch())
        clone.set_hatch(mapped->angle1, mapped->angle2, mapped->desc_list1, mapped->desc_list2, mapped->is_weft);
    else if (clone.get_hatch())
        clone.remove_hatch();
}

bool tq_mod_fill::can_hand_over_drawing() const {
    // The two arrays are read with the same index, so a record whose lengths differ cannot be
    // used.
    return last_drawing_.valid && last_drawing_.fill_positions.size() == last_drawing_.positions.size();
}

bool tq_mod_fill::remake_drawing(kel_vect_list& into, tq_spare_objects& spares) const {
    const drawing_record& last = last_drawing_;
    // The recorded positions mean something only for the map they were taken from, so another
    // serial number ends the attempt before anything is added.
    if (!can_hand_over_drawing() || !output_map || output_map->serial() != last.map_serial) return false;
    // The dash the clones took, as a list of lengths.
    kel_gdash dash;
    for (const float length : last.outline.dash) dash.add_length(length);
    std::size_t k = 0;
    std::uint32_t p = 0;
    for (const kel_vect_object* object : *output_map) {
        if (k == last.positions.size()) break;
        // One pass is enough because the positions rise. With 2 and 5 recorded, object 1 is passed
        // over, 2 is copied, 3 and 4 are passed over, 5 is copied, and the next step leaves the
        // loop.
        if (++p != last.positions[k]) continue;
        if (!object) return false;
        kel_vect_object* clone = spares.copy_of(*object);
        if (!clone) return false;
        // The outline is the recorded one, while the fill is looked up in the present list at its
        // recorded position.
        style_clone(*clone, last.outline, dash.desc_list, fill_at(last.fill_positions[k]));
        if (!spares.append(into, clone)) {
            kel_object::discard(clone);
            return false;
        }
        ++k;
    }
    // False when the map ended before every recorded object was found; the copies made up to then
    // stay in the caller's list.
    return k == last.positions.size();
}

bool tq_mod_fill::repaint_copies(kel_vect_list& copies) const {
    // A drawing still held here is left to the base class; the record is needed only once the
    // objects have gone to the page.
    if (!drawing_handed_over()) return tq_mod_prj::repaint_copies(copies);
    const drawing_record& last = last_drawing_;
    if (!can_hand_over_drawing() || !output_map || output_map->serial() != last.map_serial ||
        copies.count() != last.positions.size())
        return false;
    std::size_t k = 0;
    std::uint32_t p = 0;
    kel_list_node* node = copies.first_node();
    for (const kel_vect_object* object : *output_map) {
        if (k == last.positions.size()) break;
        if (++p != last.positions[k]) continue;
        kel_vect_object* copy = kel_vect_list::get_node_data(node);
        // Copies and recorded objects are paired purely by order, so a difference in type shows
        // that the lists are out of step. The walk stops there, but the copies before it have
        // already been repainted.
        if (!copy || !object || typeid(*copy) != typeid(*object)) return false;
        paint_fill(*copy, *object, fill_at(last.fill_positions[k]));
        node = copies.next_node(node);
        ++k;
    }
    return k == last.positions.size();
}

void tq_mod_fill::restyle_record(const std::vector<const kel_gfill*>& fills) {
    drawing_record& last = last_drawing_;
    // Only the flags change: the positions are the same ones compute has just checked, and it
    // stores the new fill positions itself. fills must not be longer than the recorded flags.
    for (std::size_t k = 0; k < fills.size(); ++k) {
        last.filled[k] = fills[k] ? 1 : 0;
        last.hatched[k] = fills[k] && fills[k]->has_hatch ? 1 : 0;
    }
}

// Gives each clone of the kept drawing the fill of its class: the fill's
// colour and hatch where the fill has them, the map object's own where it
// does not (read from the map only for the clones that had another).
bool tq_mod_fill::restyle_drawing(const std::vector<const kel_gfill*>& fills) {
    drawing_record& last = last_drawing_;
    // Valid again only after the last copy, because a stop midway leaves colours and flags that
    // are partly old and partly new.
    last.valid = false;
    // The map objects whose own fill or hatch comes back.
    std::vector<std::uint32_t> restored;
    for (std::size_t k = 0; k < fills.size(); ++k) {
        const kel_gfill* fill = fills[k];
        // Only copies that lose paint from this module need the map. With positions 3, 7 and 9,
        // earlier colours on the first and third, no hatches, and new fills for the third only,
        // just 3 is listed: 7 already shows the map's own colour.
        if ((!fill && last.filled[k]) || (!(fill && fill->has_hatch) && last.hatched[k]))
            restored.push_back(last.positions[k]);
    }
    std::vector<const kel_vect_object*> sources;
    if (!restored.empty()) {
        sources.resize(restored.size());
        std::size_t next = 0;
        std::uint32_t p = 0;
        for (const kel_vect_object* object : *output_map) {
            if (next == restored.size()) break;
            // restored rises like the positions, so sources is filled in one pass, entry for
            // entry.
            if (++p == restored[next]) sources[next++] = object;
        }
    }
    const double scale = 100.0 / double(fills.size() ? fills.size() : 1);
    std::size_t k = 0;
    std::size_t next = 0;
    for (kel_vect_object* clone : *own_drawing()) {
        if (is_stop_requested()) return false;
        progress.store(double(k) * scale, std::memory_order_relaxed);
        const kel_gfill* fill = fills[k];
        // next moves on only at a copy that is listed, which keeps sources in step with the
        // drawing.
        const kel_vect_object* source =
            next < restored.size() && restored[next] == last.positions[k] ? sources[next++] : nullptr;
        if (fill) {
            clone->set_fill_color(fill->color);
        } else if (last.filled[k] && source) {
            if (const kel_gfill_color* own = source->get_fill_color())
                clone->set_fill_color(own->color);
            else
                clone->remove_fill_color();
        }
        // When a hatch goes away the map object's own hatch returns, and removal happens only if
        // that object has none. This holds even if the new fill still gives a colour.
        if (fill && fill->has_hatch) {
            clone->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
        } else if (last.hatched[k] && source) {
            if (const kel_ghatch* own = source->get_hatch())
                clone->set_hatch(own->angle1, own->angle2, own->desc_list1, own->desc_list2, own->is_weft);
            else
                clone->remove_hatch();
        }
        // The flags are updated after both tests above, which need to know what the copy wore
        // before.
        last.filled[k] = fill ? 1 : 0;
        last.hatched[k] = fill && fill->has_hatch ? 1 : 0;
        ++k;
    }
    last.valid = k == fills.size();
    return last.valid;
}

// ---- parameters

kel_data_tree* tq_mod_fill::save_parameters() {
    // The tree is owned here until the end, so any failed write below frees what was built and
    // returns null.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root || !root->set_child_boolean("auto_palette", auto_palette)) return nullptr;
    kel_data_tree* fills = tq_tree_put_list(root.get(), "fill_list", kel_dt_fill_list);
    if (!fills) return nullptr;
    // Written in list order, since a fill's place in the list is what ties it to its class.
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    kel_data_tree* stroke = nullptr;
    kel_data_tree* text_color = nullptr;
    const bool ok =
        root->set_child_boolean("has_stroke", has_stroke) && (stroke = root->child_for("stroke")) &&
        stroke->set_stroke(stroke_.get()) && root->set_child_double("thickness", thickness) &&
        tq_put_owned_texts(root.get(), "user_qual", user_qual_) &&
        root->set_child_boolean("prj_show_caption", show_caption) &&
        root->set_child_string("prj_title_string", title_.get()) &&
        root->set_child_boolean("is_prec_auto", is_prec_auto) &&
        root->set_child_integer("prj_precision_before", precision_before) &&
        root->set_child_integer("prj_precision_after", precision_after) && root->set_child_integer("halign", halign) &&
        root->set_child_integer("col_nb", col_nb) && (text_color = root->child_for("text_color")) &&
        text_color->set_stroke(text_color_.get()) && root->set_child_boolean("has_back_square", back_square) &&
        root->set_child_boolean("right_pos", right_pos) && root->set_child_string("caption_font", font_.get()) &&
        root->set_child_boolean("caption_auto_height", caption_auto_height) &&
        root->set_child_double("caption_height", caption_height) &&
        root->set_child_integer("caption_space", caption_space) &&
        root->set_child_integer("caption_symb", static_cast<std::int32_t>(caption_symb)) &&
        root->set_child_boolean("class_invert", class_invert) &&
        root->set_child_integer("caption_text", static_cast<std::int32_t>(caption_text)) &&
        root->set_child_boolean("prj_is_auto_strings", auto_strings) &&
        tq_put_owned_texts(root.get(), "prj_user_string", user_labels_) &&
        root->set_child_integer("input_type", static_cast<std::int32_t>(input_kind_)) &&
        root->set_child_integer("class_nb", class_nb_);
    // On success the caller takes over the tree.
    return ok ? root.release() : nullptr;
}

bool tq_mod_fill::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // Loading appends to the list, so the old fills have to go first or they would stay in front
    // of the loaded ones.
    clear_fills();
    (void)tq_mod_prj::load_parameters(tree);

    // An absent key switches the automatic palette off.
    kel_data_tree* palette = kel_dt_typed_child(tree, "auto_palette", kel_dt_boolean);
    auto_palette = palette && palette->get_boolean() != 0;
    kel_data_tree* fills = tree->find_child_named("fill_list");
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            const kel_gfill* fill = fills->child_at(i)->fill_value();
            // An entry without a fill is passed over and the later ones move up a place. A failed
            // append ends the reading, so that no later fill takes the place of the one that was
            // lost.
            if (fill && !append_fill(*fill)) break;
        }
    }

    const tq_saved_keys keys(tree);

    keys.boolean("has_stroke", has_stroke);
    keys.stroke("stroke", *stroke_);
    keys.number("thickness", thickness);
    tq_read_owned_texts(tree, "user_qual", user_qual_);
    keys.boolean("prj_show_caption", show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    keys.integer("prj_precision_before", precision_before);
    keys.integer("prj_precision_after", precision_after);
    keys.integer("halign", halign);
    keys.integer("col_nb", col_nb);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    keys.integer("caption_space", caption_space);
    // The enumerated settings are read as plain numbers and turned back only after the checks at
    // the end. Starting from the present values keeps both numbers defined.
    std::int16_t swatch = static_cast<std::int16_t>(caption_symb);
    keys.integer("caption_symb", swatch);
    std::int16_t form = static_cast<std::int16_t>(caption_text);
    keys.integer("caption_text", form);
    keys.boolean("class_invert", class_invert);
    keys.boolean("prj_is_auto_strings", auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", user_labels_);

    // Without a parent the class names stand for the classes.
    if (has_no_parents()) {
        // The labels are replaced by copies because each list owns its own strings; labels typed
        // by the user stay when automatic ones are off.
        if (auto_strings && !user_qual_.empty()) {
            user_labels_.clear();
            for (const auto& name : user_qual_)
                if (kel_owned<kel_string> copy = tq_copy_text(name.get())) user_labels_.push_back(std::move(copy));
        }
        class_nb_ = static_cast<std::int32_t>(user_qual_.size());
    }

    // Only 1 to 3 are kept as they are; everything else becomes 0.
    if (halign < 1 || halign > 3) halign = 0;
    // A document's text can hold "nan" or "inf": a width that is not a
    // finite non-negative number draws no outline width.
    if (!(thickness >= 0) || !std::isfinite(thickness)) thickness = 0;
    // Digits before the point are held to 1 to 10 and those after it to 0 to 10, so -4 and 25
    // before the point become 1 and 10.
    if (precision_before <= 0) precision_before = 1;
    if (precision_before > 10) precision_before = 10;
    if (precision_after < 0) precision_after = 0;
    if (precision_after > 10) precision_after = 10;
    // Written as a negation so that "nan", for which every comparison is false, is caught as well.
    // An unusable height switches the automatic height on.
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    if (caption_space < 0 || caption_space > 2) caption_space = 1;
    // No unknown number is cast to an enumeration: anything but the wide swatch becomes square,
    // and a label form outside 20 to 23 becomes brackets.
    caption_symb =
        swatch == static_cast<std::int16_t>(tq_fill_swatch::wide) ? tq_fill_swatch::wide : tq_fill_swatch::square;
    caption_text = form >= 20 && form <= 23 ? static_cast<tq_fill_label_form>(form) : tq_fill_label_form::brackets;
    return true;
}

// A map with three zones of a blue ramp and their outlines.
const char* const* tq_mod_fill::icon_picture() {
    // An XPM picture: the first string gives 24 columns, 24 rows, 5 colours and 2 characters per
    // pixel, so each row needs 48 characters. When editing it, keep these figures in step with the
    // lines below. The array is static, so the returned pointer stays valid.
    static const char* const picture[] = {"24 24 5 2",
                                          "   c None",
                                          ".. c #1F2F5F",
                                          "aa c #D8E4FF",
                                          "bb c #6F8FEF",
                                          "cc c #1F3FBF",
                                          "                                                ",
                                          "                                                ",
                                          "    ..........................                  ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaa..                ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaa..              ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaa....          ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..        ",
                                          "    ..aaaaaaaaaaaaaaaa..aaaaaaaaaaaaaaaa..      ",
                                          "    ..aaaaaaaaaaaaaa..bb..aaaaaaaaaaaaaa..      ",
                                          "    ....aaaaaaaaaa..bbbbbb......aaaaaaaa..      ",
                                          "      ..aaaaaaaa..bbbbbbbbbbbbbb..aaaaaa..      ",
                                          "      ....aaaa..bbbbbbbbbbbbbbbbbb..aaaa..      ",
                                          "        ..aa..bbbbbbbbbbbbbbbbbbbbbb....        ",
                                          "        ....bbbbbbbbbbbbbbbbbbbbbbbb..cc..      ",
                                          "        ..bbbbbbbbbbbbbbbbbbbbbbbb..cccccc..    ",
                                          "      ..bbbbbbbbbbbbbbbbbbbbbb....cccccccc..    ",
                                          "      ..bbbbbbbbbbbbbbbbbbbb..cccccccccccc..    ",
                                          "    ..bbbbbbbbbbbbbbbbbbbb..cccccccccccccc..    ",
                                          "    ..bbbbbbbbbbbbbbbbbb..cccccccccccccccc..    ",
                                          "    ..bbbbbbbbbbbbbbbb..cccccccccccccccccc..    ",
                                          "    ....................................        ",
                                          "                                                ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}
