// Undo records: construction, the attribute setters, recording and the
// undo and redo steps of the view.
#include "view/map_view_undo/undo_list.h"

#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "view/map_view/map_view.h"

// The record owns its object list from the start; when the list cannot be allocated, the record
// still exists but has valid set to false.
kel_wxdom_undo::kel_wxdom_undo(kel_map_view* view_, kel_undo_kind kind_) : view(view_), kind(kind_) {
    objects = kel_create<kel_vect_list>();
    if (!objects) valid = false;
}

// Whatever the list still holds dies with the record. Objects that put_back returned to the view
// survive, because it empties the list with remove_all first.
kel_wxdom_undo::~kel_wxdom_undo() {
    if (objects) {
        objects->delete_all();
        kel_object::discard(objects);
    }
}

// The integer flags are three-way (0 removes, 1 sets, 2 leaves), so a style to be left alone needs
// 2, not 0. For the boolean flags, false already leaves the attribute alone.
void kel_wxdom_undo::set_apply_flags(std::int32_t color_fill, std::int32_t hatch_fill, std::int32_t color_stroke,
                                     bool font_color_, std::int32_t font_background_color_, bool font_text_,
                                     bool font_angle_, bool image_size, bool image_bitmap) {
    apply_color_fill = color_fill;
    apply_hatch_fill = hatch_fill;
    apply_color_stroke = color_stroke;
    apply_font_color = font_color_;
    apply_font_bckgrdcolor = font_background_color_;
    apply_font_text = font_text_;
    apply_font_angle = font_angle_;
    apply_image_size = image_size;
    apply_image_bitmap = image_bitmap;
}

// A null colour is stored as null; with its apply flag at 1, carrying out the record then removes
// the fill.
void kel_wxdom_undo::set_fill_color(const kel_gfill_color* color) { fill_color = color ? color->color : nullptr; }

bool kel_wxdom_undo::set_fill_hatch(const kel_ghatch* hatch) {
    if (!hatch) {
        fill_hatch.reset();
        return true;
    }
    // The copy is completed before it replaces the old hatch, so a failure returns false with the
    // former hatch intact.
    kel_owned<kel_ghatch> copy = kel_make<kel_ghatch>();
    if (!copy || !copy->assign(hatch)) return false;
    fill_hatch = std::move(copy);
    return true;
}

void kel_wxdom_undo::set_stroke_color(const kel_gstroke_color* color) { stroke_color = color ? color->color : nullptr; }

void kel_wxdom_undo::set_font_color(const kel_gstroke_color* color) { font_color = color ? color->color : nullptr; }

void kel_wxdom_undo::set_font_background_color(const kel_gfill_color* color) {
    font_background_color = color ? color->color : nullptr;
}

bool kel_wxdom_undo::set_font_text(const kel_string* text) {
    if (!text) {
        font_text.clear();
        return true;
    }
    // An empty text counts as success whatever assign reports.
    return font_text.assign(text) || text->length() == 0;
}

// Clears values only: the apply flags, the font and the font text keep their state.
void kel_wxdom_undo::reset_attributes() {
    stroke_thickness = 0.0;
    curve = 0.0;
    font_size = 0.0;
    font_angle = 0.0;
    fill_color = stroke_color = font_color = font_background_color = nullptr;
    fill_hatch.reset();
    image.reset();
}

// ==================================================================== the list

kel_undo_list::kel_undo_list() {
    // A null mirror tree means there is no mirror; the list then works on its records alone.
    mirror_tree_ = kel_make<kel_data_tree>();
    if (!mirror_tree_) return;
    mirror_tree_->set_name("undoactions_list");
    if (!mirror_tree_->set_list_type(kel_dt_untyped_list)) mirror_tree_.reset();
}

kel_undo_list::~kel_undo_list() = default;

// The record must not be null. A mirror failure costs only the mirror: the record itself is still
// stored.
void kel_undo_list::append(kel_owned<kel_wxdom_undo> record) {
    if (mirror_tree_ && mirror_enabled) {
        kel_data_tree* tree = record->to_data_tree();
        if (!tree || !mirror_tree_->add_child(tree)) {
            // A record without its tree: the mirror no longer matches.
            if (tree) kel_object::discard(tree);
            mirror_tree_.reset();
        }
    }
    records_.push_back(std::move(record));
}

void kel_undo_list::truncate(std::size_t n) {
    while (records_.size() > n) {
        // Children count from 1, so child_at(child_count()) is the last. Records appended while
        // the mirror was disabled have no child; when the counts differ, the tree is left alone.
        if (mirror_tree_ && mirror_tree_->child_count() == records_.size())
            (void)mirror_tree_->delete_child(mirror_tree_->child_at(mirror_tree_->child_count()));
        records_.pop_back();
    }
}

// Acts on the newest record, so it must be called before another is appended. The record's flag is
// set even when the mirror cannot follow.
void kel_undo_list::pair_last_with_previous() {
    if (records_.empty()) return;
    records_.back()->pairs_with_previous = true;
    if (!mirror_tree_ || mirror_tree_->child_count() != records_.size()) return;
    kel_data_tree* last = mirror_tree_->child_at(mirror_tree_->child_count());
    if (!last || !last->set_child_boolean("pairs_with_previous", 1)) mirror_tree_.reset();
}

// ==================================================================== the view's list

namespace {

// Records that change objects (selections and copies change none).
bool edits_objects(const kel_wxdom_undo& record) {
    return record.kind != undo_kind_none && record.kind != undo_kind_copy && record.kind != undo_kind_select &&
           record.kind != undo_kind_unselect;
}

}  // namespace

void kel_map_view::push_undo(kel_owned<kel_wxdom_undo> record) {
    if (!record) return;
    if (edits_objects(*record)) note_object_edit();
    // The records after the position are the redo tail: a new action drops
    // them (with the objects they hold).
    undo_list.truncate(undo_list.position_);
    undo_list.append(std::move(record));
    // With five records and position 3, the last two are dropped, the new one becomes the fourth
    // and the position ends at 4.
    undo_list.position_ = undo_list.records_.size();
}

// The position counts the records currently in effect: the one to revert is at position - 1, and 0
// means nothing is left to undo.
void kel_map_view::undo_step() {
    kel_undo_list& u = undo_list;
    if (u.position_ == 0) return;
    kel_wxdom_undo* r = u.records_[u.position_ - 1].get();
    // A copy changed nothing in the view, so the step passes over it and reverts the record before
    // it.
    if (r->kind == undo_kind_copy) {
        --u.position_;
        if (u.position_ == 0) return;
        r = u.records_[u.position_ - 1].get();
    }
    r->apply(false);
    if (edits_objects(*r)) note_object_edit();
    --u.position_;
    // A click selects the hit object and unselects the others: one step
    // takes both back. Records of separate gestures stay separate steps.
    if (r->kind == undo_kind_unselect && r->pairs_with_previous && u.position_ > 0 &&
        u.records_[u.position_ - 1]->kind == undo_kind_select) {
        // With a select and its paired unselect at position 2, the unselect is reverted first
        // (position 1), then the select (position 0).
        u.records_[u.position_ - 1]->apply(false);
        --u.position_;
    }
}

void kel_map_view::redo_step() {
    kel_undo_list& u = undo_list;
    if (u.position_ >= u.records_.size()) {
        u.position_ = u.records_.size();
        return;
    }
    // The position moves first, so the record to redo is again at position - 1.
    ++u.position_;
    kel_wxdom_undo* r = u.records_[u.position_ - 1].get();
    if (r->kind == undo_kind_copy) {
        // A copy at the very end is passed over with nothing to redo.
        if (u.position_ >= u.records_.size()) return;
        ++u.position_;
        r = u.records_[u.position_ - 1].get();
    }
    r->apply(true);
    if (edits_objects(*r)) note_object_edit();
    // Here the position already indexes the next record. The pair runs in recorded order, select
    // before unselect, the reverse of undo_step, so both steps treat it as one.
    if (r->kind == undo_kind_select && u.position_ < u.records_.size() &&
        u.records_[u.position_]->kind == undo_kind_unselect && u.records_[u.position_]->pairs_with_previous) {
        ++u.position_;
        u.records_[u.position_ - 1]->apply(true);
    }
}
