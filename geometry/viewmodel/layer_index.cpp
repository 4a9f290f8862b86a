/*
 * Answers which objects of one layer may meet a box, from a copy of the list's order taken at
 * construction and a box index filled at the first query. Answers are positions in that copy,
 * which objects_meeting turns into objects after an exact test.
 */
#include "geometry/viewmodel/layer_index.h"

#include <limits>
#include <new>

#include "geometry/objects/entity_rings.h"
#include "geometry/objects/vect_list.h"

kel_layer_index::kel_layer_index(const kel_vect_list& list, const stamp& made_for) : stamp_(made_for), list_(list) {
    objects_.reserve(list.count());
    for (kel_vect_object* o : list) objects_.push_back(o);
}

kel_layer_index::~kel_layer_index() = default;

bool kel_layer_index::made_boxes() const {
    if (boxes_tried_) return boxes_made_;
    // Set before the attempt, so that a failed allocation is not tried again at each query.
    boxes_tried_ = true;
    // The boxes are those of the index's stamp: a change of any of them
    // makes the view make a new index.
    try {
        std::vector<kel_bounds> boxes;
        boxes.reserve(objects_.size());
        // A null object gets a box of NaN, which keeps its position taken, so that later positions
        // still match objects_.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        for (const kel_vect_object* o : objects_)
            boxes.push_back(o ? o->bounds : kel_bounds({nan, nan, nan}, {nan, nan, nan}));
        boxes_ = kel_box_index(boxes);
        boxes_made_ = true;
    } catch (const std::bad_alloc&) {
        boxes_made_ = false;
    }
    return boxes_made_;
}

void kel_layer_index::candidates(const kel_bounds& box, std::vector<std::uint32_t>& out) const {
    if (made_boxes()) {
        boxes_.query(box, out);
        return;
    }
    // Without boxes each position with an object is answered, still ascending.
    for (std::uint32_t k = 0; k < objects_.size(); ++k)
        if (objects_[k]) out.push_back(k);
}

void kel_layer_index::objects_meeting(const kel_bounds& box, std::vector<kel_vect_object*>& out) const {
    std::vector<std::uint32_t> found;
    candidates(box, found);
    for (const std::uint32_t k : found) {
        const kel_bounds& b = objects_[k]->bounds;
        if (b.max.x >= box.min.x && b.min.x <= box.max.x && b.max.y >= box.min.y && b.min.y <= box.max.y)
            out.push_back(objects_[k]);
    }
}

kel_entity_rings& kel_layer_index::rings() const {
    if (!rings_) rings_ = std::make_unique<kel_entity_rings>(list_);
    return *rings_;
}
