/*
 * Keeps the pointers in a vector and turns each 1-based position p into index p - 1, with count()
 * as the upper limit for the position checks. Single appends go through insert_after, and both
 * growth paths catch the vector's exceptions and return false instead.
 */
#include "base/containers/table.h"

#include <new>

kel_table::kel_table(bool use_mutex) {
    if (!init_mutex(use_mutex)) valid = false;
}

std::uint32_t kel_table::count() const { return static_cast<std::uint32_t>(items_.size()); }

void** kel_table::items() { return items_.empty() ? nullptr : items_.data(); }

bool kel_table::resize(std::uint32_t n) {
    try {
        items_.resize(n, nullptr);
        // A plain resize to 0 would keep the storage; this asks the vector to give it back.
        if (n == 0) items_.shrink_to_fit();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool kel_table::set(std::uint32_t position, void* item) {
    if (position == 0 || position > count()) return false;
    items_[position - 1] = item;
    return true;
}

void* kel_table::get(std::uint32_t position) const {
    if (position == 0 || position > count()) return nullptr;
    return items_[position - 1];
}

bool kel_table::insert_after(std::uint32_t position, void* item) {
    // A position equal to count() is valid and appends. The second test keeps the count within 32
    // bits.
    if (position > count() || count() == UINT32_MAX) return false;
    try {
        items_.insert(items_.begin() + position, item);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool kel_table::append(void* item) { return insert_after(count(), item); }

bool kel_table::append_table(kel_table& other) {
    // Read before the growth, so a table can be appended to itself: with 3 items, indexes 3 to 5
    // receive positions 1 to 3.
    const std::uint32_t n = other.count();
    if (n == 0) return true;
    const std::uint32_t old = count();
    if (n > UINT32_MAX - old) return false;
    if (!resize(old + n)) return false;
    for (std::uint32_t i = 1; i <= n; ++i) items_[old + i - 1] = other.get(i);
    return true;
}

bool kel_table::remove(std::uint32_t position) {
    if (position == 0 || position > count()) return false;
    items_.erase(items_.begin() + (position - 1));
    if (items_.empty()) items_.shrink_to_fit();
    return true;
}

std::uint32_t kel_table::find(const void* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return static_cast<std::uint32_t>(i + 1);
    return 0;
}
