/*
 * Puts a text label on the polygons, points and rectangles of the input map, showing the object's
 * value, its name or its identifier. compute borrows the results of the first parent, notes their
 * kind in input_kind_ and fills the map drawing; value_text reads that kind and the borrowed
 * arrays to write the text of one value label. build_legend comes last, since it reuses the label
 * size that compute settled. The settings go through save_parameters and load_parameters, and the
 * latter brings them into the ranges and the single label kind that compute counts on.
 */
#include "modules/labels/value/mod_value.h"

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

tq_mod_value::tq_mod_value(dg_mod_group* group)
    : tq_mod_prj(group),
      add_text_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)),
      stroke_(kel_make<kel_gstroke>()),
      back_color_(kel_make<kel_gfill>()),
      title_(kel_make<kel_string>()),
      caption_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      caption_font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::values);
    // The order of the tests matters: the members are checked before they are used, and the
    // module's name is set before get_name() is copied as the first legend title. A failure at one
    // step leaves the module marked invalid.
    if (!add_text_ || !font_ || !stroke_ || !back_color_ || !title_ || !caption_ || !text_color_ || !caption_font_ ||
        !set_name(kel_message_text("mod_value_key")) || !title_->assign(get_name()))
        valid = false;
}

tq_mod_value::~tq_mod_value() = default;

void tq_mod_value::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, 1);
    set_port_counts(dg_data_type::text, 0, 1);
    set_port_counts(dg_data_type::map, 0, 1);
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    // Each kind of data is optional on its own, but the totals ask for one input in all, which is
    // why compute looks at the first parent alone.
    set_input_totals(1, 1);
}

void tq_mod_value::clear_results() {
    tq_mod_prj::clear_results();
    // The kind goes together with the borrowed arrays: with none, value_text answers false instead
    // of reading results that are no longer there.
    input_kind_ = tq_value_input::none;
}

// ---- compute

bool tq_mod_value::value_text(tq_map_position position, kel_string& out) const {
    // compute passes the same string for every entity, so the text of the previous one must go
    // first.
    out.clear();
    const std::uint32_t flag_count = unavailable_count;
    // A value exists only where the flag is 0. The position must name an object and lie within the
    // flags before its index is used; a missing flag array means that nothing has a value.
    const bool flagged_available = output_unavailable && position.names_object() && position.number() <= flag_count &&
                                   output_unavailable[position.index()] == 0;
    if (!flagged_available) return false;
    const bool fixed_text = add_text_->length() > 0;
    // The fixed text goes before or after the value with one blank between: "Pop." and 12 give
    // "Pop. 12", or "12 Pop." when add_text_after is set. This half must run before the switch, as
    // the value is appended to it.
    if (fixed_text && !add_text_after && !(out.assign(add_text_.get()) && out.append_text(" ", kel_charset_win)))
        return false;
    switch (input_kind_) {
        case tq_value_input::numeric: {
            const tq_values_view values(output_values, value_count, output_unavailable, unavailable_count);
            if (!values.contains(position)) return false;
            kel_string number;
            // Both forms group the digits. The fixed one takes its two widths from the settings,
            // which load_parameters holds within 1 to 10 and 0 to 10, so narrowing them to 8 bits
            // loses nothing.
            const bool ok = is_prec_auto ? number.set_double_grouped(values[position])
                                         : number.set_double_grouped_fixed(values[position],
                                                                           static_cast<std::uint8_t>(precision_before),
                                                                           static_cast<std::uint8_t>(precision_after));
            if (!ok || (number.length() > 0 && !out.append(&number))) return false;
            // Numbers only: the fixed form pads with blanks.
            out.trim();
            break;
        }
        case tq_value_input::text: {
            const tq_texts_view texts(output_texts, text_count, output_unavailable, unavailable_count);
            if (!texts.contains(position)) return false;
            const kel_string* text = texts[position];
            // A null or empty text is not a failure: the object still counts as having a value and
            // gets a label, with just the fixed text if there is one.
            if (text && text->length() > 0 && !out.append(text)) return false;
            break;
        }
        case tq_value_input::quantified: {
            const tq_classes_view classes(output_classes, class_count, output_unavailable, unavailable_count);
            // The class number itself is the text here, so class 3 reads "3"; qualitative input
            // below shows the class's name instead.
            if (!classes.contains(position) || !out.append_long(classes[position])) return false;
            break;
        }
        case tq_value_input::qualitative: {
            const tq_classes_view classes(output_classes, class_count, output_unavailable, unavailable_count);
            if (!classes.contains(position)) return false;
            // Classes count from 1 and names from 0: class 1 takes output_texts[0]. With 4 names,
            // classes 0 and 5 are both refused. Testing for less than 1 first keeps a negative
            // class from turning into a large unsigned number.
            const std::int32_t cls = classes[position];
            // A class outside the names has no value.
            if (cls < 1 || static_cast<std::uint32_t>(cls) > text_count || !output_texts || !output_texts[cls - 1])
                return false;
            const kel_string* name = output_texts[cls - 1];
            if (name->length() > 0 && !out.append(name)) return false;
            break;
        }
        // Map input has no value to write. compute does not come here for it, because it has
        // already turned value labels into name labels.
        default:
            return false;
    }
    if (fixed_text && add_text_after && !(out.append_text(" ", kel_charset_win) && out.append(add_text_.get())))
        return false;
    return true;
}

bool tq_mod_value::compute() {
    progress = 0;
    // Must come before the results are passed on, or arrays borrowed from an earlier parent could
    // stay beside those of the new one.
    clear_results();

    // The parent's results become this module's own (borrowed).
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    // Without a parent an empty view is passed on, so the steps below need no separate path and
    // the test of usable fails in the ordinary way.
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    pass_on_map(in);
    const dg_data_type kind = parent ? parent->output_type() : dg_data_type::none;
    bool usable = parent && output_map && output_entities;
    if (usable) {
        // Each case passes on just the arrays that value_text reads for that kind, then tests the
        // borrowed pointers. A parent that announces a kind but has not produced its arrays is
        // therefore refused like a missing parent.
        switch (kind) {
            case dg_data_type::numeric:
                pass_on_values(in);
                pass_on_flags(in);
                usable = output_values && output_unavailable;
                input_kind_ = tq_value_input::numeric;
                break;
            case dg_data_type::text:
                pass_on_texts(in);
                pass_on_flags(in);
                usable = output_texts && output_unavailable;
                input_kind_ = tq_value_input::text;
                break;
            case dg_data_type::map:
                // A map has no values: its objects' names stand for them.
                if (val_data) {
                    // This changes the setting itself, not a local copy: save_parameters will
                    // write name labels afterwards. Identifier labels are left as they are, since
                    // val_data is then false.
                    val_data = false;
                    val_name = true;
                }
                input_kind_ = tq_value_input::map;
                break;
            case dg_data_type::quantified:
                pass_on_classes(in);
                pass_on_flags(in);
                usable = output_classes && output_unavailable;
                input_kind_ = tq_value_input::quantified;
                break;
            case dg_data_type::qualitative:
                pass_on_classes(in);
                pass_on_texts(in);
                pass_on_flags(in);
                usable = output_classes && output_texts && output_unavailable;
                input_kind_ = tq_value_input::qualitative;
                break;
            default:
                usable = false;
                break;
        }
    }
    if (!usable) {
        add_error("err_mod_input_not_set");
        // The switch may have set a kind before its arrays were found missing, so it is taken back
        // here.
        input_kind_ = tq_value_input::none;
        return false;
    }

    const tq_entities_view entities(output_entities);
    const std::uint32_t n = entities.size();
    if (is_auto_size) {
        const kel_bounds& box = output_map->bounds;
        const double larger = std::max(box.width(), box.height());
        // The size follows the larger side of the map and shrinks as objects become more numerous.
        // With a side of 1000 and 100 objects it is 1000 / (18 + 44.26), about 16.06. The constant
        // term keeps the divisor above zero for an empty map. The result replaces val_size, so the
        // legend sample and the saved settings see it too.
        val_size = larger / (0.18 * n + 44.26);
    }

    // Share of one entity in percent: with 50 entities each adds 2, and the last one brings
    // progress to 100. An empty map divides by 1 instead of 0.
    const double scale = 100.0 / (n ? n : 1);
    std::uint32_t k = 0;
    kel_string text;
    for (const tq_entity entity : entities) {
        // Relaxed order is enough, as the number is only an indication of progress and no other
        // data is published through it.
        progress.store(++k * scale, std::memory_order_relaxed);
        // The head objects belong to the parent; a centroid is cached in
        // them, nothing else changes.
        kel_vect_object* object = const_cast<kel_vect_object*>(entity.head);
        bool has_value = true;
        // Availability matters for value labels alone: an object without a value is skipped here,
        // yet it is still labelled when names or identifiers are shown.
        if (val_data) {
            has_value = value_text(entity.position, text);
            if (!has_value) continue;
        }
        // Heads of other kinds, and a null head, get no label and do not stop the computation.
        if (object && (object->is_poly() || object->is_point() || object->is_rect())) {
            kel_vtext* label = kel_create<kel_vtext>();
            if (!label) return false;
            const kel_gid* id = object->get_id();
            const kel_gname* name = object->get_name();
            // The label takes over the object's identifier and name whatever its text shows.
            // Either may be missing, hence the separate tests, repeated where the text is set.
            if (id) label->set_id(id->text);
            if (name) label->set_name(name->text);
            const kel_vector centroid = object->get_centroid();
            // prj_delta shifts each label by the same amount in map units: a centroid at (10, 20)
            // with a delta of (2, -1) puts the label's centre at (12, 19).
            label->move_centre_to(
                kel_vector(centroid.x + prj_delta.x, centroid.y + prj_delta.y, centroid.z + prj_delta.z));
            label->set_size_centred(1.0, val_size);
            label->set_font(font_.get());
            label->set_stroke_color(stroke_->color);
            if (!is_transparant) label->set_fill_color(back_color_->color);
            // Identifiers are tested before names, and values are what remains. An object that
            // lacks the chosen identifier or name still gets its label, with no text set on it.
            if (val_id) {
                if (id) label->set_text(id->text);
            } else if (val_name) {
                if (name) label->set_text(name->text);
            } else {
                label->set_text(&text);
            }
            // From here the label belongs to the drawing's side; nothing in this loop frees it,
            // even when the append fails.
            if (!map_drawing()->append_or_discard(label)) return false;
        }
        // A stop fails without a message, the labels made so far kept.
        if (is_stop_requested()) return false;
    }
    // Comes after the loop because the sample needs the final val_size and the automatic caption
    // height is measured on the map drawing. A stop or a failed label returns earlier, without a
    // new legend; trouble inside the legend does not make compute fail.
    if (prj_show_caption) build_legend();
    return true;
}

// ---- legend

void tq_mod_value::build_legend() {
    // Clearing first makes a rebuild replace the legend element instead of adding a second one.
    clear_legend();
    if (caption_auto_height) {
        const kel_bounds& box = map_drawing()->bounds;
        // 1.7 percent of the larger side of the drawing: a drawing of 500 by 300 gives 8.5. The
        // member is overwritten, so the height is stored in the element below and in later saves.
        caption_height = 1.7 * std::max(box.width(), box.height()) / 100.0;
    }
    kel_data_tree* element = tq_legend_add_element(legend_tree(), "dress");
    kel_data_tree* colour = nullptr;
    // The chain stops at the first failure, and the function then leaves without a sample or a
    // caption. The two lists are put in place before the symbol and its text are added at the end.
    // text_color_ colours the legend's text, while the sample below takes the labels' own stroke.
    const bool ok = element && tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) &&
                    tq_tree_put_list(element, "strings", kel_dt_string_list) &&
                    element->set_child_boolean("symb_auto_size", 1) && (colour = element->child_for("text_color")) &&
                    colour->set_stroke(text_color_.get()) && element->set_child_boolean("right_pos", right_pos) &&
                    element->set_child_boolean("back_square", has_back_square) &&
                    element->set_child_string("font", caption_font_.get()) &&
                    element->set_child_boolean("auto_height", caption_auto_height) &&
                    element->set_child_double("height", caption_height) &&
                    element->set_child_integer("space", caption_space);
    if (!ok) return;

    // The sample: the title in the labels' style, never boxed, at the
    // origin for the page to place (at the legend's text height).
    kel_vtext* sample = kel_create<kel_vtext>();
    if (!sample) return;
    sample->set_text(title_.get());
    sample->set_anchor(kel_anchor_centre);
    sample->set_size_centred(1.0, val_size);
    sample->set_font(font_.get());
    sample->set_stroke_color(stroke_->color);
    // The caption says what the labels show: the user's text, else the
    // name of the input (the variable, or the map for name labels).
    const kel_string* caption = caption_.get();
    // The loop looks at the first parent only, whatever its outcome. If there is none, or it has
    // no name, the caption stays the user's empty text, so the pointer is never null.
    if (caption->length() == 0)
        for (tq_mod_gen* parent : parent_modules()) {
            if (parent && parent->get_name()) caption = parent->get_name();
            break;
        }
    // The text is added only once the symbol is in, so that a caption never stands without its
    // sample.
    if (tq_legend_add_symbol(element, legend_graphics(), sample)) (void)tq_legend_add_text(element, caption);
}

// ---- parameters

kel_data_tree* tq_mod_value::save_parameters() {
    // The parent class starts the tree and this class adds its keys to the same root. The owner
    // frees the whole tree on each path that does not reach release().
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* node = nullptr;
    kel_data_tree* captions = nullptr;
    // Evaluation runs from left to right and stops at the first failure, which is what allows node
    // to be reused for the stroke, the back colour and the text colour. A failure gives null
    // rather than a partly filled description. The caption is written as a list of one string, the
    // form load_parameters expects. input_type is recorded, but load_parameters below does not
    // read it back: compute finds the kind again from the parent.
    const bool ok = root->set_child_boolean("val_data", val_data) && root->set_child_boolean("val_name", val_name) &&
                    root->set_child_boolean("val_id", val_id) && root->set_child_string("add_text", add_text_.get()) &&
                    root->set_child_boolean("add_text_after", add_text_after) &&
                    root->set_child_boolean("is_prec_auto", is_prec_auto) &&
                    root->set_child_integer("precision_before", precision_before) &&
                    root->set_child_integer("precision_after", precision_after) &&
                    root->set_child_vector("prj_delta", prj_delta) && root->set_child_string("val_font", font_.get()) &&
                    root->set_child_boolean("is_auto_size", is_auto_size) &&
                    root->set_child_double("val_size", val_size) && (node = root->child_for("stroke")) &&
                    node->set_stroke(stroke_.get()) && root->set_child_boolean("is_transparant", is_transparant) &&
                    (node = root->child_for("back_color")) && node->set_fill(back_color_.get()) &&
                    root->set_child_boolean("prj_show_caption", prj_show_caption) &&
                    root->set_child_string("prj_title_string", title_.get()) &&
                    (captions = tq_tree_put_list(root.get(), "prj_user_string", kel_dt_string_list)) &&
                    tq_tree_append_string(captions, caption_.get()) && (node = root->child_for("text_color")) &&
                    node->set_stroke(text_color_.get()) && root->set_child_boolean("right_pos", right_pos) &&
                    root->set_child_boolean("has_back_square", has_back_square) &&
                    root->set_child_string("caption_font", caption_font_.get()) &&
                    root->set_child_boolean("caption_auto_height", caption_auto_height) &&
                    root->set_child_double("caption_height", caption_height) &&
                    root->set_child_integer("caption_space", caption_space) &&
                    root->set_child_integer("input_type", static_cast<std::int32_t>(input_kind_));
    return ok ? root.release() : nullptr;
}

bool tq_mod_value::load_parameters(kel_data_tree* tree) {
    // Without a tree nothing is changed; this is the one case where loading reports failure, since
    // the parent class's result is ignored.
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.boolean("val_data", val_data);
    keys.boolean("val_name", val_name);
    keys.boolean("val_id", val_id);
    keys.text("add_text", *add_text_);
    keys.boolean("add_text_after", add_text_after);
    keys.boolean("is_prec_auto", is_prec_auto);
    keys.integer("precision_before", precision_before);
    keys.integer("precision_after", precision_after);
    keys.vector("prj_delta", prj_delta);
    keys.text("val_font", *font_);
    keys.boolean("is_auto_size", is_auto_size);
    keys.number("val_size", val_size);
    keys.stroke("stroke", *stroke_);
    keys.boolean("is_transparant", is_transparant);
    // The fill is copied only when the child has the fill type and holds a value; otherwise the
    // current back colour stays.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "back_color", kel_dt_fill); c && c->fill_value())
        (void)back_color_->assign(c->fill_value());
    keys.boolean("prj_show_caption", prj_show_caption);
    keys.text("prj_title_string", *title_);
    // Children are counted from 1, so child_at(1) is the first string. An absent or empty list
    // leaves the caption as it was, and further strings are ignored.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "prj_user_string", kel_dt_string_list); c && c->child_count() > 0)
        if (kel_string* first = c->child_at(1)->get_string()) (void)caption_->assign(first);
    keys.stroke("text_color", *text_color_);
    keys.boolean("right_pos", right_pos);
    keys.boolean("has_back_square", has_back_square);
    keys.text("caption_font", *caption_font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    keys.integer("caption_space", caption_space);

    // One label kind: values before names before identifiers.
    if (val_data) {
        // A tree with both val_data and val_id set ends up with val_data alone, so the order of
        // tests in compute cannot pick another kind.
        val_name = val_id = false;
    } else if (val_name) {
        val_id = false;
    } else if (!val_id) {
        // With none of the three set, compute would take its value branch without ever calling
        // value_text and write empty labels, so values become the choice.
        val_data = true;
    }
    // At least one place is kept before the decimal point, while none is allowed after it: 0
    // becomes 1 here but stays 0 on the next line, and 25 becomes 10 on both.
    precision_before = std::clamp<std::int16_t>(precision_before, 1, 10);
    precision_after = std::clamp<std::int16_t>(precision_after, 0, 10);
    // A document's text can hold "nan": what is not a positive size is
    // computed.
    if (!(val_size > 0) || !std::isfinite(val_size)) {
        // The test is written as "not greater than zero" because every comparison with NaN is
        // false; infinity is caught by isfinite. The 0 merely stands until compute works out the
        // size, which the automatic flag makes it do.
        val_size = 0;
        is_auto_size = true;
    }
    // Applied whatever the saved fill held: a label's background is a plain colour.
    back_color_->set_has_hatch(0);
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        // Same rule as for the label size; here build_legend works out the height.
        caption_height = 0;
        caption_auto_height = true;
    }
    // Values above 2 fall back to 1, not to the nearest limit: 3 becomes 1, while 2 is kept.
    if (caption_space > 2) caption_space = 1;
    return true;
}

// A map with a pin and a number beside it.
const char* const* tq_mod_value::icon_picture() {
    // XPM picture: 24 by 24 pixels, 5 colours, 2 characters per pixel, so each row must be 48
    // characters long and the colour lines must match the count in the header. The array is static
    // because the caller receives a pointer to it.
    static const char* const picture[] = {"24 24 5 2",
                                          "   c None",
                                          ".. c #2F2F2F",
                                          "aa c #E8EEF8",
                                          "bb c #8FA8D8",
                                          "cc c #C02020",
                                          "                                                ",
                                          "  ............................................  ",
                                          "  ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..  ",
                                          "  ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..  ",
                                          "  ..aaaa....aaaa......aaaa......aaaaaaaaaaaa..  ",
                                          "  ..aaaaaa..aaaaaaaaaa..aaaaaaaa..aaaaaaaaaa..  ",
                                          "  ..aaaaaa..aaaaaaaaaa..aaaaaaaa..aaaaaaaaaa..  ",
                                          "  ..aaaaaa..aaaa......aaaaaa....aaaaaaaaaaaa..  ",
                                          "  ..aaaaaa..aaaa..aaaaaaaaaaaaaa..aaaaaaaaaa..  ",
                                          "  ..aaaaaa..aaaa..aaaaaaaaaaaaaa..aaaaaaaaaa..  ",
                                          "  ..aaaa......aa......aaaa......aaaaaaaaaaaa..  ",
                                          "  ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbccccccbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbccccccccccbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbccccccccccbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbccccccbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbbbccbbbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbbbccbbbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..  ",
                                          "  ..bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..  ",
                                          "  ............................................  ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}
