/*
 * Clones the objects of all parent maps into one drawing and gives each clone the same outline and
 * fill. compute drives it: it saves the old copies for reuse, clears the results, counts the
 * objects for the progress, then copies, restyles and appends them, noting the kinds it meets, and
 * builds the legend last. save_parameters stores the style together with those kinds, which the
 * panel model reads to decide what may be filled; load_parameters reads the style back and brings
 * bad numbers into range.
 */
#include "modules/area/dress/mod_dress.h"

#include <cmath>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/tree_values.h"

namespace {}  // namespace

// A failed allocation or naming is reported through valid, not by an exception. The order of the
// tests matters: the pointers are checked before title_ is used, and the name is set before the
// title takes it as its first value.
tq_mod_dress::tq_mod_dress(dg_mod_group* group)
    : tq_mod_prj(group),
      fill_(kel_make<kel_gfill>()),
      stroke_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      user_text_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::outlines);
    if (!fill_ || !stroke_ || !title_ || !user_text_ || !text_color_ || !font_ ||
        !set_name(kel_message_text("mod_dress_key")) || !title_->assign(get_name()))
        valid = false;
}

// Defined here because the header only forward-declares the fill and stroke classes, while
// destroying the owned members needs them complete.
tq_mod_dress::~tq_mod_dress() = default;

void tq_mod_dress::declare_ports() {
    tq_mod_prj::declare_ports();
    // Set after the base has declared its ports, so these limits are the ones that stand. The map
    // count may start at 0, but the total below still asks for one parent.
    set_port_counts(dg_data_type::map, 0, dg_unlimited);
    set_input_totals(1, dg_max_parents);
}

void tq_mod_dress::clear_results() {
    tq_mod_prj::clear_results();
    // The flags only ever go up during a run, so they must be lowered here or kinds from an
    // earlier run would remain.
    surfaces_met_ = lines_met_ = points_met_ = false;
}

// ---- compute

void tq_mod_dress::restyle(kel_vect_object& clone) const {
    // Outline and fill are switched separately. With both off the clone loses both colours but is
    // still appended, so the drawing keeps its geometry. The object is changed in place and must
    // therefore be a copy, never one of a parent's own.
    if (has_stroke) {
        clone.set_stroke_color(stroke_->color);
        clone.set_thickness(size);
        if (stroke_->has_dash) clone.set_dash(stroke_->desc_list);
    } else {
        clone.remove_stroke_color();
    }
    if (has_fill) {
        clone.set_fill_color(fill_->color);
        if (fill_->has_hatch)
            clone.set_hatch(fill_->angle1, fill_->angle2, fill_->desc_list1, fill_->desc_list2, fill_->is_weft);
    } else {
        clone.remove_fill_color();
    }
}

bool tq_mod_dress::compute() {
    progress = 0;
    // The loops below walk the parents with the module's own cursor, so its position is noted here
    // and put back by the guard on every way out, the early failures included.
    kel_list_node* const cursor = parent_cursor();
    // The copies are made in the objects of the last drawing: the maps
    // come in the same order, so each object meets the spare that was its
    // copy.
    tq_spare_objects spares;
    if (map_drawing()) spares.take_all(*map_drawing());
    // Only after the spares have taken the old objects: clearing first would let go of the very
    // copies they are meant to reuse.
    clear_results();
    struct cursor_back {
        tq_mod_dress& module;
        kel_list_node* cursor;
        ~cursor_back() { (void)module.set_parent_cursor(cursor); }
    } restore{*this, cursor};

    // Progress runs over the objects of every map; each getter runs its
    // parent when it has to.
    double total = 0;
    for (first_parent(); !parent_cursor_at_end(); next_parent())
        total += parent_module_at_cursor()->results().map().size();
    const double scale = 100.0 / (total > 0 ? total : 1000000.0);

    std::uint32_t done = 0;
    // Asked before the first object too, since the counting loop may have run the parents and
    // taken long.
    bool stopped = is_stop_requested();
    for (first_parent(); !stopped && !parent_cursor_at_end(); next_parent()) {
        const tq_results_view in = parent_module_at_cursor()->results();
        const tq_map_view map = in.map();
        // Skipped before pass_on_map, so a parent without a map cannot replace what an earlier one
        // handed on.
        if (!map.filled()) continue;
        pass_on_map(in);
        for (const kel_vect_object* object : map) {
            // A plain store: the window only ever reads the last value.
            progress.store(++done * scale, std::memory_order_relaxed);
            // An empty entry is not copied but has already been counted, as it is in the total, so
            // the progress still ends at 100.
            if (object) {
                // The closed test comes first, so a polygon reaching the next branch is open. A
                // map with a closed border and an open road raises both flags. Objects of other
                // kinds raise none but are copied all the same.
                if (object->is_rect() || (object->is_poly() && object->is_closed()))
                    surfaces_met_ = true;
                else if (object->is_poly())
                    lines_met_ = true;
                else if (object->is_point())
                    points_met_ = true;

                kel_vect_object* clone = spares.copy_of(*object);
                if (!clone) return false;
                restyle(*clone);
                // Until the append succeeds the drawing does not hold the clone, so a failure must
                // discard it here.
                if (!spares.append(*map_drawing(), clone)) {
                    kel_object::discard(clone);
                    return false;
                }
            }
            if (is_stop_requested()) {
                // The break leaves only the inner loop; the flag ends the walk over the parents.
                stopped = true;
                break;
            }
        }
    }

    // A stop fails without a message, even before the first object.
    if (stopped) return false;
    // Tested after the stop, so a run cut short before its first copy is not reported as missing
    // input.
    if (map_drawing()->count() == 0) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Comes last because the legend's symbol depends on the kinds met, which are complete only
    // after the whole walk.
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_dress::save_parameters() {
    // The root is owned until the end: if any step fails, it is freed on return and the caller
    // gets null, never a half-filled tree.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* fill = nullptr;
    kel_data_tree* stroke = nullptr;
    kel_data_tree* text_color = nullptr;
    kel_data_tree* user_text = nullptr;
    // The steps stop at the first failure, which also keeps each child pointer from being used
    // before its node exists.
    const bool ok =
        root->set_child_boolean("has_fill", has_fill) && (fill = root->child_for("fill")) &&
        fill->set_fill(fill_.get()) && root->set_child_boolean("has_stroke", has_stroke) &&
        (stroke = root->child_for("stroke")) && stroke->set_stroke(stroke_.get()) &&
        root->set_child_double("size", size) && root->set_child_boolean("prj_show_caption", show_caption) &&
        root->set_child_string("prj_title_string", title_.get()) &&
        (user_text = tq_tree_put_list(root.get(), "prj_user_string", kel_dt_string_list)) &&
        tq_tree_append_string(user_text, user_text_.get()) && (text_color = root->child_for("text_color")) &&
        text_color->set_stroke(text_color_.get()) && root->set_child_boolean("right_pos", right_pos) &&
        root->set_child_boolean("symb_square", symb_square) &&
        root->set_child_boolean("has_back_square", back_square) &&
        root->set_child_string("caption_font", font_.get()) &&
        root->set_child_boolean("caption_auto_height", caption_auto_height) &&
        root->set_child_double("caption_height", caption_height) &&
        root->set_child_integer("caption_space", caption_space) &&
        root->set_child_boolean("dress_surf", surfaces_met_) && root->set_child_boolean("dress_line", lines_met_) &&
        root->set_child_boolean("dress_pt", points_met_);
    // On success the tree passes to the caller, who must free it.
    return ok ? root.release() : nullptr;
}

bool tq_mod_dress::load_parameters(kel_data_tree* tree) {
    // A null tree is the only failure; the base's result is ignored.
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    keys.boolean("has_fill", has_fill);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "fill", kel_dt_fill); c && c->fill_value())
        (void)fill_->assign(c->fill_value());
    keys.boolean("has_stroke", has_stroke);
    keys.stroke("stroke", *stroke_);
    keys.number("size", size);
    keys.boolean("prj_show_caption", show_caption);
    keys.text("prj_title_string", *title_);
    // Child positions start at 1, and the count is checked first so that there is a child to look
    // at. Texts after the first are not read.
    if (kel_data_tree* texts = kel_dt_typed_child(tree, "prj_user_string", kel_dt_string_list);
        texts && texts->child_count() > 0) {
        kel_data_tree* first = texts->child_at(1);
        if (first->is_type(kel_dt_string) && first->get_string()) (void)user_text_->assign(first->get_string());
    }
    keys.stroke("text_color", *text_color_);
    keys.boolean("right_pos", right_pos);
    keys.boolean("symb_square", symb_square);
    keys.boolean("has_back_square", back_square);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    // The spacing is checked before it is narrowed to 16 bits.
    std::int32_t space = caption_space;
    // Starts from the present spacing, so a tree without the key keeps it.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "caption_space", kel_dt_integer)) space = c->get_integer();

    // A thickness or height that is no number draws nothing sensible:
    // taken as none.
    if (!(size >= 0) || !std::isfinite(size)) size = 0;
    // A height of exactly 0 also lands here and turns the automatic height on, whatever the tree
    // said, so this must follow the reading of both keys.
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    // Testing the wide value matters: 65538 cut to 16 bits would be 2 and pass, while here it is
    // out of range and gives 1.
    caption_space = space >= 0 && space <= 2 ? static_cast<std::int16_t>(space) : std::int16_t{1};
    return true;
}

// A county map drawn in a dashed outline over a thin filled border.
const char* const* tq_mod_dress::icon_picture() {
    // An XPM picture: 24 by 24 pixels, 4 colours, 2 characters per pixel, so each row must hold 48
    // characters. The table is static, so the returned pointer stays valid after the call.
    static const char* const picture[] = {"24 24 4 2",
                                          "   c None",
                                          ".. c #C00000",
                                          "aa c #F4F0E8",
                                          "bb c #707070",
                                          "                                                ",
                                          "                                                ",
                                          "    ....  ....  ....  ....  ..                  ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaa..                ",
                                          "      aaaaaaaaaaaaaaaaaaaaaaaaaa..              ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaa....          ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa          ",
                                          "      aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..        ",
                                          "    ..aaaaaaaaaaaaaabbaaaaaaaaaaaaaaaa..        ",
                                          "    ..aaaaaaaaaaaabbaabbaaaaaaaaaaaaaa          ",
                                          "      aaaaaaaaaabbaaaaaabbbbbbaaaaaaaa..        ",
                                          "    ..aaaaaaaabbaaaaaaaaaaaaaabbaaaaaa..        ",
                                          "    ....aaaabbaaaaaaaaaaaaaaaaaabbaaaa          ",
                                          "        ..bbaaaaaaaaaaaaaaaaaaaaaabb..          ",
                                          "        bbaaaaaaaaaaaaaaaaaaaaaaaaaa..          ",
                                          "      ..aaaaaaaaaaaaaaaaaaaaaaaaaaaa            ",
                                          "      ..aaaaaaaaaaaaaaaaaaaaaaaaaaaa..          ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..          ",
                                          "    ..aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa            ",
                                          "      aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..          ",
                                          "    ..  ....  ....  ....  ....  ....            ",
                                          "                                                ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}
