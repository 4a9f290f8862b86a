// Shared selection between the views that show the same entities (map
// canvases, the data sheet). A view that follows the selection is a
// listener; the dispatcher passes every change made in one view to all the
// other registered views, never back to the one that made it.
//
// An id set is a hash table keyed by the identifier string of each entity
// concerned; it belongs to the caller and is only read during the call.
#pragma once

#include <cstdint>

class kel_hash_table;
class kel_table;
class kel_vect_seldispatcher;

class kel_vect_sellistener {
public:
    kel_vect_sellistener() = default;
    kel_vect_sellistener(const kel_vect_sellistener&) = delete;
    kel_vect_sellistener& operator=(const kel_vect_sellistener&) = delete;
    // Unregisters from the dispatcher it was given, if any, and forgets it.
    virtual ~kel_vect_sellistener();

    virtual void set_dispatcher(kel_vect_seldispatcher* dispatcher);
    // Follows the dispatcher's selection: given it as its dispatcher and
    // registered with it. Nothing for null.
    void join_selection(kel_vect_seldispatcher* dispatcher);
    // Leaves the selection it follows, if any: given no dispatcher and
    // unregistered.
    void leave_selection();
    virtual void on_selection_replaced(const kel_hash_table* ids);
    virtual void on_selection_added(const kel_hash_table* ids);
    virtual void on_selection_removed(const kel_hash_table* ids);
    virtual void on_all_selected();
    virtual void on_all_unselected();

    kel_vect_seldispatcher* get_dispatcher() const { return dispatcher_; }

private:
    kel_vect_seldispatcher* dispatcher_ = nullptr;
};

class kel_vect_seldispatcher {
public:
    kel_vect_seldispatcher();
    kel_vect_seldispatcher(const kel_vect_seldispatcher&) = delete;
    kel_vect_seldispatcher& operator=(const kel_vect_seldispatcher&) = delete;
    // Every listener still registered is left with no dispatcher; the
    // listeners themselves are not deleted.
    virtual ~kel_vect_seldispatcher();

    // Appends the listener unless it is already registered. Neither call
    // sets the listener's dispatcher: whoever registers a view does. False
    // for null, or when the table cannot grow.
    [[nodiscard]] virtual bool add_listener(kel_vect_sellistener* listener);
    // False when the listener is not registered.
    virtual bool remove_listener(kel_vect_sellistener* listener);

    // Each reaches every registered listener but the sender, in
    // registration order (a null sender reaches all).
    virtual void broadcast_selection_set(kel_vect_sellistener* sender, const kel_hash_table* ids);
    virtual void broadcast_selection_added(kel_vect_sellistener* sender, const kel_hash_table* ids);
    virtual void broadcast_selection_removed(kel_vect_sellistener* sender, const kel_hash_table* ids);
    virtual void broadcast_select_all(kel_vect_sellistener* sender);
    virtual void broadcast_selection_cleared(kel_vect_sellistener* sender);

    std::uint32_t listener_count() const;
    // 1-based; null out of range.
    kel_vect_sellistener* listener(std::uint32_t position) const;

private:
    template <class Call>
    void each_other(kel_vect_sellistener* sender, Call call);

    kel_table* listeners_ = nullptr;  // null when its creation failed
};
