// Dynamic array of values of one type, with 1-based positions. The type
// is a small tag; an untyped array takes its type from the first value
// stored into it and keeps it until `clear`. Texts and paths are owned by
// the array; colours are shared colours of the pool, never owned; vectors
// and boxes are stored by value.
//
// Storing beyond the current count fills the gap with the type's gap
// value (0, 0.0, the blank code 32 for 32-bit characters, null for texts
// and paths, the shared white for colours, zero vectors and boxes).
// Growth goes through kel_alloc; a growth that fails leaves the array as
// it was and reports false.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"
#include "base/system/lockable.h"
#include "base/system/object.h"

class kel_color;
class kel_path;
class kel_string;

class kel_array : public virtual kel_object, public kel_lockable {
public:
    static constexpr std::int16_t untyped = 0;
    static constexpr std::int16_t type_int = 1;  // signed 32-bit
    static constexpr std::int16_t type_double = 2;
    static constexpr std::int16_t type_char = 3;       // 8-bit character
    static constexpr std::int16_t type_character = 4;  // 32-bit code
    static constexpr std::int16_t type_string = 5;     // owned kel_string*
    static constexpr std::int16_t type_path = 17;      // owned kel_path*
    static constexpr std::int16_t type_byte = 18;
    static constexpr std::int16_t type_color = 22;   // shared colour
    static constexpr std::int16_t type_vector = 23;  // kel_vector by value
    static constexpr std::int16_t type_bounds = 25;  // kel_bounds by value

    // Untyped and empty. With use_mutex the array carries a mutex that its
    // users may take with lock() / unlock(); the array never takes it.
    explicit kel_array(bool use_mutex = false);
    ~kel_array() override;

    std::int16_t get_type() const { return type_; }
    std::uint32_t count() const { return count_; }
    std::uint32_t capacity() const { return capacity_; }

    // --- getters: the stated fallback for another type, position 0 or a
    // position beyond count
    std::int32_t get_int(std::uint32_t position) const;         // 0
    double get_double(std::uint32_t position) const;            // 0.0
    char get_char(std::uint32_t position) const;                // 0
    std::uint32_t get_character(std::uint32_t position) const;  // 0
    kel_string* get_string(std::uint32_t position) const;       // null; still owned
    kel_path* get_path(std::uint32_t position) const;           // null; still owned
    std::uint8_t get_byte(std::uint32_t position) const;        // 0
    const kel_color* get_color(std::uint32_t position) const;   // null
    kel_vector get_vector(std::uint32_t position) const;        // (0, 0, 0)
    kel_bounds get_bounds(std::uint32_t position) const;        // zero box
    // Addresses for updating numbers in place; null as fallback.
    std::int32_t* int_at(std::uint32_t position);
    double* double_at(std::uint32_t position);

    // --- setters: an untyped array first takes the setter's type (and
    // keeps it even when the store then fails). False for another type,
    // position 0, or when the array cannot grow.
    [[nodiscard]] bool set_int(std::uint32_t position, std::int32_t value);
    [[nodiscard]] bool set_double(std::uint32_t position, double value);
    [[nodiscard]] bool set_char(std::uint32_t position, char value);
    [[nodiscard]] bool set_character(std::uint32_t position, std::uint32_t value);
    // Takes ownership of the string on success only; the string that stood
    // at the position is deleted.
    [[nodiscard]] bool set_string(std::uint32_t position, kel_string* value);
    // Takes ownership of the path on success only, as set_string.
    [[nodiscard]] bool set_path(std::uint32_t position, kel_path* value);
    [[nodiscard]] bool set_byte(std::uint32_t position, std::uint8_t value);
    // A shared colour of the pool; the array never deletes it.
    [[nodiscard]] bool set_color(std::uint32_t position, const kel_color* value);
    [[nodiscard]] bool set_vector(std::uint32_t position, const kel_vector& value);
    [[nodiscard]] bool set_bounds(std::uint32_t position, const kel_bounds& value);

    // A new string from 8-bit text in the charset; deleted again when the
    // store fails.
    [[nodiscard]] bool set_text(std::uint32_t position, const char* text, std::int16_t charset_id);
    // Stores a new copy of the string; false (and nothing stored) for a
    // null string or when the copy or the store fails.
    [[nodiscard]] bool set_string_copy(std::uint32_t position, const kel_string* value);
    // The same with a new copy of the path.
    [[nodiscard]] bool set_path_copy(std::uint32_t position, const kel_path* value);

    // --- whole-array operations
    // Deletes the item (its string or path) and closes the gap.
    bool remove_at(std::uint32_t position);
    // Moves the run first..last so that it follows the item now standing
    // at target (0: to the front). False, with no change, when a position
    // is out of range, last < first, the run would not move
    // (first - 1 <= target <= last) or the aside copy cannot be made.
    [[nodiscard]] bool move_range(std::uint32_t first, std::uint32_t last, std::uint32_t target);
    // Growing fills the new positions with the gap value (an untyped array
    // cannot grow); shrinking deletes the strings or paths beyond n. Capacity never
    // shrinks.
    [[nodiscard]] bool resize(std::uint32_t n);
    // Room for n items: at least half as much again as the current
    // capacity (15 from an empty array). False for an untyped array or
    // when memory is short; the array is then unchanged.
    [[nodiscard]] bool reserve(std::uint32_t n);
    // Becomes a copy of the other (type, items, deep copies of texts and
    // paths, with capacity = count). An object that cannot be copied stays
    // null. False,
    // with this array unchanged, when the buffer cannot be allocated.
    [[nodiscard]] bool assign(const kel_array& other);
    // Deletes the strings or paths, frees the storage and makes the array
    // untyped.
    void clear() override;

    // --- numbers (double arrays only)
    // Euclidean distance over the common length.
    [[nodiscard]] bool distance_to(const kel_array& other, double& distance) const;
    // Adds the other's items, position by position, over the common length.
    [[nodiscard]] bool add_array(const kel_array& other);
    // Divides every item by x; false for x = 0.
    bool divide_by(double x);

private:
    bool owns_objects() const { return type_ == type_string || type_ == type_path; }
    // Takes the type when untyped; true when the array is of type t.
    bool adopt_type(std::int16_t t);
    // Gets position p ready for a store of the current type: grows, fills
    // the gap and deletes the object standing there. The slot address, or
    // null.
    unsigned char* prepare_store(std::uint32_t position);
    unsigned char* slot(std::uint32_t position) const;
    void fill_gap(std::uint32_t from, std::uint32_t to);
    void delete_objects(std::uint32_t from, std::uint32_t to);

    std::int16_t type_ = untyped;
    unsigned char* buffer_ = nullptr;  // capacity_ items; null when 0
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

// Bytes taken by one item of the type; 0 for untyped or an unknown tag.
std::uint32_t kel_array_item_size(std::int16_t type);
