#include "geometry/viewmodel/layer_index.h"

#include <limits>
#include "geometry/objects/entity_rings.h"

#include "geometry/objects/vect_list.h"

kel_layer_index::kel_layer_index(const kel_vect_list& list, const stamp& made_for) : stamp_(made_for), list_(list) {
    objects_.reserve(list.count());
    std::vector<kel_bounds> boxes;
    boxes.reserve(list.count());
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (kel_vect_object* o : list) {
        objects_.push_back(o);
        boxes.push_back(o ? o->bounds : kel_bounds({nan, nan, nan}, {nan, nan, nan}));
    }
    boxes_ = kel_box_index(boxes);
}

kel_layer_index::~kel_layer_index() = default;

void kel_layer_index::candidates(const kel_bounds& box, std::vector<std::uint32_t>& out) const {
    boxes_.query(box, out);
}

void kel_layer_index::objects_meeting(const kel_bounds& box, std::vector<kel_vect_object*>& out) const {
    std::vector<std::uint32_t> found;
    boxes_.query(box, found);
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
