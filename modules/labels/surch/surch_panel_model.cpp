/*
 * Carries the settings of a sea urchins module between its parameter tree and plain values that a
 * window can show. A load has to come first, since it keeps the tree pointer on which the other
 * operations work. It clones the tree before its own rewrites and again after them, and records
 * the shown values, so that applying can tell an untouched panel from an edited one. A finished
 * wizard writes into the tree at once, without waiting for the apply step, and raises a flag that
 * the apply step consults.
 */
#include "modules/labels/surch/surch_panel_model.h"

#include <algorithm>

#include "base/containers/typed_array.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"
#include "engine/module/panel_paths.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/surch/surch_wizard_model.h"

namespace {

// A new stroke (no dash) of that colour under the key.
void surch_write_stroke(kel_data_tree* tree, const char* key, const kel_color* colour) {
    kel_gstroke stroke;
    stroke.color = colour;
    if (kel_data_tree* node = tree->child_for(key)) (void)node->set_stroke(&stroke);
}

// Null when the tree is null or the key has no node of path type. The result belongs to the node,
// so it has to be fetched again once the key is rewritten.
kel_path* surch_tree_path(kel_data_tree* tree, const char* key) {
    kel_data_tree* node = tree ? tree->find_child_typed(key, kel_dt_path) : nullptr;
    return node ? node->path_value() : nullptr;
}

// The summary of the two columns of a stored description: the start
// column, then the last other selected column.
std::string surch_stored_columns(const kel_data_import& source, std::int32_t start) {
    std::int32_t end = 0;
    // Flags set on columns 1, 3 and 5 with start 3 make the end 1 and then 5. With no flags, or
    // only the start flagged, the end stays 0.
    if (const kel_array* flags = source.column_selection())
        for (std::uint32_t c = 1; c <= flags->count(); ++c)
            if (flags->get_char(c) != 0 && static_cast<std::int32_t>(c) != start) end = static_cast<std::int32_t>(c);
    return tq_surch_columns_text(start, end);
}

std::string surch_describe(const kel_data_import& source, const kel_path* base) {
    kel_owned<kel_string> text(source.describe(base));
    return text ? text->to_utf8() : std::string();
}

}  // namespace

tq_surch_panel_model::tq_surch_panel_model() : import_(kel_make<kel_data_import>()) {
    // The control states are given the address of this object's own rule book, so the two have to
    // stay together.
    controls.set_book(&rules);
    rules.add("para_show_caption",
              {tq_surch_back_square, tq_surch_captext_page, tq_surch_capfont_page, tq_surch_capsize_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
    rules.add("para_caption_auto_height", {}, {tq_surch_height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
}

tq_surch_panel_model::~tq_surch_panel_model() = default;

const kel_path* tq_surch_panel_model::base_path() const { return surch_tree_path(tree_, "base_path"); }

std::int32_t tq_surch_panel_model::stored_start() const {
    std::int32_t c = 0;
    (void)tq_read_integer(tree_, "col_start", c);
    return c;
}

// Builds the new node first, so running out of memory there leaves the old one untouched. An
// existing node is overwritten in place and keeps its position among its siblings.
bool tq_surch_panel_model::put_description() {
    kel_owned<kel_data_tree> fresh(import_->to_tree());
    if (!fresh) return false;
    fresh->set_name("data_import");
    if (kel_data_tree* node = tree_->find_child_named("data_import")) {
        if (!node->assign_clone(fresh.get())) return false;
        // The clone was built as a tree of its own, so its level is set to one below the parent: 2
        // under a parent at level 1.
        node->set_level(static_cast<std::int16_t>(tree_->level + 1));
        return true;
    }
    // Ownership is released only after the tree has accepted the node; on failure the local owner
    // still frees it.
    if (!tree_->add_child(fresh.get())) return false;
    fresh->set_level(static_cast<std::int16_t>(tree_->level + 1));
    (void)fresh.release();
    return true;
}

// ==================================================================== load

void tq_surch_panel_model::load(kel_data_tree* tree, const kel_path* working_folder) {
    // Set before the null check, so loading a null tree also drops the tree of an earlier load.
    tree_ = tree;
    if (!tree || !import_) return;
    // Has to precede the rewrites below, because apply puts this clone back when nothing was
    // edited.
    given_.reset(tree->clone());

    // The working folder is the base of a relative path.
    if (working_folder) (void)tq_take_working_folder(tree, working_folder);
    kel_path* path = surch_tree_path(tree, "path");
    // Read after the working folder was stored, as that step can change the base.
    const kel_path* base = base_path();
    // A tree without the key counts as having an absolute path.
    bool absolute = true;
    (void)tq_read_boolean(tree, "absolute", absolute);
    if (absolute && path && base && path->is_within(base)) {
        (void)tree->set_child_boolean("absolute", false);
        absolute = false;
        kel_owned<kel_path> relative(base->relative_path_to(path));
        if (relative) (void)tree->set_child_path("path", relative.get());
        // The key was just rewritten, so the earlier pointer may no longer be the node's value.
        path = surch_tree_path(tree, "path");
    }
    const std::int32_t start = stored_start();

    import_->from_tree(tree->find_child_typed("data_import", kel_dt_untyped_list));
    // The "path" key takes precedence over the file named in the stored description. A relative
    // path needs a base to be resolved; without one the description keeps its own file.
    if (path) {
        if (absolute) {
            (void)import_->set_path(path);
        } else if (base) {
            kel_owned<kel_path> resolved(base->resolve(path));
            if (resolved) (void)import_->set_path(resolved.get());
        }
    }
    (void)put_description();
    description = surch_describe(*import_, base) + surch_stored_columns(*import_, start);

    if (const kel_gstroke* stroke = tq_read_stroke(tree, "color")) {
        // A stroke without a colour leaves a null pointer and counts as no colour.
        colour = stroke->color;
        colour_defined = colour != nullptr;
    }
    loaded_colour_ = colour;
    double number = 0;
    if (tq_read_double(tree, "thickness", number)) thickness = tq_short_number(number);

    tq_legend_state& s = legend;
    (void)tq_read_boolean(tree, "prj_show_caption", s.show_caption);
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    const std::vector<std::string> titles = tq_read_text_list(tree, "prj_caption_title");
    // Only the first text of the stored list is shown.
    if (!titles.empty()) s.title = titles.front();
    bool on = false;
    if (tq_read_boolean(tree, "right_pos", on)) s.position = on ? 1 : 0;
    std::string font;
    if (tq_read_text(tree, "caption_font", font)) {
        s.loaded_font = font;
        s.face = kel_font_find(font.c_str());
    }
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "text_color")) {
        s.text_colour = stroke->color;
        s.text_colour_defined = stroke->color != nullptr;
    }
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    if (tq_read_double(tree, "caption_height", number)) s.height = tq_short_number(number);
    std::int32_t value = 0;
    // Values outside 0 to 2 are ignored: a stored 3 leaves the spacing as it was.
    if (tq_read_integer(tree, "caption_space", value) && value >= 0 && value <= 2) s.space = value;

    // Has to run before the shown values are recorded, because it can change whether the text
    // colour is defined. Recorded earlier, a panel with a hidden caption would look edited.
    on_show_caption();
    loaded_.reset(tree->clone());
    loaded_state_ = current();
    wizard_taken_ = false;
}

tq_surch_panel_model::shown tq_surch_panel_model::current() const {
    // Numbers are compared as typed and colours and faces by address. Retyping 2 as 2.0 therefore
    // counts as an edit here, and the tree comparison at the end of apply decides whether anything
    // really changed.
    const tq_legend_state& s = legend;
    return {colour,  colour_defined, thickness,  s.show_caption, s.back_square, s.auto_height, s.text_colour_defined,
            s.title, s.height,       s.position, s.space,        s.face,        s.text_colour};
}

// ==================================================================== apply

void tq_surch_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    // Nothing edited since load: the module's own tree goes back.
    if (given_ && !wizard_taken_ && current() == loaded_state_) {
        (void)tree->assign_clone(given_.get());
        return;
    }
    const tq_legend_state& s = legend;
    // With the colour switched off, or still the object found by load, the stored stroke is left
    // alone.
    if (colour_defined && colour && colour != loaded_colour_) surch_write_stroke(tree, "color", colour);
    double number = 0;
    if (tq_panel_parse_double(thickness, number)) (void)tree->set_child_double("thickness", number);
    (void)tree->set_child_boolean("prj_show_caption", s.show_caption);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tq_write_text_list(tree, "prj_caption_title", {s.title});
    if (s.face) {
        // The stored descriptor stays while it names the chosen face.
        const bool same = !s.loaded_font.empty() && kel_font_find(s.loaded_font.c_str()) == s.face;
        if (!same) (void)tq_write_text(tree, "caption_font", s.face->descriptor.to_utf8());
    }
    if (s.text_colour_defined && s.text_colour) {
        const kel_gstroke* stored = tq_read_stroke(tree, "text_color");
        // Compared with the tree and not with a remembered value, so an unchanged text colour
        // keeps its stored stroke.
        if (!stored || stored->color != s.text_colour) surch_write_stroke(tree, "text_color", s.text_colour);
    }
    (void)tree->set_child_boolean("right_pos", s.position == 1);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    if (tq_panel_parse_double(s.height, number)) (void)tree->set_child_double("caption_height", number);
    if (s.space >= 0 && s.space <= 2) (void)tree->set_child_integer("caption_space", s.space);

    // Edits that wrote back what load had: the same.
    if (given_ && loaded_ && tree->equals(loaded_.get())) (void)tree->assign_clone(given_.get());
}

// Only the thickness can fail. A height that is not a number raises no message, and apply leaves
// the stored height in place.
std::vector<const char*> tq_surch_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    if (!tq_panel_parse_double(thickness, number)) failed.push_back("stroke_thickness_not_double");
    return failed;
}

// ==================================================================== events

void tq_surch_panel_model::on_show_caption() {
    if (legend.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        // The colour itself is kept, so showing the caption again brings it back. While this is
        // false, apply does not touch the stored text colour.
        legend.text_colour_defined = false;
    }
}

void tq_surch_panel_model::on_caption_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_surch_panel_model::caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = legend.text_colour != nullptr;
    // Applied after the caption rule, so that automatic height has the last word on the height
    // field, which lies among the controls of the caption.
    if (legend.auto_height) controls.apply("para_caption_auto_height");
}

// ==================================================================== wizard

bool tq_surch_panel_model::take_wizard_result(kel_data_import& source, std::int32_t start, std::int32_t end,
                                              const std::string& columns_text) {
    if (!tree_) return false;
    kel_owned<kel_array> flags = kel_make<kel_array>();
    kel_owned<kel_array> types = kel_make<kel_array>();
    if (!flags || !types) return false;
    // Both arrays are filled from column 1 up to the higher chosen one. Start 2 and end 4 give the
    // flags 0, 1, 0, 1, with the text type on columns 2 and 4 and 0 on the others.
    const std::int32_t last = std::max(start, end);
    for (std::int32_t c = 1; c <= last; ++c) {
        const bool chosen = c == start || c == end;
        if (!flags->set_char(static_cast<std::uint32_t>(c), chosen ? 1 : 0) ||
            !types->set_int(static_cast<std::uint32_t>(c),
                            chosen ? static_cast<std::int32_t>(kel_column_type::text) : 0))
            return false;
    }
    // This changes the caller's description too, not only the panel's own.
    if (!source.set_column_selection(flags.get()) || !source.set_column_types(types.get())) return false;
    if (start != 0 && !tree_->set_child_integer("col_start", start)) return false;
    kel_owned<kel_data_tree> fresh(source.to_tree());
    if (!fresh) return false;
    // Passing through a tree gives the panel its own description, so it does not hold on to the
    // wizard's object.
    import_->from_tree(fresh.get());
    if (!put_description()) return false;
    const kel_path* base = base_path();
    const kel_path* file = import_->path();
    // Without a file, or with type 3, "path" and "absolute" stay as they were.
    if (file && file->get_component_count() > 0 && import_->type() != 3) {
        // A copy is needed because the call below rewrites "base_path", the very node that owns
        // the base.
        kel_owned<kel_path> folder;
        if (base) folder = kel_path_copy(base);
        (void)tq_store_chosen_path(tree_, tq_file_keys, file, folder.get());
    }
    // Storing rewrote "base_path": its node holds a new path.
    description = surch_describe(*import_, base_path()) + columns_text;
    // The shown values do not cover the link-table keys, so without this flag apply would take the
    // panel for unedited and undo the wizard. If the tree still ends up equal to what load left,
    // the last comparison in apply puts the module's own tree back.
    wizard_taken_ = true;
    return true;
}
