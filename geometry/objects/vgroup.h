// Groups: a legend, a chart, a symbol made of several shapes, a block of a
// page, moved, resized, styled and drawn as one object.
//
// Model. A group is at once a vector object (kel_vect_object: a box, the
// attribute records, every virtual operation) and the list of its members
// (kel_vect_list, in drawing order). It holds any object but a layer marker,
// groups included, so groups nest. The view and the exports find the
// members through the list part.
//
// A list stores its objects as kel_vect_object pointers: hand a group to a
// list (append takes an untyped pointer) as a kel_vect_object*.
//
// Ownership. The group owns its members: delete_all and the disposal of the
// group (clear, then delete) delete them; remove_all hands them back to the
// caller. A member appended to a group that is shown in a view is attached
// to the same view and layer.
//
// Two boxes. The object's box (kel_vect_object::bounds) and the list's box
// (kel_vect_list::bounds). Appending, removing or deleting every member,
// moving, fitting and copying leave them equal; after appending, attaching
// (set_display) and copying the box is the union of the members' boxes, each
// with its own stroke margin, and (0, 0, 0)-(0, 0, 0) without members.
// Attaching and the group's own stroke margin change the object's box only.
//
// Style. The drawing style given to the group as a whole (stroke and fill
// colour, dash, hatch, thickness, font, identifier, name, group number) goes
// to the group's own records and then to every member, nested groups
// included; removers likewise. The gradient, the state, the data, the index,
// the entity link, copy_style_from, remove_style and drop_cached_measures
// concern the group's own records only. Drawing uses the members' records
// alone: the group draws nothing of its own.
//
// Geometry. Moving translates every member. Fitting into a box maps each
// member's box from the group's old box into the new one (texts keep their
// proportions and scale with the height). Hit tests, handles, the highlight
// and the anchor point (the centre) work on the group's box; its length and
// surface are 0.
//
// Failures. A refused member (a layer marker, the group itself, null) is left to the
// caller, who still owns it; append answers null. A member whose copy fails
// is left out of a copy of the group.
#pragma once

#include <cstdint>

#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

class kel_vgroup : public kel_vect_object, public kel_vect_list {
public:
    kel_vgroup() = default;
    ~kel_vgroup() override;

    // Deletes the members, then releases the group's own records.
    void clear() override;

    // ---- the list of members
    // Takes a kel_vect_object*: attaches it to the group's view and layer
    // when the group is shown, appends it and unites the boxes. Null, with
    // the object left to the caller, for a layer marker, the group itself
    // or a null pointer.
    kel_list_node* append(void* member) override;
    // Hands every member back without deleting it; both boxes become the
    // zero box.
    kel_list_node* remove_all() override;
    // Disposes of every member; both boxes become the zero box.
    void delete_all() override;

    // Style and box of the other, then a copy of each of its members
    // appended in order (attached to this group's view when it is shown).
    bool assign(const kel_vgroup& other);
    // A deep copy, member by member; null on failure.
    kel_vgroup* clone() const override;

    // ---- drawing: each member in list order on the same painter
    void paint(kel_painter& painter) override;

    // ---- style: the group's own record first, then every member
    void set_stroke_color(const kel_color* shared) override;
    void set_fill_color(const kel_color* shared) override;
    void set_dash(const kel_list* lengths) override;
    void set_hatch(double angle1, double angle2, const kel_list* lines1, const kel_list* lines2,
                   std::uint8_t is_weft) override;
    void set_thickness(double width) override;
    void set_font(const kel_string* description) override;
    void set_id(const kel_string* identifier) override;
    void set_name(const kel_string* name) override;
    void set_group(std::int32_t number, std::uint8_t flag) override;
    // Every member, then the object's box from the members' boxes, then the
    // group itself.
    void set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) override;
    // The four flags on the group and every member, the numbers 0.
    void set_state_flags(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html, std::uint8_t visible);

    void remove_stroke_color() override;
    void remove_fill_color() override;
    void remove_dash() override;
    void remove_hatch() override;
    void remove_thickness() override;
    void remove_font() override;
    void remove_id() override;
    void remove_name() override;
    void remove_group() override;
    void remove_state() override;
    void remove_display() override;
    void remove_centroid() override;
    void remove_length() override;
    void remove_surface() override;
    void remove_volume() override;

    // The group's own records only.
    void copy_style_from(const kel_vect_object* other) override;
    void remove_style() override;
    void drop_cached_measures() override;

    bool is_group() const override { return true; }

    // ---- geometry
    // Every member translated by the move of the box's min corner.
    void move_to(const kel_vector& point) override;
    // Maps every member from the old box into the new one: a text's position
    // and height, any other member's box.
    void fit_into_box(const kel_bounds& box) override;
    // A group of a single text resizes the text itself; otherwise through
    // fit_into_box.
    void set_size(double width, double height) override;
    void set_size_centred(double width, double height) override;

private:
    // Calls the operation on every member, in list order.
    template <class F>
    void for_members(F&& f);
    // The list's box made equal to the object's.
    void sync_list_box() { kel_vect_list::bounds = kel_vect_object::bounds; }

    // Set while an operation must reach the group's own records only.
    bool own_records_only_ = false;
};
