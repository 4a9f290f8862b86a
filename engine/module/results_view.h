// How a module reads the results of its parents: read-only, typed views
// over the output slots of a tq_mod_gen (app_module.h).
//
// In storage a module's results are loose: one array per kind of item,
// each with its own count, one array of unavailable flags for all of them,
// a map and an entity list whose nodes carry map positions. A child reads
// them through the parent's results(), which says what each slot holds:
//
//     const tq_results_view in = parent->results();
//     const tq_values_view values = in.values();
//     for (const tq_entity entity : in.entities())
//         if (values.contains(entity.position) && values.is_available(entity.position))
//             use(entity.head, values[entity.position]);
//
// Positions and indices. The arrays that describe the objects of a map
// have one item per map position: position p (1 for the first object) is
// at index p - 1. Entity lists carry positions; loops over an array count
// indices. The views take both, an index as a plain number and a position
// only as a tq_map_position, so that the one never passes for the other.
//
// Unavailable flags. One byte per item, 1 when the item has no value; an
// item without a flag (beyond the flags, or no flags at all) has no value
// either. The flags describe the items of a map: the values of numeric
// data, the texts of text data, the classes of quantified and qualitative
// data, the media objects. The thresholds of quantified data (its values)
// and the class names of qualitative data (its texts) are no items: their
// views carry the flags all the same, and nobody asks them.
//
// Sizes. A view reports the count its module gives the slot, and whether
// the slot holds an array at all (filled); the module sets both together,
// so that a slot without array counts 0 items. The checked accessors
// (contains, value_or, is_available, iteration) never read through a
// missing array whatever the count says; operator[] is unchecked, as a
// span's.
//
// Lazy runs. Each accessor of tq_results_view calls the lazy getters of
// its slots (the items' getter, then the flags'), so the first one a child
// calls runs a parent that has neither succeeded nor failed, as the
// getters do; a failed parent gives empty views without running, and so
// does a view of no module (a missing parent). A view borrows the parent's
// arrays: it stays valid while the parent keeps its results (for the whole
// command, app_module.h), and nothing is copied or freed through it.
// Ownership and the owned flags stay with the slots.
//
// Passing results on. A module that hands a parent's map, entity list or
// arrays on to its own children takes them into its own slots with the
// pass_on steps of tq_mod_gen: borrowed, its owned flags of those slots
// staying false.
//
// Threads. As the getters: on the worker, during commands. A module reads
// its own slots (for the data sheet or an export, on the interface thread)
// through views made from the slots themselves, never through results(),
// which may run it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "base/containers/list_view.h"

class kel_hash_container;
class kel_object;
class tq_pair_matrix;
class kel_string;
class kel_vect_list;
class kel_vect_object;
class tq_mod_gen;

// A position in a module's map: 1 for its first object, as the nodes of an
// entity list carry it; 0 names no object.
class tq_map_position {
public:
    constexpr tq_map_position() = default;
    constexpr explicit tq_map_position(std::uint32_t number) : number_(number) {}

    constexpr std::uint32_t number() const { return number_; }
    constexpr bool names_object() const { return number_ != 0; }
    // The index of the position's item in a 0-based array; only for a
    // position that names an object.
    constexpr std::uint32_t index() const { return number_ - 1; }

    friend constexpr bool operator==(tq_map_position, tq_map_position) = default;

private:
    std::uint32_t number_ = 0;
};

// The items of one slot (values, classes, texts or media objects) with the
// module's unavailable flags.
template <class T>
class tq_items_view {
public:
    using value_type = T;

    constexpr tq_items_view() = default;
    // The slot as the module holds it: its array and count, the flags and
    // their count. Nothing is copied.
    constexpr tq_items_view(const T* items, std::uint32_t count, const std::uint8_t* flags, std::uint32_t flag_count)
        : items_(items), count_(count), flags_(flags), flag_count_(flag_count) {}

    // The slot holds an array.
    constexpr bool filled() const { return items_ != nullptr; }
    // The count the module gives the slot.
    constexpr std::uint32_t size() const { return count_; }
    constexpr bool empty() const { return count_ == 0; }
    constexpr const T* data() const { return items_; }
    constexpr const T* begin() const { return items_; }
    constexpr const T* end() const { return items_ ? items_ + count_ : items_; }

    // 0-based and unchecked.
    constexpr const T& operator[](std::uint32_t index) const { return items_[index]; }
    // The item at the position; only where contains(position).
    constexpr const T& operator[](tq_map_position position) const { return items_[position.index()]; }
    // The position has an item.
    constexpr bool contains(tq_map_position position) const {
        return items_ && position.names_object() && position.number() <= count_;
    }
    // The item at the position, or the fallback where there is none.
    constexpr T value_or(tq_map_position position, T fallback) const {
        return contains(position) ? items_[position.index()] : fallback;
    }

    // ---- unavailable flags
    constexpr bool has_flags() const { return flags_ != nullptr; }
    constexpr std::uint32_t flag_count() const { return flag_count_; }
    constexpr std::span<const std::uint8_t> flags() const {
        return flags_ ? std::span<const std::uint8_t>(flags_, flag_count_) : std::span<const std::uint8_t>();
    }
    // The item has a value: its flag is there and clear (0-based index).
    constexpr bool is_available(std::uint32_t index) const {
        return flags_ && index < flag_count_ && flags_[index] == 0;
    }
    constexpr bool is_available(tq_map_position position) const {
        return position.names_object() && is_available(position.index());
    }
    // The item's flag is there and raised; an item without a flag is not
    // marked (the reading of a writer that copies the flags it finds).
    constexpr bool is_marked_unavailable(tq_map_position position) const {
        return flags_ && position.names_object() && position.number() <= flag_count_ && flags_[position.index()] != 0;
    }

private:
    const T* items_ = nullptr;
    std::uint32_t count_ = 0;
    const std::uint8_t* flags_ = nullptr;
    std::uint32_t flag_count_ = 0;
};

// Numbers per item (numeric data) or the class thresholds (quantified data).
using tq_values_view = tq_items_view<double>;
// A class number per item, from 1 (quantified and qualitative data).
using tq_classes_view = tq_items_view<std::int32_t>;
// A text per item (text data) or the class names, class c at index c - 1
// (qualitative data).
using tq_texts_view = tq_items_view<const kel_string*>;
// One object per item (image, video, sound and file data).
using tq_media_view = tq_items_view<const kel_object*>;

// Factor coordinates (data type 19): the module's values hold one row per
// entity whose flag is clear, in the order of the entity list when the
// module computed, each row as long as the value count says (the count is
// the row length, not the number of values, so a values view of such a
// module stops after the first row). Row r (0-based) starts at item
// r * row_length and belongs to the entity at map position position(r),
// recorded by the compute: a data sheet may reorder the entity list since
// (each entity keeping its map position), so a reader matches rows to
// entities by position, never by the list's order. A view without values,
// or with a row length of 0, has no rows; there are as many rows as
// recorded positions.
class tq_rows_view {
public:
    constexpr tq_rows_view() = default;
    constexpr tq_rows_view(const double* values, std::uint32_t row_length, std::span<const std::uint32_t> positions)
        : values_(values),
          row_length_(values ? row_length : 0),
          positions_(values && row_length ? positions : std::span<const std::uint32_t>()) {}

    constexpr bool filled() const { return values_ != nullptr; }
    constexpr std::uint32_t row_length() const { return row_length_; }
    constexpr std::uint32_t row_count() const { return static_cast<std::uint32_t>(positions_.size()); }
    constexpr bool empty() const { return positions_.empty(); }
    // The row's values; an empty span past the last row.
    constexpr std::span<const double> row(std::uint32_t r) const {
        if (r >= row_count()) return {};
        return {values_ + std::size_t(r) * row_length_, row_length_};
    }
    // The map position of the row's entity; 0 past the last row.
    constexpr std::uint32_t position(std::uint32_t r) const { return r < row_count() ? positions_[r] : 0; }
    constexpr std::span<const std::uint32_t> positions() const { return positions_; }

private:
    const double* values_ = nullptr;
    std::uint32_t row_length_ = 0;
    std::span<const std::uint32_t> positions_;
};

// One row of an entity list: the entity's head object and its position in
// the map.
struct tq_entity {
    const kel_vect_object* head = nullptr;
    tq_map_position position;
};

// A module's entity list: one entity per row of the data sheet, in sheet
// order. The rows count from 1 in that order; the positions are where the
// head objects lie in the map, in any order.
class tq_entities_view {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = tq_entity;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = tq_entity;

        iterator() = default;
        iterator(const kel_list* list, const kel_list_node* node) : list_(list), node_(node) {}

        tq_entity operator*() const {
            return {kel_list_item<const kel_vect_object>(node_), tq_map_position(node_->index)};
        }
        iterator& operator++() {
            node_ = list_->next_node(node_);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        const kel_list* list_ = nullptr;
        const kel_list_node* node_ = nullptr;
    };

    tq_entities_view() = default;
    explicit tq_entities_view(const kel_list* list) : list_(list) {}

    bool filled() const { return list_ != nullptr; }
    std::uint32_t size() const { return list_ ? list_->count() : 0; }
    bool empty() const { return size() == 0; }
    iterator begin() const { return {list_, list_ ? list_->first_node() : nullptr}; }
    iterator end() const { return {list_, nullptr}; }
    // The list itself, for what takes one.
    const kel_list* list() const { return list_; }

private:
    const kel_list* list_ = nullptr;
};

// A module's map: its objects in map order (the first at position 1).
class tq_map_view {
public:
    using iterator = kel_list_view<const kel_vect_object>::iterator;

    tq_map_view() = default;
    explicit tq_map_view(const kel_vect_list* map);

    bool filled() const { return map_ != nullptr; }
    std::uint32_t size() const;
    bool empty() const { return size() == 0; }
    iterator begin() const;
    iterator end() const;
    // The map itself: its box, its projection, what takes a list.
    const kel_vect_list* list() const { return map_; }
    // The objects at the positions, in their order (null for a position
    // outside the map): the head objects of rows a compute recorded by
    // position. One walk over the map.
    std::vector<const kel_vect_object*> objects_at(std::span<const std::uint32_t> positions) const;

private:
    const kel_vect_list* map_ = nullptr;
};

// The results of one module as its children read them: each accessor goes
// through the module's lazy getters (see above). A view of no module gives
// empty views.
class tq_results_view {
public:
    tq_results_view() = default;

    tq_map_view map() const;
    tq_entities_view entities() const;
    tq_values_view values() const;
    tq_classes_view classes() const;
    tq_texts_view texts() const;
    // The media objects have no getter of their own: the flags' runs the
    // module when it has to.
    tq_media_view media() const;
    // The values as rows of factor coordinates (see tq_rows_view): the
    // value count is the row length, and there is one row per map position
    // the module recorded with them (its output_row_positions).
    tq_rows_view rows() const;
    // Numbers and classes keyed by pair keys ("id>id"); null when none.
    const kel_hash_container* matrix() const;
    const kel_hash_container* class_matrix() const;
    // The numbers of the matrix as one number per pair of entities, when
    // the module keeps them so (a distance, matrix_pairs.h); matrix() then
    // gives the same cells keyed, a table made at its first request.
    // tq_matrix_cells reads either.
    const tq_pair_matrix* pairs() const;

private:
    friend class tq_mod_gen;
    explicit tq_results_view(tq_mod_gen* module) : module_(module) {}

    tq_mod_gen* module_ = nullptr;
};
