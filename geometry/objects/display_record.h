// The display record of a vector object: its link to the view that shows
// it. An object reaches its view, and so the world-to-device mapping, only
// through this record; an object without one is not shown and draws
// nothing.
//
// Nothing here is owned: the view owns its layers and the objects in them;
// the node belongs to the layer's object list.
//
// attach is the first showing in a view: it takes the next drawing order
// number (the display key by which selection, undo records and searches
// name the object) from the view's counter and copies the layer's number
// and its never-reused id. detach clears the three links and keeps order,
// number and id, so that undo can put the object back; relink sets the
// three links only, keeping the key.
//
// Layer numbers are what users see and what files store: a new layer takes
// the highest number plus one, so a number comes back once the top layer is
// deleted. A record that outlives its layer (an undo record, a search
// result) finds the layer again by layer_id, which no other layer of the
// process ever gets.
#pragma once

#include <cstdint>

struct kel_list_node;
class kel_view_model;
class kel_vlayer;

// A plain record (no object base): one is made per shown object, so it
// keeps to the three links and the small fields, 40 bytes.
class kel_gdisplay {
public:
    // Sets the links, takes the next order number from the view and the
    // layer's number and id (0 without a layer). selected and no_page_copy
    // keep their values.
    void attach(kel_view_model* view_, kel_list_node* node_, kel_vlayer* layer_);
    // The three links only.
    void relink(kel_view_model* view_, kel_list_node* node_, kel_vlayer* layer_);
    // Clears the three links; order, layer_number and layer_id stay.
    void detach();
    void set_order(std::int32_t order_) { order = order_; }

    kel_view_model* view = nullptr;
    kel_list_node* node = nullptr;
    kel_vlayer* layer = nullptr;
    // The small fields together: the record is one per shown object.
    std::uint8_t selected = 0;
    // The page setup leaves objects with this flag out of its copy.
    std::uint8_t no_page_copy = 0;
    std::uint16_t layer_number = 0;
    // The drawing order number, also the object's display key.
    std::int32_t order = 0;
    std::uint64_t layer_id = 0;
};
