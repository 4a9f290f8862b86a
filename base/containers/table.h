// Growable array of untyped pointers with 1-based positions. Never owns
// what the pointers point to.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/alloc.h"
#include "base/system/lockable.h"
#include "base/system/object.h"

class kel_table : public virtual kel_object, public kel_lockable {
public:
    explicit kel_table(bool use_mutex = false);

    virtual std::uint32_t count() const;
    // The item array, indexed 0-based by callers; null when empty.
    virtual void** items();
    // Makes the table exactly n items long; new slots are null. On failure
    // the table keeps its items and false is returned.
    [[nodiscard]] virtual bool resize(std::uint32_t n);
    [[nodiscard]] virtual bool set(std::uint32_t position, void* item);
    virtual void* get(std::uint32_t position) const;
    // Inserts after the item at the position (0 = at the front).
    [[nodiscard]] virtual bool insert_after(std::uint32_t position, void* item);
    [[nodiscard]] virtual bool append(void* item);
    [[nodiscard]] virtual bool append_table(kel_table& other);
    virtual bool remove(std::uint32_t position);
    // 1-based position of the first equal pointer, 0 when absent.
    virtual std::uint32_t find(const void* item) const;

private:
    std::vector<void*, kel_alloc::allocator<void*>> items_;
};
