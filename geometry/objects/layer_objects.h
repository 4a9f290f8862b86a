// Two objects that are never drawn: the layer marker and the reference
// point.
//
// A layer marker (kel_vlayer) stands for one layer of a view: its number,
// its object list, its name, its state (locked, selectable, html, visible)
// and, when imposes_style is on, the stroke colour, thickness, fill colour
// and hatch that objects added to the layer take. A view keeps its layers
// as a list of markers; map files store layers as such objects. The layer
// has no geometry of its own: moving and sizing it does nothing.
//
// A reference point (kel_vref) is an invisible point found by its
// identifier, used as an anchor of page elements. Its box is the degenerate
// box at its position; it keeps no drawing style.
//
// Ownership. A layer does not own its object list: the view (or whoever made
// the layer) deletes the objects, the list and the layer together. A copy
// of a layer shares the list.
#pragma once

#include <cstdint>

#include "geometry/objects/vect_object.h"

class kel_vect_list;

class kel_vlayer : public kel_vect_object {
public:
    kel_vlayer() = default;
    // Forgets the list without deleting it.
    ~kel_vlayer() override;
    // Gives the layer an empty name; null (a failed creation) when the name
    // record cannot be made.
    kel_object* on_constructed() override;

    void set_number(std::uint16_t n) { number = n; }
    void set_list(kel_vect_list* list) { objects = list; }
    void set_imposes_style(bool on) { imposes_style = on; }
    void set_layer_id(std::uint64_t id) { layer_id = id; }
    // Style and box, the same list and number, the other's name (or none).
    // imposes_style is not copied and the id is not taken: a copy is
    // another layer.
    bool assign(const kel_vlayer* other);

    // Imposes the layer's style on an object, as a view does when it adds
    // objects to a layer that imposes its style: the stroke colour and
    // thickness (0 without one), or no stroke colour; the fill colour and
    // hatch, or neither.
    void impose_style_on(kel_vect_object* object) const;

    kel_vlayer* clone() const override;
    bool hit_test_screen_box(const kel_bounds&) const override { return false; }
    bool intersects_box(const kel_bounds&, double) const override { return false; }
    bool snap_to_vertex(const kel_vector&, kel_vector&) const override { return false; }
    int get_handle_count() const override { return 0; }
    // A shared (0, 0, 0) of the process.
    kel_vector* get_handle(int index) override;
    bool is_layer() const override { return true; }
    void draw_screen_highlight(kel_screen_device*) override {}
    void move_to(const kel_vector&) override {}
    void translate(const kel_vector&) override {}
    void fit_into_box(const kel_bounds&) override {}
    void set_size(double, double) override {}
    void set_position(const kel_vector&) override {}
    void set_size_centred(double, double) override {}
    void move_centre_to(const kel_vector&) override {}

    bool imposes_style = false;
    kel_vect_list* objects = nullptr;  // not owned
    std::uint16_t number = 0;
    // Given by the view that holds the layer, never given to another layer
    // of the process; 0 outside a view.
    std::uint64_t layer_id = 0;
};

class kel_vref : public kel_vect_object {
public:
    kel_vref() = default;

    kel_vref* clone() const override;
    bool hit_test_screen_box(const kel_bounds&) const override { return false; }
    bool intersects_box(const kel_bounds&, double) const override { return false; }
    bool snap_to_vertex(const kel_vector&, kel_vector&) const override { return false; }
    int get_handle_count() const override { return 0; }
    kel_vector* get_handle(int) override { return &position; }
    void move_handle(int, double, double) override {}
    void draw_screen_highlight(kel_screen_device*) override {}
    kel_vector get_anchor_point() const override { return position; }
    bool is_ref() const override { return true; }

    // No drawing style.
    void set_stroke_color(const kel_color*) override {}
    void set_fill_color(const kel_color*) override {}
    void set_dash(const kel_list*) override {}
    void set_hatch(double, double, const kel_list*, const kel_list*, std::uint8_t) override {}
    void set_thickness(double) override {}
    void set_font(const kel_string*) override {}
    void set_group(std::int32_t, std::uint8_t) override {}
    void copy_style_from(const kel_vect_object*) override {}

    void move_to(const kel_vector& point) override;
    void translate(const kel_vector& delta) override;
    // Moves to the centre of the box.
    void fit_into_box(const kel_bounds& box) override;
    void set_size(double, double) override {}
    void set_size_centred(double, double) override {}
    void set_position(const kel_vector& point) override { move_to(point); }
    void move_centre_to(const kel_vector& point) override { move_to(point); }
    void set_box(const kel_bounds& box) override { fit_into_box(box); }

    kel_vector position;
};
