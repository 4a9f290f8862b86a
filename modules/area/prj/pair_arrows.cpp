/*
 * Supplies an arrow set with the points and labels its arrows refer to. The two tables remember
 * the index of each centroid by map object and of each label by entity row, so pairs that share an
 * entity reuse them.
 */
#include "modules/area/prj/pair_arrows.h"

#include <new>

#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

// An empty name falls through to the identifier.
const kel_string* tq_name_or_id(const kel_vect_object* object) {
    if (!object) return nullptr;
    if (const kel_gname* name = object->get_name(); name && name->text && name->text->length() > 0) return name->text;
    if (const kel_gid* id = object->get_id(); id && id->text) return id->text;
    return nullptr;
}

tq_pair_arrows::tq_pair_arrows(kel_varrow_set& set, std::size_t map_objects, std::size_t entity_rows) : set_(set) {
    try {
        centroids_.assign(map_objects, none);
        labels_.assign(entity_rows, none);
    } catch (const std::bad_alloc&) {
        return;
    }
    const kel_string separator(" => ");
    valid_ = set_.set_name_separator(&separator);
}

bool tq_pair_arrows::centroid(const tq_entity& entity, std::uint32_t& index) {
    auto* head = const_cast<kel_vect_object*>(entity.head);
    const std::uint32_t i = entity.position.names_object() ? entity.position.index() : none;
    // An entity without a usable position gets a new point on every call. Otherwise object 4 adds
    // its point once, and later calls return the index kept in centroids_[4].
    if (i >= centroids_.size()) return set_.add_point(head->get_centroid(), index);
    if (centroids_[i] == none && !set_.add_point(head->get_centroid(), centroids_[i])) return false;
    index = centroids_[i];
    return true;
}

bool tq_pair_arrows::label(std::uint32_t row, const kel_vect_object* head, std::uint32_t& index) {
    // A row beyond the table is labelled anew each time.
    if (row >= labels_.size()) return set_.add_label(tq_name_or_id(head), index);
    if (labels_[row] == none && !set_.add_label(tq_name_or_id(head), labels_[row])) return false;
    index = labels_[row];
    return true;
}
