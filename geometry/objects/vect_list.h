// A map: an ordered list of vector objects with the box that holds them,
// the projection of its coordinates and the two side tables a VXF file
// carries (the numbers after the projection key, and information entries).
// Map readers fill one, modules pass them on as results, views show them
// layer by layer, and a group object is itself a list of its members.
//
// Box. Adding an object unites its box with the list's (an empty list takes
// the object's box as it is). Removing never shrinks the box; remove_all and
// delete_all reset it to (0, 0, 0)-(0, 0, 0); update_bounds recomputes it
// from the members after they moved or changed.
//
// Ownership. The list owns its nodes, its arrays and what they hold. Whether
// it owns its objects is its user's decision (modules keep an owned flag
// beside each result list): disposing of the list (clear, destruction)
// frees the nodes only, and a user that owns the objects calls delete_all
// first. The projection key is an interned string, never freed here.
//
// Failures. Construction fails (valid false) when an array cannot be made
// or the interned key is unavailable (the string pool is not started).
// clone answers null when the new list cannot be made; an object whose
// clone fails is left out of the copy.
//
// Threads. No lock of its own: a list shown in a view is guarded by the
// view's layer lock; a list inside a module is touched only by the worker.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/vector.h"
#include "geometry/objects/identifier_table.h"
#include "geometry/objects/vect_object.h"

class kel_array;
class kel_string;

class kel_vect_list : public kel_list {
public:
    kel_vect_list();
    // Deletes the three arrays; the key is not freed, the objects are not
    // touched.
    ~kel_vect_list() override;

    // ---- kel_list operations that keep the box
    // Takes a kel_vect_object*.
    kel_list_node* append(void* object) override;
    kel_list_node* insert_after(kel_list_node* node, void* object) override;
    // Frees every node (not the objects); the box becomes the zero box.
    kel_list_node* remove_all() override;
    // The node's object joins the box as in append.
    kel_list_node* append_node(kel_list_node* node) override;
    // The boxes go with the nodes (the other list is a kel_vect_list too).
    void swap_nodes(kel_list& other) override;

    kel_list_node* append_object(kel_vect_object* object) { return append(object); }
    // Appends an object its maker owns; when the list cannot take it, the
    // object is discarded and false comes back.
    [[nodiscard]] bool append_or_discard(kel_vect_object* object);
    static kel_vect_object* get_node_data(const kel_list_node* node) { return kel_list_item<kel_vect_object>(node); }
    kel_vect_object* first_object() const { return get_node_data(first_node()); }

    // A number that no other list made by this process shares (a new list
    // made where an old one was freed gets a new one): what a module keeps
    // to know that the map it worked on last is the one it is given now.
    // A module's result map is not changed once made, so the same number
    // means the same objects.
    std::uint64_t serial() const { return serial_; }

    // ---- copies
    // A deep copy (caller owns): key, header flag, the three arrays and a
    // clone of every object, the copies' box rebuilt from them. Null when
    // the list cannot be made.
    virtual kel_vect_list* clone() const;
    // Appends a clone of every object of the other list, in order.
    virtual void append_clones(const kel_list* other);
    // The same, each copy also taking its source's data values when the
    // source has at least one.
    virtual void append_clones_with_data(const kel_vect_list* other);
    // Appends the other list's objects themselves (shared, not copied).
    virtual void append_all(const kel_list* other);
    // Disposes of every object (clear, then delete) and frees every node;
    // the box becomes the zero box.
    virtual void delete_all();

    // The box from the members: x and y of both corners 0 (z kept), then
    // the first member's box, united with every other.
    void update_bounds();
    // The first member's box united with every other's, as update_bounds
    // makes it, without changing the list's; false (out untouched) when
    // the list has no member.
    [[nodiscard]] bool members_box(kel_bounds& out) const;
    // Stores the interned key; null keeps the old one.
    void set_projection_key(kel_string* key) {
        if (key) projection_key = key;
    }
    void set_header_flag(std::uint8_t flag) { header_flag = flag; }
    // Appends the code and a copy of the text as the next information entry.
    [[nodiscard]] bool add_info(std::int16_t code, const kel_string* text);
    // Objects that share an identifier form one entity; each gets an entity
    // link to the entity's main object: the first in list order when the
    // first object of the list is a point; otherwise the largest surface
    // when the first object is a closed polygon or a rectangle, else the
    // longest. Objects without identifier keep their link; an object whose
    // identifier is empty is an entity of its own, never grouped with
    // another. Measures come from (and fill) the objects' caches; they are
    // taken only when an identifier repeats. Linear in the objects while
    // every identifier is unique, O(n log n) otherwise.
    void link_entities() { (void)link_entities(nullptr); }
    // link_entities, then, when main_nodes is given, the nodes of the
    // objects that are their entity's main object (those an entity list
    // holds: also an object without identifier that an earlier link made
    // its own main object), in list order, so that no second walk over the
    // objects looks for them. False when the first node holds no object or
    // memory ran out: the links are then as link_entities leaves them and
    // main_nodes is not to be used.
    [[nodiscard]] bool link_entities(std::vector<kel_list_node*>* main_nodes);
    // The identifiers of the objects, node by node in list order, packed in
    // one table (geometry/objects/identifier_table.h): the one
    // link_entities made, or one made now when the list or an identifier
    // it read changed since. Valid until the list or one of its objects'
    // identifiers changes, or the next call. Null when memory ran out.
    // What link_entities learnt of the keys (no key repeated) holds for a
    // table made again while nothing changed.
    const kel_identifier_table* identifiers() const;
    // Gives the table's memory back once a reader is done with it (the
    // table is some 64 bytes an object): the next identifiers() makes it
    // again, the same while the list and its identifiers are unchanged.
    // Tables answered before are no longer to be used.
    void release_identifiers() const { identifiers_.reset(); }
    // The stamp a table made now carries (kel_identifier_table::made_at):
    // a reader that kept the stamp of a table it read knows, without
    // making the table again, whether that table would still describe
    // the list.
    kel_identifier_table::stamp identifiers_stamp() const { return current_stamp(); }

    // ---- walking: for (kel_vect_object* o : list)
    using iterator = kel_list_view<kel_vect_object>::iterator;
    iterator begin() const { return {this, first_node()}; }
    iterator end() const { return {this, nullptr}; }

    kel_bounds bounds;
    // An interned "pj_<code>" key; "pj_not_specified" names no projection.
    kel_string* projection_key = nullptr;
    std::uint8_t header_flag = 0;
    kel_array* parameters = nullptr;  // doubles
    kel_array* info_codes = nullptr;  // 16-bit values stored as integers
    kel_array* info_texts = nullptr;  // owned texts

private:
    void extend_bounds_with(const kel_vect_object* object);
    // Every object in list order (null for a node without one) into out,
    // the nodes into nodes when given. Throws std::bad_alloc.
    void gather(std::vector<kel_vect_object*>& out, std::vector<kel_list_node*>* nodes) const;
    kel_identifier_table::stamp current_stamp() const { return {changes(), kel_identifier_generation()}; }

    // The table of identifiers while it describes the list (made on
    // demand by a const reader, hence mutable).
    mutable std::unique_ptr<kel_identifier_table> identifiers_;
    // The stamp at which link_entities found no key repeated: a table made
    // at that stamp has the same keys (has_distinct_keys_ false: none).
    kel_identifier_table::stamp distinct_keys_at_;
    bool has_distinct_keys_ = false;

    std::uint64_t serial_;
};

// A list owned with its objects: letting go of it deletes every object
// (delete_all), then the list.
struct kel_vect_list_discarder {
    void operator()(kel_vect_list* list) const;
};
using kel_owned_vect_list = std::unique_ptr<kel_vect_list, kel_vect_list_discarder>;
