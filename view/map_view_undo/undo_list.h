// Undo records of a map view and the list that keeps them.
//
// Every edit of a view (moving, adding, copying, deleting objects, changing
// their attributes, every recorded change of the selection) is one record.
// Records name objects by display key, which an object keeps while it is
// out of the view, so later records still find it once it is put back.
// A record that takes objects out of the view (a delete applied forwards,
// an addition undone) owns them until they go back; each keeps the layer
// id of its layer (never given to another layer) and its own former
// position there, so it returns to the same place of the same layer, or,
// when that layer was deleted meanwhile, is destroyed instead of landing
// in a later layer that took the same number.
//
// The list holds the records in the order they were pushed and a position:
// the number of records in effect (0: before the first). Undo applies the
// record at the position backwards and moves back; redo moves forward and
// applies that record forwards (kel_map_view::undo_step, redo_step). A new
// record drops the records after the position. There is no depth limit.
//
// Threads: GUI thread only. apply takes the view's layer lock for the kinds
// that change objects (unless the calling thread holds it already).
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "base/graphics/vector.h"
#include "base/io/path.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_data_tree;
class kel_font_info;
class kel_map_view;
class kel_vect_list;
class kel_vect_object;
class kel_vimage;

// The numbers are those saved with a record.
enum kel_undo_kind : std::int32_t {
    undo_kind_none = 0,  // not filled yet; applying it does nothing
    undo_kind_move = 1,
    undo_kind_add = 2,
    undo_kind_copy = 3,  // changes nothing in the view; skipped by undo and redo
    undo_kind_delete = 4,
    undo_kind_select = 5,
    undo_kind_unselect = 6,
    undo_kind_attributes = 7,
    undo_kind_rescale = 8,   // the new-scale tool: every object fitted into a new box
    undo_kind_identity = 9,  // an object's identifier and name edited
};

class kel_wxdom_undo : public virtual kel_object {
public:
    // An empty record of the kind for the view (not owned). Invalid when
    // its object list cannot be made.
    kel_wxdom_undo(kel_map_view* view, kel_undo_kind kind);
    // Destroys the objects the record holds.
    ~kel_wxdom_undo() override;

    // Carries out the record (forward) or reverts it. Kinds 0 and 3 do
    // nothing.
    //  - move: every object found moves by delta (or -delta); both areas
    //    repainted; the owner hears event 1.
    //  - delete forwards and add backwards take the objects out of the view
    //    into the record (selected flags kept), add forwards and delete
    //    backwards put them back at their former positions in their layer
    //    and select again those that were selected.
    //  - select / unselect: the objects' selection changes, the dispatcher
    //    is told.
    //  - attributes: the apply fields on the objects, keeping backup
    //    copies: texts take font, colours, size, text and angle; the
    //    record's only image its picture and proportions (same area and
    //    centre), other images nothing; every other object the fill, hatch
    //    and stroke, and arrows the bend (an unnamed arrow laid straight
    //    across its box first). Backwards the backups' style comes back,
    //    and a text's size (text and angle when they were set), an image's
    //    picture and box, an arrow's whole shape.
    //  - rescale: each object fitted into its box after (before), the map
    //    extent set to the one after (before); the whole view repainted.
    //  - identity: every object takes the identifier and name after, or
    //    each its own before.
    void apply(bool forward);

    // ---- the record as documents keep it (undo_tree.cpp)
    // A new tree (caller owns) describing the record: its kind and values,
    // and each object of the keys by its layer's name, its identifier and
    // its position in the layer, positions and sizes relative to the view's
    // reference extent. Reads the view, changes nothing. Null when memory
    // runs out.
    [[nodiscard]] kel_data_tree* to_data_tree() const;
    // Fills a record made with kind 0 from such a tree, finding its objects
    // in the view (by layer name, position and identifier) and rebuilding
    // what it needs: an addition's object, a paste, the copy buffer of a
    // copy or a cut. Missing or mistyped values keep the field's value.
    // False when the record cannot be rebuilt faithfully: its kind is
    // unknown, an addition cannot be made again (a figure whose vertices
    // are not kept, an unreadable picture, a layer that is not there, an
    // empty copy buffer), or an object that a copy or a removal names is
    // missing.
    [[nodiscard]] bool from_data_tree(kel_data_tree& node);

    // ---- attribute change (kind 7): which attributes apply, and to what
    // Each of fill, hatch and stroke: 0 remove, 1 set, 2 leave; the font
    // background likewise; the others true to set. A stroke that is set
    // may still leave each object's colour or thickness as it is
    // (leave_stroke_color, leave_stroke_thickness), and the arrows' bend
    // may be left (leave_curve): the attributes a selection does not share
    // and the user did not touch.
    void set_apply_flags(std::int32_t color_fill, std::int32_t hatch_fill, std::int32_t color_stroke, bool font_color,
                         std::int32_t font_background_color, bool font_text, bool font_angle, bool image_size,
                         bool image_bitmap);
    void set_fill_color(const kel_gfill_color* color);
    // Copies the hatch; false when memory runs out.
    bool set_fill_hatch(const kel_ghatch* hatch);
    void set_stroke_thickness(double thickness) { stroke_thickness = thickness; }
    void set_stroke_color(const kel_gstroke_color* color);
    void set_curve(double bend) { curve = bend; }
    // Referenced, not copied.
    void set_font(const kel_font_info* font_record) { font = font_record; }
    void set_font_color(const kel_gstroke_color* color);
    void set_font_background_color(const kel_gfill_color* color);
    void set_font_size(double size) { font_size = size; }
    bool set_font_text(const kel_string* text);
    void set_font_angle(double angle) { font_angle = angle; }
    // A copy of the image's picture and the path of the file it was read
    // from; null, or an image without picture, empties both.
    void set_image(const kel_vimage* source);
    // Thickness, curve, font size and angle 0; colours, hatch and picture
    // empty.
    void reset_attributes();

    // Display keys of the objects concerned, in recording order.
    std::vector<std::int32_t> keys;
    // The objects the record holds: those taken out of the view (delete,
    // undone add) or the backups of an attribute change. Owned.
    kel_vect_list* objects = nullptr;
    // For each held object taken out of the view, at the same place as the
    // object in `objects`: its 1-based position in its layer's list.
    std::vector<std::int32_t> indices;
    kel_vector delta;
    kel_map_view* view = nullptr;
    kel_undo_kind kind = undo_kind_none;

    std::int32_t apply_color_fill = 0;
    std::int32_t apply_hatch_fill = 0;
    std::int32_t apply_color_stroke = 0;
    // Saved under "leave_strokecolor", "leave_strokethick", "leave_curve";
    // records written before they existed read them as false.
    bool leave_stroke_color = false;
    bool leave_stroke_thickness = false;
    bool leave_curve = false;
    bool apply_font_color = false;
    std::int32_t apply_font_bckgrdcolor = 0;
    bool apply_font_text = false;
    bool apply_font_angle = false;
    bool apply_image_size = false;
    bool apply_image_bitmap = false;
    const kel_color* fill_color = nullptr;  // shared colour; null: none
    kel_owned<kel_ghatch> fill_hatch;
    double stroke_thickness = 0.0;
    double curve = 0.0;
    const kel_color* stroke_color = nullptr;
    const kel_font_info* font = nullptr;  // not owned
    const kel_color* font_color = nullptr;
    const kel_color* font_background_color = nullptr;
    double font_size = 0.0;
    kel_string font_text;
    kel_owned<kel_image> image;
    double font_angle = 0.0;
    kel_path image_path;
    bool is_cut = false;
    kel_vector start_position;
    kel_vector end_position;
    kel_string user_string;
    std::int32_t added_object_type = 0;
    // ---- rescale: for each key, the object's bare box (no stroke margin)
    // before and after; the map extent before and after.
    std::vector<kel_bounds> boxes_before;
    std::vector<kel_bounds> boxes_after;
    kel_bounds extent_before;
    kel_bounds extent_after;
    // ---- identity: for each key, the object's identifier and name before
    // the edit; the identifier and name every object takes. Null for none.
    std::vector<kel_owned<kel_string>> ids_before;
    std::vector<kel_owned<kel_string>> names_before;
    kel_owned<kel_string> id_after;
    kel_owned<kel_string> name_after;

    // An unselect record pushed by the same gesture as the select record
    // before it (a click or a zone): one undo or redo step takes both.
    bool pairs_with_previous = false;

private:
    void apply_move(bool forward);
    void take_out();
    void put_back();
    void apply_selection(bool forward);
    void apply_attributes(bool forward);
    void apply_rescale(bool forward);
    void apply_identity(bool forward);
    // The view's objects of the keys, in key order; keys without an object
    // in the view are left out.
    std::vector<kel_vect_object*> find_objects() const;
};

class kel_undo_list {
public:
    kel_undo_list();
    ~kel_undo_list();
    kel_undo_list(const kel_undo_list&) = delete;
    kel_undo_list& operator=(const kel_undo_list&) = delete;

    std::size_t count() const { return records_.size(); }
    // 0-based; null out of range.
    kel_wxdom_undo* at(std::size_t index) const { return index < records_.size() ? records_[index].get() : nullptr; }
    // The number of records in effect: 0 before the first record.
    std::size_t position() const { return position_; }
    // The record at the position (the last one in effect), or null.
    kel_wxdom_undo* current() const { return position_ ? records_[position_ - 1].get() : nullptr; }

    // The mirror: "undoactions_list", one child per record in the same
    // order, each the record's data tree as it was when the record was
    // pushed (while the objects it names were still where it found them).
    // Null when it could not be made; then nothing is mirrored.
    const kel_data_tree* mirror() const { return mirror_tree_.get(); }
    // Off: records are appended without their data tree (the mirror then
    // no longer matches the list and should not be saved).
    bool mirror_enabled = true;

private:
    friend class kel_map_view;
    // Writes the record's tree into the mirror, then appends the record.
    void append(kel_owned<kel_wxdom_undo> record);
    // Drops the records after the first n, with their trees and the objects
    // they hold.
    void truncate(std::size_t n);
    // Marks the last record as the second of a pair, in its tree too.
    void pair_last_with_previous();

    std::vector<kel_owned<kel_wxdom_undo>> records_;
    std::size_t position_ = 0;
    kel_owned<kel_data_tree> mirror_tree_;
};

// The object's box without its stroke margin.
kel_bounds kel_bare_bounds(const kel_vect_object* object);
// Fits the object's bare geometry into the box; a thickness keeps its width
// and puts its margin back around the new box.
void kel_fit_bare_geometry(kel_vect_object* object, const kel_bounds& box);
