/*
 * Keeps the selection of several views in step: the view that made a change calls a broadcast, and
 * each_other passes it to the matching handler of the other registered views. A registration is
 * held on both sides, as the listener's dispatcher pointer and as an entry in the dispatcher's
 * table. join_selection and leave_selection change both sides, while add_listener and
 * remove_listener touch the table alone. Whichever side is destroyed first clears its trace in the
 * other.
 */
#include "base/table_model/selection.h"

#include "base/containers/table.h"

kel_vect_sellistener::~kel_vect_sellistener() {
    // A view that goes away while still registered takes itself out, so
    // no broadcast reaches a destroyed view.
    if (dispatcher_) dispatcher_->remove_listener(this);
    dispatcher_ = nullptr;
}

void kel_vect_sellistener::set_dispatcher(kel_vect_seldispatcher* dispatcher) { dispatcher_ = dispatcher; }

void kel_vect_sellistener::join_selection(kel_vect_seldispatcher* dispatcher) {
    if (!dispatcher) return;
    // Goes through the virtual setter, so a derived view that overrides it learns of the change
    // too.
    set_dispatcher(dispatcher);
    (void)dispatcher->add_listener(this);
}

void kel_vect_sellistener::leave_selection() {
    // Kept in a local because set_dispatcher(nullptr) clears the member that the unregistering
    // still needs.
    kel_vect_seldispatcher* dispatcher = get_dispatcher();
    if (!dispatcher) return;
    set_dispatcher(nullptr);
    (void)dispatcher->remove_listener(this);
}

// The default handlers ignore the change, so a view overrides only those it reacts to.
void kel_vect_sellistener::on_selection_replaced(const kel_hash_table*) {}
void kel_vect_sellistener::on_selection_added(const kel_hash_table*) {}
void kel_vect_sellistener::on_selection_removed(const kel_hash_table*) {}
void kel_vect_sellistener::on_all_selected() {}
void kel_vect_sellistener::on_all_unselected() {}

kel_vect_seldispatcher::kel_vect_seldispatcher() : listeners_(kel_create<kel_table>(false)) {}

kel_vect_seldispatcher::~kel_vect_seldispatcher() {
    if (!listeners_) return;
    // Without this, a view destroyed later would call remove_listener on a dispatcher that no
    // longer exists.
    for (std::uint32_t i = 1; i <= listeners_->count(); ++i)
        static_cast<kel_vect_sellistener*>(listeners_->get(i))->set_dispatcher(nullptr);
    kel_object::discard(listeners_);
}

bool kel_vect_seldispatcher::add_listener(kel_vect_sellistener* listener) {
    if (!listener || !listeners_) return false;
    // Positions count from 1, so 0 means not found. A second entry would make the view handle each
    // change twice, so a repeated registration just reports success.
    if (listeners_->find(listener) != 0) return true;
    return listeners_->append(listener);
}

bool kel_vect_seldispatcher::remove_listener(kel_vect_sellistener* listener) {
    if (!listener || !listeners_) return false;
    const std::uint32_t position = listeners_->find(listener);
    return position != 0 && listeners_->remove(position);
}

std::uint32_t kel_vect_seldispatcher::listener_count() const { return listeners_ ? listeners_->count() : 0; }

kel_vect_sellistener* kel_vect_seldispatcher::listener(std::uint32_t position) const {
    return listeners_ ? static_cast<kel_vect_sellistener*>(listeners_->get(position)) : nullptr;
}

template <class Call>
void kel_vect_seldispatcher::each_other(kel_vect_sellistener* sender, Call call) {
    if (!listeners_) return;
    // The count is read again after every call: a listener may register
    // or unregister views while it handles the change.
    for (std::uint32_t i = 1; i <= listeners_->count(); ++i) {
        auto* l = static_cast<kel_vect_sellistener*>(listeners_->get(i));
        // A null sender equals no entry, so the call then reaches every listener.
        if (l && l != sender) call(l);
    }
}

void kel_vect_seldispatcher::broadcast_selection_set(kel_vect_sellistener* sender, const kel_hash_table* ids) {
    each_other(sender, [ids](kel_vect_sellistener* l) { l->on_selection_replaced(ids); });
}

void kel_vect_seldispatcher::broadcast_selection_added(kel_vect_sellistener* sender, const kel_hash_table* ids) {
    each_other(sender, [ids](kel_vect_sellistener* l) { l->on_selection_added(ids); });
}

void kel_vect_seldispatcher::broadcast_selection_removed(kel_vect_sellistener* sender, const kel_hash_table* ids) {
    each_other(sender, [ids](kel_vect_sellistener* l) { l->on_selection_removed(ids); });
}

void kel_vect_seldispatcher::broadcast_select_all(kel_vect_sellistener* sender) {
    each_other(sender, [](kel_vect_sellistener* l) { l->on_all_selected(); });
}

void kel_vect_seldispatcher::broadcast_selection_cleared(kel_vect_sellistener* sender) {
    each_other(sender, [](kel_vect_sellistener* l) { l->on_all_unselected(); });
}
