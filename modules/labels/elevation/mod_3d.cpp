/*
 * Turns one numeric parent and an optional class parent into the state that the scene builders
 * read: borrowed values and flags, class numbers, extremes and display switches. compute gathers
 * and checks these, hands over to build_peaks or build_prisms, then calls build_legend when the
 * legend is on. fill_of and adjust_fill_list tie class numbers to positions in one fill list.
 * save_parameters and load_parameters carry the parameters to and from a data tree, and loading
 * ends with repairs that bring odd saved values back into range.
 */
#include "modules/labels/elevation/mod_3d.h"

#include <algorithm>
#include <cmath>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

tq_mod_3d::tq_mod_3d(dg_mod_group* group)
    : tq_mod_prj(group),
      space_(kel_make<kel_space>()),
      fills_(kel_make<kel_list>()),
      shadow_(kel_make<kel_gfill>()),
      stroke_(kel_make<kel_gstroke>()),
      label_font_(kel_make<kel_string>(tq_default_font)),
      label_color_(kel_make<kel_gstroke>()),
      label_back_color_(kel_make<kel_gfill>()),
      title_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      caption_font_(kel_make<kel_string>(tq_default_font)),
      id_list_(tq_make_object_list()) {
    set_codes(dg_family::representation, dg_module_type::elevation);
    // The tests run left to right and stop at the first failure, so title_ is known to exist when
    // the name is copied into it. The title thus starts as the module's own name.
    if (!space_ || !fills_ || !shadow_ || !stroke_ || !label_font_ || !label_color_ || !label_back_color_ || !title_ ||
        !text_color_ || !caption_font_ || !id_list_ || !set_name(kel_message_text("mod_3d_key")) ||
        !title_->assign(get_name())) {
        valid = false;
        return;
    }
    space_->set_view(-70.0, 20.0, 20.0);
    shadow_->color = kel_color_pool_get_rgb(178, 178, 178);
}

// The body runs before the members are destroyed, so the list still exists while its fills are
// discarded; releasing the list itself is then left to fills_.
tq_mod_3d::~tq_mod_3d() { tq_discard_fills(fills_.get()); }

void tq_mod_3d::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 1, 0);
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_input_totals(1, 2);
}

void tq_mod_3d::clear_results() {
    tq_mod_prj::clear_results();
    has_square_ = false;
    has_quant_ = false;
    // One class is the state without a class parent: adjust_fill_list then asks for a single fill.
    // compute raises the number when it finds enough thresholds.
    class_nb_ = 1;
    minimum_ = maximum_ = 0.0;
    if (id_list_) kel_discard_items<kel_vect_object>(id_list_.get());
}

tq_mod_gen* tq_mod_3d::quantified_parent() const {
    for (tq_mod_gen* parent : parent_modules())
        if (parent && parent->output_type() == dg_data_type::quantified) return parent;
    return nullptr;
}

const kel_gfill* tq_mod_3d::fill_of(tq_map_position position) const {
    if (!has_quant_) return tq_fill_at(fills_.get(), 1);
    const tq_classes_view classes(output_classes, class_count, output_unavailable, unavailable_count);
    // A class beyond the parent's array, or below 1, has no fill.
    if (!classes.contains(position) || classes[position] < 1) return nullptr;
    // Class numbers and fill positions both count from 1, so class 3 takes the third fill. The
    // test above has removed negatives, which the cast would turn into very large positions.
    return tq_fill_at(fills_.get(), static_cast<std::uint32_t>(classes[position]));
}

// ---- compute

bool tq_mod_3d::compute() {
    progress = 0;
    // Has to come before the parents are read: has_quant_, has_square_ and class_nb_ are set below
    // only when a matching parent turns up, so without the clearing an unlinked class parent would
    // leave the previous run's classes in force.
    clear_results();

    // The map and its entities come with the first parent.
    tq_mod_gen* first = parent_modules().first();
    if (first) pass_on_map(first->results());
    bool wrong = !output_map || !output_entities;
    tq_mod_gen* numeric = nullptr;
    for (tq_mod_gen* parent : parent_modules()) {
        if (wrong || !parent) break;
        const tq_results_view in = parent->results();
        // Compares list addresses, not contents: class numbers are matched to entities by map
        // position, which holds only on the very same map list.
        if (in.map().list() != output_map) {
            wrong = true;
            break;
        }
        if (parent->output_type() == dg_data_type::quantified) {
            pass_on_classes(in);
            const std::uint32_t thresholds = in.values().size();
            // Thresholds are the bounds of the classes, so n of them enclose n - 1 classes: 5
            // thresholds give class_nb_ 4. With 0 or 1 threshold class_nb_ stays 1 and has_quant_
            // is false, and the module goes on as if no classes were linked.
            if (thresholds >= 2) class_nb_ = static_cast<std::int32_t>(thresholds - 1);
            has_quant_ = output_classes != nullptr && thresholds >= 2;
        } else if (parent->output_type() == dg_data_type::numeric) {
            pass_on_values(in);
            pass_on_flags(in);
            if (!output_values || !output_unavailable) {
                wrong = true;
                break;
            }
            numeric = parent;
            has_square_ = parent->family() == dg_family::processing && parent->type() == dg_module_type::square_grid;
        }
    }
    // numeric has its own test because the loop can end with wrong still false and no numeric
    // parent seen: when just a class parent is linked, or when a null parent stopped the loop
    // first.
    if (wrong || !numeric || !output_values || !output_unavailable) {
        add_error("err_mod_input_not_set");
        return false;
    }

    // The extremes at the parent's indices; an index outside its values
    // is no index, and the extremes of the available values stand for it.
    const tq_values_view values(output_values, value_count, output_unavailable, unavailable_count);
    // Indices count from 1, so index 1 reads output_values[0], and with 10 values index 11 is
    // refused. out is written before the finite test, so a false result may leave a non-finite
    // number in it; the first value accepted by the scan below replaces it.
    const auto at = [&](std::int32_t index, double& out) {
        if (index < 1 || static_cast<std::uint32_t>(index) > value_count) return false;
        out = output_values[index - 1];
        return std::isfinite(out);
    };
    if (!at(numeric->minimum_index, minimum_) || !at(numeric->maximum_index, maximum_)) {
        bool any = false;
        for (std::uint32_t i = 0; i < value_count; ++i) {
            if (!values.is_available(i) || !std::isfinite(output_values[i])) continue;
            // any makes the first accepted value the start for both extremes. Values 5 and 8 give
            // a minimum of 5; starting from the 0.0 set by clear_results would give 0.
            minimum_ = any ? std::min(minimum_, output_values[i]) : output_values[i];
            maximum_ = any ? std::max(maximum_, output_values[i]) : output_values[i];
            any = true;
        }
    }

    // Placed after the input checks, so a run refused for missing inputs leaves the switches as
    // they were. Nothing in compute turns them back on: linking a class parent again later does
    // not bring the legend back by itself.
    if (!has_quant_) show_caption = false;
    if (space_->teta < 0) has_label = false;
    if (!has_square_) has_label = false;

    const bool built = has_square_ ? build_peaks() : build_prisms();
    if (!built) return false;
    if (show_caption) build_legend();
    return true;
}

// ---- fills

void tq_mod_3d::adjust_fill_list() {
    const std::uint32_t n = class_nb_ > 0 ? static_cast<std::uint32_t>(class_nb_) : 1;
    // With the automatic palette, one fill and 5 classes, ramp_after_single is true and the last
    // argument of tq_adapt_fill_list becomes false. With 3 fills it is false, and the argument
    // follows auto_palette.
    kel_list& fills = *fills_;
    // Applies to an empty list alone: a list that already holds a fill goes on to
    // tq_adapt_fill_list even for one class, so a chosen colour is not replaced here.
    if (n == 1 && fills.count() == 0) {
        // One class alone: the module's own blue.
        kel_gfill one;
        one.color = kel_color_pool_get_rgb(0, 153, 204);
        (void)tq_append_fill_copy(&fills, one);
        return;
    }
    // A single fill with classes starts a ramp of new fills after it, not
    // interpolated; any other list is completed as the filling does.
    const bool ramp_after_single = auto_palette && fills.count() == 1 && has_quant_ && n > 1;
    (void)tq_adapt_fill_list(fills, n, tq_fill_completion::ramp, auto_palette && !ramp_after_single);
}

bool tq_mod_3d::class_text(const kel_string* lower, const kel_string* upper, bool last, kel_string& out) const {
    switch (caption_text) {
        case tq_class_label_form::brackets:
        case tq_class_label_form::from_to:
        case tq_class_label_form::dash:
        case tq_class_label_form::between: {
            kel_owned<kel_string> text(tq_make_class_label(caption_text, lower, upper, last));
            return text && out.assign(text.get());
        }
    }
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_3d::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* node = nullptr;
    // The first step that fails skips the rest of the chain. node is reused for each child that
    // holds an object instead of a plain value.
    bool ok = (node = root->child_for("space")) && node->set_space(space_.get()) &&
              root->set_child_boolean("is_auto_height", is_auto_height) &&
              root->set_child_double("map_height", map_height) && root->set_child_boolean("is_auto_ray", is_auto_ray) &&
              root->set_child_boolean("auto_palette", auto_palette);
    kel_data_tree* fills = ok ? tq_tree_put_list(root.get(), "fill_list", kel_dt_fill_list) : nullptr;
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        // The entries share the name "?" because load_parameters reads them by position; their
        // order is what ties a fill to its class.
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    // The enumerations go out as plain integers, which load_parameters checks before casting back.
    // The last three keys are results of the latest compute, written here but not read back by
    // load_parameters.
    ok =
        root->set_child_boolean("has_shadow", has_shadow) && (node = root->child_for("shadow")) &&
        node->set_fill(shadow_.get()) && (node = root->child_for("stroke")) && node->set_stroke(stroke_.get()) &&
        root->set_child_boolean("has_label", has_label) && root->set_child_string("label_font", label_font_.get()) &&
        root->set_child_boolean("label_auto_height", label_auto_height) &&
        root->set_child_double("label_height", label_height) && (node = root->child_for("label_color")) &&
        node->set_stroke(label_color_.get()) && root->set_child_boolean("label_is_transparant", label_is_transparant) &&
        (node = root->child_for("label_back_color")) && node->set_fill(label_back_color_.get()) &&
        root->set_child_boolean("show_caption", show_caption) && root->set_child_string("title_string", title_.get()) &&
        root->set_child_boolean("is_prec_auto", is_prec_auto) &&
        root->set_child_integer("precision_before", precision_before) &&
        root->set_child_integer("precision_after", precision_after) &&
        root->set_child_integer("halign", static_cast<std::int32_t>(halign)) &&
        root->set_child_integer("col_nb", col_nb) && (node = root->child_for("text_color")) &&
        node->set_stroke(text_color_.get()) && root->set_child_boolean("has_back_square", has_back_square) &&
        root->set_child_boolean("right_pos", right_pos) &&
        root->set_child_string("caption_font", caption_font_.get()) &&
        root->set_child_boolean("caption_auto_height", caption_auto_height) &&
        root->set_child_double("caption_height", caption_height) &&
        root->set_child_integer("caption_space", caption_space) &&
        root->set_child_integer("caption_symb", static_cast<std::int32_t>(caption_symb)) &&
        root->set_child_integer("caption_text", static_cast<std::int32_t>(caption_text)) &&
        root->set_child_boolean("is_auto_strings", is_auto_strings) &&
        tq_put_owned_texts(root.get(), "user_string", user_string_) &&
        root->set_child_boolean("has_square", has_square_) && root->set_child_boolean("has_quant", has_quant_) &&
        root->set_child_integer("class_nb", class_nb_);
    return ok ? root.release() : nullptr;
}

bool tq_mod_3d::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // The fills read below are appended, so the old ones must go first: reloading a list of 4
    // would otherwise give 8. A tree without "fill_list" leaves the list empty, a case that
    // adjust_fill_list completes.
    tq_discard_fills(fills_.get());
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    if (kel_data_tree* c = kel_dt_typed_child(tree, "space", kel_dt_space); c && c->space_value())
        (void)space_->assign(c->space_value());
    keys.boolean("is_auto_height", is_auto_height);
    keys.number("map_height", map_height);
    keys.boolean("is_auto_ray", is_auto_ray);
    // An absent key switches the automatic palette off.
    kel_data_tree* palette = kel_dt_typed_child(tree, "auto_palette", kel_dt_boolean);
    auto_palette = palette && palette->get_boolean() != 0;
    if (kel_data_tree* list = kel_dt_typed_child(tree, "fill_list", kel_dt_fill_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* child = list->child_at(i);
            const kel_gfill* fill = child && child->is_type(kel_dt_fill) ? child->fill_value() : nullptr;
            // A child that is not a fill is skipped without leaving a gap, so later fills move
            // down: if the second of 4 is unusable, the third entry serves class 2.
            if (!fill) continue;
            kel_gfill copy;
            if (!copy.assign(fill)) break;
            copy.set_has_hatch(0);
            if (!tq_append_fill_copy(fills_.get(), copy)) break;
        }
    }
    keys.boolean("has_shadow", has_shadow);
    keys.fill("shadow", *shadow_);
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_label", has_label);
    keys.text("label_font", *label_font_);
    keys.boolean("label_auto_height", label_auto_height);
    keys.number("label_height", label_height);
    keys.stroke("label_color", *label_color_);
    keys.boolean("label_is_transparant", label_is_transparant);
    keys.fill("label_back_color", *label_back_color_);
    keys.boolean("show_caption", show_caption);
    keys.text("title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    keys.integer("precision_before", precision_before);
    keys.integer("precision_after", precision_after);
    // The code is read into an integer that starts at the current value, so an absent key changes
    // nothing. The repairs below check the number before it becomes an enumeration value; symb and
    // form go the same way.
    std::int32_t align = static_cast<std::int32_t>(halign);
    keys.integer("halign", align);
    keys.integer("col_nb", col_nb);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", has_back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *caption_font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    keys.integer("caption_space", caption_space);
    std::int32_t symb = static_cast<std::int32_t>(caption_symb);
    keys.integer("caption_symb", symb);
    std::int32_t form = static_cast<std::int32_t>(caption_text);
    keys.integer("caption_text", form);
    keys.boolean("is_auto_strings", is_auto_strings);
    if (kel_dt_typed_child(tree, "user_string", kel_dt_string_list))
        tq_read_owned_texts(tree, "user_string", user_string_);

    // Repairs. A document's text can hold "nan": what is not a positive
    // size is computed.
    if (!(map_height > 0) || !std::isfinite(map_height)) is_auto_height = true;
    // Written as !(x > 0) because comparisons with NaN are false: NaN counts as bad here, while x
    // <= 0 would let it pass. isfinite then catches infinity.
    if (!(space_->ray > 0) || !std::isfinite(space_->ray)) is_auto_ray = true;
    precision_before = std::clamp<std::int16_t>(precision_before, 1, 10);
    precision_after = std::clamp<std::int16_t>(precision_after, 0, 10);
    if (!(label_height > 0) || !std::isfinite(label_height)) {
        label_height = 0;
        label_auto_height = true;
    }
    shadow_->set_has_hatch(0);
    label_back_color_->set_has_hatch(0);
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    if (caption_space > 2) caption_space = 1;
    caption_symb = symb == 12 ? tq_3d_swatch::wide : tq_3d_swatch::square;
    // The range is tested before the cast: 22 is kept, while 24 or a negative number gives
    // brackets.
    caption_text = form >= 20 && form <= 23 ? static_cast<tq_class_label_form>(form) : tq_class_label_form::brackets;
    halign = align >= 1 && align <= 3 ? static_cast<tq_3d_halign>(align) : tq_3d_halign::automatic;
    // A document's column count reaches the page layout: 1 to 12.
    col_nb = std::clamp<std::uint16_t>(col_nb, 1, 12);
    return true;
}

// A raised block beside its shadow, over a map.
const char* const* tq_mod_3d::icon_picture() {
    // XPM data: the first string announces 24 columns, 24 rows, 6 colours and 2 characters per
    // pixel, so a row needs 48 characters. An edit must keep these counts in step. The array is
    // static, so the returned pointer outlives the call.
    static const char* const picture[] = {"24 24 6 2",
                                          "   c None",
                                          ".. c #2F2F2F",
                                          "aa c #E8EEF8",
                                          "bb c #0099CC",
                                          "cc c #005F80",
                                          "dd c #B2B2B2",
                                          "                                                ",
                                          "                                                ",
                                          "                ....................            ",
                                          "              ..bbbbbbbbbbbbbbbb..cc..          ",
                                          "            ..bbbbbbbbbbbbbbbb..cccc..          ",
                                          "          ....................cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccccc..          ",
                                          "          ..bbbbbbbbbbbbbbbb..cccc..dd          ",
                                          "          ..bbbbbbbbbbbbbbbb..cc..dddd          ",
                                          "          ..bbbbbbbbbbbbbbbb....dddddd          ",
                                          "          ....................dddddd            ",
                                          "    ....dddddddddddddddddddddddddd........      ",
                                          "    ..aaaaddddddddddddddddddddddddaaaaaa..      ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..      ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..      ",
                                          "    ......................................      ",
                                          "                                                ",
                                          "                                                ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}
