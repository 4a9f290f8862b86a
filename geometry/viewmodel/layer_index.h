// The spatial index of one layer of a view: which of its objects may lie at
// a point or meet a box, answered without a walk of the whole list, and the
// rings of its entities (geometry/objects/entity_rings.h) kept with it so
// that a hit test does not group the whole list again.
//
// Model. An index describes the layer's object list as it was when it was
// made: the objects in list order (an object's position is its number in
// the box index, geometry/algorithms/box_index.h) and their boxes. Whether
// it still describes the list is told by its stamp: the list itself (its
// process-wide serial), the list's count of changes (objects added,
// removed, reordered), the view's count of recorded edits (moves, sizes,
// styles, undo and redo, kel_view_model::object_edits), the view's count of
// box changes made outside the edits (the scale-dependent boxes of points
// and texts, kel_view_model::note_object_boxes_changed) and the count of
// identifier changes of the process (the entities the rings group). The
// view makes a new index when any of them moved (kel_view_model::
// layer_index).
//
// Exactness. candidates() may answer more objects than meet the box (boxes
// are rounded outwards, z is not looked at), never fewer: callers apply
// their own exact test, so the object a query chooses is the one a walk of
// the whole list with the same test chooses.
//
// Threads. An index belongs to its view and is made, read and dropped by
// the thread that holds the view's layer lock, as the objects it points to.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/graphics/vector.h"
#include "geometry/algorithms/box_index.h"

class kel_entity_rings;
class kel_vect_list;
class kel_vect_object;

class kel_layer_index {
public:
    // What the index was made from; equal stamps, same objects and boxes.
    struct stamp {
        const kel_vect_list* list = nullptr;
        std::uint64_t serial = 0;
        std::uint64_t changes = 0;
        std::uint32_t count = 0;
        std::uint64_t edits = 0;
        std::uint64_t box_changes = 0;
        std::uint64_t identifiers = 0;
        bool operator==(const stamp&) const = default;
    };

    // Indexes the list's objects (nodes without object are kept as null
    // positions and never answered): their list order now, their boxes at
    // the first query (a painting that walks the objects in list order
    // needs no boxes). Throws std::bad_alloc.
    kel_layer_index(const kel_vect_list& list, const stamp& made_for);
    ~kel_layer_index();
    kel_layer_index(const kel_layer_index&) = delete;
    kel_layer_index& operator=(const kel_layer_index&) = delete;

    const stamp& made_for() const { return stamp_; }
    // The list's objects in list order.
    std::span<kel_vect_object* const> objects() const { return objects_; }
    // The positions of the objects whose box may meet the world box on x
    // and y (touching included), ascending: a superset of those that do
    // (every position when memory for the boxes ran out).
    void candidates(const kel_bounds& box, std::vector<std::uint32_t>& out) const;
    // The objects whose box meets the world box on x and y (touching
    // included), in list order, appended to out: exact, for drawing the
    // objects of one area.
    void objects_meeting(const kel_bounds& box, std::vector<kel_vect_object*>& out) const;
    // The rings of the layer's entities, grouped on the first question and
    // kept while the index lives.
    kel_entity_rings& rings() const;

private:
    stamp stamp_;
    const kel_vect_list& list_;
    std::vector<kel_vect_object*> objects_;
    // Made at the first query; boxes_made_ false when memory ran out.
    bool made_boxes() const;
    mutable kel_box_index boxes_;
    mutable bool boxes_tried_ = false, boxes_made_ = false;
    mutable std::unique_ptr<kel_entity_rings> rings_;
};
