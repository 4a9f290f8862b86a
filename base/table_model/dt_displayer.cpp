/*
 * Queues notifications for a view and replays them later in the order they were posted. The queue
 * is two parallel lists under one mutex: the kind at position n of one belongs to the holder at
 * position n of the other. The post_* methods append through post(); flush_notifications walks
 * from position 1, passes each pair to deliver(), and empties both lists once it is past the end.
 * Holders are stored as plain pointers, so each must stay alive until its entries are delivered or
 * dropped.
 */
#include "base/table_model/dt_displayer.h"

#include "base/containers/table.h"
#include "base/containers/typed_array.h"

kel_dt_displayer::kel_dt_displayer()
    : queued_kinds_(kel_create<kel_array>(false)), queued_holders_(kel_create<kel_table>(false)) {}

kel_dt_displayer::~kel_dt_displayer() {
    kel_object::discard(queued_kinds_);
    kel_object::discard(queued_holders_);
}

bool kel_dt_displayer::post(std::int32_t k, kel_dt_holder* holder) {
    std::lock_guard<std::mutex> guard(queue_lock_);
    if (!queued_kinds_ || !queued_holders_) return false;
    const std::uint32_t n = queued_kinds_->count();
    // The holder list grows first because it can be cut back without failing. With 3 entries
    // queued it goes to 4 slots; if the kind cannot be stored at position 4, it returns to 3.
    if (!queued_holders_->resize(n + 1)) return false;
    if (!queued_kinds_->set_int(n + 1, k)) {
        (void)queued_holders_->resize(n);  // shrinking never allocates
        return false;
    }
    (void)queued_holders_->set(n + 1, holder);  // the slot exists
    return true;
}

void kel_dt_displayer::post_column_attached(kel_dt_holder* holder) { post(column_attached, holder); }
void kel_dt_displayer::post_key_attached(kel_dt_holder* holder) { post(key_attached, holder); }
void kel_dt_displayer::post_column_detached(kel_dt_holder* holder) { post(column_detached, holder); }
void kel_dt_displayer::post_key_detached(kel_dt_holder* holder) { post(key_detached, holder); }
void kel_dt_displayer::post_column_values_ready(kel_dt_holder* holder) { post(column_values_ready, holder); }
void kel_dt_displayer::post_key_values_ready(kel_dt_holder* holder) { post(key_values_ready, holder); }
void kel_dt_displayer::post_column_values_cleared(kel_dt_holder* holder) { post(column_values_cleared, holder); }
void kel_dt_displayer::post_key_values_cleared(kel_dt_holder* holder) { post(key_values_cleared, holder); }
void kel_dt_displayer::post_column_name_changed(kel_dt_holder* holder) { post(column_name_changed, holder); }
void kel_dt_displayer::post_key_name_changed(kel_dt_holder* holder) { post(key_name_changed, holder); }

// Runs the handler in the calling thread and takes no lock itself.
void kel_dt_displayer::deliver(std::int32_t k, kel_dt_holder* holder) {
    switch (k) {
        case column_attached:
            on_column_attached(holder);
            break;
        case key_attached:
            on_key_attached(holder);
            break;
        case column_detached:
            on_column_detached(holder);
            break;
        case key_detached:
            on_key_detached(holder);
            break;
        case column_values_ready:
            on_column_values_ready(holder);
            break;
        case key_values_ready:
            on_key_values_ready(holder);
            break;
        case column_values_cleared:
            on_column_values_cleared(holder);
            break;
        case key_values_cleared:
            on_key_values_cleared(holder);
            break;
        case column_name_changed:
            on_column_name_changed(holder);
            break;
        case key_name_changed:
            on_key_name_changed(holder);
            break;
        default:
            break;
    }
}

void kel_dt_displayer::flush_notifications() {
    // With 2 entries queued, a handler that posts while i is 1 adds position 3, which this loop
    // still reaches. Entries stay in place until the end, so a handler must not call this method:
    // the inner call would begin again at entry 1.
    for (std::uint32_t i = 1;; ++i) {
        std::int32_t k;
        kel_dt_holder* holder;
        {
            std::lock_guard<std::mutex> guard(queue_lock_);
            if (!queued_kinds_ || !queued_holders_) return;
            // The end test and the emptying are one locked step, so a post
            // that arrives meanwhile is either delivered now or kept.
            if (i > queued_kinds_->count()) {
                queued_kinds_->clear();
                (void)queued_holders_->resize(0);  // shrinking never allocates
                return;
            }
            // Both are copied out under the lock, because a post may resize the lists as soon as
            // it is released.
            k = queued_kinds_->get_int(i);
            holder = static_cast<kel_dt_holder*>(queued_holders_->get(i));
        }
        // The handler runs without the lock: it may post, and the worker
        // may post meanwhile.
        deliver(k, holder);
    }
}

std::uint32_t kel_dt_displayer::queued_count() const {
    std::lock_guard<std::mutex> guard(queue_lock_);
    return queued_kinds_ ? queued_kinds_->count() : 0;
}

void kel_dt_displayer::drop_notifications() {
    std::lock_guard<std::mutex> guard(queue_lock_);
    if (queued_kinds_) queued_kinds_->clear();
    if (queued_holders_) (void)queued_holders_->resize(0);  // shrinking never allocates
}
