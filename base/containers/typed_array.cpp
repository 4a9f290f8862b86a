/*
 * Keeps equally sized items in one raw byte buffer, where the type tag decides the item size, the
 * gap value and whether slots own what they point to. A setter settles the tag with adopt_type,
 * has prepare_store grow the buffer, fill the gap and empty the slot, then writes its value.
 * Getters check tag and position before they touch a slot. Positions 1 to count_ hold initialised
 * items; bytes from there up to capacity_ are leftovers that must be written before they are
 * counted. Replacing, removing, shrinking and clearing all release owned objects through
 * delete_objects.
 */
#include "base/containers/typed_array.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/system/alloc.h"
#include "base/text/string.h"

// Items of these types are copied with memcpy and memmove and may move when the buffer is
// reallocated, with no constructor run, so both must stay trivially copyable.
static_assert(std::is_trivially_copyable_v<kel_vector> && std::is_trivially_copyable_v<kel_bounds>,
              "vectors and boxes are moved as bytes");

// A new type tag needs a size here and a gap value in fill_gap, and if its items are owned also a
// place in owns_objects, delete_objects and assign. The 0 for an unknown tag makes reserve refuse
// to allocate.
std::uint32_t kel_array_item_size(std::int16_t type) {
    switch (type) {
        case kel_array::type_int:
            return sizeof(std::int32_t);
        case kel_array::type_double:
            return sizeof(double);
        case kel_array::type_char:
            return sizeof(char);
        case kel_array::type_character:
            return sizeof(std::uint32_t);
        case kel_array::type_string:
            return sizeof(kel_string*);
        case kel_array::type_path:
            return sizeof(kel_path*);
        case kel_array::type_byte:
            return sizeof(std::uint8_t);
        case kel_array::type_color:
            return sizeof(const kel_color*);
        case kel_array::type_vector:
            return sizeof(kel_vector);
        case kel_array::type_bounds:
            return sizeof(kel_bounds);
        default:
            return 0;
    }
}

namespace {

// Goes through memcpy because a slot is plain bytes; T must be the type that belongs to the
// array's tag, or the wrong number of bytes is read.
template <class T>
T read_item(const unsigned char* slot) {
    T value;
    std::memcpy(&value, slot, sizeof(T));
    return value;
}

template <class T>
void write_item(unsigned char* slot, const T& value) {
    std::memcpy(slot, &value, sizeof(T));
}

// A new copy of a string or path; null for null or when it cannot be made.
template <class T>
T* copy_of(const T* source) {
    // A null source is a normal case here, since gaps in string and path arrays are null.
    if (!source) return nullptr;
    T* copy = kel_create<T>();
    if (copy && !copy->assign(source)) {
        kel_object::discard(copy);
        copy = nullptr;
    }
    return copy;
}

}  // namespace

// A constructor cannot return a failure, so a mutex that could not be set up shows only in valid.
kel_array::kel_array(bool use_mutex) {
    if (!init_mutex(use_mutex)) valid = false;
}

// The qualified call names this class's own clear, which is also the one that virtual dispatch
// would reach during destruction.
kel_array::~kel_array() { kel_array::clear(); }

// Does no checking: the position must be at least 1 and the type set. For a double array, position
// 3 lies 2 * 8 = 16 bytes into the buffer.
unsigned char* kel_array::slot(std::uint32_t position) const {
    return buffer_ + static_cast<std::size_t>(position - 1) * kel_array_item_size(type_);
}

// The tag has to be settled before any slot is addressed, because item size, gap value and
// ownership all follow from it.
bool kel_array::adopt_type(std::int16_t t) {
    if (type_ == untyped) type_ = t;
    return type_ == t;
}

// Both ends are included, and from > to does nothing, which is the case when a store lands
// directly behind the last item. New slots hold arbitrary bytes until this runs; in a string or
// path array delete_objects would otherwise take them for pointers.
void kel_array::fill_gap(std::uint32_t from, std::uint32_t to) {
    // The test for 0 ends the loop when to is UINT32_MAX, where p would wrap round and stay within
    // the limit for good.
    for (std::uint32_t p = from; p <= to && p != 0; ++p) {
        unsigned char* s = slot(p);
        switch (type_) {
            case type_int:
                write_item<std::int32_t>(s, 0);
                break;
            case type_double:
                write_item<double>(s, 0.0);
                break;
            case type_char:
                write_item<char>(s, 0);
                break;
            case type_character:
                // A skipped character reads back as the blank code 32, while get_character gives 0
                // for a position outside the array, so the two can be told apart.
                write_item<std::uint32_t>(s, 32);
                break;
            case type_string:
                write_item<kel_string*>(s, nullptr);
                break;
            case type_path:
                write_item<kel_path*>(s, nullptr);
                break;
            case type_byte:
                write_item<std::uint8_t>(s, 0);
                break;
            case type_color:
                write_item<const kel_color*>(s, kel_color_white);
                break;
            case type_vector:
                write_item(s, kel_vector{});
                break;
            case type_bounds:
                write_item(s, kel_bounds{});
                break;
            default:
                break;
        }
    }
}

// Each slot is discarded on its own, so an owned object may stand at one position only. Slots are
// set to null afterwards, which leaves no dangling pointer if the position stays in use.
void kel_array::delete_objects(std::uint32_t from, std::uint32_t to) {
    if (!owns_objects()) return;
    for (std::uint32_t p = from; p <= to && p != 0; ++p) {
        if (type_ == type_string)
            kel_object::discard(read_item<kel_string*>(slot(p)));
        else
            kel_object::discard(read_item<kel_path*>(slot(p)));
        write_item<void*>(slot(p), nullptr);
    }
}

// The caller must write the returned slot at once: for a position beyond the old count it is
// already counted but still holds leftover bytes. Growth comes first, so a failed one changes
// neither the count nor an item.
unsigned char* kel_array::prepare_store(std::uint32_t position) {
    if (position == 0) return nullptr;
    if (position > capacity_ && !reserve(position)) return nullptr;
    if (position > count_) {
        // With 2 items and a store at position 5, positions 3 and 4 get the gap value and the
        // count becomes 5. Nothing is deleted on this path, as slots beyond the count hold no live
        // objects.
        fill_gap(count_ + 1, position - 1);
        count_ = position;
    } else {
        delete_objects(position, position);
    }
    return slot(position);
}

// May move the buffer, which ends the life of addresses from int_at, double_at and slot. Only the
// capacity changes; the new room is neither filled nor counted.
bool kel_array::reserve(std::uint32_t n) {
    if (capacity_ >= n) return true;
    const std::uint32_t size = kel_array_item_size(type_);
    if (size == 0) return false;
    // Starting from 10 gives an empty array 10 * 3 / 2 = 15 slots, and the next step gives 22. A
    // larger request wins: asking for 40 at capacity 15 yields exactly 40. The 64-bit arithmetic
    // keeps the product from wrapping before it is capped to what capacity_ can hold.
    const std::uint64_t base = capacity_ == 0 ? 10u : capacity_;
    std::uint64_t grown = base * 3 / 2;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    const std::uint64_t wanted = n > grown ? n : grown;
    // Keep the old block until the new one exists: a failed growth loses
    // nothing.
    void* block = kel_alloc::reallocate(buffer_, static_cast<std::size_t>(wanted * size));
    if (!block) return false;
    buffer_ = static_cast<unsigned char*>(block);
    capacity_ = static_cast<std::uint32_t>(wanted);
    return true;
}

// --- getters

std::int32_t kel_array::get_int(std::uint32_t position) const {
    if (type_ != type_int || position == 0 || position > count_) return 0;
    return read_item<std::int32_t>(slot(position));
}

double kel_array::get_double(std::uint32_t position) const {
    if (type_ != type_double || position == 0 || position > count_) return 0.0;
    return read_item<double>(slot(position));
}

char kel_array::get_char(std::uint32_t position) const {
    if (type_ != type_char || position == 0 || position > count_) return 0;
    return read_item<char>(slot(position));
}

std::uint32_t kel_array::get_character(std::uint32_t position) const {
    if (type_ != type_character || position == 0 || position > count_) return 0;
    return read_item<std::uint32_t>(slot(position));
}

// Null can also mean an existing position that was filled as a gap or whose copy failed in assign,
// so it does not prove that the position is out of range.
kel_string* kel_array::get_string(std::uint32_t position) const {
    if (type_ != type_string || position == 0 || position > count_) return nullptr;
    return read_item<kel_string*>(slot(position));
}

kel_path* kel_array::get_path(std::uint32_t position) const {
    if (type_ != type_path || position == 0 || position > count_) return nullptr;
    return read_item<kel_path*>(slot(position));
}

const kel_color* kel_array::get_color(std::uint32_t position) const {
    if (type_ != type_color || position == 0 || position > count_) return nullptr;
    return read_item<const kel_color*>(slot(position));
}

kel_vector kel_array::get_vector(std::uint32_t position) const {
    if (type_ != type_vector || position == 0 || position > count_) return kel_vector{};
    return read_item<kel_vector>(slot(position));
}

kel_bounds kel_array::get_bounds(std::uint32_t position) const {
    if (type_ != type_bounds || position == 0 || position > count_) return kel_bounds{};
    return read_item<kel_bounds>(slot(position));
}

std::uint8_t kel_array::get_byte(std::uint32_t position) const {
    if (type_ != type_byte || position == 0 || position > count_) return 0;
    return read_item<std::uint8_t>(slot(position));
}

// The address holds only until the buffer is reallocated or released, so it should not be kept
// across a store that may grow the array.
std::int32_t* kel_array::int_at(std::uint32_t position) {
    if (type_ != type_int || position == 0 || position > count_) return nullptr;
    return reinterpret_cast<std::int32_t*>(slot(position));
}

double* kel_array::double_at(std::uint32_t position) {
    if (type_ != type_double || position == 0 || position > count_) return nullptr;
    return reinterpret_cast<double*>(slot(position));
}

// --- setters

bool kel_array::set_int(std::uint32_t position, std::int32_t value) {
    if (!adopt_type(type_int)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_double(std::uint32_t position, double value) {
    if (!adopt_type(type_double)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_char(std::uint32_t position, char value) {
    if (!adopt_type(type_char)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_character(std::uint32_t position, std::uint32_t value) {
    if (!adopt_type(type_character)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_byte(std::uint32_t position, std::uint8_t value) {
    if (!adopt_type(type_byte)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

// Only the pointer is stored, so the colour must outlive its use through the array. Replacing it
// deletes nothing, because colour arrays do not own their objects.
bool kel_array::set_color(std::uint32_t position, const kel_color* value) {
    if (!adopt_type(type_color)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_vector(std::uint32_t position, const kel_vector& value) {
    if (!adopt_type(type_vector)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_bounds(std::uint32_t position, const kel_bounds& value) {
    if (!adopt_type(type_bounds)) return false;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

bool kel_array::set_path(std::uint32_t position, kel_path* value) {
    if (!adopt_type(type_path)) return false;
    // Without this test, prepare_store would discard the very path that is about to be written
    // back.
    if (value && position != 0 && position <= count_ && get_path(position) == value) return true;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

// The copy is complete before set_path is called, so a failed copy leaves the array as it was, its
// type included. Until set_path succeeds the copy belongs to this method, which therefore discards
// it on either failure.
bool kel_array::set_path_copy(std::uint32_t position, const kel_path* value) {
    if (!value) return false;
    kel_path* p = kel_create<kel_path>();
    if (!p) return false;
    if (!p->assign(value) || !set_path(position, p)) {
        kel_object::discard(p);
        return false;
    }
    return true;
}

bool kel_array::set_string(std::uint32_t position, kel_string* value) {
    if (!adopt_type(type_string)) return false;
    // Storing the string that already stands there must not delete it.
    if (value && position != 0 && position <= count_ && get_string(position) == value) return true;
    unsigned char* s = prepare_store(position);
    if (!s) return false;
    write_item(s, value);
    return true;
}

// The text is converted first and stored second, so text that cannot be converted does not give an
// untyped array its type.
bool kel_array::set_text(std::uint32_t position, const char* text, std::int16_t charset_id) {
    kel_string* s = kel_create<kel_string>();
    if (!s) return false;
    if (!s->set_text(text, charset_id) || !set_string(position, s)) {
        kel_object::discard(s);
        return false;
    }
    return true;
}

bool kel_array::set_string_copy(std::uint32_t position, const kel_string* value) {
    if (!value) return false;
    kel_string* s = kel_create<kel_string>();
    if (!s) return false;
    if (!s->assign(value) || !set_string(position, s)) {
        kel_object::discard(s);
        return false;
    }
    return true;
}

// --- whole-array operations

bool kel_array::remove_at(std::uint32_t position) {
    if (position == 0 || position > count_) return false;
    delete_objects(position, position);
    const std::size_t size = kel_array_item_size(type_);
    // The ranges overlap, hence memmove. Removing position 2 of 5 shifts three items down, and
    // removing the last shifts none. The old last slot keeps its bytes, but it falls outside the
    // count and is overwritten before it is counted again.
    std::memmove(slot(position), slot(position) + size, (count_ - position) * size);
    --count_;
    return true;
}

// Swaps two neighbouring blocks, the run and the items it passes over. Only the latter are copied
// aside, so the extra memory depends on the distance moved, not on the length of the run. Owned
// pointers just change slots; no object is copied or deleted.
bool kel_array::move_range(std::uint32_t first, std::uint32_t last, std::uint32_t target) {
    if (first == 0 || first > count_ || last < first || last > count_ || target > count_) return false;
    // A target inside the run, or directly in front of it, would leave the order as it is. It also
    // ensures that the aside block below is never empty.
    if (first - 1 <= target && target <= last) return false;
    const std::size_t size = kel_array_item_size(type_);
    const std::size_t run = static_cast<std::size_t>(last - first + 1) * size;
    if (target < first - 1) {
        // Towards the front: the items target+1 .. first-1 go behind the run.
        const std::size_t aside = static_cast<std::size_t>(first - 1 - target) * size;
        void* copy = kel_alloc::allocate(aside);
        if (!copy) return false;
        std::memcpy(copy, slot(target + 1), aside);
        // For A B C D E with first 4, last 5 and target 1, B C is set aside, D E moves to position
        // 2 and B C follows at 4, giving A D E B C. The run may overlap its new place, so it needs
        // memmove.
        std::memmove(slot(target + 1), slot(first), run);
        std::memcpy(slot(target + 1) + run, copy, aside);
        kel_alloc::release(copy);
    } else {
        // Towards the end: the items last+1 .. target come in front of it.
        const std::size_t aside = static_cast<std::size_t>(target - last) * size;
        void* copy = kel_alloc::allocate(aside);
        if (!copy) return false;
        std::memcpy(copy, slot(last + 1), aside);
        // For A B C D E with first 1, last 2 and target 4, C D is set aside, A B moves up two
        // places and C D lands at position 1, giving C D A B E.
        std::memmove(slot(first) + aside, slot(first), run);
        std::memcpy(slot(first), copy, aside);
        kel_alloc::release(copy);
    }
    return true;
}

// Asking for the present count succeeds at once, even for an untyped array at 0. Shrinking to 0
// keeps both the type and the storage, unlike clear.
bool kel_array::resize(std::uint32_t n) {
    if (n == count_) return true;
    if (n < count_) {
        delete_objects(n + 1, count_);
        count_ = n;
        return true;
    }
    // Without a type there is neither an item size nor a gap value to fill with.
    if (type_ == untyped) return false;
    if (n > capacity_ && !reserve(n)) return false;
    fill_gap(count_ + 1, n);
    count_ = n;
    return true;
}

// The copy is built in a separate block and the old contents are released only once it exists,
// which is what keeps this array intact when allocation fails.
bool kel_array::assign(const kel_array& other) {
    // Copying onto itself has to stop here, since the clear below would wipe the source's type and
    // count before they are read.
    if (&other == this) return true;
    const std::uint32_t n = other.count_;
    const std::size_t size = kel_array_item_size(other.type_);
    unsigned char* block = nullptr;
    if (n > 0) {
        block = static_cast<unsigned char*>(kel_alloc::allocate(static_cast<std::size_t>(n) * size));
        if (!block) return false;
        // For strings and paths this first copies the bare pointers. The loops below then replace
        // each one with its own new object, so the two arrays never share an owned one.
        std::memcpy(block, other.buffer_, static_cast<std::size_t>(n) * size);
        if (other.type_ == type_string) {
            for (std::uint32_t i = 0; i < n; ++i)
                write_item(block + i * size, copy_of(read_item<const kel_string*>(block + i * size)));
        } else if (other.type_ == type_path) {
            for (std::uint32_t i = 0; i < n; ++i)
                write_item(block + i * size, copy_of(read_item<const kel_path*>(block + i * size)));
        }
    }
    // Must come before the new fields are set, as it uses the old type and count to release the
    // old items and then resets them all. The qualified call keeps a derived class's override from
    // running.
    kel_array::clear();
    type_ = other.type_;
    buffer_ = block;
    count_ = capacity_ = n;
    return true;
}

// The objects go first, because finding them needs the type, the count and the buffer that the
// following lines reset. Afterwards the array can take a different type from its next setter.
void kel_array::clear() {
    delete_objects(1, count_);
    kel_alloc::release(buffer_);
    buffer_ = nullptr;
    type_ = untyped;
    count_ = capacity_ = 0;
}

// --- numbers

bool kel_array::distance_to(const kel_array& other, double& distance) const {
    if (type_ != type_double || other.type_ != type_double) return false;
    const std::uint32_t n = count_ < other.count_ ? count_ : other.count_;
    double sum = 0.0;
    for (std::uint32_t p = 1; p <= n; ++p) {
        const double d = get_double(p) - other.get_double(p);
        sum += d * d;
    }
    distance = std::sqrt(sum);
    return true;
}

// The length of this array never changes, so extra items of the other are dropped. Passing the
// array itself doubles every item.
bool kel_array::add_array(const kel_array& other) {
    if (type_ != type_double || other.type_ != type_double) return false;
    const std::uint32_t n = count_ < other.count_ ? count_ : other.count_;
    for (std::uint32_t p = 1; p <= n; ++p) *double_at(p) += other.get_double(p);
    return true;
}

bool kel_array::divide_by(double x) {
    // An untyped array also fails here, whereas a double array that has been shrunk to 0 items
    // succeeds with nothing to do.
    if (x == 0.0 || type_ != type_double) return false;
    for (std::uint32_t p = 1; p <= count_; ++p) *double_at(p) /= x;
    return true;
}
