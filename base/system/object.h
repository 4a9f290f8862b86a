// Root of every class of the library and the application, the creation
// protocol that goes with it, and the millisecond clock.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

class kel_object {
public:
    kel_object() = default;
    kel_object(const kel_object&) = delete;
    kel_object& operator=(const kel_object&) = delete;
    virtual ~kel_object() = default;

    // Runs the destructor chain; frees the memory when bit 0 of flags is
    // set. Returns the object's address.
    virtual kel_object* delete_self(unsigned flags);
    // Second-phase initialisation, run once after a successful
    // construction. Null means the creation failed.
    [[nodiscard]] virtual kel_object* on_constructed() { return this; }
    // Releases what the object owns; always runs right before delete_self.
    virtual void clear() {}
    // Two hooks nothing overrides; they keep their defaults.
    virtual int reserved_hook_a() { return 0; }
    virtual bool reserved_hook_b(void*, void*) { return false; }
    // The bytes that stand for the object as a hash key (null: not a key).
    virtual const void* key_bytes() const { return nullptr; }
    virtual std::uint32_t key_size() const { return 0; }

    // clear, then delete_self with bit 0 set. Returns null.
    static kel_object* discard(kel_object* object);

    // The construction flag. The root is valid; every constructor of the
    // chain clears it when its own acquisitions fail, and skips work that
    // depends on earlier parts once it is clear.
    bool valid = true;
};

// Creation protocol: construct; when invalid, discard and give null; when
// valid, run on_constructed and treat a null result as a failed creation.
template <class T, class... Args>
[[nodiscard]] T* kel_create(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return nullptr;
    if (!object->valid || !object->on_constructed()) {
        kel_object::discard(object);
        return nullptr;
    }
    return object;
}

// Disposes through clear + delete_self, for owning smart pointers.
struct kel_discarder {
    void operator()(kel_object* object) const { kel_object::discard(object); }
};
template <class T>
using kel_owned = std::unique_ptr<T, kel_discarder>;

template <class T, class... Args>
[[nodiscard]] kel_owned<T> kel_make(Args&&... args) {
    return kel_owned<T>(kel_create<T>(std::forward<Args>(args)...));
}

// A new T (caller owns) holding a copy of source, made by T's
// assign(const T*): an empty T for a null source; null when the new object
// or the copy cannot be made.
template <class T>
[[nodiscard]] T* kel_new_copy(const T* source) {
    T* copy = kel_create<T>();
    if (copy && source && !copy->assign(source)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

// A wall-clock stamp in milliseconds. Intervals between two stamps are
// measured on the monotonic clock, so they neither wrap nor jump when the
// system time is changed.
class kel_clock : public virtual kel_object {
public:
    kel_clock() { restart(); }

    void restart();
    // Milliseconds from this stamp to the later one. When the later stamp
    // is in fact earlier, sets *earlier and returns 0. Saturates at the
    // 32-bit maximum.
    std::uint32_t ms_until(const kel_clock& later, bool* earlier = nullptr) const;
    // Milliseconds from this stamp to now.
    std::uint32_t ms_elapsed() const;

    std::int64_t seconds = 0;        // since 1 January 1970, UTC
    std::uint16_t milliseconds = 0;  // 0..999

private:
    std::int64_t steady_ns_ = 0;
};

void kel_sleep_ms(std::uint32_t ms);
