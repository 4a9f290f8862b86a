// The view side of a data table. Holders tell their displayer that they
// were attached or detached, that their values are ready or cleared, or
// that their name changed: ten notification kinds, each delivered either
// at once (the on_* handlers, which the view implements) or queued (the
// post_* operations), to be replayed in posting order on the interface
// thread by flush_notifications.
//
// The queue has its own lock: the worker thread may post while the
// interface thread flushes. Handlers run without the lock, so a handler
// may post; what is posted during a flush is delivered by the same flush.
#pragma once

#include <cstdint>
#include <mutex>

class kel_array;
class kel_dt_holder;
class kel_table;

class kel_dt_displayer {
public:
    enum kind : std::int32_t {
        column_attached = 0,
        key_attached = 1,
        column_detached = 2,
        key_detached = 3,
        column_values_ready = 4,
        key_values_ready = 5,
        column_values_cleared = 6,
        key_values_cleared = 7,
        column_name_changed = 8,
        key_name_changed = 9,
    };

    kel_dt_displayer();
    kel_dt_displayer(const kel_dt_displayer&) = delete;
    kel_dt_displayer& operator=(const kel_dt_displayer&) = delete;
    // Queued notifications are dropped undelivered.
    virtual ~kel_dt_displayer();

    virtual void on_column_attached(kel_dt_holder* holder) = 0;
    virtual void post_column_attached(kel_dt_holder* holder);
    virtual void on_key_attached(kel_dt_holder* holder) = 0;
    virtual void post_key_attached(kel_dt_holder* holder);
    virtual void on_column_detached(kel_dt_holder* holder) = 0;
    virtual void post_column_detached(kel_dt_holder* holder);
    virtual void on_key_detached(kel_dt_holder* holder) = 0;
    virtual void post_key_detached(kel_dt_holder* holder);
    virtual void on_column_values_ready(kel_dt_holder* holder) = 0;
    virtual void post_column_values_ready(kel_dt_holder* holder);
    virtual void on_key_values_ready(kel_dt_holder* holder) = 0;
    virtual void post_key_values_ready(kel_dt_holder* holder);
    virtual void on_column_values_cleared(kel_dt_holder* holder) = 0;
    virtual void post_column_values_cleared(kel_dt_holder* holder);
    virtual void on_key_values_cleared(kel_dt_holder* holder) = 0;
    virtual void post_key_values_cleared(kel_dt_holder* holder);
    virtual void on_column_name_changed(kel_dt_holder* holder) = 0;
    virtual void post_column_name_changed(kel_dt_holder* holder);
    virtual void on_key_name_changed(kel_dt_holder* holder) = 0;
    virtual void post_key_name_changed(kel_dt_holder* holder);

    // Lets every attached holder go (kel_dt_holder::forget_displayer on
    // each), empties the view and the queue (drop_notifications).
    virtual void detach_all() = 0;
    // Replays the queue in posting order through the handlers, then
    // empties it. Interface thread only.
    virtual void flush_notifications();
    // The attached key holder, or null.
    virtual kel_dt_holder* get_key_holder() = 0;
    // The number of attached column holders.
    virtual std::uint32_t get_column_count() = 0;
    // Position 1 is the key holder, 2 onwards the columns; null outside 2
    // to the number of holders.
    virtual kel_dt_holder* get_column_holder(std::uint32_t position) = 0;
    // Clamps the position to 1 .. the number of holders, makes it the
    // current column and returns get_column_holder of it. The first
    // argument is not used.
    virtual kel_dt_holder* select_column(void* unused, std::uint32_t position) = 0;

    // Calls the handler of kind k (0 to 9) with the holder; other kinds do
    // nothing.
    void deliver(std::int32_t k, kel_dt_holder* holder);
    // Number of queued notifications.
    std::uint32_t queued_count() const;

protected:
    // Appends one notification; false when the queue could not grow (the
    // notification is then lost, and the queue stays consistent).
    bool post(std::int32_t k, kel_dt_holder* holder);
    // Empties the queue without delivering it.
    void drop_notifications();

private:
    mutable std::mutex queue_lock_;
    kel_array* queued_kinds_ = nullptr;    // null when its creation failed
    kel_table* queued_holders_ = nullptr;  // idem; not owning the holders
};
